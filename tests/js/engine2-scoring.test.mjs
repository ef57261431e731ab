// The position shortlist and the candidate score of one track after a path.
import test from 'node:test';
import assert from 'node:assert/strict';
import { generationContext, makeTrack } from './generation-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const studio = { direction: 'coherent', level: 'balanced', narrative: 'none', journey: false, hitRatio: -1, mood: 'any', vocals: 'any',
  bpmStart: 0, bpmEnd: 0, playMinutes: 0, vocalSpacing: false, genreBridge: false };
const recipe = { studio, settings: { genGenre1: '', genGenre2: '', genGenre3: '', genEnergyStart: '45', genEnergyEnd: '82', genMode: 'smart' }, curve: [35, 50, 75, 90, 65] };

test('the shortlist takes every key and family group up to its quota first', () => {
  const { ctx, run } = generationContext();
  // 300 tracks: 280 of one key close to the aim, then 20 of other keys further away.
  const tracks = Array.from({ length: 300 }, (_, i) => makeTrack(i, i < 280 ? { key: '8A', energy: 45 } : { key: `${1 + (i % 10)}B`, energy: 95 }));
  Object.assign(ctx, { tracks, r: recipe, c: studio });
  const all = plain(run('vmFastPositionShortlistV14561(tracks, 0, 10, r, c, 118, 135, 0, new Map(), 520)'));
  assert.equal(all.length, 300);
  const firstOthers = all.findIndex((t) => t.key !== '8A');
  assert.equal(firstOthers, 22, 'a quota of ceil(520 / 24) for the crowded group, then the other groups');
  assert.equal(all.slice(22, 42).filter((t) => t.key !== '8A').length, 20);
  const capped = plain(run('vmFastPositionShortlistV14561(tracks, 0, 10, r, c, 118, 135, 0, new Map(), 40)'));
  assert.equal(capped.length, 40);
  assert.equal(capped.filter((t) => t.key === '8A').length, 20);
});

test('candidate score terms of one track after a path', () => {
  const { ctx, run } = generationContext({ djPreset: 'club' });
  const prev = makeTrack(1, { djFamiliarity: 'hit' });
  const other = makeTrack(2, { djFamiliarity: 'deep' });
  Object.assign(ctx, { prev, other, r: recipe, c: studio });
  ctx.base = (c, options = {}, extra = {}) => {
    const path = { out: [other, prev], seconds: 600, stage: -1, stageSeconds: [0, 0, 0] };
    const step = { pos: 2, limit: 10, stage: -1, progress: 0.2, remaining: 7, prev, next: null, planned: 300, projected: 900,
      aim: { energy: 60, bpm: 126, genre: '', phase: { id: 'groove' } } };
    const runState = { style: run('preset()'), c, recipe: { ...recipe, studio: c }, options, selectors: [], history: new Map(),
      avoid: new Set(options.avoid || []), target: 0, goals: [0, 0, 0], jump: 5, ...extra };
    return (t) => run('vmCandidateScore')(t, path, step, runState, run('transition')(prev, t));
  };
  const cand = makeTrack(3, { djFamiliarity: 'hit' });
  const score = (c, options, extra) => ctx.base(c, options, extra)(cand);
  const plainScore = score(studio);
  const delta = (value) => Math.round((value - plainScore) * 100) / 100;
  assert.equal(delta(score(studio, { avoid: ['artist 3|title 3'], avoidPenalty: 58 })), -58);
  assert.equal(delta(score(studio, { avoid: ['artist 3|title 3'] })), -8);
  assert.equal(delta(score({ ...studio, hitRatio: 50 })), -5.33, 'one hit among two known so far and a hit candidate: ratio 2/3');
  assert.equal(delta(score(studio, {}, { history: new Map([['artist 3|title 3', 3]]) })), -54);
  assert.equal(delta(score(studio, { variant: 'intense' })), 60 * 0.35);
  assert.equal(delta(score({ ...studio, favorites: true })), 0, 'not a favourite');
  ctx.S.suite.links = [{ from: 'artist 1|title 1', to: 'artist 3|title 3' }];
  assert.equal(delta(score(studio)), 16, 'a remembered link');
  ctx.S.suite.links = [];
});

test('B2B turns favour each DJ\'s genre family', () => {
  const { ctx, run } = generationContext();
  ctx.c = { ...studio, b2b: true, rotation: 2, djGenre1: 'House', djGenre2: 'Techno' };
  ctx.house = makeTrack(1, { genre: 'Tech House' });
  const turns = [0, 1, 2, 3, 4, 5].map((pos) => run(`studioExtraScore(house, null, [], c, ${pos}) - studioExtraScore(house, null, [], { ...c, b2b: false }, ${pos})`));
  assert.deepEqual(turns, [24, 24, 0, 0, 24, 24]);
});
