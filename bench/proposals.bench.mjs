// The three proposals in chromium. First the unified run (main set, then the
// three proposals) for three briefs on a 20,000-track library, with per phase
// the time, the search passes, the searches stopped by their budget, the gate
// label and score, and the largest overrun of a search past its budget (goal:
// within one evaluation slice). Then, on a 35,000-track library, the staleness
// check run after each input of the generator page beside building the whole
// basis text once in the same run (goal: ratio ≤ 0.10 with the library unchanged).
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';
import { generateLibrary } from './engine-support.mjs';

const RUN_TRACKS = Number(process.env.BENCH_TRACKS) || 20000;
const CHECK_TRACKS = Number(process.env.BENCH_CHECK_TRACKS) || 35000;
const RUNS = Number(process.env.BENCH_RUNS) || 15;
const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';

const BRIEFS = [
  ['Tech House club', { genGenre1: 'exact:tech house', genBpmMin: '120', genBpmMax: '130', genDuration: '60', genCount: '40' }],
  ['Techno peak', { genGenre1: 'Techno', genBpmMin: '126', genBpmMax: '140', genDuration: '90', genCount: '60', genEnergyStart: '70', genEnergyEnd: '95' }],
  ['Open format', { genBpmMin: '90', genBpmMax: '140', genDuration: '0', genCount: '30' }],
];
const FORM = { genGenre1: '', genGenre2: '', genGenre3: '', genBpmMin: '118', genBpmMax: '135', genDuration: '60', genCount: '40',
  genEnergyStart: '45', genEnergyEnd: '82', genMode: 'smart', genSeed: '' };

// Generator fields for the recipe, and each search and generation timed by phase.
const instrument = (form) => {
  const page = document.getElementById('generator');
  for (const id of Object.keys(form)) {
    const input = document.createElement('input');
    input.id = id;
    page.appendChild(input);
  }
  const records = [];
  window.__records = records;
  const phase = () => (VMPLUS.mainBusy ? 'main' : `${VMPLUS.active || VMPLUS.phase}${VMPLUS.retry ? ' (retry)' : ''}`);
  const plainPass = runPass;
  runPass = async (run, ...rest) => {
    run.stats.passes += 1;
    try { return await plainPass(run, ...rest); } catch (error) { if (error instanceof SearchTimeout) run.stats.timeouts += 1; throw error; }
  };
  const plainPrepare = prepareSearch;
  prepareSearch = async (...args) => {
    const run = await plainPrepare(...args);
    run.stats = { passes: 0, timeouts: 0 };
    records.at(-1)?.searches.push({ run, budget: run.budget, started: performance.now() });
    return run;
  };
  const plainSearch = searchCoherentSet;
  searchCoherentSet = async (...args) => {
    try { return await plainSearch(...args); } finally {
      const last = records.at(-1)?.searches.at(-1);
      if (last) last.ms = performance.now() - last.started;
    }
  };
  const plainGenerate = generate;
  generate = async (preserve, options) => {
    const record = { phase: phase(), started: performance.now(), searches: [] };
    records.push(record);
    try {
      return await plainGenerate(preserve, options);
    } finally {
      record.ms = performance.now() - record.started;
      const gate = options?._qualityGate;
      record.gate = gate ? `${gate.label} ${gate.score}` : 'none';
    }
  };
};

const runBrief = (values) => (async () => {
  for (const [id, value] of Object.entries(values)) document.getElementById(id).value = value;
  window.__records.length = 0;
  const started = performance.now();
  await generateUnifiedSet();
  return {
    ms: performance.now() - started,
    phases: window.__records.map((r) => ({
      phase: r.phase, ms: r.ms, gate: r.gate, searches: r.searches.length,
      passes: r.searches.reduce((n, s) => n + s.run.stats.passes, 0),
      timeouts: r.searches.reduce((n, s) => n + s.run.stats.timeouts, 0),
      overrun: Math.max(0, ...r.searches.map((s) => (s.ms ?? 0) - s.budget)),
    })),
    notice: document.getElementById('toast').textContent,
  };
})();

const measureCheck = (runs) => {
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const time = (fn) => { const t = performance.now(); fn(); return performance.now() - t; };
  const fields = ['id', 'name', 'artist', 'genre', 'bpm', 'key', 'duration', 'djExcluded', 'djContentApproved', 'energy', 'audioIntensity'];
  let sink = 0;
  const whole = () => JSON.stringify({ recipe: captureRecipe(), tracks: S.tracks.map((t) => fields.map((f) => t[f])) });
  VMPLUS.basis = whole();
  VMPLUS.stale = false;
  const same = variantBasis() === VMPLUS.basis;
  const check = [];
  const base = [];
  for (let i = 0; i < runs; i += 1) {
    base.push(time(() => { sink += whole().length; }));
    check.push(time(() => { sink += comparisonIsStale() ? 1 : 0; }));
  }
  return { same, stale: VMPLUS.stale, sink, check: median(check), base: median(base) };
};

const site = await openSite();
try {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK }, viewport: { width: 1440, height: 900 } });
  await waitForCoreReady(tab);
  await tab.evaluate(instrument, FORM);
  await tab.evaluate((tracks) => { S.tracks = tracks; }, generateLibrary(RUN_TRACKS, 26, { energy: [0.4, 20, 80], duration: [180, 360] }));
  const fmt = (v) => `${(v / 1000).toFixed(2).padStart(6)} s`;
  console.log(`proposals: unified runs on ${RUN_TRACKS} tracks`);
  for (const [name, values] of BRIEFS) {
    const r = await tab.evaluate(runBrief, { ...FORM, ...values });
    console.log(`  ${name}: ${fmt(r.ms)} · ${r.notice}`);
    for (const p of r.phases) {
      console.log(`    ${p.phase.padEnd(22)} ${fmt(p.ms)}  searches ${p.searches}  passes ${p.passes}  timeouts ${p.timeouts}  gate ${p.gate.padEnd(14)} overrun past budget ${p.overrun.toFixed(0)} ms`);
    }
  }
  await tab.evaluate((tracks) => { S.tracks = tracks; }, generateLibrary(CHECK_TRACKS, 35, { energy: [0.4, 20, 80], duration: [180, 360] }));
  const c = await tab.evaluate(measureCheck, RUNS);
  if (!c.same || c.stale) throw new Error('the cached basis differs from the whole basis text');
  console.log(`proposals: staleness check on ${CHECK_TRACKS} tracks, medians of ${RUNS} runs`);
  console.log(`  check ${c.check.toFixed(2).padStart(8)} ms   whole basis ${c.base.toFixed(2).padStart(8)} ms   ratio ${(c.check / c.base).toFixed(3)} (goal ≤ 0.10)`);
} finally {
  await site.close();
}
