/* The library screen in the page: mounting around the page's own controls, the
   header and action row, chips and pills, the list drawn in chunks, sorting,
   selection, the row menu, the tools menu and its windows. The side panels and
   the wish view come from "vm-library-panels.js" through `screen.panels`. */
(function (root) {
  'use strict';
  const screen = root.VexMoraLibraryScreen;
  const doc = root.document;
  if (!screen || screen.browser || !doc) return;

  const CHUNK = 80;
  const SCREEN_ROWS = 12;
  const hooks = new Map();
  const st = {
    mounted: false, received: [], source: [], list: [], shown: 0, chunk: CHUNK, wishMode: false,
    sort: { col: null, dir: 0 }, scope: null, navTab: 'genres', navShown: 60,
    panelSeed: null, panelDirection: null, panelToken: 0, showAllAfter: false,
    filling: null, heroCache: null, chipWarm: null, dupeCache: { groups: null, ids: new Set() }, navCache: null, updates: 0,
    nodes: {}, dialogs: new Map(), menu: null, menuFor: null, toolsMenu: null, searchTimer: 0,
    observer: null, rowObserver: null, fitFrame: 0, pointerSeen: false, scrollTimer: 0,
  };

  // ---------------------------------------------------------------- helpers

  const I = () => root.VexMoraI18n || null;
  const B = () => root.VexMoraBridge || null;
  const L = () => root.VexMoraLibrary || null;
  const S = () => B()?.state || { tracks: [], saved: [], librarySelection: new Set(), suite: {} };
  const byId = (id) => doc.getElementById(id);

  function on(name, fn) {
    if (!hooks.has(name)) hooks.set(name, []);
    hooks.get(name).push(fn);
  }
  function run(name, ...args) {
    for (const fn of hooks.get(name) || []) {
      try { fn(...args); } catch (e) { /* an extension's failure never stops the screen */ }
    }
  }

  function make(tag, className, attrs) {
    const el = doc.createElement(tag);
    if (className) el.className = className;
    for (const [name, value] of Object.entries(attrs || {})) el.setAttribute(name, value);
    return el;
  }

  // A text of the screen's table, kept in step with the language.
  function say(el, name, params) {
    const [key, french] = screen.TEXTS[name];
    const runtime = I();
    if (runtime && typeof runtime.text === 'function') runtime.text(el, runtime.ref(key, params));
    else el.textContent = french.replace(/\{(\w+)\}/g, (m, p) => (params && params[p] != null ? String(params[p]) : ''));
    return el;
  }
  function sayKey(el, key, french, params) {
    const runtime = I();
    if (runtime && typeof runtime.text === 'function') runtime.text(el, runtime.ref(key, params));
    else el.textContent = french.replace(/\{(\w+)\}/g, (m, p) => (params && params[p] != null ? String(params[p]) : ''));
    return el;
  }
  function sayAttr(el, attr, name, params) {
    const [key] = screen.TEXTS[name];
    const runtime = I();
    if (runtime && typeof runtime.attr === 'function') runtime.attr(el, attr, runtime.ref(key, params));
    else el.setAttribute(attr, phraseOf(name, params));
  }
  function phraseOf(name, params) {
    const [key, french] = screen.TEXTS[name];
    const runtime = I();
    if (runtime && typeof runtime.t === 'function') {
      const value = runtime.t(key, params);
      if (value && value !== key) return value;
    }
    return french.replace(/\{(\w+)\}/g, (m, p) => (params && params[p] != null ? String(params[p]) : ''));
  }
  // Outside data (titles, names, paths): shown as text, never looked up by the text system.
  function data(el, value) {
    el.textContent = String(value ?? '');
    el.setAttribute('data-i18n-ignore', '');
    return el;
  }
  function button(className, name, onClick) {
    const b = make('button', className, { type: 'button' });
    if (name) say(b, name);
    if (onClick) b.addEventListener('click', onClick);
    return b;
  }

  function clickIfEnabled(id) {
    const el = byId(id);
    if (el && !el.disabled) { el.click(); return true; }
    return false;
  }

  function* duplicateIdSteps(groups) {
    const ids = new Set();
    let seen = 0;
    for (const g of Array.isArray(groups) ? groups : []) {
      if (++seen % 64 === 0) yield;
      for (const t of g?.tracks || []) if (t) ids.add(String(t.id));
    }
    return ids;
  }

  function duplicateIds() {
    const groups = S().dupes;
    if (groups !== st.dupeCache.groups) st.dupeCache = { groups, ids: L().runSteps(duplicateIdSteps(groups)) };
    return st.dupeCache.ids;
  }

  const fns = {
    trackSource: (t) => { try { return B()?.trackSource?.(t) || {}; } catch (e) { return {}; } },
    missing: (t) => !!L()?.missing?.(t),
    duplicate: (t) => duplicateIds().has(String(t?.id)),
    energy: (t) => L()?.knownEnergy?.(t) ?? null,
    nativeStatus: (t) => {
      const status = L()?.hooks?.nativeStatus?.(t)?.status;
      return { status: status && status !== 'unknown' ? status : 'unchecked' };
    },
  };

  function artworkOf(track, later) {
    const look = root.VexMoraLook;
    try { return look && typeof look.trackArtwork === 'function' ? look.trackArtwork(track, later) : ''; } catch (e) { return ''; }
  }

  // `later`: a drawn cover not ready yet shows the letter and comes with the
  // covers-ready repaint, so a list of new tracks is not held up drawing them.
  function paintCover(box, track, name, later = false) {
    box.replaceChildren();
    const url = artworkOf(track, later);
    if (url) {
      const img = make('img', '', { alt: '', loading: 'lazy', decoding: 'async' });
      img.src = url;
      img.addEventListener('error', () => { img.remove(); letter(box, name); });
      box.appendChild(img);
    } else {
      letter(box, name);
    }
  }
  function letter(box, name) {
    const text = String(name ?? '').trim().charAt(0).toUpperCase() || '♪';
    box.appendChild(data(make('span', 'vm-lib-letter'), text));
    box.style.setProperty('--vm-lib-hue', String(screen.hueOf(name)));
  }

  // ---------------------------------------------------------------- playing

  function playList(list, index) {
    const tracks = list.slice(0, 500);
    if (!tracks.length) return;
    let at = Math.max(0, Math.min(index || 0, tracks.length - 1));
    if (index === undefined) {
      const playable = tracks.findIndex((t) => fns.trackSource(t).type !== 'streaming');
      at = playable >= 0 ? playable : 0;
    }
    B()?.playTracks?.(tracks, at);
  }

  function playFrom(track) {
    const at = st.list.indexOf(track);
    if (at >= 0) {
      const start = Math.max(0, at - 250);
      playList(st.list.slice(start, start + 500), at - start);
    } else {
      playList([track], 0);
    }
  }

  // ---------------------------------------------------------------- drag

  // The LIVE drag module checks again, marks the handle while the host drags, and tells how it went.
  function startDrag(event, handle, track) {
    const drag = root.VexMoraLiveDrag;
    if (!drag || typeof drag.begin !== 'function') return;
    drag.begin(event, handle, track, {
      sourceOf: fns.trackSource,
      fileStatus: fns.nativeStatus,
      core: root.__QUARNEL__?.core,
      notice: (french, tone) => B()?.showToast?.(I() ? I().message(french) : french, tone === 'warn' ? 'bad' : 'good'),
    });
  }

  function dragHandle(track) {
    const handle = make('span', 'vm-lib-drag vm-r10-drag-slot', { draggable: 'true', role: 'button', tabindex: '0' });
    handle.textContent = '⠿';
    sayAttr(handle, 'title', 'drag');
    handle.addEventListener('dragstart', (event) => startDrag(event, handle, track));
    return handle;
  }

  const dragOn = () => !!(root.VexMoraLiveDrag && typeof root.VexMoraLiveDrag.status === 'function');

  // ---------------------------------------------------------------- rows

  function sourceCell(model, later) {
    const cell = make('td', 'vm-lib-col-source');
    if (model.missing) later.push([cell, 'tagMissing']);
    else if (model.local) later.push([cell, 'disk']);
    else {
      const parts = String(model.source.label || '').split('·');
      data(cell, parts[parts.length - 1].trim() || '–');
    }
    return cell;
  }

  function energyCell(model, later) {
    const cell = make('td', 'vm-lib-energy');
    const lit = screen.energyBars(model.energy);
    if (lit === null) {
      if (model.local) later.push([cell, 'unanalysed']);
      else cell.textContent = '—';
      return cell;
    }
    const bars = make('span', 'vm-lib-bars', { title: String(Math.round(model.energy)) });
    for (let i = 0; i < 5; i += 1) bars.appendChild(make('i', i < lit ? 'on' : ''));
    cell.appendChild(bars);
    return cell;
  }

  function keyPill(model) {
    const pill = data(make('span', 'vm-lib-key vm-lib-key-' + model.keyTone), model.key || '–');
    if (model.keyColor) pill.style.setProperty('--vm-lib-key', model.keyColor);
    return pill;
  }

  // The row joins the page before its texts are bound: the text system forgets bindings of detached nodes.
  function buildRow(track, position, body) {
    const model = screen.rowModel(track, fns);
    const row = make('tr', 'vm-lib-row', { 'data-library-row': model.id });
    row.__vmTrack = track;
    body.appendChild(row);
    // Texts are bound once the cells are in the row: [element, text] or [element, attribute, text].
    const later = [];
    const first = make('td', 'vm-lib-first');
    const box = make('input', 'vm-lib-check', { type: 'checkbox', 'data-track-select': model.id });
    later.push([box, 'aria-label', 'select']);
    box.checked = !!S().librarySelection?.has?.(model.id) || !!S().librarySelection?.has?.(track.id);
    const pos = make('span', 'vm-lib-pos');
    pos.textContent = String(position + 1);
    const play = make('button', 'vm-lib-play', { type: 'button', 'data-vm-lib-play': '' });
    play.textContent = '▶';
    later.push([play, 'aria-label', 'preview'], [play, 'title', 'preview']);
    const cover = make('span', 'vm-lib-cover', { 'data-vm-lib-play': '' });
    paintCover(cover, track, model.title, true);
    const title = make('span', 'vm-lib-title');
    const b = data(make('b'), model.shortTitle);
    b.title = model.title;
    title.appendChild(b);
    if (model.version) title.appendChild(data(make('span', 'vm-lib-version'), model.version));
    if (model.duplicate) later.push([title.appendChild(make('span', 'vm-lib-tag warn')), 'tagDupe']);
    if (model.missing) later.push([title.appendChild(make('span', 'vm-lib-tag warn')), 'tagMissing']);
    const cell = make('div', 'vm-lib-cell');
    cell.append(box, pos, play, cover, title);
    first.appendChild(cell);
    const artist = data(make('td', 'vm-lib-col-artist'), model.artist);
    const genre = data(make('td', 'vm-lib-col-genre'), model.genre || '—');
    const bpm = data(make('td', 'vm-lib-num'), model.bpm === null ? '–' : model.bpm);
    const key = make('td');
    key.appendChild(keyPill(model));
    const duration = data(make('td', 'vm-lib-num'), model.duration);
    const actions = make('td', 'vm-lib-actions');
    const arrow = make('button', 'vm-lib-arrow', { type: 'button', 'aria-haspopup': 'menu' });
    arrow.textContent = '›';
    later.push([arrow, 'title', 'arrow'], [arrow, 'aria-label', 'arrow']);
    arrow.addEventListener('click', (event) => { event.stopPropagation(); toggleRowMenu(arrow, track); });
    actions.appendChild(arrow);
    if (model.local) {
      // The LIVE drag observer finds local rows by these marks; streaming rows carry none.
      row.classList.add('vm-r10-next-card');
      row.setAttribute('data-vm-track-id', model.id);
      row.setAttribute('data-vm-artist', model.artist);
      row.setAttribute('data-vm-title', model.title);
      row.setAttribute('data-vm-source', model.source.label);
      if (model.drag && dragOn()) actions.appendChild(dragHandle(track));
    }
    row.append(first, artist, genre, bpm, key, energyCell(model, later), sourceCell(model, later), duration, actions);
    for (const [el, a, b] of later) {
      if (b) sayAttr(el, a, b);
      else say(el, a);
    }
    run('row', row, track, model);
    return row;
  }

  function onRowClick(event) {
    const row = event.target.closest('tr[data-library-row]');
    if (!row || !row.__vmTrack) return;
    const track = row.__vmTrack;
    if (event.target.closest('[data-vm-lib-play]')) { playFrom(track); return; }
    if (event.target.closest('input, button, a, select, .vm-lib-drag')) return;
    screen.panels?.setSeed(track);
  }

  function onRowChange(event) {
    const box = event.target.closest('input[data-track-select]');
    if (!box) return;
    const selection = S().librarySelection;
    if (!selection) return;
    const id = box.getAttribute('data-track-select');
    const track = box.closest('tr')?.__vmTrack;
    const stored = track ? track.id : id;
    if (box.checked) selection.add(stored);
    else { selection.delete(stored); selection.delete(id); }
    run('selection', selection);
  }

  function toggleShown(on) {
    const selection = S().librarySelection;
    if (!selection) return;
    for (const t of st.list.slice(0, st.shown)) {
      if (on) selection.add(t.id);
      else selection.delete(t.id);
    }
    for (const box of st.nodes.table.querySelectorAll('input[data-track-select]')) box.checked = on;
    run('selection', selection);
  }

  function updateFooter() {
    say(st.nodes.footer, 'footer', { total: st.list.length, shown: st.shown });
  }

  function appendChunk(rows) {
    const body = st.nodes.tbody;
    if (!body) return;
    const end = Math.min(st.list.length, st.shown + (rows || st.chunk));
    const added = [];
    for (let i = st.shown; i < end; i += 1) added.push(buildRow(st.list[i], i, body));
    st.shown = end;
    if (st.rowObserver) for (const row of added) st.rowObserver.observe(row);
    updateFooter();
    st.nodes.sentinel.hidden = st.shown >= st.list.length;
    run('rows-visible', added.map((row) => row.__vmTrack));
  }

  function resetTable() {
    const table = make('table', 'vm-lib-table');
    const body = make('tbody');
    table.appendChild(body);
    st.nodes.table = table;
    st.nodes.tbody = body;
    table.addEventListener('click', onRowClick);
    table.addEventListener('change', onRowChange);
    return table;
  }

  function showMessage(name) {
    const box = byId('libraryList');
    const note = make('p', 'vm-lib-empty');
    box.replaceChildren(note);
    say(note, name);
    st.nodes.table = null;
    st.nodes.tbody = null;
    st.nodes.sentinel.hidden = true;
    st.shown = 0;
    updateFooter();
  }

  function genrePillScope() {
    const value = byId('genreFilter')?.value || '';
    if (!value) return null;
    const library = L();
    const family = library.familyFromValue?.(value);
    return { type: 'genre', key: family ? value : library.genreKey(value), name: family ? library.familyLabel(family) : value, family: family || '' };
  }

  function applyScope(list) {
    const scope = st.scope;
    if (!scope || st.wishMode) return list;
    if (scope.type === 'genre-key') return list.filter((t) => L().genreKey(t.genre) === scope.key);
    return list.filter((t) => screen.inScope(scope, t));
  }

  function renderRows(list) {
    st.received = Array.isArray(list) ? list : [];
    if (byId('genreFilter')?.value) st.scope = null;
    st.source = applyScope(st.received);
    st.list = screen.sortTracks(st.source, st.sort, fns);
    st.shown = 0;
    screen.panels?.afterRender(st.list);
    renderHeader();
    screen.panels?.renderNav();
    shortPillTexts();
    renderChips();
    st.nodes.split.classList.toggle('vm-lib-wish-on', st.wishMode);
    if (st.wishMode) { screen.panels?.renderWish(byId('libraryList')); st.nodes.sentinel.hidden = true; return; }
    if (!st.list.length) { showMessage(S().tracks.length ? 'emptyFiltered' : 'emptyNone'); return; }
    byId('libraryList').replaceChildren(resetTable());
    st.nodes.sentinel.hidden = false;
    appendChunk(SCREEN_ROWS);
    appendRestOfChunkSoon();
    if (st.nodes.headBox) st.nodes.headBox.checked = false;
  }

  // A repaint draws the rows that fill a screen in its own task and the rest
  // of the first chunk a screenful after each shown frame, so that a big one
  // never holds the page long. Meanwhile the list's end is not watched: a
  // sighting of it from the first rows is stale once the rest is in, so it is
  // looked at afresh then.
  function appendRestOfChunkSoon() {
    const body = st.nodes.tbody;
    st.filling = body;
    const more = () => root.requestAnimationFrame(() => setTimeout(() => {
      if (st.filling !== body) return;
      const missing = st.nodes.tbody === body ? Math.min(st.chunk, st.list.length) - st.shown : 0;
      if (missing > 0) appendChunk(Math.min(SCREEN_ROWS, missing));
      if (missing > SCREEN_ROWS) { more(); return; }
      st.filling = null;
      if (st.observer) {
        st.observer.unobserve(st.nodes.sentinel);
        st.observer.observe(st.nodes.sentinel);
      }
    }, 0));
    more();
  }

  // ---------------------------------------------------------------- header

  function* heroSteps(tracks) {
    const sources = (yield* L().columnCountsEachSteps(tracks, {}, ['source'])).source;
    let seconds = 0;
    for (const t of tracks) if (Number(t?.duration) > 0) seconds += Number(t.duration);
    return {
      total: tracks.length, local: sources.get('local') || 0, streaming: sources.get('streaming') || 0,
      hours: Math.round(seconds / 3600),
    };
  }

  function heroCounts() {
    const tracks = S().tracks;
    const cache = st.heroCache;
    if (cache && cache.tracks === tracks && cache.length === tracks.length) return cache.value;
    const value = L().runSteps(heroSteps(tracks));
    st.heroCache = { tracks, length: tracks.length, value };
    return value;
  }

  // The library-wide figures of the next repaint, worked out ahead of it by
  // `run` (a runner of generator steps in slices) once the library is settled.
  // A library update meanwhile leaves them to the repaint.
  async function warmFigures(run) {
    const epoch = st.updates;
    const tracks = S().tracks;
    const length = tracks.length;
    const hero = await run(heroSteps(tracks));
    if (epoch !== st.updates) return;
    st.heroCache = { tracks, length, value: hero };
    const groups = S().dupes;
    const ids = await run(duplicateIdSteps(groups));
    if (epoch !== st.updates) return;
    st.dupeCache = { groups, ids };
    const panels = screen.panels;
    if (!panels) return;
    await panels.warmWish(run);
    const nav = await panels.navGroups(run);
    if (epoch !== st.updates) return;
    st.navCache = nav;
    const library = L();
    const filters = library.filters();
    const extras = chipExtras();
    const counts = await run(screen.chipCountsSteps(library, tracks, filters, extras));
    if (epoch === st.updates) st.chipWarm = { key: chipKey(extras), counts };
  }

  function currentScope() {
    return genrePillScope() || st.scope;
  }

  const SCOPE_EYEBROW = { genre: 'scopeGenre', 'genre-key': 'scopeGenre', set: 'scopeSet', artist: 'scopeArtist', folder: 'scopeFolder' };

  function renderHeader() {
    const n = st.nodes;
    const scope = currentScope();
    n.figures.replaceChildren();
    n.artists.replaceChildren();
    if (!scope) {
      say(n.eyebrow, 'eyebrow');
      say(n.title, 'allMusic');
      n.title.removeAttribute('title');
      n.sorted.hidden = true;
      const c = heroCounts();
      n.figures.appendChild(say(make('span'), 'figures', { total: c.total, local: c.local, streaming: c.streaming }));
      if (c.hours >= 1) n.figures.append(' · ', say(make('span'), 'hours', { n: c.hours }));
      screen.panels?.paintHeroArt(n.art, null, []);
      say(n.createSet, 'createSet');
      return;
    }
    say(n.eyebrow, SCOPE_EYEBROW[scope.type] || 'scopeGenre');
    data(n.title, scope.name);
    n.title.title = scope.path || scope.name;
    n.sorted.hidden = false;
    const stats = screen.scopeStats(st.source);
    const parts = [say(make('span'), 'titles', { n: stats.count })];
    if (stats.hours >= 1) parts.push(say(make('span'), 'hours', { n: stats.hours }));
    if (stats.bpmLow !== null) {
      parts.push(stats.bpmLow === stats.bpmHigh ? say(make('span'), 'mostlyBpm', { a: stats.bpmLow })
        : say(make('span'), 'mostlyRange', { a: stats.bpmLow, b: stats.bpmHigh }));
    }
    parts.forEach((part, i) => { if (i) n.figures.append(' · '); n.figures.appendChild(part); });
    if (scope.type !== 'artist' && stats.artists.length) {
      const names = stats.artists.join(', ');
      const runtime = I();
      if (stats.moreArtists) {
        if (runtime) runtime.text(n.artists, runtime.ref('look.lib.andOthers', { names: runtime.raw(names) }));
        else say(n.artists, 'andOthers', { names });
      } else {
        data(n.artists, names);
      }
    }
    screen.panels?.paintHeroArt(n.art, scope, st.source);
    say(n.createSet, scope.type === 'genre' || scope.type === 'genre-key' ? 'createGenreSet' : 'createSet');
  }

  // The set builder's genre option for a genre scope: same name or genre key, else the
  // longest option whose words all stand as whole words in the name.
  function briefGenreOption(select, name) {
    const library = L();
    const options = [...select.options].filter((o) => o.value);
    const key = library.genreKey(name);
    const exact = options.find((o) => o.value === name || library.genreKey(o.value) === key);
    if (exact) return exact;
    const words = new Set(screen.plainKey(name).split(/[^a-z0-9&]+/).filter(Boolean));
    return options.filter((o) => {
      const own = screen.plainKey(o.value).split(/[^a-z0-9&]+/).filter(Boolean);
      return own.length && own.every((w) => words.has(w));
    }).sort((x, y) => y.value.length - x.value.length)[0] || null;
  }

  function createSet() {
    const scope = currentScope();
    B()?.navigate?.('generator');
    if (!scope || (scope.type !== 'genre' && scope.type !== 'genre-key')) return;
    const select = byId('briefGenre');
    const option = select ? briefGenreOption(select, scope.name) : null;
    if (!option) return;
    select.value = option.value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }

  function buildHeader() {
    const n = st.nodes;
    const header = make('header', 'vm-lib-hero');
    n.art = make('div', 'vm-lib-hero-art');
    const text = make('div', 'vm-lib-hero-text');
    n.eyebrow = make('p', 'vm-lib-eyebrow');
    n.title = make('h2', 'vm-lib-hero-title');
    n.sorted = say(make('p', 'vm-lib-sorted'), 'sortedBy');
    n.figures = make('p', 'vm-lib-figures');
    n.artists = make('p', 'vm-lib-artists');
    text.append(n.eyebrow, n.title, n.sorted, n.figures, n.artists);
    header.append(n.art, text);
    const actions = make('div', 'vm-lib-actions-row');
    const play = make('button', 'vm-lib-playall', { type: 'button' });
    play.textContent = '▶';
    sayAttr(play, 'aria-label', 'playList');
    sayAttr(play, 'title', 'playList');
    play.addEventListener('click', () => playList(st.list));
    n.createSet = button('btn primary vm-lib-create', 'createSet', createSet);
    const exportBtn = button('btn', 'exportRb', () => openTool('export'));
    n.toolsBtn = button('btn vm-lib-tools', 'tools', (event) => { event.stopPropagation(); toggleToolsMenu(); });
    n.toolsBtn.setAttribute('aria-haspopup', 'menu');
    actions.append(play, n.createSet, exportBtn, n.toolsBtn);
    const search = byId('search');
    if (search) {
      search.classList.add('vm-lib-search');
      sayAttr(search, 'placeholder', 'search');
      actions.appendChild(search);
    }
    return [header, actions];
  }

  // ---------------------------------------------------------------- chips and pills

  const PILL_TEXT = { genreFilter: 'pillGenre', bpmFilter: 'pillBpm', artworkFilter: 'pillArtwork', personalFilter: 'pillPersonal' };

  function shortPillTexts() {
    for (const [id, name] of Object.entries(PILL_TEXT)) {
      const all = byId(id)?.querySelector('option[value=""]');
      if (all && all.getAttribute('data-vm-lib-pill') !== name) {
        all.removeAttribute('data-i18n');
        all.setAttribute('data-vm-lib-pill', name);
        say(all, name);
      }
    }
  }

  // What the chips count besides the library walk.
  function chipExtras() {
    const dupes = (Array.isArray(S().dupes) ? S().dupes : []).reduce((sum, g) => sum + (g?.tracks?.length || 0), 0);
    return { dupes, wish: screen.panels ? screen.panels.wishCount() : 0 };
  }

  const chipKey = (extras) => ({
    tracks: S().tracks, length: S().tracks.length, filters: L().serialize(), updates: st.updates, ...extras,
  });

  // Counts warmed for this very library and filters serve one repaint; later
  // ones count afresh, as a track can change in place.
  function chipCountsNow(library, filters) {
    const extras = chipExtras();
    const warmed = st.chipWarm;
    st.chipWarm = null;
    if (warmed && screen.sameMembers(warmed.key, chipKey(extras))) return warmed.counts;
    return screen.chipCounts(library, S().tracks, filters, { ...extras, filtered: st.received });
  }

  function renderChips() {
    const library = L();
    const filters = library.filters();
    const active = screen.activeChip(filters, st.wishMode);
    const counts = chipCountsNow(library, filters);
    for (const chip of screen.CHIPS) {
      const el = st.nodes.chips[chip.id];
      el.setAttribute('aria-pressed', chip.id === active ? 'true' : 'false');
      el.querySelector('.vm-lib-chip-count').textContent = String(counts[chip.id]);
    }
    const idle = library.isEmpty(filters) && !st.wishMode;
    byId('resetLibraryFilters')?.classList.toggle('vm-lib-idle', idle);
  }

  function chipClick(chip) {
    if (chip.id === 'wish') { setWishMode(true); return; }
    st.wishMode = false;
    const set = (id, value) => { const el = byId(id); if (el) el.value = value; };
    set('sourceFilter', chip.source);
    set('vmUxQualityFilter', chip.data);
    set('vmUxProviderFilter', '');
    B()?.resetLibraryRows?.();
    const groups = S().dupes;
    if (chip.id === 'dupes' && !(Array.isArray(groups) && groups.length)) B()?.scanDuplicates?.();
    B()?.renderLibrary?.();
  }

  function ensureDataControl() {
    if (byId('vmUxQualityFilter')) return byId('vmUxQualityFilter');
    const select = make('select', 'input', { id: 'vmUxQualityFilter', 'data-i18n-ignore': '' });
    for (const value of ['', 'analyzed', 'unanalyzed', 'missing', 'duplicates']) {
      const option = make('option');
      option.value = value;
      option.textContent = value;
      select.appendChild(option);
    }
    select.hidden = true;
    return select;
  }

  function buildCard() {
    const card = make('div', 'vm-lib-card');
    const chips = make('div', 'vm-lib-chips', { role: 'group' });
    st.nodes.chips = {};
    for (const chip of screen.CHIPS) {
      const el = make('button', 'vm-lib-chip' + (chip.look ? ' ' + chip.look : ''), { type: 'button', 'aria-pressed': 'false', 'data-vm-lib-chip': chip.id });
      el.append(sayKey(make('span', 'vm-lib-chip-label'), chip.key, chip.label), make('span', 'vm-lib-chip-count'));
      el.addEventListener('click', () => chipClick(chip));
      st.nodes.chips[chip.id] = el;
      chips.appendChild(el);
    }
    const pills = make('div', 'vm-lib-pills');
    for (const id of Object.keys(PILL_TEXT)) {
      const el = byId(id);
      if (el) { el.classList.add('vm-lib-pill'); pills.appendChild(el); }
    }
    const reset = byId('resetLibraryFilters');
    if (reset) { reset.classList.add('vm-lib-reset'); pills.appendChild(reset); }
    const hidden = make('div', 'vm-lib-hidden-controls');
    hidden.hidden = true;
    for (const el of [byId('sourceFilter'), ensureDataControl(), byId('vmUxProviderFilter')]) if (el) hidden.appendChild(el);
    card.append(chips, pills, hidden);
    const bar = byId('proSelectionBar') || doc.querySelector('.libraryBulkBar');
    if (bar) {
      const all = byId('selectFilteredTracks');
      if (all) bar.prepend(all);
      card.appendChild(bar);
    }
    return card;
  }

  // ---------------------------------------------------------------- list frame

  const COLUMNS = [
    ['title', 'colTitle', 'vm-lib-first'], ['artist', 'colArtist', 'vm-lib-col-artist'], ['genre', 'colGenre', 'vm-lib-col-genre'],
    ['bpm', 'colBpm', 'vm-lib-num'], ['key', 'colKey', ''], ['energy', 'colEnergy', 'vm-lib-energy'],
    ['source', 'colSource', 'vm-lib-col-source'], ['duration', 'colDuration', 'vm-lib-num'], [null, null, 'vm-lib-actions'],
  ];

  function sortBy(col) {
    st.sort = screen.nextSort(st.sort, col);
    for (const th of st.nodes.head.querySelectorAll('th[data-vm-lib-sort]')) {
      const mine = th.getAttribute('data-vm-lib-sort') === st.sort.col;
      th.setAttribute('aria-sort', mine ? (st.sort.dir === 1 ? 'ascending' : 'descending') : 'none');
    }
    renderRows(st.received);
    st.nodes.scroll.scrollTop = 0;
  }

  function buildHead() {
    const table = make('table', 'vm-lib-table vm-lib-head');
    const row = make('tr');
    for (const [col, name, className] of COLUMNS) {
      const th = make('th', className);
      if (col === 'title') {
        const box = make('input', 'vm-lib-check', { type: 'checkbox' });
        sayAttr(box, 'aria-label', 'selectShown');
        box.addEventListener('change', () => toggleShown(box.checked));
        st.nodes.headBox = box;
        th.appendChild(box);
      }
      if (col) {
        th.setAttribute('data-vm-lib-sort', col);
        th.setAttribute('aria-sort', 'none');
        const b = button('vm-lib-sort', name, () => sortBy(col));
        th.appendChild(b);
      }
      row.appendChild(th);
    }
    const thead = make('thead');
    thead.appendChild(row);
    table.appendChild(thead);
    st.nodes.head = table;
    return table;
  }

  function buildMain() {
    const main = make('div', 'vm-lib-main');
    const scroll = make('div', 'vm-lib-scroll');
    const list = byId('libraryList');
    const sentinel = make('div', 'vm-lib-sentinel', { 'aria-hidden': 'true' });
    const footer = make('p', 'vm-lib-footer');
    scroll.append(buildHead(), list, sentinel);
    const notebook = byId('trackNotebook');
    main.append(...[buildCard(), notebook, scroll, footer].filter(Boolean));
    Object.assign(st.nodes, { main, scroll, sentinel, footer });
    return main;
  }

  // Columns are dropped as the list narrows: source below 860 px, genre below 774, artist below 684.
  function fitColumns(width) {
    const split = st.nodes.split;
    split.classList.toggle('vm-lib-no-source', width < 860);
    split.classList.toggle('vm-lib-no-genre', width < 774);
    split.classList.toggle('vm-lib-no-artist', width < 684);
  }

  function observeList() {
    const scroll = st.nodes.scroll;
    if (typeof IntersectionObserver === 'function') {
      st.observer = new IntersectionObserver((entries) => {
        if (entries.some((e) => e.isIntersecting) && st.shown < st.list.length && !st.wishMode && !st.filling) appendChunk();
      }, { root: scroll, rootMargin: '220px' });
      st.observer.observe(st.nodes.sentinel);
      st.rowObserver = new IntersectionObserver((entries) => {
        const seen = entries.filter((e) => e.isIntersecting).map((e) => e.target.__vmTrack).filter(Boolean);
        if (seen.length) run('rows-seen', seen);
      }, { root: scroll, rootMargin: '200px' });
    }
    if (typeof ResizeObserver === 'function') {
      new ResizeObserver(() => fitColumns(scroll.clientWidth)).observe(scroll);
    }
    scroll.addEventListener('scroll', () => {
      closeRowMenu();
      clearTimeout(st.scrollTimer);
      st.scrollTimer = setTimeout(() => run('rows-visible', visibleTracks()), 220);
    }, { passive: true });
  }

  function visibleTracks() {
    const box = st.nodes.scroll.getBoundingClientRect();
    const out = [];
    for (const row of st.nodes.tbody ? st.nodes.tbody.rows : []) {
      const r = row.getBoundingClientRect();
      if (r.bottom >= box.top - 200 && r.top <= box.bottom + 200) out.push(row.__vmTrack);
      if (out.length >= 25) break;
    }
    return out;
  }

  // ---------------------------------------------------------------- height

  function dockedPlayerHeight() {
    const player = byId('persistentPlayer');
    if (!player || player.hidden || player.classList.contains('floating') || player.classList.contains('mini')) return 0;
    const r = player.getBoundingClientRect();
    if (!r.height || r.bottom < root.innerHeight - 2) return 0;
    return r.height;
  }

  function fitHeight() {
    st.fitFrame = 0;
    const split = st.nodes.split;
    if (!split) return;
    const sized = root.innerWidth > 900;
    if (sized) {
      const top = split.getBoundingClientRect().top;
      split.style.height = Math.max(420, root.innerHeight - Math.max(0, top) - dockedPlayerHeight() - 10) + 'px';
    } else {
      split.style.height = '';
    }
    split.classList.toggle('vm-lib-sized', sized);
  }
  function scheduleFit() {
    if (!st.fitFrame) st.fitFrame = root.requestAnimationFrame(fitHeight);
  }

  // ---------------------------------------------------------------- menus

  function placeMenu(menu, anchor, below) {
    const r = anchor.getBoundingClientRect();
    const w = menu.offsetWidth;
    const h = menu.offsetHeight;
    const left = Math.max(8, Math.min(r.left, root.innerWidth - w - 8));
    let top = r.bottom + 4;
    if (!below && top + h > root.innerHeight - 8) top = Math.max(8, r.top - h - 4);
    menu.style.left = left + 'px';
    menu.style.top = Math.min(top, Math.max(8, root.innerHeight - h - 8)) + 'px';
  }

  function menuEntry(name, sub, onPick, main) {
    const item = make('button', 'vm-lib-menu-item' + (main ? ' main' : ''), { type: 'button', role: 'menuitem' });
    item.append(say(make('b'), name), say(make('small'), sub));
    item.addEventListener('click', () => { closeRowMenu(); onPick(); });
    return item;
  }

  function closeRowMenu(focus) {
    if (!st.menu) return;
    st.menu.remove();
    if (focus && st.menuFor) st.menuFor.focus();
    st.menu = null;
    st.menuFor = null;
  }

  function toggleRowMenu(arrow, track) {
    const again = st.menuFor === arrow;
    closeRowMenu();
    closeToolsMenu();
    if (again) return;
    const menu = make('div', 'vm-lib-menu', { role: 'menu' });
    menu.append(
      menuEntry('menuAfter', 'menuAfterSub', () => screen.panels?.setSeed(track)),
      menuEntry('menuSet', 'menuSetSub', () => setFromTrack(track), true),
    );
    doc.body.appendChild(menu);
    placeMenu(menu, arrow, false);
    st.menu = menu;
    st.menuFor = arrow;
    menu.querySelector('button').focus();
  }

  function setFromTrack(track) {
    const builder = root.VexMoraSetFromTrack;
    if (builder && typeof builder.create === 'function') builder.create(track);
    else {
      B()?.setSeed?.(track.id);
      B()?.navigate?.('generator');
    }
  }

  function closeToolsMenu() {
    if (!st.toolsMenu) return;
    st.toolsMenu.remove();
    st.toolsMenu = null;
    st.nodes.toolsBtn.setAttribute('aria-expanded', 'false');
  }

  function toggleToolsMenu() {
    if (st.toolsMenu) { closeToolsMenu(); return; }
    closeRowMenu();
    const menu = make('div', 'vm-lib-menu vm-lib-tools-menu', { role: 'menu' });
    for (const group of screen.TOOL_GROUPS) {
      menu.appendChild(sayKey(make('p', 'vm-lib-menu-group'), group.key, group.label));
      for (const tool of screen.TOOLS.filter((t) => t.group === group.id && t.listed)) {
        // An entry only opens a window: what runs inside it is confirmed there.
        const item = make('button', 'vm-lib-menu-item' + (tool.danger ? ' danger' : ''), { type: 'button', role: 'menuitem', 'data-vm-lib-tool': tool.id, 'data-vm-safe-managed': '' });
        sayKey(item, tool.key, tool.label);
        item.addEventListener('click', () => { closeToolsMenu(); openTool(tool.id); });
        menu.appendChild(item);
      }
    }
    doc.body.appendChild(menu);
    placeMenu(menu, st.nodes.toolsBtn, true);
    st.toolsMenu = menu;
    st.nodes.toolsBtn.setAttribute('aria-expanded', 'true');
    menu.querySelector('button')?.focus();
  }

  // ---------------------------------------------------------------- dialogs

  function panelOf(spec) {
    if (spec.id) return byId(spec.id);
    const control = byId(spec.holding);
    return control ? control.closest('details') || control.parentElement : null;
  }

  function dialogFor(name) {
    if (st.dialogs.has(name)) return st.dialogs.get(name);
    const spec = screen.DIALOGS.find((d) => d.name === name);
    if (!spec) return null;
    const dialog = make('dialog', 'vm-lib-dialog', { 'data-vm-lib-dialog': name });
    const head = make('div', 'vm-lib-dialog-head');
    head.appendChild(sayKey(make('h3'), spec.key, spec.title));
    const body = make('div', 'vm-lib-dialog-body');
    const close = button('btn', 'close', () => dialog.close());
    const foot = make('div', 'vm-lib-dialog-foot');
    foot.appendChild(close);
    dialog.append(head, body, foot);
    dialog.addEventListener('click', (event) => { if (event.target === dialog) dialog.close(); });
    doc.body.appendChild(dialog);
    const entry = { dialog, body, spec };
    st.dialogs.set(name, entry);
    return entry;
  }

  function movePanels(entry) {
    for (const spec of entry.spec.panels) {
      const panel = panelOf(spec);
      if (!panel) continue;
      panel.hidden = false;
      panel.classList.remove('vm-lib-legacy');
      if (panel.tagName === 'DETAILS') panel.open = true;
      entry.body.appendChild(panel);
    }
  }

  function openDialog(name) {
    const entry = dialogFor(name);
    if (!entry) return false;
    movePanels(entry);
    run('dialog:' + name, entry.body);
    if (!entry.dialog.open) {
      if (typeof entry.dialog.showModal === 'function') entry.dialog.showModal();
      else entry.dialog.setAttribute('open', '');
    }
    root.dispatchEvent(new CustomEvent('vexmora:library-dialog-opened', { detail: { name } }));
    // Panels that their owners draw only when the window opens are moved in now.
    movePanels(entry);
    return true;
  }

  function openTool(id) {
    const tool = screen.TOOLS.find((t) => t.id === id);
    if (!tool) return false;
    if (tool.dialog) openDialog(tool.dialog);
    if (tool.click) {
      const busy = tool.id === 'artwork' && root.VexMoraArtworkExternal?.isBusy?.();
      if (!busy) clickIfEnabled(tool.click);
    }
    return true;
  }

  function openLegacy(page) {
    const target = screen.LEGACY_PAGES[page];
    if (target === 'wish') setWishMode(true);
    else if (target) openDialog(target);
  }

  // ---------------------------------------------------------------- wish view, scope

  function setWishMode(onOff) {
    st.wishMode = !!onOff;
    B()?.renderLibrary?.();
  }

  function setScope(scope) {
    st.scope = scope;
    st.wishMode = false;
    st.nodes.scroll.scrollTop = 0;
    B()?.resetLibraryRows?.();
    B()?.renderLibrary?.();
  }

  // ---------------------------------------------------------------- showTrack

  function showTrack(track) {
    if (!track) return;
    B()?.navigate?.('library');
    const search = byId('search');
    if (search) {
      search.value = String(track.name ?? '');
      search.dispatchEvent(new Event('input', { bubbles: true }));
    }
    let tries = 0;
    const look = () => {
      tries += 1;
      const row = [...(st.nodes.tbody?.rows || [])].find((r) => r.__vmTrack && String(r.__vmTrack.id) === String(track.id));
      if (row) {
        screen.panels?.setSeed(row.__vmTrack);
        const scroll = st.nodes.scroll;
        scroll.scrollTop += row.getBoundingClientRect().top - scroll.getBoundingClientRect().top - scroll.clientHeight / 2;
        return;
      }
      if (tries < 20) setTimeout(look, 100);
    };
    setTimeout(look, 100);
  }

  // ---------------------------------------------------------------- mounting

  function lookReady() {
    const look = root.VexMoraLook;
    try { return !!(look && look.mounted && typeof look.replaces === 'function' && look.replaces('library-screen')); } catch (e) { return false; }
  }

  function mount() {
    if (st.mounted) return true;
    const section = byId('library');
    if (!B() || !L() || !lookReady() || !section || !byId('libraryList')) return false;
    const before = [...section.children];
    const [header, actions] = buildHeader();
    const split = make('div', 'vm-lib-split');
    const main = buildMain();
    const left = screen.panels ? screen.panels.buildNav() : make('aside');
    const right = screen.panels ? screen.panels.buildPanel() : make('aside');
    split.append(left, main, right);
    st.nodes.split = split;
    // The list has moved out: what stays of the page's own markup is kept, hidden, for the windows.
    for (const child of before) {
      child.classList.add('vm-lib-legacy');
      child.hidden = true;
    }
    const shell = make('div', 'vm-lib-screen');
    shell.append(header, actions, split);
    section.prepend(shell);
    bindEvents();
    observeList();
    st.mounted = true;
    browser.mounted = true;
    scheduleFit();
    B()?.renderLibrary?.();
    root.dispatchEvent(new CustomEvent('vexmora:library-screen-ready'));
    return true;
  }

  function bindEvents() {
    root.addEventListener('vexmora:library-updated', () => {
      st.updates += 1;
      st.dupeCache.groups = null;
      st.heroCache = null;
      st.navCache = null;
    });
    root.addEventListener('vexmora:library-filters-reset', () => { st.scope = null; });
    root.addEventListener('vexmora:language-changed', () => { shortPillTexts(); screen.panels?.renderNav(true); });
    root.addEventListener('vexmora:artwork-updated', (event) => screen.panels?.artworkUpdated(event.detail));
    root.addEventListener('vexmora:generic-covers-ready', () => {
      for (const row of st.nodes.tbody?.rows || []) {
        const cover = row.querySelector('.vm-lib-cover');
        if (cover && row.__vmTrack) paintCover(cover, row.__vmTrack, row.__vmTrack.name, true);
      }
      screen.panels?.repaintLateCovers();
    });
    root.addEventListener('resize', () => { scheduleFit(); closeRowMenu(); });
    // The windows belong to the library: another page shown closes them.
    root.addEventListener('vexmora:navigation', (event) => {
      if (event.detail?.id === 'library') return;
      closeRowMenu();
      closeToolsMenu();
      for (const { dialog } of st.dialogs.values()) if (dialog.open) dialog.close();
    });
    doc.addEventListener('click', (event) => {
      if (st.menu && !st.menu.contains(event.target)) closeRowMenu();
      if (st.toolsMenu && !st.toolsMenu.contains(event.target) && event.target !== st.nodes.toolsBtn) closeToolsMenu();
    });
    doc.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      if (st.menu) closeRowMenu(true);
      if (st.toolsMenu) { closeToolsMenu(); st.nodes.toolsBtn.focus(); }
    });
    doc.addEventListener('pointerdown', () => {
      if (st.pointerSeen) return;
      st.pointerSeen = true;
      setTimeout(() => { run('rows-visible', visibleTracks()); screen.panels?.refresh(); }, 1600);
    }, { once: true });
    byId('clearFolderCheck')?.addEventListener('click', () => {
      const state = S();
      state.folderCheck = null;
      const personal = byId('personalFilter');
      if (personal && (personal.value === 'notfound' || personal.value === 'ambiguous')) personal.value = '';
      B()?.renderLibrary?.();
    });
    const section = byId('library');
    if (typeof MutationObserver === 'function' && section) {
      new MutationObserver(scheduleFit).observe(section, { attributes: true, attributeFilter: ['hidden', 'class'] });
      const player = byId('persistentPlayer');
      if (player) new MutationObserver(scheduleFit).observe(player, { attributes: true, attributeFilter: ['hidden', 'class'] });
    }
  }

  function install() {
    let polls = 0;
    const poll = () => {
      polls += 1;
      if (byId('proSelectionBar') || polls >= 300) { if (mount()) return; }
      if (polls < 400) setTimeout(poll, 50);
    };
    if (doc.readyState === 'complete') poll();
    else root.addEventListener('load', poll, { once: true });
  }

  const browser = {
    mounted: false,
    install, mount, renderRows, appendChunk, warmFigures, openLegacy, openDialog, openTool, showTrack, setWishMode, setScope,
    closePanel: () => screen.panels?.closePanel(),
    state: st,
    on,
    // What the side panels need of the screen.
    internals: { st, fns, make, say, sayKey, sayAttr, phraseOf, data, button, paintCover, letter, playList, playFrom, dragHandle, dragOn, currentScope, genrePillScope, run },
  };
  screen.browser = browser;
  install();
})(typeof window !== 'undefined' ? window : globalThis);
