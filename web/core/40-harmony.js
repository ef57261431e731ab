// Harmonic relation of two keys on the Camelot wheel, tempo distance with half
// and double tempo, and word-level genre closeness. Pure functions: the search
// calls them for every pair it weighs, so they read nothing but their arguments.

const HARMONIC_RELATIONS = ['exact', 'smooth', 'mode'];
const TEXT_MEMO_LIMIT = 20000;

// A pure function of a text, memoised by the raw text: the search asks about
// the same few hundred genres and artists millions of times.
function memoByRawText(fn) {
  const memo = new Map();
  return (value) => {
    const raw = typeof value === 'string' ? value : (value == null ? '' : String(value));
    let result = memo.get(raw);
    if (result === undefined) {
      if (memo.size >= TEXT_MEMO_LIMIT) memo.clear();
      result = fn(raw);
      memo.set(raw, result);
    }
    return result;
  };
}

// A key as its wheel position times two plus its letter (A 0, B 1), or -1.
// Codes as the library stores them ("8A", "12B") are read directly: this runs
// for every pair the search weighs; any other text goes through the key reader.
function wheelKey(raw) {
  if (typeof raw === 'string' && (raw.length === 2 || raw.length === 3)) {
    const letter = raw.charCodeAt(raw.length - 1) - 65;
    const tens = raw.length === 3 ? raw.charCodeAt(0) - 48 : 0;
    const units = raw.charCodeAt(raw.length - 2) - 48;
    if ((letter === 0 || letter === 1) && units >= 0 && units <= 9 && (tens === 0 || (raw.length === 3 && tens === 1))) {
      const num = tens * 10 + units;
      if (num >= 1 && num <= 12) return num * 2 + letter;
    }
  }
  const code = camelotParts(normalizeKey(raw));
  return code ? code.num * 2 + (code.letter === 'B' ? 1 : 0) : -1;
}

function keyRel(a, b) {
  const ka = wheelKey(a);
  const kb = wheelKey(b);
  if (ka < 0 || kb < 0) return 'unknown';
  if (ka === kb) return 'exact';
  const na = ka >> 1;
  const nb = kb >> 1;
  if ((ka & 1) === (kb & 1)) {
    const step = (nb - na + 12) % 12;
    if (step === 1 || step === 11) return 'smooth';
  }
  if (na === nb) return 'mode';
  return 'clash';
}

// The first track of a set has no predecessor, so an absent side is valid.
function validHarmony(a, b) {
  if (!a || !b) return true;
  return HARMONIC_RELATIONS.includes(keyRel(a.key, b.key));
}

// A tempo as a number, or 0 when missing, unreadable or zero.
function bpmNumber(value) {
  const n = typeof value === 'number' ? value : (typeof value === 'string' && value.trim() ? Number(value) : NaN);
  return Number.isFinite(n) ? n : 0;
}

function bpmDist(a, b) {
  const x = bpmNumber(a);
  const y = bpmNumber(b);
  if (!x || !y) return 8;
  return Math.min(Math.abs(x - y), Math.abs(2 * x - y), Math.abs(x - 2 * y));
}

// Words are runs of a–z, 0–9 and à–ÿ; scanned in place, as this runs for most pairs the search weighs.
function isGenreWordChar(c) {
  return (c >= 97 && c <= 122) || (c >= 48 && c <= 57) || (c >= 0xe0 && c <= 0xff);
}

function hasGenreWord(text, word) {
  for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    const end = at + word.length;
    if ((at === 0 || !isGenreWordChar(text.charCodeAt(at - 1)))
      && (end === text.length || !isGenreWordChar(text.charCodeAt(end)))) return true;
  }
  return false;
}

function genreSim(a, b) {
  const x = String(a ?? '').toLowerCase();
  const y = String(b ?? '').toLowerCase();
  if (!x || !y) return 0;
  if (x === y) return 1;
  let start = 0;
  for (let i = 0; i <= x.length; i += 1) {
    if (i < x.length && isGenreWordChar(x.charCodeAt(i))) continue;
    if (i - start >= 3 && hasGenreWord(y, x.slice(start, i))) return 0.65;
    start = i + 1;
  }
  return 0;
}
