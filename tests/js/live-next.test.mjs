import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-model.js', 'live-direction.js', 'live-next.js');
const Next = ctx.VexMoraLiveNext;
const plain = (value) => JSON.parse(JSON.stringify(value));

const track = (id, extra = {}) => ({ id, artist: 'Artist ' + id, name: 'Title ' + id, location: 'file://localhost/music/' + id + '.mp3', ...extra });

test('the selection takes 60 when adding, keeps 80 when stored, and reads only version 1', () => {
  let selection = Next.empty();
  for (let i = 1; i <= 60; i += 1) selection = Next.add(selection, track('t' + i), i).selection;
  assert.equal(selection.entries.length, 60);
  assert.equal(Next.add(selection, track('t61'), 61).outcome, 'full');
  assert.equal(Next.add(Next.empty(), track('a'), 1).outcome, 'added');
  const once = Next.add(Next.empty(), track('a'), 1).selection;
  assert.equal(Next.add(once, track('a'), 2).outcome, 'duplicate');

  const ninety = { version: 1, entries: Array.from({ length: 90 }, (_, i) => ({ id: 'x' + i, fingerprint: 'f' + i, artist: 'A', name: 'N', location: '', addedAt: i })) };
  const storage = ctx.localStorage;
  storage.setItem(Next.STORAGE_KEY, JSON.stringify(ninety));
  const read = Next.load(storage);
  assert.equal(read.entries.length, 80);
  assert.equal(read.entries[79].id, 'x79');
  Next.store({ version: 1, entries: ninety.entries }, storage);
  assert.equal(JSON.parse(storage.getItem(Next.STORAGE_KEY)).entries.length, 80);

  for (const bad of ['{not json', JSON.stringify({ version: 2, entries: ninety.entries }), JSON.stringify({ version: 1, entries: [{ id: 'a' }, { fingerprint: 'f' }] }), 'null']) {
    storage.setItem(Next.STORAGE_KEY, bad);
    assert.deepEqual(plain(Next.load(storage)), { version: 1, entries: [] }, bad);
  }
  assert.equal(Next.remove(once, 'a', 'other'), null, 'a matching id with another fingerprint removes nothing');
  assert.equal(Next.remove(once, 'a', once.entries[0].fingerprint).entries.length, 0);
});

test('restoring finds a re-imported track by a unique fingerprint, and not among two', () => {
  const original = track('old');
  const entry = Next.add(Next.empty(), original, 1).entry;
  const reimported = { ...original, id: 'new' };
  assert.equal(Next.restoreNext([entry], [reimported])[0].track.id, 'new');
  assert.equal(Next.restoreNext([entry], [reimported, { ...original, id: 'newer' }])[0].track, null);
  assert.equal(Next.restoreNext([entry], [original, { ...original, id: 'twin' }])[0].track.id, 'old', 'same id and fingerprint first');
  assert.equal(Next.restoreNext([entry], [{ ...original, location: 'file://localhost/elsewhere.mp3' }])[0].track, null);
});

test('safe file URIs', () => {
  for (const [input, expected] of [
    ['', ''],
    ['file://server/music/a.mp3', ''],
    ['file://localhost/v4/catalog/tracks/123', ''],
    ['file:///v4/catalog/x', ''],
    ['https://example.com/a.mp3', ''],
    ['relative/a.mp3', ''],
    ['file://localhost/C:/Music/A%20B.mp3', 'file://localhost/C:/Music/A%20B.mp3'],
    ['file:///home/dj/Rock%20&%20Roll.mp3', 'file://localhost/home/dj/Rock%20%26%20Roll.mp3'],
    ['file://localhost/home/dj/100%.mp3', 'file://localhost/home/dj/100%25.mp3'],
    ['C:\\Music\\Drum & Bass\\a&b.mp3', 'file://localhost/C:/Music/Drum%20%26%20Bass/a%26b.mp3'],
    ['/home/dj/Musique/été & nuit.mp3', 'file://localhost/home/dj/Musique/%C3%A9t%C3%A9%20%26%20nuit.mp3'],
  ]) assert.equal(Next.safeLocalURI(input), expected, input);
});

test('the source of a deck, case by case', () => {
  const index = ctx.VexMoraLiveModel.buildIndex([
    { id: 1, artist: 'A', title: 'Solo', type: 'local' },
    { id: 2, artist: 'A', title: 'Twice', type: 'local' }, { id: 3, artist: 'A', title: 'Twice', type: 'local' },
    { id: 4, artist: 'A', title: 'Mixed', type: 'local' }, { id: 5, artist: 'A', title: 'Mixed', type: 'streaming', provider: 'tidal' },
    { id: 6, artist: 'A', title: 'Mystery', type: 'unknown' },
    { id: 7, artist: 'A', title: 'Stream', type: 'streaming', provider: 'tidal', label: 'Streaming · TIDAL' },
    { id: 8, artist: 'A', title: 'Maybe', type: 'streaming', provider: 'unknown' },
    { id: 9, artist: 'A', title: 'Both', type: 'streaming', provider: 'tidal' }, { id: 10, artist: 'A', title: 'Both', type: 'streaming', provider: 'tidal' },
  ]);
  const source = (t) => ({ type: t.type, provider: t.provider, label: t.label });
  const deck = (title) => ({ loaded: true, artist: 'A', title });
  for (const [live, kind, label] of [
    [null, 'empty', 'Aucune piste'],
    [deck('Nothing'), 'unknown', 'Source inconnue'],
    [deck('Mixed'), 'mixed', 'Local / streaming ?'],
    [deck('Mystery'), 'unknown', 'Source inconnue · XML'],
    [deck('Solo'), 'local', 'Local · XML'],
    [deck('Maybe'), 'streaming', 'Streaming · à vérifier'],
    [deck('Stream'), 'streaming', 'Streaming · TIDAL'],
    [deck('Both'), 'streaming', 'Streaming · tidal'],
  ]) {
    const got = Next.sourceForDeck(index, live, source);
    assert.deepEqual([got.kind, got.label], [kind, label], live && live.title);
  }
  assert.match(Next.sourceForDeck(index, deck('Twice'), source).detail, /^Plusieurs entrées locales/);
  assert.match(Next.sourceForDeck(index, deck('Solo'), source).detail, /^Source locale indiquée/);
});

