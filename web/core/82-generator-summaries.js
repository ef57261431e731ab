// The read-only texts of the generator page that follow every setting: the
// summary, the DJ marks' coverage, the eight narrative moments, the tempo and
// pool audit, the length line and the stage-by-stage diagnostic. All of them
// read the one evaluation of the current paint.

const DIAGNOSTIC_DEFAULT_LIMIT = 40;

// ---- pure parts ------------------------------------------------------------

function formNumber(id) {
  return Number(genControlText(id)) || 0;
}

function selectionText(evaluation, none) {
  return evaluation.selection.length ? evaluation.selection.join(' → ') : none;
}

function studioSummaryText(evaluation) {
  const c = normalizeStudio(S.studio);
  const duration = formNumber('genDuration');
  const items = [
    studioLabel('context', c.context), duration > 0 ? `${duration} min` : 'durée libre', selectionText(evaluation, 'Tous genres'),
    `${c.bpmStart || 'Auto'} → ${c.bpmEnd || 'Auto'} BPM`, studioLabel('source', c.source),
    `bornes ${genControlText('genBpmMin')}–${genControlText('genBpmMax')} BPM`,
  ];
  if (strictConstruction(c)) items.push('harmonie stricte');
  items.push(studioLabel('direction', c.direction));
  if (c.journey) items.push(`voyage ${c.stage1}/${c.stage2}/${c.stage3}`);
  if (c.b2b) items.push(`B2B · ${c.rotation} titre(s)`);
  if (c.mood !== 'any') items.push(studioLabel('mood', c.mood));
  if (c.vocals !== 'any') items.push(studioLabel('vocals', c.vocals));
  if (c.hitRatio >= 0) items.push(`${c.hitRatio} % connus souhaités`);
  if (c.decade !== 'all') items.push(studioLabel('decade', c.decade));
  if (c.artist.trim()) items.push(`artiste : ${c.artist.trim()}`);
  if (c.favorites) items.push('favoris');
  if (c.chronology) items.push('chronologie');
  if (S.avoidRepeats) items.push('moins de répétitions');
  const anchors = normalizeAnchors(S.anchors);
  const imposed = c.required.length + [anchors.start, anchors.peak, anchors.end].filter(Boolean).length;
  if (imposed) items.push(`${imposed} choix imposé(s)`);
  items.push(`max. ${genControlText('genCount')} pistes`);
  if (c.maxTrackMinutes > 0) items.push(`fichiers ≤ ${c.maxTrackMinutes} min`);
  if (c.playMinutes > 0) items.push(`${c.playMinutes} min prévues au plus par titre`);
  items.push(c.journey ? `énergies ${c.energy1} → ${c.energy2} → ${c.energy3}`
    : `énergie ${genControlText('genEnergyStart')} → ${genControlText('genEnergyEnd')}`);
  return items.join(' · ');
}

const COVERAGE_SLICE = 512;

// The DJ marks filled in over the evaluation's pool, and its unknown keys.
function* coverageCountSteps(evaluation) {
  const pool = evaluation.eligible;
  const counts = { mood: 0, vocals: 0, familiarity: 0, unknownKeys: 0 };
  for (let i = 0; i < pool.length; i++) {
    if (i % COVERAGE_SLICE === COVERAGE_SLICE - 1) yield;
    const t = pool[i];
    if (t && t.djMood) counts.mood += 1;
    if (t && t.djVocals) counts.vocals += 1;
    if (t && t.djFamiliarity) counts.familiarity += 1;
    if (!knownKey(t)) counts.unknownKeys += 1;
  }
  return counts;
}

function coverageText(evaluation) {
  const pool = evaluation.eligible;
  const c = normalizeStudio(S.studio);
  const counts = vmEvaluationMemo(evaluation, coverageCountSteps);
  let text = `${pool.length} pistes éligibles · repères renseignés : ambiance ${counts.mood}, voix ${counts.vocals}, popularité ${counts.familiarity}. `;
  if (c.mode !== 'advanced') text += 'Les réglages avancés restent actifs ; ouvre « Tous les réglages » pour les modifier. ';
  text += 'Les préférences sont pondérées ; les filtres de source, époque et BPM limitent la sélection.';
  if (strictConstruction(c)) {
    text += ` ${counts.unknownKeys} tonalité(s) inconnue(s), exclue(s) de la construction stricte. Le nombre éligible ne garantit pas une chaîne complète.`;
  }
  return text;
}

