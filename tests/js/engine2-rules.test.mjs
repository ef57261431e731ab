// Availability gate, construction rules and set length arithmetic.
import test from 'node:test';
import assert from 'node:assert/strict';
import { generationContext, makeTrack } from './generation-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const LOCAL = (n, extra = {}) => makeTrack(n, { location: `/music/${n}.mp3`, ...extra });

test('strict availability and the preparation gate follow the native index, the browser folder and the last comparison', () => {
  const { ctx, run, services } = generationContext();
  const native = {};
  const player = { native: null, files: [] };
  services.playerState = () => player;
  services.nativeAudioStatus = (t) => native[t.id] || { status: 'unconnected', detail: '' };
  services.nativeExcludedPath = (p) => /\$recycle\.bin/i.test(p);
  const cases = [
    ['streaming, native index ready', makeTrack(1), { ready: true }, 'nonlocal', true, 'nonlocal', true],
    ['never compared', LOCAL(2), null, 'unchecked', true, 'unchecked', true],
    ['ambiguous file', LOCAL(3), { ready: true }, 'unconfirmed', false, 'unconfirmed', false],
    ['known to the stored index', LOCAL(4), { ready: true }, 'unchecked', false, 'known-unchecked', true],
    ['known, folder offline', LOCAL(4), { ready: true, available: false }, 'unchecked', false, 'unchecked', false],
    ['known, in the recycle bin', LOCAL(5), { ready: true }, 'unchecked', false, 'unchecked', false],
    ['missing', LOCAL(6), { ready: true }, 'missing', false, 'missing', false],
  ];
  native.t3 = { status: 'ambiguous', detail: 'deux fichiers' };
  native.t4 = { status: 'unchecked', detail: '', known: true, entry: { absolutePath: '/music/4.mp3' } };
  native.t5 = { status: 'unchecked', detail: '', known: true, entry: { absolutePath: 'C:/$Recycle.Bin/5.mp3' } };
  native.t6 = { status: 'missing', detail: 'absent' };
  for (const [name, track, index, strict, allowed, prep, prepAllowed] of cases) {
    player.native = index;
    ctx.probe = track;
    const s = run('vmLocalSetState(probe)');
    const p = run('vmGeneratorPreparationStatus(probe)');
    assert.deepEqual([s.state, s.allowed, p.state, p.allowed], [strict, allowed, prep, prepAllowed], name);
  }
  player.native = null;
  ctx.probe = LOCAL(2);
  assert.equal(run('vmLocalSetState(probe)').detail, 'Présence locale non vérifiée.');
  assert.equal(run('vmGeneratorPreparationStatus(null)').state, 'invalid');
});

test('appending tracks sets aside missing files and titles already in the set', () => {
  const missing = LOCAL(2);
  const { ctx, run, calls } = generationContext({ generated: [makeTrack(1)] });
  ctx.S.folderCheck = { results: { '/music/2.mp3': { status: 'notfound', detail: 'absent' } } };
  ctx.batch = [makeTrack(1), missing, makeTrack(3)];
  assert.equal(run('appendToSet(batch)'), 1);
  assert.deepEqual(plain(run('S.generated.map((t) => t.id)')), ['t1', 't3']);
  const toasts = calls.filter((c) => c[0] === 'toast').map((c) => c[1]);
  assert.match(toasts[0], /^1 fichier\(s\) local/);
  assert.match(toasts[1], /^1 morceau\(x\) ajouté/);
  ctx.probe = missing;
  assert.equal(run('addPlanB(probe)'), false);
});

test('alternatives after a position reward rising energy and skip tracks in the set', () => {
  const tracks = [makeTrack(1, { energy: 50 }), makeTrack(2, { energy: 60 }), makeTrack(3, { energy: 50 }), makeTrack(4, { energy: 40, djExcluded: true })];
  const { ctx, run } = generationContext({ tracks });
  ctx.list = [tracks[0]];
  const rows = plain(run('sceneAlternativeCandidates(list, 0)'));
  assert.deepEqual(rows.map((r) => r.track.id).sort(), ['t2', 't3'], 'in the set and excluded tracks are left out');
  const byId = Object.fromEntries(rows.map((r) => [r.track.id, r]));
  assert.equal(byId.t2.score, run('transition(list[0], S.tracks[1])') + 2, '10 energy points above gain 2');
  assert.equal(byId.t3.score, run('transition(list[0], S.tracks[2])'));
  assert.ok(rows[0].score >= rows[1].score);
  assert.deepEqual(plain(run('sceneAlternativeCandidates(list, 5)')), []);
});

