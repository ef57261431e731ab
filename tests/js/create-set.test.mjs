// The create-a-set screen's model half: scenes, blocks and road-map plans,
// the why text, the key wheel, card curves and ids, and the drop-down model.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vm-camelot.js', 'vm-freeze.js', 'vm-create-set.js', 'vm-create-set-presentation.js', 'vm-select.js');
const C = ctx.VexMoraCreateSet;
const P = ctx.VexMoraCreateSetPresentation;
const Sel = ctx.VexMoraSelect;
const plain = (value) => JSON.parse(JSON.stringify(value));

test('scenes are stable per id, blocks follow views and the road map goes back where it came from', () => {
  assert.equal(C.browser, undefined, 'no browser half outside a page');
  assert.equal(C.coverScene(''), 'vexmora-set-scenes/clubnight.webp');
  assert.equal(C.coverScene(null), C.coverScene(''));
  // "ab" = 97 × 31 + 98 = 3105, 3105 mod 7 = 4; a long id wraps through 32 bits.
  assert.equal(C.coverScene('ab'), 'vexmora-set-scenes/libraryclub.webp');
  const long = 'set-2026-12-31-very-long-identifier-0123456789';
  let n = 0;
  for (const ch of long) n = (n * 31 + ch.charCodeAt(0)) % 2 ** 32;
  assert.equal(C.coverScene(long), C.COVER_SCENES[n % 7]);
  assert.equal(C.coverScene(long), C.coverScene(long));
  const scenes = new Set(['set-1', 'set-2', 'set-3', 'set-4'].map(C.coverScene));
  assert.ok(scenes.size > 1, 'ids one character apart spread over scenes');
  assert.ok(!C.COVER_SCENES.includes(C.HERO_SCENE));
  const views = [['new', 'settings'], ['criteria', 'settings'], ['generation', 'settings'], ['comparison', 'proposals'], ['result', 'detail'],
    ['sets', 'saved'], ['unknown', 'settings'], [undefined, 'settings'], ['toString', 'settings']];
  for (const [view, block] of views) assert.equal(C.blockForView(view), block, String(view));
  assert.deepEqual(plain(C.roadmapPlan('')), { print: 'prep', back: 'generator' });
  assert.deepEqual(plain(C.roadmapPlan(undefined)), { print: 'prep', back: 'generator' });
  assert.deepEqual(plain(C.roadmapPlan('sets')), { print: 'prep', back: 'sets' });
  assert.ok(Object.isFrozen(C.VARIANTS) && Object.isFrozen(C.VARIANTS[0]));
});

test('the why text names key steps and tempo gaps', () => {
  const t = (key, bpm) => ({ key, bpm });
  const cases = [
    [null, t('8A', 124), 'Ouverture du set'],
    [t('12A', 0), t('1A', 0), '+1 tonalité'],
    [t('1A'), t('12A'), '−1 tonalité'],
    [t('8A'), t('8B'), 'Passage mineur / majeur'],
    [t('8A'), t('3B'), '8A → 3B'],
    [t(' 8a '), t('8A'), 'Même tonalité'],
    [t('', 124), t('', 126.04), '+2 BPM'],
    [t('', 126), t('', 124.5), '−1.5 BPM'],
    [t('9A', 124), t('9A', 124), 'Même tonalité · même BPM'],
    [t('13A', 124), t('1A', 0), '13A → 1A'],
    [t('', 0), t('', 126), ''],
  ];
  for (const [prev, track, text] of cases) assert.equal(P.whyText(prev, track), text, JSON.stringify([prev, track]));
  assert.equal(P.whyText(t('12A'), t('1A'), (key) => `<${key}>`), '<look.gen.why.keyUp>', 'texts come from the caller');
});

