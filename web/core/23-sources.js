// Where a track's audio lives: a local file, a streaming platform or unknown,
// decided from the location and the source fields the XML reader kept.

// Web hosts are settings: a host matches when it equals one or ends with "." and one.
const STREAM_PLATFORMS = [
  { id: 'soundcloud', name: 'SoundCloud', aliases: ['soundcloud', 'sound cloud'], schemes: ['soundcloud'], hosts: ['soundcloud.com', 'snd.sc'] },
  { id: 'beatport', name: 'Beatport', aliases: ['beatport', 'beatport link', 'beatport streaming'], schemes: ['beatport', 'beatportlink'], hosts: ['beatport.com', 'btprt.dj'] },
  { id: 'spotify', name: 'Spotify', aliases: ['spotify'], schemes: ['spotify'], hosts: ['spotify.com', 'spoti.fi'] },
  { id: 'tidal', name: 'TIDAL', aliases: ['tidal'], schemes: ['tidal'], hosts: ['tidal.com'] },
  { id: 'applemusic', name: 'Apple Music', aliases: ['apple music', 'applemusic'], schemes: ['applemusic', 'apple-music', 'music', 'itmss', 'itms'], hosts: ['music.apple.com', 'itunes.apple.com'] },
  { id: 'beatsource', name: 'Beatsource', aliases: ['beatsource', 'beatsource link'], schemes: ['beatsource', 'beatsourcelink'], hosts: ['beatsource.com', 'beatsource.link'] },
  { id: 'deezer', name: 'Deezer', aliases: ['deezer'], schemes: ['deezer'], hosts: ['deezer.com'] },
  { id: 'amazonmusic', name: 'Amazon Music', aliases: ['amazon music', 'amazonmusic'], schemes: ['amazonmusic', 'amazon-music'], hosts: ['music.amazon.com', 'music.amazon.fr', 'music.amazon.co.uk', 'music.amazon.de'] },
];

