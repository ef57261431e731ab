// Set generation from a 20,000-track library: 20 one-hour sets for varied
// briefs through the whole chain (eligibility, search, gate, repair, deeper
// pass), beside a rule-bound reference on the search's own pool and a greedy
// baseline that ignores the rules, built in the same run from the same pool,
// first track and length, taking at each position the unused track with the
// best transition score from the previous one.
import { performance } from 'node:perf_hooks';
import { generateLibrary, runCore } from './engine-support.mjs';
import { referenceSet } from './generation-reference.mjs';

const WORDS = ['Night', 'Drive', 'Echo', 'Pulse', 'Velvet', 'Signal', 'Horizon', 'Motion', 'Gravity', 'Neon', 'Shadow', 'Rise'];
const LIBRARY_SHAPE = {
  title: (i, next, pick) => `${pick(WORDS)} ${pick(WORDS)} ${i}${next() < 0.2 ? ' (Extended Mix)' : ''}`,
  artists: 1500, energy: [0.4, 20, 80], duration: [180, 360],
};

// One hour each; genre selectors, tempo, curve, construction and preset vary.
const BRIEFS = [
  ['Tech House warm-up', { genGenre1: 'House', genBpmMin: 120, genBpmMax: 128, genMode: 'smart' }, { context: 'warmup' }, 'club'],
  ['Techno peak', { genGenre1: 'Techno', genBpmMin: 128, genBpmMax: 140, genMode: 'balanced' }, { direction: 'techno' }, 'peak'],
  ['Melodic journey', { genGenre1: 'exact:melodic house', genGenre2: 'exact:melodic techno', genBpmMin: 118, genBpmMax: 128 }, { direction: 'melodic' }, 'melodic'],
  ['Festival waves', { genGenre1: 'House', genGenre2: 'Techno', genBpmMin: 124, genBpmMax: 132, genMode: 'wave' }, { direction: 'festival' }, 'mainstage'],
  ['Trance climb', { genGenre1: 'Trance', genBpmMin: 126, genBpmMax: 140, genEnergyStart: 50, genEnergyEnd: 95 }, {}, 'club'],
  ['Drum & Bass', { genGenre1: 'exact:drum & bass', genBpmMin: 160, genBpmMax: 176 }, { level: 'open' }, 'open'],
  ['Afro and Amapiano', { genGenre1: 'exact:afro house', genGenre2: 'exact:amapiano', genBpmMin: 108, genBpmMax: 124 }, {}, 'afrolatin'],
  ['Deep evening', { genGenre1: 'exact:deep house', genBpmMin: 118, genBpmMax: 126, genMode: 'down', genEnergyStart: 70, genEnergyEnd: 40 }, { context: 'closing' }, 'club'],
  ['Open format', { genBpmMin: 90, genBpmMax: 140 }, { level: 'open' }, 'open'],
  ['Easy transitions', { genGenre1: 'House', genBpmMin: 118, genBpmMax: 130 }, { level: 'easy' }, 'club'],
  ['All genres balanced', { genBpmMin: 118, genBpmMax: 135 }, {}, 'club'],
  ['Hard techno', { genGenre1: 'exact:hard techno', genGenre2: 'exact:peak time techno', genBpmMin: 130, genBpmMax: 150 }, { direction: 'techno' }, 'peak'],
  ['Nu disco bar', { genGenre1: 'exact:nu disco', genGenre2: 'exact:electro', genBpmMin: 110, genBpmMax: 125 }, { context: 'bar', narrative: 'linear' }, 'club'],
  ['Progressive story', { genGenre1: 'exact:progressive house', genGenre2: 'Techno', genBpmMin: 120, genBpmMax: 130 }, { narrative: 'story' }, 'melodic'],
  ['Bass house', { genGenre1: 'exact:bass house', genGenre2: 'exact:uk garage', genBpmMin: 122, genBpmMax: 132 }, { level: 'open' }, 'mainstage'],
  ['Free soft harmony', { genBpmMin: 100, genBpmMax: 140 }, { direction: 'free' }, 'open'],
  ['Three-stage journey', { genGenre1: 'exact:deep house', genGenre2: 'exact:tech house', genGenre3: 'Techno', genBpmMin: 118, genBpmMax: 132 }, { journey: true }, 'club'],
  ['Custom curve', { genGenre1: 'House', genBpmMin: 120, genBpmMax: 130, genMode: 'custom' }, {}, 'club'],
  ['Favourites and chronology', { genGenre1: 'Techno', genBpmMin: 124, genBpmMax: 136 }, { chronology: true, vocalSpacing: true }, 'peak'],
  ['Breaks and electro', { genGenre1: 'exact:breaks', genGenre2: 'exact:electro', genBpmMin: 120, genBpmMax: 140 }, { level: 'open' }, 'open'],
];
const FORM_DEFAULTS = { genGenre1: '', genGenre2: '', genGenre3: '', genBpmMin: '118', genBpmMax: '135', genDuration: '60', genCount: '40',
  genEnergyStart: '45', genEnergyEnd: '82', genMode: 'smart', genSeed: '', playlistName: 'Mon set' };

