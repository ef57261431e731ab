// Turns any backup-shaped value (a backup file, a recovery checkpoint, an
// older ".vm" export) into clean snapshot data: malformed input is refused,
// tracks keep only known fields with the right types, lists are bounded.

const VM_BACKUP_FORMAT = 'vexmora-dj-backup';
const VM_DEFAULT_CURVE = [35, 50, 75, 90, 65];
const VM_PROTO_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

const VM_TRACK_TEXT_FIELDS = [
  'id', 'rekordboxId', 'name', 'artist', 'album', 'genre', 'key', 'location', 'comments', 'source', 'sourceHint',
  'trackKind', 'catalogGenre', 'previewUrl', 'catalogUrl', 'artworkUrl', 'personalNote', 'djMood', 'djVocals',
  'djFamiliarity', 'setDJ', 'audioFingerprint', 'audioKey',
];
const VM_TRACK_NUMBER_FIELDS = [
  'bpm', 'duration', 'year', 'rating', 'energy', 'catalogChecked', 'catalogConfidence', 'setPlaySeconds',
  'setTargetEnergy', 'audioAnalysisVersion', 'audioAnalyzedAt', 'audioDuration', 'audioBpm', 'audioBpmConfidence',
  'audioKeyConfidence', 'audioIntensity', 'audioDynamic', 'audioBass', 'audioCentroid',
];
const VM_TRACK_FLAG_FIELDS = ['favorite', 'djExcluded', 'djContentApproved'];
const VM_AUDIO_INTELLIGENCE_FIELDS = [
  'audioTransientDensity', 'audioPulseStrength', 'audioContrast', 'audioDrive', 'audioBuild', 'audioImpact',
  'audioBreath', 'audioPeakPosition', 'audioDJEnergy', 'audioRoleConfidence',
];
const VM_METADATA_FIELDS = new Set([...VM_TRACK_TEXT_FIELDS, ...VM_TRACK_NUMBER_FIELDS]);

const vmIsObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const vmText = (v) => (typeof v === 'string' ? v : '');
const vmFinite = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const vmOwnEntries = (o) => Object.keys(o).filter((k) => !VM_PROTO_KEYS.has(k)).map((k) => [k, o[k]]);

function vmJsonCopy(v) {
  return v === undefined ? undefined : JSON.parse(JSON.stringify(v));
}

function vmWholeNumbersBelow(list, length) {
  return Array.isArray(list) ? list.filter((n) => Number.isInteger(n) && n >= 0 && n < length) : [];
}

function vmCleanBackupTrack(t) {
  const out = {};
  for (const f of VM_TRACK_TEXT_FIELDS) out[f] = vmText(t[f]);
  for (const f of VM_TRACK_NUMBER_FIELDS) out[f] = vmFinite(t[f]);
  out.playCount = typeof readPlayCount === 'function' ? readPlayCount(t.playCount) : null;
  out.cuePoints = typeof cleanCues === 'function' ? cleanCues(t.cuePoints) : [];
  out.beatGrid = typeof cleanGrid === 'function' ? cleanGrid(t.beatGrid) : [];
  if (vmIsObject(t.metadataOriginal)) {
    out.metadataOriginal = {};
    for (const [k, v] of vmOwnEntries(t.metadataOriginal)) {
      if (VM_METADATA_FIELDS.has(k) && (v === null || typeof v === 'string' || (typeof v === 'number' && Number.isFinite(v)))) out.metadataOriginal[k] = v;
    }
  }
  out.xmlSourceFields = {};
  if (vmIsObject(t.xmlSourceFields)) {
    for (const [k, v] of vmOwnEntries(t.xmlSourceFields)) if (typeof v === 'string') out.xmlSourceFields[k] = v;
  }
  for (const f of VM_TRACK_FLAG_FIELDS) out[f] = t[f] === true;
  out.audioSections = Array.isArray(t.audioSections)
    ? t.audioSections.slice(0, 12).map((v) => (typeof v === 'number' && Number.isFinite(v) ? Math.max(0, Math.min(1, v)) : 0))
    : [];
  for (const f of VM_AUDIO_INTELLIGENCE_FIELDS) {
    if (t[f] !== undefined && Number.isFinite(Number(t[f]))) out[f] = Number(t[f]);
  }
  if (typeof t.setPhase === 'string') out.setPhase = t.setPhase.slice(0, 40);
  if (typeof t.setRelaxation === 'string') out.setRelaxation = t.setRelaxation.slice(0, 40);
  if (Number.isInteger(t.setJourneyStage) && t.setJourneyStage >= 1 && t.setJourneyStage <= 3) out.setJourneyStage = t.setJourneyStage;
  return out;
}

