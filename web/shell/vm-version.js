// The one source of the displayed version: read once from the host, then
// painted into the title and every version mark of the window.
(function (root) {
  'use strict';

  let version = '';

  function hostApp() {
    const app = root.__QUARNEL__ && root.__QUARNEL__.app;
    return app && typeof app.getVersion === 'function' ? app : null;
  }

  function show(el, text) {
    el.removeAttribute('data-i18n');
    el.textContent = text;
  }

  function paint() {
    if (typeof document === 'undefined') return;
    const doc = document.documentElement;
    if (doc && !doc.hasAttribute('data-vm-window-title')) document.title = version ? 'Quarnel · ' + version : 'Quarnel';
    for (const id of ['vm37HeaderVersion', 'vm41VersionBadge']) {
      const el = document.getElementById(id);
      if (el) show(el, version);
    }
    const marks = [
      ['.vm17-version', version ? 'QUARNEL · ' + version : 'QUARNEL'],
      ['.vm-live-version', version ? 'QUARNEL / LIVE · ' + version : 'QUARNEL / LIVE'],
      ['.vm-live-edition', version ? 'V' + version : ''],
    ];
    for (const [selector, text] of marks) for (const el of document.querySelectorAll(selector)) show(el, text);
  }

  async function read() {
    const app = hostApp();
    if (!app) return '';
    try {
      return String((await app.getVersion()) ?? '');
    } catch (error) {
      return '';
    }
  }

  const ready = read().then((value) => {
    version = value;
    const announce = () => {
      paint();
      try {
        root.dispatchEvent(new CustomEvent('vexmora:app-version', { detail: { version } }));
      } catch (error) { /* nobody listens outside a page */ }
    };
    if (typeof document !== 'undefined' && document.readyState === 'loading') document.addEventListener('DOMContentLoaded', announce);
    else announce();
    return version;
  });

  root.VexMoraVersion = Object.freeze({ value: () => version, paint, ready });
})(window);
