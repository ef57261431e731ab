// The road map in a window of its own inside the desktop host: an inert,
// cleaned copy of the preparation page handed to the host, which shows it in
// the "roadmap" window. The main window never paints the preparation page.
(function () {
  'use strict';

  const STRIP = Object.freeze([
    'script', 'style', 'button', 'input', 'select', 'textarea', 'label', '.noPrint', '.vm-p-back', '.everyAudio',
    '.panel > .row', '.panel > .small', '#prepEvent', '#prepTotal', '#prepNotes.vm-roadmap-nonotes', '[hidden]',
  ]);
  const KEPT_ATTRIBUTES = new Set(['class', 'id', 'lang', 'dir', 'aria-hidden', 'viewbox', 'd']);
  const TITLE_LIMIT = 80;
  const NOTICE_MS = 6500;
  // The printed road map's module is loaded just before this one: the mark and texts come from it.
  const printed = globalThis.VexMoraRoadmapPrint;
  const keyText = printed.keyText;
  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

  function escapeLabel(value) {
    return String(value ?? '').replace(/[&<>"]/g, (c) => ESCAPES[c]);
  }

  function windowTitle(name) {
    const text = name === undefined || name === null ? '' : String(name);
    const flat = text.replace(/[\u0000-\u001f\u007f]+/g, ' ').replace(/\s+/g, ' ').trim();
    return Array.from(flat).slice(0, TITLE_LIMIT).join('');
  }

  function keepAttribute(name) {
    return KEPT_ATTRIBUTES.has(String(name ?? '').toLowerCase());
  }

  function page(sheetHtml, locale) {
    const full = escapeLabel(keyText('look.roadmap.fullscreen', 'Plein écran'));
    const exit = escapeLabel(keyText('look.roadmap.exitFullscreen', 'Quitter le plein écran'));
    return `<div class="vm-rw-bar" lang="${escapeLabel(locale || 'fr')}">`
      + '<div class="vm-rw-brand"><span class="vm-rw-mark" aria-hidden="true">'
      + `<svg viewBox="0 0 24 24" aria-hidden="true"><path d="${printed.MARK_PATH}"></path></svg></span>`
      + `${escapeLabel(keyText('look.gen.roadmap', 'Feuille de route'))}</div>`
      + '<div class="vm-rw-actions">'
      + `<button type="button" class="vm-rw-btn" data-vm-rw="fullscreen" data-on="${exit}" data-off="${full}">⛶ <span>${full}</span></button>`
      + `<button type="button" class="vm-rw-btn vm-rw-primary" data-vm-rw="print">${escapeLabel(keyText('look.roadmap.print', 'Imprimer'))}</button>`
      + `<button type="button" class="vm-rw-btn" data-vm-rw="close">${escapeLabel(keyText('action.close', 'Fermer'))}</button>`
      + '</div></div>'
      + `<main class="vm-rw-paper">${sheetHtml}</main>`;
  }

  // Screen controls, hidden parts and every attribute that could act or style go.
  function cleanCopy(root) {
    for (const selector of STRIP) {
      for (const el of Array.from(root.querySelectorAll(selector))) el.remove();
    }
    for (const el of [root, ...root.querySelectorAll('*')]) {
      for (const attribute of Array.from(el.attributes)) {
        if (!keepAttribute(attribute.name)) el.removeAttribute(attribute.name);
      }
    }
    for (const panel of Array.from(root.querySelectorAll('.panel'))) {
      if (!panel.textContent.trim()) panel.remove();
    }
    root.removeAttribute('id');
    root.setAttribute('class', 'vm-rw-sheet');
    return root;
  }

  const model = { STRIP, windowTitle, keepAttribute, page, cleanCopy, escapeLabel };

  function browserPart() {
    function host() {
      const framework = globalThis.__QUARNEL__;
      return framework && framework.core && typeof framework.core.invoke === 'function' ? framework.core : null;
    }

    function available() {
      return !!globalThis.VEXMORA_DESKTOP && !!host();
    }

    function locale() {
      const runtime = globalThis.VexMoraI18n;
      return (runtime && typeof runtime.getLocale === 'function' && runtime.getLocale()) || 'fr';
    }

    function goBack(bridge, from, tab) {
      if (!from || from === 'prep' || !document.getElementById(from)) return;
      if (from !== 'generator') {
        bridge.navigate(from);
        return;
      }
      const product = globalThis.VexMoraProductUX;
      if (product && typeof product.navigate === 'function') product.navigate('generator', tab === 'saved' ? 'sets' : undefined);
      else bridge.navigate('generator');
      const createSet = globalThis.VexMoraCreateSet && globalThis.VexMoraCreateSet.browser;
      if (tab && createSet && typeof createSet.selectTab === 'function') createSet.selectTab(tab);
    }

    function snapshot() {
      const bridge = globalThis.VexMoraBridge;
      if (!bridge || typeof bridge.navigate !== 'function' || !document.getElementById('prep')) return null;
      const active = document.querySelector('.wrap > .section.active');
      const from = active ? active.id : '';
      const scrollX = window.scrollX;
      const scrollY = window.scrollY;
      const generator = document.getElementById('generator');
      const tab = (generator && generator.dataset.vmGenTab) || '';
      bridge.navigate('prep');
      if (printed.browser) printed.browser.prepare();
      const title = document.getElementById('prepTitle')?.textContent ?? '';
      const copy = cleanCopy(document.getElementById('prep').cloneNode(true));
      goBack(bridge, from, tab);
      window.scrollTo(scrollX, scrollY);
      return { title: windowTitle(title), html: copy.outerHTML };
    }

    function notifyFailure(error) {
      const text = error && error.message ? error.message : String(error);
      const bridge = globalThis.VexMoraBridge;
      if (bridge && typeof bridge.showToast === 'function') bridge.showToast(text, 'bad', NOTICE_MS);
    }

    function open() {
      const core = host();
      if (!core) return false;
      const shot = snapshot();
      if (!shot) return false;
      core.invoke('native_open_roadmap_window', { html: page(shot.html, locale()), title: shot.title })
        .catch(notifyFailure);
      return true;
    }

    return { available, snapshot, page, open };
  }

  const api = Object.assign({}, model);
  if (typeof window !== 'undefined' && typeof document !== 'undefined') api.browser = browserPart();
  globalThis.VexMoraRoadmapWindow = Object.freeze(api);
})();