// Tracks of sets and reserve lists: entries that are not records are dropped.
function vmCleanTrackList(list) {
  return Array.isArray(list) ? list.filter(vmIsObject).map(vmCleanBackupTrack) : [];
}

function vmCleanEventValue(v) {
  const cleanEvent = coreService('cleanEvent');
  if (cleanEvent) return cleanEvent(v);
  return vmIsObject(v) ? vmJsonCopy(v) : {};
}

function vmCleanRecipe(v) {
  if (v == null) return null;
  return typeof normalizeRecipe === 'function' ? normalizeRecipe(v) : null;
}

function vmCleanSavedSet(s) {
  if (!vmIsObject(s) || typeof s.id !== 'string' || typeof s.name !== 'string' || !Array.isArray(s.tracks)) {
    throw new Error('Set sauvegardé invalide');
  }
  const tracks = vmCleanTrackList(s.tracks);
  return {
    id: s.id,
    name: s.name,
    date: typeof s.date === 'string' ? s.date : new Date().toISOString(),
    tracks,
    event: vmCleanEventValue(s.event),
    planB: vmCleanTrackList(s.planB),
    recipe: vmCleanRecipe(s.recipe),
    generationReport: vmText(s.generationReport).slice(0, 4000),
    lockedPositions: vmWholeNumbersBelow(s.lockedPositions, tracks.length),
  };
}

function vmValidCurve(c) {
  return Array.isArray(c) && c.length === 5 && c.every((v) => typeof v === 'number' && Number.isFinite(v) && v >= 1 && v <= 100);
}

function vmKnownPreset(id) {
  return typeof id === 'string' && typeof DJ_PRESETS !== 'undefined' && DJ_PRESETS != null && Object.prototype.hasOwnProperty.call(DJ_PRESETS, id);
}

function vmValidateBackupBase(raw) {
  if (!vmIsObject(raw) || raw.format !== VM_BACKUP_FORMAT || raw.version !== 1 || !vmIsObject(raw.data)) {
    throw new Error('Format de sauvegarde Quarnel non reconnu');
  }
  const d = raw.data;
  if (!Array.isArray(d.tracks) || !Array.isArray(d.saved)) throw new Error('Bibliothèque ou sets absents');
  const tracks = d.tracks.map((t) => {
    if (!vmIsObject(t) || typeof t.id !== 'string' || !t.id || typeof t.name !== 'string') throw new Error('Piste invalide dans la sauvegarde');
    return vmCleanBackupTrack(t);
  });
  const ids = new Set();
  for (const t of tracks) {
    if (ids.has(t.id)) throw new Error('Identifiants de pistes en double');
    ids.add(t.id);
  }
  const saved = d.saved.map(vmCleanSavedSet);
  // Updates, set metadata and folders are keyed by set id: a repeated id is refused.
  if (new Set(saved.map((s) => s.id)).size !== saved.length) throw new Error('Set sauvegardé invalide');
  const subPrefs = Object.create(null);
  if (vmIsObject(d.subPrefs)) {
    for (const [k, v] of vmOwnEntries(d.subPrefs)) if (v === 'prefer' || v === 'avoid') subPrefs[k] = v;
  }
  const generated = vmCleanTrackList(d.generated);
  const settings = {};
  const settingIds = typeof GEN_SETTING_IDS !== 'undefined' ? GEN_SETTING_IDS : [];
  if (vmIsObject(d.settings)) for (const id of settingIds) if (typeof d.settings[id] === 'string') settings[id] = d.settings[id];
  const anchors = vmIsObject(d.anchors) ? d.anchors : {};
  return {
    tracks,
    saved,
    subPrefs,
    djPreset: vmKnownPreset(d.djPreset) ? d.djPreset : 'club',
    generated,
    lockedPositions: vmWholeNumbersBelow(d.lockedPositions, generated.length),
    curve: vmValidCurve(d.curve) ? d.curve.slice() : VM_DEFAULT_CURVE.slice(),
    settings,
    anchors: { start: vmText(anchors.start), peak: vmText(anchors.peak), end: vmText(anchors.end) },
    event: vmCleanEventValue(d.event),
    planB: vmCleanTrackList(d.planB),
    loadedSetId: vmText(d.loadedSetId),
    avoidRepeats: d.avoidRepeats === true,
    studio: typeof normalizeStudio === 'function' ? normalizeStudio(d.studio) : (vmIsObject(d.studio) ? vmJsonCopy(d.studio) : {}),
    generatorProfiles: typeof normalizeProfiles === 'function' ? normalizeProfiles(d.generatorProfiles) : [],
    lastRecipe: vmCleanRecipe(d.lastRecipe),
    generationReport: vmText(d.generationReport).slice(0, 4000),
    suite: vmCleanSuite(d.suite),
  };
}

