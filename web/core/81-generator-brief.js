// The generator page's first layer: the six-question brief, the genre fields
// with their family pickers and exact search, the programming styles, the
// start track and the sub-genre preferences, all redrawn by one paint that
// shares one eligibility evaluation.

const BRIEF_ENERGIES = Object.freeze([
  ['30,55', 'Douce · warm-up'], ['45,82', 'Progressive · montée'], ['75,95', 'Intense · peak time'],
  ['75,35', 'Descendante · fin de soirée'], ['60,95', 'Festival · forte montée'], ['25,50', 'Bar · légère'],
  ['40,80', 'Soirée privée · festive'],
]);
const BRIEF_CUSTOM = 'custom';
const SEED_LIMIT = 1500;
const EXACT_SEARCH_LIMIT = 8;
const GENRE_IDS = Object.freeze(['genGenre1', 'genGenre2', 'genGenre3']);
const GENRE_EMPTY = Object.freeze(['Tous les genres', 'Aucun', 'Aucun']);
const FAMILY_EMPTY = Object.freeze(['Toutes les familles', 'Aucune famille', 'Aucune famille']);
const RESET_MAX_TRACKS = '150';

// ---- pure parts ------------------------------------------------------------

// The energies and curve of a brief energy choice, or null for "custom" and unknown values.
function briefEnergyChoice(value) {
  if (!BRIEF_ENERGIES.some(([v]) => v === value)) return null;
  const [start, end] = value.split(',').map(Number);
  return { start, end, mode: end < start ? 'down' : 'smart' };
}

function briefEnergyValue(start, end, journey) {
  const value = `${String(start).trim()},${String(end).trim()}`;
  return !journey && BRIEF_ENERGIES.some(([v]) => v === value) ? value : BRIEF_CUSTOM;
}

// The studio settings after "Repartir des critères simples": only the brief's three choices survive.
function simpleBriefStudio(studio) {
  const kept = normalizeStudio(studio);
  return normalizeStudio({ context: kept.context, direction: kept.direction, source: kept.source, mode: 'quick', briefTempo: 'auto' });
}

// A duration typed in the brief, in minutes, or null when refused.
function briefDurationValue(raw) {
  const text = String(raw ?? '').trim();
  if (!text) return null;
  const n = Number(text);
  return Number.isFinite(n) && n >= 0 && n <= 720 ? n : null;
}

const BRIEF_COUNT_SLICE = 512;

// Yields between groups of tracks, so a big library can be counted in slices.
function* briefStatusCountSteps(tracks, studio, genres) {
  const inPool = VexMoraEligibility.poolTest(studio);
  const strict = strictConstruction(studio);
  const counts = { selected: 0, good: 0, known: 0, distinct: 0 };
  const distinct = new Set();
  for (let i = 0; i < tracks.length; i++) {
    if (i % BRIEF_COUNT_SLICE === BRIEF_COUNT_SLICE - 1) yield;
    const t = tracks[i];
    if (genres.length && !genres.some((g) => matchesGenGenre(t, g))) continue;
    counts.selected += 1;
    if (!inPool(t)) continue;
    counts.good += 1;
    if (strict && !knownKey(t)) continue;
    counts.known += 1;
    distinct.add(sig(t));
  }
  counts.distinct = distinct.size;
  return counts;
}

// The brief's counts for the paint's evaluation, whose criteria they share.
function briefCountSteps() {
  return briefStatusCountSteps(S.tracks, normalizeStudio(S.studio), selectedGenGenres());
}

function advancedConstraintCount(studio, anchors, prefs, avoidRepeats) {
  const a = normalizeAnchors(anchors);
  return [
    studio.journey, studio.b2b, studio.decade !== 'all', studio.mood !== 'any', studio.vocals !== 'any',
    studio.hitRatio >= 0, !!studio.artist.trim(), studio.favorites, studio.chronology, studio.bpmStart > 0,
    studio.bpmEnd > 0, studio.required.length > 0, !!(a.start || a.peak || a.end),
    Object.keys(prefs || {}).length > 0, avoidRepeats === true,
  ].filter(Boolean).length;
}

