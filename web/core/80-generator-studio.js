// The studio panel of the generator page: controls built from the studio
// schema, quick and advanced modes, profiles, required and imposed tracks,
// the track-length limits, the DJ marks of the track notebook and the editor
// of the target energy curve.

const STUDIO_GROUPS = Object.freeze([
  ['Narration professionnelle V2', ['narrative', 'vocalSpacing', 'genreBridge'],
    'Quarnel raisonne maintenant en huit moments : intro, groove, montée, impact, respiration, reconstruction, peak et final. Les ponts de genre ne sont acceptés que si le tempo, l’harmonie et le score global restent préparables.'],
  ['Direction musicale', ['bpmStart', 'bpmEnd', 'decade', 'chronology', 'mood', 'vocals', 'hitRatio', 'artist'],
    'Voix, ambiance et popularité utilisent tes repères dans « Notes / sources ». Inconnu reste neutre. L’artiste favorise ses titres présents ; il ne simule pas son style de mix.'],
  ['Contraintes et renouvellement', ['harmonic', 'level', 'favorites', 'source'],
    'En mode strict, une tonalité absente ou incompatible empêche la transition. Hors mode Libre, les bornes BPM et la continuité s’appliquent aussi aux titres imposés. En mode Libre seulement, les écarts de tempo restent des pénalités. Les titres imposés peuvent dépasser les filtres de source, genre, époque et BPM ; un titre explicitement exclu reste interdit.'],
  ['Genres en plusieurs parties · voyage en trois étapes', ['journey', 'stage1', 'stage2', 'stage3', 'energy1', 'energy2', 'energy3'],
    'Les trois genres ci-dessous définissent le départ, le milieu et le final. Les durées relatives donnent une répartition cible (1 / 2 / 1 = 25 % / 50 % / 25 %), approchée selon les durées des morceaux. L’énergie par étape remplace alors la courbe générale.'],
  ['Mode B2B', ['b2b', 'rotation', 'dj1', 'djGenre1', 'dj2', 'djGenre2'],
    'Les DJ alternent par blocs de morceaux. Les préférences de genre influencent les positions libres ; les titres verrouillés gardent leur position.'],
]);
const NARRATIVE_KEYS = Object.freeze(['narrative', 'vocalSpacing', 'genreBridge']);
const LENGTH_KEYS = Object.freeze(['maxTrackMinutes', 'playMinutes']);
const ANCHOR_KINDS = Object.freeze([['start', 'Départ'], ['peak', 'Moment fort'], ['end', 'Final']]);
const ENERGY_SLIDERS = Object.freeze(['Départ', '25 %', 'Milieu', '75 %', 'Final']);
const ENERGY_SAMPLES = 25;
const TRACK_SEARCH_LIMIT = 30;
const TRACK_MARK_FIELDS = Object.freeze([
  ['djMood', 'Ambiance', [['', 'Inconnue'], ['euphoric', 'Euphorique'], ['dark', 'Sombre'], ['deep', 'Deep'], ['chill', 'Chill']]],
  ['djVocals', 'Voix', [['', 'Inconnues'], ['vocal', 'Chanté'], ['instrumental', 'Instrumental']]],
  ['djFamiliarity', 'Popularité pour mon public', [['', 'Inconnue'], ['hit', 'Titre connu'], ['discovery', 'Découverte']]],
]);

// ---- pure parts ------------------------------------------------------------

// A whole number typed in a field, or null: decimals, exponents and blanks are refused.
function wholeNumberIn(raw, min, max) {
  const text = String(raw ?? '').trim();
  if (!/^-?\d+$/.test(text)) return null;
  const n = Number(text) + 0;
  return n >= min && n <= max ? n : null;
}

// The target energy of the editor at progress p (0..1) for the form's energies and curve.
function energyEditorTarget(settings, curve, p) {
  return vmClamp(curveEnergy(settings, curve, p), 1, 100);
}

function energyEditorSamples(settings, curve) {
  return Array.from({ length: ENERGY_SAMPLES }, (_, i) => energyEditorTarget(settings, curve, i / (ENERGY_SAMPLES - 1)));
}

function searchTracks(query, list) {
  const folded = normText(query);
  const out = [];
  for (const t of Array.isArray(list) ? list : []) {
    if (!t) continue;
    if (!folded || normText(`${t.artist ?? ''} ${t.name ?? ''}`).includes(folded)) out.push(t);
    if (out.length >= TRACK_SEARCH_LIMIT) break;
  }
  return out;
}

