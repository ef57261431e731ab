// The Quality Gate: one judgement of every set the engine produces (hard
// faults, duration, weakest and average transition, data completeness and the
// guards), its evidence, a rank between results and the summary texts.

const CAMELOT_KEY = /^(?:[1-9]|1[0-2])[AB]$/;

function evidenceBpm(t) {
  return knownBpm(t);
}

function evidenceKey(t) {
  return CAMELOT_KEY.test(normalizeKey(t?.key));
}

function evidenceMeasured(t) {
  return t?.audioIntensity != null && t.audioIntensity !== '' && audioMeasured(t);
}

function vmQualityEvidenceV218(list) {
  const tracks = Array.isArray(list) ? list : [];
  const missing = { bpm: 0, key: 0, energy: 0, duration: 0, genre: 0 };
  const sources = { metadata: 0, measured: 0, estimated: 0 };
  const audio = { measured: 0, unmeasured: 0 };
  let knownPairs = 0;
  tracks.forEach((t, i) => {
    const measured = evidenceMeasured(t);
    if (!evidenceBpm(t)) missing.bpm += 1;
    if (!evidenceKey(t)) missing.key += 1;
    audio[measured ? 'measured' : 'unmeasured'] += 1;
    const own = Number(t?.energy);
    if (Number.isFinite(own) && own > 0) sources.metadata += 1;
    else if (measured) sources.measured += 1;
    else {
      sources.estimated += 1;
      missing.energy += 1;
    }
    if (!(Number(t?.duration) > 0 || (measured && Number(t.audioDuration) > 0))) missing.duration += 1;
    if (!String(t?.genre ?? '').trim()) missing.genre += 1;
    if (i > 0 && evidenceBpm(t) && evidenceKey(t) && evidenceBpm(tracks[i - 1]) && evidenceKey(tracks[i - 1])) knownPairs += 1;
  });
  return {
    tracks: tracks.length, missing, energy: sources, audio, knownPairs, pairs: Math.max(0, tracks.length - 1),
    complete: tracks.length > 0 && !missing.bpm && !missing.key && !missing.genre && !missing.duration,
    availability: 'not-verified',
  };
}

function gateHardFaults(tracks, recipe, target, locked, seconds) {
  const c = recipe.studio;
  const hard = [];
  const seen = new Set();
  tracks.forEach((t, i) => {
    const key = sig(t);
    if (seen.has(key)) hard.push(`doublon de piste en position ${i + 1}`);
    seen.add(key);
    if (i > 0 && !constructionPair(tracks[i - 1], t, c)) hard.push(`transition DJ incompatible ${i} → ${i + 1}`);
  });
  for (const k of Object.keys(locked).map(Number).sort((a, b) => a - b)) {
    if (!tracks[k] || sig(tracks[k]) !== sig(locked[k])) hard.push(`titre imposé perdu en position ${k + 1}`);
  }
  const journey = c.journey ? journeySummary(tracks, c, target || seconds) : null;
  if (journey && !journey.valid) hard.push('durées du voyage musical non respectées');
  if (!tracks.length) hard.push('set vide');
  return { hard, journey };
}

function gateWarnings(g, durationOK, hasTransitions, transitionOK) {
  const warnings = [];
  if (!durationOK) warnings.push(`durée à ${roundHalfUp(g.durationDiff / 60)} min de la cible`);
  if (hasTransitions && !transitionOK) warnings.push(`transition la plus faible ${g.coherence.worst}/100`);
  if (g.versions.immediate) warnings.push(`${g.versions.immediate} variante(s) du même titre trop proche(s)`);
  if (g.rotation.immediate) warnings.push(`${g.rotation.immediate} retour(s) artiste immédiat(s)`);
  if (g.genreArc.enabled && g.genreArc.reversals > 1) warnings.push(`${g.genreArc.reversals} retours de genre`);
  if (g.energyArc.whiplash > 1) warnings.push(`${g.energyArc.whiplash} inversions d’énergie brusques`);
  return warnings;
}

function gateScore(g, target, floor, hasTransitions, hardCount) {
  const durationTerm = target ? Math.min(24, (g.durationDiff / Math.max(60, target)) * 220) : 0;
  if (!hasTransitions) return vmClamp(roundHalfUp(100 - durationTerm - 30 * hardCount), 0, 100);
  const { average, worst } = g.coherence;
  let score = 100 - durationTerm;
  score -= Math.max(0, Math.max(70, floor + 8) - average) * 0.8;
  score -= Math.max(0, Math.max(54, floor) - worst) * 1.1;
  score -= 10 * g.versions.immediate + 2 * g.versions.close;
  score -= 8 * g.rotation.immediate + 1.5 * g.rotation.close;
  score -= 5 * g.genreArc.reversals + 5 * g.energyArc.whiplash;
  score -= 30 * hardCount;
  return vmClamp(roundHalfUp(score), 0, 100);
}

