/* The library screen's side panels: "Ma bibliothèque" on the left (the library
   grouped by genre, saved set, artist or folder, a group becoming the list's
   scope), "En préécoute" on the right (one track and what goes well after it),
   the wish view drawn in place of the list, and the drawn genre covers. */
(function (root) {
  'use strict';
  const screen = root.VexMoraLibraryScreen;
  const doc = root.document;
  const browser = screen && screen.browser;
  if (!browser || !doc || screen.panels) return;
  const { st, fns, make, say, sayKey, sayAttr, phraseOf, data, button, paintCover, letter, playList, dragHandle, dragOn, genrePillScope } = browser.internals;

  const B = () => root.VexMoraBridge || null;
  const L = () => root.VexMoraLibrary || null;
  const S = () => B()?.state || { tracks: [], saved: [], suite: {} };
  const byId = (id) => doc.getElementById(id);
  const PAGE = 60;
  const nodes = {};

  // A side cover not drawn yet shows its letter; the box keeps its track to be
  // painted again with the covers-ready repaint, as the list's rows are.
  function lateCover(box, track, name) {
    box.__vmCover = { track, name };
    paintCover(box, track, name, true);
  }

  function repaintLateCovers() {
    for (const box of doc.querySelectorAll('.vm-lib-nav-list .vm-lib-thumb, .vm-lib-suggestion .vm-lib-cover')) {
      if (box.__vmCover) paintCover(box, box.__vmCover.track, box.__vmCover.name, true);
    }
  }

  // ---------------------------------------------------------------- genre covers

  const covers = new Map();
  const photos = new Map();
  const COVER_LIMIT = 600;

  function photo(url) {
    if (!photos.has(url)) {
      photos.set(url, new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve(img);
        img.onerror = () => resolve(null);
        img.src = url;
      }));
    }
    return photos.get(url);
  }

  // The largest size from 96 down to 30 whose lines (at most three) fit the width.
  function fitName(ctx, words, width) {
    for (let size = 96; size >= 30; size -= 4) {
      ctx.font = `800 ${size}px sans-serif`;
      const lines = [];
      let line = '';
      for (const word of words) {
        const next = line ? line + ' ' + word : word;
        if (ctx.measureText(next).width <= width || !line) line = next;
        else { lines.push(line); line = word; }
      }
      if (line) lines.push(line);
      const fits = lines.length <= 3 && lines.every((l) => ctx.measureText(l).width <= width);
      if (fits && 400 - 70 - lines.length * size * 1.02 >= 110) return { size, lines };
    }
    ctx.font = '800 30px sans-serif';
    return { size: 30, lines: words.join(' ').match(/.{1,18}(\s|$)/g).slice(0, 3).map((l) => l.trim()) };
  }

  function drawCover(name, img) {
    const canvas = doc.createElement('canvas');
    canvas.width = 240;
    canvas.height = 240;
    const ctx = canvas.getContext('2d');
    if (!ctx) return '';
    ctx.scale(240 / 400, 240 / 400);
    const hue = screen.hueOf(name);
    ctx.fillStyle = `hsl(${hue}, 45%, 12%)`;
    ctx.fillRect(0, 0, 400, 400);
    if (img && img.naturalWidth) {
      const side = Math.min(img.naturalWidth, img.naturalHeight);
      const spare = Math.max(img.naturalWidth, img.naturalHeight) - side;
      const offset = spare * (hue / 360);
      const wide = img.naturalWidth >= img.naturalHeight;
      ctx.globalAlpha = 0.75;
      ctx.drawImage(img, wide ? offset : 0, wide ? 0 : offset, side, side, 0, 0, 400, 400);
      ctx.globalAlpha = 1;
      ctx.fillStyle = `hsla(${hue}, 60%, 30%, 0.42)`;
      ctx.fillRect(0, 0, 400, 400);
    }
    const shade = ctx.createLinearGradient(0, 0, 0, 400);
    shade.addColorStop(0, 'rgba(0,0,0,0.15)');
    shade.addColorStop(1, 'rgba(0,0,0,0.78)');
    ctx.fillStyle = shade;
    ctx.fillRect(0, 0, 400, 400);
    ctx.fillStyle = `hsl(${hue}, 90%, 65%)`;
    ctx.beginPath();
    ctx.arc(34, 38, 7, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = 'rgba(255,255,255,0.9)';
    ctx.font = '700 22px sans-serif';
    ctx.textBaseline = 'middle';
    ctx.fillText('QUARNEL', 50, 39);
    const words = String(name).toUpperCase().split(/\s+/).filter(Boolean);
    const fit = fitName(ctx, words.length ? words : ['?'], 344);
    ctx.font = `800 ${fit.size}px sans-serif`;
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = '#fff';
    let y = 400 - 70 - (fit.lines.length - 1) * fit.size * 1.02;
    for (const line of fit.lines) { ctx.fillText(line, 28, y); y += fit.size * 1.02; }
    ctx.font = '700 20px sans-serif';
    ctx.fillStyle = 'rgba(255,255,255,0.75)';
    ctx.fillText(phraseOf('genreWord').toUpperCase(), 28, 372);
    try { return canvas.toDataURL('image/jpeg', 0.86); } catch (e) { return ''; }
  }

  // Whoever waits for covers is called once per frame in which covers became ready.
  const waiting = new Set();
  let readyFrame = 0;
  function coversReady() {
    if (readyFrame) return;
    readyFrame = root.requestAnimationFrame(() => {
      readyFrame = 0;
      const calls = [...waiting];
      waiting.clear();
      for (const fn of calls) fn();
    });
  }

  // The cover when drawn; else starts drawing it and answers '' (nothing shown meanwhile).
  // `onReady` must be one named function per caller, so that it is called once.
  function genreCover(name, onReady) {
    const lang = root.VexMoraI18n?.getLocale?.() || 'fr';
    const id = name + '|' + lang;
    const cached = covers.get(id);
    if (typeof cached === 'string') return cached;
    if (onReady) waiting.add(onReady);
    if (!cached) {
      if (covers.size > COVER_LIMIT) covers.clear();
      covers.set(id, photo(screen.coverScene(name)).then((img) => {
        covers.set(id, drawCover(name, img));
        coversReady();
      }));
    }
    return '';
  }

  function coverImg(box, url) {
    const img = make('img', '', { alt: '' });
    img.src = url;
    box.appendChild(img);
  }

  // ---------------------------------------------------------------- header art

  function paintHeroArt(box, scope, list) {
    box.replaceChildren();
    box.className = 'vm-lib-hero-art';
    if (!scope) {
      box.appendChild(make('span', 'vm-lib-wave'));
      return;
    }
    box.style.setProperty('--vm-lib-hue', String(screen.hueOf(scope.name)));
    if (scope.type === 'genre' || scope.type === 'genre-key') {
      const url = genreCover(scope.name, repaintHeader);
      if (url) { coverImg(box, url); return; }
      box.appendChild(make('span', 'vm-lib-wave'));
      return;
    }
    const arts = [];
    for (const t of list.slice(0, 400)) {
      const url = root.VexMoraCoverAddress.safe(t?.artworkUrl);
      if (url && !arts.includes(url)) arts.push(url);
      if (arts.length >= 4) break;
    }
    if (arts.length >= 4) {
      box.classList.add('mosaic');
      for (const url of arts) coverImg(box, url);
    } else if (arts.length) {
      coverImg(box, arts[0]);
    } else {
      box.appendChild(make('span', 'vm-lib-wave'));
    }
  }

  function repaintHeader() {
    const scope = browser.internals.currentScope();
    const art = doc.querySelector('.vm-lib-hero-art');
    if (art && scope) paintHeroArt(art, scope, st.source);
  }

  // ---------------------------------------------------------------- left panel

  function* groupSteps(tab, tracks, saved) {
    const library = L();
    if (tab === 'genres') {
      const groups = yield* screen.groupTracksSteps(tracks, (t) => {
        const key = library.genreKey(t.genre);
        return key ? { key, name: key } : null;
      });
      // One look at the genre index for all groups: each look checks every track's genre.
      const index = library.genreIndex(tracks);
      for (const g of groups) {
        const entry = index.get(library.genreKey(g.key));
        g.name = (entry ? entry.label : library.genreLabel(g.key, tracks)) || g.name;
      }
      return groups;
    }
    if (tab === 'artists') {
      return yield* screen.groupTracksSteps(tracks, (t) => {
        const name = screen.leadArtist(t.artist);
        return name ? { key: screen.plainKey(name), name } : null;
      });
    }
    if (tab === 'folders') return yield* screen.groupTracksSteps(tracks, (t) => screen.folderOf(t.location));
    return saved.map((set, i) => {
      const list = Array.isArray(set?.tracks) ? set.tracks.filter(Boolean) : [];
      const withArt = list.find((t) => String(t.artworkUrl ?? '').trim());
      return { key: String(set?.id ?? 'set-' + i), name: String(set?.name ?? '').trim(), count: list.length, art: withArt ? withArt.artworkUrl : '', first: withArt || list[0], set };
    }).filter((g) => g.count > 0);
  }

  // What a tab's groups are worked out from; the cache holds them while it is the same.
  function navKey(tab) {
    const state = S();
    const saved = Array.isArray(state.saved) ? state.saved : [];
    return { tab, tracks: state.tracks, length: state.tracks.length, saved, savedLength: saved.length };
  }

  function groupsFor(tab) {
    const key = navKey(tab);
    if (!screen.sameMembers(st.navCache, key)) st.navCache = { ...key, groups: L().runSteps(groupSteps(tab, key.tracks, key.saved)) };
    return st.navCache.groups;
  }

  // The shown tab's groups worked out by `run` (a runner of generator steps in
  // slices), for the caller to keep as the panel's cache if the library is unchanged.
  async function navGroups(run) {
    const key = navKey(st.navTab);
    return { ...key, groups: await run(groupSteps(key.tab, key.tracks, key.saved)) };
  }

  function activeKey(tab) {
    if (tab === 'genres') {
      const pill = genrePillScope();
      if (pill && !pill.family) return pill.key;
      return st.scope && st.scope.type === 'genre-key' ? st.scope.key : null;
    }
    const type = { artists: 'artist', folders: 'folder', playlists: 'set' }[tab];
    return st.scope && st.scope.type === type ? st.scope.key : null;
  }

  function pickGroup(tab, group) {
    const active = activeKey(tab) === group.key;
    const pill = byId('genreFilter');
    st.wishMode = false;
    if (tab === 'genres') {
      if (active) {
        if (pill) pill.value = '';
        browser.setScope(null);
        return;
      }
      const option = pill && [...pill.options].find((o) => o.value && !o.value.startsWith('family:') && L().genreKey(o.value) === group.key);
      if (option) { pill.value = option.value; browser.setScope(null); return; }
      if (pill) pill.value = '';
      browser.setScope({ type: 'genre-key', key: group.key, name: group.name });
      return;
    }
    if (active) { browser.setScope(null); return; }
    if (pill) pill.value = '';
    if (tab === 'artists') browser.setScope({ type: 'artist', key: group.key, name: group.name });
    else if (tab === 'folders') browser.setScope({ type: 'folder', key: group.key, name: group.name, path: group.path });
    else {
      const list = group.set.tracks.filter(Boolean);
      const sig = (t) => screen.plainKey(t.artist) + ' — ' + screen.plainKey(t.name);
      browser.setScope({
        type: 'set', key: group.key, name: group.name || phraseOf('quarnelSet'),
        ids: new Set(list.map((t) => String(t.id))), sigs: new Set(list.map(sig)),
      });
    }
  }

  function thumb(tab, group) {
    const box = make('span', 'vm-lib-thumb');
    const name = group.name || phraseOf('quarnelSet');
    box.style.setProperty('--vm-lib-hue', String(screen.hueOf(name)));
    if (tab === 'genres') {
      const url = genreCover(name, renderNav);
      if (url) { coverImg(box, url); return box; }
      letter(box, name);
      return box;
    }
    if (group.art) { coverImg(box, group.art); return box; }
    if (group.first) { lateCover(box, group.first, name); return box; }
    letter(box, name);
    return box;
  }

  function navEntry(tab, group, active, list) {
    const item = make('button', 'vm-lib-group', { type: 'button', 'aria-pressed': active ? 'true' : 'false' });
    list.appendChild(item);
    const text = make('span', 'vm-lib-group-text');
    const name = group.name || phraseOf('quarnelSet');
    const title = data(make('b'), name);
    if (group.path) title.title = group.path;
    const spec = screen.NAV_TABS.find((t) => t.id === tab);
    text.append(title, sayKey(make('small'), spec.lineKey, spec.line, { n: group.count }));
    item.append(thumb(tab, group), text);
    item.addEventListener('click', () => pickGroup(tab, group));
  }

  function drawGroups(from) {
    const tab = st.navTab;
    const groups = groupsFor(tab);
    const active = activeKey(tab);
    for (const group of groups.slice(from, st.navShown)) navEntry(tab, group, group.key === active, nodes.navList);
  }

  function renderNav() {
    if (!nodes.navList) return;
    const tab = st.navTab;
    for (const b of nodes.tabs.querySelectorAll('button')) b.setAttribute('aria-selected', b.getAttribute('data-vm-lib-tab') === tab ? 'true' : 'false');
    nodes.navList.replaceChildren();
    const groups = groupsFor(tab);
    const noScope = !activeKey(tab) && !st.scope && !genrePillScope();
    const all = make('button', 'vm-lib-group vm-lib-group-all', { type: 'button', 'aria-pressed': noScope ? 'true' : 'false' });
    const text = make('span', 'vm-lib-group-text');
    text.append(say(make('b'), 'allMusic'), say(make('small'), 'titles', { n: S().tracks.length }));
    const wave = make('span', 'vm-lib-thumb');
    wave.appendChild(make('span', 'vm-lib-wave'));
    all.append(wave, text);
    all.addEventListener('click', () => {
      const pill = byId('genreFilter');
      if (pill) pill.value = '';
      browser.setScope(null);
    });
    nodes.navList.appendChild(all);
    if (!groups.length) {
      nodes.navList.appendChild(say(make('p', 'vm-lib-nav-empty'), tab === 'playlists' ? 'navEmptySets' : 'navEmpty'));
      return;
    }
    st.navShown = Math.max(PAGE, Math.min(st.navShown, groups.length));
    drawGroups(0);
  }

  function buildNav() {
    const aside = make('aside', 'vm-lib-nav');
    aside.appendChild(say(make('h3', 'vm-lib-side-title'), 'navTitle'));
    nodes.tabs = make('div', 'vm-lib-tabs', { role: 'tablist' });
    for (const tab of screen.NAV_TABS) {
      const b = make('button', 'vm-lib-tab', { type: 'button', role: 'tab', 'data-vm-lib-tab': tab.id });
      sayKey(b, tab.key, tab.label);
      b.addEventListener('click', () => { st.navTab = tab.id; st.navShown = PAGE; nodes.navList.scrollTop = 0; renderNav(); });
      nodes.tabs.appendChild(b);
    }
    nodes.navList = make('div', 'vm-lib-nav-list');
    nodes.navList.addEventListener('scroll', () => {
      const list = nodes.navList;
      const groups = groupsFor(st.navTab);
      if (st.navShown >= groups.length || list.scrollHeight - list.scrollTop - list.clientHeight > 300) return;
      const from = st.navShown;
      st.navShown += PAGE;
      drawGroups(from);
    }, { passive: true });
    aside.append(nodes.tabs, nodes.navList);
    return aside;
  }

  // ---------------------------------------------------------------- right panel

  const DIRECTIONS = [['down', 'dirDown'], ['hold', 'dirHold'], ['rise', 'dirRise']];
  let renderTimer = 0;
  let seedTimer = 0;

  const engine = () => {
    const direction = root.VexMoraLiveDirection;
    return direction && typeof direction.suggestAfter === 'function' ? direction : null;
  };

  function liveState() {
    try { return root.VexMoraLive?.state || null; } catch (e) { return null; }
  }

  function direction() {
    if (st.panelDirection) return st.panelDirection;
    const live = liveState();
    if (live && live.connected && live.direction && typeof live.direction.mode === 'string') return live.direction.mode;
    return 'hold';
  }

  function buildPanel() {
    const aside = make('aside', 'vm-lib-panel');
    aside.hidden = true;
    nodes.panel = aside;
    nodes.panelBg = make('div', 'vm-lib-panel-bg');
    nodes.panelBody = make('div', 'vm-lib-panel-body');
    aside.append(nodes.panelBg, nodes.panelBody);
    return aside;
  }

  function chip(text, className) {
    return data(make('span', 'vm-lib-chip-small' + (className ? ' ' + className : '')), text);
  }

  function drawPanel() {
    const seed = st.panelSeed;
    const aside = nodes.panel;
    if (!aside) return;
    aside.hidden = !seed;
    if (!seed) { nodes.panelBody.replaceChildren(); return; }
    const model = screen.rowModel(seed, fns);
    const art = root.VexMoraLook?.trackArtwork?.(seed) || '';
    nodes.panelBg.style.backgroundImage = art ? `url("${String(art).replace(/["\\]/g, '')}")` : '';
    const body = nodes.panelBody;
    body.replaceChildren();
    body.appendChild(say(make('p', 'vm-lib-eyebrow'), 'panelLabel'));
    const cover = make('div', 'vm-lib-panel-cover', { role: 'button', tabindex: '0' });
    paintCover(cover, seed, model.title);
    const play = () => browser.internals.playFrom(seed);
    cover.addEventListener('click', play);
    cover.addEventListener('keydown', (event) => { if (event.key === 'Enter' || event.key === ' ') { event.preventDefault(); play(); } });
    const title = data(make('h3', 'vm-lib-panel-title'), model.shortTitle);
    title.title = model.title;
    const artist = data(make('p', 'vm-lib-panel-artist'), model.artist);
    const chips = make('div', 'vm-lib-panel-chips');
    if (model.bpm !== null) chips.appendChild(say(make('span', 'vm-lib-chip-small'), 'bpmChip', { bpm: model.bpm }));
    if (model.key) {
      const key = chip(model.key, 'vm-lib-key vm-lib-key-' + model.keyTone);
      if (model.keyColor) key.style.setProperty('--vm-lib-key', model.keyColor);
      chips.appendChild(key);
    }
    const parts = String(model.source.label || '').split('·');
    chips.appendChild(model.local ? say(make('span', 'vm-lib-chip-small'), 'disk') : chip(parts[parts.length - 1].trim() || '–'));
    body.append(cover, title, artist, chips);
    if (!engine()) return;
    body.appendChild(say(make('h4', 'vm-lib-panel-after'), 'panelAfter'));
    const dirs = make('div', 'vm-lib-dirs', { role: 'group' });
    for (const [value, name] of DIRECTIONS) {
      const b = button('vm-lib-dir', name, () => { st.panelDirection = value; st.showAllAfter = false; drawPanel(); request(false); });
      b.setAttribute('aria-pressed', direction() === value ? 'true' : 'false');
      dirs.appendChild(b);
    }
    nodes.suggestions = make('div', 'vm-lib-suggestions', { 'aria-live': 'polite' });
    body.append(dirs, nodes.suggestions);
    if (nodes.rows) showSuggestions(nodes.rows);
    else nodes.suggestions.appendChild(say(make('p', 'vm-lib-muted'), 'searching'));
  }

  function suggestionRow(row, index, rows) {
    const t = row.track;
    const item = make('div', 'vm-lib-suggestion');
    const cover = make('span', 'vm-lib-cover');
    lateCover(cover, t, t.name);
    const text = make('div', 'vm-lib-suggestion-text');
    text.appendChild(data(make('b'), [t.name, t.artist].filter(Boolean).join(' — ')));
    let why = screen.afterWhy(st.panelSeed, t, fns.energy);
    if (!why.length) {
      const model = screen.rowModel(t, fns);
      why = [model.key, model.bpm !== null ? phraseOf('bpmChip', { bpm: model.bpm }) : '', model.source.label].filter(Boolean);
    }
    text.appendChild(data(make('small'), why.join(' · ')));
    const scoreValue = Math.round(Number.isFinite(Number(row.score)) ? Number(row.score) : Number(row.transition) || 0);
    const score = data(make('span', 'vm-lib-score' + (scoreValue < 70 ? ' dim' : '')), scoreValue);
    sayAttr(score, 'title', 'scoreHint');
    const play = make('button', 'vm-lib-play', { type: 'button' });
    play.textContent = '▶';
    sayAttr(play, 'aria-label', 'preview');
    play.addEventListener('click', () => playList(rows.map((r) => r.track).slice(index), 0));
    const add = button('btn small', 'addToSet', () => B()?.appendToSet?.([t]));
    item.append(cover, text, score, play, add);
    if (dragOn() && screen.rowModel(t, fns).drag) item.appendChild(dragHandle(t));
    return item;
  }

  function showSuggestions(rows) {
    const box = nodes.suggestions;
    if (!box) return;
    box.replaceChildren();
    if (!rows.length) { box.appendChild(say(make('p', 'vm-lib-muted'), 'noSuggestion')); return; }
    const shown = st.showAllAfter ? rows : rows.slice(0, 3);
    shown.forEach((row, i) => box.appendChild(suggestionRow(row, i, rows)));
    if (rows.length > 3) {
      box.appendChild(button('btn small vm-lib-more', st.showAllAfter ? 'seeLess' : 'seeMore', () => {
        st.showAllAfter = !st.showAllAfter;
        showSuggestions(rows);
      }));
    }
  }

  // The rekordbox XML index judges genre moves once it is loaded; until then every suggestion is a fallback.
  function genrePolicy() {
    const xml = root.VexMoraRekordboxXml;
    return xml && typeof xml.suggestionStatus === 'function' ? (from, to, direction) => xml.suggestionStatus(from, to, null, direction) : undefined;
  }

  // The walk over the whole library runs in slices when the core can run
  // them; a newer request made meanwhile wins.
  function suggestionsOf(direction_, seed, tracks, options) {
    const slices = B()?.runInSlices;
    if (typeof slices !== 'function' || typeof direction_.suggestAfterSteps !== 'function') return direction_.suggestAfter(seed, tracks, options);
    return slices(direction_.suggestAfterSteps(seed, tracks, options));
  }

  async function compute(token) {
    if (token !== st.panelToken || !st.panelSeed) return;
    const direction_ = engine();
    if (!direction_) return;
    let rows;
    try {
      const live = liveState();
      const connected = !!(live && live.connected);
      rows = (await suggestionsOf(direction_, st.panelSeed, S().tracks, {
        direction: direction(),
        config: connected ? live.direction : undefined,
        transition: B()?.transitionScore,
        fileUnavailable: (track) => direction_.fileUnavailable(fns.nativeStatus(track), track),
        trackSource: fns.trackSource,
        policy: genrePolicy(),
        limit: 10,
      })).rows;
    } catch (e) {
      rows = [];
    }
    if (token !== st.panelToken) return;
    nodes.rows = (Array.isArray(rows) ? rows : []).filter((r) => r && r.track);
    showSuggestions(nodes.rows);
  }

  // Requests from rendering wait for 180 ms of calm; every request runs 30 ms later unless a newer one came.
  function request(fromRender) {
    st.panelToken += 1;
    const token = st.panelToken;
    nodes.rows = null;
    if (nodes.suggestions) nodes.suggestions.replaceChildren(say(make('p', 'vm-lib-muted'), 'searching'));
    clearTimeout(renderTimer);
    const go = () => setTimeout(() => compute(token), 30);
    if (fromRender) renderTimer = setTimeout(go, 180);
    else go();
  }

  function setSeed(track, fromRender) {
    const changed = st.panelSeed !== track;
    st.panelSeed = track || null;
    if (changed) { st.showAllAfter = false; nodes.rows = null; }
    drawPanel();
    if (track && changed) request(!!fromRender);
  }

  function afterRender(list) {
    if (st.panelSeed && !list.includes(st.panelSeed)) { st.panelSeed = null; drawPanel(); }
    clearTimeout(seedTimer);
    if (!st.panelSeed && list.length && !st.wishMode) {
      seedTimer = setTimeout(() => { if (!st.panelSeed && st.list.length && !st.wishMode) setSeed(st.list[0], true); }, 0);
    }
  }

  function artworkUpdated(detail) {
    clearTimeout(nodes.artTimer);
    nodes.changed = (nodes.changed || []).concat(detail && detail.ids ? detail.ids : []);
    nodes.artTimer = setTimeout(() => {
      const ids = new Set(nodes.changed.map(String));
      nodes.changed = [];
      const mine = st.panelSeed && (!ids.size || ids.has(String(st.panelSeed.id)) || (nodes.rows || []).some((r) => ids.has(String(r.track.id))));
      if (mine) drawPanel();
      if (st.navTab !== 'genres') renderNav();
      const scope = browser.internals.currentScope();
      if (scope && scope.type !== 'genre' && scope.type !== 'genre-key') repaintHeader();
    }, 300);
  }

  // ---------------------------------------------------------------- wish view

  let wishCache = null;

  function wishKey() {
    const state = S();
    const list = state.suite && Array.isArray(state.suite.wishlist) ? state.suite.wishlist : [];
    const tracks = state.tracks;
    return { list, length: list.length, tracks, trackCount: tracks.length, stamp: nodes.wishStamp };
  }

  function wish() {
    const key = wishKey();
    if (!screen.sameMembers(wishCache, key)) wishCache = { ...key, model: screen.wishModel(key.list, 0, key.tracks) };
    return wishCache.model;
  }

  // The wish view's model worked out in slices by `run`, kept unless the wish
  // list, the library or a removal changed meanwhile.
  async function warmWish(run) {
    const key = wishKey();
    const model = await run(screen.wishModelSteps(key.list, 0, key.tracks));
    if (screen.sameMembers(key, wishKey())) wishCache = { ...key, model };
  }

  // The outside DJ store's search, while the discovery module provides it.
  function storeSearch(query) {
    const open = B()?.openZoveCompanion;
    return typeof open === 'function' ? () => open(query) : null;
  }

  function renderWish(box) {
    const model = wish();
    const view = make('div', 'vm-lib-wish');
    const head = make('h3');
    head.append(say(make('span'), 'wishTitle'), ' ', data(make('span', 'vm-lib-chip-count'), model.wanted.length));
    view.append(head, button('btn small', 'wishDiscover', () => B()?.navigate?.('discover')));
    for (const entry of model.wanted) {
      const row = make('div', 'vm-lib-wish-row');
      const text = make('div');
      text.appendChild(data(make('b'), entry.name || entry.artist));
      text.appendChild(data(make('small'), [entry.artist, entry.bpm ? phraseOf('bpmChip', { bpm: entry.bpm }) : '', entry.key].filter(Boolean).join(' · ')));
      const search = storeSearch([entry.artist, entry.name].filter(Boolean).join(' '));
      const find = button('btn small', 'wishZove', search);
      find.disabled = !search;
      const remove = button('btn small', 'wishRemove', () => {
        const list = S().suite.wishlist;
        if (list[entry.index]) list[entry.index].wanted = false;
        nodes.wishStamp = (nodes.wishStamp || 0) + 1;
        B()?.save?.();
        B()?.renderLibrary?.();
      });
      row.append(text, find, remove);
      view.appendChild(row);
    }
    view.appendChild(say(make('h3'), 'wishStyles'));
    const styles = make('div', 'vm-lib-wish-styles');
    for (const style of model.styles) {
      const row = make('div', 'vm-lib-wish-row');
      row.appendChild(data(make('b'), style.name));
      const search = storeSearch(style.name);
      const explore = button('btn small', 'wishExplore', search);
      explore.disabled = !search;
      row.appendChild(explore);
      styles.appendChild(row);
    }
    view.appendChild(styles);
    box.replaceChildren(view);
    say(st.nodes.footer, 'wishFooter', { n: model.count });
  }

  screen.panels = {
    buildNav, buildPanel, renderNav, afterRender, setSeed, paintHeroArt, artworkUpdated, renderWish,
    wishCount: () => wish().count,
    navGroups, warmWish, repaintLateCovers,
    closePanel: () => { st.panelSeed = null; drawPanel(); },
    refresh: () => drawPanel(),
    genreCover,
  };
})(typeof window !== 'undefined' ? window : globalThis);