// ---- page helpers -------------------------------------------------------------

// Every paint started by one action of the user shares one evaluation.
function oneGeneratorAction(action) {
  return S.view === 'generator' ? vmWithGeneratorPaint(action) : action();
}

function briefNode(tag, className, id) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (id) node.id = id;
  return node;
}

function ensureOption(select, value, label) {
  if (!select || [...select.options].some((o) => o.value === value)) return;
  const option = document.createElement('option');
  option.value = value;
  option.textContent = label;
  option.setAttribute('data-i18n-ignore', '');
  select.appendChild(option);
}

function setGenreField(id, value) {
  const select = byId(id);
  if (!select) return;
  ensureOption(select, value, VexMoraEligibility.selectorLabel(value, S.tracks));
  select.value = value;
}

function familyRows(families) {
  return families.map((f) => [f.name, `${f.name} (${f.count})`, true]);
}

// ---- generator paint ---------------------------------------------------------------

function paintGenreField(j, families, genresList) {
  const select = byId(GENRE_IDS[j]);
  if (!select) return;
  let sel = select.value;
  if (VexMoraEligibility.isExact(sel)) sel = `exact:${VexMoraEligibility.selectorLabel(sel, S.tracks)}`;
  const exactKey = VexMoraEligibility.isExact(sel) ? VexMoraLibrary.genreKey(sel.slice(6)) : '';
  const family = exactKey ? (genresList.find((g) => g.key === exactKey)?.family ?? genericGenre(sel.slice(6))) : sel;
  const picker = byId(`genFamily${j + 1}`);
  if (picker) {
    const rows = [['', FAMILY_EMPTY[j]], ...familyRows(families)];
    if (family && !families.some((f) => f.name === family)) rows.push([family, family, true]);
    fillOptions(picker, rows);
    picker.value = family;
  }
  const rows = [['', GENRE_EMPTY[j]]];
  if (family) {
    rows.push([family, `Toute la famille ${family}`]);
    for (const g of genresList) if (g.family === family) rows.push([`exact:${g.name}`, `${g.name} (${g.count})`, true]);
  } else {
    for (const f of families) rows.push([f.name, `${f.name} · famille`, true]);
  }
  if (sel && !rows.some((r) => r[0] === sel)) rows.push([sel, `${VexMoraEligibility.selectorLabel(sel, S.tracks)} · absent de la collection`, true]);
  fillOptions(select, rows);
  select.value = sel;
}

function paintPresets() {
  const grid = byId('djPresetGrid');
  if (grid) {
    grid.innerHTML = Object.entries(DJ_PRESETS).map(([id, p]) => `<button type="button" class="btn djPreset${id === S.djPreset ? ' active' : ''}" data-dj-preset="${id}" data-vm-safe-managed>`
      + `<strong data-i18n-ignore>${esc(p.name)}</strong><span class="small">${esc(plainText(p.short))}</span></button>`).join('');
  }
  const title = byId('djStyleTitle');
  if (title) title.textContent = preset().name;
  writeText(byId('djStyleHint'), preset().desc);
}

function paintSeed(evaluation) {
  const select = byId('genSeed');
  if (!select) return;
  const current = select.value;
  const rows = [['', 'Automatique']];
  for (const t of evaluation.eligible.slice(0, SEED_LIMIT)) rows.push([String(t.id), artistTitle(t), true]);
  const wanted = current || S.seedId || '';
  const named = wanted && !rows.some((r) => r[0] === wanted) ? findTrack(wanted) : null;
  if (named) rows.push([String(named.id), artistTitle(named), true]);
  fillSeedOptions(select, rows);
  select.value = rows.some((r) => r[0] === wanted) ? wanted : '';
}