function journeySteps(studio, startEnergy, endEnergy) {
  const start = formEnergy(startEnergy, 45);
  const end = formEnergy(endEnergy, 82);
  return VM_PHASES.map((phase) => {
    const middle = (phase.from + phase.to) / 2;
    const base = start + (end - start) * middle;
    const target = roundHalfUp(vmClamp(base + vmNarrativeOffset(studio, middle), 1, 100));
    const roles = (VEXMORA_AUDIO_V22.phaseRoles[phase.id] || []).map((r) => VEXMORA_AUDIO_V22.roleLabels[r]);
    return { label: phase.label, target, roles };
  });
}

function* longFileSteps(tracks, cap) {
  let n = 0;
  for (let i = 0; i < tracks.length; i++) {
    if (i % COVERAGE_SLICE === COVERAGE_SLICE - 1) yield;
    const t = tracks[i];
    const seconds = positiveSeconds(t?.audioDuration) || positiveSeconds(t?.duration);
    if (seconds > cap * 60) n += 1;
  }
  return n;
}

// The library's files over the studio's longest file, for the paint's evaluation, whose studio it reads.
function longFileCountSteps() {
  return longFileSteps(S.tracks, normalizeStudio(S.studio).maxTrackMinutes);
}

function isDemoLibrary(tracks) {
  return tracks.length > 0 && tracks.every((t) => String(t?.id ?? '').startsWith('demo_') && t?.source === 'Démo');
}

// What stands between the settings and a set, from the paint's evaluation.
function preparationDiagnostic(evaluation = vmGeneratorEvaluation()) {
  const studio = evaluation.criteria.studio;
  const limit = formNumber('genCount') || DIAGNOSTIC_DEFAULT_LIMIT;
  const target = formNumber('genDuration') * 60;
  const planned = evaluation.unique.map((t) => plannedTrackSeconds(t, 1, studio)).sort((a, b) => b - a);
  const capacity = planned.slice(0, limit).reduce((sum, s) => sum + s, 0);
  const warnings = [];
  const warn = (text) => { if (text && !warnings.includes(text)) warnings.push(text); };
  if (evaluation.blocking) warn(VexMoraEligibility.blockingMessage(evaluation, globalThis.VexMoraI18n?.getLocale?.() || 'fr'));
  if (!evaluation.unique.length) warn('Aucun titre utilisable avec ces critères.');
  if (target > capacity) {
    warn(`Durée disponible au mieux : ${roundHalfUp(capacity / 60)} min pour ${roundHalfUp(target / 60)} min demandées, avant contraintes d’enchaînement.`);
  }
  const audit = evaluation.audit;
  if (audit.knownUnchecked) warn(`${audit.knownUnchecked} titre(s) connu(s) de l’index mais pas encore vérifié(s) : autorisé(s) pour préparer un set, pas pour lire/exporter sans vérification Windows.`);
  if (audit.offline) warn(`${audit.offline} fichier(s) local(aux) : dossier temporairement hors ligne, accès non confirmé.`);
  for (const id of ['briefSources', 'studio-source']) {
    const shown = byId(id)?.value;
    if (shown && shown !== studio.source) warn(`Le réglage source affiché diffère de la valeur moteur enregistrée : ${studio.source}.`);
  }
  const anchors = normalizeAnchors(S.anchors);
  const uniqueIds = new Set(evaluation.unique.map((t) => String(t.id)));
  for (const id of [anchors.start, anchors.peak, anchors.end, ...studio.required, genControlText('genSeed')]) {
    if (!id) continue;
    const t = findTrack(id);
    if (!t) warn('Un titre imposé est absent de la bibliothèque.');
    else if (!uniqueIds.has(String(t.id))) warn(`Titre imposé à vérifier : ${t.artist ?? ''} — ${t.name ?? ''} (hors sélection ou données insuffisantes).`);
  }
  const bounds = evaluation.bounds;
  const outside = (bpm) => bpm > 0 && (bpm < Number(bounds.min) || bpm > Number(bounds.max));
  if (outside(studio.bpmStart) || outside(studio.bpmEnd)) warn('Les BPM de départ ou d’arrivée sont hors des bornes.');
  const auditText = coreText('generator.diagnostic.audit', 'Valeurs moteur : source {source}, époque {decade}, durée maximale {max} min (0 = tous). '
    + 'Contrôles indépendants sur {count} titres : source {a}, époque {b}, durée {c}, source inconnue {d}, année absente {e}, durée absente {f}, '
    + 'index connu non vérifié {g}, absents prouvés {h}, ambigus {i}, inaccessibles {j}, non associés {k}, dossier hors ligne {l}. Ces compteurs peuvent se recouper.', {
    source: studio.source, decade: studio.decade, max: studio.maxTrackMinutes, count: evaluation.candidates.length,
    a: audit.source, b: audit.epoch, c: audit.duration, d: audit.unknownSource, e: audit.unknownYear, f: audit.unknownDuration,
    g: audit.knownUnchecked, h: audit.missing, i: audit.ambiguous, j: audit.inaccessible, k: audit.unassociated, l: audit.offline,
  });
  return {
    steps: evaluation.steps, available: evaluation.unique.length, capacity, warnings, audit, auditText,
    total: evaluation.total, blocking: evaluation.blocking, bounds, eligible: evaluation.eligible.length,
  };
}

