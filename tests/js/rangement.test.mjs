import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = createContext();
loadServed(ctx, 'vm-library.js', 'vm-rangement.js');
const L = ctx.VexMoraLibrary;
const R = ctx.VexMoraRangement;
const plain = (value) => JSON.parse(JSON.stringify(value));
const local = (id, genre, extra) => ({ id, genre, location: `file://localhost/home/dj/Music/${id}.mp3`, ...extra });

test('equal counts keep the family order; tracks without a sure genre go to the to-check folder', () => {
  const tracks = [
    local(1, 'Techno'), local(2, 'Deep House'), local(3, 'Deep House'), local(4, 'Techno'), local(5, 'Deep House'),
    local(6, 'Techno'), local(7, ''), local(8, undefined),
  ];
  const p = R.plan(tracks, L);
  assert.deepEqual(plain(p.families), [{ family: 'House', count: 3, folder: '01' }, { family: 'Techno', count: 3, folder: '02' }]);
  assert.deepEqual(plain(p.check.map((c) => c.track.id)), [7, 8]);
  assert.equal(p.checkFolder, '03');
  const fp = R.filePlan(tracks, L);
  assert.deepEqual(plain([...new Set(fp.items.map((i) => i.folder))]), ['02 - Techno', '01 - House', '03 - À vérifier']);
  assert.equal(fp.items[0].trackId, '1');
  assert.equal(fp.folders, 3);
  assert.equal(R.filePlan([...tracks, local(9, 'Trance')], L, 'To check').items.at(-2).folder, '04 - To check');
});

test('classification: "Other" and catalogue-only genres are never sure', () => {
  const cases = [
    [{ genre: '  Deep   House ' }, { genre: 'Deep House', family: 'House', how: 'rekordbox', sure: true }],
    [{ genre: 'OUT NOW' }, { genre: 'OUT NOW', family: 'Other', how: 'rekordbox', sure: false }],
    [{ catalogGenre: 'Techno' }, { genre: 'Techno', family: 'Techno', how: 'catalog', sure: false }],
    [{}, { genre: '', family: 'Other', how: 'none', sure: false }],
  ];
  for (const [track, want] of cases) assert.deepEqual(plain(R.classify(track, L)), want, JSON.stringify(track));
  const p = R.plan([local(1, 'OUT NOW'), local(2, undefined, { catalogGenre: 'Techno' }), null], L);
  assert.deepEqual(plain(p.families), []);
  assert.equal(p.check.length, 2);
  assert.equal(p.checkFolder, '01');
  assert.deepEqual(plain(R.plan('nope', L)), { total: 0, families: [], check: [], checkFolder: '01' });
});

test('streaming tracks keep their family number but give no item', () => {
  const tracks = [
    { id: 1, genre: 'Techno', location: 'SoundCloud:tracks:1' }, { id: 2, genre: 'Techno', location: 'https://x/v4/catalog/2' },
    { id: 3, genre: 'House', location: 'file://localhost/home/a.mp3' },
  ];
  const fp = R.filePlan(tracks, L);
  assert.deepEqual(plain(fp), { items: [{ trackId: '3', location: 'file://localhost/home/a.mp3', folder: '02 - House' }], folders: 1, streaming: 2 });
  assert.deepEqual(plain(R.filePlan(tracks.slice(0, 2), L)), { items: [], folders: 0, streaming: 2 });
});

test('local file forms', () => {
  const cases = [
    ['file://localhost/C:/Music/a.mp3', true], ['file:///c:/a.mp3', true], ['file:////server/share/a.mp3', true],
    ['file://localhost//server/a.mp3', true], ['C:\\Music\\a.mp3', true], ['d:/a.mp3', true],
    ['file:///home/dj/a.mp3', true], ['file://localhost/home/dj/a%2Fb.mp3', true], ['/home/dj/a.mp3', true],
    ['FILE://LOCALHOST/home/a.mp3', true], ['file://otherhost/home/a.mp3', false], ['soundcloud:tracks:1', false],
    ['SoundCloud:Tracks:1', false], ['https://api.tidal.com/V4/Catalog/1', false], ['Music/a.mp3', false],
    ['../a.mp3', false], ['//server/a.mp3', false], ['file:///home/a\n.mp3', false], ['', false],
  ];
  for (const [location, want] of cases) assert.equal(R.isLocalFile({ location }), want, location);
  assert.equal(R.isLocalFile(null), false);
});

test('relocation rewrites only the tracks of the ops, matched by id as text', () => {
  const tracks = [{ id: 1, location: 'a' }, { id: '2', location: 'b' }, { id: 3, location: 'c' }];
  const changed = R.relocate(tracks, [{ trackId: '1', newLocation: 'A' }, { trackId: '2', newLocation: 'B' }, { trackId: '9', newLocation: 'Z' }], 'newLocation');
  assert.equal(changed, 2);
  assert.deepEqual(tracks.map((t) => t.location), ['A', 'B', 'c']);
  assert.equal(R.relocate(tracks, [{ trackId: '3' }], 'newLocation'), 0);
});

test('the stored last journal: unreadable or incomplete records count as absent', () => {
  const storage = ctx.localStorage;
  for (const text of [null, '{', '[]', '{"mode":"move"}', '{"journal":""}']) {
    if (text === null) storage.removeItem(R.LAST_JOURNAL_KEY);
    else storage.setItem(R.LAST_JOURNAL_KEY, text);
    assert.equal(R.readLastJournal(storage), null, String(text));
  }
  R.writeLastJournal(storage, { journal: '/r/.quarnel-rangement/rangement-1.json', mode: 'move', undone: false });
  assert.deepEqual(plain(R.readLastJournal(storage)), { journal: '/r/.quarnel-rangement/rangement-1.json', mode: 'move', undone: false });
});
