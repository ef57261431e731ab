// The diagnostics page: what this browser offers, the library's size, and the
// self-test built from the stability checks of every concern.

const DIAG_TEXTS = {
  javascript: ['ui.497753e6b895', 'JavaScript :'],
  storage: ['ui.36e909b9a66f', 'Stockage local :'],
  storageMissing: ['ui.8cdaf93b6bc8', 'indisponible, mais l’application peut fonctionner sans'],
  missing: ['ui.ddfdbea266ea', 'INDISPONIBLE'],
  library: ['ui.5652902aeafe', 'Bibliothèque :'],
  tracks: ['ui.37e7382dd9e2', '{n} piste(s)'],
  browser: ['ui.ee5ceb2c6b03', 'Navigateur :'],
  qa: ['ui.d6075a0a38e9', 'V3.3 Stability QA : {n}/{total} tests réussis'],
  domParser: ['ui.2bda18e27165', 'DOMParser :'],
  fileReader: ['ui.93a33faf78f9', 'FileReader :'],
  blob: ['ui.ea5a7560053c', 'Blob :'],
  navigation: ['ui.04e8499cc300', 'Intégrité de la navigation'],
  workspaces: ['ui.09f95dc2f882', 'espaces de travail principaux présents'],
  persistence: ['ui.df25c220f662', 'Persistance prête'],
  persistenceMode: ['ui.23869d239488', 'mode de stockage {mode}'],
  persistenceNone: ['ui.f1dcf7db8654', 'mode de stockage non choisi'],
  dupes: ['ui.95a80b0d2ec5', 'Doublons :'],
  dupesValue: ['ui.7c3cf2c44ca1', '{groups} groupe(s), {safeCopies} copie(s) sûre(s)'],
  djStyle: ['ui.6cfcdf217733', 'DJ Style :'],
  catalogue: ['ui.101939a95f0a', 'Catalogue :'],
  learningBackup: ['ui.9f73bd4cd5c2', 'Sauvegarde de l’apprentissage DJ'],
  learningBackupDetail: ['ui.319e62e136c4', 'l’apprentissage passe la validation'],
  audioBackup: ['ui.94f84b49b005', 'Sauvegarde Audio V2'],
  audioBackupDetail: ['ui.dae4ac5e3fee', 'les champs d’analyse audio passent la validation'],
  catalogueValue: ['ui.b85c9fd06d4d', 'vérification optionnelle via recherche web'],
};

const VEXMORA_V33 = { version: '3.3', startedAt: Date.now(), qaRuns: 0, lastQA: null };

const diagText = textTable(DIAG_TEXTS);

function diagLine(label, value) {
  const line = document.createElement('div');
  const bold = document.createElement('b');
  const span = document.createElement('span');
  writeText(bold, label);
  writeText(span, value);
  line.append(bold, ' ', span);
  return line;
}

function diagBoxElement(good, lines) {
  const box = document.createElement('div');
  box.className = 'notice ' + (good ? 'good' : 'warn');
  for (const [label, value] of lines) box.appendChild(diagLine(label, value));
  return box;
}

function diagnostics() {
  const target = byId('diagBox');
  if (!target) return;
  const has = (name) => (typeof globalThis[name] === 'function' ? 'OK' : diagText('missing'));
  const box = diagBoxElement(typeof globalThis.DOMParser === 'function', [
    [diagText('javascript'), 'OK'],
    [diagText('domParser'), has('DOMParser')],
    [diagText('fileReader'), has('FileReader')],
    [diagText('blob'), has('Blob')],
    [diagText('storage'), storageOK() ? 'OK' : diagText('storageMissing')],
    [diagText('library'), diagText('tracks', { n: S.tracks.length })],
    [diagText('dupes'), diagText('dupesValue', duplicateStats())],
    [diagText('djStyle'), preset().name],
    [diagText('catalogue'), diagText('catalogueValue')],
    [diagText('browser'), rawText(navigator.userAgent)],
  ]);
  target.replaceChildren(box);
  runHooks('diagnostics', target);
}

