import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-model.js', 'live-direction.js', 'live-history.js');
const H = ctx.VexMoraLiveHistory;
const M = ctx.VexMoraLiveModel;
const plain = (v) => JSON.parse(JSON.stringify(v));
const T0 = Date.parse('2026-12-31T22:00:00Z');
const at = (s) => new Date(T0 + s * 1000).toISOString();

const X = { artist: 'Kiko Lane', title: 'Midnight' };
const Y = { artist: 'Mara Veldt', title: 'Harbour Lights' };
const deck = (n, track, playing) => ({ deck: n, loaded: !!track, title: track ? track.title : '', artist: track ? track.artist : '', playing: !!playing });
const capture = (s, decks, extra = {}) => ({ scannedAt: s === null ? undefined : at(s), decks, performance: {}, ...extra });

function observeAll(state, steps) {
  return steps.map(([s, decks, extra]) => H.observePlayed(state, capture(s, decks, extra), decks, T0 + s * 1000));
}

test('played to the room: one moving deck over four distinct captures', () => {
  const one = [deck(1, X, true), deck(2, Y, false)];
  const four = H.create();
  assert.deepEqual(observeAll(four, [[1, one], [2, one], [3, one], [4, one]]), [false, false, false, true]);
  assert.deepEqual(plain(four.playedEntries.map((e) => [e.key, e.deck])), [['kiko lane|midnight', 1]]);
  const repeated = H.create();
  assert.deepEqual(observeAll(repeated, [[1, one], [2, one], [2, one], [3, one]]), [false, false, false, false]);
  assert.equal(observeAll(repeated, [[4, one]])[0], true);
  const stale = H.create();
  observeAll(stale, [[1, one], [2, one], [3, one], [4, one, { performance: { stale: true } }]]);
  assert.equal(stale.playedKeys.size, 0);
  // Two decks at once drop the evidence; it restarts from one afterwards.
  const mix = H.create();
  const both = [deck(1, X, true), deck(2, Y, true)];
  assert.deepEqual(observeAll(mix, [[1, one], [2, one], [3, one], [4, both], [5, one], [6, one], [7, one]]), [false, false, false, false, false, false, false]);
  assert.equal(observeAll(mix, [[8, one]])[0], true);
  // The older bridge form records at once.
  const older = H.create();
  assert.equal(H.observePlayed(older, { scannedAt: at(1), nowPlaying: { status: 'confident', track: Y } }, [], T0), true);
  assert.equal(H.observePlayed(older, { scannedAt: at(2), nowPlaying: { status: 'candidate', track: X } }, [], T0), false);
});

test('a new set ignores a still-loaded track until it is reloaded', () => {
  const state = H.create();
  const one = [deck(1, X, true)];
  observeAll(state, [[1, one], [2, one], [3, one], [4, one]]);
  H.clear(state, one);
  assert.equal(state.playedKeys.size, 0);
  assert.deepEqual(observeAll(state, [[5, one], [6, one], [7, one], [8, one], [9, one]]), [false, false, false, false, false]);
  observeAll(state, [[10, [deck(1, null)]]]);
  assert.deepEqual(observeAll(state, [[11, one], [12, one], [13, one], [14, one]]), [false, false, false, true]);
  assert.equal(H.unmark(state, 'kiko lane|midnight'), true);
  assert.equal(state.playedEntries.length, 0);
});

test('history handoffs', () => {
  const ids = (state) => state.history.map((e) => e.title);
  // Deck 1 plays X, then deck 2 plays Y while deck 1 stops: X enters at once.
  const strong = H.create();
  const before = [deck(1, X, true), deck(2, Y, false)];
  const after = [deck(1, X, false), deck(2, Y, true)];
  H.markHistory(strong, before[0], [], before, capture(1, before), T0);
  assert.deepEqual(plain(H.markHistory(strong, after[1], before, after, capture(2, after), T0)), { grew: true, save: true });
  assert.deepEqual(plain(ids(strong)), ['Midnight']);
  assert.ok(strong.playedKeys.has('kiko lane|midnight'), 'the outgoing track counts as played');
  // Both still playing (manual reference on Y): two distinct stamps are needed.
  const pending = H.create();
  const mixing = [deck(1, X, true), deck(2, Y, true)];
  H.markHistory(pending, before[0], [], before, capture(1, before), T0);
  const steps = [[2, mixing], [2, mixing], [3, mixing]].map(([s, decks]) => H.markHistory(pending, decks[1], decks, decks, capture(s, decks), T0).grew);
  assert.deepEqual(steps, [false, false, true]);
  // The same track confirmed twice adds nothing.
  const same = H.create();
  H.markHistory(same, before[0], [], before, capture(1, before), T0);
  assert.equal(H.markHistory(same, before[0], before, before, capture(2, before), T0).grew, false);
  assert.equal(same.history.length, 0);
});

