// Set engine throughput: the transition score of every ordered pair of a
// 2,000-track library and eligibility over 50,000 tracks, each beside a
// trivial loop over the same data measured in the same run.
import { performance } from 'node:perf_hooks';
import { generateLibrary, runCore } from './engine-support.mjs';

function engine(tracks) {
  const core = runCore('return { S, transition, normalizeStudio, VexMoraEligibility };');
  core.S.tracks = tracks;
  return core;
}

function timed(fn) {
  const start = performance.now();
  const result = fn();
  return { ms: performance.now() - start, result };
}

function best(runs, fn) {
  let fastest = null;
  for (let i = 0; i < runs; i += 1) {
    const run = timed(fn);
    if (!fastest || run.ms < fastest.ms) fastest = run;
  }
  return fastest;
}

const fmt = (n) => n.toFixed(1);

// Transition score of every ordered pair.
{
  const tracks = generateLibrary(2000, 7);
  const { transition } = engine(tracks);
  const pairs = tracks.length * tracks.length;
  const baseline = best(3, () => {
    let sum = 0;
    for (const a of tracks) for (const b of tracks) sum += Math.abs(a.bpm - b.bpm);
    return sum;
  });
  const scored = best(3, () => {
    let sum = 0;
    for (const a of tracks) for (const b of tracks) sum += transition(a, b);
    return sum;
  });
  const rate = pairs / (scored.ms / 1000);
  console.log(`transition score: ${pairs} pairs in ${fmt(scored.ms)} ms = ${(rate / 1e6).toFixed(2)} M pairs/s (goal ≥ 1 M/s)`);
  console.log(`  baseline loop over the same pairs: ${fmt(baseline.ms)} ms; ratio ${(scored.ms / baseline.ms).toFixed(1)}×`);
}

// Eligibility of a 50,000-track library.
{
  const tracks = generateLibrary(50000, 11);
  const { VexMoraEligibility: E, normalizeStudio } = engine(tracks);
  const criteria = { genres: ['House', 'exact:Melodic Techno'], preset: 'club', presetName: 'Club Journey',
    studio: normalizeStudio({ source: 'local', decade: 'all', maxTrackMinutes: 20 }), bpm: { min: '118', max: '135' } };
  E.evaluate(tracks, criteria);
  const baseline = best(5, () => {
    let kept = 0;
    for (const t of tracks) if (t.bpm >= 118 && t.bpm <= 135 && t.genre) kept += 1;
    return kept;
  });
  const evaluated = best(9, () => E.evaluate(tracks, criteria));
  const cold = timed(() => { E.invalidate(); return E.evaluate(tracks, criteria); });
  console.log(`eligibility: ${tracks.length} tracks in ${fmt(evaluated.ms)} ms warm, ${fmt(cold.ms)} ms after dropping the genre cache `
    + `(goal < 100 ms); ${evaluated.result.counts.eligible} eligible`);
  console.log(`  baseline loop over the same tracks: ${fmt(baseline.ms)} ms; ratio ${(evaluated.ms / baseline.ms).toFixed(1)}×`);
  const defaults = { ...criteria, genres: [], studio: normalizeStudio({}) };
  const open = best(9, () => E.evaluate(tracks, defaults));
  console.log(`eligibility with the default settings (every source, automatic tempo): ${fmt(open.ms)} ms; `
    + `ratio ${(open.ms / baseline.ms).toFixed(1)}×; ${open.result.counts.eligible} eligible`);
}
