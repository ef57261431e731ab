// Saved sets and the evening of the current set: cleaning, saving, copying,
// opening, deleting, the saved list and the repeat counts of past evenings.

const EVENT_TEXT_LIMIT = 4000;
const EVENT_DATE_LENGTH = 10;
const DEFAULT_SET_NAME = 'Mon set';
const DELETE_SET_QUESTION = ['ui.207a1aac8eb9', 'Supprimer ce set sauvegardé et son historique de soirée ?'];

function eventText(value, limit) {
  return typeof value === 'string' ? value.slice(0, limit) : '';
}

function eventRating(value) {
  let n = NaN;
  if (typeof value === 'number') n = value;
  else if (typeof value === 'string' && value.trim()) n = Number(value);
  return Number.isInteger(n) && n >= 1 && n <= 5 ? n : 0;
}

function cleanEvent(v) {
  const e = v && typeof v === 'object' ? v : {};
  return {
    date: eventText(e.date, EVENT_DATE_LENGTH),
    venue: eventText(e.venue, EVENT_TEXT_LIMIT),
    notes: eventText(e.notes, EVENT_TEXT_LIMIT),
    feedback: eventText(e.feedback, EVENT_TEXT_LIMIT),
    played: e.played === true,
    rating: eventRating(e.rating),
  };
}

function copyTracks(list) {
  return Array.isArray(list) ? JSON.parse(JSON.stringify(list)) : [];
}

function findSaved(id) {
  const wanted = String(id);
  return (Array.isArray(S.saved) ? S.saved : []).find((s) => s && String(s.id) === wanted) || null;
}

// Stored sets are taken as stored: every reader goes through these.
function trackRecords(list) {
  return Array.isArray(list) ? list.filter((t) => t && typeof t === 'object') : [];
}

function savedTracks(set) {
  return trackRecords(set?.tracks);
}

function savedName(set) {
  return typeof set?.name === 'string' ? set.name : '';
}

function lockedIndexes() {
  return Object.keys(S.locks || {}).map(Number).filter(Number.isInteger).sort((a, b) => a - b);
}

function lastSaveConfirmed() {
  return typeof PERSIST !== 'undefined' && PERSIST.lastOK === true;
}

function clearSetEditPanel() {
  if (typeof SET_CHOOSER !== 'undefined') SET_CHOOSER.current = null;
  const panel = byId('setEditPanel');
  if (panel) panel.replaceChildren();
}

function resetSetDraft() {
  S.loadedSetId = '';
  S.event = cleanEvent();
  S.planB = [];
  S.played = {};
  clearSetEditPanel();
  renderEvent();
}

function setNameField() {
  const field = byId('playlistName');
  return field ? String(field.value ?? '').trim() : '';
}

function savedEntry(existing) {
  return {
    id: existing ? existing.id : uid(),
    name: setNameField() || DEFAULT_SET_NAME,
    date: existing && typeof existing.date === 'string' ? existing.date : new Date().toISOString(),
    tracks: copyTracks(S.generated),
    event: cleanEvent(S.event),
    planB: copyTracks(S.planB),
    recipe: S.lastRecipe ? normalizeRecipe(S.lastRecipe) : null,
    generationReport: typeof S.generationReport === 'string' ? S.generationReport : '',
    lockedPositions: lockedIndexes(),
  };
}

async function saveSet(asCopy) {
  try {
    if (!Array.isArray(S.generated) || !S.generated.length) {
      showToast('Aucun set à sauvegarder', 'bad');
      return false;
    }
    const existing = asCopy === true ? null : (S.loadedSetId ? findSaved(S.loadedSetId) : null);
    const entry = savedEntry(existing);
    if (!Array.isArray(S.saved)) S.saved = [];
    const at = existing ? S.saved.indexOf(existing) : -1;
    if (at >= 0) S.saved[at] = entry;
    else S.saved.unshift(entry);
    S.loadedSetId = entry.id;
    const ok = await save();
    renderSaved();
    renderEvent();
    if (ok) showToast('Set et soirée sauvegardés', 'good');
    else showToast('Stockage indisponible : exporte ta sauvegarde JSON', 'bad');
    return ok;
  } finally {
    announce('vexmora:set-save-finished', { ok: lastSaveConfirmed() });
  }
}

