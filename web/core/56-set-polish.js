// The improvement step after the beam: while the search budget lasts, one
// track exchanged from the shortlist or two places swapped, kept only when no
// rule, guard, role, curve, wish or the duration gets worse and the set gets
// better (fewer energy reversals, then the weakest transition, then the mean).

const POLISH_SLICE = 400;
const POLISHED_FIELDS = ['setTargetEnergy', 'setDJ', 'setJourneyStage', 'setPhase'];
const MEAN_EPSILON = 1e-9;
const PROFILE_WORK = 40;

function originalTrack(run, t) {
  return run.originals.get(sig(t)) || t;
}

// The track `t` at place `pos`, carrying the aims of the place it takes.
function placedCopy(run, t, slot, pos) {
  const copy = { ...t };
  delete copy.setRelaxation;
  for (const field of POLISHED_FIELDS) {
    if (slot[field] !== undefined) copy[field] = slot[field];
    else delete copy[field];
  }
  const planned = plannedTrackSeconds(t, pos, run.c);
  if (!positiveSeconds(t.setPlaySeconds) && planned < trackSeconds(t, pos)) copy.setPlaySeconds = planned;
  return { copy, planned };
}

function pairScores(list) {
  const pairs = [];
  for (let i = 1; i < list.length; i += 1) pairs.push(transition(list[i - 1], list[i]));
  return pairs;
}

function transitionMerit(pairs) {
  if (!pairs.length) return { worst: 100, mean: 100 };
  let sum = 0;
  let worst = Infinity;
  for (const p of pairs) {
    sum += p;
    worst = Math.min(worst, p);
  }
  return { worst, mean: sum / pairs.length };
}

// Wishes of the brief a track exchange could lose.
function wishCounts(run, list) {
  const c = run.c;
  const counts = { favourites: 0, artist: 0, mood: 0, vocals: 0, chronology: 0, vocalRuns: 0, history: 0, avoided: 0 };
  list.forEach((t, i) => {
    const prev = list[i - 1];
    if (c.favorites && t.favorite) counts.favourites += 1;
    if (c.artist && normText(t.artist).includes(normText(c.artist))) counts.artist += 1;
    if (c.mood && c.mood !== 'any' && t.djMood === c.mood) counts.mood += 1;
    if (c.vocals && c.vocals !== 'any' && t.djVocals === c.vocals) counts.vocals += 1;
    if (c.chronology && prev && knownYear(t) && knownYear(prev) && Number(t.year) < Number(prev.year)) counts.chronology += 1;
    if (c.vocalSpacing && t.djVocals === 'vocal' && list.slice(Math.max(0, i - 2), i).some((o) => o?.djVocals === 'vocal')) counts.vocalRuns += 1;
    counts.history += historyCount(run.history, t);
    if (run.avoid.has(sig(t))) counts.avoided += 1;
  });
  return counts;
}

function energyDeviation(list) {
  let sum = 0;
  for (const t of list) if (Number.isFinite(t.setTargetEnergy)) sum += Math.abs(energy(t) - t.setTargetEnergy);
  return sum;
}

// Everything that must not get worse, each as "lower is better".
function guardProfile(run, list, seconds) {
  const c = run.c;
  const genreArc = vmGenreArcStatsV1419(list, run.selectors, c);
  const versions = vmTrackVersionStatsV1420(list, c);
  const rotation = vmArtistRotationStatsV1417(list, c, run.style);
  const ends = vmEndpointRoleStatsV1421(list, c);
  const wishes = wishCounts(run, list);
  return {
    deviation: energyDeviation(list),
    reversals: genreArc.reversals, mismatch: genreArc.mismatch,
    versionsNear: versions.immediate, versionsClose: versions.close,
    artistsNear: rotation.immediate, artistsClose: rotation.close,
    weakEnds: ends.weak, ends: -ends.quality,
    favourites: -wishes.favourites, artist: -wishes.artist, mood: -wishes.mood, vocals: -wishes.vocals,
    chronology: wishes.chronology, vocalRuns: wishes.vocalRuns, history: wishes.history, avoided: wishes.avoided,
    gap: run.target ? Math.max(0, Math.abs(seconds - run.target) - run.tolerance) : 0,
    journey: run.c.journey && !journeySummary(list, c, run.target || run.fallbackSeconds).valid ? 1 : 0,
  };
}

function profileHolds(next, current) {
  return Object.keys(current).every((k) => next[k] <= current[k] + MEAN_EPSILON);
}

function meritBetter(a, b) {
  if (a.flags !== b.flags) return a.flags < b.flags;
  if (a.worst !== b.worst) return a.worst > b.worst;
  return a.mean > b.mean + MEAN_EPSILON;
}

function polishState(run, path) {
  const list = path.out;
  const seconds = list.reduce((sum, t, i) => sum + plannedTrackSeconds(originalTrack(run, t), i, run.c), 0);
  const pairs = pairScores(list);
  return {
    list, seconds, pairs,
    merit: { ...transitionMerit(pairs), flags: vmEnergyArcStatsV1418(list, run.c).whiplash },
    profile: guardProfile(run, list, seconds),
    gate: vmSetQualityGateV14562(list, run.recipe, run.target, run.locked, run.options),
  };
}

