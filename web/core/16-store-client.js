// Big records are written by a dedicated worker: the page only hands them
// over in slices, the worker's IndexedDB write leaves its thread. Small
// records and pages being hidden keep the page's own write, which is
// immediate and needs no worker start.

const STORE_WORKER_SCRIPT = 'store-worker.js';
const STORE_WORKER_MIN_TRACKS = 2000;
const STORE_WORKER_TIMEOUT_MS = 30000;
// Members of a big list per message, and the page's time between yields.
const STORE_BATCH_MEMBERS = 1000;
const STORE_SLICE_MS = 12;

// `base` is what the worker kept of its last write from batches: the write's
// id and, per big list, the shape of every member then sent, so the next
// save only sends the members that changed since.
// `sizes` are the big lists' lengths at the last write of a single record:
// a write whose lists grew or shrank (an import) takes no shapes, the next
// one does.
const STORE_WORKER = { worker: null, broken: false, nextId: 1, waiting: new Map(), base: null, sizes: null };

function storeWorkerFits(record) {
  const data = record && record.data;
  const tracks = data && Array.isArray(data.tracks) ? data.tracks.length : 0;
  return tracks >= STORE_WORKER_MIN_TRACKS && typeof Worker === 'function' && !STORE_WORKER.broken && !documentHidden();
}

// Every waiting write fails, and the worker (with any write it still holds) is
// stopped, so a late answer can never land after a newer write.
function stopStoreWorker(error) {
  const { worker, waiting } = STORE_WORKER;
  STORE_WORKER.worker = null;
  STORE_WORKER.base = null;
  if (worker) worker.terminate();
  for (const entry of waiting.values()) {
    clearTimeout(entry.timer);
    entry.reject(error);
  }
  waiting.clear();
}

class StoreWorkerUnavailable extends Error {}
class StoreBatchesDropped extends Error {}
class StoreBaseMissing extends Error {}

function storeWorker() {
  if (STORE_WORKER.worker) return STORE_WORKER.worker;
  const worker = new Worker(STORE_WORKER_SCRIPT);
  worker.onmessage = (event) => {
    const answer = event.data || {};
    const entry = STORE_WORKER.waiting.get(answer.id);
    if (!entry) return;
    STORE_WORKER.waiting.delete(answer.id);
    clearTimeout(entry.timer);
    if (answer.ok) entry.resolve(true);
    else if (answer.dropped) entry.reject(new StoreBatchesDropped('batches dropped'));
    else if (answer.noBase) entry.reject(new StoreBaseMissing('base missing'));
    else entry.reject(Object.assign(new Error(answer.message), { name: answer.name, code: answer.code }));
  };
  // The script was refused or failed to start: the page writes from now on.
  worker.onerror = (event) => {
    if (event && typeof event.preventDefault === 'function') event.preventDefault();
    STORE_WORKER.broken = true;
    stopStoreWorker(new StoreWorkerUnavailable('store worker unavailable'));
  };
  STORE_WORKER.worker = worker;
  return worker;
}

// Marks `value` and every object under it as seen; false when one is reached
// twice (it would come apart across messages) or is not plain data.
function markUnshared(value, seen, outside = null) {
  if (seen.has(value) || outside?.has(value)) return false;
  seen.add(value);
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      const member = value[i];
      if (typeof member === 'object' && member !== null && !markUnshared(member, seen, outside)) return false;
    }
    return true;
  }
  if (!isRecordObject(value)) return false;
  for (const key in value) {
    const member = value[key];
    if (typeof member === 'object' && member !== null && !markUnshared(member, seen, outside)) return false;
  }
  return true;
}

// The shape of a member as the worker holds it: primitives as they are,
// containers as the object itself, its keys and the shapes of its values.
// Arrays with holes or members beside their indices get none.
const STORE_NO_SHAPE = Symbol('no shape');
const STORE_HOLE = Symbol('hole');
// An object reached twice or not plain data.
const STORE_SHARED = Symbol('shared');
// A container replaced, added or rekeyed since the last write.
const STORE_MOVED = Symbol('moved');

