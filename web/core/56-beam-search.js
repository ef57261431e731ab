// The set search: a beam search position by position, in passes of growing
// width, bounded by a time budget, that never breaks the construction rules.

const EVALUATION_SLICE = 1200;
const BIG_POOL = 800;
const IMPROVEMENT_LEAST_WORK = 20000;
const CHAINER_WIDENING = 3;
const BEAM_PASSES = Object.freeze({
  large: [{ width: 18, branches: 6, cap: 360 }, { width: 30, branches: 8, cap: 560 }, { width: 48, branches: 14, cap: 960 }],
  small: [{ width: 24, branches: 8, cap: 520 }, { width: 40, branches: 12, cap: 760 }, { width: 58, branches: 16, cap: 1100 }],
});
const SEARCH_FAILED = ' Le set précédent est conservé.';
const NO_COHERENT_CHAIN = 'aucune suite harmonique cohérente trouvée parmi les chemins explorés.';

class SearchTimeout extends Error {}

function throwIfCancelled(options) {
  if (options?.signal?.aborted) throw new Error(GENERATION_CANCELLED);
}

// The search yields every so many steps of work, where it also reads its
// deadline; a slice that runs long on a slow or busy machine yields as well,
// without reading the deadline, so the set found stays the same.
const SEARCH_SLICE_MS = 16;
let searchSliceStarted = 0;

async function searchYield(options) {
  // Not an animation frame: those stop in a background window.
  await nextTask();
  searchSliceStarted = performance.now();
  throwIfCancelled(options);
}

async function yieldIfSliceOverdue(options) {
  if (performance.now() - searchSliceStarted >= SEARCH_SLICE_MS) await searchYield(options);
}

function searchPasses(n, deep) {
  const table = n > BIG_POOL ? BEAM_PASSES.large : BEAM_PASSES.small;
  const passes = table.slice(0, deep ? 3 : 2);
  return n > BIG_POOL ? passes : passes.map((p) => ({ ...p, cap: Math.min(p.cap, n) }));
}

function searchBudget(options) {
  const base = options.preview ? 3500 : 9000;
  return Math.max(base, Number(options.searchBudgetMs) || 12000);
}

function setDjName(c, pos) {
  const turn = studioTurn(c, pos);
  if (!turn) return '';
  const name = String(c[`dj${turn}`] ?? '').trim();
  return name || `DJ ${turn}`;
}

function checkLockedTracks(locked, limit, c, min, max) {
  const positions = Object.keys(locked).map(Number).sort((a, b) => a - b);
  for (const k of positions) {
    const t = locked[k];
    if (!constructionTrack(t, c, min, max)) {
      throw new Error(`Titre imposé « ${t?.name ?? ''} » : tonalité connue et BPM dans les bornes requis pour cette construction stricte.`);
    }
    if (locked[k + 1] && !constructionPair(t, locked[k + 1], c)) {
      throw new Error(`Les titres imposés aux positions ${k + 1} et ${k + 2} ne permettent pas une transition stricte cohérente (tonalité, BPM ou genre).`);
    }
  }
}

// Running sums of the planned seconds, given sorted: the shortest and longest n.
function durationSums(values) {
  const low = [0];
  const high = [0];
  for (let i = 0; i < values.length; i += 1) {
    low.push(low[i] + values[i]);
    high.push(high[i] + values[values.length - 1 - i]);
  }
  const at = (sums, n) => sums[Math.max(0, Math.min(values.length, n))];
  return { low: (n) => at(low, n), high: (n) => at(high, n) };
}

