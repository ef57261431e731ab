// The first-launch screen's model.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, evaluate } from '../support/web-vm.mjs';

const ctx = createContext();
loadServed(ctx, 'vm-welcome.js');
const welcome = evaluate(ctx, 'VexMoraWelcome');
const eq = (actual, want, message) => assert.deepEqual(JSON.parse(JSON.stringify(actual)), want, message);

test('readiness counts tracks with both a BPM and a key', () => {
  const ten = Array.from({ length: 10 }, (_, i) => ({ bpm: i < 8 ? 120 : 0, key: i < 7 || i === 9 ? '8A' : ' ', artworkUrl: i < 3 ? 'data:image/png;base64,x' : '' }));
  eq({ ...welcome.readiness(ten) }, { total: 10, bpm: 8, key: 8, artwork: 3, ready: 7, pct: 70 });
  eq({ ...welcome.readiness([]) }, { total: 0, bpm: 0, key: 0, artwork: 0, ready: 0, pct: 0 });
  assert.equal(welcome.readiness([{ bpm: '128', key: '1A' }, { bpm: NaN, key: '2A' }, null]).pct, 50);
});

test('folderPath treats dashes, ellipses and points as no folder', () => {
  for (const [text, want] of [['—', ''], ['…', ''], [' - . – ', ''], ['', ''], [null, ''], ['  /music/Techno ', '/music/Techno'], ['C:\\Music', 'C:\\Music']]) {
    assert.equal(welcome.folderPath(text), want, String(text));
  }
});

test('steps and languages in order', () => {
  eq(welcome.STEPS.map((s) => s.id), ['language', 'music', 'check', 'analysis', 'covers', 'ready']);
  eq(welcome.LANGS.map((l) => l.id), ['fr', 'en', 'es', 'it', 'zh-CN']);
  assert.equal(welcome.browser, undefined);
});
