// A rule-bound reference for the set search benchmark: on the search's own
// candidate pool, length and tolerance, every ordering that keeps the pair
// rule, distinct tracks, the duration, no energy reversal, and is no worse than
// the engine's set on energy deviation, genre order, roles and repeats. A
// threshold search by depth-first search finds the highest weakest transition,
// then branch and bound raises the mean under it. Floors are tried near the
// engine's weakest transition, each search stops at a node limit, and
// "proven" means none met it.
const NODE_LIMIT = 2000;
// Floors tried around the engine's weakest transition.
const FLOORS_ABOVE = 6;
const FLOORS_BELOW = 4;

export function referenceSet(core, run, engineList) {
  const { candidates, limit, c, target, tolerance } = run;
  if (c.journey || Object.keys(run.locked).length || engineList.length !== limit) return null;
  const targets = engineList.map((t) => t.setTargetEnergy);
  const energyOf = candidates.map((t) => core.energy(t));
  const deviationBudget = engineList.reduce((sum, t, i) => sum + Math.abs(core.energy(t) - targets[i]), 0) + 1e-9;
  const engineStats = statsOf(core, run, engineList);
  const seconds = (i, pos) => core.plannedTrackSeconds(candidates[i], pos, c);
  const later = candidates.map((_, i) => seconds(i, 1)).sort((a, b) => a - b);
  const low = (n) => later.slice(0, n).reduce((a, b) => a + b, 0);
  const high = (n) => later.slice(later.length - n).reduce((a, b) => a + b, 0);
  const successors = new Map();
  const next = (i) => {
    let list = successors.get(i);
    if (!list) {
      list = [];
      for (let j = 0; j < candidates.length; j += 1) {
        if (j === i || !core.constructionPair(candidates[i], candidates[j], c)) continue;
        list.push([j, core.transition(candidates[i], candidates[j])]);
      }
      list.sort((a, b) => b[1] - a[1]);
      successors.set(i, list);
    }
    return list;
  };
  const placedAt = (i, pos) => Object.assign(Object.create(candidates[i]), { setTargetEnergy: targets[pos] });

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
      const options = pos ? next(path[pos - 1]) : candidates.map((_, j) => [j, 100]);
      for (const [j, pair] of options) {
        if (pos && pair < floor) break;
        if (used.has(j) || (bound && bound(sum + (pos ? pair : 0), left - 1, pair))) continue;
        const d = deviation + Math.abs(energyOf[j] - targets[pos]);
        if (d > deviationBudget) continue;
        const t = placedAt(j, pos);
        if (pos >= 2 && core.vmEnergyWhiplashPenaltyV1418(placed.slice(pos - 2), t, targets[pos], c)) continue;
        path.push(j);
        placed.push(t);
        used.add(j);
        const r = walk(total + seconds(j, pos), d, sum + (pos ? pair : 0));
        path.pop();
        placed.pop();
        used.delete(j);
        if (r) return r;
      }
      return '';
    };
    return walk(0, 0, 0);
  }

  let best = null;
  let proven = true;
  const worst = core.vmSetCoherenceStatsV1416(engineList).worst;
  for (let floor = Math.min(100, worst + FLOORS_ABOVE); floor >= worst - FLOORS_BELOW && !best; floor -= 1) {
    const r = search(floor, (list, sum) => {
      best = { list, sum, floor };
      return true;
    });
    if (r === 'limit') proven = false;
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
  return { versions: versions.immediate, rotation: rotation.immediate, reversals: arc.reversals, mismatch: arc.mismatch, ends: ends.quality,
    whiplash: core.vmEnergyArcStatsV1418(list, run.c).whiplash };
}

function leafHolds(core, run, list, engine) {
  const s = statsOf(core, run, list);
  return !s.whiplash && s.versions <= engine.versions && s.rotation <= engine.rotation && s.reversals <= engine.reversals
    && s.mismatch <= engine.mismatch && s.ends >= engine.ends;
}