class StoreShape {
  constructor(object, keys, values) {
    this.object = object;
    this.keys = keys;
    this.values = values;
  }
}

// Equal as the store keeps them: NaN equals NaN, -0 differs from 0.
function sameEntry(a, b) {
  return a === b ? a !== 0 || 1 / a === 1 / b : a !== a && b !== b;
}

// A fresh shape of `value`; every object under it is marked in `seen`.
function storeShape(value, seen) {
  if (typeof value !== 'object' || value === null) return value;
  if (seen.has(value)) return STORE_SHARED;
  seen.add(value);
  const isArray = Array.isArray(value);
  if (!isArray && !isRecordObject(value)) return STORE_SHARED;
  const keys = isArray ? null : Object.keys(value);
  const values = new Array(isArray ? value.length : keys.length);
  let shapeless = isArray && Object.keys(value).length !== value.length;
  for (let i = 0; i < values.length; i++) {
    const shape = storeShape(isArray ? value[i] : value[keys[i]], seen);
    if (shape === STORE_SHARED) return STORE_SHARED;
    if (shape === STORE_NO_SHAPE) shapeless = true;
    values[i] = shape;
  }
  return shapeless ? STORE_NO_SHAPE : new StoreShape(value, keys, values);
}

// `value` against its shape of the last write when its containers are the
// same objects under the same keys: that shape when nothing changed, a new
// one when values did, STORE_MOVED otherwise. No object can have become
// shared then, so no walk of the whole record is needed.
function updatedShape(value, before) {
  if (typeof value !== 'object' || value === null) return before instanceof StoreShape ? STORE_MOVED : value;
  if (!(before instanceof StoreShape) || before.object !== value) return STORE_MOVED;
  const { keys, values } = before;
  let next = null;
  let i = 0;
  if (keys === null) {
    if (value.length !== values.length || Object.keys(value).length !== values.length) return STORE_MOVED;
    for (; i < values.length; i++) {
      const shape = updatedShape(value[i], values[i]);
      if (shape === STORE_MOVED) return STORE_MOVED;
      if (next === null && !sameEntry(shape, values[i])) next = values.slice(0, i);
      if (next !== null) next[i] = shape;
    }
  } else {
    for (const key in value) {
      if (key !== keys[i]) return STORE_MOVED;
      const shape = updatedShape(value[key], values[i]);
      if (shape === STORE_MOVED) return STORE_MOVED;
      if (next === null && !sameEntry(shape, values[i])) next = values.slice(0, i);
      if (next !== null) next[i] = shape;
      i += 1;
    }
    if (i !== keys.length) return STORE_MOVED;
  }
  return next === null ? before : new StoreShape(value, keys, next);
}

// The big lists of a record's data (members are sent in batches) and its
// shell: the data with those lists left empty. Null when it is not plain data.
function recordParts(record) {
  const data = record.data;
  if (!isRecordObject(record) || !data || !isRecordObject(data)) return null;
  const lists = Object.keys(data).filter((key) => Array.isArray(data[key]) && data[key].length > STORE_BATCH_MEMBERS);
  const shell = { ...record, data: { ...data } };
  for (const key of lists) shell.data[key] = [];
  return { shell, lists };
}

function listSizes(record) {
  const data = record.data;
  return (recordParts(record)?.lists || []).map((key) => key + ':' + data[key].length).join(',');
}

