/* Updates: a few seconds after start the main window asks the host for a newer
   version and offers it once per page; installing shows the download's progress
   while the host verifies the package and hands it to the installer. A record
   kept across the restart tells the next start whether the new version came up
   (its notes are shown) or not (the record is dropped silently). */
(function (root) {
  'use strict';
  if (root.VexMoraUpdates) return;

  const PENDING = 'quarnel.update.pending';
  const FIRST_CHECK_MS = 6000;
  const MISSING = 'Text unavailable';
  // Shown when the catalogue lacks a key.
  const FRENCH = Object.freeze({
    'update.available.title': 'Nouvelle version de Quarnel : {v}',
    'update.available.intro': 'Tu utilises la version {v}. Voici ce qui change :',
    'update.noNotes': 'Aucune note de version.',
    'update.available.safe': 'Ta bibliothèque, tes sets et tes réglages restent intacts : seul le programme est remplacé.',
    'update.later': 'Plus tard',
    'update.install': 'Mettre à jour',
    'update.downloading': 'Téléchargement…',
    'update.progress': 'Téléchargement… {n} %',
    'update.restarting': 'Installation en cours : Quarnel va se fermer puis redémarrer.',
    'update.failed': 'La mise à jour n’a pas pu se faire ({e}). Rien n’a été changé.',
    'update.done.title': 'Quarnel {v} est installé',
    'update.done.intro': 'Voici ce qui est nouveau :',
    'update.ok': 'Compris',
    'update.check.title': 'Mises à jour',
    'update.ok.close': 'Fermer',
    'update.status.available': 'La version {v} est disponible.',
    'update.status.uptodate': 'Quarnel est à jour (version {v}).',
    'update.status.error': 'La vérification des mises à jour a échoué ({e}).',
    'update.status.unavailable': 'Les mises à jour se vérifient dans l’application de bureau.',
  });

  // The leading number of each dot-separated part; anything else counts 0.
  function versionParts(text) {
    const plain = String(text === undefined || text === null ? '' : text).split('+')[0];
    const dash = plain.indexOf('-');
    const release = dash < 0 ? plain : plain.slice(0, dash);
    const pieces = release.split('.');
    const numbers = [0, 1, 2].map((i) => (/^\d+$/.test(pieces[i] || '') ? Number(pieces[i]) : 0));
    return { numbers, pre: dash >= 0 };
  }

  function isNewer(candidate, current) {
    const a = versionParts(candidate);
    const b = versionParts(current);
    for (let i = 0; i < 3; i += 1) if (a.numbers[i] !== b.numbers[i]) return a.numbers[i] > b.numbers[i];
    return !a.pre && b.pre;
  }

  function afterRestart(pending, current) {
    const to = pending && typeof pending === 'object' ? pending.to : undefined;
    if (to === undefined || to === null || to === '' || !current) return 'none';
    return String(to) === String(current) ? 'notes' : 'failed';
  }

  function fill(text, params) {
    return String(text).replace(/\{(\w+)\}/g, (whole, name) => {
      const value = params ? params[name] : undefined;
      return value === undefined || value === null ? '' : String(value);
    });
  }

  function known(key) {
    const i18n = root.VexMoraI18n;
    return !!i18n && typeof i18n.resolve === 'function' && i18n.resolve(key) !== MISSING;
  }

  function say(key, params) {
    return known(key) ? String(root.VexMoraI18n.t(key, params)) : fill(FRENCH[key] || key, params);
  }

  const STATUS = { available: 'update.status.available', uptodate: 'update.status.uptodate', error: 'update.status.error' };

  function sentence(result) {
    const state = result && result.state;
    return say(STATUS[state] || 'update.status.unavailable', { v: result && result.version, e: result && result.error });
  }

  const unavailable = () => Promise.resolve({ state: 'unavailable' });
  const model = { PENDING, isNewer, afterRestart };
  const doc = root.document;
  if (!doc || typeof doc.createElement !== 'function') {
    root.VexMoraUpdates = Object.freeze({ ...model, check: unavailable, checkAndTell: unavailable, statusText: () => '' });
    return;
  }

  // ---------------------------------------------------------------- browser half

  const state = { busy: false, shownFor: '', offer: null, dialogs: 0 };

  function host() {
    const h = root.__QUARNEL__;
    return h && h.core && typeof h.core.invoke === 'function' ? h : null;
  }

  function errorText(error) {
    return String(error && typeof error === 'object' && 'message' in error ? error.message : error);
  }

  async function runningVersion() {
    const version = root.VexMoraVersion;
    if (!version) return '';
    try {
      return String((await version.ready) || version.value() || '');
    } catch (error) {
      return '';
    }
  }

  function readPending() {
    try {
      return JSON.parse(root.localStorage.getItem(PENDING));
    } catch (error) {
      return null;
    }
  }
  function writePending(record) {
    try { root.localStorage.setItem(PENDING, JSON.stringify(record)); } catch (error) { /* the next start then finds nothing */ }
  }
  function dropPending() {
    try { root.localStorage.removeItem(PENDING); } catch (error) { /* nothing to forget */ }
  }

  function write(el, key, params) {
    if (known(key) && typeof root.VexMoraI18n.keyText === 'function') root.VexMoraI18n.keyText(el, key, params);
    else el.textContent = fill(FRENCH[key] || key, params);
  }

  function make(tag, className, key, params) {
    const el = doc.createElement(tag);
    if (className) el.className = className;
    if (key) write(el, key, params);
    return el;
  }

  function notesBlock(notes) {
    const text = String(notes === undefined || notes === null ? '' : notes).trim();
    if (!text) return make('p', 'vm-update-notes is-empty', 'update.noNotes');
    const block = make('div', 'vm-update-notes');
    block.setAttribute('data-i18n-ignore', '');
    block.textContent = text;
    return block;
  }

  // A modal dialog removed from the page once closed; `locked` keeps it open.
  function dialog(titleKey, titleParams, locked) {
    const box = make('dialog', 'vm-look-dialog vm-update-dialog');
    const title = make('h2', 'vm-look-dialog-title', titleKey, titleParams);
    state.dialogs += 1;
    title.id = `vmUpdateDialogTitle${state.dialogs}`;
    box.setAttribute('aria-labelledby', title.id);
    box.appendChild(title);
    const close = () => {
      if (box.open) box.close();
      box.remove();
    };
    box.addEventListener('cancel', (event) => {
      event.preventDefault();
      if (!locked()) close();
    });
    return { box, close };
  }

  function actions(...buttons) {
    const row = make('div', 'vm-update-actions');
    row.append(...buttons);
    return row;
  }

  function button(className, key, run) {
    const b = make('button', className, key);
    b.type = 'button';
    b.addEventListener('click', run);
    return b;
  }

  function show(box, focus) {
    doc.body.appendChild(box);
    if (typeof box.showModal === 'function') box.showModal();
    else box.setAttribute('open', '');
    focus.focus();
  }

  function offer(found) {
    const { version, current } = found;
    if (state.offer && state.offer.box.isConnected) {
      if (state.offer.version === version || state.busy) return;
      state.offer.close();
    }
    if (state.shownFor === version) return;
    state.shownFor = version;
    const { box, close } = dialog('update.available.title', { v: version }, () => state.busy);
    const bar = make('div', 'vm-update-bar');
    bar.setAttribute('role', 'progressbar');
    bar.setAttribute('aria-valuemin', '0');
    bar.setAttribute('aria-valuemax', '100');
    bar.hidden = true;
    const barFill = make('div', 'vm-update-fill');
    bar.appendChild(barFill);
    const status = make('p', 'vm-update-status');
    status.setAttribute('role', 'status');
    const later = button('btn', 'update.later', close);
    const go = button('btn primary', 'update.install', () => install({ version, current, notes: found.notes, bar, barFill, status, buttons: [later, go] }));
    box.append(make('p', 'vm-update-intro', 'update.available.intro', { v: current }), notesBlock(found.notes),
      make('p', 'vm-update-safe', 'update.available.safe'), bar, status, actions(later, go));
    state.offer = { box, close, version };
    show(box, go);
  }

  async function install(offered) {
    const h = host();
    if (state.busy || !h) return;
    state.busy = true;
    const enable = (on) => { for (const b of offered.buttons) b.disabled = !on; };
    enable(false);
    offered.bar.hidden = false;
    write(offered.status, 'update.downloading');
    writePending({ from: offered.current, to: offered.version, notes: offered.notes || '', at: Date.now() });
    let stop = () => {};
    if (h.event && typeof h.event.listen === 'function') {
      try {
        const unlisten = await h.event.listen('vm-update-progress', (event) => {
          const p = (event && event.payload) || {};
          if (!(Number(p.total) > 0)) return;
          const n = Math.min(100, Math.round((Number(p.downloaded) * 100) / Number(p.total)));
          offered.barFill.style.width = `${n}%`;
          offered.bar.setAttribute('aria-valuenow', String(n));
          write(offered.status, 'update.progress', { n });
        });
        if (typeof unlisten === 'function') stop = unlisten;
      } catch (error) { /* the bar then stays still */ }
    }
    try {
      await h.core.invoke('native_update_install', {});
      write(offered.status, 'update.restarting');
    } catch (error) {
      state.busy = false;
      dropPending();
      stop();
      offered.bar.hidden = true;
      write(offered.status, 'update.failed', { e: errorText(error) });
      enable(true);
    }
  }

  async function check(manual) {
    const h = host();
    if (!h) return { state: 'unavailable' };
    let answer;
    try {
      answer = await h.core.invoke('native_update_check', {});
    } catch (error) {
      return { state: 'error', error: errorText(error) };
    }
    const current = answer && typeof answer.current === 'string' && answer.current ? answer.current : await runningVersion();
    if (answer && answer.available === true && typeof answer.version === 'string' && isNewer(answer.version, current)) {
      if (manual) state.shownFor = '';
      offer({ version: answer.version, current, notes: answer.notes });
      return { state: 'available', version: answer.version };
    }
    return { state: 'uptodate', version: current };
  }

  function tell(result) {
    const { box, close } = dialog('update.check.title', null, () => false);
    const ok = button('btn primary', 'update.ok.close', () => close());
    const line = make('p', 'vm-update-status');
    line.setAttribute('role', 'status');
    line.textContent = sentence(result);
    box.append(line, actions(ok));
    show(box, ok);
  }

  async function checkAndTell() {
    const result = await check(true);
    if (result.state !== 'available') tell(result);
    return result;
  }

  function showInstalled(pending, version) {
    const { box, close } = dialog('update.done.title', { v: version }, () => false);
    const ok = button('btn primary', 'update.ok', () => close());
    box.append(make('p', 'vm-update-intro', 'update.done.intro'), notesBlock(pending.notes), actions(ok));
    show(box, ok);
  }

  async function start() {
    const version = await runningVersion();
    const pending = readPending();
    const after = afterRestart(pending, version);
    if (after !== 'none') dropPending();
    if (after === 'notes') showInstalled(pending, version);
    root.setTimeout(() => { check(false); }, FIRST_CHECK_MS);
  }

  const browser = Object.freeze({ busy: () => state.busy, shownFor: () => state.shownFor });
  root.VexMoraUpdates = Object.freeze({ ...model, browser, check, statusText: sentence, checkAndTell });

  // Other windows carry their own title mark; only the main one checks.
  if (doc.documentElement && doc.documentElement.hasAttribute('data-vm-window-title')) return;
  if (doc.readyState === 'complete') start();
  else root.addEventListener('load', () => { start(); }, { once: true });
})(window);
