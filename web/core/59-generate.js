// The generation entry: checks the request, places the imposed tracks, tries
// the track counts, searches, gates, repairs and installs the set with its
// report, or refuses and leaves the current set as it was.

const GENERATION_CANCELLED = 'Génération annulée. Le set précédent est conservé.';
const SET_CHANGED_DURING_GENERATION = 'Le set a été modifié pendant la génération : le nouveau set n’est pas installé. Relance la génération.';
const SET_BUSY_DURING_GENERATION = 'Génération en cours : le set actuel ne peut pas être modifié.';
const FIXED_ROLES = ['start', 'peak', 'end'];

// One main generation at a time; its controller lets the user cancel it.
const VM_GENERATION = { running: false, controller: null, lastError: '' };

// Every edit of the current set asks this first: none while a generation runs.
function refuseSetEditDuringGeneration() {
  if (VM_GENERATION.running) showToast(SET_BUSY_DURING_GENERATION, 'bad');
  return VM_GENERATION.running;
}

function cancelGeneration() {
  VM_GENERATION.controller?.abort();
  return VM_GENERATION.running;
}

function proposalsRunning() {
  return !!coreService('proposalsBusy')?.();
}

// What a user edit would change: the tracks in order, their planned seconds and the locks.
function currentSetFingerprint() {
  const rows = (S.generated || []).map((t) => `${sig(t)}#${t?.setPlaySeconds ?? ''}#${t?.id ?? ''}`);
  return JSON.stringify([rows, Object.keys(S.locks || {}).sort()]);
}

function validateRequest(preserve, recipe, min, max, target, count) {
  const c = recipe.studio;
  const s = recipe.settings;
  if (!Number.isFinite(min) || !Number.isFinite(max) || min < 0 || max < min || max > 999) {
    throw new Error('Vérifie les bornes BPM : minimum ≤ maximum.');
  }
  if (preserve) {
    if (!Number.isInteger(count) || count < 1 || count > 150) throw new Error('Génère d’abord un set.');
  } else if (!Number.isInteger(count) || count < 1 || count > 150) {
    throw new Error('Choisis un maximum de 1 à 150 pistes.');
  }
  if (!Number.isFinite(target) || target < 0 || target > 43200) {
    throw new Error('La durée cible doit être comprise entre 0 et 720 minutes.');
  }
  const energies = [Number(s.genEnergyStart), Number(s.genEnergyEnd)];
  if (energies.some((e) => !Number.isFinite(e) || e < 1 || e > 100)) {
    throw new Error('Les énergies doivent être comprises entre 1 et 100.');
  }
  if ([c.bpmStart, c.bpmEnd].some((b) => b && (b < min || b > max))) {
    throw new Error('Les BPM de départ et d’arrivée doivent rester dans les bornes BPM.');
  }
  if (c.journey && !(s.genGenre1 && s.genGenre2 && s.genGenre3)) {
    throw new Error('Choisis les trois genres pour activer le voyage musical.');
  }
}

function trackLabel(t) {
  return `${t?.artist ?? ''} — ${t?.name ?? ''}`;
}

function imposedTrackIds(preserve, recipe) {
  if (preserve) return Object.values(S.locks || {}).map((t) => t?.id);
  const a = recipe.anchors || {};
  return [a.start, a.peak, a.end, ...(recipe.studio.required || []), recipe.settings.genSeed];
}

function unavailableImposedMessage(preserve, recipe) {
  const refused = imposedTrackIds(preserve, recipe)
    .filter((id) => id !== undefined && id !== null && id !== '')
    .map((id) => findTrack(id))
    .filter((t) => t && !vmTrackAllowedForPreparation(t));
  if (!refused.length) return '';
  const shown = refused.slice(0, 3).map(trackLabel).join(' · ');
  const more = refused.length > 3 ? ` · +${refused.length - 3}` : '';
  return `Titre imposé local : accès non confirmé ou fichier introuvable : ${shown}${more}. Reconnecte le dossier ou retire ce titre.`;
}

