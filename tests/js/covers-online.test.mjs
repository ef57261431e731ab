import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore, loadServed } from '../support/web-vm.mjs';

function searchModule(globals = {}) {
  let clock = 0;
  const ctx = createContext({ Date: { now: () => (clock += 5000) }, ...globals });
  loadServed(ctx, 'vm-library.js', 'vexmora-artwork-external.js');
  return { ctx, ext: ctx.VexMoraArtworkExternal };
}

test('match scores follow the DJ title and artist rules', () => {
  const { ext } = searchModule();
  const row = (trackName, artistName, seconds = 0) => ({ trackName, artistName, trackTimeMillis: seconds * 1000 });
  const cases = [
    [{ name: 'X (Extended Mix)', artist: 'A & B' }, row('X', 'A and B'), 94],
    [{ name: 'Song (Alpha Remix)', artist: 'Kai' }, row('Song (Beta Remix)', 'Kai'), 50 + 44 - 28],
    [{ name: 'Song (Alpha Remix)', artist: 'Kai' }, row('Song (Alpha Remix)', 'Kai'), 50 + 50 + 10],
    [{ name: 'Song (Alpha Remix)', artist: 'Kai' }, row('Song', 'Kai'), 50 + 44 - 14],
    [{ name: 'Song', artist: 'Kai' }, row('Song (Beta Remix)', 'Kai'), 50 + 44 - 6],
    [{ name: 'Song', artist: 'Kai', duration: 200 }, row('Song', 'Kai', 203), 108],
    [{ name: 'Song', artist: 'Kai', duration: 200 }, row('Song', 'Kai', 210), 105],
    [{ name: 'Song', artist: 'Kai', duration: 200 }, row('Song', 'Kai', 300), 96],
    [{ name: 'Song Deluxe', artist: 'Kai' }, row('Song', 'Kai'), 50 + 28],
  ];
  for (const [track, r, expected] of cases) assert.equal(ext._score(track, r), expected, track.name + ' / ' + r.trackName);
  assert.ok(ext._score(cases[1][0], cases[1][1]) < 78);
});

test('title base, named remix and artist score', () => {
  const { ext } = searchModule();
  const bases = [
    ['Lights (feat. Mia) [Radio Edit]', 'lights'],
    ['Lights ft. Mia', 'lights'],
    ['Café "Noir" (Club Mix)', 'cafe noir'],
    ['Lights (Kai Remix)', 'lights'],
    ['Lights (Live at Home)', 'lights live at home'],
    ['(Intro)', 'intro'],
  ];
  for (const [title, base] of bases) assert.equal(ext._titleBase(title), base, title);
  assert.equal(ext.namedRemix('Lights (Extended Mix) [Kai & Joe Remix]'), 'kai and joe');
  assert.equal(ext.namedRemix('Lights (Extended Mix)'), '');
  const artists = [
    ['Daft Punk', 'Daft Punk', 50],
    ['A feat. B', 'B & A', 48],
    ['A B C D', 'A B C', 43],
    ['A B', 'A', 40],
    ['A B', 'A C', 32],
    ['Kai', 'Kaiser', 30],
    ['Kai', 'Joe', 0],
    ['', 'Joe', 0],
  ];
  for (const [a, b, s] of artists) assert.equal(ext._artistScore(a, b), s, a + ' / ' + b);
});

test('releases: official, no secondary types, singles first, at most three', () => {
  const { ext } = searchModule();
  const rel = (id, primary, extra = {}) => ({ id, 'release-group': { 'primary-type': primary, ...(extra.group || {}) }, ...extra.rel });
  const order = ext.releaseOrder([
    rel('album1', 'Album'),
    rel('comp', 'Album', { group: { 'secondary-types': ['Compilation'] } }),
    rel('single1', 'Single'),
    rel('promo', 'Single', { rel: { status: 'Promotion' } }),
    { 'release-group': { 'primary-type': 'Single' } },
    rel('other', 'Broadcast'),
    rel('ep1', 'EP'),
  ]).map((r) => r.id);
  assert.deepEqual(order, ['single1', 'ep1', 'album1']);
  const rows = ext.resultRows({
    recordings: [{ title: 'X', length: 200000, 'artist-credit': [{ name: 'A', joinphrase: ' & ' }, { name: 'B' }], releases: [rel('r/1', 'Single')] }, null, {}],
  }, { coverArt: 'caa.test', site: 'mb.test' });
  assert.deepEqual(JSON.parse(JSON.stringify(rows)), [{ trackName: 'X', artistName: 'A & B', trackTimeMillis: 200000, art: 'https://caa.test/release/r%2F1/front-500', store: 'https://mb.test/release/r%2F1' }]);
  assert.equal(ext.queryText({ name: 'Say "Hi" (Extended Mix)', artist: ' The "Band" ' }), 'recording:"say hi" AND artist:"The Band"');
  assert.equal(ext.queryText({ name: 'Solo' }), 'recording:"solo"');
});