// ---- paints -----------------------------------------------------------------

function summaryNode(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text != null) writeText(node, text);
  return node;
}

function paintJourneyPreview(studio) {
  let box = byId('journeyV2Preview');
  const summary = byId('studioSummary');
  if (!box && summary) {
    box = summaryNode('div', 'journeyV2Preview');
    box.id = 'journeyV2Preview';
    summary.after(box);
  }
  if (!box) return;
  const head = summaryNode('div', 'journeyHead');
  head.append(summaryNode('strong', '', 'Parcours musical V2'), ' ', summaryNode('span', 'small', studioLabel('narrative', studio.narrative)));
  const rail = summaryNode('div', 'journeyRail');
  for (const step of journeySteps(studio, genControlText('genEnergyStart'), genControlText('genEnergyEnd'))) {
    const cell = summaryNode('div', 'journeyStep');
    if (i18n()) i18n().attr(cell, 'title', `Énergie cible indicative ${step.target}`);
    else cell.title = `Énergie cible indicative ${step.target}`;
    const bar = summaryNode('div', 'journeyBar');
    const fill = summaryNode('div', 'journeyFill');
    fill.style.height = `${step.target}%`;
    bar.appendChild(fill);
    const roles = summaryNode('span', 'small journeyRoles');
    step.roles.forEach((role, i) => roles.append(...(i ? [' / '] : []), summaryNode('span', '', role)));
    cell.append(bar, summaryNode('span', 'journeyLabel', step.label), summaryNode('strong', 'journeyTarget', String(step.target)), roles);
    rail.appendChild(cell);
  }
  const note = summaryNode('p', 'small', coreText('ui.f7d464a495e5', 'Les huit moments pilotent maintenant l’énergie ET le rôle probable des morceaux analysés. Les pistes streaming restent évaluées avec leurs métadonnées et tes repères DJ.'));
  box.replaceChildren(head, rail, note);
}

function renderStudioSummary() {
  const evaluation = vmGeneratorEvaluation();
  writeText(byId('studioSummary'), studioSummaryText(evaluation));
  writeText(byId('studioCoverage'), coverageText(evaluation));
  paintJourneyPreview(normalizeStudio(S.studio));
}

function renderPoolAudit() {
  const cap = normalizeStudio(S.studio).maxTrackMinutes;
  writeText(byId('durationAudit'), cap > 0
    ? `${vmEvaluationMemo(vmGeneratorEvaluation(), longFileCountSteps)} fichier(s) de la bibliothèque dépassent ${cap} min : exclus de la sélection automatique, toujours disponibles à l’écoute.`
    : 'Tous les fichiers sont autorisés, y compris les longs mixes.');
  if (!byId('poolAudit')) return;
  const evaluation = vmGeneratorEvaluation();
  const genre = evaluation.counts.genre;
  const tempo = evaluation.counts.tempo;
  writeText(byId('poolAuditLine'), `${genre} titres dans le genre → ${tempo} dans les BPM → ${evaluation.eligible.length} après les autres filtres · ${evaluation.unique.length} titres distincts.`);
  const demo = byId('poolDemoNotice');
  const isDemo = isDemoLibrary(S.tracks);
  demo.hidden = !isDemo;
  if (isDemo) writeText(demo, `Collection de démonstration : ${S.tracks.length} titres seulement. Importe ton XML pour générer avec ta vraie bibliothèque.`);
  const adapt = byId('adaptGenreTempo');
  adapt.hidden = genre === tempo;
  adapt.setAttribute('data-min', String(evaluation.genreBounds.min));
  adapt.setAttribute('data-max', String(evaluation.genreBounds.max));
  if (!adapt.hidden) writeText(adapt, `Utiliser les BPM de ce genre (${evaluation.genreBounds.min}–${evaluation.genreBounds.max})`);
}

function adaptTempoToGenre(button) {
  setGenControl('genBpmMin', button.getAttribute('data-min'));
  setGenControl('genBpmMax', button.getAttribute('data-max'));
  repaintGenerator('generator');
  save();
  showToast('Bornes BPM adaptées au genre. Les autres critères sont conservés.', 'good');
}