test('construction pair rule', () => {
  const { ctx, run } = generationContext();
  const t = (bpm, key, genre) => ({ name: 'x', artist: 'y', bpm, key, genre });
  const coherent = { direction: 'coherent', level: 'balanced', harmonic: 'soft', genreBridge: false };
  const cases = [
    ['3 BPM apart', t(128, '8A', 'Tech House'), t(131, '8A', 'Tech House'), coherent, true],
    ['6 BPM apart', t(128, '8A', 'Tech House'), t(134, '8A', 'Tech House'), coherent, false],
    ['double tempo', t(128, '8A', 'Tech House'), t(64, '8A', 'Tech House'), coherent, true],
    ['techno caps open level at 3', t(128, '8A', 'Techno'), t(132, '8A', 'Techno'), { ...coherent, direction: 'techno', level: 'open' }, false],
    ['open level, missing BPM counts 8', t(128, '8A', 'Techno'), t(0, '8A', 'Techno'), { ...coherent, level: 'open' }, true],
    ['key clash', t(128, '8A', 'Techno'), t(128, '3B', 'Techno'), coherent, false],
    ['empty genre', t(128, '8A', 'Techno'), t(128, '8A', ' '), coherent, false],
    ['other family sharing a word', t(128, '8A', 'Schlager'), t(128, '8A', 'Schlager Party'), coherent, true],
    ['unrelated other genres', t(128, '8A', 'Schlager'), t(128, '8A', 'Polka'), coherent, false],
    ['melodic bridge', t(124, '8A', 'Melodic House'), t(124, '8A', 'Melodic Techno'), coherent, true],
    ['families differ, bridge off', t(126, '8A', 'Tech House'), t(128, '8A', 'Peak Time Techno'), coherent, false],
    ['free with soft harmony', t(90, '1A', ''), t(170, '7B', ''), { direction: 'free', harmonic: 'soft' }, true],
    ['free with strict harmony', t(90, '8A', ''), t(170, '3B', ''), { direction: 'free', harmonic: 'strict' }, false],
    ['missing side', null, t(128, '8A', 'Techno'), coherent, true],
  ];
  for (const [name, a, b, studio, want] of cases) {
    Object.assign(ctx, { a, b, studio });
    assert.equal(run('constructionPair(a, b, studio)'), want, name);
  }
  // The controlled bridge decides on the transition score alone.
  Object.assign(ctx, { a: t(126, '8A', 'Tech House'), b: t(128, '8A', 'Peak Time Techno'), studio: { ...coherent, genreBridge: true } });
  assert.equal(run('constructionPair(a, b, studio)'), run('transition(a, b) >= 72'));
  ctx.b = t(131, '8A', 'Peak Time Techno');
  assert.equal(run('constructionPair(a, b, studio)'), false, 'beyond 4 BPM the bridge is not tried');
});

test('construction track rule', () => {
  const { ctx, run } = generationContext();
  const cases = [
    [{ bpm: 126, key: '8A' }, { direction: 'coherent' }, true],
    [{ bpm: 140, key: '8A' }, { direction: 'coherent' }, false],
    [{ bpm: 126, key: '' }, { direction: 'coherent' }, false],
    [{ bpm: 0, key: '8A' }, { direction: 'free', harmonic: 'strict' }, true],
    [{ bpm: 0, key: 'x' }, { direction: 'free', harmonic: 'soft' }, true],
    [{ bpm: 0, key: 'x' }, { direction: 'free', harmonic: 'strict' }, false],
  ];
  for (const [fields, studio, want] of cases) {
    Object.assign(ctx, { probe: makeTrack(1, fields), studio });
    assert.equal(run('constructionTrack(probe, studio, 120, 130)'), want, JSON.stringify([fields, studio]));
  }
});

