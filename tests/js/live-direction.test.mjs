import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-direction.js');
const D = ctx.VexMoraLiveDirection;
const plain = (v) => JSON.parse(JSON.stringify(v));

const track = (id, fields = {}) => ({ id, name: 'Title ' + id, artist: 'Artist ' + id, bpm: 124, energy: 60, genre: 'House', ...fields });
const local = { type: 'local', provider: '', label: 'Local' };
const stream = { type: 'streaming', provider: 'sc', label: 'SoundCloud' };

test('settings are normalised field by field', () => {
  const cases = [
    [null, D.DEFAULT],
    [{ direction: 'sideways', targetEnergy: 'x', mode: 'guided', source: 'local', styleTarget: '  Techno  ' },
      { direction: 'rise', targetEnergy: 75, mode: 'guided', source: 'local', styleTarget: 'Techno' }],
    [{ targetEnergy: 140.6 }, { ...D.DEFAULT, targetEnergy: 100 }],
    [{ targetEnergy: -3, styleTarget: 'x'.repeat(500) }, { ...D.DEFAULT, targetEnergy: 1, styleTarget: 'x'.repeat(80) }],
  ];
  for (const [raw, want] of cases) assert.deepEqual(plain(D.settings(raw)), plain(want));
});

test('direction scores: goals, energy bonuses and the style target', () => {
  const from = { energy: 60, genre: 'House' };
  const rise = { direction: 'rise', targetEnergy: 75 };
  assert.equal(D.scoreTarget(80, from, { energy: 57 }, rise).goal, 75);
  const cases = [
    // [settings, candidate, expected bonus]
    [rise, { energy: 57 }, -13],
    [rise, { energy: 63 }, 7],
    [rise, { energy: 61 }, 0],
    [{ direction: 'down', targetEnergy: 75 }, { energy: 64 }, -14],
    [{ direction: 'peak' }, { energy: 90 }, 7],
    [{ direction: 'change' }, { energy: 60, genre: 'Techno' }, 8],
    [{ direction: 'hold', styleTarget: 'House' }, { energy: 60, genre: 'house' }, 30],
    [{ direction: 'hold', styleTarget: 'Deep House' }, { energy: 60, genre: 'Deep' }, 22],
    [{ direction: 'hold', styleTarget: 'House' }, { energy: 60 }, -20],
  ];
  for (const [s, candidate, bonus] of cases) assert.equal(D.scoreTarget(80, from, candidate, s).bonus, bonus, JSON.stringify([s, candidate]));
  assert.equal(D.scoreTarget(80, from, {}, { direction: 'down', targetEnergy: 75 }).goal, 52);
  const held = D.scoreTarget(80, from, { energy: 70 }, { direction: 'hold' });
  assert.equal(held.goal, 60);
  assert.equal(held.energyFit, 82);
  assert.ok(Math.abs(held.rank - (0.72 * 80 + 0.28 * 82)) < 1e-9);
});

test('energy falls back to intensity, then to the tempo and genre', () => {
  assert.equal(D.energy({ energy: 0, audioIntensity: 44.6 }), 45);
  assert.equal(D.energy({ bpm: 128, genre: 'Peak Techno' }), 64);
  assert.equal(D.energy({ bpm: 90, genre: 'Deep' }), 15);
  assert.equal(D.energy(null), 50);
});

test('tempo compatibility counts double and half tempos', () => {
  const cases = [[128, 64, true], [128, 100, false], [128, 150, true], [0, 60, true], [128, 250, true], [128, 180, false]];
  for (const [a, b, want] of cases) assert.equal(D.bpmCompatible(a, b), want, `${a} vs ${b}`);
});

