// The learning record, remembered links and the learned-role override.
import test from 'node:test';
import assert from 'node:assert/strict';
import { generationContext, makeTrack } from './generation-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));

test('cleaning keeps valid rows within their bounds and drops the rest', () => {
  const { ctx, run } = generationContext();
  const rows = (n) => Array.from({ length: n }, (_, i) => ({ from: `a${i}`, to: 'b', count: 1 }));
  ctx.raw = {
    badTransitions: [{ from: 'a', to: 'b', count: 0 }, { from: 'a', to: 'c' }, { from: 'a', to: 'd', count: 'abc' },
      { from: 'a', to: 'e', count: 150 }, { from: 'x'.repeat(800), to: 'f' }, null, { from: 1, to: 'g' }],
    entries: [{ sig: 's', time: -5 }, { sig: 't', time: 9000 }, { sig: 'u', time: 'x' }],
    roles: [{ sig: 's', role: 'peak' }, { sig: 't', role: 'drop' }],
    strategy: { 16: -3, 32: '4' },
    ratings: [{ from: 'a', to: 'b', good: -1, bad: 'x' }],
    extra: true,
  };
  const clean = plain(run('vmCleanLearningV3(raw)'));
  assert.deepEqual(clean.badTransitions.map((r) => r.count), [1, 1, 1, 99]);
  assert.deepEqual(clean.entries.map((r) => r.time), [0, 7200, 0]);
  assert.deepEqual(clean.roles, [{ sig: 's', role: 'peak' }]);
  assert.deepEqual(clean.strategy, { 8: 0, 16: 0, 32: 4 });
  assert.deepEqual(clean.ratings, [{ from: 'a', to: 'b', good: 0, bad: 0 }]);
  assert.equal('extra' in clean, false);
  ctx.raw = { badTransitions: rows(6000) };
  const kept = plain(run('vmCleanLearningV3(raw).badTransitions'));
  assert.equal(kept.length, 5000);
  assert.equal(kept[0].from, 'a1000');
  assert.deepEqual(plain(run('vmCleanLearningV3(undefined)')), { badTransitions: [], entries: [], roles: [], strategy: { 8: 0, 16: 0, 32: 0 }, ratings: [] });
});

test('link bonus from remembered links and bad transitions, by signature', () => {
  const a = makeTrack(1, { artist: 'DJ  Alpha', name: 'One' });
  const b = makeTrack(2, { artist: 'Beta', name: 'Two' });
  const { ctx, run } = generationContext({
    suite: { crates: [], links: [{ from: 'dj alpha|one', to: 'beta|two' }], wishlist: [] },
  });
  Object.assign(ctx, { a, b, twin: { ...a, artist: 'dj alpha ', name: 'ONE' } });
  assert.equal(run('linkBonus(a, b)'), 16);
  assert.equal(run('linkBonus(twin, b)'), 16, 'case and inner white space do not matter');
  assert.equal(run('linkBonus(b, a)'), 0, 'the other direction is another pair');
  assert.equal(run('linkBonus(null, b)'), 0);
  for (const [count, want] of [[1, -6], [2, -10], [3, -14], [4, -18], [9, -18]]) {
    ctx.S.djLearning = { badTransitions: [{ from: 'dj alpha|one', to: 'beta|two', count }] };
    assert.equal(run('linkBonus(a, b)'), want, `remembered and bad ${count} time(s)`);
  }
  ctx.S.suite.links = [];
  ctx.S.djLearning = { badTransitions: [{ from: 'dj alpha|one', to: 'beta|two', count: 2 }] };
  assert.equal(run('linkBonus(a, b)'), -26);
});

test('a learned role overrides the measured one and raises its score and confidence', () => {
  const measured = makeTrack(1, { audioAnalysisVersion: 2, audioDuration: 300, audioIntensity: 80, audioDJEnergy: 85,
    audioDrive: 80, audioImpact: 90, audioBuild: 40, audioBreath: 10, audioContrast: 40, audioSections: Array(12).fill(1) });
  const { ctx, run } = generationContext();
  ctx.m = measured;
  const before = plain(run('vmAudioProfile(m)'));
  ctx.S.djLearning = { roles: [{ sig: 'artist 1|title 1', role: 'breath' }] };
  const after = plain(run('vmAudioProfile(m)'));
  assert.notEqual(before.role, 'breath');
  assert.equal(after.role, 'breath');
  assert.equal(after.roles.breath, 96);
  assert.equal(after.confidence, 0.96);
  ctx.u = makeTrack(2);
  assert.equal(run('vmAudioProfile(u)'), undefined, 'no measurement, no profile');
});

test('the stored record is cleaned on restore and snapshot', () => {
  const { ctx, run } = generationContext();
  run("restoreLearning({ djLearning: { roles: [{ sig: 's', role: 'peak' }, { sig: 't', role: 'x' }] } })");
  assert.deepEqual(plain(run('S.djLearning.roles')), [{ sig: 's', role: 'peak' }]);
  ctx.S.djLearning = { badTransitions: [{ from: 'a', to: 'b', count: 500 }] };
  const data = {};
  ctx.data = data;
  run('snapshotLearning(data)');
  assert.equal(data.djLearning.badTransitions[0].count, 99);
});
