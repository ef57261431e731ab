// The core's side of generator eligibility: it hands the eligibility module
// the library and its neighbours' verdicts, takes the criteria from the
// generator form and files genres into families for the whole engine.

const PREPARATION_WITHOUT_GATE = Object.freeze({ allowed: true, state: 'unchecked', detail: '' });

function translatedSettingLabel(text) {
  const runtime = globalThis.VexMoraI18n;
  return runtime && typeof runtime.message === 'function' ? runtime.message(text) : text;
}

// Hooks look their neighbours up when called, so concerns loaded after this
// file (availability gate, construction rules, audio index) are seen.
function configureEligibility() {
  VexMoraEligibility.configure({
    library: () => S.tracks,
    trackSource: (t) => trackSource(t),
    blocked: (t) => coreService('inspectTrackContent')?.(t)?.blocked === true,
    sig: (t) => sig(t),
    subgenrePref: (genre) => subgenrePref(genre),
    preparation: (t) => (typeof vmGeneratorPreparationStatus === 'function'
      ? vmGeneratorPreparationStatus(t) : PREPARATION_WITHOUT_GATE),
    nativeStatus: (t) => (playerState()?.native?.ready && coreService('nativeAudioStatus')
      ? coreService('nativeAudioStatus')(t) : null),
    nativeOffline: () => !!playerState()?.native?.ready && playerState().native.available === false,
    // The construction stage only sees tracks the availability stage kept.
    constructionTrack: (t, studio, min, max) => (typeof constructionMetadata === 'function'
      ? constructionMetadata(t, studio, min, max) : true),
    rekordboxFamily: (genre) => {
      const xml = globalThis.VexMoraRekordboxXml;
      return xml && typeof xml.family === 'function' ? xml.family(genre) : null;
    },
    settingLabel(key, value) {
      if (arguments.length < 2) {
        const label = Object.hasOwn(STUDIO_SCHEMA, key) ? STUDIO_SCHEMA[key].label : undefined;
        return translatedSettingLabel(label || key);
      }
      return translatedSettingLabel(String(studioLabel(key, value) ?? ''));
    },
    locale: () => globalThis.VexMoraI18n?.getLocale?.() || 'fr',
  });
}

if (typeof VexMoraEligibility !== 'undefined') configureEligibility();

function genControlText(id) {
  const el = byId(id);
  return el && el.value != null ? String(el.value) : (GEN_SETTING_DEFAULTS[id] ?? '');
}

function selectedGenGenres() {
  const genres = [];
  for (const id of ['genGenre1', 'genGenre2', 'genGenre3']) {
    const value = genControlText(id);
    if (value && !genres.includes(value)) genres.push(value);
  }
  return genres;
}

function vmGeneratorCriteria() {
  return {
    genres: selectedGenGenres(),
    preset: isDjPresetId(S.djPreset) ? S.djPreset : 'club',
    presetName: preset().name,
    studio: normalizeStudio(S.studio),
    bpm: { min: genControlText('genBpmMin'), max: genControlText('genBpmMax') },
  };
}

// The paints of one synchronous redraw of the generator page share one
// evaluation; the generator itself always evaluates anew.
let vmEligibilityPaintScope = null;

function vmEligibilityFingerprint() {
  const audio = playerState()?.native ?? null;
  return {
    recipe: JSON.stringify(captureRecipe()),
    tracks: S.tracks,
    length: S.tracks.length,
    native: audio,
    nativeAvailable: audio ? audio.available : undefined,
    folderCheck: S.folderCheck,
    // Raised by the router whenever the library, audio results, language or saved sets change.
    revision: typeof presentation !== 'undefined' ? presentation.revision : 0,
  };
}

function sameFingerprint(a, b) {
  return Object.keys(a).every((k) => a[k] === b[k]);
}

// A generation works its evaluation out in slices and keeps it for the page's
// next paints and its own pool, while nothing it depends on changes; the
// generation drops it when it ends.
let vmPrimedEvaluation = null;

async function vmPrimeGeneratorEvaluation() {
  const fingerprint = vmEligibilityFingerprint();
  const evaluation = await runInSlices(VexMoraEligibility.evaluation(S.tracks, vmGeneratorCriteria()));
  vmPrimedEvaluation = sameFingerprint(fingerprint, vmEligibilityFingerprint()) ? { fingerprint, evaluation } : null;
  return evaluation;
}

function vmDropPrimedEvaluation() {
  vmPrimedEvaluation = null;
}

function vmPrimedGeneratorEvaluation() {
  const primed = vmPrimedEvaluation;
  return primed && sameFingerprint(primed.fingerprint, vmEligibilityFingerprint()) ? primed.evaluation : null;
}

// The generator's studio, summary, brief and pool paints run only while its page is shown.
function vmWithGeneratorPaint(paint) {
  if (S.view !== 'generator') return undefined;
  if (vmEligibilityPaintScope) return paint();
  vmEligibilityPaintScope = { fingerprint: vmPrimedEvaluation?.fingerprint ?? null, evaluation: vmPrimedEvaluation?.evaluation ?? null };
  try {
    return paint();
  } finally {
    vmEligibilityPaintScope = null;
  }
}

