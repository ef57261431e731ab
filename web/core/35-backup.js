// The backup file: the whole persisted state with a digest of its data and a
// manifest of counts, exported through the export client and brought back
// through a preview, a strong confirmation and a recovery checkpoint.

const VM_BACKUP_MAX_BYTES = 100 * 1024 * 1024;
const VEXMORA_V34 = { version: '3.4', schemaVersion: 2, pending: null, lastTest: null };

const BACKUP_TEXTS = {
  exportTitle: ['ui.1cb31cf19b8b', 'Sauvegarde V3.4'],
  exportPreparing: ['ui.8972a18d6ffc', 'Préparation de toutes les données Quarnel…'],
  exportDigest: ['ui.e8917a84853d', 'Calcul de l’intégrité et du manifeste de migration…'],
  exportFile: ['ui.5c9b13d61c12', 'Création du fichier · {tracks} pistes · {savedSets} sets…'],
  exportCancelled: ['ui.f1d41561b927', 'Export annulé'],
  exportNotSaved: ['ui.64ce5afcd8de', 'Export non enregistré'],
  exportDone: ['ui.8b5a66c0fdc7', 'Sauvegarde V3.4 exportée · intégrité {algorithm}'],
  exportStatus: ['ui.c0f3d42412ea', 'Sauvegarde exportée : {tracks} pistes · {savedSets} sets · {wishlist} envies · {audioV2} analyses audio V2.'],
  exportFailed: ['ui.37ab99229c2b', 'Export impossible : {error}'],
  tooLarge: ['ui.235a3984e53b', 'Sauvegarde trop volumineuse (maximum 100 Mo)'],
  readTitle: ['ui.6bc2641fd706', 'Lecture de la sauvegarde'],
  readOpening: ['ui.0d0bbc0e5387', 'Ouverture et vérification du fichier…'],
  readChecking: ['ui.1fbb1d976d84', 'Contrôle de l’intégrité et compatibilité…'],
  readDone: ['ui.99b4f726ae1f', 'Sauvegarde analysée · vérifie l’aperçu avant restauration'],
  importFailed: ['ui.bd9cae1d2c72', 'Import impossible : {error}'],
  unknownFormat: ['ui.a63226848aa6', 'Format de sauvegarde Quarnel non reconnu.'],
  legacy: ['ui.b19456a21cf1', 'Ancienne sauvegarde sans empreinte d’intégrité'],
  badAlgorithm: ['ui.3a0408a1d713', 'Algorithme d’intégrité non pris en charge : {algorithm}'],
  tampered: ['ui.bcbd95d201e7', 'Intégrité invalide : le fichier semble incomplet ou modifié. Restauration bloquée.'],
  verified: ['ui.3d579d852f9c', 'Intégrité vérifiée ({algorithm})'],
  unverified: ['ui.b15ede18db87', 'Sauvegarde V2 sans empreinte : vérification impossible'],
  newer: ['ui.800400455106', 'Cette sauvegarde vient d’une version Quarnel plus récente (format V{n}). Mets Quarnel à jour avant de l’importer.'],
  unknownVersion: ['ui.c38c4633e6af', 'Version de sauvegarde non reconnue.'],
  previewHeading: ['ui.9fcf9a137acd', 'Aperçu de migration'],
  previewFormat: ['ui.a99b6a070e2c', 'Format V{n}'],
  previewApp: ['ui.baeabd28137a', ' · Quarnel {version}'],
  unknownDate: ['ui.bf5b5b25c5ac', 'date inconnue'],
  previewMigrated: ['ui.f35aa09b13e2', ' · migration automatique V1 → schéma V2'],
  countTracks: ['ui.7213c1cec1c2', 'Pistes'],
  countSets: ['ui.fbb0f1b48888', 'Sets'],
  countProfiles: ['ui.6587a3c7988b', 'Profils DJ'],
  countWishlist: ['ui.3c731f9da2d8', 'Envies Zove'],
  countAudio: ['ui.35504af58629', 'Analyses audio V2'],
  countLearning: ['ui.da4ea7fc576b', 'Corrections DJ'],
  previewNote: ['ui.6602389c8301', 'Les fichiers audio ne sont jamais inclus : seuls les chemins, métadonnées, analyses et réglages Quarnel sont sauvegardés.'],
  applyButton: ['ui.64a54b806953', 'Importer cette sauvegarde'],
  cancelButton: ['ui.46ad3916f6a0', 'Annuler'],
  applyQuestion: ['ui.171baf4d3a1b', 'Remplacer la bibliothèque actuelle par {tracks} pistes et {savedSets} sets ? Un checkpoint local sera créé avant la restauration.'],
  applyTitle: ['ui.9f11cd7c9ab6', 'Migration V3.4'],
  applyCheckpoint: ['ui.dc18da95f67c', 'Création du point de récupération…'],
  applyCheckpointFailed: ['ui.cee62157b1ec', 'impossible de créer le point de récupération. Les données restent inchangées.'],
  applyData: ['ui.406ad38134a6', 'Application de la bibliothèque, des sets et des réglages…'],
  applyRebuild: ['ui.ef94111d6d72', 'Reconstruction de l’interface…'],
  applySaving: ['ui.fecd4f679721', 'Enregistrement dans le stockage local…'],
  applyDone: ['ui.cd00acab3373', 'Migration terminée et enregistrée · {n} pistes'],
  applyUnsaved: ['ui.ce41447e3d94', 'Migration chargée mais stockage non confirmé · {n} pistes'],
  applyStatusSaved: ['ui.f009d22fd92d', 'Dernière migration : V{n} → schéma V2 · {tracks} pistes · {sets} sets · enregistrement confirmé'],
  applyStatusUnsaved: ['ui.e97e4f7f1b05', 'Dernière migration : V{n} → schéma V2 · {tracks} pistes · {sets} sets · exporte immédiatement une sauvegarde'],
  applyFailed: ['ui.7e869afe20bd', 'Migration impossible : {error}'],
  testButton: ['ui.c056bcf09248', 'Tester ma migration maintenant'],
  testTitle: ['ui.e8ef0b2364ef', 'Test migration V3.4'],
  testBuilding: ['ui.d0de88921dbd', 'Création d’une sauvegarde temporaire en mémoire…'],
  testDigest: ['ui.9385ee4ef46e', 'Vérification de l’empreinte…'],
  testCompare: ['ui.17729efbbed9', 'Comparaison des données critiques…'],
  testGap: ['ui.d7e5f103055e', 'Écart après migration : {gaps}'],
  testDone: ['ui.5a5a32bc424a', 'Test migration réussi · aucune perte détectée'],
  testStatus: ['ui.035a8d80cf31', 'TEST RÉUSSI · {tracks} pistes · {savedSets} sets · {profiles} profils · {wishlist} envies · {audioV2} analyses audio V2 · {djLearningEntries} corrections DJ.'],
  testFailed: ['ui.0a939b083689', 'Test migration échoué : {error}'],
  testFailedStatus: ['ui.717cc9ed3506', 'TEST ÉCHOUÉ · {error}'],
  panelHeading: ['ui.683498436b7d', 'Sauvegarde & migration V4'],
  panelText: ['ui.2cfdab5bc122', 'Le format V3.4 ajoute un manifeste, une empreinte d’intégrité et une version de schéma. Les sauvegardes V1 existantes restent importables et sont migrées automatiquement.'],
  panelReady: ['ui.db841cc451fa', 'Format de sauvegarde V2 prêt pour la migration V4.'],
  exportLabel: ['ui.eb0365d4cab9', 'Exporter ma sauvegarde V3.4'],
  fullBackup: ['ui.227a30362d9b', 'Sauvegarde complète .vm'],
};
const backupText = textTable(BACKUP_TEXTS);