// Up to SEED_LIMIT options: a repaint that would write the same list leaves it in place.
const seedListFilled = new WeakMap();

function fillSeedOptions(select, rows) {
  const text = JSON.stringify(rows);
  const filled = seedListFilled.get(select);
  if (filled && filled.text === text && filled.options === select.options.length && select.options.length === rows.length) return;
  fillOptions(select, rows);
  seedListFilled.set(select, { text, options: select.options.length });
}

function genreHint(evaluation) {
  if (!S.tracks.length) return 'Importe une bibliothèque pour commencer.';
  if (!evaluation.eligible.length && evaluation.blocking) {
    return rawText(VexMoraEligibility.blockingMessage(evaluation, globalThis.VexMoraI18n?.getLocale?.() || 'fr'));
  }
  const labels = evaluation.selection.length ? evaluation.selection.join(' → ') : 'Tous les styles';
  const tempo = evaluation.bounds.auto
    ? `tempo auto ${evaluation.bounds.min}–${evaluation.bounds.max} BPM`
    : `${genControlText('genBpmMin')}–${genControlText('genBpmMax')} BPM`;
  return [labels, preset().name, tempo].join(' · ');
}

function paintSubgenres(evaluation) {
  const box = byId('subgenrePrefs');
  if (!box) return;
  const groups = new Map();
  for (const row of vmEvaluationMemo(evaluation, subgenreGroupSteps)) {
    if (!groups.has(row.family)) groups.set(row.family, []);
    groups.get(row.family).push(row);
  }
  if (!groups.size) {
    writeMarkup(box, `<p class="small">${esc(plainText('Choisis un genre générique pour afficher ses sous-genres.'))}</p>`);
    return;
  }
  const legend = `<p class="small subgenreLegend">${esc(plainText('Vert'))} · ${esc(plainText('Rouge'))} · ${esc(plainText('Gris = neutre'))}</p>`;
  box.innerHTML = legend + [...groups].map(([family, rows]) => `<div class="subgenreGroup"><strong data-i18n-ignore>${esc(family)}</strong><div class="row wraprow">`
    + rows.map((r) => `<button type="button" class="btn small subgenre ${subgenrePref(r.genre)}" data-subgenre="${esc(r.genre)}" data-i18n-ignore data-vm-safe-managed>${esc(`${r.genre} · ${r.count}`)}</button>`).join('')
    + '</div></div>').join('');
}

function renderGenerator() {
  const evaluation = vmGeneratorEvaluation();
  const families = evaluation.families.map((f) => ({ name: f.name, count: f.usable }));
  const genresList = evaluation.genres.map((g) => ({ name: g.name, key: g.key, family: g.family, count: g.usable }));
  for (let j = 0; j < GENRE_IDS.length; j++) paintGenreField(j, families, genresList);
  paintExactGenres();
  paintPresets();
  paintSeed(vmGeneratorEvaluation());
  const count = byId('genGenreCount');
  if (count) count.textContent = String(vmGeneratorEvaluation().eligible.length);
  writeText(byId('genGenreHint'), genreHint(vmGeneratorEvaluation()));
  paintSubgenres(vmGeneratorEvaluation());
  runHooks('render:studio-summary');
  runHooks('render:pool-audit');
  runHooks('render:simple-brief');
}

// ---- genre search and family pickers ---------------------------------------------

let exactGenreQuery = '';

function paintExactGenres() {
  const results = byId('exactGenreResults');
  if (!results) return;
  const folded = normText(exactGenreQuery);
  if (!folded) {
    results.replaceChildren();
    return;
  }
  const found = exactGenreCounts().filter((g) => normText(g.name).includes(folded)).slice(0, EXACT_SEARCH_LIMIT);
  if (!found.length) {
    writeMarkup(results, `<p class="small">${esc(plainText('Aucun genre correspondant dans ton XML.'))}</p>`);
    return;
  }
  results.innerHTML = found.map((g) => `<button type="button" class="btn small" data-exact-genre="${esc(g.name)}" data-i18n-ignore data-vm-safe-managed>${esc(`${g.name} · ${g.count}`)}</button>`).join('');
}

