/* The look layer's five settings panels, made from the settings shell's feature
   cards (moved, listeners kept); the shell's grid goes with the cards no panel takes. */
(function (root) {
  'use strict';
  const doc = root.document;
  if (!doc || root.VexMoraLookSettings) return;

  // Panel id, its heading key and what it takes from the shell's grid.
  const PANELS = Object.freeze([
    { id: 'vmUxSettings-interface', key: 'look.settings.interface', card: null },
    { id: 'vmUxSettings-language', key: null, card: '.vm60-language-card' },
    { id: 'vmUxSettings-bridge', key: null, card: '[data-vm41-card="bridge"]' },
    { id: 'vmUxSettings-backup', key: null, card: '[data-vm41-card="backup"], .vm-legacy-vm' },
    { id: 'vmUxSettings-diagnostic', key: null, card: '[data-vm41-card="help"]' },
  ].map(Object.freeze));

  const byId = (id) => doc.getElementById(id);

  // The backup panel offers the core's own export and restore controls.
  function backupActions() {
    const actions = doc.createElement('div');
    actions.className = 'vm41-feature-actions';
    for (const [id, key] of [['exportBackupBtn', 'look.settings.ov.export'], ['backupInput', 'look.settings.ov.import']]) {
      const proxy = doc.createElement('button');
      proxy.type = 'button';
      proxy.className = 'btn';
      proxy.setAttribute('data-vm-proxy-for', id);
      root.VexMoraI18n?.keyText?.(proxy, key);
      proxy.addEventListener('click', () => byId(id)?.click());
      actions.appendChild(proxy);
    }
    return actions;
  }

  // The text system adds its language card to the grid when it starts; until
  // then (and unless `force`) the grid is left alone.
  function build(force) {
    // Only the new look takes the shell apart; without it the cards stay as the shell made them.
    if (root.VexMoraLook?.mounted !== true) return false;
    const section = byId('settings41');
    const grid = section?.querySelector('.vm41-settings-grid');
    if (!section || (!grid && PANELS.every((panel) => byId(panel.id)))) return true;
    if (!grid || !grid.querySelector('[data-vm41-card]')) return false;
    if (!force && !byId('vm60Language')) return false;
    for (const { id, key, card } of PANELS) {
      if (byId(id)) continue;
      const panel = doc.createElement('section');
      panel.id = id;
      panel.className = 'vm-ux-panel vm-ux-settings-panel';
      if (key) {
        const heading = doc.createElement('h3');
        root.VexMoraI18n?.keyText?.(heading, key);
        panel.appendChild(heading);
      }
      if (card) panel.append(...grid.querySelectorAll(card));
      if (id === 'vmUxSettings-backup') panel.appendChild(backupActions());
      section.appendChild(panel);
    }
    grid.remove();
    return true;
  }

  function install() {
    let tries = 0;
    const attempt = () => {
      tries += 1;
      if (build(tries > 100) || tries >= 400) return;
      root.setTimeout(attempt, 50);
    };
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', attempt, { once: true });
    else attempt();
  }

  root.VexMoraLookSettings = { PANELS, build };
  install();
})(typeof window !== 'undefined' ? window : globalThis);