// The record as structured clones: its data with the big lists left empty,
// then those lists in batches, each message cloned on its own between yields.
// Answers the lists it split, with their members' shapes and every object
// under them, or null when a message could not be cloned.
async function postInBatches(worker, id, record, shaped) {
  const parts = recordParts(record);
  if (!parts) return null;
  const { shell, lists } = parts;
  const data = record.data;
  const shapes = shaped ? new Map() : null;
  const seen = new Set([record, data, ...lists.map((key) => data[key])]);
  try {
    worker.postMessage({ id, shell, lists: lists.map((key) => [key, data[key].length]) });
    let sliceStart = performance.now();
    for (const key of lists) {
      const list = data[key];
      const listShapes = shaped ? new Array(list.length) : null;
      shapes?.set(key, listShapes);
      for (let start = 0; start < list.length; start += STORE_BATCH_MEMBERS) {
        const end = Math.min(start + STORE_BATCH_MEMBERS, list.length);
        worker.postMessage({ id, list: key, start, items: list.slice(start, end) });
        // Taken in the same task as the clone, so no edit slips between them.
        if (shaped) for (let i = start; i < end; i++) listShapes[i] = i in list ? storeShape(list[i], seen) : STORE_HOLE;
        if (performance.now() - sliceStart >= STORE_SLICE_MS) {
          await nextTask();
          sliceStart = performance.now();
        }
      }
    }
  } catch (error) {
    worker.postMessage({ id, drop: true });
    return null;
  }
  return { shell, lists, shapes, objects: shaped ? seen : null };
}

// Only the members whose values changed since the worker's base, sent in
// the same task as their shapes are taken. Answers the new shapes, or null
// when a container was replaced or added (the whole record goes then), the
// shell reaches an object of the lists or twice, or a message failed.
async function postChanges(worker, id, record, base) {
  const parts = recordParts(record);
  if (!parts) return null;
  const { shell, lists } = parts;
  const data = record.data;
  const shapes = new Map();
  try {
    if (!markUnshared(shell, new Set([record, data, ...lists.map((key) => data[key])]), base.objects)) return null;
    worker.postMessage({ id, shell, lists: lists.map((key) => [key, data[key].length]), base: base.id });
    let sliceStart = performance.now();
    for (const key of lists) {
      const list = data[key];
      const before = base.lists.get(key) || [];
      const listShapes = new Array(list.length);
      shapes.set(key, listShapes);
      let indices = [];
      let items = [];
      const flush = () => {
        if (indices.length) worker.postMessage({ id, list: key, indices, items });
        indices = [];
        items = [];
      };
      for (let i = 0; i < list.length; i++) {
        const present = i in list;
        const kept = i < before.length ? before[i] : STORE_NO_SHAPE;
        const shape = present ? updatedShape(list[i], kept) : STORE_HOLE;
        if (shape === STORE_MOVED) throw new StoreBatchesDropped('moved');
        listShapes[i] = shape;
        if (!sameEntry(shape, kept)) {
          if (present) items[indices.length] = list[i];
          else items.length = indices.length + 1;
          indices.push(i);
          if (indices.length >= STORE_BATCH_MEMBERS) flush();
        }
        if (i % 64 === 0 && performance.now() - sliceStart >= STORE_SLICE_MS) {
          flush();
          await nextTask();
          sliceStart = performance.now();
        }
      }
      flush();
    }
  } catch (error) {
    worker.postMessage({ id, drop: true });
    return null;
  }
  return { shapes };
}

// Whether the batches stand for the record: no object is reached twice (it
// would have come apart across messages) and all is plain data. Lists sent
// with shapes were checked as those were taken; the others are walked in
// slices while the worker already writes.
async function batchesFaithful(record, sent) {
  const data = record.data;
  const seen = new Set([record, data, ...sent.lists.map((key) => data[key])]);
  try {
    if (!markUnshared(sent.shell, seen, sent.objects)) return false;
    if (sent.shapes) {
      for (const shapes of sent.shapes.values()) if (shapes.includes(STORE_SHARED)) return false;
      return true;
    }
    let sliceStart = performance.now();
    for (const key of sent.lists) {
      const list = data[key];
      for (let i = 0; i < list.length; i++) {
        const member = list[i];
        if (typeof member === 'object' && member !== null && !markUnshared(member, seen)) return false;
        if (i % STORE_BATCH_MEMBERS === 0 && performance.now() - sliceStart >= STORE_SLICE_MS) {
          await nextTask();
          sliceStart = performance.now();
        }
      }
    }
  } catch (error) {
    return false;
  }
  return true;
}

