import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-coach-common.js', 'live-next-target-sync.js', 'live-coach-transfer.js');
const { VexMoraNextTargetSync: Sync, VexMoraCoachTransfer: T } = ctx;
const plain = (v) => JSON.parse(JSON.stringify(v));

const CATALOGUE = 'file://localhost/v1/catalog/tracks/123456';

test('transfer kinds and their fallback order', () => {
  const long = 'https://www.beatport.com/track/x/' + '1'.repeat(2049 - 33);
  assert.equal(long.length, 2049);
  const cases = [
    [{ title: 'T', artist: 'A', location: CATALOGUE, dragPath: 'D:\\Music\\t.flac' }, 'streaming-reference', CATALOGUE],
    [{ name: 'T', artist: 'A', dragPath: 'D:\\Music\\t.FLAC' }, 'local', 'D:\\Music\\t.FLAC'],
    [{ name: 'T', artist: 'A', dragPath: '/home/dj/Music/t.aiff' }, 'local', '/home/dj/Music/t.aiff'],
    [{ name: 'T', artist: 'A', dragPath: 'Music/t.flac' }, 'search', undefined],
    [{ name: 'T', artist: 'A', dragPath: 'D:\\Music\\t.txt' }, 'search', undefined],
    [{ name: 'T', artist: 'A', location: 'https://open.spotify.com/track/"x', source: 'Spotify', dragPath: 'E:/t.mp3' }, 'local', 'E:/t.mp3'],
    [{ name: 'T', artist: 'A', location: long, source: 'Beatport' }, 'streaming-search', undefined],
    [{ name: 'T', location: 'https://evil.example/beatport.com/t', provider: 'tidal' }, 'streaming-search', undefined],
    [{ name: 'T', location: 'https://a.b.soundcloud.com/t' }, 'search', undefined],
    [{ name: 'T', rawLocation: 'https://listen.tidal.com/track/9', location: '/x.mp3', dragPath: '/x.mp3' }, 'streaming-reference', 'https://listen.tidal.com/track/9'],
  ];
  for (const [track, kind, where] of cases) {
    const answer = T.resolve(track);
    assert.equal(answer.kind, kind, JSON.stringify(track).slice(0, 90));
    assert.equal(answer.path ?? answer.reference, where);
  }
  const ref = T.resolve({ name: 'Title', artist: 'Artist', source: 'SoundCloud', location: 'https://soundcloud.com/a/b' });
  assert.deepEqual(plain(ref), { kind: 'streaming-reference', reference: 'https://soundcloud.com/a/b', search: 'Artist — Title', provider: 'soundcloud', hint: T.HINT['streaming-reference'] });
  assert.deepEqual(plain(T.resolve(null)), { kind: 'none', hint: 'Aucun morceau à transférer.' });
  assert.equal(T.resolve({ title: 'Solo' }).search, 'Solo');

  // The XML record's reference, only when the lookup finds exactly one record.
  const xml = (status) => ({ index: {}, lookup: () => ({ status, record: { rawLocation: CATALOGUE } }) });
  assert.equal(T.resolve({ name: 'T', dragPath: '/m/t.mp3' }, xml('unique')).kind, 'streaming-reference');
  assert.equal(T.resolve({ name: 'T', dragPath: '/m/t.mp3' }, xml('multiple')).kind, 'local');
});

test('reference check and provider key', () => {
  const accepted = [CATALOGUE, 'FILE://LOCALHOST///v12/catalog/tracks/9?src=rb&x=1.2_%20-', ' https://music.apple.com/fr/album/x ', 'https://www.soundcloud.com/a', 'https://open.spotify.com/track/1'];
  const refused = [
    'file://localhost/v1/catalog/tracks/12a', 'file://localhost////v1/catalog/tracks/1', 'file://localhost/v1/catalog/tracks/1?q=<x>',
    'http://www.beatport.com/t', 'https://spotify.com/track/1', 'https://beatport.com/', 'https://beatport.com/a b', "https://tidal.com/it's",
    'https://beatport.com.evil.net/t', 'https://x.y.beatport.com/t', 'https://beatport.com/t\u0007', 'C:\\Music\\a.mp3', '', null,
    'https://beatport.com/' + 'a'.repeat(2049 - 21),
  ];
  for (const text of accepted) assert.equal(T.safeReference(text), text.trim(), text);
  for (const text of refused) assert.equal(T.safeReference(text), '', String(text).slice(0, 60));
  assert.equal(T.safeReference('https://beatport.com/' + 'a'.repeat(2048 - 21)).length, 2048);
  const providers = [
    [{ source: 'Streaming · Beatsource' }, 'beatsource'], [{ provider: 'Apple Music' }, 'applemusic'], [{ location: 'https://www.amazon.fr/x' }, 'amazonmusic'],
    [{ source: 'SoundCloud', provider: 'beatport' }, 'soundcloud'], [{ source: 'Local' }, ''], [null, ''],
  ];
  for (const [track, key] of providers) assert.equal(T.providerKey(track), key);
  assert.equal(T.matching({ name: 'Héros', artist: 'Zoë' }, { title: 'heros', artist: 'ZOE' }), true);
  assert.equal(T.matching({ name: 'Héros', artist: 'Zoë' }, { title: 'heros', artist: '' }), false);
});