// Each check answers {name, ok, detail}; a check that throws fails with its message.
const STABILITY_CHECKS = [
  function learningBackupCheck() {
    const data = structuredClone(snapshotData());
    data.djLearning = {
      entries: [{ sig: 'qa|entry', time: 12 }], roles: [{ sig: 'qa|entry', role: 'peak' }],
      badTransitions: [{ from: 'qa|a', to: 'qa|b' }], strategy: { 8: 0, 16: 1, 32: 0 },
    };
    const restored = validateBackup({ format: VM_BACKUP_FORMAT, version: 1, data });
    return { name: 'DJ learning backup', ok: restored.djLearning.badTransitions.length === 1, detail: 'learning survives validation' };
  },
  function audioBackupCheck() {
    const track = { id: 'qa-audio', name: 'QA Audio', audioAnalysisVersion: 2, audioDJEnergy: 74, audioIntensity: 0.7, audioDuration: 300 };
    const restored = validateBackup({ format: VM_BACKUP_FORMAT, version: 1, data: { tracks: [track], saved: [] } });
    return { name: 'Audio V2 backup', ok: restored.tracks[0]?.audioDJEnergy === 74, detail: 'audio intelligence fields survive validation' };
  },
  () => ({ name: 'Navigation integrity', ok: !!byId('zove') && !!byId('settings'), detail: 'main workspaces present' }),
  () => ({ name: 'Persistence ready', ok: PERSIST.ready, detail: 'mode ' + (PERSIST.ready ? PERSIST.mode : 'not selected') }),
];

function runStabilityQA() {
  const rows = [];
  const checks = [...STABILITY_CHECKS, ...(coreHooks.get('stability-qa') || [])];
  for (const check of checks) {
    try {
      for (const row of [].concat(check())) rows.push({ name: row.name, ok: row.ok === true, detail: String(row.detail ?? '') });
    } catch (error) {
      rows.push({ name: check.name || 'check', ok: false, detail: errorMessage(error) });
    }
  }
  VEXMORA_V33.qaRuns += 1;
  VEXMORA_V33.lastQA = { at: new Date().toISOString(), tests: rows };
  return rows;
}

// The record keeps the checks' own names; the page shows the built-in ones in the interface language.
const QA_SHOWN = {
  'Navigation integrity': ['navigation', 'workspaces'],
  'DJ learning backup': ['learningBackup', 'learningBackupDetail'],
  'Audio V2 backup': ['audioBackup', 'audioBackupDetail'],
};

function qaShown(row) {
  const shown = QA_SHOWN[row.name];
  if (shown) return shown.map((name) => diagText(name));
  if (row.name === 'Persistence ready') {
    const mode = /^mode (.*)$/.exec(row.detail)?.[1];
    const detail = !mode || mode === 'not selected' ? diagText('persistenceNone') : diagText('persistenceMode', { mode: rawText(mode) });
    return [diagText('persistence'), detail];
  }
  return [row.name, row.detail];
}

// The stability QA's box, appended to the self-test report.
function stabilityBox(target) {
  const rows = runStabilityQA();
  const passed = rows.filter((row) => row.ok).length;
  if (!target) return rows;
  const box = document.createElement('div');
  box.className = 'notice ' + (passed === rows.length ? 'good' : 'warn');
  box.dataset.selfTest = 'stability';
  const heading = document.createElement('b');
  writeText(heading, diagText('qa', { n: passed, total: rows.length }));
  box.appendChild(heading);
  for (const row of rows) {
    const [name, detail] = qaShown(row);
    const line = document.createElement('div');
    const nameText = document.createElement('span');
    const detailText = document.createElement('span');
    writeText(nameText, name);
    writeText(detailText, detail);
    line.append(row.ok ? '✓ ' : '⚠ ', nameText, ' · ', detailText);
    box.appendChild(line);
  }
  target.appendChild(box);
  return rows;
}
