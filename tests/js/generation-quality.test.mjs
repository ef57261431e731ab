// How good the set search's sets are: against an exhaustive search on small
// pools, the ranking of the finalists, a journey that only fits one track over
// the target, and the review verdict of a set off its target.
import test from 'node:test';
import assert from 'node:assert/strict';
import { generationContext, makeTrack, setForm } from './generation-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const recipe = (studio = {}) => ({
  studio: { direction: 'coherent', level: 'balanced', harmonic: 'soft', narrative: 'none', genreBridge: false, journey: false,
    playMinutes: 0, stage1: 1, stage2: 1, stage3: 1, energy1: 40, energy2: 75, energy3: 65, vocalSpacing: false, hitRatio: -1,
    mood: 'any', vocals: 'any', bpmStart: 0, bpmEnd: 0, ...studio },
  settings: { genGenre1: '', genGenre2: '', genGenre3: '', genEnergyStart: '45', genEnergyEnd: '82', genMode: 'smart' },
  curve: [35, 50, 75, 90, 65], anchors: {}, avoidRepeats: false,
});

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const KEYS = ['8A', '9A', '8B', '7A', '9B', '7B', '10A', '6A', '3B'];

// One energy for every track keeps the curve out of the comparison, so the
// optimum is the one of the transitions under the rules and the duration.
function smallPool(next, size) {
  return Array.from({ length: size }, (_, i) => makeTrack(i, {
    key: KEYS[Math.floor(next() * KEYS.length)], bpm: 122 + Math.floor(next() * 8), energy: 60,
    setPlaySeconds: 200 + 10 * Math.floor(next() * 20),
  }));
}

// Branch and bound over every ordering: the pair rule, distinct tracks, the
// duration tolerance and no energy reversal; best by weakest, then mean.
function exhaustiveBest(run, ctx, pool, limit, target, tolerance) {
  const score = plain(run('pool.map((a) => pool.map((b) => transition(a, b)))'));
  const ok = plain(run('pool.map((a) => pool.map((b) => constructionPair(a, b, r.studio)))'));
  const seconds = pool.map((t) => t.setPlaySeconds);
  const shortest = [...seconds].sort((a, b) => a - b);
  const longest = [...shortest].reverse();
  const sumOf = (list, n) => list.slice(0, n).reduce((a, b) => a + b, 0);
  let best = null;
  const walk = (path, used, worst, sum, total) => {
    const left = limit - path.length;
    if (target && (total + sumOf(shortest, left) > target + tolerance || total + sumOf(longest, left) < target - tolerance)) return;
    if (best && worst < best.worst) return;
    if (!left) {
      const mean = sum / (limit - 1);
      if (!best || worst > best.worst || mean > best.mean + 1e-9) best = { worst, mean, path };
      return;
    }
    for (let j = 0; j < pool.length; j += 1) {
      if (used[j]) continue;
      const last = path[path.length - 1];
      if (path.length && !ok[last][j]) continue;
      const pair = path.length ? score[last][j] : 100;
      used[j] = true;
      walk([...path, j], used, Math.min(worst, pair), sum + (path.length ? pair : 0), total + seconds[j]);
      used[j] = false;
    }
  };
  walk([], [], 100, 0, 0);
  return best;
}