test('the session record survives a restart; the handoff only for 15 minutes', () => {
  const state = H.create();
  const before = [deck(1, X, true), deck(2, Y, false)];
  const mixing = [deck(1, X, true), deck(2, Y, true)];
  H.markHistory(state, before[0], [], before, capture(1, before), T0);
  H.markHistory(state, mixing[1], mixing, mixing, capture(2, mixing), T0);
  H.appendHistory(state, { artist: 'Old', title: 'Opener', deck: 3 }, T0 - 60000);
  const text = JSON.stringify(H.record(state, T0));
  const resumed = (minutes) => {
    const back = H.restore(text, T0 + minutes * 60000);
    H.markHistory(back, mixing[1], [], mixing, capture(999, mixing), T0 + minutes * 60000);
    return back.history.map((e) => e.title);
  };
  assert.deepEqual(plain(resumed(10)), ['Midnight', 'Opener']);
  assert.deepEqual(plain(resumed(16)), ['Opener']);
  assert.equal(H.restore(text, T0).playedKeys.has('old|opener'), true);
});

test('stored records of every schema and of bad shapes are read within the caps', () => {
  const now = T0;
  const v1 = JSON.stringify({ schema: 1, history: [{ artist: 'A', title: 'One', deck: 1, at: 'x' }, { title: 5 }] });
  const one = H.restore(v1, now);
  assert.deepEqual(plain(one.playedEntries), [{ key: 'a|one', artist: 'A', title: 'One', deck: 1, at: now }]);
  const v2 = JSON.stringify({ schema: 2, history: [], played: [{ key: 'b|two', artist: 'B', title: 'Two', at: 7 }, { key: 'b|two', title: 'Two' }] });
  assert.deepEqual(plain(H.restore(v2, now).playedEntries.map((e) => [e.key, e.at])), [['b|two', 7]]);
  assert.equal(H.restore(JSON.stringify({ schema: 9, history: [{ title: 'x' }] }), now).history.length, 0);
  assert.throws(() => H.restore('{"schema":3,"hist', now));
  const many = [];
  for (let i = 0; i < 10000; i += 1) many.push({ key: 'a|t' + i, artist: 'A', title: 't' + i, at: i });
  const big = H.restore(JSON.stringify({ schema: 3, history: many, played: many, handoff: { from: 'a', to: 'a' }, savedAt: now }), now);
  assert.equal(big.playedEntries.length, H.MAX_PLAYED);
  assert.equal(big.history.length, H.MAX_HISTORY);
  assert.equal(big.resumeHistory, null);
  // Recording keeps the newest 3000 and forgets the oldest keys.
  for (let i = 0; i < 5; i += 1) H.recordPlayed(big, { artist: 'New', title: 'n' + i }, now);
  assert.equal(big.playedEntries.length, H.MAX_PLAYED);
  assert.equal(big.playedKeys.size, H.MAX_PLAYED);
  assert.equal(big.playedKeys.has('a|t0'), true);
  assert.equal(big.playedKeys.has('a|t2999'), false);
});

test('export document and display texts', () => {
  const state = H.create();
  H.appendHistory(state, { artist: 'Unknown artist', title: 'Alone', deck: 2 }, T0);
  const doc = H.exportDocument(state, Date.parse('2026-12-31T23:59:59Z'));
  assert.equal(doc.name, 'Quarnel-LIVE-historique-2026-12-31.json');
  const data = JSON.parse(doc.text);
  assert.deepEqual([data.format, data.version, data.history.length, data.played.length], ['vexmora-live-history', 2, 1, 1]);
  assert.ok(doc.text.includes('\n  "format"'));
  assert.equal(H.displayName(state.history[0]), 'Alone');
  assert.equal(H.displayName(X), 'Kiko Lane — Midnight');
  assert.equal(M.identity(H.record({ ...state, historyPending: null }, T0).history[0]), 'unknown artist|alone');
  const exclude = H.exclusions(state, [deck(1, X, false)]);
  assert.equal(exclude('unknown artist|alone'), true);
  assert.equal(exclude('kiko lane|midnight'), true);
  assert.equal(exclude('mara veldt|harbour lights'), false);
});
