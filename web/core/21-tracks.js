// The track record and the value readers shared by the XML reader, the backup
// reader and the XML writer. Outside text never refuses a track: unreadable
// numbers become 0 and bad cue or grid points are dropped.

const UNKNOWN_ARTIST = 'Artiste inconnu';
const DEFAULT_SOURCE_NAME = 'rekordbox.xml';
const DEFAULT_CUE_NAME = 'Repère';
const CUE_LIMIT = 128;
const CUE_NAME_LIMIT = 120;
const GRID_LIMIT = 2048;

// Spacing that signing changes: a text without it signs as its lower case.
const IRREGULAR_SPACE = /^\s|\s$|\s\s|[^\S ]/;

function sigPart(value) {
  const lower = (typeof value === 'string' ? value : String(value ?? '')).toLowerCase();
  return IRREGULAR_SPACE.test(lower) ? lower.replace(/\s+/g, ' ').trim() : lower;
}

// Signatures are asked for the same tracks many times in one generation;
// each is kept with the two fields it was made from.
const SIGNATURES = new WeakMap();

function sig(track) {
  if (!track || typeof track !== 'object') return sigPart(track?.artist) + '|' + sigPart(track?.name);
  const { artist, name } = track;
  const known = SIGNATURES.get(track);
  if (known && known.artist === artist && known.name === name) return known.value;
  const value = sigPart(artist) + '|' + sigPart(name);
  SIGNATURES.set(track, { artist, name, value });
  return value;
}

// The longest number at the start of a text ("320 kbps" → 320), 0 when there is none.
function leadingNumber(text) {
  const n = parseFloat(text);
  return Number.isFinite(n) ? n : 0;
}

function leadingInteger(text) {
  const n = parseInt(text, 10);
  return Number.isFinite(n) ? n : 0;
}

const DURATION_PART = /^\d+(?:\.\d+)?$/;

