// A stored record turned into JSON text in slices between yields, so a big
// library never holds the page in one long task. What JSON cannot carry the
// way the store's structured clone does (NaN, infinities, -0, undefined
// members, array holes, an object reached twice) is listed as repairs applied
// after parsing, so the parsed record equals the clone. Values the text cannot
// stand for at all (dates, maps, class instances, functions) make it refuse.

const RECORD_SLICE_MS = 16;
const RECORD_CHECK_EVERY = 32;
// A container of at most this many members (all levels) that needs no repair
// is written by JSON.stringify at once; bigger ones are walked member by member.
const RECORD_WHOLE_BUDGET = 600;
const RECORD_SPECIAL_NUMBERS = new Map([[Infinity, 'Infinity'], [-Infinity, '-Infinity']]);

class RecordTextRefused extends Error {}

function isRecordObject(value) {
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

// Paths are kept as parent links and only spelled out for a repair.
function recordPath(node) {
  const path = [];
  for (let at = node; at && at.up; at = at.up) path.push(at.key);
  return path.reverse();
}

function createRecordWriter(given) {
  const chunks = [];
  const sink = given || ((chunk) => chunks.push(chunk));
  const repairs = [];
  const seen = new Map();
  const keyTexts = new Map();
  const added = [];
  let parts = [];
  let budget = 0;

  const keyText = (key) => {
    let text = keyTexts.get(key);
    if (text === undefined) {
      text = JSON.stringify(key) + ':';
      keyTexts.set(key, text);
    }
    return text;
  };

  // Whether JSON.stringify writes this container exactly as the store would
  // keep it; its objects are marked as seen, and unmarked again when not.
  const plainMember = (item, node, key) => {
    switch (typeof item) {
      case 'string': case 'boolean': return true;
      case 'number': return Number.isFinite(item) && (item !== 0 || 1 / item > 0);
      case 'object': return item === null || plainContainer(item, { up: node, key });
      default: return false;
    }
  };
  const plainContainer = (value, node) => {
    if (seen.has(value)) return false;
    const isArray = Array.isArray(value);
    if (!isArray && !isRecordObject(value)) return false;
    seen.set(value, node);
    added.push(value);
    if (isArray) {
      if ((budget -= value.length) < 0) return false;
      for (let i = 0; i < value.length; i++) if (!plainMember(value[i], node, i)) return false;
      return true;
    }
    const keys = Object.keys(value);
    if ((budget -= keys.length) < 0) return false;
    for (let i = 0; i < keys.length; i++) if (!plainMember(value[keys[i]], node, keys[i])) return false;
    return true;
  };
  const writtenWhole = (value, node) => {
    budget = RECORD_WHOLE_BUDGET;
    added.length = 0;
    if (plainContainer(value, node)) {
      parts.push(JSON.stringify(value));
      return true;
    }
    for (const object of added) seen.delete(object);
    return false;
  };

  const repair = (node, key, value) => { repairs.push({ path: recordPath({ up: node, key }), value }); };

  // Writes one member; answers the node of a container still to be walked.
  const member = (value, node, key) => {
    switch (typeof value) {
      case 'string': parts.push(JSON.stringify(value)); return null;
      case 'boolean': parts.push(value ? 'true' : 'false'); return null;
      case 'number':
        if (Number.isNaN(value) || !Number.isFinite(value)) {
          repair(node, key, Number.isNaN(value) ? 'NaN' : RECORD_SPECIAL_NUMBERS.get(value));
          parts.push('null');
        } else {
          if (value === 0 && 1 / value < 0) repair(node, key, '-0');
          parts.push(String(value));
        }
        return null;
      case 'undefined': repair(node, key, 'undefined'); parts.push('null'); return null;
      case 'object': {
        if (value === null) { parts.push('null'); return null; }
        const first = seen.get(value);
        if (first) {
          repairs.push({ path: recordPath({ up: node, key }), ref: recordPath(first) });
          parts.push('null');
          return null;
        }
        const child = { up: node, key };
        if (writtenWhole(value, child)) return null;
        if (!Array.isArray(value) && !isRecordObject(value)) throw new RecordTextRefused('not plain data');
        seen.set(value, child);
        return child;
      }
      default: throw new RecordTextRefused(typeof value);
    }
  };

  const hole = (node, index) => { repair(node, index, 'hole'); parts.push('null'); };
  const push = (text) => { parts.push(text); };
  const flush = () => {
    if (parts.length) sink(parts.join(''));
    parts = [];
  };

  return { member, hole, keyText, push, flush, chunks, repairs };
}

// Resolves to { chunks, repairs } (the text is chunks.join('')), or rejects
// with RecordTextRefused. `pause` yields to the page between slices; `sink`,
// when given, receives each chunk as it is made instead of `chunks`.
async function recordText(record, pause = nextTask, sink = null) {
  const writer = createRecordWriter(sink);
  const frames = [];
  const enter = (value, node) => {
    const keys = Array.isArray(value) ? null : Object.keys(value);
    frames.push({ value, node, keys, index: 0 });
    writer.push(keys ? '{' : '[');
  };
  const rootNode = writer.member(record, null, null);
  if (rootNode) enter(record, rootNode);
  let sliceStart = performance.now();
  let steps = 0;
  while (frames.length) {
    const frame = frames[frames.length - 1];
    const { value, node, keys, index } = frame;
    if (index >= (keys ? keys.length : value.length)) {
      frames.pop();
      writer.push(keys ? '}' : ']');
      continue;
    }
    frame.index += 1;
    if (index > 0) writer.push(',');
    const key = keys ? keys[index] : index;
    if (keys) writer.push(writer.keyText(key));
    if (!keys && value[index] === undefined && !(index in value)) writer.hole(node, index);
    else {
      const child = writer.member(value[key], node, key);
      if (child) enter(value[key], child);
    }
    if (++steps % RECORD_CHECK_EVERY === 0 && performance.now() - sliceStart >= RECORD_SLICE_MS) {
      writer.flush();
      await pause();
      sliceStart = performance.now();
    }
  }
  writer.flush();
  return { chunks: writer.chunks, repairs: writer.repairs };
}
