import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vm-live-truth.js');
const T = ctx.VexMoraLiveTruth;
const T0 = Date.parse('2026-12-31T22:00:00Z');

// A scripted deck history: each step is [ms after T0, elapsed, extra deck fields, capture fields].
function run(steps, { title = 'Track', others = [] } = {}) {
  const observer = T.create();
  return steps.map(([ms, elapsed, deckExtra = {}, captureExtra = {}]) => {
    const deck = { deck: 1, loaded: true, title, artist: 'A', elapsedSeconds: elapsed, remainingSeconds: elapsed === null ? null : 300 - elapsed, advanced: false, elapsedDelta: null, ...deckExtra };
    const capture = { scannedAt: new Date(T0 + ms).toISOString(), performance: {}, ...captureExtra };
    const result = observer.observe(capture, [deck, ...others], T0 + ms);
    return { playing: result.decks[0].playing, doubt: result.doubt };
  });
}
const playing = (results) => results.map((r) => (r.playing ? 'P' : '.')).join('');

test('the stop rule: three still captures over 4 s, 30 s in a loop while alone', () => {
  const start = [[0, 10, { advanced: true, elapsedDelta: 0.5 }], [500, 10.5], [1000, 11], [1500, 11.5]];
  assert.equal(playing(run([...start, [2000, 11.5], [3000, 11.5], [4000, 11.5], [5600, 11.5]])), 'PPPPPPP.');
  // Three still captures inside 4 s do not stop it yet.
  assert.equal(playing(run([...start, [2000, 11.5], [2500, 11.5], [3000, 11.5]])), 'PPPPPPP');

  // Run 6 s, return 4 s (a loop), then counters frozen: still playing at 20 s, stopped after 30 s.
  const loop = [[0, 10, { advanced: true, elapsedDelta: 0.5 }], [2000, 12], [4000, 14], [6000, 16], [7000, 12.5]];
  const frozen = [10000, 20000, 30000, 38000].map((ms) => [ms, 12.5]);
  assert.equal(playing(run([...loop, ...frozen])), 'PPPPPPPP.');
  // The same loop beside another playing deck stops on the ordinary rule.
  const other = { deck: 2, loaded: true, title: 'Other', artist: 'B', elapsedSeconds: 50, remainingSeconds: 200, advanced: true, elapsedDelta: 0.5 };
  assert.equal(playing(run([...loop, ...frozen], { others: [other] })), 'PPPPPPP..');
});

test('a 1 s move after a CUE tap is not a loop', () => {
  const results = run([[0, 20], [1000, 21], [2000, 20], [3000, 20], [4000, 20], [6500, 20]]);
  assert.equal(playing(results), '.PPPP.');
});

test('the same scannedAt is not evaluated again', () => {
  const observer = T.create();
  const capture = () => ({ scannedAt: new Date(T0).toISOString(), performance: {} });
  const deck = (elapsed, extra) => ({ deck: 1, loaded: true, title: 'T', artist: 'A', elapsedSeconds: elapsed, remainingSeconds: 100, ...extra });
  const first = observer.observe(capture(), [deck(10, { advanced: true, elapsedDelta: 1 })], T0);
  const again = observer.observe(capture(), [deck(10, { advanced: false })], T0 + 9000);
  assert.equal(first.decks[0].playing, true);
  assert.equal(again.decks[0].playing, true);
});

