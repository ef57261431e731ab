import test from 'node:test';
import assert from 'node:assert/strict';
import { libraryContext } from './library-support.mjs';

const { get } = libraryContext();
const trackSource = get('trackSource');
const locationPath = get('locationPath');
const S = get('S');

const summary = (t) => { const s = trackSource(t); return [s.type, s.provider, s.label]; };

test('locations: local Windows and POSIX paths, streaming platforms, unknown', () => {
  const cases = [
    ['file://localhost/C:/Music/a%20b.mp3', 'local', '', 'C:\\Music\\a b.mp3'],
    ['file://localhost//nas/share/a.mp3', 'local', '', '\\\\nas\\share\\a.mp3'],
    ['file://nas/share/a%20b.mp3', 'local', '', '\\\\nas\\share\\a b.mp3'],
    ['file://localhost/Users/dj/Music/caf%C3%A9.aiff', 'local', '', '/Users/dj/Music/café.aiff'],
    ['file:///home/dj/x.flac', 'local', '', '/home/dj/x.flac'],
    ['FILE://LOCALHOST/d:/x.wav', 'local', '', 'd:\\x.wav'],
    ['C:\\Music\\a.mp3', 'local', '', 'C:\\Music\\a.mp3'],
    ['\\\\nas\\share\\a.mp3', 'local', '', '\\\\nas\\share\\a.mp3'],
    ['/home/dj/a.mp3', 'local', '', '/home/dj/a.mp3'],
    ['../crate/a.mp3', 'local', '', ''],
    ['track one.MP3', 'local', '', ''],
    ['file://localhost/C:/M/%E9t%C3%A9%zz%.mp3', 'local', '', 'C:\\M\\%E9té%zz%.mp3'],
    ['file://localhost/soundcloud:tracks:123', 'streaming', 'soundcloud', ''],
    ['file://localhost/v4/catalog/tracks/98765/', 'streaming', 'beatport', ''],
    ['file:///v4/catalog/tracks/1?ref=x', 'streaming', 'beatport', ''],
    ['file://localhost/spotify%3Atrack%3Aabc', 'streaming', 'spotify', ''],
    ['https://open.spotify.com/track/abc', 'streaming', 'spotify', ''],
    ['https://music.apple.com/fr/album/x', 'streaming', 'applemusic', ''],
    ['https://notsoundcloud.com/x', 'streaming', 'unknown', ''],
    ['https://[broken', 'streaming', 'unknown', ''],
    ['weird:thing', 'unknown', '', ''],
    ['%E0%A4%A', 'unknown', '', ''],
    ['', 'unknown', '', ''],
  ];
  for (const [location, type, provider, localPath] of cases) {
    const info = trackSource({ location });
    assert.deepEqual([info.type, info.provider], [type, provider], location);
    assert.equal(locationPath(location), localPath, `path of ${location}`);
  }
  assert.equal(trackSource({ location: 'https://example.com/a' }).label, 'Streaming / distant · plateforme non identifiée');
  assert.equal(trackSource({ location: 'weird:thing' }).detail, 'Emplacement non reconnu : weird:thing');
  assert.equal(trackSource({}).detail, 'Le XML ne donne pas d’emplacement ou de service exploitable.');
  assert.equal(trackSource({ location: 'file://localhost/soundcloud:tracks:1' }).detail,
    'Plateforme reconnue dans Location : file://localhost/soundcloud:tracks:1');
});

test('source fields and hints', () => {
  const local = 'file://localhost/C:/Music/a.mp3';
  const cases = [
    [{ location: local, sourceHint: 'Spotify' }, ['streaming', 'spotify', 'Streaming · Spotify'], 'Plateforme indiquée par le XML : Indication XML : Spotify'],
    [{ location: local, trackKind: 'Spotify', xmlSourceFields: { Kind: 'Spotify' } }, ['local', '', 'Local'], 'Chemin déclaré, présence non vérifiée : ' + local],
    [{ location: local, sourceHint: 'Spotify', xmlSourceFields: { Platform: 'TIDAL' } }, ['streaming', 'unknown', 'Streaming · plateforme à vérifier'],
      'Indications XML contradictoires : Indication XML : Spotify ; Platform = TIDAL'],
    [{ location: local, sourceHint: 'Spotify TIDAL' }, ['local', '', 'Local'], null],
    [{ trackKind: 'Streaming' }, ['streaming', 'unknown', 'Streaming · plateforme non identifiée'], 'Le XML indique du streaming sans plateforme reconnue. Streaming'],
    [{ location: local, trackKind: 'Deezer', xmlSourceFields: { Streaming: 'TRUE' } }, ['streaming', 'deezer', 'Streaming · Deezer'], 'Plateforme indiquée par le XML : Kind = Deezer'],
    [{ location: 'x', xmlSourceFields: { Url: 'https://soundcloud.com/a/b', StreamingServiceID: 'spotify' } }, ['streaming', 'soundcloud', 'Streaming · SoundCloud'],
      'Plateforme indiquée par le XML : Url = https://soundcloud.com/a/b'],
    [{ location: local, xmlSourceFields: { Url: 'https://soundcloud.com/a/b' } }, ['local', '', 'Local'], null],
  ];
  for (const [track, want, detail] of cases) {
    assert.deepEqual(summary(track), want, JSON.stringify(track));
    if (detail) assert.equal(trackSource(track).detail, detail);
  }
});