function openSavedSet(id) {
  const set = findSaved(id);
  if (!set || refuseSetEditDuringGeneration()) return false;
  const tracks = copyTracks(savedTracks(set));
  const locks = {};
  for (const position of Array.isArray(set.lockedPositions) ? set.lockedPositions : []) {
    if (Number.isInteger(position) && tracks[position]) locks[position] = tracks[position];
  }
  S.generated = tracks;
  S.locks = locks;
  S.loadedSetId = String(set.id);
  S.lastRecipe = set.recipe && typeof set.recipe === 'object' ? normalizeRecipe(set.recipe) : null;
  S.generationReport = typeof set.generationReport === 'string' ? set.generationReport : '';
  S.event = cleanEvent(set.event);
  S.planB = copyTracks(trackRecords(set.planB));
  S.played = {};
  clearSetEditPanel();
  const field = byId('playlistName');
  if (field) field.value = savedName(set);
  save();
  renderSet();
  go('set');
  return true;
}

function deleteSavedSet(id) {
  if (!findSaved(id)) return false;
  if (!confirm(plainText(coreText(DELETE_SET_QUESTION[0], DELETE_SET_QUESTION[1])))) return false;
  const wanted = String(id);
  if (String(S.loadedSetId) === wanted) {
    S.loadedSetId = '';
    renderEvent();
  }
  for (let i = S.saved.length - 1; i >= 0; i -= 1) {
    if (S.saved[i] && String(S.saved[i].id) === wanted) S.saved.splice(i, 1);
  }
  save();
  renderSaved();
  return true;
}

function markEventPlayed() {
  S.event = { ...cleanEvent(S.event), played: true };
  const box = byId('eventPlayed');
  if (box) box.checked = true;
  // A failed save keeps its own message rather than a success line.
  return saveSet().then((ok) => {
    if (ok) showToast('Soirée marquée comme jouée et set sauvegardé.', 'good');
    return ok;
  });
}