function renderPreparationDiagnostic() {
  const fold = byId('preparationDiagnostic');
  const body = byId('preparationDiagnosticBody');
  if (!fold || !body || !fold.open) return;
  const d = preparationDiagnostic(vmGeneratorEvaluation());
  const table = summaryNode('table', 'diagnosticTable');
  const head = summaryNode('tr');
  for (const title of ['Critère', 'Écartés à cette étape', 'Restants']) head.appendChild(summaryNode('th', '', title));
  table.appendChild(head);
  for (const step of d.steps) {
    const row = summaryNode('tr');
    row.append(summaryNode('td', '', step.label), summaryNode('td', '', String(step.removed)), summaryNode('td', '', String(step.remaining)));
    table.appendChild(row);
  }
  body.replaceChildren(
    summaryNode('p', '', coreText('generator.diagnostic.usable', '{n} titres utilisables sur {n2} entrées. {n3} min disponibles au maximum avec la limite de pistes actuelle.',
      { n: d.available, n2: d.total, n3: roundHalfUp(d.capacity / 60) })),
    table, summaryNode('p', 'small', d.auditText),
    ...d.warnings.map((w) => summaryNode('div', 'warnbox diagnosticWarning', w)),
    summaryNode('p', 'small', coreText('ui.38f8b3274a26', 'Ce bilan explique les exclusions successives ; il ne prouve pas qu’une chaîne harmonique complète existe. Les titres imposés sont vérifiés séparément. Pour agir : complète les données, ajuste la durée ou ouvre les réglages avancés.')),
  );
}

// ---- blocks built by the page arrangement ---------------------------------------

function poolAuditBlock() {
  const box = summaryNode('div', 'panel poolAudit');
  box.id = 'poolAudit';
  const tempo = summaryNode('div', 'row wraprow visibleTempo');
  tempo.id = 'visibleTempo';
  for (const id of ['genBpmMin', 'genBpmMax']) {
    const field = byId(id);
    if (!field) continue;
    field.max = '999';
    tempo.appendChild(field.closest('.genField') || field);
  }
  const line = summaryNode('p', 'small');
  line.id = 'poolAuditLine';
  const demo = summaryNode('p', 'notice warn');
  demo.id = 'poolDemoNotice';
  demo.hidden = true;
  const adapt = summaryNode('button', 'btn');
  adapt.id = 'adaptGenreTempo';
  adapt.type = 'button';
  adapt.hidden = true;
  adapt.setAttribute('data-vm-safe-managed', '');
  adapt.addEventListener('click', () => adaptTempoToGenre(adapt));
  const fold = summaryNode('details', 'disclosure');
  fold.appendChild(summaryNode('summary', '', 'Pourquoi certains morceaux ne sont pas retenus ?'));
  const help = summaryNode('p', 'small', coreText('ui.5987f6831ff4', 'Les autres filtres comprennent le contrôle des packs, mixes complets et extraits suspects, la durée maximale des fichiers, les sous-genres évités, les titres exclus, la source et l’époque. La durée demandée, le maximum de pistes et l’harmonie peuvent ensuite réduire le set. Les titres imposés sont traités séparément.'));
  help.id = 'poolAuditHelp';
  fold.appendChild(help);
  box.append(summaryNode('h3', '', 'Tempo du set'), tempo, line, demo, adapt, fold);
  return box;
}

function placePoolAudit() {
  const panel = document.querySelector('#generator .genrePanel');
  if (!panel || byId('poolAudit')) return;
  panel.appendChild(poolAuditBlock());
}

function placePreparationDiagnostic() {
  const brief = byId('simpleBrief');
  if (!brief || byId('preparationDiagnostic')) return;
  const fold = summaryNode('details', 'disclosure preparationDiagnostic');
  fold.id = 'preparationDiagnostic';
  fold.appendChild(summaryNode('summary', '', 'Diagnostic avant génération'));
  const body = summaryNode('div', 'preparationDiagnosticBody');
  body.id = 'preparationDiagnosticBody';
  fold.appendChild(body);
  fold.addEventListener('toggle', () => vmWithGeneratorPaint(renderPreparationDiagnostic));
  brief.appendChild(fold);
}

// The blocks the arrangement leaves to the generator page, in this order.
function arrangeGeneratorAdditions() {
  placePoolAudit();
  placeDurationSetup();
  placeSimpleBrief();
  placePreparationDiagnostic();
}

onCore('arrangement', arrangeGeneratorAdditions);
onCore('render:studio-summary', () => vmWithGeneratorPaint(renderStudioSummary));
onCore('render:pool-audit', () => vmWithGeneratorPaint(renderPoolAudit));
onCore('render:preparation-diagnostic', () => vmWithGeneratorPaint(renderPreparationDiagnostic));