test('the queue holds tracks without art whose mark is stale, visible rows first', () => {
  const { ext } = searchModule();
  const a = { id: 1, name: 'A', artist: 'x' };
  const b = { id: 2, name: 'B', artist: 'x', artworkUrl: 'https://c/1' };
  const c = { id: 3, name: 'C', artist: 'x', artworkCacheKey: 'k' };
  const d = { id: 4, name: '  ' };
  const e = { id: 5, name: 'E', artist: 'y', duration: 61.6 };
  const f = { id: 6, name: 'F', artist: 'y' };
  e.artworkExternalChecked = 'online-mb1|y|e|62';
  f.artworkExternalChecked = 'online-mb1|y|f old|0';
  assert.deepEqual([...ext.buildQueue([a, b, c, d, e, f], [6, 1, 99]).map((t) => t.id)], [6, 1]);
});

test('the queue built in slices between tasks is the one built at once, in the same order', async () => {
  const { ext } = searchModule();
  const ctx = loadCore(createContext(), (name) => name === '17-next-task.js');
  // Every fourth track has art, every fifth was checked as it is, every seventh has no title.
  const searched = (i) => i % 4 !== 1 && i % 5 !== 2 && i % 7 !== 3;
  const tracks = Array.from({ length: 3000 }, (_, i) => ({
    id: i, name: i % 7 === 3 ? ' ' : 'Song ' + (i % 900), artist: 'A' + (i % 13),
    ...(i % 4 === 1 ? { artworkUrl: 'https://c/' + i } : {}),
  }));
  for (const t of tracks.filter((t, i) => i % 5 === 2)) t.artworkExternalChecked = ext.checkedMark(t);
  const first = [2998, 8, 6];
  const expected = [...first, ...tracks.map((t) => t.id).filter((i) => searched(i) && !first.includes(i))];
  tracks.push(tracks[8], null);
  const visible = [2998, 'missing', 8, 5, 6, 2998];
  let pauses = 0;
  const slicer = (steps) => ctx.runInSlices(steps, () => { pauses++; return ctx.nextTask(); }, 0);
  const ids = (queue) => [...queue].map((t) => t.id);
  assert.deepEqual(ids(ext.buildQueue(tracks, visible)), expected);
  assert.deepEqual(ids(await ext.buildQueueInSlices(tracks, visible, slicer)), expected);
  assert.ok(pauses > 10, 'the walk gave the page back between slices');
});

// A host stand-in answering each search from `answers` (a function of the query): text bodies or thrown errors.
function runWith(tracks, answer, image = async () => 'ok') {
  const saves = [];
  const events = [];
  const { ctx, ext } = searchModule({
    __QUARNEL__: { core: { invoke: async (name, args) => answer(args.query) } },
    VexMoraBridge: { state: { tracks }, save: async () => saves.push(tracks.filter((t) => t.artworkExternalChecked).length) },
  });
  ext._checkImage = image;
  ctx.addEventListener('vexmora:artwork-online', (e) => events.push(e.detail));
  return { ext, saves, events };
}

const recording = (title, artist, id) => JSON.stringify({ recordings: [{ title, 'artist-credit': [{ name: artist }], releases: [{ id, 'release-group': { 'primary-type': 'Single' } }] }] });

