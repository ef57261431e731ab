import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vm-waveform.js', 'live-model.js', 'live-next.js', 'live-snapshot.js');
const Snap = ctx.VexMoraLiveSnapshot;
const Model = ctx.VexMoraLiveModel;

const KEYS = ['liveSessionId', 'liveSequence', 'mode', 'connected', 'bridgeReachable', 'recovering', 'recoveryCause', 'qualityHold', 'playbackDoubt',
  'lastError', 'manualDeck', 'showExtra', 'focusStatus', 'focusDeck', 'prepared', 'styleOptions', 'current', 'direction', 'intentFeedback', 'scene',
  'performance', 'scannedAt', 'bridgeVersion', 'masterDiagnostic', 'visualCalibrationActive', 'decks', 'suggestions', 'suggestionsProvisional',
  'suggestionsUpdating', 'suggestionReference', 'next', 'playedCount', 'history', 'stamp', 'transport', 'desktopReceivedAt'];
const DECK_KEYS = ['deck', 'identity', 'loaded', 'loopActive', 'advanced', 'playing', 'motion', 'elapsedDelta', 'title', 'artist', 'bpm', 'key', 'energy',
  'genre', 'djVocals', 'location', 'duration', 'artworkUrl', 'audioSections', 'waveform', 'cues', 'beatgrid', 'xmlMatch', 'elapsedSeconds',
  'remainingSeconds', 'syncMaster', 'syncMasterCandidate', 'syncMasterSource', 'source'];

const many = (n, make) => Array.from({ length: n }, (_, i) => make(i));
const libraryTrack = (i) => ({
  id: 't' + i, artist: 'A' + i, name: 'N' + i, title: 'N' + i, bpm: 124, key: '8A', energy: 6, genre: 'Techno', location: '/m/' + i + '.mp3',
  audioSections: many(40, (k) => ({ start: k })), cuePoints: many(128, (k) => ({ start: k })), beatGrid: many(2048, (k) => ({ start: k, bpm: 124 })),
  waveform: many(500, (k) => (k % 10) / 10),
});

function fixture() {
  const tracks = many(70, libraryTrack);
  const index = Model.buildIndex(tracks);
  const byId = new Map(tracks.map((t) => [t.id, t]));
  const decks = [
    { deck: 1, loaded: true, title: 'N1', artist: 'A1', bpm: 124, key: '8A', advanced: true, playing: true, elapsedSeconds: 10, remainingSeconds: 200, syncMaster: true },
    { deck: 2, loaded: false, title: '', artist: '', bpm: null, key: '', advanced: false, playing: false },
  ];
  const S = {
    connected: true, bridgeReachable: true, recovering: false, recoveryCause: null, qualityHold: null, playbackDoubt: null, lastError: '',
    manualDeck: 0, showExtra: false, focus: { status: 'confirmed', deck: 1 }, decks,
    current: { artist: 'A1', title: 'N1', deck: 1, confirmed: true, matchKind: 'exact', matchedId: 't1' },
    preparedTrack: null, preparedDeck: 0, direction: { direction: 'hold' }, lastResult: { scannedAt: '2026-01-01T00:00:00Z', version: '4.1', performance: { stale: false } },
    lastUpdated: 1000,
  };
  const entries = many(70, (i) => ({ id: 't' + i, fingerprint: 'f' + i, artist: 'A' + i, name: 'N' + i }));
  const nextRows = entries.map((entry, i) => ({ entry, track: i === 3 ? null : byId.get(entry.id) }));
  return {
    S, sessionId: 'live-1700000000000-abc', sequence: 1, now: 5000,
    suggestions: many(12, (i) => ({ track: tracks[i], score: 80, energy: 6, genreStatus: 'allow' })), styleOptions: many(20, (i) => ({ value: i })),
    nextRows, playedCount: 1, history: many(70, (i) => ({ artist: 'A', title: 'T' + i, deck: 1, at: i })),
    match: (d) => Model.match(index, d), findTrack: (id) => byId.get(id) || null,
    sourceOf: () => ({ type: 'local', label: 'Local' }),
    deckSource: (d) => ctx.VexMoraLiveNext.sourceForDeck(index, d, () => ({ type: 'local' })).label,
    dragPath: (t) => t.location, played: (t) => t && t.id === 't0',
  };
}

