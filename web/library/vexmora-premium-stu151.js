// The analysis views of the workspace: figures, the analysis panel's home and
// the table of analysed tracks, restyled with artwork, key pills, meters and a
// search over the rows shown. Titles and artists reach the page as text.
(function (root) {
  'use strict';

  const TEXTS = {
    metricsLocal: ['ui.3eed7e19374b', 'Morceaux locaux'],
    metricsMeasured: ['ui.dc48f9df2877', 'Avec mesures audio'],
    metricsV2: ['ui.d2188f31d047', 'Profils V2'],
    heading: ['ui.497c850528e5', 'Profils audio analysés'],
    note: ['ui.1633f2f01f84', 'Les {n} analyses les plus récentes. BPM et tonalité audio sont indicatifs ; ceux du XML restent prioritaires.'],
    colTrack: ['ui.e332588c92d7', 'Morceau'],
    colKey: ['ui.63ee3d7752b1', 'Tonalité'],
    colIntensity: ['ui.4c126478365c', 'Intensité'],
    colDynamic: ['ui.ddc6d867e612', 'Dynamique'],
    empty: ['ui.c421ed956f98', 'Aucun morceau analysé pour l’instant.'],
    kicker: ['ui.ef04e5e1ddb0', 'RÉSULTATS AUDIO'],
    shown: ['ui.b8faf926931d', 'résultats affichés'],
    analysed: ['ui.8139c84ea064', 'analysés'],
    search: ['ui.87278439e8c8', 'Rechercher parmi les résultats affichés…'],
    noMatch: ['ui.c7e68b8532ad', 'Aucun résultat dans les lignes affichées.'],
    meter: ['ui.f3cfcad984a2', 'Estimation audio'],
  };
  const MAX_ROWS = 250;

  function i18n() {
    return root.VexMoraI18n || null;
  }

  function text(name, params) {
    const [key, french] = TEXTS[name];
    const runtime = i18n();
    return runtime ? runtime.ref(key, params) : french.replace(/\{(\w+)\}/g, (w, p) => String(params?.[p] ?? ''));
  }

  function plain(value) {
    const runtime = i18n();
    return runtime ? runtime.message(value) : String(value ?? '');
  }

  function write(el, value) {
    const runtime = i18n();
    if (runtime) runtime.text(el, value);
    else el.textContent = String(value ?? '');
  }

  // The artwork address a results row may show.
  function artworkURL(track) {
    return root.VexMoraCoverAddress.safe(track?.artworkUrl);
  }

  // ---- model (no page)

  function measured(t) {
    return !!t && Number(t.audioAnalysisVersion) >= 1 && Number.isFinite(Number(t.audioIntensity))
      && t.audioIntensity !== null && t.audioIntensity !== '' && Number(t.audioDuration) > 0;
  }

  // The newest analyses first, at most MAX_ROWS of them.
  function resultTracks(tracks) {
    const list = (Array.isArray(tracks) ? tracks : []).filter(measured);
    list.sort((a, b) => (Number(b.audioAnalyzedAt) || 0) - (Number(a.audioAnalyzedAt) || 0));
    return { shown: list.slice(0, MAX_ROWS), total: list.length };
  }

  function rowMatches(row, query) {
    const q = String(query || '').trim().toLowerCase();
    return !q || row.artist.toLowerCase().includes(q) || row.title.toLowerCase().includes(q);
  }

  function rowOf(t) {
    const intensity = Number(t.audioIntensity);
    const dynamic = Number(t.audioDynamic);
    return {
      id: String(t.id ?? ''),
      title: String(t.name ?? ''),
      artist: String(t.artist ?? ''),
      bpm: Number(t.audioBpm) > 0 ? String(Math.round(Number(t.audioBpm))) : '—',
      key: typeof t.audioKey === 'string' ? t.audioKey : '',
      intensity: Number.isFinite(intensity) ? Math.round(intensity) : null,
      dynamic: Number.isFinite(dynamic) ? dynamic.toFixed(1) + ' dB' : '—',
      artwork: artworkURL(t),
    };
  }

  // ---- page

  const doc = root.document;

  function el(tag, className, value) {
    const node = doc.createElement(tag);
    if (className) node.className = className;
    if (value !== undefined) write(node, value);
    return node;
  }

  function libraryTracks() {
    const tracks = root.VexMoraBridge?.state?.tracks;
    return Array.isArray(tracks) ? tracks : [];
  }

  function isLocal(t) {
    const source = root.VexMoraBridge?.trackSource;
    return typeof source === 'function' ? source(t)?.type === 'local' : false;
  }

  function view(id, className) {
    let node = doc.getElementById(id);
    if (node) return node;
    const home = doc.getElementById('libraryAnalysisHome');
    if (!home) return null;
    node = el('section', className);
    node.id = id;
    const workspace = doc.getElementById('vmUxAudioWorkspace');
    if (id === 'vmUxAnalysisMetrics' && workspace) workspace.before(node);
    else if (id === 'vmUxAudioResults' && workspace) workspace.after(node);
    else home.append(node);
    return node;
  }

  function paintMetrics(tracks) {
    const box = view('vmUxAnalysisMetrics', 'vmUxAnalysisMetrics');
    if (!box) return;
    const figures = [
      ['metricsLocal', tracks.filter(isLocal).length],
      ['metricsMeasured', tracks.filter(measured).length],
      ['metricsV2', tracks.filter((t) => Number(t.audioAnalysisVersion) >= 2 && measured(t)).length],
    ];
    box.replaceChildren(...figures.map(([name, n]) => {
      const figure = el('div', 'vmUxMetric');
      figure.append(el('b', '', i18n() ? i18n().raw(String(n)) : String(n)), el('span', '', text(name)));
      return figure;
    }));
  }

  function paintWorkspace() {
    const box = view('vmUxAudioWorkspace', 'vmUxAudioWorkspace');
    const panel = doc.getElementById('localAnalysis');
    if (box && panel && panel.parentNode !== box) box.appendChild(panel);
  }

  function headRow() {
    const tr = el('tr');
    for (const name of ['colTrack', null, 'colKey', 'colIntensity', 'colDynamic']) {
      const th = el('th', '', name ? text(name) : i18n()?.raw('BPM') ?? 'BPM');
      tr.appendChild(th);
    }
    return tr;
  }

  function bodyRow(row) {
    const tr = el('tr');
    tr.dataset.vm151Track = row.id;
    const identity = el('td');
    identity.textContent = row.artist ? `${row.title} — ${row.artist}` : row.title;
    const cells = [identity, el('td'), el('td'), el('td'), el('td')];
    cells[1].textContent = row.bpm;
    cells[2].textContent = row.key || '—';
    cells[3].textContent = row.intensity === null ? '—' : String(row.intensity);
    cells[4].textContent = row.dynamic;
    tr.append(...cells);
    tr.vm151Row = row;
    return tr;
  }

  function paintResults(tracks) {
    const box = view('vmUxAudioResults', 'vmUxAudioResults');
    if (!box) return;
    const { shown, total } = resultTracks(tracks);
    const table = el('table', 'vmUxAudioTable');
    const thead = el('thead');
    thead.appendChild(headRow());
    const tbody = el('tbody');
    tbody.append(...shown.map((t) => bodyRow(rowOf(t))));
    table.append(thead, tbody);
    const parts = [el('h3', '', text('heading')), el('p', 'small vmUxAudioNote', text('note', { n: MAX_ROWS }))];
    parts.push(shown.length ? table : el('p', 'small', text('empty')));
    box.replaceChildren(...parts);
    box.dataset.analysed = String(total);
    root.dispatchEvent(new CustomEvent('vexmora:audio-results-rendered', { detail: { tracks: shown } }));
  }

  function paint() {
    if (!doc) return;
    const tracks = libraryTracks();
    paintMetrics(tracks);
    paintWorkspace();
    paintResults(tracks);
  }

  // The figures walk the whole library: they are drawn while they are on
  // screen (the open analyse window, or the page's own panel when the library
  // screen is not mounted); the window paints them afresh as it opens.
  function shownNow() {
    const box = doc && doc.getElementById('vmUxAnalysisMetrics');
    if (!box) return !!doc;
    const dialog = box.closest('dialog');
    return dialog ? dialog.open : !box.closest('[hidden]');
  }

  function paintShown() {
    if (shownNow()) paint();
  }

  // ---- restyle of a painted table

  function identityCell(cell, row, index) {
    const number = el('span', 'vm151Index');
    number.textContent = String(index + 1).padStart(2, '0');
    const art = el('span', 'vm151Art');
    const note = () => { art.replaceChildren(); art.textContent = '♪'; };
    if (row.artwork) {
      const img = el('img');
      img.alt = '';
      img.loading = 'lazy';
      img.addEventListener('error', note, { once: true });
      img.src = row.artwork;
      art.appendChild(img);
    } else note();
    const names = el('span', 'vm151Names');
    const title = el('b');
    title.textContent = row.title;
    const artist = el('span', 'vm151Artist');
    artist.textContent = row.artist;
    names.append(title, artist);
    cell.replaceChildren(number, art, names);
  }

  function keyCell(cell, row) {
    const pill = el('span', 'vm151Key');
    pill.textContent = row.key || '—';
    const color = root.VexMoraLibraryScreen?.keyColor?.(row.key);
    if (color) pill.style.setProperty('--vm151-key', color);
    cell.replaceChildren(pill);
  }

  function intensityCell(cell, row) {
    if (row.intensity === null || row.intensity < 0 || row.intensity > 100) return;
    const meter = el('meter');
    Object.assign(meter, { min: 0, max: 100, value: row.intensity });
    meter.setAttribute('aria-label', plain(text('meter')));
    const value = el('span', 'vm151Value');
    value.textContent = String(row.intensity);
    cell.replaceChildren(meter, value);
  }

  function header(box, total) {
    const head = el('div', 'vm151Head');
    const heading = box.querySelector('h3');
    const count = el('span', 'vm151Count');
    const search = el('input', 'vm151Search');
    search.id = 'vm151AnalysisSearch';
    search.type = 'search';
    if (i18n()) i18n().attr(search, 'placeholder', text('search'));
    else search.placeholder = plain(text('search'));
    const kicker = el('span', 'vm151Kicker', text('kicker'));
    const titles = el('div', 'vm151Titles');
    titles.append(kicker);
    if (heading) titles.append(heading);
    head.append(titles, count, search);
    box.prepend(head);
    return { count, search, total };
  }

  function applySearch(table, parts, empty) {
    const rows = [...table.tBodies[0].rows];
    let visible = 0;
    for (const tr of rows) {
      const show = rowMatches(tr.vm151Row || { artist: '', title: '' }, parts.search.value);
      tr.hidden = !show;
      if (show) visible += 1;
    }
    empty.hidden = visible > 0;
    const number = (v) => el('span', '', i18n() ? i18n().raw(String(v)) : String(v));
    parts.count.replaceChildren(number(visible), ' ', el('span', '', text('shown')), ' · ', number(parts.total), ' ',
      el('span', '', text('analysed')));
  }

  function restyle() {
    const box = doc && doc.getElementById('vmUxAudioResults');
    const table = box && box.querySelector('table');
    if (!table || table.dataset.vm151 === '1') return;
    table.dataset.vm151 = '1';
    table.classList.add('vm151Table');
    [...table.tBodies[0].rows].forEach((tr, index) => {
      const row = tr.vm151Row;
      if (!row) return;
      identityCell(tr.cells[0], row, index);
      tr.cells[1].textContent = row.bpm === '—' ? '—' : `${row.bpm} BPM`;
      keyCell(tr.cells[2], row);
      intensityCell(tr.cells[3], row);
      tr.cells[4].classList.add('vm151Dynamic');
    });
    const parts = header(box, Number(box.dataset.analysed) || 0);
    const empty = el('p', 'small vm151Empty', text('noMatch'));
    table.after(empty);
    parts.search.addEventListener('input', () => applySearch(table, parts, empty));
    applySearch(table, parts, empty);
  }

  function install() {
    root.addEventListener('vexmora:audio-results-rendered', () => { if (doc.body.classList.contains('vm151-enabled')) restyle(); });
    root.addEventListener('vexmora:library-dialog-opened', paint);
    // The player's toggle is not looked for: this build has no player area yet.
    root.addEventListener('vexmora:workspace-ready', () => {
      if (!root.VexMoraProductUX) return;
      doc.body.classList.add('vm151-enabled');
      paint();
    });
  }

  root.VexMoraDJRow = Object.freeze({ artworkURL });
  root.VexMoraAudioResults = Object.freeze({ TEXTS, MAX_ROWS, resultTracks, rowOf, rowMatches, paint, paintShown, restyle });
  if (doc) install();
})(typeof window !== 'undefined' ? window : globalThis);
