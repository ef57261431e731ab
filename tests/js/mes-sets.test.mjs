// The My sets model (filters, sorts, recent sets, clock, genre chips) and the
// set folder store's reading, creation and move rules, without a page.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vm-set-sheet-model.js', 'vm-mes-sets.js', 'vexmora-set-folders.js');
const M = ctx.VexMoraMesSets;
const F = ctx.VexMoraSetFolders.model;
const NOW = Date.parse('2026-06-30T12:00:00Z');
const plain = (value) => JSON.parse(JSON.stringify(value));

// One track of the given planned seconds makes a set of exactly that length.
const set = (id, extra = {}) => ({ id, name: `Set ${id}`, date: '2026-06-01T20:00:00Z', tracks: [{ name: 'x', setPlaySeconds: 3600 }], ...extra });
const minutes = (id, m, extra) => set(id, { tracks: [{ name: 'x', setPlaySeconds: m * 60 }], ...extra });
const ids = (rows) => plain(rows.map((r) => r.id));

test('clock writes minutes under an hour and hours with two-digit minutes', () => {
  for (const [seconds, text] of [[3900, '1 h 05'], [7200, '2 h'], [3540, '59 min'], [0, '0 min'], [7170, '2 h']]) assert.equal(M.clock(seconds), text, String(seconds));
});

test('summary takes the main genre, first key, distinct covers and the evening date before the saved date', () => {
  const s = M.summary({
    id: 7, name: 'A', date: '2026-01-01', event: { date: 'not a date', played: 'yes' },
    tracks: [{ genre: 'Techno ' }, { genre: 'House', key: '8A', artworkUrl: 'https://a/1.jpg' }, { genre: 'House', artworkUrl: 'https://a/1.jpg' }, { genre: 'Techno', artworkUrl: 'https://a/2.jpg' }],
  });
  assert.deepEqual(plain(s), {
    id: '7', name: 'A', count: 4, seconds: 300 + 255 * 3, genre: 'House', startKey: '8A', covers: ['https://a/1.jpg', 'https://a/2.jpg'], played: false, when: Date.parse('2026-01-01'),
  });
  assert.equal(M.summary({ id: 1, event: { date: '2026-05-02', played: true } }).when, Date.parse('2026-05-02'));
  assert.equal(M.summary({ id: 1 }).when, 0);
});

test('filter chips: length bounds, recent with a future evening, favourites and genre', () => {
  const sets = [
    minutes('short', 59.9), minutes('sixty', 60), minutes('twoh', 120), minutes('long', 120.5),
    set('future', { event: { date: '2026-09-01' } }), set('old', { date: '2025-01-01T00:00:00Z' }), set('nodate', { date: undefined }),
    set('house', { tracks: [{ genre: 'House', setPlaySeconds: 60 }] }),
  ];
  const run = (chip, extra) => ids(M.filter(sets, { chip, now: NOW, sort: 'name', ...extra }));
  assert.deepEqual(run('short'), ['house', 'short']);
  assert.deepEqual(run('mid'), ['future', 'nodate', 'old', 'sixty', 'twoh']);
  assert.deepEqual(run('long'), ['long']);
  assert.deepEqual(run('recent'), ['future', 'house', 'long', 'short', 'sixty', 'twoh']);
  assert.deepEqual(run('fav', { favs: { old: true, gone: true } }), ['old']);
  assert.deepEqual(run('g:House'), ['house']);
  assert.deepEqual(run('g:house'), []);
});

test('filter folders: an assignment to an unknown folder counts as unfiled', () => {
  const sets = [set('a'), set('b'), set('c')];
  const query = { assignments: { a: 'f1', b: 'gone' }, folders: ['f1'], favs: { c: true } };
  assert.deepEqual(ids(M.filter(sets, { ...query, folder: 'f1' })), ['a']);
  assert.deepEqual(ids(M.filter(sets, { ...query, folder: '@unfiled' })).sort(), ['b', 'c']);
  assert.deepEqual(ids(M.filter(sets, { ...query, folder: '@fav' })), ['c']);
  assert.equal(M.filter(sets, { ...query, folder: '@all' }).find((r) => r.id === 'b').folder, '@unfiled');
});

