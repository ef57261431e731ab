// Feeds the task list from the artwork layer: the full-library cover scan and
// the online cover search.
(function () {
  'use strict';
  if (window.__VM_R14531_HEAVY_FEEDBACK) return;
  window.__VM_R14531_HEAVY_FEEDBACK = true;

  const LIBRARY = 'r531-artwork-library';
  const ONLINE = 'r531-artwork-online';
  const LIVE_STATES = new Set(['preparing', 'running', 'waiting']);
  const closedRuns = new Set();
  let shownRun = null;

  const feedback = () => window.VexMoraFeedback;

  function cancelScan() {
    const lazy = window.VexMoraArtworkLazy;
    if (!lazy || typeof lazy.cancelLibraryScan !== 'function') throw new Error('Arrêt indisponible');
    lazy.cancelLibraryScan();
  }

  function onMetrics(event) {
    const d = (event && event.detail) || {};
    const fb = feedback();
    if (!fb || !d.fullLibrary || d.runId == null) return;
    const run = d.runId;
    if (closedRuns.has(run)) return;
    const cancelled = d.cancelled === true || d.state === 'cancelled';
    if (cancelled || d.state === 'completed' || d.state === 'error' || d.active === false) {
      closedRuns.add(run);
      if (run !== shownRun) return;
      shownRun = null;
      const message = cancelled ? 'Analyse des pochettes arrêtée' : d.state === 'error' ? 'Erreur d’analyse des pochettes' : 'Analyse des pochettes terminée';
      const kind = d.state === 'error' || Number(d.errors) > 0 ? 'bad' : cancelled ? 'cancelled' : 'success';
      fb.finish(LIBRARY, message, kind);
      return;
    }
    if (!d.active || !LIVE_STATES.has(d.state)) return;
    if (typeof run === 'number' && typeof shownRun === 'number' && run < shownRun) return;
    if (shownRun != null && run !== shownRun) {
      closedRuns.add(shownRun);
      fb.finish(LIBRARY, 'Analyse des pochettes arrêtée', 'cancelled');
    }
    const phase = d.state === 'preparing' ? 'preparing' : 'running';
    const options = { runId: run, state: phase, lastActivityAt: Number(d.lastActivityAt) || undefined };
    fb.begin(LIBRARY, 'Analyse des pochettes', fb.artworkDetail(d), { ...options, cancel: cancelScan });
    shownRun = run;
    fb.progress(LIBRARY, fb.artworkDetail(d), null, options);
  }

  function installOnlineSearch() {
    const button = document.getElementById('vmArtworkExternalFill');
    const status = document.getElementById('vmArtworkExternalStatus');
    if (!button || !status) return;
    const external = () => window.VexMoraArtworkExternal;
    const busy = () => !!(external() && typeof external().isBusy === 'function' && external().isBusy());
    const open = () => feedback().tasks().some((t) => t.key === ONLINE);
    button.addEventListener('click', () => setTimeout(() => {
      if (feedback() && busy()) feedback().begin(ONLINE, 'Recherche de pochettes', 'Recherche des pochettes manquantes en ligne…');
    }, 0));
    new MutationObserver(() => {
      const fb = feedback();
      if (!fb) return;
      const text = (status.textContent || '').trim();
      if (busy()) {
        if (!open()) fb.begin(ONLINE, 'Recherche de pochettes', text);
        const m = /(\d+)\s*\/\s*(\d+)/.exec(text);
        const percent = m && Number(m[2]) > 0 ? Math.min(100, (100 * Number(m[1])) / Number(m[2])) : null;
        fb.progress(ONLINE, text, percent);
      } else if (open()) {
        const state = external() && typeof external().feedbackState === 'function' ? external().feedbackState() : null;
        fb.finish(ONLINE, text, state && state.state === 'error' ? 'bad' : 'success');
      }
    }).observe(status, { childList: true, characterData: true, subtree: true });
  }

  function install() {
    window.addEventListener('vexmora:artwork-metrics', onMetrics);
    installOnlineSearch();
  }

  window.VexMoraHeavyActionsR14531 = {
    version: '4.0.41-r531',
    coverage: [LIBRARY, ONLINE],
    active: () => (feedback() ? feedback().tasks().filter((t) => t.key === LIBRARY || t.key === ONLINE) : []),
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();
})();