// Seconds, minutes:seconds or hours:minutes:seconds; 0 for anything unreadable.
function xmlDuration(value) {
  const text = String(value ?? '').trim();
  const parts = text.split(':');
  if (parts.length === 2 || parts.length === 3) {
    if (!parts.every((part) => DURATION_PART.test(part))) return 0;
    const numbers = parts.map(Number);
    if (numbers.slice(1).some((n) => n >= 60)) return 0;
    return numbers.reduce((total, n) => total * 60 + n, 0);
  }
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

function readPlayCount(value) {
  if (typeof value === 'string' ? value.trim() === '' : typeof value !== 'number') return null;
  const n = Number(value);
  return Number.isFinite(n) && n >= 0 ? Math.floor(n) : null;
}

function isFiniteAtLeastZero(value) {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0;
}

// Cut by characters, not UTF-16 units, so a surrogate pair is never split.
function firstChars(text, limit) {
  if (text.length <= limit) return text;
  return Array.from(text.slice(0, limit * 2)).slice(0, limit).join('');
}

function cleanCues(value) {
  if (!Array.isArray(value)) return [];
  const cues = [];
  for (const cue of value) {
    if (cues.length >= CUE_LIMIT) break;
    if (!isFiniteAtLeastZero(cue?.start)) continue;
    const type = Number(cue.type);
    cues.push({
      start: cue.start,
      name: firstChars(String(cue.name ?? '') || DEFAULT_CUE_NAME, CUE_NAME_LIMIT),
      type: Number.isFinite(type) ? type : 0,
      num: Number.isInteger(cue.num) ? cue.num : -1,
      end: typeof cue.end === 'number' && Number.isFinite(cue.end) ? cue.end : null,
    });
  }
  return cues;
}

function cleanGrid(value) {
  if (!Array.isArray(value)) return [];
  const grid = [];
  for (const entry of value) {
    if (grid.length >= GRID_LIMIT) break;
    if (!isFiniteAtLeastZero(entry?.start) || !(typeof entry.bpm === 'number' && Number.isFinite(entry.bpm) && entry.bpm > 0)) continue;
    const beat = Number(entry.beat);
    grid.push({ start: entry.start, bpm: entry.bpm, meter: String(entry.meter ?? ''), beat: Number.isFinite(beat) ? beat : 0 });
  }
  return grid;
}

// Attributes whose folded name says where the audio lives; kept verbatim for
// source detection and written back on export.
const SOURCE_FIELD_WORDS = new Set([
  'streamingservice', 'streamingservicename', 'streamingprovider', 'streamingserviceid', 'serviceid',
  'service', 'servicename', 'provider', 'sourcetype', 'serviceprovider', 'platform', 'platformname',
  'streaming', 'kind', 'sourceurl', 'url', 'uri',
]);
const sourceFieldNames = new Map();

function isSourceField(name) {
  let known = sourceFieldNames.get(name);
  if (known === undefined) {
    known = SOURCE_FIELD_WORDS.has(name.toLowerCase().replace(/[^a-z]/g, ''));
    if (sourceFieldNames.size < 4096) sourceFieldNames.set(name, known);
  }
  return known;
}

// A string handed out by the document, copied into one of the page's own. The
// document's strings keep an engine handle that every full garbage collection
// visits: kept in the library, a big import leaves a million of them behind.
const ownText = (value) => (value ? (' ' + value).slice(1) : value);
const ownAttr = (el, name) => ownText(el.getAttribute(name));

// The value of the first listed attribute that is present and not empty.
// Attributes are read by name: enumerating Attr nodes costs far more on a big document.
function firstAttr(el, names) {
  for (const name of names) {
    const value = ownAttr(el, name);
    if (value) return value;
  }
  return '';
}

function sourceFieldsOf(el) {
  const fields = {};
  for (const name of el.getAttributeNames()) if (isSourceField(name)) fields[ownText(name)] = ownAttr(el, name);
  return fields;
}

function numberAttr(el, name) {
  return Number(el.getAttribute(name));
}

// Stops once the cap of kept entries is reached, so a track with 100,000 marks costs no more than 128.
function readMarks(el, tagName, limit, read, keep) {
  const marks = el.getElementsByTagName(tagName);
  const entries = [];
  let kept = 0;
  for (let i = 0; i < marks.length && kept < limit; i += 1) {
    const entry = read(marks[i]);
    if (!entry) continue;
    entries.push(entry);
    if (keep(entry)) kept += 1;
  }
  return entries;
}

function readXMLCues(el) {
  return cleanCues(readMarks(el, 'POSITION_MARK', CUE_LIMIT, (mark) => (mark.hasAttribute('Start') ? {
    start: numberAttr(mark, 'Start'),
    end: mark.hasAttribute('End') ? numberAttr(mark, 'End') : null,
    name: ownAttr(mark, 'Name') || DEFAULT_CUE_NAME,
    type: numberAttr(mark, 'Type'),
    num: mark.hasAttribute('Num') ? numberAttr(mark, 'Num') : -1,
  } : null), (cue) => isFiniteAtLeastZero(cue.start)));
}

function readXMLGrid(el) {
  return cleanGrid(readMarks(el, 'TEMPO', GRID_LIMIT, (tempo) => (tempo.hasAttribute('Inizio') ? {
    start: numberAttr(tempo, 'Inizio'),
    bpm: numberAttr(tempo, 'Bpm'),
    meter: ownAttr(tempo, 'Metro'),
    beat: numberAttr(tempo, 'Battito'),
  } : null), (entry) => isFiniteAtLeastZero(entry.start) && entry.bpm > 0));
}

// One TRACK element → a Track, or null when it has no name (playlist references).
// `position` is the element's 1-based place among all TRACK elements.
function readXMLTrack(el, position, source) {
  const name = firstAttr(el, ['Name', 'NAME']);
  if (!name) return null;
  const rekordboxId = firstAttr(el, ['TrackID', 'TRACKID']) || String(position);
  const text = (attr) => ownAttr(el, attr) || '';
  return {
    id: source + '::' + rekordboxId,
    rekordboxId,
    name,
    artist: firstAttr(el, ['Artist', 'ARTIST']) || UNKNOWN_ARTIST,
    album: text('Album'),
    genre: text('Genre'),
    bpm: leadingNumber(firstAttr(el, ['AverageBpm', 'BPM', 'Bpm'])),
    key: normalizeKey(firstAttr(el, ['Tonality', 'Key', 'KEY'])),
    location: text('Location'),
    xmlSourceFields: sourceFieldsOf(el),
    sourceHint: firstAttr(el, ['StreamingService', 'Service', 'Provider', 'SourceType']),
    trackKind: text('Kind'),
    bitrateKbps: leadingInteger(text('BitRate')),
    duration: xmlDuration(text('TotalTime')),
    year: leadingInteger(text('Year')),
    rating: leadingInteger(text('Rating')),
    comments: text('Comments'),
    playCount: readPlayCount(el.getAttribute('PlayCount')),
    cuePoints: readXMLCues(el),
    beatGrid: readXMLGrid(el),
    source,
    energy: 0,
    catalogGenre: '',
    previewUrl: '',
    catalogUrl: '',
    artworkUrl: '',
    catalogChecked: 0,
    catalogConfidence: 0,
  };
}

// The file's base name, the same for a picked file and a native read.
function xmlSourceName(fileName) {
  const base = String(fileName ?? '').split(/[\\/]/).pop().trim();
  return base || DEFAULT_SOURCE_NAME;
}
