/* The set sheet: the page of one saved set (figures, energy progression,
   evening report, facts, actions, tracklist with its transitions, report),
   the per-set metadata it keeps, and the facts of the proposal cards. Adds its
   members to VexMoraProductUX. */
(function (root) {
  'use strict';
  const doc = root.document;
  const product = root.VexMoraProductUX;
  const M = root.VexMoraSetSheetModel;
  const bridge = root.VexMoraBridge;
  const live = root.VexMoraProductLive;
  const I = root.VexMoraI18n;
  const work = root.VexMoraWorkUX;
  if (!doc || !product || !M || !bridge || !live || !I || !work || product.openDetail) return;

  const S = () => bridge.state || {};
  const t = (key, params) => I.t(key, params);
  const byId = (id) => doc.getElementById(id);
  const saved = () => (Array.isArray(S().saved) ? S().saved : []).filter((s) => s && typeof s === 'object');
  const findSet = (id) => saved().find((s) => String(s.id) === String(id)) || null;
  const dash = (v) => (v === null || v === undefined || v === '' ? '—' : String(v));
  const MENU_LABEL = { fr: 'Autres actions du set', en: 'More set actions', es: 'Más acciones del set', it: 'Altre azioni del set', zh: '更多歌单操作' };
  const LISTEN = { fr: '▶ Écouter ce set', en: '▶ Listen to this set', es: '▶ Escuchar este set', it: '▶ Ascolta questo set', zh: '▶ 试听此歌单' };
  const UNSAVED = {
    fr: 'Le set en cours n’est pas sauvegardé. Le remplacer par ce set ?',
    en: 'The current set is not saved. Replace it with this set?',
    es: 'El set actual no está guardado. ¿Reemplazarlo por este set?',
    it: 'Il set attuale non è salvato. Sostituirlo con questo set?',
    zh: '当前歌单尚未保存。要用此歌单替换它吗？',
  };

  // ---- metadata

  let metadata = {};
  try { metadata = M.readMetadata(root.localStorage.getItem(M.META_KEY)); } catch (e) { metadata = {}; }

  function keepMetadata() {
    try {
      root.localStorage.setItem(M.META_KEY, JSON.stringify(metadata));
    } catch (e) {
      return false;
    }
    return true;
  }
  function writeMetadata() {
    if (!keepMetadata()) return false;
    root.queueMicrotask(() => bridge.save());
    return true;
  }

  function saveMetadata(set, key, value) {
    if (!set) return false;
    metadata = M.withField(metadata, set.id, key, value, new Date().toISOString());
    if (!writeMetadata()) {
      bridge.showToast(t('product.sets.storageFailure'), 'bad');
      return false;
    }
    renderCollection();
    return true;
  }

  const snapshotPresentation = () => JSON.parse(JSON.stringify(metadata));
  function restorePresentation(value) {
    metadata = value && typeof value === 'object' && !Array.isArray(value) ? JSON.parse(JSON.stringify(value)) : {};
    // A restore comes from a stored snapshot, and whoever applies one saves it.
    keepMetadata();
    renderCollection();
  }

  const energy = (track) => live.energy(track);
  const transition = (a, b) => {
    const score = Number(bridge.transitionScore(a, b));
    return Number.isFinite(score) ? score : null;
  };
  const stats = (set) => M.stats(set, energy, transition);

  // ---- element helpers

  function dateText(value) {
    const d = typeof value === 'string' && value ? new Date(value) : null;
    if (!d || Number.isNaN(d.getTime())) return '—';
    try {
      return d.toLocaleDateString(I.getLocale(), { day: 'numeric', month: 'short', year: 'numeric' });
    } catch (e) {
      return '—';
    }
  }

  function figure(key, value, tip) {
    const node = key === 'BPM' ? live.metric('BPM', value) : live.metric(key, value);
    if (tip) node.title = tip;
    return node;
  }

  const SVG = 'http://www.w3.org/2000/svg';
  function progression(tracks) {
    const block = live.el('div', 'vm-sheet-energy');
    block.appendChild(live.el('h3', 'vm-sheet-subtitle', 'product.sets.energyCurve'));
    const drawn = M.progression(tracks.map(energy));
    if (!drawn.known) {
      block.appendChild(live.el('p', 'small', 'product.sets.noEnergy'));
      return block;
    }
    const svg = doc.createElementNS(SVG, 'svg');
    svg.setAttribute('viewBox', '0 0 280 52');
    svg.setAttribute('class', 'vm-sheet-curve');
    svg.setAttribute('role', 'img');
    svg.setAttribute('aria-label', t('product.sets.energyCurve'));
    for (const piece of drawn.pieces) {
      if (piece.length > 1) {
        const line = doc.createElementNS(SVG, 'polyline');
        line.setAttribute('points', piece.map((p) => `${p.x},${p.y}`).join(' '));
        line.setAttribute('class', 'vm-sheet-curve-line');
        svg.appendChild(line);
      }
      for (const p of piece) {
        const dot = doc.createElementNS(SVG, 'circle');
        dot.setAttribute('cx', String(p.x));
        dot.setAttribute('cy', String(p.y));
        dot.setAttribute('r', '2');
        dot.setAttribute('class', 'vm-sheet-curve-dot');
        svg.appendChild(dot);
      }
    }
    block.appendChild(svg);
    block.appendChild(live.el('p', 'small', 'product.sets.energyCoverage', { known: drawn.known, total: drawn.total }));
    return block;
  }

  // ---- the saved list's own operations

  const ROW_ACTIONS = { resume: 'data-loadset', export: 'data-exportset', delete: 'data-delset', listen: 'data-listen-saved' };
  function rowAction(set, action) {
    const list = byId('savedList');
    if (!list) return null;
    const attr = ROW_ACTIONS[action];
    return [...list.querySelectorAll(`[${attr}]`)].find((b) => b.getAttribute(attr) === String(set.id)) || null;
  }
  const runRow = (set, action) => { rowAction(set, action)?.click(); };

  // Loading a saved set replaces the editor's set: an unsaved one is asked about first.
  async function mayReplaceEditor() {
    const state = S();
    const unsaved = !state.loadedSetId && Array.isArray(state.generated) && state.generated.length > 0;
    if (!unsaved) return true;
    const safety = root.VexMoraSafety;
    if (safety && typeof safety.ask === 'function') {
      return (await safety.ask({ title: product.localeLabel(UNSAVED), confirmKey: 'wx.confirm.replace' })) === true;
    }
    return root.confirm(product.localeLabel(UNSAVED));
  }

  // ---- the sheet

  let openId = null;
  let pendingDuplicate = null;
  const sheetNode = () => byId('vmSetSheet');
  const collectionNode = () => byId('vmUxPanel-saved-saved') || byId('savedList');

  function ensureSheet() {
    let sheet = sheetNode();
    if (sheet) return sheet;
    sheet = doc.createElement('section');
    sheet.id = 'vmSetSheet';
    sheet.className = 'panel vm-sheet';
    sheet.hidden = true;
    const collection = collectionNode();
    if (collection) collection.after(sheet);
    else byId('saved')?.appendChild(sheet);
    return sheet;
  }

  function renameForm(set, place) {
    const sheet = sheetNode();
    const existing = sheet.querySelector(`.vm-sheet-rename[data-place="${place}"]`);
    if (existing) {
      existing.querySelector('input').focus();
      return;
    }
    const form = doc.createElement('form');
    form.className = 'vm-sheet-rename';
    form.setAttribute('data-place', place);
    const label = doc.createElement('label');
    const name = live.el('span', '', 'product.sets.name');
    const field = doc.createElement('input');
    field.type = 'text';
    field.className = 'input';
    field.maxLength = 160;
    field.value = typeof set.name === 'string' ? set.name : '';
    label.append(name, field);
    const save = live.btn('action.save', null, 'btn primary');
    save.type = 'submit';
    const cancel = live.btn('product.sets.cancel', () => close(), 'btn');
    const namer = root.VexMoraSetNames;
    const titleRow = sheet.querySelector('.vm-sheet-title');
    function close() {
      form.remove();
      if (place === 'title' && titleRow) titleRow.hidden = false;
    }
    form.append(label, save, cancel);
    if (namer && typeof namer.chips === 'function') {
      form.appendChild(namer.chips(field, () => {
        const e = root.VexMoraSetBilan.clean(set.event);
        const studio = set.recipe && set.recipe.studio && typeof set.recipe.studio === 'object' ? set.recipe.studio : {};
        return namer.infoFromTracks(set.tracks, { minutes: stats(set).duration / 60, venue: e.venue, date: e.date, context: typeof studio.context === 'string' ? studio.context : '' });
      }));
    }
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      const next = String(field.value || '').trim();
      if (!next) {
        field.focus();
        return;
      }
      const old = set.name;
      set.name = next;
      const loaded = String(S().loadedSetId || '') === String(set.id);
      const editorField = byId('playlistName');
      const oldField = editorField ? editorField.value : '';
      if (loaded && editorField) editorField.value = next;
      let ok = false;
      try { ok = (await bridge.save()) === true; } catch (e) { ok = false; }
      if (!ok) {
        set.name = old;
        if (loaded && editorField) editorField.value = oldField;
        bridge.showToast(t('product.sets.storageFailure'), 'bad');
        field.focus();
        return;
      }
      saveMetadata(set, 'updatedAt', new Date().toISOString());
    });
    if (place === 'title' && titleRow) {
      titleRow.hidden = true;
      titleRow.after(form);
    } else {
      sheet.appendChild(form);
    }
    field.focus();
    field.select();
  }

  async function duplicate(set) {
    if (!(await mayReplaceEditor())) return;
    pendingDuplicate = { count: saved().length, id: String(set.id) };
    runRow(set, 'resume');
    const field = byId('playlistName');
    if (field) field.value = `${set.name || ''} · ${t('product.sets.copy')}`;
    byId('saveSetCopy')?.click();
  }

  function printRoadmap() {
    const createSet = root.VexMoraCreateSet && root.VexMoraCreateSet.browser;
    return createSet && typeof createSet.printRoadmap === 'function' ? createSet.printRoadmap : null;
  }
  async function print(set) {
    if (!(await mayReplaceEditor())) return;
    runRow(set, 'resume');
    printRoadmap()('sets');
  }

  function menu(set) {
    const box = doc.createElement('details');
    box.className = 'vm-sheet-menu vm-p-set-more';
    const summary = doc.createElement('summary');
    summary.className = 'btn';
    summary.textContent = '⋯';
    summary.setAttribute('aria-label', product.localeLabel(MENU_LABEL));
    summary.title = summary.getAttribute('aria-label');
    const list = live.el('div', 'vm-sheet-menu-list');
    const entries = [];
    if (rowAction(set, 'resume')) entries.push(live.btn('product.sets.resume', () => runRow(set, 'resume')));
    if (rowAction(set, 'resume') && byId('saveSetCopy')) entries.push(live.btn('product.sets.duplicate', () => duplicate(set)));
    entries.push(live.btn('product.sets.rename', () => renameForm(set, 'menu')));
    if (rowAction(set, 'export')) entries.push(live.btn('product.sets.export', () => runRow(set, 'export')));
    const favorite = M.isFavorite(metadata, set.id);
    const pin = live.btn(favorite ? 'product.sets.pinned' : 'product.sets.pin', () => saveMetadata(set, 'favorite', !M.isFavorite(metadata, set.id)));
    pin.setAttribute('aria-pressed', favorite ? 'true' : 'false');
    pin.setAttribute('data-vm-sheet-pin', '');
    entries.push(pin);
    if (rowAction(set, 'delete')) entries.push(live.btn('action.delete', () => runRow(set, 'delete'), 'btn bad'));
    for (const entry of entries) entry.addEventListener('click', () => { box.open = false; });
    list.append(...entries);
    box.append(summary, list);
    return box;
  }

  function tracklist(st) {
    const table = doc.createElement('table');
    table.className = 'vm-sheet-tracks';
    const head = table.createTHead().insertRow();
    for (const key of ['product.sets.track', 'product.sets.duration', 'ui.33ea6fb83a96', 'music.key', 'music.energy', 'product.sets.transition']) {
      head.appendChild(live.el('th', '', key));
    }
    const body = table.createTBody();
    st.tracks.forEach((track, i) => {
      const row = body.insertRow();
      const length = [track.duration, track.audioDuration].find((v) => typeof v === 'number' && v > 0);
      const score = i > 0 ? st.transitions[i - 1] : null;
      const cells = [
        `${i + 1}. ${live.track(track)}`,
        length ? live.clock(length) : '—',
        Number(track.bpm) > 0 ? String(track.bpm) : '—',
        dash(typeof track.key === 'string' ? track.key : ''),
        dash(M.round1(energy(track))),
        score === null ? '—' : `${M.round1(score)}/100`,
      ];
      for (const value of cells) row.appendChild(live.raw('td', '', value));
    });
    const wrap = live.el('div', 'vm-sheet-tracklist');
    wrap.appendChild(table);
    root.VexMoraWindowsUX?.decorateSet?.(wrap, st.tracks);
    return wrap;
  }

  function renderSheet(set) {
    const sheet = ensureSheet();
    const st = stats(set);
    const status = M.statusOf(M.entryOf(metadata, set.id));
    sheet.replaceChildren();
    sheet.setAttribute('data-set-id', String(set.id));

    const head = live.el('div', 'vm-sheet-head');
    head.appendChild(live.btn('product.sets.back', closeDetail, 'btn vm-sheet-back'));
    if (status) head.appendChild(live.el('span', `vm-sheet-status vm-sheet-status-${status}`, `product.sets.${status}`));

    const title = live.el('div', 'vm-sheet-title');
    title.append(live.raw('h2', 'vm-sheet-name', set.name || ''), live.btn('product.sets.rename', () => renameForm(set, 'title')));

    const figures = live.el('div', 'vm-sheet-figures');
    figures.append(
      figure('product.sets.duration', live.clock(st.duration)),
      figure('product.sets.tracks', String(st.count)),
      figure('product.sets.avgBpm', dash(st.bpmAvg)),
      figure('music.energy', dash(st.energy)),
      figure('qualityGate.title', st.quality === null ? '—' : `${M.round1(st.quality)}/100`),
    );

    const facts = live.el('dl', 'vm-sheet-facts');
    const entry = M.entryOf(metadata, set.id);
    const modeKey = st.mode ? `generator.${st.mode}` : 'product.sets.unavailable';
    for (const [key, value] of [
      ['product.sets.mode', t(modeKey)],
      ['product.sets.created', dateText(set.date)],
      ['product.sets.updated', entry.updatedAt ? dateText(entry.updatedAt) : t('product.sets.unavailable')],
    ]) facts.append(live.el('dt', '', key), live.raw('dd', '', value));

    const actions = live.el('div', 'vm-sheet-actions');
    const listen = doc.createElement('button');
    listen.type = 'button';
    listen.className = 'btn primary';
    listen.textContent = product.localeLabel(LISTEN);
    listen.disabled = !st.count || !rowAction(set, 'listen');
    listen.addEventListener('click', () => runRow(set, 'listen'));
    actions.appendChild(listen);
    if (printRoadmap() && rowAction(set, 'resume')) {
      const road = live.btn('look.gen.roadmap', () => print(set));
      road.title = t('look.gen.printRoadmap');
      road.setAttribute('data-vm-sheet-road', '');
      actions.appendChild(road);
    }
    actions.appendChild(menu(set));

    const report = live.el('div', 'vm-sheet-report');
    report.appendChild(live.el('h3', 'vm-sheet-subtitle', 'product.sets.warnings'));
    const text = typeof set.generationReport === 'string' ? set.generationReport.trim() : '';
    const paragraph = doc.createElement('p');
    if (text) {
      I.text(paragraph, text);
    } else {
      I.keyText(paragraph, 'product.sets.noReport');
    }
    report.append(paragraph, live.el('p', 'small', 'product.sets.durationNote'));

    sheet.append(head, title, figures, progression(st.tracks));
    root.VexMoraSetBilan?.mount?.(sheet, set);
    sheet.append(facts, actions, tracklist(st), report);
  }

  function openDetail(set) {
    if (!set) return;
    openId = String(set.id);
    const collection = collectionNode();
    if (collection) collection.hidden = true;
    const sheet = ensureSheet();
    sheet.hidden = false;
    renderSheet(set);
    if (typeof sheet.scrollIntoView === 'function') sheet.scrollIntoView({ block: 'start' });
  }

  function hideSheet() {
    openId = null;
    const sheet = sheetNode();
    if (sheet) {
      sheet.hidden = true;
      sheet.replaceChildren();
    }
  }

  function closeDetail() {
    hideSheet();
    work.views.saved?.select?.('saved');
    renderCollection();
  }

  // ---- the collection

  function decorateRows() {
    const list = byId('savedList');
    if (!list) return;
    for (const row of list.querySelectorAll('[data-saved-row]')) {
      const set = findSet(row.getAttribute('data-saved-row'));
      if (!set) continue;
      row.classList.toggle('vm-sheet-favorite', M.isFavorite(metadata, set.id));
      const name = row.querySelector('.savedName');
      if (name && !name.querySelector('button')) {
        const open = doc.createElement('button');
        open.type = 'button';
        open.className = 'vm-sheet-open';
        open.setAttribute('data-i18n-ignore', '');
        open.setAttribute('data-open-sheet', String(set.id));
        open.textContent = name.textContent;
        name.replaceChildren(open);
        open.addEventListener('click', () => openDetail(findSet(set.id)));
      }
    }
  }

  function renderCollection() {
    decorateRows();
    if (openId !== null) {
      const set = findSet(openId);
      if (set) renderSheet(set);
      else {
        hideSheet();
        work.views.saved?.select?.('saved');
      }
    }
    if (pendingDuplicate && saved().length > pendingDuplicate.count) {
      const back = findSet(pendingDuplicate.id);
      pendingDuplicate = null;
      product.navigate('saved');
      if (back) openDetail(back);
    }
    root.dispatchEvent(new root.CustomEvent('vexmora:sets-rendered'));
  }

  const previousRows = work.collectionRows;
  work.collectionRows = function collectionRows() {
    if (typeof previousRows === 'function') previousRows.apply(work, arguments);
    renderCollection();
  };

  // The saved view's select also closes an open sheet.
  const savedView = work.views.saved;
  if (savedView && typeof savedView.select === 'function') {
    const select = savedView.select;
    savedView.select = function selectSaved(...args) {
      if (openId !== null) hideSheet();
      const collection = collectionNode();
      if (collection) collection.hidden = false;
      return select.apply(this, args);
    };
  }

  // ---- proposal cards

  let lastVariants = [];
  function cardFacts(v) {
    const st = stats(v);
    const block = live.el('div', 'vm-sheet-card-facts');
    const first = st.tracks[0];
    const last = st.tracks[st.tracks.length - 1];
    const bpm = (track) => (track && Number(track.bpm) > 0 ? String(track.bpm) : '—');
    const gate = figure('qualityGate.title', st.quality === null ? '—' : `${M.round1(st.quality)}/100`);
    const figures = live.el('div', 'vm-sheet-figures');
    figures.append(
      figure('product.sets.duration', live.clock(st.duration)),
      figure('product.sets.tracks', String(st.count)),
      figure('product.generator.startEnd', `${bpm(first)} → ${bpm(last)}`),
      figure('product.generator.averageEnergy', dash(st.energy)),
      figure('product.generator.peak', dash(st.peak)),
      gate,
    );
    block.append(figures, progression(st.tracks));
    if (st.genres.length) block.appendChild(live.raw('p', 'small vm-sheet-genres', st.genres.slice(0, 3).join(' / ')));
    const evidence = v.quality && v.quality.evidence;
    const noPairs = evidence && typeof evidence.knownPairs === 'number' && evidence.knownPairs === 0 && evidence.pairs > 0;
    if (!noPairs) {
      const valid = st.transitions.filter((s) => s !== null);
      block.appendChild(live.el('p', 'small', 'product.generator.transitions', {
        excellent: valid.filter((s) => s >= 90).length, medium: valid.filter((s) => s >= 70 && s < 90).length,
      }));
    }
    if (!evidence) block.appendChild(live.el('p', 'small', 'product.generator.noWarnings'));
    else if (st.warnings.length) block.appendChild(live.raw('p', 'small vm-sheet-warnings', st.warnings.join(' · ')));
    return { block, gate };
  }

  function variantRows(list) {
    if (Array.isArray(list)) lastVariants = list;
    const grid = byId('variantResults');
    if (!grid) return;
    const cards = [...grid.querySelectorAll('.variantCard')];
    lastVariants.forEach((v, i) => {
      const card = cards[i];
      if (!card || !v || v.error) return;
      card.querySelector('.vm-sheet-card-facts')?.remove();
      const { block, gate } = cardFacts(v);
      const quality = card.querySelector(':scope > p');
      const choose = card.querySelector('[data-use-variant]');
      if (quality) quality.after(block);
      else card.appendChild(block);
      if (choose) {
        (quality || block).after(choose);
        I.keyText(choose, 'product.generator.choose');
      }
      const summary = v.quality && typeof bridge.qualitySummary === 'function' ? bridge.qualitySummary(v.quality, v.profile, v.diversity) : null;
      if (!summary) return;
      if (quality) {
        const strong = live.raw('strong', '', summary.compliance);
        quality.replaceChildren(strong);
      }
      gate.title = summary.meaning;
      if (summary.profile) block.appendChild(live.raw('p', 'small', summary.profile));
      const fold = doc.createElement('details');
      fold.className = 'disclosure';
      const title = live.raw('summary', '', summary.transitions);
      fold.append(title, live.raw('p', 'small', summary.meaning), live.raw('p', 'small', summary.evidence));
      block.appendChild(fold);
      if (summary.diversity) block.appendChild(live.raw('p', 'small', summary.diversity));
    });
  }

  root.addEventListener('vexmora:language-changed', () => {
    renderCollection();
    variantRows();
  });

  Object.assign(product, { snapshotPresentation, restorePresentation, openDetail, renderCollection, stats, variantRows, saveMetadata });
  renderCollection();
})(typeof window !== 'undefined' ? window : globalThis);
