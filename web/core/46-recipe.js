// A recipe is everything one generation is asked to do, captured once at its
// start; named recipes are the generator profiles.

const DEFAULT_CURVE = Object.freeze([35, 50, 75, 90, 65]);
// The generator form values a recipe keeps: every control but the density and the set name.
const RECIPE_SETTING_IDS = Object.freeze(['genGenre1', 'genGenre2', 'genGenre3', 'genBpmMin', 'genBpmMax',
  'genDuration', 'genCount', 'genEnergyStart', 'genEnergyEnd', 'genMode', 'genSeed']);
const RECIPE_TEXT_LIMIT = 300;
const RECIPE_UNSAFE_KEYS = new Set(['__proto__', 'constructor', 'prototype']);
const MAX_PROFILES = 100;

// Energy start, energy end and curve mode of each context; other contexts leave the curve alone.
const CONTEXT_CURVES = Object.freeze({
  warmup: [30, 55, 'smart'], club: [45, 82, 'smart'], peak: [75, 95, 'balanced'], closing: [75, 35, 'smart'],
  festival: [60, 95, 'wave'], bar: [25, 50, 'balanced'], wedding: [40, 80, 'wave'],
});

function recipeSettingDefaults() {
  const settings = {};
  for (const id of RECIPE_SETTING_IDS) settings[id] = GEN_SETTING_DEFAULTS[id];
  return settings;
}

function recipeText(value) {
  return typeof value === 'string' ? value : '';
}

function normalizeAnchors(anchors) {
  return { start: recipeText(anchors?.start), peak: recipeText(anchors?.peak), end: recipeText(anchors?.end) };
}

function normalizeSubPrefs(prefs) {
  const out = {};
  if (!prefs || typeof prefs !== 'object') return out;
  for (const key of Object.keys(prefs)) {
    if (!RECIPE_UNSAFE_KEYS.has(key) && (prefs[key] === 'prefer' || prefs[key] === 'avoid')) out[key] = prefs[key];
  }
  return out;
}

function normalizeCurve(curve) {
  if (!Array.isArray(curve) || curve.length !== 5) return [...DEFAULT_CURVE];
  return curve.map((v) => (typeof v === 'number' && Number.isFinite(v) ? vmClamp(v, 1, 100) : 50));
}

function normalizeRecipe(value) {
  const input = value && typeof value === 'object' ? value : {};
  const settings = recipeSettingDefaults();
  const given = input.settings && typeof input.settings === 'object' ? input.settings : {};
  for (const id of RECIPE_SETTING_IDS) {
    if (Object.hasOwn(given, id) && typeof given[id] === 'string') settings[id] = given[id].slice(0, RECIPE_TEXT_LIMIT);
  }
  return {
    version: 1,
    studio: normalizeStudio(input.studio),
    settings,
    curve: normalizeCurve(input.curve),
    anchors: normalizeAnchors(input.anchors),
    subPrefs: normalizeSubPrefs(input.subPrefs),
    djPreset: isDjPresetId(input.djPreset) ? input.djPreset : 'club',
    avoidRepeats: input.avoidRepeats === true,
  };
}

function genControlValue(id) {
  const el = typeof byId === 'function' ? byId(id) : null;
  return el && typeof el.value === 'string' ? el.value : GEN_SETTING_DEFAULTS[id];
}

function captureRecipe() {
  const settings = {};
  for (const id of RECIPE_SETTING_IDS) settings[id] = genControlValue(id);
  return {
    version: 1,
    studio: normalizeStudio(S.studio),
    settings,
    curve: Array.isArray(S.curve) ? [...S.curve] : [...DEFAULT_CURVE],
    anchors: normalizeAnchors(S.anchors),
    subPrefs: { ...(S.subPrefs || {}) },
    djPreset: S.djPreset,
    avoidRepeats: S.avoidRepeats,
  };
}

// A choice list that no longer offers the stored value gets it back, marked absent.
function writeRecipeSettings(settings) {
  for (const id of RECIPE_SETTING_IDS) {
    const el = typeof byId === 'function' ? byId(id) : null;
    if (!el) continue;
    const value = settings[id];
    if (el.tagName === 'SELECT' && ![...el.options].some((o) => o.value === value)) {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = `${value} (absent)`;
      el.appendChild(option);
    }
    el.value = value;
  }
}

function restoreRecipe(value) {
  const recipe = normalizeRecipe(value);
  S.studio = recipe.studio;
  S.curve = recipe.curve;
  S.anchors = recipe.anchors;
  S.subPrefs = recipe.subPrefs;
  S.djPreset = recipe.djPreset;
  S.avoidRepeats = recipe.avoidRepeats;
  writeRecipeSettings(recipe.settings);
  repaintGenerator('generator');
  writeRecipeSettings(recipe.settings);
  repaintGenerator('anchors', 'energy-editor', 'studio-controls', 'required-tracks', 'studio-summary');
  return recipe;
}

