// Editing the current set by hand: locks, moves by arrows or drag and drop,
// planned times, replacements and other versions, linking tracks, learned
// transitions, backup tracks and the audit. A locked position never moves, and
// S.locks[i] is always the very object at S.generated[i].

const DRAG_TYPE = 'text/x-vexmora-position';
const EDITED_REPORT_PREFIX = 'Bilan initial';
const PLAN_B_RESULT_LIMIT = 30;
const AUDIT_NOTE = ['ui.2c2d05549620', 'L’analyse porte sur les métadonnées (BPM, tonalité, énergie, genre, mesures audio quand elles existent). Le générateur protège un plancher de transition, une vraie ouverture et un vrai final, des versions d’un même titre tenues à distance, des retours d’artiste espacés, une progression de genres lisible et aucune inversion d’énergie non prévue.'];

// The chooser shown in the edit panel: what it was opened for and its options.
const SET_CHOOSER = { current: null };

function commitSetEdit() {
  const report = typeof S.generationReport === 'string' ? S.generationReport : '';
  if (report && !report.startsWith(EDITED_REPORT_PREFIX)) S.generationReport = `${EDITED_REPORT_PREFIX} (set modifié depuis) :\n${report}`;
  clearSetEditPanel();
  save();
  renderSet();
}

// Puts a track at an index, keeping the lock on the new object.
function placeSetTrack(index, t) {
  S.generated[index] = t;
  if (S.locks[index]) S.locks[index] = t;
}

function toggleLock(i) {
  if (refuseSetEditDuringGeneration() || !S.generated[i]) return;
  if (S.locks[i]) delete S.locks[i];
  else S.locks[i] = S.generated[i];
  save();
  renderSet();
}

function moveSetTrack(from, to) {
  if (refuseSetEditDuringGeneration()) return false;
  const count = S.generated.length;
  if (!Number.isInteger(from) || !Number.isInteger(to) || from === to || from < 0 || to < 0 || from >= count || to >= count) return false;
  for (let i = Math.min(from, to); i <= Math.max(from, to); i += 1) {
    if (S.locks[i]) {
      showToast('Déverrouille les positions traversées avant de déplacer ce titre.', 'bad');
      return false;
    }
  }
  const [moved] = S.generated.splice(from, 1);
  S.generated.splice(to, 0, moved);
  commitSetEdit();
  return true;
}

function plannedTimeRefusal(t, v) {
  if (v === '') return '';
  const n = Number(v);
  const length = positiveSeconds(t.duration);
  if (!Number.isFinite(n) || n < 0.1 || (length && n * 60 > length)) {
    return `Durée positive, au maximum ${length ? clock(length) : 'la durée du morceau'}.`;
  }
  return '';
}

function setPlannedTime(i, text) {
  if (refuseSetEditDuringGeneration()) return renderSet();
  const t = S.generated[i];
  if (!t) return undefined;
  const v = String(text ?? '').trim();
  const refusal = plannedTimeRefusal(t, v);
  if (refusal) {
    showToast(refusal, 'bad');
    return renderSet();
  }
  const copy = { ...t };
  if (v) copy.setPlaySeconds = Math.round(Number(v) * 60);
  else delete copy.setPlaySeconds;
  placeSetTrack(i, copy);
  commitSetEdit();
  return undefined;
}

function fieldNumber(id, fallback) {
  const text = String(byId(id)?.value ?? '').trim();
  const n = Number(text);
  return text && Number.isFinite(n) ? n : fallback;
}

function replacementOptions(index) {
  const current = S.generated[index];
  if (!current) return [];
  const prev = S.generated[index - 1];
  const next = S.generated[index + 1];
  const c = { ...normalizeStudio(S.studio), _generationLimit: S.generated.length };
  const min = fieldNumber('genBpmMin', 0);
  const max = fieldNumber('genBpmMax', 999);
  const inSet = new Set(S.generated.map(sig));
  const history = S.generated.slice(0, index);
  const rows = [];
  for (const track of eligibleGeneratorTracks()) {
    if (inSet.has(sig(track)) || !constructionTrack(track, c, min, max)) continue;
    if (!constructionPair(prev, track, c) || !constructionPair(track, next, c)) continue;
    const before = prev ? transition(prev, track) : null;
    const after = next ? transition(track, next) : null;
    const sides = [before, after].filter((v) => v !== null);
    const mean = sides.length ? sides.reduce((a, b) => a + b, 0) / sides.length : 0;
    const score = mean - Math.abs(energy(track) - energy(current)) * 0.15 + audioSimilarity(track, current) * 0.2
      + studioExtraScore(track, prev, history, c, index);
    rows.push({ track, before, after, score });
  }
  // Array sort is stable: equal scores keep the eligible order.
  rows.sort((a, b) => b.score - a.score);
  return rows.slice(0, 3);
}

