/* The "⋯" menu of a set floats above every layer near the bottom of the
   window, so a scrolling panel or a card never clips it. One is open at a time;
   while open its list lives on the page body and a marker keeps its place. */
(function (root) {
  'use strict';
  if (root.VexMoraSetMenu) return;

  const SELECTOR = '.vm-p-set-more';
  const FLOATING_CLASS = 'vm-p-set-more-menu-floating';
  const MARGIN = 16;
  const FALLBACK_WIDTH = 220;
  const TOP_LAYER = '2147483000';
  const api = { version: 1, SELECTOR, FLOATING_CLASS, MARGIN };

  const doc = root.document;
  if (!doc) {
    root.VexMoraSetMenu = Object.freeze(api);
    return;
  }

  let open = null; // { owner, menu, marker }
  let installed = false;

  const buttonOf = (owner) => owner.querySelector(':scope > summary') || owner;
  const listOf = (owner) => [...owner.children].find((el) => el.tagName !== 'SUMMARY') || null;

  function place(menu, button) {
    const vw = root.innerWidth;
    const vh = root.innerHeight;
    const rendered = menu.getBoundingClientRect().width;
    const width = Math.min(rendered > 0 ? rendered : FALLBACK_WIDTH, vw - 2 * MARGIN);
    const right = button.getBoundingClientRect().right;
    const left = Math.min(Math.max(MARGIN, right - width), Math.max(MARGIN, vw - width - MARGIN));
    Object.assign(menu.style, {
      position: 'fixed', left: `${left}px`, top: 'auto', bottom: `${MARGIN}px`, width: `${width}px`, zIndex: TOP_LAYER, maxHeight: `${vh - 2 * MARGIN}px`, overflowY: 'auto',
    });
  }

  function unstyle(menu) {
    for (const name of ['position', 'left', 'top', 'bottom', 'width', 'zIndex', 'maxHeight', 'overflowY']) menu.style[name] = '';
    menu.classList.remove(FLOATING_CLASS);
  }

  function lift(owner) {
    const menu = listOf(owner);
    if (!menu) return;
    const marker = doc.createComment('vm-set-menu');
    menu.before(marker);
    doc.body.appendChild(menu);
    menu.classList.add(FLOATING_CLASS);
    open = { owner, menu, marker };
    place(menu, buttonOf(owner));
  }

  // Puts the open menu back in its place, or drops it when its owner was rebuilt.
  function putBack({ close = true } = {}) {
    if (!open) return;
    const { owner, menu, marker } = open;
    open = null;
    unstyle(menu);
    if (marker.isConnected) marker.replaceWith(menu);
    else menu.remove();
    if (close && owner.open) owner.open = false;
  }

  function onToggle(event) {
    const owner = event.target;
    if (!(owner instanceof root.Element) || !owner.matches(SELECTOR)) return;
    if (owner.open) {
      if (open && open.owner === owner) return;
      putBack();
      lift(owner);
    } else if (open && open.owner === owner) {
      putBack({ close: false });
    }
  }

  function onClick(event) {
    if (!open) return;
    const target = event.target;
    if (target instanceof root.Node && (open.owner.contains(target) || open.menu.contains(target))) return;
    putBack();
  }

  function onKey(event) {
    if (open && event.key === 'Escape') putBack();
  }

  function follow() {
    if (!open) return;
    const button = buttonOf(open.owner);
    if (!open.owner.isConnected || button.getClientRects().length === 0) putBack();
    else place(open.menu, button);
  }

  function install() {
    if (installed) return;
    installed = true;
    doc.addEventListener('toggle', onToggle, true);
    doc.addEventListener('click', onClick, true);
    doc.addEventListener('keydown', onKey, true);
    root.addEventListener('resize', follow);
    root.addEventListener('scroll', follow, true);
    root.addEventListener('vexmora:sets-rendered', () => putBack());
  }

  install();
  root.VexMoraSetMenu = Object.freeze({ ...api, browser: Object.freeze({ install, place }) });
})(typeof window !== 'undefined' ? window : globalThis);