function fixedTracks(recipe) {
  const anchors = recipe.anchors || {};
  const fixed = [];
  const taken = new Set();
  for (const role of FIXED_ROLES) {
    const id = anchors[role] || (role === 'start' ? recipe.settings.genSeed : '');
    if (!id) continue;
    const t = findTrack(id);
    if (!t) throw new Error(`Titre imposé absent : ${role}. Choisis-le à nouveau.`);
    if (taken.has(sig(t))) throw new Error('Le départ, le moment fort et le final doivent être distincts.');
    taken.add(sig(t));
    fixed.push({ role, track: t });
  }
  for (const id of recipe.studio.required || []) {
    const t = findTrack(id);
    if (!t) throw new Error('Un titre obligatoire est absent. Retire-le ou réimporte-le.');
    if (taken.has(sig(t))) continue;
    taken.add(sig(t));
    fixed.push({ role: 'required', track: t });
  }
  return fixed;
}

function minutes(seconds) {
  return roundHalfUp(seconds / 60);
}

// The track counts to try and what the attempts share; each pass over the
// pool has a task of its own.
async function planAttempts(preserve, recipe, pool, count, target, options) {
  const c = recipe.studio;
  if (preserve) return { counts: [count], fixed: [], average: meanLength(await runInSlices(setLengthSteps(pool, c)), 300) };
  const fixed = fixedTracks(recipe);
  if (fixed.length > count) {
    throw new Error('Il y a plus de titres imposés que de positions autorisées. Augmente le maximum de pistes.');
  }
  const lengths = await runInSlices(setLengthSteps([...pool, ...fixed.map((f) => f.track)], c));
  if (!lengths.count) throw new Error('Aucun titre éligible. Élargis les filtres de genre, BPM, source ou époque.');
  const average = meanLength(lengths, 300);
  const maxCount = Math.min(count, lengths.count);
  const minCount = Math.max(1, fixed.length, c.journey ? 3 : 1);
  if (maxCount < minCount) {
    throw new Error('Pas assez de titres distincts pour respecter les titres imposés et les étapes demandées.');
  }
  if (target) {
    const upper = longestSum(lengths, maxCount);
    if (upper + 60 < target) {
      throw new Error(`Durée cible ${minutes(target)} min impossible : au plus ${minutes(upper)} min avec ${maxCount} pistes distinctes et les durées prévues. Ajoute des titres, augmente le maximum ou réduis la cible. Le set précédent est conservé.`);
    }
  }
  await nextTask();
  let counts = countCandidates(lengths, maxCount, minCount, target);
  if (options.preview && Number.isInteger(options.exactCount)) {
    if (options.exactCount < minCount || options.exactCount > maxCount) {
      throw new Error('Le nombre de pistes du set principal ne correspond plus aux critères.');
    }
    counts = [options.exactCount];
  }
  if (c.journey && target) counts = withNeighbourCounts(counts, minCount, maxCount);
  return { counts, fixed, average };
}

// Journey stages can need one track more or less than the duration alone
// asks; those counts are tried last.
function withNeighbourCounts(counts, minCount, maxCount) {
  const extra = [Math.max(...counts) + 1, Math.min(...counts) - 1]
    .filter((k) => k >= minCount && k <= maxCount && !counts.includes(k));
  return [...counts, ...extra];
}