// A message made of one of our texts, thrown and shown translated.
function backupError(name, params) {
  const error = new Error(plainText(backupText(name, params)));
  error.vmText = backupText(name, params);
  return error;
}

function backupMessage(error) {
  return error?.vmText ?? errorMessage(error);
}

const listLength = (value) => (Array.isArray(value) ? value.length : 0);

function vmBackupCountsV34(data) {
  const d = isPlainObject(data) ? data : {};
  const suite = isPlainObject(d.suite) ? d.suite : {};
  const learning = isPlainObject(d.djLearning) ? d.djLearning : {};
  const tracks = Array.isArray(d.tracks) ? d.tracks : [];
  return {
    tracks: tracks.length,
    savedSets: listLength(d.saved),
    generated: listLength(d.generated),
    planB: listLength(d.planB),
    profiles: listLength(d.generatorProfiles),
    wishlist: listLength(suite.wishlist),
    crates: listLength(suite.crates),
    learnedLinks: listLength(suite.links),
    djLearningEntries: listLength(learning.entries),
    djLearningRoles: listLength(learning.roles),
    badTransitions: listLength(learning.badTransitions),
    audioV2: tracks.filter((t) => Number(t?.audioAnalysisVersion) >= 2).length,
  };
}

// The checksum of a backup: the shared hash as eight hex digits.
function fnv1a32(text) {
  return VexMoraHash.fnv1a32(text).toString(16).padStart(8, '0');
}

