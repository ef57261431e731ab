// Stores big records off the page's thread: the page sends a record as
// structured clones in batches, or as JSON text in pieces with the repairs
// that make it equal to the page's object, and this worker puts it together
// and writes it in one IndexedDB transaction, answering with success or the
// exact failure. After a write from batches it keeps the lists it wrote, so
// the next record of the same lists can come as its changes only.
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

// The page's word on whether the batches of a record stood for it.
const storeVerdicts = new Map();

function awaitVerdict(id) {
  let resolve;
  const promise = new Promise((done) => { resolve = done; });
  storeVerdicts.set(id, { resolve });
  return promise;
}

// Keeps the transaction busy until `verdict` settles, then lets it commit or
// aborts it (`dropped` is called first): the record lands whole or not at all.
function holdUntil(tx, store, verdict, dropped) {
  let answer = null;
  verdict.then((faithful) => { answer = faithful; });
  const again = () => {
    if (answer === null) store.count().onsuccess = again;
    else if (!answer) {
      dropped();
      tx.abort();
    }
  };
  again();
}

// One transaction: the record, then (when `keep` is set) only the newest keys kept.
function storeWrite(db, target, record, verdict) {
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
    let dropped = false;
    if (verdict) holdUntil(tx, store, verdict, () => { dropped = true; });
    tx.oncomplete = () => resolve();
    // Requests still pending when the page drops the batches fail first.
    tx.onabort = () => reject(dropped ? Object.assign(new Error('dropped'), { dropped }) : tx.error || new Error('aborted'));
    tx.onerror = () => { if (!dropped) reject(tx.error); };
  });
}

// A record arrives either as pieces of text, or as its shell (data with the
// big lists empty) and then those lists in batches, or only their changed
// members when the shell names the last write's lists as its base; then the
// message that stores it.
const storeIncoming = new Map();
let storeBase = null;

// A record made of `fields` and the data of the record stored at `from`.
async function storeCopy(from, fields) {
  const db = await storeOpen(from);
  const stored = await new Promise((resolve, reject) => {
    const request = db.transaction(from.store, 'readonly').objectStore(from.store).get(from.key);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  if (!stored || !stored.data) throw new Error('nothing stored');
  return { ...fields, data: stored.data };
}

function incomingRecord(id) {
  if (!storeIncoming.has(id)) storeIncoming.set(id, { pieces: [], shell: null, lists: new Map(), missingBase: false });
  return storeIncoming.get(id);
}

function startLists(entry, lists, baseId) {
  const kept = baseId === undefined ? null : storeBase?.id === baseId ? storeBase.lists : null;
  if (baseId !== undefined && !kept) entry.missingBase = true;
  for (const [key, length] of lists) {
    const before = kept?.get(key);
    const list = before ? before.slice(0, length) : [];
    list.length = length;
    entry.lists.set(key, list);
  }
}

function assembledRecord(entry) {
  for (const [key, list] of entry.lists) entry.shell.data[key] = list;
  return entry.shell;
}

globalThis.onmessage = async (event) => {
  const { id, piece, drop, target, repairs, shell, list } = event.data;
  if (piece !== undefined) {
    incomingRecord(id).pieces.push(piece);
    return;
  }
  if (shell !== undefined) {
    const entry = incomingRecord(id);
    entry.shell = shell;
    startLists(entry, event.data.lists, event.data.base);
    return;
  }
  if (list !== undefined) {
    const { start, indices, items } = event.data;
    const into = storeIncoming.get(id)?.lists.get(list);
    if (!into) return;
    if (indices) {
      for (let i = 0; i < indices.length; i++) {
        if (i in items) into[indices[i]] = items[i];
        else delete into[indices[i]];
      }
    } else {
      for (let i = 0; i < items.length; i++) if (i in items) into[start + i] = items[i];
    }
    return;
  }
  if (event.data.faithful !== undefined) {
    // The write it answers may have failed already.
    storeVerdicts.get(id)?.resolve(event.data.faithful);
    return;
  }
  const entry = storeIncoming.get(id) || { pieces: event.data.chunks || [], shell: null };
  storeIncoming.delete(id);
  if (drop) return;
  if (entry.missingBase) {
    postMessage({ id, ok: false, noBase: true });
    return;
  }
  const verdict = event.data.confirm ? awaitVerdict(id) : null;
  const { copyFrom, fields } = event.data;
  // Kept again only by a write from batches that lands; a copy leaves it be.
  if (!copyFrom) storeBase = null;
  try {
    const record = copyFrom ? await storeCopy(copyFrom, fields)
      : entry.shell ? assembledRecord(entry) : reviveRecord(JSON.parse(entry.pieces.join('')), repairs);
    await storeWrite(await storeOpen(target), target, record, verdict);
    if (entry.shell) storeBase = { id, lists: entry.lists };
    postMessage({ id, ok: true });
  } catch (error) {
    if (error?.dropped) postMessage({ id, ok: false, dropped: true });
    else postMessage({ id, ok: false, name: String(error?.name || 'Error'), message: String(error?.message || error), code: Number(error?.code) || 0 });
  } finally {
    storeVerdicts.delete(id);
  }
};
