// Big records written off the page's thread: the sliced text and its repairs
// give back exactly what the store's structured clone keeps, the worker
// writes it in one transaction, and the save queue keeps its promises with a
// worker in the way (coalescing, order, failures, a snapshot hook that throws).
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, evaluate, freshIndexedDB, loadCore, loadServed } from '../support/web-vm.mjs';

const PAGE_PARTS = ['10-helpers.js', '11-state.js', '13-persistence.js', '16-record-text.js', '16-store-client.js', '17-next-task.js'];

function workerContext(globals) {
  const posted = [];
  const ctx = createContext({ ...globals, postMessage: (data) => posted.push(structuredClone(data)) });
  loadServed(ctx, 'store-worker.js');
  return { ctx, posted };
}

// A dedicated worker run in its own context on the same IndexedDB; `delayMs`
// holds every message before the worker sees it.
function fakeWorkerClass(globals, { delayMs = 0, refuse = false, log = [], sent = [], messages = null } = {}) {
  return class FakeWorker {
    constructor(url) {
      log.push(url);
      this.stopped = false;
      if (refuse) {
        setTimeout(() => this.onerror?.({ preventDefault() {} }), 1);
        return;
      }
      this.inner = createContext({ ...globals, postMessage: (data) => setTimeout(() => !this.stopped && this.onmessage?.({ data: structuredClone(data) }), 0) });
      loadServed(this.inner, 'store-worker.js');
    }

    postMessage(data) {
      if (!this.inner) return;
      sent.push(Object.keys(data).filter((key) => key !== 'id').join(','));
      const copy = structuredClone(data);
      messages?.push(copy);
      setTimeout(() => this.inner.onmessage({ data: copy }), delayMs);
    }

    terminate() { this.stopped = true; }
  };
}

function page(globals, workerOptions) {
  const log = [];
  const ctx = createContext({ ...globals, Worker: workerOptions === null ? undefined : fakeWorkerClass(globals, { ...workerOptions, log }) });
  loadCore(ctx, (name) => PAGE_PARTS.includes(name));
  const get = (expression) => evaluate(ctx, expression);
  return { ctx, get, log, S: get('S'), PERSIST: get('PERSIST'), perf: get('VEXMORA_V32'), save: get('save'), load: get('load') };
}

function readStored(indexedDB, database, store, key) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(database, 1);
    open.onsuccess = () => {
      const db = open.result;
      const request = key === undefined ? db.transaction(store).objectStore(store).getAll() : db.transaction(store).objectStore(store).get(key);
      request.onsuccess = () => { db.close(); resolve(request.result); };
      request.onerror = () => reject(request.error);
    };
    open.onerror = () => reject(open.error);
  });
}

const readLibrary = (indexedDB) => readStored(indexedDB, 'vexmora_library_v1', 'snapshots', 'current');

// Values made inside the page's context (its own Object.prototype), as the page holds them.
const SHAPES = [
  ['unicode and hostile text', `({ a: 'Zoé — 夜 🎧', b: '<img src=x onerror=alert(1)>', c: '"\\\\\\n\\u2028' })`],
  ['lone surrogates', `({ hi: '\\uD800', lo: 'x\\uDC00y', pair: '\\uD83C\\uDFA7' })`],
  ['a very long field', `({ note: 'é'.repeat(300000) })`],
  ['empty containers', `({ a: [], b: {}, c: [[]], d: [{}] })`],
  ['numbers JSON cannot carry', `({ n: NaN, p: Infinity, m: -Infinity, z: -0, list: [NaN, -0, 1e21, 5e-324] })`],
  ['undefined members keep their place', `({ a: undefined, b: 1, list: [undefined, 2] })`],
  ['array holes', `({ list: [1, , 3], tail: Object.assign([], { length: 3 }) })`],
  ['a "__proto__" member stays data', `JSON.parse('{"__proto__": {"x": 1}, "y": 2}')`],
  ['null-prototype objects', `Object.assign(Object.create(null), { a: 1 })`],
  ['big containers walked in slices', `({ tracks: Array.from({ length: 700 }, (_, i) => ({ id: 't' + i, bpm: i % 7 ? 120 + i : NaN, tags: i % 5 ? [] : ['x', undefined] })), byId: Object.fromEntries(Array.from({ length: 300 }, (_, i) => ['k' + i, { i }])) })`],
];

