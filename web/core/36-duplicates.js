// Duplicate detection: groups entries that stand for the same music and grades
// how sure that is. It only groups; removing is always the DJ's choice.

const DUPE_LOOSE_BRACKETS = /\([^()]*?\)|\[[^[\]]*?\]/g;
const DUPE_LOOSE_WORDS = /\b(?:original|extended|radio|club|edit|mix|remix|version|remaster|remastered|vip|dub)\b/gi;
const DUPE_INDEX_EVERY = 1200;
const DUPE_HARVEST_EVERY = 700;
const DUPE_KINDS = [
  // [kind, progress from, progress to]
  ['location', 52, 64],
  ['exact', 64, 77],
  ['loose', 77, 88],
];

function looseTitle(name) {
  return normText(String(name ?? '').replace(DUPE_LOOSE_BRACKETS, ' ').replace(DUPE_LOOSE_WORDS, ' '));
}

function dupeMaps() {
  return { location: new Map(), exact: new Map(), loose: new Map() };
}

function addToMap(map, key, track) {
  const list = map.get(key);
  if (list) list.push(track);
  else map.set(key, [track]);
}

function indexForDupes(maps, t) {
  const artist = normText(t.artist);
  addToMap(maps.exact, artist + '|' + normText(t.name), t);
  addToMap(maps.loose, artist + '|' + looseTitle(t.name), t);
  const location = String(t.location ?? '').trim();
  if (location) addToMap(maps.location, location, t);
}

// Object keys sorted at every level, so two copies compare equal whatever order they were written in.
function sortedJSON(value) {
  if (Array.isArray(value)) return '[' + value.map(sortedJSON).join(',') + ']';
  if (value && typeof value === 'object') {
    return '{' + Object.keys(value).sort().map((k) => JSON.stringify(k) + ':' + sortedJSON(value[k])).join(',') + '}';
  }
  return JSON.stringify(value) ?? 'null';
}

function entryContent(t) {
  const copy = Object.assign({}, t);
  delete copy.id;
  return sortedJSON(copy);
}

function dupeKeyOf(t) {
  const raw = String(t.key ?? '').trim();
  return normalizeKey(raw) || raw;
}

function differsMusically(first, t) {
  if (normText(t.name) !== normText(first.name)) return true;
  const d1 = Number(first.duration) || 0;
  const d2 = Number(t.duration) || 0;
  if (d1 > 0 && d2 > 0 && Math.abs(d1 - d2) > 2) return true;
  const b1 = Number(first.bpm) || 0;
  const b2 = Number(t.bpm) || 0;
  if (b1 > 0 && b2 > 0 && Math.abs(b1 - b2) > 0.25) return true;
  const k1 = dupeKeyOf(first);
  const k2 = dupeKeyOf(t);
  return !!k1 && !!k2 && k1 !== k2;
}

// Plain character-code order: the id of XML track 12 comes before track 3 of the same file.
function smallestId(tracks) {
  let best = String(tracks[0].id ?? '');
  for (const t of tracks) {
    const id = String(t.id ?? '');
    if (id < best) best = id;
  }
  return best;
}

function dupeEvidence(tracks) {
  if (!Array.isArray(tracks) || tracks.length < 2) return { type: 'ambiguous', strict: false, keepId: '' };
  const first = tracks[0];
  const source = trackSource(first);
  const location = String(first.location ?? '').trim();
  const rest = tracks.slice(1);
  const sameSource = rest.every((t) => {
    const other = trackSource(t);
    return other.type === source.type && other.provider === source.provider;
  });
  const sameReference = !!location && rest.every((t) => String(t.location ?? '').trim() === location);
  let sameData = sameSource && sameReference;
  if (sameData) {
    const content = entryContent(first);
    sameData = rest.every((t) => entryContent(t) === content);
  }
  const strict = sameData && (source.type === 'local' || source.type === 'streaming');
  if (strict) return { type: source.type === 'streaming' ? 'streaming-reference' : 'local-reference', strict: true, keepId: smallestId(tracks) };
  return { type: rest.some((t) => differsMusically(first, t)) ? 'versions' : 'ambiguous', strict: false, keepId: '' };
}

function dupeGroup(kind, tracks) {
  const evidence = dupeEvidence(tracks);
  return { reason: dupeText(evidence.type), tracks, safe: evidence.strict, kind, evidence };
}

function idSetKey(tracks) {
  return tracks.map((t) => String(t.id ?? '')).sort().join('||');
}

// One key of a map: a group unless a group of exactly the same ids exists.
function harvestKey(groups, seen, kind, tracks) {
  if (tracks.length < 2) return;
  const key = idSetKey(tracks);
  if (seen.has(key)) return;
  seen.add(key);
  groups.push(dupeGroup(kind, tracks));
}