function artistTitle(t) {
  return `${t?.artist ?? ''} — ${t?.name ?? ''}`;
}

// ---- page parts ------------------------------------------------------------

function studioNode(tag, className, id) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (id) node.id = id;
  return node;
}

function studioLabelFor(id, text) {
  const label = studioNode('label');
  label.htmlFor = id;
  writeText(label, text);
  return label;
}

function fillOptions(select, rows) {
  select.replaceChildren();
  for (const [value, label, raw] of rows) {
    const option = document.createElement('option');
    option.value = value;
    if (raw) {
      option.textContent = label;
      option.setAttribute('data-i18n-ignore', '');
    } else writeText(option, label);
    select.appendChild(option);
  }
}

function studioControl(k) {
  const entry = STUDIO_SCHEMA[k];
  const id = `studio-${k}`;
  const wrap = studioNode('div', 'studioField');
  let control;
  if (entry.type === 'bool') {
    control = studioNode('input', '', id);
    control.type = 'checkbox';
    const label = studioNode('label', 'checkLine');
    label.htmlFor = id;
    const text = studioNode('span');
    writeText(text, entry.label);
    label.append(control, ' ', text);
    wrap.appendChild(label);
  } else {
    if (entry.type === 'choice' || entry.type === 'genre') {
      control = studioNode('select', 'input', id);
      if (entry.type === 'choice') fillOptions(control, entry.values.map((v, i) => [v, entry.labels ? entry.labels[i] : v]));
    } else if (entry.type === 'number') {
      control = studioNode('input', 'input', id);
      control.type = 'number';
      control.min = String(entry.min);
      control.max = String(entry.max);
      control.step = '1';
    } else {
      control = studioNode('input', 'input', id);
      control.type = 'text';
      control.maxLength = STUDIO_TEXT_LIMIT;
      control.setAttribute('data-i18n-ignore', '');
    }
    wrap.append(studioLabelFor(id, entry.label), control);
  }
  control.setAttribute('data-studio', k);
  control.addEventListener('change', () => oneGeneratorAction(() => onStudioControlChange(k, control)));
  return wrap;
}

function studioGroup(title, keys, note) {
  const fold = studioNode('details', 'disclosure studioGroup');
  const summary = studioNode('summary');
  writeText(summary, title);
  const grid = studioNode('div', 'studioGrid');
  for (const k of keys) grid.appendChild(studioControl(k));
  fold.append(summary, grid);
  if (note) {
    const p = studioNode('p', 'small');
    writeText(p, note);
    fold.appendChild(p);
  }
  return fold;
}

function refuseStudioValue(message) {
  showToast(message, 'bad');
  repaintGenerator('studio-controls');
}

function onStudioControlChange(k, control) {
  const entry = STUDIO_SCHEMA[k];
  let value;
  if (entry.type === 'bool') value = control.checked;
  else if (entry.type === 'number' && !NARRATIVE_KEYS.includes(k)) {
    value = wholeNumberIn(control.value, entry.min, entry.max);
    if (value === null) {
      refuseStudioValue(LENGTH_KEYS.includes(k)
        ? `Choisis un nombre entier de ${entry.min} à ${entry.max}.`
        : `Valeur attendue entre ${entry.min} et ${entry.max}.`);
      return;
    }
  } else value = control.value;
  S.studio = { ...normalizeStudio(S.studio), [k]: value };
  S.studio = normalizeStudio(S.studio);
  if (k === 'context') applyContext(value);
  repaintGenerator('studio-summary', 'generator');
  save();
}

function genreSelectRows(current) {
  const rows = [['', 'Tous']];
  for (const family of genericGenres()) rows.push([family.name, family.name, true]);
  if (current && !rows.some((r) => r[0] === current)) rows.push([current, current, true]);
  return rows;
}

function renderStudioControls() {
  const studio = normalizeStudio(S.studio);
  for (const [k, entry] of Object.entries(STUDIO_SCHEMA)) {
    const control = byId(`studio-${k}`);
    if (!control) continue;
    if (entry.type === 'genre') fillOptions(control, genreSelectRows(studio[k]));
    if (entry.type === 'bool') control.checked = studio[k] === true;
    else control.value = String(studio[k]);
  }
  renderStudioMode();
}

