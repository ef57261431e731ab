import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, evaluate, freshIndexedDB, loadCore, until } from '../support/web-vm.mjs';

const CORE_PARTS = ['10-helpers.js', '11-state.js', '13-persistence.js'];

function core(globals = freshIndexedDB()) {
  const ctx = loadCore(createContext(globals), (name) => CORE_PARTS.includes(name));
  const get = (expression) => evaluate(ctx, expression);
  return { ctx, get, S: get('S'), PERSIST: get('PERSIST'), perf: get('VEXMORA_V32'), save: get('save'), load: get('load') };
}

const tracks = (n) => Array.from({ length: n }, (_, i) => ({ id: 't' + i, artist: 'A' + i, name: 'N' + i }));

function readRecord(indexedDB, key = 'current') {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('vexmora_library_v1', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('snapshots');
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction('snapshots').objectStore('snapshots').get(key);
      get.onsuccess = () => { db.close(); resolve(get.result); };
      get.onerror = () => reject(get.error);
    };
    open.onerror = () => reject(open.error);
  });
}

function writeRecord(indexedDB, value) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('vexmora_library_v1', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('snapshots');
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction('snapshots', 'readwrite');
      tx.objectStore('snapshots').put(value, 'current');
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  });
}

test('a saved library comes back in the next session', async () => {
  const globals = freshIndexedDB();
  const first = core(globals);
  const empty = await first.load();
  assert.equal(empty.record, null);
  assert.equal(first.PERSIST.ready, true);
  first.S.tracks = tracks(3);
  first.S.saved = [{ id: 's1', name: 'Warm-up', tracks: [] }];
  first.S.curve = [10, 20, 30, 40, 50];
  first.S.generated = tracks(2);
  first.S.locks = { 1: first.S.generated[1] };
  assert.equal(await first.save(), true);
  const stored = await readRecord(globals.indexedDB);
  assert.equal(stored.vexmoraStorageVersion, 1);
  assert.ok(stored.savedAt > 0);
  assert.deepEqual(stored.data.lockedPositions, [1]);
  first.PERSIST.db.close();

  const second = core({ indexedDB: globals.indexedDB, IDBKeyRange: globals.IDBKeyRange });
  const { record } = await second.load();
  assert.equal(record.mode, 'IndexedDB');
  assert.deepEqual(second.S.tracks.map((t) => t.id), ['t0', 't1', 't2']);
  assert.equal(second.S.saved[0].name, 'Warm-up');
  assert.deepEqual([...second.S.curve], [10, 20, 30, 40, 50]);
  assert.equal(second.S.locks[1].id, 't1', 'locks are rebuilt from their positions');
  assert.equal(second.PERSIST.lastStamp, stored.savedAt);
  assert.equal(second.S.needsStorageMigration, undefined);
});

// IndexedDB whose write transactions take `ms` longer to complete.
function slowWrites({ indexedDB, IDBKeyRange }, ms) {
  const pass = (target, key) => (typeof target[key] === 'function' ? target[key].bind(target) : target[key]);
  const setter = (wrap) => ({ set(target, key, value) { target[key] = wrap(key, value); return true; } });
  const tx = (t) => new Proxy(t, {
    get: pass,
    ...setter((key, fn) => (key === 'oncomplete' ? (...a) => setTimeout(() => fn(...a), ms) : fn)),
  });
  const db = (d) => new Proxy(d, { get: (t, k) => (k === 'transaction' ? (...a) => tx(t.transaction(...a)) : pass(t, k)), ...setter((k, v) => v) });
  const open = (...args) => new Proxy(indexedDB.open(...args), { get: (t, k) => (k === 'result' ? db(t.result) : pass(t, k)), ...setter((k, v) => v) });
  return { indexedDB: { open }, IDBKeyRange };
}

