// The boxes the diagnostics report appends, one per concern that exists: set
// engine, availability, learning with the integrity audit, performance,
// stability and backups.

const DIAG_BOX_TEXTS = {
  engine: ['ui.3ff711a8264b', 'Quarnel Set Engine V2 :'],
  engineValue: ['ui.1ee2df46b1ab', 'actif · dossiers persistants : {handles}'],
  yes: ['ui.3a3468fa89b2', 'oui'],
  no: ['ui.bcee72e6df5d', 'non'],
  availability: ['ui.acb8d10731e4', 'V2.3 Scène & disponibilité :'],
  availabilityValue: ['ui.eaa7fcc5ce8d', '{n} fichier(s) local(aux) connu(s) comme indisponible(s) et exclu(s)'],
  learning: ['ui.0ad3cff7be1b', 'V3 DJ Intelligence :'],
  learningValue: ['ui.f6dfa835cef4', '{entries} entrée(s) · {roles} rôle(s) · {bad} transition(s) à éviter'],
  guard: ['ui.0b260e2ec4a9', 'Reliability Guard : '],
  guardAlerts: ['ui.14892f1226c4', '{n} alerte(s) critique(s)'],
  performance: ['ui.7ccde074354f', 'V3.2 Performance Core :'],
  performanceValue: ['ui.602507effd82', 'dernière sauvegarde {ms} ms · {n} tâche(s) longue(s)'],
  stability: ['ui.3c31211fcab6', 'V3.3 Stability :'],
  errors: ['ui.318f8c0c34db', '{n} erreur(s) runtime mémorisée(s)'],
  lastError: ['ui.6e24fce6b2db', 'Dernière : {kind} · {message} · {at}'],
  noErrors: ['ui.e5fc067202e9', 'aucune erreur runtime mémorisée'],
  backup: ['ui.186e3aed5682', 'V3.4 Backup & Migration :'],
  backupValue: ['ui.aa02857c50f2', '{tracks} piste(s) · {sets} set(s) · {wishes} envie(s) · {audio} analyse(s) V2'],
  migrationOK: ['ui.9f10fc46c446', ' · dernier test migration : OK'],
};

const diagBoxText = textTable(DIAG_BOX_TEXTS);

function engineBox() {
  const handles = typeof globalThis.showDirectoryPicker === 'function';
  return diagBoxElement(true, [[diagBoxText('engine'), diagBoxText('engineValue', { handles: diagBoxText(handles ? 'yes' : 'no') })]]);
}

function availabilityBox() {
  const n = vmUnavailableLocalCount(S.tracks.filter((t) => trackSource(t).type === 'local'));
  return diagBoxElement(true, [[diagBoxText('availability'), diagBoxText('availabilityValue', { n })]]);
}

function learningBox() {
  const record = vmLearningV3();
  const issues = vmIntegrityV3().issues.length;
  const box = diagBoxElement(issues === 0, [[diagBoxText('learning'), diagBoxText('learningValue', {
    entries: record.entries.length, roles: record.roles.length, bad: record.badTransitions.length,
  })]]);
  box.appendChild(diagLine(diagBoxText('guard'), issues ? diagBoxText('guardAlerts', { n: issues }) : 'OK'));
  return box;
}

function performanceBox() {
  return diagBoxElement(true, [[diagBoxText('performance'), diagBoxText('performanceValue', { ms: VEXMORA_V32.lastSaveMs, n: VEXMORA_V32.longTasks })]]);
}

function stabilityDiagBox() {
  const last = VEXMORA_V3.runtimeLog[0];
  if (!last) return diagBoxElement(true, [[diagBoxText('stability'), diagBoxText('noErrors')]]);
  const box = diagBoxElement(false, [[diagBoxText('stability'), diagBoxText('errors', { n: VEXMORA_V3.runtimeErrors })]]);
  box.appendChild(vmElement('div', diagBoxText('lastError', { kind: rawText(last.kind), message: rawText(last.message), at: rawText(last.at) })));
  return box;
}

function backupDiagBox() {
  const counts = vmBackupCountsV34(snapshotData());
  let value = diagBoxText('backupValue', { tracks: counts.tracks, sets: counts.savedSets, wishes: counts.wishlist, audio: counts.audioV2 });
  if (VEXMORA_V34.lastTest) value = rawText(plainText(value) + plainText(diagBoxText('migrationOK')));
  return diagBoxElement(true, [[diagBoxText('backup'), value]]);
}

onCore('diagnostics', (target) => {
  for (const box of [engineBox, availabilityBox, learningBox, performanceBox, stabilityDiagBox, backupDiagBox]) target.appendChild(box());
});