function renderStudioMode() {
  const advanced = normalizeStudio(S.studio).mode === 'advanced';
  document.body.classList.toggle('studioQuickMode', !advanced);
  const fields = byId('studioAdvancedFields');
  if (fields) fields.hidden = !advanced;
  for (const [id, pressed] of [['studioQuick', !advanced], ['studioAdvanced', advanced]]) {
    const button = byId(id);
    if (!button) continue;
    button.setAttribute('aria-pressed', pressed ? 'true' : 'false');
    button.classList.toggle('accent', pressed);
  }
  const brief = byId('briefAdvanced');
  if (brief) writeText(brief, advanced ? 'Revenir au formulaire simple' : 'Réglages avancés');
  runHooks('render:simple-brief');
}

function setStudioMode(mode) {
  S.studio = { ...normalizeStudio(S.studio), mode };
  renderStudioMode();
  save();
}

function modeButton(id, label, mode) {
  const button = studioNode('button', 'btn', id);
  button.type = 'button';
  writeText(button, label);
  button.addEventListener('click', () => oneGeneratorAction(() => setStudioMode(mode)));
  return button;
}

function profileToolbar() {
  const bar = studioNode('div', 'row wraprow profileToolbar');
  const label = studioLabelFor('profileSelect', 'Profils');
  const select = studioNode('select', 'input', 'profileSelect');
  const load = vmCoreButton('loadProfile', 'Charger', () => loadGeneratorProfile());
  const remove = vmCoreButton('deleteProfile', 'Supprimer', () => deleteGeneratorProfile());
  const name = studioNode('input', 'input', 'profileName');
  name.type = 'text';
  name.maxLength = 80;
  name.setAttribute('data-i18n-ignore', '');
  if (i18n()) i18n().attr(name, 'placeholder', 'Mon profil DJ');
  else name.placeholder = 'Mon profil DJ';
  const store = vmCoreButton('saveProfile', 'Enregistrer un profil', () => saveGeneratorProfile());
  store.classList.add('primary');
  bar.append(label, select, load, remove, name, store);
  return bar;
}

function requiredGroup() {
  const fold = studioNode('details', 'disclosure studioGroup requiredGroup');
  const summary = studioNode('summary');
  writeText(summary, 'Autres titres obligatoires');
  const field = studioNode('input', 'input', 'requiredSearch');
  field.type = 'search';
  if (i18n()) i18n().attr(field, 'placeholder', 'Titre ou artiste');
  else field.placeholder = 'Titre ou artiste';
  const results = studioNode('div', 'trackPicks', 'requiredResults');
  const list = studioNode('div', 'trackPicks', 'requiredList');
  const note = studioNode('p', 'small');
  writeText(note, 'Jusqu’à 30 titres répartis dans les positions libres. Ils sont ensuite verrouillés ; aucun doublon de titre n’est ajouté.');
  fold.append(summary, studioLabelFor('requiredSearch', 'Rechercher un titre obligatoire'), field, results, list, note);
  field.addEventListener('input', () => renderTrackPicks(results, field.value, 'data-add-required', false));
  results.addEventListener('click', (event) => {
    const pick = event.target.closest?.('[data-add-required]');
    if (pick) oneGeneratorAction(() => addRequiredTrack(pick.getAttribute('data-add-required'), field, results));
  });
  list.addEventListener('click', (event) => {
    const remove = event.target.closest?.('[data-remove-required]');
    if (remove) oneGeneratorAction(() => removeRequiredTrack(remove.getAttribute('data-remove-required')));
  });
  return fold;
}

// Rows of found tracks with their listening buttons; the pick button carries the track id.
function renderTrackPicks(box, query, attribute, emptyNote) {
  if (!String(query).trim() && emptyNote) {
    box.replaceChildren();
    return;
  }
  const found = searchTracks(query, S.tracks);
  if (!found.length) {
    writeMarkup(box, `<p class="small">${esc(plainText('Aucun titre trouvé.'))}</p>`);
    return;
  }
  const prefix = attribute === 'data-add-required' ? '＋ ' : '';
  box.innerHTML = found.map((t) => `<div class="trackPick"><button type="button" class="btn small" ${attribute}="${esc(t.id)}" data-vm-safe-managed>${esc(prefix + artistTitle(t))}</button>`
    + ` · ${sourceBadge(t)} ${listenButtons(t)}</div>`).join('');
}

