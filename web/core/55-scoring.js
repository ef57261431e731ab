// Candidate scoring for the set search: the shortlist of tracks worth trying
// at a position (independent of the path built so far) and the score of one
// track as the next track of one path.

// Signature → number of past evenings holding the track, when the DJ asked for fewer repetitions.
function vmPlayHistory(recipe) {
  const asked = recipe ? recipe.avoidRepeats === true : S.avoidRepeats === true;
  const repeatCounts = coreService('repeatCounts');
  if (!asked || !repeatCounts) return new Map();
  const counts = repeatCounts();
  return counts instanceof Map ? counts : new Map(Object.entries(counts || {}));
}

function historyCount(history, t) {
  return Math.min(5, Number(history?.get(sig(t))) || 0);
}

function recipeSelectors(settings) {
  return [settings?.genGenre1, settings?.genGenre2, settings?.genGenre3].filter((g) => typeof g === 'string' && g);
}

function bpmRange(c, min, max) {
  const b0 = Number(c?.bpmStart) || min;
  const b1 = Number(c?.bpmEnd) || max;
  return [b0, b1];
}

// What a position aims at: energy, genre selector, phase, tempo.
function positionAim(recipe, c, progress, min, max, stage) {
  const aim = { ...recipeTarget(recipe, progress) };
  if (stage >= 0) {
    const genre = recipe?.settings?.[`genGenre${stage + 1}`];
    aim.genre = typeof genre === 'string' ? genre : '';
    aim.energy = Number(c?.[`energy${stage + 1}`]) || 0;
  }
  aim.energy = directionEnergy(c, progress, aim.energy, recipe?.settings);
  const [b0, b1] = bpmRange(c, min, max);
  aim.bpm = b0 + (b1 - b0) * progress;
  return aim;
}

function bpmGap(t, targetBpm) {
  return knownBpm(t) ? Math.abs(Number(t.bpm) - targetBpm) : 0;
}

function weightAtLeast(value, least) {
  return Math.max(least, Number(value) || 1);
}

function shortlistGroup(t) {
  return normalizeKey(t?.key) + '|' + genericGenre(t?.genre);
}

const SHORTLIST_SLICE = 128;

function vmFastPositionShortlistV14561(candidates, pos, limit, recipe, c, min, max, target, history, cap) {
  return runToEnd(positionShortlistSteps(candidates, pos, limit, recipe, c, min, max, target, history, cap));
}

// The same shortlist, yielding between groups of candidates so a big pool can
// be scored in slices.
function* positionShortlistSteps(candidates, pos, limit, recipe, c, min, max, target, history, cap) {
  const style = preset();
  const progress = limit <= 1 ? 0 : pos / (limit - 1);
  const stage = c?.journey ? journeyStage(c, progress) : -1;
  const aim = positionAim(recipe, c, progress, min, max, stage);
  const desired = target ? target / Math.max(1, limit) : 0;
  const energyW = weightAtLeast(style.energyW, 0.8);
  const bpmW = weightAtLeast(style.bpmW, 0.6);
  // Scores and positions in flat arrays: a pool of 50,000 scored per position
  // would otherwise leave a row object per candidate for the collector.
  const n = candidates.length;
  const scores = new Float64Array(n);
  const orders = new Array(n);
  for (let order = 0; order < n; order++) {
    if (order % SHORTLIST_SLICE === SHORTLIST_SLICE - 1) yield;
    const t = candidates[order];
    let score = -Math.abs(energy(t) - aim.energy) * energyW - bpmGap(t, aim.bpm) * bpmW;
    if (aim.genre && matchesGenGenre(t, aim.genre)) score += 18;
    if (subgenrePref(t.genre) === 'prefer') score += 10;
    score -= vmEndpointRolePenaltyV1421(t, pos, limit, c);
    score -= historyCount(history, t) * 10;
    if (desired > 0) score -= Math.min(70, (Math.abs(plannedTrackSeconds(t, pos, c) - desired) / 60) * 18);
    scores[order] = score;
    orders[order] = order;
  }
  // Best score first, then the pool's order; a sign, not the difference, so no number is boxed per comparison.
  const sorted = yield* sortSteps(orders, (a, b) => {
    const d = scores[b] - scores[a];
    return d > 0 ? 1 : d < 0 ? -1 : a - b;
  });
  const perGroup = Math.max(10, Math.ceil(cap / 24));
  const taken = new Uint8Array(n);
  const groups = new Map();
  const out = [];
  for (let i = 0; i < sorted.length; i++) {
    if (out.length >= cap) break;
    if (i % SHORTLIST_SLICE === SHORTLIST_SLICE - 1) yield;
    const at = sorted[i];
    const group = shortlistGroup(candidates[at]);
    const count = groups.get(group) || 0;
    if (count >= perGroup) continue;
    groups.set(group, count + 1);
    taken[at] = 1;
    out.push(candidates[at]);
  }
  for (const at of sorted) {
    if (out.length >= cap) break;
    if (!taken[at]) out.push(candidates[at]);
  }
  return out;
}

const HIT_FAMILIARITY = 'hit';

function knownTrackRatioTerm(t, out, hitRatio) {
  let known = 0;
  let hits = 0;
  for (const other of out) {
    if (!other?.djFamiliarity) continue;
    known += 1;
    if (other.djFamiliarity === HIT_FAMILIARITY) hits += 1;
  }
  const ratio = (hits + (t.djFamiliarity === HIT_FAMILIARITY ? 1 : 0)) / (known + 1);
  return -Math.abs(ratio - hitRatio / 100) * 32;
}

