// The generator page's own rules outside a page: the energy editor's samples,
// the brief's energy choices and duration, the whole-number fields and what
// "Repartir des critères simples" keeps and clears.
import test from 'node:test';
import assert from 'node:assert/strict';
import { engineContext } from './engine-context.mjs';
import { loadCore } from '../support/web-vm.mjs';

function pageContext(state) {
  const engine = engineContext(state);
  engine.ctx.onCore = () => {};
  loadCore(engine.ctx, (n) => n === '80-generator-studio.js' || n === '81-generator-brief.js');
  // Values of the page's realm, compared as plain data.
  engine.json = (code) => JSON.parse(engine.run(`JSON.stringify(${code})`));
  return engine;
}

test('the energy editor draws 25 clamped samples of the chosen curve', () => {
  const { json } = pageContext();
  const samples = (settings, curve = [35, 50, 75, 90, 65]) => json(`energyEditorSamples(${JSON.stringify(settings)}, ${JSON.stringify(curve)})`);
  const custom = samples({ genMode: 'custom', genEnergyStart: '45', genEnergyEnd: '82' });
  assert.equal(custom.length, 25);
  assert.deepEqual([custom[0], custom[12], custom[18], custom[24]], [35, 75, 90, 65]);
  const cases = [
    // [settings, first, middle, last]
    [{ genMode: 'smart', genEnergyStart: '45', genEnergyEnd: '82' }, 45, 63.5, 82],
    [{ genMode: 'balanced', genEnergyStart: '40', genEnergyEnd: '80' }, 60, 60, 60],
    [{ genMode: 'wave', genEnergyStart: '45', genEnergyEnd: '82' }, 45, 63.5, 82],
    [{ genMode: 'down', genEnergyStart: '75', genEnergyEnd: '35' }, 75, 55, 35],
    [{ genMode: 'down', genEnergyStart: '45', genEnergyEnd: '82' }, 45, 26.5, 8],
    [{ genMode: 'smart', genEnergyStart: '', genEnergyEnd: '' }, 45, 63.5, 82],
    [{ genMode: 'down', genEnergyStart: '20', genEnergyEnd: '99' }, 20, 1, 1],
  ];
  for (const [settings, first, middle, last] of cases) {
    const got = samples(settings);
    assert.deepEqual([got[0], got[12], got[24]].map((v) => Math.round(v * 100) / 100), [first, middle, last], JSON.stringify(settings));
  }
  const wave = samples({ genMode: 'wave', genEnergyStart: '90', genEnergyEnd: '100' });
  assert.ok(wave.every((v) => v >= 1 && v <= 100), 'the wave above 100 is held to 100');
  assert.equal(Math.max(...wave), 100);
});

test('brief energies set both ends and the curve; other pairs read as the disabled custom choice', () => {
  const { run, json } = pageContext();
  assert.deepEqual(json('briefEnergyChoice("60,95")'), { start: 60, end: 95, mode: 'smart' });
  assert.deepEqual(json('briefEnergyChoice("75,35")'), { start: 75, end: 35, mode: 'down' });
  assert.equal(run('briefEnergyChoice("custom")'), null);
  assert.equal(run('briefEnergyChoice("50,70")'), null);
  assert.equal(run('briefEnergyValue("30", "55", false)'), '30,55');
  assert.equal(run('briefEnergyValue("50", "70", false)'), 'custom');
  assert.equal(run('briefEnergyValue("30", "55", true)'), 'custom', 'a journey overrides the brief energies');
});

test('numbers are whole and in range, or refused', () => {
  const { run } = pageContext();
  const cases = [['3', 3], ['3.5', null], ['', null], ['1e3', null], ['-0', 0], [' 12 ', 12], ['-1', -1], ['-2', null], ['101', null], ['abc', null]];
  for (const [raw, want] of cases) assert.equal(run(`wholeNumberIn(${JSON.stringify(raw)}, -1, 100)`), want, raw);
  assert.ok(Object.is(run('wholeNumberIn("-0", 0, 10)'), 0), '-0 is stored as 0');
  const durations = [['0', 0], ['720', 720], ['721', null], ['', null], ['-5', null], ['abc', null], ['90', 90]];
  for (const [raw, want] of durations) assert.equal(run(`briefDurationValue(${JSON.stringify(raw)})`), want, `duration ${raw}`);
});

test('the reset to simple criteria keeps the brief choices, genre 1, duration and energies, and clears the rest', () => {
  const { run, json, form, calls } = pageContext({
    studio: { context: 'peak', direction: 'techno', source: 'local', mode: 'advanced', briefTempo: 'manual', journey: true, b2b: true,
      mood: 'dark', required: ['t1', 't2'], hitRatio: 40 },
    anchors: { start: 't1', peak: 't2', end: 't3' }, subPrefs: { techhouse: 'avoid' }, avoidRepeats: true, djPreset: 'peak',
  });
  const values = { genGenre1: 'exact:Tech House', genGenre2: 'Techno', genGenre3: 'House', genDuration: '75', genEnergyStart: '60',
    genEnergyEnd: '95', genMode: 'wave', genCount: '38', genSeed: 't9' };
  for (const [id, value] of Object.entries(values)) form.get(id).value = value;
  run('resetSimpleBrief()');
  const studio = json('S.studio');
  assert.deepEqual([studio.context, studio.direction, studio.source, studio.mode, studio.briefTempo], ['peak', 'techno', 'local', 'quick', 'auto']);
  assert.deepEqual([studio.journey, studio.b2b, studio.mood, studio.required.length, studio.hitRatio], [false, false, 'any', 0, -1]);
  assert.deepEqual(json('[S.anchors, S.subPrefs, S.avoidRepeats, S.djPreset]'), [{ start: '', peak: '', end: '' }, {}, false, 'club']);
  const after = Object.fromEntries(Object.keys(values).map((id) => [id, form.get(id).value]));
  assert.deepEqual(after, { ...values, genGenre2: '', genGenre3: '', genCount: '150', genSeed: '' });
  assert.ok(calls.some((c) => c[0] === 'save'));
  assert.deepEqual([...calls.filter((c) => c[0] === 'toast').at(-1)], ['toast', 'Critères simples rétablis. Ton set en cours est conservé.', 'good']);
});