// The record as JSON text in chunks, with the repairs that give back shared
// objects and what JSON cannot carry; null when the text refuses it.
async function postAsText(worker, id, record) {
  try {
    return await recordText(record, nextTask, (piece) => worker.postMessage({ id, piece }));
  } catch (error) {
    worker.postMessage({ id, drop: true });
    if (error instanceof RecordTextRefused) return null;
    throw error;
  }
}

function storeAnswer(worker, message) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => stopStoreWorker(persistError('silent')), STORE_WORKER_TIMEOUT_MS);
    STORE_WORKER.waiting.set(message.id, { resolve, reject, timer });
    worker.postMessage(message);
  });
}

// With a base, only the changes go, checked before the write. Otherwise
// batches first (with their shapes, unless the lists changed size): the
// worker starts writing at once and holds its transaction open until the
// page, having checked the record, says whether they were faithful; if not,
// the transaction is dropped and the text goes instead.
async function storeRecord(worker, id, target, record) {
  const base = STORE_WORKER.base;
  // It stands again only once this write has landed from batches.
  STORE_WORKER.base = null;
  if (base) {
    const sent = await postChanges(worker, id, record, base);
    if (sent) {
      if (STORE_WORKER.worker !== worker) return null;
      try {
        await storeAnswer(worker, { id, target, repairs: [] });
        STORE_WORKER.base = { id, lists: sent.shapes, objects: base.objects };
        return true;
      } catch (error) {
        if (!(error instanceof StoreBaseMissing)) throw error;
      }
    }
    return storeRecord(worker, STORE_WORKER.nextId++, target, record);
  }
  const sizes = STORE_WORKER.sizes;
  const sent = await postInBatches(worker, id, record, !target.keep && (sizes === null || sizes === listSizes(record)));
  if (sent) {
    if (STORE_WORKER.worker !== worker) return null;
    const written = storeAnswer(worker, { id, target, repairs: [], confirm: true });
    // A failed write is read below, once the verdict is sent.
    written.catch(() => {});
    const faithful = await batchesFaithful(record, sent);
    worker.postMessage({ id, faithful });
    try {
      await written;
      if (sent.shapes) STORE_WORKER.base = { id, lists: sent.shapes, objects: sent.objects };
      return true;
    } catch (error) {
      if (!(error instanceof StoreBatchesDropped)) throw error;
    }
  }
  const textId = STORE_WORKER.nextId++;
  const text = await postAsText(worker, textId, record);
  // The text was refused, or the worker failed or was replaced meanwhile.
  if (!text || STORE_WORKER.worker !== worker) return null;
  return storeAnswer(worker, { id: textId, target, repairs: text.repairs });
}

// Answers true once the worker stored the record, null when the caller must
// write it itself (small record, no worker, record refused), and rejects with
// the store's own error when the worker's write failed.
async function writeOffThread(target, record) {
  if (!storeWorkerFits(record)) return null;
  const worker = storeWorker();
  try {
    const stored = await storeRecord(worker, STORE_WORKER.nextId++, target, record);
    if (stored && !target.keep) STORE_WORKER.sizes = listSizes(record);
    return stored;
  } catch (error) {
    if (error instanceof StoreWorkerUnavailable) return null;
    throw error;
  }
}

// Answers true once the worker stored `fields` with the data of the record
// stored at `from`, null when no worker is there to do it.
async function copyStoredOffThread(from, target, fields) {
  if (typeof Worker !== 'function' || STORE_WORKER.broken || documentHidden()) return null;
  try {
    return await storeAnswer(storeWorker(), { id: STORE_WORKER.nextId++, target, copyFrom: from, fields });
  } catch (error) {
    if (error instanceof StoreWorkerUnavailable) return null;
    throw error;
  }
}

BIG_RECORD_WRITER.write = writeOffThread;
BIG_RECORD_WRITER.copy = copyStoredOffThread;