test('the coach transfer record takes the live NEXT entry first', () => {
  const track = { id: 't1', title: 'Song', artist: 'Art', bpm: '126', key: '8A', provider: 'Local' };
  const snapshot = {
    next: [{ id: 'n0', name: 'Song', artist: 'Art', played: true }, { id: 'n1', name: 'Song', artist: 'Art', energy: 7, score: null, source: 'Beatport', location: 'https://www.beatport.com/track/s/1' }],
    suggestions: [{ id: 's1', name: 'Song', artist: 'Art', score: 88 }],
  };
  const record = T.record(track, snapshot);
  assert.deepEqual(Object.keys(record), ['id', 'name', 'artist', 'source', 'provider', 'genre', 'bpm', 'key', 'energy', 'score', 'played', 'kind', 'reference', 'search', 'hint']);
  assert.deepEqual([record.id, record.bpm, record.energy, record.score, record.played, record.kind, record.provider], ['n1', 126, 7, null, false, 'streaming-reference', 'beatport']);
  assert.equal(T.record({ ...track, dragPath: '/m/song.mp3' }, { suggestions: snapshot.suggestions }).score, 88);
  assert.equal(T.record(null, snapshot), null);
});

test('NEXT target sync: refresh, removal, retention and the effective track', () => {
  const entry = (id, title, extra = {}) => ({ id, fingerprint: 'fp-' + id, name: title, artist: 'A', ...extra });
  const snapshot = {
    next: [entry('1', 'Played', { played: true }), entry('2', 'Second', { bpm: 125 })],
    suggestions: [entry('3', 'Suggested', { score: 80 })],
    decks: [{ deck: 2, loaded: true, title: 'On deck', artist: 'A', elapsedSeconds: 3 }, { deck: 3, loaded: false, title: 'Gone', artist: 'A' }],
  };
  const cases = [
    [null, '', null, '', 'none'],
    [entry('2', 'Second'), 'next', 'fp-2', 'next', 'next-refresh'],
    [entry('9', 'Removed'), 'next', null, '', 'removed-from-next'],
    [{ title: 'On deck', artist: 'a' }, 'next', '', 'next', 'loaded-on-deck'],
    [{ title: 'Gone', artist: 'A' }, 'next', null, '', 'removed-from-next'],
    [entry('1', 'Played'), 'suggestion', null, '', 'played'],
    [{ ...entry('5', 'Any'), played: true }, 'explicit', null, '', 'played'],
    [entry('3', 'Suggested'), 'explicit', 'fp-3', 'suggestion', 'selection-refresh'],
    [entry('2', 'Second'), 'explicit', 'fp-2', 'next', 'selection-refresh'],
    [entry('7', 'Left the list'), 'suggestion', 'fp-7', 'suggestion', 'explicit-retained'],
    [entry('8', 'Own pick'), '', 'fp-8', 'explicit', 'explicit-retained'],
  ];
  for (const [target, origin, fingerprint, nextOrigin, reason] of cases) {
    const result = Sync.reconcile(target, origin, snapshot);
    assert.equal(result.reason, reason, JSON.stringify(target));
    assert.equal(result.origin, nextOrigin, reason);
    assert.equal(result.target ? result.target.fingerprint ?? '' : null, fingerprint, reason);
  }
  const refreshed = Sync.reconcile(entry('2', 'Second'), 'next', snapshot);
  assert.deepEqual([refreshed.target.bpm, refreshed.changed], [125, true]);
  assert.equal(Sync.reconcile(entry('7', 'Left the list'), 'suggestion', snapshot).changed, false);
  assert.equal(Sync.reconcile(entry('2', 'Second'), 'next', {}).reason, 'removed-from-next');

  assert.equal(Sync.effective(snapshot, null).id, '2', 'a played NEXT entry is never the effective track');
  assert.equal(Sync.effective(snapshot, { ...entry('4', 'Mine'), played: true }).id, '2');
  assert.equal(Sync.effective(snapshot, entry('4', 'Mine')).id, '4');
  assert.equal(Sync.effective({ next: [entry('1', 'x', { played: true })] }, { name: '' }), null);
  assert.deepEqual([Sync.inferOrigin(snapshot, entry('3', 'x')), Sync.inferOrigin(snapshot, { name: 'Second', artist: 'A' }), Sync.inferOrigin(null, entry('3', 'x'))], ['suggestion', 'next', 'explicit']);
  assert.deepEqual([Sync.key({ fingerprint: ' FP ' }), Sync.key({ id: 'X1' }), Sync.key({ title: 'Café', artist: 'Zoë' }), Sync.key({})], ['fp', 'x1', 'zoe|cafe', '']);
  assert.equal(Sync.sameTrack({ id: 'a', name: 'T', artist: '' }, { id: 'b', name: 't', artist: 'X' }), true);
  assert.equal(Sync.firstLive([null, { name: '' }, { name: 'P', played: true }, { name: 'Live' }]).name, 'Live');

  const sig = Sync.signature({ fingerprint: 'f', name: 'T', artist: 'A', bpm: 'x', key: '8A', played: true, dragPath: '/a.mp3', source: 'Local' });
  assert.deepEqual(JSON.parse(sig), ['f', 'a', 't', 0, '8A', 0, true, '/a.mp3', 'Local']);
  assert.notEqual(Sync.signature({ name: 'T', bpm: 126 }), Sync.signature({ name: 'T', bpm: 127 }));
  assert.equal(Sync.signature(null), '');
});