test('a burst of saves is served by one write; a save during a write by exactly one more', async () => {
  const { S, save, load, perf, PERSIST, get } = core(slowWrites(freshIndexedDB(), 150));
  await load();
  S.tracks = tracks(2);
  const burst = await Promise.all(Array.from({ length: 10 }, () => save()));
  assert.deepEqual(burst, Array(10).fill(true));
  assert.equal(perf.saveWrites, 1);
  assert.equal(perf.saveRequests, 10);
  assert.equal(perf.saveCoalesced, 9);

  const queue = get('SAVE_QUEUE');
  const during = save();
  await until(() => queue.running, { what: 'the save queue to run' });
  const late = [save(), save()];
  let mostInFlight = 0;
  const watch = setInterval(() => { mostInFlight = Math.max(mostInFlight, PERSIST.pending); }, 1);
  assert.deepEqual(await Promise.all([during, ...late]), [true, true, true]);
  clearInterval(watch);
  assert.equal(perf.saveWrites, 3);
  assert.equal(mostInFlight, 1, 'one write at a time');
  assert.equal(PERSIST.pending, 0);
});

test('records written within one millisecond get consecutive stamps, also after a newer load', async () => {
  const globals = freshIndexedDB();
  const { save, load, get, PERSIST } = core(globals);
  get('Date.now = () => 1000');
  await load();
  assert.equal(await save(), true);
  assert.equal((await readRecord(globals.indexedDB)).savedAt, 1000);
  assert.equal(await save(), true);
  assert.equal((await readRecord(globals.indexedDB)).savedAt, 1001);
  PERSIST.lastStamp = 5000;
  await save();
  assert.equal((await readRecord(globals.indexedDB)).savedAt, 5001);
});

test('a newer fallback copy is loaded, marked for moving, and removed once IndexedDB holds it', async () => {
  const globals = freshIndexedDB();
  await writeRecord(globals.indexedDB, { vexmoraStorageVersion: 1, savedAt: 100, data: { tracks: tracks(1), saved: [] } });
  const { ctx, S, save, load } = core(globals);
  ctx.localStorage.setItem('vexmora_mobile_v2', JSON.stringify({ vexmoraStorageVersion: 1, savedAt: 200, data: { tracks: tracks(4), saved: [] } }));
  const { record } = await load();
  assert.equal(record.mode, 'localStorage');
  assert.equal(S.tracks.length, 4);
  assert.equal(S.needsStorageMigration, true);
  assert.equal(await save(), true);
  assert.equal(ctx.localStorage.getItem('vexmora_mobile_v2'), null);
  assert.equal((await readRecord(globals.indexedDB)).data.tracks.length, 4);
});

test('on equal stamps the IndexedDB record wins; a bare snapshot reads with stamp 0', async () => {
  const globals = freshIndexedDB();
  await writeRecord(globals.indexedDB, { tracks: tracks(2), saved: [] });
  const { ctx, S, load } = core(globals);
  ctx.localStorage.setItem('vexmora_mobile_v2', JSON.stringify({ tracks: tracks(5), saved: [] }));
  const { record } = await load();
  assert.equal(record.mode, 'IndexedDB');
  assert.equal(record.savedAt, 0);
  assert.equal(S.tracks.length, 2);
});

test('a save before the load has run answers false and writes nothing', async () => {
  const globals = freshIndexedDB();
  const { save, perf } = core(globals);
  assert.equal(await save(), false);
  assert.equal(perf.saveWrites, 0);
  assert.equal(await readRecord(globals.indexedDB), undefined);
});

test('without IndexedDB small libraries go to the fallback and large ones fail with the limit message', async () => {
  const cases = [
    { n: 3, ok: true, stored: true, error: '' },
    { n: 5000, ok: true, stored: true, error: '' },
    { n: 5001, ok: false, stored: false, error: 'IndexedDB indisponible. Le secours localStorage est désactivé au-delà de 5 000 pistes pour éviter un gel du navigateur. Exporte une sauvegarde JSON.' },
  ];
  for (const { n, ok, stored, error } of cases) {
    const { ctx, S, save, load, PERSIST } = core({});
    const { issues } = await load();
    assert.deepEqual([...issues], ['Base navigateur indisponible']);
    assert.equal(PERSIST.lastOK, false);
    S.tracks = tracks(n);
    assert.equal(await save(), ok, `${n} tracks`);
    assert.equal(ctx.localStorage.getItem('vexmora_mobile_v2') !== null, stored, `${n} tracks stored`);
    assert.equal(PERSIST.error, error);
    if (ok) assert.equal(PERSIST.mode, 'localStorage');
  }
});

