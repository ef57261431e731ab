// Helpers shared by every core function, and the extension points through
// which the core's later concerns join the boot, the router and the snapshot.

function byId(id) {
  return typeof document === 'undefined' ? null : document.getElementById(id);
}

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function esc(value) {
  return value === undefined || value === null ? '' : String(value).replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

function xesc(value) {
  return esc(value).replace(/&#39;/g, '&apos;');
}

// An outside web address in its normal form when it is http or https, else "".
function safeHTTP(value) {
  try {
    const url = new URL(String(value ?? '').trim());
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : '';
  } catch (error) {
    return '';
  }
}

function uid() {
  return 'vm_' + Date.now() + '_' + Math.floor(Math.random() * 1000000);
}

function storageOK() {
  try {
    localStorage.setItem('__vm', '1');
    localStorage.removeItem('__vm');
    return true;
  } catch (error) {
    return false;
  }
}

function yieldUI() {
  const scheduler = globalThis.scheduler;
  if (scheduler && typeof scheduler.yield === 'function') return scheduler.yield();
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function i18n() {
  const runtime = globalThis.VexMoraI18n;
  return runtime && typeof runtime.text === 'function' ? runtime : null;
}

// A text reference of the catalogue when the text runtime is there, else the French text itself.
function coreText(key, french, params) {
  const runtime = i18n();
  if (runtime) return runtime.ref(key, params);
  return String(french).replace(/\{(\w+)\}/g, (whole, name) => (params && params[name] != null ? String(params[name]) : ''));
}

// A table {name: [key, French text]} turned into a lookup of texts by name.
function textTable(table) {
  return (name, params) => coreText(table[name][0], table[name][1], params);
}

function writeText(el, value) {
  if (!el) return;
  const runtime = i18n();
  if (runtime) runtime.text(el, value);
  else el.textContent = String(value ?? '');
}

// An outside value (a name, a path, a title) that the text runtime never translates.
function rawText(value) {
  const runtime = i18n();
  return runtime ? runtime.raw(value) : String(value);
}

function plainText(value) {
  const runtime = i18n();
  return runtime ? runtime.message(value) : String(value ?? '');
}

function showToast(message, type, duration) {
  const toast = byId('toast');
  if (!toast) return;
  clearTimeout(S.noticeTimer);
  toast.className = 'status ' + (type || 'good');
  writeText(toast, message);
  S.noticeTimer = setTimeout(() => { toast.className = 'status hidden'; }, duration ?? 3200);
}

function announce(name, detail) {
  try {
    window.dispatchEvent(new CustomEvent(name, { detail }));
  } catch (error) {
    // A listener's failure never stops the core.
  }
}

// Extension points: later concerns of the core register here at load time.
//   boot    "bind" (wire page controls), "boot:journey-styles", "boot:bind-upgrade",
//           "boot:organize", "boot:pro-additions", "boot:folder-handle" (500 ms after the
//           restore), "boot:audio-styles", "boot:engine-additions", "boot:reliability",
//           "boot:backup-panel"
//   router  "render:<page id>" (draw a page when shown), "navigated" (page id),
//           "render:library-blocks" (the library's smart folders, audio analysis and artwork
//           coverage, before its list), "render:library-selection" (the filtered list: the
//           selection status of the library's bulk bar),
//           "leave:lab", "recipe" (the generator's current recipe, part of its cache key)
//   views   "refresh" (refreshAll), "render:kpis", "render:quality", "render:performance",
//           "set-rendered" (after the set view drew the current set),
//           "browser-folder-connected" (a music folder chosen in the browser is connected)
//   state   "snapshot" (add or normalise members of the SnapshotData being built),
//           "restore" (a loaded SnapshotData), "settings-applied", "reset-transient"
//   checks  "diagnostics" (the report element), "stability-qa" (returns {name, ok, detail}),
//           "self-test" (the report element: append a box of tests)
//   backup  "backup-export" (the persistence panel's JSON backup button)
const coreHooks = new Map();

function onCore(point, fn) {
  if (!coreHooks.has(point)) coreHooks.set(point, []);
  coreHooks.get(point).push(fn);
}

function hasHooks(point) {
  return (coreHooks.get(point) || []).length > 0;
}

function runHooks(point, ...args) {
  return (coreHooks.get(point) || []).map((fn) => fn(...args));
}

// Optional services: one function per name, provided by the later module that
// owns it (`provideCore`); a caller asks `coreService` and turns its feature off
// while nobody provides it. Who provides which name:
//   28-content-audit.js   "inspectTrackContent"
//   36-duplicates.js      "scanDuplicates", "currentDuplicatesInSlices"
//   generator page        "readTrackStudioFields", "studioTrackFields"
//   music folders         "folderPathMatch", "localAudioMatch", "nativeExcludedPath", "audioFileKey",
//                         "nativeAudioStatus", "nativeAudioMatch", "nativeValidateTrack" (the host's music index),
//                         "playerState" (P), "connectAudioFiles", "pickMusicFolderHandle", "disconnectBrowserFolder"
//   player and discovery  "clearPlayer", "updateListenButtons", "playerStatus", "listenAnywhere", "normalizeSuite", "cleanEvent"
//   set screens           "renderSet", "renderGenerationReport", "resetSetDraft", "clearSetEditPanel",
//                         "commitSetEdit", "prepareSimpleBrief", "proposalsBasis", "proposalsBusy",
//                         "prepareSimpleBriefInSlices", "primeGeneratorPaint" (the generator page's paint, worked out in slices),
//                         "repeatCounts" (signature → evenings that played it), "noteTrackEdit"
//                         (an in-place edit of track fields)
//   backups               "exportBackup"
//   multi-set export      "renderExportSets" (the check list of saved sets to export together)
//   duplicate cleanup     "prepareCleanup" (group index or null, skip-scan flag, entry id to preselect)
//   live services         "liveState" (the shared LIVE line of the health check)
//   manual                "installManual"
const coreServices = new Map();

function provideCore(name, fn) {
  coreServices.set(name, fn);
}

function coreService(name) {
  return coreServices.get(name) || null;
}

function playerState() {
  return coreService('playerState')?.() ?? null;
}