// The trial list if it improves on `state`, else null. Cheap checks first.
function tryList(run, state, list, pairs, seconds) {
  const merit = { ...transitionMerit(pairs), flags: state.merit.flags };
  if (state.merit.flags || merit.worst !== state.merit.worst || merit.mean !== state.merit.mean) {
    merit.flags = vmEnergyArcStatsV1418(list, run.c).whiplash;
  }
  if (!meritBetter(merit, state.merit)) return null;
  if (merit.flags < state.merit.flags && merit.worst < Math.min(state.merit.worst, vmTransitionFloorV1416(run.c))) return null;
  // The guards cost about as much as a shortlist of evaluations.
  run.work += PROFILE_WORK;
  const profile = guardProfile(run, list, seconds);
  if (!profileHolds(profile, state.profile)) return null;
  const gate = vmSetQualityGateV14562(list, run.recipe, run.target, run.locked, run.options);
  if (state.gate.pass && !gate.pass) return null;
  return { list, seconds, pairs, merit, profile, gate };
}

function pairsWith(state, list, places) {
  const pairs = [...state.pairs];
  for (const p of places) {
    if (p > 0) pairs[p - 1] = transition(list[p - 1], list[p]);
    if (p < list.length - 1) pairs[p] = transition(list[p], list[p + 1]);
  }
  return pairs;
}

function fitsNeighbours(run, list, pos) {
  return constructionPair(list[pos - 1], list[pos], run.c) && constructionPair(list[pos], list[pos + 1], run.c);
}

function stageOf(slot) {
  return Number(slot.setJourneyStage) - 1;
}

async function polishTick(run, counter) {
  counter.n += 1;
  run.work += 1;
  if (run.work > run.workLimit) return false;
  if (counter.n % POLISH_SLICE) {
    await yieldIfSliceOverdue(run.options);
    return true;
  }
  if (Date.now() > run.deadline) return false;
  await searchYield(run.options);
  return true;
}

function exchangeCandidates(run, state, pos, cap) {
  const stage = run.c.journey ? stageOf(state.list[pos]) : -1;
  const prev = state.list[pos - 1] || null;
  return shortlistFor(run, pos, stage, cap, prev);
}

async function tryExchanges(run, state, pos, cap, counter) {
  const slot = state.list[pos];
  const used = new Set(state.list.map(sig));
  const stage = run.c.journey ? stageOf(slot) : -1;
  const planned = plannedTrackSeconds(originalTrack(run, slot), pos, run.c);
  for (const t of exchangeCandidates(run, state, pos, cap)) {
    if (!(await polishTick(run, counter))) return { stop: true };
    if (used.has(sig(t))) continue;
    if (stage >= 0 && !matchesGenGenre(t, run.stageSelectors[stage])) continue;
    const list = [...state.list];
    const placed = placedCopy(run, t, slot, pos);
    list[pos] = placed.copy;
    if (!fitsNeighbours(run, list, pos)) continue;
    const next = tryList(run, state, list, pairsWith(state, list, [pos]), state.seconds - planned + placed.planned);
    if (next) return { next };
  }
  return {};
}

async function trySwaps(run, state, pos, counter) {
  const free = (i) => !Object.hasOwn(run.locked, i);
  for (let other = 0; other < state.list.length; other += 1) {
    if (other === pos || !free(other)) continue;
    if (!(await polishTick(run, counter))) return { stop: true };
    if (run.c.journey && stageOf(state.list[pos]) !== stageOf(state.list[other])) continue;
    const list = [...state.list];
    const a = placedCopy(run, originalTrack(run, state.list[other]), state.list[pos], pos);
    const b = placedCopy(run, originalTrack(run, state.list[pos]), state.list[other], other);
    list[pos] = a.copy;
    list[other] = b.copy;
    if (!fitsNeighbours(run, list, pos) || !fitsNeighbours(run, list, other)) continue;
    const seconds = list.reduce((sum, t, i) => sum + plannedTrackSeconds(originalTrack(run, t), i, run.c), 0);
    const next = tryList(run, state, list, pairsWith(state, list, [pos, other]), seconds);
    if (next) return { next };
  }
  return {};
}

// The state of `path` if it is better than `kept` under the same rules, else `kept`.
function keptState(run, kept, path) {
  const state = polishState(run, path);
  if (!kept) return state;
  return tryList(run, kept, state.list, state.pairs, state.seconds) || kept;
}

// Places touching the weakest transitions come first.
function polishOrder(run, state) {
  const weight = state.list.map((_, i) => Math.min(state.pairs[i - 1] ?? 101, state.pairs[i] ?? 101));
  return state.list.map((_, i) => i).filter((i) => !Object.hasOwn(run.locked, i)).sort((a, b) => weight[a] - weight[b] || a - b);
}

// A better path than `path` or `path` itself; stops quietly at the deadline.
async function polishPath(run, path, cap) {
  let state = polishState(run, path);
  const counter = { n: 0 };
  let improved = true;
  while (improved && searchOpen(run)) {
    improved = false;
    for (const pos of polishOrder(run, state)) {
      let result = await tryExchanges(run, state, pos, cap, counter);
      if (!result.next && !result.stop) result = await trySwaps(run, state, pos, counter);
      if (result.stop) return pathOf(run, state);
      if (result.next) {
        state = result.next;
        improved = true;
        break;
      }
    }
  }
  return pathOf(run, state);
}

function pathOf(run, state) {
  const path = emptyPath();
  path.out = state.list;
  path.used = new Set(state.list.map(sig));
  path.seconds = state.seconds;
  path.worstTransition = state.merit.worst;
  path.transitionSum = state.pairs.reduce((a, b) => a + b, 0);
  path.transitionCount = state.pairs.length;
  return path;
}
