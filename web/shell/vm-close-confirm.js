// Asks before the main window closes. The host holds the window open and sends
// "vexmora-close-requested"; the page asks the user, and a confirmed close
// first waits for the library's save so that the last edit is kept.
(function () {
  'use strict';

  const EVENT = 'vexmora-close-requested';
  const COMMANDS = { shown: 'native_close_prompt_shown', cancel: 'native_close_cancelled', confirm: 'native_confirm_close' };
  const TEXTS = {
    title: ['look.close.title', 'Fermer Quarnel ?'],
    text: ['look.close.text', 'Quarnel va se fermer, ainsi que ses autres fenêtres (feuille de route, Companion).'],
    cancel: ['action.cancel', 'Annuler'],
    confirm: ['look.close.confirm', 'Fermer Quarnel'],
    unsaved: ['ui.1d2f5634b3a1', 'La base est utilisable dans cette session mais sa conservation n’est pas confirmée. Exporte une sauvegarde JSON avant de fermer.'],
  };
  const MISSING = 'Text unavailable';

  const state = { closing: false, unsavedSeen: false };

  // True once the host answered; failures are only reported as false.
  function invoke(command) {
    const host = globalThis.__QUARNEL__;
    if (!host || !host.core || typeof host.core.invoke !== 'function') return Promise.resolve(false);
    return Promise.resolve(host.core.invoke(command)).then(() => true, () => false);
  }

  // Saves what the library holds now; true when the save was confirmed.
  async function saveBeforeClose() {
    const bridge = globalThis.VexMoraBridge;
    if (!bridge || typeof bridge.save !== 'function') return true;
    try {
      return (await bridge.save()) !== false;
    } catch (error) {
      return false;
    }
  }

  const browser = typeof document === 'undefined' ? undefined : (function () {
    let veil = null;
    let returnFocus = null;

    function writeText(el, name) {
      const [key, french] = TEXTS[name];
      const runtime = globalThis.VexMoraI18n;
      if (runtime && typeof runtime.resolve === 'function' && runtime.resolve(key) !== MISSING) runtime.keyText(el, key);
      else el.textContent = french;
    }

    function element(tag, className, name) {
      const el = document.createElement(tag);
      if (className) el.className = className;
      if (name) writeText(el, name);
      return el;
    }

    function button(className, name, onClick) {
      const el = element('button', className, name);
      el.type = 'button';
      el.setAttribute('data-vm-safe-managed', '');
      el.addEventListener('click', onClick);
      return el;
    }

    function buttons() {
      return veil ? Array.from(veil.querySelectorAll('button')) : [];
    }

    function confirmButton() {
      return veil ? veil.querySelector('.vmCloseConfirmGo') : null;
    }

    function hide() {
      if (!veil) return;
      veil.remove();
      veil = null;
      state.unsavedSeen = false;
      invoke(COMMANDS.cancel);
      if (returnFocus && typeof returnFocus.focus === 'function') returnFocus.focus();
      returnFocus = null;
    }

    async function confirm() {
      const go = confirmButton();
      if (!go || go.disabled) return;
      go.disabled = true;
      // A second confirmation after an unconfirmed save closes all the same.
      if (!state.unsavedSeen && !(await saveBeforeClose())) {
        state.unsavedSeen = true;
        const warning = veil && veil.querySelector('.vmCloseConfirmWarning');
        if (warning) {
          writeText(warning, 'unsaved');
          warning.hidden = false;
        }
        go.disabled = false;
        go.focus();
        return;
      }
      state.closing = true;
      // A refused close leaves the dialog open for another try.
      if (!(await invoke(COMMANDS.confirm)) && veil) {
        state.closing = false;
        go.disabled = false;
      }
    }

    function onKey(event) {
      if (event.key === 'Escape') {
        event.preventDefault();
        hide();
        return;
      }
      if (event.key !== 'Tab') return;
      const list = buttons();
      const at = list.indexOf(document.activeElement);
      const next = event.shiftKey ? (at <= 0 ? list.length - 1 : at - 1) : (at + 1) % list.length;
      event.preventDefault();
      list[next].focus();
    }

    function show() {
      if (veil) {
        confirmButton()?.focus();
        return;
      }
      returnFocus = document.activeElement;
      veil = element('div', 'vmCloseConfirm');
      veil.id = 'vmCloseConfirm';
      const card = element('div', 'vmCloseConfirmCard');
      card.setAttribute('role', 'alertdialog');
      card.setAttribute('aria-modal', 'true');
      card.setAttribute('aria-labelledby', 'vmCloseConfirmTitle');
      card.setAttribute('aria-describedby', 'vmCloseConfirmText');
      const cross = button('vmCloseConfirmCross', null, hide);
      cross.textContent = '×';
      cross.setAttribute('aria-label', TEXTS.cancel[1]);
      const runtime = globalThis.VexMoraI18n;
      if (runtime && typeof runtime.attr === 'function' && runtime.resolve(TEXTS.cancel[0]) !== MISSING) runtime.attr(cross, 'aria-label', runtime.ref(TEXTS.cancel[0]));
      const title = element('h2', '', 'title');
      title.id = 'vmCloseConfirmTitle';
      const text = element('p', '', 'text');
      text.id = 'vmCloseConfirmText';
      const warning = element('p', 'vmCloseConfirmWarning');
      warning.setAttribute('role', 'alert');
      warning.hidden = true;
      const actions = element('div', 'vmCloseConfirmActions');
      actions.append(button('btn', 'cancel', hide), button('btn primary vmCloseConfirmGo', 'confirm', confirm));
      card.append(cross, title, text, warning, actions);
      veil.appendChild(card);
      veil.addEventListener('click', (event) => { if (event.target === veil) hide(); });
      veil.addEventListener('keydown', onKey);
      document.body.appendChild(veil);
      confirmButton().focus();
    }

    function install() {
      const host = globalThis.__QUARNEL__;
      if (!globalThis.VEXMORA_DESKTOP || !host || !host.event || typeof host.event.listen !== 'function') return false;
      host.event.listen(EVENT, () => {
        invoke(COMMANDS.shown);
        show();
      });
      return true;
    }

    return { install, show, hide };
  })();

  globalThis.VexMoraCloseConfirm = {
    EVENT,
    COMMANDS,
    browser,
    get closing() { return state.closing; },
    saveBeforeClose,
  };
  if (browser) browser.install();
})();
