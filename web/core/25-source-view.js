// Source badges, the platform cell of library rows, the source summary with
// its filter controls, and the personal badges. Every value from the XML is
// escaped into markup or written as text.

function rawValue(value) {
  const runtime = i18n();
  return runtime && typeof runtime.raw === 'function' ? runtime.raw(value) : String(value ?? '');
}

// Writes markup through the text runtime so that its French texts follow the language.
function writeMarkup(el, markup) {
  if (!el) return;
  const runtime = i18n();
  if (runtime && typeof runtime.html === 'function') runtime.html(el, markup);
  else el.innerHTML = markup;
}

function sourceBadge(track) {
  const info = trackSource(track);
  return badge(info.label, info.type, info.detail);
}

function platformName(id) {
  return STREAM_PLATFORMS.find((p) => p.id === id)?.name || '';
}

const PLATFORM_CELL_LINES = { streaming: 'Streaming / distant', local: 'Fichier audio', unknown: 'À vérifier dans le XML' };

function libraryPlatformCell(track) {
  const info = trackSource(track);
  const streaming = info.type === 'streaming';
  const platform = streaming ? platformName(info.provider) : '';
  const name = platform || (streaming ? 'Plateforme non identifiée' : info.type === 'local' ? 'Local' : 'Source inconnue');
  const filter = streaming ? 'provider:' + (info.provider || 'unknown') : info.type;
  const label = platform ? 'Filtrer : ' + rawValue(name) : 'Filtrer : ' + name;
  return `<button type="button" class="platformTag platform-${esc(platform ? info.provider : info.type)}" data-platform-filter="${esc(filter)}"`
    + ` title="${esc(info.detail)}" aria-label="${esc(label)}">${esc(platform ? rawValue(name) : name)}</button>`
    + `<small class="platformLine">${esc(PLATFORM_CELL_LINES[info.type] || PLATFORM_CELL_LINES.unknown)}</small>`;
}

// Counts of the library by source type, and of streaming tracks by provider.
function* sourceCountSteps(tracks) {
  const counts = { local: 0, streaming: 0, unknown: 0, providers: Object.create(null) };
  for (const track of tracks) {
    yield;
    const info = trackSource(track);
    const type = info.type === 'local' || info.type === 'streaming' ? info.type : 'unknown';
    counts[type] += 1;
    if (type === 'streaming') {
      const provider = info.provider || 'unknown';
      counts.providers[provider] = (counts.providers[provider] || 0) + 1;
    }
  }
  return counts;
}

function summaryPlatforms(counts) {
  const parts = STREAM_PLATFORMS.filter((p) => counts.providers[p.id]).map((p) => rawValue(p.name) + ' : ' + rawValue(counts.providers[p.id]));
  if (counts.providers.unknown) parts.push('plateforme non identifiée : ' + rawValue(counts.providers.unknown));
  return parts;
}

function renderSummaryLine(el, counts) {
  const main = document.createElement('span');
  writeText(main, `Bibliothèque : ${rawValue(counts.local)} local · ${rawValue(counts.streaming)} streaming / distant · ${rawValue(counts.unknown)} source inconnue`);
  const parts = [main];
  const platforms = summaryPlatforms(counts);
  if (platforms.length) {
    const dash = document.createElement('span');
    dash.textContent = ' — ';
    const list = document.createElement('span');
    writeText(list, platforms.join(' · '));
    parts.push(dash, list);
  }
  el.replaceChildren(...parts);
}

function sourceOptions(counts) {
  const total = counts.local + counts.streaming + counts.unknown;
  return [
    ['', `Toutes les sources (${rawValue(total)})`],
    ['local', `Local (${rawValue(counts.local)})`],
    ['streaming', `Tout le streaming (${rawValue(counts.streaming)})`],
    ['unknown', `Source inconnue (${rawValue(counts.unknown)})`],
    ...STREAM_PLATFORMS.map((p) => ['provider:' + p.id, rawValue(`${p.name} (${counts.providers[p.id] || 0})`)]),
    ['provider:unknown', `Streaming · plateforme non identifiée (${rawValue(counts.providers.unknown || 0)})`],
  ];
}

