/* Covers and small waves of the companion windows. A cover address comes from
   the library or a server answer: it reaches CSS only quoted and escaped, set
   through the style object, and the page's content policy still decides what
   loads. The wave model is pure so it can be checked without a page. */
(function (root) {
  'use strict';

  const WAVE_VALUES = 84;
  const WAVE_W = 240;
  const WAVE_H = 34;
  const THEMES = Object.freeze({
    out: { dim: '#5c4960', played: '#ff4a63' },
    in: { dim: '#355b77', played: '#19b7ff' },
  });
  const SVG = 'http://www.w3.org/2000/svg';
  const WAVE_TITLE = 'Forme d’onde issue de l’analyse audio locale';
  const COVER_TITLE = 'Pochette du morceau';
  const NO_COVER_TITLE = 'Pochette non disponible — visuel Quarnel';
  const SHADE = 'linear-gradient(rgba(6, 8, 12, 0.18), rgba(6, 8, 12, 0.42))';

  const finite = (v) => typeof v === 'number' && Number.isFinite(v);

  // A CSS string can hold anything once quotes, backslashes, line breaks and
  // parentheses are escaped; the address can then not close the declaration.
  function cssUrl(url) {
    const escaped = String(url).replace(/[\\"'()]/g, (c) => '\\' + c).replace(/\r\n|[\r\n\f]/g, '\\a ');
    return 'url("' + escaped + '")';
  }

  function translated(text) {
    const I = root.VexMoraI18n;
    return I && typeof I.message === 'function' ? I.message(text) : text;
  }

  function applyCover(el, deck) {
    if (!el || !el.style) return false;
    const url = root.VexMoraCoverAddress.safe(deck && deck.artworkUrl);
    const fallback = typeof el.querySelector === 'function' ? el.querySelector('.vm40-cover-fallback') : null;
    if (url) {
      el.style.setProperty('background-image', SHADE + ', ' + cssUrl(url));
      el.style.setProperty('background-size', 'cover');
      el.style.setProperty('background-position', 'center');
      el.classList.add('has-artwork');
      if (fallback) fallback.hidden = true;
      el.title = translated(COVER_TITLE);
      return true;
    }
    el.style.removeProperty('background-image');
    el.style.removeProperty('background-size');
    el.style.removeProperty('background-position');
    el.classList.remove('has-artwork');
    if (fallback) fallback.hidden = false;
    el.title = translated(NO_COVER_TITLE);
    return false;
  }

  // Normalised to the loudest value, clamped, then brought to 84 values.
  function resample(values, count = WAVE_VALUES) {
    const list = (Array.isArray(values) ? values : []).map(Number).map((v) => (Number.isFinite(v) ? v : 0));
    if (!list.length) return new Array(count).fill(0.25);
    const top = Math.max(0.00001, ...list);
    const scaled = list.map((v) => Math.min(1, Math.max(0.03, v / top)));
    if (scaled.length === 1) return new Array(count).fill(scaled[0]);
    const out = [];
    for (let i = 0; i < count; i += 1) {
      const at = (i * (scaled.length - 1)) / (count - 1);
      const lo = Math.floor(at);
      const hi = Math.min(scaled.length - 1, lo + 1);
      out.push(scaled[lo] + (scaled[hi] - scaled[lo]) * (at - lo));
    }
    return out;
  }

  function progressOf(deck) {
    const elapsed = deck && deck.elapsedSeconds;
    const remaining = deck && deck.remainingSeconds;
    if (!finite(elapsed) || !finite(remaining) || elapsed + remaining <= 0) return 0;
    return Math.min(1, Math.max(0, elapsed / (elapsed + remaining)));
  }

  function bars(values) {
    const slot = WAVE_W / values.length;
    const mid = WAVE_H / 2;
    return values.map((v, i) => {
      const x = (slot * (i + 0.5)).toFixed(2);
      const half = Math.max(1, v * WAVE_H * 0.46);
      return 'M' + x + ' ' + (mid - half).toFixed(2) + 'V' + (mid + half).toFixed(2);
    }).join('');
  }

  let clipCount = 0;

  function renderWave(el, deck, theme) {
    if (!el) return false;
    const wave = deck && Array.isArray(deck.waveform) ? deck.waveform : [];
    el.textContent = '';
    if (!wave.length) return false;
    const colours = THEMES[theme] || THEMES.out;
    const page = el.ownerDocument;
    const make = (tag, attrs) => {
      const n = page.createElementNS(SVG, tag);
      for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, String(v));
      return n;
    };
    const path = bars(resample(wave));
    const progress = progressOf(deck);
    const clipId = 'vm40-played-' + (clipCount += 1);
    const label = translated(WAVE_TITLE);
    const svg = make('svg', { viewBox: `0 0 ${WAVE_W} ${WAVE_H}`, preserveAspectRatio: 'none', role: 'img', 'aria-label': label });
    const title = make('title', {});
    title.textContent = label;
    const clip = make('clipPath', { id: clipId });
    clip.appendChild(make('rect', { x: 0, y: 0, width: (WAVE_W * progress).toFixed(2), height: WAVE_H }));
    const dim = make('path', { d: path, stroke: colours.dim, 'stroke-opacity': 0.72, 'stroke-width': 2.1, 'stroke-linecap': 'round', fill: 'none' });
    const played = make('path', { d: path, stroke: colours.played, 'stroke-width': 2.5, 'stroke-linecap': 'round', fill: 'none', 'clip-path': `url(#${clipId})` });
    const x = (WAVE_W * progress).toFixed(2);
    const cursor = make('line', { x1: x, x2: x, y1: 0, y2: WAVE_H, stroke: colours.played, 'stroke-width': 1.35, 'stroke-opacity': 0.9 });
    svg.append(title, clip, dim, played, cursor);
    el.title = label;
    el.appendChild(svg);
    return true;
  }

  const api = Object.freeze({ cssUrl, applyCover, resample, progressOf, renderWave, THEMES, WAVE_VALUES });
  root.VexMoraMediaV4040 = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
