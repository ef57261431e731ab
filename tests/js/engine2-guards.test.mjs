// Set guards over small hand-made sets, and the canonical title that finds
// versions of one song.
import test from 'node:test';
import assert from 'node:assert/strict';
import { generationContext } from './generation-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const coherent = { direction: 'coherent', level: 'balanced', narrative: 'story', journey: false };

test('transition floor and windows by construction', () => {
  const { ctx, run } = generationContext();
  const cases = [
    [{ direction: 'free' }, 0, 0, 0],
    [{ direction: 'coherent', level: 'easy' }, 70, 4, 8],
    [{ direction: 'coherent', level: 'open' }, 54, 5, 8],
    [{ direction: 'festival', level: 'balanced' }, 58, 5, 8],
    [{ direction: 'techno', level: 'open' }, 54, 3, 6],
    [{ direction: 'melodic', level: 'balanced' }, 62, 4, 8],
  ];
  for (const [c, floor, artists, versions] of cases) {
    ctx.c = c;
    assert.deepEqual([run('vmTransitionFloorV1416(c)'), run('vmArtistRotationWindowV1417(c)'), run('vmTrackVersionWindowV1420(c)')],
      [floor, artists, versions], JSON.stringify(c));
  }
});

test('coherence statistics and beam quality of short sets', () => {
  const { ctx, run } = generationContext();
  ctx.one = [{ name: 'a', artist: 'x', bpm: 126, key: '8A', energy: 50 }];
  assert.deepEqual(plain(run('vmSetCoherenceStatsV1416(one)')), { average: null, worst: null, worstIndex: -1, bpmMax: 0, energyMax: 0, count: 0 });
  assert.deepEqual(plain(run('vmBeamQualityV1416({ worstTransition: 100, transitionSum: 0, transitionCount: 0 })')), { worst: 100, average: 100 });
  ctx.three = [
    { name: 'a', artist: 'x', bpm: 126, key: '8A', energy: 50, genre: 'House' },
    { name: 'b', artist: 'y', bpm: 126, key: '3B', energy: 50, genre: 'House' },
    { name: 'c', artist: 'z', bpm: 130, key: '3B', energy: 70, genre: 'House' },
  ];
  const stats = run('vmSetCoherenceStatsV1416(three)');
  assert.equal(stats.worstIndex, 0, 'the key clash is the weakest transition');
  assert.deepEqual([stats.bpmMax, stats.energyMax, stats.count], [4, 20, 2]);
});

test('lead artists and artist rotation penalties', () => {
  const { ctx, run } = generationContext();
  for (const [artist, lead] of [['A feat. B', 'a'], ['A, B', 'a'], ['A & C', 'a'], ['Various Artists', ''], ['', ''], ['Béla x Tom', 'bela']]) {
    ctx.probe = { artist };
    assert.equal(run('vmLeadArtistV1417(probe)'), lead, artist);
  }
  const t = (artist) => ({ artist, name: artist + ' song' });
  ctx.c = coherent;
  ctx.style = { artistPenalty: 18 };
  const cases = [
    [['A', 'B', 'C'], 'C', 54],
    [['A', 'C', 'B'], 'C', 36],
    [['C', 'A', 'B'], 'C', 26],
    [['C', 'A', 'B', 'D'], 'C', 18],
    [['C', 'A', 'B', 'D', 'E'], 'C', 0],
    [['Various Artists'], 'Various Artists', 0],
  ];
  for (const [before, artist, want] of cases) {
    Object.assign(ctx, { list: before.map(t), cand: t(artist) });
    assert.equal(run('vmArtistRotationPenaltyV1417(list, cand, c, style)'), want, before.join(','));
  }
  Object.assign(ctx, { list: ['C', 'A', 'B', 'D'].map(t), cand: t('C') });
  assert.equal(run("vmArtistRotationPenaltyV1417(list, cand, { direction: 'techno' }, style)"), 0, 'techno window 3');
  assert.equal(run("vmArtistRotationPenaltyV1417(list, cand, { direction: 'coherent', level: 'open' }, style)"), 18, 'open window 5');
  ctx.set = ['A', 'A', 'B', 'A'].map(t);
  assert.deepEqual(plain(run('vmArtistRotationStatsV1417(set, c, style)')), { window: 4, close: 2, immediate: 1, penalty: 54 + 36, minGap: 1 });
});

test('energy whiplash and the arc statistics', () => {
  const { ctx, run } = generationContext();
  const t = (energy, setTargetEnergy) => ({ name: 'n' + energy, artist: 'x', energy, setTargetEnergy });
  const cases = [
    [[50, 62], [50, 55], 50, 60, coherent, 5],
    [[50, 62], [50, 60], 50, 50, coherent, 0],
    [[50, 62], [50, 55], 50, 60, { ...coherent, direction: 'festival' }, 3],
    [[50, 62], [50, 55], 50, 60, { ...coherent, direction: 'free' }, 0],
    [[50, 55], [50, 55], 40, 60, coherent, 0],
    [[50, 62], [50, 55], 70, 60, coherent, 0],
  ];
  for (const [energies, targets, cand, aim, c, want] of cases) {
    Object.assign(ctx, { list: energies.map((e, i) => t(e, targets[i])), cand: t(cand), c });
    assert.equal(run(`vmEnergyWhiplashPenaltyV1418(list, cand, ${aim}, c)`), want, JSON.stringify([energies, cand, c.direction]));
  }
  ctx.set = [t(50, 50), t(62, 55), t(50, 60), t(80, 60)];
  ctx.c = coherent;
  const arc = plain(run('vmEnergyArcStatsV1418(set, c)'));
  assert.deepEqual(arc, { whiplash: 2, largeJumps: 1, maxJump: 30, targetDeviation: 9, penalty: 5 + 5 });
});

