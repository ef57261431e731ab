// Harmonic relation of two keys on the Camelot wheel, tempo distance with half
// and double tempo, and word-level genre closeness. Pure functions: the search
// calls them for every pair it weighs, so they read nothing but their arguments.

const HARMONIC_RELATIONS = ['exact', 'smooth', 'mode'];

function keyRel(a, b) {
  const ka = camelotParts(normalizeKey(a));
  const kb = camelotParts(normalizeKey(b));
  if (!ka || !kb) return 'unknown';
  if (ka.num === kb.num && ka.letter === kb.letter) return 'exact';
  if (ka.letter === kb.letter) {
    const lower = ka.num === 1 ? 12 : ka.num - 1;
    const upper = ka.num === 12 ? 1 : ka.num + 1;
    if (kb.num === lower || kb.num === upper) return 'smooth';
  }
  if (ka.num === kb.num) return 'mode';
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

const GENRE_WORD_SPLIT = /[^a-z0-9à-ÿ]+/;

function genreSim(a, b) {
  const x = String(a ?? '').toLowerCase();
  const y = String(b ?? '').toLowerCase();
  if (!x || !y) return 0;
  if (x === y) return 1;
  const wordsOfB = new Set(y.split(GENRE_WORD_SPLIT));
  for (const word of x.split(GENRE_WORD_SPLIT)) {
    if (word.length >= 3 && wordsOfB.has(word)) return 0.65;
  }
  return 0;
}
