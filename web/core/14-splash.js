// The start-up splash: stages with a percentage, then a ready or an error form;
// the ready form is revealed once the look has mounted.

const SPLASH_TEXTS = {
  performance: ['ui.3c0e2b369c88', 'Chargement optimisé de Quarnel…'],
  restoring: ['ui.cebcab4cd4f1', 'Restauration de ta bibliothèque et de tes réglages…'],
  engine: ['ui.95eb18e52498', 'Préparation du moteur DJ et du Mode Scène…'],
  stepPerformance: ['ui.d5e2b3962e0b', 'PERFORMANCE'],
  stepRestoring: ['ui.2bf292592d0b', 'RESTAURATION'],
  stepEngine: ['ui.e4dc38f3397e', 'MOTEUR DJ'],
  stepError: ['ui.b9e1b66242dc', 'ERREUR'],
  stepReady: ['ui.3613a7f6a860', 'PRÊT'],
  error: ['ui.cd60ebebbfbf', 'Erreur au démarrage'],
  seeDiagnostics: ['ui.b84b77fe07a6', 'Consulte le diagnostic affiché dans Quarnel.'],
  titleError: ['ui.f5060f366684', 'Quarnel n’a pas pu démarrer'],
  titleReady: ['ui.cad475b8d55e', 'Quarnel est prêt'],
  restoredTracks: ['ui.6c1c03eb0257', '{n} piste(s) restaurée(s) · moteur opérationnel'],
  emptyReady: ['ui.80e28f020e00', 'Moteur opérationnel · prêt à importer ou générer'],
};

const REVEAL_DELAY_MS = 650;
const REVEAL_RETRY_MS = 50;
const REVEAL_MAX_CHECKS = 300;
const HOME_WAIT_MAX = 160;
const HIDE_MS = 500;

const splashText = textTable(SPLASH_TEXTS);

function bootStage(detail, percent, step) {
  const value = Math.max(0, Math.min(100, Math.round(Number(percent) || 0)));
  writeText(byId('vmBootDetail'), detail);
  const bar = byId('vmBootBar');
  if (bar) bar.style.width = value + '%';
  const shown = byId('vmBootPercent');
  if (shown) shown.textContent = value + '%';
  writeText(byId('vmBootStep'), step);
}

function finishBootError(detail) {
  bootStage(detail || splashText('error'), 100, splashText('stepError'));
  const splash = byId('vmBootSplash');
  if (!splash) return;
  splash.setAttribute('aria-busy', 'false');
  splash.classList.add('vmBootError');
  writeText(byId('vmBootTitle'), splashText('titleError'));
}

function homeWaiting() {
  const home = globalThis.VexMoraHome?.browser;
  return S.view === 'home' && !!home && !home.mounted;
}

function hideSplash(splash) {
  const frame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame : (fn) => setTimeout(fn, 16);
  frame(() => frame(() => {
    splash.classList.add('vmBootHide');
    setTimeout(() => splash.remove(), HIDE_MS);
  }));
}

function revealWhenMounted(splash) {
  let failures = 0;
  const check = () => {
    if (globalThis.VexMoraLook?.mounted !== true) {
      failures += 1;
      if (failures >= REVEAL_MAX_CHECKS) { finishBootError(); return; }
      setTimeout(check, REVEAL_RETRY_MS);
      return;
    }
    globalThis.vmBootHomeWait = (globalThis.vmBootHomeWait || 0) + 1;
    if (homeWaiting() && globalThis.vmBootHomeWait < HOME_WAIT_MAX) {
      setTimeout(check, REVEAL_RETRY_MS);
      return;
    }
    hideSplash(splash);
  };
  setTimeout(check, REVEAL_DELAY_MS);
}

function finishBootReady(detail) {
  bootStage(detail, 100, splashText('stepReady'));
  const splash = byId('vmBootSplash');
  if (!splash) return;
  splash.setAttribute('aria-busy', 'false');
  writeText(byId('vmBootTitle'), splashText('titleReady'));
  revealWhenMounted(splash);
}

function engineMark(text, ok) {
  const marker = byId('engine');
  if (!marker) return;
  marker.textContent = text;
  if (ok !== undefined) marker.className = ok ? 'engine ok' : 'engine';
}
