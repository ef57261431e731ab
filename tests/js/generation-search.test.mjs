// The beam search on small libraries: against an exhaustive search, with
// locked tracks, journeys and the failures that keep the previous set.
import test from 'node:test';
import assert from 'node:assert/strict';
import { generationContext, makeTrack } from './generation-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const recipe = (studio = {}, settings = {}) => ({
  studio: { direction: 'coherent', level: 'balanced', harmonic: 'soft', narrative: 'none', genreBridge: false, journey: false,
    playMinutes: 0, stage1: 1, stage2: 1, stage3: 1, energy1: 40, energy2: 75, energy3: 65, vocalSpacing: false, hitRatio: -1,
    mood: 'any', vocals: 'any', bpmStart: 0, bpmEnd: 0, ...studio },
  settings: { genGenre1: '', genGenre2: '', genGenre3: '', genEnergyStart: '45', genEnergyEnd: '82', genMode: 'smart', ...settings },
  curve: [35, 50, 75, 90, 65], anchors: {}, avoidRepeats: false,
});

// Every ordering of `limit` distinct tracks that keeps the pair rule, best first
// by weakest then mean transition.
function exhaustiveBest(run, ctx, pool, limit, studio) {
  ctx.pool = pool;
  ctx.studio = studio;
  const n = pool.length;
  const score = plain(run('pool.map((a) => pool.map((b) => transition(a, b)))'));
  const ok = plain(run('pool.map((a) => pool.map((b) => constructionPair(a, b, studio)))'));
  let best = null;
  const walk = (path) => {
    if (path.length === limit) {
      const pairs = path.slice(1).map((j, i) => score[path[i]][j]);
      const worst = Math.min(...pairs);
      const mean = pairs.reduce((a, b) => a + b, 0) / pairs.length;
      if (!best || worst > best.worst || (worst === best.worst && mean > best.mean)) best = { path, worst, mean };
      return;
    }
    for (let j = 0; j < n; j += 1) {
      if (path.includes(j) || (path.length && !ok[path[path.length - 1]][j])) continue;
      walk([...path, j]);
    }
  };
  walk([]);
  return best;
}

const KEYS = ['8A', '9A', '8B', '7A', '10A', '3B', '9B', '8A', '5A'];

test('the search finds the set an exhaustive search ranks best', async () => {
  const pool = KEYS.map((key, i) => makeTrack(i, { key, bpm: 124 + (i * 7) % 6, energy: 45 + (i * 13) % 40, setPlaySeconds: 300 }));
  const { ctx, run } = generationContext({ tracks: pool });
  const r = recipe();
  ctx.r = r;
  const best = exhaustiveBest(run, ctx, pool, 5, r.studio);
  const list = await run('searchCoherentSet(pool, {}, 5, r, 118, 135, 0, 1500, { preview: true })');
  const pairs = list.slice(1).map((t, i) => { Object.assign(ctx, { a: list[i], b: t }); return run('transition(a, b)'); });
  assert.equal(list.length, 5);
  assert.equal(Math.min(...pairs), best.worst, 'same weakest transition as the best ordering');
  assert.ok(Math.abs(pairs.reduce((a, b) => a + b, 0) / pairs.length - best.mean) < 1e-9, 'same mean transition');
  assert.equal(new Set(list.map((t) => t.id)).size, 5);
  for (const t of list) {
    assert.equal(typeof t.setTargetEnergy, 'number');
    assert.equal(t.setDJ, '');
    assert.equal('setJourneyStage' in t, false);
  }
  assert.equal(list[0].setPhase, 'intro');
  assert.equal(list[4].setPhase, 'finale');
  assert.equal(pool[0].setPhase, undefined, 'the library tracks stay as they were');
  assert.equal(r.studio._generationLimit, undefined);
});