test('search reaches track names, keeps accents apart and treats pattern characters as text', () => {
  const sets = [
    set('deep', { name: 'Friday', tracks: [{ artist: 'Someone', name: 'Deep Night', setPlaySeconds: 60 }] }),
    set('cafe', { name: 'Café (live)', tracks: [{ artist: 'A', title: 'Cafe.*', setPlaySeconds: 60 }] }),
  ];
  const q = (text) => ids(M.filter(sets, { q: text }));
  assert.deepEqual(q('  DEEP '), ['deep']);
  assert.deepEqual(q('someone deep'), ['deep']);
  assert.deepEqual(q('café'), ['cafe']);
  assert.deepEqual(q('cafe'), ['cafe'], 'matched by the plain track title only');
  assert.deepEqual(q('caf\u00e9 ('), ['cafe']);
  assert.deepEqual(q('.*'), ['cafe']);
  assert.deepEqual(q('e\u0301'), []);
  assert.deepEqual(ids(M.filter([set('x', { name: 'é' })], { q: 'e' })), []);
});

test('sorts are stable: by date newest first with undated last, by duration longest first, by name', () => {
  const sets = [minutes('b', 30, { name: 'beta' }), minutes('a', 90, { name: 'Alpha' }), minutes('c', 30, { name: 'alpha', date: '' }), minutes('d', 90, { name: 'Delta', date: '2026-06-20' })];
  assert.deepEqual(ids(M.filter(sets, { sort: 'date' })), ['d', 'b', 'a', 'c']);
  assert.deepEqual(ids(M.filter(sets, { sort: 'duration' })), ['a', 'd', 'b', 'c']);
  assert.deepEqual(ids(M.filter(sets, { sort: 'name', locale: 'fr' })), ['c', 'a', 'b', 'd']);
  assert.deepEqual(ids(M.filter(sets, { sort: 'bogus' })), ['d', 'b', 'a', 'c']);
});

test('recent prefers played sets as soon as one exists, newest first', () => {
  const sets = [set('1', { date: '2026-01-01' }), set('2', { date: '2026-03-01' }), set('3', { date: '2026-02-01' }), set('4', { date: '2026-05-01' }), set('5', { date: '2026-04-01' })];
  assert.deepEqual(plain({ ...M.recent(sets), list: ids(M.recent(sets).list) }), { played: false, list: ['4', '5', '2', '3'] });
  sets[0].event = { played: true };
  sets[2].event = { played: true, date: '2030-01-01' };
  const found = M.recent(sets);
  assert.deepEqual([found.played, ids(found.list)], [true, ['3', '1']]);
  assert.deepEqual(plain(M.recent([])), { played: false, list: [] });
});

test('genre chips rank by sets, ties in text order, at most five', () => {
  const g = (id, genre) => set(id, { tracks: [{ genre, setPlaySeconds: 60 }] });
  const sets = [g(1, 'Techno'), g(2, 'house'), g(3, 'Disco'), g(4, 'Techno'), g(5, 'Ambient'), g(6, 'Électro'), g(7, 'Funk'), g(8, 'Disco')];
  assert.deepEqual(plain(M.genreChips(sets, 5, 'fr')), ['Disco', 'Techno', 'Ambient', 'Électro', 'Funk']);
  assert.deepEqual(plain(M.genreChips(sets, 2, 'fr')), ['Disco', 'Techno']);
});