// What the last scan looked at: its groups stay current until the library is
// replaced or an edit asks for a save.
const DUPE_SCAN = { tracks: null, count: 0, edits: null, underWay: 0 };

function storeDupes(groups, scanned) {
  S.dupes = groups;
  Object.assign(DUPE_SCAN, scanned);
  return groups;
}

function scanMark() {
  return { tracks: S.tracks, count: S.tracks.length, edits: VEXMORA_V32.contentCache };
}

function dupesCurrent() {
  return DUPE_SCAN.tracks === S.tracks && DUPE_SCAN.count === S.tracks.length && DUPE_SCAN.edits === VEXMORA_V32.contentCache;
}

function duplicateGroupsOf(tracks) {
  const maps = dupeMaps();
  for (const t of tracks) if (t) indexForDupes(maps, t);
  const groups = [];
  const seen = new Set();
  for (const [kind] of DUPE_KINDS) for (const list of maps[kind].values()) harvestKey(groups, seen, kind, list);
  return groups;
}

function scanDuplicates() {
  return storeDupes(duplicateGroupsOf(S.tracks), scanMark());
}

// The same groups as scanDuplicates, with pauses so a large library never blocks the window.
async function scanDuplicatesProgressive(onProgress) {
  DUPE_SCAN.underWay += 1;
  try {
    return await scanInSlices(onProgress);
  } finally {
    DUPE_SCAN.underWay -= 1;
  }
}

async function scanInSlices(onProgress) {
  const report = typeof onProgress === 'function' ? onProgress : () => {};
  const scanned = scanMark();
  const tracks = S.tracks.slice();
  const n = tracks.length;
  const maps = dupeMaps();
  for (let i = 0; i < n; i += 1) {
    if (tracks[i]) indexForDupes(maps, tracks[i]);
    const done = i + 1;
    if (done % DUPE_INDEX_EVERY === 0 && done < n) {
      report(8 + Math.round((42 * done) / n), dupeProgressText('indexing', { i: done, n }));
      await yieldUI();
    }
  }
  const groups = [];
  const seen = new Set();
  for (const [kind, from, to] of DUPE_KINDS) {
    const map = maps[kind];
    let x = 0;
    report(from, dupeProgressText('harvest', { kind }));
    for (const list of map.values()) {
      harvestKey(groups, seen, kind, list);
      x += 1;
      if (x % DUPE_HARVEST_EVERY === 0 && x < map.size) {
        report(from + Math.round(((to - from) * x) / map.size), dupeProgressText('harvest', { kind }));
        await yieldUI();
      }
    }
  }
  return storeDupes(groups, scanned);
}

function duplicateStats() {
  const groups = dupesCurrent() ? S.dupes : scanDuplicates();
  return dupeStatsOf(groups);
}

function dupeStatsOf(groups) {
  const ids = new Set();
  const kept = new Set();
  const removable = new Set();
  let reviewGroups = 0;
  for (const group of groups) {
    for (const t of group.tracks) ids.add(String(t.id));
    // A scanned group carries the evidence it was graded on.
    const evidence = group.evidence || dupeEvidence(group.tracks);
    if (!evidence.strict) {
      reviewGroups += 1;
      continue;
    }
    kept.add(evidence.keepId);
    for (const t of group.tracks) if (String(t.id) !== evidence.keepId) removable.add(String(t.id));
  }
  for (const id of kept) removable.delete(id);
  return { groups: groups.length, tracks: ids.size, safeCopies: removable.size, reviewGroups, validatedRemovals: validatedRemovals() };
}

// Entries of the last cleanup that are still out of the library.
function validatedRemovals() {
  const entries = Array.isArray(S.undoClean) ? S.undoClean : [];
  if (!entries.length) return 0;
  const present = new Set(S.tracks.map((t) => String(t?.id)));
  return entries.filter((e) => e && e.track && !present.has(String(e.track.id))).length;
}

// The groups of the library as it stands: kept when current, else scanned in slices.
function currentDuplicatesInSlices() {
  return dupesCurrent() ? Promise.resolve(S.dupes) : scanDuplicatesProgressive();
}

provideCore('scanDuplicates', scanDuplicates);
provideCore('currentDuplicatesInSlices', currentDuplicatesInSlices);
// Every library render keeps the groups current for the duplicate filter and
// tags; while a scan in slices runs, its end brings them (its caller repaints).
onCore('render:library', () => { if (!dupesCurrent() && !DUPE_SCAN.underWay) scanDuplicates(); });