test('the export check follows the local file rule', () => {
  const local = () => ({ type: 'local' });
  const t = track('e', { location: 'file://localhost/music/e.mp3' });
  for (const [source, status, expected] of [
    [local, () => ({ status: 'missing' }), 'Fichier local introuvable'],
    [local, () => ({ status: 'ambiguous' }), 'Plusieurs fichiers locaux possibles'],
    [local, () => ({ status: 'unchecked', known: false }), 'Fichier local non vérifié dans le dossier Windows'],
    [local, () => ({ status: 'unchecked', known: true, entry: { absolutePath: '/mnt/usb/$RECYCLE.BIN/e.mp3' } }), 'Fichier local non vérifié dans le dossier Windows'],
    [() => ({ type: 'streaming' }), () => null, 'Streaming : recherche manuelle dans Rekordbox'],
    [() => ({ type: 'unknown' }), () => null, 'Source non identifiée'],
  ]) assert.equal(Next.exportAssessment(t, source, status).reason, expected);
  assert.equal(Next.exportAssessment(null, local, () => null).reason, 'Morceau non retrouvé dans la bibliothèque Quarnel');
  assert.equal(Next.exportAssessment({ ...t, location: 'nowhere' }, local, () => ({ status: 'unconnected' })).reason,
    'Chemin local absent ou inutilisable dans un XML Rekordbox');
  const moved = Next.exportAssessment(t, local, () => ({ status: 'found', entry: { absolutePath: '/srv/music/e.mp3' } }));
  assert.deepEqual(plain(moved), { ok: true, uri: 'file://localhost/srv/music/e.mp3', verified: true, relocated: true });
  assert.deepEqual(plain(Next.exportAssessment(t, local, () => ({ status: 'unconnected' }))),
    { ok: true, uri: 'file://localhost/music/e.mp3', verified: false, relocated: false });
});

test('the rekordbox XML: golden text, escapes, control characters removed, well-formed', () => {
  const tracks = [
    { id: 1, artist: 'Tom & "Jerry"', name: "Rock <n'> Roll", album: 'A', genre: 'Techno', bpm: 128.5, key: '8A', duration: 301.6, location: '/music/Rock & Roll.mp3' },
    { id: 2, artist: 'Bell\u0007', title: 'Ding\u0001\uFFFE\uD800', bpm: 'x', duration: -1, location: 'file://localhost/C:/Music/b.mp3' },
    { id: 3, artist: 'Cloud', name: 'Stream', location: 'tidal:tracks:1' },
    null,
  ];
  const source = (t) => ({ type: t.id === 3 ? 'streaming' : 'local' });
  const result = Next.buildRekordboxXML(tracks, source, () => ({ status: 'unconnected' }));
  assert.equal(result.exported.length, 2);
  assert.deepEqual(plain(result.skipped.map((s) => s.reason)), ['Streaming : recherche manuelle dans Rekordbox', 'Morceau non retrouvé dans la bibliothèque Quarnel']);
  assert.equal(result.xml, [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<DJ_PLAYLISTS Version="1.0.0">',
    '<PRODUCT Name="Quarnel" Version="4.0.44" Company="Quarnel"/>',
    '<COLLECTION Entries="2">',
    '<TRACK TrackID="1" Name="Rock &lt;n&apos;&gt; Roll" Artist="Tom &amp; &quot;Jerry&quot;" Album="A" Genre="Techno" AverageBpm="128.5" Tonality="8A" TotalTime="302" Location="file://localhost/music/Rock%20%26%20Roll.mp3"/>',
    '<TRACK TrackID="2" Name="Ding" Artist="Bell" Album="" Genre="" AverageBpm="0" Tonality="" TotalTime="0" Location="file://localhost/C:/Music/b.mp3"/>',
    '</COLLECTION>',
    '<PLAYLISTS>',
    '<NODE Name="ROOT" Type="0" Count="1">',
    '<NODE Name="QUARNEL NEXT" Type="1" KeyType="0" Entries="2">',
    '<TRACK Key="1"/>',
    '<TRACK Key="2"/>',
    '</NODE>',
    '</NODE>',
    '</PLAYLISTS>',
    '</DJ_PLAYLISTS>',
    '',
  ].join('\n'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-next-'));
  const file = path.join(dir, 'next.xml');
  fs.writeFileSync(file, result.xml);
  execFileSync('xmllint', ['--noout', file]);
  assert.deepEqual(plain(Next.buildRekordboxXML([tracks[2]], source, () => null)).xml, '');
});

test('search texts', () => {
  assert.equal(Next.searchText({ artist: ' DJ ', name: ' Song ' }, true), 'DJ Song');
  assert.equal(Next.searchText({ artist: 'DJ', title: 'Song' }, false), 'Song');
  assert.equal(Next.searchText({ title: 'Song' }, true), 'Song');
});
