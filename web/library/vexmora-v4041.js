// Library rows get their cover cell: the track's cover (or its drawn cover) and a
// small wave of its measured energy, or a decorative one until it is analysed.
(function () {
  'use strict';
  const root = window;
  if (root.VexMoraV4041) return;

  const REAL = /^(https?:|data:image\/|blob:)/i;
  const KEYS = {
    'Aperçu décoratif · analyse audio non disponible': 'ui.56dfd2292507',
    'Pochette du morceau': 'ui.fa682a51a620',
    'Aucune pochette intégrée — placeholder Quarnel': 'ui.7bac26dafba1',
    'Pochette indisponible — visuel Quarnel': 'ui.74ad40c762d2',
    'Profil d’énergie mesuré sur {n} sections': 'ui.ecc478837616',
  };

  function say(french, params) {
    const i18n = root.VexMoraI18n;
    const key = KEYS[french];
    if (i18n && typeof i18n.t === 'function' && key) return i18n.t(key, params);
    return String(french).replace(/\{(\w+)\}/g, (w, n) => (params && params[n] !== undefined ? String(params[n]) : ''));
  }

  const fnv1a32 = root.VexMoraHash.fnv1a32;

  function waveBars(sections) {
    return sections.map((v) => Math.round(15 * Math.min(1, Math.max(0.12, Number(v) || 0))));
  }

  function decorativeHue(track) {
    return fnv1a32(String(track.artist || '') + '|' + String(track.name || track.title || '')) % 45;
  }

  // A label logo repeated over many files gives way to the drawn cover.
  function wantedCover(track) {
    const url = String(track.artworkUrl || '');
    const generic = root.VexMoraGenericCover;
    if (generic && typeof generic.isLogo === 'function' && generic.isLogo(track)) return '';
    return REAL.test(url) && track.__vmArtworkBroken !== 1 ? url : '';
  }

  function mark(track, value) {
    Object.defineProperty(track, '__vmArtworkBroken', { value, configurable: true, writable: true, enumerable: false });
  }

  const model = { fnv1a32, waveBars, decorativeHue, wantedCover };

  function trackOf(row) {
    if (row.__vmTrack) return row.__vmTrack;
    const b = root.VexMoraBridge;
    const id = row.getAttribute('data-library-row');
    const tracks = b && b.state && Array.isArray(b.state.tracks) ? b.state.tracks : [];
    return tracks.find((t) => String(t.id) === id) || null;
  }

  function buildMedia(row, track) {
    const doc = row.ownerDocument;
    const cell = row.cells[0];
    const label = cell && cell.querySelector('b');
    if (!label) return null;
    const media = doc.createElement('div');
    media.className = 'vm41-track-media';
    const cover = doc.createElement('span');
    cover.className = 'vm41-cover';
    cover.setAttribute('data-vm-lib-play', '');
    const info = doc.createElement('div');
    info.className = 'vm41-track-info';
    const copy = label.cloneNode(true);
    const wave = doc.createElement('span');
    wave.className = 'vm41-miniwave';
    const sections = Array.isArray(track.audioSections) ? track.audioSections : [];
    if (sections.length) {
      wave.classList.add('measured');
      wave.title = say('Profil d’énergie mesuré sur {n} sections', { n: sections.length });
      for (const h of waveBars(sections)) {
        const bar = doc.createElement('i');
        bar.style.height = h + 'px';
        wave.appendChild(bar);
      }
    } else {
      wave.title = say('Aperçu décoratif · analyse audio non disponible');
      wave.style.filter = 'hue-rotate(' + decorativeHue(track) + 'deg)';
    }
    // The title's version and tags stay on its line.
    const line = doc.createElement('div');
    line.className = 'vm41-track-line';
    line.append(copy, ...[...label.parentNode.children].filter((el) => el !== label && el.tagName !== 'B'));
    info.append(line, wave);
    media.append(cover, info);
    label.hidden = true;
    label.parentNode.insertBefore(media, label);
    row.classList.add('vm41-decorated');
    return cover;
  }

  function paintCover(cover, track) {
    const wanted = wantedCover(track);
    if (cover.__vmShown === wanted && (wanted || cover.__vmDrawn)) return;
    cover.__vmShown = wanted;
    const old = cover.querySelector('img.vm41-cover-img');
    if (wanted) {
      cover.classList.add('has');
      cover.style.backgroundImage = '';
      const img = old || cover.ownerDocument.createElement('img');
      img.className = 'vm41-cover-img';
      img.alt = '';
      img.decoding = 'async';
      img.title = say('Pochette du morceau');
      img.onload = () => {
        mark(track, 0);
        cover.classList.remove('loading');
      };
      img.onerror = () => {
        mark(track, 1);
        cover.classList.remove('has');
        img.remove();
        cover.__vmShown = '';
        cover.title = say('Pochette indisponible — visuel Quarnel');
        root.dispatchEvent(new CustomEvent('vexmora:artwork-updated', { detail: { id: track.id, ok: false } }));
      };
      if (img.getAttribute('src') !== wanted) img.src = wanted;
      if (!old) cover.appendChild(img);
      return;
    }
    if (old) old.remove();
    cover.classList.remove('has');
    cover.title = say('Aucune pochette intégrée — placeholder Quarnel');
    cover.__vmTrack = track;
    // Drawing costs a few milliseconds: only covers coming into view are drawn.
    seen.observe(cover);
  }

  function drawCover(cover) {
    const generic = root.VexMoraGenericCover;
    const track = cover.__vmTrack;
    const drawn = track && generic && typeof generic.forTrack === 'function' ? generic.forTrack(track) : '';
    cover.__vmDrawn = !!drawn;
    cover.style.backgroundImage = drawn ? 'url("' + drawn + '")' : '';
  }

  const toDraw = new Set();
  const seen = {
    observe(cover) {
      toDraw.add(cover);
      drawLater();
    },
  };

  function nearView(cover) {
    const rect = cover.getBoundingClientRect();
    const height = root.innerHeight || 0;
    return rect.bottom > -300 && rect.top < height + 300;
  }

  let drawing = false;
  function drawLater() {
    if (drawing || !toDraw.size) return;
    drawing = true;
    root.requestAnimationFrame(() => {
      drawing = false;
      const started = performance.now();
      let waiting = false;
      for (const cover of toDraw) {
        if (performance.now() - started > FRAME_BUDGET_MS) {
          waiting = true;
          break;
        }
        if (!cover.isConnected || cover.querySelector('img.vm41-cover-img')) {
          toDraw.delete(cover);
        } else if (nearView(cover)) {
          toDraw.delete(cover);
          drawCover(cover);
        }
      }
      // Covers further down wait for a scroll.
      if (waiting) drawLater();
    });
  }

  function decorateRow(row, track) {
    if (!track) return;
    const cover = row.querySelector('.vm41-cover') || buildMedia(row, track);
    if (cover) paintCover(cover, track);
  }

  // Building the cells is cheap and done for every new row at once; drawn covers
  // follow within a frame budget as they come into view.
  const FRAME_BUDGET_MS = 8;
  let repaintAll = false;
  let pending = false;

  function decorateLibrary() {
    const list = root.document.getElementById('libraryList');
    if (!list) return;
    const all = repaintAll;
    repaintAll = false;
    for (const row of list.querySelectorAll(all ? 'tr[data-library-row]' : 'tr[data-library-row]:not(.vm41-decorated)')) {
      decorateRow(row, trackOf(row));
    }
  }

  function later(all) {
    if (all) repaintAll = true;
    if (pending) return;
    pending = true;
    root.requestAnimationFrame(() => {
      pending = false;
      decorateLibrary();
    });
  }

  root.VexMoraV4041 = { ...model, decorateLibrary };

  if (root.document) {
    let observed = null;
    const watch = () => {
      const list = root.document.getElementById('libraryList');
      if (!list || list === observed) return;
      observed = list;
      new MutationObserver(() => later(false)).observe(list, { childList: true, subtree: true });
      later(true);
    };
    const start = () => {
      watch();
      const screen = root.VexMoraLibraryScreen && root.VexMoraLibraryScreen.browser;
      if (screen && typeof screen.on === 'function') screen.on('row', () => later(false));
      later(true);
    };
    if (root.document.readyState !== 'complete') root.document.addEventListener('DOMContentLoaded', start);
    else start();
    root.addEventListener('vexmora:artwork-updated', () => later(true));
    root.addEventListener('vexmora:generic-covers-ready', () => {
      for (const cover of root.document.querySelectorAll('#libraryList .vm41-cover')) cover.__vmShown = undefined;
      later(true);
    });
    root.addEventListener('vexmora:library-updated', watch);
    root.addEventListener('scroll', drawLater, { capture: true, passive: true });
    root.addEventListener('resize', drawLater);
  }
})();

