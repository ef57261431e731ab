// The generation controls and the proposals panel of the generator page: the
// status line of the proposal run, one card per proposal, and the choice of a
// proposal as the current set.

const PROPOSAL_WORDS = textTable({
  idle: ['proposals.status.idle', 'Les trois propositions seront préparées avec le prochain set.'],
  main: ['proposals.status.main', 'Génération du set principal. Les trois propositions suivront automatiquement.'],
  queued: ['proposals.status.queued', 'Set principal prêt. Préparation des trois propositions…'],
  running: ['proposals.status.running', 'proposition(s) préparée(s) · recherche en cours :'],
  retry: ['proposals.status.retry', 'recherche complémentaire, contraintes conservées'],
  ready: ['proposals.status.ready', 'proposition(s) disponibles. Consulte les contrôles qualité de chaque profil.'],
  stale: ['proposals.status.stale', 'Comparaison périmée : les critères ou la collection ont changé. Régénère les propositions avant de les adopter.'],
  error: ['proposals.status.error', 'La préparation n’a pas abouti. Le set précédent est conservé.'],
  regenerate: ['proposals.status.regenerate', 'Régénérer les trois propositions'],
  prepare: ['proposals.status.prepare', 'Préparer les trois propositions'],
  fluid: ['proposals.status.fluid', 'Fluide'],
  progressive: ['proposals.status.progressive', 'Progressive'],
  intense: ['proposals.status.intense', 'Intense'],
});
const OWN_PHASE_WORDS = new Set(['stale', 'error', 'main', 'queued']);
const KEPT_SET_TAIL = /\s*Le set précédent est conservé\.?\s*$/;
const STALE_CHOICE = 'La collection ou les critères ont changé. Recalcule les propositions.';
const SAME_ORDER_NOTE = 'Même ordre qu’une autre proposition : les contraintes limitent les alternatives.';

function comparisonPhase() {
  if (VMPLUS.mainBusy) return 'main';
  return VMPLUS.stale ? 'stale' : VMPLUS.phase;
}

function withoutKeptSetTail(text) {
  return String(text ?? '').replace(KEPT_SET_TAIL, '').trim();
}

// The status line as pieces: literal text, {word} of the status table, or {message} of a failure.
function comparisonStatusPieces() {
  const phase = comparisonPhase();
  if (phase === 'running') {
    const pieces = [`${VMPLUS.completed} / 3 `, { word: 'running' }, ' ', { word: VMPLUS.active || 'fluid' }];
    if (VMPLUS.retry) pieces.push(' · ', { word: 'retry' });
    return pieces;
  }
  if (phase === 'ready') return [`${VMPLUS.variants.filter((v) => !v.error).length} / 3 `, { word: 'ready' }];
  const pieces = [{ word: OWN_PHASE_WORDS.has(phase) ? phase : 'idle' }];
  const tail = phase === 'error' ? withoutKeptSetTail(VMPLUS.error) : '';
  if (tail) pieces.push(' ', { message: tail });
  return pieces;
}

function paintStatusPiece(line, piece) {
  if (typeof piece === 'string') {
    line.appendChild(document.createTextNode(piece));
    return;
  }
  const span = document.createElement('span');
  line.appendChild(span);
  writeText(span, piece.word ? PROPOSAL_WORDS(piece.word) : piece.message);
}

function variantStatusLine(grid) {
  let line = byId('variantStatus');
  if (line) return line;
  line = document.createElement('p');
  line.id = 'variantStatus';
  line.className = 'variantStatus';
  line.setAttribute('role', 'status');
  line.setAttribute('aria-live', 'polite');
  grid.prepend(line);
  return line;
}

function renderComparisonStatus(check) {
  if (check === true) comparisonIsStale();
  const grid = byId('variantResults');
  if (!grid) return;
  const line = variantStatusLine(grid);
  if (grid.firstChild !== line) grid.prepend(line);
  line.setAttribute('data-phase', comparisonPhase());
  line.replaceChildren();
  for (const piece of comparisonStatusPieces()) paintStatusPiece(line, piece);
  const running = VMPLUS.busy || VMPLUS.mainBusy;
  for (const id of ['generateBtn', 'buildVariants']) {
    const button = byId(id);
    if (button) button.disabled = running;
  }
  grid.setAttribute('aria-busy', running ? 'true' : 'false');
  for (const button of grid.querySelectorAll('[data-use-variant]')) button.disabled = VMPLUS.stale || VMPLUS.mainBusy;
  const build = byId('buildVariants');
  if (build) {
    build.removeAttribute('data-i18n');
    writeText(build, PROPOSAL_WORDS(VMPLUS.basis ? 'regenerate' : 'prepare'));
  }
}

function hideGenerationActivity() {
  if (S.activityTimer) clearInterval(S.activityTimer);
  S.activityTimer = null;
  if (S.activityCloseTimer) clearTimeout(S.activityCloseTimer);
  S.activityCloseTimer = null;
  const box = byId('activityOverlay');
  if (box) box.className = 'activityOverlay hidden';
}

function variantTrackRow(t, i) {
  return `<li>${i + 1}. ${dataText(t?.artist ?? '')} — ${dataText(t?.name ?? '')} ${listenButtons(t)}</li>`;
}

