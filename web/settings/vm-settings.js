/* The settings page: an overview of five summary cards, one block per concern
   and the "Mes sources" view. It owns almost no control of its own: the real
   nodes of the LIVE desk, the music-folder client, the look layer and the core
   are moved into its blocks (ids and listeners kept) or clicked through proxies. */
(function (root) {
  'use strict';

  const freeze = Object.freeze;

  const BLOCKS = freeze([
    { id: 'library', key: 'look.nav.library', label: 'Bibliothèque', panel: null },
    { id: 'bridge', key: 'look.sub.bridge', label: 'Rekordbox et LIVE', panel: 'vmUxSettings-bridge' },
    { id: 'appearance', key: 'look.sub.appearance', label: 'Apparence', panel: null },
    { id: 'backup', key: 'look.sub.backup', label: 'Sauvegarde', panel: 'vmUxSettings-backup' },
    { id: 'help', key: 'look.sub.help', label: 'Aide', panel: 'vmUxSettings-diagnostic' },
    { id: 'protected', key: 'look.sub.data', label: 'Zone protégée', panel: null },
  ].map(freeze));

  const row = (card, key, label, value, action) => freeze({ card, key, label, value, ...action });
  const OVERVIEW = freeze([
    row('bridge', 'look.settings.ov.decks', 'Platines suivies', 'decks'),
    row('bridge', 'look.settings.ov.refDeck', 'Deck de référence', 'refDeck'),
    row('bridge', 'look.settings.ov.bridge', 'Passerelle (Bridge)', 'bridge'),
    row('appearance', 'look.settings.ov.density', 'Affichage', 'density'),
    row('appearance', 'look.settings.ov.language', 'Langue', 'language'),
    row('backup', 'look.settings.ov.export', 'Exporter ma sauvegarde', 'export'),
    row('backup', 'look.settings.ov.import', 'Restaurer une sauvegarde', 'import'),
    row('backup', 'look.settings.ov.storage', 'Stockage avancé', 'open', { go: 'settings' }),
    row('help', 'look.settings.ov.manual', 'Manuel', 'open', { go: 'manual' }),
    row('help', 'look.settings.ov.diagnostic', 'Diagnostic', 'diagnostic'),
    row('help', 'look.settings.ov.shortcuts', 'Raccourcis clavier', 'shortcuts', { action: 'shortcuts' }),
    row('protected', 'wx.reset.library', 'Réinitialiser la bibliothèque', 'confirm', { click: 'vm14616ResetA' }),
    row('protected', 'wx.reset.data', 'Réinitialiser les données Quarnel', 'confirm', { click: 'vm14616ResetB' }),
    row('protected', 'wx.reset.full', 'Réinitialiser Quarnel complètement', 'confirm', { click: 'vm14616ResetC' }),
  ]);

  const source = (id, title, buttons) => freeze({
    id, title, buttons: freeze(buttons),
    sub: `look.sources.${id === 'rekordbox' ? 'rb' : id}Sub`,
    text: `look.sources.${id === 'rekordbox' ? 'rb' : id}Text`,
  });
  const SOURCES = freeze([
    source('rekordbox', 'Rekordbox', ['vm14616XMLUpdate', 'vm14616XMLChange', 'vm14616XMLImport']),
    source('folder', 'Dossiers de musique',
      ['vmNativeChoose', 'vmNativeAddExtra', 'vmNativeRescan', 'vmNativeDisconnect', 'vmNativeDiagnostic']),
    source('online', 'Services en ligne', []),
    source('covers', 'Pochettes depuis internet', []),
  ]);

  const blockIds = () => BLOCKS.map((block) => block.id);

  // What a source card says, from the facts of one rendering: {on, parts}, each
  // part a text {key, vars} or a literal {text}, joined with " · ".
  const INTERNET_COVERS = new Set(['deezer', 'itunes', 'musicbrainz']);
  function sourceStatus(id, facts) {
    const f = facts || {};
    if (id === 'rekordbox') {
      const src = f.snapshot && f.snapshot.source;
      if (!src) return { on: false, parts: [{ key: 'look.sources.rbNone' }] };
      const ids = Array.isArray(src.ids) ? src.ids.length : 0;
      return {
        on: true,
        parts: [{ key: 'look.sources.rbStatus', vars: { n: ids || f.tracks || 0, name: src.name || 'XML', date: f.dateText || '—' } }],
      };
    }
    if (id === 'folder') {
      if (!f.folderPanel) return { on: false, parts: [{ key: 'look.sources.folderDesktop' }] };
      const parts = [f.folderRoot, f.folderStatus].filter((text) => text).map((text) => ({ text }));
      if (f.missing > 0) parts.push({ key: 'look.sources.missing', vars: { n: f.missing } });
      if (!parts.length) return { on: false, parts: [{ key: 'look.sources.folderNone' }] };
      return { on: !!f.folderRoot, parts };
    }
    if (id === 'online') {
      return f.streaming > 0
        ? { on: true, parts: [{ key: 'look.sources.onlineStatus', vars: { n: f.streaming } }] }
        : { on: false, parts: [{ key: 'look.sources.onlineNone' }] };
    }
    if (id === 'covers') {
      return f.coversOn
        ? { on: true, parts: [{ key: 'look.sources.coversStatus', vars: { n: f.covers || 0 } }] }
        : { on: false, parts: [{ key: 'look.sources.coversOff' }] };
    }
    return { on: false, parts: [] };
  }

  // The library facts the sources view shows, in one walk over the tracks.
  function libraryFacts(tracks, bridge, summary) {
    const list = Array.isArray(tracks) ? tracks : [];
    const facts = { tracks: list.length, streaming: 0, missing: 0, covers: 0 };
    const bySource = bridge && typeof bridge.trackSource === 'function';
    const byStatus = bridge && typeof bridge.nativeStatus === 'function';
    for (const track of list) {
      if (!track) continue;
      if (INTERNET_COVERS.has(String(track.artworkSource || ''))) facts.covers += 1;
      if (bySource && bridge.trackSource(track)?.type === 'streaming') facts.streaming += 1;
      if (byStatus && bridge.nativeStatus(track)?.status === 'missing') facts.missing += 1;
    }
    if ((!bySource || !byStatus) && summary) {
      if (!bySource) facts.streaming = Number(summary.streaming) || 0;
      if (!byStatus) facts.missing = Number(summary.missing) || 0;
    }
    return facts;
  }

  const api = { version: 1, BLOCKS, OVERVIEW, SOURCES, blockIds, sourceStatus, libraryFacts };
  root.VexMoraSettings = api;
  const doc = root.document;
  if (!doc || !doc.createElement) return;

  // ---- page part

  const READINGS = {
    bridge: ['look.settings.ov.seeState', 'Voir l’état'],
    export: ['look.settings.ov.exportValue', 'Bibliothèque, sets, réglages'],
    import: ['look.settings.ov.importValue', 'Choisir un fichier'],
    diagnostic: ['look.settings.ov.diagnosticValue', 'Créer un rapport'],
    shortcuts: ['look.settings.ov.shortcutsValue', 'Voir la liste'],
    confirm: ['look.settings.ov.confirm', 'Demande confirmation'],
  };
  const HERO = {
    sources: ['look.nav.new', 'look.nav.sources', 'look.sources.heroSub'],
    rangement: ['look.nav.new', 'look.sort.title', 'look.sort.heroSub'],
    settings: ['look.settings.heroEyebrow', 'look.nav.settings', 'look.settings.heroSub'],
  };
  const ICONS = {
    rekordbox: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z', 'M12 9a3 3 0 1 0 0 6a3 3 0 1 0 0-6z'],
    folder: ['M3 6h6l2 2h10v11H3z'],
    online: ['M4 12a8 8 0 0 1 16 0', 'M7 12a5 5 0 0 1 10 0', 'M12 12v8'],
    covers: ['M4 4h16v16H4z', 'M4 16l5-5l4 4l3-3l4 4'],
  };
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const byId = (id) => doc.getElementById(id);
  const I = () => root.VexMoraI18n;
  const st = { built: false, liveMoved: false, heroKind: '', sourcesQueued: false, overviewQueued: false };

  function say(key, french, vars) {
    let text = '';
    try { text = I()?.t ? String(I().t(key, vars) ?? '') : ''; } catch (e) { text = ''; }
    if (!text || text === key || text === 'Text unavailable') {
      text = String(french || '').replace(/\{(\w+)\}/g, (all, name) => (vars && vars[name] !== undefined ? String(vars[name]) : all));
    }
    return text;
  }
  const labelOf = (entry) => say(entry.key, entry.label);

  function make(tag, cls, attrs) {
    const el = doc.createElement(tag);
    if (cls) el.className = cls;
    for (const [name, value] of Object.entries(attrs || {})) el.setAttribute(name, value);
    return el;
  }
  function keyed(tag, cls, key, attrs) {
    const el = make(tag, cls, attrs);
    if (I()?.keyText) I().keyText(el, key);
    return el;
  }
  function button(cls, key, onClick, id) {
    const el = keyed('button', cls, key, { type: 'button' });
    if (id) el.id = id;
    el.addEventListener('click', onClick);
    return el;
  }
  function icon(name) {
    const svg = doc.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('class', 'vm-sources-icon');
    for (const d of ICONS[name] || []) {
      const path = doc.createElementNS(SVG_NS, 'path');
      path.setAttribute('d', d);
      svg.appendChild(path);
    }
    return svg;
  }

  const section = () => byId('settings41');
  const currentView = () => section()?.getAttribute('data-vm-ux-view') || null;
  const bodyOf = (id) => doc.querySelector(`#vmSettingsBlocks [data-vm-settings-block="${id}"] .vm-settings-block-body`);
  const blockOf = (id) => BLOCKS.find((block) => block.id === id);
  const host = () => root.__QUARNEL__;
  const desktop = () => !!(root.VEXMORA_DESKTOP && host()?.core?.invoke);
  const later = (fn, ms) => root.setTimeout(fn, ms || 0);

  function navigate(page, view) {
    const product = root.VexMoraProductUX;
    if (product && typeof product.navigate === 'function') product.navigate(page, view);
    else root.VexMoraBridge?.navigate?.(page);
  }
  const look = () => root.VexMoraLook?.browser;

  // ---- blocks

  function ensureBlocks(sec) {
    let blocks = byId('vmSettingsBlocks');
    if (blocks) return blocks;
    blocks = make('div', 'vm-settings-blocks', { id: 'vmSettingsBlocks' });
    for (const block of BLOCKS) {
      const box = make('section', 'vm-settings-block', { 'data-vm-settings-block': block.id });
      box.append(keyed('h3', 'vm-settings-block-title', block.key), make('div', 'vm-settings-block-body'));
      blocks.appendChild(box);
    }
    sec.appendChild(blocks);
    return blocks;
  }

  function adopt(body, node) {
    if (node && node.parentNode !== body) body.appendChild(node);
  }
  function addOnce(body, id, makeNode) {
    if (!byId(id)) body.appendChild(makeNode());
  }

  function autoCovers() {
    const auto = root.VexMoraArtworkAuto;
    return !auto || typeof auto.enabled !== 'function' || !!auto.enabled();
  }
  function setAutoCovers(on) {
    try { root.VexMoraArtworkAuto?.setEnabled?.(on); } catch (e) { /* the covers module is optional */ }
  }
  function logosOn() {
    const generic = root.VexMoraGenericCover;
    return !generic || typeof generic.logosEnabled !== 'function' || !!generic.logosEnabled();
  }

  function checkBox(id, boxId, key, hintKey, checked, onChange) {
    const label = make('label', 'vm-settings-check', { id });
    const box = make('input', null, { type: 'checkbox', id: boxId });
    box.checked = checked;
    box.addEventListener('change', () => onChange(box.checked));
    const words = make('span');
    words.append(keyed('b', null, key), keyed('small', null, hintKey));
    label.append(box, words);
    return label;
  }

  function fillLibrary(body) {
    addOnce(body, 'vmSettingsImport', () => button('btn primary', 'look.cmd.import', () => navigate('import'), 'vmSettingsImport'));
    addOnce(body, 'vmSettingsLibrary', () => button('btn', 'library.title', () => navigate('library'), 'vmSettingsLibrary'));
    addOnce(body, 'vmSettingsAutoCovers', () => checkBox('vmSettingsAutoCovers', 'vmSettingsAutoCoversBox',
      'look.settings.autoCovers', 'look.settings.autoCoversHint', autoCovers(), setAutoCovers));
  }
  function fillAppearance(body) {
    adopt(body, doc.querySelector('.densityControl'));
    adopt(body, byId('vmUxSettings-language'));
    adopt(body, byId('vmUxSettings-interface'));
  }
  function fillBackup(body) {
    adopt(body, byId('v3ReliabilityGuard'));
    addOnce(body, 'vmSettingsStorage', () => button('btn', 'settings.block.storage', () => navigate('settings'), 'vmSettingsStorage'));
  }

  async function checkUpdates() {
    const updates = root.VexMoraUpdates;
    if (updates && typeof updates.checkAndTell === 'function') return updates.checkAndTell();
    const line = byId('vmSettingsUpdatesStatus');
    if (!line) return null;
    if (!desktop()) {
      I()?.keyText?.(line, 'look.sources.folderDesktop');
      return null;
    }
    line.textContent = '…';
    try {
      await host().core.invoke('native_update_check', {});
      I()?.keyText?.(line, 'look.settings.updatesChecked');
    } catch (error) {
      line.textContent = say('look.settings.updatesFailed', 'La vérification des mises à jour a échoué : {e}', { e: String(error?.message || error) });
    }
    return null;
  }
  function fillHelp(body) {
    addOnce(body, 'vmSettingsHelpActions', () => {
      const box = make('div', null, { id: 'vmSettingsHelpActions' });
      const actions = make('div', 'vm-settings-actions');
      actions.append(
        button('btn', 'look.sub.manual', () => navigate('manual')),
        button('btn', 'look.cmd.shortcuts', () => look()?.openShortcuts?.()),
        button('btn', 'look.settings.ov.updatesCheck', () => { checkUpdates(); }, 'vmSettingsUpdates'),
        button('btn', 'look.cmd.about', () => look()?.openAbout?.()));
      box.append(actions, make('p', 'small', { id: 'vmSettingsUpdatesStatus', role: 'status', 'data-i18n-ignore': '' }));
      return box;
    });
  }
  function fillProtected(body) {
    addOnce(body, 'vmSettingsProtectedIntro', () => keyed('p', 'small', 'settings.block.protectedIntro', { id: 'vmSettingsProtectedIntro' }));
  }

  // ---- overview and player bar

  function selectedText(id) {
    const select = byId(id);
    const option = select && select.selectedIndex >= 0 ? select.options[select.selectedIndex] : null;
    return option ? option.textContent.trim() : '—';
  }
  function readValue(value) {
    if (value === 'decks') {
      const box = byId('vmLiveFourDecks');
      if (!box) return '—';
      return box.checked ? say('look.settings.ov.fourDecks', '4 platines') : say('look.settings.ov.twoDecks', '2 platines');
    }
    if (value === 'refDeck') return selectedText('vmLiveManualDeck');
    if (value === 'density') return selectedText('uiDensity');
    if (value === 'language') return selectedText('vm60Language');
    const reading = READINGS[value] || ['look.settings.ov.open', 'Ouvrir'];
    return say(reading[0], reading[1]);
  }

  function runRow(entry) {
    if (entry.go) return navigate(entry.go);
    if (entry.action === 'shortcuts' && look()?.openShortcuts) return look().openShortcuts();
    const target = entry.click ? byId(entry.click) : null;
    if (target && !target.disabled) return target.click();
    return selectBlock(entry.card);
  }

  function buildOverview() {
    const overview = make('div', 'vm-settings-overview', { id: 'vmSettingsOverview' });
    for (const card of BLOCKS.filter((block) => OVERVIEW.some((entry) => entry.card === block.id))) {
      const box = make('article', `vm-settings-card${card.id === 'protected' ? ' is-protected' : ''}`, { 'data-vm-settings-card': card.id });
      box.appendChild(button('vm-settings-card-title', card.key, () => selectBlock(card.id)));
      for (const entry of OVERVIEW.filter((item) => item.card === card.id)) {
        // The buttons a row clicks keep their own confirmation: the row itself is not guarded again.
        const line = make('button', 'vm-settings-row', { type: 'button', 'data-vm-settings-value': entry.value, 'data-vm-safe-managed': '' });
        line.append(keyed('span', 'vm-settings-row-label', entry.key), make('span', 'vm-settings-row-value', { 'data-i18n-ignore': '' }));
        line.addEventListener('click', () => runRow(entry));
        box.appendChild(line);
      }
      overview.appendChild(box);
    }
    const player = make('div', 'vm-settings-player', { id: 'vmSettingsPlayer' });
    player.hidden = true;
    const words = make('div');
    words.append(keyed('b', null, 'look.settings.playerTitle', { id: 'vmSettingsPlayerTitle' }),
      keyed('small', null, 'look.settings.playerHint'));
    player.append(words, make('div', 'vm-settings-player-seg', { id: 'vmSettingsPlayerSeg', role: 'group', 'aria-labelledby': 'vmSettingsPlayerTitle' }));
    return [overview, player];
  }

  function renderPlayer() {
    const bar = byId('vmSettingsPlayer');
    const seg = byId('vmSettingsPlayerSeg');
    if (!bar || !seg) return;
    const real = [...doc.querySelectorAll('[data-vm-player-setting]')].filter((node) => !bar.contains(node));
    bar.hidden = !real.length;
    seg.textContent = '';
    for (const target of real) {
      const proxy = make('button', 'vm-settings-player-mode', { type: 'button', 'data-i18n-ignore': '' });
      proxy.textContent = target.textContent.trim();
      proxy.setAttribute('aria-pressed', target.getAttribute('aria-pressed') === 'true' ? 'true' : 'false');
      proxy.disabled = !!target.disabled;
      proxy.addEventListener('click', () => {
        target.click();
        later(renderPlayer, 50);
      });
      seg.appendChild(proxy);
    }
  }

  function renderOverview() {
    if (!st.built) return;
    const box = byId('vmSettingsAutoCoversBox');
    if (box) box.checked = autoCovers();
    for (const line of doc.querySelectorAll('#vmSettingsOverview .vm-settings-row')) {
      line.querySelector('.vm-settings-row-value').textContent = readValue(line.getAttribute('data-vm-settings-value'));
    }
    const view = currentView();
    for (const card of doc.querySelectorAll('#vmSettingsOverview .vm-settings-card')) {
      card.classList.toggle('is-open', card.getAttribute('data-vm-settings-card') === view);
    }
    renderPlayer();
    renderSources();
    paintHero();
  }
  function renderOverviewLater() {
    if (st.overviewQueued) return;
    st.overviewQueued = true;
    later(() => {
      st.overviewQueued = false;
      renderOverview();
    });
  }

  // ---- sources view

  function buildSources() {
    const page = make('div', 'vm-sources', { id: 'vmSourcesPage' });
    const grid = make('div', 'vm-sources-grid');
    for (const entry of SOURCES) {
      const card = make('article', 'vm-sources-card', { 'data-vm-source': entry.id });
      const head = make('div', 'vm-sources-head');
      const titles = make('div');
      const title = keyed('h3', null, `look.sources.${entry.id === 'rekordbox' ? 'rb' : entry.id}`, { id: `vmSourcesTitle-${entry.id}` });
      titles.append(title, keyed('p', 'vm-sources-sub', entry.sub));
      head.append(icon(entry.id), titles);
      if (entry.id === 'covers') {
        const toggle = make('button', 'vm-sources-switch', {
          type: 'button', role: 'switch', id: 'vmSourcesCoversSwitch', 'aria-labelledby': title.id, 'aria-checked': 'false',
        });
        toggle.appendChild(make('span', 'vm-sources-switch-knob', { 'aria-hidden': 'true' }));
        toggle.addEventListener('click', () => {
          setAutoCovers(!autoCovers());
          const auto = byId('vmSettingsAutoCoversBox');
          if (auto) auto.checked = autoCovers();
          renderSources();
          renderOverviewLater();
        });
        head.appendChild(toggle);
      }
      const status = make('p', 'vm-sources-status', { role: 'status', 'data-i18n-ignore': '' });
      card.append(head, status, keyed('p', 'vm-sources-text small', entry.text), make('div', 'vm-sources-actions'));
      if (entry.id === 'covers') {
        card.appendChild(checkBox('vmSettingsReplaceLogos', 'vmSettingsReplaceLogosBox', 'look.settings.replaceLogos',
          'look.settings.replaceLogosHint', logosOn(),
          (on) => { try { root.VexMoraGenericCover?.setLogosEnabled?.(on); } catch (e) { /* optional module */ } }));
      }
      grid.appendChild(card);
    }
    const banner = make('div', 'vm-sources-priority', { id: 'vmSourcesPriority' });
    banner.append(keyed('b', null, 'look.sources.prioTitle'), keyed('p', 'small', 'look.sources.prioText'));
    page.append(grid, banner);
    return page;
  }

  function dateText(value) {
    if (!value) return '';
    const date = new Date(value);
    if (Number.isNaN(date.getTime())) return '';
    try {
      return new Intl.DateTimeFormat(I()?.getLocale?.() || 'fr', { dateStyle: 'short', timeStyle: 'short' }).format(date);
    } catch (e) { return date.toLocaleString(); }
  }

  function gatherFacts() {
    const bridge = root.VexMoraBridge;
    const life = root.VexMoraLifecycle;
    let snapshot = null;
    let summary = null;
    try { snapshot = typeof life?.snapshot === 'function' ? life.snapshot() : null; } catch (e) { snapshot = null; }
    const needSummary = !(typeof bridge?.trackSource === 'function' && typeof bridge?.nativeStatus === 'function');
    try { summary = needSummary && typeof life?.summary === 'function' ? life.summary() : null; } catch (e) { summary = null; }
    const facts = libraryFacts(bridge?.state?.tracks, bridge, summary);
    const panel = byId('vmNativePanel');
    return {
      ...facts, snapshot, dateText: dateText(snapshot?.source?.date) || '—',
      folderPanel: !!panel,
      folderRoot: panel ? (byId('vmNativeRoot')?.textContent || '').trim() : '',
      folderStatus: panel ? (byId('vmNativeStatus')?.textContent || '').trim() : '',
      coversOn: autoCovers(),
    };
  }

  function statusText(status) {
    return status.parts.map((part) => (part.key ? say(part.key, '', part.vars) : part.text)).join(' · ');
  }

  // The proxy looks its target up at click time: the life cycle may rebuild its buttons between paints.
  function proxyOf(id) {
    const proxy = make('button', 'btn', { type: 'button', 'data-i18n-ignore': '', 'data-vm-safe-managed': '' });
    proxy.setAttribute('data-vm-proxy-for', id);
    proxy.addEventListener('click', () => {
      const target = byId(id);
      if (target && !target.disabled) target.click();
      later(renderSources, 400);
    });
    return proxy;
  }
  function syncProxy(proxy, target) {
    proxy.className = target.className.includes('primary') ? 'btn primary' : 'btn';
    const label = target.textContent.trim();
    if (proxy.textContent !== label) proxy.textContent = label;
    proxy.disabled = !!target.disabled;
  }

  function paintSources() {
    if (currentView() !== 'sources' || !byId('vmSourcesPage')) return;
    const facts = gatherFacts();
    for (const entry of SOURCES) {
      const card = doc.querySelector(`#vmSourcesPage [data-vm-source="${entry.id}"]`);
      if (!card) continue;
      const status = sourceStatus(entry.id, facts);
      card.classList.toggle('is-on', status.on);
      card.querySelector('.vm-sources-status').textContent = statusText(status);
      if (entry.id === 'covers') byId('vmSourcesCoversSwitch')?.setAttribute('aria-checked', status.on ? 'true' : 'false');
      const box = byId('vmSettingsReplaceLogosBox');
      if (entry.id === 'covers' && box) box.checked = logosOn();
      let ids = entry.buttons;
      if (entry.id === 'rekordbox') ids = ids.filter((id) => (facts.snapshot?.source ? id !== 'vm14616XMLImport' : id !== 'vm14616XMLUpdate'));
      // Proxies still wanted stay in place, so a repaint between press and release cannot swallow a click.
      const actions = card.querySelector('.vm-sources-actions');
      const kept = new Map([...actions.children].map((proxy) => [proxy.getAttribute('data-vm-proxy-for'), proxy]));
      const wanted = ids.filter((id) => byId(id)).map((id) => {
        const proxy = kept.get(id) || proxyOf(id);
        syncProxy(proxy, byId(id));
        return proxy;
      });
      for (const proxy of [...actions.children]) if (!wanted.includes(proxy)) proxy.remove();
      wanted.forEach((proxy, i) => { if (actions.children[i] !== proxy) actions.insertBefore(proxy, actions.children[i] || null); });
      actions.hidden = !actions.childElementCount;
    }
  }
  function renderSources() {
    if (st.sourcesQueued) return;
    st.sourcesQueued = true;
    later(() => {
      st.sourcesQueued = false;
      paintSources();
    });
  }

  // ---- heading

  function paintHero() {
    const box = byId('vmSettingsHero');
    if (!box) return;
    const view = currentView();
    const kind = view === 'sources' || view === 'rangement' ? view : 'settings';
    if (kind === st.heroKind) return;
    st.heroKind = kind;
    const [eyebrow, title, line] = HERO[kind];
    I()?.keyText?.(box.querySelector('.vm-settings-hero-eyebrow'), eyebrow);
    I()?.keyText?.(box.querySelector('.vm-settings-hero-title'), title);
    I()?.keyText?.(box.querySelector('.vm-settings-hero-line'), line);
  }
  function buildHero() {
    const hero = byId('vmLookHero');
    if (!hero || byId('vmSettingsHero')) return;
    const box = make('div', 'vm-settings-hero', { id: 'vmSettingsHero' });
    box.append(make('span', 'vm-settings-hero-eyebrow'), make('h1', 'vm-settings-hero-title'), make('p', 'vm-settings-hero-line'));
    hero.appendChild(box);
    st.heroKind = '';
    paintHero();
  }

  // ---- moved controls

  function moveLive() {
    const body = bodyOf('bridge');
    if (!body || body.getAttribute('data-vm-settings-live-moved') === '1') return;
    const four = byId('vmLiveFourDecks');
    const select = byId('vmLiveManualDeck');
    if (!four && !select) return;
    const nodes = [];
    if (four) nodes.push(four.closest('label') || four);
    if (select) {
      const label = doc.querySelector('label[for="vmLiveManualDeck"]') || (select.closest('label') !== select ? select.closest('label') : null);
      if (label) nodes.push(label);
      if (!label || !label.contains(select)) nodes.push(select);
      let next = (label && label.contains(select) ? label : select).nextElementSibling;
      while (next && next.tagName !== 'P') next = next.nextElementSibling;
      if (next && next.id !== 'vmLiveFocusState') nodes.push(next);
    }
    nodes.push(byId('vmLiveBridgePanel'), byId('vmLiveRawPanel'));
    for (const node of nodes) if (node) body.appendChild(node);
    body.setAttribute('data-vm-settings-live-moved', '1');
  }

  // The music-folder panel stays on the data page, where its extra folders, read errors and the covers'
  // coverage box are shown: the sources view reaches its buttons. A caller may still give it another home.
  function relocateNativeFolder(home) {
    const panel = byId('vmNativePanel');
    if (home && panel && home.firstChild !== panel) home.prepend(panel);
  }

  function registerView() {
    const work = root.VexMoraWorkUX;
    if (!work || !work.views || work.views.settings41?.select === selectBlock) return !!work;
    work.views.settings41 = { select: selectBlock, current: currentView };
    return true;
  }

  function selectBlock(id) {
    const sec = section();
    if (!sec) return id;
    sec.setAttribute('data-vm-ux-view', id);
    renderOverview();
    try { look()?.sync?.(); } catch (e) { /* the menus catch up on their own */ }
    const smooth = { behavior: 'smooth', block: 'start' };
    if (id === 'sources' || id === 'rangement' || id === 'overview') root.scrollTo?.({ top: 0, behavior: 'smooth' });
    else doc.querySelector(`#vmSettingsBlocks [data-vm-settings-block="${id}"]`)?.scrollIntoView?.(smooth);
    return id;
  }

  function build() {
    const sec = section();
    if (!sec || !['vmUxSettings-bridge', 'vmUxSettings-backup', 'vmUxSettings-diagnostic'].every((id) => byId(id))) return false;
    const blocks = ensureBlocks(sec);
    for (const block of BLOCKS) {
      const body = bodyOf(block.id);
      if (block.panel) adopt(body, byId(block.panel));
    }
    fillLibrary(bodyOf('library'));
    fillAppearance(bodyOf('appearance'));
    fillBackup(bodyOf('backup'));
    fillHelp(bodyOf('help'));
    fillProtected(bodyOf('protected'));
    if (!byId('vmSettingsOverview')) blocks.before(...buildOverview());
    if (!byId('vmSourcesPage')) blocks.before(buildSources());
    if (!st.built) {
      st.built = true;
      sec.addEventListener('change', renderOverviewLater);
      // A route to the page without a view opens the overview; a view asked with the route is selected right after.
      root.addEventListener('vexmora:navigation-start', (event) => {
        if (event.detail?.id === 'settings41') sec.setAttribute('data-vm-ux-view', 'overview');
      });
      root.addEventListener('vexmora:navigation', (event) => { if (event.detail?.id === 'settings41') renderOverview(); });
      root.addEventListener('vexmora:language-changed', () => {
        st.heroKind = '';
        renderOverviewLater();
      });
      root.addEventListener('vexmora:library-updated', renderOverview);
      // The organiser and the router change the view without going through selectBlock.
      new root.MutationObserver(renderOverviewLater).observe(sec, { attributes: true, attributeFilter: ['data-vm-ux-view'] });
    }
    registerView();
    return true;
  }

  const missingLate = () => !byId('vmNativePanel') || !(byId('vmLiveFourDecks') || byId('vmLiveManualDeck')) || !registerView() || !byId('vmSettingsHero');
  function refresh() {
    buildHero();
    moveLive();
    registerView();
    renderOverview();
  }

  function install() {
    const start = () => {
      let tries = 0;
      const attempt = () => {
        if (build()) {
          let more = 0;
          const step = () => {
            refresh();
            if (missingLate() && ++more < 400) later(step, 250);
          };
          step();
          return;
        }
        if (++tries < 400) later(attempt, 50);
      };
      attempt();
    };
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start, { once: true });
    else start();
  }

  api.browser = { install, build, selectBlock, relocateNativeFolder, renderOverview, readValue };
  install();
})(typeof window !== 'undefined' ? window : globalThis);
