// The set view: four figures, one row per track with its passage to the next,
// why each track is there, the energy curve and the generation report. Every
// paint is rebuilt from S; the row controls are answered by the set editing.

const PHASE_LIST_MARK = 'Parcours en blocs';
const RELATION_WORDS = Object.freeze({
  exact: 'Même tonalité',
  smooth: 'Tonalités voisines en notation Camelot',
  mode: 'Modes relatif majeur / mineur',
  clash: 'Tonalités éloignées',
  unknown: 'Tonalité manquante ou illisible',
});

function renderGenerationReport(report) {
  let text = report === undefined || report === null ? '' : String(report);
  if (S.generated.length && !text.includes(PHASE_LIST_MARK)) {
    text = [text, `${PHASE_LIST_MARK} · ${VM_PHASES.map((p) => p.label).join(' → ')}`].filter(Boolean).join('\n');
  }
  S.generationReport = text;
  writeText(byId('generationReport'), text);
  return text;
}

// Each phrase in its own element, so the text system finds it in the catalogue.
function phrase(text) {
  return `<span>${text}</span>`;
}

function shownOr(value, fallback) {
  return value === undefined || value === null || value === '' ? fallback : dataText(value);
}

function rangeText(values) {
  if (!values.length) return '—';
  return `${Math.min(...values)}–${Math.max(...values)}`;
}

function setSummary(list) {
  const bpms = list.map(positiveBpm).filter((n) => n > 0);
  const figures = [
    [list.length, 'Pistes'],
    [`${Math.round(estimatedSetSec(list) / 60)} min`, 'Durée estimée'],
    [rangeText(bpms), 'BPM'],
    [rangeText(list.map(energy)), 'Énergie'],
  ];
  return `<div class="setSummary">${figures.map(([value, caption]) => `<div class="kpi"><b>${shown(value)}</b><span>${shown(caption)}</span></div>`).join('')}</div>`;
}

function trackPhase(t, i, count) {
  const own = VM_PHASES.find((p) => p.id === t?.setPhase);
  return own || vmPhaseAt(i / Math.max(1, count - 1));
}

function audioParagraph(t, phase) {
  const profile = vmAudioProfile(t);
  if (!profile) return '';
  const origin = vmAudioV2Measured(t) ? ' · analyse V2 du fichier local' : ' · profil déduit des mesures V1';
  return `<p><strong>Audio Intelligence :</strong> ${esc(vmRoleText(t))} · énergie DJ ${Math.round(profile.energy)}/100`
    + ` · drive ${Math.round(profile.drive)}/100 · adéquation au bloc ${Math.round(vmRoleFit(t, phase))}/100${origin}.</p>`;
}

function selectionBody(t, i) {
  const list = S.generated;
  const phase = trackPhase(t, i, list.length);
  const parts = [`${phrase('Bloc :')} ${phrase(phase.label)} — ${phrase(phase.brief)}`];
  const target = Number.isFinite(t?.setTargetEnergy) ? ` / ${phrase(`cible ${t.setTargetEnergy}`)}` : '';
  parts.push(`${phrase(`énergie ${energy(t)}`)}${target}`);
  const warnings = [];
  if (i > 0) {
    const analysis = vmTransitionAnalysis(list[i - 1], t);
    parts.push(`transition ${analysis.score}/100`);
    if (analysis.reasons.length) parts.push(analysis.reasons.slice(0, 3).map(phrase).join(', '));
    warnings.push(...analysis.warnings.slice(0, 3));
  } else parts.push('ouverture du set');
  if (t?.setDJ) parts.push(dataText(t.setDJ));
  if (t?.djFamiliarity) parts.push(t.djFamiliarity === HIT_FAMILIARITY ? 'titre connu' : 'découverte');
  if (t?.setRelaxation) warnings.push(`recherche élargie ${esc(t.setRelaxation)}`);
  const risk = warnings.length
    ? `<p class="dangerTiny">${phrase('À préparer :')} ${warnings.map(phrase).join(' · ')}.</p>`
    : '<p class="small">Aucun risque majeur détecté dans les métadonnées disponibles ; valide toujours le passage à l’écoute.</p>';
  return `<p>${parts.join(' · ')}.</p>${risk}${audioParagraph(t, phase)}`;
}

function whySummary() {
  return `<summary>${shown('Pourquoi ce choix ?')}</summary>`;
}

function selectionExplanation(t, i) {
  return `<details class="selectionWhy">${whySummary()}${selectionBody(t, i)}</details>`;
}

function passageSummary(i) {
  return `<summary>${shown(`Comprendre le passage ${i + 1} → ${i + 2}`)}</summary>`;
}

