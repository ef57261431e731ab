// Duplicate detection, its evidence and statistics, and the advice on which version to keep.
import test from 'node:test';
import assert from 'node:assert/strict';
import { libraryContext } from './library-support.mjs';
import { loadCore, loadServed } from '../support/web-vm.mjs';

function context() {
  const lib = libraryContext();
  loadCore(lib.ctx, (name) => /^3[678]-/.test(name) || name === '12-router.js' || name === '18-bridge.js');
  return lib;
}

const { ctx, get } = context();
const plain = (value) => JSON.parse(JSON.stringify(value));
const base = { artist: 'Echo', name: 'Night Drive', genre: 'Techno', bpm: 128, key: '8A', duration: 360 };
const file = (n) => `file://localhost/Music/${n}.mp3`;

function scan(tracks) {
  get('S').tracks = tracks;
  return get('scanDuplicates')().map((g) => ({ kind: g.kind, ids: g.tracks.map((t) => t.id), type: g.evidence.type, strict: g.evidence.strict, keepId: g.evidence.keepId }));
}

test('groups are harvested by location, then exact, then loose key, never twice for the same ids', () => {
  const cases = [
    // [name, tracks, groups]
    ['two copies of one file keep the smallest id by character codes', [
      { ...base, id: '3', location: file('a') }, { ...base, id: '12', location: file('a') },
    ], [{ kind: 'location', ids: ['3', '12'], type: 'local-reference', strict: true, keepId: '12' }]],
    ['extended and radio edit between brackets: one loose group of versions', [
      { ...base, id: 'a', name: 'Night Drive (Extended Mix)', location: file('a') },
      { ...base, id: 'b', name: 'Night Drive [Radio Edit]', location: file('b') },
    ], [{ kind: 'loose', ids: ['a', 'b'], type: 'versions', strict: false, keepId: '' }]],
    ['same artist and title, different files, nothing differs', [
      { ...base, id: 'a', location: file('a') }, { ...base, id: 'b', location: file('b') },
    ], [{ kind: 'exact', ids: ['a', 'b'], type: 'ambiguous', strict: false, keepId: '' },
    ]],
    ['a BPM apart by more than 0.25 makes versions', [
      { ...base, id: 'a', location: file('a') }, { ...base, id: 'b', bpm: 128.3, location: file('b') },
    ], [{ kind: 'exact', ids: ['a', 'b'], type: 'versions', strict: false, keepId: '' }]],
    ['durations within 2 s and the same key in two spellings stay ambiguous', [
      { ...base, id: 'a', location: file('a') }, { ...base, id: 'b', duration: 362, key: '08A', location: file('b') },
    ], [{ kind: 'exact', ids: ['a', 'b'], type: 'ambiguous', strict: false, keepId: '' }]],
    ['a larger title group is listed beside the location pair', [
      { ...base, id: 'a', location: file('a') }, { ...base, id: 'b', location: file('a') }, { ...base, id: 'c', location: file('c') },
    ], [
      { kind: 'location', ids: ['a', 'b'], type: 'local-reference', strict: true, keepId: 'a' },
      { kind: 'exact', ids: ['a', 'b', 'c'], type: 'ambiguous', strict: false, keepId: '' },
    ]],
    ['a local and a streaming entry are never strict', [
      { ...base, id: 'a', location: file('a') }, { ...base, id: 'b', location: 'https://www.beatport.com/track/x/1' },
    ], [{ kind: 'exact', ids: ['a', 'b'], type: 'ambiguous', strict: false, keepId: '' }]],
    ['same location but different data is not strict', [
      { ...base, id: 'a', location: file('a') }, { ...base, id: 'b', comments: 'x', location: file('a') },
    ], [{ kind: 'location', ids: ['a', 'b'], type: 'ambiguous', strict: false, keepId: '' }]],
    ['entries without artist and title share the key "|"', [
      { id: 'a', location: file('a') }, { id: 'b', location: file('b'), duration: 100 }, { id: 'c', location: file('c'), duration: 300 },
    ], [{ kind: 'exact', ids: ['a', 'b', 'c'], type: 'ambiguous', strict: false, keepId: '' }]],
  ];
  for (const [name, tracks, groups] of cases) assert.deepEqual(plain(scan(tracks)), groups, name);
});

test('the same data ignores key order and non-enumerable fields', () => {
  const a = { id: 'a', location: file('a'), artist: 'X', name: 'Y', cues: [{ name: 'In', at: 1 }] };
  const b = { cues: [{ at: 1, name: 'In' }], name: 'Y', artist: 'X', location: file('a'), id: 'b' };
  Object.defineProperty(b, 'artworkLink', { value: 'blob:1', enumerable: false });
  const evidence = plain(get('dupeEvidence')([a, b]));
  assert.deepEqual(evidence, { type: 'local-reference', strict: true, keepId: 'a' });
  assert.deepEqual(plain(get('dupeEvidence')([a])), { type: 'ambiguous', strict: false, keepId: '' });
});

test('statistics count safe copies without any entry kept by a strict group', () => {
  const S = get('S');
  scan([1, 2, 3].map((n) => ({ ...base, id: 'c' + n, location: file('same') })));
  assert.deepEqual(plain(get('dupeStatsOf')(S.dupes)), { groups: 1, tracks: 3, safeCopies: 2, reviewGroups: 0, validatedRemovals: 0 });
  S.undoClean = [{ track: { id: 'gone' }, index: 0 }, { track: { id: 'c1' }, index: 0 }];
  assert.equal(get('validatedRemovals')(), 1, 'only entries still out of the library count');
  S.undoClean = null;
});

