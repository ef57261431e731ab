// The hard rules of a generated set: which tracks may enter it, and which
// track may directly follow which.

const LEVEL_JUMPS = Object.freeze({ easy: 3, balanced: 5, open: 8 });
const COMPATIBLE_RELATIONS = new Set(['exact', 'smooth', 'mode']);
const BRIDGE_FAMILIES = new Set(['House', 'Techno', 'Trance']);
const MELODIC_WORDS = /melodic|progressive/i;
const BRIDGE_MIN_SCORE = 72;

function strictConstruction(studio) {
  return studio?.direction !== 'free' || studio?.harmonic === 'strict';
}

function constructionJump(studio) {
  const level = LEVEL_JUMPS[studio?.level] ?? LEVEL_JUMPS.balanced;
  const direction = studio?.direction === 'techno' || studio?.direction === 'melodic' ? 3 : level;
  return Math.min(level, direction);
}

function knownKey(t) {
  return keyRel(t?.key, t?.key) !== 'unknown';
}

function knownBpm(t) {
  const n = Number(t?.bpm);
  return Number.isFinite(n) && n > 0;
}

function constructionTrack(t, studio, min, max) {
  return vmTrackAllowedForPreparation(t) && constructionMetadata(t, studio, min, max);
}

// The key and tempo a construction needs, for a track already known to be available.
function constructionMetadata(t, studio, min, max) {
  if (strictConstruction(studio) && !knownKey(t)) return false;
  if (studio?.direction === 'free') return true;
  const bpm = Number(t.bpm);
  return knownBpm(t) && bpm >= min && bpm <= max;
}

function sameFamilyAllowed(a, b, family) {
  if (family !== 'Other') return true;
  return normText(a.genre) === normText(b.genre) || genreSim(a.genre, b.genre) > 0.5;
}

function constructionPair(a, b, studio) {
  if (!a || !b) return true;
  const free = studio?.direction === 'free';
  const jump = constructionJump(studio);
  const distance = bpmDist(a.bpm, b.bpm);
  if (!free && distance > jump) return false;
  if (strictConstruction(studio) && !COMPATIBLE_RELATIONS.has(keyRel(a.key, b.key))) return false;
  if (free) return true;
  if (!String(a.genre ?? '').trim() || !String(b.genre ?? '').trim()) return false;
  const fa = genericGenre(a.genre);
  const fb = genericGenre(b.genre);
  if (fa === fb) return sameFamilyAllowed(a, b, fa);
  if (MELODIC_WORDS.test(a.genre) && MELODIC_WORDS.test(b.genre) && BRIDGE_FAMILIES.has(fa) && BRIDGE_FAMILIES.has(fb)) return true;
  if (studio?.genreBridge && distance <= Math.min(jump, 4)) return transition(a, b) >= BRIDGE_MIN_SCORE;
  return false;
}