test('keys parse strictly, spaced or not, and the wheel plans route, jumps and a shortened path', () => {
  const key = ctx.VexMoraCamelot.parts;
  for (const [text, num, letter] of [[' 12B ', 12, 'B'], ['8a', 8, 'A'], ['8 A', 8, 'A'], ['08A', 8, 'A']]) {
    assert.deepEqual(plain(key(text)), { num, letter }, text);
  }
  for (const bad of ['13A', '', '0A', 'A8', '8C', '8 - A', null]) assert.equal(key(bad), null, String(bad));
  assert.equal(P.neighbours(key('12A'), key('1A')), true);
  assert.equal(P.neighbours(key('8A'), key('3B')), false);

  assert.equal(P.wheelPlan(['8A', '', 'x']), null, 'one readable key hides the wheel');
  const calm = P.wheelPlan(['8A', '8A', '9A']);
  assert.deepEqual([calm.route.length, calm.jumps, calm.path], [2, 0, '8A → 9A']);
  const jump = P.wheelPlan(['8A', '3B']);
  assert.equal(jump.jumps, 1);
  const keys = ['1A', '2A', '3A', '4A', '5A', '6A', '7A', '8A', '9A', '10A', '11A'];
  const long = P.wheelPlan(keys);
  assert.equal(long.path, '1A → 2A → 3A → 4A → 5A → 6A → 7A → 8A → … → 11A');
  assert.equal(P.wheelPlan(keys.slice(0, 9)).path, keys.slice(0, 9).join(' → '), 'nine keys are all shown');
  assert.deepEqual([long.start.num, long.end.num, long.jumps], [1, 11, 0]);
});

test('card curves use energy, else BPM, and read ids from listening buttons', () => {
  assert.equal(P.cardCurve([{ energy: 50 }]), '0,30 300,30');
  assert.equal(P.cardCurve([]), '0,30 300,30');
  assert.equal(P.cardCurve([{ energy: 40 }, { energy: 0 }, { energy: 80 }]), '0,54 300,6', 'unknown energy after the first is left out');
  assert.equal(P.cardCurve([{ bpm: 120 }, { bpm: 124 }, { bpm: 122 }]), '0,54 150,6 300,30');
  assert.equal(P.cardCurve([{ bpm: 124 }, { bpm: 124 }]), '0,54 300,54', 'a flat run gets a span of 1');
  assert.equal(P.cardCurve([{ bpm: 0 }, { bpm: 0 }]), '0,30 300,30', 'no tempo anywhere: the flat line');
  assert.deepEqual(plain(P.cardIds(['["t1","x"]', '["t1"]', 'not json', '[]', '[""]', '[7]'])), ['t1', '7']);
});

// A stand-in for a select control: options, groups and the two events.
function fakeSelect(children, value, extra = {}) {
  const events = [];
  const control = {
    tagName: 'SELECT', value, multiple: false, disabled: false, size: 0, children, ...extra,
    closest: (scope) => (extra.outside ? null : scope === '#generator' ? {} : null),
    dispatchEvent: (event) => { events.push([event.type, event.bubbles]); return true; },
  };
  return { control, events };
}
const option = (value, text, more = {}) => ({ tagName: 'OPTION', value, text, label: text, disabled: false, hidden: false, ...more });

test('drop-down rows, the next enabled line, eligibility and choosing', () => {
  const group = { tagName: 'OPTGROUP', label: 'House', disabled: true, children: [option('deep', 'Deep')] };
  const { control, events } = fakeSelect([option('', '  Tous  '), option('x', 'Caché', { hidden: true }), group, option('tech', 'Tech', { disabled: true }), option('afro', '', { label: 'Afro' })], 'afro');
  const rows = plain(Sel.rows(control));
  assert.deepEqual(rows.map((r) => [r.group ? 'group' : r.value, r.label, !!r.disabled, !!r.hidden, !!r.selected]), [
    ['', 'Tous', false, false, false], ['x', 'Caché', false, true, false], ['group', 'House', false, false, false],
    ['deep', 'Deep', true, false, false], ['tech', 'Tech', true, false, false], ['afro', 'Afro', false, false, true]]);
  assert.equal(Sel.nextEnabled(rows, 0, 1), 5, 'hidden, group and disabled lines are skipped');
  assert.equal(Sel.nextEnabled(rows, 5, 1), -1, 'no wrap at the end');
  assert.equal(Sel.nextEnabled(rows, 5, -1), 0);
  assert.equal(Sel.nextEnabled(rows, -1, 1), 0);

  assert.equal(Sel.eligible(control), true);
  for (const extra of [{ multiple: true }, { size: 4 }, { disabled: true }, { outside: true }]) assert.equal(Sel.eligible(fakeSelect([], '', extra).control), false, JSON.stringify(extra));
  assert.equal(Sel.eligible({ tagName: 'INPUT', closest: () => ({}) }), false);

  assert.equal(Sel.choose(control, 'afro'), false);
  assert.deepEqual(events, [], 'the selected line sends nothing');
  assert.equal(Sel.choose(control, ''), true);
  assert.equal(control.value, '');
  assert.deepEqual(events, [['input', true], ['change', true]]);
});
