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
  if (at < 0) return false;
  PLAIN_DOCTYPE.lastIndex = at;
  return !PLAIN_DOCTYPE.test(text);
}

// The page's turn between batches: the scheduler's yield where the page offers
// it, else a zero-delay task. A message-channel task is used rather than a
// timer because nested zero-delay timers are clamped to 4 ms or more, which
// over a big collection's hundred-odd batches costs most of a second.
function vmYieldV32() {
  const scheduler = globalThis.scheduler;
  if (scheduler && typeof scheduler.yield === 'function') return scheduler.yield();
  if (typeof MessageChannel !== 'function') return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { channel.port1.close(); resolve(); };
    channel.port2.postMessage(null);
  });
}

function xmlDocument(text) {
  if (typeof DOMParser !== 'function') throw new Error('DOMParser indisponible');
  const source = String(text ?? '');
  if (declaresEntities(source)) throw new Error(XML_INVALID);
  const doc = new DOMParser().parseFromString(source, 'application/xml');
  if (!doc || doc.getElementsByTagName('parsererror').length) throw new Error(XML_INVALID);
  return doc;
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

async function vmParseXMLAsyncV32(text, fileName, onProgress) {
  const started = performance.now();
  const source = xmlSourceName(fileName);
  const elements = xmlDocument(text).getElementsByTagName('TRACK');
  const total = elements.length;
  const tracks = [];
  for (let i = 0; i < total; i += 1) {
    const track = readXMLTrack(elements[i], i + 1, source);
    if (track) tracks.push(track);
    if (i > 0 && i % XML_BATCH === 0) {
      if (typeof onProgress === 'function') onProgress(i, total);
      await vmYieldV32();
    }
  }
  VEXMORA_V32.lastImportMs = Math.round(performance.now() - started);
  return tracks;
}