function addRequiredTrack(id, field, results) {
  const studio = normalizeStudio(S.studio);
  if (studio.required.length >= MAX_REQUIRED_TRACKS) {
    showToast('Maximum 30 titres obligatoires.', 'bad');
    return false;
  }
  if (!studio.required.includes(id)) studio.required.push(id);
  S.studio = studio;
  field.value = '';
  results.replaceChildren();
  renderRequiredTracks();
  repaintGenerator('studio-summary');
  save();
  return true;
}

function removeRequiredTrack(id) {
  const studio = normalizeStudio(S.studio);
  S.studio = { ...studio, required: studio.required.filter((r) => r !== id) };
  renderRequiredTracks();
  repaintGenerator('studio-summary');
  save();
}

function renderRequiredTracks() {
  const list = byId('requiredList');
  if (!list) return;
  const rows = normalizeStudio(S.studio).required.map((id) => {
    const t = findTrack(id);
    const text = t ? esc(artistTitle(t)) + ' ' + listenButtons(t) : esc(`Titre absent : ${id}`);
    return `<div class="trackPick">${text} <button type="button" class="btn small" data-remove-required="${esc(id)}">${esc(plainText('Retirer'))}</button></div>`;
  });
  list.innerHTML = rows.join('');
}

function anchorsPanel() {
  const panel = studioNode('div', 'panel anchorsPanel studioAdvancedOnly', 'anchorsPanel');
  const heading = studioNode('h3');
  writeText(heading, 'Titres imposés');
  const note = studioNode('p', 'small');
  writeText(note, 'Le départ, le moment fort (vers 70 % du set) et le final restent verrouillés après génération. Ces choix explicites peuvent sortir des filtres de genre et BPM.');
  const cards = studioNode('div', 'anchorCards');
  for (const [k, title] of ANCHOR_KINDS) cards.appendChild(anchorCard(k, title));
  const repeats = studioNode('label', 'checkLine');
  const box = studioNode('input', '', 'avoidRepeats');
  box.type = 'checkbox';
  const text = studioNode('span');
  writeText(text, 'Limiter les titres déjà utilisés en soirée');
  repeats.append(box, ' ', text);
  box.addEventListener('change', () => {
    S.avoidRepeats = box.checked;
    repaintGenerator('studio-summary');
    save();
  });
  const repeatsNote = studioNode('p', 'small');
  writeText(repeatsNote, 'Favorise la nouveauté selon les sets sauvegardés avec une date passée ou du jour, sans exclure tes incontournables.');
  panel.append(heading, note, cards, repeats, repeatsNote);
  return panel;
}

function anchorCard(k, title) {
  const card = studioNode('div', 'anchorCard', `anchor-${k}`);
  const heading = studioNode('strong');
  writeText(heading, title);
  const line = studioNode('div', 'small', `anchor-${k}-label`);
  const field = studioNode('input', 'input', `anchor-${k}-search`);
  field.type = 'search';
  if (i18n()) i18n().attr(field, 'placeholder', 'Rechercher un titre');
  else field.placeholder = 'Rechercher un titre';
  const results = studioNode('div', 'trackPicks', `anchor-${k}-results`);
  const clear = vmCoreButton(`anchor-${k}-clear`, 'Automatique', () => oneGeneratorAction(() => setAnchor(k, '')));
  clear.setAttribute('data-vm-safe-managed', '');
  field.addEventListener('input', () => renderTrackPicks(results, field.value, 'data-anchor-pick', true));
  results.addEventListener('click', (event) => {
    const pick = event.target.closest?.('[data-anchor-pick]');
    if (!pick) return;
    field.value = '';
    results.replaceChildren();
    oneGeneratorAction(() => setAnchor(k, pick.getAttribute('data-anchor-pick')));
  });
  card.append(heading, line, field, results, clear);
  return card;
}

function setAnchor(k, id) {
  S.anchors = { ...normalizeAnchors(S.anchors), [k]: id };
  if (k === 'start' && id) setGenControl('genSeed', '');
  renderAnchors();
  repaintGenerator('generator');
  save();
}