test('a full fallback reports missing space and keeps the state in memory', async () => {
  const { ctx, S, save, load, PERSIST } = core({});
  await load();
  ctx.localStorage.setItem = () => {
    const error = new Error('The quota has been exceeded.');
    error.name = 'QuotaExceededError';
    throw error;
  };
  S.tracks = tracks(10);
  assert.equal(await save(), false);
  assert.equal(PERSIST.error, 'espace de stockage insuffisant');
  assert.equal(S.tracks.length, 10);
});

test('unreadable stored records are reported, kept aside, and do not stop the other store', async () => {
  const cases = [
    { name: 'IndexedDB record of another shape', idb: { tracks: 'many', saved: [] }, fallback: null, want: 0, aside: true },
    { name: 'broken fallback beside a good record', idb: { tracks: tracks(2), saved: [] }, fallback: '{"tracks": [', want: 2, keepFallback: true },
    { name: 'empty fallback', idb: undefined, fallback: '', want: 0, keepFallback: true },
    { name: 'fallback without saved sets', idb: undefined, fallback: JSON.stringify({ tracks: [] }), want: 0, keepFallback: true },
  ];
  for (const c of cases) {
    const globals = freshIndexedDB();
    if (c.idb !== undefined) await writeRecord(globals.indexedDB, c.idb);
    const { ctx, S, save, load, PERSIST } = core(globals);
    if (c.fallback !== null) ctx.localStorage.setItem('vexmora_mobile_v2', c.fallback);
    const { issues } = await load();
    assert.deepEqual([...issues], ['Sauvegarde navigateur illisible'], c.name);
    assert.equal(S.tracks.length, c.want, c.name);
    if (c.aside) assert.deepEqual(await readRecord(globals.indexedDB, 'unreadable'), c.idb, c.name);
    if (c.want === 0) assert.equal(PERSIST.lastOK, false, c.name);
    assert.equal(await save(), true, c.name);
    if (c.keepFallback) assert.equal(ctx.localStorage.getItem('vexmora_mobile_v2'), c.fallback, `${c.name}: fallback kept`);
  }
});

test('restoring extras cleans what is not of the expected shape', async () => {
  const globals = freshIndexedDB();
  await writeRecord(globals.indexedDB, {
    vexmoraStorageVersion: 1,
    savedAt: 10,
    data: {
      tracks: [], saved: [], anchors: { start: 5, peak: 'p' }, planB: 'x', curve: [1, 2, 3], avoidRepeats: 'yes',
      generated: tracks(1), lockedPositions: [0, 3, 'a'], suite: { crates: 'no', extra: 1 }, generationReport: 7,
      productUX14616: { source: 'xml' },
    },
  });
  const { S, load, get } = core(globals);
  await load();
  assert.deepEqual(JSON.parse(JSON.stringify(S.anchors)), { start: '', peak: 'p', end: '' });
  assert.deepEqual([...S.planB], []);
  assert.deepEqual([...S.curve], [35, 50, 75, 90, 65]);
  assert.equal(S.avoidRepeats, false);
  assert.deepEqual(Object.keys(S.locks), ['0']);
  assert.deepEqual(JSON.parse(JSON.stringify(S.suite)), { crates: [], extra: 1, links: [], wishlist: [] });
  assert.equal(S.generationReport, '');
  assert.deepEqual(get('VexMoraUXStored'), { source: 'xml' });
  assert.deepEqual(get('snapshotData()').productUX14616, { source: 'xml' });
});