function vmSetQualityGateV14562(list, recipe, target, locked) {
  const tracks = Array.isArray(list) ? list : [];
  const used = recipe || captureRecipe();
  const r = used.studio ? used : { ...used, studio: normalizeStudio({}) };
  const c = r.studio;
  const goal = Number(target) || 0;
  const seconds = estimatedSetSec(tracks);
  const floor = vmTransitionFloorV1416(c);
  const coherence = vmSetCoherenceStatsV1416(tracks);
  const g = {
    seconds, target: goal,
    durationDiff: goal ? Math.abs(seconds - goal) : 0,
    durationTolerance: goal ? Math.max(120, Math.min(720, roundHalfUp(goal * 0.06))) : 0,
    coherence, floor,
    versions: vmTrackVersionStatsV1420(tracks, c),
    rotation: vmArtistRotationStatsV1417(tracks, c, preset()),
    genreArc: vmGenreArcStatsV1419(tracks, recipeSelectors(r.settings), c),
    energyArc: vmEnergyArcStatsV1418(tracks, c),
  };
  const { hard, journey } = gateHardFaults(tracks, r, goal, locked || {}, seconds);
  const durationReview = goal ? Math.max(240, Math.min(1080, roundHalfUp(goal * 0.10))) : 0;
  const evidence = vmQualityEvidenceV218(tracks);
  const durationOK = !goal || g.durationDiff <= g.durationTolerance;
  const hasTransitions = coherence.average !== null && coherence.worst !== null;
  const transitionOK = hasTransitions && coherence.worst >= Math.max(48, floor - 4) && coherence.average >= Math.max(68, floor + 6);
  const warnings = gateWarnings(g, durationOK, hasTransitions, transitionOK);
  const score = gateScore(g, goal, floor, hasTransitions, hard.length);
  const pass = !hard.length && durationOK && transitionOK && evidence.complete && !g.versions.immediate && score >= 76;
  const reviewable = !hard.length && (!goal || g.durationDiff <= durationReview)
    && (!hasTransitions || (coherence.worst >= Math.max(44, floor - 8) && coherence.average >= 65)) && score >= 69;
  return {
    pass, reviewable, score, ...g,
    coherence: evidence.knownPairs !== evidence.pairs ? { ...coherence, average: null, worst: null } : coherence,
    evidence, journey, hard, warnings,
    label: pass ? 'VALIDÉ' : reviewable ? 'À VÉRIFIER' : 'REFUSÉ',
  };
}

function vmQualityRankV14562(g) {
  if (!g) return -99999;
  const verdict = g.pass ? 100000 : g.reviewable ? 50000 : 0;
  return verdict + g.score * 100 - g.durationDiff / 10 + (g.coherence?.worst ?? 0) * 5;
}

const QUALITY_LANGUAGES = ['fr', 'en', 'es', 'it', 'zh-CN'];
const QUALITY_TEXTS = Object.freeze([
  ['Conformité', 'Compliance', 'Conformidad', 'Conformità', '约束符合度'],
  ['VALIDÉ', 'VALIDATED', 'VALIDADO', 'VALIDATO', '已通过'],
  ['À VÉRIFIER', 'REVIEW', 'REVISAR', 'DA VERIFICARE', '待检查'],
  ['REFUSÉ', 'REJECTED', 'RECHAZADO', 'RIFIUTATO', '已拒绝'],
  ['Transitions calculées : moyenne / minimum', 'Calculated transitions: average / minimum', 'Transiciones calculadas: media / mínimo', 'Transizioni calcolate: media / minimo', '计算转场：平均 / 最低'],
  ['Métadonnées BPM + tonalité : transitions renseignées', 'BPM + key metadata: documented transitions', 'Metadatos BPM + tonalidad: transiciones documentadas', 'Metadati BPM + tonalità: transizioni documentate', 'BPM + 调性元数据：已知转场'],
  ['Énergie : métadonnée / mesure audio / estimation', 'Energy: metadata / audio measurement / estimate', 'Energía: metadatos / medida de audio / estimación', 'Energia: metadati / misura audio / stima', '能量：元数据 / 音频测量 / 估计'],
  ['Audio local analysé', 'Local audio analyzed', 'Audio local analizado', 'Audio locale analizzato', '已分析本地音频'],
  ['Fichiers et accès streaming non vérifiés', 'Files and streaming access not verified', 'Archivos y acceso streaming sin verificar', 'File e accesso streaming non verificati', '未验证文件及流媒体访问'],
  ['Données absentes : BPM / tonalité / durée / genre', 'Missing data: BPM / key / duration / genre', 'Datos ausentes: BPM / tonalidad / duración / género', 'Dati mancanti: BPM / tonalità / durata / genere', '缺失数据：BPM / 调性 / 时长 / 曲风'],
  ['Fluide : privilégie la continuité du tempo et de l’énergie.', 'Fluid: favors tempo and energy continuity.', 'Fluida: prioriza la continuidad del tempo y la energía.', 'Fluida: privilegia la continuità di tempo ed energia.', '流畅：优先保持速度与能量连贯。'],
  ['Progressive : privilégie la courbe d’énergie demandée.', 'Progressive: favors the requested energy curve.', 'Progresiva: prioriza la curva de energía solicitada.', 'Progressiva: privilegia la curva di energia richiesta.', '渐进：优先符合要求的能量曲线。'],
  ['Intense : privilégie les énergies élevées.', 'Intense: favors higher energy.', 'Intensa: prioriza energías más altas.', 'Intensa: privilegia energie più alte.', '强烈：优先选择较高能量。'],
  ['Propositions proches : les alternatives fiables sont limitées.', 'Similar proposals: reliable alternatives are limited.', 'Propuestas similares: alternativas fiables limitadas.', 'Proposte simili: alternative affidabili limitate.', '方案相似：可靠的替代曲目有限。'],
  ['Titres différents des autres propositions (minimum)', 'Different tracks versus other proposals (minimum)', 'Pistas diferentes de otras propuestas (mínimo)', 'Brani diversi dalle altre proposte (minimo)', '与其他方案相比的不同曲目（最低）'],
  ['Conformité des contraintes, pas une note de mérite musical.', 'Constraint compliance, not a musical merit rating.', 'Conformidad de restricciones, no mérito musical.', 'Conformità ai vincoli, non merito musicale.', '衡量约束符合度，并非音乐品质评分。'],
  ['Hors de la tolérance de durée, écart à la cible', 'Outside the duration tolerance, off the target by', 'Fuera de la tolerancia de duración, desviación del objetivo', 'Fuori dalla tolleranza di durata, scarto dall’obiettivo', '超出时长容差，与目标相差'],
]);