test('on small pools the search reaches the optimum of an exhaustive search and never refuses a solvable case', async () => {
  const { ctx, run } = generationContext();
  ctx.r = recipe();
  const rows = [];
  for (let seed = 1; rows.length < 40; seed += 1) {
    const next = random(seed);
    const size = 12 + Math.floor(next() * 3);
    const limit = 6 + Math.floor(next() * 2);
    const pool = smallPool(next, size);
    const withTarget = seed % 4 !== 0;
    const target = withTarget ? limit * (260 + 10 * Math.floor(next() * 6)) : 0;
    const tolerance = run('searchTolerance')(target);
    ctx.pool = pool;
    const best = exhaustiveBest(run, ctx, pool, limit, target, tolerance);
    if (!best) continue;
    let list = null;
    try {
      list = plain(await run(`searchCoherentSet(pool, {}, ${limit}, r, 118, 135, ${target}, ${limit * 300}, { preview: true })`));
    } catch (error) {
      assert.fail(`seed ${seed}: a set exists (${best.worst}/${best.mean.toFixed(1)}) but the search said: ${error.message}`);
    }
    ctx.list = list;
    const stats = plain(run('vmSetCoherenceStatsV1416(list)'));
    const pairs = plain(run('list.slice(1).map((t, i) => transition(list[i], t))'));
    const mean = pairs.reduce((a, b) => a + b, 0) / pairs.length;
    const above = stats.worst > best.worst || (stats.worst === best.worst && mean > best.mean + 1e-9);
    assert.ok(!above, `seed ${seed}: the exhaustive search missed ${stats.worst}/${mean}`);
    if (target) assert.ok(Math.abs(run('estimatedSetSec')(list) - target) <= tolerance, `seed ${seed}: within the tolerance`);
    rows.push({ seed, withTarget, optimal: stats.worst === best.worst && Math.abs(mean - best.mean) < 1e-9 });
  }
  const targeted = rows.filter((row) => row.withTarget);
  const optimal = targeted.filter((row) => row.optimal);
  assert.ok(targeted.length >= 20, 'enough cases with a target');
  assert.ok(optimal.length >= 0.95 * targeted.length,
    `optimum reached in ${optimal.length} / ${targeted.length} cases with a target; missed: ${targeted.filter((r) => !r.optimal).map((r) => r.seed)}`);
});

test('finalists within the tolerance rank by weakest transition, then mean, then the gap', () => {
  const { ctx, run } = generationContext();
  ctx.run = { target: 3600, tolerance: 108, c: recipe().studio };
  const path = (seconds, worst, mean) => ({ out: [], seconds, worstTransition: worst, transitionSum: mean * 10, transitionCount: 10, score: 0 });
  const cases = [
    ['1 s nearer loses to 20 points stronger', [path(3600, 66, 80), path(3601, 86, 80)], 1],
    ['same weakest: the higher mean', [path(3600, 80, 84), path(3650, 80, 88)], 1],
    ['same transitions: the smaller gap', [path(3650, 80, 88), path(3610, 80, 88)], 1],
    ['outside the tolerance never wins', [path(3600, 70, 80), path(3800, 95, 95)], 0],
  ];
  for (const [name, paths, winner] of cases) {
    ctx.paths = paths;
    assert.equal(run('pickFinalist(run, paths)'), paths[winner], name);
  }
});

const GENRES = ['Deep House', 'Tech House', 'Techno'];

test('a journey of three-minute tracks finds the set one track over the target and keeps it for review', async () => {
  const tracks = Array.from({ length: 90 }, (_, i) => makeTrack(i, { genre: GENRES[i % 3], key: KEYS[(i * 5) % 8],
    bpm: 122 + (i % 7), energy: 40 + ((i * 7) % 50), duration: 300 + (i % 5) * 20 }));
  const engine = generationContext({ tracks, generated: [], locks: {} });
  setForm(engine.form, { genBpmMin: 118, genBpmMax: 135, genDuration: 60, genCount: 40, genEnergyStart: 45, genEnergyEnd: 82,
    genMode: 'smart', genGenre1: 'exact:deep house', genGenre2: 'exact:tech house', genGenre3: 'exact:techno', genSeed: '' });
  const { run, ctx } = engine;
  run('S.studio = normalizeStudio({ ...S.studio, journey: true, playMinutes: 3 })');
  const proposal = await run('generate(false, { preview: true })');
  ctx.list = proposal.tracks;
  assert.equal(proposal.tracks.length, 21);
  assert.equal(run('journeySummary(list, S.studio, 3600).valid'), true, 'the stages keep their durations');
  assert.equal(proposal.quality.label, 'À VÉRIFIER', 'three minutes over the target is for review');
  assert.equal(proposal.quality.durationMiss, 180);
  ctx.g = proposal.quality;
  const misses = [['fr', 'Hors de la tolérance de durée, écart à la cible +180 s'], ['en', 'Outside the duration tolerance, off the target by +180 s'],
    ['es', 'Fuera de la tolerancia de duración, desviación del objetivo +180 s'], ['it', 'Fuori dalla tolleranza di durata, scarto dall’obiettivo +180 s'],
    ['zh-CN', '超出时长容差，与目标相差 +180 s']];
  for (const [locale, text] of misses) {
    ctx.VexMoraI18n = { getLocale: () => locale };
    assert.equal(run('vmQualitySummaryV218(g)').duration, text, locale);
  }
  delete ctx.VexMoraI18n;
  assert.match(run('vmQualityGateTextV14562(g)'), /À VÉRIFIER · .*écart à la cible \+180 s/);
});

