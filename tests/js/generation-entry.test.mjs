// The generation entry: installing a set with its report, refusing with the
// previous set kept, bad requests, cancelling, and edits made meanwhile.
import test from 'node:test';
import assert from 'node:assert/strict';
import { generationContext, makeTrack, setForm } from './generation-context.mjs';
import { until } from '../support/web-vm.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const FORM = { genBpmMin: 118, genBpmMax: 135, genDuration: 0, genCount: 8, genEnergyStart: 45, genEnergyEnd: 82, genMode: 'smart',
  genGenre1: '', genGenre2: '', genGenre3: '', genSeed: '' };
const KEYS = ['8A', '9A', '8B', '7A', '9B', '7B', '10A', '6A'];
const library = (n) => Array.from({ length: n }, (_, i) => makeTrack(i, { key: KEYS[i % KEYS.length], bpm: 122 + (i % 7), energy: 40 + (i * 7) % 50 }));
const PREVIOUS = [makeTrack(900), makeTrack(901)];

function setup(tracks, form = {}, state = {}) {
  const engine = generationContext({ tracks, generated: structuredClone(PREVIOUS), locks: { 0: PREVIOUS[0] }, generationReport: 'old report', ...state });
  setForm(engine.form, { ...FORM, ...form });
  engine.toasts = () => engine.calls.filter((c) => c[0] === 'toast');
  return engine;
}

function assertKept(engine, message) {
  const { run, calls } = engine;
  assert.deepEqual(plain(run('S.generated.map((t) => t.id)')), ['t900', 't901'], message);
  assert.equal(run('S.generationReport'), 'old report', message);
  assert.deepEqual(plain(run('Object.keys(S.locks)')), ['0'], message);
  assert.ok(!calls.some((c) => c[0] === 'save'), `${message}: nothing saved`);
}

test('a generation installs the set, its locks and its report', async () => {
  const engine = setup(library(60), { genSeed: 't3' });
  const { run, ctx } = engine;
  const result = await run('generate(false, {})');
  assert.equal(result.tracks.length, 8);
  const set = plain(run('S.generated'));
  assert.equal(set[0].id, 't3', 'the seed becomes the start track');
  assert.deepEqual(plain(run('Object.keys(S.locks)')), ['0']);
  assert.equal(run('S.locks[0] === S.generated[0]'), true);
  assert.notEqual(run('S.generated'), result.tracks, 'the result is a copy');
  assert.match(run('S.generationReport'), /^8 pistes · \d+ min prévues · harmonie stricte respectée · Harmonique · ma sélection · écart maximal 5 BPM · transitions \d+\/100 moy\./);
  assert.match(run('S.generationReport'), /Quality Gate \d+\/100 · (VALIDÉ|À VÉRIFIER)/);
  assert.equal(ctx.byId('playlistName'), null);
  assert.equal(run('S.lastRecipe.settings.genSeed'), 't3');
  const calls = engine.calls.map((c) => c[0]);
  assert.ok(calls.includes('save') && calls.includes('finishActivity'));
  assert.deepEqual(engine.toasts().at(-1), ['toast', 'Set généré. Consulte le bilan et « Pourquoi ce choix ? ».', 'good']);
});

test('bad requests end in their message with the previous set kept', async () => {
  const cases = [
    ['empty library', [], {}, 'Importe une bibliothèque ou charge la démo.'],
    ['bounds reversed', library(20), { genBpmMin: 140, genBpmMax: 120 }, 'Vérifie les bornes BPM : minimum ≤ maximum.'],
    ['151 tracks', library(20), { genCount: 151 }, 'Choisis un maximum de 1 à 150 pistes.'],
    ['0 tracks', library(20), { genCount: 0 }, 'Choisis un maximum de 1 à 150 pistes.'],
    ['13 hours', library(20), { genDuration: 780 }, 'La durée cible doit être comprise entre 0 et 720 minutes.'],
    ['energy 0', library(20), { genEnergyStart: 0 }, 'Les énergies doivent être comprises entre 1 et 100.'],
    ['no tempo anywhere', library(20).map((t) => ({ ...t, bpm: 0 })), {},
      'Seulement 0 titres distincts avec les métadonnées requises pour 8 positions. Complète les tonalités/BPM ou réduis le nombre de pistes.'],
    ['all of one key, no tempo, free construction', library(3).map((t) => ({ ...t, key: '8A', bpm: 0 })), { genDuration: 60 },
      'Durée cible 60 min impossible : au plus 15 min avec 3 pistes distinctes et les durées prévues. Ajoute des titres, augmente le maximum ou réduis la cible. Le set précédent est conservé.',
      { studio: { direction: 'free' } }],
    ['one track for an hour', library(1), { genDuration: 60 },
      'Durée cible 60 min impossible : au plus 5 min avec 1 pistes distinctes et les durées prévues. Ajoute des titres, augmente le maximum ou réduis la cible. Le set précédent est conservé.'],
    ['two clashing tracks', [makeTrack(1, { key: '1A' }), makeTrack(2, { key: '6B' })], {},
      'Recherche arrêtée à 2 / 2 : aucune suite harmonique cohérente trouvée dans la sélection rapide. Vérifie tonalités, genres, écart BPM et titres imposés. Le set précédent est conservé.'],
    ['imposed tracks beyond the count', library(20), { genCount: 2 }, 'Il y a plus de titres imposés que de positions autorisées. Augmente le maximum de pistes.',
      { anchors: { start: 't1', peak: 't2', end: 't3' } }],
    ['an anchor gone', library(20), {}, 'Titre imposé absent : peak. Choisis-le à nouveau.', { anchors: { start: '', peak: 'gone', end: '' } }],
    ['journey without genres', library(20), {}, 'Choisis les trois genres pour activer le voyage musical.', { studio: { journey: true } }],
    ['start tempo outside the bounds', library(20), {}, 'Les BPM de départ et d’arrivée doivent rester dans les bornes BPM.', { studio: { bpmStart: 150 } }],
  ];
  for (const [name, tracks, form, message, state] of cases) {
    const engine = setup(tracks, form, state);
    assert.equal(await engine.run('generate(false, {})'), undefined, name);
    assert.deepEqual(engine.toasts().at(-1), ['toast', message, 'bad'], name);
    assertKept(engine, name);
  }
});