test('the snapshot keeps its keys in order and its bounds', () => {
  const snap = Snap.build(fixture());
  assert.deepEqual(Object.keys(snap), KEYS);
  assert.deepEqual(Object.keys(snap.decks[0]), DECK_KEYS);
  assert.deepEqual([snap.suggestions.length, snap.next.length, snap.history.length, snap.styleOptions.length], [8, 60, 50, 13]);
  const deck = snap.decks[0];
  assert.deepEqual([deck.audioSections.length, deck.waveform.length, deck.cues.length, deck.beatgrid.length], [24, 96, 64, 100]);
  assert.ok(deck.waveform.every((v) => v >= 0 && v <= 1 && Math.round(v * 1000) / 1000 === v));
  assert.deepEqual([deck.xmlMatch, deck.source, deck.energy, deck.genre], ['exact', 'Local · XML', 6, 'Techno']);
  const empty = snap.decks[1];
  assert.deepEqual([empty.xmlMatch, empty.source, empty.waveform], ['none', 'Vide', null]);
  assert.deepEqual(Object.keys(snap.suggestions[0]).slice(0, 4), ['id', 'name', 'artist', 'bpm']);
  assert.equal(snap.suggestions[0].cues.length, 64);
  const missing = snap.next[3];
  assert.deepEqual([missing.missing, missing.source, missing.dragPath], [true, 'Entrée non retrouvée', null]);
  assert.deepEqual([snap.next[0].missing, snap.next[0].played, snap.next[1].played], [false, true, false]);
  assert.deepEqual(JSON.parse(JSON.stringify(snap.current)), { artist: 'A1', title: 'N1', deck: 1, confirmed: true, inactive: false, genre: 'Techno', location: '/m/1.mp3', xmlMatch: 'exact' });
  assert.equal(snap.suggestionsProvisional, false);
  const waiting = fixture();
  waiting.S.focus = { status: 'loaded', deck: 2 };
  waiting.S.recovering = true;
  const held = Snap.build(waiting);
  assert.equal(held.suggestionsProvisional, true, 'suggestions without a confirmed focus are provisional');
  assert.deepEqual([held.decks[0].advanced, held.decks[0].syncMaster], [false, false], 'forced off while recovering');
  const bands = fixture();
  bands.findTrack('t1').waveformBands = { low: [1], mid: [1], high: [1] };
  assert.equal(Snap.build(bands).decks[0].waveform, null, 'a three-band record is not sent');
});

function desk() {
  const calls = [];
  const record = (name) => (...args) => { calls.push([name, ...args]); };
  const obey = Snap.commands({
    config: record('config'), deck: record('deck'), showExtra: record('showExtra'), resetHistory: record('resetHistory'),
    addNext: (id) => { calls.push(['addNext', id]); return id !== 'unknown'; }, removeNext: (id, fp) => { calls.push(['removeNext', id, fp]); return id === 'a' && fp === 'fa'; },
    connect: record('connect'), stop: record('stop'), refresh: record('refresh'),
  });
  return { calls, obey };
}

test('commands: what each action changes, and what changes nothing', () => {
  const { calls, obey } = desk();
  const from = 'live-float';
  assert.equal(obey({ action: 'config', key: 'mode', value: 'free', sentAt: 1000, seq: 6 }, from), true);
  assert.equal(obey({ action: 'config', key: 'mode', value: 'guided', sentAt: 1000, seq: 5 }, from), false, '1000/5 after 1000/6');
  assert.equal(obey({ action: 'config', key: 'mode', value: 'guided', sentAt: 999, seq: 9 }, from), false);
  assert.equal(obey({ action: 'config', key: 'mode', value: 'hybrid' }, from), true, 'without sentAt always applied');
  assert.equal(obey({ action: 'config', key: 'mode', value: 'guided', sentAt: 1000, seq: 7 }, 'live-coach'), true);
  assert.equal(obey({ action: 'config', key: 'colour', value: 'red', sentAt: 5000 }, from), false);
  for (const value of [7, '2', -1, 1.5]) assert.equal(obey({ action: 'deck', value }, from), false, String(value));
  assert.equal(obey({ action: 'deck', value: 0 }, from), true);
  assert.equal(obey({ action: 'showExtra', value: 'yes' }, from), false);
  assert.equal(obey({ action: 'showExtra', value: true }, from), true);
  assert.equal(obey({ action: 'removeNext', id: 'b', fingerprint: 'fa' }, from), false, 'a matching fingerprint with another id removes nothing');
  assert.equal(obey({ action: 'removeNext', id: 'a', fingerprint: 'fa' }, from), true);
  assert.equal(obey({ action: 'addNext', id: 'unknown' }, from), false);
  for (const action of ['resetHistory', 'connect', 'stop', 'refresh']) assert.equal(obey({ action }, 'live-service'), true);
  for (const packet of [null, 'connect', 42, [], { action: 'explode' }, { action: 'toString' }, { action: '__proto__' }]) assert.equal(obey(packet, from), false);
  assert.deepEqual(calls.filter((c) => c[0] === 'config').map((c) => c[2]), ['free', 'hybrid', 'guided']);
  assert.deepEqual(calls.filter((c) => c[0] === 'deck'), [['deck', 0]]);
});

test('commands from a window other than the LIVE companions change nothing', () => {
  const { calls, obey } = desk();
  for (const sender of ['roadmap', 'main', null, undefined, 'live-floatx']) {
    for (const action of ['connect', 'stop', 'resetHistory']) assert.equal(obey({ action }, sender), false, `${action} from ${sender}`);
    assert.equal(obey({ action: 'config', key: 'mode', value: 'free' }, sender), false);
  }
  assert.deepEqual(calls, []);
});

test('the truth signature follows the decks, focus, current and prepared tracks only', () => {
  const S = fixture().S;
  const before = Snap.truthSignature(S, Model.identity);
  assert.equal(Snap.truthSignature({ ...S, lastError: 'x', direction: { direction: 'rise' } }, Model.identity), before);
  assert.notEqual(Snap.truthSignature({ ...S, focus: { status: 'manual', deck: 1 } }, Model.identity), before);
  assert.notEqual(Snap.truthSignature({ ...S, decks: [{ ...S.decks[0], advanced: false }, S.decks[1]] }, Model.identity), before);
  assert.match(Snap.sessionId(1700000000000, 0.5), /^live-1700000000000-[a-z0-9]+$/);
});
