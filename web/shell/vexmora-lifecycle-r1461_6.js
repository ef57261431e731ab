/* The presentation block of the library snapshot: kept as stored, with the
   per-set presentation data of the set sheet written into it at every
   snapshot and handed back to the sheet after every restore. Also the source
   record of the last XML import and the welcome dialog of an empty library. */
(function (root) {
  'use strict';
  if (root.VexMoraLifecycle) return;
  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  let stored = {};

  function snapshot() {
    const block = { ...stored };
    const product = root.VexMoraProductUX;
    if (product && typeof product.snapshotPresentation === 'function') block.presentation = product.snapshotPresentation();
    return block;
  }

  // A block saved before the presentation existed leaves the local copy alone.
  function restore(block) {
    stored = isObject(block) ? { ...block } : {};
    const product = root.VexMoraProductUX;
    if ('presentation' in stored && product && typeof product.restorePresentation === 'function') product.restorePresentation(stored.presentation);
  }

  const LATER_KEY = 'vexmora:r14616:later';
  const doc = root.document;
  const say = (key, params) => (root.VexMoraI18n ? String(root.VexMoraI18n.t(key, params)) : key);
  const core = () => root.VexMoraBridge || null;
  const tracks = () => {
    const list = core() && core().state && core().state.tracks;
    return Array.isArray(list) ? list : [];
  };
  function later() {
    try { return root.sessionStorage.getItem(LATER_KEY) === '1'; } catch (_) { return false; }
  }
  function rememberLater() {
    try { root.sessionStorage.setItem(LATER_KEY, '1'); } catch (_) { /* asked again next time */ }
  }

  // The library's own XML import; the source is recorded when it commits.
  function importSource() {
    const button = doc && doc.getElementById('libImport');
    if (!button || !doc.getElementById('xmlInput')) {
      if (core()) core().showToast(say('wx.error', { error: 'XML_IMPORT_CONTROL_UNAVAILABLE' }), 'bad');
      return Promise.resolve(false);
    }
    button.click();
    return Promise.resolve(true);
  }

  function summary() {
    const list = tracks();
    const kind = (t) => (core() && typeof core().trackSource === 'function' ? core().trackSource(t) : null);
    const seen = new Set();
    let local = 0;
    let streaming = 0;
    let duplicates = 0;
    for (const t of list) {
      const type = kind(t) && kind(t).type;
      if (type === 'streaming') streaming += 1;
      else if (type === 'local') local += 1;
      const id = (String(t.artist || '') + '|' + String(t.title || t.name || '')).trim().toLowerCase();
      if (seen.has(id)) duplicates += 1;
      seen.add(id);
    }
    return { n: list.length, local, streaming, missing: list.filter((t) => t.fileStatus === 'missing').length, duplicates };
  }

  let welcome = null;
  function closeWelcome() {
    if (!welcome) return;
    welcome.remove();
    welcome = null;
  }
  function showWelcome(force) {
    if (!doc || welcome || (!force && (tracks().length || later()))) return false;
    const dialog = doc.createElement('dialog');
    dialog.id = 'vm14616Welcome';
    dialog.className = 'vm14616-dialog';
    dialog.setAttribute('aria-modal', 'true');
    const title = doc.createElement('h3');
    title.textContent = say('wx.welcome.title');
    const info = doc.createElement('p');
    info.textContent = say('wx.welcome.info');
    const actions = doc.createElement('div');
    actions.className = 'vm14616-dialog-actions';
    const provider = doc.createElement('button');
    provider.type = 'button';
    provider.className = 'btn primary';
    provider.textContent = say('wx.xml.import');
    provider.addEventListener('click', () => { closeWelcome(); importSource(false); });
    const skip = doc.createElement('button');
    skip.type = 'button';
    skip.className = 'btn';
    skip.textContent = say('wx.welcome.later');
    const dismiss = () => { rememberLater(); closeWelcome(); };
    skip.addEventListener('click', dismiss);
    dialog.addEventListener('cancel', (event) => { event.preventDefault(); dismiss(); });
    actions.append(provider, skip);
    dialog.append(title, info, actions);
    welcome = dialog;
    doc.body.appendChild(dialog);
    if (typeof dialog.showModal === 'function') dialog.showModal();
    skip.focus();
    return true;
  }

  function recordImport(event) {
    const detail = (event && event.detail) || {};
    stored = { ...stored, schema: 1, completed: true,
      source: { name: String(detail.name || 'Rekordbox XML').slice(0, 250), date: new Date().toISOString(),
        ids: (Array.isArray(detail.ids) ? detail.ids : []).filter((id) => typeof id === 'string').slice(0, 200000), native: false } };
    root.dispatchEvent(new CustomEvent('vexmora:library-updated', { detail: { kind: 'source', count: tracks().length } }));
  }

  // Waits for the stored library before judging it empty.
  function welcomeWhenReady(tries) {
    const tools = core() && core().libraryTools;
    if (tools && typeof tools.ready === 'function' && tools.ready()) showWelcome(false);
    else if (tries < 120) setTimeout(() => welcomeWhenReady(tries + 1), 100);
  }

  root.VexMoraLifecycle = Object.freeze({ snapshot, restore, importSource, summary, showWelcome, LATER_KEY });
  restore(root.VexMoraUXStored);
  if (doc) {
    root.addEventListener('vexmora:xml-import-committed', recordImport);
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', () => welcomeWhenReady(0));
    else welcomeWhenReady(0);
  }
})(typeof window !== 'undefined' ? window : globalThis);