function renderAnchors() {
  const anchors = normalizeAnchors(S.anchors);
  for (const [k] of ANCHOR_KINDS) {
    const line = byId(`anchor-${k}-label`);
    if (!line) continue;
    const id = anchors[k];
    const t = id ? findTrack(id) : null;
    if (t) line.innerHTML = esc(artistTitle(t)) + ' ' + listenButtons(t);
    else writeText(line, id ? 'Titre absent : choisis un autre morceau' : 'Automatique');
  }
  const box = byId('avoidRepeats');
  if (box) box.checked = S.avoidRepeats === true;
  repaintGenerator('studio-summary');
}

function durationSetup() {
  const box = studioNode('div', 'panel durationSetup');
  const heading = studioNode('h3');
  writeText(heading, 'Durée des morceaux');
  const audit = studioNode('p', 'small', 'durationAudit');
  const grid = studioNode('div', 'studioGrid');
  for (const k of LENGTH_KEYS) grid.appendChild(studioControl(k));
  const note = studioNode('p', 'small');
  writeText(note, 'Les fichiers plus longs sont exclus de la sélection automatique (0 = tous). Le temps prévu par titre limite sa contribution au set ; il ne coupe pas la lecture et ne modifie pas le fichier. 0 = durée du fichier.');
  box.append(heading, audit, grid, note);
  return box;
}

// ---- energy editor ------------------------------------------------------------

function energyFormSettings() {
  const settings = {};
  for (const id of ['genEnergyStart', 'genEnergyEnd', 'genMode']) settings[id] = genControlValue(id);
  return settings;
}

function energyCurve() {
  return normalizeCurve(S.curve);
}

function renderEnergyLine() {
  const drawing = byId('energyCurveDrawing');
  if (drawing) writeMarkup(drawing, curveSVG(energyEditorSamples(energyFormSettings(), energyCurve()), 'Courbe cible'));
}

function renderEnergyEditor() {
  const editor = byId('energyEditor');
  if (!editor) return;
  if (!byId('energyCurveDrawing')) buildEnergyEditor(editor);
  const curve = energyCurve();
  ENERGY_SLIDERS.forEach((_, i) => {
    const slider = byId(`energyPoint${i}`);
    if (slider) slider.value = String(curve[i]);
    const shown = byId(`energyPoint${i}Value`);
    if (shown) shown.textContent = String(Math.round(curve[i]));
  });
  renderEnergyLine();
}

function buildEnergyEditor(editor) {
  const drawing = studioNode('div', 'energyCurve', 'energyCurveDrawing');
  const note = studioNode('p', 'small');
  writeText(note, 'Énergie estimée à partir du BPM et du genre, sans analyse audio. Bouger un curseur active la courbe personnalisée.');
  const sliders = studioNode('div', 'energySliders');
  ENERGY_SLIDERS.forEach((label, i) => {
    const row = studioNode('div', 'energySlider');
    const input = studioNode('input', '', `energyPoint${i}`);
    input.type = 'range';
    input.min = '1';
    input.max = '100';
    const value = studioNode('span', 'small', `energyPoint${i}Value`);
    input.addEventListener('input', () => moveEnergyPoint(i, input.value));
    row.append(studioLabelFor(input.id, label), input, value);
    sliders.appendChild(row);
  });
  editor.append(drawing, note, sliders);
}

function moveEnergyPoint(i, raw) {
  const curve = energyCurve();
  curve[i] = vmClamp(Number(raw) || 1, 1, 100);
  S.curve = curve;
  setGenControl('genMode', 'custom');
  const shown = byId(`energyPoint${i}Value`);
  if (shown) shown.textContent = String(Math.round(curve[i]));
  renderEnergyLine();
}

// ---- DJ marks of a track (the library's notebook) --------------------------------

function studioTrackFields(t) {
  const rows = TRACK_MARK_FIELDS.map(([field, label, options]) => {
    const choices = options.map(([value, text]) => `<option value="${esc(value)}"${String(t?.[field] ?? '') === value ? ' selected' : ''}>${esc(plainText(text))}</option>`).join('');
    return `<label class="small">${esc(plainText(label))} <select class="input" data-track-mark="${field}">${choices}</select></label>`;
  }).join('');
  return `<div class="studioTrackFields">${rows}`
    + `<label class="checkLine"><input type="checkbox" data-track-mark="djExcluded"${t?.djExcluded ? ' checked' : ''}> ${esc(plainText('Exclure ce titre et ses autres sources du générateur'))}</label>`
    + `<p class="small">${esc(plainText('Repères personnels, sans analyse audio ni mesure de popularité en ligne.'))}</p></div>`;
}

