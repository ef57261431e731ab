// The duplicate report: counters, summary, and the paged list of groups with
// the comparison of each group's entries. It reads; the cleanup removes.

const DUPE_PAGE_SIZE = 25;
const DUPE_CATEGORIES = ['all', 'streaming-reference', 'local-reference', 'versions', 'ambiguous'];
const DUPE_REPORT_TEXTS = {
  groupsCounter: ['ui.affe5d327d8a', 'Groupes doublons'],
  tracksCounter: ['ui.66d5a8c07fc5', 'Pistes concernées'],
  none: ['ui.1479b997b20a', 'Aucun doublon évident détecté.'],
  noneDetail: ['ui.e9b2c485126e', 'Les versions proches restent volontairement conservatrices pour éviter les faux positifs.'],
  scanTitle: ['ui.6832bfb5634c', 'Analyse des doublons'],
  scanDetail: ['ui.a6aa9730ea6f', 'Comparaison des titres, artistes et emplacements…'],
  scanReport: ['ui.d754e74117b3', 'Préparation du rapport…'],
  scanDone: ['ui.413ebe72897e', '{n} groupe(s) à contrôler'],
  scanError: ['ui.f1eb5c690570', 'Erreur analyse : {error}'],
  bulkTitle: ['ui.5f0daad86d65', 'Doublons en masse'],
  bulkPrepare: ['ui.14fd8543a84e', 'Préparation de l’analyse…'],
  bulkPreview: ['ui.8e75219b2a72', 'Création de l’aperçu de nettoyage…'],
  bulkDone: ['ui.dc071b8365b6', '{n} groupe(s) analysé(s) · choisis les suppressions'],
  bulkError: ['ui.bbe1bb36ec6a', 'Analyse des doublons interrompue : {error}'],
  noTracks: ['ui.a2cb2ab20f0f', 'Aucune piste à analyser.'],
};

const qualityText = textTable(DUPE_REPORT_TEXTS);

if (!('dupeFilter' in S)) S.dupeFilter = 'all';
if (!('dupePage' in S)) S.dupePage = 0;
// Groups whose references are shown stay open through redraws (language, scans).
const openDupeGroups = new Set();
let qualityDrawn = false;

// Outside text and texts already in the current language: never looked up again.
function textEl(tag, value, className) {
  const el = vmElement(tag, rawText(value ?? ''));
  if (className) el.className = className;
  return el;
}

function clockText(seconds) {
  const s = Math.round(Number(seconds));
  if (!Number.isFinite(s) || s <= 0) return '—';
  const two = (v) => String(v).padStart(2, '0');
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h > 0 ? `${h}:${two(m)}:${two(s % 60)}` : `${m}:${two(s % 60)}`;
}

