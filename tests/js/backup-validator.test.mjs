// Backup validation and the conversion of older ".vm" backups.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore, loadServed } from '../support/web-vm.mjs';

function core() {
  const ctx = createContext();
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (n) => /^[123]/.test(n));
  return ctx;
}

const ctx = core();
const track = (id, extra = {}) => ({ id, name: 'T' + id, artist: 'A', ...extra });
const backup = (data, version = 1) => ({ format: 'vexmora-dj-backup', version, data: { tracks: [], saved: [], ...data } });
const clean = (raw) => JSON.parse(JSON.stringify(ctx.validateBackup(raw)));

test('malformed backups are refused with their message', () => {
  const cases = [
    [null, 'Format de sauvegarde Quarnel non reconnu'],
    [{ format: 'other', version: 1, data: {} }, 'Format de sauvegarde Quarnel non reconnu'],
    [{ format: 'vexmora-dj-backup', version: 3, data: { tracks: [], saved: [] } }, 'Format de sauvegarde Quarnel non reconnu'],
    [backup({ tracks: {} }), 'Bibliothèque ou sets absents'],
    [backup({ saved: null }), 'Bibliothèque ou sets absents'],
    [backup({ tracks: [{ id: '', name: 'x' }] }), 'Piste invalide dans la sauvegarde'],
    [backup({ tracks: [{ id: 'a', name: 5 }] }), 'Piste invalide dans la sauvegarde'],
    [backup({ tracks: ['a'] }), 'Piste invalide dans la sauvegarde'],
    [backup({ tracks: [track('a'), track('a')] }), 'Identifiants de pistes en double'],
    [backup({ saved: [{ id: 's', name: 'n', tracks: 'x' }] }), 'Set sauvegardé invalide'],
    [backup({ saved: [{ id: 1, name: 'n', tracks: [] }] }), 'Set sauvegardé invalide'],
    [backup({ saved: [{ id: 's', name: 'n', tracks: [] }, { id: 's', name: 'other', tracks: [] }] }), 'Set sauvegardé invalide'],
  ];
  for (const [raw, message] of cases) assert.throws(() => ctx.validateBackup(raw), { message }, JSON.stringify(raw));
});

