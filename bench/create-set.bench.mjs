// The create-a-set screen in chromium: the repaint of a 150-track set on the
// screen (the set view's renderSet, the row decoration and the presentation
// pass it triggers) beside the bare renderSet of the same set on a page without
// the decoration, both measured the same way in the same run (the paint, the
// page's reactions in the following microtasks, the presentation's own pass).
// Goal: decoration adds at most 1× the bare paint, with one pass of each kind
// per repaint (no observer cascades). Medians of several runs.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';

const RUNS = Number(process.env.BENCH_RUNS) || 9;
const SIZE = 150;

const library = `(() => {
  const keys = ['8A', '9A', '8B', '7A', '9B', '10A', '11A', '3B'];
  S.tracks = Array.from({ length: 600 }, (_, i) => ({ id: 't' + i, name: 'Song ' + i, artist: 'Artist ' + (i % 40), genre: 'Tech House',
    bpm: 120 + (i % 11), key: keys[i % keys.length], energy: 35 + (i * 7) % 60, duration: 240 + (i % 5) * 30,
    waveform: Array.from({ length: 40 }, (_, k) => (k * 13 + i) % 17), location: 'https://www.beatport.com/track/x/' + i }));
  S.generated = S.tracks.slice(0, ${SIZE}).map((t) => ({ ...t }));
  S.locks = { 10: true, 80: true };
  go('generator');
  return true;
})()`;

const measure = `(async () => {
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const presentation = window.VexMoraCreateSetPresentation?.browser?.state || null;
  const settle = () => new Promise((resolve) => setTimeout(resolve, 150));
  const total = [];
  const passes = [];
  for (let i = 0; i < ${RUNS}; i += 1) {
    await settle();
    const before = presentation ? presentation.passes.rows : 0;
    const spent = presentation ? presentation.spentMs.rows : 0;
    const t0 = performance.now();
    renderSet();
    await Promise.resolve();
    const t1 = performance.now();
    await settle();
    total.push(t1 - t0 + (presentation ? presentation.spentMs.rows - spent : 0));
    passes.push([presentation ? presentation.passes.rows - before : 0, document.querySelectorAll('#setList > .vm13-list-head').length,
      document.querySelectorAll('#setList > [data-vm13-row]').length]);
  }
  return { total: median(total), passes };
})()`;

async function run(site, routes) {
  const tab = await site.page('core-unwrapped.html', { host: { commands: {} }, routes });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraCreateSet?.browser?.mounted, null, { timeout: 20000 });
  await tab.evaluate(library);
  return tab.evaluate(measure);
}

const site = await openSite();
try {
  const bare = await run(site, { 'vexmora-v4042.js': '', 'vm-create-set-presentation.js': '' });
  const full = await run(site, {});
  const added = full.total - bare.total;
  const ratio = added / bare.total;
  const onePass = full.passes.every(([rows, heads, decorated]) => rows === 1 && heads === 1 && decorated === SIZE);
  console.log(`create-a-set repaint of ${SIZE} tracks: bare renderSet ${bare.total.toFixed(1)} ms, with decoration ${full.total.toFixed(1)} ms`
    + ` — decoration adds ${added.toFixed(1)} ms = ${ratio.toFixed(2)}× the bare paint (goal at most 1×): ${ratio <= 1 ? 'met' : 'NOT met'}`);
  console.log(`passes per repaint (presentation rows, list headings, decorated rows): ${JSON.stringify(full.passes[0])}`
    + ` — one pass of each kind every time: ${onePass ? 'yes' : 'NO ' + JSON.stringify(full.passes)}`);
} finally {
  await site.close();
}