function vmCleanSuite(s) {
  const normalizeSuite = coreService('normalizeSuite');
  if (normalizeSuite) return normalizeSuite(s);
  const v = vmIsObject(s) ? s : {};
  const list = (x) => (Array.isArray(x) ? vmJsonCopy(x.filter(vmIsObject)) : []);
  return { crates: list(v.crates), links: list(v.links), wishlist: list(v.wishlist) };
}

// The whole chain: version 2 files are read as version 1, then the learning
// record and the life-cycle block are added to the cleaned data.
function validateBackup(raw) {
  const v1 = vmIsObject(raw) && raw.format === VM_BACKUP_FORMAT && raw.version === 2
    ? { format: raw.format, version: 1, data: raw.data }
    : raw;
  const out = vmValidateBackupBase(v1);
  const learning = v1.data.djLearning;
  out.djLearning = typeof vmCleanLearningV3 === 'function' ? vmCleanLearningV3(learning) : (vmIsObject(learning) ? vmJsonCopy(learning) : {});
  const block = v1.data.productUX14616;
  if (vmIsObject(block) && block.schema === 1) out.productUX14616 = vmJsonCopy(block);
  return out;
}

// ---- Backups of the earlier application (".vm") ----

const VM_LEGACY_MOODS = ['euphoric', 'dark', 'deep', 'chill'];
const VM_LEGACY_BPM_BANDS = { '< 100': 'lt100', '100-115': '100-115', '115-125': '115-125', '126-135': '126-135', '136-150': '136-150', '> 150': 'gt150' };

function vmLegacyWebAddress(v) {
  return safeHTTP(vmText(v));
}

function vmLegacySourceFilter(source) {
  const text = vmText(source);
  if (text === 'Local') return 'local';
  if (text === 'Streaming') return 'streaming';
  const platforms = typeof STREAM_PLATFORMS !== 'undefined' && Array.isArray(STREAM_PLATFORMS) ? STREAM_PLATFORMS : [];
  const hit = platforms.find((p) => text && String(p.name).toLowerCase() === text.toLowerCase());
  return hit ? 'provider:' + hit.id : '';
}

