// Recovery checkpoints: full copies of the persisted state in their own
// database, five newest kept, taken before anything replaces or removes
// library data. Also the integrity audit, the Reliability Guard panel and the
// full clear of local data.

const VM_RECOVERY_DB = 'vexmora_recovery_v3';
const VM_RECOVERY_STORE = 'checkpoints';
const VM_CHECKPOINTS_KEPT = 5;
const VM_RECOVERY_TARGET = { database: VM_RECOVERY_DB, store: VM_RECOVERY_STORE, keyPath: 'id', keep: VM_CHECKPOINTS_KEPT };

function vmRecoveryOpen() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(VM_RECOVERY_DB, 1);
    req.onupgradeneeded = () => {
      if (!req.result.objectStoreNames.contains(VM_RECOVERY_STORE)) req.result.createObjectStore(VM_RECOVERY_STORE, { keyPath: 'id' });
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error || new Error('Stockage refusé'));
    req.onblocked = () => reject(new Error('Ferme les autres fenêtres Quarnel puis réessaie'));
  });
}

function vmHasPersistedData() {
  return S.tracks.length > 0 || S.saved.length > 0 || S.generated.length > 0;
}

// The stored library record is the state now: written or read whole, and no
// save asked since. A big library's checkpoint is then copied from it by the
// store worker, sparing the page a second copy of every track.
function vmStoredRecordCurrent() {
  return PERSIST.ready && PERSIST.lastOK && PERSIST.lastStamp > 0 && PERSIST.mode === 'IndexedDB'
    && !PERSIST.pending && !SAVE_QUEUE.running && !SAVE_QUEUE.resolvers.length;
}

async function vmCopyStoredCheckpoint(target, fields) {
  if (!BIG_RECORD_WRITER.copy || S.tracks.length < STORE_WORKER_MIN_TRACKS || !vmStoredRecordCurrent()) return false;
  try {
    return !!(await BIG_RECORD_WRITER.copy(LIBRARY_TARGET, target, fields));
  } catch (err) {
    // Nothing stored to copy after all: the page writes the checkpoint itself.
    return false;
  }
}

// A checkpoint taken before its operation is confirmed (`spare`) keeps one
// older checkpoint more, until vmSettleCheckpointsV3 keeps or drops it.
async function vmCreateCheckpointV3(label, options = {}) {
  let db = null;
  try {
    if (typeof indexedDB === 'undefined' || !vmHasPersistedData()) return false;
    const id = Number.isFinite(options.id) ? options.id : Date.now();
    const kept = VM_CHECKPOINTS_KEPT + (options.spare ? 1 : 0);
    const fields = { id, label: label || 'Checkpoint', createdAt: new Date(id).toISOString() };
    const target = { ...VM_RECOVERY_TARGET, keep: kept };
    if (await vmCopyStoredCheckpoint(target, fields)) return true;
    const checkpoint = { ...fields, data: snapshotData() };
    db = await vmRecoveryOpen();
    if (await writeBigRecord(target, checkpoint)) return true;
    await new Promise((resolve, reject) => {
      const tx = db.transaction(VM_RECOVERY_STORE, 'readwrite');
      const store = tx.objectStore(VM_RECOVERY_STORE);
      // The store's structured clone is the deep copy, taken here at once;
      // a second copy beforehand would double the cost on large libraries.
      store.put(checkpoint);
      // Keys only: reading the older records whole would copy every library again.
      const all = store.getAllKeys();
      all.onsuccess = () => {
        const older = all.result.sort((a, b) => b - a).slice(kept);
        for (const key of older) store.delete(key);
      };
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error('Écriture non confirmée'));
    });
    return true;
  } catch (err) {
    return false;
  } finally {
    if (db) db.close();
  }
}

// Drops the checkpoint `dropId` (an operation declined after all) and keeps the newest ones.
async function vmSettleCheckpointsV3(dropId) {
  if (typeof indexedDB === 'undefined') return;
  const db = await vmRecoveryOpen();
  try {
    await new Promise((resolve, reject) => {
      const tx = db.transaction(VM_RECOVERY_STORE, 'readwrite');
      const store = tx.objectStore(VM_RECOVERY_STORE);
      if (Number.isFinite(dropId)) store.delete(dropId);
      const all = store.getAllKeys();
      all.onsuccess = () => {
        const left = all.result.filter((key) => key !== dropId).sort((a, b) => b - a);
        for (const key of left.slice(VM_CHECKPOINTS_KEPT)) store.delete(key);
      };
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error('Écriture non confirmée'));
    });
  } finally {
    db.close();
  }
}