// Other versions of the same title, only those that may enter a set.
function versionOptions(current) {
  const key = sig(current);
  return S.tracks.filter((t) => t && sig(t) === key && String(t.id) !== String(current.id) && vmTrackAllowedInSet(t))
    .map((track) => ({ track }));
}

function trackLine(t) {
  return `${dataText(t.artist)} — ${dataText(t.name)}`;
}

function optionFacts(t) {
  const bpm = positiveBpm(t) ? dataText(t.bpm) : '?';
  return `${bpm} BPM · ${shownOr(t.key, '?')} · ${clock(positiveSeconds(t.duration))}`;
}

function optionRow(option, n, mode, current) {
  const t = option.track;
  let detail;
  if (mode === 'replace') {
    const from = option.before === null ? 'début' : `${option.before}/100`;
    const to = option.after === null ? 'fin' : `${option.after}/100`;
    detail = `<div class="small">Depuis le précédent : ${from} · Vers le suivant : ${to}</div><div class="small">${swapReason(current, t)}</div>`;
  } else detail = `<div class="small">${t.location ? dataText(t.location) : 'Emplacement absent'}</div>`;
  return `<div class="setOption"><div><b>${n + 1}.</b> ${trackLine(t)} ${listenButtons(t, 'set', n)} ${sourceBadge(t)}</div>`
    + `<div class="small">${optionFacts(t)}</div>${detail}`
    + `<div class="row wraprow"><button type="button" class="btn" data-choose="${n}" data-vm-safe-managed>Choisir</button>`
    + `<button type="button" class="btn" data-chooser-planb="${n}" data-vm-safe-managed>Secours</button></div></div>`;
}

function chooserMarkup(mode, current, options) {
  const source = mode === 'source';
  const heading = `${source ? 'Choisir la version' : 'Remplacer le titre'} · ${dataText(current.name)}`;
  const note = source
    ? 'Versions repérées par artiste et titre identiques. Vérifie le mix et la durée avant de choisir.'
    : 'Suggestions parmi les pistes éligibles, sans répéter un titre du set. Trois meilleurs choix au maximum : harmonie et tempo avec les deux voisins, intensité et timbre si les mesures audio existent.';
  const rows = options.length
    ? options.map((o, n) => optionRow(o, n, mode, current)).join('')
    : `<p class="small">Aucune autre ${source ? 'version identifiée dans la bibliothèque.' : 'piste éligible. Élargis les filtres du générateur.'}</p>`;
  return `<h3>${heading}</h3><p class="small">${note}</p>${rows}${closeButton()}`;
}

function closeButton() {
  return '<button type="button" class="btn" data-close-chooser data-vm-safe-managed>Fermer</button>';
}

function showEditPanel(markup, chooser) {
  const panel = byId('setEditPanel');
  if (!panel) return;
  SET_CHOOSER.current = chooser;
  writeMarkup(panel, markup);
  if (typeof panel.scrollIntoView === 'function') panel.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
}

function openSetChoices(index, mode) {
  const current = S.generated[index];
  if (!current) return;
  if (mode === 'replace' && S.locks[index]) {
    showToast('Déverrouille ce titre pour le remplacer.', 'bad');
    return;
  }
  const options = mode === 'source' ? versionOptions(current) : replacementOptions(index);
  showEditPanel(chooserMarkup(mode, current, options), { kind: 'choice', index, mode, track: current, options });
}

function chooseSetOption(n) {
  const chooser = SET_CHOOSER.current;
  const option = chooser?.options?.[n];
  if (!option || refuseSetEditDuringGeneration()) return false;
  const { index, mode, track: opened } = chooser;
  const current = S.generated[index];
  if (current !== opened) {
    showToast('Le set a changé. Relance la sélection.', 'bad');
    return false;
  }
  // The lock may have been set while the chooser stayed open.
  if (mode === 'replace' && S.locks[index]) {
    showToast('Déverrouille ce titre pour le remplacer.', 'bad');
    return false;
  }
  const chosen = JSON.parse(JSON.stringify(option.track));
  const planned = current.setPlaySeconds;
  const length = positiveSeconds(chosen.duration);
  if (mode === 'source' && Number.isFinite(planned) && planned > 0 && (!length || length >= planned)) chosen.setPlaySeconds = planned;
  else delete chosen.setPlaySeconds;
  chosen.setDJ = typeof current.setDJ === 'string' ? current.setDJ : '';
  delete chosen.setTargetEnergy;
  placeSetTrack(index, chosen);
  commitSetEdit();
  return true;
}

