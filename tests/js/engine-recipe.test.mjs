import test from 'node:test';
import assert from 'node:assert/strict';
import { engineContext } from './engine-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const DEFAULT_SETTINGS = {
  genGenre1: '', genGenre2: '', genGenre3: '', genBpmMin: '118', genBpmMax: '135', genDuration: '90',
  genCount: '40', genEnergyStart: '45', genEnergyEnd: '82', genMode: 'smart', genSeed: '',
};

test('normalising a recipe fills every field from defaults and keeps only well-formed values', () => {
  const { run } = engineContext();
  const normalizeRecipe = (v) => plain(run('normalizeRecipe')(v));
  const empty = normalizeRecipe(null);
  assert.deepEqual(empty.settings, DEFAULT_SETTINGS);
  assert.deepEqual(empty.curve, [35, 50, 75, 90, 65]);
  assert.deepEqual(empty.anchors, { start: '', peak: '', end: '' });
  assert.deepEqual(empty.subPrefs, {});
  assert.equal(empty.djPreset, 'club');
  assert.equal(empty.avoidRepeats, false);
  assert.equal(empty.version, 1);
  assert.equal(empty.studio.direction, 'coherent');

  const stored = normalizeRecipe({
    settings: { genBpmMin: 120, genBpmMax: '140', genGenre2: 'x'.repeat(400), uiDensity: 'compact', extra: 'y' },
    curve: [0, 120, '40', 50, 60],
    subPrefs: JSON.parse('{"deephouse":"avoid","techhouse":"favour","__proto__":"prefer","constructor":"avoid"}'),
    anchors: { start: 'a', peak: 7, end: null },
    djPreset: 'peak', avoidRepeats: 'yes',
  });
  assert.equal(stored.settings.genBpmMin, '118');
  assert.equal(stored.settings.genBpmMax, '140');
  assert.equal(stored.settings.genGenre2.length, 300);
  assert.equal('uiDensity' in stored.settings || 'extra' in stored.settings, false);
  assert.deepEqual(stored.curve, [1, 100, 50, 50, 60]);
  assert.deepEqual(stored.subPrefs, { deephouse: 'avoid' });
  assert.deepEqual(stored.anchors, { start: 'a', peak: '', end: '' });
  assert.equal(stored.djPreset, 'peak');
  assert.equal(stored.avoidRepeats, false);
  assert.deepEqual(normalizeRecipe({ curve: [1, 2, 3, 4] }).curve, [35, 50, 75, 90, 65]);
  assert.equal(normalizeRecipe({ djPreset: 'hasOwnProperty' }).djPreset, 'club');
});

test('a recipe is captured from the form and the state, and put back with absent options marked', () => {
  const { run, form, ctx, calls } = engineContext({ djPreset: 'melodic', avoidRepeats: true, subPrefs: { deephouse: 'avoid' } });
  form.get('genGenre2').value = 'exact:Melodic Techno';
  form.get('genCount').value = '25';
  const recipe = plain(run('captureRecipe()'));
  assert.equal(recipe.settings.genGenre2, 'exact:Melodic Techno');
  assert.equal(recipe.settings.genCount, '25');
  assert.equal(recipe.djPreset, 'melodic');
  assert.equal(recipe.avoidRepeats, true);
  assert.deepEqual(recipe.subPrefs, { deephouse: 'avoid' });
  assert.equal(Object.keys(recipe.settings).length, 11);

  form.get('genGenre2').value = '';
  form.get('genGenre2').options = [{ value: '' }, { value: 'Techno' }];
  ctx.S.djPreset = 'club';
  run('restoreRecipe')({ ...recipe, studio: { direction: 'techno' } });
  assert.equal(form.get('genGenre2').value, 'exact:Melodic Techno');
  const added = form.get('genGenre2').options.filter((o) => o.value === 'exact:Melodic Techno');
  assert.equal(added.length, 1);
  assert.equal(added[0].textContent, 'exact:Melodic Techno (absent)');
  assert.equal(ctx.S.djPreset, 'melodic');
  assert.equal(ctx.S.studio.direction, 'techno');
  assert.deepEqual(calls.map((c) => c[0]), ['render:generator', 'render:anchors', 'render:energy-editor',
    'render:studio-controls', 'render:required-tracks', 'render:studio-summary']);
});