test('duplicateStats reuses a scan until the library is replaced, grows or an edit is saved', () => {
  const S = get('S');
  const perf = get('VEXMORA_V32');
  scan([{ ...base, id: 'a', location: file('a') }, { ...base, id: 'b', location: file('a') }]);
  const changes = [
    ['the library replaced', () => { S.tracks = S.tracks.slice(); }],
    ['a track added', () => { S.tracks.push({ ...base, id: 'c', location: file('c') }); }],
    // every save request starts a new content cache
    ['an edit saved', () => { perf.contentCache = new WeakMap(); }],
  ];
  for (const [name, change] of changes) {
    const groups = S.dupes;
    get('duplicateStats')();
    assert.equal(S.dupes, groups, `${name}: reused before`);
    change();
    get('duplicateStats')();
    assert.notEqual(S.dupes, groups, `${name}: scanned again`);
  }
});

test('the progressive scan gives the groups of the synchronous scan on random libraries', async () => {
  const S = get('S');
  let seed = 7;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const names = ['Night', 'Night (Dub)', 'Day', 'Day [Club Mix]', ''];
  for (let round = 0; round < 25; round += 1) {
    const tracks = Array.from({ length: 1 + random(40) }, (_, i) => ({
      id: String(random(1000) + i * 1000), artist: ['A', 'B', ''][random(3)], name: names[random(names.length)],
      location: random(3) ? file('f' + random(8)) : '', bpm: [120, 128][random(2)],
    }));
    S.tracks = tracks;
    const sync = plain(get('scanDuplicates')().map((g) => [g.kind, g.tracks.map((t) => t.id), g.evidence]));
    const steps = [];
    const progressive = plain((await get('scanDuplicatesProgressive')((p) => steps.push(p))).map((g) => [g.kind, g.tracks.map((t) => t.id), g.evidence]));
    assert.deepEqual(progressive, sync, 'round ' + round);
    assert.ok(steps.every((p, i) => p >= 8 && p <= 88 && (i === 0 || p >= steps[i - 1])), 'progress rises within its range');
  }
});

test('the progressive scan pauses every 1,200 tracks with its progress text', async () => {
  const S = get('S');
  S.tracks = Array.from({ length: 2500 }, (_, i) => ({ id: 't' + i, artist: 'A' + i, name: 'N', location: file(i) }));
  const steps = [];
  await get('scanDuplicatesProgressive')((percent, text) => steps.push([percent, String(text)]));
  assert.deepEqual(steps.slice(0, 2), [[8 + Math.round((42 * 1200) / 2500), 'Indexation 1200 / 2500 pistes…'], [8 + Math.round((42 * 2400) / 2500), 'Indexation 2400 / 2500 pistes…']]);
  assert.ok(steps.some(([p, text]) => p > 52 && p < 64 && text === 'Comparaison des groupes location…'), 'a pause inside the location map');
});

test('advice: extended first, then quality; no guess between equals', () => {
  const advice = loadServed(ctx, 'vm-dupe-advice.js') && get('VexMoraDupeAdvice');
  const t = (id, name, location, fields = {}) => ({ id, name, location, ...fields });
  const cases = [
    // [name, tracks, advice]
    ['an Extended MP3 beats a plain FLAC', [t('f', 'Song', file('s').replace('.mp3', '.flac')), t('e', 'Song (Extended Mix)', file('e'), { bitrateKbps: 192 })],
      { id: 'e', reasons: ['extended'], format: 'mp3', kbps: 192 }],
    ['two FLAC files', [t('a', 'S', '/m/a.flac'), t('b', 'S', '/m/b.flac')], null],
    ['320 against 256 kbps', [t('a', 'S', file('a'), { bitrateKbps: 256 }), t('b', 'S', file('b'), { bitrate: '320' })],
      { id: 'b', reasons: ['bitrate'], format: 'mp3', kbps: 320 }],
    ['streaming against an MP3 of unknown rate', [t('a', 'S', 'spotify:track:1'), t('b', 'S', file('b'))], null],
    ['a lossless kind word wins over the extension', [t('a', 'S', '/m/a.mp3', { trackKind: 'Fichier WAVE', bitrateKbps: 320 }), t('b', 'S', '/m/b.mp3', { bitrateKbps: 320 })],
      { id: 'a', reasons: ['lossless'], format: 'wav', kbps: 320 }],
    ['one track', [t('a', 'S', '/m/a.mp3')], null],
  ];
  for (const [name, tracks, expected] of cases) assert.deepEqual(plain(advice.pick(tracks)), expected, name);
  assert.equal(advice.format({ location: 'file://localhost/x/a.AIFF?v=1' }), 'aiff');
  assert.equal(advice.versionScore({ location: 'file://localhost/soundcloud:tracks:1', bitrateKbps: 128 }).quality, 0);
});

test('50,000 entries without artist and title make one group on the key "|", without freezing', () => {
  const S = get('S');
  S.tracks = Array.from({ length: 50000 }, (_, i) => ({ id: 'x' + i, location: file(i), duration: 200 + (i % 3) * 10 }));
  const groups = get('scanDuplicates')();
  assert.deepEqual(plain(groups.map((g) => [g.kind, g.tracks.length, g.evidence.type])), [['exact', 50000, 'versions']]);
  assert.deepEqual(plain(get('dupeStatsOf')(groups)), { groups: 1, tracks: 50000, safeCopies: 0, reviewGroups: 1, validatedRemovals: 0 });
});
