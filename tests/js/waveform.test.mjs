import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, evaluate } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vm-waveform.js');
const W = evaluate(ctx, 'VexMoraWaveform');
const plain = (v) => JSON.parse(JSON.stringify(v));

// A 2D context stand-in that records every rectangle with its colour.
function recorder(width = 240, height = 40) {
  const rects = [];
  return {
    canvas: { width, height },
    rects,
    fillStyle: '',
    clearRect(...area) { rects.push(['clear', ...area]); },
    fillRect(x, y, w, h) { rects.push([this.fillStyle, x, y, w, h]); },
  };
}

test('the module is frozen and loads without a document', () => {
  assert.ok(Object.isFrozen(W) && Object.isFrozen(W.COLORS) && Object.isFrozen(W.DEFAULTS));
  assert.equal(W.DEFAULTS.columns, 64);
  assert.equal(W.COLORS.low, '#c2410c');
});

test('resampling interpolates short inputs, averages long ones and cleans values', () => {
  const twelve = Array.from({ length: 12 }, (_, i) => i / 11);
  const up = W.resample(twelve, 64);
  assert.equal(up.length, 64);
  assert.equal(up[0], 0);
  assert.equal(up[63], 1);
  assert.ok(up.every((v, i) => i === 0 || v >= up[i - 1]), 'interpolation keeps the rise');
  const long = Array.from({ length: 1000 }, (_, i) => i % 2);
  const down = W.resample(long, 64);
  assert.equal(down.length, 64);
  assert.ok(down.every((v) => v > 0.4 && v < 0.6), 'columns average 15 or 16 values');
  const cases = [
    [[], 4, [0, 0, 0, 0]],
    [[0.3], 3, [0.3, 0.3, 0.3]],
    [[NaN, -1, 2, 'x', null, 0.5], 6, [0, 0, 1, 0, 0, 0.5]],
    [[1, 0], 0, null],
  ];
  for (const [values, columns, want] of cases) {
    const got = plain(W.resample(values, columns));
    if (want) assert.deepEqual(got, want, JSON.stringify(values));
    else assert.equal(got.length, 64, 'zero columns means the default');
  }
  assert.deepEqual(plain(W.smooth([0, 3, 0, 3], 1)), [1.5, 1, 2, 1.5]);
  assert.deepEqual(plain(W.smooth([1, 2], 0)), [1, 2]);
});

test('bands: explicit bands are resampled, envelopes derived, anything else is empty', () => {
  const explicit = W.bands({ low: [1, 1], high: [0.5] }, 4);
  assert.deepEqual(plain(explicit), { low: [1, 1, 1, 1], mid: [0, 0, 0, 0], high: [0.5, 0.5, 0.5, 0.5], derived: false, empty: false });
  const derived = W.bands([0.5, 0.5, 0.5], 8);
  assert.equal(derived.derived, true);
  assert.ok(derived.mid.every((v) => Math.abs(v - 0.41) < 1e-9));
  assert.ok(derived.high.every((v) => Math.abs(v - 0.11) < 1e-9), 'a flat envelope only keeps the 0.22 share');
  for (const none of [[], null, 'abc', 7]) assert.equal(W.bands(none, 8).empty, true);
  const huge = W.bands(Array.from({ length: 100000 }, (_, i) => (i < 50000 ? 0 : 1)), 64);
  assert.deepEqual([huge.mid[0], huge.mid[31], huge.mid[32], huge.mid[63]], [0, 0, 0.82, 0.82], '100,000 values average per column');
});

test('draw paints background, middle line, bars, played part and cursor on any context', () => {
  const ctx = recorder(64, 40);
  const got = W.draw(ctx, new Array(64).fill(0), { gap: 0, progress: 1.2, background: '#000' });
  assert.equal(got.derived, true);
  const [clear, background, line, ...rest] = ctx.rects;
  assert.deepEqual(clear, ['clear', 0, 0, 64, 40]);
  assert.deepEqual(background, ['#000', 0, 0, 64, 40]);
  assert.deepEqual(line, [W.COLORS.line, 0, 20, 64, 1]);
  const bars = rest.slice(0, -2);
  assert.equal(bars.length, 64, 'silence draws only the 1 px low bars');
  assert.ok(bars.every(([color, , y, w, h]) => color === W.COLORS.low && y === 19 && w === 1 && h === 2));
  assert.deepEqual(rest.slice(-2), [[W.COLORS.played, 0, 0, 64, 40], [W.COLORS.cursor, 63, 0, 2, 40]]);

  const loud = recorder();
  W.draw(loud, [1, 1], { columns: 2, progress: null, colors: { low: 'red' } });
  const colors = loud.rects.slice(2).map((r) => r[0]);
  assert.deepEqual(colors, ['red', W.COLORS.mid, W.COLORS.high, 'red', W.COLORS.mid, W.COLORS.high], 'no played mark for null');
  const [, x, y, w, h] = loud.rects[3];
  assert.deepEqual([x, y, w, h].map((v) => Number(v.toFixed(3))), [0, 8.192, 119, 23.616], 'mid 0.82 × 0.72 of half, centred');
  assert.equal(W.draw(null, [0.5]).empty, false, 'without a context the bands are answered');
});

test('toSVG writes the same picture with two-decimal coordinates', () => {
  const svg = W.toSVG([0.5], { columns: 3, progress: 0.5 });
  assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" viewBox="0 0 240 40" width="240" height="40" preserveAspectRatio="none" aria-hidden="true" class="vm-waveform">/);
  assert.match(svg, /<rect x="0.00" y="19.50" width="240.00" height="1.00" fill="rgba\(255,255,255,.14\)"\/>/);
  assert.match(svg, /<rect x="80.00" y="10.00" width="79.00" height="20.00" fill="#c2410c"\/>/);
  assert.match(svg, /<rect x="119.00" y="0.00" width="2.00" height="40.00"/);
  assert.equal((svg.match(/<rect /g) || []).length, 1 + 9 + 2);
  assert.ok(!W.toSVG([], { colors: { low: '"><script>' } }).includes('"><script>'), 'colours are attribute-escaped');
});

test('fromTrack picks bands, then the envelope, then the stored sections', () => {
  const cases = [
    [{ waveformBands: { low: [1] }, waveform: [1], audioSections: [1] }, { low: [1] }],
    [{ waveform: [0.2], audioSections: [1] }, [0.2]],
    [{ waveform: [], audioSections: [0.4] }, [0.4]],
    [{ audioSections: [] }, null],
    [null, null],
  ];
  for (const [track, want] of cases) assert.deepEqual(plain(W.fromTrack(track)), want);
});
