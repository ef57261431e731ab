/* Post-boot presentation: marks the body, starts the text system, publishes the
   per-page view registry (VexMoraWorkUX) and then loads the rest of the
   presentation chain in its fixed order, ending with "vexmora:workspace-ready". */
(function (root) {
  'use strict';
  const doc = root.document;
  if (!doc) return;

  const i18n = () => root.VexMoraI18n || null;
  function keyText(node, key, fallback) {
    const I = i18n();
    if (I && typeof I.keyText === 'function') I.keyText(node, key);
    else node.textContent = fallback;
  }
  function keyAttr(node, name, key, fallback) {
    const I = i18n();
    if (I && typeof I.keyAttr === 'function') I.keyAttr(node, name, key);
    else node.setAttribute(name, fallback);
  }
  function rebindPage() {
    try { i18n()?.bind?.(doc.body); } catch (e) { /* the page keeps its texts */ }
  }

  // ---- first pass

  function firstPass() {
    const body = doc.body;
    body.setAttribute('data-vm-ui', 'r14.61-focus-dj');
    body.classList.add('vm59-focus');
    try { i18n()?.start?.(); } catch (e) { console.warn('[VexMora] Text system did not start.', e); }
  }

  // ---- tab strip and fold helpers

  function tabs(section, definitions, onSelect, target) {
    const nav = doc.createElement('nav');
    nav.className = 'vm-ux-tabs';
    nav.setAttribute('role', 'tablist');
    keyAttr(nav, 'aria-label', 'ux.navigation.context', 'Navigation du module');
    const items = definitions.map((def) => {
      const tab = def.button || doc.createElement('button');
      tab.type = 'button';
      tab.setAttribute('data-vm-ux-tab', def.id);
      tab.setAttribute('data-vm-safe-managed', '1');
      if (!tab.id) tab.id = `vmUxTab-${section.id}-${def.id}`;
      tab.setAttribute('role', 'tab');
      if (!def.button && def.key) keyText(tab, def.key, def.key);
      if (def.panel) {
        if (!def.panel.id) def.panel.id = `vmUxPanel-${section.id}-${def.id}`;
        def.panel.setAttribute('role', 'tabpanel');
        def.panel.setAttribute('aria-labelledby', tab.id);
        tab.setAttribute('aria-controls', def.panel.id);
      } else if (def.controls) {
        tab.setAttribute('aria-controls', def.controls);
      }
      nav.appendChild(tab);
      return { def, tab };
    });

    function select(id, invoke) {
      const chosen = items.find((item) => item.def.id === id);
      if (!chosen) return undefined;
      section.setAttribute('data-vm-ux-view', id);
      for (const { def, tab } of items) {
        const on = def.id === id;
        tab.classList.toggle('active', on);
        tab.setAttribute('aria-selected', on ? 'true' : 'false');
        tab.tabIndex = on ? 0 : -1;
        if (def.panel) def.panel.hidden = !on;
      }
      const controlled = chosen.def.controls ? doc.getElementById(chosen.def.controls) : null;
      if (controlled) controlled.setAttribute('aria-labelledby', chosen.tab.id);
      if (invoke !== false && typeof onSelect === 'function') onSelect(id, chosen.def);
      return id;
    }

    for (const { def, tab } of items) tab.addEventListener('click', () => select(def.id));
    nav.addEventListener('keydown', (event) => {
      const enabled = items.map((i) => i.tab).filter((t) => !t.disabled);
      const at = enabled.indexOf(doc.activeElement);
      if (at < 0 || !enabled.length) return;
      let next = null;
      if (event.key === 'ArrowRight') next = enabled[(at + 1) % enabled.length];
      else if (event.key === 'ArrowLeft') next = enabled[(at - 1 + enabled.length) % enabled.length];
      else if (event.key === 'Home') next = enabled[0];
      else if (event.key === 'End') next = enabled[enabled.length - 1];
      if (!next) return;
      event.preventDefault();
      next.focus();
      next.click();
    });

    if (target) target.appendChild(nav);
    else {
      const banner = section.querySelector(':scope > .vm41-page-hero, :scope > .pageBanner');
      if (banner) banner.after(nav);
      else section.prepend(nav);
    }
    const record = { nav, select, current: () => section.getAttribute('data-vm-ux-view') || null };
    views[section.id] = record;
    return record;
  }

  function fold(section, selectors, label) {
    const found = [];
    for (const selector of selectors) {
      for (const node of section.querySelectorAll(`:scope > ${selector}`)) if (!found.includes(node)) found.push(node);
    }
    if (!found.length) return null;
    const details = doc.createElement('details');
    details.className = 'vm59-help';
    const summary = doc.createElement('summary');
    keyText(summary, label, label);
    details.appendChild(summary);
    details.append(...found);
    section.appendChild(details);
    return details;
  }

  // ---- the saved-sets view

  function savedView() {
    const page = doc.getElementById('saved');
    const list = doc.getElementById('savedList');
    if (!page || !list) return;
    let panel = list;
    while (panel.parentElement && panel.parentElement !== page) panel = panel.parentElement;
    if (panel.parentElement !== page) panel = list;
    if (!panel.id) panel.id = 'vmUxPanel-saved-saved';
    const holder = doc.createElement('div');
    holder.id = 'vmUxSetsExports';
    holder.className = 'vm-ux-panel';
    holder.hidden = true;
    const past = doc.getElementById('pastXMLInput');
    if (past) {
      let pastPanel = past.closest('.panel') || past.parentElement;
      if (pastPanel && pastPanel.contains(list)) pastPanel = past.parentElement;
      if (pastPanel) holder.appendChild(pastPanel);
    }
    page.appendChild(holder);
    views.saved = {
      nav: null,
      select() {
        panel.hidden = false;
        holder.hidden = true;
        return 'saved';
      },
      current: () => 'saved',
    };
  }

  // ---- VexMoraWorkUX

  const views = {};
  function publishWorkUX() {
    if (root.VexMoraWorkUX) return;
    if (!i18n() || !root.VexMoraBridge || !root.VexMoraLibrary) {
      console.warn('[VexMora] Workspace views unavailable: text system, core bridge or library model missing.');
      return;
    }
    savedView();
    root.VexMoraWorkUX = {
      views,
      tabs,
      fold,
      libraryRows() {},
      selection() {
        const bar = doc.getElementById('proSelectionBar');
        const selection = root.VexMoraBridge?.state?.librarySelection;
        if (bar) bar.classList.toggle('vm-ux-has-selection', !!selection && selection.size > 0);
      },
      audioStatus() { root.VexMoraAudioResults?.paintShown(); },
      collectionRows() {},
    };
    doc.body.setAttribute('data-vm-work-ux', 'r14.61.4');
    rebindPage();
  }

  // ---- the chain

  function addSheet(href) {
    const link = doc.createElement('link');
    link.rel = 'stylesheet';
    link.href = href;
    doc.head.appendChild(link);
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = doc.createElement('script');
      script.src = src;
      script.addEventListener('load', resolve);
      script.addEventListener('error', () => reject(new Error(src)));
      doc.body.appendChild(script);
    });
  }

  const LATE_SCRIPTS = [
    'vexmora-safe-actions-r1461_6.js',
    'vexmora-windows-ux-r1461_6.js',
    'vexmora-lifecycle-r1461_6.js',
    'vexmora-manual-r1461_6.js',
    'vexmora-micro-ux-r1461_7.js',
    'vm-set-menu.js',
  ];

  async function runChain() {
    addSheet('vexmora-product-workspace.css');
    await loadScript('vexmora-product-live.js');
    await loadScript('vexmora-product-workspace.js');
    await loadScript('vm-set-sheet.js');
    addSheet('vexmora-windows-ux-r1461_6.css');
    addSheet('vexmora-micro-ux-r1461_7.css');
    for (const src of LATE_SCRIPTS) await loadScript(src);
    root.dispatchEvent(new root.CustomEvent('vexmora:workspace-ready'));
  }

  // A second load of this script finds the first pass's marker and stops.
  if (!doc.body || doc.body.getAttribute('data-vm-ui') === 'r14.61-focus-dj') return;
  firstPass();
  publishWorkUX();
  runChain().catch((error) => console.warn(`[VexMora] Presentation chain stopped: ${error.message} did not load.`));
})(typeof window !== 'undefined' ? window : globalThis);