const URI_SCHEME = /^([a-z][a-z0-9+.-]*):/i;
const FILE_PREFIX = /^file:\/\/(?:localhost)?\//i;
const BEATPORT_PSEUDO_PATH = /^file:\/\/(?:localhost)?\/+v4\/catalog\/tracks\/\d+\/?(?:[?#].*)?$/i;
const WEB_ADDRESS = /^https?:\/\//i;
const AUDIO_FILE_NAME = /\.(?:mp3|wav|aif|aiff|flac|m4a|aac|ogg|opus|wma|alac)$/i;
const RELATIVE_OR_ABSOLUTE = /^(?:[a-z]:[\\/]|\/|\\\\|\.\.?[\\/])/i;
const NO_LOCATION_DETAIL = 'Le XML ne donne pas d’emplacement ou de service exploitable.';

function hasWord(folded, word) {
  return (' ' + folded + ' ').includes(' ' + word + ' ');
}

const PLATFORM_ALIASES = STREAM_PLATFORMS.map((platform) => ({ platform, aliases: platform.aliases.map(normText) }));

// The one platform named as whole words in a text; none when zero or several are.
function platformByText(text) {
  const folded = normText(text);
  if (!folded) return null;
  const found = PLATFORM_ALIASES.filter(({ aliases }) => aliases.some((alias) => hasWord(folded, alias)));
  return found.length === 1 ? found[0].platform : null;
}

function decodedOrSame(text) {
  try { return decodeURIComponent(text); } catch (_) { return text; }
}

function platformByHost(address) {
  let host;
  try { host = new URL(address).hostname.toLowerCase(); } catch (_) { return null; }
  return STREAM_PLATFORMS.find((p) => p.hosts.some((h) => host === h || host.endsWith('.' + h))) || null;
}

function platformByLocation(location) {
  const text = decodedOrSame(String(location ?? '').trim());
  if (BEATPORT_PSEUDO_PATH.test(text)) return STREAM_PLATFORMS[1];
  const scheme = URI_SCHEME.exec(text.replace(FILE_PREFIX, ''));
  if (scheme) {
    const name = scheme[1].toLowerCase();
    const platform = STREAM_PLATFORMS.find((p) => p.schemes.includes(name));
    if (platform) return platform;
  }
  return WEB_ADDRESS.test(text) ? platformByHost(text) : null;
}

function looksLocal(location) {
  if (/^file:\/\//i.test(location) || RELATIVE_OR_ABSOLUTE.test(location)) return true;
  return !URI_SCHEME.test(location) && AUDIO_FILE_NAME.test(location);
}

const STREAMING_FLAG_VALUES = /^(?:1|true|yes)$/i;
const UNSCANNED_FIELDS = new Set(['url', 'uri', 'sourceurl', 'kind', 'streamingserviceid']);
const ADDRESS_FIELDS = new Set(['url', 'uri', 'sourceurl']);

// Candidate platforms with their evidence, and whether the XML says "streaming".
function sourceEvidence(hint, kind, fields, local) {
  const candidates = [];
  let streaming = hasWord(normText(hint + ' ' + kind), 'streaming');
  const byHint = platformByText(hint);
  if (byHint) candidates.push({ platform: byHint, evidence: 'Indication XML : ' + hint });
  const entries = Object.entries(fields || {});
  for (const [name, raw] of entries) {
    const value = String(raw ?? '');
    const folded = name.toLowerCase().replace(/[^a-z]/g, '');
    if ((folded === 'streaming' && STREAMING_FLAG_VALUES.test(value.trim())) || hasWord(normText(value), 'streaming')) streaming = true;
    if (UNSCANNED_FIELDS.has(folded)) continue;
    const platform = platformByText(value);
    if (platform) candidates.push({ platform, evidence: name + ' = ' + value });
  }
  if (!local || streaming) {
    for (const [name, raw] of entries) {
      if (!ADDRESS_FIELDS.has(name.toLowerCase())) continue;
      const platform = platformByLocation(raw);
      if (platform) candidates.push({ platform, evidence: name + ' = ' + String(raw ?? '') });
    }
    const byKind = platformByText(kind);
    if (byKind) candidates.push({ platform: byKind, evidence: 'Kind = ' + kind });
  }
  return { candidates, streaming };
}

function streamingOn(platform, detail) {
  return { type: 'streaming', provider: platform.id, label: 'Streaming · ' + platform.name, detail };
}

function detectSource(location, hint, kind, fields) {
  const local = looksLocal(location);
  const { candidates, streaming } = sourceEvidence(hint, kind, fields, local);
  const byLocation = platformByLocation(location);
  if (byLocation) return streamingOn(byLocation, 'Plateforme reconnue dans Location : ' + location);
  const evidence = candidates.map((c) => c.evidence).join(' ; ');
  const named = new Set(candidates.map((c) => c.platform));
  if (named.size === 1) return streamingOn(candidates[0].platform, 'Plateforme indiquée par le XML : ' + evidence);
  if (named.size > 1) {
    return { type: 'streaming', provider: 'unknown', label: 'Streaming · plateforme à vérifier', detail: 'Indications XML contradictoires : ' + evidence };
  }
  if (streaming) {
    return { type: 'streaming', provider: 'unknown', label: 'Streaming · plateforme non identifiée', detail: 'Le XML indique du streaming sans plateforme reconnue. ' + (hint || kind) };
  }
  if (local) return { type: 'local', provider: '', label: 'Local', detail: 'Chemin déclaré, présence non vérifiée : ' + location };
  if (WEB_ADDRESS.test(location)) {
    return { type: 'streaming', provider: 'unknown', label: 'Streaming / distant · plateforme non identifiée', detail: 'Adresse distante sans plateforme reconnue : ' + location };
  }
  return { type: 'unknown', provider: '', label: 'Source inconnue', detail: location ? 'Emplacement non reconnu : ' + location : NO_LOCATION_DETAIL };
}

// Cached per track object while its location, hint, kind and field object stay
// the same. The engine asks for one track several times in a row, so the last
// answer is checked first, and a hit compares the raw fields before trimming.
const SOURCE_MEMO = { cache: null, track: null, entry: null };

function sourceInputsUnchanged(entry, track) {
  return entry.rawLocation === track.location && entry.rawHint === track.sourceHint
    && entry.rawKind === track.trackKind && entry.fields === (track.xmlSourceFields || null);
}

// Objects may print differently from one call to the next: never trusted raw.
function rawSourceValue(value) {
  return value !== null && (typeof value === 'object' || typeof value === 'function') ? SOURCE_MEMO : value;
}

function trackSource(track) {
  const cache = track && typeof track === 'object' ? VEXMORA_V32.sourceCache : null;
  if (cache && SOURCE_MEMO.cache === cache && SOURCE_MEMO.track === track && sourceInputsUnchanged(SOURCE_MEMO.entry, track)) {
    return SOURCE_MEMO.entry.info;
  }
  const cached = cache?.get(track);
  if (cached && sourceInputsUnchanged(cached, track)) return rememberSource(cache, track, cached).info;
  const location = String(track?.location ?? '').trim();
  const hint = String(track?.sourceHint ?? '').trim();
  const kind = String(track?.trackKind ?? '').trim();
  const fields = track?.xmlSourceFields || null;
  const same = cached && cached.location === location && cached.hint === hint && cached.kind === kind && cached.fields === fields;
  const info = same ? cached.info : detectSource(location, hint, kind, fields);
  if (!cache) return info;
  const entry = {
    location, hint, kind, fields, info,
    rawLocation: rawSourceValue(track.location), rawHint: rawSourceValue(track.sourceHint), rawKind: rawSourceValue(track.trackKind),
  };
  cache.set(track, entry);
  return rememberSource(cache, track, entry).info;
}

function rememberSource(cache, track, entry) {
  SOURCE_MEMO.cache = cache;
  SOURCE_MEMO.track = track;
  SOURCE_MEMO.entry = entry;
  return entry;
}

// Percent escapes decoded run by run: a run that is not UTF-8 stays as written.
function decodeEscapes(text) {
  return text.replace(/(?:%[0-9a-f]{2})+/gi, (run) => decodedOrSame(run));
}

// The file path a local location names: a Windows drive or UNC path, or an
// absolute POSIX path; the empty text for anything else, streaming entries included.
function locationPath(location) {
  const text = String(location ?? '').trim();
  if (/^[a-z]:[\\/]/i.test(text) || text.startsWith('\\\\')) return text;
  if (platformByLocation(text)) return '';
  if (!/^file:\/\//i.test(text)) return text.startsWith('/') ? text : '';
  const rest = text.slice('file://'.length);
  const slash = rest.indexOf('/');
  const host = slash < 0 ? rest : rest.slice(0, slash);
  const path = decodeEscapes(slash < 0 ? '' : rest.slice(slash));
  if (host && host.toLowerCase() !== 'localhost') return '\\\\' + host + path.replace(/\//g, '\\');
  if (/^\/[a-z]:(?:\/|$)/i.test(path)) return path.slice(1).replace(/\//g, '\\');
  if (path.startsWith('//')) return path.replace(/\//g, '\\');
  return path;
}

// ---- dual sources and the folder check -------------------------------------

function dualKey(track, foldArtist = normText) {
  const artist = foldArtist(track?.artist);
  if (!artist || !normText(track?.name) || artist === 'artiste inconnu' || artist === 'unknown artist') return '';
  return sig(track);
}

const LOCAL_BIT = 1;
const STREAMING_BIT = 2;

// Groups are made only for titles seen with both kinds of source: almost every
// title of a big library has one, and a group apiece cost more than the scan.
function dualSourceGroups(tracks) {
  return runToEnd(dualSourceSteps(tracks));
}

const DUAL_YIELD_EVERY = 256;

function* dualSourceSteps(tracks) {
  // Artists repeat across a library: each spelling is folded once.
  const folded = new Map();
  const foldArtist = (value) => {
    if (typeof value !== 'string') return normText(value);
    let text = folded.get(value);
    if (text === undefined) folded.set(value, (text = normText(value)));
    return text;
  };
  const kinds = new Map();
  const sourced = [];
  const keys = [];
  const types = [];
  const list = tracks || [];
  for (let i = 0; i < list.length; i += 1) {
    if (i % DUAL_YIELD_EVERY === DUAL_YIELD_EVERY - 1) yield;
    const track = list[i];
    const key = dualKey(track, foldArtist);
    const type = key ? trackSource(track).type : '';
    if (type !== 'local' && type !== 'streaming') continue;
    kinds.set(key, (kinds.get(key) || 0) | (type === 'local' ? LOCAL_BIT : STREAMING_BIT));
    sourced.push(track);
    keys.push(key);
    types.push(type);
  }
  const groups = new Map();
  for (let i = 0; i < sourced.length; i += 1) {
    if (kinds.get(keys[i]) !== (LOCAL_BIT | STREAMING_BIT)) continue;
    if (!groups.has(keys[i])) groups.set(keys[i], { local: [], streaming: [] });
    groups.get(keys[i])[types[i]].push(sourced[i]);
  }
  return groups;
}

function keepDualSources(groups, mark) {
  S.dualSources = groups;
  DUAL_REBUILD.built = groups;
  DUAL_REBUILD.mark = mark;
  return groups;
}

function rebuildDualSources() {
  return keepDualSources(dualSourceGroups(S.tracks), libraryMark());
}

const DUAL_REBUILD = { latest: 0, built: null, mark: null, pending: null };

// Answers once the groups are in S.dualSources. The groups of an unchanged library
// are kept, and a refresh asked while the same library is being sliced waits for
// it; a refresh for another library supersedes an earlier one still running,
// whose groups are then dropped.
function refreshDualSources() {
  if (S.dualSources === DUAL_REBUILD.built && sameLibrary(DUAL_REBUILD.mark)) return Promise.resolve(true);
  if ((S.tracks || []).length < LIBRARY_SLICED_FROM) {
    rebuildDualSources();
    return Promise.resolve(true);
  }
  if (DUAL_REBUILD.pending && sameLibrary(DUAL_REBUILD.pending.mark)) return DUAL_REBUILD.pending.promise;
  const ticket = ++DUAL_REBUILD.latest;
  const mark = libraryMark();
  const promise = runInSlices(dualSourceSteps(S.tracks)).then((groups) => {
    if (ticket !== DUAL_REBUILD.latest) return false;
    DUAL_REBUILD.pending = null;
    keepDualSources(groups, mark);
    return true;
  });
  DUAL_REBUILD.pending = { mark, promise };
  return promise;
}

function hasDualSource(track) {
  const key = dualKey(track);
  return !!key && typeof S.dualSources?.has === 'function' && S.dualSources.has(key);
}

function folderCheckResult(results, location) {
  if (!results) return null;
  if (typeof results.get === 'function') return results.get(location) || null;
  return Object.prototype.hasOwnProperty.call(results, location) ? results[location] : null;
}

function fileCheck(track) {
  if (trackSource(track).type !== 'local') {
    return { status: 'excluded', detail: 'Streaming et sources inconnues exclus de la comparaison des fichiers.' };
  }
  if (!S.folderCheck) return { status: 'unchecked', detail: 'Aucun dossier comparé.' };
  return folderCheckResult(S.folderCheck.results, String(track?.location ?? ''))
    || { status: 'unchecked', detail: 'Piste ajoutée après la vérification. Sélectionne à nouveau ton dossier.' };
}