function renderPlanBResults(query) {
  const host = byId('planBResults');
  if (!host) return;
  const wanted = normText(query);
  if (!wanted) {
    host.replaceChildren();
    return;
  }
  const kept = new Set((Array.isArray(S.planB) ? S.planB : []).map((p) => String(p?.id)));
  const found = [];
  for (const t of S.tracks) {
    if (found.length >= PLAN_B_RESULT_LIMIT) break;
    if (t && normText(`${t.artist} ${t.name}`).includes(wanted)) found.push(t);
  }
  const rows = found.filter((t) => !kept.has(String(t.id)))
    .map((t) => `<div class="planBResult"><button type="button" class="btn" data-planb-add="${esc(String(t.id))}" data-vm-safe-managed>＋ ${trackLine(t)} · ${sourceBadge(t)}</button> ${listenButtons(t, 'set', 0)}</div>`);
  writeMarkup(host, rows.length ? rows.join('') : '<p class="small">Aucun autre titre trouvé.</p>');
}

// The preparation page draws its results list when shown: clicks are taken at the page.
function bindPlanBResults() {
  if (typeof document === 'undefined') return;
  document.addEventListener('click', (event) => {
    const button = event.target.closest ? event.target.closest('#planBResults [data-planb-add]') : null;
    if (!button) return;
    addPlanB(findTrack(button.getAttribute('data-planb-add')));
    renderPlanBResults(byId('planBSearch')?.value ?? '');
  });
}

function openBridges(i) {
  const a = S.generated[i];
  const b = S.generated[i + 1];
  if (!a || !b) return;
  const options = bridgeOptions(i);
  const rows = options.map((o, n) => `<div class="setOption"><div>${trackLine(o.track)} · ${o.left}/100 → ${o.right}/100 ${sourceBadge(o.track)} ${listenButtons(o.track, 'set', i + 1)}</div>`
    + `<button type="button" class="btn" data-insert-bridge="${n}" data-vm-safe-managed>Insérer</button></div>`).join('');
  const body = options.length ? rows : missingBridgeCard(a, b);
  showEditPanel(`<h3>Morceau intermédiaire</h3><p class="small">Compatibilité harmonique avec les deux voisins ; la durée du set augmentera.</p>${body}${closeButton()}`,
    { kind: 'bridge', index: i, options });
}

function insertBridge(i, t) {
  if (refuseSetEditDuringGeneration() || !t || !S.generated[i + 1]) return false;
  if (Object.keys(S.locks).some((k) => Number(k) > i)) {
    showToast('Déverrouille les positions suivantes avant d’insérer un morceau.', 'bad');
    return false;
  }
  if (S.generated.some((s) => sig(s) === sig(t))) return false;
  S.generated.splice(i + 1, 0, JSON.parse(JSON.stringify(t)));
  commitSetEdit();
  return true;
}

function toggleTransition(i) {
  const a = S.generated[i];
  const b = S.generated[i + 1];
  if (!a || !b || refuseSetEditDuringGeneration()) return;
  if (!Array.isArray(S.suite.links)) S.suite.links = [];
  const from = sig(a);
  const to = sig(b);
  const at = S.suite.links.findIndex((l) => l && l.from === from && l.to === to);
  if (at >= 0) S.suite.links.splice(at, 1);
  else S.suite.links.push({ from, to, fromName: `${a.artist} — ${a.name}`, toName: `${b.artist} — ${b.name}` });
  save();
  renderSet();
}

function auditSentence(r) {
  if (r.average === null) return 'Ajoute au moins deux morceaux.';
  let text = `Compatibilité moyenne : ${r.average}/100 · transition la plus faible : ${r.worst}/100 · ${r.unknown} morceaux avec BPM ou tonalité manquants`;
  const fit = (v) => (v === null ? '?' : roundHalfUp(v));
  if (r.endpointEnabled) text += ` · ouverture/final : ${fit(r.openerFit)}/${fit(r.closerFit)}/100`;
  if (r.versionWindow) text += ` · variantes titres : ${r.versionClose ? `${r.versionClose} répétition(s) proche(s), dont ${r.versionImmediate} immédiate(s)` : 'OK'}`;
  if (r.artistWindow) text += ` · rotation artistes : ${r.artistClose ? `${r.artistClose} retour(s) proche(s), dont ${r.artistImmediate} immédiat(s)` : 'OK'}`;
  if (r.genreArcEnabled) text += ` · progression genres : ${r.genreReversals ? `${r.genreReversals} retour(s) arrière` : 'fluide'}`;
  if (r.energyChecked) text += ` · courbe énergie : ${r.energyWhiplash ? `${r.energyWhiplash} inversion(s) brusque(s)` : 'fluide'}`;
  return `${text}.`;
}

