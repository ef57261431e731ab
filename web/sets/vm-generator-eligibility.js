// Which library tracks the set generator may use, and why the others are left
// out: ten named stages with their counts, the stage that empties the pool and
// the sentence that tells the user which setting to change. Touches no page
// element; the core hands it its dependencies through `configure`.
(function (root) {
  'use strict';

  let Library = root.VexMoraLibrary;
  if (!Library && typeof require === 'function') {
    try { Library = require('./vm-library.js'); } catch (_) { Library = null; }
  }
  if (!Library) throw new Error('vm-generator-eligibility.js : vm-library.js doit être chargé avant.');

  const STEPS = Object.freeze(['genre', 'preset', 'content', 'source', 'epoch', 'duration', 'availability', 'bpm',
    'construction', 'duplicates']);
  const TECHNO_FAMILIES = Object.freeze(['techno', 'hard-techno']);
  const EXACT_PREFIX = 'exact:';
  const MAX_VALID_BPM = 999;

  const defaultHooks = {
    library: () => [],
    trackSource: () => ({ type: 'unknown', provider: '', label: '' }),
    blocked: () => false,
    sig: (t) => `${String(t?.artist ?? '').toLowerCase()}|${String(t?.name ?? '').toLowerCase()}`,
    subgenrePref: () => '',
    preparation: () => ({ allowed: true, state: 'unchecked', detail: '' }),
    nativeStatus: () => null,
    nativeOffline: () => false,
    constructionTrack: () => true,
    rekordboxFamily: () => null,
    settingLabel(key, value) {
      if (arguments.length < 2) return key;
      return value == null ? '' : String(value);
    },
    locale: () => 'fr',
  };
  const hooks = { ...defaultHooks };

  function configure(given) {
    if (given && typeof given === 'object') {
      for (const name of Object.keys(defaultHooks)) {
        if (typeof given[name] === 'function') hooks[name] = given[name];
      }
    }
    return hooks;
  }

  // ---- genre information, cached for the current task ----

  let genreCache = null;

  function scheduleStale(cache) {
    const mark = () => { cache.stale = true; };
    if (typeof root.setTimeout === 'function') root.setTimeout(mark, 0);
    else if (typeof root.queueMicrotask === 'function') root.queueMicrotask(mark);
    else cache.stale = true;
  }

  function invalidate() {
    if (genreCache) genreCache.stale = true;
    genreCache = null;
  }

  function libraryList() {
    const list = hooks.library();
    return Array.isArray(list) ? list : [];
  }

  function genreMap(tracks) {
    const list = Array.isArray(tracks) ? tracks : libraryList();
    if (genreCache && (!genreCache.stale || genreCache.pins > 0) && genreCache.list === list && genreCache.length === list.length) {
      return genreCache.map;
    }
    const index = Library.genreIndex(list);
    const map = new Map();
    const entries = index instanceof Map ? index.values() : Object.values(index || {});
    for (const entry of entries) {
      map.set(entry.key, { key: entry.key, label: entry.label, family: entry.family, count: entry.count });
    }
    genreCache = { list, length: list.length, map, stale: false, pins: 0 };
    scheduleStale(genreCache);
    return map;
  }

  function genreInfo(genre, tracks) {
    const text = typeof genre === 'string' ? genre : (genre == null ? '' : String(genre));
    const key = Library.genreKey(text);
    const known = genreMap(tracks).get(key);
    if (known) return known;
    return { key, label: text.replace(/\s+/g, ' ').trim(), family: Library.genreFamily(text), count: 0 };
  }

  function familyOf(genre, tracks) {
    return genreInfo(genre, tracks).family;
  }

  function labelOf(genre, tracks) {
    return genreInfo(genre, tracks).label;
  }

  function isExact(selector) {
    return typeof selector === 'string' && selector.startsWith(EXACT_PREFIX);
  }

  function matchesGenre(track, selector, tracks) {
    if (!selector) return true;
    if (isExact(selector)) {
      return genreInfo(track?.genre, tracks).key === Library.genreKey(selector.slice(EXACT_PREFIX.length));
    }
    return familyOf(track?.genre, tracks) === selector;
  }

  function selectorLabel(selector, tracks) {
    if (isExact(selector)) return labelOf(selector.slice(EXACT_PREFIX.length), tracks);
    return typeof selector === 'string' ? selector : '';
  }

  // ---- criteria ----

  function leadingNumber(value) {
    const n = parseFloat(String(value ?? '').trim());
    return Number.isFinite(n) ? n : 0;
  }

  function normalizeCriteria(criteria) {
    const c = criteria && typeof criteria === 'object' ? criteria : {};
    const genres = [];
    for (const g of Array.isArray(c.genres) ? c.genres : []) {
      if (typeof g === 'string' && g && !genres.includes(g)) genres.push(g);
    }
    const preset = typeof c.preset === 'string' ? c.preset : '';
    const bpm = c.bpm && typeof c.bpm === 'object' ? c.bpm : {};
    return {
      genres,
      preset,
      presetName: typeof c.presetName === 'string' && c.presetName ? c.presetName : preset,
      studio: c.studio && typeof c.studio === 'object' ? c.studio : {},
      bpm: { min: leadingNumber(bpm.min), max: leadingNumber(bpm.max) || MAX_VALID_BPM },
    };
  }

  // ---- filters ----

  function validBpm(t) {
    const n = Number(t?.bpm);
    return Number.isFinite(n) && n > 0 && n <= MAX_VALID_BPM ? n : 0;
  }

  function trackLength(t) {
    const measured = Number(t?.audioDuration);
    if (Number.isFinite(measured) && measured > 0) return measured;
    const listed = Number(t?.duration);
    return Number.isFinite(listed) && listed > 0 ? listed : 0;
  }

  function trackYear(t) {
    const year = Number(t?.year);
    return Number.isFinite(year) && year > 0 ? year : 0;
  }

  function passesSource(source, setting) {
    if (!setting || setting === 'all') return true;
    if (setting === 'local' || setting === 'streaming') return source?.type === setting;
    return source?.provider === setting;
  }

  function passesEpoch(t, decade) {
    if (!decade || decade === 'all') return true;
    const from = Number(decade);
    const year = Number(t?.year);
    return Number.isFinite(year) && from <= year && year < from + 10;
  }

  function passesDuration(t, maxMinutes) {
    const limit = Number(maxMinutes) || 0;
    return !(limit > 0 && trackLength(t) > limit * 60);
  }

  function passesBpm(t, min, max) {
    const raw = Number(t?.bpm);
    if (!Number.isFinite(raw) || raw <= 0) return true;
    return min <= raw && raw <= max;
  }

  function foldName(text) {
    return String(text ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
      .replace(/[^a-z0-9]+/g, ' ').trim();
  }

  function avoidedArtists(text) {
    const names = [];
    for (const part of String(text ?? '').split(/[,;\r\n]+/)) {
      const name = foldName(part);
      if (name && !names.includes(name)) names.push(name);
    }
    return names;
  }

  function artistAvoided(track, names) {
    if (!Array.isArray(names) || !names.length) return false;
    const artist = ` ${foldName(track?.artist)} `;
    return names.some((name) => artist.includes(` ${name} `));
  }

  function excludedSignatures(list) {
    const sigs = new Set();
    for (const t of list) if (t && t.djExcluded) sigs.add(hooks.sig(t));
    return sigs;
  }

  function preparationOf(t) {
    const status = hooks.preparation(t);
    return status && typeof status === 'object' ? status : { allowed: false, state: '', detail: '' };
  }

  // The test of one track against the studio's pool rules, for callers that
  // go through the library in slices.
  function poolTest(studio) {
    const s = studio && typeof studio === 'object' ? studio : {};
    const excluded = excludedSignatures(libraryList());
    const avoided = avoidedArtists(s.avoidArtists);
    return (t) => !!t
      && !excluded.has(hooks.sig(t))
      && !hooks.blocked(t)
      && !artistAvoided(t, avoided)
      && passesDuration(t, s.maxTrackMinutes)
      && passesEpoch(t, s.decade)
      && passesSource(hooks.trackSource(t), s.source)
      && preparationOf(t).allowed === true;
  }

  function pool(tracks, studio) {
    return (Array.isArray(tracks) ? tracks : []).filter(poolTest(studio));
  }

  // ---- removed-by-source bookkeeping ----

  function platformName(source) {
    if (!source) return '?';
    if (source.type === 'local') return 'Local';
    const label = String(source.label ?? '').replace(/^\s*streaming\s*·/i, '').trim();
    return label || source.provider || source.type || '?';
  }

  function sourceChoice(source) {
    if (source?.type === 'local') return 'local';
    if (source?.type === 'streaming') {
      return source.provider && source.provider !== 'unknown' ? source.provider : 'streaming';
    }
    return null;
  }

  function sourceAlternative(choices) {
    if (!choices.length || choices.includes(null)) return null;
    const distinct = [...new Set(choices)];
    if (distinct.length === 1) return distinct[0];
    return distinct.includes('local') ? null : 'streaming';
  }

  // ---- evaluation ----

  function nativeState(t) {
    const status = hooks.nativeStatus(t);
    return typeof status === 'string' ? status : (status && typeof status === 'object' ? status.status : null);
  }

  // Per-track verdicts as bits, so a 50,000-track pass allocates nothing per track.
  const GENRE = 1;
  const PRESET = 2;
  const CONTENT = 4;
  const SOURCE = 8;
  const EPOCH = 16;
  const DURATION = 32;
  const AVAILABLE = 64;

  function* auditCandidates(candidates, list, bits, sources, preparations) {
    const audit = {
      source: 0, epoch: 0, duration: 0, unknownSource: 0, unknownYear: 0, unknownDuration: 0,
      offline: 0, knownUnchecked: 0, missing: 0, ambiguous: 0, inaccessible: 0, unassociated: 0,
    };
    const offline = candidates.length ? hooks.nativeOffline() === true : false;
    for (let n = 0; n < candidates.length; n++) {
      if (n % YIELD_EVERY === YIELD_EVERY - 1) yield;
      const i = candidates[n];
      const t = list[i];
      const source = sources[i];
      if (!(bits[i] & SOURCE)) audit.source += 1;
      if (!(bits[i] & EPOCH)) audit.epoch += 1;
      if (!(bits[i] & DURATION)) audit.duration += 1;
      if (!source || source.type === 'unknown') audit.unknownSource += 1;
      if (!trackYear(t)) audit.unknownYear += 1;
      if (!trackLength(t)) audit.unknownDuration += 1;
      if (source?.type !== 'local') continue;
      if (offline) audit.offline += 1;
      const state = preparations[i]?.state;
      if (state === 'known-unchecked') audit.knownUnchecked += 1;
      if (bits[i] & AVAILABLE) continue;
      const native = nativeState(t);
      if (native === 'missing' || state === 'missing') audit.missing += 1;
      else if (native === 'ambiguous') audit.ambiguous += 1;
      else if (native === 'inaccessible') audit.inaccessible += 1;
      else audit.unassociated += 1;
    }
    return audit;
  }

  function bumpCount(map, key, by = 1) {
    map.set(key, (map.get(key) || 0) + by);
  }

  // Yields between groups of tracks, so a caller may spread the work over
  // tasks. The genre index of the library is kept until the end instead of
  // being rebuilt in every task.
  const YIELD_EVERY = 512;

  function* evaluation(tracks, criteria) {
    const list = Array.isArray(tracks) ? tracks : [];
    genreMap(list);
    const cache = genreCache;
    cache.pins += 1;
    try {
      return yield* evaluationSteps(list, criteria);
    } finally {
      cache.pins -= 1;
    }
  }

  function* evaluationSteps(list, criteria) {
    const c = normalizeCriteria(criteria);
    const s = c.studio;
    const map = genreMap(list);
    const excluded = excludedSignatures(list);
    const avoided = avoidedArtists(s.avoidArtists);
    const peakRule = !c.genres.length && c.preset === 'peak';
    const familyTotals = new Map();
    const familyUsable = new Map();
    const genreUsable = new Map();
    const genreBounds = { min: Infinity, max: -Infinity };
    const counts = { genre: 0, tempo: 0, eligible: 0, distinct: 0, available: 0 };

    // Every source passes "all"; then only the candidates need theirs, for the audit.
    const sourceFilters = !!s.source && s.source !== 'all';
    const bits = new Uint8Array(list.length);
    const sources = new Array(list.length);
    const preparations = new Array(list.length);
    for (let i = 0; i < list.length; i++) {
      if (i % YIELD_EVERY === YIELD_EVERY - 1) yield;
      const t = list[i];
      const info = genreInfo(t?.genre, list);
      bumpCount(familyTotals, info.family);
      const genre = !c.genres.length || c.genres.some((g) => matchesGenre(t, g, list));
      const bpm = validBpm(t);
      if (genre) {
        counts.genre += 1;
        if (bpm) {
          genreBounds.min = Math.min(genreBounds.min, bpm);
          genreBounds.max = Math.max(genreBounds.max, bpm);
        }
      }
      let presetOk = true;
      if (peakRule) {
        const family = hooks.rekordboxFamily(t?.genre);
        presetOk = family === null || family === undefined || TECHNO_FAMILIES.includes(family);
      }
      const isExcluded = !t || (excluded.size > 0 && excluded.has(hooks.sig(t))) || hooks.blocked(t) === true
        || artistAvoided(t, avoided);
      const avoid = !!t && hooks.subgenrePref(t.genre) === 'avoid';
      const candidate = genre && presetOk && !isExcluded && !avoid;
      const source = t && (sourceFilters || candidate) ? hooks.trackSource(t) : null;
      sources[i] = source;
      let flags = (genre ? GENRE : 0) | (presetOk ? PRESET : 0) | (!isExcluded && !avoid ? CONTENT : 0)
        | (passesSource(source, s.source) ? SOURCE : 0) | (passesEpoch(t, s.decade) ? EPOCH : 0)
        | (passesDuration(t, s.maxTrackMinutes) ? DURATION : 0);
      const cheap = !isExcluded && (flags & (SOURCE | EPOCH | DURATION)) === (SOURCE | EPOCH | DURATION);
      if (candidate || cheap) {
        preparations[i] = preparationOf(t);
        if (preparations[i].allowed === true) flags |= AVAILABLE;
      }
      bits[i] = flags;
      if (cheap && (flags & AVAILABLE)) {
        bumpCount(familyUsable, info.family);
        bumpCount(genreUsable, info.key);
      }
    }

    const steps = [];
    let remaining = list.map((_, i) => i);
    const stage = function* (id, label, keep) {
      const kept = [];
      for (let n = 0; n < remaining.length; n++) {
        if (n % YIELD_EVERY === YIELD_EVERY - 1) yield;
        if (keep(remaining[n])) kept.push(remaining[n]);
      }
      steps.push({ id, label, removed: remaining.length - kept.length, remaining: kept.length });
      remaining = kept;
    };

    yield* stage('genre', 'Genre choisi', (i) => bits[i] & GENRE);
    if (peakRule) yield* stage('preset', `Style « ${c.presetName} » (techno uniquement)`, (i) => bits[i] & PRESET);
    yield* stage('content', 'Contenu et préférences', (i) => bits[i] & CONTENT);
    const candidates = remaining;
    const platformCounts = new Map();
    const choices = [];
    yield* stage('source', `Source (${s.source || 'all'})`, (i) => {
      if (bits[i] & SOURCE) return true;
      bumpCount(platformCounts, platformName(sources[i]));
      choices.push(sourceChoice(sources[i]));
      return false;
    });
    yield* stage('epoch', `Époque (${s.decade || 'all'})`, (i) => bits[i] & EPOCH);
    yield* stage('duration', `Durée maximale par titre (${s.maxTrackMinutes || 0} min)`, (i) => bits[i] & DURATION);
    yield* stage('availability', 'Disponibilité locale pour préparation', (i) => bits[i] & AVAILABLE);

    const poolBounds = { min: 0, max: 0, known: false };
    for (const i of remaining) {
      const bpm = validBpm(list[i]);
      if (!bpm) continue;
      poolBounds.min = poolBounds.known ? Math.min(poolBounds.min, bpm) : bpm;
      poolBounds.max = poolBounds.known ? Math.max(poolBounds.max, bpm) : bpm;
      poolBounds.known = true;
    }
    const bounds = s.briefTempo === 'auto' && poolBounds.known
      ? { min: poolBounds.min, max: poolBounds.max, auto: true }
      : { min: c.bpm.min, max: c.bpm.max, auto: false };
    list.forEach((t, i) => { if ((bits[i] & GENRE) && passesBpm(t, bounds.min, bounds.max)) counts.tempo += 1; });
    yield* stage('bpm', `Bornes BPM ${bounds.min}–${bounds.max}`, (i) => passesBpm(list[i], bounds.min, bounds.max));
    const eligibleAt = remaining;
    const eligible = eligibleAt.map((i) => list[i]);
    const signatures = new Array(list.length);
    for (let n = 0; n < eligibleAt.length; n++) {
      if (n % YIELD_EVERY === YIELD_EVERY - 1) yield;
      signatures[eligibleAt[n]] = hooks.sig(list[eligibleAt[n]]);
    }
    yield* stage('construction', 'Métadonnées requises pour cette construction',
      (i) => hooks.constructionTrack(list[i], s, bounds.min, bounds.max) !== false);
    const seen = new Set();
    yield* stage('duplicates', 'Doublons de titre / artiste', (i) => {
      const signature = signatures[i];
      if (seen.has(signature)) return false;
      seen.add(signature);
      return true;
    });
    const unique = remaining.map((i) => list[i]);

    counts.eligible = eligible.length;
    counts.distinct = new Set(eligibleAt.map((i) => signatures[i])).size;
    counts.available = unique.length;

    let blocking = null;
    if (list.length > 0) {
      const index = steps.findIndex((step) => step.remaining === 0 && step.removed > 0);
      if (index >= 0) blocking = { id: steps[index].id, label: steps[index].label, removed: steps[index].removed, index };
    }

    const families = Library.FAMILY_ORDER.filter((name) => familyTotals.get(name) > 0)
      .map((name) => ({ name, usable: familyUsable.get(name) || 0, total: familyTotals.get(name) }));
    const genres = [...map.values()]
      .map((g) => ({ name: g.label, key: g.key, family: g.family, usable: genreUsable.get(g.key) || 0, total: g.count }))
      .sort((a, b) => a.name.localeCompare(b.name));
    const platforms = [...platformCounts].map(([name, count]) => ({ name, count }))
      .sort((a, b) => b.count - a.count || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const hasGenreBounds = genreBounds.min <= genreBounds.max;
    const audit = yield* auditCandidates(candidates, list, bits, sources, preparations);

    return {
      total: list.length,
      criteria: c,
      steps,
      eligible,
      unique,
      candidates: candidates.map((i) => list[i]),
      counts,
      bounds,
      poolBounds,
      genreBounds: hasGenreBounds ? { min: genreBounds.min, max: genreBounds.max } : { min: 0, max: MAX_VALID_BPM },
      families,
      genres,
      audit,
      blocking,
      platforms,
      sourceAlternative: sourceAlternative(choices),
      selection: c.genres.map((g) => selectorLabel(g, list)),
    };
  }

  function evaluate(tracks, criteria) {
    return Library.runSteps(evaluation(tracks, criteria));
  }

  // ---- blocking message ----

  const MESSAGES = {
    fr: {
      whatGenre: 'Tes {n} {genre}', whatAll: 'Tes {n} titres', whatGenreOne: 'Ton titre {genre}', whatAllOne: 'Ton titre',
      and: ' et ', listSeparator: ', ',
      genre: 'Aucun titre de ta bibliothèque n’est dans le genre « {genre} ». Choisis un autre genre ou « Tous les genres ».',
      preset: '{what} : aucun n’est techno, et le style « {preset} » ne garde que la techno. Choisis un autre style ou un genre techno.',
      content: '{what} sont tous exclus, au contenu bloqué ou dans un sous-genre évité. Vérifie les exclusions et les sous-genres évités.',
      source: '{what} sont sur {platform}, ta source est « {source} ». Mets la source sur « {all} » ou sur « {alt} ».',
      sourceAll: '{what} sont sur {platform}, ta source est « {source} ». Mets la source sur « {all} ».',
      epoch: '{what} ne sont pas de l’époque « {decade} ». Mets l’époque sur « {alldecade} ».',
      duration: '{what} dépassent tous {minutes} min. Augmente la durée maximale par titre (0 = tous).',
      availability: '{what} sont des fichiers locaux introuvables ou non vérifiés. Reconnecte ton dossier musique.',
      bpm: '{what} sont hors de {min}–{max} BPM (ils vont de {lo} à {hi} BPM). Adapte les bornes BPM.',
      bpmUnknown: '{what} sont hors de {min}–{max} BPM. Adapte les bornes BPM.',
      construction: '{what} n’ont pas la tonalité ou le BPM requis pour cette construction. Complète ces données ou mets « {setting} » sur « {value} ».',
      duplicates: '{what} sont des doublons.',
      one: {
        preset: '{what} n’est pas techno, et le style « {preset} » ne garde que la techno. Choisis un autre style ou un genre techno.',
        content: '{what} est exclu, au contenu bloqué ou dans un sous-genre évité. Vérifie les exclusions et les sous-genres évités.',
        source: '{what} est sur {platform}, ta source est « {source} ». Mets la source sur « {all} » ou sur « {alt} ».',
        sourceAll: '{what} est sur {platform}, ta source est « {source} ». Mets la source sur « {all} ».',
        epoch: '{what} n’est pas de l’époque « {decade} ». Mets l’époque sur « {alldecade} ».',
        duration: '{what} dépasse {minutes} min. Augmente la durée maximale par titre (0 = tous).',
        availability: '{what} est un fichier local introuvable ou non vérifié. Reconnecte ton dossier musique.',
        bpm: '{what} est hors de {min}–{max} BPM (il est à {lo} BPM). Adapte les bornes BPM.',
        bpmUnknown: '{what} est hors de {min}–{max} BPM. Adapte les bornes BPM.',
        construction: '{what} n’a pas la tonalité ou le BPM requis pour cette construction. Complète ces données ou mets « {setting} » sur « {value} ».',
      },
    },
    en: {
      whatGenre: 'Your {n} {genre} tracks', whatAll: 'Your {n} tracks', whatGenreOne: 'Your {genre} track', whatAllOne: 'Your track',
      and: ' and ', listSeparator: ', ',
      genre: 'No track in your library is in the genre “{genre}”. Pick another genre or “All genres”.',
      preset: '{what}: none is techno, and the “{preset}” style keeps techno only. Pick another style or a techno genre.',
      content: '{what} are all excluded, blocked or in an avoided subgenre. Check exclusions and avoided subgenres.',
      source: '{what} are on {platform}, your source is “{source}”. Set the source to “{all}” or to “{alt}”.',
      sourceAll: '{what} are on {platform}, your source is “{source}”. Set the source to “{all}”.',
      epoch: '{what} are not from the “{decade}” era. Set the era to “{alldecade}”.',
      duration: '{what} all exceed {minutes} min. Raise the maximum length per track (0 = all).',
      availability: '{what} are local files that are missing or unverified. Reconnect your music folder.',
      bpm: '{what} are outside {min}–{max} BPM (they range from {lo} to {hi} BPM). Adjust the BPM bounds.',
      bpmUnknown: '{what} are outside {min}–{max} BPM. Adjust the BPM bounds.',
      construction: '{what} lack the key or BPM required for this construction. Complete the data or set “{setting}” to “{value}”.',
      duplicates: '{what} are duplicates.',
      one: {
        preset: '{what} is not techno, and the “{preset}” style keeps techno only. Pick another style or a techno genre.',
        content: '{what} is excluded, blocked or in an avoided subgenre. Check exclusions and avoided subgenres.',
        source: '{what} is on {platform}, your source is “{source}”. Set the source to “{all}” or to “{alt}”.',
        sourceAll: '{what} is on {platform}, your source is “{source}”. Set the source to “{all}”.',
        epoch: '{what} is not from the “{decade}” era. Set the era to “{alldecade}”.',
        duration: '{what} exceeds {minutes} min. Raise the maximum length per track (0 = all).',
        availability: '{what} is a local file that is missing or unverified. Reconnect your music folder.',
        bpm: '{what} is outside {min}–{max} BPM (it is at {lo} BPM). Adjust the BPM bounds.',
        bpmUnknown: '{what} is outside {min}–{max} BPM. Adjust the BPM bounds.',
        construction: '{what} lacks the key or BPM required for this construction. Complete the data or set “{setting}” to “{value}”.',
      },
    },
    es: {
      whatGenre: 'Tus {n} temas de {genre}', whatAll: 'Tus {n} temas', whatGenreOne: 'Tu tema de {genre}', whatAllOne: 'Tu tema',
      and: ' y ', listSeparator: ', ',
      genre: 'Ningún tema de tu biblioteca es del género «{genre}». Elige otro género o «Todos los géneros».',
      preset: '{what}: ninguno es techno, y el estilo «{preset}» solo conserva el techno. Elige otro estilo o un género techno.',
      content: '{what} están todos excluidos, bloqueados o en un subgénero evitado. Revisa las exclusiones y los subgéneros evitados.',
      source: '{what} están en {platform}, tu fuente es «{source}». Pon la fuente en «{all}» o en «{alt}».',
      sourceAll: '{what} están en {platform}, tu fuente es «{source}». Pon la fuente en «{all}».',
      epoch: '{what} no son de la época «{decade}». Pon la época en «{alldecade}».',
      duration: '{what} superan todos {minutes} min. Aumenta la duración máxima por tema (0 = todos).',
      availability: '{what} son archivos locales no encontrados o sin verificar. Vuelve a conectar tu carpeta de música.',
      bpm: '{what} están fuera de {min}–{max} BPM (van de {lo} a {hi} BPM). Ajusta los límites de BPM.',
      bpmUnknown: '{what} están fuera de {min}–{max} BPM. Ajusta los límites de BPM.',
      construction: '{what} no tienen la tonalidad o el BPM que exige esta construcción. Completa esos datos o pon «{setting}» en «{value}».',
      duplicates: '{what} son duplicados.',
    },
    it: {
      whatGenre: 'I tuoi {n} brani {genre}', whatAll: 'I tuoi {n} brani', whatGenreOne: 'Il tuo brano {genre}', whatAllOne: 'Il tuo brano',
      and: ' e ', listSeparator: ', ',
      genre: 'Nessun brano della tua libreria è del genere «{genre}». Scegli un altro genere o «Tutti i generi».',
      preset: '{what}: nessuno è techno, e lo stile «{preset}» tiene solo la techno. Scegli un altro stile o un genere techno.',
      content: '{what} sono tutti esclusi, bloccati o in un sottogenere evitato. Controlla le esclusioni e i sottogeneri evitati.',
      source: '{what} sono su {platform}, la tua sorgente è «{source}». Imposta la sorgente su «{all}» o su «{alt}».',
      sourceAll: '{what} sono su {platform}, la tua sorgente è «{source}». Imposta la sorgente su «{all}».',
      epoch: '{what} non sono dell’epoca «{decade}». Imposta l’epoca su «{alldecade}».',
      duration: '{what} superano tutti {minutes} min. Aumenta la durata massima per brano (0 = tutti).',
      availability: '{what} sono file locali introvabili o non verificati. Ricollega la tua cartella musicale.',
      bpm: '{what} sono fuori da {min}–{max} BPM (vanno da {lo} a {hi} BPM). Adatta i limiti BPM.',
      bpmUnknown: '{what} sono fuori da {min}–{max} BPM. Adatta i limiti BPM.',
      construction: '{what} non hanno la tonalità o il BPM richiesti per questa costruzione. Completa questi dati o imposta «{setting}» su «{value}».',
      duplicates: '{what} sono doppioni.',
    },
    'zh-CN': {
      whatGenre: '你的 {n} 首{genre}曲目', whatAll: '你的 {n} 首曲目', whatGenreOne: '你的{genre}曲目', whatAllOne: '你的曲目',
      and: '和', listSeparator: '、',
      genre: '你的曲库中没有属于“{genre}”流派的曲目。请选择其他流派或“所有流派”。',
      preset: '{what}：没有一首是 Techno，而“{preset}”风格只保留 Techno。请选择其他风格或 Techno 流派。',
      content: '{what}全部被排除、内容被拦截或属于已避开的子流派。请检查排除项和已避开的子流派。',
      source: '{what}都在 {platform} 上，你的来源是“{source}”。请把来源设为“{all}”或“{alt}”。',
      sourceAll: '{what}都在 {platform} 上，你的来源是“{source}”。请把来源设为“{all}”。',
      epoch: '{what}不属于“{decade}”年代。请把年代设为“{alldecade}”。',
      duration: '{what}全部超过 {minutes} 分钟。请提高每首曲目的最长时长（0 = 全部）。',
      availability: '{what}是找不到或未验证的本地文件。请重新连接你的音乐文件夹。',
      bpm: '{what}不在 {min}–{max} BPM 范围内（它们在 {lo} 到 {hi} BPM 之间）。请调整 BPM 范围。',
      bpmUnknown: '{what}不在 {min}–{max} BPM 范围内。请调整 BPM 范围。',
      construction: '{what}缺少这种构建所需的调性或 BPM。请补全这些数据，或把“{setting}”设为“{value}”。',
      duplicates: '{what}是重复曲目。',
    },
  };
  const languages = Object.freeze(Object.keys(MESSAGES));

  function messageLanguage(language) {
    let code = typeof language === 'string' && language ? language : '';
    if (!code) {
      try { code = String(hooks.locale() || ''); } catch (_) { code = ''; }
    }
    if (!code) return 'fr';
    if (Object.hasOwn(MESSAGES, code)) return code;
    if (code.toLowerCase().startsWith('zh')) return 'zh-CN';
    const short = code.slice(0, 2).toLowerCase();
    return Object.hasOwn(MESSAGES, short) ? short : 'fr';
  }

  function fill(template, values) {
    return String(template).replace(/\{(\w+)\}/g, (_, name) => (values[name] == null ? '' : String(values[name])));
  }

  function oneDecimal(n) {
    return String(Math.round(Number(n) * 10) / 10);
  }

  function platformList(platforms, table) {
    const names = (platforms || []).map((p) => p.name);
    if (!names.length) return '?';
    if (names.length === 1) return names[0];
    return names.slice(0, -1).join(table.listSeparator) + table.and + names[names.length - 1];
  }

  function blockingMessage(evaluation, language) {
    const blocking = evaluation?.blocking;
    if (!blocking) return '';
    const table = MESSAGES[messageLanguage(language)];
    const s = evaluation.criteria?.studio || {};
    const n = blocking.removed;
    const one = n === 1;
    const genre = (evaluation.selection || []).join(' / ');
    const what = fill(genre ? (one ? table.whatGenreOne : table.whatGenre) : (one ? table.whatAllOne : table.whatAll), { n, genre });
    const pick = (key) => (one && table.one && table.one[key]) || table[key] || table.content;
    const label = (key, value) => (value === undefined ? hooks.settingLabel(key) : hooks.settingLabel(key, value));
    const values = { what, genre, n, preset: evaluation.criteria?.presetName || '' };
    switch (blocking.id) {
      case 'genre': return fill(table.genre, values);
      case 'preset': case 'content': case 'availability': return fill(pick(blocking.id), values);
      case 'source': {
        const alt = evaluation.sourceAlternative;
        Object.assign(values, {
          platform: platformList(evaluation.platforms, table),
          source: label('source', s.source || 'all'), all: label('source', 'all'),
          alt: alt ? label('source', alt) : '',
        });
        return fill(pick(alt ? 'source' : 'sourceAll'), values);
      }
      case 'epoch':
        Object.assign(values, { decade: label('decade', s.decade || 'all'), alldecade: label('decade', 'all') });
        return fill(pick('epoch'), values);
      case 'duration':
        values.minutes = s.maxTrackMinutes || 0;
        return fill(pick('duration'), values);
      case 'bpm': {
        const b = evaluation.bounds || {};
        const p = evaluation.poolBounds || {};
        Object.assign(values, { min: oneDecimal(b.min), max: oneDecimal(b.max), lo: oneDecimal(p.min), hi: oneDecimal(p.max) });
        return fill(pick(p.known ? 'bpm' : 'bpmUnknown'), values);
      }
      case 'construction': {
        const free = s.direction === 'free';
        Object.assign(values, free
          ? { setting: label('harmonic'), value: label('harmonic', 'soft') }
          : { setting: label('direction'), value: label('direction', 'free') });
        return fill(pick('construction'), values);
      }
      default: return fill(table[blocking.id] || table.content, values);
    }
  }

  const api = {
    configure, hooks, invalidate, genreInfo, familyOf, labelOf, matchesGenre, selectorLabel, isExact,
    normalizeCriteria, pool, poolTest, evaluate, evaluation, blockingMessage, avoidedArtists, artistAvoided, STEPS, languages,
  };
  root.VexMoraEligibility = api;
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
