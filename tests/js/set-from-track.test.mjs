import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, evaluate } from '../support/web-vm.mjs';

const ctx = createContext();
loadServed(ctx, 'vm-library.js', 'vm-set-from-track.js');
const sft = evaluate(ctx, 'VexMoraSetFromTrack');
const plain = (x) => JSON.parse(JSON.stringify(x));
const family = (g) => evaluate(ctx, 'VexMoraLibrary.genreFamily')(g);

test('the plan follows the track: tempo window and energy, with their limits', () => {
  const cases = [
    [{ bpm: 128 }, () => 7, { bpmMin: 125, bpmMax: 134, energyStart: 70, energyEnd: 95 }],
    [{ bpm: 55, energy: 50 }, null, { energyStart: 50, energyEnd: 75 }],
    [{ bpm: 250 }, () => 98, { energyStart: 90, energyEnd: 95 }],
    [{ bpm: 60 }, () => 12, { bpmMin: 57, bpmMax: 66, energyStart: 20, energyEnd: 45 }],
    [{ bpm: 'x' }, () => 0, {}],
  ];
  for (const [track, energy, want] of cases) assert.deepEqual(plain(sft.autoPlan(track, energy)), want, JSON.stringify(track));
  assert.equal(sft.STORE, 'quarnel:set-from-track');
  assert.equal(sft.FIELDS.length, 14);
  assert.deepEqual(plain(sft.RESET), { briefContext: 'free', briefStyle: 'coherent', briefSources: 'all' });
});

test('the guessed family is the most frequent within the window; the first to reach a count keeps it', () => {
  const plan = { bpmMin: 120, bpmMax: 130 };
  const lib = [
    { genre: 'Techno', bpm: 125 }, { genre: 'House', bpm: 126 }, { genre: 'House', bpm: 140 },
    { genre: 'Techno', bpm: 122 }, { genre: 'Deep House', bpm: 124 }, { genre: '', bpm: 124 }, { genre: 'Zydeco', bpm: 124 },
  ];
  const guess = sft.guessFamily(lib, plan, family);
  assert.equal(guess, family('Techno'));
  assert.notEqual(family('Techno'), family('House'));
  assert.equal(sft.guessFamily([{ genre: 'Zydeco', bpm: 124 }], plan, () => 'Other'), '');
  assert.equal(sft.guessFamily(lib, {}, family), '');
  // A tie: the family that reached the count first wins.
  assert.equal(sft.guessFamily([{ genre: 'House', bpm: 125 }, { genre: 'Techno', bpm: 125 }], plan, family), family('House'));
});

test('the banner chips in their order, and a quoted picture address', () => {
  const chips = plain(sft.chips({ key: '8A' }, { bpmMin: 125, bpmMax: 134, energyStart: 70, energyEnd: 95 }, 'House', 90, true));
  assert.deepEqual(chips, [
    { key: 'look.sft.chipOpen', text: 'En ouverture' },
    { key: 'look.sft.chipGuess', text: 'Genre deviné :', value: 'House' },
    { text: '125–134 BPM' },
    { key: 'look.sft.chipKey', text: 'Clé de départ', value: '8A' },
    { key: 'look.sft.chipEnergy', text: 'Énergie', value: '70 → 95' },
    { text: '90 min' },
  ]);
  assert.deepEqual(plain(sft.chips({}, {}, 'Techno', 0, false)), [{ key: 'look.sft.chipOpen', text: 'En ouverture' }, { text: 'Techno' }]);
  assert.equal(sft.cssUrl('https://x/a").b(c)\\'), 'url("https://x/a\\22 ).b(c)\\5c ")');
});