// A clock that moves 10 ms per reading, so every few members end a slice.
function slicedText(ctx, expression) {
  evaluate(ctx, 'performance = { now: (() => { let t = 0; return () => (t += 10); })() }');
  let pauses = 0;
  ctx.countPause = () => { pauses += 1; return Promise.resolve(); };
  return evaluate(ctx, `recordText(${expression}, countPause)`).then((text) => ({ text, pauses }));
}

test('the sliced text and its repairs parse back to what the structured clone keeps', async () => {
  const pageCtx = createContext();
  loadCore(pageCtx, (name) => PAGE_PARTS.includes(name));
  const { ctx: workerCtx } = workerContext({});
  for (const [name, expression] of SHAPES) {
    const value = evaluate(pageCtx, `globalThis.caseValue = ${expression}`);
    const { text, pauses } = await slicedText(pageCtx, 'caseValue');
    const revived = workerCtx.reviveRecord(evaluate(workerCtx, 'JSON.parse')(text.chunks.join('')), structuredClone(text.repairs));
    assert.deepStrictEqual(structuredClone(revived), structuredClone(value), name);
    if (name.startsWith('big')) assert.ok(pauses > 10, `${name}: ${pauses} pauses`);
  }
});

test('objects reached twice come back shared, cycles included; unclonable values are refused', async () => {
  const ctx = createContext();
  loadCore(ctx, (name) => PAGE_PARTS.includes(name));
  const { ctx: workerCtx } = workerContext({});
  evaluate(ctx, `globalThis.shared = (() => {
    const tracks = Array.from({ length: 100 }, (_, i) => ({ id: 't' + i, bpm: NaN }));
    const data = { tracks, generated: [tracks[3], tracks[90]], planB: [tracks[3]] };
    data.self = data;
    return data;
  })()`);
  const text = await evaluate(ctx, 'recordText(shared, () => Promise.resolve())');
  const back = workerCtx.reviveRecord(evaluate(workerCtx, 'JSON.parse')(text.chunks.join('')), text.repairs);
  assert.equal(back.generated[0], back.tracks[3]);
  assert.equal(back.planB[0], back.tracks[3]);
  assert.equal(back.generated[1], back.tracks[90]);
  assert.equal(back.self, back);
  assert.ok(Number.isNaN(back.generated[1].bpm));

  for (const expression of ['({ when: new Date(0) })', '({ ids: new Set([1]) })', '({ fn() {} })', '({ n: 1n })']) {
    await assert.rejects(evaluate(ctx, `recordText(${expression}, () => Promise.resolve())`), (error) => error instanceof evaluate(ctx, 'RecordTextRefused'), expression);
  }
});

test('the worker writes a record in one transaction and keeps only the newest when asked; failures come back by name', async () => {
  const globals = freshIndexedDB();
  const { ctx, posted } = workerContext(globals);
  const target = { database: 'vexmora_recovery_v3', store: 'checkpoints', keyPath: 'id', keep: 5 };
  for (let id = 1; id <= 7; id++) {
    await ctx.onmessage({ data: { id, target, chunks: [`{"id":${id},"label":"c`, `${id}","data":{"tracks":[]}}`], repairs: [] } });
  }
  assert.deepEqual(posted.map((answer) => answer.ok), Array(7).fill(true));
  const kept = await readStored(globals.indexedDB, 'vexmora_recovery_v3', 'checkpoints');
  assert.deepEqual(kept.map((c) => c.id), [3, 4, 5, 6, 7]);

  posted.length = 0;
  await ctx.onmessage({ data: { id: 9, target, chunks: ['{"id":'], repairs: [] } });
  await ctx.onmessage({ data: { id: 10, target: { ...target, store: 'missing' }, chunks: ['{"id":1}'], repairs: [] } });
  assert.deepEqual(posted.map(({ id, ok, name }) => [id, ok, name]), [[9, false, 'SyntaxError'], [10, false, 'NotFoundError']]);
});

const bigLibrary = (n, note = '') => `S.tracks = Array.from({ length: ${n} }, (_, i) => ({ id: 't' + i, name: 'N' + i, artist: 'A', bpm: 120, note: ${JSON.stringify(note)} }));
  S.generated = [S.tracks[1], S.tracks[2]];`;

