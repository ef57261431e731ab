/* The workspace router used by menus and screens (VexMoraProductUX.navigate):
   view selection, "Revenir au module" buttons with their return targets, and
   the home page's shortcut buttons. It moves between pages through the core
   router and stores nothing but session presentation data. */
(function (root) {
  'use strict';
  const doc = root.document;
  if (!doc || root.VexMoraProductUX) return;
  const bridge = root.VexMoraBridge;
  const work = root.VexMoraWorkUX;
  const live = root.VexMoraProductLive;
  const I = root.VexMoraI18n;
  if (!bridge || !work || !live || !I) {
    console.warn('[VexMora] Workspace router unavailable: core bridge, views, display helpers or text system missing.');
    return;
  }

  const byId = (id) => doc.getElementById(id);
  const pageExists = (id) => !!doc.querySelector(`.wrap > .section[id="${CSS.escape(id)}"]`);
  const activePage = () => doc.querySelector('.wrap > .section.active')?.id || '';

  const PARENT = {
    library: 'library', analysis41: 'library',
    generator: 'generator', saved: 'generator', set: 'generator', prep: 'generator', harmonic: 'generator',
    live: 'live', stage: 'live',
    zove: 'zove', discover: 'zove', lab: 'zove',
    settings41: 'settings41', settings: 'settings41', diag: 'settings41', manual: 'settings41', tools: 'settings41',
  };
  const parent = (id) => PARENT[id] || 'home';

  // ---- navigation

  const sameGroups = (a, b) => Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((g, i) => g === b[i]);

  function openCleanup() {
    const S = bridge.state || {};
    const preview = byId('cleanupPreview');
    if (preview && preview.textContent.trim() && sameGroups(S.cleanGroups, S.dupes)) {
      preview.scrollTop = 0;
      if (typeof preview.scrollIntoView === 'function') preview.scrollIntoView({ block: 'start' });
      return;
    }
    if (!Array.isArray(S.tracks) || !S.tracks.length) {
      if (typeof bridge.prepareCleanup === 'function') bridge.prepareCleanup(null, true);
      return;
    }
    byId('autoCleanDupesBtn')?.click();
  }

  function navigate(id, view) {
    let page = id;
    let shownView = view;
    if (page === 'settings41' && shownView === 'data') {
      page = 'settings';
      shownView = undefined;
    }
    const shown = bridge.navigate(page);
    if (page === 'quality' && shownView === 'duplicates') openCleanup();
    const record = work.views[page];
    if (record && typeof record.select === 'function') {
      if (shownView) record.select(shownView);
    } else {
      // A page without view tabs still says which view was asked for: the rail lights its entry from it.
      const section = byId(page);
      if (section && shownView) section.setAttribute('data-vm-ux-view', shownView);
      else section?.removeAttribute('data-vm-ux-view');
    }
    return shown;
  }

  // ---- return targets

  const targets = {};
  let lastRoute = activePage() || 'home';
  root.addEventListener('vexmora:navigation', (event) => {
    const id = event.detail && event.detail.id;
    if (!id || id === lastRoute) return;
    const record = work.views[lastRoute];
    let view = null;
    try { view = record && typeof record.current === 'function' ? record.current() : null; } catch (e) { view = null; }
    targets[id] = { id: lastRoute, view };
    lastRoute = id;
  });

  function goBack(page) {
    const target = targets[page];
    if (target && pageExists(target.id)) {
      navigate(target.id, target.id === 'library' ? undefined : (target.view || undefined));
      return;
    }
    navigate(parent(page));
  }

  const BACK_PAGES = ['harmonic', 'insights', 'prep', 'stage', 'lab', 'tools', 'discover', 'diag', 'manual', 'settings'];
  function installBackButtons() {
    for (const id of BACK_PAGES) {
      const page = byId(id);
      if (!page || page.querySelector(':scope > .vm-p-back')) continue;
      const block = doc.createElement('div');
      block.className = 'vm-p-back';
      block.appendChild(live.btn('product.navigation.back', () => goBack(id), 'btn vm-p-back-button'));
      page.prepend(block);
    }
  }

  // ---- home page controls

  function markRouteControls() {
    const home = byId('home');
    const controls = [
      ...(home ? home.querySelectorAll('[data-vm37-go], [data-go]') : []),
      ...doc.querySelectorAll('[data-vm41-open]'),
    ];
    for (const node of controls) {
      const route = node.getAttribute('data-vm41-open') || node.getAttribute('data-vm37-go') || node.getAttribute('data-go');
      if (route && pageExists(route)) node.setAttribute('data-vm-safe-managed', '1');
    }
    try { root.VexMoraVersion?.paint?.(); } catch (e) { /* the version marks are optional */ }
  }

  const ROUTE_ATTRIBUTES = ['data-go', 'data-vm37-go', 'data-vm41-open', 'data-vm59-route'];
  function homeRoute(button) {
    if (button.matches('.vm59-hero .vm-prep-button.primary')) return ['generator', 'new'];
    const attr = ROUTE_ATTRIBUTES.find((name) => button.hasAttribute(name));
    const route = attr ? button.getAttribute(attr) : '';
    if (route === 'quality') return ['quality', 'duplicates'];
    if (route === 'zove') {
      const grid = button.closest('.vm37-zove-grid');
      if (!grid) return ['zove'];
      return [...grid.querySelectorAll('button')].indexOf(button) === 1 ? ['zove', 'wishlist'] : ['zove', 'discover'];
    }
    if (route === 'advisor') return ['advisor'];
    if (route === 'coach' || button.id === 'vm36Compact') return ['live', 'companion'];
    if (route === 'saved' || route === 'analysis41') return [route];
    return null;
  }

  function redirectHomeShortcuts() {
    const home = byId('home');
    if (!home) return;
    home.addEventListener('click', (event) => {
      const button = event.target instanceof root.Element ? event.target.closest('button, a, [role="button"]') : null;
      if (!button || !home.contains(button)) return;
      const route = homeRoute(button);
      if (!route) return;
      event.preventDefault();
      event.stopPropagation();
      root.VexMoraProductUX.navigate(...route);
    }, true);
  }

  // ---- labels

  const DUPLICATES_LABEL = {
    fr: 'Afficher les morceaux en doublon', en: 'Show duplicate tracks', es: 'Mostrar pistas duplicadas',
    it: 'Mostra brani duplicati', zh: '显示重复曲目',
  };
  function localeLabel(table) {
    let locale = 'fr';
    try { locale = String(I.getLocale?.() || 'fr'); } catch (e) { locale = 'fr'; }
    const prefix = locale.slice(0, 2).toLowerCase();
    return table[prefix] || table.fr;
  }
  function paintLabels() {
    const option = byId('vmUxQualityFilter')?.querySelector('option[value="duplicates"]');
    if (option) {
      option.setAttribute('data-i18n-ignore', '');
      option.textContent = localeLabel(DUPLICATES_LABEL);
    }
  }

  // A hidden parking place for panels the settings page reaches without showing them.
  function appendSettingsData() {
    if (byId('vmProductSettingsData')) return;
    const data = doc.createElement('section');
    data.id = 'vmProductSettingsData';
    data.className = 'vm-ux-panel vm-ux-settings-panel';
    data.hidden = true;
    const shell = byId('settings41');
    if (shell) shell.after(data);
    else doc.querySelector('.wrap')?.appendChild(data);
  }

  appendSettingsData();
  installBackButtons();
  markRouteControls();
  redirectHomeShortcuts();
  paintLabels();
  root.addEventListener('vexmora:language-changed', paintLabels);

  root.VexMoraProductUX = { navigate, parent, localeLabel };
  doc.body.setAttribute('data-vm-product-ux', 'r14.61.6');
  try { I.bind?.(doc.body); } catch (e) { /* the page keeps its texts */ }
})(typeof window !== 'undefined' ? window : globalThis);
