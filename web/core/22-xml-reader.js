// Reads a rekordbox XML text into Track records, in one pass or in batches
// that give the page back its turn so the activity overlay repaints.

const XML_INVALID = 'XML invalide ou mal formé';
const XML_BATCH = 400;
const PLAIN_DOCTYPE = /<!DOCTYPE\s+[^\s[>]+(?:\s+(?:SYSTEM\s+(?:"[^"]*"|'[^']*')|PUBLIC\s+(?:"[^"]*"|'[^']*')\s+(?:"[^"]*"|'[^']*')))?\s*>/y;

// Where a DOCTYPE would stand in the prolog (after the declaration, comments and
// processing instructions), or -1 when there is none.
function doctypeStart(text) {
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  for (;;) {
    while (i < text.length && text.charCodeAt(i) <= 32) i += 1;
    const close = text.startsWith('<?', i) ? '?>' : text.startsWith('<!--', i) ? '-->' : '';
    if (!close) return text.startsWith('<!DOCTYPE', i) ? i : -1;
    const end = text.indexOf(close, i + (close === '?>' ? 2 : 4));
    if (end < 0) return -1;
    i = end + close.length;
  }
}

// rekordbox never writes a DTD; one with an internal subset can only declare
// entities (exponential expansion, outside files), so such a document is refused unread.
function declaresEntities(text) {
  const at = doctypeStart(text);
  return at >= 0 && !plainDoctypeAt(text, at);
}

// A plain DOCTYPE is short: it is looked for in a window first, so a text in
// pieces is joined only when the window cannot tell.
const DOCTYPE_WINDOW = 4096;
function plainDoctypeAt(text, at) {
  for (const end of [at + DOCTYPE_WINDOW, text.length]) {
    PLAIN_DOCTYPE.lastIndex = 0;
    if (PLAIN_DOCTYPE.test(text.slice(at, end))) return true;
    if (end >= text.length) return false;
  }
  return false;
}

// The page's turn between batches: the scheduler's yield where the page offers
// it, else a fresh task (see nextTask for why not a timer).
function vmYieldV32() {
  const scheduler = globalThis.scheduler;
  return scheduler && typeof scheduler.yield === 'function' ? scheduler.yield() : nextTask();
}

function parseOrError(text) {
  if (typeof DOMParser !== 'function') throw new Error('DOMParser indisponible');
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  const error = doc ? doc.getElementsByTagName('parsererror')[0] : null;
  return doc && !error ? { doc } : { error: error ? error.textContent : '' };
}

// The parsed document, or null when the parser reports an error.
function parsedXML(text) {
  return parseOrError(text).doc || null;
}

function xmlDocument(text) {
  const source = String(text ?? '');
  if (typeof DOMParser !== 'function') throw new Error('DOMParser indisponible');
  if (declaresEntities(source)) throw new Error(XML_INVALID);
  const parsed = parseOrError(source);
  if (!parsed.doc) throw xmlRefusal(source, parsed.error);
  return parsed.doc;
}

// ---- where a refused document goes wrong -------------------------------------
// The refusal stands (nothing is half-imported); the message says where, so a
// DJ can find the one bad character in an export of 50,000 tracks.

// Characters XML forbids anywhere, even in comments: C0 controls but tab, line
// feed and carriage return, lone surrogates, U+FFFE and U+FFFF.
const XML_FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
// How the engine's parser names the place of its first error.
const PARSER_PLACE = /line (\d+) at column (\d+)/;

function lineAndColumn(text, offset) {
  let line = 1;
  let lineStart = 0;
  for (let at = text.indexOf('\n'); at >= 0 && at < offset; at = text.indexOf('\n', at + 1)) {
    line += 1;
    lineStart = at + 1;
  }
  return { line, column: offset - lineStart + 1 };
}

function offsetOf(text, line, column) {
  let at = 0;
  for (let n = 1; n < line; n += 1) {
    const next = text.indexOf('\n', at);
    if (next < 0) return -1;
    at = next + 1;
  }
  return Math.min(text.length, at + column - 1);
}

// The position (from 1) of the collection track whose element holds `offset`, or 0.
function trackAt(text, offset) {
  const layout = collectionLayout(text);
  if (!layout || offset < layout.start || offset >= layout.end) return 0;
  let position = 0;
  let start = -1;
  for (let at = tagStart(text, '<TRACK', layout.start, offset + 1); at >= 0; at = tagStart(text, '<TRACK', at + 1, offset + 1)) {
    position += 1;
    start = at;
  }
  if (start < 0) return 0;
  const tagEnd = startTagEnd(text, start);
  const end = tagEnd >= 0 && text[tagEnd - 1] === '/' ? tagEnd : text.indexOf('</TRACK', start);
  return end < 0 || offset <= end + 1 ? position : 0;
}

function xmlRefusal(text, parserError) {
  const forbidden = XML_FORBIDDEN.exec(text);
  const reported = forbidden ? null : PARSER_PLACE.exec(parserError || '');
  const offset = forbidden ? forbidden.index : reported ? offsetOf(text, Number(reported[1]), Number(reported[2])) : -1;
  if (offset < 0) return new Error(XML_INVALID);
  const { line, column } = forbidden ? lineAndColumn(text, offset) : { line: Number(reported[1]), column: Number(reported[2]) };
  const track = trackAt(text, offset);
  const error = new Error(track
    ? `${XML_INVALID} (ligne ${line}, colonne ${column}, piste ${track})`
    : `${XML_INVALID} (ligne ${line}, colonne ${column})`);
  Object.assign(error, { line, column, track });
  return error;
}

function parseXML(text, fileName) {
  const source = xmlSourceName(fileName);
  const elements = xmlDocument(text).getElementsByTagName('TRACK');
  const tracks = [];
  for (let i = 0; i < elements.length; i += 1) {
    const track = readXMLTrack(elements[i], i + 1, source);
    if (track) tracks.push(track);
  }
  return tracks;
}

// ---- reading a big collection in pieces -------------------------------------
// One parse of a 40 MB collection holds the page for seconds. The COLLECTION's
// TRACK elements are cut into pieces parsed one per turn, and the rest of the
// document is parsed alone. A `<` cannot stand in text or attribute values, so
// every "<TRACK" is a tag start once no comment, CDATA section or processing
// instruction could hide one; when one could, or when any part fails to parse,
// the whole document is read in one parse, which also gives the verdict.

const XML_PIECE_TRACKS = 400;
// Tracks found between two looks at the clock while the collection is laid out.
const XML_LAYOUT_STEP = 500;
const TAG_NAME_END = /[\s/>]/;

// Where a tag named `name` next starts at or after `from`, or -1.
function tagStart(text, name, from, end = text.length) {
  for (let at = text.indexOf(name, from); at >= 0 && at < end; at = text.indexOf(name, at + 1)) {
    if (TAG_NAME_END.test(text.charAt(at + name.length))) return at;
  }
  return -1;
}

// Whether the text before `end` holds only markup that cannot hide a tag:
// closed comments and processing instructions, a plain DOCTYPE, no CDATA.
function plainPrologUpTo(text, end) {
  for (let i = text.indexOf('<'); i >= 0 && i < end; i = text.indexOf('<', i + 1)) {
    const close = text.startsWith('<!--', i) ? '-->' : text.startsWith('<?', i) ? '?>' : '';
    if (close) {
      const stop = text.indexOf(close, i + 2);
      if (stop < 0 || stop + close.length > end) return false;
      i = stop;
    } else if (text.startsWith('<!DOCTYPE', i)) {
      PLAIN_DOCTYPE.lastIndex = i;
      if (!PLAIN_DOCTYPE.test(text) || PLAIN_DOCTYPE.lastIndex > end) return false;
      i = PLAIN_DOCTYPE.lastIndex - 1;
    } else if (text.startsWith('<!', i)) {
      return false;
    }
  }
  return true;
}

// The end of the start tag opened at `at` (its ">"), quoted values skipped.
function startTagEnd(text, at) {
  let quote = '';
  for (let i = at; i < text.length; i += 1) {
    const c = text.charAt(i);
    if (quote) { if (c === quote) quote = ''; } else if (c === '"' || c === "'") quote = c;
    else if (c === '>') return i;
  }
  return -1;
}

// The COLLECTION's content span and the start of each TRACK in it, or null
// when cutting the text there could read differently from one whole parse.
function collectionLayout(text) {
  return runToEnd(collectionLayoutSteps(text));
}

// The same, as steps: a big collection's tracks are found across tasks.
function* collectionLayoutSteps(text) {
  const open = tagStart(text, '<COLLECTION', 0);
  if (open < 0 || tagStart(text, '<COLLECTION', open + 1) >= 0) return null;
  const prolog = text.slice(0, open);
  if (prolog.includes('xmlns') || tagStart(prolog, '<TRACK', 0) >= 0 || !plainPrologUpTo(prolog, open)) return null;
  const tagEnd = startTagEnd(text, open);
  if (tagEnd < 0 || text.charAt(tagEnd - 1) === '/') return null;
  const start = tagEnd + 1;
  const end = text.indexOf('</COLLECTION', start);
  if (end < 0) return null;
  const hidden = (mark) => { const at = text.indexOf(mark, start); return at >= 0 && at < end; };
  if (hidden('<!') || hidden('<?')) return null;
  yield;
  const tracks = [];
  for (let at = tagStart(text, '<TRACK', start, end); at >= 0; at = tagStart(text, '<TRACK', at + 1, end)) {
    tracks.push(at);
    if (tracks.length % XML_LAYOUT_STEP === 0) yield;
  }
  return { start, end, tracks };
}

// The TRACK elements of the document in document order, as lists to read one
// after the other; null when the document must be read in one parse.
function collectionPieces(text, tracksPerPiece, layout) {
  if (!layout || !layout.tracks.length) return null;
  const skeleton = parsedXML(text.slice(0, layout.start) + text.slice(layout.end));
  if (!skeleton) return null;
  const rest = skeleton.getElementsByTagName('TRACK');
  const { tracks } = layout;
  const pieces = [];
  for (let first = 0; first < tracks.length; first += tracksPerPiece) {
    const from = first ? tracks[first] : layout.start;
    const to = first + tracksPerPiece < tracks.length ? tracks[first + tracksPerPiece] : layout.end;
    pieces.push(() => {
      const doc = parsedXML('<COLLECTION>' + text.slice(from, to) + '</COLLECTION>');
      return doc ? doc.getElementsByTagName('TRACK') : null;
    });
  }
  pieces.push(() => rest);
  return { total: tracks.length, pieces };
}

// Reads the TRACK elements of each list in turn, yielding after each list is
// had (a piece's parse is a task of its own) and every XML_BATCH elements;
// null as soon as a list cannot be had.
async function readTrackLists(lists, total, source, onProgress) {
  const tracks = [];
  let i = 0;
  let collectionRead = 0;
  for (const list of lists) {
    const elements = list();
    if (!elements) return null;
    if (lists.length > 1) await vmYieldV32();
    for (let j = 0; j < elements.length; j += 1, i += 1) {
      const track = readXMLTrack(elements[j], i + 1, source);
      if (track) tracks.push(track);
      if (i > 0 && i % XML_BATCH === 0) {
        if (typeof onProgress === 'function') onProgress(collectionRead, total);
        await vmYieldV32();
      }
      if (insideCollection(elements[j])) collectionRead += 1;
    }
  }
  return tracks;
}

// Playlists repeat tracks as TRACK references: progress counts the collection's own.
function insideCollection(element) {
  for (let node = element.parentNode; node; node = node.parentNode) if (node.nodeName === 'COLLECTION') return true;
  return false;
}

function collectionTrackCount(elements) {
  let count = 0;
  for (let i = 0; i < elements.length; i += 1) if (insideCollection(elements[i])) count += 1;
  return count;
}

async function readXMLInPieces(text, fileName, onProgress, tracksPerPiece = XML_PIECE_TRACKS) {
  const source = xmlSourceName(fileName);
  const whole = text instanceof TextInPieces ? text : String(text ?? '');
  if (typeof DOMParser !== 'function') throw new Error('DOMParser indisponible');
  if (declaresEntities(whole)) throw new Error(XML_INVALID);
  const cut = collectionPieces(whole, tracksPerPiece, await runInSlices(collectionLayoutSteps(whole)));
  if (cut) await vmYieldV32();
  const tracks = cut && await readTrackLists(cut.pieces, cut.total, source, onProgress);
  if (tracks) return tracks;
  const elements = xmlDocument(whole).getElementsByTagName('TRACK');
  return readTrackLists([() => elements], collectionTrackCount(elements), source, onProgress);
}

// A file's text, decoded a slice per task: one `file.text()` of a 40 MB
// collection holds the page for over 100 ms, and so would joining the slices,
// so a big file's text stays in its pieces. Decoded as `text()` does (UTF-8,
// a leading BOM dropped, bad bytes replaced), a character cut by a slice end
// finished by the next slice.
const XML_READ_SLICE = 1 << 20;
async function readFileText(file, sliceBytes = XML_READ_SLICE) {
  if (!(file.size > sliceBytes) || typeof TextDecoder !== 'function') return file.text();
  const decoder = new TextDecoder();
  const parts = [];
  for (let at = 0; at < file.size; at += sliceBytes) {
    parts.push(decoder.decode(await file.slice(at, at + sliceBytes).arrayBuffer(), { stream: true }));
    await vmYieldV32();
  }
  parts.push(decoder.decode());
  return new TextInPieces(parts);
}

async function vmParseXMLAsyncV32(text, fileName, onProgress) {
  const started = performance.now();
  const tracks = await readXMLInPieces(text, fileName, onProgress);
  VEXMORA_V32.lastImportMs = Math.round(performance.now() - started);
  return tracks;
}
