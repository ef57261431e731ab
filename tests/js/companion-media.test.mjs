// Covers and small waves of the companion windows: which cover addresses are
// used, how they are quoted for CSS, and how a wave is brought to 84 values.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const M = loadServed(createContext(), 'vm-cover-address.js', 'vexmora-v4040-media.js').VexMoraMediaV4040;

// A cover box with just what applyCover touches.
function coverBox() {
  const props = new Map();
  const classes = new Set();
  return {
    props, classes, title: '',
    style: { setProperty: (k, v) => props.set(k, v), removeProperty: (k) => props.delete(k) },
    classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c) },
  };
}

test('applyCover shows only covers from a safe address, else the Quarnel visual', () => {
  const cases = [
    [' https://covers.example/a.jpg ', true],
    ['quarnel-file://localhost/%2Fmusic%2Fa.jpg', true],
    ['data:image/png;base64,AAAA', true],
    ['data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=', false],
    ['data:image/svg+xml,<svg onload="x()"/>', false],
    ['javascript:alert(1)', false],
    [undefined, false],
  ];
  for (const [artworkUrl, shown] of cases) {
    const box = coverBox();
    box.props.set('background-image', 'url("old.jpg")');
    assert.equal(M.applyCover(box, { artworkUrl }), shown, String(artworkUrl));
    assert.equal(box.classes.has('has-artwork'), shown, String(artworkUrl));
    assert.equal(box.props.has('background-image'), shown, String(artworkUrl));
    if (shown) assert.ok(box.props.get('background-image').endsWith(`url("${artworkUrl.trim()}")`), String(artworkUrl));
  }
});

test('cssUrl quotes the address so it cannot close the declaration', () => {
  const cases = [
    ['https://c.example/a.jpg', 'url("https://c.example/a.jpg")'],
    ['https://c.example/a".jpg', 'url("https://c.example/a\\".jpg")'],
    ["https://c.example/a'b", 'url("https://c.example/a\\\'b")'],
    ['https://c.example/a\\b', 'url("https://c.example/a\\\\b")'],
    ['https://c.example/x); background: red; (', 'url("https://c.example/x\\); background: red; \\(")'],
    ['https://c.example/a\nb\r\nc', 'url("https://c.example/a\\a b\\a c")'],
  ];
  for (const [input, expected] of cases) assert.equal(M.cssUrl(input), expected, JSON.stringify(input));
  const long = M.cssUrl('https://c.example/' + '"'.repeat(5000));
  assert.equal(long.length, 'url("https://c.example/")'.length + 10000);
});

test('resample normalises, clamps and brings any wave to 84 values', () => {
  const same = (a, b) => a.length === b.length && a.every((v, i) => Math.abs(v - b[i]) < 1e-9);
  assert.ok(same(M.resample([]), new Array(84).fill(0.25)), 'no value gives 0.25');
  assert.ok(same(M.resample([7]), new Array(84).fill(1)), 'a single value is repeated');
  const ramp = M.resample([0, 10]);
  assert.deepEqual([ramp.length, ramp[0], ramp[83]], [84, 0.03, 1], 'clamped to 0.03-1 after normalising');
  assert.ok(Math.abs(ramp[42] - (0.03 + 0.97 * (42 / 83))) < 1e-9, 'linear between the two ends');
  assert.ok(same(M.resample([0, 0, 0]), new Array(84).fill(0.03)), 'a silent wave stays at the floor');
  assert.ok(M.resample(['x', null, 4]).every((v) => v >= 0.03 && v <= 1));
});

test('progressOf is elapsed over the whole, clamped, 0 when unknown', () => {
  const cases = [[{ elapsedSeconds: 30, remainingSeconds: 90 }, 0.25], [{ elapsedSeconds: 30 }, 0], [{ elapsedSeconds: -5, remainingSeconds: 10 }, 0],
    [{ elapsedSeconds: 0, remainingSeconds: 0 }, 0], [null, 0]];
  for (const [deck, expected] of cases) assert.equal(M.progressOf(deck), expected, JSON.stringify(deck));
});
