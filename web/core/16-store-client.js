// Big records are written by a dedicated worker: the page only builds their
// text in slices, the worker's parse and IndexedDB write leave its thread.
// Small records and pages being hidden keep the page's own write, which is
// immediate and needs no worker start.

const STORE_WORKER_SCRIPT = 'store-worker.js';
const STORE_WORKER_MIN_TRACKS = 2000;
const STORE_WORKER_TIMEOUT_MS = 30000;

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

// Answers true once the worker stored the record, null when the caller must
// write it itself (small record, no worker, text refused), and rejects with
// the store's own error when the worker's write failed. Each chunk of text
// goes to the worker as soon as it is made, so no task copies it all across.
async function writeOffThread(target, record) {
  if (!storeWorkerFits(record)) return null;
  const worker = storeWorker();
  const id = STORE_WORKER.nextId++;
  let text;
  try {
    text = await recordText(record, nextTask, (piece) => worker.postMessage({ id, piece }));
  } catch (error) {
    worker.postMessage({ id, drop: true });
    if (error instanceof RecordTextRefused) return null;
    throw error;
  }
  // The worker failed or was replaced while the text was being made.
  if (STORE_WORKER.worker !== worker) return null;
  try {
    return await new Promise((resolve, reject) => {
      const timer = setTimeout(() => stopStoreWorker(persistError('silent')), STORE_WORKER_TIMEOUT_MS);
      STORE_WORKER.waiting.set(id, { resolve, reject, timer });
      worker.postMessage({ id, target, repairs: text.repairs });
    });
  } catch (error) {
    if (error instanceof StoreWorkerUnavailable) return null;
    throw error;
  }
}

BIG_RECORD_WRITER.write = writeOffThread;
