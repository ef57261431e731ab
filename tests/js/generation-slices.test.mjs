// The generation start spread over tasks: the eligibility evaluation in
// slices gives what the one-task evaluation gives, and a generation on a fixed
// library and seed installs the same set with the same report as the build
// that did all of it in one task.
import test from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { generationContext, makeTrack, setForm } from './generation-context.mjs';

const KEYS = ['8A', '9A', '8B', '7A', '9B', '7B', '10A', '6A', '3A', '11B'];
const GENRES = ['Tech House', 'Techno', 'Deep House', 'Melodic Techno', 'House', 'Afro House', 'Drum & Bass'];

// Varied enough that every stage removes something: genres, tempos, keys,
// repeated titles, excluded and avoided tracks, missing data.
function library(n) {
  return Array.from({ length: n }, (_, i) => makeTrack(i, {
    name: `Title ${i % 1700}`, artist: `Artist ${i % 1700}`,
    genre: GENRES[i % GENRES.length], key: i % 41 === 0 ? '' : KEYS[(i * 7) % KEYS.length],
    bpm: i % 53 === 0 ? 0 : 110 + ((i * 13) % 60), energy: 20 + ((i * 11) % 75), duration: 180 + ((i * 17) % 400),
    year: 1990 + (i % 35), djExcluded: i % 97 === 0,
  }));
}

const FORM = { genBpmMin: 118, genBpmMax: 135, genDuration: 60, genCount: 20, genEnergyStart: 45, genEnergyEnd: 82, genMode: 'smart',
  genGenre1: 'exact:tech house', genGenre2: 'exact:techno', genGenre3: '', genSeed: 't1' };

const digest = (value) => crypto.createHash('sha256').update(JSON.stringify(value)).digest('hex').slice(0, 16);

test('the eligibility evaluated in slices equals the evaluation in one task', async () => {
  const criteria = [
    { genres: [], preset: 'club', studio: {}, bpm: { min: '118', max: '135' } },
    { genres: ['Techno'], preset: 'peak', studio: { source: 'local', decade: '2010' }, bpm: { min: '120', max: '150' } },
    { genres: ['exact:deep house', 'House'], preset: 'club', studio: { maxTrackMinutes: 5, briefTempo: 'auto' }, bpm: { min: '0', max: '999' } },
    { genres: ['exact:nothing'], preset: 'club', studio: {}, bpm: { min: '118', max: '135' } },
  ];
  const engine = generationContext({ tracks: library(3000) });
  const { run, ctx } = engine;
  for (const given of criteria) {
    ctx.given = given;
    let pauses = 0;
    ctx.pause = () => { pauses += 1; return Promise.resolve(); };
    const sliced = await run('runInSlices(VexMoraEligibility.evaluation(S.tracks, given), pause, 0)');
    const whole = run('VexMoraEligibility.evaluate(S.tracks, given)');
    assert.ok(pauses >= 5, `${JSON.stringify(given.genres)}: ${pauses} pauses`);
    assert.deepStrictEqual(sliced, whole, JSON.stringify(given));
  }
});

test('a generation on a fixed library and seed installs the set and report of the one-task build', async () => {
  const engine = generationContext({ tracks: library(3000), generated: [], locks: {} });
  setForm(engine.form, FORM);
  const result = await engine.run('generate(false, {})');
  assert.ok(result, 'a set was installed');
  const set = engine.run('S.generated.map((t) => [t.id, t.setPhase, t.setPlaySeconds ?? null])');
  const report = engine.run('S.generationReport');
  assert.equal(set.length, 14);
  assert.equal(set[0][0], 't1', 'the seed opens the set');
  // Digests of what the one-task build of this search installs for this library and form (the report in
  // its one-sentence-a-line layout).
  assert.deepEqual({ set: digest(set), report: digest(report) }, { set: '47f98a106cb92889', report: 'e07c7f60b44c4cb3' });
});
