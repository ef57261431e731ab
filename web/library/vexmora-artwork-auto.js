// Starts the online cover search by itself: after start-up, after imports and when
// the network comes back; never during LIVE, never offline, and not at all once
// the user switches it off (the search button still works).
(function () {
  'use strict';
  const root = window;
  if (root.VexMoraArtworkAuto) return;

  const KEY = 'vexmora:artwork:auto-online';
  const START_DELAY = 20000;
  const AFTER_IMPORT_DELAY = 15000;
  const AFTER_ONLINE_DELAY = 5000;
  const AFTER_SWITCH_ON_DELAY = 2000;
  const CHECK_EVERY = 30000;
  const RECHECK_EVERY = 600000;

  function enabledFrom(stored) {
    return stored !== '0';
  }

  function shouldStart(s) {
    return !!s && !!s.enabled && s.online !== false && !s.busy && s.page !== 'live' && s.pending > 0;
  }

  const model = { KEY, enabledFrom, shouldStart };

  function stored() {
    try {
      return root.localStorage.getItem(KEY);
    } catch (_) {
      return null;
    }
  }

  const enabled = () => enabledFrom(stored());

  function activePage() {
    const section = root.document && root.document.querySelector('.wrap > .section.active');
    return section ? section.id : '';
  }

  function online() {
    return !(root.navigator && root.navigator.onLine === false);
  }

  let timer = null;

  function stopIfUnwanted(search) {
    if (search.isBusy() && (activePage() === 'live' || !enabled())) search.stop();
  }

  async function tick() {
    timer = null;
    const search = root.VexMoraArtworkExternal;
    if (!search) return;
    if (search.isBusy()) {
      stopIfUnwanted(search);
      return;
    }
    const now = (pending) => ({ enabled: enabled(), online: online(), busy: search.isBusy(), page: activePage(), pending });
    if (!shouldStart(now(1))) return;
    // The queue is built in slices: the page may have changed meanwhile.
    const pending = (await search._queue()).length;
    if (shouldStart(now(pending))) search.run();
  }

  function later(ms) {
    clearTimeout(timer);
    timer = setTimeout(tick, ms);
  }

  function setEnabled(on) {
    try {
      root.localStorage.setItem(KEY, on ? '1' : '0');
    } catch (_) { /* the choice then lasts this session only */ }
    if (on) later(AFTER_SWITCH_ON_DELAY);
    else if (root.VexMoraArtworkExternal) stopIfUnwanted(root.VexMoraArtworkExternal);
  }

  root.VexMoraArtworkAuto = { ...model, enabled, setEnabled, _tick: tick };

  if (root.document) {
    later(START_DELAY);
    root.addEventListener('vexmora:library-updated', (e) => {
      const kind = e && e.detail && e.detail.kind;
      if (kind === 'source' || kind === 'import') later(AFTER_IMPORT_DELAY);
    });
    root.addEventListener('online', () => later(AFTER_ONLINE_DELAY));
    setInterval(() => {
      if (root.VexMoraArtworkExternal) stopIfUnwanted(root.VexMoraArtworkExternal);
    }, CHECK_EVERY);
    setInterval(() => {
      if (!timer) later(0);
    }, RECHECK_EVERY);
  }
})();