// One-click ambiances of the generator: a DJ preset and an energy curve. The
// preset grid exists only while the generator page is active, so callers open it first.
(function () {
  'use strict';
  const root = window;
  if (root.VexMoraScenarios) return;
  const SCENARIOS = Object.freeze({
    safe: Object.freeze({ preset: 'melodic', curve: 'balanced' }),
    pro: Object.freeze({ preset: 'club', curve: 'smart' }),
    creative: Object.freeze({ preset: 'open', curve: 'wave' }),
  });

  function markCards(doc, curve) {
    const core = root.VexMoraBridge;
    const current = core && core.state ? core.state.djPreset : null;
    for (const card of doc.querySelectorAll('[data-vm41-scenario]')) {
      const s = SCENARIOS[card.getAttribute('data-vm41-scenario')];
      const on = !!s && s.preset === current && s.curve === curve;
      card.classList.toggle('active', on);
      card.setAttribute('aria-pressed', String(on));
    }
  }

  function apply(id) {
    const scenario = Object.prototype.hasOwnProperty.call(SCENARIOS, id) ? SCENARIOS[id] : null;
    const doc = root.document;
    if (!scenario || !doc) return false;
    const select = doc.getElementById('genMode');
    const grid = doc.getElementById('djPresetGrid');
    const preset = grid && Array.from(grid.querySelectorAll('[data-dj-preset]')).find((b) => b.getAttribute('data-dj-preset') === scenario.preset);
    if (!select || !preset) return false;
    preset.click();
    select.value = scenario.curve;
    select.dispatchEvent(new Event('change', { bubbles: true }));
    const core = root.VexMoraBridge;
    if (core && typeof core.save === 'function') core.save();
    markCards(doc, select.value);
    return true;
  }

  root.VexMoraScenarios = Object.freeze({ SCENARIOS, apply });
})();