function utf8Bytes(text) {
  return typeof TextEncoder === 'function' ? new TextEncoder().encode(text) : null;
}

async function vmDigestV34(text, bytes = utf8Bytes(text)) {
  const subtle = globalThis.crypto?.subtle;
  if (subtle && typeof subtle.digest === 'function' && bytes) {
    try {
      const hash = new Uint8Array(await subtle.digest('SHA-256', bytes));
      return { algorithm: 'SHA-256', value: Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('') };
    } catch (error) {
      // The web view refused the digest: the portable checksum stands in.
    }
  }
  return { algorithm: 'FNV1A-32', value: fnv1a32(text) };
}

// The envelope's text: its members in order with `data` last, so that the bytes
// after `"data":` are exactly the digested data text.
async function vmBackupFileV34(data) {
  const dataText = JSON.stringify(data);
  const bytes = utf8Bytes(dataText);
  const digest = await vmDigestV34(dataText, bytes);
  const manifest = vmBackupCountsV34(data);
  const head = JSON.stringify({
    format: VM_BACKUP_FORMAT,
    version: 2,
    schema: 'vexmora-state-v2',
    appVersion: VEXMORA_V34.version,
    createdAt: new Date().toISOString(),
    integrity: { algorithm: digest.algorithm, value: digest.value, dataBytes: bytes ? bytes.length : dataText.length },
    manifest,
  });
  return { text: head.slice(0, -1) + ',"data":' + dataText + '}', manifest, algorithm: digest.algorithm };
}

function backupFileName(kind, now = new Date()) {
  const date = now.toISOString().slice(0, 10);
  return kind === 'vm' ? `Quarnel-${date}.vm` : `Quarnel-Sauvegarde-${date}.json`;
}

function setMigrationStatus(message, state) {
  const status = byId('v34MigrationStatus');
  if (!status) return;
  status.className = state === 'bad' ? 'vmBackupStatus warn' : state === 'good' ? 'vmBackupStatus good' : 'vmBackupStatus small';
  writeText(status, message);
}

async function exportBackup(kind) {
  const title = backupText('exportTitle');
  try {
    showActivity(title, backupText('exportPreparing'), 12);
    await yieldUI();
    setActivity(title, backupText('exportDigest'), 48);
    const file = await vmBackupFileV34(snapshotData());
    const counts = file.manifest;
    setActivity(title, backupText('exportFile', counts), 82);
    const result = await download(backupFileName(kind), file.text, 'application/json');
    if (!result?.saved) {
      finishActivity(result?.cancelled ? backupText('exportCancelled') : backupText('exportNotSaved'), result?.cancelled ? 'info' : 'bad', 1200);
      return result;
    }
    finishActivity(backupText('exportDone', { algorithm: file.algorithm }), 'good', 850);
    setMigrationStatus(backupText('exportStatus', counts), 'good');
    return result;
  } catch (error) {
    const message = backupText('exportFailed', { error: liveText(backupMessage(error)) });
    failActivity(message);
    setMigrationStatus(message, 'bad');
    return undefined;
  }
}

async function prepareBackupV34(raw) {
  if (!isPlainObject(raw) || raw.format !== VM_BACKUP_FORMAT || !('data' in raw)) throw backupError('unknownFormat');
  const sourceVersion = typeof raw.version === 'number' && Number.isFinite(raw.version) ? raw.version : 0;
  let integrity;
  let integrityLabel;
  if (sourceVersion === 1) {
    integrity = 'legacy';
    integrityLabel = backupText('legacy');
  } else if (sourceVersion === 2) {
    const expected = isPlainObject(raw.integrity) ? raw.integrity : {};
    if (expected.value) {
      const digest = await vmDigestV34(JSON.stringify(raw.data));
      if (String(expected.algorithm ?? '').toUpperCase() !== digest.algorithm.toUpperCase()) throw backupError('badAlgorithm', { algorithm: String(expected.algorithm ?? '') });
      if (String(expected.value) !== digest.value) throw backupError('tampered');
      integrity = 'verified';
      integrityLabel = backupText('verified', { algorithm: digest.algorithm });
    } else {
      integrity = 'unverified';
      integrityLabel = backupText('unverified');
    }
  } else if (sourceVersion > 2) {
    throw backupError('newer', { n: sourceVersion });
  } else {
    throw backupError('unknownVersion');
  }
  const data = validateBackup(raw);
  return {
    raw,
    data,
    sourceVersion,
    migrated: sourceVersion === 1,
    integrity,
    integrityLabel,
    counts: vmBackupCountsV34(data),
    createdAt: typeof raw.createdAt === 'string' ? raw.createdAt : '',
    appVersion: typeof raw.appVersion === 'string' ? raw.appVersion : '',
  };
}

