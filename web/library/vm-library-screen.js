/* The library screen: header, chips and pills, the sorted list drawn in chunks,
   the tools menu and its windows, the grouping panel on the left, the track and
   what goes well after it on the right, and the wish view. This file is the
   model half, which runs without a page; "vm-library-screen-browser.js" (the
   screen) and "vm-library-panels.js" (side panels, wish view, genre covers)
   add the browser half. */
(function (root) {
  'use strict';
  if (root.VexMoraLibraryScreen) return;

  const freeze = root.VexMoraFreeze.deep;

  // A big library's walks are generator steps, run here to their end or in
  // slices by the screen while it warms its figures.
  const runSteps = (steps) => root.VexMoraLibrary.runSteps(steps);
  const STEP_EVERY = 256;

  // Whether a cache entry holds every member of a freshly built key, the same:
  // the screen's caches keep their value beside the members of their key.
  const sameMembers = (cached, key) => !!cached && Object.keys(key).every((name) => cached[name] === key[name]);

  // ---------------------------------------------------------------- texts

  const TEXTS = {
    tools: ['look.lib.tools', 'Outils ▾'],
    eyebrow: ['look.lib.eyebrow', 'Bibliothèque'],
    allMusic: ['look.lib.allMusic', 'Toute ma musique'],
    figures: ['look.lib.figures', '{total} titres · {local} locaux · {streaming} streaming'],
    hours: ['look.lib.hours', 'environ {n} h'],
    titles: ['look.lib.titles', '{n} titres'],
    sortedBy: ['look.lib.sortedBy', 'Rangé par Quarnel'],
    mostlyBpm: ['look.lib.mostlyBpm', 'surtout {a} BPM'],
    mostlyRange: ['look.lib.mostlyRange', 'surtout {a} à {b} BPM'],
    andOthers: ['look.lib.andOthers', '{names} et d’autres artistes'],
    scopeGenre: ['look.lib.scope.genre', 'Genre'],
    scopeSet: ['look.lib.scope.set', 'Set Quarnel'],
    scopeArtist: ['look.lib.scope.artist', 'Artiste'],
    scopeFolder: ['look.lib.scope.folder', 'Dossier'],
    playList: ['look.lib.playList', 'Préécouter la liste'],
    createSet: ['look.lib.createSet', 'Créer un set'],
    createGenreSet: ['look.lib.createGenreSet', 'Créer un set avec ce genre'],
    exportRb: ['look.lib.exportRb', 'Exporter vers Rekordbox'],
    search: ['look.lib.search', 'Chercher dans la liste'],
    pillGenre: ['look.lib.pill.genre', 'Genre'],
    pillBpm: ['look.lib.pill.bpm', 'BPM'],
    pillArtwork: ['look.lib.pill.artwork', 'Pochettes'],
    pillPersonal: ['look.lib.pill.personal', 'Repères'],
    emptyFiltered: ['look.lib.empty.filtered', 'Aucun morceau ne correspond aux filtres sélectionnés.'],
    emptyNone: ['look.lib.empty.none', 'Aucune piste. Importe un XML ou charge la démo.'],
    footer: ['look.lib.footer', '{total} titres · {shown} lignes affichées'],
    colTitle: ['look.lib.col.title', 'Titre'],
    colArtist: ['look.lib.col.artist', 'Artiste'],
    colGenre: ['look.lib.col.genre', 'Genre'],
    colBpm: ['look.lib.col.bpm', 'BPM'],
    colKey: ['look.lib.col.key', 'Tonalité'],
    colEnergy: ['look.lib.col.energy', 'Énergie'],
    colSource: ['look.lib.col.source', 'Source'],
    colDuration: ['look.lib.col.duration', 'Durée'],
    selectShown: ['look.lib.selectShown', 'Sélectionner les lignes affichées'],
    select: ['look.lib.selectRow', 'Sélectionner'],
    preview: ['look.lib.preview', 'Préécouter'],
    tagDupe: ['look.lib.tag.dupe', 'doublon'],
    tagMissing: ['look.lib.tag.missing', 'fichier manquant'],
    unanalysed: ['look.lib.unanalysed', 'non analysé'],
    disk: ['look.lib.disk', 'Disque'],
    arrow: ['look.lib.arrow', 'Ce qui va bien après · Créer un set'],
    drag: ['look.lib.drag', 'Glisser ce fichier local vers Rekordbox'],
    menuAfter: ['look.lib.menu.after', 'Ce qui va bien après'],
    menuAfterSub: ['look.lib.menu.afterSub', 'Les titres qui s’enchaînent bien avec celui-ci, dans le panneau de droite.'],
    menuSet: ['look.lib.menu.set', 'Créer un set à partir de ce titre'],
    menuSetSub: ['look.lib.menu.setSub', 'Quarnel règle tout d’après ce titre et crée tes 3 propositions.'],
    close: ['action.close', 'Fermer'],
    navTitle: ['look.lib.nav.title', 'Ma bibliothèque'],
    navEmptySets: ['look.lib.nav.emptySets', 'Aucun set enregistré pour l’instant.'],
    navEmpty: ['look.lib.nav.empty', 'Rien à ranger ici pour l’instant.'],
    quarnelSet: ['look.lib.nav.quarnelSet', 'Quarnel Set'],
    panelLabel: ['look.lib.panel.label', 'En préécoute'],
    panelAfter: ['look.lib.panel.after', 'Ce qui va bien après'],
    dirDown: ['look.lib.dir.down', '↓ Descendre'],
    dirHold: ['look.lib.dir.hold', '→ Garder'],
    dirRise: ['look.lib.dir.rise', '↑ Monter'],
    searching: ['look.lib.panel.searching', 'Recherche des titres qui vont bien après…'],
    noSuggestion: ['look.lib.panel.none', 'Aucune proposition fiable pour ce titre avec cette direction.'],
    seeMore: ['look.lib.panel.more', 'Voir plus'],
    seeLess: ['look.lib.panel.less', 'Voir moins'],
    scoreHint: ['look.lib.panel.scoreHint', 'Compatibilité estimée, à valider à l’écoute'],
    addToSet: ['look.lib.panel.add', 'Ajouter au set'],
    bpmChip: ['look.lib.bpmChip', '{bpm} BPM'],
    wishTitle: ['look.lib.wish.title', 'Ma liste d’envies'],
    wishZove: ['look.lib.wish.zove', 'Chercher sur Zove'],
    wishRemove: ['look.lib.wish.remove', 'Retirer'],
    wishStyles: ['look.lib.wish.styles', 'Pour toi : mes styles à explorer'],
    wishExplore: ['look.lib.wish.explore', 'Explorer sur Zove'],
    wishDiscover: ['look.lib.wish.discover', 'Découverte, envies et Zove'],
    wishFooter: ['look.lib.wish.footer', '{n} éléments · aucun n’est un titre de la bibliothèque'],
    sameKey: ['look.lib.why.sameKey', 'Même tonalité'],
    nearKey: ['look.lib.why.nearKey', 'Tonalité voisine'],
    sameBpm: ['look.lib.why.sameBpm', 'Même BPM'],
    bpmDiff: ['look.lib.why.bpmDiff', '{d} BPM'],
    energyUp: ['look.lib.why.energyUp', 'énergie ↑'],
    energyDown: ['look.lib.why.energyDown', 'énergie ↓'],
    genreWord: ['look.lib.cover.genre', 'Genre'],
  };

  const i18n = () => root.VexMoraI18n || null;

  // The current translation of a text as a string (model functions and attributes).
  function phrase(name, params) {
    const [key, french] = TEXTS[name];
    const I = i18n();
    if (I && typeof I.t === 'function') {
      try {
        const value = I.t(key, params);
        if (value && value !== key) return value;
      } catch (e) { /* the French text below stands in */ }
    }
    return french.replace(/\{(\w+)\}/g, (m, p) => (params && params[p] != null ? String(params[p]) : ''));
  }

  // ---------------------------------------------------------------- tables

  const CHIPS = freeze([
    { id: 'all', key: 'look.lib.chip.all', label: 'Tous', source: '', data: '', look: '' },
    { id: 'local', key: 'source.local', label: 'Local', source: 'local', data: '', look: '' },
    { id: 'streaming', key: 'look.lib.chip.streaming', label: 'Streaming', source: 'streaming', data: '', look: '' },
    { id: 'missing', key: 'look.lib.chip.missing', label: 'Fichiers manquants', source: '', data: 'missing', look: 'warning' },
    { id: 'dupes', key: 'look.lib.chip.dupes', label: 'Doublons', source: '', data: 'duplicates', look: 'warning' },
    { id: 'wish', key: 'look.lib.chip.wish', label: 'Ce qui me manque', source: null, data: null, look: 'wish' },
  ]);

  const TOOL_GROUPS = freeze([
    { id: 'analysis', key: 'look.lib.group.analysis', label: 'Analyse' },
    { id: 'cleanup', key: 'look.lib.group.cleanup', label: 'Nettoyage' },
    { id: 'filters', key: 'look.lib.group.filters', label: 'Filtres et export' },
  ]);

  const TOOLS = freeze([
    { id: 'analyse', group: 'analysis', key: 'look.lib.tool.analyse', label: 'Analyser l’audio de la bibliothèque (local)', dialog: 'analyse', click: '', danger: false, listed: true },
    { id: 'artwork', group: 'analysis', key: 'look.lib.tool.artwork', label: 'Trouver les pochettes manquantes', dialog: 'artwork', click: 'vmArtworkExternalFill', danger: false, listed: true },
    { id: 'folders', group: 'analysis', key: 'look.lib.tool.folders', label: 'Vérifier mes dossiers de musique', dialog: 'folders', click: '', danger: false, listed: true },
    { id: 'dupes', group: 'cleanup', key: 'look.lib.tool.dupes', label: 'Nettoyer les doublons…', dialog: 'dupes', click: '', danger: true, listed: true },
    { id: 'names', group: 'cleanup', key: 'look.lib.tool.names', label: 'Atelier des noms', dialog: 'names', click: '', danger: false, listed: true },
    { id: 'crates', group: 'filters', key: 'look.lib.tool.crates', label: 'Enregistrer les filtres actuels (dossier intelligent)', dialog: 'crates', click: '', danger: false, listed: true },
    { id: 'export', group: 'filters', key: 'look.lib.tool.export', label: 'Exporter la bibliothèque (XML propre)', dialog: '', click: 'exportCleanBtn', danger: false, listed: false },
  ]);

  // Panels are named by their own id, or by the id of a control inside the disclosure that holds them.
  const DIALOGS = freeze([
    { name: 'import', key: 'look.lib.dialog.import', title: 'Importer le XML Rekordbox', panels: [{ id: 'importPanel' }] },
    { name: 'analyse', key: 'look.lib.tool.analyse', title: 'Analyser l’audio de la bibliothèque (local)', panels: [{ id: 'vmUxAnalysisMetrics' }, { id: 'vmUxAudioWorkspace' }, { id: 'vmUxAudioResults' }] },
    { name: 'artwork', key: 'look.lib.tool.artwork', title: 'Trouver les pochettes manquantes', panels: [{ id: 'vmArtworkLibraryDiagnostic' }] },
    { name: 'folders', key: 'look.lib.tool.folders', title: 'Vérifier mes dossiers de musique', panels: [{ holding: 'audioFolderInput' }, { id: 'libraryFolderTools' }] },
    { name: 'dupes', key: 'look.lib.dialog.dupes', title: 'Nettoyer les doublons', panels: [{ id: 'qualityCountersPanel' }, { id: 'qualityDupesPanel' }] },
    { name: 'names', key: 'look.lib.tool.names', title: 'Atelier des noms', panels: [{ id: 'workshopDetails' }] },
    { name: 'crates', key: 'look.lib.dialog.crates', title: 'Dossiers intelligents', panels: [{ holding: 'crateName' }] },
  ]);

  const LEGACY_PAGES = freeze({ import: 'import', quality: 'dupes', analysis41: 'analyse', zove: 'wish', advisor: '' });

  const NAV_TABS = freeze([
    { id: 'genres', key: 'look.lib.tab.genres', label: 'Genres', lineKey: 'look.lib.line.genre', line: 'Genre · {n} titres' },
    { id: 'playlists', key: 'look.lib.tab.playlists', label: 'Playlists', lineKey: 'look.lib.line.set', line: 'Set Quarnel · {n} titres' },
    { id: 'artists', key: 'look.lib.tab.artists', label: 'Artistes', lineKey: 'look.lib.line.artist', line: 'Artiste · {n} titres' },
    { id: 'folders', key: 'look.lib.tab.folders', label: 'Dossiers', lineKey: 'look.lib.line.folder', line: 'Dossier · {n} titres' },
  ]);

  const SORT_COLUMNS = freeze(['title', 'artist', 'genre', 'key', 'bpm', 'duration', 'source', 'energy']);

  const KEY_COLORS = freeze(['#7FD0F0', '#8FB8FF', '#A9AEFF', '#C3A5FF', '#D9A5FF', '#F4A5D8', '#F7A5B8', '#FFC48A', '#FFE27A', '#C8F07A', '#8EE6A0', '#7FE0D0']);

  // ---------------------------------------------------------------- model

  const collapse = (value) => String(value ?? '').replace(/\s+/g, ' ').trim();
  const plainKey = (value) => collapse(String(value ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '')).toLowerCase();

  function parseKey(key) {
    const m = /^0?(\d{1,2})([AB])$/i.exec(String(key ?? '').trim());
    if (!m) return null;
    const n = Number(m[1]);
    return n >= 1 && n <= 12 ? { n, letter: m[2].toUpperCase() } : null;
  }

  function keyColor(key) {
    const parsed = parseKey(key);
    return parsed ? KEY_COLORS[parsed.n - 1] : '';
  }

  function energyBars(energy) {
    if (energy === null || energy === undefined || !Number.isFinite(Number(energy))) return null;
    return Math.max(0, Math.min(5, Math.round(Number(energy) / 20)));
  }

  function formatDuration(seconds) {
    const n = Number(seconds);
    if (!(n > 0)) return '–';
    const whole = Math.round(n);
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
  }

  const VERSION_WORDS = /\b(mix|edit|remix|version|dub|rework|bootleg|vip|remaster|remastered)\b/i;

  function splitTitle(title) {
    const text = collapse(title);
    const bracket = /^(.*\S)\s*(\(([^()]*)\)|\[([^[\]]*)\])$/.exec(text);
    if (bracket && collapse(bracket[3] ?? bracket[4])) {
      return { title: bracket[1].trim(), version: collapse(bracket[3] ?? bracket[4]) };
    }
    const dash = text.lastIndexOf(' - ');
    if (dash > 0) {
      const tail = text.slice(dash + 3).trim();
      if (tail && VERSION_WORDS.test(tail)) return { title: text.slice(0, dash).trim(), version: tail };
    }
    return { title: text, version: '' };
  }

  function activeChip(filters, wishActive) {
    if (wishActive) return 'wish';
    const f = filters || {};
    const data = String(f.dataFilter ?? '');
    const source = String(f.sourceFilter ?? '');
    if (data === 'missing') return 'missing';
    if (data === 'duplicates') return 'dupes';
    if (source === 'local') return 'local';
    if (source === 'streaming' || source.startsWith('provider:')) return 'streaming';
    return 'all';
  }

  // What each chip would show with every current filter but source and data.
  // `extras.filtered`, the tracks already filtered by `filters`, is that very list
  // while neither source nor data is filtered, and spares a pass over the library.
  function* chipCountsSteps(model, tracks, filters, extras) {
    const f = { ...(filters || {}), sourceFilter: '', dataFilter: '' };
    const given = model.normalizeFilters(filters || {});
    const same = Array.isArray(extras?.filtered) && !given.sourceFilter && !given.dataFilter
      && !given.columns.has('source') && !given.columns.has('status');
    const { source: sources, status } = same ? yield* model.columnCountsEachSteps(extras.filtered, {}, ['source', 'status'])
      : yield* model.columnCountsEachSteps(tracks, f, ['source', 'status']);
    const local = sources.get('local') || 0;
    const streaming = sources.get('streaming') || 0;
    return {
      all: local + streaming + (sources.get('unknown') || 0),
      local,
      streaming,
      missing: status.get('missing') || 0,
      dupes: Number(extras?.dupes) || 0,
      wish: Number(extras?.wish) || 0,
    };
  }
  const chipCounts = (model, tracks, filters, extras) => runSteps(chipCountsSteps(model, tracks, filters, extras));

  function rowModel(track, fns) {
    const t = track || {};
    const split = splitTitle(t.name);
    const source = (fns.trackSource && fns.trackSource(t)) || {};
    const missing = !!(fns.missing && fns.missing(t));
    const key = collapse(t.key);
    const bpm = Number(t.bpm);
    const energy = fns.energy ? fns.energy(t) : null;
    const local = source.type === 'local';
    const status = fns.nativeStatus ? fns.nativeStatus(t)?.status : '';
    return {
      id: String(t.id ?? ''),
      title: collapse(t.name),
      shortTitle: split.title,
      version: split.version,
      keyColor: keyColor(key),
      artist: collapse(t.artist),
      genre: collapse(t.genre),
      key,
      keyTone: /a$/i.test(key) ? 'a' : 'b',
      bpm: bpm > 0 ? Math.round(bpm * 10) / 10 : null,
      duration: formatDuration(t.duration),
      source: { type: missing ? 'missing' : (source.type || 'unknown'), provider: source.provider || '', label: source.label || source.type || '' },
      energy: energy === null || energy === undefined ? null : Number(energy),
      missing,
      duplicate: !!(fns.duplicate && fns.duplicate(t)),
      local,
      drag: local && !missing && status === 'found',
    };
  }

  function nextSort(current, column) {
    if (!SORT_COLUMNS.includes(column)) return { col: null, dir: 0 };
    if (!current || current.col !== column || !current.dir) return { col: column, dir: 1 };
    if (current.dir === 1) return { col: column, dir: -1 };
    return { col: null, dir: 0 };
  }

  const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

  // A sort value: {num} or {text}, or null when the track has none.
  function textValue(value) {
    const text = collapse(value);
    return text ? { text } : null;
  }

  function positive(value) {
    const n = Number(value);
    return n > 0 ? { num: n } : null;
  }

  function keyValue(key) {
    const parsed = parseKey(key);
    if (parsed) return { num: 2 * parsed.n + (parsed.letter === 'B' ? 1 : 0) };
    return textValue(key);
  }

  function sortValue(track, col, fns, keys) {
    switch (col) {
      case 'title': return textValue(track.name);
      case 'artist': return textValue(track.artist);
      case 'genre': return textValue(track.genre);
      case 'key': {
        // Libraries hold few distinct key texts: each is read once per sort.
        const raw = String(track.key ?? '');
        if (!keys.has(raw)) keys.set(raw, keyValue(raw));
        return keys.get(raw);
      }
      case 'bpm': return positive(track.bpm);
      case 'duration': return positive(track.duration);
      case 'source': {
        const info = (fns && fns.trackSource && fns.trackSource(track)) || {};
        return textValue(info.label || info.type);
      }
      case 'energy': {
        const e = fns && fns.energy ? fns.energy(track) : null;
        return e === null || e === undefined || !Number.isFinite(Number(e)) ? null : { num: Number(e) };
      }
      default: return null;
    }
  }

  // Numbers first, then texts in collator order; texts are ranked once so that the sort compares numbers only.
  function sortTracks(list, sort, fns) {
    const items = Array.isArray(list) ? list : [];
    if (!sort || !sort.col || !sort.dir || !SORT_COLUMNS.includes(sort.col)) return items.slice();
    const keys = new Map();
    const values = items.map((track) => (track ? sortValue(track, sort.col, fns, keys) : null));
    const texts = [...new Set(values.filter((v) => v && 'text' in v).map((v) => v.text))].sort(collator.compare);
    const rank = new Map(texts.map((text, i) => [text, i]));
    const n = items.length;
    const kind = new Uint8Array(n);
    const key = new Float64Array(n);
    for (let i = 0; i < n; i += 1) {
      const v = values[i];
      if (!v) kind[i] = 2;
      else if ('num' in v) key[i] = v.num;
      else { kind[i] = 1; key[i] = rank.get(v.text); }
    }
    const dir = sort.dir;
    const order = Array.from({ length: n }, (_, i) => i);
    // Tracks without a value stay last in both directions; ties keep the received order.
    order.sort((a, b) => {
      const ka = kind[a];
      const kb = kind[b];
      if (ka === 2 || kb === 2) return ka === kb ? a - b : (ka === 2 ? 1 : -1);
      return dir * (ka - kb || key[a] - key[b]) || a - b;
    });
    return order.map((i) => items[i]);
  }

  function afterWhy(seed, track, energyFn) {
    const why = [];
    const a = parseKey(seed?.key);
    const b = parseKey(track?.key);
    if (a && b) {
      const gap = Math.abs(a.n - b.n);
      if (a.n === b.n && a.letter === b.letter) why.push(phrase('sameKey'));
      else if (a.n === b.n || (a.letter === b.letter && (gap === 1 || gap === 11))) why.push(phrase('nearKey'));
    }
    const sb = Number(seed?.bpm);
    const tb = Number(track?.bpm);
    if (sb > 0 && tb > 0) {
      const d = Math.round(tb - sb);
      why.push(d === 0 ? phrase('sameBpm') : phrase('bpmDiff', { d: (d > 0 ? '+' : '\u2212') + Math.abs(d) }));
    }
    if (typeof energyFn === 'function') {
      const se = Number(energyFn(seed));
      const te = Number(energyFn(track));
      if (Number.isFinite(se) && Number.isFinite(te)) {
        if (te - se >= 8) why.push(phrase('energyUp'));
        else if (te - se <= -8) why.push(phrase('energyDown'));
      }
    }
    return why;
  }

  function* topStylesSteps(tracks, n) {
    const counts = new Map();
    let seen = 0;
    for (const t of Array.isArray(tracks) ? tracks : []) {
      if (++seen % STEP_EVERY === 0) yield;
      const genre = String(t?.genre ?? '').trim();
      if (genre) counts.set(genre, (counts.get(genre) || 0) + 1);
    }
    return [...counts].map(([name, count]) => ({ name, count }))
      .sort((x, y) => y.count - x.count || collator.compare(x.name, y.name))
      .slice(0, Math.max(1, n || 6));
  }

  const topStyles = (tracks, n) => runSteps(topStylesSteps(tracks, n));

  function* wishModelSteps(wishlist, scoutRows, tracks) {
    const entries = (Array.isArray(wishlist) ? wishlist : []).map((w, index) => ({
      index,
      name: collapse(w?.name),
      artist: collapse(w?.artist),
      bpm: Number(w?.bpm) > 0 ? Math.round(Number(w.bpm)) : null,
      key: collapse(w?.key),
      wanted: w?.wanted !== false,
    })).filter((w) => w.name || w.artist);
    const wanted = entries.filter((w) => w.wanted);
    const scout = Math.max(0, Number(scoutRows) || 0);
    const styles = (Array.isArray(tracks) && tracks.length) ? yield* topStylesSteps(tracks, 6) : [];
    return { entries, wanted, scout, styles, count: wanted.length + scout + styles.length };
  }

  const wishModel = (wishlist, scoutRows, tracks) => runSteps(wishModelSteps(wishlist, scoutRows, tracks));

  const ARTIST_SEPARATOR = /,|;|\/|&|\bfeat|\bft\.|\bvs\.?(?=\s)|\s[xX](?=\s)/;

  function leadArtist(artist) {
    const text = String(artist ?? '');
    const m = ARTIST_SEPARATOR.exec(text);
    const lead = (m ? text.slice(0, m.index) : text).trim();
    return lead || text.trim();
  }

  function percentDecoded(text) {
    try { return decodeURIComponent(text); } catch (e) { return text; }
  }

  function folderOf(location) {
    let text = String(location ?? '').trim();
    if (!text) return null;
    if (/^file:/i.test(text)) {
      text = text.replace(/^file:\/\/localhost/i, '').replace(/^file:\/\//i, '').replace(/^\//, '');
      text = percentDecoded(text);
      // A POSIX path loses its root with the "/" above; a drive path does not need it.
      if (!/^[A-Za-z]:[\\/]/.test(text) && !text.startsWith('\\\\') && !text.startsWith('/')) text = '/' + text;
    } else if (!/^[A-Za-z]:[\\/]/.test(text) && !text.startsWith('\\\\') && !text.startsWith('/')) {
      return null;
    }
    const path = text.replace(/\\/g, '/');
    const cut = path.lastIndexOf('/');
    if (cut <= 0) return null;
    const folder = path.slice(0, cut);
    const name = folder.slice(folder.lastIndexOf('/') + 1) || folder;
    return { key: folder.toLowerCase(), path: folder, name };
  }

  const artOf = (t) => root.VexMoraCoverAddress.safe(t?.artworkUrl);

  // `cached` (optional) tells whether a track's artwork is already read from its file.
  function* groupTracksSteps(list, groupOf, cached) {
    const groups = new Map();
    let seen = 0;
    for (const t of Array.isArray(list) ? list : []) {
      if (++seen % STEP_EVERY === 0) yield;
      const g = t ? groupOf(t) : null;
      if (!g || !g.key) continue;
      let entry = groups.get(g.key);
      if (!entry) {
        entry = { key: g.key, name: g.name, count: 0, art: '', path: g.path || '', first: t, firstArt: null, firstCached: null };
        groups.set(g.key, entry);
      }
      entry.count += 1;
      const art = artOf(t);
      if (art && !entry.art) { entry.art = art; entry.firstArt = t; }
      if (!entry.firstCached && typeof cached === 'function' && cached(t)) entry.firstCached = t;
    }
    return [...groups.values()].map((g) => ({
      key: g.key, name: g.name, count: g.count, art: g.art, path: g.path, first: g.firstArt || g.firstCached || g.first,
    })).sort((x, y) => y.count - x.count || String(x.name).localeCompare(String(y.name)));
  }

  const groupTracks = (list, groupOf, cached) => runSteps(groupTracksSteps(list, groupOf, cached));

  const trackSig = (t) => plainKey(t?.artist) + ' — ' + plainKey(t?.name);

  function inScope(scope, track) {
    if (!scope || !track) return true;
    switch (scope.type) {
      case 'artist': return plainKey(leadArtist(track.artist)) === scope.key;
      case 'folder': return folderOf(track.location)?.key === scope.key;
      case 'set': return !!((scope.ids && scope.ids.has(String(track.id))) || (scope.sigs && scope.sigs.has(trackSig(track))));
      default: return true;
    }
  }

  function scopeStats(list) {
    const tracks = Array.isArray(list) ? list.filter(Boolean) : [];
    let seconds = 0;
    const bpms = [];
    const artists = new Map();
    for (const t of tracks) {
      if (Number(t.duration) > 0) seconds += Number(t.duration);
      if (Number(t.bpm) > 0) bpms.push(Number(t.bpm));
      const lead = leadArtist(t.artist);
      if (lead) artists.set(lead, (artists.get(lead) || 0) + 1);
    }
    bpms.sort((x, y) => x - y);
    const n = bpms.length;
    const ranked = [...artists].sort((x, y) => y[1] - x[1] || collator.compare(x[0], y[0]));
    return {
      count: tracks.length,
      hours: Math.round(seconds / 3600),
      bpmLow: n ? Math.round(bpms[Math.floor((n - 1) * 0.25)]) : null,
      bpmHigh: n ? Math.round(bpms[Math.floor((n - 1) * 0.75)]) : null,
      artists: ranked.slice(0, 4).map(([name]) => name),
      moreArtists: ranked.length > 4,
    };
  }

  function hueOf(name) {
    let h = 0;
    const text = String(name ?? '');
    for (let i = 0; i < text.length; i += 1) h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
    return h % 360;
  }

  // The built-in scene a genre cover is drawn over: the first rule whose word is in the name.
  const SCENE_RULES = freeze([
    [['tech house'], 'club'],
    [['techno', 'industrial', 'hard dance', 'hardstyle', 'schranz', 'acid'], 'warehouse'],
    [['afro', 'amapiano', 'latin', 'reggae', 'dancehall', 'tropical', 'balearic', 'baile', 'samba', 'salsa'], 'sun'],
    [['chill', 'ambient', 'lounge', 'downtempo', 'deep house', 'jazz', 'soul', 'classique', 'classical'], 'calm'],
    [['trance', 'progressive', 'melodic'], 'sky'],
    [['drum', 'bass', 'dubstep', 'jungle', 'breaks', 'garage', 'grime'], 'bass'],
    [['hip hop', 'rap', 'r&b', 'rnb', 'funk', 'trap'], 'street'],
    [['edm', 'electro', 'big room', 'dance', 'pop', 'festival', 'mainstage'], 'festival'],
    [['house', 'disco', 'nu disco', 'club'], 'club'],
  ]);
  const SCENES = freeze({
    club: ['vexmora-r1457_6-library-scene.svg', 'vexmora-r1457_5-hero-bg.svg'],
    warehouse: ['vexmora-r1457_6-live-scene.svg', 'vexmora-r1457_6-analysis-scene.svg'],
    sun: ['vexmora-r1457_5-festival-bg.svg', 'vexmora-r1457_6-companion-scene.svg'],
    calm: ['vexmora-r1457_6-settings-scene.svg', 'vexmora-r1457_6-advisor-scene.svg'],
    sky: ['vexmora-r1457_6-generator-scene.svg', 'vexmora-r1457_5-hero-bg.svg'],
    bass: ['vexmora-r1457_6-analysis-scene.svg', 'vexmora-r1457_6-live-scene.svg'],
    street: ['vexmora-r1457_6-companion-scene.svg', 'vexmora-r1457_6-library-scene.svg'],
    festival: ['vexmora-r1457_5-festival-bg.svg', 'vexmora-r1457_6-generator-scene.svg'],
    studio: ['vexmora-r1457_6-advisor-scene.svg', 'vexmora-r1457_6-settings-scene.svg'],
  });

  function coverScene(name) {
    const lower = String(name ?? '').toLowerCase();
    const rule = SCENE_RULES.find(([words]) => words.some((w) => lower.includes(w)));
    const set = SCENES[rule ? rule[1] : 'studio'];
    return set[hueOf(name) % set.length];
  }

  const screen = {
    version: 1,
    CHIPS, TOOLS, TOOL_GROUPS, DIALOGS, LEGACY_PAGES, NAV_TABS, SORT_COLUMNS, TEXTS,
    activeChip, chipCounts, chipCountsSteps, rowModel, splitTitle, keyColor, energyBars, formatDuration, nextSort, sortTracks,
    afterWhy, topStyles, wishModel, wishModelSteps, leadArtist, folderOf, groupTracks, groupTracksSteps, inScope, scopeStats, hueOf, coverScene, plainKey,
    sameMembers, browser: null,
  };
  root.VexMoraLibraryScreen = screen;
})(typeof window !== 'undefined' ? window : globalThis);
