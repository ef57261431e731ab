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

const STORE_WORKER = { worker: null, broken: false, nextId: 1, waiting: new Map() };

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
  if (worker) worker.terminate();
  for (const entry of waiting.values()) {
    clearTimeout(entry.timer);
    entry.reject(error);
  }
  waiting.clear();
}

class StoreWorkerUnavailable extends Error {}
class StoreBatchesDropped extends Error {}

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
function markUnshared(value, seen) {
  if (seen.has(value)) return false;
  seen.add(value);
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      const member = value[i];
      if (typeof member === 'object' && member !== null && !markUnshared(member, seen)) return false;
    }
    return true;
  }
  if (!isRecordObject(value)) return false;
  for (const key in value) {
    const member = value[key];
    if (typeof member === 'object' && member !== null && !markUnshared(member, seen)) return false;
  }
  return true;
}

// The record as structured clones: its data with the big lists left empty,
// then those lists in batches, each message cloned on its own between yields.
// Answers the lists it split, or null when a message could not be cloned.
async function postInBatches(worker, id, record) {
  const data = record.data;
  if (!isRecordObject(record) || !data || !isRecordObject(data)) return null;
  const lists = Object.keys(data).filter((key) => Array.isArray(data[key]) && data[key].length > STORE_BATCH_MEMBERS);
  const shell = { ...record, data: { ...data } };
  for (const key of lists) shell.data[key] = [];
  try {
    worker.postMessage({ id, shell, lists: lists.map((key) => [key, data[key].length]) });
    let sliceStart = performance.now();
    for (const key of lists) {
      const list = data[key];
      for (let start = 0; start < list.length; start += STORE_BATCH_MEMBERS) {
        worker.postMessage({ id, list: key, start, items: list.slice(start, start + STORE_BATCH_MEMBERS) });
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
  return { shell, lists };
}

// Whether the batches stand for the record: no object is reached twice (it
// would have come apart across messages) and all is plain data. Walked in
// slices while the worker already writes.
async function batchesFaithful(record, sent) {
  const data = record.data;
  const seen = new Set([record, data, ...sent.lists.map((key) => data[key])]);
  try {
    if (!markUnshared(sent.shell, seen)) return false;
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

// Batches first: the worker starts writing at once and holds its transaction
// open until the page, having walked the record meanwhile, says whether they
// were faithful; if not, the transaction is dropped and the text goes instead.
async function storeRecord(worker, id, target, record) {
  const sent = await postInBatches(worker, id, record);
  if (sent) {
    if (STORE_WORKER.worker !== worker) return null;
    const written = storeAnswer(worker, { id, target, repairs: [], confirm: true });
    // A failed write is read below, once the walk is done.
    written.catch(() => {});
    const faithful = await batchesFaithful(record, sent);
    worker.postMessage({ id, faithful });
    try {
      return await written;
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
    return await storeRecord(worker, STORE_WORKER.nextId++, target, record);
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
