// The threshold search after the beam and the exchanges: a depth-first walk
// that keeps every transition above a floor, over the position shortlists (or,
// over a big pool, every track chaining above the floor), first raising the
// floor past the kept set's weakest transition, then, at the best floor,
// looking for a higher mean. The kept set's places give the aims, its energy
// deviation, genre order and wishes bound the walk, reversals and the duration
// are pruned on the way, and a complete set is judged against the kept set
// with the same checks as any other improvement (every guard, role, wish and
// the gate). Work is counted, so a fixed library gives a fixed set.

const THRESHOLD_WORK = 200000;
const THRESHOLD_WALK_WORK = 40000;
const THRESHOLD_SLICE = 2000;
// One opening track's walk stops after this many steps, so that one deep
// dead end does not hold the whole walk.
const THRESHOLD_ROOT_STEPS = 1500;

const POOL_KEY_SLICE = 512;

// The pool by key, each sorted by tempo, built once per search; tracks with
// no tempo apart.
function* poolByKeySteps(run) {
  const keys = new Map();
  const untimed = [];
  for (let i = 0; i < run.candidates.length; i++) {
    if (i % POOL_KEY_SLICE === POOL_KEY_SLICE - 1) yield;
    const t = run.candidates[i];
    const bpm = bpmNumber(t.bpm);
    if (!bpm) {
      untimed.push(t);
      continue;
    }
    const key = String(t.key ?? '');
    if (!keys.has(key)) keys.set(key, []);
    keys.get(key).push({ t, bpm });
  }
  for (const rows of keys.values()) {
    yield;
    rows.sort((a, b) => a.bpm - b.bpm);
  }
  return { keys, untimed };
}

function poolByKey(run) {
  if (!run.poolByKey) run.poolByKey = runToEnd(poolByKeySteps(run));
  return run.poolByKey;
}