async function checkLockedForAttempt(locked, pool, limit, recipe, target, excluded) {
  const positions = Object.keys(locked).map(Number).sort((a, b) => a - b);
  const seen = new Set();
  for (const k of positions) {
    const t = locked[k];
    if (contentBlocked(t)) {
      throw new Error(`Le titre imposé « ${t.name} » ressemble à un pack, un mix complet ou un extrait. Vérifie-le dans la bibliothèque avant de le valider.`);
    }
    if (excluded.has(sig(t))) throw new Error(`« ${t.name} » est imposé mais exclu dans la bibliothèque. Corrige ce conflit.`);
    if (seen.has(sig(t))) throw new Error('Deux positions imposées contiennent le même titre.');
    seen.add(sig(t));
  }
  if (target) {
    const upper = longestSum(await runInSlices(setLengthSteps([...pool, ...Object.values(locked)], recipe.studio)), limit);
    if (upper + 60 < target) {
      throw new Error(`Avec ${limit} pistes, la durée maximale prévue est ${minutes(upper)} min pour ${minutes(target)} min demandées.`);
    }
  }
  journeyPreflight(pool, locked, limit, recipe);
  const selectors = recipeSelectors(recipe.settings);
  if (selectors.some((g) => VexMoraEligibility.isExact(g))) {
    for (const k of positions) {
      const t = locked[k];
      if (!selectors.some((g) => matchesGenGenre(t, g))) {
        throw new Error(`Le titre imposé ou verrouillé « ${t.name} » est hors des genres choisis. Retire cette contrainte ou ajoute son genre avant de générer.`);
      }
    }
  }
}

function progressActivity(options, title, detail, percent) {
  if (!options.preview) setActivity(title, detail, percent);
}

// One attempt at one track count: search, gate, repair, deeper search.
async function runAttempt(job, limit, locked, index) {
  const { recipe, pool, min, max, target, options, plan } = job;
  await nextTask();
  await checkLockedForAttempt(locked, pool, limit, recipe, target, job.excluded);
  const n = plan.counts.length;
  const essai = n > 1 ? `Essai ${index + 1} / ${n} · ` : '';
  progressActivity(options, 'Construction du set', `${essai}${limit} pistes · contraintes DJ strictes`, 6 + roundHalfUp((3 * index) / Math.max(1, n)));
  await nextTask();
  const fallbackSeconds = job.preserve ? estimatedSetSec(S.generated) : limit * (plan.average || 300);
  let tracks = await searchCoherentSet(pool, locked, limit, recipe, min, max, target, fallbackSeconds, options);
  let gate = vmOffTargetReview(vmSetQualityGateV14562(tracks, recipe, target, locked, options));
  let repairs = 0;
  const repair = async (list, given) => {
    const repaired = await vmRepairWeakPassagesV14562(list, pool, locked, recipe, min, max, target, given);
    return { ...repaired, gate: vmOffTargetReview(repaired.gate) };
  };
  if (!gate.pass) {
    progressActivity(options, 'Quality Gate', `Contrôle ${gate.score}/100 · réparation ciblée des passages faibles…`, 94);
    ({ tracks, gate, repairs } = await repair(tracks, options));
  }
  if (!gate.pass && !options.qualityDeep) {
    progressActivity(options, 'Quality Gate', `Seconde passe élargie · ${gate.score}/100 · recherche d’un meilleur parcours…`, 95);
    const deep = {
      ...options, qualityDeep: true, qualityDepth: 'deep', searchBudgetMs: options.comparison ? 18000 : 24000,
      avoidPenalty: Math.max(Number(options.avoidPenalty) || 0, options.comparison ? 58 : 8),
      rejectedSet: setFingerprint(tracks),
    };
    try {
      const found = await searchCoherentSet(pool, locked, limit, recipe, min, max, target, fallbackSeconds, deep);
      const repaired = await repair(found, deep);
      if (vmRepairImprovesV218(gate, repaired.gate)) ({ tracks, gate, repairs } = repaired);
    } catch (error) {
      // A cancelled generation stops; a failed deep search leaves the first result.
      throwIfCancelled(options);
    }
  }
  if (!gate.pass && !gate.reviewable) {
    throw new Error(`Quality Gate refusé : ${vmQualityGateTextV14562(gate)}. Quarnel conserve le set précédent plutôt que de proposer un set faible.`);
  }
  options._qualityGate = gate;
  options._qualityRepairs = repairs;
  return { tracks, gate, repairs, locked, index };
}

