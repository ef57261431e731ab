// Set engine throughput: the transition score of every ordered pair of a
// 2,000-track library and eligibility over 50,000 tracks, each beside a
// trivial loop over the same data measured in the same run.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { performance } from 'node:perf_hooks';
import { WEB } from '../tests/support/web-vm.mjs';
import { coreSourceFiles } from '../tools/web/core.mjs';

const GENRES = ['Tech House', 'Deep House', 'Melodic Techno', 'Peak Time Techno', 'Progressive House', 'Trance', 'Drum & Bass',
  'Afro House', 'Amapiano', 'Nu Disco', 'Hard Techno', 'Minimal', 'Bass House', 'Hip-Hop', 'Pop', 'Latin', 'Dancehall',
  'Ambient', 'Electro', 'Big Room', 'Melodic House', 'UK Garage', 'Breaks', 'Downtempo', ''];

function generateLibrary(count, seed) {
  let state = seed >>> 0;
  const next = () => ((state = (state * 1664525 + 1013904223) >>> 0) / 2 ** 32);
  const pick = (list) => list[Math.floor(next() * list.length)];
  return Array.from({ length: count }, (_, i) => {
    const analysed = next() < 0.3;
    const track = {
      id: `bench.xml::${i}`, name: `Title ${i}`, artist: `Artist ${Math.floor(next() * 400)}`,
      genre: pick(GENRES), bpm: next() < 0.05 ? 0 : Math.round((80 + next() * 95) * 100) / 100,
      key: next() < 0.07 ? '' : `${1 + Math.floor(next() * 12)}${next() < 0.5 ? 'A' : 'B'}`,
      energy: next() < 0.1 ? 1 + Math.floor(next() * 100) : 0, duration: 150 + Math.floor(next() * 500),
      year: 1985 + Math.floor(next() * 40), location: `file://localhost/Music/${i}.mp3`,
      cuePoints: next() < 0.5 ? [{ start: 0.5, name: 'Intro', type: 0, num: 0, end: null }] : [],
      djVocals: next() < 0.2 ? 'vocal' : '',
    };
    if (analysed) {
      Object.assign(track, {
        audioAnalysisVersion: 2, audioDuration: track.duration, audioIntensity: 20 + next() * 80, audioDynamic: next() * 20,
        audioBass: next(), audioCentroid: 500 + next() * 3000, audioDJEnergy: 1 + next() * 99, audioRoleConfidence: 0.82,
        audioSections: Array.from({ length: 12 }, () => next()),
      });
    }
    return track;
  });
}

// The page runs the core inside one closed function scope; a node:vm context
// would slow every global lookup, so the engine runs here as it does there:
// the served modules as scripts, the core files inside one function.
for (const name of ['vm-library.js', 'vm-generator-eligibility.js']) {
  vm.runInThisContext(fs.readFileSync(path.join(WEB, name), 'utf8'), { filename: name });
}
const coreSource = coreSourceFiles(path.join(WEB, 'core')).map((f) => fs.readFileSync(f, 'utf8')).join('\n');

function engine(tracks) {
  const core = vm.runInThisContext(`(function () {
    'use strict';
    ${coreSource}
    if (typeof normText === 'undefined') var normText = VexMoraLibrary.normText;
    return { S, transition, normalizeStudio, VexMoraEligibility };
  })()`, { filename: 'core' });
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
