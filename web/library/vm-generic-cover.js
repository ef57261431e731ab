// Drawn covers for tracks without a real one: a mood photo chosen by genre family
// (or tempo), tinted with the track's own colour, with its title in large letters.
// Also recognises embedded covers that are really a label's or download site's logo
// repeated over many files, and draws in their place while the setting allows it.
(function () {
  'use strict';
  const root = window;
  if (root.VexMoraGenericCover) return;

  const LOGO_MIN_TRACKS = 5;
  const FINGERPRINT_BATCH = 2000;
  const CACHE_MAX = 1500;
  // Covers asked for faster than they are drawn: the oldest requests are dropped.
  const WAITING_MAX = 200;
  const SPACE = 400;
  const CANVAS = 300;
  const JPEG_QUALITY = 0.86;
  const LOGO_SETTING = 'quarnel:covers:replace-logos';
  const FINGERPRINT_STORE = 'quarnel:artwork-fingerprints';
  const LOGO_STORE = 'quarnel:artwork-logo-keys';
  const READY_EVENT = 'vexmora:generic-covers-ready';
  const REAL_ART = /^(https?:|data:image\/|blob:)/i;
  const INTERNET = /^https?:\/\//i;
  const LOCAL_ASSET = /^https?:\/\/asset\.localhost(\/|$)/i;

  const SCENE = {
    underground: 'vexmora-set-scenes/underground.webp',
    clubNight: 'vexmora-set-scenes/club-night.webp',
    booth: 'vexmora-set-scenes/dj-booth.webp',
    musicRoom: 'vexmora-set-scenes/music-room.webp',
    wideFestival: 'vexmora-set-scenes/wide-festival.webp',
    libraryClub: 'vexmora-set-scenes/library-club.webp',
    headphones: 'vexmora-set-scenes/headphones.webp',
    festival: 'vexmora-set-scenes/festival.webp',
    settings: 'vexmora-r1457_7-settings-cinematic.webp',
    live: 'vexmora-r1457_7-live-cinematic.webp',
    dashboard: 'vexmora-r1457_7-dashboard-cinematic.webp',
    companion: 'vexmora-r1457_7-companion-cinematic.webp',
    generator: 'vexmora-r1457_7-generator-cinematic.webp',
    library: 'vexmora-r1457_7-library-cinematic.webp',
    stage: 'vexmora-stu16-scenes/festival-stage.png',
    decks: 'vexmora-stu16-scenes/studio-decks.png',
  };
  const S = SCENE;
  const PHOTOS = Object.freeze({
    techno: [S.underground, S.settings, S.live],
    house: [S.clubNight, S.booth, S.musicRoom],
    sun: [S.wideFestival, S.musicRoom],
    chill: [S.libraryClub, S.musicRoom, S.headphones],
    mainstage: [S.festival, S.dashboard, S.stage],
    trance: [S.stage, S.dashboard, S.festival],
    bass: [S.live, S.underground],
    urban: [S.headphones, S.companion],
    disco: [S.clubNight, S.libraryClub],
    rock: [S.underground, S.stage],
    studio: [S.decks, S.generator, S.booth, S.library],
  });
  const FAMILY_SET = Object.freeze({
    'House': 'house', 'Techno': 'techno', 'Trance': 'trance', 'Drum & Bass': 'bass', 'Bass Music': 'bass',
    'Hard Dance': 'techno', 'Afro / Amapiano': 'sun', 'Disco': 'disco', 'Electronic / EDM': 'mainstage',
    'Hip-Hop / Rap': 'urban', 'R&B / Soul / Funk': 'urban', 'Pop': 'mainstage', 'Rock / Indie': 'rock',
    'Latin': 'sun', 'Reggae / Dancehall': 'sun', 'Ambient / Chill': 'chill', 'Other': 'studio',
  });
  // Tried in order on " " + normalised genre + " " when the family says nothing.
  const EXTRA_RULES = [
    [/afro|zouk|kizomba|kompa|konpa|tropical|balearic|baile|samba|bossa|cumbia|soca|calypso|bachata|moombah/, 'sun'],
    [/jazz|blues|classi|lounge|acoustic|folk|country|world|new age|piano|orchestr|soundtrack|film| bo /, 'chill'],
    [/variete|chanson|francais|french|annees|80s|90s|00s|oldies|retro|party|mariage|wedding|kids|enfant|noel|christmas|karaoke|top 40|charts|hits/, 'mainstage'],
    [/minimal|industrial|acid|rave|schranz|ebm|darkwave|psy|goa/, 'techno'],
    [/grime|drill|afro ?trap|urban|urbain/, 'urban'],
    [/funk|boogie|groove|soul/, 'disco'],
    [/club|dance|electro|edm|big ?room/, 'mainstage'],
  ];
  const SUN_WORDS = /afro|organic|tropical|balearic|latin house|ibiza/;

  // ---- pure model ------------------------------------------------------------

  function norm(text) {
    return String(text ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
      .replace(/&/g, ' and ').replace(/[^a-z0-9]+/g, ' ').trim();
  }

  function hueOf(text) {
    const s = String(text ?? '');
    let h = 0;
    for (let i = 0; i < s.length; i++) h = (Math.imul(h, 31) + s.charCodeAt(i)) >>> 0;
    return h % 360;
  }

  function bpmSet(track) {
    const bpm = Number(track && (track.bpm || track.tempo));
    if (!Number.isFinite(bpm) || bpm <= 0) return 'studio';
    if (bpm < 100) return 'chill';
    if (bpm < 118) return 'sun';
    if (bpm < 126) return 'house';
    if (bpm < 136) return 'techno';
    if (bpm < 155) return 'trance';
    return 'bass';
  }

  function familyOf(genre) {
    const library = root.VexMoraLibrary;
    return library && typeof library.genreFamily === 'function' ? library.genreFamily(genre) || 'Other' : 'Other';
  }

  function photoSet(track) {
    const genre = String(track && track.genre || '').trim();
    if (genre) {
      const n = norm(genre);
      if (SUN_WORDS.test(n)) return 'sun';
      const family = familyOf(genre);
      if (family !== 'Other' && FAMILY_SET[family]) return FAMILY_SET[family];
      const padded = ' ' + n + ' ';
      for (const [pattern, set] of EXTRA_RULES) if (pattern.test(padded)) return set;
    }
    return bpmSet(track);
  }

  function titleOf(track) {
    return String(track && (track.name || track.title) || '').trim();
  }

  function photoFor(track) {
    const list = PHOTOS[photoSet(track)] || PHOTOS.studio;
    return list[hueOf(String(track && track.artist || '') + '|' + titleOf(track)) % list.length];
  }

  const FEAT_GROUP = /\s*[([]\s*(?:feat|featuring|ft)\.?\s[^)\]]*[)\]]/gi;
  const PLAIN_VERSION = /\s*[([]\s*(?:(?:original|extended|radio|club|clean|explicit|dirty|intro|outro|short|long|dub|instrumental)\s+)?(?:mix|edit|version|cut|clean|explicit|dirty|intro|outro|instrumental)?\s*[)\]]/gi;
  const TRAILING_VERSION = /\s+-\s+(?:original|extended|radio)\s+(?:mix|edit|version)\s*$/i;

  function cleanTitle(text) {
    const original = String(text ?? '').trim();
    const cleaned = original.replace(FEAT_GROUP, '')
      .replace(PLAIN_VERSION, (group) => (/mix|edit|version|cut|clean|explicit|dirty|intro|outro|instrumental/i.test(group) ? '' : group))
      .replace(TRAILING_VERSION, '').replace(/\s+/g, ' ').trim();
    return cleaned || original;
  }

  function isInternetUrl(url) {
    const s = String(url ?? '');
    return INTERNET.test(s) && !LOCAL_ASSET.test(s);
  }

  function hasRealArt(track) {
    return !!track && (REAL_ART.test(String(track.artworkUrl || '')) || !!track.artworkCacheKey);
  }

  // Cache keys whose one image spreads over enough unrelated titles to be a logo.
  function logoKeys(tracks, fingerprintOf) {
    const groups = new Map();
    for (const t of tracks || []) {
      const key = t && t.artworkCacheKey;
      if (!key) continue;
      const print = fingerprintOf(key);
      if (!print) continue;
      let g = groups.get(print);
      if (!g) {
        g = { keys: new Set(), titles: new Set(), artists: new Set(), albums: new Set(), noAlbum: 0, tracks: 0 };
        groups.set(print, g);
      }
      g.keys.add(key);
      g.titles.add(norm(titleOf(t)));
      g.artists.add(norm(t.artist));
      const album = norm(t.album);
      if (album) g.albums.add(album);
      else g.noAlbum++;
      g.tracks++;
    }
    const logos = new Set();
    for (const g of groups.values()) {
      const spread = g.artists.size >= 3 || g.albums.size >= 2 || g.noAlbum === g.tracks;
      if (g.titles.size >= LOGO_MIN_TRACKS && spread) for (const k of g.keys) logos.add(k);
    }
    return logos;
  }

  // Greedy word wrap at the first size from 84 px down to 26 px that gives at most 3 lines of at most `width`.
  function fitTitle(text, measure, width) {
    const words = String(text).split(/\s+/).filter(Boolean);
    const wrap = (size) => {
      const lines = [];
      let line = '';
      for (const word of words) {
        const next = line ? line + ' ' + word : word;
        if (line && measure(next, size) > width) {
          lines.push(line);
          line = word;
        } else line = next;
      }
      if (line) lines.push(line);
      return lines;
    };
    for (let size = 84; size >= 26; size -= 4) {
      const lines = wrap(size);
      if (lines.length <= 3 && lines.every((l) => measure(l, size) <= width)) return { size, lines };
    }
    return { size: 26, lines: wrap(26).slice(0, 3) };
  }

  // Least recently used first out.
  function lruCache(max) {
    const map = new Map();
    return {
      get(key) {
        if (!map.has(key)) return undefined;
        const value = map.get(key);
        map.delete(key);
        map.set(key, value);
        return value;
      },
      set(key, value) {
        map.delete(key);
        map.set(key, value);
        while (map.size > max) map.delete(map.keys().next().value);
      },
      clear: () => map.clear(),
      get size() { return map.size; },
    };
  }

  const model = {
    PHOTOS, FAMILY_SET, LOGO_MIN_TRACKS, norm, hueOf, bpmSet, photoSet, photoFor, cleanTitle, hasRealArt,
    isInternetUrl, logoKeys, fitTitle, lruCache,
  };

  // ---- page ------------------------------------------------------------------

  const storage = {
    read(key, fallback) {
      try {
        const raw = root.localStorage.getItem(key);
        return raw === null ? fallback : JSON.parse(raw);
      } catch (_) {
        return fallback;
      }
    },
    write(key, value) {
      try {
        root.localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
      } catch (_) { /* a full store keeps the previous judgement */ }
    },
  };

  function libraryTracks() {
    const b = root.VexMoraBridge;
    return b && b.state && Array.isArray(b.state.tracks) ? b.state.tracks : [];
  }

  function hostInvoke() {
    const desktop = root.__QUARNEL__;
    return desktop && desktop.core && typeof desktop.core.invoke === 'function' ? desktop.core.invoke : null;
  }

  const drawn = lruCache(CACHE_MAX);
  const photos = new Map();
  const loadedFingerprints = storage.read(FINGERPRINT_STORE, {});
  const fingerprints = loadedFingerprints && typeof loadedFingerprints === 'object' && !Array.isArray(loadedFingerprints) ? loadedFingerprints : {};
  const storedLogos = storage.read(LOGO_STORE, []);
  let logos = new Set(Array.isArray(storedLogos) ? storedLogos.map(String) : []);
  let readyTimer = null;
  let logoTimer = null;
  let refreshing = null;

  function logosEnabled() {
    try {
      return root.localStorage.getItem(LOGO_SETTING) !== '0';
    } catch (_) {
      return true;
    }
  }

  function ready() {
    if (readyTimer) return;
    readyTimer = setTimeout(() => {
      readyTimer = null;
      root.dispatchEvent(new CustomEvent(READY_EVENT));
    }, 150);
  }

  function setLogosEnabled(on) {
    storage.write(LOGO_SETTING, on ? '1' : '0');
    drawn.clear();
    ready();
  }

  function isLogo(track) {
    return logos.size > 0 && logosEnabled() && !!track && !isInternetUrl(track.artworkUrl)
      && !!track.artworkCacheKey && logos.has(String(track.artworkCacheKey));
  }

  function photo(address) {
    let entry = photos.get(address);
    if (entry || typeof Image !== 'function') return entry || { image: null, done: true };
    entry = { image: new Image(), done: false };
    photos.set(address, entry);
    const finish = () => {
      entry.done = true;
      ready();
    };
    const failed = () => {
      entry.image = null;
      finish();
    };
    entry.image.decoding = 'async';
    entry.image.src = address;
    // Decoded before the first drawing, which would otherwise decode it in its own task.
    if (typeof entry.image.decode === 'function') entry.image.decode().then(finish, failed);
    else {
      entry.image.onload = finish;
      entry.image.onerror = failed;
    }
    return entry;
  }

  function bodyFont() {
    try {
      const family = root.getComputedStyle(root.document.body).fontFamily;
      return family || 'Segoe UI, sans-serif';
    } catch (_) {
      return 'Segoe UI, sans-serif';
    }
  }

  // The title's place and size. The greedy wrap measures the same words again at every
  // size it tries: each text is measured once at the largest size and scaled (a new font
  // size per try cost tens of ms).
  const MEASURED_SIZE = 84;
  function layout(track) {
    const canvas = root.document.createElement('canvas');
    canvas.width = CANVAS;
    canvas.height = CANVAS;
    const ctx = canvas.getContext('2d');
    const family = bodyFont();
    ctx.font = `900 ${MEASURED_SIZE}px ${family}`;
    const widths = new Map();
    const measure = (text, size) => {
      let width = widths.get(text);
      if (width === undefined) {
        width = ctx.measureText(text).width;
        widths.set(text, width);
      }
      return (width * size) / MEASURED_SIZE;
    };
    const title = cleanTitle(titleOf(track)) || '♪';
    return { track, canvas, ctx, family, fit: fitTitle(title.toUpperCase(), measure, 344) };
  }

  function paint({ track, canvas, ctx, family, fit }, image) {
    const artist = String(track.artist || '').trim();
    const genre = String(track.genre || '').trim();
    const hue = hueOf(artist + ' ' + titleOf(track));
    ctx.scale(CANVAS / SPACE, CANVAS / SPACE);
    ctx.fillStyle = `hsla(${hue}, 60%, 18%, 1)`;
    ctx.fillRect(0, 0, SPACE, SPACE);
    if (image && image.naturalWidth > 0) {
      const w = image.naturalWidth;
      const h = image.naturalHeight;
      const side = Math.min(w, h);
      const shift = Math.max(w, h) - side;
      const offset = shift * ((hue % 7) / 6);
      const sx = w > h ? offset : 0;
      const sy = h > w ? offset / 2 : 0;
      ctx.drawImage(image, sx, sy, side, side, 0, 0, SPACE, SPACE);
      ctx.globalCompositeOperation = 'soft-light';
      ctx.fillStyle = `hsla(${hue}, 85%, 50%, 0.55)`;
      ctx.fillRect(0, 0, SPACE, SPACE);
      ctx.globalCompositeOperation = 'source-over';
    }
    const shade = ctx.createLinearGradient(0, 0, 0, SPACE);
    shade.addColorStop(0, 'rgba(0,0,0,0.35)');
    shade.addColorStop(0.3, 'rgba(0,0,0,0)');
    shade.addColorStop(0.55, `hsla(${hue}, 60%, 10%, 0.35)`);
    shade.addColorStop(1, 'rgba(4,4,8,0.92)');
    ctx.fillStyle = shade;
    ctx.fillRect(0, 0, SPACE, SPACE);

    ctx.shadowColor = 'rgba(0,0,0,0.55)';
    ctx.shadowBlur = 10;
    ctx.fillStyle = '#fff';
    ctx.beginPath();
    ctx.arc(34, 36, 5.5, 0, Math.PI * 2);
    ctx.fill();
    ctx.font = `800 15px ${family}`;
    ctx.textBaseline = 'middle';
    if ('letterSpacing' in ctx) ctx.letterSpacing = '3px';
    ctx.fillText('QUARNEL', 48, 37);
    if ('letterSpacing' in ctx) ctx.letterSpacing = '0px';

    ctx.textBaseline = 'alphabetic';
    const lines = fit.lines.slice(0, 3);
    const lineHeight = Math.round(fit.size * 0.92);
    ctx.font = `900 ${fit.size}px ${family}`;
    let y = SPACE - 92 - (lines.length - 1) * lineHeight;
    for (const line of lines) {
      ctx.fillText(line, 28, y, 344);
      y += lineHeight;
    }
    if (artist) {
      ctx.font = `600 22px ${family}`;
      ctx.fillStyle = 'rgba(255,255,255,0.92)';
      ctx.fillText(artist, 30, 342);
    }
    if (genre) {
      ctx.shadowColor = 'transparent';
      ctx.shadowBlur = 0;
      ctx.font = `600 13px ${family}`;
      if ('letterSpacing' in ctx) ctx.letterSpacing = '3px';
      ctx.fillStyle = 'rgba(255,255,255,0.75)';
      ctx.fillText(genre.toUpperCase(), 30, 372);
    }
    return canvas;
  }

  // The JPEG encode off the main thread, read back as the same data address.
  function encode(canvas) {
    if (typeof canvas.toBlob !== 'function' || typeof root.FileReader !== 'function') {
      return Promise.resolve(canvas.toDataURL('image/jpeg', JPEG_QUALITY));
    }
    return new Promise((resolve, reject) => {
      canvas.toBlob((blob) => {
        if (!blob) {
          reject(new Error('cover not encoded'));
          return;
        }
        const reader = new root.FileReader();
        reader.onload = () => resolve(String(reader.result || ''));
        reader.onerror = () => reject(reader.error || new Error('cover not read'));
        reader.readAsDataURL(blob);
      }, 'image/jpeg', JPEG_QUALITY);
    });
  }

  const coverKey = (track) => [track.artist || '', titleOf(track), track.genre || '', track.bpm || ''].join('\u0001');
  const needsCover = (track) => !!track && !!titleOf(track) && !(hasRealArt(track) && !isLogo(track));
  // The photo to draw on, or null while it loads (the ready event follows).
  function loadedPhoto(track) {
    const entry = photo(photoFor(track));
    return entry.done ? entry : null;
  }

  function forTrack(track) {
    if (!needsCover(track)) return '';
    const key = coverKey(track);
    const cached = drawn.get(key);
    if (cached !== undefined) return cached;
    const entry = loadedPhoto(track);
    if (!entry) return '';
    let url = '';
    try {
      url = paint(layout(track), entry.image).toDataURL('image/jpeg', JPEG_QUALITY);
    } catch (_) {
      return '';
    }
    drawn.set(key, url);
    return url;
  }

  // Pages that must not stall (the LIVE screen) take the cover once it is drawn, a step per
  // task: covers asked for and not drawn yet wait here, oldest first.
  const waiting = new Map();
  let drawing = false;
  const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

  async function drawWaiting() {
    while (waiting.size) {
      const [key, track] = waiting.entries().next().value;
      waiting.delete(key);
      const entry = drawn.get(key) === undefined && needsCover(track) ? loadedPhoto(track) : null;
      if (!entry) continue;
      try {
        const placed = layout(track);
        await nextTask();
        const canvas = paint(placed, entry.image);
        await nextTask();
        const url = await encode(canvas);
        if (url) {
          drawn.set(key, url);
          ready();
        }
      } catch (_) { /* asked again by the next caller */ }
      await nextTask();
    }
    drawing = false;
  }

  // The drawn cover when it is ready, else '' and it is drawn soon (the ready event follows).
  function forTrackLater(track) {
    if (!needsCover(track)) return '';
    const key = coverKey(track);
    const cached = drawn.get(key);
    if (cached !== undefined) return cached;
    if (!loadedPhoto(track)) return '';
    waiting.delete(key);
    waiting.set(key, track);
    while (waiting.size > WAITING_MAX) waiting.delete(waiting.keys().next().value);
    if (!drawing) {
      drawing = true;
      setTimeout(drawWaiting, 0);
    }
    return '';
  }

  async function refreshLogos() {
    if (refreshing) return refreshing;
    refreshing = (async () => {
      const tracks = libraryTracks();
      if (!tracks.length) return;
      const unknown = new Set();
      for (const t of tracks) {
        const key = t && t.artworkCacheKey;
        if (key && !Object.prototype.hasOwnProperty.call(fingerprints, key)) unknown.add(String(key));
      }
      const invoke = hostInvoke();
      if (unknown.size && invoke) {
        const keys = [...unknown];
        for (let i = 0; i < keys.length; i += FINGERPRINT_BATCH) {
          const answer = await invoke('native_artwork_cache_fingerprints', { keys: keys.slice(i, i + FINGERPRINT_BATCH) });
          const found = typeof answer === 'string' ? JSON.parse(answer) : answer;
          if (found && typeof found === 'object') Object.assign(fingerprints, found);
        }
        storage.write(FINGERPRINT_STORE, fingerprints);
      }
      const next = logoKeys(tracks, (key) => fingerprints[key]);
      const same = next.size === logos.size && [...next].every((k) => logos.has(k));
      if (!same) {
        logos = next;
        storage.write(LOGO_STORE, [...next]);
        drawn.clear();
        ready();
      }
    })().catch(() => {}).finally(() => {
      refreshing = null;
    });
    return refreshing;
  }

  function laterLogos(ms, keep) {
    if (logoTimer && keep) return;
    clearTimeout(logoTimer);
    logoTimer = setTimeout(() => {
      logoTimer = null;
      refreshLogos();
    }, ms);
  }

  const api = {
    ...model,
    forTrack, forTrackLater, isLogo, logosEnabled, setLogosEnabled, refreshLogos,
    logoCount: () => logos.size,
    EVENT: READY_EVENT,
  };
  root.VexMoraGenericCover = api;

  if (root.document) {
    for (const address of Object.values(SCENE)) photo(address);
    laterLogos(2000);
    root.addEventListener('vexmora:library-updated', () => laterLogos(1500));
    root.addEventListener('vexmora:artwork-updated', () => laterLogos(8000, true));
    setInterval(() => refreshLogos(), 600000);
  }
})();