test('planned seconds, count candidates and fixed positions', () => {
  const { ctx, run } = generationContext();
  const planned = [
    [{ duration: 540 }, 5, 1, 300],
    [{ duration: 540 }, 0, 1, 495],
    [{ duration: 900 }, 0, 1, 360],
    [{ duration: 540, setPlaySeconds: 200 }, 5, 1, 200],
    [{ duration: 0 }, 0, 0, 300],
    [{ duration: 0 }, 0, 1, 255],
  ];
  for (const [fields, playMinutes, pos, want] of planned) {
    Object.assign(ctx, { probe: makeTrack(1, fields), studio: { playMinutes } });
    assert.equal(run(`plannedTrackSeconds(probe, ${pos}, studio)`), want, JSON.stringify(fields));
  }
  const pool = (n, duration) => Array.from({ length: n }, (_, i) => makeTrack(i, { duration, setPlaySeconds: duration }));
  ctx.studio = { playMinutes: 0 };
  const counts = [
    [pool(3, 300), 40, 1, 0, [3]],
    [pool(45, 300), 40, 1, 3600, [12]],
    [pool(20, 300), 40, 1, 7200, [20]],
  ];
  for (const [list, maxCount, minCount, target, want] of counts) {
    ctx.list = list;
    assert.deepEqual(plain(run(`vmGenerationCountCandidatesV1415(list, ${maxCount}, ${minCount}, ${target}, studio)`)), want);
  }
  const place = (roles, limit) => {
    ctx.fixed = roles.map((role, i) => ({ role, track: { id: `${role}${i}` } }));
    return plain(run(`Object.entries(vmPlaceFixedTracksV1415(fixed, ${limit})).map(([p, t]) => [Number(p), t.id])`)).sort((a, b) => a[0] - b[0]);
  };
  assert.deepEqual(place(['required', 'end', 'start'], 10), [[0, 'start2'], [7, 'required0'], [9, 'end1']]);
  assert.deepEqual(place(['peak'], 10), [[6, 'peak0']]);
  assert.deepEqual(place(['required', 'required', 'required', 'peak'], 10).map((p) => p[0]), [4, 5, 6, 7]);
  assert.throws(() => place(['start', 'end', 'peak', 'required', 'required'], 4), /Pas assez de positions/);
});

test('journey goals, summary and preflight', () => {
  const tracks = [makeTrack(1, { genre: 'House' }), makeTrack(2, { genre: 'Techno' })];
  const { ctx, run } = generationContext({ tracks });
  ctx.studio = { stage1: 1, stage2: 2, stage3: 1 };
  assert.deepEqual(plain(run('journeyTargets(studio, 3600)')), [900, 1800, 900]);
  ctx.list = [{ setPlaySeconds: 420, setJourneyStage: 1 }, { setPlaySeconds: 300, setJourneyStage: 3 }];
  const summary = run('journeySummary(list, studio, 0)');
  assert.equal(summary.tolerance, 210);
  assert.equal(summary.valid, false, 'a stage without tracks');
  ctx.list = [{ setPlaySeconds: 90, setJourneyStage: 1 }];
  assert.equal(run('journeySummary(list, studio, 0)').tolerance, 60);
  const recipe = (g1, g2, g3) => ({ studio: { journey: true }, settings: { genGenre1: g1, genGenre2: g2, genGenre3: g3 } });
  ctx.pool = tracks;
  ctx.r = recipe('House', 'House', 'Techno');
  assert.throws(() => run('journeyPreflight(pool, {}, 2, r)'), /au moins trois positions/);
  ctx.r = recipe('Techno', 'House', 'House');
  assert.throws(() => run('journeyPreflight(pool, { 0: S.tracks[0] }, 3, r)'), /au départ doit appartenir au premier genre/);
  ctx.r = recipe('House', 'House', 'Techno');
  assert.throws(() => run('journeyPreflight(pool, {}, 2 + 1, r)'), /ne dispose que de 2 titres/);
  ctx.pool = [...tracks, makeTrack(3, { genre: 'Techno' })];
  assert.throws(() => run('journeyPreflight(pool, {}, 3, r)'), /Les étapes 1 et 2 partagent trop peu/);
  ctx.pool.push(makeTrack(4, { genre: 'House' }));
  assert.equal(run('journeyPreflight(pool, {}, 3, r)'), undefined);
});
