// One confirmation in front of every destructive button of the main window,
// paint-first long actions, and one tooltip and accessible label per control.
(function () {
  'use strict';
  if (window.VexMoraSafety) return;

  const VERBS = [
    'supprimer', 'retirer', 'effacer', 'vider', 'réinitialiser', 'nettoyer', 'oublier',
    'delete', 'remove', 'clear', 'reset', 'clean', 'forget',
    'eliminar', 'borrar', 'vaciar', 'reiniciar', 'limpiar', 'olvidar', 'quitar',
    'elimina', 'rimuovi', 'cancella', 'svuota', 'reimposta', 'pulisci', 'dimentica',
    '删除', '移除', '清空', '重置', '清理', '忘记',
  ];
  const REPLACING = new Set(['applyLegacy', 'v34ApplyImport', 'v3RestoreCheckpoint']);
  const NEVER = new Set([
    'resetLibraryFilters', 'autoCleanDupesBtn', 'bulkDeleteVisibleBtn', 'applyCleanup', 'selectAllCleanup',
    'selectRecommendedCleanup', 'selectNoneCleanup', 'cancelCleanup', 'clearTrackSelection', 'deleteSelectedTracks',
    'analysisCancel', 'activityClose', 'manualClearSearch', 'vmLiveOpacityReset',
  ]);
  const LONG_ACTIONS = new Set(['analysisStart', 'buildVariants', 'buildSetBtn', 'autoCleanDupesBtn', 'playerFolder', 'xmlInput', 'saveSetCopy', 'saveSetBtn']);
  const SET_SAVES = new Set(['saveSetCopy', 'saveSetBtn']);
  const DESTRUCTIVE_DATA = /del(?:ete|set|source|crate|link|wish)(?:-|$)|(?:remove|forget|clear)(?:-|$)/;
  const STRONG_FROM = 500;

  const i18n = () => window.VexMoraI18n;
  const bridge = () => window.VexMoraBridge;
  const state = () => (bridge() && bridge().state) || {};

  function t(key, params) {
    const rt = i18n();
    return rt && typeof rt.t === 'function' ? rt.t(key, params) : key;
  }

  function keyText(el, key, params) {
    const rt = i18n();
    if (rt && typeof rt.keyText === 'function') rt.keyText(el, key, params);
    else el.textContent = t(key, params);
  }

  function rawText(el, value) {
    const rt = i18n();
    const v = value == null ? '' : String(value);
    if (rt && typeof rt.text === 'function' && typeof rt.raw === 'function') rt.text(el, rt.raw(v));
    else el.textContent = v;
  }

  // ---- Which clicks are destructive ----

  function hasDestructiveVerb(text) {
    const lower = String(text || '').toLocaleLowerCase();
    return VERBS.some((v) => lower.includes(v));
  }

  function sourceText(el) {
    const rt = i18n();
    const text = rt && typeof rt.original === 'function' ? rt.original(el) : el.textContent;
    return String(text || '');
  }

  function isDestructive(el) {
    const id = el.id || '';
    if (REPLACING.has(id)) return true;
    if (/filter|selection|search|opacity/i.test(id) && !/track|set|wish|source/i.test(id)) return false;
    if (hasDestructiveVerb(sourceText(el)) || hasDestructiveVerb(el.getAttribute('aria-label'))) return true;
    return [...el.attributes].some((a) => a.name.startsWith('data-') && DESTRUCTIVE_DATA.test(a.name));
  }

  function controlOf(target) {
    return target && target.closest ? target.closest('button, [role="button"], input[type="button"]') : null;
  }

  function passes(el) {
    return el.disabled || el.getAttribute('aria-disabled') === 'true' || el.hasAttribute('data-vm-safe-managed') || NEVER.has(el.id);
  }

  // ---- Options built for a button ----

  function liveCount(id) {
    const live = window.VexMoraLive && window.VexMoraLive.state ? window.VexMoraLive.state : null;
    const sources = [live, lastLiveUpdate].filter(Boolean);
    if (id === 'vmLiveNextClear') return live && Array.isArray(live.next) ? live.next.length : 0;
    let n = 0;
    for (const s of sources) {
      n = Math.max(n, Number(s.playedCount) || 0, Array.isArray(s.played) ? s.played.length : 0, Array.isArray(s.history) ? s.history.length : 0);
    }
    return n;
  }

  function countFor(el) {
    const id = el.id || '';
    const s = state();
    if (id === 'vmLiveNextClear') return liveCount(id);
    if (id === 'wishlistRemoveRejected') return ((s.suite && s.suite.wishlist) || []).filter((w) => w && w.wanted === false).length;
    if (/applyDelete|confirmLibraryDelete|deleteSelected/.test(id)) {
      const pending = s.libraryDeletePending && s.libraryDeletePending.ids;
      if (pending && pending.length) return pending.length;
      if (s.librarySelection && s.librarySelection.size) return s.librarySelection.size;
      return 1;
    }
    if (/clearPlayed|clearHistory|historyClear|vmLiveClearHistory|resetPlayedHistory/.test(id)) return liveCount(id);
    return 1;
  }

  function nameFor(el) {
    const s = state();
    const setId = el.getAttribute('data-delset') || el.getAttribute('data-vm-delete-set');
    if (setId) return ((s.saved || []).find((x) => x.id === setId) || {}).name || '';
    if (el.id === 'deleteProfile') {
      const sel = document.getElementById('profileSelect');
      return sel && sel.selectedIndex >= 0 ? sel.options[sel.selectedIndex].text : '';
    }
    const crate = el.getAttribute('data-crate-delete');
    if (crate) return (((s.suite && s.suite.crates) || []).find((c) => c.id === crate) || {}).name || '';
    const wish = el.getAttribute('data-remove-wish');
    if (wish) {
      const list = (s.suite && s.suite.wishlist) || [];
      const w = list.find((x) => x && x.id === wish) || list[Number(wish)];
      return w ? `${w.artist || ''} — ${w.name || ''}` : '';
    }
    return '';
  }

  function optionsFor(el) {
    const id = el.id || '';
    const action = String(el.getAttribute('aria-label') || el.textContent || '').trim().slice(0, 100);
    if (REPLACING.has(id)) {
      const s = state();
      const n = (s.tracks || []).length + (s.saved || []).length;
      return { titleKey: 'wx.confirm.action', params: { action, n }, bodyKey: 'wx.confirm.replaceBody', confirmKey: 'wx.confirm.replace', strong: true };
    }
    const n = countFor(el);
    const confirmKey = /history/i.test(id) ? 'live.history.clear' : n > 1 ? 'wx.confirm.removeMany' : 'wx.confirm.remove';
    return {
      titleKey: 'wx.confirm.action', params: { action, n }, bodyKey: 'wx.confirm.count', name: nameFor(el), confirmKey,
      strong: n >= STRONG_FROM || /clearAll|resetAll|fullReset/.test(id),
    };
  }

  // ---- The dialog ----

  let openDialog = null;

  function ask(options) {
    if (openDialog) return Promise.resolve(false);
    const o = options || {};
    const previous = document.activeElement;
    const dlg = document.createElement('dialog');
    dlg.id = 'vm14616Confirm';
    dlg.className = 'vm14616-dialog' + (o.scope === 'duplicates' ? ' vmDupeConfirm' : '');
    dlg.setAttribute('role', 'alertdialog');
    dlg.setAttribute('aria-modal', 'true');
    const title = document.createElement('h2');
    title.id = 'vm14616ConfirmTitle';
    if (o.titleKey) keyText(title, o.titleKey, o.params);
    else if (o.title) rawText(title, o.title);
    else keyText(title, 'wx.confirm.title');
    const body = document.createElement('p');
    body.id = 'vm14616ConfirmBody';
    if (o.bodyKey) keyText(body, o.bodyKey, o.params);
    else if (o.body) rawText(body, o.body);
    else keyText(body, 'wx.confirm.body');
    dlg.setAttribute('aria-labelledby', title.id);
    dlg.setAttribute('aria-describedby', body.id);
    dlg.append(title, body);
    if (o.name) {
      const name = document.createElement('b');
      name.className = 'vm14616-name';
      rawText(name, o.name);
      dlg.append(name);
    }
    if (o.extra instanceof Element) dlg.append(o.extra);
    const actions = document.createElement('div');
    actions.className = 'vm14616-actions';
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.className = 'btn';
    cancel.setAttribute('data-vm-safe-managed', '');
    keyText(cancel, 'product.sets.cancel');
    const exec = document.createElement('button');
    exec.type = 'button';
    exec.id = 'vm14616ConfirmExecute';
    exec.className = 'btn danger';
    exec.setAttribute('data-vm-safe-managed', '');
    keyText(exec, o.confirmKey || 'action.delete', o.params);
    if (o.strong) {
      const label = document.createElement('label');
      label.className = 'vm14616-strong';
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.id = 'vm14616ConfirmStrong';
      const span = document.createElement('span');
      keyText(span, 'wx.confirm.strong');
      label.append(box, span);
      dlg.append(label);
      exec.disabled = true;
      box.addEventListener('change', () => { exec.disabled = !box.checked; });
    }
    const reassure = document.createElement('p');
    reassure.className = 'vm14616-originals';
    keyText(reassure, 'wx.confirm.originals');
    actions.append(cancel, exec);
    dlg.append(reassure, actions);

    return new Promise((resolve) => {
      let settled = false;
      const done = (answer) => {
        if (settled) return;
        settled = true;
        openDialog = null;
        if (dlg.open) dlg.close();
        dlg.remove();
        if (previous && typeof previous.focus === 'function' && previous.isConnected) previous.focus();
        resolve(answer);
      };
      cancel.addEventListener('click', () => done(false));
      exec.addEventListener('click', () => { if (!exec.disabled) done(true); });
      dlg.addEventListener('cancel', (e) => { e.preventDefault(); done(false); });
      dlg.addEventListener('click', (e) => { if (e.target === dlg) done(false); });
      dlg.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        if (document.activeElement === cancel) done(false);
      });
      openDialog = dlg;
      document.body.append(dlg);
      dlg.showModal();
      cancel.focus();
    });
  }

  async function run(options, fn) {
    if (!(await ask(options))) return false;
    return withScope(() => fn());
  }

  // ---- Confirmed scopes and the window.confirm replacement ----
  // A confirmation answers exactly one later question of the action it was
  // given for; it never carries over to another action.

  const scopes = [];

  function withScope(fn) {
    const scope = { credit: 1 };
    scopes.push(scope);
    const close = () => {
      const i = scopes.indexOf(scope);
      if (i >= 0) scopes.splice(i, 1);
    };
    let result;
    try {
      result = fn();
    } catch (err) {
      close();
      throw err;
    }
    if (result && typeof result.then === 'function') return Promise.resolve(result).finally(close);
    close();
    return result;
  }

  function takeCredit() {
    for (let i = scopes.length - 1; i >= 0; i--) {
      if (scopes[i].credit > 0) {
        scopes[i].credit--;
        return true;
      }
    }
    return false;
  }

  const nativeConfirm = window.confirm;
  window.confirm = function (message) {
    if (takeCredit()) return true;
    return nativeConfirm.call(window, message);
  };

  const wrapped = new WeakSet();
  function wrapHandler(el) {
    if (wrapped.has(el)) return;
    wrapped.add(el);
    const own = el.onclick;
    if (typeof own !== 'function') return;
    el.onclick = function (event) {
      if (!approved.has(el)) return own.call(this, event);
      return withScope(() => own.call(this, event));
    };
  }

  // ---- Intercepting clicks ----

  const approved = new Map(); // element → passes left before the approval is dropped
  const painted = new WeakSet();

  function onClick(e) {
    const el = controlOf(e.target);
    if (!el) return;
    if (LONG_ACTIONS.has(el.id) && !el.disabled) {
      if (painted.has(el)) {
        painted.delete(el);
        return;
      }
      if (!approved.has(el) && isDestructive(el) && !passes(el)) {
        hold(e, el);
        return;
      }
      e.preventDefault();
      e.stopImmediatePropagation();
      if (SET_SAVES.has(el.id)) armedSetSave = true;
      paint(el.id === 'analysisStart' ? 'analysis.title' : 'wx.progress.title').then(() => {
        if (!el.isConnected) return;
        painted.add(el);
        reclick(el);
      });
      return;
    }
    if (passes(el)) return;
    if (approved.has(el)) return;
    if (!isDestructive(el)) return;
    hold(e, el);
  }

  function hold(e, el) {
    e.preventDefault();
    e.stopImmediatePropagation();
    wrapHandler(el);
    ask(optionsFor(el)).then((yes) => {
      if (!yes || !el.isConnected) return;
      approved.set(el, LONG_ACTIONS.has(el.id) ? 2 : 1);
      reclick(el);
    });
  }

  function reclick(el) {
    withScope(() => el.click());
    const left = (approved.get(el) || 0) - 1;
    if (left > 0 && !painted.has(el)) approved.set(el, left);
    else approved.delete(el);
  }

  // ---- Paint-first ----

  const measurements = [];
  window.VexMoraUXMeasurements = measurements;
  window.VexMoraUXPendingXMLNames = window.VexMoraUXPendingXMLNames || null;
  let armedSetSave = false;

  function frame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }

  async function paint(key, detail) {
    const row = { action: key, shownAt: performance.now(), paintedAt: 0, workAt: 0 };
    if (key === 'analysis.title') {
      const fb = window.VexMoraFeedback;
      if (fb && typeof fb.begin === 'function') fb.begin('audio', t('analysis.title'), detail || t('wx.progress.body'), { state: 'preparing' });
    } else {
      const b = bridge();
      if (b && typeof b.showActivity === 'function') b.showActivity(t(key), detail || t('wx.progress.body'), 2);
    }
    await frame();
    await frame();
    row.paintedAt = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 0));
    row.workAt = performance.now();
    measurements.push(row);
    return row;
  }

  const heldChanges = new WeakSet();
  function onChange(e) {
    const input = e.target;
    if (!input || input.tagName !== 'INPUT' || input.type !== 'file') return;
    if (input.id === 'xmlInput') window.VexMoraUXPendingXMLNames = [...(input.files || [])].map((f) => f.name);
    if (!LONG_ACTIONS.has(input.id) || !input.files || !input.files.length) return;
    if (heldChanges.has(input)) {
      heldChanges.delete(input);
      return;
    }
    e.stopImmediatePropagation();
    paint('wx.progress.title').then(() => {
      heldChanges.add(input);
      input.dispatchEvent(new Event('change', { bubbles: true }));
    });
  }

  function onSetSaveFinished(e) {
    if (!armedSetSave) return;
    armedSetSave = false;
    const b = bridge();
    if (!b) return;
    if (e.detail && e.detail.ok === true) b.finishActivity(t('wx.success'), 'good', 800);
    else b.failActivity(t('product.sets.storageFailure'));
  }

  // ---- Tooltips and labels ----

  const CONTROLS = 'button, [role="button"], summary, a.btn, [data-go]';
  const CROSSES = new Set(['×', '✕', '✖']);
  let tip = null;
  let tipTimer = null;

  function norm(text) {
    return String(text || '').replace(/\s+/g, ' ').trim();
  }

  function readableText(el) {
    const parts = [];
    for (const node of el.childNodes) {
      if (node.nodeType === 3) parts.push(norm(node.textContent));
      else if (node.nodeType === 1 && !node.hidden && node.getAttribute('aria-hidden') !== 'true' && !node.matches('svg, i, .icon')) parts.push(readableText(node));
    }
    return parts.filter(Boolean).join(' · ');
  }

  // Keyed labels and tips follow later language changes through the text runtime.
  function keyLabel(el, key, params) {
    const rt = i18n();
    for (const name of ['aria-label', 'data-vm-single-tip']) {
      if (rt && typeof rt.keyAttr === 'function') rt.keyAttr(el, name, key, params);
      else el.setAttribute(name, t(key, params));
    }
  }

  function labelControl(el) {
    if (el.hasAttribute('title')) {
      const title = el.getAttribute('title');
      el.removeAttribute('title');
      if (title) {
        el.setAttribute('data-vm-single-tip', title);
        if (!el.hasAttribute('aria-label')) el.setAttribute('aria-label', title);
      }
    }
    for (const inner of el.querySelectorAll('[title]')) {
      if (!el.hasAttribute('data-vm-single-tip')) el.setAttribute('data-vm-single-tip', inner.getAttribute('title'));
      inner.removeAttribute('title');
    }
    if (el.id === 'vmLiveFullscreen' || (el.hasAttribute('data-vm-safe-managed') && el.hasAttribute('aria-label'))) return;
    const own = norm(el.textContent);
    const aria = el.getAttribute('aria-label');
    if (aria && hasDestructiveVerb(aria) && CROSSES.has(own)) {
      el.setAttribute('data-vm-single-tip', aria);
      return;
    }
    let text = own;
    if (!text) {
      const keyed = el.querySelector('[data-i18n]');
      text = keyed ? norm(keyed.textContent) : readableText(el);
    }
    if (!text && el.getAttribute('aria-labelledby')) {
      const ref = document.getElementById(el.getAttribute('aria-labelledby'));
      text = ref ? norm(ref.textContent) : '';
    }
    text = text.slice(0, 90);
    if (!/[\p{L}\p{N}]/u.test(text)) {
      const remembered = el.getAttribute('data-vm-single-tip');
      if (remembered) text = remembered;
      else if (text === '▶' || text === '⏸') return keyLabel(el, 'wx.play');
      else if (text === '⋯' || text === '…') return keyLabel(el, 'ux.library.actions');
      else return keyLabel(el, 'action.close');
    }
    // A label taken from the control's own text is taken again at every relabel,
    // so it follows the text into another language.
    const fromText = el.hasAttribute('data-vm-label-from-text');
    if (!fromText && (el.hasAttribute('aria-label') || el.hasAttribute('data-vm-single-tip'))) {
      if (!el.hasAttribute('aria-label')) el.setAttribute('aria-label', text);
      if (!el.hasAttribute('data-vm-single-tip')) el.setAttribute('data-vm-single-tip', text);
      return;
    }
    el.setAttribute('aria-label', text);
    el.setAttribute('data-vm-single-tip', text);
    el.setAttribute('data-vm-label-from-text', '');
  }

  function labels(root) {
    const base = root || document.body;
    if (!base) return;
    if (base.matches && base.matches(CONTROLS)) labelControl(base);
    if (base.querySelectorAll) base.querySelectorAll(CONTROLS).forEach(labelControl);
  }

  function hideTip() {
    clearTimeout(tipTimer);
    tipTimer = null;
    if (tip) tip.hidden = true;
  }

  function showTipFor(el) {
    const text = el.getAttribute('data-vm-single-tip');
    if (!text) return;
    tip.textContent = text;
    tip.hidden = false;
    const r = el.getBoundingClientRect();
    const w = tip.offsetWidth;
    const h = tip.offsetHeight;
    const place = el.closest('[data-vm-tip-placement="beside"]') ? besideOf : belowOf;
    const { left, top } = place(r, w, h);
    tip.style.left = Math.max(8, Math.min(left, window.innerWidth - w - 8)) + 'px';
    tip.style.top = Math.max(8, Math.min(top, window.innerHeight - h - 8)) + 'px';
  }

  const belowOf = (r) => ({ left: r.left, top: r.bottom + 8 });

  // In a column of entries a tip below would cover the next entry: it goes to the side, left when the right is full.
  function besideOf(r, w, h) {
    const right = r.right + 8;
    const left = right + w <= window.innerWidth - 8 ? right : r.left - 8 - w;
    return { left, top: r.top + (r.height - h) / 2 };
  }

  function onTipEnter(e) {
    const el = e.target && e.target.closest ? e.target.closest(CONTROLS) : null;
    if (!el || el.classList.contains('paramHelp') || el.disabled || el.closest('[hidden], [inert], [aria-hidden="true"]')) return;
    clearTimeout(tipTimer);
    tipTimer = setTimeout(() => showTipFor(el), 500);
  }

  function button(key, fn, cls, params) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = cls || 'btn';
    b.setAttribute('data-vm-safe-managed', '');
    keyText(b, key, params);
    keyLabel(b, key, params);
    if (typeof fn === 'function') b.addEventListener('click', fn);
    return b;
  }

  let lastLiveUpdate = null;

  function install() {
    // Made once: inserting it at the first hover would move the pointer's target.
    tip = document.createElement('div');
    tip.className = 'vm14616-tooltip';
    tip.setAttribute('role', 'tooltip');
    tip.hidden = true;
    document.body.append(tip);
    document.addEventListener('click', onClick, true);
    document.addEventListener('change', onChange, true);
    window.addEventListener('vexmora:set-save-finished', onSetSaveFinished);
    document.addEventListener('mouseover', onTipEnter);
    document.addEventListener('focusin', onTipEnter);
    document.addEventListener('mouseout', hideTip);
    document.addEventListener('focusout', hideTip);
    document.addEventListener('pointerdown', hideTip, true);
    window.addEventListener('scroll', hideTip, true);
    // A tip on screen keeps the text it was shown with: a language change takes it away.
    window.addEventListener('vexmora:language-changed', hideTip);
    const relabel = () => setTimeout(() => labels(document.body), 0);
    for (const name of ['vexmora:language-changed', 'vexmora:navigation', 'vexmora:library-updated']) window.addEventListener(name, relabel);
    const host = window.__QUARNEL__;
    if (host && host.event && typeof host.event.listen === 'function') {
      host.event.listen('vexmora-live-update', (e) => { lastLiveUpdate = e && e.payload !== undefined ? e.payload : e; });
    }
    labels(document.body);
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'attributes') {
          const el = r.target.closest && r.target.closest(CONTROLS);
          if (el && r.target.hasAttribute('title')) labelControl(el);
        } else {
          r.addedNodes.forEach((n) => { if (n.nodeType === 1) labels(n); });
        }
      }
    }).observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['title'] });
  }

  window.VexMoraSafety = { ask, run, paint, button, labels, isOpen: () => !!openDialog, isDestructive, optionsFor };

  if (document.body && i18n()) install();
  else if (i18n()) document.addEventListener('DOMContentLoaded', install, { once: true });
})();
