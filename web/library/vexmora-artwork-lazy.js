// Covers embedded in the user's own audio files: the host extracts and caches them,
// this module keeps each track's cache key, paints the visible library rows and,
// on request, fills the whole library in idle slices that survive a reload.
(function () {
  'use strict';
  const root = window;
  if (root.VexMoraArtworkLazy) return;

  const SCHEMA = 'r1455';
  const REGISTRY_KEY = 'vm-artwork-cache-r146';
  const SCAN_KEY = 'vm-artwork-fullscan-r1492';
  const MAX_SESSION = 96;
  const FULL_QUEUE_HIGH = 5;
  const DISCOVERY_MAX = 12;
  const FAILED_RETRY_MS = 300000;
  const ERROR_CHARS = 220;
  const VISIBLE_ROWS = 12;
  const HYDRATE_ROWS = 48;
  const HYDRATE_ROWS_SCAN = 18;
  const WAITING_MS = 60000;
  const SUPPORTED = new Set(['mp3', 'wav', 'wave', 'aac', 'aif', 'aiff', 'aifc', 'flac', 'm4a', 'mp4']);
  const DISPLAYABLE = /^(https?:|data:image\/|blob:)/i;
  const LOCAL_SCHEME = /^quarnel-file:/i;
  const LEGACY_ASSET = /^asset:/i;
  // French source text -> catalogue key (web/locales/catalog.d/80-artwork.json).
  const KEYS = {
    "Pochettes des fichiers locaux": 'ui.6da3fe15ccb2',
    "Quarnel lit les pochettes intégrées à tes fichiers audio et les garde en cache.": 'ui.351b0fdf28de',
    "Analyser toute la bibliothèque · local": 'ui.df701f11cd12',
    "Arrêter l’analyse complète": 'ui.6818fb15804f',
    "Dossier musical non reconnecté/indexé : impossible de lancer l’analyse.": 'ui.9637cd09799c',
    "Pochette intégrée au fichier local": 'ui.b6052c4949a2',
    "Pochette indisponible — visuel Quarnel": 'ui.74ad40c762d2',
    "Pochette extraite mais illisible par WebView2": 'ui.f572d087d639',
    "Analyse prête": 'ui.637e66c69f79',
    "Bibliothèque inspectée": 'ui.455e82dbf462',
    "Fichiers locaux traités": 'ui.c4456729d2af',
    "Inspection de la bibliothèque": 'ui.10a82bd0806e',
    "Extraction des pochettes locales": 'ui.a2235c9ab876',
    "Analyse arrêtée": 'ui.735841af77bf',
    "Analyse terminée": 'ui.964ddf3ab371',
    "Analyse interrompue par l’utilisateur.": 'ui.96e25e0538cf',
    "Analyse complète terminée.": 'ui.268455ec1437',
    "En attente · {age} s": 'ui.0ee5b6086de1',
    "Analyse active · {age} s": 'ui.ea0622e97fee',
    "priorité LIVE activée": 'ui.88542b9fc078',
    "{inspected} / {total} pistes inspectées · {processed} / {eligible} fichiers locaux traités · {found} trouvée(s) · {missing} sans pochette · {errors} erreur(s) · écoulé {time}": 'ui.c9bea7ed3de2',
    "reste estimé {time}": 'ui.e088e957fb6e',
    "Pistes examinées : {scanned} / {total} · lignes affichées : {rows}": 'ui.0c1360158271',
    "Lignes affichées analysées : {rows}": 'ui.a9e10639edf6',
    "candidates locales : {n}": 'ui.f3fcaab34275',
    "anciennes URL migrées : {n}": 'ui.2ef49ce1f219',
    "trouvées : {n}": 'ui.1ca9ef949c91',
    "absentes : {n}": 'ui.5a1b9f6d4568',
    "erreurs : {n}": 'ui.b29d5efc08eb',
    "non locaux : {n}": 'ui.9a21fe94d51c',
    "déjà avec pochette : {n}": 'ui.ae76e6ca7b70',
    "déjà vérifiés : {n}": 'ui.ac26688d5432',
    "prérequis indisponibles : {n}": 'ui.acef62f5bc40',
    "formats non pris en charge : {n}": 'ui.b49b1877859c',
    "non reliés : {n}": 'ui.d5d135d404e8',
    "en attente : {n}": 'ui.efe266819612',
    "analyse arrêtée": 'ui.f47fd7730029',
    "dernière erreur : {text}": 'ui.6b5ff0a12731',
    "fichier local": 'ui.f975369ab71c',
    "reprise à {cursor} / {total}": 'ui.e7a672b3de24',
    "préparation du scan": 'ui.eab790ec1312',
    "arrêt demandé": 'ui.d77c6b7c4549',
  };

  // ---- pure model ------------------------------------------------------------

  function trackKey(t) {
    if (!t) return '';
    if (t.id !== undefined && t.id !== null && String(t.id) !== '') return String(t.id);
    return [t.artist || '', t.name || t.title || ''].join('|').trim();
  }

  function stampOf(entry) {
    return [SCHEMA, entry.absolutePath, entry.bytes, entry.modifiedMs].join('|');
  }

  const fnv1a32 = root.VexMoraHash.fnv1a32;

  function librarySignature(tracks) {
    const n = tracks.length;
    if (!n) return '0';
    const step = Math.max(1, Math.floor(n / 64));
    const parts = [String(n)];
    for (let i = 0; i < n; i += step) parts.push(trackKey(tracks[i]));
    parts.push(trackKey(tracks[n - 1]));
    return n + '-' + fnv1a32(parts.join('\u001f')).toString(16);
  }

  function extensionOf(path) {
    const name = String(path || '').split(/[\\/]/).pop();
    const dot = name.lastIndexOf('.');
    return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
  }

  function isLegacyUrl(t, url) {
    return LEGACY_ASSET.test(url) && (String(t.embeddedArtworkChecked || '').startsWith('r1452|')
      || t.artworkSource === 'embedded' || !!t.artworkLocalPath);
  }

  function displayableUrl(t) {
    const url = String(t && t.artworkUrl || '').trim();
    if (!url) return false;
    return DISPLAYABLE.test(url) || LOCAL_SCHEME.test(url) || (LEGACY_ASSET.test(url) && !isLegacyUrl(t, url));
  }

  function hasArtworkIgnoringBroken(t) {
    return !!t && (displayableUrl(t) || !!t.artworkCacheKey);
  }

  function hasArtwork(t) {
    return !!t && t.__vmArtworkBroken !== 1 && hasArtworkIgnoringBroken(t);
  }

  function fill(text, params) {
    return String(text).replace(/\{(\w+)\}/g, (whole, name) => (params && params[name] !== undefined ? String(params[name]) : ''));
  }

  // The text in the reader's language; the French source when no catalogue is loaded.
  function say(french, params) {
    const i18n = root.VexMoraI18n;
    const key = KEYS[french];
    return i18n && typeof i18n.t === 'function' && key ? i18n.t(key, params) : fill(french, params);
  }

  // A fixed text that follows later changes of language.
  function bindText(el, french) {
    const i18n = root.VexMoraI18n;
    if (i18n && typeof i18n.keyText === 'function' && KEYS[french]) i18n.keyText(el, KEYS[french]);
    else el.textContent = french;
  }

  function formatDuration(ms) {
    const s = Math.max(0, Math.floor(ms / 1000));
    if (s < 60) return s + ' s';
    const two = (v) => String(v).padStart(2, '0');
    if (s < 3600) return Math.floor(s / 60) + ' min ' + two(s % 60) + ' s';
    return Math.floor(s / 3600) + ' h ' + two(Math.floor((s % 3600) / 60)) + ' min';
  }

  // The shares of the two phases and the one shown.
  function progressShares(m, discoveryDone) {
    const discovery = m.totalTracks ? Math.round(100 * m.scannedTracks / m.totalTracks) : (discoveryDone ? 100 : 0);
    let extraction = 0;
    if (m.eligible) extraction = Math.round(100 * m.processed / m.eligible);
    else if (discoveryDone) extraction = 100;
    return { discovery, extraction, shown: discoveryDone ? extraction : discovery };
  }

  function freshMetrics(scope) {
    return {
      found: 0, missing: 0, errors: 0, unsupported: 0, unlinked: 0, skipped: 0, present: 0, nonLocal: 0,
      prereq: 0, alreadyChecked: 0, eligible: 0, processed: 0, detectedRows: 0, scannedTracks: 0,
      totalTracks: 0, fullLibrary: scope === 'full', cancelled: 0, migrated: 0, lastError: '',
    };
  }

  // ---- environment -------------------------------------------------------------

  const env = {
    bridge: () => root.VexMoraBridge || null,
    host: () => {
      const desktop = root.__QUARNEL__;
      return desktop && desktop.core && typeof desktop.core.invoke === 'function'
        && typeof desktop.core.convertFileSrc === 'function' ? desktop.core : null;
    },
    tracks: () => {
      const b = env.bridge();
      return b && b.state && Array.isArray(b.state.tracks) ? b.state.tracks : [];
    },
    view: () => {
      const b = env.bridge();
      return b && b.state ? String(b.state.view || '') : '';
    },
    connected: () => {
      const hooks = root.VexMoraNativeHooks;
      if (hooks && typeof hooks.isAvailable === 'function') return !!hooks.isAvailable();
      const files = root.VexMoraNativeFiles;
      return !!(files && files.report && files.report.connected);
    },
    trackSource: (t) => {
      const b = env.bridge();
      return b && typeof b.trackSource === 'function' ? b.trackSource(t) : null;
    },
    nativeStatus: (t) => {
      const b = env.bridge();
      return b && typeof b.nativeStatus === 'function' ? b.nativeStatus(t) : null;
    },
    save: () => {
      const b = env.bridge();
      if (b && typeof b.save === 'function') b.save();
    },
    isLogo: (t) => {
      const generic = root.VexMoraGenericCover;
      return !!(generic && typeof generic.isLogo === 'function' && generic.isLogo(t));
    },
    doc: () => (typeof document === 'undefined' ? null : document),
    now: () => Date.now(),
    idle: (fn) => {
      if (typeof root.requestIdleCallback === 'function') root.requestIdleCallback(fn, { timeout: 120 });
      else setTimeout(() => fn(null), 16);
    },
    inputPending: () => {
      const scheduling = root.navigator && root.navigator.scheduling;
      return !!(scheduling && typeof scheduling.isInputPending === 'function' && scheduling.isInputPending());
    },
  };

  // ---- state -----------------------------------------------------------------------

  const S = {
    armed: false,
    generation: 0,
    processed: 0,
    sessionExtractions: 0,
    running: false,
    queue: [],
    queued: new Set(),
    hydrations: [],
    hydrationQueued: new Set(),
    hydrating: false,
    failed: new Map(),
    registry: null,
    registryDirty: false,
    metrics: freshMetrics('route'),
    suspended: false,
    scan: null,
    lastScanMetrics: false,
    activity: '',
    activityAt: 0,
    timers: new Map(),
    lastPublish: 0,
  };

  function later(name, ms, fn) {
    clearTimeout(S.timers.get(name));
    S.timers.set(name, setTimeout(() => { S.timers.delete(name); fn(); }, ms));
  }

  function stopTimers() {
    for (const id of S.timers.values()) clearTimeout(id);
    S.timers.clear();
  }

  function emit(name, detail) {
    try { root.dispatchEvent(new CustomEvent(name, { detail })); } catch (error) { /* a listener's fault */ }
  }

  function onLive() { return env.view() === 'live'; }
  function lowDelay() { return onLive() ? 650 : 120; }
  function sliceBudget() { return onLive() ? 2.5 : 5; }

  // ---- registry and scan state -------------------------------------------------

  function storageRead(key) {
    try {
      const value = JSON.parse(root.localStorage.getItem(key) || 'null');
      return value && typeof value === 'object' ? value : null;
    } catch (error) {
      return null;
    }
  }

  function storageWrite(key, value) {
    try {
      if (value === null) root.localStorage.removeItem(key);
      else root.localStorage.setItem(key, JSON.stringify(value));
    } catch (error) {
      // Full or blocked storage: the registry lives on in memory.
    }
  }

  function registry() {
    if (!S.registry) S.registry = storageRead(REGISTRY_KEY) || {};
    return S.registry;
  }

  function markRegistryDirty() {
    S.registryDirty = true;
    later('registry', 2200, writeRegistry);
  }

  function writeRegistry() {
    if (!S.registryDirty) return;
    S.registryDirty = false;
    storageWrite(REGISTRY_KEY, registry());
  }

  function remember(t, key, stamp) {
    registry()[trackKey(t)] = { key, stamp, verified: 1 };
    t.artworkCacheKey = key;
    t.artworkCacheStamp = stamp;
    t.artworkCacheVerified = 1;
    markRegistryDirty();
  }

  function forgetKey(t) {
    delete registry()[trackKey(t)];
    t.artworkCacheKey = '';
    t.artworkCacheStamp = '';
    t.artworkCacheVerified = '';
    markRegistryDirty();
  }

  const MARKER_STEP = 512;

  function* cacheMarkerSteps(tracks) {
    const reg = registry();
    let count = 0;
    let seen = 0;
    for (const t of tracks) {
      if (++seen % MARKER_STEP === 0) yield;
      const entry = reg[trackKey(t)];
      if (!entry || !entry.key) continue;
      if (entry.verified !== 1) {
        entry.verified = 1;
        markRegistryDirty();
      }
      t.artworkCacheKey = entry.key;
      t.artworkCacheStamp = entry.stamp || '';
      t.artworkCacheVerified = 1;
      count++;
    }
    return count;
  }

  // The registry's markers put back on the tracks, in slices on a big
  // library; answers how many tracks have a cached cover.
  async function restoreCacheMarkers() {
    const steps = cacheMarkerSteps(env.tracks());
    const run = env.bridge()?.runInSlices || root.VexMoraLibrary.runSteps;
    const count = await run(steps);
    emit('vexmora:artwork-cache-restored', { count });
    return count;
  }

  function hidden(t, name, value) {
    Object.defineProperty(t, name, { value, writable: true, configurable: true, enumerable: false });
  }

  function setRuntimeArtwork(t, url, dataUrl) {
    hidden(t, 'artworkUrl', url);
    hidden(t, 'artworkSource', 'embedded');
    if (dataUrl) hidden(t, '__vmArtworkSig', dataUrl.length + ':' + dataUrl.slice(-96));
  }

  // ---- candidates ---------------------------------------------------------------

  function count(counting, name) {
    if (counting) S.metrics[name]++;
  }

  function failedKey(path, stamp) { return String(path).toLowerCase() + '|' + stamp; }

  function blockedByFailure(path, stamp) {
    const until = S.failed.get(failedKey(path, stamp));
    return until !== undefined && until > env.now();
  }

  function migrateLegacy(t) {
    t.artworkUrl = '';
    t.artworkSource = '';
    t.artworkLocalPath = '';
    t.embeddedArtworkChecked = '';
    t.embeddedArtworkMissing = 0;
    t.embeddedArtworkError = '';
    S.metrics.migrated++;
    env.save();
  }

  function candidate(t, counting) {
    if (!S.armed || !env.connected() || !t || !env.bridge() || !env.host()) {
      count(counting, 'skipped');
      count(counting, 'prereq');
      return null;
    }
    let source;
    try {
      source = env.trackSource(t);
    } catch (error) {
      count(counting, 'errors');
      return null;
    }
    const url = String(t.artworkUrl || '');
    if (source && source.type === 'local' && isLegacyUrl(t, url)) migrateLegacy(t);
    if (!source || source.type !== 'local') {
      count(counting, 'skipped');
      count(counting, 'nonLocal');
      return null;
    }
    const status = env.nativeStatus(t);
    const entry = status && (status.status === 'found' || status.known) ? status.entry || status : null;
    if (!entry || !entry.absolutePath) {
      count(counting, 'unlinked');
      return null;
    }
    if (!SUPPORTED.has(extensionOf(entry.absolutePath))) {
      count(counting, 'unsupported');
      return null;
    }
    const stamp = stampOf(entry);
    if (blockedByFailure(entry.absolutePath, stamp)) {
      count(counting, 'skipped');
      return null;
    }
    if (t.artworkCacheKey) {
      if (t.artworkCacheStamp === stamp) {
        count(counting, 'skipped');
        count(counting, 'present');
        return null;
      }
      forgetKey(t);
    }
    if (hasArtworkIgnoringBroken(t)) {
      count(counting, 'skipped');
      count(counting, 'present');
      return null;
    }
    if (t.embeddedArtworkChecked === stamp && (Number(t.embeddedArtworkMissing) === 1 || displayableUrl(t))) {
      count(counting, 'skipped');
      count(counting, 'alreadyChecked');
      return null;
    }
    return { entry, stamp };
  }

  // ---- renderable URLs and painting ------------------------------------------------

  function decodes(url) {
    const doc = env.doc();
    if (!doc || typeof root.Image !== 'function') return Promise.resolve(true);
    const img = new root.Image();
    img.src = url;
    if (typeof img.decode === 'function') return img.decode().then(() => true, () => false);
    return new Promise((resolve) => {
      img.onload = () => resolve(true);
      img.onerror = () => resolve(false);
    });
  }

  async function renderableUrl(dataUrl) {
    const match = /^data:([^;,]+);base64,(.*)$/.exec(String(dataUrl || ''));
    if (match && typeof root.Blob === 'function' && root.URL && typeof root.URL.createObjectURL === 'function') {
      const binary = root.atob(match[2]);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      const blobUrl = root.URL.createObjectURL(new root.Blob([bytes], { type: match[1] }));
      if (await decodes(blobUrl)) return blobUrl;
      root.URL.revokeObjectURL(blobUrl);
    }
    if (dataUrl && await decodes(dataUrl)) return dataUrl;
    throw new Error(say('Pochette extraite mais illisible par WebView2'));
  }

  function rowsOf(t) {
    const doc = env.doc();
    if (!doc) return [];
    const id = String(t.id ?? '');
    return Array.from(doc.querySelectorAll('#libraryList tr[data-library-row]'))
      .filter((row) => row.getAttribute('data-library-row') === id);
  }

  function paintLibraryTrack(t) {
    const url = String(t.artworkUrl || '');
    if (!/^(data:|blob:)/.test(url) || env.isLogo(t)) return;
    for (const row of rowsOf(t)) {
      const cover = row.querySelector('.vm41-cover');
      if (!cover) continue;
      let img = cover.querySelector('img.vm41-cover-img');
      if (!img) {
        img = cover.ownerDocument.createElement('img');
        img.className = 'vm41-cover-img';
        img.alt = '';
        img.decoding = 'async';
        cover.appendChild(img);
      }
      img.onload = () => hidden(t, '__vmArtworkBroken', 0);
      img.onerror = () => {
        hidden(t, '__vmArtworkBroken', 1);
        cover.classList.remove('has');
        img.remove();
        cover.title = say('Pochette indisponible — visuel Quarnel');
        emit('vexmora:artwork-updated', { id: trackKey(t), ok: false, artworkUrl: '', source: 'embedded' });
      };
      img.src = url;
      cover.classList.remove('loading');
      cover.classList.add('has');
      cover.style.backgroundImage = '';
      cover.title = say('Pochette intégrée au fichier local');
    }
  }

  // ---- extraction queue --------------------------------------------------------------

  function activityLabel(t) {
    if (t.artist && t.title) return t.artist + ' — ' + t.title;
    return t.title || t.name || say('fichier local');
  }

  function noteActivity(label) {
    if (label !== undefined) S.activity = label;
    S.activityAt = env.now();
  }

  function enqueue(t, c, full, index, front) {
    const key = trackKey(t);
    if (S.queued.has(key)) return false;
    S.queued.add(key);
    const row = { track: t, key, token: S.generation, full, candidate: c, index };
    if (front) S.queue.unshift(row);
    else S.queue.push(row);
    return true;
  }

  function clearQueue() {
    S.queue = [];
    S.queued.clear();
  }

  async function work(row) {
    const t = row.track;
    const { entry, stamp } = row.candidate;
    S.processed++;
    S.metrics.processed++;
    if (!row.full) S.sessionExtractions++;
    noteActivity(activityLabel(t));
    try {
      if (blockedByFailure(entry.absolutePath, stamp)) {
        S.metrics.skipped++;
        return;
      }
      const answer = await env.host().invoke('native_extract_local_artwork',
        { absolutePath: entry.absolutePath, includeDataUrl: !row.full });
      if (row.token !== S.generation) return;
      t.embeddedArtworkChecked = stamp;
      if (answer && answer.found) {
        remember(t, answer.cacheKey || t.artworkCacheKey, stamp);
        t.artworkLocalPath = '';
        t.embeddedArtworkError = '';
        t.embeddedArtworkMissing = 0;
        S.metrics.found++;
        if (row.full) {
          hidden(t, '__vmArtworkAvailable', 1);
          emit('vexmora:artwork-updated', { id: row.key, ok: true, artworkUrl: '', source: 'embedded' });
          if (rowsOf(t).length) queueHydrate(t, true, false);
        } else {
          setRuntimeArtwork(t, await renderableUrl(answer.dataUrl), answer.dataUrl);
          paintLibraryTrack(t);
          emit('vexmora:artwork-updated', { id: row.key, ok: true, artworkUrl: t.artworkUrl, source: 'embedded' });
        }
      } else {
        t.embeddedArtworkMissing = 1;
        t.embeddedArtworkError = '';
        S.metrics.missing++;
        later('save', 1800, env.save);
        if (!row.full) emit('vexmora:artwork-updated', { id: row.key, ok: false, artworkUrl: '', source: 'embedded' });
      }
    } catch (error) {
      if (row.token !== S.generation) return;
      S.failed.set(failedKey(entry.absolutePath, stamp), env.now() + FAILED_RETRY_MS);
      const message = String(error && error.message || error).slice(0, ERROR_CHARS);
      t.embeddedArtworkMissing = 0;
      t.embeddedArtworkError = message;
      S.metrics.lastError = message;
      S.metrics.errors++;
    } finally {
      if (row.full && S.scan && row.token === S.scan.token) resolveIndex(row.index);
      noteActivity();
    }
  }

  function pump() {
    if (S.running || !S.armed || !env.connected()) return;
    if (!S.queue.length) {
      if (S.scan) {
        if (S.scan.discoveryDone) finishFullScan(false);
        else scheduleDiscovery();
      }
      return;
    }
    const head = S.queue[0];
    if (!head.full && S.sessionExtractions >= MAX_SESSION) return;
    S.queue.shift();
    S.queued.delete(head.key);
    if (head.token !== S.generation) {
      later('pump', 0, pump);
      return;
    }
    S.running = true;
    publish(false);
    work(head).finally(() => {
      S.running = false;
      publish(false);
      if (S.scan) {
        scheduleDiscovery();
        later('pump', lowDelay(), pump);
      } else if (S.queue.length) {
        later('pump', 650, pump);
      }
    });
  }

  // ---- route passes ---------------------------------------------------------------------

  function visibleRows(limit) {
    const doc = env.doc();
    if (!doc) return [];
    const rows = Array.from(doc.querySelectorAll('#libraryList tr[data-library-row]'));
    const height = root.innerHeight || 0;
    const inView = rows.filter((row) => {
      const box = row.getBoundingClientRect();
      return box.bottom > 0 && box.top < height;
    });
    return (inView.length ? inView : rows).slice(0, limit);
  }

  function trackForRow(row) {
    const id = row.getAttribute('data-library-row');
    return env.tracks().find((t) => String(t.id ?? '') === id) || null;
  }

  function sameText(a, b) {
    return String(a || '').trim().toLowerCase() === String(b || '').trim().toLowerCase();
  }

  function collect(page) {
    const tracks = env.tracks();
    if (page === 'library') {
      const rows = visibleRows(VISIBLE_ROWS);
      S.metrics.detectedRows = rows.length;
      S.metrics.scannedTracks = rows.length;
      S.metrics.totalTracks = tracks.length;
      return rows.map(trackForRow).filter(Boolean);
    }
    if (page === 'live') {
      const live = root.VexMoraLive;
      const state = live && typeof live.state === 'function' ? live.state() || {} : {};
      const picked = (Array.isArray(state.suggestions) ? state.suggestions : []).slice(0, 6)
        .map((s) => s && s.track).filter(Boolean);
      const current = state.current;
      const deck = current ? tracks.find((t) => sameText(t.artist, current.artist)
        && sameText(t.title || t.name, current.title)) : null;
      return deck ? [deck, ...picked] : picked;
    }
    if (page === 'home') return tracks.slice(0, 8);
    return [];
  }

  function schedule(page) {
    if (S.suspended || !S.armed || !env.connected() || S.scan) return;
    clearQueue();
    S.generation++;
    S.metrics = freshMetrics('route');
    S.lastScanMetrics = false;
    const token = S.generation;
    later('route', 600, () => {
      if (token !== S.generation || S.scan) return;
      for (const t of collect(page || env.view())) {
        const c = candidate(t, true);
        if (c && enqueue(t, c, false, -1, false)) S.metrics.eligible++;
      }
      publish(true);
      pump();
    });
  }

  // ---- hydration of cached covers --------------------------------------------------------

  function queueHydrate(t, allowDuringScan, priority) {
    if (!t || !t.artworkCacheKey || t.artworkUrl) return false;
    const key = trackKey(t);
    if (S.hydrationQueued.has(key)) return false;
    S.hydrationQueued.add(key);
    const row = { track: t, allowDuringScan };
    if (priority) S.hydrations.unshift(row);
    else S.hydrations.push(row);
    later('hydrate', allowDuringScan ? lowDelay() : 80, pumpHydration);
    return true;
  }

  async function hydrateOne(t) {
    try {
      const answer = await env.host().invoke('native_read_cached_artwork', { cacheKey: t.artworkCacheKey });
      if (!answer || !answer.found || !answer.dataUrl) throw new Error('cache-miss');
      setRuntimeArtwork(t, await renderableUrl(answer.dataUrl), answer.dataUrl);
      paintLibraryTrack(t);
      emit('vexmora:artwork-updated', { id: trackKey(t), ok: true, artworkUrl: t.artworkUrl, source: 'embedded' });
    } catch (error) {
      forgetKey(t);
      t.embeddedArtworkChecked = '';
      hidden(t, '__vmArtworkBroken', 1);
      emit('vexmora:artwork-updated', { id: trackKey(t), ok: false, artworkUrl: '', source: 'embedded' });
    }
  }

  function pumpHydration() {
    if (S.hydrating || !env.host()) return;
    let row = S.hydrations.shift();
    while (row && S.scan && !row.allowDuringScan) {
      S.hydrationQueued.delete(trackKey(row.track));
      row = S.hydrations.shift();
    }
    if (!row) return;
    S.hydrationQueued.delete(trackKey(row.track));
    S.hydrating = true;
    hydrateOne(row.track).finally(() => {
      S.hydrating = false;
      if (S.hydrations.length) later('hydrate', S.scan ? lowDelay() : 120, pumpHydration);
    });
  }

  function hydrateVisibleLibrary(force) {
    const doc = env.doc();
    if (!doc) return 0;
    const height = root.innerHeight || 0;
    const rows = Array.from(doc.querySelectorAll('#libraryList tr[data-library-row]')).map((row) => {
      const box = row.getBoundingClientRect();
      const distance = box.bottom <= 0 ? -box.bottom : box.top >= height ? box.top - height : 0;
      return { track: trackForRow(row), distance };
    }).filter((r) => r.track && r.track.artworkCacheKey && !r.track.artworkUrl);
    rows.sort((a, b) => a.distance - b.distance);
    const taken = rows.slice(0, S.scan ? HYDRATE_ROWS_SCAN : HYDRATE_ROWS);
    const allow = !!force || !!S.scan;
    for (let i = taken.length - 1; i >= 0; i--) queueHydrate(taken[i].track, allow, true);
    return taken.length;
  }

  function hydrateStored(limit) {
    if (S.scan) return 0;
    const wanted = Math.min(32, Math.max(1, Number(limit) || 24));
    let queued = 0;
    for (const t of env.tracks()) {
      if (queued >= wanted) break;
      if (t.artworkCacheKey && queueHydrate(t, false, false)) queued++;
    }
    return queued;
  }

  function ensureFor(t) {
    if (!t || t.artworkUrl) return;
    if (t.artworkCacheKey) {
      queueHydrate(t, true, true);
      return;
    }
    if (!S.armed || !env.connected() || S.scan) return;
    const c = candidate(t, false);
    if (c && enqueue(t, c, false, -1, true)) pump();
  }

  // ---- the full-library scan ---------------------------------------------------------------

  function scanButton() { const doc = env.doc(); return doc && doc.getElementById('vmArtworkLibraryScan'); }

  function setButton(running) {
    const button = scanButton();
    if (!button) return;
    bindText(button, running ? 'Arrêter l’analyse complète' : 'Analyser toute la bibliothèque · local');
    button.classList.toggle('accent', running);
  }

  function writeScanState() {
    if (!S.scan) return;
    storageWrite(SCAN_KEY, { signature: S.scan.signature, total: S.scan.tracks.length, cursor: S.scan.committed,
      updatedAt: env.now() });
  }

  function startFullLibraryScan() {
    if (S.scan) {
      cancelFullScan();
      return;
    }
    S.suspended = false;
    S.armed = true;
    if (!env.connected()) {
      const status = env.doc() && env.doc().getElementById('vmArtworkLibraryStatus');
      if (status) status.textContent = say('Dossier musical non reconnecté/indexé : impossible de lancer l’analyse.');
      return;
    }
    clearTimeout(S.timers.get('route'));
    clearQueue();
    S.generation++;
    const tracks = env.tracks().slice();
    const signature = librarySignature(tracks);
    const stored = storageRead(SCAN_KEY);
    let cursor = 0;
    if (stored && stored.signature === signature && stored.total === tracks.length)
      cursor = Math.min(tracks.length, Math.max(0, Math.floor(Number(stored.cursor) || 0)));
    S.scan = { token: S.generation, tracks, signature, cursor, committed: cursor, resolved: new Set(),
      discoveryDone: false, startedAt: env.now(), progressTimer: null };
    S.metrics = freshMetrics('full');
    S.metrics.totalTracks = tracks.length;
    S.metrics.scannedTracks = cursor;
    S.lastScanMetrics = true;
    setButton(true);
    Panel.show();
    S.scan.progressTimer = setInterval(() => Panel.refresh(), 1000);
    noteActivity(cursor ? say('reprise à {cursor} / {total}', { cursor, total: tracks.length }) : say('préparation du scan'));
    publish(true);
    scheduleDiscovery();
  }

  function scheduleDiscovery() {
    const scan = S.scan;
    if (!scan || scan.discoveryDone || S.timers.has('discovery')) return;
    const busy = S.queue.length >= FULL_QUEUE_HIGH || S.running;
    later('discovery', busy ? 80 : 16, () => {
      if (S.scan !== scan) return;
      if (S.queue.length >= FULL_QUEUE_HIGH || S.running) {
        scheduleDiscovery();
        return;
      }
      env.idle((deadline) => discoverySlice(scan, deadline));
    });
  }

  function discoverySlice(scan, deadline) {
    if (S.scan !== scan) return;
    if (!env.connected()) {
      cancelFullScan();
      return;
    }
    if (env.inputPending()) {
      later('discovery', 80, () => scheduleDiscovery());
      return;
    }
    const started = root.performance.now();
    let examined = 0;
    while (scan.cursor < scan.tracks.length && examined < DISCOVERY_MAX && S.queue.length < FULL_QUEUE_HIGH) {
      if (root.performance.now() - started >= sliceBudget()) break;
      if (deadline && typeof deadline.timeRemaining === 'function' && deadline.timeRemaining() < 2) break;
      const index = scan.cursor++;
      const t = scan.tracks[index];
      examined++;
      const c = candidate(t, true);
      if (c && enqueue(t, c, true, index, false)) S.metrics.eligible++;
      else resolveIndex(index);
    }
    S.metrics.scannedTracks = scan.cursor;
    if (scan.cursor >= scan.tracks.length) scan.discoveryDone = true;
    publish(false);
    if (scan.discoveryDone && !S.queue.length && !S.running) finishFullScan(false);
    else {
      pump();
      scheduleDiscovery();
    }
  }

  function resolveIndex(index) {
    const scan = S.scan;
    if (!scan || index < 0) return;
    scan.resolved.add(index);
    const before = scan.committed;
    while (scan.resolved.has(scan.committed)) scan.resolved.delete(scan.committed++);
    if (scan.committed !== before) later('scan-state', 650, writeScanState);
  }

  function endScan(cancelled) {
    const scan = S.scan;
    clearInterval(scan.progressTimer);
    clearTimeout(S.timers.get('discovery'));
    S.timers.delete('discovery');
    clearTimeout(S.timers.get('scan-state'));
    S.scan = null;
    S.registryDirty = true;
    writeRegistry();
    if (cancelled) storageWrite(SCAN_KEY, { signature: scan.signature, total: scan.tracks.length,
      cursor: scan.committed, updatedAt: env.now() });
    else storageWrite(SCAN_KEY, null);
    env.save();
    setButton(false);
    S.lastScanMetrics = true;
    publish(true);
    Panel.refresh(scan, cancelled);
  }

  function finishFullScan() {
    if (!S.scan) return;
    endScan(false);
    later('after-scan', 300, () => later('after-scan-hydrate', 70, () => hydrateVisibleLibrary(true)));
  }

  function cancelFullScan() {
    if (!S.scan) return;
    S.suspended = true;
    S.generation++;
    clearQueue();
    S.metrics.cancelled = 1;
    noteActivity(say('arrêt demandé'));
    endScan(true);
  }

  // ---- metrics and the coverage box ------------------------------------------------------------

  function scanState() {
    if (!S.lastScanMetrics) return 'idle';
    if (S.metrics.cancelled) return 'cancelled';
    if (S.scan) return env.now() - S.activityAt >= WAITING_MS ? 'waiting' : 'running';
    return 'completed';
  }

  function stats() {
    return Object.assign({ processed: S.processed, pending: S.queue.length + (S.running ? 1 : 0), schema: SCHEMA },
      S.metrics, { runId: S.scan ? S.scan.token : 0, active: !!S.scan, state: scanState(),
        startedAt: S.scan ? S.scan.startedAt : 0, lastActivityAt: S.activityAt });
  }

  function statusLine(m, pending) {
    const parts = [m.fullLibrary
      ? say('Pistes examinées : {scanned} / {total} · lignes affichées : {rows}',
        { scanned: m.scannedTracks, total: m.totalTracks, rows: m.detectedRows })
      : say('Lignes affichées analysées : {rows}', { rows: m.detectedRows })];
    const counts = [['candidates locales : {n}', m.eligible], ['anciennes URL migrées : {n}', m.migrated],
      ['trouvées : {n}', m.found], ['absentes : {n}', m.missing], ['erreurs : {n}', m.errors],
      ['non locaux : {n}', m.nonLocal], ['déjà avec pochette : {n}', m.present],
      ['déjà vérifiés : {n}', m.alreadyChecked], ['prérequis indisponibles : {n}', m.prereq],
      ['formats non pris en charge : {n}', m.unsupported], ['non reliés : {n}', m.unlinked],
      ['en attente : {n}', pending]];
    for (const [text, n] of counts) parts.push(say(text, { n }));
    if (m.cancelled) parts.push(say('analyse arrêtée'));
    if (m.lastError) parts.push(say('dernière erreur : {text}', { text: m.lastError }));
    return parts.join(' · ');
  }

  function publish(force) {
    const now = env.now();
    if (!force && now - S.lastPublish < 120) return;
    S.lastPublish = now;
    const snapshot = stats();
    const doc = env.doc();
    const status = doc && doc.getElementById('vmArtworkLibraryStatus');
    if (status) status.textContent = statusLine(S.metrics, snapshot.pending);
    const box = doc && doc.getElementById('vmArtworkLibraryDiagnostic');
    if (box) {
      const warn = S.metrics.errors > 0 || S.metrics.prereq > 0;
      box.classList.toggle('warnbox', warn);
      box.classList.toggle('okbox', !warn);
    }
    emit('vexmora:artwork-metrics', snapshot);
  }

  const Panel = {
    element() {
      const doc = env.doc();
      const box = doc && doc.getElementById('vmArtworkLibraryDiagnostic');
      if (!box) return null;
      let panel = doc.getElementById('vmArtworkProgressPanel');
      if (panel) return panel;
      panel = doc.createElement('div');
      panel.id = 'vmArtworkProgressPanel';
      panel.className = 'vm-artwork-progress';
      const line = (id, tag) => {
        const el = doc.createElement(tag || 'div');
        el.id = id;
        panel.appendChild(el);
        return el;
      };
      line('vmArtworkProgressPhase').textContent = say('Analyse prête');
      line('vmArtworkProgressPercent');
      for (const [id, label] of [['vmArtworkProgressDiscovery', 'Bibliothèque inspectée'],
        ['vmArtworkProgressExtract', 'Fichiers locaux traités']]) {
        const caption = doc.createElement('div');
        caption.className = 'vm-artwork-progress-label';
        bindText(caption, label);
        panel.appendChild(caption);
        const bar = line(id, 'progress');
        bar.max = 100;
        bar.value = 0;
      }
      line('vmArtworkProgressDetail');
      line('vmArtworkHeartbeat').setAttribute('aria-live', 'polite');
      const button = doc.getElementById('vmArtworkLibraryScan');
      const buttonRow = button && button.parentElement !== box ? button.parentElement : button;
      if (buttonRow && buttonRow.parentElement === box) box.insertBefore(panel, buttonRow);
      else box.appendChild(panel);
      return panel;
    },
    show() {
      const panel = Panel.element();
      if (panel) panel.hidden = false;
      Panel.refresh();
    },
    refresh(endedScan, cancelled) {
      const panel = Panel.element();
      if (!panel) return;
      panel.hidden = !S.scan && !S.lastScanMetrics;
      const doc = panel.ownerDocument;
      const scan = S.scan || endedScan;
      const m = S.metrics;
      const done = scan ? scan.discoveryDone || !S.scan : false;
      const shares = progressShares(m, done);
      const running = !!S.scan;
      const phase = running ? (done ? 'Extraction des pochettes locales' : 'Inspection de la bibliothèque')
        : (m.cancelled ? 'Analyse arrêtée' : 'Analyse terminée');
      doc.getElementById('vmArtworkProgressPhase').textContent = say(scan ? phase : 'Analyse prête');
      doc.getElementById('vmArtworkProgressPercent').textContent = shares.shown + ' %';
      doc.getElementById('vmArtworkProgressDiscovery').value = shares.discovery;
      doc.getElementById('vmArtworkProgressExtract').value = shares.extraction;
      const elapsed = scan ? env.now() - scan.startedAt : 0;
      let detail = say('{inspected} / {total} pistes inspectées · {processed} / {eligible} fichiers locaux traités · '
        + '{found} trouvée(s) · {missing} sans pochette · {errors} erreur(s) · écoulé {time}', {
        inspected: m.scannedTracks, total: m.totalTracks, processed: m.processed, eligible: m.eligible,
        found: m.found, missing: m.missing, errors: m.errors, time: formatDuration(elapsed) });
      const rate = elapsed >= 1000 ? m.processed / (elapsed / 1000) : 0;
      if (done && rate > 0 && running) {
        detail += ' · ' + say('reste estimé {time}', { time: formatDuration(1000 * Math.max(0, m.eligible - m.processed) / rate) });
      }
      doc.getElementById('vmArtworkProgressDetail').textContent = detail;
      doc.getElementById('vmArtworkHeartbeat').textContent = running ? heartbeat()
        : say(cancelled || m.cancelled ? 'Analyse interrompue par l’utilisateur.' : 'Analyse complète terminée.');
    },
  };

  function heartbeat() {
    const age = env.now() - S.activityAt;
    const feedback = root.VexMoraFeedback;
    let text = feedback && typeof feedback.activityText === 'function' ? feedback.activityText(S.activityAt) : '';
    if (!text) text = say(age >= WAITING_MS ? 'En attente · {age} s' : 'Analyse active · {age} s', { age: Math.floor(age / 1000) });
    text += ' · ' + S.activity;
    if (onLive()) text += ' · ' + say('priorité LIVE activée');
    return text;
  }

  // The coverage box: in the music-folder panel, else among the settings panels.
  // The music-folder panel is built after boot: the box moves there once it exists.
  function mountCoverageBox() {
    const doc = env.doc();
    if (!doc) return;
    const panel = doc.getElementById('vmNativePanel');
    const existing = doc.getElementById('vmArtworkLibraryDiagnostic');
    if (existing) {
      if (panel && !panel.contains(existing)) panel.appendChild(existing);
      return;
    }
    const host = panel || doc.getElementById('settings');
    if (!host) return;
    const box = doc.createElement('div');
    box.id = 'vmArtworkLibraryDiagnostic';
    box.className = 'panel vm-artwork-box okbox';
    const title = doc.createElement('h3');
    bindText(title, 'Pochettes des fichiers locaux');
    const intro = doc.createElement('p');
    intro.className = 'small';
    bindText(intro, 'Quarnel lit les pochettes intégrées à tes fichiers audio et les garde en cache.');
    const status = doc.createElement('p');
    status.id = 'vmArtworkLibraryStatus';
    status.className = 'small';
    const actions = doc.createElement('div');
    actions.className = 'vm-artwork-actions';
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'btn';
    button.id = 'vmArtworkLibraryScan';
    bindText(button, 'Analyser toute la bibliothèque · local');
    actions.appendChild(button);
    box.append(title, intro, status, actions);
    host.appendChild(box);
    Panel.element().hidden = true;
    status.textContent = statusLine(S.metrics, 0);
  }

  // ---- wiring ---------------------------------------------------------------------------------

  function arm() {
    if (S.armed) return;
    S.armed = true;
    let checks = 0;
    const check = () => {
      if (env.connected()) {
        schedule(env.view());
        return;
      }
      if (++checks < 30) later('arm', 1200, check);
    };
    later('arm', 1200, check);
  }

  function onFirstInteraction() {
    root.removeEventListener('pointerdown', onFirstInteraction, true);
    root.removeEventListener('keydown', onFirstInteraction, true);
    arm();
  }

  function onNavigation(event) {
    const page = event && event.detail && (event.detail.page || event.detail.view || event.detail.id);
    if (S.scan) {
      hydrateVisibleLibrary(true);
      Panel.refresh();
      return;
    }
    hydrateVisibleLibrary(false);
    if (S.armed) schedule(page || env.view());
  }

  function bind() {
    root.addEventListener('pointerdown', onFirstInteraction, true);
    root.addEventListener('keydown', onFirstInteraction, true);
    root.addEventListener('vexmora:navigation', (event) => later('nav', 220, () => onNavigation(event)));
    root.addEventListener('vexmora:library-updated', () => later('nav', 220, async () => {
      if (S.scan) return;
      await restoreCacheMarkers();
      hydrateVisibleLibrary(false);
      if (S.armed && env.connected()) schedule(env.view());
    }));
    root.addEventListener('vexmora:file-access-retry', () => S.failed.clear());
    const onScroll = () => later('scroll', 90, () => hydrateVisibleLibrary(true));
    root.addEventListener('scroll', onScroll);
    root.addEventListener('resize', onScroll);
    const doc = env.doc();
    if (doc) {
      mountCoverageBox();
      root.addEventListener('vexmora:navigation', mountCoverageBox);
      let looks = 0;
      const lookForPanel = () => {
        mountCoverageBox();
        if (!doc.getElementById('vmNativePanel') && ++looks < 60) later('panel', 1000, lookForPanel);
      };
      later('panel', 1000, lookForPanel);
      doc.addEventListener('scroll', onScroll, true);
      doc.addEventListener('click', (event) => {
        const target = event.target;
        if (target && target.id === 'vmArtworkLibraryScan') startFullLibraryScan();
      });
    }
    root.addEventListener('beforeunload', () => {
      writeScanState();
      stopTimers();
      if (S.scan) clearInterval(S.scan.progressTimer);
      writeRegistry();
    });
    // The registry is applied once the stored library is loaded.
    let waits = 0;
    const whenReady = () => {
      const tools = env.bridge() && env.bridge().libraryTools;
      const ready = !tools || typeof tools.ready !== 'function' || tools.ready() === true;
      if (!ready && ++waits < 300) {
        later('restore', 200, whenReady);
        return;
      }
      later('restore', 1400, () => restoreCacheMarkers().then(() => hydrateVisibleLibrary(false)));
    };
    whenReady();
  }

  root.VexMoraArtworkLazy = {
    get isArmed() { return S.armed && env.connected(); },
    get pending() { return S.queue.length + (S.running ? 1 : 0); },
    get processed() { return S.processed; },
    get stats() { return stats(); },
    hasArtwork,
    scan: () => { if (S.armed) schedule(env.view()); },
    scanLibrary: () => { if (S.armed) startFullLibraryScan(); },
    cancelLibraryScan: cancelFullScan,
    hydrate: () => hydrateVisibleLibrary(false),
    hydrateViewport: () => hydrateVisibleLibrary(true),
    hydrateStored,
    ensure: ensureFor,
    restoreCacheMarkers,
    model: { trackKey, stampOf, librarySignature, fnv1a32, formatDuration, progressShares, statusLine, freshMetrics },
  };
  bind();
})();
