// Persistence of the library and sets: one record in IndexedDB, a localStorage
// copy as an emergency fallback for small libraries, coalesced saves.

const PERSIST_DB = 'vexmora_library_v1';
const PERSIST_STORE = 'snapshots';
const PERSIST_KEY = 'current';
const PERSIST_ASIDE_KEY = 'unreadable';
const FALLBACK_KEY = 'vexmora_mobile_v2';
const FALLBACK_TRACK_LIMIT = 5000;
const OPEN_TIMEOUT_MS = 10000;
const TRANSACTION_TIMEOUT_MS = 20000;
const SAVE_DELAY_MS = 120;

const PERSIST_TEXTS = {
  unavailable: ['ui.32d3bdace8b0', 'Base navigateur indisponible'],
  openSlow: ['ui.3c477768da55', 'Ouverture du stockage trop longue'],
  refused: ['ui.13dd8098cc2a', 'Stockage refusé'],
  blocked: ['ui.6dc8801996b5', 'Ferme les autres fenêtres Quarnel puis réessaie'],
  silent: ['ui.aa078ea12622', 'Le stockage ne répond pas'],
  unconfirmed: ['ui.b9f0551454ce', 'Écriture non confirmée'],
  unreadable: ['ui.7df41f69d6a4', 'Sauvegarde navigateur illisible'],
  fallbackLimit: ['ui.af48cc5e58d3', 'IndexedDB indisponible. Le secours localStorage est désactivé au-delà de 5 000 pistes pour éviter un gel du navigateur. Exporte une sauvegarde JSON.'],
  quota: ['ui.afb318f257dd', 'espace de stockage insuffisant'],
  restoring: ['ui.a50c7d3d4e94', 'Restauration de la bibliothèque…'],
  restored: ['ui.6deef5c84e76', '{n} pistes restaurées depuis ce navigateur'],
  restoredFallback: ['ui.50552ffa29e2', '{n} pistes restaurées depuis le secours localStorage'],
  notConfirmed: ['ui.6b9c2727d953', 'Stockage non confirmé : {error}'],
  nothingStored: ['ui.4b0812cab137', 'Aucune base enregistrée ici. Importe ton XML ou une sauvegarde JSON.'],
  saving: ['ui.79c14df04079', 'Enregistrement en cours…'],
  saved: ['ui.1d53d5106cca', 'Enregistré dans ce navigateur · {n} pistes · {n2} ms'],
  savedFallback: ['ui.3ce0a878db9e', 'IndexedDB indisponible : enregistré dans le secours localStorage · {n} pistes · {n2} ms'],
  failed: ['ui.a0c768579541', 'Enregistrement impossible : {error}'],
  helpError: ['ui.1d2f5634b3a1', 'La base est utilisable dans cette session mais sa conservation n’est pas confirmée. Exporte une sauvegarde JSON avant de fermer.'],
  help: ['ui.dd53d6b1b43a', 'Ouvre toujours le même fichier, au même emplacement et dans le même navigateur. Une sauvegarde JSON permet de changer de version ou d’appareil.'],
};

const persistText = textTable(PERSIST_TEXTS);

// An error whose message is one of our French texts (shown translated).
function persistError(name) {
  return new Error(PERSIST_TEXTS[name][1]);
}

function errorMessage(error) {
  return String(error?.message || error || '');
}

// A parameter that follows later locale changes.
function liveText(value) {
  return { toString: () => plainText(value) };
}

const PERSIST = {
  db: null,
  opening: null,
  pending: 0,
  ready: false,
  lastStamp: 0,
  lastOK: true,
  error: '',
  mode: 'IndexedDB',
  keepFallback: false,
};

const SAVE_QUEUE = { resolvers: [], timer: null, running: false, queued: false };

// A writer that stores big records off the page's thread joins here; its
// write answers null for a record it leaves to the page.
const BIG_RECORD_WRITER = { write: null };
const LIBRARY_TARGET = { database: PERSIST_DB, store: PERSIST_STORE, key: PERSIST_KEY };

function writeBigRecord(target, record) {
  return BIG_RECORD_WRITER.write ? BIG_RECORD_WRITER.write(target, record) : Promise.resolve(null);
}

// ---- IndexedDB -------------------------------------------------------------

