// Targeted repair of a known weak passage.
import test from 'node:test';
import assert from 'node:assert/strict';
import { generationContext, makeTrack } from './generation-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const recipe = { studio: { direction: 'coherent', level: 'easy', harmonic: 'soft', narrative: 'none', genreBridge: false, journey: false,
  playMinutes: 0, hitRatio: -1, mood: 'any', vocals: 'any', bpmStart: 0, bpmEnd: 0, vocalSpacing: false },
settings: { genGenre1: '', genGenre2: '', genGenre3: '', genEnergyStart: '60', genEnergyEnd: '60', genMode: 'balanced' },
curve: [60, 60, 60, 60, 60], anchors: {}, avoidRepeats: false };

// Eight clean tracks with one that drops the energy, changes mode and tempo at position 4.
function weakSet() {
  const list = Array.from({ length: 8 }, (_, i) => makeTrack(i, { setPlaySeconds: 300 }));
  list[4] = makeTrack(4, { energy: 10, key: '8B', bpm: 123, setPlaySeconds: 300 });
  return list;
}
const spare = () => Array.from({ length: 6 }, (_, i) => makeTrack(20 + i, { setPlaySeconds: 300 }));

test('repair replaces the weak track and the set passes', async () => {
  const list = weakSet();
  const { ctx, run } = generationContext({ tracks: [...list, ...spare()] });
  Object.assign(ctx, { list, pool: [...list, ...spare()], r: recipe });
  const before = plain(run('vmSetQualityGateV14562(list, r, 0, {})'));
  assert.equal(before.pass, false, `premise: the weak passage blocks the pass (worst ${before.coherence.worst})`);
  const result = await run('vmRepairWeakPassagesV14562(list, pool, {}, r, 118, 135, 0, {})');
  assert.equal(result.gate.pass, true);
  assert.equal(result.repairs, 1);
  const ids = plain(result.tracks.map((t) => t.id));
  assert.equal(ids.length, 8);
  assert.deepEqual(ids.filter((id, i) => id !== list[i].id).length, 1, 'one track changed');
  assert.notEqual(ids[4], 't4');
  assert.equal(list[4].id, 't4', 'the input is left as it was');
  assert.ok(result.gate.coherence.worst > before.coherence.worst);
});

test('repair leaves passing sets and locked passages alone', async () => {
  const list = weakSet();
  const { ctx, run } = generationContext({ tracks: [...list, ...spare()] });
  Object.assign(ctx, { list, pool: [...list, ...spare()], r: recipe });
  const lockedBoth = await run('vmRepairWeakPassagesV14562(list, pool, { 3: list[3], 4: list[4] }, r, 118, 135, 0, {})');
  assert.equal(lockedBoth.repairs, 0);
  assert.deepEqual(plain(lockedBoth.tracks.map((t) => t.id)), plain(list.map((t) => t.id)));
  ctx.good = list.map((t, i) => (i === 4 ? makeTrack(4, { setPlaySeconds: 300 }) : t));
  const passing = await run('vmRepairWeakPassagesV14562(good, pool, {}, r, 118, 135, 0, {})');
  assert.equal(passing.repairs, 0);
  assert.notEqual(passing.tracks, ctx.good, 'a copy');
  assert.deepEqual(plain(passing.tracks), plain(ctx.good));
  // Only the weak track itself in the pool: nothing better to put there.
  ctx.pool = list;
  const stuck = await run('vmRepairWeakPassagesV14562(list, pool, {}, r, 118, 135, 0, {})');
  assert.equal(stuck.repairs, 0);
});

test('an improvement needs a higher rank and a weakest transition at least as high', () => {
  const { ctx, run } = generationContext();
  const g = (worst, score, pass = false) => ({ pass, reviewable: true, score, durationDiff: 0, coherence: { worst } });
  const cases = [
    [g(60, 80), g(60, 81), true],
    [g(60, 80), g(59, 95), false],
    [g(60, 80), g(null, 95), false],
    [g(null, 80), g(40, 81), true],
    [g(60, 80), g(60, 80), false],
  ];
  for (const [before, after, want] of cases) {
    Object.assign(ctx, { before, after });
    assert.equal(run('vmRepairImprovesV218(before, after)'), want, JSON.stringify([before.coherence, after.coherence]));
  }
});