test('ranking: strict before fallback, library order on ties, planned bonus by mode, skips', () => {
  const seed = track('seed', { name: 'Seed' });
  const tracks = [
    track('a'), track('b'), track('fallback', { genre: 'Trance' }), track('far', { bpm: 90 }),
    track('played', { name: 'Gone', artist: 'Old' }), track('dead', { genre: 'House' }), null, track('ex', { djExcluded: true }),
    track('plan', { energy: 20 }),
  ];
  const sources = new Map([['dead', local]]);
  const opts = {
    transition: (from, to) => (to.id === 'plan' ? 70 : 80),
    trackSource: (t) => sources.get(t.id) || stream,
    guard: (from, to) => (to.genre === 'Trance' ? { status: 'unverified', reason: 'check' } : true),
    excluded: D.playedMatcher(['old|gone']),
    fileUnavailable: (t) => t.id === 'dead',
    allowUnverified: true,
    limit: 20,
  };
  const ids = (s, extra = {}) => D.rank(seed, tracks, s, { ...opts, ...extra }).rows.map((r) => r.track.id);
  assert.deepEqual(plain(ids({ direction: 'hold', mode: 'free' })), ['a', 'b', 'plan', 'fallback']);
  const plan = { next: { id: 'plan' } };
  assert.deepEqual(plain(ids({ direction: 'hold', mode: 'guided' }, { plan })), ['plan', 'a', 'b', 'fallback']);
  const hybrid = D.rank(seed, tracks, { direction: 'hold', mode: 'hybrid' }, { ...opts, plan }).rows.find((r) => r.track.id === 'plan');
  assert.equal(hybrid.planned, true);
  assert.equal(hybrid.score, Math.round(0.72 * 70 + 0.28 * 28 + 18));
  assert.deepEqual(plain(ids({ direction: 'hold', mode: 'hybrid' }, { plan })), ['a', 'b', 'plan', 'fallback']);
  assert.deepEqual(plain(ids({ direction: 'hold' }, { allowUnverified: false, limit: undefined })), ['a', 'b', 'plan']);
  assert.deepEqual(plain(ids({ direction: 'hold', source: 'local' })), []);
  const summary = D.rank(seed, tracks, { direction: 'hold' }, opts).summary;
  assert.deepEqual(plain(summary), { strictAvailable: 4, fallbackAvailable: 1, preparedCount: 6 });
  // A style target sorts by style fit first.
  const styled = D.rank(seed, [track('h'), track('t', { genre: 'Techno' })], { direction: 'hold', styleTarget: 'Techno' },
    { ...opts, transition: (f, t) => (t.id === 't' ? 20 : 90) }).rows.map((r) => r.track.id);
  assert.deepEqual(plain(styled), ['t', 'h']);
  // Without a transition score nothing is ranked.
  assert.deepEqual(plain(D.rank(seed, tracks, {}, { ...opts, transition: () => undefined }).rows), []);
});

test('the three intents share one transition per candidate', () => {
  const seed = track('seed', { energy: 60 });
  const tracks = [track('up', { energy: 80 }), track('down', { energy: 45 })];
  let calls = 0;
  const pools = D.rankPreparedIntents(seed, D.prepare(seed, tracks, { trackSource: () => stream }), {}, ['rise', 'hold', 'down', 'peak'],
    { transition: () => { calls += 1; return 70; }, allowUnverified: true });
  assert.equal(calls, 2);
  assert.deepEqual(Object.keys(pools).sort(), ['down', 'hold', 'rise']);
  assert.equal(pools.rise.rows[0].track.id, 'up');
  assert.equal(pools.down.rows[0].track.id, 'down');
});

test('artists and title families', () => {
  const cases = [
    ['Kiko Lane feat. Mara', 'kiko lane'], ['Kiko Lane & Mara', 'kiko lane'], ['Amé x Dixon', 'ame'], ['Various Artists', ''], ['Rex Vs. Zed', 'rex'],
  ];
  for (const [artist, lead] of cases) assert.equal(D.leadArtist({ artist }), lead);
  const titles = [
    ['Midnight (Extended Mix)', 'midnight'], ['Midnight - Radio Edit', 'midnight'], ['Midnight [Official Video]', 'midnight'],
    ['Midnight Kiko Remix', 'midnight'], ['Midnight (Live at Home)', 'midnight live at home'], ['Original Mix', 'original mix'],
  ];
  for (const [name, canonical] of titles) assert.equal(D.canonicalTitle({ name }), canonical, name);
  assert.equal(D.trackFamilyKey({ name: 'Midnight (Edit)', artist: 'Kiko Lane ft Bo' }), 'kiko lane|midnight');
  assert.equal(D.trackFamilyKey({ name: 'A Very Long Title Indeed', artist: 'X' }), 'a very long title indeed');
});

