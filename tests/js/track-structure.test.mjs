import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore, loadServed, evaluate } from '../support/web-vm.mjs';

const ctx = createContext({ S: { tracks: [] }, coreService: () => null, provideCore: () => {}, playerState: () => null });
loadServed(ctx, 'vm-library.js', 'vm-generator-eligibility.js');
loadCore(ctx, (n) => ['10-helpers.js', '21-tracks.js', '24-library-glue.js', '41-set-clock.js', '84-track-structure.js'].includes(n));
const { vmStructureV3, vmStructureSummaryV3, vmSnapPhraseV3, structureBadgeBlock } = evaluate(ctx,
  '({ vmStructureV3, vmStructureSummaryV3, vmSnapPhraseV3, structureBadgeBlock })');

const plain = (x) => JSON.parse(JSON.stringify(x));
const round4 = (x) => Math.round(x * 10000) / 10000;
const cue = (name, start) => ({ name, start, type: 0, num: -1 });
const WORKED = {
  duration: 360, bpm: 128, audioRoleConfidence: 0.8,
  audioSections: [0.25, 0.28, 0.35, 0.42, 0.3, 0.22, 0.58, 0.88, 0.72, 0.45, 0.33, 0.2],
};

test('the worked curve gives its markers in time order with their confidences', () => {
  const s = vmStructureV3(WORKED);
  assert.deepEqual(plain(s.markers).map((m) => [m.type, m.time, round4(m.confidence)]), [
    ['intro', 60, 0.58], ['build', 150, 0.6518], ['drop', 180, 0.7045], ['peak', 210, 0.7],
    ['break', 270, 0.5581], ['outro', 270, 0.58],
  ]);
  assert.equal(round4(s.confidence), 0.78);
  assert.equal(s.drop2, null);
  assert.equal(s.source, 'Audio Intelligence + grille de phrases');
  assert.equal(vmStructureSummaryV3(WORKED).split(' · ')[2], 'Drop estimé 3:00');
  assert.match(structureBadgeBlock(WORKED), /Structure DJ estimée.*Confiance structurelle ≈ 78 %/);
});

test('named cues: their type, snapping, the 2 s rule and their rank against the curve', () => {
  const cases = [
    // name(s), times, bpm, expected [type, time] list
    [['Drop'], [61.3], 128, [['drop', 60]]],
    [['Mix-Out'], [200], 128, [['outro', 195]]],
    [['Break', 'break'], [100, 101], 128, [['break', 105]]],
    [['Drop'], [61.3], 0, [['drop', 61.3]]],
    [['Intro  Énd', 'Cue 1'], [31], 128, [['intro', 30]]],
    [['Exit'], [999], 128, [['outro', 299]]],
  ];
  for (const [names, times, bpm, want] of cases) {
    const t = { duration: 300, bpm, cuePoints: names.map((n, i) => cue(n, times[i] ?? times[0])) };
    const s = vmStructureV3(t);
    assert.deepEqual(plain(s.markers).map((m) => [m.type, m.time]), want, names.join('/'));
    assert.equal(s.confidence, 0.55);
    assert.equal(s.source, 'Hot Cues / durée');
  }
  const both = vmStructureV3({ ...WORKED, cuePoints: [cue('Main drop', 120)] });
  assert.equal(both.drop.label, 'Main drop');
  assert.equal(both.drop.time, 120);
  assert.ok(both.markers.some((m) => m.type === 'drop' && m.label === 'Drop estimé'));
});

test('missing inputs give an empty estimate, never a broken one', () => {
  assert.equal(vmStructureV3({ cuePoints: [cue('Drop', 10)] }).markers.length, 0);
  assert.equal(vmStructureV3({ cuePoints: [cue('Drop', 10)] }).source, 'durée inconnue');
  const bare = { duration: 300, bpm: 124 };
  assert.equal(vmStructureV3(bare).confidence, 0);
  assert.equal(vmStructureSummaryV3(bare), 'Structure non estimée');
  assert.equal(structureBadgeBlock(bare), '');
  const odd = vmStructureV3({ duration: 240, audioSections: [NaN, 'x', 0.5, null], cuePoints: Array.from({ length: 200 }, (_, i) => cue('Break', i * 3)) });
  assert.ok(odd.markers.every((m) => Number.isFinite(m.time) && m.time >= 0 && m.time <= 239));
  // 128 cues are kept; unsnapped, the 80 inside stay apart and the 48 past the end pile up at 239 s as one.
  assert.equal(odd.markers.filter((m) => m.label === 'Break').length, 81);
  assert.equal(vmSnapPhraseV3({ bpm: 128, duration: 100 }, 500), 99);
  assert.equal(vmSnapPhraseV3({ bpm: 128 }, 'abc'), 0);
  assert.equal(vmSnapPhraseV3({ bpm: 128 }, 22.5), 30);
});

test('a cue name is shown as text inside the badge', () => {
  assert.doesNotMatch(structureBadgeBlock({ duration: 200, cuePoints: [cue('<b>Drop</b>', 30)] }), /<b>/);
});