test('genre arc penalties and statistics', () => {
  const { ctx, run } = generationContext();
  const t = (genre) => ({ name: genre, artist: 'x', genre });
  ctx.sel = ['House', 'Techno', 'Trance'];
  ctx.c = coherent;
  const cases = [
    [['Trance'], 'House', 'House', 56],
    [['Trance'], 'House', 'Techno', 63],
    [['House'], 'Trance', 'Trance', 10],
    [['House'], 'Techno', 'Techno', 0],
    [[], 'Techno', 'House', 7],
  ];
  for (const [before, genre, aimed, want] of cases) {
    Object.assign(ctx, { list: before.map(t), cand: t(genre), aimed });
    assert.equal(run('vmGenreArcPenaltyV1419(list, cand, sel, aimed, c)'), want, `${before} → ${genre} aiming ${aimed}`);
  }
  ctx.set = ['House', 'Techno', 'House', 'Trance', 'Techno'].map(t);
  const stats = plain(run('vmGenreArcStatsV1419(set, sel, c)'));
  assert.deepEqual([stats.enabled, stats.reversals, stats.skips, stats.mismatch], [true, 2, 1, 3]);
  assert.equal(run("vmGenreArcStatsV1419(set, sel, { ...c, journey: true }).enabled"), false);
  assert.equal(run("vmGenreArcPenaltyV1419(set, set[0], ['House'], 'House', c)"), 0, 'one selector turns it off');
});

test('canonical titles and versions of one song', () => {
  const { ctx, run } = generationContext();
  const titles = [
    ['Night Drive (Extended Mix)', 'night drive'],
    ['Night Drive - Radio Edit', 'night drive'],
    ['Sunrise Over The Harbour (Original Mix)', 'sunrise over the harbour'],
    ['Sunrise Over The Harbour [VIP]', 'sunrise over the harbour'],
    ['Café   del Mar (Official Video)', 'cafe del mar'],
    ['Strobe Club Mix', 'strobe'],
    ['Opus Someone Else Remix', 'opus'],
    ['Opus (Live) (Radio Edit)', 'opus live'],
    ['Intro', 'intro'],
    ['Levels | Out Now', 'levels'],
    ['', ''],
  ];
  for (const [name, want] of titles) {
    ctx.probe = { name };
    assert.equal(run('vmCanonicalTitleV1420(probe)'), want, name);
  }
  const pair = (a, b) => { Object.assign(ctx, { a, b }); return run('vmSameTrackFamilyV1420(a, b)'); };
  assert.equal(pair({ name: 'Night Drive (Extended Mix)', artist: 'A' }, { name: 'Night Drive - Radio Edit', artist: 'B' }), false);
  assert.equal(pair({ name: 'Night Drive (Extended Mix)', artist: 'A feat. C' }, { name: 'Night Drive - Radio Edit', artist: 'A' }), true);
  assert.equal(pair({ name: 'Sunrise Over The Harbour (Original Mix)', artist: 'A' }, { name: 'Sunrise Over The Harbour (VIP)', artist: 'B' }), true);
  const song = (name) => ({ name, artist: 'A' });
  ctx.c = coherent;
  for (const [gap, want] of [[1, 96], [2, 68], [3, 68], [4, 42], [6, 24], [9, 0]]) {
    ctx.list = [song('Night Drive (Original Mix)'), ...Array.from({ length: gap - 1 }, (_, i) => song(`Other ${i}`))];
    ctx.cand = song('Night Drive (Dub Mix)');
    assert.equal(run('vmTrackVersionPenaltyV1420(list, cand, c)'), want, `gap ${gap}`);
  }
  ctx.set = [song('Night Drive'), song('Other'), song('Night Drive (Club Mix)')];
  assert.deepEqual(plain(run('vmTrackVersionStatsV1420(set, c)')).pairs, [{ from: 0, to: 2, title: 'night drive' }]);
});