async function importBackup(file) {
  await vmCreateCheckpointV3('Avant import de sauvegarde');
  if (!file) return;
  if (file.size > VM_BACKUP_MAX_BYTES) {
    showToast(backupText('tooLarge'), 'bad');
    return;
  }
  const title = backupText('readTitle');
  try {
    showActivity(title, backupText('readOpening'), 15);
    const raw = JSON.parse(await file.text());
    setActivity(title, backupText('readChecking'), 58);
    VEXMORA_V34.pending = await prepareBackupV34(raw);
    if (!byId('v34ImportPreview')) installMigrationPanel();
    renderBackupPreview(VEXMORA_V34.pending);
    const panel = byId('v34MigrationPanel');
    if (panel) panel.open = true;
    finishActivity(backupText('readDone'), 'good', 650);
    if (!byId('settings')?.classList.contains('active')) go('settings');
    setTimeout(() => byId('v34ImportPreview')?.scrollIntoView({ block: 'center', behavior: 'smooth' }), 80);
  } catch (error) {
    const message = backupText('importFailed', { error: liveText(backupMessage(error)) });
    failActivity(message);
    setMigrationStatus(message, 'bad');
  }
}

function backupDateText(createdAt) {
  const date = createdAt ? new Date(createdAt) : null;
  const locale = globalThis.document?.documentElement?.lang || undefined;
  return date && !Number.isNaN(date.getTime()) ? date.toLocaleString(locale) : createdAt;
}

function renderBackupPreview(prepared) {
  const box = byId('v34ImportPreview');
  if (!box) return;
  box.className = 'vmBackupPreview' + (prepared.integrity === 'verified' ? ' good' : '');
  const heading = vmElement('h4', backupText('previewHeading'));
  // The file's version and date are outside text: written as text only.
  const format = vmElement('p');
  const when = backupDateText(prepared.createdAt);
  format.append(
    vmElement('span', backupText('previewFormat', { n: prepared.sourceVersion })),
    vmElement('span', prepared.appVersion ? backupText('previewApp', { version: prepared.appVersion }) : ''),
    document.createTextNode(' · '),
  );
  format.appendChild(when ? document.createTextNode(when) : vmElement('span', backupText('unknownDate')));
  const integrity = vmElement('p');
  integrity.append(vmElement('span', prepared.integrityLabel), vmElement('span', prepared.migrated ? backupText('previewMigrated') : ''));
  const counts = vmElement('div', null, { className: 'vmBackupCounts' });
  for (const [name, member] of [['countTracks', 'tracks'], ['countSets', 'savedSets'], ['countProfiles', 'profiles'], ['countWishlist', 'wishlist'], ['countAudio', 'audioV2'], ['countLearning', 'djLearningEntries']]) {
    const card = vmElement('div', null, { className: 'vmBackupCount' });
    card.append(vmElement('b', String(prepared.counts[member])), vmElement('span', backupText(name)));
    counts.appendChild(card);
  }
  const note = vmElement('p', backupText('previewNote'), { className: 'vmBackupNote' });
  const row = vmElement('div', null, { className: 'vmBackupActions' });
  row.append(
    vmCoreButton('v34ApplyImport', backupText('applyButton'), () => applyBackupV34()),
    vmCoreButton('v34CancelImport', backupText('cancelButton'), forgetPendingBackup),
  );
  box.replaceChildren(heading, format, integrity, counts, note, row);
}

function forgetPendingBackup() {
  VEXMORA_V34.pending = null;
  const box = byId('v34ImportPreview');
  if (box) {
    box.replaceChildren();
    box.className = '';
  }
}