function renderSourceSelect(select, counts) {
  const previous = select.value;
  select.replaceChildren(...sourceOptions(counts).map(([value, label]) => {
    const option = document.createElement('option');
    option.value = value;
    writeText(option, label);
    return option;
  }));
  if ([...select.options].some((option) => option.value === previous)) select.value = previous;
}

const PLATFORM_CHIPS = ['soundcloud', 'beatport', 'spotify', 'tidal', 'applemusic'];

function renderPlatformChips(box, counts, current) {
  const chips = [['', 'Toutes', counts.local + counts.streaming + counts.unknown], ['local', 'Local', counts.local],
    ['streaming', 'Tout le streaming', counts.streaming],
    ...PLATFORM_CHIPS.map((id) => ['provider:' + id, rawValue(platformName(id)), counts.providers[id] || 0])];
  box.replaceChildren(...chips.map(([value, label, count]) => {
    const chip = document.createElement('button');
    chip.type = 'button';
    chip.className = 'platformChip' + (value === current ? ' accent' : '');
    chip.dataset.platformFilter = value;
    chip.setAttribute('aria-pressed', String(value === current));
    const text = document.createElement('span');
    writeText(text, label);
    const number = document.createElement('span');
    number.className = 'filterCount';
    number.textContent = String(count);
    chip.append(text, ' ', number);
    return chip;
  }));
}

const librarySourceCounts = memoOnLibrary(() => runToEnd(sourceCountSteps(S.tracks)), () => sourceCountSteps(S.tracks));

function renderSourceSummary() {
  const counts = librarySourceCounts();
  const summary = byId('sourceSummary');
  if (summary) renderSummaryLine(summary, counts);
  const select = byId('sourceFilter');
  if (select) renderSourceSelect(select, counts);
  const chips = byId('platformFilters');
  if (chips) renderPlatformChips(chips, counts, select ? select.value : '');
}

// A chip or a platform cell puts its value in the source select and shows the library filtered by it.
function choosePlatformFilter(value) {
  const select = byId('sourceFilter');
  if (!select) return;
  if (![...select.options].some((option) => option.value === value)) renderSourceSummary();
  select.value = value;
  renderLibrary();
  select.focus();
}

function bindPlatformFilters() {
  document.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target.closest('[data-platform-filter]') : null;
    if (target) choosePlatformFilter(target.getAttribute('data-platform-filter'));
  });
}

const NATIVE_BADGES = {
  missing: ['Fichier Windows manquant', 'unknown'],
  ambiguous: ['Association Windows ambiguë', 'unknown'],
  unchecked: ['Hors dossier Windows · non vérifié', 'unknown'],
};
const FOLDER_CHECK_BADGES = {
  path: ['Chemin correspondant', 'local'],
  name: ['Nom trouvé · à confirmer', 'unknown'],
  ambiguous: ['Plusieurs fichiers possibles', 'unknown'],
  notfound: ['Non retrouvé dans le dossier', 'unknown'],
};

function badge(label, kind, title) {
  return `<span class="sourceBadge ${esc(kind)}"${title ? ` title="${esc(title)}"` : ''}>${esc(label)}</span>`;
}

function nativeBadge(status) {
  if (status?.status === 'found') return badge(status.relocated ? 'Fichier Windows relocalisé' : 'Fichier Windows connecté', 'local', status.detail);
  const known = NATIVE_BADGES[status?.status];
  return known ? badge(known[0], known[1], status.detail) : '';
}

function personalTrackBadges(track) {
  let markup = hasDualSource(track) ? badge('Local + streaming', 'dualBadge') : '';
  const local = trackSource(track).type === 'local';
  if (local && nativeIndexReady()) markup += nativeBadge(trackNativeStatus(track));
  const check = fileCheck(track);
  const known = FOLDER_CHECK_BADGES[check.status];
  if (known) markup += badge(known[0], known[1], check.detail);
  return markup;
}

// Model tests load the library files without the interface core, hence the test.
if (typeof onCore === 'function') {
  onCore('bind', bindPlatformFilters);
  onCore('render:library', () => { refreshDualSources(); drawWithMemo(librarySourceCounts, renderSourceSummary); });
}