async function vmListCheckpointsV3() {
  if (typeof indexedDB === 'undefined') return [];
  const db = await vmRecoveryOpen();
  try {
    return await new Promise((resolve, reject) => {
      const req = db.transaction(VM_RECOVERY_STORE, 'readonly').objectStore(VM_RECOVERY_STORE).getAll();
      req.onsuccess = () => resolve(req.result.sort((a, b) => b.id - a.id));
      req.onerror = () => reject(req.error);
    });
  } finally {
    db.close();
  }
}

async function vmLatestCheckpointV3() {
  try {
    return (await vmListCheckpointsV3())[0] || null;
  } catch (err) {
    return null;
  }
}

// Runtime state that belongs to the library being replaced: selections,
// undo lists, pending deletions, folder check and seed.
function vmResetLibraryRuntime() {
  runHooks('reset-transient');
  S.librarySelection = new Set();
  S.libraryUndo = null;
  S.libraryDeletePending = null;
  S.undoClean = null;
  S.folderCheck = null;
  S.seedId = '';
  const undoBtn = byId('undoCleanBtn');
  if (undoBtn) undoBtn.disabled = true;
}

async function vmRestoreCheckpointV3() {
  const cp = await vmLatestCheckpointV3();
  if (!cp) {
    showToast('Aucun checkpoint disponible.', 'bad');
    return false;
  }
  const when = new Date(cp.id).toLocaleString();
  if (!window.confirm(plainText(`Restaurer le checkpoint « ${rawText(cp.label)} » du ${rawText(when)} ?`))) return false;
  try {
    const d = validateBackup({ format: VM_BACKUP_FORMAT, version: 1, data: cp.data });
    vm14616ApplySnapshot(d);
    await save();
    showToast('Checkpoint restauré.', 'good');
    return true;
  } catch (err) {
    showToast('Restauration du checkpoint impossible : ' + ((err && err.message) || err), 'bad');
    return false;
  }
}

function vmIntegrityV3() {
  const issues = [];
  const warn = [];
  const ok = [];
  const seen = new Set();
  let repeated = 0;
  let invalid = 0;
  let oldAnalysis = 0;
  for (const t of S.tracks) {
    if (seen.has(t.id)) repeated++;
    seen.add(t.id);
    const bpm = Number(t.bpm) || 0;
    if (!t.name || bpm < 0 || bpm > 300 || Number(t.duration) < 0) invalid++;
    const version = Number(t.audioAnalysisVersion) || 0;
    if (version > 0 && version < 2) oldAnalysis++;
  }
  const excluded = (t) => typeof vmTrackAllowedInSet === 'function' && !vmTrackAllowedInSet(t)
    && (typeof trackSource !== 'function' || trackSource(t).type === 'local');
  const missing = S.tracks.filter(excluded).length;
  const setMissing = S.generated.filter(excluded).length;
  if (repeated) issues.push(`${repeated} identifiant(s) en double`); else ok.push('IDs uniques');
  if (invalid) issues.push(`${invalid} métadonnée(s) invalides`); else ok.push('métadonnées structurelles valides');
  if (setMissing) issues.push(`${setMissing} fichier(s) introuvable(s) dans le set courant`);
  if (missing) warn.push(`${missing} local(aux) connus comme introuvables et exclus`);
  if (oldAnalysis) warn.push(`${oldAnalysis} analyse(s) audio ancienne(s) à recalculer`);
  if (S.tracks.length > 30000) warn.push('bibliothèque > 30 000 pistes : surveille les performances');
  const persist = typeof PERSIST !== 'undefined' ? PERSIST : null;
  if (persist && persist.lastOK) ok.push(`dernier enregistrement confirmé (${persist.mode})`);
  else warn.push('dernier enregistrement non confirmé');
  ok.push(`${S.saved.length} set(s) sauvegardé(s)`);
  return { issues, warn, ok, missing, setMissing };
}

