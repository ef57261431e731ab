import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT } from '../support/web-vm.mjs';
import { libraryContext, trackXml, collectionXml } from './library-support.mjs';

const { get } = libraryContext();
const parseXML = get('parseXML');
const quirks = fs.readFileSync(path.join(ROOT, 'tests/data/library-quirks.xml'), 'utf8');
const plain = (value) => JSON.parse(JSON.stringify(value));

test('the hand-written collection is read with every quirk', () => {
  const tracks = plain(parseXML(quirks, 'quirks.xml'));
  assert.deepEqual(tracks.map((t) => t.id), ['quirks.xml::7', 'quirks.xml::3', 'quirks.xml::40', 'quirks.xml::41']);
  const [first, third, streamed, odd] = tracks;
  assert.deepEqual(Object.keys(first), ['id', 'rekordboxId', 'name', 'artist', 'album', 'genre', 'bpm', 'key', 'location',
    'xmlSourceFields', 'sourceHint', 'trackKind', 'bitrateKbps', 'duration', 'year', 'rating', 'comments', 'playCount',
    'cuePoints', 'beatGrid', 'source', 'energy', 'catalogGenre', 'previewUrl', 'catalogUrl', 'artworkUrl',
    'catalogChecked', 'catalogConfidence']);
  assert.deepEqual(
    [first.name, first.artist, first.genre, first.bpm, first.key, first.bitrateKbps, first.year, first.rating, first.duration, first.playCount, first.trackKind],
    ['Rock & Roll', 'Beyoncé', 'Tech House', 128, '11A', 320, 2019, 255, 330, 3, 'MP3 File']);
  assert.deepEqual(first.cuePoints, [
    { start: 64.5, name: 'Drop', type: 0, num: 2, end: 80 },
    { start: 12, name: 'Repère', type: 4, num: -1, end: null },
    { start: 99, name: 'This cue name is far too long for any deck display and keeps on going well past the one hundred and twenty character cut', type: 0, num: -1, end: null },
  ]);
  assert.equal(first.cuePoints[2].name.length, 120);
  assert.deepEqual(first.beatGrid, [{ start: 0.025, bpm: 128, meter: '4/4', beat: 1 }]);
  assert.deepEqual([third.name, third.artist, third.bpm, third.key, third.playCount, third.duration], ['Third', 'Caps Only', 126, '8A', null, 3723]);
  assert.deepEqual(streamed.xmlSourceFields, { Streaming_Service: 'Spotify', StreamingService: 'TIDAL', Kind: 'Streaming', Url: 'https://tidal.com/browse/track/1' });
  assert.deepEqual([streamed.sourceHint, streamed.artist, streamed.duration, streamed.playCount], ['TIDAL', 'Artiste inconnu', 0, null]);
  assert.deepEqual([odd.bpm, odd.key, odd.year, odd.duration], [0, '13A', 0, 0]);
  assert.equal(get('sig')(odd), 'some artist|odd numbers');
});

test('a position stands in for a missing id, counting skipped and playlist elements', () => {
  const xml = collectionXml([trackXml({ Artist: 'x' }), '<TRACK Key="9"/>', trackXml({ Name: 'n', TrackID: '' })]);
  assert.deepEqual(plain(parseXML(xml, '').map((t) => t.id)), ['rekordbox.xml::3']);
  assert.equal(parseXML(xml, 'C:\\exports\\club.xml')[0].source, 'club.xml');
});

test('value readers', () => {
  const xmlDuration = get('xmlDuration');
  for (const [text, want] of [['330', 330], ['5:30', 330], ['1:02:03', 3723], ['5:30.5', 330.5], [' 05:07 ', 307],
    ['5:60', 0], ['1:60:00', 0], ['-3', 0], ['1:2:3:4', 0], ['', 0], ['abc', 0], ['5:x', 0], ['0', 0], [undefined, 0]]) {
    assert.equal(xmlDuration(text), want, `duration ${JSON.stringify(text)}`);
  }
  const readPlayCount = get('readPlayCount');
  for (const [value, want] of [['', null], ['  ', null], [null, null], [undefined, null], ['3.7', 3], [5, 5], ['0', 0],
    ['-1', null], ['x', null], [Infinity, null], [{}, null]]) {
    assert.equal(readPlayCount(value), want, `play count ${JSON.stringify(value)}`);
  }
  const bpmOf = (attrs) => parseXML(collectionXml([trackXml({ Name: 'n', ...attrs })]), 'a.xml')[0].bpm;
  for (const [attrs, want] of [[{ AverageBpm: '128.00' }, 128], [{ AverageBpm: '', BPM: '126' }, 126], [{ Bpm: '99.5bpm' }, 99.5], [{}, 0], [{ AverageBpm: 'x1' }, 0]]) {
    assert.equal(bpmOf(attrs), want, JSON.stringify(attrs));
  }
});

