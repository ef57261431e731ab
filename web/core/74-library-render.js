// The library page's render: the refreshes that come before the list, then the
// filtered list handed to the library screen, or a plain table of it until the
// screen is mounted. Also the page's control timings.

const LIBRARY_TEXTS = {
  contentOption: ['look.lib.personal.content', 'Contenu suspect · hors génération'],
  more: ['look.lib.fallback.more', 'Afficher plus'],
  empty: ['look.lib.empty.filtered', 'Aucun morceau ne correspond aux filtres sélectionnés.'],
  none: ['look.lib.empty.none', 'Aucune piste. Importe un XML ou charge la démo.'],
  shown: ['look.lib.fallback.shown', '{shown} / {total} titres affichés'],
};
const libraryText = textTable(LIBRARY_TEXTS);

const LIBRARY_ROW_STEP = 300;
const LIBRARY_ROW_MAX = 2000;

// How many rows the plain table draws for a filtered list of `size` tracks,
// `requested` being the rows the user already asked for with "Afficher plus".
function libraryRowLimit(size, requested) {
  let base = 700;
  if (size > 30000) base = 160;
  else if (size > 15000) base = 220;
  else if (size > 7000) base = 320;
  return Math.max(Number(requested) || 0, Math.min(base, size));
}

function resetLibraryRows() {
  VEXMORA_V32.libraryRows = 0;
}

function libraryScreen() {
  const browser = globalThis.VexMoraLibraryScreen?.browser;
  return browser && browser.mounted && typeof browser.renderRows === 'function' ? browser : null;
}

function ensureContentOption() {
  const select = byId('personalFilter');
  if (!select || [...select.options].some((option) => option.value === 'content')) return;
  const option = document.createElement('option');
  option.value = 'content';
  writeText(option, libraryText('contentOption'));
  select.appendChild(option);
}

function refreshAuditSummary() {
  const box = byId('libraryAuditSummary');
  if (box) drawWithMemo(libraryContentCounts, () => box.replaceChildren(contentSummary()));
}

function pruneLibrarySelection() {
  if (!S.librarySelection || !S.librarySelection.size) return;
  const ids = new Set(S.tracks.map((t) => String(t?.id)));
  for (const id of [...S.librarySelection]) if (!ids.has(String(id))) S.librarySelection.delete(id);
}

function fallbackCell(text) {
  const cell = document.createElement('td');
  cell.textContent = text;
  return cell;
}

function fallbackRow(t) {
  const row = document.createElement('tr');
  row.setAttribute('data-library-row', String(t.id ?? ''));
  const title = document.createElement('td');
  const name = document.createElement('b');
  name.textContent = String(t.name ?? '');
  title.appendChild(name);
  const badge = contentBadge(t);
  if (badge) title.append(' ', badge);
  const bpm = Number(t.bpm);
  row.append(title, fallbackCell(String(t.artist ?? '')), fallbackCell(String(t.genre ?? '')),
    fallbackCell(bpm > 0 ? String(Math.round(bpm * 10) / 10) : '–'), fallbackCell(String(t.key ?? '')),
    fallbackCell(String(trackSource(t).label ?? '')));
  return row;
}

function drawFallbackTable(list) {
  const box = byId('libraryList');
  if (!box) return;
  if (!list.length) {
    const note = document.createElement('p');
    note.className = 'muted';
    writeText(note, libraryText(S.tracks.length ? 'empty' : 'none'));
    box.replaceChildren(note);
    return;
  }
  const rows = Math.min(list.length, libraryRowLimit(list.length, VEXMORA_V32.libraryRows));
  const table = document.createElement('table');
  table.className = 'libraryFallback';
  table.setAttribute('data-i18n-ignore', '');
  const body = document.createElement('tbody');
  for (let i = 0; i < rows; i += 1) body.appendChild(fallbackRow(list[i]));
  table.appendChild(body);
  const parts = [table];
  if (rows < list.length && rows < LIBRARY_ROW_MAX) {
    const more = vmElement('button', libraryText('more'), { type: 'button', className: 'btn' });
    more.setAttribute('data-v32-library-more', '');
    parts.push(more);
  }
  parts.push(vmElement('p', libraryText('shown', { shown: rows, total: list.length }), { className: 'small' }));
  box.replaceChildren(...parts);
}

// The first row visible before the render is put back at the same height.
function libraryAnchor() {
  const box = byId('libraryList');
  if (!box || typeof box.getBoundingClientRect !== 'function') return null;
  const top = box.getBoundingClientRect().top;
  for (const row of box.querySelectorAll('tr[data-library-row]')) {
    const at = row.getBoundingClientRect().top;
    if (at >= Math.max(0, top)) return { id: row.getAttribute('data-library-row'), at };
  }
  return null;
}

function restoreLibraryAnchor(anchor) {
  if (!anchor) return;
  const row = [...(byId('libraryList')?.querySelectorAll('tr[data-library-row]') || [])]
    .find((r) => r.getAttribute('data-library-row') === anchor.id);
  if (!row) return;
  const shift = row.getBoundingClientRect().top - anchor.at;
  if (shift && typeof window.scrollBy === 'function') window.scrollBy(0, shift);
}

// The anchor is read before anything changes, while the page's layout is still clean.
// A page just shown has none to keep: it opens at its top, and reading one
// would lay out the old list only to throw it away.
function drawLibraryList(options) {
  const anchor = options?.navigation ? null : libraryAnchor();
  ensureContentOption();
  refreshAuditSummary();
  runHooks('render:library-blocks');
  coreService('renderFolderReport')?.();
  const list = filterLibrary();
  pruneLibrarySelection();
  runHooks('render:library-selection', list);
  const screen = libraryScreen();
  if (screen) screen.renderRows(list);
  else drawFallbackTable(list);
  restoreLibraryAnchor(anchor);
}

function showMoreLibraryRows(event) {
  const button = event.target.closest ? event.target.closest('[data-v32-library-more]') : null;
  if (!button) return;
  const shown = libraryRowLimit(filterLibrary().length, VEXMORA_V32.libraryRows);
  VEXMORA_V32.libraryRows = Math.min(LIBRARY_ROW_MAX, shown + LIBRARY_ROW_STEP);
  renderLibrary();
}

let librarySearchTimer = 0;

function bindLibraryControls() {
  byId('search')?.addEventListener('input', () => {
    clearTimeout(librarySearchTimer);
    librarySearchTimer = setTimeout(() => { resetLibraryRows(); renderLibrary(); }, 140);
  });
  for (const id of ['genreFilter', 'bpmFilter', 'sourceFilter', 'artworkFilter', 'personalFilter']) {
    byId(id)?.addEventListener('change', () => { resetLibraryRows(); renderLibrary(); });
  }
  document.addEventListener('click', showMoreLibraryRows);
  // The import tells only that it committed; the library's listeners want to know what changed.
  window.addEventListener('vexmora:xml-import-committed', (event) => {
    announce('vexmora:library-updated', { kind: 'import', ids: event.detail?.ids ?? null });
  });
}

if (typeof onCore === 'function') {
  onCore('render:library', drawLibraryList);
  onCore('bind', bindLibraryControls);
}

if (typeof VexMoraBridge !== 'undefined') {
  Object.assign(VexMoraBridge, {
    renderLibrary: () => renderLibrary(),
    resetLibraryRows: () => resetLibraryRows(),
    playTracks: (tracks, position) => playQueue(Array.isArray(tracks) ? tracks : [], position || 0),
    appendToSet: (tracks) => appendToSet(tracks),
    duplicateGroups: () => S.dupes,
  });
}
