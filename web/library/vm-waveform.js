// The one three-band waveform of the application: bass, mids and highs stacked
// around a middle line, drawn on any 2D-context-like object or written as SVG.
// Bands derived from a plain envelope are a display device, not a spectrum.
(function (root) {
  'use strict';

  const COLORS = Object.freeze({
    low: '#c2410c', mid: '#fb923c', high: '#fde7c3',
    played: 'rgba(0,0,0,.42)', cursor: 'rgba(255,255,255,.9)', line: 'rgba(255,255,255,.14)',
  });
  const DEFAULTS = Object.freeze({ columns: 64, gap: 1, progress: null, background: null, colors: COLORS, minHeight: 1 });
  const THEME = [['low', '--vm-accent-deep'], ['mid', '--vm-accent'], ['high', '--vm-accent-cream']];
  let theme = null;

  function unit(value) {
    const n = Number(value);
    return Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : 0;
  }

  function clean(values) {
    return Array.isArray(values) ? values.map(unit) : [];
  }

  function columnCount(columns) {
    const n = Math.trunc(Number(columns));
    return Number.isFinite(n) && n !== 0 ? Math.max(1, n) : DEFAULTS.columns;
  }

  function resample(values, columns) {
    const v = clean(values);
    const c = columnCount(columns);
    const n = v.length;
    if (!n) return new Array(c).fill(0);
    if (n === c) return v;
    if (n > c) {
      const out = new Array(c);
      for (let i = 0; i < c; i += 1) {
        const from = Math.floor((i * n) / c);
        const to = Math.max(from + 1, Math.floor(((i + 1) * n) / c));
        let sum = 0;
        for (let j = from; j < to; j += 1) sum += v[j];
        out[i] = sum / (to - from);
      }
      return out;
    }
    if (n === 1) return new Array(c).fill(v[0]);
    const out = new Array(c);
    for (let i = 0; i < c; i += 1) {
      const at = c === 1 ? 0 : (i * (n - 1)) / (c - 1);
      const lo = Math.floor(at);
      const hi = Math.min(n - 1, lo + 1);
      out[i] = v[lo] + (v[hi] - v[lo]) * (at - lo);
    }
    return out;
  }

  function smooth(values, radius) {
    const list = Array.isArray(values) ? values.slice() : [];
    const r = Math.max(0, Math.trunc(Number(radius)) || 0);
    if (!r) return list;
    return list.map((_, i) => {
      const from = Math.max(0, i - r);
      const to = Math.min(list.length - 1, i + r);
      let sum = 0;
      for (let j = from; j <= to; j += 1) sum += list[j];
      return sum / (to - from + 1);
    });
  }

  function bands(input, columns) {
    const c = columnCount(columns);
    if (input && typeof input === 'object' && !Array.isArray(input)
      && (Array.isArray(input.low) || Array.isArray(input.mid) || Array.isArray(input.high))) {
      return { low: resample(input.low, c), mid: resample(input.mid, c), high: resample(input.high, c), derived: false, empty: false };
    }
    if (Array.isArray(input) && input.length) {
      const v = resample(input, c);
      const slow = smooth(v, 3);
      return {
        low: slow.map(unit),
        mid: v.map((x) => unit(0.82 * x)),
        high: v.map((x, i) => unit(3 * Math.abs(x - slow[i]) + 0.22 * x)),
        derived: true,
        empty: false,
      };
    }
    const zeros = new Array(c).fill(0);
    return { low: zeros, mid: zeros.slice(), high: zeros.slice(), derived: false, empty: true };
  }

  function themeColors() {
    if (theme) return theme;
    theme = {};
    const body = root.document && root.document.body;
    if (body && typeof root.getComputedStyle === 'function') {
      const style = root.getComputedStyle(body);
      for (const [band, property] of THEME) {
        const value = style.getPropertyValue(property).trim();
        if (value) theme[band] = value;
      }
    }
    return theme;
  }

  // Options, colours and the picture's geometry, shared by canvas and SVG.
  function layout(input, opts, canvas) {
    const o = Object.assign({}, DEFAULTS, opts || {});
    const colors = Object.assign({}, COLORS, themeColors(), (opts && opts.colors) || {});
    const width = Number(o.width) > 0 ? Number(o.width) : (canvas && canvas.width) || 240;
    const height = Number(o.height) > 0 ? Number(o.height) : (canvas && canvas.height) || 40;
    const columns = columnCount(o.columns);
    const b = bands(input, columns);
    const step = width / columns;
    const barWidth = Math.max(1, step - (Number(o.gap) || 0));
    const half = height / 2;
    const minHeight = Number.isFinite(Number(o.minHeight)) ? Number(o.minHeight) : DEFAULTS.minHeight;
    const bars = [];
    for (let i = 0; i < columns; i += 1) {
      const lowH = Math.max(minHeight, b.low[i] * half);
      const midH = Math.min(lowH, Math.max(0, b.mid[i] * half * 0.72));
      const highH = Math.min(lowH, Math.max(0, b.high[i] * half * 0.46));
      const x = i * step;
      bars.push([x, lowH, colors.low]);
      if (midH > 0) bars.push([x, midH, colors.mid]);
      if (highH > 0) bars.push([x, highH, colors.high]);
    }
    const p = o.progress === null || o.progress === undefined || !Number.isFinite(Number(o.progress))
      ? null : unit(o.progress);
    return { o, colors, width, height, half, barWidth, bars, bands: b, progress: p };
  }

  function draw(ctx, input, opts) {
    const l = layout(input, opts, ctx && ctx.canvas);
    if (!ctx) return l.bands;
    const fill = (color, x, y, w, h) => {
      ctx.fillStyle = color;
      ctx.fillRect(x, y, w, h);
    };
    ctx.clearRect(0, 0, l.width, l.height);
    if (l.o.background) fill(l.o.background, 0, 0, l.width, l.height);
    fill(l.colors.line, 0, Math.round(l.half), l.width, 1);
    for (const [x, h, color] of l.bars) fill(color, x, l.half - h, l.barWidth, 2 * h);
    if (l.progress !== null) {
      fill(l.colors.played, 0, 0, l.width * l.progress, l.height);
      fill(l.colors.cursor, Math.max(0, l.width * l.progress - 1), 0, 2, l.height);
    }
    return l.bands;
  }

  function attr(value) {
    return String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
  }

  function rect(x, y, w, h, color) {
    const f = (n) => Number(n).toFixed(2);
    return `<rect x="${f(x)}" y="${f(y)}" width="${f(w)}" height="${f(h)}" fill="${attr(color)}"/>`;
  }

  function toSVG(input, opts) {
    const l = layout(input, Object.assign({ width: 240, height: 40 }, opts || {}), null);
    const parts = [];
    if (l.o.background) parts.push(rect(0, 0, l.width, l.height, l.o.background));
    parts.push(rect(0, l.half - 0.5, l.width, 1, l.colors.line));
    for (const [x, h, color] of l.bars) parts.push(rect(x, l.half - h, l.barWidth, 2 * h, color));
    if (l.progress !== null) {
      parts.push(rect(0, 0, l.width * l.progress, l.height, l.colors.played));
      parts.push(rect(Math.max(0, l.width * l.progress - 1), 0, 2, l.height, l.colors.cursor));
    }
    return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${l.width} ${l.height}" width="${l.width}" `
      + `height="${l.height}" preserveAspectRatio="none" aria-hidden="true" class="vm-waveform">${parts.join('')}</svg>`;
  }

  function fromTrack(track) {
    if (!track || typeof track !== 'object') return null;
    if (track.waveformBands && typeof track.waveformBands === 'object') return track.waveformBands;
    if (Array.isArray(track.waveform) && track.waveform.length) return track.waveform;
    if (Array.isArray(track.audioSections) && track.audioSections.length) return track.audioSections;
    return null;
  }

  if (typeof root.addEventListener === 'function') {
    root.addEventListener('vexmora:accent-changed', () => { theme = null; });
  }

  root.VexMoraWaveform = Object.freeze({ version: 1, COLORS, DEFAULTS, resample, smooth, bands, draw, toSVG, fromTrack });
})(typeof window !== 'undefined' ? window : globalThis);