function meanEnergy(tracks) {
  return tracks.length ? roundHalfUp(tracks.reduce((sum, t) => sum + energy(t), 0) / tracks.length) : 0;
}

function variantFigures(v) {
  let text = `${v.tracks.length} titres · ${roundHalfUp(estimatedSetSec(v.tracks) / 60)} min · intensité moyenne ${meanEnergy(v.tracks)}`;
  if (knownNumber(v.diversity)) text += ` · diversité ${roundHalfUp(v.diversity * 100)} %`;
  return text;
}

function variantCard(v, index, orders) {
  const head = `<h3>${esc(VARIANT_NAMES[v.variant] || v.variant)}</h3>`;
  if (v.error) {
    return `<article class="panel variantCard">${head}<p class="bad">Quality Gate : aucune proposition fiable</p><p class="small">${esc(v.error)}</p></article>`;
  }
  const q = v.quality || {};
  const order = JSON.stringify(v.tracks.map(sig));
  const lines = [
    `<p><strong>Quality Gate ${esc(q.score ?? '—')}/100 · ${esc(q.label || 'contrôlé')}</strong></p>`,
    `<p class="small">${esc(variantFigures(v))}</p>`,
  ];
  if (orders.has(order)) lines.push(`<p class="small">${SAME_ORDER_NOTE}</p>`);
  orders.add(order);
  if (v.repairs > 0) lines.push(`<p class="small">${esc(`${v.repairs} passage(s) renforcé(s) automatiquement.`)}</p>`);
  lines.push(`<details class="disclosure"><summary>Voir et écouter les morceaux</summary><ol class="variantTracks">${v.tracks.map(variantTrackRow).join('')}</ol></details>`);
  lines.push(`<button type="button" class="btn primary" data-use-variant="${index}" data-variant-run="${vmVariantRun}">Utiliser ce set</button>`);
  return `<article class="panel variantCard">${head}${lines.join('')}</article>`;
}

function renderVariants() {
  const grid = byId('variantResults');
  if (grid) {
    const line = variantStatusLine(grid);
    const orders = new Set();
    writeMarkup(grid, VMPLUS.variants.map((v, i) => variantCard(v, i, orders)).join(''));
    grid.prepend(line);
  }
  const product = globalThis.VexMoraProductUX;
  if (product && typeof product.variantRows === 'function') product.variantRows(structuredClone(VMPLUS.variants));
  renderComparisonStatus();
}

function useVariant(index, run) {
  const v = VMPLUS.variants[index];
  if (VMPLUS.mainBusy || comparisonIsStale() || run !== vmVariantRun || !v || v.error) {
    showToast(STALE_CHOICE, 'bad');
    return false;
  }
  if (refuseSetEditDuringGeneration()) return false;
  const name = VARIANT_NAMES[v.variant] || v.variant;
  const tracks = structuredClone(v.tracks);
  S.generated = tracks;
  S.locks = {};
  for (const k of v.lockedPositions || []) if (tracks[k]) S.locks[k] = tracks[k];
  resetSetDraft();
  S.lastRecipe = structuredClone(v.recipe);
  setGenControl('playlistName', `Quarnel · ${name}`);
  renderGenerationReport(`Variante ${name} · ${tracks.length} titres · ${vmQualityGateTextV14562(v.quality)} · contraintes de construction conservées.`);
  save();
  renderSet();
  go('set');
  return true;
}

function onVariantClick(event) {
  const button = event.target.closest ? event.target.closest('[data-use-variant]') : null;
  if (!button || button.disabled) return;
  useVariant(Number(button.getAttribute('data-use-variant')), Number(button.getAttribute('data-variant-run')));
}

function proposalsPanel() {
  const panel = vmElement('div', null, { id: 'variantPanel', className: 'panel variantPanel' });
  const build = vmCoreButton('buildVariants', 'Comparer trois propositions', (event) => buildVariants(event));
  const note = vmElement('p', 'Fluide, progressive ou intense : mêmes filtres et titres imposés, priorités de classement différentes. Le set actuel reste conservé jusqu’à ton choix.', { className: 'small' });
  const grid = vmElement('div', null, { id: 'variantResults', className: 'variantResults' });
  grid.setAttribute('aria-busy', 'false');
  grid.addEventListener('click', onVariantClick);
  panel.append(build, note, grid);
  return panel;
}

// The status follows every edit of the generator page one tick later, once the edit is applied.
function checkComparisonSoon() {
  setTimeout(() => renderComparisonStatus(true), 0);
}

function bindProposals() {
  const page = byId('generator');
  if (page && !byId('variantPanel')) page.appendChild(proposalsPanel());
  const generateButton = byId('generateBtn');
  if (generateButton) generateButton.onclick = () => generateUnifiedSet();
  const regenerate = byId('regenerateBtn');
  if (regenerate) regenerate.onclick = () => generate(true, {});
  const recipe = byId('loadSetRecipe');
  if (recipe) recipe.onclick = () => restoreLastRecipe();
  for (const type of ['input', 'change', 'click']) page?.addEventListener(type, checkComparisonSoon);
  for (const name of ['vexmora:navigation', 'vexmora:library-updated', 'vexmora:language-changed']) window.addEventListener(name, checkComparisonSoon);
  renderComparisonStatus(true);
}

onCore('bind', bindProposals);