test('cue and grid caps, and the cleaners on stored values', () => {
  const cleanCues = get('cleanCues');
  const cleanGrid = get('cleanGrid');
  const marks = [`<POSITION_MARK Start="-1" Name="neg"/>`];
  for (let i = 0; i < 200; i += 1) marks.push(`<POSITION_MARK Start="${i}" Num="${i % 8}"/>`);
  const tempos = [];
  for (let i = 0; i < 3000; i += 1) tempos.push(`<TEMPO Inizio="${i / 2}" Bpm="124"/>`);
  const [track] = parseXML(collectionXml([trackXml({ Name: 'n' }, marks.join('') + tempos.join(''))]), 'a.xml');
  assert.equal(track.cuePoints.length, 128);
  assert.equal(track.cuePoints[0].start, 0);
  assert.equal(track.cuePoints[127].start, 127);
  assert.equal(track.beatGrid.length, 2048);

  assert.deepEqual(plain(cleanCues('no list')), []);
  assert.deepEqual(plain(cleanCues([{ start: '3' }, { start: NaN }, { start: 1, name: '', type: 'x', num: 2.5, end: Infinity }, null])),
    [{ start: 1, name: 'Repère', type: 0, num: -1, end: null }]);
  assert.deepEqual(plain(cleanGrid([{ start: 0, bpm: 0 }, { start: 1, bpm: 120, meter: 3, beat: '2' }, { start: -1, bpm: 120 }])),
    [{ start: 1, bpm: 120, meter: '3', beat: 2 }]);
  const emoji = '🎧'.repeat(130);
  assert.equal([...cleanCues([{ start: 0, name: emoji }])[0].name].length, 120);
});

test('huge tracks are read within the caps', () => {
  const marks = '<POSITION_MARK Start="1" Num="1"/>'.repeat(100000);
  const big = 'x'.repeat(1024 * 1024);
  const xml = collectionXml([trackXml({ Name: 'n', Comments: big, Genre: big }, marks)]);
  const [track] = parseXML(xml, 'a.xml');
  assert.equal(track.cuePoints.length, 128);
  assert.equal(track.comments.length, big.length);
});

test('unusable documents are refused with one message', () => {
  const refused = [
    '<DJ_PLAYLISTS><COLLECTION><TRACK Name="a"></COLLECTION>',
    'not xml at all',
    '',
    '<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]><DJ_PLAYLISTS><COLLECTION><TRACK Name="&lol2;"/></COLLECTION></DJ_PLAYLISTS>',
    '<!-- c --><!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]><x><TRACK Name="&e;"/></x>',
    '<!DOCTYPE x SYSTEM "a>b" [<!ENTITY e "e">]><x/>',
  ];
  for (const text of refused) assert.throws(() => parseXML(text, 'a.xml'), { message: 'XML invalide ou mal formé' }, text.slice(0, 40));
  assert.deepEqual(plain(parseXML('<!DOCTYPE DJ_PLAYLISTS SYSTEM "rb.dtd"><DJ_PLAYLISTS/>', 'a.xml')), []);
  const declaresEntities = get('declaresEntities');
  for (const [text, want] of [
    ['\uFEFF<?xml version="1.0"?>\n<!-- x --><!DOCTYPE a [<!ENTITY e "e">]><a/>', true],
    ['<!DOCTYPE a PUBLIC "p" \'s\' [ ]><a/>', true],
    ['<!DOCTYPE a PUBLIC "p" "s.dtd"><a/>', false],
    ['<!-- <!DOCTYPE a [<!ENTITY e "e">]> --><a/>', false],
    ['<a><![CDATA[<!DOCTYPE a [ ]>]]></a>', false],
  ]) assert.equal(declaresEntities(text), want, text);
  const { get: bare } = libraryContext({ DOMParser: undefined });
  assert.throws(() => bare('parseXML')('<a/>', 'a.xml'), { message: 'DOMParser indisponible' });
});

test('a forbidden character refuses the whole document and names its line, column and track', async () => {
  const tracks = ['<TRACK TrackID="1" Name="a"/>', '<TRACK TrackID="2" Name="b">\n  <TEMPO Bpm="1\u0002"/>\n</TRACK>', '<TRACK TrackID="3" Name="c"/>'];
  const doc = (prolog, collection, playlists = '') =>
    `<?xml version="1.0"?>\n${prolog}<DJ_PLAYLISTS>\n<COLLECTION Entries="3">\n${collection.join('\n')}\n</COLLECTION>${playlists}</DJ_PLAYLISTS>`;
  const cases = [
    // [name, text, message]
    ['control character in a comment before the collection', doc('<!-- exported \u0007 -->\n', tracks.filter((t) => !t.includes('\u0002'))),
      'XML invalide ou mal formé (ligne 2, colonne 15)'],
    ['control character inside the second track', doc('', tracks), 'XML invalide ou mal formé (ligne 6, colonne 16, piste 2)'],
    ['control character in a track name', doc('', ['<TRACK Name="a"/>', '<TRACK Name="b"/>', '<TRACK Name="c\u001f"/>']),
      'XML invalide ou mal formé (ligne 6, colonne 15, piste 3)'],
    ['control character in the playlists', doc('', [tracks[0]], '<PLAYLISTS><NODE Name="\u0001"/></PLAYLISTS>'),
      'XML invalide ou mal formé (ligne 5, colonne 37)'],
  ];
  for (const [name, text, message] of cases) {
    assert.throws(() => parseXML(text, 'a.xml'), { message }, name);
    await assert.rejects(get('vmParseXMLAsyncV32')(text, 'a.xml'), { message }, `${name}, in batches`);
  }
});

test('the batched reader yields every 400 elements with progress and times itself', async () => {
  const rows = [];
  for (let i = 0; i < 1000; i += 1) rows.push(trackXml({ TrackID: i + 1, Name: 'T' + i }));
  const xml = collectionXml(rows);
  const progress = [];
  const tracks = await get('vmParseXMLAsyncV32')(xml, 'a.xml', (done, total) => progress.push([done, total]));
  assert.deepEqual(progress, [[400, 1000], [800, 1000]]);
  assert.deepEqual(plain(tracks), plain(parseXML(xml, 'a.xml')));
  assert.equal(typeof get('VEXMORA_V32').lastImportMs, 'number');
  await assert.rejects(get('vmParseXMLAsyncV32')('<broken', 'a.xml'), { message: 'XML invalide ou mal formé' });
});
