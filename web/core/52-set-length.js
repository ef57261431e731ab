// Set length arithmetic shared by the generation and the search: planned
// seconds of a track, the durations reachable with n tracks, the track counts
// worth trying, where imposed tracks go, and the three-stage journey.

const LONG_FILE_SECONDS = 720;
const LONG_FILE_PLANNED = 360;

function roundHalfUp(n) {
  return Math.floor(n + 0.5);
}

function plannedTrackSeconds(t, position, studio) {
  const n = trackSeconds(t, position);
  const playMinutes = Number(studio?.playMinutes) || 0;
  const value = positiveSeconds(t?.setPlaySeconds) || !playMinutes ? n : Math.min(n, playMinutes * 60);
  return !playMinutes && value > LONG_FILE_SECONDS ? LONG_FILE_PLANNED : value;
}

const LENGTH_SLICE = 512;

// One track per signature: the last of a signature stands at the place of the first.
function* distinctTrackSteps(list) {
  const at = new Map();
  const out = [];
  const given = Array.isArray(list) ? list : [];
  for (let i = 0; i < given.length; i++) {
    if (i % LENGTH_SLICE === LENGTH_SLICE - 1) yield;
    const t = given[i];
    if (!t) continue;
    const key = sig(t);
    if (at.has(key)) out[at.get(key)] = t;
    else {
      at.set(key, out.length);
      out.push(t);
    }
  }
  return out;
}

function distinctTracks(list) {
  return runToEnd(distinctTrackSteps(list));
}

// The planned lengths of a pool's distinct tracks, worked out once for every
// bound and count: the mean at a later place, and for each track its shorter
// and longer planned length (first place or later), each sorted.
function* setLengthSteps(pool, studio) {
  const unique = yield* distinctTrackSteps(pool);
  const lows = new Float64Array(unique.length);
  const highs = new Float64Array(unique.length);
  let total = 0;
  for (let i = 0; i < unique.length; i++) {
    if (i % LENGTH_SLICE === LENGTH_SLICE - 1) yield;
    const first = plannedTrackSeconds(unique[i], 0, studio);
    const later = plannedTrackSeconds(unique[i], 1, studio);
    total += later;
    lows[i] = Math.min(first, later);
    highs[i] = Math.max(first, later);
  }
  yield;
  lows.sort();
  highs.sort();
  return { count: unique.length, total, lows, highs };
}

// The longest n planned lengths added up, longest first.
function longestSum(lengths, n) {
  let sum = 0;
  for (let i = 0; i < Math.min(n, lengths.count); i += 1) sum += lengths.highs[lengths.count - 1 - i];
  return sum;
}

function meanLength(lengths, fallback) {
  return lengths.count ? lengths.total / lengths.count : fallback;
}

function countSetting(value) {
  const n = Number(value);
  return Number.isFinite(n) ? n : 1;
}

function vmGenerationCountCandidatesV1415(pool, maxCount, minCount, target, studio) {
  return countCandidates(runToEnd(setLengthSteps(pool, studio)), maxCount, minCount, target);
}

function countCandidates(lengths, maxCount, minCount, target) {
  const cap = Math.min(Math.max(1, countSetting(maxCount)), lengths.count);
  const floor = Math.max(1, Math.min(cap, countSetting(minCount)));
  if (!target || !lengths.count) return [cap];
  const avg = meanLength(lengths, 300);
  const estimate = Math.max(floor, Math.min(cap, Math.ceil(target / Math.max(30, avg))));
  const { lows, highs, count } = lengths;
  const feasible = [];
  let low = 0;
  let high = 0;
  for (let k = 1; k <= cap; k += 1) {
    low += lows[k - 1];
    high += highs[count - k];
    if (k < floor || high + 60 < target || low - 60 > target) continue;
    const gap = target < low ? low - target : target > high ? target - high : 0;
    feasible.push({ k, distance: Math.abs(k - estimate), gap });
  }
  if (!feasible.length) return [estimate];
  feasible.sort((a, b) => a.distance - b.distance || a.gap - b.gap || a.k - b.k);
  const kept = feasible.slice(0, 9).map((f) => f.k);
  if (kept.length > 1) {
    if (kept.includes(cap) && target > avg * cap + 60) return [cap];
    return kept.slice(0, 3);
  }
  return kept;
}

const FIXED_ROLE_RANK = Object.freeze({ start: 0, end: 1, peak: 2, required: 3 });