// Each pass over a big pool has a task of its own.
async function prepareSearch(pool, locked, limit, recipe, min, max, target, fallbackSeconds, options) {
  const c = recipe.studio;
  const settings = recipe.settings || {};
  checkLockedTracks(locked, limit, c, min, max);
  const reserved = new Set(Object.values(locked).map(sig));
  const usable = await filterInSlices(pool, (t) => !reserved.has(sig(t)) && constructionTrack(t, c, min, max));
  const candidates = await runInSlices(distinctTrackSteps(usable));
  if (candidates.length + reserved.size < limit) {
    throw new Error(`Seulement ${candidates.length + reserved.size} titres distincts avec les métadonnées requises pour ${limit} positions. Complète les tonalités/BPM ou réduis le nombre de pistes.`);
  }
  const journey = !!c.journey;
  const stageSelectors = [settings.genGenre1, settings.genGenre2, settings.genGenre3].map((g) => String(g ?? ''));
  const lengths = await mapInSlices([...pool, ...Object.values(locked)], (t) => plannedTrackSeconds(t, 1, c));
  const sorted = Float64Array.from(await mapInSlices(candidates, (t) => plannedTrackSeconds(t, 1, c))).sort();
  const originals = new Map(await mapInSlices([...candidates, ...Object.values(locked)], (t) => [sig(t), t]));
  await nextTask();
  const budget = searchBudget(options);
  return {
    pool, locked, limit, recipe, c, min, max, target, fallbackSeconds, options, candidates, budget,
    work: 0,
    workLimit: Infinity,
    deadline: Date.now() + budget,
    style: preset(),
    history: vmPlayHistory(recipe),
    selectors: recipeSelectors(settings),
    stageSelectors,
    stagePools: journey ? stageSelectors.map((g) => candidates.filter((t) => matchesGenGenre(t, g))) : null,
    goals: journeyTargets(c, target || fallbackSeconds),
    stageTolerance: stageTolerance(lengths.length ? Math.max(...lengths) : 0),
    tolerance: searchTolerance(target),
    jump: constructionJump(c),
    avoid: options.avoid instanceof Set ? options.avoid : new Set(options.avoid || []),
    sums: durationSums(sorted),
    shortlists: new Map(),
    evaluations: 0,
    pairFloor: -Infinity,
    originals,
    rejected: String(options.rejectedSet || ''),
  };
}

function searchTolerance(target) {
  return target ? Math.max(60, Math.min(300, roundHalfUp(target * 0.03))) : 0;
}

function fallbackTolerance(run) {
  return run.target ? Math.max(run.tolerance, Math.min(600, roundHalfUp(run.target * 0.06))) : 0;
}

function emptyPath() {
  return { out: [], used: new Set(), score: 0, seconds: 0, stage: -1, stageSeconds: [0, 0, 0], worstTransition: 100, transitionSum: 0, transitionCount: 0 };
}

function pathStages(run, path, pos) {
  if (!run.c.journey) return [-1];
  const options = path.stage < 0 ? [0] : [path.stage, path.stage + 1].filter((s) => s < 3);
  const remaining = run.limit - pos - 1;
  return options.filter((s) => remaining >= 2 - s);
}

function stepContext(run, path, pos, stage) {
  const { limit, target, fallbackSeconds } = run;
  let progress = run.c.journey ? Math.min(1, path.seconds / Math.max(1, target || fallbackSeconds)) : pos / Math.max(1, limit - 1);
  if (pos === limit - 1) progress = 1;
  return {
    pos, limit, stage, progress, remaining: limit - pos - 1,
    aim: positionAim(run.recipe, run.c, progress, run.min, run.max, stage),
    prev: path.out.length ? path.out[path.out.length - 1] : null,
    next: run.locked[pos + 1] || null,
  };
}

function fitShortlistSteps(run, pos, stage, cap) {
  const from = stage >= 0 ? run.stagePools[stage] : run.candidates;
  return positionShortlistSteps(from, pos, run.limit, run.recipe, run.c, run.min, run.max, run.target, run.history, cap);
}

function fitShortlist(run, pos, stage, cap) {
  const key = `${pos}|${stage}|${cap}`;
  let list = run.shortlists.get(key);
  if (!list) {
    list = runToEnd(fitShortlistSteps(run, pos, stage, cap));
    run.shortlists.set(key, list);
  }
  return list;
}