test('a big library goes through the worker and reads back like one written by the page, both ways', async () => {
  const globals = freshIndexedDB();
  const first = page(globals, {});
  await first.load();
  first.get(bigLibrary(2500, 'Zoé <b>'));
  first.get('S.tracks[5].bpm = NaN; S.tracks[6].key = undefined');
  assert.equal(await first.save(), true);
  assert.deepEqual(first.log, ['store-worker.js']);
  const viaWorker = await readLibrary(globals.indexedDB);
  first.PERSIST.db.close();

  // The same state written by the page itself, without a worker.
  const other = freshIndexedDB();
  const inPage = page(other, null);
  await inPage.load();
  inPage.get(bigLibrary(2500, 'Zoé <b>'));
  inPage.get('S.tracks[5].bpm = NaN; S.tracks[6].key = undefined');
  assert.equal(await inPage.save(), true);
  const byPage = await readLibrary(other.indexedDB);
  inPage.PERSIST.db.close();
  assert.deepStrictEqual({ ...viaWorker, savedAt: 0 }, { ...byPage, savedAt: 0 });
  assert.equal(viaWorker.data.generated[0], viaWorker.data.tracks[1], 'shared tracks stay shared');

  // Each one's record is read back by the other path's reader.
  for (const [store, want] of [[globals, 2500], [other, 2500]]) {
    const reader = page(store, null);
    await reader.load();
    assert.equal(reader.S.tracks.length, want);
    assert.ok(Number.isNaN(reader.S.tracks[5].bpm));
    assert.ok('key' in reader.S.tracks[6]);
    assert.equal(reader.S.tracks[0].note, 'Zoé <b>');
    reader.PERSIST.db.close();
  }
});

// Odd values inside the tracks and beside them, and no object reached twice.
const unsharedLibrary = (n) => `S.tracks = Array.from({ length: ${n} }, (_, i) => ({ id: 't' + i, name: i % 2 ? 'Zoé <b>' : '\\uD800', bpm: i % 7 ? 120 : NaN,
    gain: -0, key: undefined, cues: [1, , 3], grid: [{ beat: i }] }));
  S.tracks.length += 1;
  S.generated = [{ id: 'g', bpm: Infinity }];`;

test('a big library without shared objects goes in batches and reads back like the page writing it; a shared one goes as text', async () => {
  const write = async (globals, workerOptions, state) => {
    const one = page(globals, workerOptions);
    await one.load();
    one.get(state);
    assert.equal(await one.save(), true);
    one.PERSIST.db.close();
    return { ...(await readLibrary(globals.indexedDB)), savedAt: 0 };
  };
  const sent = [];
  const viaWorker = await write(freshIndexedDB(), { sent }, unsharedLibrary(3500));
  const byPage = await write(freshIndexedDB(), null, unsharedLibrary(3500));
  assert.deepStrictEqual(viaWorker, byPage);
  assert.equal(viaWorker.data.tracks.length, 3501);
  assert.equal(sent.filter((kinds) => kinds === 'list,start,items').length, 4);
  assert.ok(!sent.includes('piece'), 'no text was sent');

  // A grid object shared by tracks of two batches comes back shared.
  sent.length = 0;
  const shared = await write(freshIndexedDB(), { sent }, unsharedLibrary(3500) + '; S.tracks[3000].grid = S.tracks[10].grid');
  assert.equal(shared.data.tracks[3000].grid, shared.data.tracks[10].grid);
  assert.ok(sent.includes('faithful') && sent.includes('piece'), 'the batches were dropped for the text');
});

test('with a slow worker a burst is one write, a save during a write is one more, and the last state wins', async () => {
  const globals = freshIndexedDB();
  const { get, S, save, load, perf } = page(globals, { delayMs: 120 });
  await load();
  get(bigLibrary(2500));
  const burst = [];
  for (let i = 0; i < 5; i++) { S.tracks[0].note = 'burst ' + i; burst.push(save()); }
  assert.deepEqual(await Promise.all(burst), Array(5).fill(true));
  assert.equal(perf.saveWrites, 1);

  const during = save();
  while (!get('SAVE_QUEUE.running')) await new Promise((resolve) => setTimeout(resolve, 1));
  S.tracks[0].note = 'edited during the write';
  const late = save();
  assert.deepEqual(await Promise.all([during, late]), [true, true]);
  assert.equal(perf.saveWrites, 3);
  assert.equal((await readLibrary(globals.indexedDB)).data.tracks[0].note, 'edited during the write');
});

