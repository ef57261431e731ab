// The start of the main page: the splash stages, the restore of the stored
// library, the wiring of the page, then the ready (or error) form of the splash.

const START_ERROR = ['ui.755113937061', 'Erreur au démarrage : {error}'];
// How long after the start a stored library's figures begin to be worked out.
const STORED_LIBRARY_WARM_MS = 1500;

function bind() {
  document.addEventListener('click', (event) => {
    const target = event.target?.closest?.('[data-go]');
    if (target) go(target.dataset.go);
  });
  byId('runTest')?.addEventListener('click', () => selfTest());
  bindPersistence();
  installPresentationCache();
  runHooks('bind');
}

function reportStartFailure(error) {
  engineMark('ERREUR', false);
  const message = coreText(START_ERROR[0], START_ERROR[1], { error: liveText(errorMessage(error)) });
  showToast(message, 'bad');
  const box = byId('diagBox');
  if (!box) return;
  const warning = document.createElement('div');
  warning.className = 'notice warn';
  writeText(warning, message);
  box.appendChild(warning);
}

function wantsAutotest() {
  return /(?:^|[?&])autotest=1(?:&|$)/.test(globalThis.location?.search || '');
}

// Restores the stored state and wires the page; answers whether that succeeded.
async function baseStart() {
  try {
    engineMark('RESTAURATION…', true);
    await load();
    engineMark('MOTEUR OK');
    bind();
    runHooks('boot:bind-upgrade');
    runHooks('boot:organize');
    refreshAll();
    runHooks('boot:pro-additions');
    coreService('installManual')?.();
    if (S.loadedSettings?.settings) applyStoredSettings(S.loadedSettings);
    if (S.needsStorageMigration) {
      save();
      flushWaitingNow();
    }
    go('home');
    diagnostics();
    if (wantsAutotest()) {
      go('diag');
      selfTest();
    }
    return true;
  } catch (error) {
    reportStartFailure(error);
    return false;
  }
}

async function start() {
  vm14616DefaultSnapshot = structuredClone(snapshotData());
  VEXMORA_V32.booting = true;
  VEXMORA_V32.startAt = performance.now();
  bootStage(splashText('performance'), 12, splashText('stepPerformance'));
  await yieldUI();
  bootStage(splashText('restoring'), 24, splashText('stepRestoring'));
  runHooks('boot:journey-styles');
  const ok = await baseStart();
  // After a failed restore the marker keeps "ERREUR" for the health check.
  const mark = (text) => { if (ok) engineMark(text); };
  mark('SET ENGINE V2 OK');
  setTimeout(() => runHooks('boot:folder-handle'), 500);
  runHooks('boot:audio-styles');
  bootStage(splashText('engine'), 82, splashText('stepEngine'));
  runHooks('boot:engine-additions');
  if (!ok) finishBootError(splashText('seeDiagnostics'));
  else finishBootReady(S.tracks.length > 0 ? splashText('restoredTracks', { n: S.tracks.length }) : splashText('emptyReady'));
  runHooks('boot:reliability');
  VEXMORA_V32.booting = false;
  VEXMORA_V32.bootMs = Math.round(performance.now() - VEXMORA_V32.startAt);
  runHooks('render:performance');
  scheduleIdleRender('library', 900, () => renderLibrary());
  scheduleIdleRender('quality', 1200, () => runHooks('render:quality'));
  try {
    const failed = runStabilityQA().filter((row) => !row.ok);
    if (failed.length) logRuntimeError('qa', failed.map((row) => row.name + ' · ' + row.detail).join(' ; '));
  } catch (error) {
    logRuntimeError('qa', errorMessage(error));
  }
  runHooks('boot:backup-panel');
  mark('V3.4 BACKUP & MIGRATION');
  if (ok && S.tracks.length) setTimeout(warmStoredLibrary, STORED_LIBRARY_WARM_MS);
}

// The figures the first repaint of a stored library reads (duplicates, counts,
// the filtered list) are worked out in slices soon after the start, so that
// opening a big library does not hold the page for the whole of them.
async function warmStoredLibrary() {
  await vmWarmLibraryFigures();
  if (S.view === 'library') renderLibrary();
}

if (typeof document !== 'undefined') {
  publishCore();
  const begin = start;
  // A microtask: the core's later files have registered their steps by then.
  const launch = () => queueMicrotask(() => { begin(); });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', launch);
  else launch();
}
