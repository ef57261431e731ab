// The XML source life cycle without a page: the import plan over the core's own
// reader and merge, the cleaning of a stored block, and what each reset leaves.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, loadCore, evaluate } from '../support/web-vm.mjs';
import { DOMParser } from '../support/xml-dom.mjs';
import { trackXml, collectionXml } from './library-support.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));

function lifecycle(tracks, stored) {
  const ctx = loadServed(createContext({ DOMParser }), 'vm-library.js');
  loadCore(ctx, (name) => /^(10|11|17|2\d|34)-/.test(name));
  ctx.__tracks = tracks;
  ctx.VexMoraUXStored = stored ?? null;
  evaluate(ctx, `
    S.tracks = __tracks;
    window.VexMoraBridge = { state: S, save: async () => true, libraryTools: {
      parseXML: (text, name, p) => vmParseXMLAsyncV32(text, name, p), importMaps: (l) => vmImportMapsV1414(l),
      resolveImport: (t, m) => vmResolveImportMatchV1414(t, m), mergeResolved: (a, b, m, k) => vmMergeResolvedV1414(a, b, m, k), ready: () => false } };
    window.VexMoraProductUX = { snapshotPresentation: () => ({ s1: { favorite: true } }), restorePresentation: () => {} };
    window.VexMoraSafety = {};`);
  loadServed(ctx, 'vexmora-lifecycle-r1461_6.js');
  return evaluate(ctx, 'VexMoraLifecycle');
}

const rb = (id, name, extra = {}) => ({ id: `old.xml::${id}`, rekordboxId: String(id), name, artist: 'A', location: `file://localhost/m/${id}.mp3`, ...extra });
const xml = (rows) => collectionXml(rows.map(([id, name, loc]) => trackXml({ TrackID: id, Name: name, Artist: 'A', Location: `file://localhost/m/${loc ?? id}.mp3` })));

test('the plan keeps foreign tracks, removes owned tracks missing from the file and renames matched ones to their old identity', async () => {
  const hand = { id: 'hand-1', name: 'Hand made', artist: 'B' };
  const life = lifecycle([rb(1, 'One', { bpm: 124 }), rb(2, 'Two'), rb(3, 'Three'), hand]);
  const plan = await life.prepare(xml([[1, 'One (edit)'], [3, 'Three'], [9, 'Nine']]), 'new.xml', true);
  assert.deepEqual(plain(plan.stats), { old: 4, next: 3, added: 1, updated: 2, removed: 1 });
  assert.deepEqual(plain(plan.tracks.map((t) => [t.id, t.name])),
    [['old.xml::1', 'One (edit)'], ['old.xml::3', 'Three'], ['hand-1', 'Hand made'], ['new.xml::9', 'Nine']]);
  assert.equal(plan.tracks[0].bpm, 124, 'a value the file leaves empty is kept');
  assert.deepEqual(plain(plan.sourceIds), ['old.xml::1', 'old.xml::3', 'new.xml::9']);
});

test('with a recorded source only its ids are owned; a TrackID on two tracks matches nothing', async () => {
  const stored = { schema: 1, source: { name: 'old.xml', date: '2026-01-01T00:00:00Z', ids: ['old.xml::1'] } };
  const twins = [rb(1, 'One'), rb(2, 'Two', { id: 'x::a' }), rb(2, 'Two bis', { id: 'x::b', location: '' })];
  const life = lifecycle(twins, stored);
  // Other names and locations: only the TrackID map could match them.
  const plan = await life.prepare(xml([[1, 'One (remaster)', 'moved/1'], [2, 'Two (remaster)', 'moved/2']]), 'new.xml', true);
  assert.deepEqual(plain(plan.stats), { old: 3, next: 2, added: 1, updated: 1, removed: 0 });
  assert.deepEqual(plain(plan.tracks.map((t) => [t.id, t.name])), [['old.xml::1', 'One (remaster)'], ['x::a', 'Two'], ['x::b', 'Two bis'], ['new.xml::2', 'Two (remaster)']]);
  assert.deepEqual(plain(plan.sourceIds), ['old.xml::1', 'new.xml::2']);
});

test('unreadable, empty and duplicate-identity files are refused and the library is untouched', async () => {
  const library = [rb(1, 'One')];
  const life = lifecycle(library);
  const twice = collectionXml([trackXml({ TrackID: 5, Name: 'A' }), trackXml({ TrackID: 5, Name: 'B' })]);
  for (const [what, text] of [['no collection', '<DJ_PLAYLISTS/>'], ['broken', '<DJ_PLAYLISTS><COLLECTION><TRACK TrackID="1"</COLLECTION>'],
    ['empty', collectionXml([])], ['same identity twice', twice]]) {
    await assert.rejects(life.prepare(text, 'bad.xml', false), /wx\.xml\.invalid/, what);
  }
  assert.deepEqual(plain(library), [rb(1, 'One')]);
});

