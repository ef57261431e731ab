// Non-blocking task list for background work and short notices. It only keeps
// state and announces changes; the task indicator draws it.
(function () {
  'use strict';
  if (window.VexMoraFeedback) return;

  const WORDS = {
    fr: ['Tâches en cours', 'Préparation', 'En cours', 'En attente', 'Dernière activité il y a {s} s', 'Arrêter', 'Réduire', 'Arrêt demandé', 'Terminée', 'Annulée', 'Erreur', 'Pistes inspectées', 'Fichiers locaux traités', 'Pochettes trouvées', 'Analyse des pochettes', 'Analyse audio locale', 'Recherche de pochettes'],
    en: ['Current tasks', 'Preparing', 'Running', 'Waiting', 'Last activity {s} s ago', 'Stop', 'Collapse', 'Stop requested', 'Completed', 'Cancelled', 'Error', 'Tracks inspected', 'Local files processed', 'Covers found', 'Artwork analysis', 'Local audio analysis', 'Artwork search'],
    es: ['Tareas en curso', 'Preparación', 'En curso', 'En espera', 'Última actividad hace {s} s', 'Detener', 'Reducir', 'Detención solicitada', 'Terminada', 'Cancelada', 'Error', 'Pistas revisadas', 'Archivos locales procesados', 'Portadas encontradas', 'Análisis de portadas', 'Análisis de audio local', 'Búsqueda de portadas'],
    it: ['Attività in corso', 'Preparazione', 'In corso', 'In attesa', 'Ultima attività {s} s fa', 'Interrompi', 'Riduci', 'Interruzione richiesta', 'Completata', 'Annullata', 'Errore', 'Tracce esaminate', 'File locali elaborati', 'Copertine trovate', 'Analisi delle copertine', 'Analisi audio locale', 'Ricerca copertine'],
    'zh-CN': ['当前任务', '准备中', '进行中', '等待中', '最后活动于 {s} 秒前', '停止', '收起', '已请求停止', '已完成', '已取消', '错误', '已检查曲目', '已处理本地文件', '已找到封面', '封面分析', '本地音频分析', '封面搜索'],
  };
  const WAITING_MS = 60000;
  const DISPLAY = {
    'Analyse des pochettes': [14],
    'Analyse audio locale': [15],
    'Recherche de pochettes': [16],
    'Analyse des pochettes arrêtée': [14, 9],
    'Analyse des pochettes terminée': [14, 8],
    'Erreur d’analyse des pochettes': [14, 10],
  };

  // env: now(), dispatch(name, detail), overlayVisible(), locale(), message(text),
  // setInterval, clearInterval.
  function createModel(env) {
    const tasks = new Map();
    let active = null;
    let seq = 0;
    let ticker = null;

    const word = (i) => (WORDS[env.locale()] || WORDS.en)[i];
    const clampPercent = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.max(0, Math.min(100, v)) : null);

    function derive(task) {
      if (task.stopRequested) return 'stopping';
      if (env.now() - task.lastActivityAt >= WAITING_MS) return 'waiting';
      return task.phase;
    }

    function announce() {
      for (const task of tasks.values()) task.state = derive(task);
      env.dispatch('vexmora:tasks-changed', {});
    }

    function startTicker() {
      if (ticker == null) ticker = env.setInterval(() => { if (tasks.size) announce(); }, 1000);
    }

    function stopTicker() {
      if (ticker != null) env.clearInterval(ticker);
      ticker = null;
    }

    function display(text) {
      const parts = DISPLAY[typeof text === 'string' ? text : ''];
      if (parts) return parts.map(word).join(' · ');
      return env.message(text);
    }

    function notice(text, bad, duration) {
      if (env.overlayVisible()) return;
      env.dispatch('vexmora:task-notice', { text: display(text || 'Action prise en compte'), bad: !!bad, duration });
    }

    function begin(key, title, detail, options) {
      const o = options || {};
      const existing = tasks.get(key);
      if (existing && (o.runId == null || o.runId === existing.runId)) {
        if (typeof o.cancel === 'function') existing.cancel = o.cancel;
        if (o.state) existing.phase = o.state;
        return existing.token;
      }
      const task = {
        title: title || word(0), detail: detail || '', percent: null, phase: o.state || 'running', state: '',
        token: ++seq, runId: o.runId == null ? null : o.runId,
        lastActivityAt: Number.isFinite(o.lastActivityAt) ? o.lastActivityAt : env.now(),
        cancel: typeof o.cancel === 'function' ? o.cancel : null, stopRequested: false,
      };
      tasks.set(key, task);
      active = key;
      announce();
      startTicker();
      return task.token;
    }

    function progress(key, detail, percent, options) {
      const o = options || {};
      const task = tasks.get(key);
      if (!task) return;
      if (o.token != null && o.token !== task.token) return;
      if (o.runId != null && o.runId !== task.runId) return;
      const nextPercent = key === 'audio' ? null : clampPercent(percent);
      const changed = (detail != null && detail !== task.detail) || nextPercent !== task.percent;
      task.percent = nextPercent;
      if (detail != null) task.detail = detail;
      if (o.state) task.phase = o.state;
      const now = env.now();
      if (Number.isFinite(o.lastActivityAt)) task.lastActivityAt = Math.max(task.lastActivityAt, Math.min(o.lastActivityAt, now));
      else if (changed) task.lastActivityAt = now;
      announce();
    }

    function finish(key, message, kind, token) {
      const task = tasks.get(key);
      if (!task || (token != null && token !== task.token)) return;
      tasks.delete(key);
      active = tasks.size ? [...tasks.keys()].at(-1) : null;
      if (!tasks.size) stopTicker();
      announce();
      const bad = kind === 'bad';
      const fallback = bad ? word(10) : kind === 'cancelled' ? word(9) : word(8);
      notice(message || fallback, bad, bad ? 4500 : 2300);
    }

    function stop(key) {
      const task = tasks.get(key);
      if (!task || !task.cancel || task.stopRequested) return;
      task.stopRequested = true;
      announce();
      try {
        task.cancel();
      } catch (err) {
        finish(key, (err && err.message) || String(err), 'bad');
      }
    }

    function list() {
      return [...tasks].map(([key, t]) => ({
        key, title: t.title, detail: t.detail, state: derive(t), phase: t.phase, token: t.token, runId: t.runId,
        lastActivityAt: t.lastActivityAt, percent: t.percent, canStop: !!t.cancel && !t.stopRequested, stopRequested: t.stopRequested,
      }));
    }

    function artworkDetail(d) {
      const m = d || {};
      const n = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
      return `${n(m.scannedTracks)} / ${n(m.totalTracks)} ${word(11)} · ${n(m.processed)} / ${n(m.eligible)} ${word(12)} · ${n(m.found)} ${word(13)}`;
    }

    function activityText(at) {
      const elapsed = Math.max(0, env.now() - Number(at || 0));
      return (elapsed >= WAITING_MS ? word(3) : word(2)) + ' · ' + word(4).replace('{s}', String(Math.floor(elapsed / 1000)));
    }

    return {
      begin, progress, finish, stop, announce, display, artworkDetail, activityText,
      dismiss() {},
      ack: notice,
      current: () => (active != null && tasks.has(active) ? { key: active, ...tasks.get(active), state: derive(tasks.get(active)) } : null),
      tasks: list,
      word,
    };
  }

  function pageEnv() {
    return {
      now: () => Date.now(),
      dispatch(name, detail) {
        if (typeof CustomEvent === 'function') window.dispatchEvent(new CustomEvent(name, { detail }));
      },
      overlayVisible() {
        const box = typeof document !== 'undefined' && document.getElementById('activityOverlay');
        return !!box && !box.classList.contains('hidden');
      },
      locale: () => (window.VexMoraI18n && typeof window.VexMoraI18n.getLocale === 'function' ? window.VexMoraI18n.getLocale() : 'fr'),
      message(text) {
        const i18n = window.VexMoraI18n;
        if (i18n && typeof i18n.message === 'function') return i18n.message(text);
        return text == null ? '' : String(text);
      },
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (id) => clearInterval(id),
    };
  }

  const feedback = createModel(pageEnv());
  feedback.createModel = createModel;
  window.addEventListener('vexmora:language-changed', () => feedback.announce());
  window.VexMoraFeedback = feedback;
})();