// The settings section's shell: its hero, the five feature cards and the note on
// local storage. The look layer later moves the cards it needs into its panels.
(function () {
  'use strict';
  const root = window;
  const doc = root.document;
  if (!doc) return;

  const CARDS = [
    { id: 'bridge', key: 'settings.shell.bridge', text: 'settings.shell.bridgeText', open: [['live', 'look.nav.live'], ['diag', 'nav.diagnostics']] },
    { id: 'backup', key: 'settings.shell.backup', text: 'settings.shell.backupText', open: [['saved', 'look.nav.saved']] },
    { id: 'library', key: 'settings.shell.library', text: 'settings.shell.libraryText', open: [['import', 'look.cmd.import'], ['library', 'look.nav.library']] },
    { id: 'generation', key: 'settings.shell.generation', text: 'settings.shell.generationText', open: [['generator', 'look.nav.generator']] },
    { id: 'help', key: 'settings.shell.help', text: 'settings.shell.helpText', open: [['diag', 'nav.diagnostics']] },
  ];

  function keyed(tag, cls, key) {
    const el = doc.createElement(tag);
    if (cls) el.className = cls;
    if (key) root.VexMoraI18n?.keyText?.(el, key);
    return el;
  }

  function card({ id, key, text, open }) {
    const article = keyed('article', 'vm41-feature-card', null);
    article.setAttribute('data-vm41-card', id);
    const actions = keyed('div', 'vm41-feature-actions', null);
    for (const [page, label] of open) {
      const button = keyed('button', 'btn', label);
      button.type = 'button';
      button.setAttribute('data-vm41-open', page);
      button.addEventListener('click', () => root.VexMoraBridge?.navigate?.(page));
      actions.appendChild(button);
    }
    article.append(keyed('h3', null, key), keyed('p', 'small', text), actions);
    return article;
  }

  function buildShell() {
    const section = doc.getElementById('settings41');
    if (!section || section.querySelector('.vm41-settings-hero')) return;
    const hero = keyed('header', 'vm41-settings-hero', null);
    hero.append(keyed('span', 'vm41-settings-tag', 'settings.shell.tag'), keyed('h2', null, 'settings.shell.title'),
      keyed('p', null, 'settings.shell.line'));
    let grid = section.querySelector('.vm41-settings-grid');
    if (!grid) {
      grid = keyed('div', 'vm41-settings-grid', null);
      section.appendChild(grid);
    }
    // The text system may already have put its language card in the grid: ours go first.
    grid.prepend(...CARDS.map(card));
    section.prepend(hero);
    section.appendChild(keyed('p', 'vm41-settings-note small', 'settings.shell.note'));
  }

  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', buildShell, { once: true });
  else buildShell();
})();
