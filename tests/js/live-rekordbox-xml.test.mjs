import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';
import { DOMParser } from '../support/xml-dom.mjs';

const ctx = loadServed(createContext({ DOMParser }), 'live-rekordbox-xml.js');
const X = ctx.VexMoraRekordboxXml;
const plain = (value) => JSON.parse(JSON.stringify(value));

function exportText(tracks, prolog = '') {
  return '<?xml version="1.0" encoding="UTF-8"?>' + prolog + '<DJ_PLAYLISTS Version="1.0.0"><COLLECTION>' + tracks + '</COLLECTION>'
    + '<PLAYLISTS><NODE Name="ROOT"><NODE Name="p"><TRACK Key="1"/></NODE></NODE></PLAYLISTS></DJ_PLAYLISTS>';
}

test('parse reads tracks with their cues and tempo entries, within the limits', () => {
  const marks = Array.from({ length: 70 }, (_, i) => `<POSITION_MARK Name="c${i}" Type="0" Start="${i}.5" Num="${i % 2 ? -1 : i}"/>`).join('');
  const tempos = '<TEMPO Inizio="0.1" Bpm="55" Metro="4/4" Battito="1"/><TEMPO Inizio="0.2" Bpm="128" Metro="4/4" Battito="1"/>'
    + Array.from({ length: 110 }, (_, i) => `<TEMPO Inizio="${i + 1}" Bpm="128" Metro="4/4" Battito="1"/>`).join('');
  const index = X.parse(exportText(
    `<TRACK TrackID="1" Name="Rock &amp; Roll" Artist="Café" Genre="Techno" Location="file://localhost/C:/Music/R%20R.mp3" TotalTime="300" AverageBpm="128.00" Tonality="8A" Kind="MP3 File">${marks}${tempos}</TRACK>`
    + '<TRACK TrackID="2" Name="  " Artist="x"/><TRACK TrackID="3" Name="Cloud" Location="file://localhost/v4/catalog/tracks/99"/>',
  ));
  assert.equal(index.records.length, 2, 'a record without a normalised title is dropped; playlist references are not tracks');
  const [rock, cloud] = index.records;
  assert.deepEqual([rock.title, rock.location, rock.duration, rock.bpm, rock.kind], ['Rock & Roll', 'C:/Music/R R.mp3', 300, 128, 'MP3 File']);
  assert.equal(rock.cues.length, 64);
  assert.deepEqual(plain(rock.cues.slice(0, 2)), [
    { seconds: 0.5, start: 0.5, name: 'c0', num: 0, type: '0', kind: 'hotcue' },
    { seconds: 1.5, start: 1.5, name: 'c1', num: -1, type: '0', kind: 'memory' },
  ]);
  assert.equal(rock.beatgrid.length, 100);
  assert.equal(rock.beatgrid[0].start, 0.2, 'the 55 BPM entry is dropped');
  assert.equal(cloud.location, '');
  assert.equal(X.lookup({ artist: 'cafe', title: 'ROCK & ROLL' }, index).status, 'unique');

  for (const [source, message] of [
    ['x'.repeat(90000001), 'Export XML trop volumineux (> 90 Mo).'],
    ['<DJ_PLAYLISTS><COLLECTION>', 'Export Rekordbox XML mal formé.'],
    [exportText('<TRACK Name="a"/>', '<!DOCTYPE d [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]>'), 'Export Rekordbox XML mal formé.'],
    ['<a>' + '<TRACK/>'.repeat(100001) + '</a>', 'Plus de 100 000 pistes : export XML trop volumineux.'],
  ]) assert.throws(() => X.parse(source), { message }, message);
  assert.equal(X.parse('<a>' + '<TRACK Name="t"/>'.repeat(100000) + '</a>').records.length, 100000);
  const bare = loadServed(createContext(), 'live-rekordbox-xml.js').VexMoraRekordboxXml;
  assert.throws(() => bare.parse('<a/>'), { message: 'Analyse XML indisponible dans cette WebView.' });
});

test('paths, identity and the damaged-artist fallback', () => {
  for (const [input, expected] of [
    ['file://localhost/C:/Music/A%20B.mp3', 'C:/Music/A B.mp3'],
    ['file:///C:/Music/', 'C:/Music'],
    ['file://localhost/home/dj/a.mp3', '/home/dj/a.mp3'],
    ['file://localhost/v12/catalog/tracks/1', ''],
    ['https://x/a.mp3', ''],
    ['file://localhost/bad%ZZ.mp3', '/bad%ZZ.mp3'],
  ]) assert.equal(X.pathOf(input), expected, input);
  assert.equal(X.identity({ artist: 'Ｂéyoncé', name: 'Halo!' }), 'beyonce|halo');
  const index = X.fromRecords([{ id: '1', title: 'Halo', artist: 'Beyoncé', bpm: 100 }, { id: '2', title: 'Twin', artist: 'A' }, { id: '3', title: 'Twin', artist: 'A' }]);
  assert.equal(X.lookup({ artist: 'Beyonc\uFFFD', title: 'Halo', bpm: 103 }, index).status, 'unique');
  assert.equal(X.lookup({ artist: 'Beyonc\uFFFD', title: 'Halo', bpm: 104 }, index).status, 'absent');
  assert.equal(X.lookup({ artist: 'Other', title: 'Halo', bpm: 100 }, index).status, 'absent');
  assert.equal(X.lookup({ artist: 'A', title: 'Twin' }, index).status, 'multiple');
  assert.deepEqual(plain(X.cuesOf({ artist: 'A', title: 'Twin' }, index)), [], 'cues come only from a unique record');
});