function knownYear(t) {
  const y = Number(t?.year);
  return Number.isFinite(y) && y > 0;
}

function audioPhaseTerm(t, prev, phase) {
  const pt = vmAudioProfile(t);
  const pp = prev ? vmAudioProfile(prev) : undefined;
  if (!pt || !pp) return 0;
  if (phase.id === 'breath' && pt.energy > pp.energy + 10) return -12;
  if (phase.id === 'rise' && pt.build < 35) return -7;
  if (phase.id === 'peak' && pt.role === 'breath') return -16;
  return 0;
}

function studioExtraScore(t, prev, out, c, pos) {
  const path = Array.isArray(out) ? out : [];
  let score = 0;
  if (c.favorites && t.favorite) score += 14;
  if (c.artist && normText(t.artist).includes(normText(c.artist))) score += 24;
  if (c.mood && c.mood !== 'any' && t.djMood) score += t.djMood === c.mood ? 22 : -10;
  if (c.vocals && c.vocals !== 'any' && t.djVocals) score += t.djVocals === c.vocals ? 22 : -10;
  if (Number(c.hitRatio) >= 0 && t.djFamiliarity) score += knownTrackRatioTerm(t, path, Number(c.hitRatio));
  if (c.chronology && prev && knownYear(t) && knownYear(prev)) score += Number(t.year) >= Number(prev.year) ? 8 : -20;
  const turn = studioTurn(c, pos);
  const favoured = turn === 1 ? c.djGenre1 : turn === 2 ? c.djGenre2 : '';
  if (favoured && favoured === genericGenre(t.genre)) score += 24;
  score += linkBonus(prev, t);
  if (c.vocalSpacing && t.djVocals === 'vocal' && path.slice(-2).some((o) => o?.djVocals === 'vocal')) score -= 24;
  if (c.genreBridge && prev && genericGenre(prev.genre) !== genericGenre(t.genre)) score += transition(prev, t) >= 78 ? 10 : -8;
  const length = Number(c._generationLimit) || 1;
  const phase = vmPhaseAt(pos / Math.max(1, length - 1));
  score += (vmRoleFit(t, phase) - 50) * 0.34;
  score += audioPhaseTerm(t, prev, phase);
  return score;
}

// The score of track t as the next track of a path, in the step context `step`
// (built by the search) of the search `run`. `pair` is transition(prev, t).
function vmCandidateScore(t, path, step, run, pair) {
  const { style, c, recipe, options } = run;
  const prev = step.prev;
  const e = energy(t);
  let score = 0;
  if (prev) score += pair * style.transitionW;
  score -= Math.abs(e - step.aim.energy) * style.energyW;
  score -= bpmGap(t, step.aim.bpm) * style.bpmW;
  if (step.aim.genre && matchesGenGenre(t, step.aim.genre)) score += style.genreBonus;
  if (subgenrePref(t.genre) === 'prefer') score += style.preferBonus;
  if (prev && keyRel(prev.key, t.key) === 'clash') score -= style.clashPenalty;
  if (prev && bpmDist(prev.bpm, t.bpm) > run.jump) score -= style.jumpPenalty;
  score -= vmEndpointRolePenaltyV1421(t, step.pos, step.limit, c);
  score -= vmTrackVersionPenaltyV1420(path.out, t, c);
  score -= vmArtistRotationPenaltyV1417(path.out, t, c, style);
  score -= vmGenreArcPenaltyV1419(path.out, t, run.selectors, step.aim.genre, c);
  score -= vmEnergyWhiplashPenaltyV1418(path.out, t, step.aim.energy, c);
  if (step.next) score += transition(t, step.next) * style.transitionW * 0.6;
  score -= historyCount(run.history, t) * 18;
  score += studioExtraScore(t, prev, path.out, c, step.pos);
  score += directionScore(t, prev, c);
  if (options.variant === 'fluid' && prev) {
    score -= Math.abs((Number(t.bpm) || 0) - (Number(prev.bpm) || 0)) * 4 + Math.abs(e - energy(prev)) * 0.8;
  } else if (options.variant === 'progressive') {
    const e0 = formEnergy(recipe.settings?.genEnergyStart, 45);
    const e1 = formEnergy(recipe.settings?.genEnergyEnd, 82);
    score -= Math.abs(e - (e0 + (e1 - e0) * step.progress)) * 1.4;
  } else if (options.variant === 'intense') {
    score += e * 0.35;
  }
  if (run.avoid.has(sig(t))) score -= Math.max(8, Number(options.avoidPenalty) || 8);
  if (run.target) {
    const expected = (run.target * (step.pos + 1)) / step.limit;
    const neededNow = (run.target - path.seconds) / Math.max(1, step.remaining + 1);
    score -= Math.min(75, (Math.abs(step.projected - expected) / 60) * 3.2);
    score -= Math.min(45, (Math.abs(step.planned - neededNow) / 60) * 5);
  }
  if (step.stage >= 0) {
    if (path.stage >= 0 && step.stage > path.stage) {
      score -= Math.min(100, (Math.abs(path.stageSeconds[path.stage] - run.goals[path.stage]) / 60) * 6);
    }
    score -= Math.min(70, (Math.max(0, step.stageSeconds[step.stage] - run.goals[step.stage]) / 60) * 3);
  }
  return score;
}
