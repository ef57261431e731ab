// How the library is searched, filtered, counted and grouped by genre: one
// place, so that every screen files a genre into the same family and counts
// tracks the same way. The model part needs no page; the view part reads the
// library page's filter controls.
(function (root) {
  'use strict';

  const CACHE_LIMIT = 20000;
  const EMPTY = '__VM_EMPTY__';
  const FAMILY_PREFIX = 'family:';

  // ---- text folding -------------------------------------------------------

  const COMBINING_MARKS = /[\u0300-\u036f]/g;

  function normText(value) {
    if (value === null || value === undefined) return '';
    let text = String(value).toLowerCase();
    try { text = text.normalize('NFD').replace(COMBINING_MARKS, ''); } catch (_) { /* no normaliser */ }
    return text.replace(/&/g, ' and ').replace(/[^a-z0-9]+/g, ' ').trim();
  }

  function displaySpelling(value) {
    return String(value ?? '').replace(/\s+/g, ' ').trim();
  }

  // A bounded memo by raw text: hot during filtering, emptied when it grows too big.
  function memoByText(fn) {
    const cache = new Map();
    return function (raw) {
      const text = raw === null || raw === undefined ? '' : String(raw);
      let value = cache.get(text);
      if (value === undefined) {
        if (cache.size > CACHE_LIMIT) cache.clear();
        value = fn(text);
        cache.set(text, value);
      }
      return value;
    };
  }

  const genreKey = memoByText((text) => normText(text.replace(/[\u2019'`\u00b4]/g, '')).replace(/ /g, ''));

  function sameGenre(a, b) {
    return genreKey(a) === genreKey(b);
  }

  // ---- genre families -----------------------------------------------------

  const GENRE_FAMILIES = ['House', 'Techno', 'Trance', 'Drum & Bass', 'Bass Music', 'Hard Dance',
    'Afro / Amapiano', 'Disco', 'Electronic / EDM', 'Hip-Hop / Rap', 'R&B / Soul / Funk', 'Pop',
    'Rock / Indie', 'Latin', 'Reggae / Dancehall', 'Ambient / Chill'];
  const OTHER_FAMILY = 'Other';
  const FAMILY_ORDER = [...GENRE_FAMILIES, OTHER_FAMILY];
  const FAMILY_RANK = new Map(FAMILY_ORDER.map((family, i) => [family, i]));

  // First match wins, so the order files Bass House as Bass Music and Afro House as House.
  // "R&B" folds to "r and b", which the short forms alone would miss.
  const FAMILY_RULES = [
    ['Drum & Bass', /drum and bass|drum bass|dnb|jungle/],
    ['Hard Dance', /hardstyle|hard dance|hardcore|gabber|uptempo/],
    ['Bass Music', /dubstep|bass house|future bass|uk bass|breakbeat|breaks|grime|garage|ukg/],
    ['House', /tech house|deep house|afro house|progressive house|melodic house|organic house|future house|electro house|jackin|funky house|latin house|house/],
    ['Techno', /melodic techno|hard techno|peak time|industrial techno|minimal techno|acid techno|detroit techno|techno/],
    ['Trance', /psytrance|progressive trance|uplifting trance|hard trance|trance/],
    ['Afro / Amapiano', /amapiano|afrobeat|afrobeats/],
    ['Disco', /nu disco|italo disco|disco/],
    ['Hip-Hop / Rap', /hip hop|hiphop|rap|trap/],
    ['R&B / Soul / Funk', /(?:^| )r and b(?: |$)|r b|rnb|soul|funk|neo soul/],
    ['Latin', /reggaeton|dembow|salsa|bachata|merengue|latin/],
    ['Reggae / Dancehall', /reggae|dancehall|dub/],
    ['Rock / Indie', /indie|alternative|rock|metal|punk/],
    ['Ambient / Chill', /ambient|chill|downtempo|lounge|lo fi|lofi/],
    ['Pop', /pop|dance pop|electropop/],
    ['Electronic / EDM', /electronic|electronica|edm|dance|electro/],
  ];

  const genreFamily = memoByText((text) => {
    const folded = normText(text);
    if (!folded) return OTHER_FAMILY;
    for (const [family, pattern] of FAMILY_RULES) if (pattern.test(folded)) return family;
    return OTHER_FAMILY;
  });

  function isFamily(name) {
    return FAMILY_RANK.has(name);
  }

  function familyValue(family) {
    return FAMILY_PREFIX + family;
  }

  function familyFromValue(value) {
    const text = String(value ?? '');
    if (!text.startsWith(FAMILY_PREFIX)) return '';
    const name = text.slice(FAMILY_PREFIX.length).trim();
    return isFamily(name) ? name : '';
  }

  const FAMILY_WORDS = {
    fr: ['Autres', 'Toute la famille {name}'],
    en: ['Other', 'Whole {name} family'],
    es: ['Otros', 'Toda la familia {name}'],
    it: ['Altri', 'Tutta la famiglia {name}'],
    'zh-CN': ['其他', '{name}（全部）'],
  };

  function pageLanguage() {
    try { return root.document?.documentElement?.getAttribute('lang') || ''; } catch (_) { return ''; }
  }

  function languageOf(lang) {
    const wanted = String(lang || pageLanguage() || 'fr');
    if (FAMILY_WORDS[wanted]) return wanted;
    if (/^zh/i.test(wanted)) return 'zh-CN';
    const short = wanted.slice(0, 2).toLowerCase();
    return FAMILY_WORDS[short] ? short : 'fr';
  }

  function familyLabel(family, lang) {
    return family === OTHER_FAMILY ? FAMILY_WORDS[languageOf(lang)][0] : String(family ?? '');
  }

  function familyAllLabel(family, lang) {
    return FAMILY_WORDS[languageOf(lang)][1].replace('{name}', familyLabel(family, lang));
  }

  // ---- genre index --------------------------------------------------------

  const collator = new Intl.Collator(undefined, { sensitivity: 'base' });
  const exactCollator = new Intl.Collator();
  const byLabel = (a, b) => collator.compare(a.label, b.label) || exactCollator.compare(a.label, b.label);
  const CAPITAL = /^[A-ZÀ-Ý]/;

  function mostFrequentSpelling(spellings) {
    let best = '';
    let bestCount = -1;
    for (const spelling in spellings) {
      const count = spellings[spelling];
      if (count > bestCount) { best = spelling; bestCount = count; continue; }
      if (count < bestCount) continue;
      const capital = CAPITAL.test(spelling);
      if (capital !== CAPITAL.test(best)) { if (capital) best = spelling; continue; }
      if (exactCollator.compare(spelling, best) < 0) best = spelling;
    }
    return best;
  }

  function majorityFamily(families) {
    let best = OTHER_FAMILY;
    let bestCount = -1;
    for (const family in families) {
      const count = families[family];
      if (count > bestCount || (count === bestCount && FAMILY_RANK.get(family) < FAMILY_RANK.get(best))) {
        best = family;
        bestCount = count;
      }
    }
    return best;
  }

  function* genreIndexSteps(list) {
    const index = new Map();
    for (const track of list) {
      yield;
      const raw = track?.genre;
      const key = genreKey(raw);
      if (!key) continue;
      let entry = index.get(key);
      if (!entry) {
        entry = { key, label: '', count: 0, spellings: Object.create(null), families: Object.create(null), family: OTHER_FAMILY };
        index.set(key, entry);
      }
      entry.count += 1;
      const spelling = displaySpelling(raw);
      entry.spellings[spelling] = (entry.spellings[spelling] || 0) + 1;
    }
    for (const entry of index.values()) {
      for (const spelling in entry.spellings) {
        const family = genreFamily(spelling);
        entry.families[family] = (entry.families[family] || 0) + entry.spellings[spelling];
      }
      entry.label = mostFrequentSpelling(entry.spellings);
      entry.family = majorityFamily(entry.families);
    }
    return index;
  }

  // Runs a generator of steps to its end in the current task.
  // Tracks a walk in steps looks at between two yields.
  const WALK_STEP = 256;

  function runSteps(steps) {
    let step = steps.next();
    while (!step.done) step = steps.next();
    return step.value;
  }

  function buildGenreIndex(list) {
    return runSteps(genreIndexSteps(list));
  }

  // One index is kept for the last list; edits of genres in place are seen by the genre pass.
  let indexed = { list: null, genres: [], index: new Map() };

  // Checked on every look at a big library: a plain loop, the cheapest walk.
  function indexCurrent(list) {
    const genres = indexed.genres;
    if (indexed.list !== list || genres.length !== list.length) return false;
    for (let i = 0; i < list.length; i++) if (list[i]?.genre !== genres[i]) return false;
    return true;
  }

  function genreIndex(tracks) {
    const list = Array.isArray(tracks) ? tracks : [];
    if (indexCurrent(list)) return indexed.index;
    indexed = { list, genres: list.map((track) => track?.genre), index: buildGenreIndex(list) };
    return indexed.index;
  }

  // The index of a big list built in slices by `run` (a runner of generator
  // steps), ahead of the next reader; a genre changed meanwhile is seen by
  // the reader's genre pass, as the genres are those the slices started from.
  async function warmGenreIndex(tracks, run) {
    const list = Array.isArray(tracks) ? tracks : [];
    if (indexCurrent(list)) return;
    const genres = list.map((track) => track?.genre);
    const index = await run(genreIndexSteps(list));
    indexed = { list, genres, index };
  }

  function genreOptions(tracks) {
    return [...genreIndex(tracks).values()]
      .map(({ key, label, count }) => ({ key, label, count }))
      .sort(byLabel);
  }

  function genreTree(tracks) {
    const groups = new Map();
    for (const entry of genreIndex(tracks).values()) {
      let group = groups.get(entry.family);
      if (!group) groups.set(entry.family, group = { family: entry.family, count: 0, subgenres: [] });
      group.count += entry.count;
      group.subgenres.push({ key: entry.key, label: entry.label, count: entry.count, family: entry.family });
    }
    return FAMILY_ORDER.filter((family) => groups.has(family)).map((family) => {
      const group = groups.get(family);
      group.subgenres.sort(byLabel);
      return group;
    });
  }

  function familyKeys(tracks, family) {
    const keys = new Set();
    for (const entry of genreIndex(tracks).values()) if (entry.family === family) keys.add(entry.key);
    return keys;
  }

  function genreLabel(keyOrGenre, tracks) {
    const entry = genreIndex(tracks).get(genreKey(keyOrGenre));
    return entry ? entry.label : displaySpelling(keyOrGenre);
  }

  // ---- tempo bands and intervals -------------------------------------------

  const BPM_BANDS = Object.freeze([
    ['-100', null, 100, '< 100'], ['100-115', 100, 115, '100–115'], ['115-122', 115, 122, '115–122'],
    ['122-126', 122, 126, '122–126'], ['126-130', 126, 130, '126–130'], ['130-135', 130, 135, '130–135'],
    ['135-140', 135, 140, '135–140'], ['140-150', 140, 150, '140–150'], ['150-', 150, null, '≥ 150'],
  ].map(([id, min, max, label]) => Object.freeze({ id, min, max, label })));

  // Old smart folders: each upper bound reaches the next code of its series, so no tempo falls between.
  const LEGACY_BPM_CODES = Object.freeze({
    lt100: Object.freeze({ min: null, max: 100 }), '100-115': Object.freeze({ min: 100, max: 115 }),
    '115-125': Object.freeze({ min: 115, max: 126 }), '126-135': Object.freeze({ min: 126, max: 136 }),
    '136-150': Object.freeze({ min: 136, max: 150 }), gt150: Object.freeze({ min: 150, max: null }),
    lt115: Object.freeze({ min: null, max: 115 }), '115-124': Object.freeze({ min: 115, max: 125 }),
    '125-129': Object.freeze({ min: 125, max: 130 }), '130-139': Object.freeze({ min: 130, max: 140 }),
    '140+': Object.freeze({ min: 140, max: null }),
  });

  const BPM_RANGE_TEXT = /^(\d+(?:\.\d+)?)?-(\d+(?:\.\d+)?)?$/;

  function bound(value) {
    if (value === null || value === undefined || value === '') return null;
    const n = Number(value);
    return Number.isFinite(n) && n >= 0 ? n : null;
  }

  function intervalOf(minValue, maxValue) {
    const min = bound(minValue);
    const max = bound(maxValue);
    if (min === null && max === null) return null;
    if (min !== null && max !== null && max <= min) return null;
    return { min, max };
  }

  function bpmInterval(value) {
    if (value === null || value === undefined || value === '') return null;
    if (typeof value === 'object') return intervalOf(value.min, value.max);
    const text = String(value).trim();
    if (Object.prototype.hasOwnProperty.call(LEGACY_BPM_CODES, text)) {
      const legacy = LEGACY_BPM_CODES[text];
      return { min: legacy.min, max: legacy.max };
    }
    const match = BPM_RANGE_TEXT.exec(text);
    if (!match || (match[1] === undefined && match[2] === undefined)) return null;
    return intervalOf(match[1], match[2]);
  }

  function bpmCode(value) {
    const interval = bpmInterval(value);
    return interval ? `${interval.min ?? ''}-${interval.max ?? ''}` : '';
  }

  function bpmLabel(value) {
    const interval = bpmInterval(value);
    if (!interval) return '';
    const band = BPM_BANDS.find((b) => b.min === interval.min && b.max === interval.max);
    if (band) return band.label;
    if (interval.min === null) return '< ' + interval.max;
    if (interval.max === null) return '≥ ' + interval.min;
    return interval.min + '–' + interval.max;
  }

  function inInterval(bpm, interval) {
    if (!interval) return true;
    const n = Number(bpm);
    if (!(n > 0)) return false;
    return (interval.min === null || n >= interval.min) && (interval.max === null || n < interval.max);
  }

  function inBpmInterval(bpm, interval) {
    return inInterval(bpm, bpmInterval(interval));
  }

  function bpmBand(bpm) {
    const n = Number(bpm);
    if (!(n > 0)) return null;
    return BPM_BANDS.find((band) => inInterval(n, band)) || null;
  }

  // ---- hooks from the core -------------------------------------------------

  const ARTWORK_URL = /^(https?:|data:image\/|blob:)/i;

  const hooks = {
    trackSource: () => ({ type: 'unknown', provider: '' }),
    nativeStatus: () => ({ status: 'unknown' }),
    folderCheck: () => null,
    duplicates: () => [],
    hasArtwork: (track) => ARTWORK_URL.test(String(track?.artworkUrl ?? '').trim()),
    blockedContent: () => false,
    hasDualSource: () => false,
    fileCheck: () => ({ status: 'unchecked' }),
  };

  function configure(given) {
    if (given && typeof given === 'object') {
      for (const name of Object.keys(given)) if (typeof given[name] === 'function') hooks[name] = given[name];
    }
    return hooks;
  }

  // ---- per-track values ----------------------------------------------------

  function measured(track) {
    return Number(track?.audioAnalysisVersion) >= 1 && Number.isFinite(track?.audioIntensity) && track.audioDuration > 0;
  }

  function knownEnergy(track) {
    if (!track) return null;
    const own = Number(track.energy);
    if (own > 0 && own <= 100) return own;
    const profile = track.audioProfile;
    if (profile && Number(profile.confidence) >= 0.35 && Number(profile.energy) > 0) return Number(profile.energy);
    if (measured(track) && Number(track.audioDJEnergy) > 0) return Number(track.audioDJEnergy);
    return null;
  }

  function folderResult(location) {
    const check = hooks.folderCheck();
    const results = check?.results;
    if (!results) return null;
    const key = String(location ?? '');
    return typeof results.get === 'function' ? results.get(key) || null
      : (Object.prototype.hasOwnProperty.call(results, key) ? results[key] : null);
  }

  function missing(track) {
    if (!track) return false;
    return folderResult(track.location)?.status === 'notfound' || hooks.nativeStatus(track)?.status === 'missing';
  }

  let duplicateIds = { groups: null, ids: new Set() };

  function isDuplicate(track) {
    const groups = hooks.duplicates();
    if (groups !== duplicateIds.groups) {
      const ids = new Set();
      for (const group of Array.isArray(groups) ? groups : []) {
        for (const member of group?.tracks || []) if (member) ids.add(String(member.id));
      }
      duplicateIds = { groups, ids };
    }
    return duplicateIds.ids.has(String(track?.id));
  }

  function initial(track, axis) {
    const first = normText(axis === 'name' ? track?.name : track?.artist).charAt(0).toUpperCase();
    return first >= 'A' && first <= 'Z' ? first : '#';
  }

  function sourceOf(track) {
    return hooks.trackSource(track) || {};
  }

  function columnValue(track, column) {
    switch (column) {
      case 'bpm': {
        const bpm = Number(track?.bpm);
        return Number.isFinite(bpm) && bpm > 0 ? bpm : null;
      }
      case 'energy': return knownEnergy(track);
      case 'genre': return genreKey(track?.genre) || EMPTY;
      case 'key': return String(track?.key ?? '').trim().toUpperCase() || EMPTY;
      case 'source': {
        const type = sourceOf(track).type;
        return type === 'local' || type === 'streaming' ? type : 'unknown';
      }
      case 'provider': return String(sourceOf(track).provider ?? '').trim().toLowerCase() || EMPTY;
      case 'status':
        if (missing(track)) return 'missing';
        return measured(track) ? 'analyzed' : 'metadata';
      default: return EMPTY;
    }
  }

  const searchTexts = new WeakMap();

  function searchText(track) {
    const artist = track.artist;
    const name = track.name;
    const note = track.personalNote;
    const cached = searchTexts.get(track);
    if (cached && cached.artist === artist && cached.name === name && cached.note === note) return cached.text;
    const text = [normText(artist), normText(name), normText(note)].join(' ');
    searchTexts.set(track, { artist, name, note, text });
    return text;
  }

  const CAMELOT_POSITION = new Map();
  for (let n = 1; n <= 12; n += 1) { CAMELOT_POSITION.set(n + 'A', n - 1); CAMELOT_POSITION.set(n + 'B', n - 1); }

  function audioStats(tracks) {
    const stats = {
      total: 0, local: 0, analyzed: 0, remaining: 0, percent: 0,
      bpm: 0, bpmBins: [0, 0, 0, 0, 0], keys: 0, camelot: new Array(12).fill(0),
      energies: 0, energyBins: [0, 0, 0], covered: 0,
    };
    const bpmLimits = [100, 115, 130, 145];
    for (const track of Array.isArray(tracks) ? tracks : []) {
      if (!track) continue;
      stats.total += 1;
      if (sourceOf(track).type === 'local') {
        stats.local += 1;
        if (measured(track)) stats.analyzed += 1;
      }
      const bpm = Number(track.bpm);
      const hasBpm = bpm > 0;
      if (hasBpm) {
        stats.bpm += 1;
        const bin = bpmLimits.findIndex((limit) => bpm < limit);
        stats.bpmBins[bin < 0 ? 4 : bin] += 1;
      }
      const key = String(track.key ?? '');
      if (key) {
        stats.keys += 1;
        const position = CAMELOT_POSITION.get(key);
        if (position !== undefined) stats.camelot[position] += 1;
      }
      const energy = knownEnergy(track);
      if (energy !== null) {
        stats.energies += 1;
        stats.energyBins[energy < 35 ? 0 : energy < 70 ? 1 : 2] += 1;
      }
      if (hasBpm && key) stats.covered += 1;
    }
    stats.remaining = Math.max(0, stats.local - stats.analyzed);
    stats.percent = stats.local ? Math.round((100 * stats.analyzed) / stats.local) : 0;
    return stats;
  }

  // ---- the filter set ------------------------------------------------------

  const normalisedSets = new WeakSet();
  const ARTWORK_VALUES = ['with', 'without'];
  const PERSONAL_VALUES = ['content', 'favorites', 'notes', 'dual', 'notfound', 'ambiguous'];
  const DATA_VALUES = ['analyzed', 'unanalyzed', 'missing', 'duplicates'];

  function oneOf(value, allowed) {
    const text = String(value ?? '');
    return allowed.includes(text) ? text : '';
  }

  function isIterableList(value) {
    return value !== null && typeof value === 'object' && typeof value[Symbol.iterator] === 'function';
  }

  function cleanLetters(value) {
    if (!isIterableList(value)) return null;
    const letters = new Set();
    for (const letter of value) {
      const text = String(letter ?? '').toUpperCase();
      if (text) letters.add(text);
    }
    return letters.size ? letters : null;
  }

  function cleanColumnFilter(filter) {
    if (!filter || typeof filter !== 'object') return null;
    if (filter.kind === 'values' || (filter.kind === undefined && 'values' in filter)) {
      if (!isIterableList(filter.values)) return null;
      return { kind: 'values', values: new Set([...filter.values].map((v) => String(v))) };
    }
    if (filter.kind !== undefined && filter.kind !== 'range') return null;
    if (!('min' in filter) && !('max' in filter) && !('includeMissing' in filter)) return null;
    const min = bound(filter.min);
    const max = bound(filter.max);
    const includeMissing = filter.includeMissing !== false;
    if (min !== null && max !== null && min > max) return null;
    if (min === null && max === null && includeMissing) return null;
    return { kind: 'range', min, max, includeMissing };
  }

  function cleanColumns(columns) {
    const cleaned = new Map();
    if (!columns || typeof columns !== 'object') return cleaned;
    const entries = typeof columns.entries === 'function' ? columns.entries() : Object.entries(columns);
    for (const [id, filter] of entries) {
      const clean = cleanColumnFilter(filter);
      if (clean) cleaned.set(String(id), clean);
    }
    return cleaned;
  }

  function normalizeFilters(given) {
    if (given && normalisedSets.has(given)) return given;
    const f = given && typeof given === 'object' ? given : {};
    const rawSearch = typeof f.rawSearch === 'string' ? f.rawSearch : String(f.search ?? '');
    let genreFilter = displaySpelling(f.genreFilter);
    const family = familyFromValue(genreFilter);
    if (!family && genreFilter.startsWith(FAMILY_PREFIX)) genreFilter = '';
    const set = {
      rawSearch,
      search: normText(rawSearch),
      genreFilter,
      genreFamily: family,
      genreKey: family ? '' : genreKey(genreFilter),
      bpmFilter: bpmInterval(f.bpmFilter),
      sourceFilter: String(f.sourceFilter ?? '').trim(),
      artworkFilter: oneOf(f.artworkFilter, ARTWORK_VALUES),
      personalFilter: oneOf(f.personalFilter, PERSONAL_VALUES),
      dataFilter: oneOf(f.dataFilter, DATA_VALUES),
      letters: cleanLetters(f.letters),
      letterAxis: f.letterAxis === 'name' ? 'name' : 'artist',
      columns: cleanColumns(f.columns),
    };
    normalisedSets.add(set);
    return set;
  }

  function crateFilters(given) {
    const f = normalizeFilters(given);
    return {
      search: f.rawSearch.slice(0, 500),
      genreFilter: f.genreFilter.slice(0, 500),
      bpmFilter: f.bpmFilter ? { ...f.bpmFilter } : null,
      sourceFilter: f.sourceFilter.slice(0, 500),
      personalFilter: f.personalFilter,
    };
  }

  function isEmpty(given) {
    const f = normalizeFilters(given);
    return !f.search && !f.genreFilter && !f.bpmFilter && !f.sourceFilter && !f.artworkFilter
      && !f.personalFilter && !f.dataFilter && !f.letters && f.columns.size === 0;
  }

  // ---- matching ------------------------------------------------------------

  function passesData(track, data) {
    switch (data) {
      case 'analyzed': return measured(track);
      case 'unanalyzed': return !measured(track);
      case 'missing': return missing(track);
      case 'duplicates': return isDuplicate(track);
      default: return true;
    }
  }

  function passesColumns(track, columns, ignore) {
    for (const [id, filter] of columns) {
      if (id === ignore) continue;
      const value = columnValue(track, id);
      if (filter.kind === 'range') {
        if (value === null) { if (!filter.includeMissing) return false; continue; }
        if ((filter.min !== null && value < filter.min) || (filter.max !== null && value > filter.max)) return false;
      } else if (!filter.values.has(value === null ? EMPTY : String(value))) {
        return false;
      }
    }
    return true;
  }

  function passesSource(track, source) {
    if (!source) return true;
    const info = sourceOf(track);
    if (source.startsWith('provider:')) {
      return info.type === 'streaming' && String(info.provider ?? '') === source.slice('provider:'.length);
    }
    return info.type === source;
  }

  function passesPersonal(track, personal) {
    switch (personal) {
      case 'content': return !!hooks.blockedContent(track);
      case 'favorites': return !!track.favorite;
      case 'notes': return String(track.personalNote ?? '').trim() !== '';
      case 'dual': return !!hooks.hasDualSource(track);
      case 'notfound': return hooks.fileCheck(track)?.status === 'notfound';
      case 'ambiguous': {
        const status = hooks.fileCheck(track)?.status;
        return status === 'name' || status === 'ambiguous';
      }
      default: return true;
    }
  }

  // `familySet` is the chosen family resolved for the list being filtered, when known.
  function matchNormalised(track, f, ignore, familySet) {
    if (!track) return false;
    if (f.dataFilter && !passesData(track, f.dataFilter)) return false;
    if (f.letters && !f.letters.has(initial(track, f.letterAxis))) return false;
    if (f.columns.size && !passesColumns(track, f.columns, ignore)) return false;
    if (!passesSource(track, f.sourceFilter)) return false;
    if (f.artworkFilter && !!hooks.hasArtwork(track) !== (f.artworkFilter === 'with')) return false;
    if (f.personalFilter && !passesPersonal(track, f.personalFilter)) return false;
    if (f.search && !searchText(track).includes(f.search)) return false;
    if (f.genreKey && genreKey(track.genre) !== f.genreKey) return false;
    if (f.genreFamily) {
      const key = genreKey(track.genre);
      if (familySet ? !familySet.has(key) : !(key && genreFamily(track.genre) === f.genreFamily)) return false;
    }
    return inInterval(track.bpm, f.bpmFilter);
  }

  function matches(track, given, ignoreColumn) {
    return matchNormalised(track, normalizeFilters(given), ignoreColumn, null);
  }

  function resolvedFamily(list, f) {
    return f.genreFamily ? familyKeys(list, f.genreFamily) : null;
  }

  // The test of one track against the given filters, for a walk over `list`.
  function filterTest(list, given) {
    const f = normalizeFilters(given);
    const familySet = resolvedFamily(list, f);
    return (track) => matchNormalised(track, f, undefined, familySet);
  }

  function filterTracks(tracks, given) {
    const list = Array.isArray(tracks) ? tracks : [];
    return list.filter(filterTest(list, given));
  }

  function* filterTracksSteps(tracks, given) {
    const list = Array.isArray(tracks) ? tracks : [];
    const keep = filterTest(list, given);
    const kept = [];
    for (let i = 0; i < list.length; i++) {
      if (i % WALK_STEP === WALK_STEP - 1) yield;
      if (i in list && keep(list[i])) kept.push(list[i]);
    }
    return kept;
  }

  // The counts of several columns in one pass, each column's own filter left out of its counts.
  function columnCountsEach(tracks, given, columns) {
    return runSteps(columnCountsEachSteps(tracks, given, columns));
  }

  function* columnCountsEachSteps(tracks, given, columns) {
    const list = Array.isArray(tracks) ? tracks : [];
    const f = normalizeFilters(given);
    const familySet = resolvedFamily(list, f);
    const others = { ...f, columns: new Map() };
    const out = {};
    for (const column of columns) out[column] = new Map();
    let seen = 0;
    for (const track of list) {
      if (++seen % WALK_STEP === 0) yield;
      if (!matchNormalised(track, others, undefined, familySet)) continue;
      for (const column of columns) {
        if (f.columns.size && !passesColumns(track, f.columns, column)) continue;
        const value = columnValue(track, column);
        out[column].set(value, (out[column].get(value) || 0) + 1);
      }
    }
    return out;
  }

  function columnCounts(tracks, given, column) {
    return columnCountsEach(tracks, given, [column])[column];
  }

  // ---- view state and page controls -----------------------------------------

  const CONTROL_IDS = ['search', 'genreFilter', 'bpmFilter', 'sourceFilter', 'artworkFilter', 'personalFilter'];
  const DATA_CONTROL = 'vmUxQualityFilter';
  const PROVIDER_CONTROL = 'vmUxProviderFilter';

  const view = { letters: null, axis: 'artist', columns: new Map() };

  function control(id) {
    try { return root.document ? root.document.getElementById(id) : null; } catch (_) { return null; }
  }

  function controlValue(id) {
    const el = control(id);
    return el && typeof el.value === 'string' ? el.value : '';
  }

  function setControl(id, value) {
    const el = control(id);
    if (el) el.value = value;
  }

  // Adds an option only when no option has that value, then selects the value.
  function selectOption(id, value, label) {
    const el = control(id);
    if (!el) return;
    if (value && el.options && ![...el.options].some((option) => option.value === value)) {
      const option = root.document.createElement('option');
      option.value = value;
      option.textContent = label;
      el.appendChild(option);
    }
    el.value = value;
  }

  function filters() {
    const provider = controlValue(PROVIDER_CONTROL).trim();
    return normalizeFilters({
      rawSearch: controlValue('search'),
      genreFilter: controlValue('genreFilter'),
      bpmFilter: controlValue('bpmFilter'),
      sourceFilter: provider || controlValue('sourceFilter'),
      artworkFilter: controlValue('artworkFilter'),
      personalFilter: controlValue('personalFilter'),
      dataFilter: controlValue(DATA_CONTROL),
      letters: view.letters,
      letterAxis: view.axis,
      columns: view.columns,
    });
  }

  function applyGenre(f) {
    if (f.genreFamily) {
      selectOption('genreFilter', familyValue(f.genreFamily), familyAllLabel(f.genreFamily));
      return;
    }
    if (!f.genreKey) { setControl('genreFilter', ''); return; }
    const el = control('genreFilter');
    const existing = el?.options && [...el.options].find((option) =>
      !option.value.startsWith(FAMILY_PREFIX) && option.value && genreKey(option.value) === f.genreKey);
    if (existing) el.value = existing.value;
    else selectOption('genreFilter', f.genreFilter, f.genreFilter);
  }

  function apply(saved) {
    const f = normalizeFilters(saved);
    setControl('search', f.rawSearch);
    applyGenre(f);
    if (f.bpmFilter) selectOption('bpmFilter', bpmCode(f.bpmFilter), bpmLabel(f.bpmFilter));
    else setControl('bpmFilter', '');
    if (f.sourceFilter) selectOption('sourceFilter', f.sourceFilter, f.sourceFilter);
    else setControl('sourceFilter', '');
    setControl('artworkFilter', f.artworkFilter);
    setControl('personalFilter', f.personalFilter);
    setControl(DATA_CONTROL, f.dataFilter);
    setControl(PROVIDER_CONTROL, f.sourceFilter.startsWith('provider:') ? f.sourceFilter : '');
    view.letters = f.letters ? new Set(f.letters) : null;
    view.axis = f.letterAxis;
    view.columns = new Map(f.columns);
    return filters();
  }

  function reset() {
    for (const id of [...CONTROL_IDS, DATA_CONTROL, PROVIDER_CONTROL]) setControl(id, '');
    view.letters = null;
    view.columns = new Map();
    try {
      root.dispatchEvent(new root.CustomEvent('vexmora:library-filters-reset'));
    } catch (_) { /* no page to tell */ }
    return filters();
  }

  function serialize(given) {
    const f = given === undefined || given === null ? filters() : normalizeFilters(given);
    const columns = {};
    for (const [id, filter] of f.columns) {
      columns[id] = filter.kind === 'range'
        ? { kind: 'range', min: filter.min, max: filter.max, includeMissing: filter.includeMissing }
        : { kind: 'values', values: [...filter.values].sort() };
    }
    return JSON.stringify({
      search: f.search, genre: f.genreKey, family: f.genreFamily, bpm: f.bpmFilter, source: f.sourceFilter,
      artwork: f.artworkFilter, personal: f.personalFilter, data: f.dataFilter,
      letters: f.letters ? [...f.letters].sort() : null, axis: f.letterAxis, columns,
    });
  }

  const api = {
    normText, genreKey, sameGenre, genreIndex, warmGenreIndex, genreOptions, genreLabel,
    GENRE_FAMILIES: [...GENRE_FAMILIES], OTHER_FAMILY, FAMILY_ORDER: [...FAMILY_ORDER], FAMILY_PREFIX,
    genreFamily, isFamily, familyValue, familyFromValue, familyKeys, genreTree, familyLabel, familyAllLabel,
    BPM_BANDS, LEGACY_BPM_CODES, bpmInterval, bpmCode, bpmLabel, bpmBand, inBpmInterval,
    configure, hooks, EMPTY, initial, columnValue, measured, knownEnergy, audioStats, missing,
    normalizeFilters, crateFilters, isEmpty, matches, filterTracks, filterTracksSteps, columnCounts, columnCountsEach, columnCountsEachSteps, runSteps,
    view, filters, apply, reset, serialize, CONTROL_IDS: [...CONTROL_IDS],
  };

  root.VexMoraLibrary = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