function vmRenderIntegrityV3() {
  const box = byId('v3ReliabilityReport');
  if (!box) return;
  const audit = vmIntegrityV3();
  const main = vmElement('div', null, { className: audit.issues.length ? 'warnbox' : 'okbox' });
  if (audit.issues.length) {
    main.append(vmElement('b', 'À corriger'), ...audit.issues.map((line) => vmElement('div', line)));
  } else {
    main.append(vmElement('b', 'Intégrité critique : OK'), vmElement('span', ' ' + audit.ok.join(' · ')));
  }
  box.replaceChildren(main);
  if (audit.warn.length) box.append(vmElement('small', '⚠ ' + audit.warn.join(' · ')));
}

function installReliabilityGuard() {
  if (byId('v3ReliabilityGuard')) return;
  const host = document.querySelector('#settings41') || byId('diag');
  if (!host) return;
  const card = vmElement('section', null, { id: 'v3ReliabilityGuard', className: 'card vm-reliability-guard' });
  const title = vmElement('h3', 'Reliability Guard');
  const text = vmElement('p', 'Contrôle l’intégrité, la disponibilité locale et la persistance. Quarnel crée aussi jusqu’à 5 checkpoints locaux avant les opérations destructives importantes.');
  const row = vmElement('div', null, { className: 'row' });
  row.append(
    vmCoreButton('v3IntegrityBtn', 'Contrôler maintenant', vmRenderIntegrityV3),
    vmCoreButton('v3CheckpointBtn', 'Créer un checkpoint', async () => {
      const stored = await vmCreateCheckpointV3('Checkpoint manuel');
      showToast(stored ? 'Checkpoint créé.' : 'Checkpoint impossible.', stored ? 'good' : 'bad');
      vmRenderIntegrityV3();
    }),
    vmCoreButton('v3RestoreCheckpoint', 'Restaurer le dernier checkpoint', () => vmRestoreCheckpointV3()),
  );
  const report = vmElement('div', null, { id: 'v3ReliabilityReport' });
  card.append(title, text, row, report);
  host.append(card);
  vmRenderIntegrityV3();
}

// Everything the user built is emptied; a checkpoint taken first keeps the
// way back. When there was data and no checkpoint could be stored, nothing
// is cleared.
async function clearLocalData() {
  if (!window.confirm('Effacer la bibliothèque et les sets locaux ? Un point de récupération sera créé avant l’effacement.')) return false;
  const title = 'Réinitialisation Quarnel';
  showActivity(title, 'Création du point de récupération…', 5);
  await yieldUI();
  const hadData = vmHasPersistedData();
  const stored = await vmCreateCheckpointV3('Avant effacement complet');
  if (!stored && hadData) {
    failActivity('Effacement annulé : impossible de créer le point de récupération. Les données restent inchangées.');
    showToast('Effacement annulé · données inchangées', 'bad', 5500);
    return false;
  }
  setActivity(title, stored ? 'Checkpoint créé · effacement des données…' : 'Checkpoint indisponible · effacement des données…', 30);
  vmResetLibraryRuntime();
  Object.assign(S, {
    tracks: [], generated: [], locks: {}, saved: [], planB: [], dupes: [], subPrefs: {}, djPreset: 'club',
    generatorProfiles: [], lastRecipe: null, generationReport: '', anchors: { start: '', peak: '', end: '' },
    avoidRepeats: false,
  });
  S.libraryDeleteBusy = false;
  S.suite = vmCleanSuite({});
  S.studio = typeof normalizeStudio === 'function' ? normalizeStudio({}) : {};
  coreService('resetSetDraft')?.();
  setActivity(title, 'Enregistrement de l’état vide…', 72);
  const saved = await save();
  refreshAll();
  finishActivity(saved ? 'Données effacées · checkpoint conservé' : 'Données effacées en session · stockage à vérifier', saved ? 'good' : 'bad', 950);
  showToast(saved ? 'Données effacées · restauration possible via Reliability Guard' : 'Données effacées mais sauvegarde non confirmée', saved ? 'good' : 'bad', 5500);
  return saved;
}

onCore('boot:reliability', installReliabilityGuard);