function chooseExactGenre(name) {
  setGenreField('genGenre1', `exact:${name}`);
  setGenreField('genGenre2', '');
  setGenreField('genGenre3', '');
  S.studio = { ...normalizeStudio(S.studio), journey: false };
  repaintGenerator('generator');
  save();
  showToast(`Genre précis : ${name}. Le set utilisera uniquement ce genre.`, 'good');
}

function onExactGenreSearch(query, results) {
  exactGenreQuery = String(query ?? '');
  vmWithGeneratorPaint(paintExactGenres);
  if (results && !results.hasAttribute('data-exact-bound')) {
    results.setAttribute('data-exact-bound', '');
    results.addEventListener('click', (event) => {
      const pick = event.target.closest?.('[data-exact-genre]');
      if (pick) oneGeneratorAction(() => chooseExactGenre(pick.getAttribute('data-exact-genre')));
    });
  }
}

function buildFamilyPickers() {
  GENRE_IDS.forEach((id, j) => {
    const select = byId(id);
    if (!select || byId(`genFamily${j + 1}`)) return;
    const holder = select.closest('.genField') || select.parentElement;
    const picker = briefNode('select', 'input', `genFamily${j + 1}`);
    const label = briefNode('label');
    label.htmlFor = picker.id;
    writeText(label, j === 0 ? 'Grande famille' : 'Famille supplémentaire');
    const own = holder.querySelector(`label[for="${id}"]`);
    if (own) writeText(own, coreText('ui.5e8fc66ef08b', 'Genre précis · facultatif'));
    holder.prepend(label, picker);
    picker.addEventListener('change', () => oneGeneratorAction(() => {
      setGenreField(id, picker.value);
      repaintGenerator('generator');
      save();
    }));
  });
  const caption = document.querySelector('#generator .genreGridCaption');
  if (caption) writeText(caption, coreText('ui.2b81ae6b1a2d', 'Le style de ton set'));
}

// ---- the brief -------------------------------------------------------------------

function briefSelect(id, label, rows) {
  const field = briefNode('div', 'briefField');
  const select = briefNode('select', 'input', id);
  fillOptions(select, rows);
  const caption = briefNode('label');
  caption.htmlFor = id;
  writeText(caption, label);
  field.append(caption, select);
  return field;
}

function schemaRows(key) {
  const entry = STUDIO_SCHEMA[key];
  return entry.values.map((v, i) => [v, entry.labels[i]]);
}

