// The backup file: its byte layout and digest, reading it back, and the apply.
import test from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { createContext, evaluate, loadCore, loadServed } from '../support/web-vm.mjs';

function core(globals = {}) {
  const ctx = createContext({ indexedDB: new IDBFactory(), IDBKeyRange, confirm: () => true, ...globals });
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (n) => /^[123]/.test(n));
  Object.assign(ctx, {
    refreshAll() {}, showActivity() {}, setActivity() {}, finishActivity() {}, failActivity() {},
    saves: 0,
    state: evaluate(ctx, 'S'),
  });
  evaluate(ctx, 'save = async () => { saves += 1; return true; }');
  return ctx;
}

const track = (id, extra = {}) => ({ id, name: 'Titre ' + id, artist: 'Artiste é', bpm: 124, duration: 300, ...extra });

function library(ctx, n) {
  ctx.state.tracks = Array.from({ length: n }, (_, i) => track('t' + i, { audioAnalysisVersion: i % 3 === 0 ? 2 : 1 }));
  ctx.state.saved = [{ id: 's1', name: 'Set', date: '2026-01-01T00:00:00.000Z', tracks: ctx.state.tracks.slice(0, 2) }];
  ctx.state.suite = { crates: [{ id: 'c', name: 'Crate', filters: {} }], links: [], wishlist: [{ id: 'w' }] };
}

test('FNV-1a 32 vectors and the Web Crypto digest', async () => {
  const ctx = core();
  for (const [text, value] of [['', '811c9dc5'], ['a', 'e40c292c'], ['foobar', 'bf9cf968'], ['é', '6c0b6c44'], ['🎧', '522e8bd4']]) {
    assert.equal(ctx.fnv1a32(text), value, text);
  }
  const sha = (text) => crypto.createHash('sha256').update(text, 'utf8').digest('hex');
  assert.deepEqual({ ...(await ctx.vmDigestV34('Été 🎧')) }, { algorithm: 'SHA-256', value: sha('Été 🎧') });
  const plain = core({ crypto: undefined });
  assert.deepEqual({ ...(await plain.vmDigestV34('a')) }, { algorithm: 'FNV1A-32', value: 'e40c292c' });
});