test('a worker that cannot start leaves the write to the page; a failing worker write is reported, memory kept', async () => {
  const refused = freshIndexedDB();
  const first = page(refused, { refuse: true });
  await first.load();
  first.get(bigLibrary(2500));
  assert.equal(await first.save(), true);
  assert.equal((await readLibrary(refused.indexedDB)).data.tracks.length, 2500);
  assert.equal(first.get('STORE_WORKER.broken'), true);

  // The worker's store refuses the write with a quota error: over the
  // fallback limit nothing else can hold the library, so the save fails.
  const full = freshIndexedDB();
  const second = page(full, {});
  await second.load();
  second.get(bigLibrary(6000));
  second.get(`STORE_WORKER.worker = null; globalThis.Worker = class {
    postMessage({ id }) { setTimeout(() => this.onmessage({ data: { id, ok: false, name: 'QuotaExceededError', message: 'quota', code: 22 } }), 1); }
    terminate() {}
  }`);
  assert.equal(await second.save(), false);
  assert.equal(second.PERSIST.error, 'IndexedDB indisponible. Le secours localStorage est désactivé au-delà de 5 000 pistes pour éviter un gel du navigateur. Exporte une sauvegarde JSON.');
  assert.equal(second.S.tracks.length, 6000);
  second.get('S.tracks.length = 3000');
  assert.equal(await second.save(), true, 'a smaller library falls back to localStorage');
  assert.equal(second.PERSIST.mode, 'localStorage');
});

test('a snapshot hook that throws fails one save; the queue is released and the next edits all reach the store', async () => {
  const globals = freshIndexedDB();
  const { get, S, save, load, PERSIST } = page(globals, null);
  await load();
  get(`let hookRuns = 0; globalThis.otherHookRuns = 0;
    onCore('snapshot', () => { hookRuns += 1; if (hookRuns === 1) throw new Error('hook broke'); });
    onCore('snapshot', () => { otherHookRuns += 1; })`);
  S.tracks = [{ id: 't0', note: '' }];
  assert.equal(await save(), false);
  assert.equal(PERSIST.lastOK, false);
  assert.equal(PERSIST.error, 'hook broke');
  assert.equal(get('otherHookRuns'), 1, 'the other hook still ran');
  for (let i = 0; i < 10; i++) {
    get(`S.tracks[0].note = 'edit ${i}'`);
    assert.equal(await save(), true, `edit ${i}`);
    assert.equal((await readLibrary(globals.indexedDB)).data.tracks[0].note, `edit ${i}`);
  }
  assert.equal(PERSIST.lastOK, true);
});

test('checkpoints of a big library go through the worker, read back whole, five newest kept', async () => {
  const globals = freshIndexedDB();
  const started = [];
  const ctx = createContext({ ...globals, Worker: fakeWorkerClass(globals, { log: started }) });
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (name) => /^[123]/.test(name));
  const get = (expression) => evaluate(ctx, expression);
  get(bigLibrary(2500, 'avant'));
  let now = 1000;
  get('Date').now = () => now;
  for (let i = 0; i < 6; i++) {
    now += 10;
    get(`S.tracks[0].note = 'checkpoint ${i}'`);
    assert.equal(await get(`vmCreateCheckpointV3('Avant import ${i}')`), true);
  }
  assert.deepEqual(started, ['store-worker.js'], 'one worker wrote them all');
  const kept = await get('vmListCheckpointsV3()');
  assert.deepEqual(kept.map((c) => c.label), [5, 4, 3, 2, 1].map((i) => `Avant import ${i}`));
  assert.equal(kept[0].data.tracks.length, 2500);
  assert.equal(kept[0].data.tracks[0].note, 'checkpoint 5');
  assert.equal(kept[0].data.generated[0], kept[0].data.tracks[1]);
});

// A library with nested objects and odd values, none of them reached twice.
const editableLibrary = (n) => `S.tracks = Array.from({ length: ${n} }, (_, i) => ({ id: 't' + i, name: 'N' + i, bpm: 120 + (i % 9),
    comments: '', source: { kind: 'xml' }, cues: [{ at: i, name: 'Drop' }], grid: [0.5, 1] }));
  S.generated = [{ id: 'g' }];`;

