/* The organiser screen: how the library would be sorted into one numbered folder
   per genre family, and, in the desktop host, the copy or move of the local files
   into those folders with its progress, stop and undo. Only the run and undo
   buttons touch files; everything else reads the library. */
(function (root) {
  'use strict';

  const freeze = Object.freeze;
  const MODES = freeze([
    freeze({ id: 'copy', key: 'look.sort.copy', label: 'Copier', textKey: 'look.sort.copyText',
      text: 'Des copies vont dans les dossiers. Tes originaux et Rekordbox ne bougent pas.', advised: true }),
    freeze({ id: 'move', key: 'look.sort.move', label: 'Déplacer', textKey: 'look.sort.moveText',
      text: 'Les fichiers changent de place. Rekordbox devra les retrouver.', advised: false }),
  ]);
  const STEPS = freeze([
    freeze({ n: 1, key: 'look.sort.step1', label: 'Quarnel lit le genre de chaque titre', textKey: 'look.sort.step1Text',
      text: 'Il le prend dans ton XML Rekordbox. Un titre sans genre va dans « À vérifier ».' }),
    freeze({ n: 2, key: 'look.sort.step2', label: 'Il prépare un dossier par genre', textKey: 'look.sort.step2Text',
      text: 'Tu vois ci-dessous combien de titres iront dans chaque dossier. Rien n’est encore créé.' }),
    freeze({ n: 3, key: 'look.sort.step3', label: 'Tu choisis Copier ou Déplacer', textKey: 'look.sort.step3Text',
      text: 'Copier : tes originaux et Rekordbox ne bougent pas. Déplacer : les fichiers changent de place, avec Annuler.' }),
  ]);
  const LAST_JOURNAL_KEY = 'quarnel.rangement.lastJournal';
  const ARM_MS = 8000;

  const clean = (value) => String(value ?? '').replace(/\s+/g, ' ').trim();

  function classify(track, lib) {
    const genre = clean(track && track.genre);
    if (genre) {
      const family = lib.genreFamily(genre);
      return { genre, family, how: 'rekordbox', sure: family !== lib.OTHER_FAMILY };
    }
    const catalog = clean(track && track.catalogGenre);
    if (catalog) return { genre: catalog, family: lib.genreFamily(catalog), how: 'catalog', sure: false };
    return { genre: '', family: lib.OTHER_FAMILY, how: 'none', sure: false };
  }

  const number = (n) => String(n).padStart(2, '0');

  function plan(tracks, lib) {
    const list = (Array.isArray(tracks) ? tracks : []).filter((track) => track);
    const counts = new Map();
    const check = [];
    for (const track of list) {
      const c = classify(track, lib);
      if (c.sure) counts.set(c.family, (counts.get(c.family) || 0) + 1);
      else check.push({ track, genre: c.genre, family: c.family, how: c.how });
    }
    const rank = (family) => {
      const i = lib.FAMILY_ORDER.indexOf(family);
      return i < 0 ? lib.FAMILY_ORDER.length : i;
    };
    const families = [...counts.entries()]
      .sort((a, b) => b[1] - a[1] || rank(a[0]) - rank(b[0]))
      .map(([family, count], i) => ({ family, count, folder: number(i + 1) }));
    return { total: list.length, families, check, checkFolder: number(families.length + 1) };
  }

  const DRIVE_URL = /^file:\/\/(localhost)?\/[a-z]:\//i;
  const NETWORK_URL = /^file:\/\/(localhost)?\/\/[^/]/i;
  const DRIVE_PATH = /^[a-z]:[\\/]/i;
  // The Linux forms the host reads: a local file URL (no host or localhost) and a plain absolute path.
  const POSIX_URL = /^file:\/\/(localhost)?\/[^/]/i;
  const POSIX_PATH = /^\/[^/]/;

  function isLocalFile(track) {
    const location = String((track && track.location) || '');
    if (/[\r\n]/.test(location)) return false;
    const lower = location.toLowerCase();
    if (lower.includes('soundcloud:') || lower.includes('/v4/catalog/')) return false;
    return [DRIVE_URL, NETWORK_URL, DRIVE_PATH, POSIX_URL, POSIX_PATH].some((form) => form.test(location));
  }

  function filePlan(tracks, lib, checkLabel) {
    const p = plan(tracks, lib);
    const folderOf = new Map(p.families.map((f) => [f.family, `${f.folder} - ${lib.familyLabel(f.family)}`]));
    const checkName = `${p.checkFolder} - ${checkLabel || 'À vérifier'}`;
    const items = [];
    let streaming = 0;
    for (const track of Array.isArray(tracks) ? tracks : []) {
      if (!track) continue;
      if (!isLocalFile(track)) {
        streaming += 1;
        continue;
      }
      const c = classify(track, lib);
      items.push({
        trackId: String(track.id ?? ''),
        location: String(track.location ?? ''),
        folder: (c.sure && folderOf.get(c.family)) || checkName,
      });
    }
    return { items, folders: new Set(items.map((item) => item.folder)).size, streaming };
  }

  // The stored last journal, or null for an absent or unreadable record.
  function readLastJournal(storage) {
    try {
      const value = JSON.parse(storage.getItem(LAST_JOURNAL_KEY));
      if (!value || typeof value.journal !== 'string' || !value.journal) return null;
      return { journal: value.journal, mode: value.mode === 'move' ? 'move' : 'copy', undone: value.undone === true };
    } catch (e) { return null; }
  }
  function writeLastJournal(storage, value) {
    try { storage.setItem(LAST_JOURNAL_KEY, JSON.stringify(value)); } catch (e) { /* kept for this page only */ }
  }

  // Sets each op's track to the op's `field`; answers whether any track changed.
  function relocate(tracks, ops, field) {
    const byId = new Map();
    for (const track of Array.isArray(tracks) ? tracks : []) if (track) byId.set(String(track.id), track);
    let changed = 0;
    for (const op of Array.isArray(ops) ? ops : []) {
      const track = byId.get(String(op.trackId));
      if (track && typeof op[field] === 'string' && op[field]) {
        track.location = op[field];
        changed += 1;
      }
    }
    return changed;
  }

  const api = {
    version: 2, MODES, STEPS, LAST_JOURNAL_KEY, ARM_MS, classify, plan, filePlan, isLocalFile,
    readLastJournal, writeLastJournal, relocate,
  };
  root.VexMoraRangement = api;
  const doc = root.document;
  if (!doc || !doc.createElement) return;

  // ---- screen

  const st = {
    mode: 'copy', armed: false, armTimer: 0, busy: false, rootPath: '', result: null, built: false,
    last: readLastJournal(root.localStorage),
  };
  const byId = (id) => doc.getElementById(id);
  const I = () => root.VexMoraI18n;
  const lib = () => root.VexMoraLibrary;
  const tracks = () => root.VexMoraBridge?.state?.tracks || [];
  const host = () => root.__QUARNEL__;
  const desktop = () => typeof host()?.core?.invoke === 'function';
  const invoke = (cmd, args) => Promise.resolve().then(() => host().core.invoke(cmd, args));
  const shown = () => byId('settings41')?.getAttribute('data-vm-ux-view') === 'rangement';

  const FRENCH = {
    'look.sort.howTitle': 'Comment ça marche', 'look.sort.foldersTitle': 'Les dossiers qui seront créés',
    'look.sort.foldersSub': 'Un dossier par genre, d’après tes genres Rekordbox. Clique un dossier pour voir ses titres.',
    'look.sort.tip': 'Un genre est faux ou manquant ? Corrige-le dans Rekordbox, exporte ton XML, puis clique « Mettre à jour depuis le XML » dans Mes sources.',
    'look.sort.empty': 'Importe ton XML Rekordbox pour voir le rangement proposé.',
    'look.sort.checkTile': 'À vérifier · sans genre',
    'look.sort.checkTileText': 'Ces titres n’ont pas de genre reconnu dans Rekordbox : ils iront dans ce dossier. Pour les ranger ailleurs, donne-leur un genre (voir l’astuce en dessous).',
    'look.sort.actTitle': 'Ranger mes fichiers', 'look.sort.howLabel': 'Comment ?', 'look.sort.advised': 'Conseillé',
    'look.sort.whereLabel': 'Où ?', 'look.sort.chooseRoot': 'Choisir…', 'look.sort.root': 'Dossier d’arrivée',
    'look.sort.noRoot': 'Aucun dossier choisi', 'look.sort.toCheck': 'À vérifier',
    'look.sort.sumCopy': '{n} fichiers seront copiés dans {f} dossiers de genre. {s} titres en streaming restent dans Rekordbox. Rien n’est jamais écrasé.',
    'look.sort.sumMove': '{n} fichiers seront déplacés dans {f} dossiers de genre. {s} titres en streaming restent dans Rekordbox. Rien n’est jamais écrasé.',
    'look.sort.moveWarn': 'Après un déplacement, Rekordbox ne trouve plus ces fichiers à leur ancienne place : dans Rekordbox, utilise « Relocaliser » sur les fichiers manquants en choisissant ce dossier. Copier ne pose pas ce problème.',
    'look.sort.desktopNote': 'Copier et Déplacer marchent seulement dans l’application Windows.',
    'look.sort.chooseFirst': 'Choisis d’abord un dossier', 'look.sort.runCopy': 'Copier {n} fichiers',
    'look.sort.runMove': 'Déplacer {n} fichiers…', 'look.sort.confirmMove': 'Confirmer : déplacer {n} fichiers',
    'look.sort.stop': 'Arrêter', 'look.sort.undoLast': 'Annuler le dernier rangement', 'look.sort.progress': '{n} / {total}…',
    'look.sort.doneCopy': '{n} fichiers copiés · {s} laissés (déjà là, introuvables ou pas audio).',
    'look.sort.doneMove': '{n} fichiers déplacés · {s} laissés (déjà là, introuvables ou pas audio).',
    'look.sort.stopped': 'Arrêté avant la fin.',
    'look.sort.undone': '{n} fichiers remis comme avant · {s} laissés (modifiés ou place déjà prise).',
    'look.sort.error': 'Rien n’a été fait : {e}',
    'look.sort.undoSaveFailed': 'Les fichiers sont revenus à leur place, mais la bibliothèque n’a pas pu enregistrer leurs anciens emplacements.',
    'look.sort.saveFailed': 'Les fichiers ont changé de place, mais leurs nouveaux emplacements n’ont pas pu être enregistrés dans la bibliothèque. Garde le lien Annuler : il remet les fichiers où la bibliothèque les attend.',
  };
  for (const entry of [...MODES, ...STEPS]) {
    FRENCH[entry.key] = entry.label;
    FRENCH[entry.textKey] = entry.text;
  }

  function grouped(vars) {
    const out = {};
    const locale = I()?.getLocale?.() || 'fr';
    for (const [name, value] of Object.entries(vars || {})) {
      out[name] = typeof value === 'number' ? new Intl.NumberFormat(locale).format(value) : value;
    }
    return out;
  }
  function say(key, vars) {
    const values = grouped(vars);
    let text = '';
    try { text = I()?.t ? String(I().t(key, values) ?? '') : ''; } catch (e) { text = ''; }
    if (!text || text === key || text === 'Text unavailable') {
      text = String(FRENCH[key] || '').replace(/\{(\w+)\}/g, (all, name) => (values[name] !== undefined ? String(values[name]) : all));
    }
    return text;
  }

  function make(tag, cls, attrs) {
    const el = doc.createElement(tag);
    if (cls) el.className = cls;
    for (const [name, value] of Object.entries(attrs || {})) el.setAttribute(name, value);
    return el;
  }
  // Fixed labels follow the language on their own; texts with values are repainted.
  function keyed(tag, cls, key, attrs) {
    const el = make(tag, cls, attrs);
    if (I()?.keyText) I().keyText(el, key);
    else el.textContent = say(key);
    return el;
  }
  function valued(tag, cls, attrs) {
    return make(tag, cls, { ...attrs, 'data-i18n-ignore': '' });
  }
  function heading(n, key, subKey) {
    const head = make('div', 'vm-sort-head');
    const words = make('div');
    words.appendChild(keyed('h3', null, key));
    if (subKey) words.appendChild(keyed('p', 'small', subKey));
    head.append(valued('span', 'vm-sort-num'), words);
    head.firstChild.textContent = String(n);
    return head;
  }

  function build() {
    const sec = byId('settings41');
    if (!sec || !lib() || byId('vmRangementPage')) return !!byId('vmRangementPage');
    const page = make('div', 'vm-sort', { id: 'vmRangementPage' });
    const how = make('div', 'vm-sort-how', { id: 'vmRangementHow' });
    how.appendChild(keyed('h3', null, 'look.sort.howTitle'));
    const steps = make('div', 'vm-sort-steps');
    for (const step of STEPS) {
      const card = make('div', 'vm-sort-step');
      const n = valued('span', 'vm-sort-num');
      n.textContent = String(step.n);
      card.append(n, keyed('b', null, step.key), keyed('p', 'small', step.textKey));
      steps.appendChild(card);
    }
    how.appendChild(steps);
    const cols = make('div', 'vm-sort-cols');
    const folders = make('div', 'vm-sort-block vm-sort-folders');
    folders.append(heading(2, 'look.sort.foldersTitle', 'look.sort.foldersSub'), make('div', 'vm-sort-tiles', { id: 'vmRangementTree' }),
      keyed('p', 'vm-sort-tip small', 'look.sort.tip'));
    const act = make('div', 'vm-sort-block vm-sort-act', { id: 'vmRangementAct' });
    act.appendChild(heading(3, 'look.sort.actTitle'));
    act.appendChild(keyed('p', 'vm-sort-label', 'look.sort.howLabel'));
    const modes = make('div', 'vm-sort-modes', { role: 'radiogroup' });
    for (const mode of MODES) {
      const b = make('button', 'vm-sort-mode', { type: 'button', role: 'radio' });
      b.dataset.vmSortMode = mode.id;
      const top = make('span', 'vm-sort-mode-top');
      top.appendChild(keyed('b', null, mode.key));
      if (mode.advised) top.appendChild(keyed('span', 'vm-sort-badge', 'look.sort.advised'));
      b.append(top, keyed('small', null, mode.textKey));
      b.addEventListener('click', () => chooseMode(mode.id));
      modes.appendChild(b);
    }
    const rootLine = make('div', 'vm-sort-root');
    const choose = keyed('button', 'btn', 'look.sort.chooseRoot', { type: 'button', id: 'vmRangementChoose' });
    choose.addEventListener('click', chooseRoot);
    rootLine.append(valued('span', 'vm-sort-root-path', { id: 'vmRangementRoot' }), choose);
    const run = valued('button', 'btn primary vm-sort-run', { type: 'button', id: 'vmRangementRun' });
    run.addEventListener('click', runNow);
    const stop = keyed('button', 'btn', 'look.sort.stop', { type: 'button', id: 'vmRangementStop' });
    stop.addEventListener('click', stopNow);
    const undo = keyed('button', 'btn vm-sort-undo', 'look.sort.undoLast', { type: 'button', id: 'vmRangementUndo' });
    undo.addEventListener('click', undoNow);
    act.append(modes, keyed('p', 'vm-sort-label', 'look.sort.whereLabel'), rootLine,
      valued('p', 'vm-sort-summary small', { id: 'vmRangementSummary' }),
      keyed('p', 'vm-sort-warn small', 'look.sort.moveWarn', { id: 'vmRangementWarn' }),
      keyed('p', 'vm-sort-note small', 'look.sort.desktopNote', { id: 'vmRangementDesktopOnly' }),
      run, stop, valued('p', 'vm-sort-result', { id: 'vmRangementResult', role: 'status', 'aria-live': 'polite' }), undo);
    cols.append(folders, act);
    page.append(how, cols);
    sec.appendChild(page);
    return true;
  }

  function tile(family, count, max, L) {
    const b = make('button', 'vm-sort-tile', { type: 'button', 'data-vm-sort-family': family });
    const name = valued('b');
    name.textContent = L.familyLabel(family);
    const n = valued('span', 'vm-sort-count');
    n.textContent = new Intl.NumberFormat(I()?.getLocale?.() || 'fr').format(count);
    const bar = make('span', 'vm-sort-bar');
    const fill = make('i');
    fill.style.width = `${Math.max(2, Math.round((count / max) * 100))}%`;
    bar.appendChild(fill);
    b.append(make('span', 'vm-sort-folder', { 'aria-hidden': 'true' }), name, n, make('span', 'vm-sort-chevron', { 'aria-hidden': 'true' }), bar);
    b.lastChild.previousSibling.textContent = '›';
    b.addEventListener('click', () => openFamily(family));
    return b;
  }

  function render() {
    const L = lib();
    const tree = byId('vmRangementTree');
    if (!L || !tree) return;
    const all = tracks();
    const p = plan(all, L);
    tree.textContent = '';
    if (!p.total) tree.appendChild(keyed('p', 'vm-sort-empty', 'look.sort.empty'));
    const max = p.families.reduce((m, f) => Math.max(m, f.count), 1);
    for (const f of p.families) tree.appendChild(tile(f.family, f.count, max, L));
    if (p.check.length) {
      const check = make('div', 'vm-sort-tile is-check');
      const n = valued('span', 'vm-sort-count');
      n.textContent = new Intl.NumberFormat(I()?.getLocale?.() || 'fr').format(p.check.length);
      check.append(keyed('b', null, 'look.sort.checkTile'), n, keyed('p', 'small', 'look.sort.checkTileText'));
      tree.appendChild(check);
    }
    renderActions(all, L);
  }

  function renderActions(all, L) {
    const fp = filePlan(all, L, say('look.sort.toCheck'));
    const n = fp.items.length;
    const onDesktop = desktop();
    for (const b of doc.querySelectorAll('#vmRangementAct .vm-sort-mode')) {
      b.disabled = !onDesktop;
      const on = b.dataset.vmSortMode === st.mode;
      b.classList.toggle('is-current', on);
      b.setAttribute('aria-checked', on ? 'true' : 'false');
    }
    byId('vmRangementRoot').textContent = st.rootPath || say('look.sort.noRoot');
    byId('vmRangementChoose').disabled = !onDesktop || st.busy;
    byId('vmRangementDesktopOnly').hidden = onDesktop;
    byId('vmRangementSummary').textContent = say(st.mode === 'move' ? 'look.sort.sumMove' : 'look.sort.sumCopy', { n, f: fp.folders, s: fp.streaming });
    byId('vmRangementWarn').hidden = st.mode !== 'move';
    const run = byId('vmRangementRun');
    run.disabled = !onDesktop || st.busy || !st.rootPath || n === 0;
    run.classList.toggle('is-armed', st.armed);
    if (onDesktop && !st.rootPath) run.textContent = say('look.sort.chooseFirst');
    else if (st.armed) run.textContent = say('look.sort.confirmMove', { n });
    else run.textContent = say(st.mode === 'move' ? 'look.sort.runMove' : 'look.sort.runCopy', { n });
    byId('vmRangementStop').hidden = !st.busy;
    const undo = byId('vmRangementUndo');
    undo.hidden = !(onDesktop && st.last && !st.last.undone);
    undo.disabled = st.busy;
    const line = byId('vmRangementResult');
    const text = resultText(st.result);
    line.textContent = text;
    line.hidden = !text;
  }

  function resultText(result) {
    if (!result) return '';
    if (result.error !== undefined) return say('look.sort.error', { e: result.error });
    if (result.saveFailed) return say(result.saveFailed === 'undo' ? 'look.sort.undoSaveFailed' : 'look.sort.saveFailed');
    if (result.progress) return say('look.sort.progress', { n: result.progress.done || 0, total: result.progress.total || 0 });
    if (result.undo) return say('look.sort.undone', { n: result.undo.undone.length, s: result.undo.skipped.length });
    if (result.out) {
      const text = say(result.mode === 'move' ? 'look.sort.doneMove' : 'look.sort.doneCopy',
        { n: result.out.done.length, s: result.out.skipped.length });
      return result.out.cancelled ? `${text} ${say('look.sort.stopped')}` : text;
    }
    return '';
  }

  function renderIfShown() {
    if (shown()) render();
  }

  function openFamily(family) {
    root.VexMoraBridge?.navigate?.('library');
    root.setTimeout(() => {
      const select = byId('genreFilter');
      const value = lib()?.familyValue?.(family);
      if (!select || ![...select.options].some((option) => option.value === value)) return;
      select.value = value;
      select.dispatchEvent(new root.Event('change', { bubbles: true }));
    }, 60);
  }

  function disarm() {
    st.armed = false;
    root.clearTimeout(st.armTimer);
    st.armTimer = 0;
  }
  function chooseMode(id) {
    if (st.busy || !desktop()) return;
    st.mode = id;
    disarm();
    render();
  }

  async function chooseRoot() {
    if (st.busy || !desktop()) return;
    try {
      const path = await invoke('native_organize_choose_root', { title: say('look.sort.root') });
      if (typeof path === 'string' && path) {
        st.rootPath = path;
        disarm();
      }
    } catch (error) {
      st.result = { error: errorText(error) };
    }
    render();
  }

  const errorText = (error) => String(error?.message || error || '');
  const asList = (value) => (Array.isArray(value) ? value : []);

  // Saves the relocated library; false when the saved library still holds the old locations.
  async function saveLibrary() {
    try {
      return (await root.VexMoraBridge.save()) !== false;
    } catch (e) { return false; }
  }

  async function runNow() {
    if (st.busy || !st.rootPath || !desktop()) return;
    if (st.mode === 'move' && !st.armed) {
      st.armed = true;
      st.armTimer = root.setTimeout(() => {
        st.armed = false;
        render();
      }, ARM_MS);
      render();
      return;
    }
    const mode = st.mode;
    const { items } = filePlan(tracks(), lib(), say('look.sort.toCheck'));
    disarm();
    st.busy = true;
    st.result = { progress: { done: 0, total: items.length } };
    render();
    let unlisten = null;
    try {
      unlisten = await host().event?.listen?.('vexmora-organize-progress', (event) => {
        if (!st.busy) return;
        st.result = { progress: event?.payload || {} };
        render();
      });
      const out = await invoke('native_organize_run', { root: st.rootPath, mode, items });
      const done = asList(out?.done);
      st.result = { out: { done, skipped: asList(out?.skipped), cancelled: out?.cancelled === true }, mode };
      if (done.length) {
        st.last = { journal: String(out.journal || ''), mode, undone: false };
        writeLastJournal(root.localStorage, st.last);
      }
      if (mode === 'move' && relocate(tracks(), done, 'newLocation') && !(await saveLibrary())) st.result = { saveFailed: 'run' };
    } catch (error) {
      st.result = { error: errorText(error) };
    } finally {
      st.busy = false;
      try { if (typeof unlisten === 'function') unlisten(); } catch (e) { /* the listener goes with the page */ }
      render();
    }
  }

  function stopNow() {
    if (!desktop()) return;
    invoke('native_organize_cancel', {}).catch(() => {});
  }

  async function undoNow() {
    if (st.busy || !st.last || st.last.undone || !desktop()) return;
    st.busy = true;
    render();
    try {
      const out = await invoke('native_organize_undo', { journal: st.last.journal });
      const undone = asList(out?.undone);
      st.result = { undo: { undone, skipped: asList(out?.skipped) } };
      st.last = { ...st.last, undone: true };
      writeLastJournal(root.localStorage, st.last);
      if (out?.mode === 'move' && relocate(tracks(), undone, 'location') && !(await saveLibrary())) st.result = { saveFailed: 'undo' };
    } catch (error) {
      st.result = { error: errorText(error) };
    } finally {
      st.busy = false;
      render();
    }
  }

  // A run cut short (a crash, a kill) never told the page its journal: the host's
  // own record of the last run fills in when it names one the page does not know.
  async function recoverLastJournal() {
    if (!desktop()) return;
    try {
      const found = await invoke('native_organize_last_journal', {});
      if (!found || typeof found.journal !== 'string' || !(found.operations > 0)) return;
      if (st.last && st.last.journal === found.journal) return;
      st.last = { journal: found.journal, mode: found.mode === 'move' ? 'move' : 'copy', undone: found.undone === true };
      writeLastJournal(root.localStorage, st.last);
      renderIfShown();
    } catch (e) { /* the stored record stays */ }
  }

  function install() {
    const start = () => {
      let tries = 0;
      const attempt = () => {
        if (build()) {
          st.built = true;
          root.addEventListener('vexmora:library-updated', renderIfShown);
          root.addEventListener('vexmora:language-changed', () => root.setTimeout(renderIfShown, 0));
          root.addEventListener('vexmora:navigation', (event) => {
            if (event.detail?.id === 'settings41') root.setTimeout(renderIfShown, 0);
          });
          new root.MutationObserver(renderIfShown).observe(byId('settings41'), { attributes: true, attributeFilter: ['data-vm-ux-view'] });
          renderIfShown();
          recoverLastJournal();
          return;
        }
        if (++tries < 400) root.setTimeout(attempt, 50);
      };
      attempt();
    };
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start, { once: true });
    else start();
  }

  api.browser = { install, render, openFamily, state: st };
  install();
})(typeof window !== 'undefined' ? window : globalThis);
