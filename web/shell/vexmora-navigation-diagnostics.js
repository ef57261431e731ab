// Opt-in navigation timing: how long each page switch takes to show and to
// become usable. Nothing is published unless the DJ or a tester turned it on.
(function (root) {
  'use strict';

  function enabled() {
    try {
      if (new URLSearchParams(root.location.search).get('vmNavProfile') === '1') return true;
      return root.localStorage.getItem('vexmora:diagnostic:navigation') === '1';
    } catch (error) {
      return false;
    }
  }
  if (!enabled()) return;

  const KEEP = 1000;
  const COUNTED = ['vexmora:navigation', 'vexmora:library-updated', 'vexmora:artwork-metrics', 'vexmora:live-truth-updated', 'vexmora:audio-results-rendered'];
  const NOTE = 'The visible time is the first animation frame after the switch (a frame opportunity), not a measured paint time.';
  const rows = [];
  const calls = [];
  const longTasks = [];
  const events = {};
  let seq = 0;
  let activePage = '';
  let lastClick = null;
  const pending = new Map();

  const keep = (list, row) => {
    list.push(row);
    if (list.length > KEEP) list.splice(0, list.length - KEEP);
  };
  const now = () => root.performance.now();

  function describe(el) {
    return el.id || el.getAttribute('data-go') || el.getAttribute('data-tab') || el.getAttribute('data-module') || el.tagName.toLowerCase();
  }

  document.addEventListener('click', (event) => {
    const el = event.target && event.target.closest ? event.target.closest('button, a, [role="tab"], summary') : null;
    if (el) lastClick = { at: now(), target: describe(el) };
  }, true);

  for (const name of COUNTED) root.addEventListener(name, () => { events[name] = (events[name] || 0) + 1; });
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) keep(longTasks, { start: entry.startTime, duration: entry.duration });
    }).observe({ entryTypes: ['longtask'] });
  } catch (error) { /* no long-task reports in this web view */ }

  function heap() {
    const memory = root.performance.memory;
    return memory ? { used: memory.usedJSHeapSize, total: memory.totalJSHeapSize } : null;
  }

  function begin(id) {
    const started = now();
    const click = lastClick && started - lastClick.at < 1000 ? lastClick : null;
    const token = ++seq;
    pending.set(token, { seq: token, id: String(id), started, click: click ? click.at : null, target: click ? click.target : '', callsAt: calls.length });
    activePage = String(id);
    return token;
  }

  function activated(token) {
    const row = pending.get(token);
    if (row) row.activated = now();
  }

  function complete(token) {
    const row = pending.get(token);
    if (!row) return;
    pending.delete(token);
    row.essential = now();
    requestAnimationFrame(() => {
      const section = document.getElementById(row.id);
      row.visible = !!section && !section.hidden;
      row.visibleFrame = now();
      requestAnimationFrame(() => setTimeout(() => {
        row.interactive = now();
        row.dom = document.getElementsByTagName('*').length;
        row.heap = heap();
        row.renders = calls.length - row.callsAt;
        delete row.callsAt;
        keep(rows, row);
      }, 0));
    });
  }

  function wrap(name, fn) {
    return function timed(...args) {
      const started = now();
      try {
        return fn.apply(this, args);
      } finally {
        keep(calls, { name, page: activePage, started, ms: now() - started });
      }
    };
  }

  function reset() {
    rows.length = 0;
    calls.length = 0;
    longTasks.length = 0;
    for (const name of Object.keys(events)) delete events[name];
  }

  function snapshot() {
    const artwork = root.VexMoraArtwork && typeof root.VexMoraArtwork.stats === 'function' ? root.VexMoraArtwork.stats() : null;
    return {
      rows: rows.map((row) => ({ ...row })), calls: calls.map((c) => ({ ...c })), longTasks: longTasks.map((t) => ({ ...t })),
      events: { ...events }, note: NOTE, artwork,
    };
  }

  root.VexMoraNavigationDiagnostics = { enabled: true, begin, activated, complete, wrap, reset, snapshot };
})(window);
