// The desktop side of the local analysis: before a pass the host's music index
// is restored when needed, then each track without a browser file is read from
// its native entry, confirmed by the host first and fetched through the
// read-only local-file scheme.
//
// The music-folder client installs it once with what only it holds:
//   VexMoraNativeAnalysis.install({ files, hooks, invoke, journal, restoring, installReport, repaintFolder })
(function (root) {
  'use strict';

  const doc = root.document;
  const TEXTS = {
    compare: ['ui.35953cb97b2f', 'Comparaison XML avec l’index Windows existant'],
    restoring: ['ui.dc4d0b13365d', 'Dossier Windows retrouvé · préparation des fichiers audio…'],
    inaccessible: ['ui.d2827d747824', 'Fichier Windows inaccessible (HTTP {status})'],
  };

  function text(name, params) {
    const [key, french] = TEXTS[name];
    const runtime = root.VexMoraI18n;
    return runtime ? runtime.ref(key, params) : french.replace(/\{(\w+)\}/g, (w, p) => String(params?.[p] ?? ''));
  }

  function plain(value) {
    return root.VexMoraI18n ? root.VexMoraI18n.message(value) : String(value ?? '');
  }

  function pathKey(path) {
    return String(path || '').replace(/\\/g, '/').replace(/\/+$/, '').toLowerCase();
  }

  function lastComponent(path) {
    const parts = String(path || '').split(/[\\/]/).filter(Boolean);
    return parts.length ? parts[parts.length - 1] : '';
  }

  // A file-like reader for one native entry: confirmed by the host, then read.
  function nativeReader(entry, deps) {
    return {
      name: lastComponent(entry.relativePath) || lastComponent(entry.absolutePath),
      size: entry.bytes,
      lastModified: entry.modifiedMs,
      async arrayBuffer() {
        const confirmed = (await deps.hooks.validateEntry(entry)) || entry;
        const local = root.VexMoraLocalFile;
        const answer = await local.read(local.url(confirmed.absolutePath || entry.absolutePath));
        if (!answer.ok) throw new Error(plain(text('inaccessible', { status: answer.status })));
        return answer.response;
      },
    };
  }

  function feedback() {
    return root.VexMoraFeedback || null;
  }

  function startButton() {
    return doc ? doc.getElementById('analysisStart') : null;
  }

  function analysisStatus(value) {
    const status = doc && doc.getElementById('analysisStatus');
    if (!status) return;
    if (root.VexMoraI18n) root.VexMoraI18n.text(status, value);
    else status.textContent = String(value);
  }

  function create(deps) {
    const state = { preparing: false, stopped: false, failure: null };
    const journal = (event, detail) => { try { deps.journal?.(event, detail || {}); } catch (error) { /* the journal is best effort */ } };

    // Restores the host's saved index when the connected folder has none or another one.
    async function prepareIndex() {
      try {
        const folder = await deps.invoke('native_get_music_folder');
        if (!folder || !folder.connected) {
          deps.hooks.setAvailability(false);
          return;
        }
        const stats = deps.hooks.stats?.() || {};
        if (deps.hooks.isAvailable() && pathKey(stats.root) === pathKey(folder.root)) return;
        analysisStatus(text('restoring'));
        const report = await deps.invoke('native_restore_music_index');
        await deps.installReport(report);
        deps.repaintFolder?.();
      } catch (error) {
        deps.hooks.setAvailability(false);
        state.failure = error;
        journal('analysis-restore-failed', { error: String(error?.message || error) });
      }
    }

    function cancel() {
      if (state.preparing) {
        state.stopped = true;
        deps.hooks.cancelAnalysis();
        feedback()?.finish('audio', deps.hooks.analysisSnapshot().status, 'cancelled');
        return;
      }
      deps.hooks.cancelAnalysis();
    }

    async function run() {
      if (state.preparing || deps.hooks.analysisBusy()) return;
      Object.assign(state, { preparing: true, stopped: false, failure: null });
      const title = root.VexMoraI18n ? root.VexMoraI18n.ref('analysis.title') : 'Analyse audio locale';
      feedback()?.begin('audio', title, text('compare'), { state: 'preparing', cancel });
      const button = startButton();
      try {
        await deps.restoring?.();
        if (button) button.disabled = true;
        journal('analysis-request', { indexReady: !!deps.hooks.isAvailable() });
        await prepareIndex();
      } finally {
        if (button) button.disabled = false;
        state.preparing = false;
      }
      journal('analysis-reader-ready');
      if (state.stopped) return;
      if (state.failure) {
        const error = String(state.failure?.message || state.failure);
        feedback()?.ack(root.VexMoraI18n ? root.VexMoraI18n.ref('wx.error', { error }) : error, true, 6500);
      }
      await deps.hooks.runAnalysisWithNative((entry) => nativeReader(entry, deps));
      await deps.files.refreshAccessDiagnostic?.();
      const snap = deps.hooks.analysisSnapshot();
      const outcome = snap.state === 'error' ? 'bad' : snap.state === 'cancelled' ? 'cancelled' : 'good';
      feedback()?.finish('audio', snap.status, outcome);
    }

    return { run, cancel, isPreparing: () => state.preparing };
  }

  function install(deps) {
    if (root.__VM_STU8_AUDIO_REUSE || !deps?.hooks || typeof deps.hooks.runAnalysisWithNative !== 'function') return null;
    root.__VM_STU8_AUDIO_REUSE = true;
    const pass = create(deps);
    Object.assign(deps.files, { runAnalysis: pass.run, cancelAnalysis: pass.cancel, isAnalysisPreparing: pass.isPreparing });
    return pass;
  }

  // Without a call from the client, the hand-over installs itself from the
  // client's public members once they exist (the client publishes late).
  function installFromPage(tries = 40) {
    const files = root.VexMoraNativeFiles;
    const hooks = root.VexMoraNativeHooks;
    const host = root.__QUARNEL__ && root.__QUARNEL__.core;
    if (root.__VM_STU8_AUDIO_REUSE || !host) return;
    if (!files || !hooks) {
      if (tries > 0) setTimeout(() => installFromPage(tries - 1), 250);
      return;
    }
    install({ files, hooks, invoke: (cmd, args) => host.invoke(cmd, args), installReport: (report) => hooks.connect(report) });
  }

  root.VexMoraNativeAnalysis = Object.freeze({ TEXTS, install, nativeReader, pathKey });
  if (doc) root.addEventListener('vexmora:workspace-ready', () => installFromPage());
})(typeof window !== 'undefined' ? window : globalThis);