test('tracks keep only known fields with their types', () => {
  const raw = JSON.parse(`{"id":"a","name":"N","bpm":"128","key":7,"bitrateKbps":320,"artworkCacheKey":"k",
    "favorite":"true","djExcluded":true,"audioSections":[0.5,2,-1,"x",0,0,0,0,0,0,0,0,0.3],
    "xmlSourceFields":{"Kind":"MP3","__proto__":{"polluted":"yes"},"constructor":"c","Url":5},
    "metadataOriginal":{"name":"Old","bpm":120,"bogus":"x","genre":{"a":1},"year":null},
    "audioDrive":"0.7","audioImpact":"strong","setPhase":"${'p'.repeat(60)}","setJourneyStage":4}`);
  const [t] = clean(backup({ tracks: [raw] })).tracks;
  assert.equal(t.bpm, 0);
  assert.equal(t.key, '');
  assert.equal('bitrateKbps' in t, false);
  assert.equal('artworkCacheKey' in t, false);
  assert.equal(t.favorite, false);
  assert.equal(t.djExcluded, true);
  assert.deepEqual(t.audioSections, [0.5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
  assert.deepEqual(t.xmlSourceFields, { Kind: 'MP3' });
  assert.deepEqual(t.metadataOriginal, { name: 'Old', bpm: 120, year: null });
  assert.equal(t.audioDrive, 0.7);
  assert.equal('audioImpact' in t, false);
  assert.equal(t.setPhase.length, 40);
  assert.equal('setJourneyStage' in t, false);
  assert.equal({}.polluted, undefined);
});

test('lists and settings are bounded', () => {
  const generated = [track('g1'), track('g2')];
  const cases = [
    [{ curve: [10, 20, 30, 40] }, (d) => assert.deepEqual(d.curve, [35, 50, 75, 90, 65])],
    [{ curve: [0, 20, 30, 40, 50] }, (d) => assert.deepEqual(d.curve, [35, 50, 75, 90, 65])],
    [{ curve: [1, 20, 30, 40, 100] }, (d) => assert.deepEqual(d.curve, [1, 20, 30, 40, 100])],
    [{ generated, lockedPositions: [0, 1, 2, -1, 1.5] }, (d) => assert.deepEqual(d.lockedPositions, [0, 1])],
    [{ subPrefs: { house: 'prefer', techno: 'avoid', trance: 'love' } }, (d) => assert.deepEqual(d.subPrefs, { house: 'prefer', techno: 'avoid' })],
    [{ settings: { genBpmMin: '120', genCount: 12, bogus: 'x' } }, (d) => assert.deepEqual(d.settings, { genBpmMin: '120' })],
    [{ djPreset: 'nonexistent' }, (d) => assert.equal(d.djPreset, 'club')],
    [{ generationReport: 'r'.repeat(5000) }, (d) => assert.equal(d.generationReport.length, 4000)],
    [{ productUX14616: { schema: 1, xml: 'a' } }, (d) => assert.deepEqual(d.productUX14616, { schema: 1, xml: 'a' })],
    [{ productUX14616: { schema: 2 } }, (d) => assert.equal('productUX14616' in d, false)],
  ];
  for (const [data, check] of cases) check(clean(backup(data)));
});

test('a saved set may hold a library track; version 2 files read as version 1', () => {
  const d = clean(backup({
    tracks: [track('a')],
    saved: [{ id: 's', name: 'Set', tracks: [track('a'), 'junk'], lockedPositions: [0, 1], generationReport: 7 }],
  }, 2));
  assert.equal(d.saved[0].tracks.length, 1);
  assert.equal(d.saved[0].tracks[0].id, 'a');
  assert.deepEqual(d.saved[0].lockedPositions, [0]);
  assert.equal(d.saved[0].generationReport, '');
  assert.equal(typeof d.saved[0].date, 'string');
});

test('legacy .vm backups convert into a validated snapshot', () => {
  const raw = {
    tracks: [
      { name: 'One', artist: 'X', mood: 'Very DEEP night', key: 'A minor', durationSec: 300, energyScore: 60, cover: 'javascript:alert(1)' },
      { id: 'old2', name: 'Two', artist: 'Y', bpm: '126', previewUrl: 'https://example.com/p', cover: ' HTTP://Example.com/c.jpg ' },
    ],
    userPrefs: { old2: 2 },
    savedSets: [{ name: '', tracks: [{ name: 'In set' }], notes: 'n'.repeat(5000) }],
    smartCrates: [{ name: 'Fast', genre: 'Tous', bpm: '> 150', source: 'Local' }, { genre: 'House', bpm: '126-135', source: 'odd' }],
    trackLinks: { old2: { old2: 3, missing: 2 } },
  };
  const d = JSON.parse(JSON.stringify(ctx.convertLegacyVM(raw)));
  assert.deepEqual(d.tracks.map((t) => t.id), ['vm-1', 'old2']);
  assert.equal(d.saved[0].tracks[0].id, 'vm-2');
  assert.equal(d.saved[0].name, 'Set importé');
  assert.equal(d.saved[0].event.notes.length, 4000);
  const [one, two] = d.tracks;
  assert.equal(one.djMood, 'deep');
  assert.equal(one.key, '8A');
  assert.equal(one.duration, 300);
  assert.equal(one.energy, 60);
  assert.equal(one.artworkUrl, '');
  assert.equal(one.source, 'Import .vm');
  assert.deepEqual([two.previewUrl, two.artworkUrl], ['https://example.com/p', 'http://example.com/c.jpg'], 'web addresses survive, in normal form');
  assert.equal(two.favorite, true);
  assert.equal(two.rekordboxId, 'old2');
  assert.equal(two.bpm, 126);
  assert.deepEqual(d.suite.crates.map((c) => [c.name, c.filters.genreFilter, c.filters.bpmFilter, c.filters.sourceFilter]),
    [['Fast', '', 'gt150', 'local'], ['Dossier importé', 'House', '126-135', '']]);
  assert.equal(d.suite.links.length, 1);
  assert.equal(d.suite.links[0].from, 'y|two');
});

test('legacy conversion refuses what it cannot read', () => {
  const cases = [
    [{}, 'Sauvegarde .vm non reconnue : tracks absent.'],
    [{ tracks: [{ id: 'a' }] }, 'Piste invalide dans le .vm'],
    [{ tracks: [{ id: 'a', name: 'x' }, { id: 'a', name: 'y' }] }, 'Identifiants dupliqués dans le .vm ; corrige la sauvegarde avant import.'],
  ];
  for (const [raw, message] of cases) assert.throws(() => ctx.convertLegacyVM(raw), { message });
});
