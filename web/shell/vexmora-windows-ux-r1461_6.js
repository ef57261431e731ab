// Decorations of screens other modules build: play buttons in a set's track
// table, selection and removal of saved sets in their collection, and the
// capture of listening links anywhere in the page.
(function (root) {
  'use strict';
  const DEPENDENCIES = ['VexMoraBridge', 'VexMoraProductUX', 'VexMoraI18n', 'VexMoraSafety', 'VexMoraLibrary'];
  if (root.VexMoraWindowsUX || !DEPENDENCIES.every((name) => root[name])) return;

  const STRONG_FROM = 500;
  const SUCCESS_MS = 1600;
  const ICONS = { play: '▶', pause: '❚❚' };
  const doc = root.document;
  const bridge = root.VexMoraBridge;
  const i18n = root.VexMoraI18n;
  const safety = root.VexMoraSafety;
  const selection = new Set();

  const byId = (id) => doc.getElementById(id);
  const state = () => bridge.state || {};
  const savedSets = () => (Array.isArray(state().saved) ? state().saved : []);

  function label(el, key, params) {
    for (const name of ['title', 'aria-label']) i18n.keyAttr(el, name, key, params);
  }

  // ---- play buttons of a set detail

  function audio() {
    return byId('mainAudio');
  }

  function currentTrackId() {
    const snapshot = typeof bridge.playerSnapshot === 'function' ? bridge.playerSnapshot() : null;
    return snapshot && snapshot.track ? String(snapshot.track.id) : null;
  }

  function playing() {
    const element = audio();
    return !!element && !element.paused;
  }

  function play(list, position) {
    const id = String(list[position].id);
    if (currentTrackId() === id && playing()) {
      audio().pause();
      activeRows();
      return;
    }
    const listen = root.VexMoraListen;
    if (listen && typeof listen.listen === 'function') listen.listen(list, position);
    else if (typeof bridge.playTracks === 'function') bridge.playTracks(list, position);
  }

  function decorateSet(host, list) {
    const table = host && host.querySelector('table');
    if (!table) return;
    const tracks = Array.isArray(list) ? list.slice() : [];
    const rows = table.tBodies.length ? [...table.tBodies].flatMap((body) => [...body.rows]) : [];
    rows.forEach((row, position) => {
      const track = tracks[position];
      if (!track || row.querySelector('[data-vm14616-play]')) return;
      const button = safety.button('wx.play', () => play(tracks, position), 'btn small vm14616-play');
      button.setAttribute('data-vm14616-play', String(track.id));
      button.textContent = ICONS.play;
      if (root.VexMoraLibrary.missing(track)) {
        button.disabled = true;
        label(button, 'wx.missing');
      }
      const cell = doc.createElement('td');
      cell.className = 'vm14616-playCell';
      cell.appendChild(button);
      row.prepend(cell);
    });
    const head = table.tHead && table.tHead.rows[0];
    if (head && !head.querySelector('[data-vm14616-play-head]')) {
      const th = doc.createElement('th');
      th.setAttribute('data-vm14616-play-head', '');
      i18n.keyText(th, 'wx.play');
      head.prepend(th);
    }
    activeRows();
    safety.labels(host);
  }

  function activeRows() {
    const current = currentTrackId();
    const running = playing();
    for (const button of doc.querySelectorAll('[data-vm14616-play]')) {
      const on = current !== null && button.getAttribute('data-vm14616-play') === current;
      button.textContent = on && running ? ICONS.pause : ICONS.play;
      if (!button.disabled) label(button, on && running ? 'wx.pause' : 'wx.play');
      const row = button.closest('tr');
      if (row) row.classList.toggle('vm14616-active', on);
    }
  }

  // ---- the saved-set collection

  function removalButton() {
    let button = byId('vm14616DeleteSets');
    if (button) return button;
    const toolbar = byId('savedSearch');
    if (!toolbar) return null;
    button = safety.button('wx.sets.bulk', () => removeSelected(), 'btn danger vm14616-deleteSets', { n: 0 });
    button.id = 'vm14616DeleteSets';
    toolbar.after(button);
    return button;
  }

  function paintRemovalButton() {
    const button = removalButton();
    if (!button) return;
    const n = selection.size;
    i18n.keyText(button, 'wx.sets.bulk', { n });
    label(button, 'wx.sets.bulk', { n });
    button.disabled = n === 0;
  }

  function selectionBox(card, id) {
    const box = doc.createElement('input');
    box.type = 'checkbox';
    box.className = 'vm14616-setSelect';
    box.setAttribute('data-vm14616-set-select', id);
    box.checked = selection.has(id);
    label(box, 'wx.sets.select');
    box.addEventListener('change', () => {
      if (box.checked) selection.add(id);
      else selection.delete(id);
      paintRemovalButton();
    });
    card.prepend(box);
  }

  function emptyState(list) {
    if (byId('vm14616CreateFirst')) return;
    const heading = doc.createElement('h3');
    heading.className = 'vm14616-empty';
    i18n.keyText(heading, 'wx.sets.empty');
    const create = safety.button('wx.sets.create', () => root.VexMoraProductUX.navigate('generator', 'new'), 'btn primary');
    create.id = 'vm14616CreateFirst';
    list.replaceChildren(heading, create);
  }

  function decorateCollection() {
    const list = byId('savedList');
    if (!list) return;
    for (const card of list.querySelectorAll('[data-saved-row]')) {
      const id = card.getAttribute('data-saved-row');
      if (id && !card.querySelector('[data-vm14616-set-select]')) selectionBox(card, id);
    }
    const ids = new Set(savedSets().map((set) => String(set && set.id)));
    for (const id of [...selection]) if (!ids.has(id)) selection.delete(id);
    paintRemovalButton();
    if (!savedSets().length) emptyState(list);
    safety.labels(byId('saved') || list);
  }

  const removeSelected = () => removeIds(new Set(selection));

  // Removes exactly these sets: ticks made elsewhere in the collection stay ticked and stay.
  const removeSets = (ids) => removeIds(new Set((Array.isArray(ids) ? ids : []).map(String)));

  async function removeIds(chosen) {
    const before = savedSets().slice();
    const n = before.filter((set) => set && chosen.has(String(set.id))).length;
    if (n === 0) return;
    const asked = await safety.ask({
      titleKey: 'wx.sets.bulk', bodyKey: 'wx.confirm.count', confirmKey: 'wx.sets.bulk', params: { n }, strong: n >= STRONG_FROM,
    });
    if (!asked) return;
    await safety.paint('wx.progress.title');
    const stored = await bridge.libraryTools.checkpoint(i18n.t('wx.sets.bulk', { n }));
    if (!stored) {
      bridge.failActivity(i18n.t('wx.error', { error: 'CHECKPOINT_FAILED' }));
      return;
    }
    state().saved = before.filter((set) => !(set && chosen.has(String(set.id))));
    if (!(await bridge.save())) {
      state().saved = before;
      bridge.failActivity(i18n.t('wx.error', { error: 'SAVE_FAILED' }));
      return;
    }
    for (const id of chosen) selection.delete(id);
    bridge.libraryTools.refresh();
    const product = root.VexMoraProductUX;
    if (typeof product.renderCollection === 'function') product.renderCollection();
    else if (typeof bridge.renderSaved === 'function') bridge.renderSaved();
    decorateCollection();
    bridge.finishActivity(i18n.t('wx.success'), 'good', SUCCESS_MS);
  }

  // ---- listening links

  function onLinkClick(event) {
    const listen = root.VexMoraListen;
    if (!listen || typeof listen.linkRequest !== 'function') return;
    const link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
    const site = link ? listen.linkRequest(link.href) : null;
    if (!site) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    listen.openSite(site);
  }

  function install() {
    doc.addEventListener('click', onLinkClick, true);
    const element = audio();
    if (element) for (const name of ['play', 'pause', 'ended', 'loadedmetadata', 'error']) element.addEventListener(name, activeRows);
    root.addEventListener('vexmora:language-changed', () => { decorateCollection(); activeRows(); });
    root.addEventListener('vexmora:navigation', (event) => {
      if (event.detail && event.detail.id === 'saved') decorateCollection();
    });
    // The saved list is drawn again by other screens (the create-a-set tab, the set sheet).
    root.addEventListener('vexmora:sets-rendered', decorateCollection);
    root.VexMoraWindowsUX = { decorateSet, decorateCollection, activeRows, removeSets };
    if (root.VexMoraVersion && typeof root.VexMoraVersion.paint === 'function') root.VexMoraVersion.paint();
    decorateCollection();
  }

  install();
})(window);