test('the envelope keeps its members in order and digests exactly the bytes after "data":', async () => {
  const ctx = core();
  library(ctx, 4);
  const file = await ctx.vmBackupFileV34(ctx.snapshotData());
  const parsed = JSON.parse(file.text);
  assert.deepEqual(Object.keys(parsed), ['format', 'version', 'schema', 'appVersion', 'createdAt', 'integrity', 'manifest', 'data']);
  assert.deepEqual([parsed.format, parsed.version, parsed.schema, parsed.appVersion], ['vexmora-dj-backup', 2, 'vexmora-state-v2', '3.4']);
  assert.match(parsed.createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  const at = file.text.indexOf('"data":') + '"data":'.length;
  const dataBytes = Buffer.from(file.text.slice(at, -1), 'utf8');
  assert.equal(file.text.slice(-1), '}');
  assert.deepEqual({ ...parsed.integrity }, {
    algorithm: 'SHA-256', value: crypto.createHash('sha256').update(dataBytes).digest('hex'), dataBytes: dataBytes.length,
  });
  assert.deepEqual({ ...parsed.manifest }, {
    tracks: 4, savedSets: 1, generated: 0, planB: 0, profiles: 0, wishlist: 1, crates: 1, learnedLinks: 0,
    djLearningEntries: 0, djLearningRoles: 0, badTransitions: 0, audioV2: 2,
  });
  assert.deepEqual(['vm', 'manual'].map((kind) => ctx.backupFileName(kind, new Date('2026-03-04T23:59:00Z'))),
    ['Quarnel-2026-03-04.vm', 'Quarnel-Sauvegarde-2026-03-04.json']);
});

test('reading a file: verified, tampered, other algorithms and versions', async () => {
  const ctx = core();
  library(ctx, 3);
  const good = JSON.parse((await ctx.vmBackupFileV34(ctx.snapshotData())).text);
  const prepared = await ctx.prepareBackupV34(good);
  assert.deepEqual([prepared.integrity, String(prepared.integrityLabel), prepared.counts.tracks, prepared.migrated], ['verified', 'Intégrité vérifiée (SHA-256)', 3, false]);
  const changed = (edit) => { const copy = structuredClone(good); edit(copy); return copy; };
  const cases = [
    [changed((f) => { f.data.tracks[0].name = 'Titre X'; }), 'Intégrité invalide : le fichier semble incomplet ou modifié. Restauration bloquée.'],
    [changed((f) => { f.integrity.algorithm = 'FNV1A-32'; }), 'Algorithme d’intégrité non pris en charge : FNV1A-32'],
    [changed((f) => { f.version = 3; }), 'Cette sauvegarde vient d’une version Quarnel plus récente (format V3). Mets Quarnel à jour avant de l’importer.'],
    [changed((f) => { delete f.version; }), 'Version de sauvegarde non reconnue.'],
    [changed((f) => { f.format = 'other'; }), 'Format de sauvegarde Quarnel non reconnu.'],
    [changed((f) => { delete f.data; }), 'Format de sauvegarde Quarnel non reconnu.'],
    ['not an object', 'Format de sauvegarde Quarnel non reconnu.'],
  ];
  for (const [raw, message] of cases) {
    await assert.rejects(ctx.prepareBackupV34(raw), (error) => error.message === message, message);
  }
  // The manifest and the byte count are not part of the proof.
  const relabelled = await ctx.prepareBackupV34(changed((f) => { f.manifest.tracks = 99; f.integrity.dataBytes = 1; }));
  assert.equal(relabelled.integrity, 'verified');
  const unverified = await ctx.prepareBackupV34(changed((f) => { delete f.integrity; }));
  assert.equal(String(unverified.integrityLabel), 'Sauvegarde V2 sans empreinte : vérification impossible');
  const legacy = await ctx.prepareBackupV34({ format: 'vexmora-dj-backup', version: 1, data: { tracks: [track('old')], saved: [] } });
  assert.deepEqual([legacy.integrity, legacy.migrated, legacy.counts.tracks], ['legacy', true, 1]);
  // Prototype keys of a file never reach the cleaned data.
  const poisoned = JSON.parse('{"format":"vexmora-dj-backup","version":2,"data":{"tracks":[],"saved":[],"subPrefs":{"__proto__":{"x":1},"a":"prefer"}}}');
  const cleaned = await ctx.prepareBackupV34(poisoned);
  assert.deepEqual(Object.keys(cleaned.data.subPrefs), ['a']);
  assert.equal({}.x, undefined);
});

test('the migration test passes on an empty and on a generated library', async () => {
  for (const n of [0, 250]) {
    const ctx = core();
    if (n) library(ctx, n);
    assert.equal(await ctx.v34TestMigration(), true, `${n} tracks`);
    assert.equal(evaluate(ctx, 'VEXMORA_V34').lastTest.counts.tracks, n);
  }
});

test('the apply replaces the library after its checkpoint, and changes nothing when the checkpoint fails', async () => {
  const ctx = core();
  library(ctx, 2);
  const incoming = core();
  library(incoming, 5);
  const file = JSON.parse((await incoming.vmBackupFileV34(incoming.snapshotData())).text);
  evaluate(ctx, 'VEXMORA_V34').pending = await ctx.prepareBackupV34(file);

  const failing = ctx.vmCreateCheckpointV3;
  evaluate(ctx, 'vmCreateCheckpointV3 = async () => false');
  assert.equal(await ctx.applyBackupV34(), false);
  assert.deepEqual(ctx.state.tracks.map((t) => t.id), ['t0', 't1']);
  assert.equal(ctx.saves, 0);
  assert.ok(evaluate(ctx, 'VEXMORA_V34').pending, 'the preview stays for another try');

  ctx.vmCreateCheckpointV3 = failing;
  assert.equal(await ctx.applyBackupV34(), true);
  assert.equal(ctx.state.tracks.length, 5);
  assert.equal(ctx.saves, 1);
  assert.equal(evaluate(ctx, 'VEXMORA_V34').pending, null);
  const [checkpoint] = await ctx.vmListCheckpointsV3();
  assert.deepEqual([checkpoint.label, checkpoint.data.tracks.length], ['Avant migration V3.4', 2]);
});

test('the reset-time export fails unless the backup was saved', async () => {
  const ctx = core();
  ctx.VexMoraExports = { save: async () => ({ saved: false, cancelled: true }) };
  await assert.rejects(ctx.vm14616ExportBeforeReset(), /BACKUP_NOT_EXPORTED/);
  ctx.VexMoraExports = { save: async (name, text) => ({ saved: true, native: true, path: '/x/' + name, bytes: Buffer.byteLength(text), receipt: 'r' }) };
  assert.equal(await ctx.vm14616ExportBeforeReset(), true);
});