function passageWarnings(a, b, relation, delta, change) {
  const lines = [];
  if (relation === 'clash' || relation === 'unknown') lines.push('À vérifier à l’écoute : harmonie non confirmée.');
  if (delta === null) lines.push('Tempo non comparable : BPM manquant.');
  else if (delta > 3) lines.push('Écart de tempo à préparer ; aucun étirement audio automatique.');
  if (Math.abs(change) > 18) lines.push('Variation importante d’intensité.');
  if (a.djVocals === 'vocal' && b.djVocals === 'vocal') lines.push('Deux titres chantés : éviter de superposer les voix.');
  return lines.map((line) => `<p class="dangerTiny">${line}</p>`).join('');
}

function transitionDetails(a, b, i) {
  if (!a || !b) return '';
  return `<details class="transitionExplanation">${passageSummary(i)}${passageBody(a, b, i)}</details>`;
}

function passageBody(a, b, i) {
  const relation = keyRel(a.key, b.key);
  const ba = positiveBpm(a);
  const bb = positiveBpm(b);
  const delta = ba && bb ? Math.abs(ba - bb) : null;
  const change = energy(b) - energy(a);
  const tempo = delta === null ? 'inconnu' : `${delta.toFixed(1)} BPM d’écart`;
  const audio = audioMeasured(a) && audioMeasured(b)
    ? 'Mesures audio présentes pour les deux titres : intensité et timbre comparés.'
    : 'Comparaison partiellement ou entièrement fondée sur les métadonnées.';
  return `<p>${RELATION_WORDS[relation]} · ${shownOr(a.key, '?')} → ${shownOr(b.key, '?')}</p>`
    + `<p>Tempo réel : ${tempo} · intensité ${change >= 0 ? '+' : ''}${change} points.</p>`
    + `<p class="small">${phrase(audio)} ${phrase('Les entrées, sorties et phrases musicales restent à écouter.')}</p>`
    + passageWarnings(a, b, relation, delta, change)
    + cueAssistance(a, b)
    + `<div class="passageListen">${listenButtons(a, 'set', i)}${listenButtons(b, 'set', i + 1)}</div>`;
}

function curveSVG(values, label) {
  const list = Array.isArray(values) ? values.map((v) => Number(v) || 0) : [];
  const step = 580 / Math.max(1, list.length - 1);
  const points = list.map((v, i) => `${Math.round((10 + i * step) * 10) / 10},${110 - v}`).join(' ');
  const caption = `${label} · 1–100`;
  return `<div class="curveCaption small">${caption}</div>`
    + `<svg class="setCurveDrawing" viewBox="0 0 600 125" width="600" height="125" role="img" aria-label="${esc(plainText(caption))}">`
    + '<path class="curveAxis" d="M10 10 L10 110 L590 110" fill="none" stroke="currentColor" stroke-width="1"/>'
    + `<polyline class="curveLine" points="${points}" fill="none" stroke="currentColor" stroke-width="3"/></svg>`;
}

// The rows are written already in the page's language (long sets paint
// without a binding per text) and painted again when the language changes.
function shown(text) {
  return esc(plainText(text));
}

// `e` is the track's energy and `sc` the score of its passage to n (null without n).
function rowMeta(t, n, e, sc) {
  const bpm = positiveBpm(t) ? rawValue(t.bpm) : '-';
  const or = (value, fallback) => (value === undefined || value === null || value === '' ? fallback : rawValue(value));
  let meta = shown(`${or(t.artist, '')} · ${or(t.genre, '-')} · ${bpm} BPM · ${or(t.key, '-')} · énergie ${e}`);
  if (n) meta += `<br>${shown(`Transition suivante : ${sc}/100 · ${keyRel(t.key, n.key)} · ΔBPM ${bpmDist(t.bpm, n.bpm).toFixed(1)}`)}`;
  return meta;
}

function rowControls(t, i, e) {
  const planned = Number.isFinite(t.setPlaySeconds) && t.setPlaySeconds > 0;
  const value = planned ? String(Math.round(t.setPlaySeconds / 6) / 10) : '';
  const own = Number(t.energy) > 0;
  return '<div class="setControls row wraprow">'
    + `<label class="small">${shown('Temps prévu · min')} <input class="input setDuration" type="number" min="0.1" step="0.1" placeholder="${shown('Auto')}" data-duration="${i}" value="${value}"></label>`
    + `<span class="small">${shown(`${clock(trackSeconds(t, i))} · ${planned ? 'défini' : 'estimé'}`)}</span>`
    + `<button type="button" class="btn" data-set-energy="${i}">${shown(`Énergie ${e} · ${own ? 'manuelle' : 'auto'}`)}</button></div>`;
}

function learnedPair(a, b) {
  const links = Array.isArray(S.suite?.links) ? S.suite.links : [];
  const from = sig(a);
  const to = sig(b);
  return links.some((l) => l && l.from === from && l.to === to);
}

function rowButton(attributes, label) {
  return `<button type="button" class="btn" ${attributes}>${shown(label)}</button>`;
}