test('the beat-grid check, step by step', () => {
  const grid = (entries) => X.fromRecords([{ title: 'T', artist: 'A', beatgrid: entries }]);
  const at = (start, bpm = 128, beat = 1, meter = '4/4') => ({ start, bpm, beat, meter });
  const phase = (offsetSeconds, confidence = 0.9) => ({ estimatedBeatPhase: { offsetSeconds, confidence } });
  const beat = 60 / 128;
  for (const [name, bpm, entries, analysis, status] of [
    ['no grid', 128, [], phase(0), 'unavailable'],
    ['deck bpm 3 % off', 131.9, [at(0)], phase(0), 'inconsistent'],
    ['deck bpm 2 % off passes step 2', 130.5, [at(0)], null, 'unverified'],
    ['no phase', 128, [at(0)], null, 'unverified'],
    ['weak phase', 128, [at(0)], phase(0, 0.47), 'unverified'],
    ['phase off', 128, [at(0.1)], phase(0.2), 'mismatch'],
    ['phase whole beats later', 128, [at(0.1)], phase(0.1 + 4 * beat), 'corroborated'],
    ['meter', 128, [at(0.1, 128, 1, '3/4')], phase(0.12), 'unverified'],
    ['variable', 128, [at(0.1), at(30, 126)], phase(0.12), 'unverified'],
    ['good', 128, [at(0.1), at(30, 127)], phase(0.12), 'corroborated'],
  ]) assert.equal(X.checkGrid({ artist: 'A', title: 'T', bpm }, grid(entries), analysis).status, status, name);
  assert.equal(X.checkGrid({ artist: 'A', title: 'T', bpm: 128 }, grid([at(0.1, 128, 2)]), phase(0.1)).reason,
    'Premier temps de mesure absent dans le XML : contrôle DJ nécessaire.');
  const good = X.checkGrid({ artist: 'A', title: 'T', bpm: 128 }, grid([at(0.1)]), phase(0.12, 0.7));
  assert.deepEqual([good.offsetSeconds, good.confidence], [0.1, 0.7]);
});

test('genre families and the transition policy', () => {
  for (const [genre, family] of [
    ['', 'unknown'], ['Hard Techno', 'hard-techno'], ['hardtechno', 'hard-techno'], ['Schranz', 'hard-techno'], ['Frenchcore', 'hard-dance'],
    ['Melodic Techno', 'techno'], ['Acid', 'techno'], ['Pop Rock', 'non-club'], ['Musique française', 'non-club'], ['Tech House', 'electronic'],
    ['Drum & Bass', 'unknown'], ['Drum and Bass', 'electronic'], ['Ambient', 'unknown'],
  ]) assert.equal(X.family(genre), family, genre);
  const g = (genre) => ({ artist: 'a', title: genre, genre });
  for (const [from, to, intention, status] of [
    ['Techno', 'Pop', 'change', 'allow'],
    ['', 'Techno', 'hold', 'unverified'],
    ['Techno', 'Ambient', 'hold', 'unverified'],
    ['House', 'Tech House', 'hold', 'allow'],
    ['Hard Techno', 'Techno', 'down', 'unverified'],
    ['Hard Techno', 'Techno', 'rise', 'reject'],
    ['Techno', 'Hard Techno', 'rise', 'allow'],
    ['Techno', 'Hard Techno', 'hold', 'unverified'],
    ['House', 'Techno', 'peak', 'unverified'],
    ['House', 'Techno', 'down', 'reject'],
    ['Hardstyle', 'Hard Techno', 'rise', 'unverified'],
    ['Techno', 'House', 'breath', 'unverified'],
    ['Techno', 'House', 'hold', 'reject'],
  ]) assert.equal(X.suggestionStatus(g(from), g(to), null, intention).status, status, `${from} → ${to} (${intention})`);
  assert.equal(X.suggestionStatus(g('Techno'), g('Pop'), null, 'hold').reason, 'Familles incompatibles sans changement d’ambiance explicite (techno → non-club)');
  const index = X.fromRecords([{ title: 'T', artist: 'A', genre: 'Techno' }]);
  const meta = X.effectiveMeta({ artist: 'A', title: 'T', genre: 'House' }, index);
  assert.deepEqual([meta.genre, meta.source, meta.family, meta.conflict], ['Techno', 'Rekordbox XML', 'techno', true]);
  assert.equal(X.effectiveMeta({ artist: 'B', title: 'T', style: 'House' }, index).source, 'bibliothèque Quarnel');
});

test('the file of a track in an authorised catalogue', () => {
  const index = X.fromRecords([{ title: 'T', artist: 'A', location: 'file://localhost/C:/Old/Techno/T.mp3' }]);
  const track = { artist: 'A', title: 'T' };
  const found = X.fileFor(track, index, [{ path: 'Techno/T.mp3', name: 'T.mp3' }, { path: 'Other/T2.mp3', name: 'T2.mp3' }]);
  assert.deepEqual([found.status, found.source, found.record.path], ['found', 'rekordbox-location', 'Techno/T.mp3']);
  const moved = X.fileFor(track, index, [{ path: 'New/T.mp3', name: 'T.mp3' }]);
  assert.deepEqual([moved.status, moved.source], ['found', 'rekordbox-filename-moved']);
  assert.equal(X.fileFor(track, index, [{ path: 'a/T.mp3', name: 'T.mp3' }, { path: 'b/T.mp3', name: 'T.mp3' }]).status, 'ambiguous');
  assert.equal(X.fileFor({ artist: 'Z', title: 'T' }, index, [{ path: 'Techno/T.mp3', name: 'T.mp3' }]), null);
  assert.equal(X.fileFor(track, index, []), null);
});
