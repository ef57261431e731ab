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

function vmLegacyButton(id, text, onClick) {
  const b = document.createElement('button');
  b.type = 'button';
  b.id = id;
  b.className = 'btn';
  writeText(b, text);
  b.addEventListener('click', onClick);
  return b;
}

function vmRenderLegacyPreview(d) {
  const box = vmLegacyPreviewBox();
  if (!box) return;
  const counts = document.createElement('b');
  writeText(counts, `${d.tracks.length} pistes · ${d.saved.length} sets · ${d.suite.crates.length} dossiers`);
  const note = document.createElement('p');
  writeText(note, 'Cette restauration remplace ta bibliothèque et tes sets actuels. Les préférences positives sont converties en favoris. Les entrées déjà supprimées dans l’ancienne application ne sont pas réintroduites. Aucune clé API n’est importée.');
  const row = document.createElement('div');
  row.className = 'row';
  row.append(
    vmLegacyButton('backupBeforeVM', 'Exporter la sauvegarde actuelle', () => { if (typeof exportBackup === 'function') exportBackup('manual'); }),
    vmLegacyButton('applyLegacy', 'Remplacer avec ce .vm', () => applyLegacy()),
    vmLegacyButton('cancelLegacy', 'Annuler', vmForgetLegacy),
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
  const details = document.createElement('details');
  details.className = 'vm-legacy-vm';
  const summary = document.createElement('summary');
  writeText(summary, 'Convertir une ancienne sauvegarde .vm');
  const text = document.createElement('p');
  writeText(text, 'Un aperçu s’affiche avant remplacement. Exporte d’abord une sauvegarde de ta version actuelle.');
  const input = document.createElement('input');
  input.type = 'file';
  input.id = 'legacyVMInput';
  input.accept = '.vm,.json';
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    input.value = '';
    if (file) previewLegacy(file);
  });
  const preview = document.createElement('div');
  preview.id = 'legacyPreview';
  details.append(summary, text, input, preview);
  host.append(details);
}

onCore('bind', installLegacyConversion);