function convertLegacyVM(raw) {
  if (!vmIsObject(raw) || !Array.isArray(raw.tracks)) throw new Error('Sauvegarde .vm non reconnue : tracks absent.');
  let counter = 0;
  const prefs = vmIsObject(raw.userPrefs) ? raw.userPrefs : {};
  const convert = (t) => {
    if (!vmIsObject(t) || typeof t.name !== 'string') throw new Error('Piste invalide dans le .vm');
    const oldId = t.id != null && t.id !== '' ? String(t.id) : '';
    const mood = vmText(t.mood).toLowerCase();
    return {
      id: oldId || 'vm-' + ++counter,
      rekordboxId: t.rekordboxId != null && t.rekordboxId !== '' ? String(t.rekordboxId) : oldId,
      name: t.name,
      artist: vmText(t.artist),
      album: vmText(t.album),
      genre: vmText(t.genre),
      bpm: vmFinite(Number(t.bpm)),
      key: typeof normalizeKey === 'function' ? normalizeKey(t.key) : vmText(t.key),
      duration: vmFinite(Number(t.duration != null ? t.duration : t.durationSec)),
      year: vmFinite(Number(t.year)),
      energy: vmFinite(Number(t.energy != null ? t.energy : t.energyScore)),
      location: vmText(t.location),
      comments: vmText(t.comments),
      personalNote: vmText(t.personalNote),
      xmlSourceFields: vmIsObject(t.xmlSourceFields) ? t.xmlSourceFields : {},
      sourceHint: vmText(t.sourceHint),
      trackKind: vmText(t.trackKind),
      favorite: t.favorite === true || (oldId !== '' && Object.prototype.hasOwnProperty.call(prefs, oldId) && Number(prefs[oldId]) > 0),
      djMood: VM_LEGACY_MOODS.find((m) => mood.includes(m)) || '',
      djVocals: vmText(t.djVocals),
      djFamiliarity: vmText(t.djFamiliarity),
      previewUrl: vmLegacyWebAddress(t.previewUrl),
      artworkUrl: vmLegacyWebAddress(t.artworkUrl != null ? t.artworkUrl : t.cover),
      source: 'Import .vm',
    };
  };
  const tracks = raw.tracks.map(convert);
  const byOldId = new Map();
  raw.tracks.forEach((t, i) => { if (t.id != null && t.id !== '') byOldId.set(String(t.id), tracks[i]); });
  if (new Set(tracks.map((t) => t.id)).size !== tracks.length) {
    throw new Error('Identifiants dupliqués dans le .vm ; corrige la sauvegarde avant import.');
  }
  const saved = (Array.isArray(raw.savedSets) ? raw.savedSets : []).map((s, index) => {
    const set = vmIsObject(s) ? s : {};
    const event = vmCleanEventValue(set.event);
    const notes = typeof set.notes === 'string' ? set.notes : vmIsObject(set.event) ? vmText(set.event.notes) : '';
    return {
      id: 'vm-set-' + index + '-' + uid(),
      name: typeof set.name === 'string' && set.name ? set.name : 'Set importé',
      date: typeof set.date === 'string' ? set.date : new Date().toISOString(),
      tracks: (Array.isArray(set.tracks) ? set.tracks : []).map(convert),
      event: { ...event, notes: notes.slice(0, 4000) },
      planB: [],
      lockedPositions: [],
    };
  });
  const crates = (Array.isArray(raw.smartCrates) ? raw.smartCrates : []).filter(vmIsObject).map((c) => ({
    id: uid(),
    name: typeof c.name === 'string' && c.name ? c.name : 'Dossier importé',
    filters: {
      search: '',
      genreFilter: typeof c.genre === 'string' && c.genre !== 'Tous' ? c.genre : '',
      bpmFilter: VM_LEGACY_BPM_BANDS[vmText(c.bpm)] || '',
      sourceFilter: vmLegacySourceFilter(c.source),
      personalFilter: '',
    },
  }));
  const links = [];
  if (vmIsObject(raw.trackLinks)) {
    for (const [from, targets] of vmOwnEntries(raw.trackLinks)) {
      if (!vmIsObject(targets)) continue;
      for (const [to, n] of vmOwnEntries(targets)) {
        const a = byOldId.get(from);
        const b = byOldId.get(to);
        if (!a || !b || !(Number(n) > 0)) continue;
        links.push({ from: sig(a), to: sig(b), fromName: a.artist + ' — ' + a.name, toName: b.artist + ' — ' + b.name });
      }
    }
  }
  const wishlist = Array.isArray(raw.wishlist) ? raw.wishlist : [];
  return validateBackup({ format: VM_BACKUP_FORMAT, version: 1, data: { tracks, saved, suite: { crates, links, wishlist } } });
}