function simpleBriefPanel() {
  const panel = briefNode('div', 'panel simpleBrief', 'simpleBrief');
  const heading = briefNode('h2');
  writeText(heading, 'Quel set veux-tu préparer ?');
  const note = briefNode('p', 'small');
  writeText(note, 'Choisis ta soirée, ta musique et ta durée. Quarnel construit les transitions.');
  const grid = briefNode('div', 'briefGrid');
  const duration = briefNode('div', 'briefField');
  const durationInput = briefNode('input', 'input', 'briefDuration');
  Object.assign(durationInput, { type: 'number', min: '0', max: '720', step: '5' });
  const durationLabel = briefNode('label');
  durationLabel.htmlFor = 'briefDuration';
  writeText(durationLabel, '3 · Durée en minutes');
  duration.append(durationLabel, durationInput);
  const energy = briefSelect('briefEnergy', '5 · Énergie', [...BRIEF_ENERGIES, [BRIEF_CUSTOM, 'Personnalisée (réglages avancés)']]);
  energy.querySelector(`option[value="${BRIEF_CUSTOM}"]`).disabled = true;
  grid.append(briefSelect('briefContext', '1 · Contexte', schemaRows('context')), briefSelect('briefGenre', '2 · Genre', [['', 'Tous les genres']]),
    duration, briefSelect('briefStyle', '4 · Style de construction', schemaRows('direction')), energy,
    briefSelect('briefSources', '6 · Musique disponible', schemaRows('source')));
  const tempo = briefNode('div', 'row wraprow briefTempo');
  const auto = briefNode('label', 'checkLine');
  const box = briefNode('input', '', 'briefAutoTempo');
  box.type = 'checkbox';
  const autoText = briefNode('span');
  writeText(autoText, 'Adapter automatiquement les bornes BPM au genre');
  auto.append(box, ' ', autoText);
  const advanced = vmCoreButton('briefAdvanced', 'Réglages avancés', () => {
    setStudioMode(normalizeStudio(S.studio).mode === 'advanced' ? 'quick' : 'advanced');
  });
  tempo.append(auto, advanced);
  const status = briefNode('p', 'small', 'briefStatus');
  const constraints = briefNode('p', 'small', 'briefConstraints');
  const fold = briefNode('details', 'disclosure briefResetFold');
  const foldTitle = briefNode('summary');
  writeText(foldTitle, 'Mes contraintes et la préparation');
  const reset = vmCoreButton('briefReset', 'Repartir des critères simples', () => oneGeneratorAction(resetSimpleBrief));
  reset.setAttribute('data-vm-safe-managed', '');
  const resetNote = briefNode('p', 'small');
  writeText(resetNote, 'Ce bouton retire les titres imposés, le voyage, le B2B et les préférences avancées. Il conserve le genre principal, la durée, les sources, le style et les énergies. Le set en cours reste intact.');
  fold.append(foldTitle, reset, resetNote);
  panel.append(heading, note, grid, tempo, status, constraints, fold);
  return panel;
}

function onBriefChange(id, control) {
  const studio = normalizeStudio(S.studio);
  switch (id) {
    case 'briefContext':
      S.studio = { ...studio, context: control.value };
      applyContext(control.value);
      repaintGenerator('studio-controls', 'generator');
      break;
    case 'briefGenre':
      setGenreField('genGenre1', control.value);
      setGenreField('genGenre2', '');
      setGenreField('genGenre3', '');
      S.studio = { ...normalizeStudio(S.studio), journey: false };
      repaintGenerator('generator');
      break;
    case 'briefDuration': {
      const minutes = briefDurationValue(control.value);
      if (minutes === null) {
        showToast('Choisis une durée de 0 à 720 minutes. 0 = durée libre.', 'bad');
        runHooks('render:simple-brief');
        return;
      }
      setGenControl('genDuration', minutes);
      repaintGenerator('generator');
      break;
    }
    case 'briefStyle':
      S.studio = { ...studio, direction: control.value };
      repaintGenerator('generator');
      break;
    case 'briefEnergy': {
      const choice = briefEnergyChoice(control.value);
      if (!choice) return;
      setGenControl('genEnergyStart', choice.start);
      setGenControl('genEnergyEnd', choice.end);
      setGenControl('genMode', choice.mode);
      S.studio = { ...studio, journey: false };
      repaintGenerator('studio-controls', 'energy-editor', 'generator');
      break;
    }
    case 'briefSources':
      S.studio = { ...studio, source: control.value };
      repaintGenerator('generator');
      break;
    case 'briefAutoTempo':
      S.studio = { ...studio, briefTempo: control.checked ? 'auto' : 'manual' };
      runHooks('render:simple-brief');
      break;
    default: return;
  }
  S.studio = normalizeStudio(S.studio);
  save();
}

function resetSimpleBrief() {
  S.studio = simpleBriefStudio(S.studio);
  S.anchors = { start: '', peak: '', end: '' };
  S.subPrefs = {};
  S.avoidRepeats = false;
  S.djPreset = 'club';
  setGenControl('genSeed', '');
  setGenreField('genGenre2', '');
  setGenreField('genGenre3', '');
  setGenControl('genCount', RESET_MAX_TRACKS);
  repaintGenerator('studio-controls', 'required-tracks', 'anchors', 'generator');
  save();
  showToast('Critères simples rétablis. Ton set en cours est conservé.', 'good');
}