// The evening date is typed as a local calendar date, so "today" is local too.
function localDay(now) {
  const d = now || new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

function repeatCounts() {
  const today = localDay();
  const counts = new Map();
  for (const set of Array.isArray(S.saved) ? S.saved : []) {
    const date = cleanEvent(set?.event).date;
    if (!date || date > today) continue;
    for (const key of new Set(savedTracks(set).map(sig))) counts.set(key, (counts.get(key) || 0) + 1);
  }
  return counts;
}

// ---- the evening fields -------------------------------------------------------

const EVENT_FIELDS = [
  ['eventDate', 'date'], ['eventVenue', 'venue'], ['eventNotes', 'notes'], ['eventFeedback', 'feedback'],
];

function renderEvent() {
  if (!byId('eventVenue')) return;
  const e = S.event && typeof S.event === 'object' ? S.event : {};
  for (const [id, field] of EVENT_FIELDS) {
    const el = byId(id);
    if (el) el.value = typeof e[field] === 'string' ? e[field] : '';
  }
  const rating = byId('eventRating');
  if (rating) rating.value = eventRating(e.rating) ? String(eventRating(e.rating)) : '';
  const played = byId('eventPlayed');
  if (played) played.checked = e.played === true;
  const loaded = !!S.loadedSetId;
  writeText(byId('saveSetBtn'), loaded ? 'Mettre à jour ce set' : 'Sauvegarder');
  writeText(byId('savedDraftHint'), loaded
    ? 'Tu modifies un set sauvegardé. « Sauvegarder une copie » crée une nouvelle soirée.'
    : 'Nouvelle soirée : les informations restent dans le brouillon jusqu’à la sauvegarde du set.');
}

function setEventField(field, value) {
  if (!S.event || typeof S.event !== 'object') S.event = cleanEvent();
  S.event[field] = value;
  save();
}

function bindEventFields() {
  for (const [id, field] of EVENT_FIELDS) {
    byId(id)?.addEventListener('input', (event) => setEventField(field, String(event.target.value)));
  }
  byId('eventRating')?.addEventListener('input', (event) => setEventField('rating', event.target.value ? Number(event.target.value) : 0));
  byId('eventPlayed')?.addEventListener('change', (event) => setEventField('played', event.target.checked === true));
  byId('saveSetBtn')?.addEventListener('click', () => saveSet());
  byId('saveSetCopy')?.addEventListener('click', () => saveSet(true));
}

// ---- the saved list -----------------------------------------------------------

function savedMatches(set, query) {
  if (!query) return true;
  const e = cleanEvent(set.event);
  return normText([savedName(set), e.date, e.venue, e.feedback].join(' ')).includes(query);
}

function savedMeta(set) {
  const tracks = savedTracks(set);
  const e = cleanEvent(set.event);
  const parts = [`${tracks.length} pistes`, clock(estimatedSetSec(tracks)), e.date ? rawValue(e.date) : 'Sans date de soirée'];
  if (e.venue) parts.push(rawValue(e.venue));
  parts.push(e.played ? 'Jouée' : 'Préparée');
  if (e.rating) parts.push(`${e.rating}/5`);
  return esc(parts.join(' · '));
}

function savedRow(set) {
  const id = esc(String(set.id));
  const e = cleanEvent(set.event);
  const empty = savedTracks(set).length ? '' : ' disabled';
  return `<div class="savedSet" data-saved-row="${id}"><div class="savedHead"><span class="savedStar" aria-hidden="true">★</span>`
    + `<strong class="savedName">${dataText(savedName(set))}</strong>`
    + `<button type="button" class="btn" data-listen-saved="${id}"${empty}>▶ Écouter ce set</button></div>`
    + `<div class="small savedMeta">${savedMeta(set)}</div>`
    + (e.feedback ? `<p class="savedFeedback">${dataText(e.feedback)}</p>` : '')
    + `<div class="row wraprow savedActions"><button type="button" class="btn" data-loadset="${id}">Charger / modifier</button>`
    + `<button type="button" class="btn" data-exportset="${id}">XML</button>`
    + `<button type="button" class="btn bad" data-delset="${id}">Supprimer</button></div></div>`;
}

function renderSaved() {
  const host = byId('savedList');
  if (!host) return;
  const search = byId('savedSearch');
  const query = normText(search ? search.value : '');
  const rows = (Array.isArray(S.saved) ? S.saved : []).filter((s) => s && typeof s === 'object' && savedMatches(s, query));
  writeMarkup(host, rows.length ? rows.map(savedRow).join('') : '<p class="small">Aucun set trouvé.</p>');
  coreService('renderExportSets')?.();
  globalThis.VexMoraWorkUX?.collectionRows?.();
}

function bindSavedList() {
  byId('savedSearch')?.addEventListener('input', () => renderSaved());
  byId('savedList')?.addEventListener('click', (event) => {
    const button = event.target.closest ? event.target.closest('button') : null;
    if (!button || button.disabled) return;
    if (button.hasAttribute('data-loadset')) openSavedSet(button.getAttribute('data-loadset'));
    else if (button.hasAttribute('data-delset')) deleteSavedSet(button.getAttribute('data-delset'));
    else if (button.hasAttribute('data-listen-saved')) listenSaved(button.getAttribute('data-listen-saved'));
  });
}

function snapshotEvent(data) {
  data.event = cleanEvent(S.event);
}

onCore('bind', bindEventFields);
onCore('bind', bindSavedList);
onCore('render:saved', renderSaved);
onCore('snapshot', snapshotEvent);
provideCore('resetSetDraft', resetSetDraft);
provideCore('clearSetEditPanel', clearSetEditPanel);
provideCore('repeatCounts', repeatCounts);
provideCore('cleanEvent', cleanEvent);
