// The interface's accent colour: six palettes, chosen in the settings page,
// stored as a display preference and followed by every page of the origin.
(function () {
  'use strict';

  const KEY = 'vexmora:accent';
  const DEFAULT = 'orange';
  const PALETTE = Object.freeze({
    orange: Object.freeze(['#fb923c', '#c2410c', '#fde7c3']),
    cyan: Object.freeze(['#22d3ee', '#0e7490', '#cffafe']),
    violet: Object.freeze(['#a78bfa', '#6d28d9', '#ede9fe']),
    rose: Object.freeze(['#f472b6', '#be185d', '#fce7f3']),
    vert: Object.freeze(['#34d399', '#047857', '#d1fae5']),
    or: Object.freeze(['#fbbf24', '#b45309', '#fef3c7']),
  });
  const ORDER = Object.freeze(['orange', 'cyan', 'violet', 'rose', 'vert', 'or']);
  const LABELS = Object.freeze({
    orange: ['look.accent.orange', 'Orange'],
    cyan: ['look.accent.cyan', 'Cyan'],
    violet: ['look.accent.violet', 'Violet'],
    rose: ['look.accent.rose', 'Rose'],
    vert: ['look.accent.green', 'Vert'],
    or: ['look.accent.gold', 'Or'],
  });
  const TEXTS = Object.freeze({
    title: ['look.accent.title', 'Couleur de l’appli'],
    description: ['look.accent.description', 'Choisis la couleur des boutons, des repères et de l’onde. Le changement est immédiat.'],
    saved: ['look.accent.saved', 'Couleur enregistrée'],
  });
  const VARS = ['--vm-accent', '--vm-accent-deep', '--vm-accent-cream'];

  function normalize(name) {
    const lower = typeof name === 'string' ? name.toLowerCase() : '';
    return Object.prototype.hasOwnProperty.call(PALETTE, lower) ? lower : DEFAULT;
  }

  // The style sheet's own defaults are orange, so orange overrides nothing.
  function vars(name) {
    const current = normalize(name);
    if (current === DEFAULT) return null;
    const colours = PALETTE[current];
    return { [VARS[0]]: colours[0], [VARS[1]]: colours[1], [VARS[2]]: colours[2] };
  }

  const browser = typeof document === 'undefined' ? undefined : (function () {
    const RETRY_MS = 200;
    const MAX_TRIES = 200;
    let current = DEFAULT;

    // A key that is missing, or that resolves to itself, falls back to French.
    function text([key, french]) {
      const i18n = window.VexMoraI18n;
      if (!i18n || typeof i18n.t !== 'function') return french;
      try {
        const shown = i18n.t(key);
        return shown && shown !== key ? shown : french;
      } catch (error) {
        return french;
      }
    }

    function readStored() {
      try {
        return window.localStorage.getItem(KEY);
      } catch (error) {
        return null;
      }
    }

    function paintCard() {
      const card = document.getElementById('vmAccentCard');
      if (!card) return;
      for (const swatch of card.querySelectorAll('[data-vm-accent-pick]')) {
        swatch.setAttribute('aria-pressed', String(swatch.getAttribute('data-vm-accent-pick') === current));
      }
      const status = document.getElementById('vmAccentStatus');
      if (status) status.textContent = text(TEXTS.saved) + ' · ' + text(LABELS[current]);
    }

    function apply(name) {
      current = normalize(name);
      const body = document.body;
      if (!body) return;
      const values = vars(current);
      for (const variable of VARS) {
        if (values) body.style.setProperty(variable, values[variable]);
        else body.style.removeProperty(variable);
      }
      body.setAttribute('data-vm-accent', current);
      window.dispatchEvent(new CustomEvent('vexmora:accent-changed', { detail: { accent: current } }));
      paintCard();
    }

    function choose(name) {
      const picked = normalize(name);
      try {
        window.localStorage.setItem(KEY, picked);
      } catch (error) {
        // A full or refused storage only loses the choice at the next start.
      }
      apply(picked);
    }

    function swatchFor(name) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'vm-accent-swatch';
      button.setAttribute('data-vm-safe-managed', '1');
      button.setAttribute('data-vm-accent-pick', name);
      button.style.setProperty('--vm-swatch', PALETTE[name][0]);
      button.style.setProperty('--vm-swatch-deep', PALETTE[name][1]);
      const dot = document.createElement('span');
      dot.className = 'vm-accent-dot';
      dot.setAttribute('aria-hidden', 'true');
      const label = document.createElement('span');
      label.className = 'vm-accent-label';
      label.textContent = text(LABELS[name]);
      button.append(dot, label);
      button.addEventListener('click', () => choose(name));
      return button;
    }

    // True once the card stands after the language card.
    function buildCard() {
      if (document.getElementById('vmAccentCard')) return true;
      const languageCard = document.querySelector('.vm60-language-card');
      if (!languageCard) return false;
      const card = document.createElement('article');
      card.className = 'vm41-feature-card vm-accent-card';
      card.id = 'vmAccentCard';
      const title = document.createElement('h3');
      title.id = 'vmAccentTitle';
      title.textContent = text(TEXTS.title);
      const description = document.createElement('p');
      description.textContent = text(TEXTS.description);
      const group = document.createElement('div');
      group.className = 'vm-accent-swatches';
      group.setAttribute('role', 'group');
      group.setAttribute('aria-labelledby', 'vmAccentTitle');
      for (const name of ORDER) group.appendChild(swatchFor(name));
      const status = document.createElement('p');
      status.id = 'vmAccentStatus';
      status.className = 'vm-accent-status';
      status.setAttribute('role', 'status');
      status.setAttribute('aria-live', 'polite');
      card.append(title, description, group, status);
      languageCard.after(card);
      paintCard();
      return true;
    }

    function retryCard() {
      let tries = 0;
      const attempt = () => {
        if (buildCard() || ++tries >= MAX_TRIES) return;
        window.setTimeout(attempt, RETRY_MS);
      };
      attempt();
    }

    // Its texts are written as plain text, so a new language builds it again.
    function rebuildCard() {
      const card = document.getElementById('vmAccentCard');
      if (!card) return;
      card.remove();
      buildCard();
    }

    function install() {
      apply(readStored());
      retryCard();
      window.addEventListener('vexmora:navigation', buildCard);
      window.addEventListener('vexmora:language-changed', rebuildCard);
      window.addEventListener('storage', (event) => {
        // A cleared storage (key null) also falls back to the default.
        if (event.key !== KEY && event.key !== null) return;
        apply(event.key === null ? null : event.newValue);
      });
    }

    return { install, choose, apply, current: () => current };
  })();

  window.VexMoraAccent = { KEY, DEFAULT, PALETTE, ORDER, normalize, vars, browser };
  if (browser) {
    if (document.body) browser.install();
    else document.addEventListener('DOMContentLoaded', () => browser.install(), { once: true });
  }
})();