function firstAtLeast(rows, bpm) {
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (rows[mid].bpm < bpm) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The tracks of one key whose ceiling with `prev` reaches `floor`: outward
// from the tempo, the double and the half tempo of `prev`, while the key and
// tempo alone could still reach it.
function reachingFloor(prev, rows, harmonic, floor, into) {
  const x = bpmNumber(prev.bpm);
  const open = (row) => transitionBound(harmonic, bpmDist(x, row.bpm), 0) >= floor;
  const take = (row) => {
    if (transitionCeiling(prev, row.t) >= floor) into.add(row.t);
  };
  for (const centre of [x, 2 * x, x / 2]) {
    const at = firstAtLeast(rows, centre);
    for (let i = at; i < rows.length && open(rows[i]); i += 1) take(rows[i]);
    for (let i = at - 1; i >= 0 && open(rows[i]); i -= 1) take(rows[i]);
  }
}

// Over a big pool the shortlists miss tracks that chain well but fit a place
// less: there the followers of `prev` are every track of the pool above the
// walks' least floor (the shortlist's tracks among them), found by key and
// tempo through the ceiling of a pair.
function poolFollowers(run, memo, prev, stage) {
  const key = `chain|${sig(prev)}`;
  let followers = memo.get(key);
  if (!followers) {
    const floor = memo.leastFloor;
    const { keys, untimed } = poolByKey(run);
    const near = new Set(untimed.filter((t) => transitionCeiling(prev, t) >= floor));
    for (const [raw, rows] of keys) {
      const harmonic = harmonicSubscore(prev.key, raw);
      if (transitionBound(harmonic, 0, 0) >= floor) reachingFloor(prev, rows, harmonic, floor, near);
    }
    followers = [...near].filter((t) => constructionPair(prev, t, run.c) && transition(prev, t) >= floor);
    run.work += keys.size + 3 * near.size;
    memo.set(key, followers);
  }
  return stage < 0 ? followers : followers.filter((t) => matchesGenGenre(t, run.stageSelectors[stage]));
}

// The tracks that may follow `prev` at `pos`, best transition first.
function thresholdRows(run, memo, state, pos, prev, cap) {
  const key = `${pos}|${prev ? sig(prev) : ''}`;
  let rows = memo.get(key);
  if (rows) return rows;
  const slot = state.list[pos];
  const stage = run.c.journey ? stageOf(slot) : -1;
  let from = shortlistFor(run, pos, stage, cap, prev);
  if (Object.hasOwn(run.locked, pos)) from = [run.locked[pos]];
  else if (prev && run.candidates.length > BIG_POOL) from = poolFollowers(run, memo, prev, stage);
  run.work += from.length;
  const next = run.locked[pos + 1] || null;
  rows = [];
  for (const t of from) {
    if (!constructionPair(prev, t, run.c) || !constructionPair(t, next, run.c)) continue;
    rows.push({ t, copy: null, key: sig(t), planned: plannedTrackSeconds(t, pos, run.c), pair: prev ? transition(prev, t) : 100,
      deviation: Number.isFinite(slot.setTargetEnergy) ? Math.abs(energy(t) - slot.setTargetEnergy) : 0,
      genre: genreOrderAt(run, t, pos, state.list.length) });
  }
  // At the first place the kept set's opening is tried first.
  if (!prev) rows.sort((a, b) => (b.key === sig(slot)) - (a.key === sig(slot)));
  else rows.sort((a, b) => b.pair - a.pair);
  memo.set(key, rows);
  return rows;
}

// The genre order as the guard counts it: the selector a track matches at a
// place, or -1, and whether it is the one the place expects.
function genreOrderAt(run, t, pos, n) {
  if (!genreArcOn(run.selectors, run.c)) return { index: -1, mismatch: 0 };
  const k = run.selectors.length;
  const expected = Math.min(k - 1, Math.floor((n <= 1 ? 0 : pos / (n - 1)) * k));
  const index = vmGenreArcIndexV1419(t, run.selectors, expected);
  return { index, mismatch: index >= 0 && index !== expected ? 1 : 0 };
}

// The counts a walk keeps as it goes, each bounded by the kept set's.
function walkCounts(run, frame, row, list, pos) {
  const c = run.c;
  const { index, mismatch } = row.genre;
  const counted = index >= 0;
  const prev = list[pos - 1];
  const vocal = (t) => t?.djVocals === 'vocal';
  return {
    last: counted ? index : frame.last,
    mismatch: frame.mismatch + (counted ? mismatch : 0),
    reversals: frame.reversals + (counted && frame.last >= 0 && index < frame.last ? 1 : 0),
    vocalRuns: frame.vocalRuns + (c.vocalSpacing && vocal(row.t) && (vocal(prev) || vocal(list[pos - 2])) ? 1 : 0),
    chronology: frame.chronology + (c.chronology && prev && knownYear(row.t) && knownYear(prev) && Number(row.t.year) < Number(prev.year) ? 1 : 0),
  };
}

function countsHold(counts, profile) {
  return counts.mismatch <= profile.mismatch && counts.reversals <= profile.reversals
    && counts.vocalRuns <= profile.vocalRuns && counts.chronology <= profile.chronology;
}

// The rows of a place for one walk: above the floor, by transition, or by
// energy deviation first when the walk looks for any set above the floor, so
// the deviation allowed lasts to the end of the set. A set with an energy
// reversal keeps the transition order: any reversal-free set above the
// guard's lower floor would beat it, so the strongest come first.
function walkRows(run, memo, state, pos, prev, cap, floor, byDeviation) {
  const rows = thresholdRows(run, memo, state, pos, prev, cap);
  if (!byDeviation || !prev) return rows;
  const key = `${pos}|${sig(prev)}|${floor}`;
  let kept = memo.get(key);
  if (!kept) {
    kept = rows.filter((row) => row.pair >= floor).sort((a, b) => a.deviation - b.deviation || b.pair - a.pair);
    memo.set(key, kept);
  }
  return kept;
}

// One walk. `floor` is the least transition allowed; `onLeaf(list, pairs,
// seconds)` returns true to stop; `bound(sum, left)` true cuts a branch.
// Gives 'done', 'stopped' or 'limit'.
async function thresholdWalk(run, memo, state, cap, floor, onLeaf, bound, byDeviation) {
  const n = state.list.length;
  const list = new Array(n);
  const pairs = new Array(n - 1);
  const used = new Set();
  const frames = [{ rows: thresholdRows(run, memo, state, 0, null, cap), at: 0, seconds: 0, deviation: 0, sum: 0, key: '', last: -1, mismatch: 0, reversals: 0, vocalRuns: 0, chronology: 0 }];
  const stopWork = Math.min(run.workLimit, run.work + THRESHOLD_WALK_WORK);
  let steps = 0;
  let rootStart = 0;
  while (frames.length) {
    if (frames.length > 1 && steps - rootStart > THRESHOLD_ROOT_STEPS) {
      frames.length = 1;
      used.clear();
    }
    const pos = frames.length - 1;
    const frame = frames[pos];
    used.delete(frame.key);
    frame.key = '';
    const row = frame.rows[frame.at];
    frame.at += 1;
    if (!row || (pos > 0 && row.pair < floor)) {
      frames.pop();
      continue;
    }
    run.work += 1;
    steps += 1;
    if (run.work > stopWork) return 'limit';
    if (steps % THRESHOLD_SLICE === 0) {
      if (Date.now() > run.deadline) return 'limit';
      await searchYield(run.options);
    } else await yieldIfSliceOverdue(run.options);
    if (!pos) rootStart = steps;
    if (used.has(row.key)) continue;
    const deviation = frame.deviation + row.deviation;
    if (deviation > state.profile.deviation + MEAN_EPSILON) continue;
    const seconds = frame.seconds + row.planned;
    const left = n - pos - 1;
    if (run.target && (seconds + run.sums.low(left) > run.target + run.tolerance || seconds + run.sums.high(left) < run.target - run.tolerance)) continue;
    if (pos >= 2 && vmEnergyWhiplashPenaltyV1418([list[pos - 2], list[pos - 1]], row.t, state.list[pos].setTargetEnergy, run.c)) continue;
    const counts = walkCounts(run, frame, row, list, pos);
    if (!countsHold(counts, state.profile)) continue;
    const sum = frame.sum + (pos ? row.pair : 0);
    if (bound && bound(sum, left)) continue;
    row.copy = row.copy || placedCopy(run, row.t, state.list[pos], pos).copy;
    list[pos] = row.copy;
    if (pos) pairs[pos - 1] = row.pair;
    if (!left) {
      if (onLeaf(list.slice(), pairs.slice(), seconds)) return 'stopped';
      continue;
    }
    used.add(row.key);
    frame.key = row.key;
    frames.push({ rows: walkRows(run, memo, state, pos + 1, row.copy, cap, floor, byDeviation), at: 0, seconds, deviation, sum, key: '', ...counts });
  }
  return 'done';
}

// A leaf replaces the kept set when it is no worse than it on any guard, wish
// or the gate and better on transitions; among such leaves the best wins.
function acceptedLeaf(run, kept, best, list, pairs, seconds) {
  const next = tryList(run, kept, list, pairs, seconds);
  if (!next || (best !== kept && !meritBetter(next.merit, best.merit))) return null;
  if (run.rejected && setFingerprint(list) === run.rejected) return null;
  return next;
}

// The floors a walk tries for `best`: above its weakest transition; for a set
// with an energy reversal, first a reversal-free set as strong, then one above
// the guard's lower floor.
function walkFloors(run, best) {
  if (!best.merit.flags) return [best.merit.worst + 1];
  const lower = Math.min(best.merit.worst, vmTransitionFloorV1416(run.c));
  return lower < best.merit.worst ? [best.merit.worst, lower] : [lower];
}

async function thresholdImprove(run, kept, cap) {
  if (kept.list.length < 2) return kept;
  if (!run.poolByKey && run.candidates.length > BIG_POOL) run.poolByKey = await sliceSearch(run, poolByKeySteps(run));
  run.workLimit = run.work + THRESHOLD_WORK;
  const memo = new Map();
  let best = kept;
  // Floors only rise from here, so rows cut below it are never needed.
  memo.leastFloor = Math.min(...walkFloors(run, best), best.merit.worst);
  // The floor rises while a walk finds a better set above it.
  let rising = true;
  while (rising && searchOpen(run)) {
    rising = false;
    for (const floor of walkFloors(run, best)) {
      let found = null;
      await thresholdWalk(run, memo, kept, cap, floor, (list, pairs, seconds) => {
        found = acceptedLeaf(run, kept, best, list, pairs, seconds);
        return !!found;
      }, null, !best.merit.flags);
      if (found) {
        best = found;
        rising = true;
        break;
      }
    }
  }
  if (!searchOpen(run)) return best;
  // At the best floor: any set with a higher mean, bounded by the best sum.
  const count = best.list.length - 1;
  await thresholdWalk(run, memo, kept, cap, best.merit.worst, (list, pairs, seconds) => {
    const next = acceptedLeaf(run, kept, best, list, pairs, seconds);
    if (next) best = next;
    return false;
  }, (sum, left) => sum + left * 100 <= best.merit.mean * count + MEAN_EPSILON, false);
  return best;
}
