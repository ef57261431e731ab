// What the core hands to the modules loaded after it. Members call the core's
// functions at the moment of use, so later concerns of the core are reached too.

function vm14616ApplySnapshot(d) {
  runHooks('reset-transient');
  S.librarySelection = new Set();
  S.libraryUndo = null;
  S.libraryDeletePending = null;
  S.tracks = Array.isArray(d?.tracks) ? d.tracks : [];
  S.saved = Array.isArray(d?.saved) ? d.saved : [];
  S.subPrefs = isPlainObject(d?.subPrefs) ? d.subPrefs : {};
  S.djPreset = typeof d?.djPreset === 'string' ? d.djPreset : 'club';
  S.folderCheck = null;
  S.seedId = '';
  applyStoredExtras(d || {});
  VEXMORA_V32.sourceCache = new WeakMap();
  VEXMORA_V32.contentCache = new WeakMap();
  refreshAll();
  applyStoredSettings(d);
}

const VexMoraBridge = {
  version: '4.0.41',
  state: S,
  byId,
  esc,
  showToast,
  yieldUI,
  navigate: (id) => go(id),
  showPageTitle: (id) => applyPageChangeTitle(id),
  save: () => save(),
  // The save a transaction waits on: written at once, not after the pause that gathers saves.
  saveNow: () => {
    const saving = save();
    flushWaitingNow();
    return saving;
  },
  trackSource: (t) => trackSource(t),
  snapshotData: () => snapshotData(),
  backupCounts: (d) => vmBackupCountsV34(d),
  libraryTools: {
    applySnapshot: (d) => vm14616ApplySnapshot(d),
    refresh: () => refreshAll(),
    refreshShown: () => refreshShown(),
    defaults: () => vm14616Defaults(),
    ready: () => PERSIST.ready,
    exportBeforeReset: () => vm14616ExportBeforeReset(),
  },
};

function publishCore() {
  window.VexMoraBridge = VexMoraBridge;
  if (!('VexMoraUXStored' in window)) window.VexMoraUXStored = null;
  window.vmBootHomeWait = 0;
  window.__vmR2RouteIntent = window.__vmR2RouteIntent ?? null;
}