const form = new Map();

// The core in one function scope, as the page runs it, with each search timed.
function engine(tracks) {
  const core = runCore(`
    byId = (id) => extra.get(id) || null;
    const searches = [];
    const timedSearch = searchCoherentSet;
    searchCoherentSet = async (...args) => {
      const start = performance.now();
      const options = args[8] || {};
      searches.lastArgs = args;
      try { return await timedSearch(...args); }
      finally { searches.push({ ms: performance.now() - start, budget: searchBudget(options) }); }
    };
    return { S, generate, transition, normalizeStudio, eligibleGeneratorTracks, constructionTrack, constructionPair, sig, searches,
      coherence: vmSetCoherenceStatsV1416, vmSetCoherenceStatsV1416, prepareSearch, energy, plannedTrackSeconds, vmEnergyWhiplashPenaltyV1418,
      vmTrackVersionStatsV1420, vmArtistRotationStatsV1417, vmGenreArcStatsV1419, vmEndpointRoleStatsV1421, vmEnergyArcStatsV1418,
      recipeSelectors, matchesGenGenre, journeySummary };
  `, form);
  core.S.tracks = tracks;
  return core;
}

function greedy(core, pool, first, length) {
  const out = [first];
  const used = new Set([core.sig(first)]);
  while (out.length < length) {
    const prev = out[out.length - 1];
    let best = null;
    let bestScore = -1;
    for (const t of pool) {
      if (used.has(core.sig(t))) continue;
      const score = core.transition(prev, t);
      if (score > bestScore) { best = t; bestScore = score; }
    }
    if (!best) break;
    out.push(best);
    used.add(core.sig(best));
  }
  return out;
}

function exactMean(core, list) {
  const pairs = list.slice(1).map((t, i) => core.transition(list[i], t));
  return pairs.reduce((a, b) => a + b, 0) / Math.max(1, pairs.length);
}

const pad = (text, n) => String(text).padEnd(n);
const num = (n) => (n == null ? '—' : String(n));

const library = generateLibrary(20000, 17, LIBRARY_SHAPE);
const core = engine(library);
console.log(`library: ${library.length} tracks; 20 one-hour briefs`);
console.log(`${pad('brief', 28)}${pad('time s', 8)}${pad('searches (s / budget)', 32)}${pad('verdict', 13)}${pad('tracks', 7)}`
  + `${pad('mean', 6)}${pad('worst', 7)}${pad('flags', 6)}${pad('dev', 5)}${pad('genre', 6)}| ${pad('ref mean', 9)}${pad('ref worst', 10)}${pad('', 7)}`
  + `| ${pad('greedy mean', 12)}${pad('greedy worst', 13)}greedy pairs breaking the rules (a baseline that ignores the rules)`);
const totals = { validated: 0, mean: 0, greedyMean: 0, betterWorst: 0, overDeadline: 0, sets: 0, seconds: 0, meanOK: 0, worstOK: 0,
  referenced: 0, deviation: 0, mismatch: 0, flags: 0 };