function locationExtension(location) {
  const bare = String(location ?? '').split(/[?#]/)[0];
  return /\.([a-z0-9]{2,5})$/i.exec(bare)?.[1]?.toUpperCase() || '';
}

function formatCell(t) {
  return String(t.format ?? '').trim() || String(t.trackKind ?? '').trim() || locationExtension(t.location) || '—';
}

function audioInfoCell(t) {
  const parts = [];
  const kbps = Number(t.bitrateKbps);
  if (kbps > 0) parts.push(`${kbps} kbps`);
  else if (String(t.bitrate ?? '').trim()) parts.push(String(t.bitrate).trim());
  if (Number(t.sampleRate) > 0) parts.push(`${t.sampleRate} Hz`);
  if (Number(t.bitDepth) > 0) parts.push(`${t.bitDepth} bit`);
  if (VexMoraLibrary.measured(t)) parts.push(dupeText('audioMeasured'));
  return parts.length ? parts.join(' · ') : '—';
}

function dupeFilteredGroups() {
  if (!DUPE_CATEGORIES.includes(S.dupeFilter)) S.dupeFilter = 'all';
  return S.dupes
    .map((group, index) => ({ group, index }))
    .filter(({ group }) => S.dupeFilter === 'all' || group.evidence?.type === S.dupeFilter);
}

function counter(value, label) {
  const card = vmElement('div', null, { className: 'qualityCounter' });
  card.append(textEl('b', String(value)), vmElement('span', label));
  return card;
}

function summaryLine(value, text) {
  const line = vmElement('p', null, { className: 'dupeSummaryLine' });
  line.append(textEl('strong', String(value), 'dupeSummaryNumber'), ' ', textEl('span', text));
  return line;
}

function renderCounters(stats) {
  const box = byId('qualityCounters');
  if (box) box.replaceChildren(counter(stats.groups, qualityText('groupsCounter')), counter(stats.tracks, qualityText('tracksCounter')));
  const summary = byId('dupeSummary');
  if (!summary) return;
  summary.replaceChildren(
    summaryLine(stats.safeCopies, dupeText('safeCopies')),
    summaryLine(stats.reviewGroups, dupeText('reviewGroups')),
    summaryLine(stats.validatedRemovals, dupeText('validatedRemovals')),
    textEl('p', dupeText('closing'), 'muted'),
  );
}

function cleanupButton(label, groupIndex, individualId) {
  const prepare = coreService('prepareCleanup');
  const button = textEl('button', label, 'btn small');
  button.type = 'button';
  button.disabled = !prepare;
  button.onclick = () => {
    if (individualId && !S.dupes[groupIndex]?.tracks.some((t) => String(t.id) === individualId)) {
      showToast(rawText(dupeText('noLongerPresent')), 'warn');
      return;
    }
    prepare?.(groupIndex, false, individualId || '');
  };
  return button;
}

function headerRow(labels) {
  const row = document.createElement('tr');
  for (const label of labels) row.appendChild(textEl('th', label));
  return row;
}

// The entries of one group side by side; rows carry the entry id for the advice badge.
function comparisonTable(group, groupIndex) {
  const table = vmElement('table', null, { className: 'dupeCompare' });
  const head = document.createElement('thead');
  head.appendChild(headerRow(['name', 'artist', 'format', 'audioInfo', 'duration', 'bpm', 'key', 'source', 'location'].map(dupeText).concat([''])));
  const body = document.createElement('tbody');
  for (const t of group.tracks) {
    const row = document.createElement('tr');
    row.dataset.id = String(t.id ?? '');
    const bpm = Number(t.bpm) > 0 ? String(Math.round(Number(t.bpm) * 10) / 10) : '—';
    for (const value of [t.name, t.artist, formatCell(t), audioInfoCell(t), clockText(t.duration), bpm, t.key || '—']) {
      row.appendChild(textEl('td', value || '—'));
    }
    row.appendChild(vmElement('td', trackSource(t).label));
    row.appendChild(textEl('td', t.location || '—', 'dupeLocation'));
    const actions = document.createElement('td');
    const listen = coreService('listenAnywhere');
    if (listen) actions.insertAdjacentHTML('beforeend', listen(t));
    actions.appendChild(cleanupButton(dupeText('removeOne'), groupIndex, String(t.id ?? '')));
    row.appendChild(actions);
    body.appendChild(row);
  }
  table.append(head, body);
  return table;
}

function groupRows(entry) {
  const { group, index } = entry;
  const key = idSetKey(group.tracks);
  const open = openDupeGroups.has(key);
  const row = document.createElement('tr');
  const first = group.tracks[0] || {};
  const title = document.createElement('td');
  title.append(textEl('b', first.name || '—'), ' ', textEl('span', first.artist || '', 'muted'));
  const actions = document.createElement('td');
  const toggle = textEl('button', dupeText('showReferences'), 'btn small');
  toggle.type = 'button';
  toggle.setAttribute('aria-expanded', String(open));
  actions.append(cleanupButton(dupeText(group.safe ? 'cleanupPreview' : 'compare'), index), ' ', toggle);
  row.append(textEl('td', dupeText(group.evidence?.type || 'ambiguous')), title, textEl('td', String(group.tracks.length)), actions);
  const detail = document.createElement('tr');
  detail.className = 'dupeDetail';
  detail.hidden = !open;
  const cell = document.createElement('td');
  cell.colSpan = 4;
  detail.appendChild(cell);
  if (open) cell.appendChild(comparisonTable(group, index));
  toggle.onclick = () => {
    detail.hidden = !detail.hidden;
    toggle.setAttribute('aria-expanded', String(!detail.hidden));
    if (detail.hidden) openDupeGroups.delete(key);
    else openDupeGroups.add(key);
    if (!detail.hidden && !cell.firstChild) cell.appendChild(comparisonTable(group, index));
  };
  return [row, detail];
}

function categorySelect() {
  const select = vmElement('select', null, { id: 'dupeCategory', className: 'dupeCategory' });
  for (const category of DUPE_CATEGORIES) {
    const option = textEl('option', dupeText(category === 'all' ? 'allGroups' : category));
    option.value = category;
    select.appendChild(option);
  }
  select.value = S.dupeFilter;
  select.onchange = () => {
    S.dupeFilter = select.value;
    S.dupePage = 0;
    renderQuality();
  };
  return select;
}

function pagingButton(role, page, disabled) {
  const button = textEl('button', dupeText(role), 'btn small');
  button.type = 'button';
  button.disabled = disabled;
  button.onclick = () => {
    S.dupePage = page;
    renderQuality();
  };
  return button;
}

function renderGroupList(list) {
  const shown = dupeFilteredGroups();
  const pages = Math.max(1, Math.ceil(shown.length / DUPE_PAGE_SIZE));
  S.dupePage = Math.min(Math.max(0, Math.floor(Number(S.dupePage)) || 0), pages - 1);
  const bar = vmElement('div', null, { className: 'dupeBar' });
  bar.append(
    categorySelect(),
    textEl('span', `${shown.length} / ${S.dupes.length} ${dupeText('groups')}`, 'dupeCount'),
    pagingButton('previous', S.dupePage - 1, S.dupePage === 0),
    textEl('span', `${S.dupePage + 1} / ${pages}`, 'dupePageNumber'),
    pagingButton('next', S.dupePage + 1, S.dupePage >= pages - 1),
  );
  const table = vmElement('table', null, { className: 'dupeGroups' });
  const head = document.createElement('thead');
  head.appendChild(headerRow([dupeText('groups'), `${dupeText('name')} / ${dupeText('artist')}`, '#', dupeText('compare')]));
  const body = document.createElement('tbody');
  for (const entry of shown.slice(S.dupePage * DUPE_PAGE_SIZE, (S.dupePage + 1) * DUPE_PAGE_SIZE)) body.append(...groupRows(entry));
  table.append(head, body);
  list.replaceChildren(bar, table);
}

function renderQuality() {
  const list = byId('dupeList');
  if (!list) return;
  qualityDrawn = true;
  renderCounters(duplicateStats());
  if (S.dupes.length) renderGroupList(list);
  else list.replaceChildren(vmElement('p', qualityText('none')), vmElement('p', qualityText('noneDetail'), { className: 'muted' }));
  bindQualityButtons();
}

function quietly(fn, delay) {
  return new Promise((resolve) => setTimeout(resolve, delay)).then(fn);
}

async function runDuplicateScan() {
  showActivity(qualityText('scanTitle'), qualityText('scanDetail'), 15);
  try {
    await quietly(() => {}, 30);
    scanDuplicates();
    setActivity(qualityText('scanTitle'), qualityText('scanReport'), 88);
    renderQuality();
    await quietly(() => {}, 80);
    const done = qualityText('scanDone', { n: S.dupes.length });
    finishActivity(done, 'good');
    showToast(done, 'good');
  } catch (error) {
    failActivity(qualityText('scanError', { error: liveText(errorMessage(error)) }));
  }
}

async function runBulkDuplicateScan() {
  if (!S.tracks.length) {
    showToast(qualityText('noTracks'), 'warn');
    return;
  }
  const title = qualityText('bulkTitle');
  showActivity(title, qualityText('bulkPrepare'), 3);
  try {
    await scanDuplicatesProgressive((percent, text) => setActivity(title, text, percent));
    setActivity(title, qualityText('bulkPreview'), 92);
    coreService('prepareCleanup')?.(null, true);
    renderQuality();
    finishActivity(qualityText('bulkDone', { n: S.dupes.length }), 'good');
  } catch (error) {
    failActivity(qualityText('bulkError', { error: liveText(errorMessage(error)) }));
  }
}

function bindQualityButtons() {
  const bind = (id, fn) => {
    const button = byId(id);
    if (button) button.onclick = fn;
  };
  bind('scanDupesBtn', runDuplicateScan);
  bind('autoCleanDupesBtn', runBulkDuplicateScan);
  bind('bulkDeleteVisibleBtn', runBulkDuplicateScan);
}

function redrawQualityOnLanguage() {
  for (const group of S.dupes) group.reason = dupeText(group.evidence?.type || 'ambiguous');
  if (qualityDrawn) renderQuality();
}

// A refresh redraws the report only while it is shown; opening the page draws it.
onCore('render:quality', () => { if (S.view === 'quality') renderQuality(); });
onCore('bind', () => {
  bindQualityButtons();
  window.addEventListener('vexmora:language-changed', redrawQualityOnLanguage);
});
Object.assign(VexMoraBridge, {
  scanDuplicates: () => scanDuplicates(),
  scanDuplicatesProgressive: (onProgress) => scanDuplicatesProgressive(onProgress),
  renderQuality: () => renderQuality(),
});
