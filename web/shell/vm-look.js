/* The main window's frame: top menu bar, task indicator, left rail, header band,
   backdrop, shortcuts and two small dialogs. The model half (tables and pure
   functions) runs without a page; the browser half mounts once the core exists. */
(function (root) {
  'use strict';
  if (root.VexMoraLook) return;

  const freeze = root.VexMoraFreeze.deep;

  // ---------------------------------------------------------------- model half

  const REPLACED = freeze([
    { name: 'manual-legacy', file: 'vexmora-manual-r1461_6.js', what: 'older manual presenter' },
    { name: 'library-screen', file: 'vm-library-screen.js', what: 'core rendering of library rows' },
    { name: 'library-legacy-pages', file: 'index.html', what: 'import, quality, advisor, zove and analysis pages' },
    { name: 'create-set-screen', file: 'vm-create-set.js', what: 'older step bar, guide and wizard' },
    { name: 'create-set-legacy-pages', file: 'index.html', what: 'set and saved pages' },
    { name: 'live-stage-page', file: 'index.html', what: 'stage page' },
    { name: 'home-screen', file: 'vm-home.js', what: 'older home pieces' },
  ]);

  const PAGE_MODULE = freeze({
    home: 'home',
    import: 'library', library: 'library', quality: 'library', analysis41: 'library', discover: 'library', zove: 'library', insights: 'library',
    generator: 'generator', set: 'generator', saved: 'generator', prep: 'generator', advisor: 'generator', harmonic: 'generator', lab: 'generator',
    live: 'live', stage: 'live',
    settings41: 'settings', settings: 'settings', diag: 'settings', manual: 'settings',
  });

  const MODULE_HERO = freeze({ home: 'dashboard', library: 'library', generator: 'generator', live: 'live', settings: 'settings' });
  const PAGE_HERO = freeze({ analysis41: 'analysis', insights: 'analysis' });
  const HERO_FILES = freeze({
    dashboard: 'vexmora-r1457_5-hero-bg.svg',
    library: 'vexmora-r1457_6-library-scene.svg',
    generator: 'vexmora-r1457_5-festival-bg.svg',
    live: 'vexmora-r1457_6-live-scene.svg',
    settings: 'vexmora-r1457_6-settings-scene.svg',
    companion: 'vexmora-r1457_6-companion-scene.svg',
    analysis: 'vexmora-r1457_6-analysis-scene.svg',
  });
  const DEFAULT_BACKGROUND = HERO_FILES.dashboard;
  const LIVE_IDLE_BACKGROUND = 'vexmora-r1457_5-festival-bg.svg';

  const entry = (id, key, label, route, view, newIn) => {
    const e = { id, key, label, route };
    if (view) e.view = view;
    if (newIn !== undefined) e.newIn = newIn;
    return e;
  };
  const HOME_ENTRY = entry('home', 'look.nav.home', 'Accueil', 'home');
  const SOURCES_ENTRY = freeze(entry('sources', 'look.nav.sources', 'Mes sources', 'settings41', 'sources', ''));
  const LIBRARY_ENTRY = entry('library', 'look.nav.library', 'Bibliothèque', 'library');
  const SORT_ENTRY = freeze(entry('sort', 'look.nav.sort', 'Rangement', 'settings41', 'rangement', ''));
  const GENERATOR_ENTRY = entry('generator', 'look.nav.generator', 'Créer un set', 'generator', 'new');
  const SAVED_ENTRY = entry('saved', 'look.nav.saved', 'Mes sets', 'generator', 'sets');
  const LIVE_ENTRY = entry('live', 'look.nav.live', 'LIVE', 'live');
  const SETTINGS_ENTRY = freeze(entry('settings', 'look.nav.settings', 'Réglages', 'settings41'));
  const MENU = freeze([HOME_ENTRY, LIBRARY_ENTRY, GENERATOR_ENTRY, SAVED_ENTRY, LIVE_ENTRY]);
  const RAIL_ORDER = freeze(['home', 'sources', 'library', 'sort', 'generator', 'saved', 'live']);
  const SUBMENU = freeze({ library: [{ key: 'look.sub.tracks', label: 'Titres', route: 'library' }] });
  const NEW_SEEN_KEY = 'quarnel:nav-new-seen';
  const COMPACT_KEY = 'vexmora:look:compact';
  const ENTRIES = freeze(Object.fromEntries([...MENU, SOURCES_ENTRY, SORT_ENTRY, SETTINGS_ENTRY].map((e) => [e.id, e])));

  // What a menu item waits for while the screen that does its work is not there:
  // the control it needs (`needs`, an element id) and the reason shown meanwhile.
  const LIBRARY_PENDING = { needs: 'search', key: 'look.cmd.pendingLibrary', label: 'Arrive avec la liste des titres de la bibliothèque' };
  const PLAYER_PENDING = { needs: 'vmPlayerToggle', key: 'look.cmd.pendingPlayer', label: 'Arrive avec le lecteur d’écoute' };
  const TOP_MENU = freeze([
    {
      id: 'edit', key: 'look.menu.edit', label: 'Édition',
      items: [
        { key: 'look.cmd.selectFiltered', label: 'Sélectionner les résultats filtrés', command: 'selectFilteredTracks', route: 'library', pending: LIBRARY_PENDING },
        { key: 'look.cmd.clearSelection', label: 'Effacer la sélection', command: 'clearTrackSelection', route: 'library', pending: LIBRARY_PENDING },
        { key: 'look.cmd.undoDelete', label: 'Annuler la dernière suppression', command: 'undoLibraryDelete', route: 'library', pending: LIBRARY_PENDING },
        { key: 'look.cmd.search', label: 'Rechercher dans la bibliothèque', action: 'search', keys: 'Ctrl + K', pending: LIBRARY_PENDING },
      ],
    },
    {
      id: 'view', key: 'look.menu.view', label: 'Affichage',
      items: [{ key: 'look.cmd.player', label: 'Afficher ou masquer le lecteur', command: 'vmPlayerToggle', pending: PLAYER_PENDING }],
    },
  ]);

  const SHORTCUTS = freeze([
    { keys: '/', key: 'look.shortcut.search', label: 'Ouvrir la Bibliothèque et chercher' },
    { keys: 'Ctrl + K', key: 'look.shortcut.search', label: 'Ouvrir la Bibliothèque et chercher' },
    { keys: 'F10', key: 'look.shortcut.menu', label: 'Ouvrir le menu du haut' },
    { keys: 'F', key: 'micro.help.shortcutLive', label: 'Plein écran dans LIVE' },
    { keys: 'F11', key: 'look.shortcut.fullscreen', label: 'Mettre Quarnel en plein écran (ou en sortir)' },
    { keys: 'Échap', key: 'look.shortcut.close', label: 'Fermer le menu ou la fenêtre ouverte' },
  ]);

  // 24 x 24 stroke outlines (path data).
  const ICONS = freeze({
    home: ['M3 11l9-7 9 7', 'M5 10v10h5v-6h4v6h5V10'],
    library: ['M4 6h10', 'M4 11h10', 'M4 16h6', 'M17 18V5l4 1', 'M17 18a2 2 0 1 1-4 0a2 2 0 0 1 4 0'],
    generator: ['M2 12h4l2-6 4 13 3-9 2 2h5'],
    live: ['M12 11a1.5 1.5 0 1 1 0 2a1.5 1.5 0 0 1 0-2', 'M7.5 7.5a6.4 6.4 0 0 0 0 9', 'M16.5 7.5a6.4 6.4 0 0 1 0 9', 'M4.6 4.6a10.5 10.5 0 0 0 0 14.8', 'M19.4 4.6a10.5 10.5 0 0 1 0 14.8'],
    settings: ['M12 9a3 3 0 1 1 0 6a3 3 0 0 1 0-6', 'M12 2v4', 'M12 18v4', 'M2 12h4', 'M18 12h4', 'M4.9 4.9l2.8 2.8', 'M16.3 16.3l2.8 2.8', 'M4.9 19.1l2.8-2.8', 'M16.3 7.7l2.8-2.8'],
    saved: ['M3 6h6l2 2h10v11H3z'],
    sources: ['M9 2v5', 'M15 2v5', 'M6 7h12v4a6 6 0 0 1-12 0z', 'M12 17v5'],
    sort: ['M3 6h6l2 2h10v11H3z', 'M8 13h8'],
    brand: ['M3 18V7l4.5 7L12 7l4.5 7L21 7v11'],
    compact: ['M4 5v14', 'M15 7l-5 5 5 5', 'M10 12h10'],
  });

  const moduleFor = (page) => (Object.prototype.hasOwnProperty.call(PAGE_MODULE, page) ? PAGE_MODULE[page] : 'home');
  const heroFor = (page) => {
    if (Object.prototype.hasOwnProperty.call(PAGE_HERO, page)) return PAGE_HERO[page];
    return MODULE_HERO[moduleFor(page)] || 'dashboard';
  };
  const heroFile = (page) => HERO_FILES[heroFor(page)];

  const safeArtwork = root.VexMoraCoverAddress.safe;

  // `later`: a drawn cover not ready yet is drawn in later tasks (the ready event follows).
  function trackArtwork(track, later = false) {
    if (!track) return '';
    const generic = root.VexMoraGenericCover;
    const own = safeArtwork(track.artworkUrl);
    let isLogo = false;
    if (generic && typeof generic.isLogo === 'function') {
      try { isLogo = !!generic.isLogo(track); } catch (e) { isLogo = false; }
    }
    if (own && !isLogo) return own;
    const drawn = generic && (later && typeof generic.forTrackLater === 'function' ? generic.forTrackLater : generic.forTrack);
    if (typeof drawn === 'function') {
      try { return safeArtwork(drawn(track)); } catch (e) { return ''; }
    }
    return '';
  }

  const showNew = (item, seen) => !!(item && item.newIn) && (seen || {})[item.id] !== item.newIn;

  function railModel(page, view) {
    const shownView = view || null;
    let module = moduleFor(page);
    if (module === 'generator' && shownView === 'sets') module = 'saved';
    else if (module === 'settings' && shownView === 'sources') module = 'sources';
    else if (module === 'settings' && shownView === 'rangement') module = 'sort';
    const build = (e) => {
      const active = e.id === module;
      const items = active ? (SUBMENU[e.id] || []).map((sub) => ({
        ...sub,
        active: sub.route === page && (!sub.view || !shownView || sub.view === shownView),
      })) : [];
      return { id: e.id, key: e.key, label: e.label, route: e.route, view: e.view || null, active, items };
    };
    return {
      module, page, view: shownView,
      primary: MENU.map(build), sort: build(SORT_ENTRY), sources: build(SOURCES_ENTRY), settings: build(SETTINGS_ENTRY),
    };
  }

  function taskSummary(tasks) {
    const list = (Array.isArray(tasks) ? tasks : []).filter(Boolean);
    if (!list.length) return { count: 0, task: null, percent: null, state: 'idle', canStop: false };
    const task = list[list.length - 1];
    const raw = task.percent;
    const percent = typeof raw === 'number' && Number.isFinite(raw) ? Math.min(100, Math.max(0, Math.round(raw))) : null;
    const state = task.stopRequested ? 'stopping' : (task.state || task.phase || 'running');
    return { count: list.length, task, percent, state, canStop: !!task.canStop && !task.stopRequested };
  }

  function backgroundFor(track, page) {
    const url = trackArtwork(track, true);
    if (track && url) {
      const hasId = track.id !== undefined && track.id !== null && track.id !== '';
      const id = hasId ? track.id : `${track.artist || ''}|${track.name || track.title || ''}`;
      return { kind: 'artwork', url, id: `track:${id}` };
    }
    if (moduleFor(page) === 'live') return { kind: 'default', url: LIVE_IDLE_BACKGROUND, id: 'default:live' };
    return { kind: 'default', url: DEFAULT_BACKGROUND, id: 'default' };
  }

  function liveTrackFor(liveState, tracks) {
    const current = liveState && liveState.connected ? liveState.current : null;
    if (!current || current.inactive || current.matchedId === undefined || current.matchedId === null || current.matchedId === '') return null;
    const wanted = String(current.matchedId);
    return (Array.isArray(tracks) ? tracks : []).find((t) => t && String(t.id) === wanted) || null;
  }

  // A notice lasts its asked duration held to 1..6 s; 2.3 s when none is given.
  const noticeDuration = (duration) => (typeof duration === 'number' && Number.isFinite(duration)
    ? Math.min(6000, Math.max(1000, duration)) : 2300);

  // The menu panel opens 4 px under its trigger, its left edge on the trigger's
  // but never closer than 8 px to either window edge.
  const menuPlacement = (trigger, panelWidth, windowWidth) => ({
    top: trigger.bottom + 4,
    left: Math.max(8, Math.min(trigger.left, windowWidth - panelWidth - 8)),
  });

  const look = {
    version: 1,
    enabled: true,
    mounted: false,
    REPLACED,
    replaces(name) { return look.enabled !== false && REPLACED.some((r) => r.name === name); },
    PAGE_MODULE, MODULE_HERO, PAGE_HERO, HERO_FILES, DEFAULT_BACKGROUND, LIVE_IDLE_BACKGROUND,
    MENU, RAIL_ORDER, SETTINGS_ENTRY, SOURCES_ENTRY, SORT_ENTRY, SUBMENU, NEW_SEEN_KEY, showNew,
    TOP_MENU, SHORTCUTS, ICONS,
    moduleFor, heroFor, heroFile, trackArtwork, railModel, taskSummary, backgroundFor, liveTrackFor,
    noticeDuration, menuPlacement,
    browser: null,
  };
  root.VexMoraLook = look;

  if (typeof root.document === 'undefined' || !root.document) return;
  const hostWindow = root.__QUARNEL__ && root.__QUARNEL__.window;
  if (hostWindow && hostWindow.label && hostWindow.label !== 'main') return;

  // -------------------------------------------------------------- browser half

  const win = root;
  const doc = root.document;
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const st = {
    mounted: false, nodes: {}, menu: null, trigger: null, bgFront: 0, bgId: '', notice: null, noticeTimer: 0,
    taskKey: '', sync: 0, compact: false, fullscreen: false, theme: '', bridge: null, i18n: null,
  };

  const i18n = () => win.VexMoraI18n || null;
  function label(key, fallback, params) {
    const I = i18n();
    if (I && typeof I.t === 'function') {
      try {
        const value = I.t(key, params);
        if (value && value !== key && value !== 'Text unavailable') return value;
      } catch (e) { /* the French text below stands in */ }
    }
    return params ? fallback.replace(/\{(\w+)\}/g, (m, name) => (params[name] ?? '')) : fallback;
  }
  function keyText(el, key, fallback) {
    const I = i18n();
    if (I && typeof I.keyText === 'function') {
      try { I.keyText(el, key); return el; } catch (e) { /* plain text below */ }
    }
    el.textContent = fallback;
    return el;
  }
  function keyAttr(el, name, key, fallback) {
    const I = i18n();
    if (I && typeof I.keyAttr === 'function') {
      try { I.keyAttr(el, name, key); return; } catch (e) { /* plain attribute below */ }
    }
    el.setAttribute(name, fallback);
  }

  function make(tag, cls, attrs) {
    const el = doc.createElement(tag);
    if (cls) el.className = cls;
    for (const [k, v] of Object.entries(attrs || {})) el.setAttribute(k, v);
    return el;
  }
  function button(cls, attrs) {
    const el = make('button', cls, { type: 'button', 'data-vm-safe-managed': '1', ...attrs });
    return el;
  }
  function icon(name) {
    const svg = doc.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    svg.setAttribute('class', 'vm-look-icon');
    for (const d of ICONS[name] || []) {
      const path = doc.createElementNS(SVG_NS, 'path');
      path.setAttribute('d', d);
      svg.appendChild(path);
    }
    return svg;
  }

  const activePage = () => {
    const active = doc.querySelector('.wrap > .section.active');
    return (active && active.id) || 'home';
  };
  function activeView(page) {
    if (page === 'settings41') return doc.getElementById('settings41')?.getAttribute('data-vm-ux-view') || null;
    if (page === 'generator') {
      const generator = doc.getElementById('generator');
      const saved = generator?.getAttribute('data-vm-gen-tab') === 'saved' || generator?.getAttribute('data-vm-ux-view') === 'sets';
      return saved ? 'sets' : null;
    }
    return null;
  }

  function readStorage(key) {
    try { return win.localStorage.getItem(key); } catch (e) { return null; }
  }
  function writeStorage(key, value) {
    try { win.localStorage.setItem(key, value); } catch (e) { /* a display preference only */ }
  }
  function seenMap() {
    try {
      const value = JSON.parse(readStorage(NEW_SEEN_KEY) || '{}');
      return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
    } catch (e) { return {}; }
  }

  // ---- navigation

  function closeHelp() {
    try { win.VexMoraHelp21?.close?.(); } catch (e) { /* the help menu is optional */ }
  }
  function navigate(route, view) {
    closeMenu(false);
    closeHelp();
    const shownView = route === 'settings41' && !view ? 'overview' : view;
    const product = win.VexMoraProductUX;
    if (product && typeof product.navigate === 'function') product.navigate(route, shownView);
    else if (st.bridge && typeof st.bridge.navigate === 'function') st.bridge.navigate(route);
    else if (win.VexMoraBridge && typeof win.VexMoraBridge.navigate === 'function') win.VexMoraBridge.navigate(route);
    scheduleSync();
  }

  function searchAction() {
    navigate('library');
    const field = doc.getElementById('search');
    if (field) {
      field.focus();
      if (typeof field.select === 'function') field.select();
    }
  }

  // ---- repaint

  function scheduleSync() {
    if (!st.mounted || st.sync) return;
    st.sync = win.requestAnimationFrame(() => {
      st.sync = 0;
      repaint();
    });
  }

  function repaint() {
    if (!st.mounted) return;
    const page = activePage();
    const model = railModel(page, activeView(page));
    const body = doc.body;
    body.setAttribute('data-vm-look-module', model.module);
    body.setAttribute('data-vm-look-page', page);
    const entries = [...model.primary, model.sort, model.sources, model.settings];
    const themeEntry = entries.find((e) => e.active);
    const theme = themeEntry ? themeEntry.id : 'home';
    if (theme !== st.theme) {
      st.theme = theme;
      body.setAttribute('data-vm-look-theme', theme);
      if (st.nodes.heroIcon) st.nodes.heroIcon.replaceChildren(icon(theme));
    }
    for (const e of entries) {
      const btn = st.nodes.entries?.[e.id];
      if (!btn) continue;
      btn.classList.toggle('active', e.active);
      if (e.active) btn.setAttribute('aria-current', 'page');
      else btn.removeAttribute('aria-current');
      renderSub(st.nodes.subs[e.id], e.items);
    }
    const hero = st.nodes.hero;
    const heroName = heroFor(page);
    if (hero && hero.getAttribute('data-vm-look-hero') !== heroName) hero.setAttribute('data-vm-look-hero', heroName);
    refreshBackground();
    paintVersion();
  }

  function renderSub(holder, items) {
    if (!holder) return;
    const signature = items.map((i) => `${i.route}/${i.view || ''}`).join(',');
    if (holder.getAttribute('data-signature') !== signature) {
      holder.setAttribute('data-signature', signature);
      holder.replaceChildren(...items.map((item) => {
        const b = button('vm-look-sub-item', { 'data-vm-look-route': item.route, 'data-vm-look-view': item.view || '' });
        keyText(b, item.key, item.label);
        b.addEventListener('click', () => navigate(item.route, item.view));
        return b;
      }));
    }
    items.forEach((item, i) => {
      const b = holder.children[i];
      if (!b) return;
      b.classList.toggle('active', !!item.active);
      if (item.active) b.setAttribute('aria-current', 'page');
      else b.removeAttribute('aria-current');
    });
    holder.hidden = items.length === 0;
  }

  function paintVersion() {
    const node = st.nodes.version;
    if (node) {
      let version = '';
      try { version = win.VexMoraVersion?.value?.() || ''; } catch (e) { version = ''; }
      node.textContent = version ? `QUARNEL · ${version}` : 'QUARNEL';
    }
    try { win.VexMoraVersion?.paint?.(); } catch (e) { /* the version marks are optional */ }
  }

  // ---- background

  function currentTrack(page) {
    if (moduleFor(page) === 'live') {
      try {
        const live = win.VexMoraLive;
        if (live && typeof live.state === 'function') {
          const found = liveTrackFor(live.state(), st.bridge?.state?.tracks);
          if (found) return found;
        }
      } catch (e) { /* no deck track */ }
    }
    try { return st.bridge?.currentPlayback?.() || null; } catch (e) { return null; }
  }

  // The backdrop shows a 96-px copy, blurred and toned while it is drawn: the
  // page then never blurs a window-sized layer. `done` (address, blurred).
  function smallCopy(url, done) {
    const image = new win.Image();
    const crossOrigin = /^https?:/i.test(url);
    let retried = false;
    image.onload = () => {
      try {
        const canvas = doc.createElement('canvas');
        canvas.width = 96;
        canvas.height = 96;
        const ctx = canvas.getContext('2d');
        const w = image.naturalWidth || 96;
        const h = image.naturalHeight || 96;
        const scale = Math.max(96 / w, 96 / h);
        ctx.filter = 'blur(2.5px) saturate(1.25) brightness(0.52)';
        ctx.drawImage(image, (96 - w * scale) / 2, (96 - h * scale) / 2, w * scale, h * scale);
        done(canvas.toDataURL('image/jpeg', 0.7), true);
      } catch (e) {
        done(url, false);
      }
    };
    image.onerror = () => {
      if (crossOrigin && !retried) {
        retried = true;
        const plain = new win.Image();
        plain.onload = plain.onerror = () => done(url, false);
        plain.src = url;
        return;
      }
      done(url, false);
    };
    if (crossOrigin) image.crossOrigin = 'anonymous';
    image.src = url;
  }

  function refreshBackground() {
    if (!st.mounted || !st.nodes.layers) return;
    const page = activePage();
    const choice = backgroundFor(currentTrack(page), page);
    if (choice.id === st.bgId) return;
    st.bgId = choice.id;
    smallCopy(choice.url, (url, blurred) => {
      if (st.bgId !== choice.id) return;
      const back = st.nodes.layers[1 - st.bgFront];
      const front = st.nodes.layers[st.bgFront];
      back.style.backgroundImage = `url("${url.replace(/"/g, '%22')}")`;
      back.classList.toggle('vm-look-raw', !blurred);
      back.classList.add('vm-look-front');
      front.classList.remove('vm-look-front');
      st.bgFront = 1 - st.bgFront;
      doc.body.setAttribute('data-vm-look-background', choice.kind);
    });
  }

  // ---- menus

  function itemButton(item) {
    return item.command ? doc.getElementById(item.command) : null;
  }
  function itemDisabled(item) {
    if (!item.command) return false;
    const target = itemButton(item);
    return target ? !!target.disabled : !item.route;
  }
  // The item's screen is not built yet: the item stays in the menu, marked, with its reason.
  function itemPending(item) {
    return !!item.pending && !itemButton(item) && !doc.getElementById(item.pending.needs);
  }
  function markPending(b, item) {
    b.setAttribute('aria-disabled', 'true');
    b.classList.add('vm-look-pending');
    // The menu is built at each opening, so the reason is in the language shown.
    b.setAttribute('data-vm-single-tip', label(item.pending.key, item.pending.label));
  }

  function openMenu(trigger, focusFirst = true) {
    closeMenu(false);
    const menu = TOP_MENU.find((m) => m.id === trigger.getAttribute('data-vm-look-menu'));
    if (!menu) return;
    const panel = make('div', 'vm-look-menu', { id: 'vmLookMenu', role: 'menu', 'aria-labelledby': trigger.id });
    for (const item of menu.items) {
      const b = button('vm-look-menu-item', {
        role: 'menuitem',
        'data-vm-look-command': item.command || item.action || item.route || item.key,
      });
      const text = make('span', 'vm-look-menu-label');
      if (item.action === 'toggleRail') {
        if (st.compact) keyText(text, 'look.nav.expand', 'Agrandir le menu');
        else keyText(text, 'look.nav.compact', 'Réduire le menu');
      } else {
        keyText(text, item.key, item.label);
      }
      b.appendChild(text);
      if (item.keys) {
        const cap = make('kbd', 'vm-look-keycap');
        cap.textContent = item.keys;
        b.appendChild(cap);
      }
      if (itemPending(item)) {
        markPending(b, item);
      } else if (itemDisabled(item)) {
        b.disabled = true;
        b.setAttribute('aria-disabled', 'true');
      }
      b.addEventListener('click', () => runItem(item));
      panel.appendChild(b);
    }
    doc.body.appendChild(panel);
    const place = menuPlacement(trigger.getBoundingClientRect(), panel.offsetWidth, win.innerWidth);
    panel.style.top = `${place.top}px`;
    panel.style.left = `${place.left}px`;
    st.menu = panel;
    st.trigger = trigger;
    trigger.setAttribute('aria-expanded', 'true');
    trigger.classList.add('open');
    if (focusFirst) enabledItems()[0]?.focus();
  }

  function closeMenu(refocus) {
    const trigger = st.trigger;
    if (st.menu) st.menu.remove();
    st.menu = null;
    st.trigger = null;
    if (trigger) {
      trigger.setAttribute('aria-expanded', 'false');
      trigger.classList.remove('open');
      if (refocus) trigger.focus();
    }
  }

  const enabledItems = () => (st.menu ? [...st.menu.querySelectorAll('[role="menuitem"]')].filter((b) => !b.disabled) : []);
  const triggers = () => [...(st.nodes.menubar?.querySelectorAll('[data-vm-look-menu]') || [])];

  function clickWhenReady(item) {
    const target = itemButton(item);
    if (target && !target.disabled) target.click();
  }

  function runItem(item) {
    closeMenu(false);
    if (itemPending(item)) {
      showNotice({ text: label(item.pending.key, item.pending.label) });
      return undefined;
    }
    if (item.action === 'search') return searchAction();
    if (item.action === 'toggleRail') return toggleRail();
    if (item.action === 'shortcuts') return openShortcuts();
    if (item.action === 'about') return openAbout();
    if (item.command) {
      if (item.route && activePage() !== item.route) {
        navigate(item.route);
        win.requestAnimationFrame(() => win.requestAnimationFrame(() => clickWhenReady(item)));
      } else {
        clickWhenReady(item);
      }
      return undefined;
    }
    if (item.route) navigate(item.route);
    return undefined;
  }

  function moveAmong(list, current, step) {
    if (!list.length) return null;
    const at = list.indexOf(current);
    return list[(at + step + list.length) % list.length];
  }

  // ---- keyboard

  function inField(target) {
    if (!target || target.nodeType !== 1) return false;
    return !!target.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]') || !!target.isContentEditable;
  }
  const dialogOpen = () => !!doc.querySelector('dialog[open], [role="dialog"][aria-modal="true"]:not([hidden])');

  function onKeydown(event) {
    const key = event.key;
    const target = event.target;
    if (key === 'F10' && !event.shiftKey && !event.ctrlKey && !event.altKey) {
      const first = triggers()[0];
      if (first) {
        event.preventDefault();
        first.focus();
      }
      return;
    }
    if (key === 'Escape' && st.menu) {
      event.preventDefault();
      closeMenu(true);
      return;
    }
    if (key === 'F11' && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (key === 'k' || key === 'K')) {
      event.preventDefault();
      searchAction();
      return;
    }
    if ((key === 'f' || key === 'F') && !event.ctrlKey && !event.metaKey && !event.altKey
        && !inField(target) && activePage() === 'live' && !dialogOpen()) {
      const liveButton = doc.getElementById('vmLiveFullscreen');
      if (liveButton) {
        event.preventDefault();
        liveButton.click();
      }
      return;
    }
    if (st.menu && st.menu.contains(target)) {
      const items = enabledItems();
      let next = null;
      if (key === 'ArrowDown') next = moveAmong(items, target, 1);
      else if (key === 'ArrowUp') next = moveAmong(items, target, -1);
      else if (key === 'Home') next = items[0];
      else if (key === 'End') next = items[items.length - 1];
      else if (key === 'ArrowRight' || key === 'ArrowLeft') {
        const other = moveAmong(triggers(), st.trigger, key === 'ArrowRight' ? 1 : -1);
        if (other) {
          event.preventDefault();
          other.focus();
          openMenu(other);
        }
        return;
      }
      if (next) {
        event.preventDefault();
        next.focus();
      }
      return;
    }
    const list = triggers();
    if (list.includes(target)) {
      if (key === 'ArrowRight' || key === 'ArrowLeft') {
        event.preventDefault();
        const other = moveAmong(list, target, key === 'ArrowRight' ? 1 : -1);
        const wasOpen = !!st.menu;
        other.focus();
        if (wasOpen) openMenu(other);
      } else if (key === 'ArrowDown' || key === 'Enter' || key === ' ') {
        event.preventDefault();
        openMenu(target);
      }
    }
  }

  // ---- full screen

  function paintFullscreen() {
    const b = st.nodes.fullscreen;
    if (!b) return;
    const on = st.fullscreen;
    const text = on ? label('look.top.exitFullscreen', '⛶ Quitter le plein écran') : label('look.top.fullscreen', '⛶ Plein écran');
    b.textContent = text;
    b.title = `${text.replace(/^[^\p{L}]+/u, '')} (F11)`;
    b.setAttribute('aria-pressed', on ? 'true' : 'false');
    b.classList.toggle('active', on);
  }

  function toggleDocumentFullscreen() {
    try {
      if (doc.fullscreenElement) doc.exitFullscreen?.();
      else doc.documentElement.requestFullscreen?.();
    } catch (e) { /* refused by the page */ }
  }

  async function toggleFullscreen() {
    const hostWin = win.__QUARNEL__?.window;
    if (hostWin && typeof hostWin.isFullscreen === 'function' && typeof hostWin.setFullscreen === 'function') {
      try {
        const next = !(await hostWin.isFullscreen());
        await hostWin.setFullscreen(next);
        st.fullscreen = next;
        paintFullscreen();
        return;
      } catch (e) { /* the document's full screen below */ }
    }
    toggleDocumentFullscreen();
  }

  // ---- tasks and notices

  function renderTasks() {
    const n = st.nodes.task;
    if (!n) return;
    const feedback = win.VexMoraFeedback;
    let tasks = [];
    try { tasks = feedback && typeof feedback.tasks === 'function' ? feedback.tasks() : []; } catch (e) { tasks = []; }
    const summary = taskSummary(tasks);
    const box = n.box;
    if (summary.count) {
      const task = summary.task;
      st.taskKey = task.key;
      box.hidden = false;
      box.classList.remove('vm-notice', 'vm-bad');
      box.setAttribute('data-state', summary.state);
      let title = task.title || label('look.task.running', 'Tâche en cours');
      try { if (typeof feedback.display === 'function') title = feedback.display(title); } catch (e) { /* shown as written */ }
      n.text.textContent = summary.count > 1
        ? `${title} · ${label('look.task.more', '{n} tâches en cours', { n: summary.count })}` : String(title);
      n.percent.textContent = summary.percent === null ? '' : `${summary.percent}%`;
      n.stop.hidden = !summary.task.canStop;
      n.stop.disabled = summary.state === 'stopping';
      n.spinner.hidden = false;
      return;
    }
    st.taskKey = '';
    if (st.notice) {
      box.hidden = false;
      box.setAttribute('data-state', 'notice');
      box.classList.add('vm-notice');
      box.classList.toggle('vm-bad', !!st.notice.bad);
      n.text.textContent = st.notice.text;
      n.percent.textContent = '';
      n.stop.hidden = true;
      n.spinner.hidden = true;
      return;
    }
    box.hidden = true;
    box.classList.remove('vm-notice', 'vm-bad');
    box.removeAttribute('data-state');
  }

  const noticeText = (text) => (i18n()?.message ? i18n().message(text) : text);

  function showNotice(detail) {
    const d = detail || {};
    const text = d.text === undefined || d.text === null ? '' : String(d.text);
    if (!text) return;
    win.clearTimeout(st.noticeTimer);
    st.notice = { source: text, text: noticeText(text), bad: !!d.bad };
    st.noticeTimer = win.setTimeout(() => {
      st.notice = null;
      renderTasks();
    }, noticeDuration(d.duration));
    renderTasks();
  }

  function stopTask() {
    try { win.VexMoraFeedback?.stop?.(st.taskKey); } catch (e) { /* the task may have ended */ }
  }

  // ---- narrow rail and NEW tags

  function applyCompact() {
    doc.body.classList.toggle('vm-look-compact', st.compact);
    const toggle = st.nodes.compact;
    if (!toggle) return;
    const text = st.compact ? label('look.nav.expand', 'Agrandir le menu') : label('look.nav.compact', 'Réduire le menu');
    toggle.setAttribute('aria-label', text);
    toggle.title = text;
    toggle.setAttribute('aria-expanded', st.compact ? 'false' : 'true');
  }
  function toggleRail() {
    st.compact = !st.compact;
    writeStorage(COMPACT_KEY, st.compact ? '1' : '0');
    applyCompact();
  }

  function markSeen(item, btn) {
    if (!item.newIn) return;
    const seen = seenMap();
    if (seen[item.id] === item.newIn) return;
    seen[item.id] = item.newIn;
    writeStorage(NEW_SEEN_KEY, JSON.stringify(seen));
    btn.querySelector('.vm-look-new')?.remove();
  }

  // ---- dialogs

  function openDialog(titleKey, titleText, fill) {
    const dialog = make('dialog', 'vm-look-dialog', { 'aria-labelledby': 'vmLookDialogTitle' });
    const heading = make('h2', 'vm-look-dialog-title', { id: 'vmLookDialogTitle' });
    keyText(heading, titleKey, titleText);
    dialog.appendChild(heading);
    fill(dialog);
    const close = button('btn vm-look-dialog-close');
    keyText(close, 'action.close', 'Fermer');
    const finish = () => {
      if (dialog.open) dialog.close();
      dialog.remove();
    };
    close.addEventListener('click', finish);
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      finish();
    });
    dialog.addEventListener('click', (event) => { if (event.target === dialog) finish(); });
    dialog.appendChild(close);
    doc.body.appendChild(dialog);
    if (typeof dialog.showModal === 'function') dialog.showModal();
    else dialog.setAttribute('open', '');
    close.focus();
    return dialog;
  }

  function openShortcuts() {
    return openDialog('look.cmd.shortcuts', 'Raccourcis clavier', (dialog) => {
      const list = make('dl', 'vm-look-shortcuts');
      for (const s of SHORTCUTS) {
        const dt = make('dt');
        const cap = make('kbd', 'vm-look-keycap');
        cap.textContent = s.keys;
        dt.appendChild(cap);
        const dd = make('dd');
        keyText(dd, s.key, s.label);
        list.append(dt, dd);
      }
      dialog.appendChild(list);
    });
  }

  function openAbout() {
    return openDialog('look.cmd.about', 'À propos de Quarnel', (dialog) => {
      let version = '';
      try { version = win.VexMoraVersion?.value?.() || ''; } catch (e) { version = ''; }
      const name = make('p', 'vm-look-about-name');
      name.textContent = version ? `Quarnel · ${version}` : 'Quarnel';
      const covers = make('p', 'vm-look-about-covers');
      keyText(covers, 'look.about.covers', 'Pochettes : Cover Art Archive / MusicBrainz');
      dialog.append(name, covers);
    });
  }

  // ---- building the frame

  function buildBackdrop() {
    const backdrop = make('div', 'vm-look-backdrop', { id: 'vmLookBackdrop', 'aria-hidden': 'true' });
    const halos = ['home', 'sources', 'sort', 'generator', 'saved', 'settings']
      .map((theme) => make('div', 'vm-look-halo', { 'data-vm-look-halo': theme }));
    const layers = [make('div', 'vm-look-bg-layer vm-look-front'), make('div', 'vm-look-bg-layer')];
    backdrop.append(...halos, ...layers, make('div', 'vm-look-bg-veil'));
    st.nodes.layers = layers;
    doc.body.prepend(backdrop);
  }

  function buildTop() {
    const top = make('header', 'vm-look-top', { id: 'vmLookTop' });
    const bar = make('div', 'vm-look-menubar', { role: 'menubar' });
    keyAttr(bar, 'aria-label', 'look.menu.bar', 'Menu');
    for (const menu of TOP_MENU) {
      const t = button('vm-look-trigger', {
        id: `vmLookTrigger-${menu.id}`, role: 'menuitem', 'data-vm-look-menu': menu.id,
        'aria-haspopup': 'menu', 'aria-controls': 'vmLookMenu', 'aria-expanded': 'false',
      });
      keyText(t, menu.key, menu.label);
      t.addEventListener('click', () => {
        if (st.trigger === t) closeMenu(true);
        else openMenu(t);
      });
      bar.appendChild(t);
    }
    const box = make('div', 'vm-look-task', { id: 'vmLookTask', role: 'status', 'aria-live': 'polite' });
    box.hidden = true;
    const spinner = make('span', 'vm-look-spinner', { 'aria-hidden': 'true' });
    const text = make('span', 'vm-look-task-text');
    const percent = make('span', 'vm-look-task-percent');
    const stop = button('vm-look-task-stop');
    keyText(stop, 'look.task.stop', 'Arrêter');
    stop.addEventListener('click', stopTask);
    box.append(spinner, text, percent, stop);
    const full = button('vm-look-fullscreen', { id: 'vmLookFullscreen', 'aria-pressed': 'false' });
    full.addEventListener('click', () => toggleFullscreen());
    const version = make('span', 'vm-look-version', { id: 'vmLookVersion' });
    top.append(bar, box, full, version);
    Object.assign(st.nodes, { top, menubar: bar, task: { box, spinner, text, percent, stop }, fullscreen: full, version });
    doc.body.prepend(top);
    paintFullscreen();
  }

  function railEntry(item, seen) {
    const b = button('vm-look-nav-item', {
      'data-vm-look-nav': item.id, 'aria-controls': item.route,
    });
    keyAttr(b, 'aria-label', item.key, item.label);
    keyAttr(b, 'title', item.key, item.label);
    const text = make('span', 'vm-look-nav-label');
    keyText(text, item.key, item.label);
    b.append(icon(item.id), text);
    if (showNew(item, seen)) {
      const tag = make('span', 'vm-look-new');
      keyText(tag, 'look.nav.new', 'NOUVEAU');
      b.appendChild(tag);
    }
    b.addEventListener('click', () => {
      markSeen(item, b);
      navigate(item.route, item.view);
    });
    const holder = make('div', 'vm-look-sub', { 'data-vm-look-sub': item.id });
    holder.hidden = true;
    st.nodes.entries[item.id] = b;
    st.nodes.subs[item.id] = holder;
    return [b, holder];
  }

  function buildRail() {
    st.compact = readStorage(COMPACT_KEY) === '1';
    const seen = seenMap();
    st.nodes.entries = {};
    st.nodes.subs = {};
    const rail = make('nav', 'vm-look-rail', { id: 'vmLookRail', 'data-vm-tip-placement': 'beside' });
    keyAttr(rail, 'aria-label', 'look.nav.main', 'Navigation principale');
    const brand = make('div', 'vm-look-brand');
    const mark = make('span', 'vm-look-brand-mark');
    mark.appendChild(icon('brand'));
    const name = make('b', 'vm-look-brand-name');
    name.textContent = 'Quarnel';
    brand.append(mark, name);
    const primary = make('div', 'vm-look-nav-primary');
    for (const id of RAIL_ORDER) primary.append(...railEntry(ENTRIES[id], seen));
    const bottom = make('div', 'vm-look-nav-bottom', { role: 'navigation' });
    keyAttr(bottom, 'aria-label', 'look.nav.settings', 'Réglages');
    const compact = button('vm-look-compact', { id: 'vmLookCompact' });
    compact.appendChild(icon('compact'));
    compact.addEventListener('click', toggleRail);
    st.nodes.compact = compact;
    bottom.append(...railEntry(SETTINGS_ENTRY, seen), compact);
    rail.append(brand, primary, bottom);
    doc.body.appendChild(rail);
    st.nodes.rail = rail;
    applyCompact();
  }

  function buildHero() {
    const wrap = doc.querySelector('.wrap');
    if (!wrap) return;
    const hero = make('div', 'vm-look-hero', { id: 'vmLookHero' });
    const shade = make('div', 'vm-look-hero-shade', { 'aria-hidden': 'true' });
    const iconBox = make('div', 'vm-look-hero-icon', { 'aria-hidden': 'true' });
    hero.append(shade, iconBox);
    // The heading is the page's skip-link target; older markup names it by id only.
    const heading = wrap.querySelector('.workspaceHeading') || doc.getElementById('workspaceHeading');
    if (heading) hero.appendChild(heading);
    wrap.prepend(hero);
    st.nodes.hero = hero;
    st.nodes.heroIcon = iconBox;
  }

  function bindAudio() {
    const audio = doc.getElementById('mainAudio');
    if (!audio) return;
    const later = () => win.setTimeout(refreshBackground, 0);
    ['play', 'playing', 'loadedmetadata'].forEach((name) => audio.addEventListener(name, later));
  }

  // Chromium 102 has no color-mix(): the sheet mixes the accent through RGB
  // triplets, refreshed here whenever the accent choice changes.
  function rgbTriplet(colour) {
    const text = String(colour || '').trim();
    let m = text.match(/^#([0-9a-f]{3}|[0-9a-f]{6})$/i);
    if (m) {
      const hex = m[1].length === 3 ? m[1].replace(/./g, '$&$&') : m[1];
      return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ');
    }
    m = text.match(/^rgba?\(\s*(\d+)[\s,]+(\d+)[\s,]+(\d+)/i);
    return m ? `${m[1]}, ${m[2]}, ${m[3]}` : '';
  }
  function applyAccentMix() {
    const style = win.getComputedStyle(doc.body);
    for (const name of ['--vm-accent', '--vm-accent-deep', '--vm-accent-cream']) {
      const triplet = rgbTriplet(style.getPropertyValue(name));
      if (triplet) doc.body.style.setProperty(`${name}-rgb`, triplet);
    }
  }

  // Keeps the shell's sheet after every other one. A moved <link> would leave
  // the page unstyled until it loads again, so a copy is added at the end and
  // the older one leaves once the copy has loaded.
  function moveSheetLast() {
    const own = [...doc.querySelectorAll('link[rel="stylesheet"][href$="vm-look.css"]')];
    const current = own[own.length - 1];
    if (!current) return;
    const sheets = doc.querySelectorAll('link[rel="stylesheet"], style');
    if (sheets[sheets.length - 1] === current) return;
    const copy = current.cloneNode();
    copy.addEventListener('load', () => own.forEach((link) => link.remove()), { once: true });
    doc.body.appendChild(copy);
  }
  function disableLegacySheets() {
    doc.querySelectorAll('link[rel="stylesheet"][data-vm-look-legacy]').forEach((link) => { link.disabled = true; });
  }

  function listen() {
    win.addEventListener('vexmora:navigation', () => { closeMenu(false); scheduleSync(); });
    win.addEventListener('vexmora:workspace-ready', () => { moveSheetLast(); scheduleSync(); });
    win.addEventListener('vexmora:app-version', paintVersion);
    win.addEventListener('vexmora:accent-changed', applyAccentMix);
    win.addEventListener('vexmora:tasks-changed', renderTasks);
    win.addEventListener('vexmora:task-notice', (event) => showNotice(event.detail));
    win.addEventListener('vexmora:language-changed', () => {
      scheduleSync();
      // A notice still on screen follows the new language.
      if (st.notice) st.notice.text = noticeText(st.notice.source);
      renderTasks();
      applyCompact();
      paintFullscreen();
    });
    win.addEventListener('vexmora:live-truth-updated', () => {
      if (moduleFor(activePage()) === 'live') refreshBackground();
    });
    win.addEventListener('vexmora:generic-covers-ready', refreshBackground);
    win.addEventListener('scroll', () => closeMenu(false), { passive: true });
    win.addEventListener('resize', () => closeMenu(false));
    doc.addEventListener('click', (event) => {
      const target = event.target;
      if (st.menu && target instanceof win.Node && !st.menu.contains(target) && !st.trigger?.contains(target)) closeMenu(false);
      if (target instanceof win.Element && target.closest('[data-vm-ux-tab], [data-step]')) scheduleSync();
    });
    doc.addEventListener('keydown', onKeydown);
    doc.addEventListener('fullscreenchange', () => {
      st.fullscreen = doc.fullscreenElement === doc.documentElement;
      paintFullscreen();
    });
  }

  function mount() {
    if (st.mounted) return true;
    const bridge = win.VexMoraBridge;
    if (!bridge || !doc.body || !doc.getElementById('home')) return false;
    st.bridge = bridge;
    st.i18n = i18n();
    doc.body.classList.add('vm-look');
    disableLegacySheets();
    buildBackdrop();
    buildTop();
    buildRail();
    buildHero();
    bindAudio();
    listen();
    st.mounted = true;
    browser.mounted = true;
    look.mounted = true;
    moveSheetLast();
    applyAccentMix();
    repaint();
    renderTasks();
    refreshBackground();
    win.dispatchEvent(new win.CustomEvent('vexmora:look-ready'));
    return true;
  }

  function waitForCore() {
    let tries = 0;
    const attempt = () => {
      if (mount()) return;
      tries += 1;
      if (tries >= 400) {
        console.warn('[VexMora] Nouveau look : cœur introuvable, menu non monté.');
        return;
      }
      win.setTimeout(attempt, 50);
    };
    attempt();
  }

  function install() {
    const begin = () => {
      disableLegacySheets();
      waitForCore();
    };
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', begin, { once: true });
    else begin();
  }

  const browser = {
    install, mount, navigate,
    sync: scheduleSync, refreshBackground, renderTasks, toggleRail, openShortcuts, openAbout,
    closeMenu, page: activePage, mounted: false, state: st,
  };
  look.browser = browser;
  install();
})(typeof window !== 'undefined' ? window : globalThis);