function desiredFixedPosition(role, j, count, limit) {
  if (role === 'start') return 0;
  if (role === 'end') return limit - 1;
  if (role === 'peak') return roundHalfUp((limit - 1) * 0.7);
  return roundHalfUp(((j + 1) / (count + 1)) * (limit - 1));
}

function vmPlaceFixedTracksV1415(fixed, limit) {
  const sorted = [...(fixed || [])].sort((a, b) => (FIXED_ROLE_RANK[a.role] ?? 3) - (FIXED_ROLE_RANK[b.role] ?? 3));
  const locked = {};
  sorted.forEach((item, j) => {
    const desired = desiredFixedPosition(item.role, j, sorted.length, limit);
    let best = -1;
    for (let p = 0; p < limit; p += 1) {
      if (Object.hasOwn(locked, p)) continue;
      if (best < 0 || Math.abs(p - desired) < Math.abs(best - desired)) best = p;
    }
    if (best < 0) throw new Error('Pas assez de positions pour les titres imposés.');
    locked[best] = item.track;
  });
  return locked;
}

function stageWeight(value) {
  const n = Number(value);
  return Number.isFinite(n) && n >= 1 ? n : 1;
}

function journeyTargets(studio, total) {
  const weights = [studio?.stage1, studio?.stage2, studio?.stage3].map(stageWeight);
  const sum = weights[0] + weights[1] + weights[2];
  return weights.map((w) => (total * w) / sum);
}

function stageTolerance(largest) {
  return Math.max(60, Math.min(300, roundHalfUp(largest / 2)));
}

function journeySummary(list, studio, total) {
  const seconds = [0, 0, 0];
  const counts = [0, 0, 0];
  let largest = 0;
  (Array.isArray(list) ? list : []).forEach((t, i) => {
    const d = trackSeconds(t, i);
    largest = Math.max(largest, d);
    const stage = t?.setJourneyStage;
    if (stage === 1 || stage === 2 || stage === 3) {
      seconds[stage - 1] += d;
      counts[stage - 1] += 1;
    }
  });
  const goals = journeyTargets(studio, total || seconds[0] + seconds[1] + seconds[2]);
  const tolerance = stageTolerance(largest);
  const error = seconds.reduce((sum, s, i) => sum + Math.abs(s - goals[i]), 0);
  const valid = counts.every((c) => c > 0) && seconds.every((s, i) => Math.abs(s - goals[i]) <= tolerance);
  return { seconds, counts, goals, tolerance, error, valid };
}

const JOURNEY_GROUPS = Object.freeze([[1, 2], [1, 3], [2, 3], [1, 2, 3]]);

function journeyPreflight(pool, locked, limit, recipe) {
  if (!recipe?.studio?.journey) return;
  const settings = recipe.settings || {};
  const selectors = [settings.genGenre1, settings.genGenre2, settings.genGenre3].map((g) => String(g ?? ''));
  const fits = (t, i) => matchesGenGenre(t, selectors[i]);
  if (limit < 3) throw new Error('Le voyage à trois genres demande au moins trois positions. Augmente le maximum de pistes.');
  const first = locked?.[0];
  if (first && !fits(first, 0)) {
    throw new Error(`Le titre imposé au départ doit appartenir au premier genre : ${genGenreLabel(selectors[0])}.`);
  }
  const last = locked?.[limit - 1];
  if (last && !fits(last, 2)) {
    throw new Error(`Le titre imposé au final doit appartenir au troisième genre : ${genGenreLabel(selectors[2])}.`);
  }
  const lockedTracks = Object.values(locked || {}).filter((t) => t && [0, 1, 2].some((i) => fits(t, i)));
  const candidates = distinctTracks([...distinctTracks(pool), ...lockedTracks]);
  const matches = candidates.map((t) => [0, 1, 2].map((i) => fits(t, i)));
  for (let i = 0; i < 3; i += 1) {
    if (!matches.some((m) => m[i])) {
      throw new Error(`Étape ${i + 1} « ${genGenreLabel(selectors[i])} » : aucun titre utilisable. Ajoute des titres de ce genre.`);
    }
  }
  if (candidates.length < limit) {
    throw new Error(`Le voyage ne dispose que de ${candidates.length} titres distincts dans ses trois genres pour ${limit} positions. Ajoute des titres ou réduis le set.`);
  }
  for (const group of JOURNEY_GROUPS) {
    const count = matches.filter((m) => group.some((stage) => m[stage - 1])).length;
    if (count < group.length) {
      throw new Error(`Les étapes ${group.join(' et ')} partagent trop peu de titres distincts. Ajoute des titres ou change les genres.`);
    }
  }
}