test('reloading the current set settings refuses a set without a recipe', () => {
  const { run, calls, ctx } = engineContext({ lastRecipe: null });
  assert.equal(run('restoreLastRecipe()'), false);
  assert.deepEqual(calls, [['toast', 'Ce set ne contient pas de réglages de génération enregistrés.', 'bad']]);
  calls.length = 0;
  ctx.S.lastRecipe = { djPreset: 'open' };
  assert.equal(run('restoreLastRecipe()'), true);
  assert.equal(ctx.S.djPreset, 'open');
  assert.deepEqual(calls.map((c) => c[0]).filter((c) => !c.startsWith('render:')), ['save', 'go']);
});

test('contexts fill the energy curve and switch the journey off; free changes nothing', () => {
  const { run, form, ctx } = engineContext({ studio: { journey: true } });
  assert.equal(run("applyContext('free')"), false);
  assert.equal(form.get('genEnergyStart').value, '');
  assert.equal(ctx.S.studio.journey, true);
  assert.equal(run("applyContext('closing')"), true);
  assert.deepEqual(['genEnergyStart', 'genEnergyEnd', 'genMode'].map((id) => form.get(id).value), ['75', '35', 'smart']);
  assert.equal(ctx.S.studio.journey, false);
  assert.equal(run("applyContext('__proto__')"), false);
});

test('B2B turns alternate every rotation positions', () => {
  const { run } = engineContext();
  const turns = (studio) => Array.from({ length: 9 }, (_, i) => run('studioTurn')(studio, i));
  assert.deepEqual(turns({ b2b: false, rotation: 2 }), [0, 0, 0, 0, 0, 0, 0, 0, 0]);
  assert.deepEqual(turns({ b2b: true, rotation: 2 }), [1, 1, 2, 2, 1, 1, 2, 2, 1]);
  assert.deepEqual(turns({ b2b: true, rotation: 3 }), [1, 1, 1, 2, 2, 2, 1, 1, 1]);
});

test('profiles: at most 100, names cut, recipes normalised; saving replaces a profile by folded name', async () => {
  const { run, form, ctx, calls, answer } = engineContext();
  const normalized = plain(run('normalizeProfiles')([
    { id: 'p1', name: 'N'.repeat(100), recipe: null }, { id: 5, name: 'x' }, null, { id: 'p2' },
  ]));
  assert.equal(normalized.length, 1);
  assert.equal(normalized[0].name.length, 80);
  assert.equal(normalized[0].recipe.djPreset, 'club');
  assert.deepEqual(plain(run('normalizeProfiles')('nope')), []);
  const many = Array.from({ length: 120 }, (_, i) => ({ id: `p${i}`, name: `n${i}` }));
  assert.equal(run('normalizeProfiles')(many).length, 100);

  form.get('profileName').value = '  ';
  assert.equal(await run('saveGeneratorProfile()'), null);
  assert.deepEqual(calls.at(-1), ['toast', 'Donne un nom à ton profil.', 'bad']);

  form.get('profileName').value = 'Soirée Techno';
  const first = await run('saveGeneratorProfile()');
  assert.equal(first.name, 'Soirée Techno');
  assert.deepEqual(calls.at(-1), ['toast', 'Profil enregistré avec ses réglages et titres imposés.', 'good']);

  form.get('profileName').value = 'soiree   TECHNO';
  answer(false);
  assert.equal(await run('saveGeneratorProfile()'), null);
  assert.equal(ctx.S.generatorProfiles[0].name, 'Soirée Techno');
  answer(true, false);
  const replaced = await run('saveGeneratorProfile()');
  assert.equal(replaced.id, first.id);
  assert.equal(ctx.S.generatorProfiles.length, 1);
  assert.equal(ctx.S.generatorProfiles[0].name, 'soiree   TECHNO');
  assert.ok(calls.some((c) => c[0] === 'confirm' && c[1] === 'Remplacer les réglages du profil « Soirée Techno » ?'));
  assert.deepEqual(calls.at(-1), ['toast', 'Profil en session : exporte une sauvegarde JSON. ', 'bad']);

  ctx.S.generatorProfiles = Array.from({ length: 100 }, (_, i) => ({ id: `p${i}`, name: `n${i}`, recipe: null }));
  form.get('profileName').value = 'one more';
  assert.equal(await run('saveGeneratorProfile()'), null);
  assert.deepEqual(calls.at(-1), ['toast', 'Maximum 100 profils.', 'bad']);
  assert.equal(ctx.S.generatorProfiles.length, 100);
});

