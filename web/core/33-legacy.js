// Converting a backup of the earlier application (".vm") on the settings
// page: a preview first, then a confirmed replacement of library and sets.

const VM_LEGACY_MAX_BYTES = 50 * 1024 * 1024;
let vmLegacyPending = null;

function vmLegacyPreviewBox() {
  return byId('legacyPreview');
}

function vmForgetLegacy() {
  vmLegacyPending = null;
  const box = vmLegacyPreviewBox();
  if (box) box.replaceChildren();
}

function vmRenderLegacyPreview(d) {
  const box = vmLegacyPreviewBox();
  if (!box) return;
  const counts = vmElement('b', `${d.tracks.length} pistes · ${d.saved.length} sets · ${d.suite.crates.length} dossiers`);
  const note = vmElement('p', 'Cette restauration remplace ta bibliothèque et tes sets actuels. Les préférences positives sont converties en favoris. Les entrées déjà supprimées dans l’ancienne application ne sont pas réintroduites. Aucune clé API n’est importée.');
  const row = vmElement('div', null, { className: 'row' });
  row.append(
    vmCoreButton('backupBeforeVM', 'Exporter la sauvegarde actuelle', () => coreService('exportBackup')?.('manual')),
    vmCoreButton('applyLegacy', 'Remplacer avec ce .vm', () => applyLegacy()),
    vmCoreButton('cancelLegacy', 'Annuler', vmForgetLegacy),
  );
  box.replaceChildren(counts, note, row);
}

async function previewLegacy(file) {
  vmForgetLegacy();
  try {
    if (file.size > VM_LEGACY_MAX_BYTES) throw new Error('Maximum 50 Mo.');
    vmLegacyPending = convertLegacyVM(JSON.parse(await file.text()));
    vmRenderLegacyPreview(vmLegacyPending);
    return true;
  } catch (err) {
    showToast((err && err.message) || String(err), 'bad');
    return false;
  }
}

async function applyLegacy() {
  const d = vmLegacyPending;
  if (!d) return false;
  // Answered by the strong confirmation of the replacing button when it was clicked.
  if (!window.confirm('Cette restauration remplace ta bibliothèque et tes sets actuels.')) return false;
  await vmCreateCheckpointV3('Avant conversion .vm');
  vmResetLibraryRuntime();
  S.tracks = d.tracks;
  S.saved = d.saved;
  S.subPrefs = d.subPrefs;
  S.djPreset = d.djPreset;
  S.generated = [];
  S.locks = {};
  applyStoredExtras(d);
  vmResetTrackCaches();
  vmForgetLegacy();
  refreshAll();
  runHooks('render:export-sets');
  const stored = await save();
  showToast(stored ? 'Sauvegarde .vm convertie et restaurée.' : 'Enregistrement impossible', stored ? 'good' : 'bad');
  return stored;
}

function installLegacyConversion() {
  const host = document.querySelector('#settings41 .vm41-settings-grid') || byId('settings');
  if (!host || byId('legacyVMInput')) return;
  const details = vmElement('details', null, { className: 'vm-legacy-vm' });
  const summary = vmElement('summary', 'Convertir une ancienne sauvegarde .vm');
  const text = vmElement('p', 'Un aperçu s’affiche avant remplacement. Exporte d’abord une sauvegarde de ta version actuelle.');
  const input = vmElement('input', null, { type: 'file', id: 'legacyVMInput', accept: '.vm,.json' });
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    input.value = '';
    if (file) previewLegacy(file);
  });
  const preview = vmElement('div', null, { id: 'legacyPreview' });
  details.append(summary, text, input, preview);
  host.append(details);
  labelFileInput(input);
}

onCore('bind', installLegacyConversion);