function rowActions(t, i, n, sc, locked, last) {
  const lock = `<button type="button" class="btn setLock" data-lock="${i}" aria-pressed="${locked}">${shown(locked ? '🔒 Verrouillé' : 'Verrouiller')}</button>`;
  let more = rowButton(`data-replace="${i}"${locked ? ' disabled' : ''}`, 'Remplacer')
    + rowButton(`data-version="${i}"`, 'Version / source')
    + `<button type="button" class="btn" data-pos="${i}" data-move="-1" aria-label="${shown(`Monter la piste ${i + 1}`)}"${i === 0 ? ' disabled' : ''}>↑</button>`
    + `<button type="button" class="btn" data-pos="${i}" data-move="1" aria-label="${shown(`Descendre la piste ${i + 1}`)}"${last ? ' disabled' : ''}>↓</button>`;
  if (n) {
    more += rowButton(`data-bridge="${i}"`, 'Insérer un intermédiaire')
      + rowButton(`data-learn-transition="${i}"`, learnedPair(t, n) ? '★ Transition mémorisée' : '☆ Mémoriser la transition')
      + `<span class="badge setScore">${sc}/100</span>`;
  }
  return `<div class="setActions row wraprow">${lock}<details class="setActionFold"><summary>${shown('⋯ Modifier le morceau')}</summary>`
    + `<div class="row wraprow">${more}</div></details></div>`;
}

function rowBadge(t) {
  const info = trackSource(t);
  return badge(plainText(info.label), info.type, plainText(info.detail));
}

function setRow(t, i, list) {
  const n = list[i + 1];
  const locked = !!S.locks[i];
  const e = energy(t);
  const sc = n ? transition(t, n) : null;
  return `<div class="track${locked ? ' locked' : ''}" data-set-row="${i}" draggable="${locked ? 'false' : 'true'}">`
    + `<div class="trackNum" title="${shown('Glisser pour déplacer')}">${i + 1}</div><div class="trackBody">`
    + `<div class="trackTitle"><strong>${esc(t.name)}</strong> ${listenButtons(t, 'set', i)} ${rowBadge(t)}</div>`
    + `<div class="small trackMeta">${rowMeta(t, n, e, sc)}</div>`
    + `<details class="selectionWhy" data-set-fold="why">${whySummary()}</details>`
    + (n ? `<details class="transitionExplanation" data-set-fold="passage">${passageSummary(i)}</details>` : '')
    + rowControls(t, i, e)
    + rowActions(t, i, n, sc, locked, i === list.length - 1)
    + '</div></div>';
}

// A restored set is taken as stored: an entry that is not a track shows as an empty row.
function setMarkup(stored) {
  const list = stored.map((t) => (t && typeof t === 'object' ? t : {}));
  return setSummary(list) + list.map((t, i) => setRow(t, i, list)).join('');
}

// The two explanations of a row are written when first opened: a long set
// paints fast and the closed folds cost nothing.
function fillSetFold(fold) {
  const kind = fold.getAttribute('data-set-fold');
  const row = fold.closest('[data-set-row]');
  const i = row ? Number(row.getAttribute('data-set-row')) : -1;
  const t = S.generated[i];
  if (!kind || !t) return;
  fold.removeAttribute('data-set-fold');
  writeMarkup(fold, kind === 'why' ? whySummary() + selectionBody(t, i) : passageSummary(i) + passageBody(t, S.generated[i + 1], i));
}

function onSetFoldToggle(event) {
  const fold = event.target;
  if (fold && fold.open && fold.hasAttribute && fold.hasAttribute('data-set-fold')) fillSetFold(fold);
}

function renderSet() {
  renderEvent();
  renderGenerationReport(S.generationReport);
  const recipe = byId('loadSetRecipe');
  if (recipe) recipe.disabled = !S.lastRecipe;
  const list = byId('setList');
  const curve = byId('setCurve');
  if (!S.generated.length) {
    writeMarkup(list, '<p class="small">Aucun set généré.</p>');
    if (curve) curve.replaceChildren();
  } else {
    if (list) list.innerHTML = setMarkup(S.generated);
    writeMarkup(curve, curveSVG(S.generated.map(energy), 'Énergie estimée du set'));
  }
  runHooks('set-rendered');
}

onCore('render:set', renderSet);
// Modules outside the core cannot reach its hooks in the served page: they hear the window event.
onCore('set-rendered', () => announce('vexmora:set-rendered'));
function bindSetView() {
  byId('setList')?.addEventListener('toggle', onSetFoldToggle, true);
  window.addEventListener('vexmora:language-changed', () => { if (S.view === 'set') renderSet(); });
}

onCore('bind', bindSetView);
provideCore('renderSet', renderSet);
provideCore('renderGenerationReport', renderGenerationReport);