// On the search's own slice clock, so a list begun late in a slice does not
// get a whole slice more.
function sliceSearch(run, steps) {
  return runInSlices(steps, () => searchYield(run.options), SEARCH_SLICE_MS, () => searchSliceStarted);
}

// The lists a step over a big pool reads, worked out in slices beforehand.
async function warmShortlists(run, pos, stage, cap, prev) {
  const chaining = !!prev && run.candidates.length > BIG_POOL;
  for (const size of chaining ? [cap, cap * CHAINER_WIDENING] : [cap]) {
    const key = `${pos}|${stage}|${size}`;
    if (!run.shortlists.has(key)) run.shortlists.set(key, await sliceSearch(run, fitShortlistSteps(run, pos, stage, size)));
  }
  if (!chaining) return;
  const key = `${pos}|${stage}|${cap}|${sig(prev)}`;
  if (!run.shortlists.has(key)) run.shortlists.set(key, await sliceSearch(run, chainShortlistSteps(run, pos, stage, cap, prev)));
}

// Over a big pool, a quarter of the places go to the tracks of a wider fit
// list that chain best with the previous track, so a good link is not lost
// before the search sees it.
const CHAIN_SLICE = 64;

function* chainShortlistSteps(run, pos, stage, cap, prev) {
  const chainers = Math.ceil(cap / 4);
  const head = fitShortlist(run, pos, stage, cap).slice(0, cap - chainers);
  const taken = new Set(head.map(sig));
  const wide = fitShortlist(run, pos, stage, cap * CHAINER_WIDENING);
  const rest = [];
  for (let i = 0; i < wide.length; i++) {
    if (i % CHAIN_SLICE === CHAIN_SLICE - 1) yield;
    if (!taken.has(sig(wide[i]))) rest.push({ t: wide[i], score: transition(prev, wide[i]) });
  }
  rest.sort((a, b) => b.score - a.score);
  return head.concat(rest.slice(0, chainers).map((row) => row.t));
}

function shortlistFor(run, pos, stage, cap, prev) {
  const fit = fitShortlist(run, pos, stage, cap);
  if (!prev || run.candidates.length <= BIG_POOL) return fit;
  const key = `${pos}|${stage}|${cap}|${sig(prev)}`;
  let list = run.shortlists.get(key);
  if (list) return list;
  list = runToEnd(chainShortlistSteps(run, pos, stage, cap, prev));
  run.shortlists.set(key, list);
  return list;
}

// Open while the time budget and, once a set is found, the work allowed to
// improve it last; work is counted, not timed, so a fixed library gives a
// fixed set.
function searchOpen(run) {
  return Date.now() <= run.deadline && run.work <= run.workLimit;
}

async function countEvaluation(run) {
  run.work += 1;
  if (run.work > run.workLimit) throw new SearchTimeout();
  run.evaluations += 1;
  if (run.evaluations % EVALUATION_SLICE) return yieldIfSliceOverdue(run.options);
  if (Date.now() > run.deadline) throw new SearchTimeout();
  await searchYield(run.options);
}

// Duration and stage pruning of one row; true when the row stays.
function rowFits(run, path, step, planned, stageSeconds) {
  const { target, tolerance, sums } = run;
  if (target) {
    const projected = path.seconds + planned;
    if (projected > target + tolerance || projected + sums.high(step.remaining) < target - tolerance
      || projected + sums.low(step.remaining) > target + tolerance) return false;
  }
  if (step.stage >= 0 && target) {
    const slack = run.stageTolerance + 60;
    const s = step.stage;
    if (path.stage >= 0 && s > path.stage && Math.abs(path.stageSeconds[path.stage] - run.goals[path.stage]) > slack) return false;
    if (stageSeconds[s] - run.goals[s] > slack) return false;
  }
  return true;
}