test('diversity keeps one row per artist within the window, then fills', () => {
  const rows = [];
  for (let i = 0; i < 10; i += 1) rows.push({ track: { id: 'k' + i, name: 'Song ' + i, artist: 'Kiko' }, score: 90 - i, transition: 80 });
  rows.push({ track: { id: 'o1', name: 'Other', artist: 'Mara' }, score: 80, transition: 80 });
  rows.push({ track: { id: 'o2', name: 'Far', artist: 'Zed' }, score: 60, transition: 80 });
  rows.push({ track: { id: 'k0b', name: 'Song 0 (Extended Mix)', artist: 'Kiko' }, score: 89, transition: 80 });
  const out = D.diversifySuggestions(rows, { limit: 4 });
  assert.deepEqual(plain(out.rows.map((r) => r.track.id)), ['k0', 'o1', 'k1', 'k2']);
  assert.equal(out.summary.qualityFloor, 76);
  assert.equal(out.summary.uniqueArtists, 2);
  assert.equal(out.summary.diversified, true);
  const all = D.diversifySuggestions(rows, { limit: 32 }).rows.map((r) => r.track.id);
  assert.equal(all.length, rows.length);
  assert.ok(all.indexOf('k0b') > all.indexOf('o2'), 'the same family comes last');
});

test('stability keeps a slightly weaker previous row, replaces a clearly weaker one', () => {
  const row = (id, score) => ({ track: { id, name: id, artist: id }, score, transition: score });
  const ranked = [row('new', 90), row('old3', 87), row('old5', 85), row('x', 84)];
  const keep = D.stabilizeSuggestions(ranked, ranked, [row('old3', 0)], { limit: 2 });
  assert.deepEqual(plain(keep.rows.map((r) => r.track.id)), ['old3', 'new']);
  assert.equal(keep.summary.retained, 1);
  assert.equal(keep.rows[0].score, 87, 'the kept row carries its current score');
  const pool = [row('new', 90), row('old5', 85), row('x', 84)];
  const swap = D.stabilizeSuggestions(pool, pool, [row('old5', 0)], { limit: 2 });
  assert.deepEqual(plain(swap.rows.map((r) => r.track.id)), ['new', 'old5']);
  assert.equal(swap.summary.retained, 0);
  assert.deepEqual(plain(D.stabilizeSuggestions(ranked, ranked, [], { limit: 2 }).rows.map((r) => r.track.id)), ['new', 'old3']);
  // A previous row gone from the pool is not kept.
  assert.equal(D.stabilizeSuggestions(pool, pool, [row('gone', 99)], { limit: 1 }).rows[0].track.id, 'new');
});

test('the played matcher excludes the same title with a guest artist', () => {
  const m = D.playedMatcher([D.identity({ artist: 'Kiko Lane', title: 'Midnight' }), '|', '']);
  const cases = [
    [{ artist: 'Kiko Lane feat. Mara', title: 'Midnight' }, true],
    [{ artist: 'Kiko Lane', name: 'Midnight' }, true],
    [{ artist: '', title: 'Midnight' }, true],
    [{ artist: 'Kiko Lane', title: 'Midnight (Bo Remix)' }, false],
    [{ artist: 'Mara', title: 'Midnight' }, false],
  ];
  for (const [t, want] of cases) assert.equal(m.has(D.identity(t)), want, JSON.stringify(t));
  assert.equal(m.size, 1);
});

test('the local file rule', () => {
  const known = (absolutePath, status = 'unchecked') => ({ status, known: true, entry: { absolutePath } });
  const cases = [
    [{ status: 'found', entry: { absolutePath: 'D:\\Music\\a.mp3' } }, {}, true, false],
    [known('D:\\Music\\a.mp3'), {}, true, false],
    [known('/home/dj/Music/a.mp3'), {}, true, false],
    [known('Music/a.mp3'), {}, false, true],
    [known('D:\\$RECYCLE.BIN\\S-1\\a.mp3'), {}, false, true],
    [known('D:\\Music\\a.mp3'), { location: 'file://localhost/D:/System%20Volume%20Information. /a.mp3' }, false, true],
    [{ status: 'unchecked', known: false, entry: { absolutePath: '/m/a.mp3' } }, {}, false, true],
    [{ status: 'missing' }, {}, false, true],
    [{ status: 'unknown' }, {}, false, false],
    [null, {}, false, false],
  ];
  for (const [file, t, usable, unavailable] of cases) {
    assert.equal(D.localFile(file, t).usable, usable, JSON.stringify([file, t]));
    assert.equal(D.fileUnavailable(file, t), unavailable, JSON.stringify([file, t]));
  }
  assert.equal(D.localFile(known('/m/a.mp3', 'found'), {}).verified, true);
});

