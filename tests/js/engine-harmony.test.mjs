import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore, loadServed, evaluate } from '../support/web-vm.mjs';

const ctx = createContext({ S: { tracks: [] }, coreService: () => null, provideCore: () => {}, playerState: () => null });
loadServed(ctx, 'vm-library.js', 'vm-generator-eligibility.js');
loadCore(ctx, (n) => n === '17-next-task.js' || n.startsWith('2') || n.startsWith('4') || n.startsWith('5'));
const { keyRel, validHarmony, bpmDist, genreSim } = evaluate(ctx, '({ keyRel, validHarmony, bpmDist, genreSim })');

const KEYS = [];
for (let n = 1; n <= 12; n += 1) KEYS.push(`${n}A`, `${n}B`);

test('every pair of the 24 Camelot keys has its wheel relation', () => {
  for (const a of KEYS) {
    const num = Number.parseInt(a, 10);
    const letter = a.at(-1);
    const up = `${num === 12 ? 1 : num + 1}${letter}`;
    const down = `${num === 1 ? 12 : num - 1}${letter}`;
    const relative = `${num}${letter === 'A' ? 'B' : 'A'}`;
    const seen = { exact: 0, smooth: 0, mode: 0, clash: 0 };
    for (const b of KEYS) {
      const rel = keyRel(a, b);
      seen[rel] += 1;
      const want = b === a ? 'exact' : b === up || b === down ? 'smooth' : b === relative ? 'mode' : 'clash';
      assert.equal(rel, want, `${a} → ${b}`);
      assert.equal(keyRel(b, a), rel, `${b} → ${a} is symmetric`);
    }
    assert.deepEqual(seen, { exact: 1, smooth: 2, mode: 1, clash: 20 }, a);
  }
});

test('key relations read key names and agree with the key reader on padded and out-of-range codes', () => {
  const cases = [
    ['8A', 'Am', 'exact'], ['8a', ' 8A ', 'exact'], ['12A', '1A', 'smooth'], ['1A', '12A', 'smooth'],
    ['8A', '9B', 'clash'], ['8A', '', 'unknown'], ['F#m', '11A', 'exact'], ['E♭ minor', '3A', 'smooth'],
    ['08A', '8A', 'exact'], ['08A', '9A', 'smooth'], ['08A', '08B', 'mode'], ['012A', '12A', 'unknown'],
    ['13A', '13A', 'unknown'], ['13A', '1A', 'unknown'], ['0B', '1B', 'unknown'], ['00b', '00b', 'unknown'],
    ['Cb major', 'Cb major', 'unknown'], ['Am7', '8A', 'unknown'], ['H minor', '8A', 'unknown'], ['EB', 'EB', 'unknown'],
    [null, undefined, 'unknown'], [8, '8A', 'unknown'], ['x'.repeat(10000), '8A', 'unknown'],
  ];
  for (const [a, b, want] of cases) assert.equal(keyRel(a, b), want, `${JSON.stringify(a)?.slice(0, 20)} → ${b}`);
});

test('harmony is valid for a first track and for compatible keys only', () => {
  const cases = [
    [null, { key: '8A' }, true], [{ key: '8A' }, undefined, true], [{ key: '8A' }, { key: '9A' }, true],
    [{ key: '8A' }, { key: '8B' }, true], [{ key: '08A' }, { key: '7A' }, true], [{ key: '8A' }, { key: '9B' }, false],
    [{ key: '8A' }, { key: '' }, false], [{}, { key: '8A' }, false], [{ key: '13A' }, { key: '13A' }, false],
  ];
  for (const [a, b, want] of cases) assert.equal(validHarmony(a, b), want, JSON.stringify([a, b]));
});

test('tempo distance counts half and double tempo as close', () => {
  const cases = [
    [70, 140, 0], [128, 65, 2], [128, 126, 2], [87, 174, 0], [124, 125.5, 1.5], ['124', '125.5', 1.5],
    [120, 0, 8], [undefined, 128, 8], ['', '', 8], ['abc', 120, 8], [null, null, 8], [Infinity, 120, 8],
    [999, 120, 759],
  ];
  for (const [a, b, want] of cases) assert.equal(bpmDist(a, b), want, `${a} / ${b}`);
});

test('genre similarity compares lower-cased words of three letters or more', () => {
  const cases = [
    ['Deep House', 'Tech House', 0.65], ['House', 'house', 1], ['Hip-Hop', 'Hip Hop', 0.65],
    ['DnB', 'Drum & Bass', 0], ['', 'House', 0], ['House', undefined, 0], ['UK Garage', 'UK Drill', 0],
    ['DJ Tools', 'DJ Edits', 0], ['électro', 'electro', 0], ['House ', 'House', 0.65],
    ['x'.repeat(10000), 'x'.repeat(10000), 1], [`${'a '.repeat(5000)}techno`, 'Techno', 0.65],
  ];
  for (const [a, b, want] of cases) assert.equal(genreSim(a, b), want, `${String(a).slice(0, 20)} / ${b}`);
});