async function applyBackupV34() {
  const prepared = VEXMORA_V34.pending;
  if (!prepared) return false;
  // Answered by the strong confirmation of the apply button when it was clicked.
  if (!window.confirm(plainText(backupText('applyQuestion', prepared.counts)))) return false;
  const title = backupText('applyTitle');
  try {
    showActivity(title, backupText('applyCheckpoint'), 8);
    await yieldUI();
    const hadData = vmHasPersistedData();
    const stored = await vmCreateCheckpointV3('Avant migration V3.4');
    // Without its way back, the library is not replaced.
    if (!stored && hadData) throw backupError('applyCheckpointFailed');
    setActivity(title, backupText('applyData'), 38);
    await yieldUI();
    const d = prepared.data;
    vmResetLibraryRuntime();
    const deletePreview = byId('libraryDeletePreview');
    if (deletePreview) {
      deletePreview.hidden = true;
      deletePreview.replaceChildren();
    }
    S.tracks = d.tracks;
    S.saved = d.saved;
    S.subPrefs = d.subPrefs;
    S.djPreset = d.djPreset;
    byId('cleanPreview')?.replaceChildren();
    byId('trackNotebook')?.replaceChildren();
    applyStoredExtras(d);
    setActivity(title, backupText('applyRebuild'), 64);
    refreshAll();
    applyStoredSettings(d);
    await yieldUI();
    setActivity(title, backupText('applySaving'), 84);
    const saved = await save();
    forgetPendingBackup();
    const n = d.tracks.length;
    finishActivity(backupText(saved ? 'applyDone' : 'applyUnsaved', { n }), saved ? 'good' : 'bad', 1000);
    setMigrationStatus(backupText(saved ? 'applyStatusSaved' : 'applyStatusUnsaved', { n: prepared.sourceVersion, tracks: n, sets: d.saved.length }), saved ? 'good' : 'bad');
    return saved;
  } catch (error) {
    const message = backupText('applyFailed', { error: liveText(backupMessage(error)) });
    failActivity(message);
    setMigrationStatus(message, 'bad');
    return false;
  }
}

const MIGRATION_COMPARED = ['tracks', 'savedSets', 'profiles', 'wishlist', 'crates', 'learnedLinks', 'djLearningEntries', 'djLearningRoles', 'badTransitions', 'audioV2'];

function migrationGaps(before, after) {
  return MIGRATION_COMPARED.filter((name) => before[name] !== after[name]).map((name) => `${name} ${before[name]} → ${after[name]}`).join(' · ');
}

async function v34TestMigration() {
  const button = byId('v34TestMigration');
  if (button) button.disabled = true;
  const title = backupText('testTitle');
  try {
    showActivity(title, backupText('testBuilding'), 12);
    const file = await vmBackupFileV34(snapshotData());
    setActivity(title, backupText('testDigest'), 42);
    const prepared = await prepareBackupV34(JSON.parse(file.text));
    setActivity(title, backupText('testCompare'), 76);
    const gaps = migrationGaps(file.manifest, prepared.counts);
    if (gaps) throw backupError('testGap', { gaps });
    const c = prepared.counts;
    VEXMORA_V34.lastTest = { at: new Date().toISOString(), counts: c };
    finishActivity(backupText('testDone'), 'good', 850);
    setMigrationStatus(backupText('testStatus', c), 'good');
    return true;
  } catch (error) {
    finishActivity(backupText('testFailed', { error: liveText(backupMessage(error)) }), 'bad', 1800);
    setMigrationStatus(backupText('testFailedStatus', { error: liveText(backupMessage(error)) }), 'bad');
    return false;
  } finally {
    if (button) button.disabled = false;
  }
}

function installMigrationPanel() {
  const exportButton = byId('exportBackupBtn');
  const panel = exportButton?.closest('.vmBackupPanel, .panel, section');
  if (!panel || byId('v34MigrationPanel')) return;
  writeText(exportButton, backupText('exportLabel'));
  const details = vmElement('details', null, { id: 'v34MigrationPanel', className: 'vmMigrationPanel' });
  const summary = vmElement('summary', backupText('panelHeading'));
  const text = vmElement('p', backupText('panelText'), { className: 'small' });
  const test = vmCoreButton('v34TestMigration', backupText('testButton'), () => v34TestMigration());
  const status = vmElement('p', backupText('panelReady'), { id: 'v34MigrationStatus', className: 'vmBackupStatus small' });
  const preview = vmElement('div', null, { id: 'v34ImportPreview' });
  details.append(summary, text, test, status, preview);
  panel.appendChild(details);
}

function installFullBackupButton() {
  const exportButton = byId('exportBackupBtn');
  if (!exportButton || byId('exportVmBackupBtn')) return;
  exportButton.after(vmCoreButton('exportVmBackupBtn', backupText('fullBackup'), () => exportBackup('vm')));
}

function bindBackupControls() {
  byId('exportBackupBtn')?.addEventListener('click', () => exportBackup('manual'));
  const input = byId('backupInput');
  input?.addEventListener('change', () => {
    const file = input.files && input.files[0];
    input.value = '';
    importBackup(file);
  });
}

async function vm14616ExportBeforeReset() {
  const result = await exportBackup('manual');
  if (!result?.saved) throw new Error('BACKUP_NOT_EXPORTED');
  return true;
}

onCore('bind', bindBackupControls);
onCore('boot:pro-additions', installFullBackupButton);
onCore('boot:backup-panel', installMigrationPanel);
onCore('backup-export', (kind) => exportBackup(kind));