test('loading and deleting the selected profile', () => {
  const { run, form, ctx, calls, answer } = engineContext({
    generatorProfiles: [{ id: 'p1', name: 'Warm', recipe: { djPreset: 'melodic' } }],
  });
  assert.equal(run('loadGeneratorProfile()'), false);
  assert.deepEqual(calls.at(-1), ['toast', 'Choisis un profil.', 'bad']);
  form.get('profileSelect').value = 'p1';
  assert.equal(run('loadGeneratorProfile()'), true);
  assert.equal(ctx.S.djPreset, 'melodic');
  assert.equal(form.get('profileName').value, 'Warm');
  answer(false);
  assert.equal(run('deleteGeneratorProfile()'), false);
  assert.equal(ctx.S.generatorProfiles.length, 1);
  answer(true);
  assert.equal(run('deleteGeneratorProfile()'), true);
  assert.equal(ctx.S.generatorProfiles.length, 0);
});

test('stored engine state is read back normalised, and the studio is normalised when written', () => {
  const { run, ctx } = engineContext();
  run('restoreEngineState')({
    studio: { playMinutes: '7', b2b: true }, generatorProfiles: [{ id: 'p', name: 'P', recipe: { curve: [1] } }, { id: 3 }],
    lastRecipe: { djPreset: 'peak', settings: { genCount: 12 } }, djPreset: 'gone', subPrefs: { house: 'prefer', x: 'meh' },
  });
  assert.equal(ctx.S.studio.playMinutes, 5);
  assert.equal(ctx.S.studio.b2b, true);
  assert.deepEqual(plain(ctx.S.generatorProfiles).map((p) => [p.id, p.recipe.curve]), [['p', [35, 50, 75, 90, 65]]]);
  assert.deepEqual([ctx.S.lastRecipe.djPreset, ctx.S.lastRecipe.settings.genCount], ['peak', '40']);
  assert.equal(ctx.S.djPreset, 'club');
  assert.deepEqual(plain(ctx.S.subPrefs), { house: 'prefer' });
  run('restoreEngineState')({});
  assert.equal(ctx.S.lastRecipe, null);

  ctx.S.studio = { mode: 'advanced', rotation: 99 };
  const data = {};
  run('snapshotEngineState')(data);
  assert.deepEqual([data.studio.mode, data.studio.rotation, data.studio.direction], ['advanced', 10, 'coherent']);
  assert.equal(data.studio, ctx.S.studio);
});

test('the seed track is found by its id compared as text', () => {
  const { run, ctx, calls } = engineContext({ tracks: [{ id: 'a::1' }, { id: 7 }], seedId: '' });
  assert.equal(run('getSeed()'), null);
  run('setSeed')(7);
  assert.equal(ctx.S.seedId, '7');
  assert.equal(run('getSeed()'), ctx.S.tracks[1]);
  assert.deepEqual(calls.at(-1), ['go', 'advisor']);
  assert.equal(run('findTrack')('missing'), null);
  assert.equal(run('findTrack')(null), null);
});