test('doubt enters after two captures with a cause and leaves after two clean ones', () => {
  const error = { performance: { scanError: 'boom' } };
  const steps = [[0, 10, { advanced: true, elapsedDelta: 0.5 }], [500, 10.5, {}, error], [1000, 11, {}, error], [1500, 11.5], [2000, 12]];
  const results = run(steps);
  assert.deepEqual(results.map((r) => r.doubt), [null, null, 'capture-error', 'capture-error', null]);
  assert.equal(playing(results), 'PPPPP');
  const causes = [
    [{ performance: { uncertain: true } }, 'capture-uncertain'],
    [{ performance: { pendingDecks: [2] } }, 'identity-pending'],
  ];
  for (const [extra, want] of causes) {
    assert.equal(run([[0, 1], [500, 1, {}, extra], [1000, 1, {}, extra]]).at(-1).doubt, want);
  }
  // Decks vanishing while one was loaded, unless the bridge confirms the decks are empty.
  const vanish = (state) => {
    const observer = T.create();
    const at = (ms) => ({ scannedAt: new Date(T0 + ms).toISOString(), performance: {}, captureState: state });
    observer.observe(at(0), [{ deck: 1, loaded: true, title: 'T', artist: 'A', elapsedSeconds: 1 }], T0);
    observer.observe(at(500), [], T0 + 500);
    return observer.observe(at(1000), [], T0 + 1000).doubt;
  };
  assert.equal(vanish('confirmed'), 'temporary-miss');
  assert.equal(vanish('confirmed-empty'), null);
});

test('focus: manual, confirmed, transition, loaded, ambiguous, empty; an empty manual deck falls back', () => {
  const d = (deck, loaded, isPlaying) => ({ deck, loaded, playing: isPlaying, title: loaded ? 'T' + deck : '' });
  const cases = [
    [[d(1, true, false), d(2, true, true)], 1, 'manual', 1],
    [[d(1, true, false), d(2, true, true), d(3, false, false)], 3, 'confirmed', 2],
    [[d(1, true, true), d(2, true, true)], 0, 'transition', null],
    [[d(1, true, false), d(2, false, false)], 0, 'loaded', 1],
    [[d(1, true, false), d(2, true, false)], 0, 'ambiguous', null],
    [[], 0, 'empty', null],
  ];
  for (const [decks, manual, status, deck] of cases) {
    const f = T.focus(decks, manual);
    assert.deepEqual([f.status, f.deck], [status, deck]);
  }
  assert.equal(T.focus([d(1, true, true), d(2, true, true)], 0).reason.slice(0, 18), '2 decks en lecture');
});

test('labels and the straight-line proof go stale at 4500 ms', () => {
  const deck = { deck: 1, loaded: true, playing: true, advanced: true, title: 'Solo', artist: 'Él', elapsedSeconds: 40 };
  const snap = (ageMs, extra = {}) => ({ connected: true, bridgeReachable: true, scannedAt: new Date(T0 - ageMs).toISOString(), decks: [deck], ...extra });
  assert.equal(T.label(snap(4499), deck, 0, T0), 'playing');
  assert.equal(T.label(snap(4500), deck, 0, T0), 'unconfirmed');
  assert.equal(T.label(snap(0), deck, 4500, T0), 'unconfirmed');
  assert.equal(T.label(snap(0, { playbackDoubt: 'identity-pending' }), deck, 0, T0), 'identityChecking');
  assert.equal(T.label(snap(0, { bridgeReachable: false }), deck, 0, T0), 'disconnected');
  assert.equal(T.label(snap(0), { deck: 1, loaded: false }, 0, T0), 'waiting');

  assert.equal(T.identity(deck), '1|el|solo');
  const fresh = T.linearProof(snap(4499), '1|el|solo', { active: true }, T0);
  assert.deepEqual([fresh.stale, fresh.decks[0].linear, fresh.decks[0].temporalReliability, fresh.decks[0].timebaseOwner], [false, true, 'observed', true]);
  const stale = T.linearProof(snap(4500), '1|el|solo', null, T0);
  assert.deepEqual([stale.stale, stale.decks[0].linear, stale.decks[0].temporalReliability], [true, false, 'unavailable']);
  assert.equal(T.linearProof(snap(-1000), null, null, T0).stale, true);
  assert.equal(T.linearBroken(snap(0), fresh), false);
  assert.equal(T.linearBroken(snap(0, { decks: [{ ...deck, advanced: false }] }), fresh), true);
  assert.equal(T.linearBroken(snap(0, { recoveryCause: 'outage-hold' }), fresh), true);
});
