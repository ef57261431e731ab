// Studio settings (one typed schema shared by the controls, persistence,
// recipes and profiles), the generator form controls and the six DJ presets.

function studioChoice(label, values, labels, fallback) {
  return labels ? { label, type: 'choice', values, labels, default: fallback } : { label, type: 'choice', values, default: fallback };
}
function studioNumber(label, min, max, fallback) {
  return { label, type: 'number', min, max, default: fallback };
}
function studioBool(label, fallback) {
  return { label, type: 'bool', default: fallback };
}
function studioText(label, fallback, type = 'text') {
  return { label, type, default: fallback };
}

const STUDIO_SCHEMA = Object.freeze({
  briefTempo: { type: 'choice', values: ['auto', 'manual'], default: 'auto' },
  direction: studioChoice('Construction du set', ['coherent', 'festival', 'techno', 'melodic', 'free'], [
    'Harmonique · ma sélection', 'Festival · pics et respirations', 'Techno · continuité et tension',
    'Mélodique · progression et émotions', 'Libre · anciens réglages'], 'coherent'),
  mode: { type: 'choice', values: ['quick', 'advanced'], default: 'quick' },
  maxTrackMinutes: studioNumber('Durée maximale du fichier · min (0 = tous)', 0, 1440, 20),
  playMinutes: studioNumber('Temps prévu par titre · min (0 = fichier)', 0, 120, 5),
  context: studioChoice('Contexte', ['free', 'warmup', 'club', 'peak', 'closing', 'festival', 'bar', 'wedding'], [
    'Libre', 'Warm-up', 'Club', 'Peak time', 'Fin de soirée', 'Festival', 'Bar / lounge',
    'Mariage / soirée privée'], 'free'),
  bpmStart: studioNumber('BPM de départ · 0 = auto', 0, 220, 0),
  bpmEnd: studioNumber('BPM d’arrivée · 0 = auto', 0, 220, 0),
  decade: studioChoice('Époque', ['all', '1980', '1990', '2000', '2010', '2020', '2030'], [
    'Toutes', 'Années 80', 'Années 90', 'Années 2000', 'Années 2010', 'Années 2020', 'Années 2030'], 'all'),
  chronology: studioBool('Favoriser un voyage chronologique', false),
  mood: studioChoice('Ambiance souhaitée', ['any', 'euphoric', 'dark', 'deep', 'chill'],
    ['Libre', 'Euphorique', 'Sombre', 'Deep', 'Chill'], 'any'),
  vocals: studioChoice('Présence de voix', ['any', 'vocal', 'instrumental'],
    ['Peu importe', 'Plutôt chanté', 'Plutôt instrumental'], 'any'),
  hitRatio: studioNumber('Titres connus souhaités · % (−1 = libre)', -1, 100, -1),
  artist: studioText('Artiste à favoriser dans ma collection', ''),
  avoidArtists: studioText('Artistes écartés', ''),
  harmonic: studioChoice('En mode Libre : harmonie', ['soft', 'strict'],
    ['Souple · privilégier les accords', 'Stricte · uniquement les accords connus'], 'soft'),
  level: studioChoice('Transitions', ['easy', 'balanced', 'open'],
    ['Douces · 3 BPM maximum', 'Équilibrées · 5 BPM maximum', 'Ouvertes · 8 BPM maximum'], 'balanced'),
  favorites: studioBool('Favoriser mes favoris', false),
  source: studioChoice('Sources autorisées', ['all', 'local', 'streaming', 'soundcloud', 'beatport', 'spotify',
    'tidal', 'applemusic', 'beatsource', 'deezer', 'amazonmusic'], ['Local + streaming', 'Local',
    'Toutes les plateformes streaming', 'SoundCloud', 'Beatport', 'Spotify', 'TIDAL', 'Apple Music', 'Beatsource',
    'Deezer', 'Amazon Music'], 'all'),
  journey: studioBool('Activer les trois étapes du voyage', false),
  stage1: studioNumber('Durée relative du départ', 1, 20, 1),
  stage2: studioNumber('Durée relative du milieu', 1, 20, 1),
  stage3: studioNumber('Durée relative du final', 1, 20, 1),
  energy1: studioNumber('Énergie départ · étape 1', 1, 100, 40),
  energy2: studioNumber('Énergie milieu · étape 2', 1, 100, 75),
  energy3: studioNumber('Énergie final · étape 3', 1, 100, 65),
  b2b: studioBool('Activer le B2B', false),
  rotation: studioNumber('Morceaux avant alternance', 1, 10, 2),
  dj1: studioText('Nom du DJ 1', 'Moi'),
  dj2: studioText('Nom du DJ 2', 'Guest'),
  djGenre1: studioText('Genre favorisé par DJ 1', '', 'genre'),
  djGenre2: studioText('Genre favorisé par DJ 2', '', 'genre'),
  narrative: studioChoice('Narration du set', ['story', 'waves', 'linear', 'none'], [
    'Histoire complète · 8 moments', 'Vagues · pics et respirations', 'Progression régulière',
    'Aucune sculpture supplémentaire'], 'story'),
  vocalSpacing: studioBool('Éviter deux titres très vocaux à la suite', true),
  genreBridge: studioBool('Autoriser les ponts de genre contrôlés', true),
});

const STUDIO_TEXT_LIMIT = 160;
const MAX_REQUIRED_TRACKS = 30;

function normalizeStudioSetting(entry, value) {
  switch (entry.type) {
    case 'bool': return typeof value === 'boolean' ? value : entry.default;
    case 'number':
      return typeof value === 'number' && Number.isFinite(value)
        ? Math.round(vmClamp(value, entry.min, entry.max)) : entry.default;
    case 'choice': return entry.values.includes(value) ? value : entry.default;
    default: return typeof value === 'string' ? value.slice(0, STUDIO_TEXT_LIMIT) : entry.default;
  }
}

