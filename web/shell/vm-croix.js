// A round "×" in the top right corner of every open dialog and dialog-like
// panel of the main window, closing it as its own exit would.
(function () {
  'use strict';

  const CROSS_TEXTS = ['×', '✕', '✖'];
  const EXIT_WORDS = ['close', 'fermer', 'later', 'cancel', 'dismiss'];
  // A word followed by one of these still names the exit ("close-btn");
  // followed by anything else it names another action ("close-session").
  const GENERIC_SUFFIXES = ['btn', 'button', 'icon', 'x'];
  const EXIT_MARKERS = ['vm-welcome-ghost', 'data-sheet-close'];
  const EXIT_LABELS = [
    'fermer', 'close', 'plus tard', 'later', 'annuler', 'cancel', 'cerrar', 'más tarde', 'cancelar',
    'schließen', 'später', 'abbrechen', 'chiudi', 'più tardi', 'annulla', '关闭', '稍后', '取消',
  ];

  const collapsed = (value) => String(value || '').replace(/\s+/g, ' ').trim();
  const buttonsOf = (win) => Array.from(win.querySelectorAll('button'));

  function isCross(button) {
    return button.classList.contains('vm-x') || CROSS_TEXTS.includes(collapsed(button.textContent));
  }

  function hasCross(win) {
    return !!win && buttonsOf(win).some(isCross);
  }

  function signature(button) {
    let text = `${button.className} ${button.id} ${button.getAttribute('aria-label') || ''}`;
    if (button.hasAttribute('data-sheet-close')) text += ' data-sheet-close';
    return text.toLowerCase();
  }

  function tokenNamesExit(token) {
    const parts = token.split(/[_-]/);
    return parts.some((part, i) => EXIT_WORDS.includes(part)
      && (i === parts.length - 1 || (i === parts.length - 2 && GENERIC_SUFFIXES.includes(parts[i + 1]))));
  }

  function signatureMatches(text) {
    if (EXIT_MARKERS.some((marker) => text.includes(marker))) return true;
    return text.split(/\s+/).some(tokenNamesExit);
  }

  function exitButton(win) {
    if (!win) return null;
    return buttonsOf(win).find((button) => !isCross(button)
      && (signatureMatches(signature(button)) || EXIT_LABELS.includes(collapsed(button.textContent).toLowerCase()))) || null;
  }

  const isDialogElement = (win) => !!win && win.localName === 'dialog';

  // As a user would: a dialog keeps its own refusal of "cancel" (as with Escape).
  function closeWindow(win) {
    if (!win) return false;
    if (isDialogElement(win)) {
      const view = win.ownerDocument.defaultView;
      if (!win.dispatchEvent(new view.Event('cancel', { cancelable: true }))) return false;
      if (win.open) win.close();
      return true;
    }
    const exit = exitButton(win);
    if (exit) exit.click();
    else win.hidden = true;
    return true;
  }

  function wants(win) {
    if (!win || !win.getAttribute) return false;
    if (isDialogElement(win)) return win.open === true;
    if (win.getAttribute('role') !== 'dialog' || win.hidden) return false;
    return !(win.parentElement && win.parentElement.closest('dialog'));
  }

  function isCardClass(name) {
    return name === 'card' || name.endsWith('-card');
  }

  // A full-screen backdrop holding one card takes the cross on that card.
  function host(win) {
    if (isDialogElement(win)) return win;
    const children = Array.from(win.children).filter((child) => !child.classList.contains('vm-x'));
    if (children.length === 1 && Array.from(children[0].classList).some(isCardClass)) return children[0];
    return win;
  }

  const browser = typeof document === 'undefined' ? undefined : (function () {
    let scheduled = false;
    let observer = null;

    function closeLabel() {
      const i18n = window.VexMoraI18n;
      try {
        const shown = i18n && typeof i18n.t === 'function' ? i18n.t('action.close') : '';
        return shown && shown !== 'action.close' ? shown : 'Fermer';
      } catch (error) {
        return 'Fermer';
      }
    }

    function decorate(win) {
      if (!wants(win) || hasCross(win)) return;
      const cross = document.createElement('button');
      cross.type = 'button';
      cross.className = 'vm-x';
      cross.textContent = '×';
      const label = closeLabel();
      cross.setAttribute('aria-label', label);
      cross.title = label;
      cross.addEventListener('click', (event) => {
        event.preventDefault();
        event.stopPropagation();
        closeWindow(win);
      });
      const target = host(win);
      if (window.getComputedStyle(target).position === 'static') target.style.position = 'relative';
      target.classList.add('vm-x-host');
      target.appendChild(cross);
    }

    function scan() {
      scheduled = false;
      document.querySelectorAll('dialog[open], [role="dialog"]').forEach(decorate);
    }

    const SELECTOR = 'dialog, [role="dialog"]';
    const bringsWindow = (node) => node.nodeType === 1 && (node.matches(SELECTOR) || !!node.querySelector(SELECTOR));

    // Long lists add thousands of rows: only changes that can bring or show a
    // window cost a pass over the page.
    function schedule(records) {
      if (scheduled) return;
      const relevant = records.some((record) => record.type === 'attributes'
        || Array.prototype.some.call(record.addedNodes, bringsWindow));
      if (!relevant) return;
      scheduled = true;
      window.requestAnimationFrame(scan);
    }

    function install() {
      if (observer) return;
      observer = new MutationObserver(schedule);
      observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['open', 'hidden', 'role'] });
      scan();
    }

    return { install, scan };
  })();

  window.VexMoraCroix = { hasCross, exitButton, closeWindow, wants, host, browser };
  if (browser) {
    if (document.body) browser.install();
    else document.addEventListener('DOMContentLoaded', () => browser.install(), { once: true });
  }
})();