// An optional argument keeps the briefs whose name holds it.
const only = process.argv[2] || '';
for (const [name, settings, studio, djPreset] of BRIEFS.filter(([name]) => name.includes(only))) {
  form.clear();
  for (const [id, value] of Object.entries({ ...FORM_DEFAULTS, ...settings })) form.set(id, { id, value: String(value) });
  Object.assign(core.S, { djPreset, studio: core.normalizeStudio({ briefTempo: 'manual', ...studio }), generated: [], locks: {} });
  core.searches.length = 0;
  const start = performance.now();
  let proposal = null;
  let failure = '';
  try {
    proposal = await core.generate(false, { preview: true });
  } catch (error) {
    failure = error.message;
  }
  const seconds = (performance.now() - start) / 1000;
  totals.seconds += seconds;
  const searches = core.searches.map((s) => `${(s.ms / 1000).toFixed(1)}/${s.budget / 1000}`).join(' ');
  // One evaluation slice past the deadline is allowed; a slice is far below a second.
  totals.overDeadline += core.searches.filter((s) => s.ms > s.budget + 1000).length;
  if (!proposal) {
    console.log(`${pad(name, 28)}${pad(seconds.toFixed(1), 8)}${pad(searches, 32)}failed: ${failure.slice(0, 110)}`);
    continue;
  }
  const list = proposal.tracks;
  const stats = core.coherence(list);
  const pool = core.eligibleGeneratorTracks().filter((t) => core.constructionTrack(t, core.S.studio, Number(form.get('genBpmMin').value), Number(form.get('genBpmMax').value)));
  const greedyList = greedy(core, pool, library.find((t) => t.id === list[0].id), list.length);
  const base = core.coherence(greedyList);
  const arc = core.vmEnergyArcStatsV1418(list, core.S.studio);
  const genre = core.vmGenreArcStatsV1419(list, core.recipeSelectors(proposal.recipe.settings), core.S.studio);
  totals.deviation += arc.targetDeviation;
  totals.mismatch += genre.mismatch;
  totals.flags += arc.whiplash ? 1 : 0;
  const args = core.searches.lastArgs;
  const run = await core.prepareSearch(...args.slice(0, 8), { ...args[8], preview: true });
  const ref = referenceSet(core, run, list);
  const refStats = ref?.list ? core.coherence(ref.list) : null;
  if (refStats) {
    totals.referenced += 1;
    // Unrounded means: a rounded pair of means can hide or invent a 1 % gap.
    if (exactMean(core, list) >= 0.99 * exactMean(core, ref.list)) totals.meanOK += 1;
    if (stats.worst >= refStats.worst - 2) totals.worstOK += 1;
  }
  const refText = refStats ? `${pad(refStats.average, 9)}${pad(refStats.worst, 10)}${pad(ref.proven ? 'proven' : '', 7)}` : pad(ref ? 'none' : 'n/a', 26);
  const broken = greedyList.slice(1).filter((t, i) => !core.constructionPair(greedyList[i], t, core.S.studio)).length;
  totals.sets += 1;
  if (proposal.quality.label === 'VALIDÉ') totals.validated += 1;
  totals.mean += stats.average;
  totals.greedyMean += base.average;
  if (stats.worst > base.worst) totals.betterWorst += 1;
  console.log(`${pad(name, 28)}${pad(seconds.toFixed(1), 8)}${pad(searches, 32)}${pad(proposal.quality.label, 13)}${pad(list.length, 7)}`
    + `${pad(num(stats.average), 6)}${pad(num(stats.worst), 7)}${pad(arc.whiplash, 6)}${pad(arc.targetDeviation, 5)}${pad(genre.mismatch, 6)}| ${refText}`
    + `| ${pad(num(base.average), 12)}${pad(num(base.worst), 13)}${broken}`);
}
const mean = totals.mean / Math.max(1, totals.sets);
const greedyMean = totals.greedyMean / Math.max(1, totals.sets);
console.log(`validated: ${totals.validated} / ${BRIEFS.length} (goal ≥ 18); searches past their deadline plus one slice: ${totals.overDeadline} (goal 0)`);
console.log(`mean transition: search ${mean.toFixed(1)}, greedy ${greedyMean.toFixed(1)}, ratio ${(mean / greedyMean).toFixed(3)} (goal ≥ 1.10); `
  + `worst transition better than greedy in ${totals.betterWorst} / ${totals.sets} sets`);
console.log(`against the reference (${totals.referenced} briefs it covers): mean ≥ 0.99× on ${totals.meanOK}, weakest ≥ reference − 2 on ${totals.worstOK} (goals ≥ 18 of 20)`);
console.log(`energy-curve deviation ${totals.deviation} in total, genre-order mismatches ${totals.mismatch}, sets with an energy reversal ${totals.flags}; `
  + `total time ${totals.seconds.toFixed(1)} s`);