async function runAttempts(job) {
  const { plan, options } = job;
  let lastError = null;
  for (let i = 0; i < plan.counts.length; i += 1) {
    const limit = plan.counts[i];
    const locked = job.preserve ? { ...S.locks } : vmPlaceFixedTracksV1415(plan.fixed, limit);
    try {
      return await runAttempt(job, limit, locked, i);
    } catch (error) {
      throwIfCancelled(options);
      if (job.preserve) throw error;
      lastError = error;
    }
  }
  const last = lastError?.message || '';
  if (job.target && plan.counts.length > 1) {
    throw new Error(`Durée cible ${minutes(job.target)} min : aucun set cohérent trouvé avec ${plan.counts.join(', ')} pistes. ${last || 'Aucune chaîne compatible.'} Le set précédent est conservé.`);
  }
  throw lastError || new Error('Aucun set cohérent trouvé. Le set précédent est conservé.');
}

function generatorControls() {
  if (typeof document === 'undefined' || typeof document.querySelectorAll !== 'function') return [];
  const list = [...document.querySelectorAll('#generator button, #generator input, #generator select')];
  const regenerate = byId('regenerateBtn');
  if (regenerate && !list.includes(regenerate)) list.push(regenerate);
  return list;
}

function disableControls() {
  const states = generatorControls().map((el) => [el, el.disabled]);
  for (const [el] of states) el.disabled = true;
  return () => { for (const [el, was] of states) el.disabled = was; };
}

function setNameFor(recipe) {
  const selectors = recipeSelectors(recipe.settings);
  return `Quarnel · ${studioLabel('context', recipe.studio.context)} · ${selectors.length ? selectors.join(' → ') : 'Tous genres'}`;
}

function missingDataNotes(tracks, c) {
  const notes = [];
  if (c.mood !== 'any') notes.push(`${tracks.filter((t) => !t.djMood).length} ambiances inconnues`);
  if (c.vocals !== 'any') notes.push(`${tracks.filter((t) => !t.djVocals).length} voix inconnues`);
  if (c.hitRatio >= 0) {
    const known = tracks.filter((t) => t.djFamiliarity);
    const hits = known.filter((t) => t.djFamiliarity === HIT_FAMILIARITY).length;
    notes.push(`${hits} titres connus / ${known.length} renseignés (${tracks.length - known.length} inconnus), objectif ${c.hitRatio} %`);
  }
  return notes.join(' · ');
}

function journeyReport(tracks, recipe, target) {
  const c = recipe.studio;
  const summary = journeySummary(tracks, c, target);
  const stages = [1, 2, 3].map((n, i) => {
    const selector = recipe.settings[`genGenre${n}`];
    const label = VexMoraEligibility.selectorLabel(selector, S.tracks);
    const figures = `étape ${n} : ${minutes(summary.seconds[i])} min / cible ${minutes(summary.goals[i])} min (${summary.counts[i]} titre(s))`;
    return label ? `${label} · ${figures}` : figures;
  });
  return `Voyage en durée · ${stages.join(' → ')}`;
}

function fitText(fit) {
  return fit === null ? '?' : roundHalfUp(fit);
}

