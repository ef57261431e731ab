import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-model.js', 'vm-live-truth.js', 'live-direction.js', 'live-history.js', 'live-accept.js');
const A = ctx.VexMoraLiveAccept;
const plain = (v) => JSON.parse(JSON.stringify(v));
const T0 = Date.parse('2026-12-31T22:00:00Z');

// A desk that records what the engine would do; `playing` names the decks the truth calls playing.
function desk(overrides = {}) {
  const log = { status: [], notice: [], computed: 0, held: 0, handoffs: [] };
  let now = T0;
  const d = {
    log,
    playing: new Set([1]),
    at: (ms) => { now = T0 + ms; },
    now: () => now,
    performance: (line) => { log.performance = line; },
    showRaw: (text) => { log.raw = text; },
    observe: (capture, decks) => ({ decks: decks.map((x) => ({ ...x, playing: x.loaded && d.playing.has(x.deck) })), doubt: null }),
    resetTruth: () => { log.reset = (log.reset || 0) + 1; },
    match: () => ({ kind: 'exact', matchedId: 'lib-1' }),
    markHistory: () => false,
    observePlayed: () => false,
    pendingHandoff: (track) => log.handoffs.push(track.title),
    draw: () => {}, drawDecks: () => {}, drawHistory: () => {}, forgetScene: () => {},
    status: (text) => log.status.push(text),
    sharedText: (key, fallback) => fallback,
    suggest: {
      hold: () => { log.held += 1; }, provisional: () => {}, final: () => {}, redraw: () => {}, hasPool: () => false,
      served: () => false, compute: () => { log.computed += 1; }, notice: (text) => log.notice.push(text), empty: () => {},
      shownCount: () => 10, poolSize: () => 0, finishTask: () => {},
    },
    ...overrides,
  };
  return d;
}

const deckList = (titles) => titles.map((title, i) => ({ deck: i + 1, title, artist: 'A', loaded: !!title, elapsedSeconds: 10, remainingSeconds: 200 }));
const capture = (ms, titles = ['One', 'Two'], performance = {}, extra = {}) => ({
  scannedAt: new Date(T0 + ms).toISOString(), decks: deckList(titles), performance: { lastScanMs: 40, ageMs: 100, ...performance }, ...extra,
});
function run(d, S, steps) {
  return steps.map(([nowMs, cap, force]) => { d.at(nowMs); return A.accept(S, cap, !!force, d); });
}
const fresh = () => { const S = { decks: [], manualDeck: 0 }; A.resetQuality(S); return S; };

test('stamps: invalid, future, older and cached repeats', () => {
  const d = desk();
  const S = fresh();
  const results = run(d, S, [
    [1000, capture(900)],
    [1100, capture(900)],
    [1200, capture(900, ['One', 'Two'], { identityPending: true, identityPendingDecks: [2] })],
    [1300, capture(900, ['One', 'Two'], { identityPending: true, identityPendingDecks: [2] })],
    [1400, capture(900), true],
    [1500, capture(5000)],
    [1600, capture(100)],
    [1700, { ...capture(1650), scannedAt: 'yesterday' }],
    [1800, { ...capture(1650), scannedAt: 12345 }],
  ]);
  // The pending decks remembered for that capture time still apply when it comes back clean.
  assert.deepEqual(results, ['confirmed', 'cached-repeat', 'scoped-hold', 'cached-repeat', 'scoped-hold', 'capture-time-invalid', 'capture-reorder',
    'capture-time-invalid', 'capture-time-invalid']);
  assert.equal(S.lastProcessedStamp, new Date(T0 + 900).toISOString());
  assert.match(d.log.performance, /^Capture Windows : 40 ms · dernière mesure : 0\.1 s/);
});

test('the performance line lists every doubt in order', () => {
  const line = A.performanceLine({ performance: {
    lastScanMs: 55, ageMs: 2345, scanDelayed: true, scanPendingForMs: 1500, identityPending: true, identityPendingDecks: [2, 3],
    captureUncertain: true, uncertainForMs: 2600, stale: true, mode: 'uia', scanFailures: 2, scanError: 'x'.repeat(200),
  } });
  assert.equal(line, 'Capture Windows : 55 ms · dernière mesure : 2.3 s · capture Windows lente 1.5 s · titre/deck en vérification D2/D3'
    + ' · visibilité Rekordbox incertaine 3 s · donnée périmée · uia · tentatives échouées 2 · erreur : ' + 'x'.repeat(90));
  assert.equal(A.performanceLine({ performance: {} }), 'Première capture Windows en cours…');
});