test('over a big pool the followers of a track are every track of the pool that chains above the floor', () => {
  const { ctx, run } = generationContext();
  const next = random(11);
  const genres = ['Tech House', 'Techno', 'Deep House', 'Melodic Techno', 'Trance'];
  // Half and double tempos, tracks with no tempo, and audio measures that move the energy.
  ctx.pool = Array.from({ length: 900 }, (_, i) => makeTrack(i, {
    key: KEYS[Math.floor(next() * KEYS.length)], bpm: i % 37 === 0 ? 0 : (i % 11 === 0 ? 64 : 118) + Math.floor(next() * 14),
    energy: i % 5 === 0 ? 0 : 30 + Math.floor(next() * 60), genre: genres[i % genres.length],
    ...(i % 5 === 0 ? { audioIntensity: 40 + Math.floor(next() * 50), audioAnalyzedAt: '2026-01-01' } : {}),
  }));
  const cases = [['coherent', 70], ['coherent', 84], ['free', 62], ['free', 80]];
  for (const [direction, floor] of cases) {
    ctx.r = recipe({ direction });
    ctx.floor = floor;
    const [fast, slow, ceilingBelow] = plain(run(`(() => {
      const run = { candidates: pool, c: r.studio, stageSelectors: [] };
      const memo = new Map();
      memo.leastFloor = floor;
      const fast = [];
      const slow = [];
      let ceilingBelow = 0;
      for (const prev of pool.slice(0, 60)) {
        fast.push(poolFollowers(run, memo, prev, -1).map((t) => t.id).sort().join());
        const above = pool.filter((t) => constructionPair(prev, t, r.studio) && transition(prev, t) >= floor);
        slow.push(above.map((t) => t.id).sort().join());
        ceilingBelow += pool.filter((t) => transitionCeiling(prev, t) < transition(prev, t)).length;
      }
      return [fast, slow, ceilingBelow];
    })()`));
    assert.equal(ceilingBelow, 0, `${direction}: the ceiling is never below the score`);
    assert.deepEqual(fast, slow, `${direction} above ${floor}`);
    assert.ok(slow.some((ids) => ids.split(',').length > 3), `${direction} above ${floor}: the case has followers`);
  }
});

test('the threshold walk only replaces a set by a better one that is no worse on any guard, wish or the gate', async () => {
  const { ctx, run } = generationContext();
  ctx.r = recipe({ vocalSpacing: true });
  let changed = 0;
  for (let seed = 1; seed <= 12; seed += 1) {
    const next = random(seed * 7);
    ctx.pool = Array.from({ length: 40 }, (_, i) => makeTrack(i, {
      key: KEYS[Math.floor(next() * KEYS.length)], bpm: 122 + Math.floor(next() * 8), energy: 40 + Math.floor(next() * 50),
      artist: `Artist ${i % 13}`, djVocals: next() < 0.4 ? 'vocal' : 'instrumental', setPlaySeconds: 200 + 10 * Math.floor(next() * 20),
    }));
    const result = plain(await run(`(async () => {
      const run = await prepareSearch(pool, {}, 10, r, 118, 135, 2600, 3000, { preview: true });
      r.studio._generationLimit = 10;
      const pass = searchPasses(run.candidates.length, false)[0];
      const found = await runPass(run, pass, 0, 1);
      if (!found) return null;
      const kept = polishState(run, found);
      const walked = await thresholdImprove(run, kept, pass.cap);
      delete r.studio._generationLimit;
      const worse = Object.keys(kept.profile).filter((k) => walked.profile[k] > kept.profile[k] + 1e-9);
      return { same: walked === kept, worse, better: meritBetter(walked.merit, kept.merit), gate: [kept.gate.pass, walked.gate.pass],
        profile: guardProfile(run, walked.list, walked.seconds), recorded: walked.profile };
    })()`));
    if (!result || result.same) continue;
    changed += 1;
    assert.deepEqual(result.worse, [], `seed ${seed}: no guard gets worse`);
    assert.ok(result.better, `seed ${seed}: the walked set is better`);
    assert.ok(!result.gate[0] || result.gate[1], `seed ${seed}: a set that passed the gate still does`);
    assert.deepEqual(result.profile, result.recorded, `seed ${seed}: the profile is the walked list's own`);
  }
  assert.ok(changed >= 3, `the walk improved ${changed} of 12 beam sets`);
});
