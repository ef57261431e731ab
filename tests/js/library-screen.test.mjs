// The library screen's model without a page: sorting, titles, chip counts,
// grouping keys, reasons for what goes well after, and the plain table's rows.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, loadCore, evaluate } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vm-freeze.js', 'vm-cover-address.js', 'vm-library.js', 'vm-library-screen.js');
const M = evaluate(ctx, 'VexMoraLibraryScreen');
const Library = evaluate(ctx, 'VexMoraLibrary');

// Values made in the page's context compared as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));
const same = (actual, expected, message) => assert.deepEqual(plain(actual), expected, message);
const ids = (list) => list.map((t) => t.id);

test('sorting keeps tracks without a value last in both directions and the third click restores the order', () => {
  const tracks = [
    { id: 'a', bpm: 128, key: 'Am' }, { id: 'b', key: '12B' }, { id: 'c', bpm: 120, key: '1A' },
    { id: 'd', bpm: 0, key: '' }, { id: 'e', bpm: 140, key: '1B' }, { id: 'f', bpm: 120, key: 'C' }, { id: 'g', key: '02A' },
  ];
  let sort = M.nextSort(null, 'bpm');
  same(sort, { col: 'bpm', dir: 1 });
  same(ids(M.sortTracks(tracks, sort, {})), ['c', 'f', 'a', 'e', 'b', 'd', 'g']);
  sort = M.nextSort(sort, 'bpm');
  same(ids(M.sortTracks(tracks, sort, {})), ['e', 'a', 'c', 'f', 'b', 'd', 'g']);
  sort = M.nextSort(sort, 'bpm');
  assert.equal(sort.dir, 0);
  same(ids(M.sortTracks(tracks, sort, {})), ids(tracks));

  // Camelot keys in order, then other key texts, then none; descending reverses all but the empty ones.
  same(ids(M.sortTracks(tracks, { col: 'key', dir: 1 }, {})), ['c', 'e', 'g', 'b', 'a', 'f', 'd']);
  same(ids(M.sortTracks(tracks, { col: 'key', dir: -1 }, {})), ['f', 'a', 'b', 'g', 'e', 'c', 'd']);
  same(M.nextSort({ col: 'bpm', dir: -1 }, 'title'), { col: 'title', dir: 1 });
  same(M.nextSort({ col: 'bpm', dir: 1 }, 'nope'), { col: null, dir: 0 });
});

test('text columns compare without case or accents and with numbers in order', () => {
  const tracks = [{ id: 1, name: 'track 10' }, { id: 2, name: 'Été' }, { id: 3, name: 'Track 9' }, { id: 4, name: '  ' }, { id: 5, name: 'ete' }];
  same(ids(M.sortTracks(tracks, { col: 'title', dir: 1 }, {})), [2, 5, 3, 1, 4]);
});

test('splitTitle takes a bracketed or dashed version only when it names one', () => {
  const cases = [
    ['Song (Extended Mix)', 'Song', 'Extended Mix'],
    ['Song  [VIP]', 'Song', 'VIP'],
    ['Song - Extended Mix', 'Song', 'Extended Mix'],
    ['Song - Live at Home', 'Song - Live at Home', ''],
    ['Artist - Song - Dub', 'Artist - Song', 'Dub'],
    ['Plain', 'Plain', ''],
    ['', '', ''],
  ];
  for (const [input, title, version] of cases) {
    same({ ...M.splitTitle(input) }, { title, version }, input);
  }
  const long = 'x'.repeat(10000) + ' (Remix)';
  assert.equal(M.splitTitle(long).version, 'Remix');
});

test('small formatters: key colours, energy bars, durations', () => {
  assert.equal(M.keyColor('8A'), '#FFC48A');
  assert.equal(M.keyColor('08b'), '#FFC48A');
  assert.equal(M.keyColor('13A'), '');
  assert.equal(M.keyColor('Am'), '');
  same([null, 0, 9, 10, 55, 100, 140].map(M.energyBars), [null, 0, 0, 1, 3, 5, 5]);
  same([0, -3, 'x', 59.6, 61, 3600].map(M.formatDuration), ['–', '–', '–', '1:00', '1:01', '60:00']);
});