function uniqueTrackIds(list, limit) {
  const out = [];
  for (const item of list) {
    if (typeof item === 'string' && !out.includes(item)) out.push(item);
    if (out.length >= limit) break;
  }
  return out;
}

function normalizeStudio(input) {
  const source = input && typeof input === 'object' ? input : {};
  const studio = {};
  for (const [key, entry] of Object.entries(STUDIO_SCHEMA)) studio[key] = normalizeStudioSetting(entry, source[key]);
  studio.required = Array.isArray(source.required) ? uniqueTrackIds(source.required, MAX_REQUIRED_TRACKS) : [];
  return studio;
}

function studioLabel(key, value) {
  const entry = Object.hasOwn(STUDIO_SCHEMA, key) ? STUDIO_SCHEMA[key] : null;
  const at = entry?.labels ? entry.values.indexOf(value) : -1;
  return at >= 0 ? entry.labels[at] : value;
}

// Defaults of the generator form controls (GEN_SETTING_IDS); their values stay strings.
const GEN_SETTING_DEFAULTS = Object.freeze({
  uiDensity: 'comfort', genGenre1: '', genGenre2: '', genGenre3: '', genBpmMin: '118', genBpmMax: '135',
  genDuration: '90', genCount: '40', genEnergyStart: '45', genEnergyEnd: '82', genMode: 'smart', genSeed: '',
  playlistName: 'Mon set',
});
const GEN_CURVE_MODES = Object.freeze(['smart', 'balanced', 'wave', 'down', 'custom']);

function makeDjPreset(name, short, bpm, duration, count, energyRange, curve, weights, desc) {
  const [transitionW, energyW, bpmW, genreBonus, artistPenalty, preferBonus, clashPenalty, jumpPenalty] = weights;
  return Object.freeze({
    name, short, bpm: Object.freeze(bpm), duration, count, energy: Object.freeze(energyRange), curve,
    transitionW, energyW, bpmW, genreBonus, artistPenalty, preferBonus, clashPenalty, jumpPenalty, desc,
  });
}

const DJ_PRESETS = Object.freeze({
  club: makeDjPreset('Club Journey', '2h · progression', [120, 132], 120, 45, [42, 88], 'smart',
    [1.08, 0.72, 0.46, 16, 18, 18, 10, 13],
    'Progression lente, transitions propres, cohérence harmonique et montée d’énergie sur la durée.'),
  mainstage: makeDjPreset('Mainstage 2026', '75 min · impact', [124, 134], 75, 34, [70, 98], 'wave',
    [0.92, 0.48, 0.28, 12, 22, 16, 5, 7],
    'Plus de pics, changements rapides et morceaux à fort impact. Pensé pour une dynamique festival/mainstage.'),
  peak: makeDjPreset('Peak-Time Techno', '90 min · pression', [132, 150], 90, 38, [76, 99], 'smart',
    [0.82, 0.38, 0.32, 20, 14, 20, 4, 9],
    'BPM serré, énergie haute et continuité rythmique prioritaire. L’harmonie reste utile mais moins dominante.'),
  melodic: makeDjPreset('Melodic Cinematic', '120 min · voyage', [120, 130], 120, 42, [38, 90], 'wave',
    [1.18, 0.62, 0.42, 18, 18, 20, 14, 13],
    'Voyage harmonique, respirations et vagues d’énergie. Favorise les transitions longues et cohérentes.'),
  afrolatin: makeDjPreset('Afro / Latin Club', '120 min · groove', [108, 128], 120, 46, [48, 92], 'wave',
    [0.90, 0.52, 0.24, 14, 24, 20, 5, 6],
    'Groove et rotation des artistes avant tout, avec davantage de liberté BPM et harmonique pour les transitions vocales.'),
  open: makeDjPreset('Open Format Headliner', '90 min · hits', [85, 150], 90, 48, [58, 96], 'wave',
    [0.70, 0.42, 0.12, 7, 30, 14, 3, 3],
    'Grande variété, changements de tempo/genre et rotation rapide des artistes. Le moteur accepte davantage de sauts façon open format.'),
});

function isDjPresetId(id) {
  return typeof id === 'string' && Object.hasOwn(DJ_PRESETS, id);
}

function preset() {
  return isDjPresetId(S.djPreset) ? DJ_PRESETS[S.djPreset] : DJ_PRESETS.club;
}

// The generator page's paints ("generator", "anchors", "energy-editor", "studio-controls",
// "required-tracks", "studio-summary") are registered by its screen at the core's "render:" points.
function repaintGenerator(...parts) {
  if (typeof runHooks !== 'function') return;
  for (const part of parts) runHooks(`render:${part}`);
}

// Writes one generator form control when the page has it.
function setGenControl(id, value) {
  const el = typeof byId === 'function' ? byId(id) : null;
  if (el) el.value = String(value);
}

function applyDjPreset(id) {
  if (!isDjPresetId(id)) return;
  const p = DJ_PRESETS[id];
  S.djPreset = id;
  setGenControl('genBpmMin', p.bpm[0]);
  setGenControl('genBpmMax', p.bpm[1]);
  setGenControl('genDuration', p.duration);
  setGenControl('genCount', p.count);
  setGenControl('genEnergyStart', p.energy[0]);
  setGenControl('genEnergyEnd', p.energy[1]);
  setGenControl('genMode', p.curve);
  save();
  repaintGenerator('generator');
  showToast(`${p.name} appliqué`, 'good');
  repaintGenerator('energy-editor');
}