async function expandStep(run, path, step, pos, cap) {
  if (!run.locked[pos]) await warmShortlists(run, pos, step.stage, cap, step.prev);
  const rows = run.locked[pos] ? [run.locked[pos]] : shortlistFor(run, pos, step.stage, cap, step.prev);
  const kept = [];
  for (const t of rows) {
    await countEvaluation(run);
    if (path.used.has(sig(t))) continue;
    if (step.stage >= 0 && !matchesGenGenre(t, run.stageSelectors[step.stage])) continue;
    if (!constructionPair(step.prev, t, run.c) || !constructionPair(t, step.next, run.c)) continue;
    const pair = step.prev ? transition(step.prev, t) : 0;
    if (step.prev && pair < run.pairFloor) continue;
    const planned = plannedTrackSeconds(t, pos, run.c);
    const stageSeconds = [...path.stageSeconds];
    if (step.stage >= 0) stageSeconds[step.stage] += planned;
    if (!rowFits(run, path, step, planned, stageSeconds)) continue;
    step.planned = planned;
    step.projected = path.seconds + planned;
    step.stageSeconds = stageSeconds;
    kept.push({ t, planned, stageSeconds, pair, score: vmCandidateScore(t, path, step, run, pair) });
  }
  return kept.sort((a, b) => b.score - a.score);
}

// At the first position the best row of each key and family comes first.
function takeRows(kept, pos, pass) {
  if (pos > 0) return kept.slice(0, pass.branches);
  const seen = new Set();
  const first = [];
  const rest = [];
  for (const row of kept) {
    const group = shortlistGroup(row.t);
    if (seen.has(group)) rest.push(row);
    else {
      seen.add(group);
      first.push(row);
    }
  }
  return first.concat(rest).slice(0, pass.width);
}

function extendPath(run, path, step, row) {
  const { t, planned, pair } = row;
  const copy = { ...t };
  delete copy.setRelaxation;
  if (!positiveSeconds(t.setPlaySeconds) && planned < trackSeconds(t, step.pos)) copy.setPlaySeconds = planned;
  copy.setTargetEnergy = roundHalfUp(step.aim.energy);
  copy.setDJ = setDjName(run.c, step.pos);
  if (step.stage >= 0) copy.setJourneyStage = step.stage + 1;
  else delete copy.setJourneyStage;
  copy.setPhase = step.aim.phase.id;
  const used = new Set(path.used);
  used.add(sig(t));
  const next = {
    out: [...path.out, copy], used, score: path.score + row.score, seconds: path.seconds + planned,
    stage: step.stage, stageSeconds: row.stageSeconds,
    worstTransition: path.worstTransition, transitionSum: path.transitionSum, transitionCount: path.transitionCount,
  };
  if (step.prev) {
    next.transitionCount += 1;
    next.transitionSum += pair;
    next.worstTransition = Math.min(next.worstTransition, pair);
  }
  return next;
}

function comparePaths(a, b) {
  const qa = vmBeamQualityV1416(a);
  const qb = vmBeamQualityV1416(b);
  return Math.floor(qb.worst / 8) - Math.floor(qa.worst / 8) || b.score - a.score || qb.average - qa.average;
}

function variedBeam(run, ordered, width) {
  const reserve = Math.floor(width * 0.6);
  const seen = new Set();
  const beam = [];
  const taken = new Set();
  for (const path of ordered) {
    if (beam.length >= reserve) break;
    const stage = Math.max(0, path.stage);
    const seconds = run.c.journey ? path.stageSeconds[stage] : path.seconds;
    const last = path.out[path.out.length - 1];
    const group = `${path.stage}|${roundHalfUp(seconds / 120)}|${normalizeKey(last?.key)}`;
    if (seen.has(group)) continue;
    seen.add(group);
    beam.push(path);
    taken.add(path);
  }
  for (const path of ordered) {
    if (beam.length >= width) break;
    if (!taken.has(path)) beam.push(path);
  }
  return beam;
}

function showSearchProgress(run, passIndex, passCount, pos, paths) {
  if (run.options.preview || typeof setActivity !== 'function') return;
  setActivity('', `Recherche rapide ${passIndex + 1} / ${passCount} · position ${pos + 1} / ${run.limit} · ${paths} chemins`,
    10 + (85 * (pos + 1)) / run.limit);
}