function openPersistence() {
  if (PERSIST.db) return Promise.resolve(PERSIST.db);
  if (PERSIST.opening) return PERSIST.opening;
  const idb = globalThis.indexedDB;
  if (!idb) return Promise.reject(persistError('unavailable'));
  PERSIST.opening = new Promise((resolve, reject) => {
    let settled = false;
    const settle = (fn, value) => {
      if (settled) return false;
      settled = true;
      clearTimeout(timer);
      fn(value);
      return true;
    };
    const timer = setTimeout(() => settle(reject, persistError('openSlow')), OPEN_TIMEOUT_MS);
    let request;
    try {
      request = idb.open(PERSIST_DB, 1);
    } catch (error) {
      settle(reject, error);
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(PERSIST_STORE)) db.createObjectStore(PERSIST_STORE);
    };
    request.onsuccess = () => {
      const db = request.result;
      if (settled) { db.close(); return; }
      db.onversionchange = () => {
        db.close();
        if (PERSIST.db === db) PERSIST.db = null;
      };
      PERSIST.db = db;
      settle(resolve, db);
    };
    request.onerror = () => settle(reject, request.error || persistError('refused'));
    request.onblocked = () => settle(reject, persistError('blocked'));
  });
  const opening = PERSIST.opening;
  opening.then(() => {}, () => {}).then(() => { if (PERSIST.opening === opening) PERSIST.opening = null; });
  return opening;
}

function persistenceTransaction(db, write, record, key = PERSIST_KEY) {
  return new Promise((resolve, reject) => {
    let settled = false;
    let value;
    let timer = null;
    const fail = (error) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      reject(error);
    };
    let tx;
    let request;
    try {
      tx = db.transaction(PERSIST_STORE, write ? 'readwrite' : 'readonly');
      const store = tx.objectStore(PERSIST_STORE);
      request = write ? store.put(record, key) : store.get(key);
    } catch (error) {
      fail(error);
      return;
    }
    timer = setTimeout(() => {
      try { tx.abort(); } catch (error) { /* already finished */ }
      fail(persistError('silent'));
    }, TRANSACTION_TIMEOUT_MS);
    request.onsuccess = () => { value = request.result; };
    tx.oncomplete = () => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      resolve(write ? true : value);
    };
    const failed = () => fail(tx.error || request.error || persistError('unconfirmed'));
    tx.onabort = failed;
    tx.onerror = failed;
  });
}

// ---- loading -----------------------------------------------------------------

function storedRecord(value, mode) {
  if (value === undefined || value === null) return null;
  const versioned = value && value.vexmoraStorageVersion === 1;
  const data = versioned ? value.data : value;
  if (!data || typeof data !== 'object' || !Array.isArray(data.tracks) || !Array.isArray(data.saved)) {
    throw persistError('unreadable');
  }
  const savedAt = versioned && Number.isFinite(Number(value.savedAt)) ? Number(value.savedAt) : 0;
  return { savedAt, data, mode };
}

async function readIndexedRecord() {
  const db = await openPersistence();
  const value = await persistenceTransaction(db, false);
  try {
    return storedRecord(value, 'IndexedDB');
  } catch (error) {
    // Keep what could not be read out of the way of the next save.
    await persistenceTransaction(db, true, value, PERSIST_ASIDE_KEY).catch(() => {});
    throw error;
  }
}

function readFallbackRecord() {
  const text = localStorage.getItem(FALLBACK_KEY);
  if (text === null) return null;
  let value;
  try {
    value = JSON.parse(text);
  } catch (error) {
    value = undefined;
  }
  try {
    return storedRecord(value ?? {}, 'localStorage');
  } catch (error) {
    PERSIST.keepFallback = true;
    throw error;
  }
}

async function load() {
  setPersistenceStatus('pending', persistText('restoring'));
  const issues = [];
  const records = [];
  const [indexed] = await Promise.allSettled([readIndexedRecord()]);
  if (indexed.status === 'fulfilled') { if (indexed.value) records.push(indexed.value); } else issues.push(errorMessage(indexed.reason));
  try {
    const fallback = readFallbackRecord();
    if (fallback) records.push(fallback);
  } catch (error) {
    issues.push(errorMessage(error));
  }
  records.sort((a, b) => b.savedAt - a.savedAt);
  PERSIST.ready = true;
  const record = records[0];
  if (record) {
    PERSIST.lastStamp = record.savedAt;
    PERSIST.mode = record.mode;
    applyLoadedData(record.data);
    S.loadedSettings = record.data;
    if (record.mode === 'localStorage') S.needsStorageMigration = true;
    setPersistenceStatus('saved', persistText(record.mode === 'localStorage' ? 'restoredFallback' : 'restored', { n: S.tracks.length }));
  } else {
    PERSIST.lastOK = issues.length === 0;
    if (issues.length) {
      PERSIST.error = issues[0];
      setPersistenceStatus('error', persistText('notConfirmed', { error: liveText(issues[0]) }));
    } else {
      setPersistenceStatus('', persistText('nothingStored'));
    }
  }
  return { record: record || null, issues };
}

