/* The home screen: the library's state, cards made from the library, the newest
   tracks, the DJ's week from the LIVE history and three ambiances that preset the
   generator. It only displays and routes; every action runs another module's
   function. The model half runs without a page. */
(function (root) {
  'use strict';
  if (root.VexMoraHome) return;

  // The most tracks a card plays; the news row picks among the NEWS_POOL newest.
  const CARD_LIMIT = 400;
  const NEWS_POOL = 60;
  const SET_GAP_MS = 7200000;
  const SET_TAIL_MS = 240000;
  const LIVE_KEY = 'vexmora_live_session_v403';

  const AMBIANCES = Object.freeze([
    { id: 'safe', labelKey: 'generator.safe', noteKey: 'ui.b6427259d917', tagKey: 'look.home.moodTag.safe',
      curve: '0,50 50,46 100,44 150,40 200,42 250,38 300,36', picture: 'vexmora-set-scenes/club-night.webp' },
    { id: 'pro', labelKey: 'generator.pro', noteKey: 'ui.a347ad3da7f3', tagKey: 'look.home.moodTag.pro',
      curve: '0,62 50,56 100,48 150,40 200,30 250,20 300,10', picture: 'vexmora-set-scenes/dj-booth.webp' },
    { id: 'creative', labelKey: 'generator.creative', noteKey: 'ui.8d51d795f0d8', tagKey: 'look.home.moodTag.creative',
      curve: '0,50 40,24 80,46 120,16 160,40 200,12 240,34 300,8', picture: 'vexmora-set-scenes/underground.webp' },
  ].map(Object.freeze));
  const WELCOME_PHOTO = 'vexmora-stu16-scenes/studio-decks.png';
  const HIDDEN = Object.freeze(['.vm37-generation', '.vm37-live-preview', '.vm37-zove', '.vm59-discovery', '.vm59-secondary-actions',
    '.vm37-shortcuts', '.vm37-activity', '.vm36-legacy-home', '.vm37-library', '.vm37-overview']);

  // ---------------------------------------------------------------- model half

  const wholeIn = (value, low, high) => {
    const n = typeof value === 'number' ? value : (typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN);
    return Number.isInteger(n) && n >= low && n <= high ? n : null;
  };
  const yearOf = (t) => wholeIn(t && t.year, 1900, 3000);
  const playsOf = (t) => wholeIn(t && t.playCount, 1, Number.MAX_SAFE_INTEGER) || 0;
  const idKey = (t) => (t && t.id !== undefined && t.id !== null && t.id !== '' ? 'id:' + t.id : null);
  // Folded titles by raw title, kept across library changes: a repaint folds
  // only titles it has not seen, and a library rebuilt from the same texts costs
  // lookups only. Emptied when it outgrows any real library.
  const FOLDS_KEPT = 200000;
  const folds = new Map();
  const fold = (raw) => {
    let folded = folds.get(raw);
    if (folded === undefined) {
      if (folds.size >= FOLDS_KEPT) folds.clear();
      folded = String(raw).trim().toLowerCase();
      folds.set(raw, folded);
    }
    return folded;
  };
  const foldedTitle = (t) => fold((t && (t.title || t.name)) || '');
  function nameKey(t) {
    const title = foldedTitle(t);
    if (!title) return null;
    return 'n:' + title + '|' + String((t && t.artist) || '').trim().toLowerCase();
  }
  // The first library track with that name key. The title is compared before the
  // whole key is built: most tracks differ there.
  function findByName(list, key) {
    const title = key ? key.slice(2, key.lastIndexOf('|')) : '';
    if (!title || !Array.isArray(list)) return null;
    for (const t of list) {
      if (t && typeof t === 'object' && foldedTitle(t) === title && nameKey(t) === key) return t;
    }
    return null;
  }
  const titleOf = (t) => String((t && (t.title || t.name)) || '');
  const tracksOf = (list) => (Array.isArray(list) ? list.filter((t) => t && typeof t === 'object') : []);

  // Tracks grouped by a key; whole-number keys (years, play counts) are then read in
  // order by `inOrder`, with no comparison sort of the tracks.
  function addTo(buckets, k, t) {
    const bucket = buckets.get(k);
    if (bucket) bucket.push(t);
    else buckets.set(k, [t]);
  }
  // Highest key first, whole buckets until there are at least `limit` tracks (0: all).
  function inOrder(buckets, laterFirst, limit) {
    const parts = [];
    let size = 0;
    for (const k of Array.from(buckets.keys()).sort((a, b) => b - a)) {
      if (limit > 0 && size >= limit) break;
      const bucket = buckets.get(k);
      parts.push(laterFirst ? bucket.reverse() : bucket);
      size += bucket.length;
    }
    return [].concat(...parts);
  }

  // What is in a saved set: the ids, and the name keys (with their titles, the
  // cheaper first check) that a library track of the same name matches.
  function savedKeys(saved) {
    const ids = new Set();
    const titles = new Set();
    const names = new Set();
    for (const set of tracksOf(saved)) {
      for (const s of tracksOf(set.tracks)) {
        if (idKey(s)) ids.add(String(s.id));
        const key = nameKey(s);
        if (key) {
          titles.add(foldedTitle(s));
          names.add(key);
        }
      }
    }
    return { ids, titles, names };
  }
  // A cheap first test of whether a track's title may fold to one of `titles`. A
  // title with printable ASCII at both ends needs no trimming, and folds to a text
  // of its own length with the lower case of its ends (only "İ" lengthens when
  // lowered, and then the folded text holds U+0307). Other titles are folded.
  const ASCII_LOWER = (c) => (c >= 65 && c <= 90 ? c + 32 : c);
  // Length and folded ends of a text with printable ASCII at both ends, else -1.
  const shape = (text) => {
    const first = text.charCodeAt(0);
    const last = text.charCodeAt(text.length - 1);
    if (!(first > 32 && first < 127 && last > 32 && last < 127)) return -1;
    return (text.length * 128 + ASCII_LOWER(first)) * 128 + ASCII_LOWER(last);
  };
  function titleScreen(titles) {
    if (Array.from(titles).some((title) => title.includes('\u0307'))) return () => true;
    const shapes = new Set(Array.from(titles, shape));
    return (t) => {
      const raw = t.title || t.name;
      if (typeof raw !== 'string') return true;
      const got = shape(raw);
      return got < 0 || shapes.has(got);
    };
  }
  const savedById = (t, keys) => keys.ids.size > 0 && t.id !== undefined && t.id !== null && t.id !== '' && keys.ids.has(String(t.id));

  // One pass over the library for all home shows of it: the newest tracks (latest
  // year first), the sleeping ones (most played first), the hero's counts, and in
  // `named` the first track of each `wanted` name key found. With `limit`, each
  // list stops after the whole key group that reaches it. As steps, it yields
  // every FACTS_STEP tracks.
  const FACTS_STEP = 10000;
  function* libraryFactsSteps(list, saved, limit, wanted) {
    const rows = Array.isArray(list) ? list : [];
    const keys = savedKeys(saved);
    const wantedKeys = new Set((Array.isArray(wanted) ? wanted : []).filter(Boolean));
    // Titles whose tracks need their whole name key: those of the saved sets and the wanted ones.
    const looked = new Set(keys.titles);
    for (const key of wantedKeys) looked.add(key.slice(2, key.lastIndexOf('|')));
    const mayBeLooked = titleScreen(looked);
    const named = new Map();
    const years = new Map();
    const sleepers = new Map();
    let count = 0;
    let todo = 0;
    let asleep = 0;
    let step = 0;
    for (const t of rows) {
      if (++step === FACTS_STEP) {
        step = 0;
        yield;
      }
      if (!t || typeof t !== 'object') continue;
      count += 1;
      if (!(Number(t.bpm) > 0) || !String(t.key || '').trim()) todo += 1;
      const year = yearOf(t);
      if (year !== null) addTo(years, year, t);
      const key = looked.size > 0 && mayBeLooked(t) && looked.has(foldedTitle(t)) ? nameKey(t) : null;
      if (key !== null && wantedKeys.has(key) && !named.has(key)) named.set(key, t);
      const plays = playsOf(t);
      if (plays >= 3 && !savedById(t, keys) && !(key !== null && keys.names.has(key))) {
        addTo(sleepers, plays, t);
        asleep += 1;
      }
    }
    return { count, todo, asleep, newest: inOrder(years, true, limit), sleeping: inOrder(sleepers, false, limit), named };
  }

  function libraryFacts(list, saved, limit, wanted) {
    return root.VexMoraLibrary.runSteps(libraryFactsSteps(list, saved, limit, wanted));
  }

  function newestTracks(list, limit) {
    const rows = libraryFacts(list, [], limit).newest;
    return limit > 0 ? rows.slice(0, limit) : rows;
  }

  function sleepingTracks(list, saved, limit) {
    const rows = libraryFacts(list, saved, limit).sleeping;
    return limit > 0 ? rows.slice(0, limit) : rows;
  }

  function bpmRange(tracks) {
    let low = Infinity;
    let high = -Infinity;
    for (const t of tracks) {
      const bpm = Number(t.bpm);
      if (!(bpm > 0) || !Number.isFinite(bpm)) continue;
      low = Math.min(low, bpm);
      high = Math.max(high, bpm);
    }
    return low === Infinity ? null : { low: Math.round(low), high: Math.round(high) };
  }

  function forYouCards(list, saved) {
    const facts = libraryFacts(list, saved, CARD_LIMIT);
    return cardsFrom(facts.newest, facts.sleeping, saved);
  }

  // `newest` and `sleeping` as `libraryFacts` gives them, with CARD_LIMIT or whole.
  function cardsFrom(newest, sleeping, saved) {
    const cards = [];
    if (newest.length) {
      const year = yearOf(newest[0]);
      let end = 0;
      while (end < newest.length && yearOf(newest[end]) === year) end += 1;
      const tracks = newest.slice(0, end);
      const names = [];
      for (const t of tracks) {
        const title = titleOf(t).trim();
        if (title && !names.includes(title) && names.length < 3) names.push(title);
      }
      const more = tracks.length - names.length;
      cards.push({ kind: 'new', tracks, badge: 'look.home.badgeNew', big: 'look.home.newBig', title: 'look.home.newTitle',
        sub: more > 0 ? 'look.home.newSub' : 'look.home.newSubAll', params: { year, names: names.join(', '), more } });
    }
    if (sleeping.length) {
      const woken = sleeping.slice(0, CARD_LIMIT);
      cards.push({ kind: 'sleeping', tracks: woken, badge: 'look.home.badgeWake', big: 'look.home.wakeBig', title: 'look.home.wakeTitle',
        sub: 'look.home.wakeSub', params: { count: woken.length } });
    }
    for (const set of tracksOf(saved).slice(0, 2)) {
      const tracks = tracksOf(set.tracks);
      if (!tracks.length) continue;
      const range = bpmRange(tracks);
      cards.push({ kind: 'mix', id: set.id, name: String(set.name || ''), tracks, badge: 'look.home.badgeMix', title: 'look.home.mixTitle',
        sub: range ? 'look.home.mixSub' : 'look.home.mixSubNoBpm',
        params: range ? { count: tracks.length, low: range.low, high: range.high } : { count: tracks.length } });
    }
    return cards;
  }

  // Local midnight of a time; days are stepped by calendar date so a week with a
  // clock change still gives each entry its own day.
  const midnight = (ms) => {
    const d = new Date(ms);
    return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  };

  function weekStats(entries, now) {
    const first = new Date(midnight(now));
    const from = new Date(first.getFullYear(), first.getMonth(), first.getDate() - 6).getTime();
    const kept = tracksOf(entries)
      .map((e, i) => ({ e, i, at: Number(e.at) }))
      .filter((r) => Number.isFinite(r.at) && r.at >= from && r.at <= now)
      .sort((a, b) => a.at - b.at || a.i - b.i);
    const days = [];
    for (let i = 0; i < 7; i++) {
      const start = new Date(first.getFullYear(), first.getMonth(), first.getDate() - 6 + i);
      days.push({ start: start.getTime(), weekday: start.getDay(), count: 0 });
    }
    let day = 0;
    let sets = 0;
    let spent = 0;
    let setStart = 0;
    let prev = null;
    const plays = new Map();
    for (const r of kept) {
      // Entries come in time order: the day only moves forward.
      while (day < 6 && r.at >= days[day + 1].start) day += 1;
      days[day].count += 1;
      if (prev === null || r.at - prev > SET_GAP_MS) {
        if (prev !== null) spent += prev - setStart + SET_TAIL_MS;
        sets += 1;
        setStart = r.at;
      }
      prev = r.at;
      const key = nameKey(r.e);
      if (key) {
        const seen = plays.get(key) || { count: 0, entry: null, at: 0 };
        seen.count += 1;
        seen.entry = r.e;
        seen.at = r.at;
        plays.set(key, seen);
      }
    }
    if (prev !== null) spent += prev - setStart + SET_TAIL_MS;
    let top = null;
    for (const seen of plays.values()) {
      if (seen.count < 2) continue;
      if (!top || seen.count > top.count || (seen.count === top.count && seen.at >= top.at)) top = seen;
    }
    return {
      from, to: now, sets, minutes: Math.round(spent / 60000), tracks: kept.length, days,
      max: days.reduce((m, d) => Math.max(m, d.count), 0),
      last: kept.length ? kept[kept.length - 1].e : null,
      top: top ? { entry: top.entry, count: top.count } : null,
    };
  }

  function readHistory(text) {
    try {
      const record = JSON.parse(text);
      return record && Array.isArray(record.played) ? record.played : [];
    } catch (_) {
      return [];
    }
  }

  function formatMinutes(total) {
    const m = Math.max(0, Math.round(Number(total) || 0));
    const hours = Math.floor(m / 60);
    const rest = m % 60;
    if (!hours) return m + ' min';
    return rest ? hours + ' h ' + String(rest).padStart(2, '0') : hours + ' h';
  }

  const barHeight = (count, max) => (max > 0 ? Math.max(4, Math.round((count / max) * 74)) : 4);
  const ambianceById = (id) => AMBIANCES.find((a) => a.id === id) || null;

  // Tracks with a cover not seen before first, then tracks without cover, then
  // repeats. Covers are looked up for the first MOSAIC_POOL tracks only, and no
  // further once enough fresh ones are found: a drawn cover costs milliseconds.
  const MOSAIC_POOL = 60;
  function mosaicChoice(tracks, limit, coverOf) {
    const fresh = [];
    const bare = [];
    const repeats = [];
    const seen = new Set();
    for (const t of tracks.slice(0, MOSAIC_POOL)) {
      if (fresh.length >= limit) break;
      const cover = coverOf(t);
      if (!cover) bare.push(t);
      else if (seen.has(cover)) repeats.push(t);
      else {
        seen.add(cover);
        fresh.push(t);
      }
    }
    return fresh.concat(bare, repeats).slice(0, limit);
  }

  // The shown tiles first, then the card's other tracks; playing starts at the clicked tile.
  function playQueue(shown, all, position) {
    const rest = all.filter((t) => !shown.includes(t));
    return { queue: shown.concat(rest), position: Math.max(0, Math.min(position, shown.length - 1)) };
  }

  // Under its anchor, right-aligned, 8 px inside the window; above when it would pass the bottom.
  function menuPlace(anchor, size, view) {
    const width = size.width || 260;
    const height = size.height || 96;
    let left = anchor.right - width;
    left = Math.max(8, Math.min(left, view.width - width - 8));
    let top = anchor.bottom + 4;
    if (top + height > view.height - 8) top = anchor.top - height - 4;
    top = Math.max(8, top);
    return { left, top };
  }

  const model = {
    version: 1, AMBIANCES, WELCOME_PHOTO, HIDDEN, LIVE_KEY, yearOf, playsOf, idKey, nameKey, findByName, libraryFacts, libraryFactsSteps, newestTracks, sleepingTracks,
    forYouCards, cardsFrom, weekStats, readHistory, formatMinutes, barHeight, ambianceById, mosaicChoice, playQueue, menuPlace,
  };
  root.VexMoraHome = model;
  if (!root.document) return;

  // ---------------------------------------------------------------- browser half

  const doc = root.document;
  const MOUNT_EVERY_MS = 50;
  const MOUNT_TRIES = 400;
  const COVER_DEBOUNCE_MS = 400;
  // Drawing a cover not drawn before costs milliseconds (tens for the page's
  // first): showing home draws this much of them, and repaints in the background
  // (after a library update, for covers) none; the rest are drawn in later tasks
  // and shown by a cover repaint.
  const COVER_BUDGET_MS = 12;
  const OUR_SECTIONS = ['vmHomeAmbiances', 'vmHomeForYou', 'vmHomeNews', 'vmHomeWeek'];
  const state = { mounted: false, tries: 0, menu: null, menuAnchor: null, coverTimer: null, repaintTimer: null, updates: 0 };

  const byId = (id) => doc.getElementById(id);
  const locale = () => (root.VexMoraI18n && typeof root.VexMoraI18n.getLocale === 'function' ? root.VexMoraI18n.getLocale() : 'fr');
  const number = (n) => Number(n).toLocaleString(locale());
  function say(key, params) {
    const i18n = root.VexMoraI18n;
    return i18n && typeof i18n.t === 'function' ? String(i18n.t(key, params)) : key;
  }
  function el(tag, cls, text) {
    const node = doc.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }
  const core = () => root.VexMoraBridge || null;
  // The core's own array: every pass below skips what is not a track object.
  const library = () => {
    const list = core() && core().state && core().state.tracks;
    return Array.isArray(list) ? list : [];
  };
  const savedSets = () => tracksOf(core() && core().state && core().state.saved);
  function toast(text, kind) {
    const c = core();
    if (c && typeof c.showToast === 'function') c.showToast(text, kind);
  }
  function navigate(page, view) {
    const product = root.VexMoraProductUX;
    if (product && typeof product.navigate === 'function') product.navigate(page, view);
    else if (core() && typeof core().navigate === 'function') core().navigate(page);
  }
  // Looked up once per track and repaint, within the repaint's drawing budget.
  let covers = new Map();
  let coverSpent = 0;
  let coverBudget = COVER_BUDGET_MS;
  function coverOf(t) {
    if (covers.has(t)) return covers.get(t);
    const look = root.VexMoraLook;
    let url = '';
    if (look && typeof look.trackArtwork === 'function') {
      const started = performance.now();
      url = look.trackArtwork(t, coverSpent >= coverBudget) || '';
      coverSpent += performance.now() - started;
    }
    covers.set(t, url);
    return url;
  }
  const coverIdentity = (t) => {
    const url = coverOf(t);
    if (!url) return '';
    return /^https?:/i.test(url) ? url : (t.__vmArtworkSig || url);
  };
  function keyColour(t) {
    const screen = root.VexMoraLibraryScreen;
    const colour = screen && typeof screen.keyColor === 'function' && t.key ? screen.keyColor(t.key) : '';
    return colour || '#DDDDDD';
  }
  // The history read back while its stored text stays the same.
  let history = { text: null, entries: [] };
  function historyEntries() {
    try {
      const text = root.localStorage.getItem(LIVE_KEY);
      if (text !== history.text) history = { text, entries: readHistory(text) };
      return history.entries;
    } catch (_) {
      return [];
    }
  }

  function coverTile(t, cls) {
    const tile = el('div', cls + ' vm-home-cover');
    const url = coverOf(t);
    if (url) {
      const img = el('img');
      img.alt = '';
      img.loading = 'lazy';
      img.src = url;
      tile.appendChild(img);
    } else {
      tile.classList.add('vm-home-noCover');
      tile.style.backgroundColor = keyColour(t);
      tile.appendChild(el('span', 'vm-home-note', '♪'));
      const lazy = root.VexMoraArtworkLazy;
      if (lazy && typeof lazy.ensure === 'function') lazy.ensure(t);
    }
    return tile;
  }

  function listen(queue, position) {
    const service = root.VexMoraListen;
    if (service && typeof service.listen === 'function') service.listen(queue, position);
  }

  function playControl(t, queue, position) {
    const play = el('span', 'vm-home-play', '▶');
    play.tabIndex = 0;
    play.setAttribute('role', 'button');
    play.setAttribute('data-vm-play-icon', '');
    play.setAttribute('data-vm-play-id', String(t.id));
    play.setAttribute('aria-label', say('look.lib.preview') + ' · ' + [titleOf(t), t.artist].filter(Boolean).join(' — '));
    const run = (event) => {
      event.preventDefault();
      event.stopPropagation();
      listen(queue, position);
    };
    play.addEventListener('click', run);
    play.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') run(event);
    });
    return play;
  }

  function moreControl(t) {
    const more = el('span', 'vm-home-moreBtn', '⋯');
    more.tabIndex = 0;
    more.setAttribute('role', 'button');
    more.setAttribute('aria-haspopup', 'menu');
    const run = (event) => {
      event.preventDefault();
      event.stopPropagation();
      toggleMenu(more, t);
    };
    more.addEventListener('click', run);
    more.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') run(event);
    });
    return more;
  }

  // ---- the one menu of further actions

  function showInLibrary(t) {
    const screen = root.VexMoraLibraryScreen && root.VexMoraLibraryScreen.browser;
    if (screen && typeof screen.showTrack === 'function') {
      screen.showTrack(t);
      return;
    }
    searchLibrary(titleOf(t));
  }
  function searchLibrary(text) {
    navigate('library');
    const field = byId('search');
    if (!field) return;
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }
  function menuItem(icon, key, action) {
    const button = el('button', 'vm-home-menuItem');
    button.type = 'button';
    button.setAttribute('role', 'menuitem');
    button.append(el('span', 'vm-home-menuIcon', icon), el('span', '', say(key)));
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      const t = state.menuTrack;
      closeMenu(false);
      if (t) action(t);
    });
    return button;
  }
  function ensureMenu() {
    if (state.menu) return state.menu;
    const menu = el('div', 'vm-home-menu');
    menu.id = 'vmHomeMenu';
    menu.setAttribute('role', 'menu');
    menu.hidden = true;
    menu.append(
      menuItem('≡', 'look.home.moreLibrary', showInLibrary),
      menuItem('✦', 'look.lib.fromTrack', (t) => {
        const sft = root.VexMoraSetFromTrack;
        if (sft && typeof sft.create === 'function') sft.create(t);
      }),
    );
    doc.body.appendChild(menu);
    doc.addEventListener('click', (event) => {
      if (!menu.hidden && !menu.contains(event.target)) closeMenu(false);
    });
    doc.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && !menu.hidden) closeMenu(true);
    });
    root.addEventListener('scroll', () => closeMenu(false), { capture: true, passive: true });
    state.menu = menu;
    return menu;
  }
  function toggleMenu(anchor, t) {
    const menu = ensureMenu();
    if (!menu.hidden && state.menuAnchor === anchor) {
      closeMenu(false);
      return;
    }
    state.menuAnchor = anchor;
    state.menuTrack = t;
    menu.hidden = false;
    const box = menu.getBoundingClientRect();
    const spot = menuPlace(anchor.getBoundingClientRect(), { width: box.width, height: box.height },
      { width: root.innerWidth, height: root.innerHeight });
    menu.style.left = spot.left + 'px';
    menu.style.top = spot.top + 'px';
    const first = menu.querySelector('button');
    if (first) first.focus();
  }
  function closeMenu(refocus) {
    if (!state.menu || state.menu.hidden) return;
    state.menu.hidden = true;
    const anchor = state.menuAnchor;
    state.menuAnchor = null;
    state.menuTrack = null;
    if (refocus && anchor) anchor.focus();
  }

  // ---- sections

  function section(id, titleKey, noteKey, noteParams) {
    let box = byId(id);
    if (!box) {
      box = el('section', 'vm-home-section');
      box.id = id;
    }
    box.replaceChildren();
    const head = el('div', 'vm-home-head');
    head.appendChild(el('h3', 'vm-home-title', say(titleKey)));
    if (noteKey) head.appendChild(el('p', 'vm-home-sub', say(noteKey, noteParams)));
    box.appendChild(head);
    return box;
  }

  function mosaic(card) {
    const shown = mosaicChoice(card.tracks, 4, coverIdentity);
    const grid = el('div', 'vm-home-mosaic');
    // Every tile plays the same queue, from its own place in it.
    const { queue } = playQueue(shown, card.tracks, 0);
    shown.forEach((t, i) => {
      const cell = coverTile(t, 'vm-home-cell');
      cell.append(playControl(t, queue, i), moreControl(t));
      cell.addEventListener('click', (event) => {
        event.stopPropagation();
        listen(queue, i);
      });
      grid.appendChild(cell);
    });
    return grid;
  }

  // The week panel's track: the week's most played, else its last.
  const weekTrack = (week) => (week.top ? week.top.entry : week.last);

  // Showing home reads the library's facts again; a `background` repaint (after a
  // library update, for covers) takes the last ones while no update came since
  // and the library and the sets are the same.
  let known = null;
  const week = () => weekStats(historyEntries(), Date.now());
  const wantedKey = (stats) => {
    const shown = weekTrack(stats);
    return shown ? nameKey(shown) : null;
  };
  const markOf = (all, saved, wanted) => [state.updates, all, all.length, saved.length, ...saved, wanted];
  const sameMark = (mark) => !!known && known.mark.length === mark.length && known.mark.every((member, i) => member === mark[i]);
  // What the sections share, worked out once per repaint.
  const facts = (background = false) => {
    covers = new Map();
    coverSpent = 0;
    coverBudget = background ? 0 : COVER_BUDGET_MS;
    const all = library();
    const saved = savedSets();
    const stats = week();
    const wanted = wantedKey(stats);
    const mark = markOf(all, saved, wanted);
    if (!(background && sameMark(mark))) known = { mark, facts: libraryFacts(all, saved, CARD_LIMIT, [wanted]) };
    return Object.assign({ all, saved, week: stats }, known.facts);
  };
  // The same facts worked out a step per task, ahead of the repaint that reuses them.
  async function warmFacts() {
    const all = library();
    const saved = savedSets();
    const wanted = wantedKey(week());
    const mark = markOf(all, saved, wanted);
    if (sameMark(mark)) return;
    const steps = libraryFactsSteps(all, saved, CARD_LIMIT, [wanted]);
    for (let step = steps.next(); ; step = steps.next()) {
      if (step.done) {
        known = { mark, facts: step.value };
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (state.updates !== mark[0]) return;
    }
  }

  function paintForYou(home, known) {
    const box = section('vmHomeForYou', 'look.home.forYouTitle', 'look.home.forYouNote');
    const cards = cardsFrom(known.newest, known.sleeping, known.saved);
    const grid = el('div', 'vm-home-cards');
    for (const card of cards) {
      const button = el('div', 'vm-home-card vm-home-card-' + card.kind);
      button.tabIndex = 0;
      button.setAttribute('role', 'button');
      const big = card.kind === 'mix' ? (card.name || say('look.home.mixTitle')) : say(card.big, card.params);
      const title = say(card.title, card.params);
      const sub = say(card.sub, card.params);
      button.setAttribute('aria-label', [big, title, sub].join(' · '));
      const caption = el('div', 'vm-home-caption');
      caption.append(el('span', 'vm-home-badge', say(card.badge)), el('strong', 'vm-home-big', big));
      const text = el('div', 'vm-home-cardText');
      text.append(el('b', '', title), el('span', '', sub));
      button.append(mosaic(card), caption, text);
      if (card.kind === 'mix') {
        const open = () => {
          navigate('saved');
          const load = Array.from(doc.querySelectorAll('#savedList [data-loadset]')).find((b) => b.getAttribute('data-loadset') === String(card.id));
          if (load) load.click();
        };
        button.addEventListener('click', open);
        button.addEventListener('keydown', (event) => {
          if (event.key === 'Enter' || event.key === ' ') {
            event.preventDefault();
            open();
          }
        });
      }
      grid.appendChild(button);
    }
    box.appendChild(grid);
    box.hidden = !cards.length;
    place(home, box);
  }

  function trackLine(t) {
    const bpm = Number(t.bpm);
    return [t.artist, bpm > 0 ? Math.round(bpm) + ' BPM' : ''].filter(Boolean).join(' · ');
  }
  function keyBadge(t) {
    const badge = el('span', 'vm-home-key', t.key || '');
    badge.style.backgroundColor = keyColour(t);
    badge.hidden = !t.key;
    return badge;
  }

  function paintNews(home, known) {
    const box = section('vmHomeNews', 'look.home.newsTitle', 'look.home.newsNote');
    const seeAll = el('button', 'btn small vm-home-seeAll', say('look.home.seeAll'));
    seeAll.type = 'button';
    seeAll.addEventListener('click', () => navigate('library'));
    box.firstChild.appendChild(seeAll);
    const shown = mosaicChoice(known.newest.slice(0, NEWS_POOL), 8, coverIdentity);
    const row = el('div', 'vm-home-news');
    shown.forEach((t, i) => {
      const tile = el('div', 'vm-home-tile');
      tile.tabIndex = 0;
      tile.setAttribute('role', 'button');
      tile.setAttribute('aria-label', [titleOf(t), trackLine(t)].filter(Boolean).join(' · '));
      const art = coverTile(t, 'vm-home-tileArt');
      art.append(keyBadge(t), playControl(t, shown, i), moreControl(t));
      tile.append(art, el('b', 'vm-home-tileTitle', titleOf(t)), el('span', 'vm-home-tileLine', trackLine(t)));
      tile.addEventListener('click', () => searchLibrary(titleOf(t)));
      row.appendChild(tile);
    });
    box.appendChild(row);
    box.hidden = !shown.length;
    place(home, box);
  }

  const shortDate = (ms) => new Date(ms).toLocaleDateString(locale(), { day: 'numeric', month: 'short' });
  const DAY_KEYS = ['sun', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat'];

  function figure(value, key) {
    const box = el('div', 'vm-home-figure');
    box.append(el('strong', '', value), el('span', '', say(key)));
    return box;
  }

  function weekPanel(week, named) {
    const panel = el('div', 'vm-home-panel vm-home-weekPanel');
    panel.append(el('h3', 'vm-home-title', say('look.home.weekTitle')),
      el('p', 'vm-home-sub', say('look.home.weekRange', { from: shortDate(week.from), to: shortDate(week.to) })));
    const figures = el('div', 'vm-home-figures');
    figures.append(figure(number(week.sets), 'look.home.weekSets'), figure(formatMinutes(week.minutes), 'look.home.weekTime'),
      figure(number(week.tracks), 'look.home.weekTracks'));
    panel.appendChild(figures);
    const chart = el('div', 'vm-home-bars');
    for (const day of week.days) {
      const col = el('div', 'vm-home-day');
      const bar = el('span', 'vm-home-bar');
      bar.style.height = barHeight(day.count, week.max) + 'px';
      if (week.max > 0 && day.count === week.max) col.classList.add('vm-home-peak');
      col.title = String(day.count);
      col.append(bar, el('small', '', say('look.home.day.' + DAY_KEYS[day.weekday])));
      chart.appendChild(col);
    }
    panel.appendChild(chart);
    if (!week.tracks) {
      panel.appendChild(el('p', 'vm-home-empty', say('look.home.weekEmpty')));
      return panel;
    }
    const entry = weekTrack(week);
    const box = el('div', 'vm-home-last');
    const match = named.get(nameKey(entry));
    box.appendChild(coverTile(match || entry, 'vm-home-lastArt'));
    const text = el('div', 'vm-home-lastText');
    if (week.top) {
      text.append(el('small', '', say('look.home.weekTop')), el('b', '', titleOf(entry)), el('span', '', entry.artist || ''),
        el('small', '', say('look.home.weekTopMeta', { n: week.top.count })));
    } else {
      const when = new Date(Number(entry.at)).toLocaleString(locale(), { weekday: 'long', hour: '2-digit', minute: '2-digit' });
      text.append(el('small', '', say('look.home.weekLast')), el('b', '', titleOf(entry)), el('span', '', entry.artist || ''), el('small', '', when));
    }
    box.appendChild(text);
    panel.appendChild(box);
    return panel;
  }

  // The generator's peak search finds the track; only its own pick is taken, and
  // without it the search stays open for the DJ to choose.
  function addToNextSet(t) {
    navigate('generator');
    const field = byId('anchor-peak-search');
    if (!field) return;
    field.value = [t.artist, titleOf(t)].filter(Boolean).join(' ');
    field.dispatchEvent(new Event('input', { bubbles: true }));
    const picks = Array.from(doc.querySelectorAll('#anchor-peak-results [data-anchor-pick]'));
    const hit = picks.find((p) => p.getAttribute('data-anchor-pick') === String(t.id));
    if (!hit) return;
    hit.click();
    toast(say('look.home.addedToSet', { title: titleOf(t) }), 'good');
  }

  function sleepPanel(all, total) {
    const panel = el('div', 'vm-home-panel vm-home-sleepPanel');
    panel.append(el('h3', 'vm-home-title', say('look.home.sleepTitle')), el('p', 'vm-home-sub', say('look.home.sleepNote', { count: number(total) })));
    if (!all.length) {
      panel.appendChild(el('p', 'vm-home-empty', say('look.home.sleepEmpty')));
      return panel;
    }
    const list = el('div', 'vm-home-sleepList');
    for (const t of all.slice(0, 4)) {
      const row = el('div', 'vm-home-sleepRow');
      const bpm = Number(t.bpm);
      const meta = bpm > 0 ? say('look.home.sleepMeta', { count: playsOf(t), bpm: Math.round(bpm) }) : say('look.home.sleepMetaNoBpm', { count: playsOf(t) });
      const text = el('div', 'vm-home-sleepText');
      text.append(el('b', '', [titleOf(t), t.artist].filter(Boolean).join(' — ')), el('small', '', meta));
      const add = el('button', 'btn small', say('look.home.toNextSet'));
      add.type = 'button';
      add.addEventListener('click', () => addToNextSet(t));
      row.append(coverTile(t, 'vm-home-sleepArt'), text, keyBadge(t), add);
      list.appendChild(row);
    }
    panel.appendChild(list);
    return panel;
  }

  function paintWeek(home, known) {
    let box = byId('vmHomeWeek');
    if (!box) {
      box = el('section', 'vm-home-section vm-home-week');
      box.id = 'vmHomeWeek';
    }
    box.replaceChildren(weekPanel(known.week, known.named), sleepPanel(known.sleeping, known.asleep));
    place(home, box);
  }

  function chooseAmbiance(id) {
    navigate('generator');
    const scenarios = root.VexMoraScenarios;
    const ok = !!(scenarios && typeof scenarios.apply === 'function' && scenarios.apply(id));
    if (!ok) toast(say('ui.5b7b9b26fbcd'), 'bad');
    return ok;
  }

  function paintAmbiances(home) {
    const box = section('vmHomeAmbiances', 'look.home.ambianceTitle');
    const grid = el('div', 'vm-home-ambiances');
    const svgNs = 'http://www.w3.org/2000/svg';
    for (const a of AMBIANCES) {
      const card = el('button', 'vm-home-ambiance');
      card.type = 'button';
      card.setAttribute('data-vm-home-ambiance', a.id);
      const pic = el('img', 'vm-home-ambiancePic');
      pic.alt = '';
      pic.src = a.picture;
      const svg = doc.createElementNS(svgNs, 'svg');
      svg.setAttribute('viewBox', '0 0 300 70');
      svg.setAttribute('preserveAspectRatio', 'none');
      svg.setAttribute('class', 'vm-home-curve');
      svg.setAttribute('aria-hidden', 'true');
      const base = doc.createElementNS(svgNs, 'line');
      base.setAttribute('x1', '0');
      base.setAttribute('x2', '300');
      base.setAttribute('y1', '69');
      base.setAttribute('y2', '69');
      base.setAttribute('class', 'vm-home-baseline');
      const line = doc.createElementNS(svgNs, 'polyline');
      line.setAttribute('points', a.curve);
      svg.append(base, line);
      card.append(pic, el('strong', '', say(a.labelKey)), el('span', 'vm-home-tag', say(a.tagKey)), svg, el('small', '', say(a.noteKey)));
      card.addEventListener('click', () => chooseAmbiance(a.id));
      grid.appendChild(card);
    }
    box.appendChild(grid);
    place(home, box);
  }

  // Our sections follow the hero in a fixed order.
  function place(home, box) {
    if (box.parentNode) return;
    const hero = home.querySelector('.vm59-hero');
    const order = OUR_SECTIONS.map(byId).filter(Boolean);
    const after = order.length ? order[order.length - 1] : hero;
    if (after && after.parentNode) after.parentNode.insertBefore(box, after.nextSibling);
    else home.appendChild(box);
  }

  function paintStatus(known) {
    const line = byId('vmHomeHeroStatus');
    if (!line) return;
    const params = { count: number(known.count), sets: number(known.saved.length), todo: number(known.todo) };
    line.textContent = say(known.todo ? 'look.home.statusTodo' : 'look.home.status', params);
  }

  function relabelHero(home) {
    const hero = home.querySelector('.vm59-hero');
    if (!hero) return;
    hero.classList.add('vm-home-hero');
    const title = byId('vm59HomeTitle');
    if (title) title.textContent = say('look.home.title');
    const eyebrow = hero.querySelector('.vm-prep-eyebrow');
    if (eyebrow) eyebrow.textContent = say('look.home.eyebrow');
    const description = hero.querySelector('.vm-prep-heading p');
    if (description) description.id = 'vmHomeHeroStatus';
    for (const node of hero.querySelectorAll('.vm59-proof, .vm59-scene-tag')) node.hidden = true;
    const primary = hero.querySelector('.vm-prep-button.primary');
    if (primary) {
      primary.textContent = say('look.home.createSet');
      if (!byId('vmHomeOpenLive')) {
        const live = el('button', 'btn vm-prep-button vm-home-openLive', say('look.home.openLive'));
        live.type = 'button';
        live.id = 'vmHomeOpenLive';
        live.addEventListener('click', () => navigate('live'));
        primary.parentNode.insertBefore(live, primary);
      } else {
        byId('vmHomeOpenLive').textContent = say('look.home.openLive');
      }
    }
  }

  // Every block of home that holds neither the hero nor our sections is hidden,
  // also those that older scripts add after us.
  function hideLegacy(node) {
    const keep = [node.querySelector('.vm59-hero'), ...OUR_SECTIONS.map(byId)].filter(Boolean);
    (function walk(parent) {
      for (const child of Array.from(parent.children)) {
        if (child.tagName === 'SCRIPT' || child.tagName === 'STYLE') continue;
        if (keep.includes(child)) continue;
        if (keep.some((k) => child.contains(k))) {
          walk(child);
          continue;
        }
        child.hidden = true;
        child.setAttribute('data-vm-home-legacy', '1');
      }
    })(node);
  }

  function repaint(background = false) {
    const home = byId('home');
    if (!home) return;
    for (const node of home.querySelectorAll(HIDDEN.join(','))) node.hidden = true;
    relabelHero(home);
    const known = facts(background);
    paintStatus(known);
    paintAmbiances(home);
    paintForYou(home, known);
    paintNews(home, known);
    paintWeek(home, known);
    hideLegacy(home);
  }

  // Home behind another page is left as it is: showing it repaints it anyway
  // (the navigation listener), so a hidden repaint would only hold the page.
  function shown(home) {
    return !home.hidden && home.classList.contains('active');
  }

  const homeShown = () => {
    const home = byId('home');
    return !!home && shown(home);
  };

  // An import announces its library several times in one task: home paints
  // once, after them, with facts worked out in steps (again while updates come).
  function repaintSoon() {
    if (state.repaintTimer) return;
    state.repaintTimer = setTimeout(async () => {
      try {
        let seen;
        do {
          seen = state.updates;
          if (homeShown()) await warmFacts();
        } while (seen !== state.updates);
      } finally {
        state.repaintTimer = null;
      }
      if (homeShown()) repaint(true);
    }, 0);
  }

  function libraryUpdated() {
    state.updates += 1;
    repaintSoon();
  }

  function repaintCoversLater() {
    if (state.coverTimer) return;
    state.coverTimer = setTimeout(() => {
      state.coverTimer = null;
      if (!homeShown()) return;
      const home = byId('home');
      const known = facts(true);
      paintForYou(home, known);
      paintNews(home, known);
      paintWeek(home, known);
      hideLegacy(home);
    }, COVER_DEBOUNCE_MS);
  }

  function ready() {
    const look = root.VexMoraLook;
    return !!(core() && look && look.mounted === true && typeof look.replaces === 'function' && look.replaces('home-screen') && byId('home'));
  }

  function mount() {
    if (state.mounted) return true;
    if (!ready()) return false;
    repaint();
    root.addEventListener('vexmora:library-updated', libraryUpdated);
    root.addEventListener('vexmora:navigation', (event) => {
      if (event.detail && event.detail.id === 'home') repaint();
    });
    root.addEventListener('vexmora:artwork-updated', (event) => {
      if (event.detail && event.detail.ok === true) repaintCoversLater();
    });
    root.addEventListener('vexmora:generic-covers-ready', repaintCoversLater);
    root.addEventListener('vexmora:language-changed', repaintSoon);
    state.mounted = true;
    browser.mounted = true;
    root.dispatchEvent(new CustomEvent('vexmora:home-ready'));
    return true;
  }

  const waitingFor = () => byId('vm59HomeTitle') && byId('vmPrepRecent') && doc.querySelector('.vm37-overview');

  function check() {
    if (state.mounted) return;
    if (waitingFor() && mount()) return;
    state.tries += 1;
    if (state.tries < MOUNT_TRIES) setTimeout(check, MOUNT_EVERY_MS);
  }

  function install() {
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', check);
    else check();
  }

  const browser = { install, mount, chooseAmbiance, repaint, state, mounted: false };
  model.browser = browser;
  install();
})(typeof window !== 'undefined' ? window : globalThis);
