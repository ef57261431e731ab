// Stores big records off the page's thread: the page sends a record as JSON
// text in pieces, then the repairs that make it equal to the page's object,
// and this worker parses it and writes it in one IndexedDB transaction,
// answering with success or the exact failure.
'use strict';

const STORE_REPAIR_VALUES = { NaN, Infinity, '-Infinity': -Infinity, '-0': -0, undefined };

function setOwn(target, key, value) {
  Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
}

function storeLocate(root, path) {
  let at = root;
  for (let i = 0; i < path.length - 1; i++) at = at[path[i]];
  return at;
}

function storeResolve(root, path) {
  return path.reduce((at, key) => at[key], root);
}

// Values first, then the shared objects, so a shared object carries its own repairs.
function reviveRecord(value, repairs) {
  let root = value;
  const place = (path, item) => {
    if (!path.length) { root = item; return; }
    setOwn(storeLocate(root, path), path[path.length - 1], item);
  };
  for (const repair of repairs) {
    if (repair.ref) continue;
    if (repair.value === 'hole') delete storeLocate(root, repair.path)[repair.path[repair.path.length - 1]];
    else place(repair.path, STORE_REPAIR_VALUES[repair.value]);
  }
  for (const repair of repairs) if (repair.ref) place(repair.path, storeResolve(root, repair.ref));
  return root;
}

const storeConnections = new Map();

function storeOpen(target) {
  if (storeConnections.has(target.database)) return storeConnections.get(target.database);
  const opening = new Promise((resolve, reject) => {
    const request = indexedDB.open(target.database, 1);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(target.store)) {
        db.createObjectStore(target.store, target.keyPath ? { keyPath: target.keyPath } : undefined);
      }
    };
    request.onsuccess = () => {
      const db = request.result;
      // A page deleting or upgrading the database must not wait on this worker.
      db.onversionchange = () => {
        db.close();
        storeConnections.delete(target.database);
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('blocked'));
  });
  storeConnections.set(target.database, opening);
  opening.catch(() => storeConnections.delete(target.database));
  return opening;
}

// One transaction: the record, then (when `keep` is set) only the newest keys kept.
function storeWrite(db, target, record) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(target.store, 'readwrite');
    const store = tx.objectStore(target.store);
    if (target.keyPath) store.put(record);
    else store.put(record, target.key);
    if (target.keep) {
      const keys = store.getAllKeys();
      keys.onsuccess = () => {
        for (const key of keys.result.sort((a, b) => b - a).slice(target.keep)) store.delete(key);
      };
    }
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error || new Error('aborted'));
    tx.onerror = () => reject(tx.error);
  });
}

// Pieces of text arrive as they are made, then the message that stores them.
const storeTexts = new Map();

globalThis.onmessage = async (event) => {
  const { id, piece, drop, target, repairs } = event.data;
  if (piece !== undefined) {
    if (!storeTexts.has(id)) storeTexts.set(id, []);
    storeTexts.get(id).push(piece);
    return;
  }
  const pieces = storeTexts.get(id) || event.data.chunks || [];
  storeTexts.delete(id);
  if (drop) return;
  try {
    const record = reviveRecord(JSON.parse(pieces.join('')), repairs);
    await storeWrite(await storeOpen(target), target, record);
    postMessage({ id, ok: true });
  } catch (error) {
    postMessage({ id, ok: false, name: String(error?.name || 'Error'), message: String(error?.message || error), code: Number(error?.code) || 0 });
  }
};