// The notebook saves without a library event: the mark edit itself makes the generator repaint.
function readTrackStudioFields(t) {
  if (!t) return;
  for (const [field, , options] of TRACK_MARK_FIELDS) {
    const value = document.querySelector(`[data-track-mark="${field}"]`)?.value ?? '';
    t[field] = options.some(([v]) => v === value) ? value : '';
  }
  t.djExcluded = document.querySelector('[data-track-mark="djExcluded"]')?.checked === true;
  invalidatePresentation();
}

// ---- the panel ------------------------------------------------------------------

function studioPanel() {
  const panel = studioNode('div', 'panel generatorStudio', 'generatorStudio');
  const head = studioNode('div', 'row wraprow studioHead');
  const heading = studioNode('h2');
  writeText(heading, 'Mes réglages DJ');
  const modes = studioNode('div', 'row studioModes');
  modes.append(modeButton('studioQuick', 'Rapide', 'quick'), modeButton('studioAdvanced', 'Avancé', 'advanced'));
  head.append(heading, modes);
  const note = studioNode('p', 'small');
  writeText(note, 'Choisis la durée et l’évolution de l’énergie. Les morceaux locaux et streaming restent disponibles.');
  const quick = studioNode('div', 'studioGrid', 'quickStudio');
  quick.append(studioControl('context'), studioControl('direction'));
  for (const id of ['genDuration', 'genEnergyStart', 'genEnergyEnd']) {
    const field = byId(id);
    const holder = field?.closest('.genField');
    if (holder) quick.appendChild(holder);
  }
  const styles = studioNode('p', 'small studioStyleNote');
  writeText(styles, 'Repères : festival = pics et respirations, techno = tension continue et tempo serré, mélodique = progression harmonique et émotions. Hors mode Libre : tonalités connues et compatibles, tempo borné et continuité des genres obligatoires. Les profils favorisent les genres associés sans remplacer tes filtres. Leur courbe relie tes énergies de départ et de fin ; le voyage en trois étapes reste prioritaire. Cohérence estimée sur les métadonnées et les mesures audio locales disponibles, à valider à l’écoute.');
  const summary = studioNode('div', 'studioSummary small', 'studioSummary');
  summary.setAttribute('role', 'status');
  summary.setAttribute('aria-live', 'polite');
  const coverage = studioNode('div', 'studioCoverage small', 'studioCoverage');
  const advanced = studioNode('div', 'studioAdvancedFields', 'studioAdvancedFields');
  for (const [title, keys, text] of STUDIO_GROUPS) advanced.appendChild(studioGroup(title, keys, text));
  advanced.appendChild(requiredGroup());
  panel.append(head, note, profileToolbar(), quick, styles, summary, coverage, advanced);
  return panel;
}

function bindGeneratorStudio() {
  const page = byId('generator');
  if (!page || byId('generatorStudio')) return;
  page.prepend(studioPanel());
  const panel = page.querySelector('.genrePanel');
  const anchorsAt = byId('anchorsSlot');
  if (anchorsAt) anchorsAt.replaceWith(anchorsPanel());
  else panel?.appendChild(anchorsPanel());
  for (const id of ['genMode', 'genEnergyStart', 'genEnergyEnd']) {
    byId(id)?.addEventListener('change', () => renderEnergyEditor());
  }
  renderGeneratorProfiles();
  renderEnergyEditor();
  renderStudioMode();
}

// The track-length box joins the page arrangement right after the pool audit is built.
function placeDurationSetup() {
  const audit = byId('poolAudit');
  if (!audit || document.querySelector('.durationSetup')) return;
  audit.before(durationSetup());
}

onCore('bind', bindGeneratorStudio);
onCore('render:anchors', renderAnchors);
onCore('render:energy-editor', renderEnergyEditor);
onCore('render:studio-controls', () => vmWithGeneratorPaint(renderStudioControls));
onCore('render:required-tracks', renderRequiredTracks);
provideCore('studioTrackFields', studioTrackFields);
provideCore('readTrackStudioFields', readTrackStudioFields);