test('locked tracks stay and bind their neighbours', async () => {
  const pool = KEYS.map((key, i) => makeTrack(i, { key, bpm: 126, setPlaySeconds: 300 }));
  const { ctx, run } = generationContext({ tracks: pool });
  Object.assign(ctx, { pool, r: recipe(), locked: { 0: pool[6], 3: pool[2] } });
  const list = await run('searchCoherentSet(pool, locked, 4, r, 118, 135, 0, 1200, { preview: true })');
  assert.equal(list[0].id, 't6');
  assert.equal(list[3].id, 't2');
  Object.assign(ctx, { a: list[2], b: list[3], studio: ctx.r.studio });
  assert.equal(run('constructionPair(a, b, studio)'), true);
  ctx.locked = { 1: pool[0], 2: pool[5] };
  await assert.rejects(run('searchCoherentSet(pool, locked, 4, r, 118, 135, 0, 1200, { preview: true })'),
    { message: 'Les titres imposés aux positions 2 et 3 ne permettent pas une transition stricte cohérente (tonalité, BPM ou genre).' });
  ctx.locked = { 0: makeTrack(50, { key: '' }) };
  await assert.rejects(run('searchCoherentSet(pool, locked, 4, r, 118, 135, 0, 1200, { preview: true })'),
    { message: /^Titre imposé « Title 50 » : tonalité connue et BPM dans les bornes requis/ });
});

test('searches that cannot succeed say why and keep the previous set', async () => {
  const { ctx, run } = generationContext();
  ctx.r = recipe();
  const cases = [
    ['too few tracks', [makeTrack(1), makeTrack(2, { key: '' })], 3, 0,
      'Seulement 1 titres distincts avec les métadonnées requises pour 3 positions. Complète les tonalités/BPM ou réduis le nombre de pistes.'],
    ['no chain', [makeTrack(1, { key: '1A' }), makeTrack(2, { key: '4B' }), makeTrack(3, { key: '7A' })], 3, 0,
      'Recherche arrêtée à 2 / 3 : aucune suite harmonique cohérente trouvée dans la sélection rapide. Vérifie tonalités, genres, écart BPM et titres imposés. Le set précédent est conservé.'],
    ['target out of reach', [makeTrack(1, { setPlaySeconds: 300 }), makeTrack(2, { setPlaySeconds: 300 })], 2, 3600,
      'Recherche arrêtée à 1 / 2 : aucune suite harmonique cohérente trouvée dans la sélection rapide. Vérifie tonalités, genres, écart BPM et titres imposés. Le set précédent est conservé.'],
  ];
  for (const [name, pool, limit, target, message] of cases) {
    ctx.pool = pool;
    await assert.rejects(run(`searchCoherentSet(pool, {}, ${limit}, r, 118, 135, ${target}, 900, { preview: true })`), { message }, name);
  }
});

test('a duration target picks the set nearest to it', async () => {
  const pool = Array.from({ length: 12 }, (_, i) => makeTrack(i, { setPlaySeconds: 200 + 20 * i }));
  const { ctx, run } = generationContext({ tracks: pool });
  Object.assign(ctx, { pool, r: recipe() });
  const list = await run('searchCoherentSet(pool, {}, 4, r, 118, 135, 1200, 1200, { preview: true })');
  const seconds = run('estimatedSetSec');
  assert.ok(Math.abs(seconds(list) - 1200) <= 60, `within the 60 s tolerance: ${seconds(list)}`);
  const shortest = await run('searchCoherentSet(pool, {}, 4, r, 118, 135, 0, 1200, { preview: true })');
  assert.deepEqual(plain(shortest.map((t) => t.id)).sort(), ['t0', 't1', 't2', 't3'], 'without a target the shortest set wins');
});

test('a journey walks its three genres with stage durations kept', async () => {
  const genres = ['Deep House', 'Tech House', 'Techno'];
  const pool = [];
  for (let i = 0; i < 18; i += 1) pool.push(makeTrack(i, { genre: genres[Math.floor(i / 6)], key: i % 2 ? '8A' : '9A', setPlaySeconds: 300 }));
  const { ctx, run } = generationContext({ tracks: pool });
  Object.assign(ctx, { pool, r: recipe({ journey: true, genreBridge: true, direction: 'free', harmonic: 'strict' },
    { genGenre1: 'exact:deep house', genGenre2: 'exact:tech house', genGenre3: 'exact:techno' }) });
  const list = await run('searchCoherentSet(pool, {}, 6, r, 118, 135, 1800, 1800, { preview: true })');
  assert.deepEqual(plain(list.map((t) => t.setJourneyStage)), [1, 1, 2, 2, 3, 3]);
  assert.deepEqual(plain(list.map((t) => genres.indexOf(t.genre) + 1)), [1, 1, 2, 2, 3, 3]);
  assert.equal(run('journeySummary')(list, ctx.r.studio, 1800).valid, true);
});
