// Targeted repair: replace one track of the weakest transition at a time,
// keeping a replacement only when the gate result improves without the
// weakest transition getting worse.

const REPAIR_ROUNDS = 3;
const REPAIR_BUDGET_MS = 3000;
const REPAIR_SHORTLIST = 360;

function vmRepairImprovesV218(before, after) {
  const worstBefore = before?.coherence?.worst;
  const worstAfter = after?.coherence?.worst;
  const worstHolds = worstBefore == null || (worstAfter != null && worstAfter >= worstBefore);
  return worstHolds && vmQualityRankV14562(after) > vmQualityRankV14562(before);
}

function weakestPair(list) {
  let at = -1;
  let worst = Infinity;
  for (let i = 1; i < list.length; i += 1) {
    const score = transition(list[i - 1], list[i]);
    if (score < worst) {
      worst = score;
      at = i - 1;
    }
  }
  return at;
}

function replacementAt(t, old, pos, c) {
  const copy = structuredClone(t);
  for (const field of ['setTargetEnergy', 'setDJ', 'setJourneyStage']) {
    if (old[field] !== undefined) copy[field] = old[field];
  }
  const planned = plannedTrackSeconds(copy, pos, c);
  if (!positiveSeconds(copy.setPlaySeconds) && planned < trackSeconds(copy, pos)) copy.setPlaySeconds = planned;
  return copy;
}

function repairCandidateFits(t, best, pos, old, c, min, max, stageSelector) {
  const key = sig(t);
  if (best.some((other, i) => i !== pos && sig(other) === key)) return false;
  if (!constructionTrack(t, c, min, max)) return false;
  if (!constructionPair(best[pos - 1], t, c) || !constructionPair(t, best[pos + 1], c)) return false;
  return !stageSelector || matchesGenGenre(t, stageSelector);
}

// The best trial replacement at one position, or null.
function repairPosition(state, pos) {
  const { pool, locked, recipe, min, max, target, options, deadline } = state;
  const c = recipe.studio;
  const old = state.best[pos];
  const stage = Number(old.setJourneyStage) - 1;
  const stageSelector = stage >= 0 ? String(recipe.settings?.[`genGenre${stage + 1}`] ?? '') : '';
  const shortlist = vmFastPositionShortlistV14561(pool, pos, state.best.length, recipe, c, min, max, target,
    vmPlayHistory(recipe), REPAIR_SHORTLIST);
  let trial = null;
  let toBeat = state.gate;
  for (const t of shortlist) {
    if (Date.now() > deadline) break;
    if (!repairCandidateFits(t, state.best, pos, old, c, min, max, stageSelector)) continue;
    const tracks = [...state.best];
    tracks[pos] = replacementAt(t, old, pos, c);
    const gate = vmSetQualityGateV14562(tracks, recipe, target, locked, options);
    if (!vmRepairImprovesV218(toBeat, gate)) continue;
    trial = { tracks, gate };
    toBeat = gate;
    if (gate.pass) break;
  }
  return trial;
}

async function vmRepairWeakPassagesV14562(list, pool, locked, recipe, min, max, target, options = {}) {
  const state = {
    pool: Array.isArray(pool) ? pool : [], locked: locked || {}, recipe, min, max, target, options,
    best: structuredClone(Array.isArray(list) ? list : []), deadline: Date.now() + REPAIR_BUDGET_MS,
  };
  state.gate = vmSetQualityGateV14562(state.best, recipe, target, state.locked, options);
  let repairs = 0;
  for (let round = 0; round < REPAIR_ROUNDS && !state.gate.pass; round += 1) {
    const at = weakestPair(state.best);
    if (at < 0) break;
    const positions = [at + 1, at].filter((p) => !Object.hasOwn(state.locked, p));
    let kept = false;
    for (const pos of positions) {
      const trial = repairPosition(state, pos);
      if (!trial) continue;
      state.best = trial.tracks;
      state.gate = trial.gate;
      repairs += 1;
      kept = true;
      break;
    }
    await searchYield(options);
    if (!kept) break;
  }
  return { tracks: state.best, gate: state.gate, repairs };
}