test('head keys, scenes and folder colours', () => {
  assert.deepEqual([M.headKey(1, 1), M.headKey(1, 2), M.headKey(2, 0), M.headKey(0, 0), M.headKey(3, 2)],
    ['look.sets.subSet1Fav1', 'look.sets.subSet1', 'look.sets.subFav1', 'look.sets.subSet1Fav1', 'look.sets.sub']);
  assert.equal(M.sceneOf('a'), 'vexmora-set-scenes/festival.webp'.replace('festival', M.SCENES[97 % 8]));
  assert.match(M.sceneOf('vm_1700000000000_42'), /^vexmora-set-scenes\/[a-z]+\.webp$/);
  const folders = Array.from({ length: 9 }, (_, i) => ({ id: `f${i}`, name: `F${i}` }));
  assert.deepEqual([M.folderColor(folders, 'f0'), M.folderColor(folders, 'f8'), M.folderColor(folders, '@fav'), M.folderColor(folders, '@unfiled'), M.folderColor(folders, 'nope')],
    ['#FF5A1F', '#FF5A1F', '#FBBF24', '#5C5866', '#A3A3B5']);
});

test('folder store reading keeps only whole values and drops entries that are not text', () => {
  const held = { folders: [{ id: 'h', name: 'Held' }], assignments: {} };
  for (const text of ['not json', '[]', '{"folders":{},"assignments":{}}', '{"folders":[],"assignments":[]}', '{"folders":[]}', null]) {
    assert.deepEqual(F.read(text, held), held, String(text));
  }
  const read = F.read(JSON.stringify({ folders: [{ id: 'a', name: 'A' }, { id: 3, name: 'B' }, { id: 'c', name: null }, 'x'], assignments: { s1: 'a', s2: 'zzz' } }));
  assert.deepEqual(plain(read), { folders: [{ id: 'a', name: 'A' }], assignments: { s1: 'a', s2: 'zzz' } });
  assert.deepEqual([F.folderFor(read, 's1'), F.folderFor(read, 's2'), F.folderFor(read, 's3')], ['a', '@unfiled', '@unfiled']);
});

test('folder creation refuses duplicates by trimmed lower case, bad lengths and spaces only', () => {
  const data = { folders: [{ id: 'a', name: 'House' }], assignments: { s: 'a' } };
  for (const [name, error] of [['house', 'duplicate'], ['House ', 'duplicate'], ['  HOUSE', 'duplicate'], ['   ', 'invalid'], ['x'.repeat(61), 'invalid']]) {
    assert.equal(F.withFolder(data, name, 'n', 'fr').error, error, JSON.stringify(name));
  }
  assert.equal(F.withFolder({ folders: [{ id: 'i', name: 'istanbul' }], assignments: {} }, 'İSTANBUL', 'n', 'tr').error, 'duplicate');
  const made = F.withFolder(data, ' Techno ', 'n', 'fr').data;
  assert.deepEqual(plain(made), { folders: [{ id: 'a', name: 'House' }, { id: 'n', name: 'Techno' }], assignments: { s: 'a' } });
  assert.equal(F.withFolder(data, 'x'.repeat(60), 'n', 'fr').data.folders[1].name.length, 60);
  made.assignments.t = 'n';
  assert.deepEqual(plain(data.assignments), { s: 'a' }, 'the copy is new');
});

test('moving to unfiled removes the entry, to a folder assigns it, elsewhere is refused', () => {
  const data = { folders: [{ id: 'a', name: 'A' }], assignments: { s: 'a' } };
  assert.deepEqual(plain(F.moved(data, 's', '@unfiled').assignments), {});
  assert.deepEqual(plain(F.moved(data, 't', 'a').assignments), { s: 'a', t: 'a' });
  for (const target of ['@all', '@fav', 'gone', undefined]) assert.equal(F.moved(data, 's', target), null, String(target));
  assert.deepEqual(plain(data.assignments), { s: 'a' });
});

test('the folder words fall back to French', () => {
  assert.equal(F.words('zh-CN').duplicate, '名称已存在。');
  assert.equal(F.words('de').duplicate, 'Ce nom existe déjà.');
  for (const lang of Object.keys(F.WORDS)) assert.deepEqual(Object.keys(F.WORDS[lang]), Object.keys(F.WORDS.fr), lang);
});