function applyLoadedData(d) {
  S.tracks = d.tracks;
  S.saved = d.saved;
  if (d.subPrefs && typeof d.subPrefs === 'object') S.subPrefs = d.subPrefs;
  if (typeof d.djPreset === 'string') S.djPreset = d.djPreset;
  applyStoredExtras(d);
}

const isPlainObject = (value) => !!value && typeof value === 'object' && !Array.isArray(value);
const asText = (value) => (typeof value === 'string' ? value : '');

function applyStoredExtras(d) {
  const suite = isPlainObject(d.suite) ? d.suite : {};
  S.suite = {
    ...suite,
    crates: Array.isArray(suite.crates) ? suite.crates : [],
    links: Array.isArray(suite.links) ? suite.links : [],
    wishlist: Array.isArray(suite.wishlist) ? suite.wishlist : [],
  };
  S.studio = isPlainObject(d.studio) ? d.studio : {};
  S.generatorProfiles = Array.isArray(d.generatorProfiles) ? d.generatorProfiles : [];
  S.lastRecipe = isPlainObject(d.lastRecipe) ? d.lastRecipe : null;
  S.generationReport = asText(d.generationReport);
  const anchors = isPlainObject(d.anchors) ? d.anchors : {};
  S.anchors = { start: asText(anchors.start), peak: asText(anchors.peak), end: asText(anchors.end) };
  S.event = isPlainObject(d.event) ? d.event : {};
  S.planB = Array.isArray(d.planB) ? d.planB : [];
  S.loadedSetId = asText(d.loadedSetId);
  S.avoidRepeats = d.avoidRepeats === true;
  S.played = {};
  if (Array.isArray(d.generated)) S.generated = d.generated;
  if (Array.isArray(d.curve) && d.curve.length === 5) S.curve = d.curve;
  S.locks = {};
  for (const position of Array.isArray(d.lockedPositions) ? d.lockedPositions : []) {
    if (Number.isInteger(position) && S.generated[position]) S.locks[position] = S.generated[position];
  }
  if ('djLearning' in d) S.djLearning = d.djLearning;
  runHooks('restore', d);
  const block = d.productUX14616 ?? null;
  globalThis.VexMoraUXStored = block;
  const lifecycle = globalThis.VexMoraLifecycle;
  if (lifecycle && typeof lifecycle.restore === 'function') lifecycle.restore(block);
}

const OPTION_SETTINGS = ['genGenre1', 'genGenre2', 'genGenre3', 'genSeed'];

function applySettingsPass(settings) {
  for (const id of GEN_SETTING_IDS) {
    const el = byId(id);
    const value = settings[id];
    if (!el || typeof value !== 'string') continue;
    if (OPTION_SETTINGS.includes(id) && el.options && !Array.from(el.options).some((o) => o.value === value)) {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = value;
      el.appendChild(option);
    }
    el.value = value;
  }
}

function applyStoredSettings(d) {
  if (!isPlainObject(d?.settings)) return;
  applySettingsPass(d.settings);
  runHooks('render:generator');
  applySettingsPass(d.settings);
  runHooks('settings-applied');
}

// ---- saving ------------------------------------------------------------------

function documentHidden() {
  return typeof document !== 'undefined' && document.visibilityState === 'hidden';
}

function isQuotaError(error) {
  return error?.name === 'QuotaExceededError' || error?.code === 22 || /quota/i.test(errorMessage(error));
}

async function writeRecord(record) {
  try {
    const db = await openPersistence();
    if (!(await writeBigRecord(LIBRARY_TARGET, record))) await persistenceTransaction(db, true, record);
    PERSIST.mode = 'IndexedDB';
    if (!PERSIST.keepFallback) {
      try { localStorage.removeItem(FALLBACK_KEY); } catch (error) { /* the fallback copy is only a spare */ }
    }
  } catch (error) {
    if (record.data.tracks.length > FALLBACK_TRACK_LIMIT) throw persistError('fallbackLimit');
    localStorage.setItem(FALLBACK_KEY, JSON.stringify(record));
    PERSIST.mode = 'localStorage';
    PERSIST.keepFallback = false;
  }
}