test('chip counts ignore source and data but keep the search', () => {
  const source = (t) => ({ type: t.kind, provider: t.kind === 'streaming' ? 'spotify' : '' });
  Library.configure({ trackSource: source });
  const tracks = [
    { id: 1, name: 'Night', artist: 'A', kind: 'local' }, { id: 2, name: 'Night Drive', artist: 'B', kind: 'streaming' },
    { id: 3, name: 'Day', artist: 'C', kind: 'streaming' }, { id: 4, name: 'Night Owl', artist: 'D', kind: 'unknown' },
  ];
  const filters = Library.normalizeFilters({ rawSearch: 'night', sourceFilter: 'local' });
  const counts = M.chipCounts(Library, tracks, filters, { dupes: 3, wish: 2 });
  same({ ...counts }, { all: 3, local: 1, streaming: 1, missing: 0, dupes: 3, wish: 2 });
  // The list the page already filtered stands in for a pass only while source and data are open.
  const open = Library.normalizeFilters({ rawSearch: 'night' });
  same({ ...M.chipCounts(Library, tracks, open, { filtered: Library.filterTracks(tracks, open) }) },
    { ...M.chipCounts(Library, tracks, open, {}) });
  same({ ...M.chipCounts(Library, tracks, filters, { dupes: 3, wish: 2, filtered: Library.filterTracks(tracks, filters) }) }, { ...counts });
  assert.equal(M.activeChip(filters, false), 'local');
  assert.equal(M.activeChip({ sourceFilter: 'provider:spotify' }, false), 'streaming');
  assert.equal(M.activeChip({ dataFilter: 'duplicates', sourceFilter: 'local' }, false), 'dupes');
  assert.equal(M.activeChip({ sourceFilter: 'local' }, true), 'wish');
});

test('leadArtist cuts at the separators as written', () => {
  const cases = [
    ['A, B', 'A'], ['A feat. C', 'A'], ['A featuring C', 'A'], ['A Feat. C', 'A Feat. C'], ['A & B', 'A'],
    ['A / B', 'A'], ['A; B', 'A'], ['A ft. B', 'A'], ['A vs. B', 'A'], ['A vs B', 'A'], ['A x B', 'A'], ['A X B', 'A'],
    ['Axel', 'Axel'], ['Defeat', 'Defeat'], ['<img src=x onerror=alert(1)> & Co', '<img src=x onerror=alert(1)>'], ['', ''],
  ];
  for (const [input, lead] of cases) assert.equal(M.leadArtist(input), lead, input);
});

test('folderOf reads file addresses and paths, never streaming links', () => {
  const cases = [
    ['file://localhost/C:/Music/House/a.mp3', { key: 'c:/music/house', path: 'C:/Music/House', name: 'House' }],
    ['file://localhost/home/dj/Sets%20One/a.mp3', { key: '/home/dj/sets one', path: '/home/dj/Sets One', name: 'Sets One' }],
    ['file://localhost/C:/Bad%ZZ/a.mp3', { key: 'c:/bad%zz', path: 'C:/Bad%ZZ', name: 'Bad%ZZ' }],
    ['D:\\Tracks\\Deep\\b.wav', { key: 'd:/tracks/deep', path: 'D:/Tracks/Deep', name: 'Deep' }],
    ['\\\\nas\\share\\c.flac', { key: '//nas/share', path: '//nas/share', name: 'share' }],
    ['https://soundcloud.com/x/y', null],
    ['spotify:track:1', null],
    ['', null],
  ];
  for (const [location, expected] of cases) {
    const got = M.folderOf(location);
    same(got ? { ...got } : null, expected, location);
  }
});

test('afterWhy gives key, tempo and energy reasons in order', () => {
  const energy = (t) => t.energy;
  const seed = { key: '8A', bpm: 124, energy: 50 };
  same([...M.afterWhy(seed, { key: '8A', bpm: 126.4, energy: 60 }, energy)], ['Même tonalité', '+2 BPM', 'énergie ↑']);
  same([...M.afterWhy(seed, { key: '8B', bpm: 124.4, energy: 45 }, energy)], ['Tonalité voisine', 'Même BPM']);
  same([...M.afterWhy({ key: '12A', bpm: 124 }, { key: '1A', bpm: 121 })], ['Tonalité voisine', '\u22123 BPM']);
  same([...M.afterWhy(seed, { key: '3B', energy: 40 }, energy)], ['énergie ↓']);
});

test('scope tests: artist, folder, and sets by id or by signature', () => {
  const set = { type: 'set', ids: new Set(['1']), sigs: new Set(['daft punk — one more time']) };
  assert.equal(M.inScope(set, { id: 1 }), true);
  assert.equal(M.inScope(set, { id: 9, artist: 'Daft  Punk', name: 'One More Time' }), true);
  assert.equal(M.inScope(set, { id: 9, artist: 'Daft Punk', name: 'Other' }), false);
  assert.equal(M.inScope({ type: 'artist', key: 'bjork' }, { artist: 'Björk feat. X' }), true);
  assert.equal(M.inScope({ type: 'folder', key: 'c:/music' }, { location: 'file://localhost/C:/Music/a.mp3' }), true);
  assert.equal(M.inScope({ type: 'folder', key: 'c:/music' }, { location: 'https://x.y/z' }), false);
});