test('a set refused by the gate is not installed', async () => {
  // The only pair is legal but weak: a mode change, 5 BPM and an energy jump.
  const tracks = [makeTrack(1, { key: '8A', bpm: 120, energy: 15 }), makeTrack(2, { key: '8B', bpm: 125, energy: 95 })];
  const engine = setup(tracks, { genCount: 2 });
  assert.equal(await engine.run('generate(false, {})'), undefined);
  const [, message, kind] = engine.toasts().at(-1);
  assert.equal(kind, 'bad');
  assert.match(message, /^Quality Gate refusé : Conformité · Quality Gate \d+\/100 · REFUSÉ · .* Quarnel conserve le set précédent plutôt que de proposer un set faible\.$/);
  assertKept(engine, 'refused');
  assert.equal(engine.run('VM_GENERATION.lastError'), message);
});

test('an imposed local file proven missing stops the generation before it starts', async () => {
  const tracks = library(20);
  tracks[2] = { ...tracks[2], location: '/music/2.mp3' };
  const engine = setup(tracks, {}, { anchors: { start: 't2', peak: '', end: '' }, folderCheck: { results: { '/music/2.mp3': { status: 'notfound', detail: 'absent' } } } });
  assert.equal(await engine.run('generate(false, {})'), undefined);
  assert.deepEqual(engine.toasts().at(-1), ['toast', 'Titre imposé local : accès non confirmé ou fichier introuvable : Artist 2 — Title 2. Reconnecte le dossier ou retire ce titre.', 'bad', 8000]);
  assert.ok(!engine.calls.some((c) => c[0] === 'showActivity'));
  await assert.rejects(engine.run('generate(false, { preview: true })'), { message: /^Titre imposé local/ });
});

test('a generation cancelled half-way keeps the previous set', async () => {
  const engine = setup(library(1500), { genCount: 30 });
  const { run, calls } = engine;
  let settled = false;
  const running = run('generate(false, {})').finally(() => { settled = true; });
  await until(() => settled || calls.some((c) => c[0] === 'setActivity' && /position 10 \//.test(c[2])), { what: 'the search half-way' });
  assert.equal(run('cancelGeneration()'), true, 'still running half-way');
  assert.equal(await running, undefined);
  assert.deepEqual(engine.toasts().at(-1), ['toast', 'Génération annulée. Le set précédent est conservé.', 'bad']);
  assertKept(engine, 'cancelled');
  assert.equal(run('VM_GENERATION.running'), false);
});

test('the current set cannot change under a running generation', async () => {
  const engine = setup(library(300), { genCount: 12 });
  const { run, calls, ctx } = engine;
  const running = run('generate(false, {})');
  await until(() => calls.some((c) => c[0] === 'setActivity'), { what: 'the generation to start' });
  ctx.extra = [makeTrack(950)];
  assert.equal(run('appendToSet(extra)'), 0);
  assert.deepEqual(engine.toasts().at(-1), ['toast', 'Génération en cours : le set actuel ne peut pas être modifié.', 'bad']);
  // An edit that bypasses the set tools is caught at the end instead of being overwritten.
  run('S.generated.push(extra[0])');
  assert.equal(await running, undefined);
  assert.deepEqual(engine.toasts().at(-1), ['toast', 'Le set a été modifié pendant la génération : le nouveau set n’est pas installé. Relance la génération.', 'bad']);
  assert.deepEqual(plain(run('S.generated.map((t) => t.id)')), ['t900', 't901', 't950']);
});

test('the learning record is cleaned once per generation', async () => {
  const tracks = library(80);
  const engine = setup(tracks, {}, { djLearning: { badTransitions: [{ from: 'artist 1|title 1', to: 'artist 2|title 2', count: 3 }] } });
  const { ctx, run } = engine;
  const clean = ctx.vmCleanLearningV3;
  let cleaned = 0;
  ctx.vmCleanLearningV3 = (v) => { cleaned += 1; return clean(v); };
  assert.ok(await run('generate(false, {})'));
  assert.equal(cleaned, 1);
});

test('a regeneration keeps the length, the locked positions and the evening', async () => {
  const tracks = library(60);
  const current = tracks.slice(0, 8).map((t) => ({ ...t }));
  const engine = setup(tracks, { genCount: 30 }, { generated: current, locks: { 3: current[3] }, event: { place: 'Club' }, planB: [tracks[50]] });
  const { run } = engine;
  const result = await run('generate(true, {})');
  assert.equal(result.tracks.length, 8);
  assert.equal(run('S.generated[3].id'), 't3');
  assert.deepEqual(plain(run('Object.keys(S.locks)')), ['3']);
  assert.deepEqual(plain(run('S.event')), { place: 'Club' });
  assert.deepEqual(plain(run('S.planB.map((t) => t.id)')), ['t50']);
  // The regenerated length stays even when the form asks for another count.
  engine.form.get('genCount').value = '3';
  assert.equal((await run('generate(true, {})')).tracks.length, 8);
});
