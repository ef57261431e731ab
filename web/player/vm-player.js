// The preview player in the new look: the core's engine shown as a classic bar,
// a floating box or a mini pill. The forms drive the core's audio element and
// buttons; they never load tracks themselves.
(function (root) {
  'use strict';

  const KEY = 'vexmora:player-layout:stu2183';
  const MODES = Object.freeze(['classic', 'floating', 'mini']);
  const MODE_LABELS = { classic: 'Classique', floating: 'Flottant', mini: 'Mini' };
  const EDGE = 12;
  const TOP = 52;
  const WAVE = { width: 480, height: 44, columns: 72 };
  const MOUNT_MS = 50;
  const MOUNT_TRIES = 400;
  const REPAINT_EVENTS = ['play', 'pause', 'ended', 'timeupdate', 'durationchange', 'loadedmetadata', 'emptied', 'error', 'loadstart', 'volumechange'];

  const defaults = () => ({ version: 1, mode: 'classic', position: null });
  const unit = (n) => Math.min(1, Math.max(0, n));

  function parsePreference(raw) {
    let value;
    try {
      value = JSON.parse(String(raw));
    } catch (error) {
      return defaults();
    }
    if (!value || typeof value !== 'object' || value.version !== 1 || !MODES.includes(value.mode)) return defaults();
    const p = value.position;
    const finite = p && typeof p === 'object' && typeof p.x === 'number' && typeof p.y === 'number' && Number.isFinite(p.x) && Number.isFinite(p.y);
    return { version: 1, mode: value.mode, position: finite ? { x: unit(p.x), y: unit(p.y) } : null };
  }

  function serializePreference(mode, position) {
    const p = position ? { x: unit(Number(position.x) || 0), y: unit(Number(position.y) || 0) } : null;
    return JSON.stringify({ version: 1, mode: MODES.includes(mode) ? mode : 'classic', position: p });
  }

  function clock(seconds) {
    const n = Number(seconds);
    if (seconds === null || seconds === undefined || !Number.isFinite(n) || n < 0) return '—:—';
    const whole = Math.floor(n);
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  }

  // The area a movable form may occupy, for a viewport and a form size.
  function freeArea(viewport, size) {
    return {
      left: EDGE,
      top: TOP,
      right: Math.max(EDGE, viewport.width - size.width - EDGE),
      bottom: Math.max(TOP, viewport.height - size.height - EDGE),
    };
  }

  // A pixel place clamped to the free area, as fractions of it (1 along an empty side).
  function toFractions(area, x, y) {
    const w = area.right - area.left;
    const h = area.bottom - area.top;
    const cx = Math.min(area.right, Math.max(area.left, x));
    const cy = Math.min(area.bottom, Math.max(area.top, y));
    return { x: w > 0 ? (cx - area.left) / w : 1, y: h > 0 ? (cy - area.top) / h : 1 };
  }

  function toPixels(area, position) {
    return { x: area.left + unit(position.x) * (area.right - area.left), y: area.top + unit(position.y) * (area.bottom - area.top) };
  }

  const model = { KEY, MODES, parsePreference, serializePreference, clock, freeArea, toFractions, toPixels };
  if (!root.document) {
    root.VexMoraPlayer = model;
    return;
  }

  // ---- page ---------------------------------------------------------------

  const doc = root.document;
  const st = { pref: defaults(), hidden: false, forms: {}, panel: null, menu: null, framed: false, mounted: false, failed: false, dragging: null };

  const byId = (id) => doc.getElementById(id);
  const audio = () => byId('mainAudio');
  const bridge = () => root.VexMoraBridge || null;

  function t(text) {
    const i18n = root.VexMoraI18n;
    return i18n && typeof i18n.message === 'function' ? i18n.message(text) : text;
  }

  function el(tag, cls, attrs, text) {
    const node = doc.createElement(tag);
    if (cls) node.className = cls;
    for (const [name, value] of Object.entries(attrs || {})) node.setAttribute(name, value);
    if (text !== undefined) {
      const i18n = root.VexMoraI18n;
      if (i18n && typeof i18n.text === 'function') i18n.text(node, text);
      else node.textContent = text;
    }
    return node;
  }

  function button(cls, text, label, onClick) {
    const b = el('button', cls, { type: 'button' }, text);
    if (label) b.setAttribute('aria-label', t(label));
    b.addEventListener('click', onClick);
    return b;
  }

  function snapshot() {
    const b = bridge();
    return b && typeof b.playerSnapshot === 'function' ? b.playerSnapshot() : { track: null, queue: [], pos: -1, paused: true };
  }

  function readPreference() {
    try {
      return parsePreference(root.localStorage.getItem(KEY));
    } catch (error) {
      return defaults();
    }
  }

  function savePreference() {
    try {
      root.localStorage.setItem(KEY, serializePreference(st.pref.mode, st.pref.position));
    } catch (error) {
      // A full or closed storage keeps the choice for this session only.
    }
  }

  function togglePlay() {
    const a = audio();
    if (!a || !a.currentSrc) return;
    if (a.paused) Promise.resolve(a.play()).catch(() => {});
    else a.pause();
  }

  const clickCore = (id) => () => { const b = byId(id); if (b && !b.disabled) b.click(); };

  function transport(form) {
    const box = el('div', 'vm-player-transport');
    const prev = button('vm-player-round', '⏮', 'Précédent', clickCore('playerPrev'));
    const play = button('vm-player-round vm-player-play', '▶', 'Lecture', togglePlay);
    const next = button('vm-player-round', '⏭', 'Suivant', clickCore('playerNext'));
    box.append(prev, play, next);
    Object.assign(form.parts, { prev, play, next });
    return box;
  }

  function cover(form) {
    const c = el('span', 'vm-player-cover', { 'aria-hidden': 'true' });
    form.parts.cover = c;
    return c;
  }

  function titleBlock(form, withBar) {
    const box = el('div', 'vm-player-titles');
    const name = el('strong', 'vm-player-name', { 'data-i18n-ignore': '' });
    const meta = el('small', 'vm-player-meta', { 'data-i18n-ignore': '' });
    box.append(name, meta);
    Object.assign(form.parts, { name, meta });
    if (withBar) {
      const bar = el('span', 'vm-player-progress');
      const fill = el('span', 'vm-player-progress-fill');
      bar.append(fill);
      box.append(bar);
      form.parts.fill = fill;
    }
    return box;
  }

  function wave(form) {
    const canvas = el('canvas', 'vm-player-wave', { width: String(WAVE.width), height: String(WAVE.height), 'aria-label': t('Position de lecture') });
    const seek = (event) => {
      const a = audio();
      const r = canvas.getBoundingClientRect();
      if (!a || !Number.isFinite(a.duration) || a.duration <= 0 || r.width <= 0) return;
      a.currentTime = unit((event.clientX - r.left) / r.width) * a.duration;
      schedule();
    };
    canvas.addEventListener('pointerdown', (event) => {
      canvas.setPointerCapture?.(event.pointerId);
      canvas.dataset.seeking = 'true';
      seek(event);
    });
    canvas.addEventListener('pointermove', (event) => { if (canvas.dataset.seeking === 'true') seek(event); });
    const stop = () => { canvas.dataset.seeking = 'false'; };
    canvas.addEventListener('pointerup', stop);
    canvas.addEventListener('pointercancel', stop);
    form.parts.wave = canvas;
    return canvas;
  }

  function newForm(mode) {
    const form = { mode, node: el('div', `vm-player-form vm-player-${mode}`, { 'data-vm-player-form': mode, role: 'region', 'aria-label': t('Lecteur') }), parts: {} };
    st.forms[mode] = form;
    return form;
  }

  function buildClassic() {
    const form = newForm('classic');
    const volume = el('input', 'vm-player-volume', { type: 'range', min: '0', max: '1', step: '0.01', 'aria-label': t('Volume') });
    volume.addEventListener('input', () => {
      const a = audio();
      if (!a) return;
      a.volume = Number(volume.value);
      a.muted = false;
    });
    const options = button('vm-player-text', 'Options d’écoute', '', () => togglePanel());
    const modeButton = button('vm-player-text vm-player-mode', MODE_LABELS[st.pref.mode], '', (event) => { event.stopPropagation(); toggleMenu(modeButton); });
    const elapsed = el('span', 'vm-player-time');
    const remaining = el('span', 'vm-player-time');
    form.node.append(cover(form), titleBlock(form), transport(form), elapsed, wave(form), remaining, volume, options, modeButton);
    Object.assign(form.parts, { volume, elapsed, remaining, modeButton });
  }

  function buildFloating() {
    const form = newForm('floating');
    const head = el('div', 'vm-player-head');
    head.append(cover(form), titleBlock(form),
      button('vm-player-text', 'Mini', '', () => setMode('mini')),
      button('vm-player-text', 'En bas', '', () => setMode('classic')));
    const time = el('span', 'vm-player-time');
    const foot = el('div', 'vm-player-foot');
    foot.append(time, transport(form));
    form.node.append(head, wave(form), foot);
    form.parts.time = time;
    draggable(form, head);
  }

  function buildMini() {
    const form = newForm('mini');
    const play = button('vm-player-round vm-player-play', '▶', 'Lecture', togglePlay);
    form.node.append(cover(form), titleBlock(form, true), play, button('vm-player-round', '⤢', 'Flottant', () => setMode('floating')));
    form.parts.play = play;
    draggable(form, form.node);
  }

  // ---- moving the floating box and the mini pill --------------------------

  function area(form) {
    const r = form.node.getBoundingClientRect();
    return freeArea({ width: root.innerWidth, height: root.innerHeight }, { width: r.width, height: r.height });
  }

  // Without a stored position the style sheet keeps the form 22 px from the right and bottom edges.
  function place(form) {
    if (!form || form.mode === 'classic') return;
    const p = st.pref.position ? toPixels(area(form), st.pref.position) : null;
    form.node.style.left = p ? `${Math.round(p.x)}px` : '';
    form.node.style.top = p ? `${Math.round(p.y)}px` : '';
    form.node.style.right = p ? 'auto' : '';
    form.node.style.bottom = p ? 'auto' : '';
  }

  function draggable(form, handle) {
    handle.addEventListener('pointerdown', (event) => {
      if (event.target.closest('button, input, canvas')) return;
      const r = form.node.getBoundingClientRect();
      st.dragging = { form, dx: event.clientX - r.left, dy: event.clientY - r.top };
      handle.setPointerCapture?.(event.pointerId);
      event.preventDefault();
    });
    handle.addEventListener('pointermove', (event) => {
      const drag = st.dragging;
      if (!drag || drag.form !== form) return;
      st.pref.position = toFractions(area(form), event.clientX - drag.dx, event.clientY - drag.dy);
      place(form);
    });
    const end = () => {
      if (!st.dragging || st.dragging.form !== form) return;
      st.dragging = null;
      savePreference();
    };
    handle.addEventListener('pointerup', end);
    handle.addEventListener('pointercancel', end);
  }

  // ---- mode menu, options panel, settings section -------------------------

  function closeMenu() {
    if (st.menu) st.menu.hidden = true;
  }

  function toggleMenu() {
    if (!st.menu) {
      st.menu = el('div', 'vm-player-menu', { role: 'menu' });
      for (const mode of MODES) {
        const item = button('vm-player-menu-item', MODE_LABELS[mode], '', () => { closeMenu(); setMode(mode); });
        item.setAttribute('role', 'menuitem');
        item.dataset.mode = mode;
        st.menu.append(item);
      }
      st.root.append(st.menu);
    }
    st.menu.hidden = !st.menu.hidden;
  }

  function togglePanel(open) {
    if (!st.panel) {
      st.panel = el('div', 'vm-player-panel', { role: 'dialog', 'aria-label': t('Options d’écoute') });
      const head = el('div', 'vm-player-panel-head');
      head.append(el('strong', '', {}, 'Options d’écoute'), button('vm-player-text', 'Fermer', '', () => togglePanel(false)));
      const lab = button('vm-player-text', 'Préécoute et Mashup Lab', '', () => {
        togglePanel(false);
        bridge()?.navigate('lab');
      });
      st.panel.append(head, lab);
      // Moved, never copied, so the core's listeners keep working.
      const chain = byId('playerAuto')?.closest('label');
      const folder = byId('playerFolder');
      const status = byId('playerStatus');
      if (chain) st.panel.append(chain);
      if (folder) {
        folder.open = true;
        st.panel.append(folder);
      }
      if (status) st.panel.append(status);
      st.panel.hidden = true;
      st.root.append(st.panel);
    }
    st.panel.hidden = open === undefined ? !st.panel.hidden : !open;
  }

  function paintSettings() {
    const box = byId('vmPlayerSettings');
    if (!box) return;
    for (const b of box.querySelectorAll('[data-mode]')) b.setAttribute('aria-pressed', String(b.dataset.mode === st.pref.mode));
  }

  function addSettings() {
    const host = byId('vmUxSettings-interface');
    if (!host || byId('vmPlayerSettings')) return;
    const box = el('section', 'vm-player-settings', { id: 'vmPlayerSettings' });
    box.append(el('h4', '', {}, 'Mode du lecteur'), el('p', 'small', {}, 'Le lecteur Flottant et le Mini libèrent le bas des pages. La lecture reste inchangée.'));
    const row = el('div', 'vm-player-settings-row');
    for (const mode of MODES) {
      const b = button('btn small', MODE_LABELS[mode], '', () => setMode(mode));
      b.dataset.mode = mode;
      b.setAttribute('data-vm-player-setting', mode);
      row.append(b);
    }
    row.append(button('btn small', 'Réinitialiser la position', '', () => {
      st.pref.position = null;
      savePreference();
      placeAll();
    }));
    box.append(row);
    host.append(box);
    paintSettings();
  }

  // ---- painting -----------------------------------------------------------

  function trackMeta(track) {
    const b = bridge();
    const source = track && b && typeof b.trackSource === 'function' ? b.trackSource(track).label : '';
    const bpm = Number(track && track.bpm);
    return [track && track.artist, bpm > 0 ? `${Math.round(bpm)} BPM` : '', track && track.key, source ? t(source) : '']
      .filter((part) => part !== undefined && part !== null && String(part) !== '').join(' · ');
  }

  function paintCover(node, track) {
    const look = root.VexMoraLook;
    const url = track && look && typeof look.trackArtwork === 'function' ? look.trackArtwork(track) : '';
    if (node.dataset.url === url && node.childNodes.length) return;
    node.dataset.url = url;
    if (url) {
      const img = el('img', '', { alt: '', decoding: 'async' });
      img.src = url;
      node.replaceChildren(img);
    } else {
      node.textContent = '♪';
    }
  }

  function paintWave(canvas, track, fraction) {
    const w = root.VexMoraWaveform;
    const ctx = canvas.getContext && canvas.getContext('2d');
    if (!w || !ctx) return;
    w.draw(ctx, w.fromTrack(track), { width: WAVE.width, height: WAVE.height, columns: WAVE.columns, progress: fraction });
  }

  function paintForm(form, view) {
    const p = form.parts;
    p.name.textContent = view.track ? String(view.track.name || '') : t('Aucun morceau en préécoute');
    p.meta.textContent = view.track ? trackMeta(view.track) : '';
    paintCover(p.cover, view.track);
    p.play.textContent = view.playing ? '❚❚' : '▶';
    p.play.disabled = !view.source || view.failed;
    p.play.setAttribute('aria-label', t(view.playing ? 'Pause' : 'Lecture'));
    for (const name of ['prev', 'next']) {
      const core = byId(name === 'prev' ? 'playerPrev' : 'playerNext');
      if (p[name]) p[name].disabled = !core || core.disabled;
    }
    if (p.elapsed) {
      p.elapsed.textContent = clock(view.time);
      p.remaining.textContent = `−${clock(view.duration > 0 ? view.duration - view.time : null)}`;
      p.volume.value = String(view.volume);
      p.modeButton.textContent = t(MODE_LABELS[st.pref.mode]);
    }
    if (p.time) p.time.textContent = `${clock(view.time)} / ${clock(view.duration > 0 ? view.duration : null)}`;
    if (p.fill) p.fill.style.width = `${Math.round(view.fraction * 100)}%`;
    if (p.wave) paintWave(p.wave, view.track, view.track ? view.fraction : null);
  }

  function paint() {
    st.framed = false;
    if (!st.mounted) return;
    const a = audio();
    const snap = snapshot();
    const duration = a && Number.isFinite(a.duration) ? a.duration : 0;
    const time = a ? a.currentTime : null;
    const view = {
      track: snap.track,
      source: !!(a && a.currentSrc),
      playing: !!(a && !a.paused),
      failed: !!(a && a.error),
      time,
      duration,
      fraction: duration > 0 ? unit(time / duration) : 0,
      volume: a ? a.volume : 1,
    };
    const visible = !st.hidden && !!(view.track || view.source);
    doc.body.setAttribute('data-vm-player-mode', st.pref.mode);
    doc.body.classList.toggle('vm-player-classic-on', visible && st.pref.mode === 'classic');
    for (const form of Object.values(st.forms)) {
      const shown = visible && form.mode === st.pref.mode;
      const appearing = shown && form.node.hidden;
      form.node.hidden = !shown;
      if (shown) paintForm(form, view);
      if (appearing) place(form);
    }
    if (!visible) closeMenu();
    paintSettings();
  }

  function schedule() {
    if (st.framed) return;
    st.framed = true;
    (root.requestAnimationFrame || ((fn) => root.setTimeout(fn, 16)))(paint);
  }

  function placeAll() {
    for (const form of Object.values(st.forms)) if (!form.node.hidden) place(form);
  }

  function setMode(mode) {
    if (!MODES.includes(mode)) return;
    st.pref.mode = mode;
    savePreference();
    closeMenu();
    paint();
    placeAll();
  }

  function getState() {
    return { version: 1, mode: st.pref.mode, position: st.pref.position ? { ...st.pref.position } : null };
  }

  // ---- mounting -----------------------------------------------------------

  function ready() {
    const look = root.VexMoraLook;
    return !!audio() && !!bridge() && !!look && look.mounted === true;
  }

  function mount() {
    if (st.mounted) return true;
    if (!ready()) return false;
    st.pref = readPreference();
    doc.body.classList.add('vm-player-on');
    st.root = el('div', 'vm-player', { id: 'vmPlayer' });
    buildClassic();
    buildFloating();
    buildMini();
    for (const form of Object.values(st.forms)) st.root.append(form.node);
    const toggle = el('button', '', { type: 'button', id: 'vmPlayerToggle', hidden: '', tabindex: '-1' }, 'Afficher ou masquer le lecteur');
    toggle.addEventListener('click', () => { st.hidden = !st.hidden; paint(); });
    st.root.append(toggle);
    doc.body.append(st.root);
    st.mounted = true;
    const a = audio();
    for (const name of REPAINT_EVENTS) a.addEventListener(name, schedule);
    a.addEventListener('loadstart', () => { st.hidden = false; });
    for (const name of ['vexmora:artwork-updated', 'vexmora:language-changed']) root.addEventListener(name, schedule);
    root.addEventListener('resize', () => { paint(); placeAll(); });
    root.addEventListener('vexmora:navigation', addSettings);
    doc.addEventListener('click', (event) => { if (st.menu && !st.menu.hidden && !st.menu.contains(event.target)) closeMenu(); });
    doc.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      closeMenu();
      if (st.panel && !st.panel.hidden) togglePanel(false);
    });
    addSettings();
    paint();
    placeAll();
    root.dispatchEvent(new CustomEvent('vexmora:player-ready'));
    return true;
  }

  function install() {
    let tries = 0;
    const attempt = () => {
      if (mount() || (tries += 1) >= MOUNT_TRIES) return;
      root.setTimeout(attempt, MOUNT_MS);
    };
    attempt();
  }

  root.VexMoraPlayer = Object.assign({}, model, {
    install,
    mount,
    setMode,
    paint,
    getState,
  });
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', install);
  else install();
})(typeof window !== 'undefined' ? window : globalThis);
