// A rule-bound reference for the set search benchmark: on the search's own
// candidate pool, length and tolerance, every ordering that keeps the pair
// rule, distinct tracks, imposed tracks, the duration, the journey stages of
// the engine's places, no energy reversal, and is no worse than the engine's
// set on energy deviation, genre order, roles and repeats. The engine's set is
// the first incumbent; a threshold search by depth-first search raises the
// weakest transition floor by floor, then branch and bound raises the mean
// under it. Each search stops at a node limit; "proven" means none met it.
const NODE_LIMIT = 20000;

export function referenceSet(core, run, engineList) {
  const { candidates, limit, c, target, tolerance, locked } = run;
  if (engineList.length !== limit) return null;
  const targets = engineList.map((t) => t.setTargetEnergy);
  const stages = engineList.map((t) => t.setJourneyStage);
  const energyOf = candidates.map((t) => core.energy(t));
  const engineStats = statsOf(core, run, engineList);
  const deviationBudget = engineStats.deviation + 1e-9;
  const seconds = (i, pos) => core.plannedTrackSeconds(candidates[i], pos, c);
  const later = candidates.map((_, i) => seconds(i, 1)).sort((a, b) => a - b);
  const low = (n) => later.slice(0, n).reduce((a, b) => a + b, 0);
  const high = (n) => later.slice(later.length - n).reduce((a, b) => a + b, 0);
  const lockedAt = new Map(Object.entries(locked).map(([k, t]) => [Number(k), candidates.length + Number(k)]));
  const all = [...candidates, ...Object.keys(locked).map((k) => locked[k])];
  // Positions a track may take: its stage of the journey, and imposed places.
  const allowed = (j, pos) => {
    if (lockedAt.has(pos)) return lockedAt.get(pos) === j;
    if (j >= candidates.length) return false;
    return !c.journey || core.matchesGenGenre(candidates[j], run.stageSelectors[stages[pos] - 1]);
  };
  const successors = new Map();
  const next = (i) => {
    let list = successors.get(i);
    if (!list) {
      list = [];
      for (let j = 0; j < all.length; j += 1) {
        if (j === i || !core.constructionPair(all[i], all[j], c)) continue;
        list.push([j, core.transition(all[i], all[j])]);
      }
      list.sort((a, b) => b[1] - a[1]);
      successors.set(i, list);
    }
    return list;
  };
  const placedAt = (j, pos) => Object.assign(Object.create(all[j]), { setTargetEnergy: targets[pos], setJourneyStage: stages[pos] });
  const energyAt = (j) => (j < candidates.length ? energyOf[j] : core.energy(all[j]));
  const secondsAt = (j, pos) => core.plannedTrackSeconds(all[j], pos, c);

  // Depth-first over orderings with every pair ≥ floor; `onLeaf` decides what to keep.
  function search(floor, onLeaf, bound) {
    let nodes = 0;
    const path = [];
    const placed = [];
    const used = new Set();
    const walk = (total, deviation, sum) => {
      if (++nodes > NODE_LIMIT) return 'limit';
      const pos = path.length;
      const left = limit - pos;
      if (target && (total + low(left) > target + tolerance || total + high(left) < target - tolerance)) return '';
      if (!left) {
        const list = placed.slice();
        if (!leafHolds(core, run, list, engineStats)) return '';
        return onLeaf(list, sum) ? 'stop' : '';
      }
      const options = pos ? next(path[pos - 1]) : all.map((_, j) => [j, 100]);
      for (const [j, pair] of options) {
        if (pos && pair < floor) break;
        if (used.has(j) || !allowed(j, pos) || (bound && bound(sum + (pos ? pair : 0), left - 1))) continue;
        const d = deviation + Math.abs(energyAt(j) - targets[pos]);
        if (d > deviationBudget) continue;
        const t = placedAt(j, pos);
        if (pos >= 2 && core.vmEnergyWhiplashPenaltyV1418(placed.slice(pos - 2), t, targets[pos], c)) continue;
        path.push(j);
        placed.push(t);
        used.add(j);
        const r = walk(total + secondsAt(j, pos), d, sum + (pos ? pair : 0));
        path.pop();
        placed.pop();
        used.delete(j);
        if (r) return r;
      }
      return '';
    };
    return walk(0, 0, 0);
  }

  const pairsOf = (list) => list.slice(1).map((t, i) => core.transition(list[i], t));
  const ownPairs = pairsOf(engineList);
  let best = leafHolds(core, run, engineList, engineStats)
    ? { list: engineList, sum: ownPairs.reduce((a, b) => a + b, 0), floor: Math.min(...ownPairs) } : null;
  let proven = true;
  // Floor by floor above the incumbent's weakest transition.
  for (let floor = best ? best.floor + 1 : 0; floor <= 100; floor += 1) {
    let found = null;
    const r = search(floor, (list, sum) => {
      found = { list, sum, floor: Math.min(...pairsOf(list)) };
      return true;
    });
    if (r === 'limit') proven = false;
    if (!found) break;
    best = found;
    floor = found.floor;
  }
  if (!best) return { proven, list: null };
  // The mean under the found floor: each leaf must beat the best sum so far.
  const r = search(best.floor, (list, sum) => {
    if (sum > best.sum) best = { list, sum, floor: best.floor };
    return false;
  }, (sum, left) => sum + left * 100 <= best.sum);
  if (r === 'limit') proven = false;
  return { proven, list: best.list };
}

function statsOf(core, run, list) {
  const versions = core.vmTrackVersionStatsV1420(list, run.c);
  const rotation = core.vmArtistRotationStatsV1417(list, run.c, run.style);
  const arc = core.vmGenreArcStatsV1419(list, run.selectors, run.c);
  const ends = core.vmEndpointRoleStatsV1421(list, run.c);
  const deviation = list.reduce((sum, t) => sum + Math.abs(core.energy(t) - t.setTargetEnergy), 0);
  return { versions: versions.immediate, rotation: rotation.immediate, reversals: arc.reversals, mismatch: arc.mismatch, ends: ends.quality,
    whiplash: core.vmEnergyArcStatsV1418(list, run.c).whiplash, deviation };
}

function leafHolds(core, run, list, engine) {
  const s = statsOf(core, run, list);
  const journey = !run.c.journey || core.journeySummary(list, run.c, run.target || run.fallbackSeconds).valid;
  return journey && !s.whiplash && s.versions <= engine.versions && s.rotation <= engine.rotation && s.reversals <= engine.reversals
    && s.mismatch <= engine.mismatch && s.ends >= engine.ends && s.deviation <= engine.deviation + 1e-9;
}