// The set screen's "reload this set's settings" action.
function restoreLastRecipe() {
  if (!S.lastRecipe) {
    showToast('Ce set ne contient pas de réglages de génération enregistrés.', 'bad');
    return false;
  }
  restoreRecipe(S.lastRecipe);
  save();
  go('generator');
  return true;
}

function applyContext(context) {
  if (typeof context !== 'string' || !Object.hasOwn(CONTEXT_CURVES, context)) return false;
  const [start, end, mode] = CONTEXT_CURVES[context];
  setGenControl('genEnergyStart', start);
  setGenControl('genEnergyEnd', end);
  setGenControl('genMode', mode);
  S.studio = { ...normalizeStudio(S.studio), journey: false };
  repaintGenerator('studio-controls', 'energy-editor');
  return true;
}

function studioTurn(studio, position) {
  if (!studio?.b2b) return 0;
  const rotation = Number(studio.rotation) >= 1 ? Number(studio.rotation) : STUDIO_SCHEMA.rotation.default;
  return (Math.floor((Number(position) || 0) / rotation) % 2) + 1;
}

function normalizeProfiles(list) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((p) => p && typeof p.id === 'string' && typeof p.name === 'string')
    .slice(0, MAX_PROFILES)
    .map((p) => ({ id: p.id.slice(0, 200), name: p.name.slice(0, 80), recipe: normalizeRecipe(p.recipe) }));
}

function setSeed(id) {
  S.seedId = id == null ? '' : String(id);
  go('advisor');
}

function getSeed() {
  return S.seedId ? findTrack(S.seedId) : null;
}

// The profile list of the generator's studio panel, keeping its selection.
function renderGeneratorProfiles(selectedId) {
  const select = byId('profileSelect');
  if (!select) return;
  const keep = selectedId ?? select.value;
  select.replaceChildren();
  const none = document.createElement('option');
  none.value = '';
  none.textContent = 'Choisir un profil…';
  select.appendChild(none);
  for (const profile of S.generatorProfiles || []) {
    const option = document.createElement('option');
    option.value = profile.id;
    option.textContent = profile.name;
    option.setAttribute('data-i18n-ignore', '');
    select.appendChild(option);
  }
  select.value = (S.generatorProfiles || []).some((p) => p.id === keep) ? keep : '';
}

async function saveGeneratorProfile() {
  const field = byId('profileName');
  const name = String(field?.value ?? '').trim().slice(0, 80);
  if (!name) {
    showToast('Donne un nom à ton profil.', 'bad');
    field?.focus?.();
    return null;
  }
  const profiles = S.generatorProfiles = normalizeProfiles(S.generatorProfiles);
  const folded = normText(name);
  let profile = profiles.find((p) => normText(p.name) === folded);
  if (profile) {
    if (!confirm(`Remplacer les réglages du profil « ${profile.name} » ?`)) return null;
  } else {
    if (profiles.length >= MAX_PROFILES) {
      showToast('Maximum 100 profils.', 'bad');
      return null;
    }
    profile = { id: uid(), name, recipe: null };
    profiles.push(profile);
  }
  profile.recipe = captureRecipe();
  profile.name = name;
  renderGeneratorProfiles(profile.id);
  const stored = await save();
  if (stored) showToast('Profil enregistré avec ses réglages et titres imposés.', 'good');
  else showToast('Profil en session : exporte une sauvegarde JSON. ', 'bad');
  return profile;
}

function selectedGeneratorProfile() {
  const id = byId('profileSelect')?.value;
  return id ? (S.generatorProfiles || []).find((p) => p.id === id) || null : null;
}

function loadGeneratorProfile() {
  const profile = selectedGeneratorProfile();
  if (!profile) {
    showToast('Choisis un profil.', 'bad');
    return false;
  }
  restoreRecipe(profile.recipe);
  const field = byId('profileName');
  if (field) field.value = profile.name;
  save();
  showToast('Profil chargé. Le set actuel est conservé jusqu’à la prochaine génération.', 'good');
  return true;
}

// The destructive-action guard confirms the click first when it is installed.
function deleteGeneratorProfile() {
  const profile = selectedGeneratorProfile();
  if (!profile) return false;
  if (!confirm(`Supprimer le profil « ${profile.name} » ?`)) return false;
  S.generatorProfiles = (S.generatorProfiles || []).filter((p) => p !== profile);
  renderGeneratorProfiles('');
  save();
  return true;
}