// A set off the target by more than the search tolerance is kept for review
// only, with its miss in seconds.
function vmOffTargetReview(g) {
  if (!g?.target) return g;
  const miss = roundHalfUp(g.seconds - g.target);
  if (Math.abs(miss) <= searchTolerance(g.target)) return g;
  const reviewable = g.reviewable || g.pass;
  return { ...g, pass: false, reviewable, durationMiss: miss, label: reviewable ? 'À VÉRIFIER' : 'REFUSÉ' };
}

function qualityLanguage() {
  const locale = globalThis.VexMoraI18n?.getLocale?.() || 'fr';
  const at = QUALITY_LANGUAGES.indexOf(locale);
  return at >= 0 ? at : 1;
}

function orDash(value) {
  return value == null ? '—' : value;
}

function vmQualitySummaryV218(g, profile, diversity) {
  const lang = qualityLanguage();
  const T = (i) => QUALITY_TEXTS[i][lang];
  const summary = { compliance: '', meaning: '', duration: '', transitions: '', evidence: '', profile: '', diversity: '' };
  if (!g) return summary;
  summary.compliance = `${T(0)} · Quality Gate ${g.score}/100 · ${T(g.pass ? 1 : g.reviewable ? 2 : 3)}`;
  summary.meaning = T(15);
  if (g.durationMiss) summary.duration = `${T(16)} ${g.durationMiss > 0 ? '+' : '−'}${Math.abs(g.durationMiss)} s`;
  summary.transitions = `${T(4)} ${orDash(g.coherence?.average)} / ${orDash(g.coherence?.worst)} /100`;
  const e = g.evidence;
  if (e) {
    summary.evidence = [
      `${T(5)} ${e.knownPairs}/${e.pairs}`,
      `${T(6)} ${e.energy.metadata} / ${e.energy.measured} / ${e.energy.estimated}`,
      `${T(7)} ${e.audio.measured}/${e.tracks}`,
      `${T(9)} ${e.missing.bpm} / ${e.missing.key} / ${e.missing.duration} / ${e.missing.genre}`,
      T(8),
    ].join(' · ');
  }
  summary.profile = profile === 'fluid' ? T(10) : profile === 'progressive' ? T(11) : profile === 'intense' ? T(12) : '';
  if (typeof diversity === 'number' && Number.isFinite(diversity)) {
    summary.diversity = `${T(14)} ${roundHalfUp(diversity * 100)} %` + (diversity < 0.28 ? ` · ${T(13)}` : '');
  }
  return summary;
}

function vmQualityGateTextV14562(g) {
  if (!g) return 'Quality Gate indisponible';
  const s = vmQualitySummaryV218(g);
  const parts = [s.compliance, s.meaning, s.duration, s.transitions, s.evidence];
  if (g.target) parts.push(`${roundHalfUp(g.seconds / 60)} / ${roundHalfUp(g.target / 60)} min`);
  if (g.warnings.length) parts.push(g.warnings.slice(0, 3).join(' · '));
  return parts.filter(Boolean).join(' · ');
}

if (typeof VexMoraBridge !== 'undefined') {
  VexMoraBridge.qualitySummary = (g, profile, diversity) => vmQualitySummaryV218(g, profile, diversity);
}