test('pivot styles: bands, counts and a selected style without tracks', () => {
  const seed = track('seed', { energy: 60 });
  const tracks = [];
  for (let i = 0; i < 9; i += 1) tracks.push(track('h' + i, { genre: 'House' }));
  tracks.push(track('t1', { genre: 'Techno' }));
  const prepared = D.prepare(seed, tracks, { trackSource: () => stream });
  const opts = (styleTarget) => ({ settings: { styleTarget }, transition: (f, t) => (t.genre === 'House' ? 80 : 40) });
  const rows = D.pivotStyleOptions(seed, prepared, opts(''));
  assert.deepEqual(plain(rows.map((r) => [r.value, r.count, r.compatibility, r.band, r.sampled])), [
    ['House', 9, 82, 'high', 7], ['Techno', 1, 35, 'risk', 1],
  ]);
  const chosen = D.pivotStyleOptions(seed, prepared, opts('Dub')).slice(0, 1);
  assert.deepEqual(plain(chosen.map((r) => [r.value, r.count, r.compatibility, r.label])), [['Dub', 0, 0, 'Aucun titre disponible']]);
});

test('the scene plan locates the reference in the prepared set', () => {
  const list = [{ id: 1, artist: 'A', name: 'One' }, { id: 2, artist: 'B', name: 'Two' }];
  const cases = [
    [{ list }, { matchedId: 1 }, 'matched', 0, 2],
    [{ list }, { artist: 'B', title: 'Two' }, 'matched', 1, null],
    [{ list }, { artist: 'Z', title: 'None' }, 'unmatched', -1, null],
    [{ list: [] }, { matchedId: 1 }, 'no-set', -1, null],
    [null, null, 'no-set', -1, null],
  ];
  for (const [scene, current, status, index, next] of cases) {
    const plan = D.planFor(scene, current);
    assert.deepEqual([plan.status, plan.index, plan.next ? plan.next.id : null], [status, index, next]);
  }
});

test('suggestAfter ranks without the seed and keeps its direction', () => {
  const seed = track('seed');
  const tracks = [seed, track('a'), track('b', { bpm: 60 }), track('c', { bpm: 300 })];
  const out = D.suggestAfter(seed, tracks, { settings: { direction: 'peak' }, transition: () => 70, trackSource: () => stream });
  assert.equal(out.direction, 'peak');
  assert.deepEqual(plain(out.rows.map((r) => r.track.id)), ['a', 'b']);
  assert.equal(out.candidates, 2);
  assert.equal(D.suggestAfter(seed, [], {}).rows.length, 0);
});

test('suggestAfter run in slices gives the answer of the one-task walk', () => {
  const genres = ['House', 'Techno', 'Tech House', 'Disco'];
  const seed = track('seed', { energy: 55 });
  const tracks = [seed, ...Array.from({ length: 3000 }, (_, i) => track('t' + i, {
    bpm: 110 + (i % 40), energy: (i * 37) % 100, genre: genres[i % genres.length], artist: 'Artist ' + (i % 90),
  }))];
  const options = {
    direction: 'rise', limit: 10, transition: (from, to) => (to.energy * 7 + to.bpm) % 100,
    trackSource: (t) => (t.bpm % 2 ? local : stream), fileUnavailable: (t) => t.energy % 13 === 0,
    policy: (from, to) => (to.genre === 'Disco' ? { status: 'unverified', reason: 'x' } : true),
  };
  const whole = D.suggestAfter(seed, tracks, options);
  assert.equal(whole.rows.length, 10);
  const steps = D.suggestAfterSteps(seed, tracks, options);
  let pauses = 0;
  let step = steps.next();
  while (!step.done) {
    pauses += 1;
    step = steps.next();
  }
  assert.ok(pauses >= 20, `${pauses} pauses`);
  assert.deepEqual(plain(step.value), plain(whole));
});
