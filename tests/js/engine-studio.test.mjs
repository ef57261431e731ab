import test from 'node:test';
import assert from 'node:assert/strict';
import { engineContext } from './engine-context.mjs';

const DEFAULT_STUDIO = {
  briefTempo: 'auto', direction: 'coherent', mode: 'quick', maxTrackMinutes: 20, playMinutes: 5, context: 'free',
  bpmStart: 0, bpmEnd: 0, decade: 'all', chronology: false, mood: 'any', vocals: 'any', hitRatio: -1, artist: '',
  avoidArtists: '', harmonic: 'soft', level: 'balanced', favorites: false, source: 'all', journey: false, stage1: 1,
  stage2: 1, stage3: 1, energy1: 40, energy2: 75, energy3: 65, b2b: false, rotation: 2, dj1: 'Moi', dj2: 'Guest',
  djGenre1: '', djGenre2: '', narrative: 'story', vocalSpacing: true, genreBridge: true, required: [],
};

test('studio settings are typed and clamped by their schema', () => {
  const { run } = engineContext();
  const normalize = (v) => JSON.parse(JSON.stringify(run('normalizeStudio')(v)));
  assert.equal(run('Object.keys(STUDIO_SCHEMA).length'), 35);
  assert.deepEqual(normalize({}), DEFAULT_STUDIO);
  assert.deepEqual(normalize(null), DEFAULT_STUDIO);
  assert.deepEqual(normalize('garbage'), DEFAULT_STUDIO);
  const cases = [
    [{ genreBridge: false }, 'genreBridge', false], [{ genreBridge: 'false' }, 'genreBridge', true],
    [{ playMinutes: 7.6 }, 'playMinutes', 8], [{ stage1: 0 }, 'stage1', 1], [{ hitRatio: -5 }, 'hitRatio', -1],
    [{ maxTrackMinutes: '30' }, 'maxTrackMinutes', 20], [{ maxTrackMinutes: NaN }, 'maxTrackMinutes', 20],
    [{ maxTrackMinutes: 5000 }, 'maxTrackMinutes', 1440], [{ decade: 1990 }, 'decade', 'all'],
    [{ decade: '1990' }, 'decade', '1990'], [{ artist: 'a'.repeat(200) }, 'artist', 'a'.repeat(160)],
    [{ djGenre1: 42 }, 'djGenre1', ''], [{ direction: 'Festival' }, 'direction', 'coherent'],
  ];
  for (const [input, key, want] of cases) assert.deepEqual(normalize(input)[key], want, JSON.stringify(input).slice(0, 40));
  assert.deepEqual(normalize({ required: ['a', 'b', 'a', 7, 'c'] }).required, ['a', 'b', 'c']);
  const forty = Array.from({ length: 40 }, (_, i) => `t${i}`);
  assert.deepEqual(normalize({ required: forty }).required, forty.slice(0, 30));
  assert.equal('surplus' in normalize({ surplus: 1 }), false);
});

test('setting labels come from the schema, other values come back unchanged', () => {
  const { run } = engineContext();
  const studioLabel = run('studioLabel');
  assert.equal(studioLabel('decade', '2010'), 'Années 2010');
  assert.equal(studioLabel('source', 'all'), 'Local + streaming');
  assert.equal(studioLabel('artist', 'Some Artist'), 'Some Artist');
  assert.equal(studioLabel('decade', '1970'), '1970');
  assert.equal(studioLabel('__proto__', 'x'), 'x');
});

test('the current preset falls back to Club Journey', () => {
  const { run, ctx } = engineContext({ djPreset: 'nope' });
  assert.equal(run('preset().name'), 'Club Journey');
  ctx.S.djPreset = 'toString';
  assert.equal(run('preset().name'), 'Club Journey');
  ctx.S.djPreset = 'afrolatin';
  assert.equal(run('preset().jumpPenalty'), 6);
  assert.deepEqual([...run('Object.keys(DJ_PRESETS)')], ['club', 'mainstage', 'peak', 'melodic', 'afrolatin', 'open']);
});

test('applying a preset fills the tempo, length and curve controls only', () => {
  const { run, form, calls, ctx } = engineContext();
  form.get('genGenre1').value = 'Techno';
  run("applyDjPreset('peak')");
  const values = ['genBpmMin', 'genBpmMax', 'genDuration', 'genCount', 'genEnergyStart', 'genEnergyEnd', 'genMode']
    .map((id) => form.get(id).value);
  assert.deepEqual(values, ['132', '150', '90', '38', '76', '99', 'smart']);
  assert.equal(form.get('genGenre1').value, 'Techno');
  assert.equal(ctx.S.djPreset, 'peak');
  assert.deepEqual(calls, [['save'], ['render:generator'], ['toast', 'Peak-Time Techno appliqué', 'good'], ['render:energy-editor']]);

  calls.length = 0;
  run("applyDjPreset('unknown')");
  assert.deepEqual(calls, []);
  assert.equal(ctx.S.djPreset, 'peak');
});