test('after a save from batches, later saves send only the members that changed and store what the page holds', async () => {
  const globals = freshIndexedDB();
  const messages = [];
  const one = page(globals, { messages });
  await one.load();
  one.get(editableLibrary(2500));
  assert.equal(await one.save(), true);
  // Each edit, then whether only changes went (and how many members), or the whole record.
  const edits = [
    ['a note typed in one track', `S.tracks[7].comments = 'Zoé <b> 🎧'`, 1],
    ['numbers the text cannot carry', `S.tracks[8].bpm = NaN; S.tracks[9].bpm = 0`, 2],
    ['NaN kept, zero turned negative', `S.tracks[8].bpm = NaN; S.tracks[9].bpm = -0`, 1],
    ['a member left as a hole', `delete S.tracks[15]`, 1],
    ['a nested value edited in place', `S.tracks[10].cues[0].name = 'Break'; S.tracks[11].grid[1] = 2`, 2],
    ['a field emptied and a track dropped from the end', `S.tracks[12].name = undefined; S.tracks.pop()`, 1],
    ['a nested object replaced', `S.tracks[13].source = { kind: 'folder' }`, 'whole'],
    ['after the whole record, one edit again', `S.tracks[13].source.kind = 'stream'`, 1],
    ['the last field removed', `delete S.tracks[16].grid`, 'whole'],
    ['a track added', `S.tracks.push({ id: 'new', cues: [] })`, 'whole'],
    ['a track object replaced by another', `S.tracks[3] = { ...S.tracks[3], rating: 5 }`, 'whole'],
    ['the worker lost its base', `STORE_WORKER.base.id = -1; S.tracks[20].comments = 'x'`, 'whole'],
    ['nothing changed', '', 0],
  ];
  for (const [name, edit, want] of edits) {
    messages.length = 0;
    one.get(edit);
    assert.equal(await one.save(), true, name);
    const changed = messages.filter((m) => m.indices);
    const whole = messages.some((m) => m.start !== undefined);
    if (want === 'whole') assert.ok(whole, name);
    else {
      assert.ok(!whole, name);
      assert.equal(changed.reduce((sum, m) => sum + m.indices.length, 0), want, name);
    }
    const stored = await readLibrary(globals.indexedDB);
    assert.deepStrictEqual(structuredClone(stored.data.tracks), structuredClone(one.get('S.tracks')), name);
    assert.deepStrictEqual(structuredClone(stored.data.generated), [{ id: 'g' }], name);
  }
});

test('after a save from batches, a list member reached from beside the lists sends the text and comes back shared', async () => {
  for (const [name, edit] of [['same lists', ''], ['a track added too', 'S.tracks.push({ id: "new" });']]) {
    const globals = freshIndexedDB();
    const sent = [];
    const one = page(globals, { sent });
    await one.load();
    one.get(editableLibrary(2500));
    assert.equal(await one.save(), true);
    sent.length = 0;
    one.get(edit + 'S.generated = [S.tracks[4]]; S.tracks[4].comments = "in the set"');
    assert.equal(await one.save(), true, name);
    assert.ok(sent.includes('piece'), `${name}: the text went`);
    const stored = await readLibrary(globals.indexedDB);
    assert.equal(stored.data.generated[0], stored.data.tracks[4], name);
    assert.equal(stored.data.tracks[4].comments, 'in the set', name);
  }
});

test('a big library saved and untouched is checkpointed by the worker copying the stored record; a save asked since makes the page send it', async () => {
  const globals = freshIndexedDB();
  const sent = [];
  const ctx = createContext({ ...globals, Worker: fakeWorkerClass(globals, { sent }) });
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (name) => /^[123]/.test(name));
  const get = (expression) => evaluate(ctx, expression);
  await get('load()');
  get(bigLibrary(2500, 'stored'));
  assert.equal(await get('save()'), true);
  sent.length = 0;
  assert.equal(await get(`vmCreateCheckpointV3('Copie', { id: 7 })`), true);
  assert.deepEqual(sent, ['target,copyFrom,fields'], 'no track crossed from the page');
  const [copied] = await get('vmListCheckpointsV3()');
  assert.deepEqual([copied.id, copied.label], [7, 'Copie']);
  assert.deepEqual(copied.data, (await readLibrary(globals.indexedDB)).data);

  get(`S.tracks[0].note = 'edited'`);
  const saving = get('save()');
  sent.length = 0;
  assert.equal(await get(`vmCreateCheckpointV3('Page', { id: 8 })`), true);
  assert.equal(sent.includes('target,copyFrom,fields'), false);
  assert.equal((await get('vmListCheckpointsV3()'))[0].data.tracks[0].note, 'edited');
  assert.equal(await saving, true);
});
