/* The library's source, one rekordbox XML collection: import, change and update
   as one all-or-nothing transaction (preview, confirmation, checkpoint, save,
   host commit, rollback), the three protected resets, the welcome and import
   summary dialogs, and the source, reset and update panels of the settings page.
   Its state rides in every library snapshot under the life-cycle block. */
(function (root) {
  'use strict';
  if (root.VexMoraLifecycle) return;
  const bridge = root.VexMoraBridge;
  if (!bridge || !bridge.libraryTools || !root.VexMoraProductUX || !root.VexMoraSafety) return;

  const LATER_KEY = 'vexmora:r14616:later';
  const STRONG_REMOVALS = 500;
  const LIMITS = { name: 250, date: 50, ids: 200000 };
  const DATABASES = ['vexmora_recovery_v3', 'vexmora-coach-audio-v1'];
  const DATA_KEYS = ['vexmora_live_session_v403', 'vexmora_live_next_v405', 'vexmora:r14615:set-metadata',
    'vexmora:r14615:zove-recent', 'vm-artwork-cache-r146', 'vm-artwork-fullscan-r1492'];
  const DATA_KEY_PATTERN = /vexmora.*(?:analysis|audio|cache|history|learning|wishlist|metadata|recent)/i;
  // Every key of this program's own earlier names; "quarnel…" keys are not ours to clear.
  const OWN_KEY_PATTERN = /^(?:vexmora(?:[-_:]|$)|vm(?:[0-9_:-]|$))/i;
  const ANALYSIS_FIELD = /^(?:audio|measured|analysis|waveform|artwork|catalog|previewurl|gridconfidence|beatgrid|sectionmap|structureconfidence)/i;
  const RESET_KEYS = Object.freeze({ A: 'wx.reset.library', B: 'wx.reset.data', C: 'wx.reset.full' });

  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const asText = (v, limit) => (typeof v === 'string' ? v.slice(0, limit) : '');
  const tools = () => bridge.libraryTools;
  const tracks = () => (Array.isArray(bridge.state.tracks) ? bridge.state.tracks : []);
  const I = () => root.VexMoraI18n;
  const say = (key, params) => (I() ? String(I().t(key, params)) : key);
  const failure = (message) => new Error(message);
  const messageOf = (error) => String((error && error.message) || error || 'Error');
  const desktop = () => !!root.VEXMORA_DESKTOP && !!(root.__QUARNEL__ && root.__QUARNEL__.core && root.__QUARNEL__.core.invoke);
  const invoke = (cmd, args) => Promise.resolve().then(() => root.__QUARNEL__.core.invoke(cmd, args));

  // ---------------------------------------------------------------- state

  function emptyState(presentation) {
    return { schema: 1, source: null, completed: false, lastUpdateCheck: null, presentation: isObject(presentation) ? presentation : {} };
  }

  function cleanSource(v) {
    if (!isObject(v) || typeof v.name !== 'string') return null;
    const ids = Array.isArray(v.ids) ? v.ids.filter((id) => typeof id === 'string').slice(0, LIMITS.ids) : [];
    return { name: v.name.slice(0, LIMITS.name), date: asText(v.date, LIMITS.date), ids, native: v.native === true };
  }

  // A block written before the schema existed still carries the set sheet's map.
  function clean(v) {
    if (!isObject(v)) return emptyState();
    if (v.schema !== 1) return emptyState(v.schema === undefined ? v.presentation : null);
    return {
      schema: 1, source: cleanSource(v.source), completed: v.completed === true,
      lastUpdateCheck: typeof v.lastUpdateCheck === 'string' ? v.lastUpdateCheck.slice(0, LIMITS.date) : null,
      presentation: isObject(v.presentation) ? v.presentation : {},
    };
  }

  let state = emptyState();
  let busy = false;
  let pickedFile = null;

  function presentationNow() {
    const product = root.VexMoraProductUX;
    return typeof product.snapshotPresentation === 'function' ? product.snapshotPresentation() : state.presentation;
  }

  function snapshot() {
    state.presentation = presentationNow();
    return structuredClone(state);
  }

  let restoredBlock = null;
  function restore(v) {
    restoredBlock = v;
    state = clean(v);
    const product = root.VexMoraProductUX;
    if (isObject(v) && 'presentation' in v && typeof product.restorePresentation === 'function') product.restorePresentation(state.presentation);
    if (doc && doc.getElementById('vm14616XMLPanel')) repaint();
  }

  // ---------------------------------------------------------------- import plan

  const identityOf = (t) => String((t && t.id) || '');
  const trackIdOf = (t) => String((t && t.rekordboxId) || '').trim();

  // Rekordbox TrackID → position of the one current track carrying it; -1 when two do.
  function trackIdMap(list) {
    const map = new Map();
    list.forEach((t, i) => {
      const id = trackIdOf(t);
      if (id) map.set(id, map.has(id) ? -1 : i);
    });
    return map;
  }

  function ownedSet(current, source) {
    if (source) return new Set(source.ids);
    return new Set(current.filter((t) => trackIdOf(t)).map(identityOf));
  }

  async function prepare(text, name, update, onProgress) {
    const body = String(text == null ? '' : text);
    if (!/<COLLECTION[\s>/]/.test(body)) throw failure(say('wx.xml.invalid'));
    let incoming;
    try {
      incoming = await tools().parseXML(body, name, onProgress);
    } catch (_) {
      throw failure(say('wx.xml.invalid'));
    }
    const seen = new Set();
    for (const t of incoming || []) {
      if (seen.has(identityOf(t))) throw failure(say('wx.xml.invalid'));
      seen.add(identityOf(t));
    }
    if (!seen.size) throw failure(say('wx.xml.invalid'));

    const current = tracks();
    const owned = ownedSet(current, state.source);
    const maps = tools().importMaps(current);
    const byTrackId = trackIdMap(current);
    const sourceIds = new Set();
    const renamed = incoming.map((t) => {
      const match = tools().resolveImport(t, maps);
      let index = match.index;
      if (index < 0) index = byTrackId.get(trackIdOf(t)) ?? -1;
      const old = index >= 0 ? current[index] : null;
      const next = old && owned.has(identityOf(old)) && identityOf(old) !== identityOf(t) ? { ...t, id: identityOf(old) } : t;
      sourceIds.add(identityOf(next));
      return next;
    });
    const removed = new Set(current.map(identityOf).filter((id) => owned.has(id) && !sourceIds.has(id)));
    const keeps = (t) => !removed.has(identityOf(t));
    const merged = await tools().mergeResolved(current, renamed, maps, keeps);
    return {
      tracks: merged.tracks, sourceIds: [...sourceIds],
      stats: { old: current.length, next: incoming.length, added: merged.stats.added, updated: merged.stats.updated, removed: current.length - merged.tracks.length + merged.stats.added },
      update: !!update,
    };
  }

  // ---------------------------------------------------------------- summary

  function summary() {
    const list = tracks();
    const norm = typeof bridge.normText === 'function' ? bridge.normText : (s) => String(s).trim().toLowerCase();
    const seen = new Set();
    const out = { n: list.length, local: 0, streaming: 0, missing: 0, duplicates: 0 };
    for (const t of list) {
      const type = typeof bridge.trackSource === 'function' ? (bridge.trackSource(t) || {}).type : '';
      if (type === 'local') out.local += 1;
      else if (type === 'streaming') out.streaming += 1;
      if (t.fileStatus === 'missing') out.missing += 1;
      const key = norm(String(t.artist || '') + '|' + String(t.title || t.name || ''));
      if (seen.has(key)) out.duplicates += 1;
      else seen.add(key);
    }
    return out;
  }

  // ---------------------------------------------------------------- resets: pure parts

  function stripAnalysis(track) {
    if (!isObject(track)) return track;
    const out = {};
    for (const [k, v] of Object.entries(track)) if (!ANALYSIS_FIELD.test(k)) out[k] = v;
    return out;
  }

  function stripSet(set) {
    if (!isObject(set)) return set;
    const out = { ...set };
    for (const field of ['tracks', 'planB']) if (Array.isArray(set[field])) out[field] = set[field].map(stripAnalysis);
    return out;
  }

  // The snapshot a reset leaves: `current` the snapshot now, `defaults` the initial one.
  function nextSnapshot(kind, current, defaults, options) {
    const o = options || {};
    const life = clean(current.productUX14616);
    let next;
    if (kind === 'C') {
      next = structuredClone(defaults);
    } else {
      next = { ...current };
      if (kind === 'A') {
        const ids = life.source ? new Set(life.source.ids) : null;
        next.tracks = ids ? (current.tracks || []).filter((t) => !ids.has(identityOf(t))) : [];
      } else {
        next.tracks = [];
        next.saved = o.keepSets ? (current.saved || []).map(stripSet) : [];
        next.suite = { ...(isObject(current.suite) ? current.suite : {}), crates: [], links: [], wishlist: [] };
        next.djLearning = structuredClone(isObject(defaults.djLearning) ? defaults.djLearning : {});
        next.lastRecipe = null;
        next.generationReport = '';
      }
    }
    Object.assign(next, {
      generated: [], planB: [], loadedSetId: '', lockedPositions: [], anchors: { start: '', peak: '', end: '' },
      productUX14616: emptyState(kind === 'A' ? life.presentation : {}),
    });
    return next;
  }

  // The full reset removes every data key of B too, whatever its separator.
  function removedKeys(kind, keys) {
    const data = (k) => DATA_KEYS.includes(k) || DATA_KEY_PATTERN.test(k);
    if (kind === 'C') return keys.filter((k) => OWN_KEY_PATTERN.test(k) || data(k));
    if (kind === 'B') return keys.filter(data);
    return [];
  }

  const model = Object.freeze({ clean, nextSnapshot, removedKeys, stripAnalysis, STRONG_REMOVALS });

  // ---------------------------------------------------------------- page

  const doc = root.document;
  const byId = (id) => (doc ? doc.getElementById(id) : null);
  const later = () => {
    try { return root.sessionStorage.getItem(LATER_KEY) === '1'; } catch (_) { return false; }
  };
  const forgetLater = () => {
    try { root.sessionStorage.removeItem(LATER_KEY); } catch (_) { /* nothing stored */ }
  };

  function el(tag, cls, text) {
    const node = doc.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }
  function keyed(tag, cls, key, params) {
    const node = el(tag, cls);
    if (I() && typeof I().keyText === 'function') I().keyText(node, key, params);
    else node.textContent = say(key, params);
    return node;
  }
  function button(id, key, cls, run) {
    const b = root.VexMoraSafety.button(key, run, cls);
    if (id) b.id = id;
    return b;
  }
  function localDate(iso) {
    const date = iso ? new Date(iso) : null;
    if (!date || Number.isNaN(date.getTime())) return '—';
    const locale = I() && typeof I().getLocale === 'function' ? I().getLocale() : 'fr';
    return date.toLocaleString(locale, { dateStyle: 'medium', timeStyle: 'short' });
  }
  function modal(id) {
    const dialog = el('dialog', 'vm14616-dialog');
    dialog.id = id;
    dialog.setAttribute('aria-modal', 'true');
    return dialog;
  }
  function openModal(dialog, focus) {
    doc.body.appendChild(dialog);
    if (typeof dialog.showModal === 'function') dialog.showModal();
    if (focus) focus.focus();
  }
  function closeModal(dialog) {
    if (dialog.open && typeof dialog.close === 'function') dialog.close();
    dialog.remove();
  }

  const failText = (error) => say('wx.error', { error: messageOf(error) });
  function tellFailure(error) {
    const text = failText(error);
    bridge.failActivity(text);
    bridge.showToast(text, 'bad', 6500);
  }
  function cancelled() {
    bridge.finishActivity(say('action.cancel'), 'info', 800);
    return false;
  }

  // ---- welcome and summary

  const providers = Object.freeze({ rekordbox: Object.freeze({ key: 'wx.xml.import', choose: () => importSource(false) }) });
  let welcome = null;

  function closeWelcome() {
    if (!welcome) return;
    closeModal(welcome);
    welcome = null;
  }

  // The "later" button stays last: the first-launch screen closes the dialog through it.
  function showWelcome(force) {
    if (!doc || welcome || (!force && (tracks().length || later()))) return false;
    const dialog = modal('vm14616Welcome');
    const actions = el('div', 'vm14616-dialog-actions');
    for (const provider of Object.values(providers)) {
      actions.appendChild(button('', provider.key, 'btn primary', () => { closeWelcome(); provider.choose(); }));
    }
    const dismiss = () => {
      try { root.sessionStorage.setItem(LATER_KEY, '1'); } catch (_) { /* asked again next time */ }
      closeWelcome();
      repaint();
    };
    const skip = button('', 'wx.welcome.later', 'btn', dismiss);
    dialog.addEventListener('cancel', (event) => { event.preventDefault(); dismiss(); });
    actions.appendChild(skip);
    dialog.append(keyed('h3', '', 'wx.welcome.title'), keyed('p', '', 'wx.welcome.info'), actions);
    welcome = dialog;
    openModal(dialog, skip);
    return true;
  }

  function showSummary() {
    closeWelcome();
    const old = byId('vm14616ImportSummary');
    if (old) closeModal(old);
    const dialog = modal('vm14616ImportSummary');
    const start = button('', 'wx.welcome.start', 'btn primary', () => {
      closeModal(dialog);
      root.VexMoraProductUX.navigate('home');
    });
    const actions = el('div', 'vm14616-dialog-actions');
    actions.appendChild(start);
    dialog.append(keyed('h3', '', 'wx.xml.section'), keyed('p', '', 'wx.xml.summary', summary()), keyed('p', 'small', 'wx.xml.unverified'), actions);
    openModal(dialog, start);
  }

  // ---- the file

  function pickInBrowser() {
    return new Promise((resolve) => {
      const input = el('input');
      input.type = 'file';
      input.accept = '.xml';
      input.id = 'vm14616XMLPicker';
      input.hidden = true;
      let settled = false;
      const done = (file) => {
        if (settled) return;
        settled = true;
        input.remove();
        resolve(file || null);
      };
      input.addEventListener('change', () => done(input.files && input.files[0]));
      // This engine tells no cancel: the window's focus coming back without a file is one.
      root.addEventListener('focus', () => setTimeout(() => { if (!input.files || !input.files.length) done(null); }, 700), { once: true });
      doc.body.appendChild(input);
      input.click();
    });
  }

  // {name, text, token} or null when nothing was chosen.
  async function chooseFile(update) {
    if (desktop()) {
      const args = { title: say('wx.xml.import') };
      const reread = update && state.source && state.source.native;
      const answer = await invoke(reread ? 'native_read_current_rekordbox_xml' : 'native_choose_rekordbox_xml', args);
      return answer && typeof answer.text === 'string' ? { name: String(answer.name || 'Rekordbox XML'), text: answer.text, token: answer.token } : null;
    }
    const file = update && pickedFile ? pickedFile : await pickInBrowser();
    return file ? { name: file.name, text: await file.text(), file } : null;
  }

  // The overlay is touched only when its percentage moves.
  function progressOf(title) {
    const detail = say('wx.progress.body');
    let shown = -1;
    return (done, total) => {
      const percent = 5 + Math.round((45 * done) / Math.max(1, total));
      if (percent !== shown) bridge.setActivity(title, detail, percent);
      shown = percent;
    };
  }

  // ---- the transaction

  function sourceRecord(name, ids) {
    return { name: String(name).slice(0, LIMITS.name), date: new Date().toISOString(), ids: ids.slice(0, LIMITS.ids), native: desktop() };
  }

  async function rollBack(copy, saved) {
    state = saved;
    tools().applySnapshot(copy);
    state = saved;
    if (!(await bridge.save())) bridge.showToast(say('wx.error', { error: 'ROLLBACK_SAVE_FAILED' }), 'bad', 8000);
  }

  // The rollback's own failure is told last, so that its notice is the one left.
  async function tellAfterRollback(error, copy, saved) {
    tellFailure(error);
    if (copy) await rollBack(copy, saved);
  }

  // The checkpoint of the library as it stands is written while the file is
  // read and previewed; it is kept once the import is confirmed, else dropped.
  // An empty library needs none.
  function earlyCheckpoint(label) {
    const wanted = tracks().length > 0 || (bridge.state.saved || []).length > 0;
    const id = Date.now();
    const writing = wanted ? Promise.resolve(tools().checkpoint(label, { id, spare: true })).catch(() => false) : Promise.resolve(true);
    const settle = (dropId) => Promise.resolve(tools().settleCheckpoints(dropId)).catch(() => {});
    return {
      keep: async () => {
        const stored = await writing;
        if (wanted && stored) await settle();
        return stored;
      },
      drop: async () => {
        if (wanted && (await writing)) await settle(id);
      },
    };
  }

  async function importSource(update) {
    if (busy) return false;
    if (!update && !tracks().length) return handOverToLibrary();
    busy = true;
    repaint();
    const title = say('wx.xml.import');
    let copy = null;
    let saved = null;
    try {
      await root.VexMoraSafety.paint('wx.xml.import');
      const chosen = await chooseFile(update);
      if (!chosen) return cancelled();
      const checkpoint = earlyCheckpoint(title);
      const plan = await prepare(chosen.text, chosen.name, update, progressOf(title)).catch(async (error) => {
        await checkpoint.drop();
        throw error;
      });
      const yes = await root.VexMoraSafety.ask({
        titleKey: 'wx.xml.preview', bodyKey: 'wx.xml.compare', params: plan.stats, name: chosen.name, confirmKey: 'wx.xml.use',
        strong: plan.stats.removed >= STRONG_REMOVALS,
      });
      if (!yes) {
        await checkpoint.drop();
        return cancelled();
      }
      await root.VexMoraSafety.paint('wx.xml.import');
      const before = bridge.snapshotData();
      const savedState = snapshot();
      if (!(await checkpoint.keep())) throw failure('CHECKPOINT_FAILED');
      copy = { ...before, tracks: before.tracks.slice(), productUX14616: savedState };
      saved = savedState;
      bridge.state.tracks = plan.tracks;
      state = { ...state, source: sourceRecord(chosen.name, plan.sourceIds), completed: true };
      if (!(await bridge.saveNow())) throw failure('SAVE_FAILED');
      if (chosen.token !== undefined) await invoke('native_commit_rekordbox_xml', { token: chosen.token });
      if (chosen.file) pickedFile = chosen.file;
      tools().refreshShown();
      announceSource();
      copy = null;
      busy = false;
      repaint();
      bridge.finishActivity(say('wx.success'), 'good', 900);
      showSummary();
      return true;
    } catch (error) {
      await tellAfterRollback(error, copy, saved);
      return false;
    } finally {
      busy = false;
      repaint();
    }
  }

  function handOverToLibrary() {
    const control = byId('libImport');
    if (!control || !byId('xmlInput')) {
      bridge.showToast(say('wx.error', { error: 'XML_IMPORT_CONTROL_UNAVAILABLE' }), 'bad');
      return Promise.resolve(false);
    }
    control.click();
    return Promise.resolve(true);
  }

  function recordCommitted(event) {
    const detail = (event && event.detail) || {};
    const ids = Array.isArray(detail.ids) ? detail.ids.filter((id) => typeof id === 'string') : [];
    state = { ...state, completed: true, source: { ...sourceRecord(detail.name || 'Rekordbox XML', ids), native: false } };
    bridge.save();
    // The library screen told its own update before the source was known: readers of the source redraw now.
    announceSource();
  }

  function announceSource() {
    root.dispatchEvent(new CustomEvent('vexmora:library-updated', { detail: { kind: 'source', count: tracks().length } }));
  }

  // ---- resets

  function check(id, key) {
    const label = el('label', 'vm14616-strong');
    const box = el('input');
    box.type = 'checkbox';
    box.id = id;
    box.checked = true;
    label.append(box, keyed('span', '', key));
    return label;
  }

  function analysisBusy() {
    return typeof tools().analysisBusy === 'function' && !!tools().analysisBusy();
  }

  async function askReset(kind) {
    const extra = el('div', 'vm14616-resetOptions');
    if (kind === 'B') extra.appendChild(check('vm14616ResetKeepSets', 'wx.reset.keepSets'));
    if (kind !== 'A') extra.appendChild(check('vm14616ResetBackup', 'wx.reset.backup'));
    const yes = await root.VexMoraSafety.ask({
      titleKey: RESET_KEYS[kind], bodyKey: 'wx.reset.body' + kind, confirmKey: RESET_KEYS[kind], strong: true, extra: kind === 'A' ? undefined : extra,
    });
    if (!yes) return null;
    const ticked = (id) => { const box = extra.querySelector('#' + id); return !!box && box.checked; };
    const choice = { keepSets: ticked('vm14616ResetKeepSets'), backup: ticked('vm14616ResetBackup') };
    if (kind !== 'A' && !choice.backup) {
      const sure = await root.VexMoraSafety.ask({ titleKey: 'wx.reset.noBackup', bodyKey: 'wx.reset.noBackupBody', confirmKey: RESET_KEYS[kind], strong: true });
      if (!sure) return null;
    }
    return choice;
  }

  function deleteDatabase(name) {
    return new Promise((resolve, reject) => {
      if (typeof root.indexedDB === 'undefined') return resolve();
      const request = root.indexedDB.deleteDatabase(name);
      request.onsuccess = () => resolve();
      request.onerror = () => reject(failure(messageOf(request.error)));
      request.onblocked = () => reject(failure('CLOSE_OTHER_VEXMORA_WINDOWS'));
    });
  }

  function removeStorage(kind) {
    try {
      const store = root.localStorage;
      const keys = [];
      for (let i = 0; i < store.length; i += 1) keys.push(store.key(i));
      for (const key of removedKeys(kind, keys)) store.removeItem(key);
    } catch (_) { /* storage refused: nothing of ours is held there */ }
    forgetLater();
  }

  async function nativeClears(kind) {
    if (!desktop()) return;
    const steps = ['native_forget_xml_source'];
    if (kind !== 'A') steps.push('native_close_vexmora_auxiliary_windows', 'native_clear_vexmora_cache');
    if (kind === 'C') steps.push('native_clear_vexmora_preferences', 'native_clear_music_folder');
    for (const cmd of steps) await invoke(cmd, {});
  }

  async function clearWebData(kind) {
    if (kind === 'A') return forgetLater();
    try { if (root.VexMoraLive && typeof root.VexMoraLive.stop === 'function') root.VexMoraLive.stop(); } catch (_) { /* LIVE already down */ }
    const coach = root.VexMoraLocalLibrary;
    if (coach && typeof coach.closeForReset === 'function') await coach.closeForReset();
    removeStorage(kind);
    if (typeof tools().clearFolderHandle === 'function') await tools().clearFolderHandle();
    for (const name of DATABASES) await deleteDatabase(name);
  }

  async function reset(kind) {
    if (busy || !RESET_KEYS[kind]) return false;
    if (analysisBusy()) {
      bridge.showToast(say('wx.reset.busy'), 'info');
      return false;
    }
    busy = true;
    repaint();
    let copy = null;
    let saved = null;
    try {
      const choice = await askReset(kind);
      if (!choice) return false;
      const before = bridge.snapshotData();
      const savedState = snapshot();
      await root.VexMoraSafety.paint(RESET_KEYS[kind]);
      if (analysisBusy()) throw failure(say('wx.reset.busy'));
      if (kind !== 'A' && choice.backup) {
        if (typeof tools().exportBeforeReset !== 'function') throw failure('BACKUP_NOT_EXPORTED');
        await tools().exportBeforeReset();
        await root.VexMoraSafety.paint(RESET_KEYS[kind]);
      }
      const next = nextSnapshot(kind, before, tools().defaults(), choice);
      copy = { ...before, tracks: before.tracks.slice(), saved: (before.saved || []).slice(), productUX14616: savedState };
      saved = savedState;
      tools().applySnapshot(next);
      if (typeof tools().clearAudio === 'function') tools().clearAudio();
      state = clean(next.productUX14616);
      if (!(await bridge.save())) throw failure('SAVE_FAILED');
      await nativeClears(kind);
      await clearWebData(kind);
      copy = null;
      busy = false;
      repaint();
      bridge.finishActivity(say('wx.success'), 'good', 1000);
      if (kind === 'A') showWelcome(true);
      else setTimeout(() => root.location.reload(), 1000);
      return true;
    } catch (error) {
      await tellAfterRollback(error, copy, saved);
      return false;
    } finally {
      busy = false;
      repaint();
    }
  }

  // ---- panels

  function setDisabled(id, disabled) {
    const node = byId(id);
    if (node) node.disabled = disabled;
  }

  function repaint() {
    if (!doc) return;
    const info = byId('vm14616XMLInfo');
    if (info) {
      const source = state.source;
      if (source) I().keyText(info, 'wx.xml.info', { name: I().raw ? I().raw(source.name) : source.name, date: localDate(source.date), n: source.ids.length });
      else I().keyText(info, 'wx.welcome.empty');
    }
    setDisabled('vm14616XMLUpdate', busy || !state.source);
    setDisabled('vm14616XMLImport', busy);
    setDisabled('vm14616XMLChange', busy);
    for (const page of ['home', 'library']) emptyPanel(page);
    const update = byId('vm14616UpdateInfo');
    if (update) I().keyText(update, 'wx.update.info', { date: localDate(state.lastUpdateCheck) });
  }

  function emptyPanel(page) {
    const section = byId(page);
    if (!section) return;
    let panel = byId('vm14616Empty-' + page);
    if (!panel) {
      panel = el('section', 'panel vm14616-emptyPanel');
      panel.id = 'vm14616Empty-' + page;
      panel.append(keyed('h3', '', 'wx.welcome.empty'), keyed('p', '', 'wx.welcome.info'),
        button('', 'wx.xml.import', 'btn primary', () => importSource(false)));
      section.prepend(panel);
    }
    panel.hidden = tracks().length > 0;
  }

  function buildSourcePanels() {
    const data = byId('vmProductSettingsData');
    if (!data || byId('vm14616XMLPanel')) return;
    const panel = el('section', 'panel vm14616-panel');
    panel.id = 'vm14616XMLPanel';
    const line = el('p', 'small');
    line.id = 'vm14616XMLInfo';
    const actions = el('div', 'vm14616-dialog-actions');
    actions.append(button('vm14616XMLImport', 'wx.xml.import', 'btn primary', () => importSource(false)),
      button('vm14616XMLChange', 'wx.xml.change', 'btn', () => importSource(false)),
      button('vm14616XMLUpdate', 'wx.xml.update', 'btn', () => importSource(true)));
    panel.append(keyed('h3', '', 'wx.xml.section'), line, actions, keyed('p', 'small muted', 'wx.xml.unsupported'));
    data.prepend(panel);

    const resets = el('section', 'panel vm14616-panel');
    resets.id = 'vm14616Resets';
    const row = el('div', 'vm14616-dialog-actions');
    for (const kind of Object.keys(RESET_KEYS)) row.appendChild(button('vm14616Reset' + kind, RESET_KEYS[kind], 'btn danger', () => reset(kind)));
    resets.append(keyed('h3', '', 'wx.reset.section'), row);
    data.appendChild(resets);
  }

  async function checkUpdates(status) {
    state.lastUpdateCheck = new Date().toISOString();
    bridge.save();
    repaint();
    const updates = root.VexMoraUpdates;
    if (!updates || typeof updates.check !== 'function') return I().keyText(status, 'wx.update.unavailable');
    status.textContent = '…';
    const result = await updates.check(true);
    status.textContent = typeof updates.statusText === 'function' ? String(updates.statusText(result)) : '';
    return result;
  }

  function buildUpdatesPanel() {
    const host = byId('vmUxSettings-interface');
    if (!host || byId('vm14616Updates')) return !!host;
    const panel = el('section', 'vm14616-panel');
    panel.id = 'vm14616Updates';
    const info = el('p', 'small');
    info.id = 'vm14616UpdateInfo';
    const status = el('p', 'small');
    status.id = 'vm14616UpdateStatus';
    status.setAttribute('role', 'status');
    status.setAttribute('data-i18n-ignore', '');
    const actions = el('div', 'vm14616-dialog-actions');
    actions.append(button('vm14616UpdateCheck', 'wx.update.check', 'btn', () => { checkUpdates(status); }),
      button('vm14616ManualOpen', 'wx.manual.open', 'btn', () => root.VexMoraProductUX.navigate('manual')));
    panel.append(keyed('h4', '', 'wx.update.title'), info, actions, status);
    host.appendChild(panel);
    return true;
  }

  // The older clear buttons now run the full reset.
  function takeOverClearButtons() {
    for (const id of ['clearAll', 'clearBtn']) {
      const old = byId(id);
      if (!old || old.dataset.vmSafeManaged === '1') continue;
      const fresh = old.cloneNode(false);
      fresh.dataset.vmSafeManaged = '1';
      I().keyText(fresh, 'wx.reset.full');
      I().keyAttr(fresh, 'title', 'wx.reset.full');
      I().keyAttr(fresh, 'aria-label', 'wx.reset.full');
      fresh.addEventListener('click', () => reset('C'));
      old.replaceWith(fresh);
    }
  }

  // ---------------------------------------------------------------- publish

  const updateService = Object.freeze({
    version: String((root.VexMoraVersion && root.VexMoraVersion.value) || ''),
    configured: false,
    capabilities: Object.freeze({ versionCheck: false, download: false, install: false, signatureVerification: false }),
    check: () => Promise.resolve({ available: false, reason: 'not-configured' }),
  });

  root.VexMoraLifecycle = Object.freeze({
    snapshot, restore, importSource, reset, summary, providers, prepare, showWelcome, LATER_KEY, model,
    isBusy: () => busy,
  });
  if (!root.VexMoraUpdateService) root.VexMoraUpdateService = updateService;

  function whenStoreReady(tries) {
    if (typeof tools().ready === 'function' && tools().ready()) {
      // The state itself, or a block already taken, needs no second restore (it would save again).
      const stored = root.VexMoraUXStored;
      if (stored !== undefined && stored !== null && stored !== restoredBlock) restore(stored);
      repaint();
      showWelcome(false);
    } else if (tries < 120) {
      setTimeout(() => whenStoreReady(tries + 1), 100);
    }
  }

  function start() {
    restore(root.VexMoraUXStored);
    if (doc) {
      buildSourcePanels();
      if (!buildUpdatesPanel()) root.addEventListener('vexmora:workspace-ready', buildUpdatesPanel, { once: true });
      takeOverClearButtons();
      repaint();
      root.addEventListener('vexmora:language-changed', repaint);
      root.addEventListener('vexmora:library-updated', repaint);
      root.addEventListener('vexmora:xml-import-committed', recordCommitted);
    }
    root.dispatchEvent(new CustomEvent('vexmora:product-lifecycle-ready'));
    whenStoreReady(0);
  }

  start();
})(typeof window !== 'undefined' ? window : globalThis);