function generationReport(result, job) {
  const { tracks, gate, repairs, locked, index } = result;
  const { recipe, target, pool } = job;
  const c = recipe.studio;
  const seconds = estimatedSetSec(tracks);
  const coherence = vmSetCoherenceStatsV1416(tracks);
  let text = `${tracks.length} pistes · ${minutes(seconds)} min prévues · ${strictConstruction(c) ? 'harmonie stricte respectée' : 'harmonie souple'}`;
  if (c.direction !== 'free') text += ` · ${studioLabel('direction', c.direction)} · écart maximal ${constructionJump(c)} BPM`;
  if (coherence.count) text += ` · transitions ${coherence.average}/100 moy. · plancher ${coherence.worst}/100`;
  const ends = vmEndpointRoleStatsV1421(tracks, c);
  if (ends.known) text += ` · ouverture/final : ${fitText(ends.start)}/${fitText(ends.end)}/100`;
  const versions = vmTrackVersionStatsV1420(tracks, c);
  if (versions.window) text += ` · variantes titres : ${versions.close ? `${versions.close} répétition(s) proche(s)` : 'OK'}`;
  const rotation = vmArtistRotationStatsV1417(tracks, c, preset());
  if (rotation.window) text += ` · rotation artistes : ${rotation.close ? `${rotation.close} retour(s) rapproché(s)` : 'OK'}`;
  const genreArc = vmGenreArcStatsV1419(tracks, recipeSelectors(recipe.settings), c);
  if (genreArc.enabled) text += ` · progression genres : ${genreArc.reversals ? `${genreArc.reversals} retour(s) arrière` : 'fluide'}`;
  if (c.direction !== 'free') {
    const arc = vmEnergyArcStatsV1418(tracks, c);
    text += ` · courbe énergie : ${arc.whiplash ? `${arc.whiplash} inversion(s) brusque(s)` : 'fluide'}`;
  }
  // One sentence a line: the text runtime translates each line on its own.
  const lines = [text];
  if (target && Math.abs(seconds - target) > 60) {
    lines.push(`Écart à la durée cible : ${seconds > target ? '+' : '−'}${minutes(Math.abs(seconds - target))} min. Ajuste les durées prévues par morceau.`);
  }
  if (index > 0) {
    lines.push(`Nombre de pistes ajusté automatiquement à ${tracks.length} après ${index + 1} essais pour respecter la durée et les contraintes.`);
  }
  const poolIds = new Set(pool.map((t) => t.id));
  const outside = Object.values(locked).filter((t) => !poolIds.has(t.id)).length;
  if (outside) lines.push(`${outside} titre(s) imposé(s) hors filtres.`);
  lines.push(missingDataNotes(tracks, c));
  if (c.journey) lines.push(journeyReport(tracks, recipe, target));
  const measured = tracks.filter(audioMeasured).length;
  lines.push(`${measured} / ${tracks.length} titres avec mesures audio locales utilisées (intensité et timbre).`, vmQualityGateTextV14562(gate));
  if (repairs) lines.push(`${repairs} passage(s) réparé(s) automatiquement.`);
  return lines.filter(Boolean).join('\n');
}

function resetDraftForNewSet(recipe) {
  const resetSetDraft = coreService('resetSetDraft');
  if (resetSetDraft) resetSetDraft();
  else {
    S.loadedSetId = '';
    S.event = {};
    S.planB = [];
    S.played = {};
  }
  setGenControl('playlistName', setNameFor(recipe));
}

// The set and its rows are painted first; the page around them follows in
// a task of its own.
async function installSet(result, job, report) {
  const tracks = structuredClone(result.tracks);
  S.generated = tracks;
  const locks = {};
  for (const k of Object.keys(result.locked)) if (tracks[k]) locks[k] = tracks[k];
  S.locks = locks;
  if (!job.preserve) resetDraftForNewSet(job.recipe);
  S.lastRecipe = job.recipe;
  coreService('clearSetEditPanel')?.();
  const renderGenerationReport = coreService('renderGenerationReport');
  if (renderGenerationReport) renderGenerationReport(report);
  else S.generationReport = report;
  save();
  coreService('renderSet')?.();
  await nextTask();
  go('set');
  finishActivity(`Set prêt · ${tracks.length} titres`, 'good');
  showToast('Set généré. Consulte le bilan et « Pourquoi ce choix ? ».', 'good');
  return { tracks: structuredClone(tracks), recipe: job.recipe, basis: job.basis };
}

function proposalOf(result, job) {
  return {
    tracks: structuredClone(result.tracks), recipe: job.recipe,
    lockedPositions: Object.keys(result.locked).map(Number), variant: job.options.variant,
    quality: result.gate, repairs: result.repairs,
  };
}

const INSTALL_PRIME_TRIES = 3;