test('a scoped hold only on the last trusted capture', () => {
  const d = desk();
  const S = fresh();
  const pending = { identityPending: true, identityPendingDecks: [2] };
  run(d, S, [[1000, capture(900)]]);
  // Same capture time as the last trusted one, same decks: only deck 2 is in doubt.
  assert.equal(run(d, S, [[1100, capture(900, ['One', 'Two'], pending)]])[0], 'scoped-hold');
  assert.equal(S.focus.status, 'retained');
  assert.equal(S.qualityHold.global, false);
  // A newer capture with pending decks holds everything.
  assert.equal(run(d, S, [[1600, capture(1500, ['One', 'Two'], pending)]])[0], 'temporary-miss');
  assert.equal(S.qualityHold.global, true);
  assert.equal(S.recoveryCause, 'identity-pending');
  assert.equal(S.focus.status, 'waiting');
  // The next clean capture is trusted again and processed.
  assert.equal(run(d, S, [[2100, capture(2000)]])[0], 'confirmed');
});

test('a 2↔4 deck layout change is bridged for at most 12 s; confirmed-empty clears at once', () => {
  const d = desk();
  const S = fresh();
  run(d, S, [[1000, capture(900)]]);
  const empty = (ms, extra) => capture(ms, [], {}, extra);
  assert.deepEqual(run(d, S, [[2000, empty(1900)], [12900, empty(12800)]]), ['temporary-miss', 'temporary-miss']);
  assert.deepEqual(plain(S.decks.map((x) => [x.title, x.advanced])), [['One', false], ['Two', false]]);
  assert.equal(d.log.status.at(-1), A.TEXTS.missWait);
  assert.equal(run(d, S, [[13100, empty(13000)]])[0], 'empty');
  assert.equal(S.decks.length, 0);
  const S2 = fresh();
  run(d, S2, [[1000, capture(900)]]);
  assert.equal(run(d, S2, [[2000, empty(1900, { captureState: 'confirmed-empty' })]])[0], 'empty');
});

test('recovery: same decks end it at once, changed decks after two trusted captures', () => {
  const d = desk();
  const S = fresh();
  run(d, S, [[1000, capture(900)]]);
  d.at(2000);
  A.enterRecovery(S, new Error('socket closed'), d);
  assert.deepEqual([S.recovering, S.recoveryCause, S.lastError, S.focus.status], [true, 'outage-hold', 'socket closed', 'waiting']);
  assert.equal(d.log.notice.at(-1), A.TEXTS.outageNotice);
  assert.equal(run(d, S, [[3000, capture(2900)]])[0], 'confirmed');
  assert.equal(S.recovering, false);

  const S2 = fresh();
  run(d, S2, [[1000, capture(900)]]);
  d.at(2000);
  A.enterRecovery(S2, null, d);
  assert.equal(S2.lastError, 'Bridge inaccessible');
  const other = (ms) => capture(ms, ['Three', 'Two']);
  assert.deepEqual(run(d, S2, [[3000, other(2900)], [3100, other(2900), true], [3600, other(3500)]]), ['outage-hold', 'outage-hold', 'confirmed']);
  assert.deepEqual(plain(d.log.handoffs), ['Three']);
  // An untrusted capture (too old) never ends recovery.
  const S3 = fresh();
  run(d, S3, [[1000, capture(900)]]);
  d.at(2000);
  A.enterRecovery(S3, null, d);
  assert.equal(run(d, S3, [[12000, capture(3000)]])[0], 'outage-hold');
});

test('focus outcomes: loaded prepares, two decks hold, thin references compute nothing', () => {
  const d = desk();
  d.playing = new Set();
  const S = fresh();
  assert.equal(run(d, S, [[1000, capture(900, ['One'])]])[0], 'loaded');
  assert.equal(d.log.computed, 1);
  d.playing = new Set([1, 2]);
  assert.equal(run(d, S, [[1600, capture(1500)]])[0], 'transition');
  d.playing = new Set([1]);
  const thin = desk({ match: () => ({ kind: 'none', matchedId: null }) });
  const S2 = fresh();
  assert.equal(run(thin, S2, [[1000, capture(900)]])[0], 'confirmed');
  assert.equal(thin.log.computed, 0);
  assert.equal(S2.current.matchedId, null);
});