function nearerTarget(run, a, b) {
  if (!b) return true;
  const da = Math.abs(a.seconds - run.target);
  const db = Math.abs(b.seconds - run.target);
  return da < db || (da === db && a.score > b.score);
}

// The tracks of a set in order, to tell one set from another.
function setFingerprint(list) {
  return list.map(sig).join('\n');
}

function journeyKept(run, path) {
  return !run.c.journey || journeySummary(path.out, run.c, run.target).valid;
}

// Gaps within the search tolerance compare equal.
function finalRank(run, a, b) {
  const qa = vmBeamQualityV1416(a);
  const qb = vmBeamQualityV1416(b);
  const gap = (p) => Math.abs(p.seconds - run.target);
  return qb.worst - qa.worst || qb.average - qa.average || gap(a) - gap(b) || b.score - a.score;
}

function pickFinalist(run, complete) {
  let matches = run.target ? complete.filter((p) => Math.abs(p.seconds - run.target) <= run.tolerance) : complete;
  matches = matches.filter((p) => journeyKept(run, p));
  if (!matches.length) return null;
  const floor = vmTransitionFloorV1416(run.c);
  const strong = floor > 0 ? matches.filter((p) => p.worstTransition >= floor) : [];
  const finalists = strong.length ? strong : matches;
  return [...finalists].sort((a, b) => finalRank(run, a, b))[0];
}

// The nearest sets to the target, overall and among those keeping the stages.
function noteFallbacks(run, beam) {
  for (const path of beam) {
    if (run.rejected && setFingerprint(path.out) === run.rejected) continue;
    if (nearerTarget(run, path, run.best)) run.best = path;
    if (run.c.journey && journeyKept(run, path) && nearerTarget(run, path, run.bestJourney)) run.bestJourney = path;
  }
}

// One pass; gives the chosen path, or null with run.reason set.
async function runPass(run, pass, passIndex, passCount) {
  let beam = [emptyPath()];
  for (let pos = 0; pos < run.limit; pos += 1) {
    run.evaluations = 0;
    const expanded = [];
    for (const path of beam) {
      for (const stage of pathStages(run, path, pos)) {
        const step = stepContext(run, path, pos, stage);
        const kept = await expandStep(run, path, step, pos, pass.cap);
        for (const row of takeRows(kept, pos, pass)) expanded.push(extendPath(run, path, step, row));
      }
    }
    if (!expanded.length) {
      run.reason = `Recherche arrêtée à ${pos + 1} / ${run.limit} : aucune suite harmonique cohérente trouvée dans la sélection rapide. Vérifie tonalités, genres, écart BPM et titres imposés.`;
      return null;
    }
    beam = variedBeam(run, expanded.sort(comparePaths), pass.width);
    showSearchProgress(run, passIndex, passCount, pos, beam.length);
    await searchYield(run.options);
  }
  noteFallbacks(run, beam);
  const fresh = run.rejected ? beam.filter((p) => setFingerprint(p.out) !== run.rejected) : beam;
  return pickFinalist(run, fresh);
}