test('a run stores https covers, marks misses and stops as offline after six silent searches', async () => {
  const tracks = Array.from({ length: 16 }, (_, i) => ({ id: i, name: 'T' + i, artist: 'Kai' }));
  const silent = new Set([2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13]);
  let n = 0;
  const { ext, events } = runWith(tracks, (query) => {
    n++;
    if (silent.has(n)) throw new Error('network');
    return query.includes('t0') ? recording('T0', 'Kai', 'rel0') : JSON.stringify({ recordings: [] });
  });
  await ext.run();
  assert.equal(tracks[0].artworkUrl, 'https://coverartarchive.org/release/rel0/front-500');
  assert.equal(tracks[0].artworkStoreUrl, 'https://musicbrainz.org/release/rel0');
  assert.equal(tracks[0].artworkSource, 'musicbrainz');
  assert.equal(tracks[0].artworkExternalMissing, 0);
  assert.equal(tracks[6].artworkExternalMissing, 1, 'the answer between failures resets the streak');
  assert.equal(tracks[6].artworkExternalChecked, 'online-mb1|kai|t6|0');
  for (const i of [1, 2, 3, 4, 5, 7]) assert.equal(tracks[i].artworkExternalChecked, undefined, 'failed searches stay unchecked');
  assert.equal(n, 13, 'six silent searches in a row after the answer stop the run');
  const last = events[events.length - 1];
  assert.equal(last.bad, true);
  assert.match(last.text, /^Arrêté : aucun service ne répond \(Internet coupé \?\) · 1 pochette\(s\) ajoutée\(s\) · 1 sans correspondance · 11 erreur\(s\)\. Elles sont gardées/);
  assert.equal(ext.feedbackState().state, 'error');
});

test('a run saves every 25 changes and once at the end', async () => {
  const tracks = Array.from({ length: 60 }, (_, i) => ({ id: i, name: 'T' + i, artist: 'Kai' }));
  const { ext, saves } = runWith(tracks, () => JSON.stringify({ recordings: [] }));
  await ext.run();
  assert.deepEqual(saves, [25, 50, 60]);
});

test('image checks: refusals move to the next candidate, all timed out is no answer', async () => {
  const body = JSON.stringify({ recordings: [{ title: 'X', 'artist-credit': [{ name: 'Kai' }], releases: ['a', 'b', 'c'].map((id) => ({ id, 'release-group': { 'primary-type': 'Single' } })) }] });
  const cases = [
    [['refused', 'refused', 'ok'], 'c', 0],
    [['refused', 'refused', 'refused'], undefined, 1],
    [['timeout', 'refused', 'timeout'], undefined, 1],
    [['timeout', 'timeout', 'timeout'], undefined, undefined],
  ];
  for (const [verdicts, release, missing] of cases) {
    const track = { id: 1, name: 'X', artist: 'Kai' };
    const asked = [];
    const { ext } = runWith([track], () => body, async (url) => {
      asked.push(url);
      return verdicts[asked.length - 1];
    });
    await ext.run();
    assert.equal(track.artworkUrl, release && 'https://coverartarchive.org/release/' + release + '/front-500', verdicts.join());
    assert.equal(track.artworkExternalMissing, missing, verdicts.join());
    assert.equal(!!track.artworkExternalChecked, missing !== undefined || !!release, verdicts.join());
  }
});

test('bad answers end as errors, never as covers', async () => {
  const tracks = [{ id: 1, name: 'X', artist: 'Kai' }, { id: 2, name: 'Y', artist: 'Kai' }, { id: 3, name: 'Z', artist: 'Kai' }];
  const bodies = ['<html>not json</html>', JSON.stringify({ recordings: [{ title: 'Y', 'artist-credit': [{ name: 'Kai' }], releases: [{ status: 'Official' }] }] }), JSON.stringify({})];
  let i = 0;
  const { ext } = runWith(tracks, () => bodies[i++]);
  await ext.run();
  assert.equal(tracks[0].artworkExternalChecked, undefined);
  assert.deepEqual(tracks.map((t) => t.artworkUrl), [undefined, undefined, undefined]);
  assert.deepEqual([tracks[1].artworkExternalMissing, tracks[2].artworkExternalMissing], [1, 1]);
});

test('automatic start: setting and truth table', () => {
  const ctx = createContext();
  loadServed(ctx, 'vexmora-artwork-auto.js');
  const auto = ctx.VexMoraArtworkAuto;
  assert.equal(auto.KEY, 'vexmora:artwork:auto-online');
  assert.deepEqual([null, '1', '', '0'].map(auto.enabledFrom), [true, true, true, false]);
  const on = { enabled: true, online: true, busy: false, page: 'library', pending: 3 };
  assert.equal(auto.shouldStart(on), true);
  for (const change of [{ enabled: false }, { online: false }, { busy: true }, { page: 'live' }, { pending: 0 }])
    assert.equal(auto.shouldStart({ ...on, ...change }), false, JSON.stringify(change));
});
