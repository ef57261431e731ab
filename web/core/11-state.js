// The core state: the library, the current set, the saved sets and the
// generator, and the persisted snapshot built from it.

const S = {
  tracks: [],
  generated: [],
  saved: [],
  seedId: '',
  view: 'home',
  subPrefs: {},
  djPreset: 'club',
  locks: {},
  curve: [35, 50, 75, 90, 65],
  anchors: { start: '', peak: '', end: '' },
  event: {},
  planB: [],
  loadedSetId: '',
  avoidRepeats: false,
  studio: {},
  generatorProfiles: [],
  lastRecipe: null,
  generationReport: '',
  suite: { crates: [], links: [], wishlist: [] },
  played: {},
  dupes: [],
  dualSources: new Map(),
  folderCheck: null,
  undoClean: null,
  librarySelection: new Set(),
  libraryUndo: null,
  libraryDeletePending: null,
  libraryDeleteBusy: false,
  audio: null,
  noticeTimer: null,
  batchTimer: null,
  activityTimer: null,
  activityStarted: 0,
  activityCloseTimer: null,
};

const GEN_SETTING_IDS = [
  'uiDensity', 'genGenre1', 'genGenre2', 'genGenre3', 'genBpmMin', 'genBpmMax', 'genDuration',
  'genCount', 'genEnergyStart', 'genEnergyEnd', 'genMode', 'genSeed', 'playlistName',
];

// Counters of the boot, the saves and the renders, read by the diagnostics.
const VEXMORA_V32 = {
  version: '3.2',
  booting: false,
  startAt: 0,
  bootMs: 0,
  longTasks: 0,
  longTaskMs: 0,
  lastLongTask: null,
  lastSaveMs: 0,
  lastImportMs: 0,
  lastRenderMs: 0,
  saveRequests: 0,
  saveWrites: 0,
  saveCoalesced: 0,
  libraryRows: 0,
  libraryRenderScheduled: false,
  qualityRenderScheduled: false,
  sourceCache: new WeakMap(),
  contentCache: new WeakMap(),
};

function formSettings() {
  const settings = {};
  for (const id of GEN_SETTING_IDS) {
    const el = byId(id);
    if (el && 'value' in el) settings[id] = String(el.value);
  }
  return settings;
}

function lifecycleBlock() {
  const lifecycle = globalThis.VexMoraLifecycle;
  if (lifecycle && typeof lifecycle.snapshot === 'function') return lifecycle.snapshot();
  return globalThis.VexMoraUXStored ?? null;
}

// The persisted state. Members are the live objects of S; owners of later
// concerns normalise theirs through the "snapshot" extension point.
function snapshotData() {
  const data = {
    tracks: S.tracks,
    saved: S.saved,
    subPrefs: S.subPrefs,
    djPreset: S.djPreset,
    generated: S.generated,
    lockedPositions: Object.keys(S.locks).map(Number).filter(Number.isInteger),
    curve: S.curve,
    settings: formSettings(),
    anchors: S.anchors,
    event: S.event,
    planB: S.planB,
    loadedSetId: S.loadedSetId,
    avoidRepeats: S.avoidRepeats,
    studio: S.studio,
    generatorProfiles: S.generatorProfiles,
    lastRecipe: S.lastRecipe,
    generationReport: S.generationReport,
    suite: S.suite,
  };
  if ('djLearning' in S) data.djLearning = S.djLearning;
  data.productUX14616 = lifecycleBlock();
  runSnapshotHooks(data);
  return data;
}

// Each hook runs whatever another one did; a failure is reported and then
// stops the snapshot, since a record missing a member would lose it.
function runSnapshotHooks(data) {
  let failure = null;
  for (const hook of coreHooks.get('snapshot') || []) {
    try {
      hook(data);
    } catch (error) {
      console.error(error);
      failure = failure || error;
    }
  }
  if (failure) throw failure;
}

// The default snapshot, taken by the start before anything is loaded.
let vm14616DefaultSnapshot = null;

function vm14616Defaults() {
  return structuredClone(vm14616DefaultSnapshot ?? snapshotData());
}
