/* "Mes sets": the saved sets found again — totals, the last sets played, the
   folders, search, sorts, chips and one compact row per set. The screen stores
   nothing: every action runs the operation that owns it. The model half runs
   without a page. */
(function (root) {
  'use strict';
  if (root.VexMoraMesSets || !root.VexMoraSetSheetModel) return;

  const META_KEY = 'vexmora:r14615:set-metadata';
  const FOLDERS_KEY = 'vexmora:set-folders:v1';
  const DAY_MS = 86400000;
  const RECENT_DAYS = 30;
  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const tracksOf = (set) => (isObject(set) && Array.isArray(set.tracks) ? set.tracks.filter(isObject) : []);
  const text = (v) => (typeof v === 'string' ? v : '');

  // ---------------------------------------------------------------- model half

  // The set sheet's rule, so both screens show the same length.
  const durationSec = (tracks) => root.VexMoraSetSheetModel.plannedSeconds((Array.isArray(tracks) ? tracks : []).filter(isObject));

  // The genre met most often; a tie goes to the one that reached the top count first.
  function mainGenre(tracks) {
    const counts = new Map();
    let best = '';
    let top = 0;
    for (const t of tracks) {
      const genre = text(t.genre).trim();
      if (!genre) continue;
      const n = (counts.get(genre) || 0) + 1;
      counts.set(genre, n);
      if (n > top) {
        top = n;
        best = genre;
      }
    }
    return best;
  }

  function parsed(value) {
    const ms = typeof value === 'string' && value ? Date.parse(value) : NaN;
    return Number.isFinite(ms) ? ms : 0;
  }

  function whenOf(set) {
    const event = isObject(set.event) ? set.event : {};
    return parsed(event.date) || parsed(set.date) || 0;
  }

  function summary(set) {
    const source = isObject(set) ? set : {};
    const tracks = tracksOf(source);
    const covers = [];
    for (const t of tracks) {
      const url = text(t.artworkUrl).trim();
      if (url && !covers.includes(url) && covers.length < 4) covers.push(url);
    }
    const keyed = tracks.find((t) => text(t.key).trim());
    return {
      id: String(source.id),
      name: text(source.name),
      count: tracks.length,
      seconds: durationSec(tracks),
      genre: mainGenre(tracks),
      startKey: keyed ? text(keyed.key).trim() : '',
      covers,
      played: isObject(source.event) && source.event.played === true,
      when: whenOf(source),
    };
  }

  // Array.prototype.sort is stable: equal values keep the list order.
  const newestFirst = (a, b) => b.when - a.when;

  function recent(sets, max = 4) {
    const all = (Array.isArray(sets) ? sets : []).filter(isObject).map(summary).sort(newestFirst);
    const played = all.filter((s) => s.played);
    return { played: played.length > 0, list: (played.length ? played : all).slice(0, max) };
  }

  function compareText(locale) {
    let collator;
    try { collator = new Intl.Collator(locale || undefined); } catch (e) { collator = new Intl.Collator(); }
    return collator.compare;
  }

  function genreChips(sets, max = 5, locale) {
    const counts = new Map();
    for (const set of Array.isArray(sets) ? sets : []) {
      const genre = isObject(set) ? mainGenre(tracksOf(set)) : '';
      if (genre) counts.set(genre, (counts.get(genre) || 0) + 1);
    }
    const order = compareText(locale);
    return [...counts.entries()].sort((a, b) => b[1] - a[1] || order(a[0], b[0])).slice(0, max).map(([genre]) => genre);
  }

  function searchText(set, genre) {
    const parts = [text(set.name), genre];
    for (const t of tracksOf(set)) parts.push(`${text(t.artist)} ${text(t.name) || text(t.title)}`);
    return parts.join(' ').toLowerCase();
  }

  function chipKeeps(chip, row, now) {
    const minutes = row.seconds / 60;
    if (chip === 'recent') return row.when !== 0 && now - row.when <= RECENT_DAYS * DAY_MS;
    if (chip === 'fav') return row.fav;
    if (chip === 'short') return minutes < 60;
    if (chip === 'mid') return minutes >= 60 && minutes <= 120;
    if (chip === 'long') return minutes > 120;
    if (typeof chip === 'string' && chip.startsWith('g:')) return row.genre === chip.slice(2);
    return true;
  }

  function filter(sets, query) {
    const q = isObject(query) ? query : {};
    const folder = q.folder || '@all';
    const chip = q.chip || 'all';
    const needle = text(q.q).trim().toLowerCase();
    const favs = isObject(q.favs) ? q.favs : {};
    const assignments = isObject(q.assignments) ? q.assignments : {};
    const known = new Set(Array.isArray(q.folders) ? q.folders : []);
    const now = typeof q.now === 'number' ? q.now : Date.now();
    const rows = [];
    for (const set of Array.isArray(sets) ? sets : []) {
      if (!isObject(set)) continue;
      const row = summary(set);
      const assigned = assignments[row.id];
      row.fav = favs[row.id] === true;
      row.folder = typeof assigned === 'string' && known.has(assigned) ? assigned : '@unfiled';
      row.set = set;
      if (folder === '@fav' ? !row.fav : folder !== '@all' && row.folder !== folder) continue;
      if (!chipKeeps(chip, row, now)) continue;
      if (needle && !searchText(set, row.genre).includes(needle)) continue;
      rows.push(row);
    }
    if (q.sort === 'name') {
      const order = compareText(q.locale);
      rows.sort((a, b) => order(a.name, b.name));
    } else if (q.sort === 'duration') rows.sort((a, b) => b.seconds - a.seconds);
    else rows.sort(newestFirst);
    return rows;
  }

  function clock(seconds) {
    const m = Math.round((Number(seconds) || 0) / 60);
    if (m < 60) return `${m} min`;
    const rest = m % 60;
    return `${Math.floor(m / 60)} h${rest ? ' ' + String(rest).padStart(2, '0') : ''}`;
  }

  // The head's line: singular forms for one set and for at most one favourite.
  function headKey(n, favs) {
    if (n <= 1 && favs <= 1) return 'look.sets.subSet1Fav1';
    if (n <= 1) return 'look.sets.subSet1';
    if (favs <= 1) return 'look.sets.subFav1';
    return 'look.sets.sub';
  }

  const SCENES = Object.freeze(['festival', 'underground', 'djbooth', 'headphones', 'musicroom', 'clubnight', 'festivalwide', 'libraryclub']);
  function sceneOf(id) {
    const value = String(id);
    let n = 0;
    for (let i = 0; i < value.length; i += 1) n = (Math.imul(n, 31) + value.charCodeAt(i)) >>> 0;
    return `vexmora-set-scenes/${SCENES[n % 8]}.webp`;
  }

  const FOLDER_COLORS = Object.freeze(['#FF5A1F', '#F472B6', '#A78BFA', '#34D399', '#22D3EE', '#FBBF24', '#FB923C', '#60A5FA']);
  const VIRTUAL_COLORS = Object.freeze({ '@all': '#A3A3B5', '@fav': '#FBBF24', '@unfiled': '#5C5866' });
  function folderColor(folders, id) {
    if (VIRTUAL_COLORS[id]) return VIRTUAL_COLORS[id];
    const at = (Array.isArray(folders) ? folders : []).findIndex((f) => f.id === id);
    return at < 0 ? '#A3A3B5' : FOLDER_COLORS[at % 8];
  }

  const model = {
    META_KEY, FOLDERS_KEY, SCENES, FOLDER_COLORS, durationSec, summary, recent, genreChips, filter, clock, headKey, sceneOf, folderColor,
  };

  // ---------------------------------------------------------------- page half

  const doc = root.document;
  if (!doc || typeof root.requestAnimationFrame !== 'function') {
    root.VexMoraMesSets = Object.freeze(model);
    return;
  }

  const PANEL = 'vmUxPanel-saved-saved';
  const BOOT_MS = 150;
  const BOOT_TRIES = 200;
  const ROW_CHUNK = 80;
  const ROW_CHUNK_MARGIN = 400;
  const CHIPS = ['recent', 'fav', 'all'];
  const LENGTH_CHIPS = [['short', 'look.sets.chipShort'], ['mid', 'look.sets.chipMid'], ['long', 'look.sets.chipLong']];
  const SORTS = [['date', 'look.sets.sortDate'], ['name', 'look.sets.sortName'], ['duration', 'look.sets.sortDuration']];
  const COLUMNS = ['', 'look.sets.colSet', 'look.sets.colDate', 'look.sets.colDuration', 'look.sets.colTracks', 'look.sets.colStart', 'look.sets.colPlayed', ''];

  const view = { folder: '@all', chip: 'all', q: '', sort: 'date', selecting: false, picked: new Set(), deleteFrom: null, exportOpen: false };
  let frame = 0;
  let screen = null;

  const I = () => root.VexMoraI18n;
  const t = (key, params) => (I() ? I().t(key, params) : key);
  const locale = () => (I() && typeof I().getLocale === 'function' ? I().getLocale() : 'fr');
  const savedSets = () => (Array.isArray(root.VexMoraBridge?.state?.saved) ? root.VexMoraBridge.state.saved : []).filter(isObject);
  const folders = () => root.VexMoraSetFolders?.current?.() || { folders: [], assignments: {} };

  function favorites() {
    let map = {};
    try { map = JSON.parse(root.localStorage.getItem(META_KEY) || '{}'); } catch (e) { map = {}; }
    const favs = {};
    if (isObject(map)) for (const [id, entry] of Object.entries(map)) if (isObject(entry) && entry.favorite === true) favs[id] = true;
    return favs;
  }

  function make(tag, cls, attrs) {
    const el = doc.createElement(tag);
    if (cls) el.className = cls;
    for (const [name, value] of Object.entries(attrs || {})) el.setAttribute(name, value);
    return el;
  }
  function keyed(tag, cls, key, params) {
    const el = make(tag, cls);
    if (I()) I().keyText(el, key, params);
    else el.textContent = key;
    return el;
  }
  function raw(tag, cls, value) {
    const el = make(tag, cls, { 'data-i18n-ignore': '' });
    el.textContent = value;
    return el;
  }
  function button(cls, onClick, attrs) {
    const el = make('button', cls, { type: 'button', 'data-vm-safe-managed': '', ...(attrs || {}) });
    if (onClick) el.addEventListener('click', onClick);
    return el;
  }
  function pressed(el, on) {
    el.setAttribute('aria-pressed', on ? 'true' : 'false');
    return el;
  }

  // One formatter per language: building one per row costs more than the row.
  const dateFormats = new Map();
  function shortDate(ms) {
    if (!ms) return '';
    const lang = locale();
    if (!dateFormats.has(lang)) {
      let format;
      try { format = new Intl.DateTimeFormat(lang, { day: 'numeric', month: 'short' }); } catch (e) { format = new Intl.DateTimeFormat(); }
      dateFormats.set(lang, format);
    }
    return dateFormats.get(lang).format(new Date(ms));
  }

  // ---- pictures

  function picture(row, cls) {
    const box = make('div', `vm-mes-pic ${cls || ''}`.trim(), { 'aria-hidden': 'true' });
    const safe = root.VexMoraCoverAddress.safe;
    const covers = row.covers.map((url) => safe(url)).filter(Boolean);
    const sources = covers.length >= 4 ? covers.slice(0, 4) : [covers[0] || sceneOf(row.id)];
    if (sources.length === 4) box.classList.add('vm-mes-mosaic');
    for (const src of sources) {
      const img = make('img', '', { alt: '', loading: 'lazy', decoding: 'async' });
      img.addEventListener('error', () => { if (!img.src.endsWith(sceneOf(row.id))) img.src = sceneOf(row.id); }, { once: true });
      img.src = src;
      box.appendChild(img);
    }
    return box;
  }

  // ---- actions

  const product = () => root.VexMoraProductUX || {};
  const findSet = (id) => savedSets().find((s) => String(s.id) === id) || null;

  function openSheet(id) {
    const set = findSet(id);
    if (set && typeof product().openDetail === 'function') product().openDetail(set);
  }

  function toggleFavorite(row) {
    const set = findSet(row.id);
    if (set && typeof product().saveMetadata === 'function') product().saveMetadata(set, 'favorite', !row.fav);
    schedule();
  }

  function moveSet(id, target) {
    if (root.VexMoraSetFolders) root.VexMoraSetFolders.move(id, target);
    schedule();
  }

  function deletePicked() {
    const existing = new Set(savedSets().map((s) => String(s.id)));
    const ids = [...view.picked].filter((id) => existing.has(id));
    const bulk = root.VexMoraWindowsUX;
    if (!ids.length || !bulk || typeof bulk.removeSets !== 'function') return;
    view.deleteFrom = savedSets().length;
    return Promise.resolve(bulk.removeSets(ids)).finally(() => {
      leaveAfterDelete(savedSets());
      schedule();
    });
  }

  function setSelecting(on) {
    view.selecting = on;
    view.picked.clear();
    schedule();
  }

  // ---- head and recent block

  function head(sets, favCount) {
    const box = make('header', 'vm-mes-head');
    if (root.VexMoraLook?.ICONS?.saved) {
      const NS = 'http://www.w3.org/2000/svg';
      const svg = doc.createElementNS(NS, 'svg');
      svg.setAttribute('viewBox', '0 0 24 24');
      svg.setAttribute('aria-hidden', 'true');
      svg.setAttribute('class', 'vm-mes-head-icon');
      for (const d of root.VexMoraLook.ICONS.saved) {
        const path = doc.createElementNS(NS, 'path');
        path.setAttribute('d', d);
        svg.appendChild(path);
      }
      box.appendChild(svg);
    }
    const words = make('div', 'vm-mes-head-text');
    const hours = Math.round(sets.reduce((sum, s) => sum + durationSec(tracksOf(s)), 0) / 3600);
    words.append(keyed('p', 'vm-mes-eyebrow', 'look.sets.eyebrow'), keyed('h2', 'vm-mes-title', 'look.sets.title'),
      keyed('p', 'vm-mes-sub', headKey(sets.length, favCount), { n: sets.length, hours, fav: favCount }));
    const create = button('btn primary vm-mes-create', () => product().navigate?.('generator', 'new'));
    if (I()) I().keyText(create, 'look.sets.create');
    box.append(words, create);
    return box;
  }

  function recentBlock(sets) {
    const found = recent(sets, 4);
    const box = make('section', 'vm-mes-recent');
    const title = make('div', 'vm-mes-recent-head');
    title.append(keyed('h3', '', found.played ? 'look.sets.recentPlayed' : 'look.sets.recentSaved'), keyed('span', 'small', 'look.sets.recentNote'));
    const grid = make('div', 'vm-mes-recent-grid');
    for (const row of found.list) {
      const card = button('vm-mes-card', () => openSheet(row.id), { 'aria-label': row.name, 'data-mes-recent': row.id });
      const pic = picture(row, 'vm-mes-card-pic');
      if (row.when) {
        const line = row.played ? keyed('span', 'vm-mes-card-date', 'look.sets.playedOn', { date: shortDate(row.when) }) : raw('span', 'vm-mes-card-date', shortDate(row.when));
        if (row.played) line.prepend('▶ ');
        pic.appendChild(line);
      }
      const meta = [clock(row.seconds), t('look.sets.tracks', { n: row.count }), row.genre].filter(Boolean).join(' · ');
      card.append(pic, raw('strong', 'vm-mes-card-name', row.name), raw('span', 'vm-mes-card-meta small', meta));
      grid.appendChild(card);
    }
    box.append(title, grid);
    return box;
  }

  // ---- folders

  function folderColumn(sets, data, favs) {
    const nav = make('nav', 'vm-mes-folders');
    nav.appendChild(keyed('h3', 'vm-mes-caps', 'look.sets.folders'));
    const counts = { '@all': sets.length, '@fav': sets.filter((s) => favs[String(s.id)]).length, '@unfiled': 0 };
    const model = root.VexMoraSetFolders?.model;
    for (const s of sets) {
      const f = model ? model.folderFor(data, s.id) : '@unfiled';
      counts[f] = (counts[f] || 0) + 1;
    }
    const entries = [['@all', 'look.sets.all'], ['@fav', 'look.sets.favs'], ...data.folders.map((f) => [f.id, null, f.name]), ['@unfiled', 'look.sets.unfiled']];
    for (const [id, key, name] of entries) {
      const entry = pressed(button('vm-mes-folder', () => { view.folder = id; schedule(); }, { 'data-mes-folder': id }), view.folder === id);
      const swatch = make('span', 'vm-mes-swatch', { 'aria-hidden': 'true' });
      swatch.style.background = folderColor(data.folders, id);
      entry.append(swatch, key ? keyed('span', 'vm-mes-folder-name', key) : raw('span', 'vm-mes-folder-name', name), raw('span', 'vm-mes-folder-count', String(counts[id] || 0)));
      nav.appendChild(entry);
    }
    const add = button('btn vm-mes-new-folder', () => root.VexMoraSetFolders?.openDialog(() => schedule()), { 'data-mes-new-folder': '' });
    if (I()) I().keyText(add, 'look.sets.newFolder');
    nav.appendChild(add);
    return nav;
  }

  // ---- toolbar and chips

  function toolbar() {
    const bar = make('div', 'vm-mes-toolbar');
    const search = make('input', 'vm-mes-search', { type: 'search', 'data-mes-search': '' });
    search.value = view.q;
    search.placeholder = t('look.sets.search');
    search.setAttribute('aria-label', t('look.sets.search'));
    search.addEventListener('input', () => {
      view.q = search.value;
      paintList();
    });
    const sorts = make('div', 'vm-mes-sorts', { role: 'group', 'aria-label': t('look.sets.sortBy') });
    sorts.appendChild(keyed('span', 'small', 'look.sets.sortBy'));
    for (const [id, key] of SORTS) {
      const b = pressed(button('btn vm-mes-sort', () => { view.sort = id; schedule(); }, { 'data-mes-sort': id }), view.sort === id);
      if (I()) I().keyText(b, key);
      sorts.appendChild(b);
    }
    const select = button('btn vm-mes-select', () => setSelecting(!view.selecting), { 'data-mes-select': '' });
    if (I()) I().keyText(select, view.selecting ? 'look.sets.selectDone' : 'look.sets.selectMode');
    const many = pressed(button('btn vm-mes-export-many', () => {
      view.exportOpen = !view.exportOpen;
      if (view.exportOpen) root.VexMoraBridge?.renderExportSets?.();
      schedule();
    }, { 'data-mes-export': '' }), view.exportOpen);
    if (I()) I().keyText(many, 'look.sets.exportMany');
    bar.append(search, sorts, select, many);
    return bar;
  }

  function chips(sets) {
    const row = make('div', 'vm-mes-chips', { role: 'group' });
    const all = [['recent', 'look.sets.chipRecent'], ['fav', 'look.sets.favs'], ['all', 'look.sets.chipAll'],
      ...genreChips(sets, 5, locale()).map((g) => [`g:${g}`, null, g]), ...LENGTH_CHIPS];
    for (const [id, key, label] of all) {
      const chip = pressed(button('vm-mes-chip', () => { view.chip = view.chip === id ? 'all' : id; schedule(); }, { 'data-mes-chip': id }), view.chip === id);
      if (key) chip.appendChild(keyed('span', '', key));
      else chip.appendChild(raw('span', '', label));
      if (id === 'fav') chip.prepend('★ ');
      row.appendChild(chip);
    }
    return row;
  }

  // The check list of the multi-set export, filled by the core; kept across
  // repaints so the ticks the user changed stay as they are.
  let exportBox = null;
  function exportPanel() {
    if (exportBox) {
      exportBox.hidden = !view.exportOpen;
      return exportBox;
    }
    const box = make('section', 'vm-mes-export');
    exportBox = box;
    box.hidden = !view.exportOpen;
    const list = make('div', 'vm-mes-export-list');
    list.id = 'exportSetPicker';
    const go = button('btn primary', () => root.VexMoraBridge?.exportSelectedSets?.());
    go.id = 'exportMultiSets';
    if (I()) I().keyText(go, 'look.sets.exportPicked');
    box.append(keyed('h3', '', 'look.sets.exportTitle'), list, go);
    return box;
  }

  // ---- the list

  function cell(cls, child) {
    const el = make('div', `vm-mes-cell ${cls}`, { role: 'cell' });
    if (child !== undefined) el.append(child);
    return el;
  }

  function moveChoice(row, data) {
    const choice = make('select', 'vm-mes-move', { 'data-mes-move': row.id, 'data-i18n-ignore': '' });
    choice.setAttribute('aria-label', t('look.sets.moveTo'));
    const options = [['@unfiled', t('look.sets.unfiled')], ...data.folders.map((f) => [f.id, f.name])];
    for (const [id, name] of options) {
      const option = make('option');
      option.value = id;
      option.textContent = name;
      choice.appendChild(option);
    }
    choice.value = row.folder;
    choice.style.color = folderColor(data.folders, row.folder);
    choice.addEventListener('click', (e) => e.stopPropagation());
    choice.addEventListener('keydown', (e) => e.stopPropagation());
    choice.addEventListener('change', (e) => {
      e.stopPropagation();
      moveSet(row.id, choice.value);
    });
    return choice;
  }

  function setRow(row, data) {
    const line = make('div', 'vm-mes-row', { role: 'row', tabindex: '0', 'data-mes-row': row.id });
    const picked = view.picked.has(row.id);
    line.classList.toggle('vm-mes-picked', picked);
    let first;
    if (view.selecting) {
      first = make('input', 'vm-mes-pick', { type: 'checkbox', 'data-mes-pick': row.id, 'data-i18n-ignore': '' });
      first.checked = picked;
      first.setAttribute('aria-label', `${t('wx.sets.select')} : ${row.name}`);
      first.addEventListener('click', (e) => e.stopPropagation());
      first.addEventListener('change', () => togglePick(row.id));
    } else first = picture(row, 'vm-mes-row-pic');
    const name = make('div', 'vm-mes-name');
    const under = make('div', 'vm-mes-under small');
    under.appendChild(moveChoice(row, data));
    if (row.genre) under.appendChild(raw('span', '', `· ${row.genre}`));
    name.append(raw('strong', '', row.name), under);
    const key = raw('span', 'vm-mes-key', row.startKey || '–');
    if (row.startKey) {
      const color = root.VexMoraLibraryScreen?.keyColor?.(row.startKey) || '#DDDDDD';
      key.style.setProperty('--vm-mes-key', color);
      key.classList.add('vm-mes-key-on');
    }
    const played = raw('span', row.played ? 'vm-mes-played' : '', row.played ? '✓' : '—');
    played.title = t(row.played ? 'look.sets.isPlayed' : 'look.sets.notPlayed');
    const star = pressed(button('vm-mes-star', (e) => { e.stopPropagation(); toggleFavorite(row); }, { 'data-mes-star': row.id, 'aria-label': t('look.sets.fav') }), row.fav);
    star.textContent = row.fav ? '★' : '☆';
    star.title = t('look.sets.fav');
    line.append(cell('vm-mes-c-pic', first), cell('vm-mes-c-name', name), cell('', raw('span', '', shortDate(row.when) || '—')), cell('', raw('span', '', clock(row.seconds))),
      cell('', raw('span', '', String(row.count))), cell('', key), cell('', played), cell('', star));
    const act = () => (view.selecting ? togglePick(row.id) : openSheet(row.id));
    line.addEventListener('click', act);
    line.addEventListener('keydown', (e) => {
      if (e.target !== line) return;
      if (e.key === 'Enter' || (view.selecting && e.key === ' ')) {
        e.preventDefault();
        act();
      }
    });
    return line;
  }

  function togglePick(id) {
    if (view.picked.has(id)) view.picked.delete(id);
    else view.picked.add(id);
    paintList();
  }

  function selectionBar(rows) {
    const bar = make('div', 'vm-mes-selbar');
    const n = view.picked.size;
    const all = button('btn', () => { for (const r of rows) view.picked.add(r.id); paintList(); }, { 'data-mes-select-all': '' });
    if (I()) I().keyText(all, 'look.sets.selectAll');
    const del = button('btn bad', deletePicked, { 'data-mes-delete': '' });
    if (I()) I().keyText(del, 'look.sets.deletePicked', { n });
    del.disabled = n === 0;
    bar.append(keyed('span', 'vm-mes-picked-count', 'look.sets.picked', { n }), all, del);
    return bar;
  }

  function listBlock(sets, data, favs) {
    const rows = filter(sets, {
      folder: view.folder, chip: view.chip, q: view.q, sort: view.sort, favs, assignments: data.assignments, folders: data.folders.map((f) => f.id), locale: locale(),
    });
    const box = make('div', 'vm-mes-listbox');
    if (view.selecting) box.appendChild(selectionBar(rows));
    const table = make('div', 'vm-mes-list', { role: 'table', 'aria-label': t('look.sets.listLabel') });
    const header = make('div', 'vm-mes-row vm-mes-header', { role: 'row' });
    for (const key of COLUMNS) {
      const c = make('div', 'vm-mes-cell vm-mes-caps', { role: 'columnheader' });
      if (key && I()) I().keyText(c, key);
      header.appendChild(c);
    }
    table.appendChild(header);
    // Rows are drawn a chunk at a time as the list's frame scrolls near its end.
    let drawn = 0;
    const more = () => {
      const next = rows.slice(drawn, drawn + ROW_CHUNK);
      drawn += next.length;
      const part = doc.createDocumentFragment();
      for (const row of next) part.appendChild(setRow(row, data));
      table.appendChild(part);
    };
    more();
    table.addEventListener('scroll', () => {
      if (drawn < rows.length && table.scrollTop + table.clientHeight >= table.scrollHeight - ROW_CHUNK_MARGIN) more();
    }, { passive: true });
    box.appendChild(table);
    if (!rows.length) box.appendChild(keyed('p', 'vm-mes-empty small', sets.length ? 'look.sets.empty' : 'look.sets.none'));
    box.appendChild(keyed('p', 'vm-mes-count small', 'look.sets.count', { shown: rows.length, total: sets.length }));
    return box;
  }

  // ---- painting

  // Read from the pages' own state (hidden blocks, the active page), not from a
  // layout: a layout forced here would redo the page just painted.
  const pageHidden = (node) => node.classList.contains('section') && !!node.parentElement
    && node.parentElement.classList.contains('wrap') && !node.classList.contains('active');
  function panelShown(panel) {
    if (!panel || !panel.isConnected) return false;
    for (let node = panel; node && node !== doc.body; node = node.parentElement) {
      if (node.hidden || node.classList.contains('vm-gen-hidden') || pageHidden(node)) return false;
    }
    return true;
  }

  function mount() {
    const panel = doc.getElementById(PANEL) || doc.getElementById('savedList')?.parentElement;
    if (!panel) return null;
    if (!screen || !screen.isConnected) {
      screen = make('section', 'vm-mes', { id: 'vmMesSets' });
      panel.prepend(screen);
    } else if (panel.firstElementChild !== screen) panel.prepend(screen);
    panel.classList.add('vm-mes-on');
    doc.getElementById('vmGenSaved')?.classList.add('vm-mes-host');
    return panel;
  }

  function heroFollowsTab() {
    const generator = doc.getElementById('generator');
    const hero = doc.getElementById('vmLookHero');
    if (!hero) return;
    const onSaved = !!generator && generator.classList.contains('active') && generator.getAttribute('data-vm-gen-tab') === 'saved';
    hero.classList.toggle('vm-mes-hero-off', onSaved);
  }

  function leaveAfterDelete(sets) {
    if (view.deleteFrom === null) return;
    if (sets.length < view.deleteFrom) {
      view.selecting = false;
      view.picked.clear();
    }
    view.deleteFrom = null;
  }

  function paintList() {
    if (!screen) return;
    const old = screen.querySelector('.vm-mes-listbox');
    if (!old) return;
    const sets = savedSets();
    old.replaceWith(listBlock(sets, folders(), favorites()));
  }

  function render() {
    const panel = mount();
    if (!panel) return false;
    heroFollowsTab();
    if (!panelShown(panel)) return true;
    const sets = savedSets();
    const ids = new Set(sets.map((s) => String(s.id)));
    hookFolders();
    for (const id of [...view.picked]) if (!ids.has(id)) view.picked.delete(id);
    const data = folders();
    if (!['@all', '@fav', '@unfiled'].includes(view.folder) && !data.folders.some((f) => f.id === view.folder)) view.folder = '@all';
    const favs = favorites();
    const favCount = sets.filter((s) => favs[String(s.id)]).length;
    const focused = doc.activeElement && doc.activeElement.matches && doc.activeElement.matches('[data-mes-search]');
    const main = make('div', 'vm-mes-main');
    const status = raw('p', 'vm-mes-status', root.VexMoraSetFolders?.status?.() || '');
    status.setAttribute('role', 'status');
    main.append(toolbar(), status, chips(sets), exportPanel(), listBlock(sets, data, favs));
    const body = make('div', 'vm-mes-body');
    body.append(folderColumn(sets, data, favs), main);
    screen.replaceChildren(head(sets, favCount), ...(sets.length ? [recentBlock(sets)] : []), body);
    if (focused) {
      const search = screen.querySelector('[data-mes-search]');
      search.focus();
      search.setSelectionRange(search.value.length, search.value.length);
    }
    return true;
  }

  // The folder store loads after this screen; join its repaints once it is there.
  let hooked = false;
  function hookFolders() {
    if (hooked || !root.VexMoraSetFolders) return;
    hooked = true;
    root.VexMoraSetFolders.onRepaint(schedule);
  }

  function schedule() {
    if (frame) return;
    frame = root.requestAnimationFrame(() => {
      frame = 0;
      render();
    });
  }

  function install() {
    for (const name of ['vexmora:sets-rendered', 'vexmora:language-changed', 'vexmora:workspace-ready', 'vexmora:navigation']) root.addEventListener(name, schedule);
    root.addEventListener('storage', (event) => { if (event.key === META_KEY || event.key === FOLDERS_KEY || event.key === null) schedule(); });
    const generator = doc.getElementById('generator');
    if (generator && typeof root.MutationObserver === 'function') {
      new root.MutationObserver(heroFollowsTab).observe(generator, { attributes: true, attributeFilter: ['class', 'data-vm-gen-tab'] });
    }
    let tries = 0;
    const boot = () => {
      tries += 1;
      if (render() || tries >= BOOT_TRIES) return;
      root.setTimeout(boot, BOOT_MS);
    };
    boot();
  }

  root.VexMoraMesSets = Object.freeze({ ...model, browser: Object.freeze({ install, render, schedule }) });
  install();
})(typeof window !== 'undefined' ? window : globalThis);