test('a stored block is cleaned to the limits and types of the state', () => {
  const { clean } = lifecycle([]).model;
  const ids = Array.from({ length: 200005 }, (_, i) => (i === 3 ? 7 : `t${i}`));
  const cleaned = clean({ schema: 1, source: { name: 'n'.repeat(300), date: 'd'.repeat(80), ids, native: 'yes' }, completed: 1, presentation: [1] });
  assert.deepEqual([cleaned.source.name.length, cleaned.source.date.length, cleaned.source.ids.length, cleaned.source.ids[3], cleaned.source.native,
    cleaned.completed, plain(cleaned.presentation)], [250, 50, 200000, 't4', false, false, {}]);
  for (const [block, want] of [
    [{ schema: 2, source: { name: 'x' }, completed: true }, { source: null, completed: false }],
    [{ schema: 1, source: { ids: [] }, completed: true }, { source: null, completed: true }],
    [null, { source: null, completed: false }],
  ]) {
    const got = clean(block);
    assert.deepEqual({ source: got.source, completed: got.completed }, want, JSON.stringify(block));
  }
  assert.deepEqual(plain(clean({ presentation: { s: 1 } }).presentation), { s: 1 }, 'a block older than the schema keeps its presentation');
});

test('each reset leaves what its kind removes and keeps', () => {
  const { nextSnapshot } = lifecycle([]).model;
  const set = { id: 's', name: 'Set', tracks: [{ id: 'a', name: 'A', audioEnergy: 3, waveformBands: {}, BeatGrid: [1], bpm: 124 }], planB: [{ id: 'b', previewUrl: 'u', key: '8A' }] };
  const current = {
    tracks: [{ id: 'src1' }, { id: 'own' }], saved: [set], suite: { crates: [1], links: [1], wishlist: [1], other: 'kept' },
    djLearning: { badTransitions: [1] }, lastRecipe: { r: 1 }, generationReport: 'report', settings: { genBpm: '128' },
    generated: [{ id: 'src1' }], planB: [{ id: 'x' }], loadedSetId: 's', lockedPositions: [0], anchors: { start: 'a', peak: 'b', end: 'c' },
    productUX14616: { schema: 1, source: { name: 'c.xml', ids: ['src1'] }, completed: true, presentation: { s: { favorite: true } } },
  };
  const defaults = { tracks: [], saved: [], settings: { genBpm: '124' }, djLearning: { badTransitions: [] }, suite: { crates: [] } };
  const common = { generated: [], planB: [], loadedSetId: '', lockedPositions: [], anchors: { start: '', peak: '', end: '' } };
  const pick = (s) => ({ tracks: s.tracks.map((t) => t.id), saved: s.saved, suite: s.suite, djLearning: s.djLearning, lastRecipe: s.lastRecipe,
    report: s.generationReport, settings: s.settings, life: s.productUX14616, ...Object.fromEntries(Object.keys(common).map((k) => [k, s[k]])) });
  const fresh = (presentation) => ({ schema: 1, source: null, completed: false, lastUpdateCheck: null, presentation });
  const stripped = { ...set, tracks: [{ id: 'a', name: 'A', bpm: 124 }], planB: [{ id: 'b', key: '8A' }] };
  const cases = [
    ['A', {}, { tracks: ['own'], saved: [set], suite: current.suite, djLearning: current.djLearning, lastRecipe: { r: 1 }, report: 'report', settings: current.settings, life: fresh({ s: { favorite: true } }) }],
    ['B', { keepSets: true }, { tracks: [], saved: [stripped], suite: { crates: [], links: [], wishlist: [], other: 'kept' }, djLearning: { badTransitions: [] }, lastRecipe: null, report: '', settings: current.settings, life: fresh({}) }],
    ['B', { keepSets: false }, { tracks: [], saved: [], suite: { crates: [], links: [], wishlist: [], other: 'kept' }, djLearning: { badTransitions: [] }, lastRecipe: null, report: '', settings: current.settings, life: fresh({}) }],
    ['C', {}, { tracks: [], saved: [], suite: { crates: [] }, djLearning: { badTransitions: [] }, lastRecipe: undefined, report: undefined, settings: { genBpm: '124' }, life: fresh({}) }],
  ];
  for (const [kind, options, want] of cases) {
    assert.deepEqual(plain(pick(nextSnapshot(kind, current, defaults, options))), plain({ ...want, ...common }), kind + JSON.stringify(options));
  }
  const noSource = { ...current, productUX14616: { schema: 1, source: null } };
  assert.deepEqual(plain(nextSnapshot('A', noSource, defaults, {}).tracks), [], 'with no recorded source reset A empties the library');
  assert.deepEqual(plain(nextSnapshot('A', noSource, defaults, {}).saved), [set]);
});

test('the storage keys each reset removes', () => {
  const { removedKeys } = lifecycle([]).model;
  const keys = ['vexmora_live_session_v403', 'vexmora:r14615:set-metadata', 'vm-artwork-cache-r146', 'VexMora.Audio.Index', 'vexmoraLearningX',
    'vexmora:language', 'vm59:home', 'vm', 'vmx', 'quarnel.update.pending', 'vexmorax', 'other'];
  assert.deepEqual(plain(removedKeys('A', keys)), []);
  assert.deepEqual(plain(removedKeys('B', keys)), ['vexmora_live_session_v403', 'vexmora:r14615:set-metadata', 'vm-artwork-cache-r146', 'VexMora.Audio.Index', 'vexmoraLearningX']);
  assert.deepEqual(plain(removedKeys('C', keys)), ['vexmora_live_session_v403', 'vexmora:r14615:set-metadata', 'vm-artwork-cache-r146', 'VexMora.Audio.Index',
    'vexmoraLearningX', 'vexmora:language', 'vm59:home', 'vm']);
});