function save() {
  if (!PERSIST.ready) return Promise.resolve(false);
  VEXMORA_V32.saveRequests += 1;
  // The source cache checks a track's source fields on every lookup, so it
  // stays valid across saves and spares a full detection after each one.
  VEXMORA_V32.contentCache = new WeakMap();
  return new Promise((resolve) => {
    if (SAVE_QUEUE.resolvers.length) VEXMORA_V32.saveCoalesced += 1;
    SAVE_QUEUE.resolvers.push(resolve);
    clearTimeout(SAVE_QUEUE.timer);
    SAVE_QUEUE.timer = setTimeout(flushSaves, documentHidden() ? 0 : SAVE_DELAY_MS);
  });
}

async function flushSaves() {
  SAVE_QUEUE.timer = null;
  if (SAVE_QUEUE.running) { SAVE_QUEUE.queued = true; return; }
  if (!SAVE_QUEUE.resolvers.length) return;
  SAVE_QUEUE.running = true;
  SAVE_QUEUE.queued = false;
  const resolvers = SAVE_QUEUE.resolvers.splice(0);
  let ok = false;
  try {
    ok = await writeSnapshot();
  } finally {
    // Whatever failed above, the queue is released and every caller answered.
    for (const resolve of resolvers) resolve(ok);
    try { runHooks('render:performance'); } catch (error) { console.error(error); }
    SAVE_QUEUE.running = false;
    if (SAVE_QUEUE.resolvers.length || SAVE_QUEUE.queued) {
      SAVE_QUEUE.queued = false;
      clearTimeout(SAVE_QUEUE.timer);
      SAVE_QUEUE.timer = setTimeout(flushSaves, 0);
    }
  }
}

// One write of the current state; answers whether it was stored.
async function writeSnapshot() {
  const savedAt = Math.max(Date.now(), PERSIST.lastStamp + 1);
  PERSIST.pending += 1;
  setPersistenceStatus('pending', persistText('saving'));
  VEXMORA_V32.saveWrites += 1;
  const started = performance.now();
  let ok = false;
  let tracks = S.tracks.length;
  try {
    const record = { vexmoraStorageVersion: 1, savedAt, data: snapshotData() };
    PERSIST.lastStamp = savedAt;
    tracks = record.data.tracks.length;
    await writeRecord(record);
    ok = true;
    PERSIST.lastOK = true;
    PERSIST.error = '';
  } catch (error) {
    PERSIST.lastOK = false;
    PERSIST.error = isQuotaError(error) ? PERSIST_TEXTS.quota[1] : errorMessage(error);
  }
  PERSIST.pending -= 1;
  const ms = Math.round(performance.now() - started);
  VEXMORA_V32.lastSaveMs = ms;
  if (!PERSIST.pending) {
    if (ok) setPersistenceStatus('saved', persistText(PERSIST.mode === 'localStorage' ? 'savedFallback' : 'saved', { n: tracks, n2: ms }));
    else setPersistenceStatus('error', persistText('failed', { error: liveText(PERSIST.error) }));
  }
  return ok;
}

function flushWaitingNow() {
  clearTimeout(SAVE_QUEUE.timer);
  SAVE_QUEUE.timer = null;
  if (SAVE_QUEUE.resolvers.length && !SAVE_QUEUE.running) flushSaves();
}

// ---- status panel and triggers ---------------------------------------------

function setPersistenceStatus(state, message) {
  const status = byId('persistenceStatus');
  if (status) {
    status.className = 'persistenceStatus' + (state ? ' ' + state : '');
    writeText(status, message);
  }
  writeText(byId('persistenceHelp'), persistText(state === 'error' ? 'helpError' : 'help'));
}

function bindPersistence() {
  document.addEventListener('change', (event) => {
    if (PERSIST.ready && GEN_SETTING_IDS.includes(event.target?.id)) save();
  }, true);
  document.addEventListener('visibilitychange', () => {
    if (!PERSIST.ready || !documentHidden()) return;
    const waiting = SAVE_QUEUE.resolvers.length > 0;
    flushWaitingNow();
    if (!waiting && !PERSIST.pending) save();
  });
  window.addEventListener('pagehide', flushWaitingNow);
  window.addEventListener('beforeunload', (event) => {
    // A close the user confirmed has already waited for the save.
    if (window.VexMoraCloseConfirm?.closing) return;
    const unsaved = !PERSIST.lastOK && (S.tracks.length > 0 || S.saved.length > 0);
    if (PERSIST.pending || unsaved) {
      event.preventDefault();
      event.returnValue = '';
    }
  });
  byId('retryPersistenceBtn')?.addEventListener('click', () => save());
  const backup = byId('quickBackupBtn');
  if (backup && hasHooks('backup-export')) {
    backup.hidden = false;
    backup.addEventListener('click', () => runHooks('backup-export', 'quick'));
  }
}