// The six removals written as plain patterns, applied to the raw lower-cased
// name: the folded result must be the same for ordinary and odd titles.
const VERSION = '(?:remix|edit|mix|version|extended|radio|club|bootleg|rework|vip|instrumental|acapella|a\\s+cappella|intro|outro|remaster(?:ed)?|original)';
const PUBLISHING = '(?:official\\s+(?:video|audio)|lyrics?(?:\\s+video)?|visualizer|out\\s+now|free\\s+download)';
const REFERENCE = [
  new RegExp(`\\s*[\\[(][^\\])]*${VERSION}[^\\])]*[\\])]\\s*`, 'gi'),
  new RegExp(`\\s*[\\[(][^\\])]*${PUBLISHING}[^\\])]*[\\])]\\s*`, 'gi'),
  new RegExp(`\\s*[-–—|:]\\s*[^-–—|:]*${VERSION}[^-–—|:]*$`, 'gi'),
  /\s+(?:original(?:\s+mix)?|extended(?:\s+mix)?|radio(?:\s+edit|\s+mix)?|club(?:\s+mix|\s+edit)?|instrumental|acapella|a\s+cappella|bootleg|rework|remaster(?:ed)?|vip(?:\s+mix)?|intro|outro)\s*$/gi,
  /\s+(?:[a-z0-9 ._'’-]+\s+)?(?:remix|edit)\s*$/gi,
  new RegExp(`\\s*(?:[-–—|:]\\s*)?${PUBLISHING}\\s*$`, 'gi'),
];

test('the canonical title matches the plain patterns on ordinary and odd titles', () => {
  const { ctx, run } = generationContext();
  const fold = (text) => run(`normText(${JSON.stringify(text)})`);
  const reference = (name) => {
    let text = name.trim().toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
    for (const re of REFERENCE) text = text.replace(re, ' ');
    return fold(text) || fold(name.trim());
  };
  const names = [
    'Night Drive (Extended Mix)', 'Night  Drive   -  Radio   Edit', 'Opus (Eric Prydz Remix) [Official Audio]',
    'Levels (Avicii  by  Avicii)', 'Strobe - Deadmau5 Edit', 'A (B (C remix) D)', 'Song [Free Download]  ', 'Tune: VIP Mix',
    'Title ( unclosed remix', 'Title - Part 1 - Club Mix', 'x - y - z', 'Remix', 'Song\tRadio\nEdit', 'Song – Acapella',
    'Hello ’Mate’ Edit', 'Bella Ciao (A  Cappella) (Lyrics Video)', 'Sunset (Intro) - Outro', 'Title | Out Now', 'Mix',
    'Drop (Original Mix) Remastered', 'Cascade - 2024 Remaster', 'Tech [VIP] (Club Edit)', 'Échos du Nord (Édit)',
  ];
  for (const name of names) {
    ctx.probe = { name };
    assert.equal(run('vmCanonicalTitleV1420(probe)'), reference(name), name);
  }
});

// Titles built to make backtracking patterns explode: each must still come
// back (a quadratic or worse scan over them would not finish the suite).
test('odd and very long titles fold to the same canonical title quickly', () => {
  const { ctx, run } = generationContext();
  const spaces = ' '.repeat(60000);
  const cases = [
    [`Night${spaces}Drive${spaces}`, 'night drive'],
    [`Night Drive -${spaces}x`, 'night drive x'],
    [`${'( '.repeat(30000)}Night Drive`, 'night drive'],
    [`Night Drive ${'a.'.repeat(30000)}b`, `night drive ${'a '.repeat(30000)}b`],
    [`Night Drive${' x'.repeat(20000)} remix`, 'night'],
    [`Track ${'-'.repeat(30000)} Extended`, 'track'],
  ];
  for (const [name, want] of cases) {
    ctx.probe = { name };
    assert.equal(run('vmCanonicalTitleV1420(probe)'), want, name.slice(0, 30));
  }
  ctx.probe = { artist: `Alpha${spaces}Beta${spaces}` };
  assert.equal(run('vmLeadArtistV1417(probe)'), 'alpha beta');
});

test('endpoint role penalties need measured audio and a narrative', () => {
  const { ctx, run } = generationContext();
  ctx.measured = { name: 'm', artist: 'x', audioAnalysisVersion: 2, audioDuration: 300, audioIntensity: 90, audioDJEnergy: 95,
    audioDrive: 5, audioBuild: 5, audioImpact: 95, audioBreath: 5, audioContrast: 50, audioSections: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1] };
  ctx.plainTrack = { name: 'p', artist: 'x' };
  ctx.c = coherent;
  const fit = run("vmEndpointRoleFitV1421(measured, 'intro')");
  assert.ok(fit < 55, `a loud peak track is a poor opener (${fit})`);
  assert.equal(run('vmEndpointRolePenaltyV1421(measured, 0, 10, c)'), Math.min(34, (55 - fit) * 0.7));
  assert.equal(run('vmEndpointRolePenaltyV1421(measured, 4, 10, c)'), 0, 'no role in the middle');
  assert.equal(run('vmEndpointRolePenaltyV1421(plainTrack, 0, 10, c)'), 0);
  assert.equal(run("vmEndpointRolePenaltyV1421(measured, 0, 10, { ...c, narrative: 'none' })"), 0);
  ctx.set = [ctx.plainTrack, ctx.measured];
  const stats = plain(run('vmEndpointRoleStatsV1421(set, c)'));
  assert.equal(stats.start, null);
  assert.equal(stats.known, 1);
  assert.equal(stats.quality, Math.round((run("vmEndpointRoleFitV1421(measured, 'finale')") - 50) * 10) / 10);
});
