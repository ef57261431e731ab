// Recovery checkpoints, their restore, the integrity audit and the full clear.
import test from 'node:test';
import assert from 'node:assert/strict';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { createContext, evaluate, loadCore, loadServed } from '../support/web-vm.mjs';

function core() {
  const toasts = [];
  const ctx = createContext({ indexedDB: new IDBFactory(), IDBKeyRange, confirm: () => true });
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (n) => /^[123]/.test(n));
  Object.assign(ctx, {
    refreshAll() {}, showActivity() {}, setActivity() {}, finishActivity() {}, failActivity() {},
    showToast: (msg, type) => toasts.push([String(msg), type]),
    save: async () => true,
    toasts,
    state: evaluate(ctx, 'S'),
  });
  return ctx;
}

const track = (id) => ({ id, name: 'T' + id, artist: 'A', bpm: 120, duration: 300 });

test('only the five newest checkpoints are kept', async () => {
  const ctx = core();
  ctx.state.tracks = [track('a')];
  let now = 1000;
  evaluate(ctx, 'Date').now = () => now;
  for (let i = 0; i < 6; i++) {
    now += 10;
    assert.equal(await ctx.vmCreateCheckpointV3('cp' + i), true);
  }
  const list = await ctx.vmListCheckpointsV3();
  assert.deepEqual(list.map((c) => c.label), ['cp5', 'cp4', 'cp3', 'cp2', 'cp1']);
  assert.equal((await ctx.vmLatestCheckpointV3()).data.tracks[0].id, 'a');
});

test('nothing to keep gives no checkpoint; a checkpoint is a copy', async () => {
  const ctx = core();
  assert.equal(await ctx.vmCreateCheckpointV3('empty'), false);
  ctx.state.tracks = [track('a')];
  await ctx.vmCreateCheckpointV3();
  ctx.state.tracks[0].name = 'changed later';
  const cp = await ctx.vmLatestCheckpointV3();
  assert.equal(cp.label, 'Checkpoint');
  assert.equal(cp.data.tracks[0].name, 'Ta');
});

test('restoring puts the checkpoint back; invalid stored data changes nothing', async () => {
  const ctx = core();
  ctx.state.tracks = [track('a'), track('b')];
  await ctx.vmCreateCheckpointV3('before');
  ctx.state.tracks = [track('c')];
  assert.equal(await ctx.vmRestoreCheckpointV3(), true);
  assert.deepEqual(ctx.state.tracks.map((t) => t.id), ['a', 'b']);
  assert.deepEqual(ctx.toasts.at(-1), ['Checkpoint restauré.', 'good']);

  ctx.state.tracks = [track('x'), track('x')];
  evaluate(ctx, 'Date').now = () => 9e12;
  await ctx.vmCreateCheckpointV3('broken');
  const current = [track('keep')];
  ctx.state.tracks = current;
  assert.equal(await ctx.vmRestoreCheckpointV3(), false);
  assert.equal(ctx.state.tracks, current);
  assert.deepEqual(ctx.toasts.at(-1), ['Restauration du checkpoint impossible : Identifiants de pistes en double', 'bad']);
});

test('the integrity audit counts repeated ids, bad metadata and a large library', () => {
  const ctx = core();
  ctx.state.tracks = [track('a'), track('a'), { id: 'b', name: '', bpm: 400 }];
  const audit = ctx.vmIntegrityV3();
  assert.deepEqual([...audit.issues], ['1 identifiant(s) en double', '1 métadonnée(s) invalides']);
  ctx.state.tracks = Array.from({ length: 30001 }, (_, i) => track('t' + i));
  const big = ctx.vmIntegrityV3();
  assert.equal(big.issues.length, 0);
  assert.ok(big.warn.includes('bibliothèque > 30 000 pistes : surveille les performances'));
  assert.ok(big.ok.includes('IDs uniques'));
});

test('a full clear does not go on when its checkpoint cannot be stored', async () => {
  const ctx = core();
  ctx.state.tracks = [track('a')];
  ctx.indexedDB = { open() { throw new Error('quota'); } };
  assert.equal(await ctx.clearLocalData(), false);
  assert.equal(ctx.state.tracks.length, 1);
});

test('a full clear empties the library after its checkpoint; with nothing stored it still clears', async () => {
  const ctx = core();
  ctx.state.tracks = [track('a')];
  ctx.state.saved = [{ id: 's', name: 'S', tracks: [track('a')] }];
  assert.equal(await ctx.clearLocalData(), true);
  assert.deepEqual([ctx.state.tracks.length, ctx.state.saved.length], [0, 0]);
  assert.equal((await ctx.vmLatestCheckpointV3()).label, 'Avant effacement complet');
  assert.equal(await ctx.clearLocalData(), true);
});

test('a checkpoint taken before its confirmation spares the oldest one until it is kept or dropped', async (t) => {
  for (const [name, drop, labels] of [
    ['kept', false, ['early', 'cp4', 'cp3', 'cp2', 'cp1']],
    ['dropped', true, ['cp4', 'cp3', 'cp2', 'cp1', 'cp0']],
  ]) {
    await t.test(name, async () => {
      const ctx = core();
      ctx.state.tracks = [track('a')];
      for (let i = 0; i < 5; i++) await ctx.vmCreateCheckpointV3('cp' + i, { id: 100 + i });
      assert.equal(await ctx.vmCreateCheckpointV3('early', { id: 200, spare: true }), true);
      await ctx.vmSettleCheckpointsV3(drop ? 200 : undefined);
      assert.deepEqual((await ctx.vmListCheckpointsV3()).map((c) => c.label), labels);
    });
  }
});
