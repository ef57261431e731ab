// Feeds the task list from the local audio analysis: its status line becomes
// the "audio" task, its end finishes it.
(function () {
  'use strict';
  if (window.__VM_R14532_AUDIO_VISIBLE_FEEDBACK) return;
  window.__VM_R14532_AUDIO_VISIBLE_FEEDBACK = true;

  const KEY = 'audio';
  const ENDS = { cancelled: 'cancelled', error: 'bad', completed: 'success' };
  let watched = null;
  let statusObserver = null;
  let documentObserver = null;

  function snapshot() {
    const hooks = window.VexMoraNativeHooks;
    return hooks && typeof hooks.analysisSnapshot === 'function' ? hooks.analysisSnapshot() || {} : {};
  }

  function cancel() {
    const files = window.VexMoraNativeFiles;
    if (files && typeof files.cancelAnalysis === 'function') return files.cancelAnalysis();
    const hooks = window.VexMoraNativeHooks;
    if (hooks && typeof hooks.cancelAnalysis === 'function') return hooks.cancelAnalysis();
    throw new Error('Arrêt indisponible');
  }

  function preparing() {
    const files = window.VexMoraNativeFiles;
    return !!(files && typeof files.isAnalysisPreparing === 'function' && files.isAnalysisPreparing());
  }

  function sync() {
    const fb = window.VexMoraFeedback;
    const snap = snapshot();
    const text = watched ? (watched.textContent || '').trim() : String(snap.status || '');
    const start = document.getElementById('analysisStart');
    if (start) {
      start.classList.toggle('vm-r532-analysis-running', !!snap.active);
      if (snap.active) start.setAttribute('aria-busy', 'true');
      else start.removeAttribute('aria-busy');
    }
    if (!fb) return;
    if (snap.active) {
      fb.begin(KEY, 'Analyse audio locale', text, { state: 'running', cancel });
      fb.progress(KEY, text);
    } else if (ENDS[snap.state] && !preparing()) {
      fb.finish(KEY, text, ENDS[snap.state]);
    }
  }

  function bind() {
    const el = document.getElementById('analysisStatus');
    if (!el) {
      if (!documentObserver) {
        documentObserver = new MutationObserver(() => { if (document.getElementById('analysisStatus')) bind(); });
        documentObserver.observe(document.body, { childList: true, subtree: true });
      }
      return;
    }
    if (documentObserver) documentObserver.disconnect();
    documentObserver = null;
    if (el === watched) return;
    if (statusObserver) statusObserver.disconnect();
    watched = el;
    statusObserver = new MutationObserver(sync);
    statusObserver.observe(el, { childList: true, characterData: true, subtree: true });
  }

  function install() {
    bind();
    window.addEventListener('vexmora:navigation', bind);
  }

  window.VexMoraAudioAnalysisFeedbackR14532 = { version: '4.0.41-r532', sync };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();
})();
