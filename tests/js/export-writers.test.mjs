// The rekordbox XML and M3U8 writers, checked against an independent XML reader.
import test from 'node:test';
import assert from 'node:assert/strict';
import { exportCore, xmllint } from '../support/xml-exports.mjs';

const track = (n, extra = {}) => ({
  id: `a.xml::${100 + n}`, rekordboxId: String(100 + n), name: `Title ${n}`, artist: `Artist ${n}`, album: 'Album', genre: 'House',
  bpm: 124.5, key: '8A', duration: 305.6, year: 2024, location: `file://localhost/Music/${n}.mp3`, comments: '',
  xmlSourceFields: {}, sourceHint: '', playCount: null, cuePoints: [], beatGrid: [], ...extra,
});

test('a set becomes a rekordbox file with positions as ids, one playlist and one element per line', async () => {
  const ctx = exportCore();
  const tracks = [
    track(1, { rekordboxId: '9001', cuePoints: [{ start: 1.5, name: 'Drop', type: 0, num: 0 }, { start: 8, end: 16, name: 'Loop', type: 4, num: 1 }], beatGrid: [{ start: 0.1, bpm: 124.5, meter: '4/4', beat: 1 }], playCount: 7 }),
    track(2, { name: 'Fish & <Chips> "live"', xmlSourceFields: { StreamingService: 'SoundCloud', Kind: 'Stream', 'bad name': 'x' } }),
    track(3, { bpm: undefined, duration: undefined, year: undefined, sourceHint: 'Beatport' }),
  ];
  await ctx.exportXML(tracks, 'Warm up / Club');
  const [{ name, text, type }] = ctx.saves;
  assert.equal(name, 'Warm_up_Club.xml');
  assert.equal(type, 'application/xml');
  const lines = text.split('\n');
  assert.equal(lines.length, 3 + 3 + 4 + 3 + 4);
  assert.deepEqual(lines.slice(0, 3), ['<?xml version="1.0" encoding="UTF-8"?>', '<DJ_PLAYLISTS Version="1.0.0">', '<COLLECTION Entries="3">']);
  assert.equal(lines[3], '<TRACK TrackID="1" Name="Title 1" Artist="Artist 1" Album="Album" Genre="House" AverageBpm="124.5" Tonality="8A" TotalTime="305.6" Year="2024" Location="file://localhost/Music/1.mp3" Comments="" PlayCount="7">'
    + '<POSITION_MARK Name="Drop" Type="0" Num="0" Start="1.5"/><POSITION_MARK Name="Loop" Type="4" Num="1" Start="8" End="16"/>'
    + '<TEMPO Inizio="0.1" Bpm="124.5" Metro="4/4" Battito="1"/></TRACK>');
  assert.match(lines[4], /^<TRACK TrackID="2" Name="Fish &amp; &lt;Chips&gt; &quot;live&quot;" .* StreamingService="SoundCloud" Kind="Stream"><\/TRACK>$/);
  assert.match(lines[5], /AverageBpm="0" Tonality="8A" TotalTime="0" Year="0" .* StreamingService="Beatport"><\/TRACK>$/);
  assert.deepEqual(lines.slice(6), ['</COLLECTION>', '<PLAYLISTS>', '<NODE Name="ROOT" Type="0" Count="1">',
    '<NODE Name="Warm up / Club" Type="1" KeyType="0" Entries="3">', '<TRACK Key="1"/>', '<TRACK Key="2"/>', '<TRACK Key="3"/>',
    '</NODE>', '</NODE>', '</PLAYLISTS>', '</DJ_PLAYLISTS>']);

  xmllint(text);
  assert.equal(xmllint(text, 'count(/DJ_PLAYLISTS/COLLECTION/TRACK)'), '3');
  assert.equal(xmllint(text, 'count(//NODE[@Type="1"]/TRACK)'), '3');
  assert.equal(xmllint(text, 'string(//COLLECTION/TRACK[2]/@Name)'), 'Fish & <Chips> "live"');
});

test('outside text cannot change the structure of either file', async () => {
  const ctx = exportCore();
  const hostile = track(1, {
    name: 'Line\none\u0001\u001f',
    artist: 'Cr\r\nLf',
    location: 'file://localhost/a\nb.mp3',
    xmlSourceFields: { Name: 'second name', PlayCount: '3', xmlns: 'urn:x', 'xml:lang': 'fr', Kind: 'Stream\u0007' },
    cuePoints: Array.from({ length: 200 }, (_, i) => ({ start: i, name: 'Cue\u0000' })),
  });
  await ctx.exportXML([hostile], 'Set');
  const xml = ctx.saves[0].text;
  xmllint(xml);
  assert.equal(xmllint(xml, 'count(//COLLECTION/TRACK/POSITION_MARK)'), '128');
  assert.equal(xmllint(xml, 'string(//COLLECTION/TRACK/@Name)'), 'Line one');
  assert.equal(xmllint(xml, 'string(//COLLECTION/TRACK/@Kind)'), 'Stream');
  assert.doesNotMatch(xml, /second name|xmlns|xml:lang|PlayCount/);

  await ctx.exportM3U([hostile, track(2, { location: '', duration: 59.4 })], '');
  const { name, text, type } = ctx.saves[1];
  assert.deepEqual([name, type], ['VexMora_Set.m3u8', 'audio/x-mpegurl']);
  assert.deepEqual(text.split('\n'), ['#EXTM3U', '#EXTINF:306,Cr Lf - Line one\u0001\u001f', 'file://localhost/a b.mp3', '#EXTINF:59,Artist 2 - Title 2', 'Artist 2 - Title 2']);
});

test('file names are made safe and empty lists write nothing', async () => {
  const ctx = exportCore();
  for (const [given, safe] of [
    ['Warm up / Club', 'Warm_up_Club'], ['***', 'VexMora_Set'], ['', 'VexMora_Set'], ['Été à Paris', 'Été_à_Paris'],
    ['../../etc/passwd', 'etc_passwd'], ['C:\\Sets\\Night.xml', 'C_Sets_Night_xml'], ['Ünïcödé × ÷ ß', 'Ünïcödé_÷'], ['_a__b_', 'a__b'],
  ]) assert.equal(ctx.safeFile(given), safe, given);
  assert.equal(ctx.exportXML([], 'x'), undefined);
  assert.equal(ctx.exportM3U(undefined, 'x'), undefined);
  assert.deepEqual(ctx.saves, []);
  assert.deepEqual(ctx.toasts.map((entry) => [...entry]), [['Aucun set à exporter', 'bad'], ['Aucun set à exporter', 'bad']]);
  await ctx.exportXML([track(1)], '');
  assert.equal(ctx.saves[0].name, 'Mon_set.xml');
});

test('without the export client the core answers that the transport is missing', async () => {
  const ctx = exportCore();
  delete ctx.VexMoraExports;
  assert.deepEqual({ ...(await ctx.download('a.json', '{}', 'application/json')) }, { saved: false, error: 'EXPORT_TRANSPORT_UNAVAILABLE' });
  assert.deepEqual(ctx.toasts.map((entry) => [...entry]), [['Export indisponible : relance Quarnel.', 'bad']]);
});