function vmGeneratorEvaluation() {
  const scope = vmEligibilityPaintScope;
  if (!scope) return VexMoraEligibility.evaluate(S.tracks, vmGeneratorCriteria());
  const fingerprint = vmEligibilityFingerprint();
  if (scope.evaluation && sameFingerprint(scope.fingerprint, fingerprint)) return scope.evaluation;
  scope.fingerprint = fingerprint;
  scope.evaluation = VexMoraEligibility.evaluate(S.tracks, vmGeneratorCriteria());
  return scope.evaluation;
}

// What a paint derives from one evaluation's whole library or pool, kept with
// that evaluation: it holds exactly as long as the evaluation does.
const vmEvaluationMemos = new WeakMap();

function vmEvaluationMemoTable(evaluation) {
  let table = vmEvaluationMemos.get(evaluation);
  if (!table) {
    table = new Map();
    vmEvaluationMemos.set(evaluation, table);
  }
  return table;
}

// `steps(evaluation)` gives a generator of steps; the paint runs it to its end
// unless a generation worked it out in slices beforehand.
function vmEvaluationMemo(evaluation, steps) {
  const table = vmEvaluationMemoTable(evaluation);
  if (!table.has(steps)) table.set(steps, runToEnd(steps(evaluation)));
  return table.get(steps);
}

async function vmPrimeEvaluationMemo(evaluation, steps) {
  if (vmEvaluationMemoTable(evaluation).has(steps)) return;
  const value = await runInSlices(steps(evaluation));
  if (vmPrimedGeneratorEvaluation() === evaluation) vmEvaluationMemoTable(evaluation).set(steps, value);
}

function eligibleGeneratorTracks() {
  return [...vmGeneratorEvaluation().eligible];
}

// The generator's own evaluation, spread over tasks so a big library never holds the page.
async function eligibleGeneratorTracksInSlices() {
  return [...(vmPrimedGeneratorEvaluation() ?? (await vmPrimeGeneratorEvaluation())).eligible];
}

function studioPool(tracks, studio) {
  return VexMoraEligibility.pool(tracks, studio);
}

function matchesGenGenre(track, selector) {
  return VexMoraEligibility.matchesGenre(track, selector, S.tracks);
}

function genGenreLabel(selector) {
  return VexMoraEligibility.isExact(selector)
    ? `${VexMoraEligibility.selectorLabel(selector, S.tracks)} (précis)`
    : `${selector} (famille)`;
}

function genericGenre(genre) {
  return VexMoraEligibility.familyOf(genre, S.tracks);
}

const genreFamily = genericGenre;

function genericGenres() {
  return vmGeneratorEvaluation().families.map((f) => ({ name: f.name, count: f.usable }));
}

function exactGenreCounts() {
  return vmGeneratorEvaluation().genres.map((g) => ({ name: g.name, key: g.key, family: g.family, count: g.usable }));
}

function genres() {
  return VexMoraLibrary.genreOptions(S.tracks).map((g) => g.label);
}

function subgenreKey(genre) {
  return normText(VexMoraEligibility.labelOf(genre, S.tracks));
}

function hasOwnEntries(object) {
  for (const key in object) if (Object.hasOwn(object, key)) return true;
  return false;
}

function subgenrePref(genre) {
  const prefs = S.subPrefs;
  // Most libraries have no preference at all: no need to fold every genre.
  if (!prefs || typeof prefs !== 'object' || !hasOwnEntries(prefs)) return '';
  const key = subgenreKey(genre);
  return key && Object.hasOwn(prefs, key) ? prefs[key] : '';
}

const SUBGENRE_CYCLE = Object.freeze({ '': 'prefer', prefer: 'avoid', avoid: '' });

function cycleSubgenre(genre) {
  const key = subgenreKey(genre);
  if (!key) return '';
  const current = subgenrePref(genre);
  const next = Object.hasOwn(SUBGENRE_CYCLE, current) ? SUBGENRE_CYCLE[current] : '';
  const prefs = { ...(S.subPrefs || {}) };
  if (next) prefs[key] = next;
  else delete prefs[key];
  S.subPrefs = prefs;
  save();
  repaintGenerator('generator');
  return next;
}

const SUBGENRE_SLICE = 512;

function* subgenreGroupSteps() {
  const selectors = selectedGenGenres();
  const rows = new Map();
  for (let i = 0; i < S.tracks.length; i++) {
    if (i % SUBGENRE_SLICE === SUBGENRE_SLICE - 1) yield;
    const t = S.tracks[i];
    const info = VexMoraEligibility.genreInfo(t?.genre, S.tracks);
    if (!info.key) continue;
    if (selectors.length && !selectors.some((g) => matchesGenGenre(t, g))) continue;
    const id = `${info.family}\u0000${info.key}`;
    const row = rows.get(id);
    if (row) row.count += 1;
    else rows.set(id, { family: info.family, genre: info.label, key: info.key, count: 1 });
  }
  return [...rows.values()].sort((a, b) => (a.family < b.family ? -1 : a.family > b.family ? 1 : b.count - a.count));
}

function selectedSubgenreGroups() {
  return runToEnd(subgenreGroupSteps());
}