test('groups count, name and thumbnail track; stats of a scoped list', () => {
  const tracks = [
    { id: 1, artist: 'A, B' }, { id: 2, artist: 'A feat. C', artworkUrl: 'https://img/2.jpg' }, { id: 3, artist: 'A Feat. C' },
    { id: 4, artist: 'Z' }, { id: 5, artist: 'Y' },
  ];
  const groups = M.groupTracks(tracks, (t) => ({ key: M.plainKey(M.leadArtist(t.artist)), name: M.leadArtist(t.artist) }));
  same(groups.map((g) => [g.name, g.count]), [['A', 2], ['A Feat. C', 1], ['Y', 1], ['Z', 1]]);
  assert.equal(groups[0].first.id, 2);
  assert.equal(groups[0].art, 'https://img/2.jpg');

  const list = [100, 120, 122, 124, 126, 200].map((bpm, i) => ({ bpm, duration: 1800, artist: ['A', 'B', 'C', 'D', 'E', 'A'][i] }));
  const stats = M.scopeStats(list);
  same({ ...stats, artists: [...stats.artists] },
    { count: 6, hours: 3, bpmLow: 120, bpmHigh: 124, artists: ['A', 'B', 'C', 'D'], moreArtists: true });
  same({ ...M.scopeStats([]), artists: [] }, { count: 0, hours: 0, bpmLow: null, bpmHigh: null, artists: [], moreArtists: false });
});

test('hueOf is the unsigned 31-hash of the name modulo 360', () => {
  assert.equal(M.hueOf(''), 0);
  assert.equal(M.hueOf('a'), 97);
  // 31 × 97 + 98 = 3105
  assert.equal(M.hueOf('ab'), 3105 % 360);
  const long = 'Tech House'.repeat(50);
  assert.ok(M.hueOf(long) >= 0 && M.hueOf(long) < 360);
  assert.notEqual(M.coverScene('Tech House'), '');
});

test('the wish view keeps named entries and counts the wanted ones with the styles', () => {
  const wish = M.wishModel([{ name: 'A' }, { artist: 'B', wanted: false }, { name: '' }, { name: 'C', bpm: 124.6, key: '8A' }],
    0, [{ genre: 'House' }, { genre: 'House' }, { genre: 'Techno' }]);
  same(wish.entries.map((e) => e.index), [0, 1, 3]);
  same(wish.wanted.map((e) => [e.name, e.bpm]), [['A', null], ['C', 125]]);
  same(wish.styles.map((s) => s.name), ['House', 'Techno']);
  assert.equal(wish.count, 4);
});

test('the plain table draws by the size of the filtered list and what was asked for', () => {
  const core = loadCore(createContext(), (name) => name === '74-library-render.js' || name === '10-helpers.js');
  const limit = evaluate(core, 'libraryRowLimit');
  const cases = [[0, 0, 0], [50, 0, 50], [5000, 0, 700], [7001, 0, 320], [15001, 0, 220], [30001, 0, 160], [30001, 460, 460], [100, 1000, 1000]];
  for (const [size, asked, rows] of cases) assert.equal(limit(size, asked), rows, `${size} tracks, ${asked} asked`);
});

test('a row model marks missing, duplicate and draggable local files', () => {
  const base = { trackSource: () => ({ type: 'local', label: 'Local' }), nativeStatus: () => ({ status: 'found' }), energy: () => null };
  const track = { id: 7, name: 'Song (Dub)', artist: ' A ', key: '5A', bpm: 124.04, duration: 61 };
  const row = M.rowModel(track, base);
  same([row.id, row.shortTitle, row.version, row.bpm, row.keyTone, row.duration, row.drag], ['7', 'Song', 'Dub', 124, 'a', '1:01', true]);
  const missing = M.rowModel(track, { ...base, missing: () => true, duplicate: () => true });
  same([missing.source.type, missing.drag, missing.duplicate], ['missing', false, true]);
  assert.equal(M.rowModel(track, { ...base, nativeStatus: () => ({ status: 'unchecked' }) }).drag, false);
  assert.equal(M.rowModel({ id: 1 }, {}).bpm, null);
});