// Primes the paint of the page shown with the new set and leaves the install
// a task of its own. A library change landing just before that task (covers
// found, say) primes again, so the install does not work the whole library out
// in its one task.
async function primeInstallPaint() {
  const prime = coreService('primeGeneratorPaint');
  for (let tries = 0; tries < INSTALL_PRIME_TRIES; tries++) {
    if (prime) await prime();
    await nextTask();
    if (!prime || vmPrimedGeneratorEvaluation()) return;
  }
}

// Everything up to the attempts, spread over tasks; failures are thrown with
// the user's message.
async function prepareJob(preserve, options) {
  if (!preserve && !options.comparison) await coreService('prepareSimpleBriefInSlices')?.();
  const recipe = captureRecipe();
  const basis = options.preview ? '' : (await coreService('proposalsBasis')?.()) ?? '';
  const s = recipe.settings;
  const min = Number(s.genBpmMin);
  const max = Number(s.genBpmMax);
  const target = Number(s.genDuration) * 60;
  const count = preserve ? S.generated.length : Number(s.genCount);
  validateRequest(preserve, recipe, min, max, target, count);
  const pool = await eligibleGeneratorTracksInSlices();
  const excluded = new Set(S.tracks.filter((t) => t?.djExcluded).map(sig));
  const plan = await planAttempts(preserve, recipe, pool, count, target, options);
  return { preserve, options, recipe, basis, min, max, target, pool, excluded, plan };
}

// The options object also receives the accepted gate result and repair count.
async function generate(preserve = false, givenOptions = {}) {
  const options = givenOptions && typeof givenOptions === 'object' ? givenOptions : {};
  const preview = !!options.preview;
  const refusal = unavailableImposedMessage(preserve, captureRecipe());
  if (refusal) {
    if (preview) throw new Error(refusal);
    showToast(refusal, 'bad', 8000);
    return undefined;
  }
  if (!preview && proposalsRunning()) {
    showToast('La comparaison des propositions est en cours.', 'bad');
    return undefined;
  }
  if (!preview && VM_GENERATION.running) return undefined;
  if (!S.tracks.length) {
    if (preview) throw new Error('Importe une bibliothèque ou charge la démo.');
    showToast('Importe une bibliothèque ou charge la démo.', 'bad');
    return undefined;
  }
  if (preview) {
    vmLearningV3();
    const job = await prepareJob(preserve, options);
    return proposalOf(await runAttempts(job), job);
  }
  return runMainGeneration(preserve, options);
}

async function runMainGeneration(preserve, options) {
  const controller = new AbortController();
  VM_GENERATION.running = true;
  VM_GENERATION.controller = controller;
  options.signal = controller.signal;
  const before = currentSetFingerprint();
  let restore = () => {};
  try {
    // The overlay is painted before the pool is worked out.
    showActivity('Construction du set', 'Application du profil et des contraintes…', 5);
    restore = disableControls();
    await new Promise((resolve) => setTimeout(resolve, 20));
    // Learning data is cleaned once here; the search's lookups reuse it.
    vmLearningV3();
    const job = await prepareJob(preserve, options);
    const result = await runAttempts(job);
    // The report, what the page shown with the new set repaints from the
    // whole library and the install each have tasks of their own.
    await nextTask();
    const report = generationReport(result, job);
    await primeInstallPaint();
    if (currentSetFingerprint() !== before) throw new Error(SET_CHANGED_DURING_GENERATION);
    // Awaited here, so the kept evaluation and the disabled controls last until the page is painted.
    return await installSet(result, job, report);
  } catch (error) {
    const message = error?.message || String(error);
    VM_GENERATION.lastError = message;
    failActivity(message);
    showToast(message, 'bad');
    return undefined;
  } finally {
    vmDropPrimedEvaluation();
    restore();
    VM_GENERATION.running = false;
    VM_GENERATION.controller = null;
  }
}

if (typeof VexMoraBridge !== 'undefined') {
  VexMoraBridge.generate = (preserve, options) => generate(preserve, options);
  VexMoraBridge.cancelGeneration = () => cancelGeneration();
}
