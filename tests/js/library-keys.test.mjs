import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore, evaluate } from '../support/web-vm.mjs';

const ctx = loadCore(createContext(), (name) => name === '20-keys.js');
const normalizeKey = evaluate(ctx, 'normalizeKey');

test('key texts normalise to Camelot codes', () => {
  const cases = [
    ['8a', '8A'], [' 8A ', '8A'], ['Am', '8A'], ['A minor', '8A'], ['a min', '8A'], ['AM', '8A'],
    ['F#m', '11A'], ['E♭ minor', '2A'], ['Dbmaj', '3B'], ['C', '8B'], ['Gb', '2B'], ['C#  major', '3B'],
    ['G♯m', '1A'], ['Bbm', '3A'], ['B', '1B'], ['12b', '12B'], ['1A', '1A'],
    ['08A', '8A'], ['08a', '8A'], ['012B', '012B'],
    ['', ''], ['   ', ''], [null, ''], [undefined, ''], [false, ''], [0, ''],
  ];
  for (const [raw, want] of cases) assert.equal(normalizeKey(raw), want, JSON.stringify(raw));
});

test('unrecognised keys come back as cleaned text', () => {
  const cases = [
    ['Cb major', 'Cb major'], ['Am7', 'Am7'], ['H minor', 'H minor'], ['EB', 'EB'],
    ['13A', '13A'], ['0A', '0A'], ['00b', '00b'], ['E♭  dorian', 'Eb dorian'], ['  C\tminor  x', 'C minor x'],
  ];
  for (const [raw, want] of cases) assert.equal(normalizeKey(raw), want, JSON.stringify(raw));
});