function renderSimpleBrief() {
  if (!byId('simpleBrief')) return;
  runHooks('render:preparation-diagnostic');
  const studio = normalizeStudio(S.studio);
  for (const [id, key] of [['briefContext', 'context'], ['briefStyle', 'direction'], ['briefSources', 'source']]) {
    const select = byId(id);
    if (select) select.value = studio[key];
  }
  const duration = byId('briefDuration');
  if (duration) duration.value = genControlText('genDuration');
  const auto = byId('briefAutoTempo');
  if (auto) auto.checked = studio.briefTempo === 'auto';
  const genre = byId('briefGenre');
  const evaluation = vmGeneratorEvaluation();
  if (genre) {
    const current = genControlText('genGenre1');
    const rows = [['', 'Tous les genres'], ...familyRows(evaluation.families.map((f) => ({ name: f.name, count: f.usable })))];
    if (current && !rows.some((r) => r[0] === current)) rows.push([current, VexMoraEligibility.selectorLabel(current, S.tracks), true]);
    fillOptions(genre, rows);
    genre.value = current;
  }
  const energy = byId('briefEnergy');
  if (energy) energy.value = briefEnergyValue(genControlText('genEnergyStart'), genControlText('genEnergyEnd'), studio.journey);
  paintBriefStatus(studio);
}

// Each sentence is its own text, so each finds its translation.
function writeSentences(el, sentences) {
  if (!el) return;
  el.replaceChildren(...sentences.map((text, i) => {
    const span = document.createElement('span');
    writeText(span, text);
    return i ? [' ', span] : [span];
  }).flat());
}

function paintBriefStatus(studio) {
  const genres = selectedGenGenres();
  const evaluation = vmGeneratorEvaluation();
  const counts = vmEvaluationMemo(evaluation, briefCountSteps);
  const status = [`${counts.selected} entrées dans ta sélection · ${counts.distinct} titres distincts avec les tonalités requises avant contraintes de tempo et d’enchaînement.`];
  if (counts.good - counts.known > 0) status.push(`${counts.good - counts.known} tonalité(s) à compléter.`);
  status.push(studio.briefTempo === 'auto' ? 'Tempo adapté au lancement en mode simple.'
    : `Bornes BPM manuelles : ${genControlText('genBpmMin')}–${genControlText('genBpmMax')}.`);
  const constraints = advancedConstraintCount(studio, S.anchors, S.subPrefs, S.avoidRepeats);
  if (constraints > 0) status.push(`${constraints} contrainte(s) avancée(s) active(s) : détail ci-dessous.`);
  writeSentences(byId('briefStatus'), status);
  const detail = [studioSummaryText(evaluation)];
  if (genres.length > 1) detail.push('Parcours multigenre actif. Changer le genre principal ici le remplace par un seul genre.');
  detail.push('Les contraintes avancées restent actives tant que tu ne les retires pas. Aucun nombre de titres ne garantit un enchaînement complet.');
  writeSentences(byId('briefConstraints'), detail);
}

function applyPoolTempo(evaluation) {
  if (!evaluation.poolBounds?.known) return;
  setGenControl('genBpmMin', evaluation.poolBounds.min);
  setGenControl('genBpmMax', evaluation.poolBounds.max);
}

function prepareSimpleBrief() {
  if (normalizeStudio(S.studio).briefTempo !== 'auto') return;
  applyPoolTempo(VexMoraEligibility.evaluate(S.tracks, vmGeneratorCriteria()));
  repaintGenerator('generator');
}

