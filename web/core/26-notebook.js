// The track notebook (personal energy, note and DJ marks) and the favourite
// buttons of library rows.

const NOTE_LIMIT = 4000;
const ENERGY_TEXT = /^\d+$/;

function dataText(value) {
  return esc(rawValue(value));
}

function findLibraryTrack(id) {
  return S.tracks.find((track) => String(track.id) === String(id)) || null;
}

function listenMarkup(track) {
  return coreService('listenAnywhere')?.(track) ?? '';
}

function sourceFieldsMarkup(track) {
  const entries = Object.entries(track.xmlSourceFields || {});
  if (!entries.length) return '';
  const rows = entries.map(([name, value]) => `<li>${dataText(name)} : ${dataText(value)}</li>`).join('');
  return `<details class="notebookFields"><summary>Indications de source dans le XML</summary><ul>${rows}</ul></details>`;
}

function dualEntryMarkup(entry, openId) {
  const bpm = Number(entry.bpm) > 0 ? entry.bpm : '?';
  const duration = Number(entry.duration) > 0 ? Math.round(entry.duration) : '?';
  const current = String(entry.id) === String(openId) ? ' <strong>Entrée actuelle</strong>' : '';
  const where = entry.location ? `<small>${dataText(entry.location)}</small>` : '<small>Emplacement absent</small>';
  return `<li>${sourceBadge(entry)} ${listenMarkup(entry)}${current}`
    + `<div>${dataText(entry.name)} · ${dataText(bpm)} BPM · ${dataText(duration)} s</div>${where}</li>`;
}

function dualSourceMarkup(track) {
  const group = hasDualSource(track) ? S.dualSources.get(dualKey(track)) : null;
  if (!group) return '';
  const entries = [...group.local, ...group.streaming].map((entry) => dualEntryMarkup(entry, track.id)).join('');
  return '<section class="notebookDual"><h4>Même artiste et titre · deux sources</h4>'
    + '<p>Correspondance de métadonnées, sans comparaison audio. Les versions locales et streaming restent toutes disponibles. Le générateur ne privilégie pas automatiquement le local.</p>'
    + `<ul>${entries}</ul></section>`;
}

function notebookMarkup(track) {
  const info = trackSource(track);
  const check = fileCheck(track);
  const current = typeof energy === 'function' ? energy(track) : track.energy;
  const marks = coreService('studioTrackFields')?.(track) ?? '';
  return `<h3>${dataText(track.artist)} — ${dataText(track.name)}</h3>`
    + `<div class="notebookListen">${listenMarkup(track)}</div>`
    + `<p>${sourceBadge(track)} <span class="notebookDetail">${esc(info.detail)}</span></p>`
    + (check.status === 'excluded' ? '' : `<p class="notebookDetail">${esc(check.detail)}</p>`)
    + sourceFieldsMarkup(track)
    + marks
    + '<label for="notebookEnergy">Énergie personnelle · 1 à 100 (vide = estimation automatique)</label>'
    + '<input id="notebookEnergy" type="number" min="1" max="100" step="1" inputmode="numeric">'
    + `<p>Énergie actuelle : ${dataText(current)}/100. La correction sera utilisée dans les suggestions et la courbe du set en cours.</p>`
    + '<label for="notebookNote">Ma note DJ</label>'
    + `<textarea id="notebookNote" maxlength="${NOTE_LIMIT}" data-i18n-ignore></textarea>`
    + '<small>Note personnelle séparée des commentaires XML.</small>'
    + `<div class="notebookActions"><button type="button" class="btn accent" data-notebook-save="${esc(track.id)}">Enregistrer énergie et note</button>`
    + '<button type="button" class="btn" data-notebook-close>Fermer</button></div>'
    + dualSourceMarkup(track);
}

function openNotebook(id) {
  const box = byId('trackNotebook');
  const track = findLibraryTrack(id);
  if (!box || !track) return;
  rebuildDualSources();
  writeMarkup(box, notebookMarkup(track));
  // User texts go in as values, never through markup.
  byId('notebookEnergy').value = Number(track.energy) > 0 ? String(track.energy) : '';
  byId('notebookNote').value = String(track.personalNote ?? '');
  if (typeof box.scrollIntoView === 'function') box.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
}

function closeNotebook() {
  byId('trackNotebook')?.replaceChildren();
}

// An empty field means automatic energy (0); otherwise a whole number 1 to 100, else null.
function readNotebookEnergy(text) {
  const value = String(text ?? '').trim();
  if (!value) return 0;
  const n = ENERGY_TEXT.test(value) ? Number(value) : NaN;
  return n >= 1 && n <= 100 ? n : null;
}

const NOTEBOOK_COPIED_FIELDS = ['energy', 'personalNote', 'djMood', 'djVocals', 'djFamiliarity', 'djExcluded'];

async function saveNotebook(id) {
  const track = findLibraryTrack(id);
  if (!track) {
    closeNotebook();
    showToast('Cette piste n’est plus dans la bibliothèque', 'bad');
    return false;
  }
  const value = readNotebookEnergy(byId('notebookEnergy')?.value);
  if (value === null) {
    showToast('Choisis une énergie entière entre 1 et 100, ou laisse vide.', 'bad');
    return false;
  }
  coreService('readTrackStudioFields')?.(track);
  track.energy = value;
  coreService('noteTrackEdit')?.();
  track.personalNote = firstChars(String(byId('notebookNote')?.value ?? ''), NOTE_LIMIT);
  for (const copy of [...S.generated, ...S.planB]) {
    if (copy && String(copy.id) === String(track.id)) for (const field of NOTEBOOK_COPIED_FIELDS) copy[field] = track[field];
  }
  const stored = await save();
  renderLibrary();
  if (stored) showToast('Note enregistrée');
  else showToast('Note conservée uniquement pour cette session : stockage indisponible', 'bad');
  return stored;
}

async function toggleFavorite(id) {
  const track = findLibraryTrack(id);
  if (!track) return false;
  track.favorite = !track.favorite;
  const stored = await save();
  renderLibrary();
  const message = track.favorite ? 'Ajouté aux favoris' : 'Retiré des favoris';
  if (stored) showToast(message);
  else showToast(message + ' · conservé uniquement pour cette session', 'bad');
  return stored;
}

// Rows are redrawn often; a property handler replaces the previous one instead of piling up.
function bindPersonalButtons(root) {
  const scope = root || document;
  for (const button of scope.querySelectorAll('[data-favorite]')) button.onclick = () => toggleFavorite(button.getAttribute('data-favorite'));
  for (const button of scope.querySelectorAll('[data-notebook]')) button.onclick = () => openNotebook(button.getAttribute('data-notebook'));
}

function bindNotebook() {
  const box = byId('trackNotebook');
  if (!box) return;
  box.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    const saveButton = target?.closest('[data-notebook-save]');
    if (saveButton) saveNotebook(saveButton.getAttribute('data-notebook-save'));
    else if (target?.closest('[data-notebook-close]')) closeNotebook();
  });
}

// Model tests load the library files without the interface core, hence the test.
if (typeof onCore === 'function') onCore('bind', bindNotebook);