// The passes that follow the first set found, while the budget lasts, each
// improved in turn; a later set replaces the kept one only when it is better
// and no worse on any guard.
async function coreSearch(pool, locked, limit, recipe, min, max, target, fallbackSeconds, options) {
  const run = await prepareSearch(pool, locked, limit, recipe, min, max, target, fallbackSeconds, options);
  const passes = searchPasses(run.candidates.length, true);
  const required = options.qualityDepth === 'deep' ? passes.length : passes.length - 1;
  run.reason = '';
  run.best = null;
  run.bestJourney = null;
  let kept = null;
  let pass = passes[0];
  for (let i = 0; i < passes.length; i += 1) {
    if (!searchOpen(run) || (!kept && i >= required) || (kept && run.candidates.length > BIG_POOL)) break;
    try {
      const found = await runPass(run, passes[i], i, passes.length);
      if (found && !kept) {
        pass = passes[i];
        limitImprovement(run);
      }
      if (found) kept = keptState(run, kept, await polishPath(run, found, passes[i].cap));
    } catch (error) {
      if (!(error instanceof SearchTimeout)) throw error;
      if (!kept) run.reason = `Budget de calcul atteint après ${roundHalfUp(run.budget / 1000)} s.`;
      break;
    }
  }
  // Over a small pool the widest pass is cheap enough to repeat.
  if (kept) {
    const widest = run.candidates.length > BIG_POOL ? pass : passes[passes.length - 1];
    return (await thresholdImprove(run, await raiseWeakest(run, kept, widest), widest.cap)).list;
  }
  let fallback = nearestFallback(run);
  if (!fallback && run.target && Date.now() <= run.deadline) fallback = await widenedPass(run, passes[0]);
  if (fallback) return fallback.out;
  if (run.best && run.target) {
    run.reason = `Durée cible ${roundHalfUp(run.target / 60)} min : meilleur parcours cohérent trouvé rapidement ${roundHalfUp(run.best.seconds / 60)} min. Augmente le maximum de pistes, baisse la durée cible ou élargis les contraintes.`;
  }
  throw new Error((run.reason || NO_COHERENT_CHAIN) + SEARCH_FAILED);
}

// Once a set is found, improving it may take twice the work again, so a
// search costs about three times its first set.
function limitImprovement(run) {
  run.workLimit = run.work + Math.max(IMPROVEMENT_LEAST_WORK, 2 * run.work);
}

// Threshold passes: each keeps only transitions above the weakest of the kept
// set, until one finds nothing better or the budget ends.
async function raiseWeakest(run, kept, pass) {
  let best = kept;
  while (searchOpen(run)) {
    run.pairFloor = best.merit.worst + 1;
    try {
      const found = await runPass(run, pass, 0, 1);
      const next = found ? keptState(run, best, await polishPath(run, found, pass.cap)) : best;
      if (next === best) break;
      best = next;
    } catch (error) {
      if (!(error instanceof SearchTimeout)) throw error;
      break;
    }
  }
  run.pairFloor = -Infinity;
  return best;
}

// Nothing within the wider tolerance was seen: one pass pruning with it, for
// the sets the tight pruning cut before their end (a journey whose stages
// only fit one track over the target).
async function widenedPass(run, pass) {
  run.tolerance = fallbackTolerance(run);
  try {
    const found = await runPass(run, pass, 0, 1);
    return found ? polishPath(run, found, pass.cap) : nearestFallback(run);
  } catch (error) {
    if (!(error instanceof SearchTimeout)) throw error;
    return nearestFallback(run);
  }
}

// When nothing fits the tolerance: the nearest set within the wider one,
// a set keeping the journey stages before one that does not.
function nearestFallback(run) {
  if (!run.target) return null;
  const within = (p) => p && Math.abs(p.seconds - run.target) <= fallbackTolerance(run);
  if (within(run.best) && journeyKept(run, run.best)) return run.best;
  if (within(run.bestJourney)) return run.bestJourney;
  return within(run.best) ? run.best : null;
}

// Narrative phase and planned seconds by final place.
function tagPhases(list, c) {
  const n = list.length;
  return list.map((t, i) => {
    const copy = { ...t, setPhase: vmPhaseAt(i / Math.max(1, n - 1)).id };
    delete copy.setRelaxation;
    const planned = plannedTrackSeconds(t, i, c);
    if (!positiveSeconds(copy.setPlaySeconds) && planned < trackSeconds(t, i)) copy.setPlaySeconds = planned;
    return copy;
  });
}

async function searchCoherentSet(pool, locked, limit, recipe, min, max, target, fallbackSeconds, options = {}) {
  const c = recipe.studio;
  c._generationLimit = limit;
  try {
    const list = await coreSearch(pool, locked || {}, limit, recipe, min, max, target, fallbackSeconds, options);
    return tagPhases(list, c);
  } finally {
    delete c._generationLimit;
  }
}