// What the generator page's next paint needs of the whole library, worked
// out in slices beforehand so the paint itself stays short.
// A change of the library meanwhile (covers found, say) asks for another try;
// past the last one the paint works out what is missing itself.
const PRIME_TRIES = 3;

// Read when a generation primes the paint: the summaries' steps live in a later file.
function paintMemoSteps() {
  return [briefCountSteps, coverageCountSteps, subgenreGroupSteps, longFileCountSteps];
}

async function primeGeneratorPaint() {
  for (let tries = 0; tries < PRIME_TRIES; tries++) {
    const evaluation = vmPrimedGeneratorEvaluation() ?? await vmPrimeGeneratorEvaluation();
    for (const steps of paintMemoSteps()) {
      await vmPrimeEvaluationMemo(evaluation, steps);
      if (vmPrimedGeneratorEvaluation() !== evaluation) break;
    }
    if (vmPrimedGeneratorEvaluation() === evaluation) return;
  }
}

// The same preparation as a generation's first steps: no task holds the page.
async function prepareSimpleBriefInSlices() {
  if (normalizeStudio(S.studio).briefTempo !== 'auto') return;
  applyPoolTempo(await runInSlices(VexMoraEligibility.evaluation(S.tracks, vmGeneratorCriteria())));
  await primeGeneratorPaint();
  // The paint has a task of its own, apart from the slices around it.
  await nextTask();
  repaintGenerator('generator');
  await nextTask();
}

function placeSimpleBrief() {
  const page = byId('generator');
  if (!page || byId('simpleBrief')) return;
  const panel = simpleBriefPanel();
  page.prepend(panel);
  const actions = page.querySelector('.generatorActions');
  if (actions) panel.after(actions);
  // Heard on the page, not the panel: later screens may place the brief's fields elsewhere on it.
  page.addEventListener('change', (event) => {
    const control = event.target;
    if (control?.id && control.id.startsWith('brief')) oneGeneratorAction(() => onBriefChange(control.id, control));
  });
}

function bindGeneratorFields() {
  const page = byId('generator');
  if (!page) return;
  for (const id of ['genBpmMin', 'genBpmMax']) {
    byId(id)?.addEventListener('change', () => oneGeneratorAction(() => {
      S.studio = { ...normalizeStudio(S.studio), briefTempo: 'manual' };
      runHooks('render:simple-brief');
      save();
    }));
  }
  for (const id of [...GENRE_IDS, 'genBpmMin', 'genBpmMax']) byId(id)?.addEventListener('change', () => oneGeneratorAction(() => repaintGenerator('generator')));
  for (const id of ['genDuration', 'genCount', 'genEnergyStart', 'genEnergyEnd', 'genMode', 'genSeed']) {
    byId(id)?.addEventListener('change', () => oneGeneratorAction(() => { repaintGenerator('studio-summary'); save(); }));
  }
  page.addEventListener('click', (event) => {
    const presetButton = event.target.closest?.('[data-dj-preset]');
    if (presetButton) oneGeneratorAction(() => applyDjPreset(presetButton.getAttribute('data-dj-preset')));
    const sub = event.target.closest?.('[data-subgenre]');
    if (sub) oneGeneratorAction(() => cycleSubgenre(sub.getAttribute('data-subgenre')));
  });
}

onCore('bind', bindGeneratorFields);
onCore('exact-genre-search', onExactGenreSearch);
onCore('genre-family-pickers', buildFamilyPickers);
// Showing the page also fills the studio controls (their genre lists follow the library).
onCore('render:generator', () => vmWithGeneratorPaint(() => {
  runHooks('render:studio-controls');
  renderGenerator();
}));
onCore('render:simple-brief', () => vmWithGeneratorPaint(renderSimpleBrief));
provideCore('prepareSimpleBrief', prepareSimpleBrief);
provideCore('prepareSimpleBriefInSlices', prepareSimpleBriefInSlices);
provideCore('primeGeneratorPaint', primeGeneratorPaint);