test('the source is cached per track until a source field changes', () => {
  const track = { location: 'https://tidal.com/x', xmlSourceFields: {} };
  const first = trackSource(track);
  assert.equal(trackSource(track), first);
  track.location = 'file://localhost/C:/a.mp3';
  assert.equal(trackSource(track).type, 'local');
  track.xmlSourceFields = { Service: 'Deezer' };
  assert.equal(trackSource(track).provider, 'deezer');
});

test('repeated lookups follow every change of hint, kind and location, whatever track came between', () => {
  const track = { location: 'x:unknown' };
  const other = { location: 'spotify:track:1' };
  let text = 'https://tidal.com/a';
  const printed = { toString: () => text };
  const steps = [
    [() => {}, 'unknown', ''],
    [() => { track.sourceHint = 'Deezer'; }, 'streaming', 'deezer'],
    [() => { trackSource(other); track.sourceHint = ' Deezer '; }, 'streaming', 'deezer'],
    [() => { track.sourceHint = ''; track.trackKind = 'Streaming'; }, 'streaming', 'unknown'],
    [() => { track.trackKind = ''; track.location = printed; }, 'streaming', 'tidal'],
    [() => { text = 'file://localhost/C:/a.mp3'; }, 'local', ''],
  ];
  for (const [change, type, provider] of steps) {
    change();
    const info = trackSource(track);
    assert.deepEqual([info.type, info.provider], [type, provider], JSON.stringify(track));
  }
  assert.equal(trackSource(other).provider, 'spotify');
});

test('dual sources pair local and streaming entries of one title', () => {
  const local = { id: 'a', artist: 'Daft  Punk', name: 'One More Time', location: 'file://localhost/C:/a.mp3' };
  const stream = { id: 'b', artist: 'daft punk', name: 'one more time ', location: 'file://localhost/soundcloud:tracks:1' };
  const lone = { id: 'c', artist: 'Daft Punk', name: 'Aerodynamic', location: 'file://localhost/C:/c.mp3' };
  const anonLocal = { id: 'd', artist: 'Artiste inconnu', name: 'Intro', location: 'file://localhost/C:/d.mp3' };
  const anonStream = { id: 'e', artist: 'Artiste inconnu', name: 'Intro', location: 'spotify:track:1' };
  S.tracks = [local, stream, lone, anonLocal, anonStream];
  const groups = get('rebuildDualSources')();
  assert.deepEqual([...groups.keys()], ['daft punk|one more time']);
  assert.deepEqual([...groups.get('daft punk|one more time').local.map((t) => t.id)], ['a']);
  const hasDualSource = get('hasDualSource');
  assert.deepEqual([local, stream, lone, anonLocal, anonStream].map((t) => hasDualSource(t)), [true, true, false, false, false]);
});

test('dual-source groups come in the order their titles first appear, entries in library order', () => {
  const at = (id, artist, name, location) => ({ id, artist, name, location });
  S.tracks = [
    at('s1', 'B', 'x', 'file://localhost/soundcloud:tracks:1'),
    at('l1', 'A', 'y', 'file://localhost/C:/l1.mp3'),
    at('l2', 'B', 'x', 'file://localhost/C:/l2.mp3'),
    at('u', 'A', 'y', 'weird:thing'),
    at('s2', 'A ', 'Y', 'spotify:track:2'),
    at('l3', 'B', 'x', 'file://localhost/C:/l3.mp3'),
    at('l4', 'C', 'z', 'file://localhost/C:/l4.mp3'),
  ];
  const groups = get('rebuildDualSources')();
  const ids = (list) => Array.from(list, (t) => t.id);
  assert.deepEqual(Array.from(groups, ([key, g]) => [key, ids(g.local), ids(g.streaming)]), [
    ['b|x', ['l2', 'l3'], ['s1']],
    ['a|y', ['l1'], ['s2']],
  ]);
});

test('file-check status of a track', () => {
  const fileCheck = get('fileCheck');
  const local = { location: 'file://localhost/C:/a.mp3' };
  S.folderCheck = null;
  assert.equal(fileCheck({ location: 'spotify:track:1' }).status, 'excluded');
  assert.deepEqual({ ...fileCheck(local) }, { status: 'unchecked', detail: 'Aucun dossier comparé.' });
  S.folderCheck = { results: new Map([[local.location, { status: 'path', detail: 'ok' }]]) };
  assert.equal(fileCheck(local).status, 'path');
  assert.equal(fileCheck({ location: 'file://localhost/C:/b.mp3' }).detail, 'Piste ajoutée après la vérification. Sélectionne à nouveau ton dossier.');
  S.folderCheck = null;
});