function renderAudit() {
  const host = byId('setAudit');
  if (!host) return null;
  const report = setAudit(S.generated);
  const boxes = report.issues.map((issue) => `<div class="warnbox">${esc(issue)}</div>`).join('');
  writeMarkup(host, `<h3>Analyse du set</h3><p>${esc(auditSentence(report))}</p>`
    + `<p class="small">${esc(plainText(coreText(AUDIT_NOTE[0], AUDIT_NOTE[1])))}</p>${boxes}`);
  return report;
}

// ---- the page's controls ---------------------------------------------------------

function rowIndex(el, name) {
  const n = Number(el.getAttribute(name));
  return Number.isInteger(n) ? n : -1;
}

const ROW_ACTIONS = [
  ['data-lock', (i) => toggleLock(i)],
  ['data-replace', (i) => openSetChoices(i, 'replace')],
  ['data-version', (i) => openSetChoices(i, 'source')],
  ['data-move', (i, el) => moveSetTrack(i, i + Number(el.getAttribute('data-move')))],
  ['data-bridge', (i) => openBridges(i)],
  ['data-learn-transition', (i) => toggleTransition(i)],
  ['data-set-energy', (i) => openSetTrackNotebook(i)],
];

function openSetTrackNotebook(i) {
  const t = S.generated[i];
  if (!t) return;
  go('library');
  if (typeof openNotebook === 'function') openNotebook(t.id);
}

function onSetListClick(event) {
  const button = event.target.closest ? event.target.closest('button') : null;
  if (!button || button.disabled) return;
  for (const [name, act] of ROW_ACTIONS) {
    if (!button.hasAttribute(name)) continue;
    const i = rowIndex(button, name === 'data-move' ? 'data-pos' : name);
    if (i >= 0) act(i, button);
    return;
  }
}

function onEditPanelClick(event) {
  const button = event.target.closest ? event.target.closest('button') : null;
  const chooser = SET_CHOOSER.current;
  if (!button) return;
  if (button.hasAttribute('data-close-chooser')) clearSetEditPanel();
  else if (button.hasAttribute('data-choose')) chooseSetOption(rowIndex(button, 'data-choose'));
  else if (button.hasAttribute('data-chooser-planb')) addPlanB(chooser?.options?.[rowIndex(button, 'data-chooser-planb')]?.track);
  else if (button.hasAttribute('data-insert-bridge') && chooser?.kind === 'bridge') {
    insertBridge(chooser.index, chooser.options[rowIndex(button, 'data-insert-bridge')]?.track);
  }
}

// A drag that starts on a field or a button never moves a row.
function onRowDragStart(event) {
  const row = event.target.closest ? event.target.closest('[data-set-row]') : null;
  const origin = event.target.closest ? event.target.closest('input, button, select, textarea') : null;
  if (!row || origin || row.getAttribute('draggable') !== 'true') {
    event.preventDefault();
    return;
  }
  event.dataTransfer.setData(DRAG_TYPE, row.getAttribute('data-set-row'));
  event.dataTransfer.effectAllowed = 'move';
}

function onRowDragOver(event) {
  if (event.target.closest && event.target.closest('[data-set-row]')) event.preventDefault();
}

function onRowDrop(event) {
  const row = event.target.closest ? event.target.closest('[data-set-row]') : null;
  if (!row) return;
  event.preventDefault();
  const text = event.dataTransfer ? event.dataTransfer.getData(DRAG_TYPE) : '';
  if (!text || !/^\d+$/.test(text)) return;
  moveSetTrack(Number(text), rowIndex(row, 'data-set-row'));
}

function bindSetPage() {
  const list = byId('setList');
  if (list) {
    list.addEventListener('click', onSetListClick);
    list.addEventListener('change', (event) => {
      if (event.target.hasAttribute && event.target.hasAttribute('data-duration')) setPlannedTime(rowIndex(event.target, 'data-duration'), event.target.value);
    });
    list.addEventListener('dragstart', onRowDragStart);
    list.addEventListener('dragover', onRowDragOver);
    list.addEventListener('drop', onRowDrop);
  }
  byId('setEditPanel')?.addEventListener('click', onEditPanelClick);
  byId('auditSet')?.addEventListener('click', () => renderAudit());
  bindPlanBResults();
}

onCore('bind', bindSetPage);
provideCore('commitSetEdit', commitSetEdit);
