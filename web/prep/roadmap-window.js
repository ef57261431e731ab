// The road-map window's page: it shows the road map the host keeps, reloads
// it when the host says it changed, and serves Print, Full screen and Close.
// Any window may hand the host a road map, so what arrives is sanitised here
// to an allow-list before it is shown.
(function () {
  'use strict';

  const SHEET_TAGS = new Set([
    'div', 'main', 'section', 'header', 'footer', 'article', 'p', 'span', 'b', 'strong', 'i', 'em', 'small', 'br', 'hr',
    'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'sup', 'sub', 'code', 'blockquote', 'svg', 'path',
  ]);
  const KEPT_ATTRIBUTES = new Set(['class', 'id', 'lang', 'dir', 'aria-hidden', 'viewbox', 'd']);
  const BAR_ACTIONS = new Set(['fullscreen', 'print', 'close']);
  const BUTTON_ATTRIBUTES = new Set(['class', 'data-vm-rw', 'data-on', 'data-off', 'aria-pressed']);
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const HTML_NS = 'http://www.w3.org/1999/xhtml';

  function allowedElement(el, inBar) {
    const name = el.localName;
    if (el.namespaceURI === SVG_NS) return name === 'svg' || name === 'path';
    if (el.namespaceURI !== HTML_NS) return false;
    if (name === 'button') return inBar && BAR_ACTIONS.has(el.getAttribute('data-vm-rw'));
    return SHEET_TAGS.has(name) && name !== 'svg' && name !== 'path';
  }

  function cleanAttributes(el) {
    const kept = el.localName === 'button' ? BUTTON_ATTRIBUTES : KEPT_ATTRIBUTES;
    for (const attribute of Array.from(el.attributes)) {
      if (!kept.has(attribute.name.toLowerCase())) el.removeAttribute(attribute.name);
    }
  }

  // Buttons survive only inside the bar, the top-level element of class vm-rw-bar.
  function cleanTree(parent, inBar, top) {
    for (const node of Array.from(parent.childNodes)) {
      if (node.nodeType === 3) continue;
      if (node.nodeType !== 1 || !allowedElement(node, inBar)) {
        node.remove();
        continue;
      }
      cleanAttributes(node);
      const bar = top && node.localName === 'div' && node.classList.contains('vm-rw-bar');
      cleanTree(node, inBar || bar, false);
    }
  }

  // Parsed into an inert document: nothing in it runs or loads while it is cleaned.
  function sanitize(html) {
    const body = new DOMParser().parseFromString(String(html ?? ''), 'text/html').body;
    cleanTree(body, false, true);
    return body;
  }

  function framework() {
    return globalThis.__QUARNEL__ || null;
  }

  let hostFullscreen = false;

  function hostElement() {
    return document.getElementById('vmRoadmapWindow');
  }

  function repaintFullscreen() {
    const button = hostElement()?.querySelector('[data-vm-rw="fullscreen"]');
    if (!button) return;
    const on = hostFullscreen || !!document.fullscreenElement;
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    const label = button.querySelector('span');
    if (label) label.textContent = button.getAttribute(on ? 'data-on' : 'data-off') || '';
  }

  function show(html) {
    const target = hostElement();
    if (!target) return;
    const body = sanitize(html);
    target.replaceChildren(...Array.from(body.childNodes).map((node) => document.adoptNode(node)));
    const lang = target.querySelector('.vm-rw-bar')?.getAttribute('lang');
    if (lang) document.documentElement.lang = lang;
    const title = target.querySelector('.vm-roadmap-title')?.textContent.trim();
    if (title) document.title = `Quarnel · ${title}`;
    repaintFullscreen();
  }

  function load() {
    const host = framework();
    if (!host || !host.core) return Promise.resolve();
    return host.core.invoke('native_roadmap_content').then(show, (error) => {
      const target = hostElement();
      if (target) target.textContent = error && error.message ? error.message : String(error);
    });
  }

  function fullscreen(on) {
    const host = framework();
    if (host && host.window && typeof host.window.setFullscreen === 'function') {
      const wish = on === undefined ? !hostFullscreen : on === true;
      return host.window.setFullscreen(wish).then(() => {
        hostFullscreen = wish;
        repaintFullscreen();
      }, () => {});
    }
    const wish = on === undefined ? !document.fullscreenElement : on === true;
    const request = wish ? document.documentElement.requestFullscreen?.() : document.exitFullscreen?.();
    return Promise.resolve(request).catch(() => {});
  }

  function closeWindow() {
    const host = framework();
    const fallback = () => window.close();
    if (host && host.window && typeof host.window.close === 'function') host.window.close().catch(fallback);
    else fallback();
  }

  function onClick(event) {
    const button = event.target.closest ? event.target.closest('[data-vm-rw]') : null;
    if (!button) return;
    const action = button.getAttribute('data-vm-rw');
    if (action === 'print') window.print();
    else if (action === 'fullscreen') fullscreen();
    else if (action === 'close') closeWindow();
  }

  function onKey(event) {
    if (event.key === 'F11') {
      event.preventDefault();
      fullscreen();
    } else if (event.key === 'Escape' && hostFullscreen) {
      event.preventDefault();
      fullscreen(false);
    } else if ((event.ctrlKey || event.metaKey) && String(event.key).toLowerCase() === 'p') {
      event.preventDefault();
      window.print();
    }
  }

  function start() {
    hostElement()?.addEventListener('click', onClick);
    document.addEventListener('keydown', onKey);
    document.addEventListener('fullscreenchange', repaintFullscreen);
    const host = framework();
    if (host && host.event && typeof host.event.listen === 'function') {
      host.event.listen('vexmora-roadmap-updated', () => load()).catch(() => {});
    }
    load();
  }

  globalThis.VexMoraRoadmapWindowPage = Object.freeze({ show, load, fullscreen, sanitize });
  if (typeof document !== 'undefined' && document.getElementById('vmRoadmapWindow')) start();
})();
