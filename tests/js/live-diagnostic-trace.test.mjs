import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-companion-shared.js', 'live-diagnostic-trace.js');
const { VexMoraLiveDiagnostic: D, VexMoraCompanionUI: UI } = ctx;

const plain = (value) => JSON.parse(JSON.stringify(value));
const HEX8 = /^[0-9a-f]{8}$/;

// A clock the test moves by hand.
function traceAt(start = 1_800_000_000_000, random) {
  const clock = { now: start };
  const trace = D.create({ now: () => clock.now, random });
  trace.enable();
  return { trace, clock };
}

const capture = (over = {}) => ({
  liveSessionId: 'live-1799999990000-abc', liveSequence: 1, scannedAt: '2027-01-15T08:00:00.000Z', bridgeVersion: '4.1.2',
  performance: { lastScanMs: 40, scanMetrics: { lastScanMs: 99, lastSuccessfulAgeMs: 12, lastScanStartedAt: '2027-01-15T07:59:59.960Z' } },
  transport: { nativeRequestedAt: 10, nativeReceivedAt: 25 },
  decks: [{ deck: 1, title: 'Midnight Drive', artist: 'Kiko Lane', loaded: true, advanced: true, elapsedSeconds: 30 }],
  ...over,
});

test('the pseudonyms are SipHash-2-4 keyed by the salt', () => {
  const key = Uint8Array.from({ length: 16 }, (_, i) => i);
  const hex = ([hi, lo]) => hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
  // The reference vectors of the SipHash paper (key 00..0f, message 00..len-1).
  for (const [length, expected] of [[0, '726fdb47dd0e0e31'], [15, 'a129ca6149be45e5'], [8, '93f5f5799a932462'], [63, '958a324ceb064572']]) {
    assert.equal(hex(D.sipHash24(key, Uint8Array.from({ length }, (_, i) => i))), expected, `${length} bytes`);
  }
});

test('nothing is recorded while the trace is off', () => {
  const trace = D.create({ now: () => 1000 });
  trace.event('desktop', 'accepted', capture());
  trace.record({ clockIdentity: 'a#b' }, { phase: 'mixing', reason: 'valid' }, 1000, 10);
  trace.enable();
  trace.enable(false);
  trace.event('desktop', 'http-error', capture());
  assert.deepEqual(plain(trace.snapshot()), []);
  assert.equal(plain(trace.coverage()).observations, 0);
});

test('pseudonyms: 8 hex digits, apart in each window and across a reset, no identity kept', () => {
  const a = traceAt().trace;
  const b = traceAt().trace;
  const seen = (t) => { t.event('service', 'received', capture()); return plain(t.snapshot()).at(-1); };
  const first = seen(a);
  assert.match(first.session, HEX8);
  assert.match(first.decks[0].identity, HEX8);
  assert.equal(seen(a).session, first.session, 'stable within one salt');
  assert.notEqual(seen(b).session, first.session, 'another window has another salt');
  assert.equal(a.generation(), 0);
  a.reset();
  assert.equal(a.generation(), 1);
  assert.deepEqual(plain(a.snapshot()), [], 'a reset empties the trace');
  assert.equal(a.enabled(), true, 'and keeps it running');
  const after = seen(a);
  assert.notEqual(after.session, first.session, 'a reset renews the salt');
  assert.match(after.session, HEX8);
  const text = JSON.stringify(plain(a.snapshot()));
  for (const secret of ['Midnight', 'Kiko', 'live-1799999990000-abc']) assert.ok(!text.includes(secret), secret);
  assert.equal(after.service, null, 'an empty value gives no pseudonym');

  // The key is the 128-bit salt the random source gives: the same salt gives the same names.
  const fixed = (bytes) => bytes.fill(7);
  const [x, y] = [traceAt(0, fixed).trace, traceAt(0, fixed).trace];
  assert.equal(seen(x).session, seen(y).session);
  let asked = 0;
  traceAt(0, (bytes) => { asked = bytes.length; });
  assert.equal(asked, 16);
});

test('fields: codes, finite numbers, capture proof and context', () => {
  const { trace } = traceAt();
  trace.event('Bad Stage', 'x'.repeat(52), capture({
    bridgeVersion: 'v4', qualityHold: { cause: 'identity-pending', global: false, decks: [2, 7, '3'], originalCaptureAt: 5 },
    performance: { scanError: 'ETIMEDOUT while reading', captureState: 'confirmed', identityPendingDecks: [1, 9], scanMetrics: { lastScanMs: 80 } },
  }), { route: 'elsewhere', httpStatus: Number.NaN, durationMs: Infinity, captureAgeMs: 12 });
  const e = plain(trace.snapshot())[0];
  assert.deepEqual([e.kind, e.stage, e.reason, e.route], ['transport', 'other', 'other', null]);
  assert.deepEqual([e.httpStatus, e.durationMs, e.captureAgeMs], [null, null, 12]);
  assert.deepEqual([e.captureDurationMs, e.captureState, e.captureError, e.captureTimeout, e.bridgeVersion], [80, 'confirmed', true, true, null]);
  assert.deepEqual(e.qualityHold, { cause: 'identity-pending', global: false, decks: [2], originalCaptureAt: 5 });
  assert.deepEqual(e.identityPendingDecks, [1]);
  assert.deepEqual(e.latencies.captureAgeMs, { first: 12, last: 12, min: 12, max: 12, count: 1, firstAt: e.at, lastAt: e.at });

  trace.event('native-roundtrip', 'success', capture(), { route: 'now-playing', durationMs: 15 });
  const ok = plain(trace.snapshot())[1];
  assert.equal(ok.route, 'now-playing');
  assert.deepEqual([ok.captureDurationMs, ok.lastSuccessAgeMs, ok.originalCaptureAt, ok.captureStartedAt], [40, 12, Date.parse('2027-01-15T08:00:00.000Z'), Date.parse('2027-01-15T07:59:59.960Z')]);
  assert.deepEqual([ok.bridgeVersion, ok.nativeRequestedAt, ok.nativeReceivedAt, ok.sequence], ['4.1.2', 10, 25, 1]);
  assert.deepEqual(ok.decks.map((d) => [d.deck, d.loaded, d.moving, d.elapsed, d.motion]), [[1, true, true, 30, null]]);
});

test('a steady stream merges into one growing entry until the state changes', () => {
  const { trace, clock } = traceAt();
  for (let n = 1; n <= 5; n += 1) {
    clock.now += 480;
    trace.event('desktop', 'accepted', capture({ liveSequence: n, decks: [{ deck: 1, title: 'A', loaded: true, advanced: true, elapsedSeconds: n }] }), { captureAgeMs: 100 * n });
  }
  let list = plain(trace.snapshot());
  assert.equal(list.length, 1);
  assert.deepEqual([list[0].count, list[0].firstSequence, list[0].lastSequence, list[0].decks[0].elapsed], [5, 1, 5, 5]);
  assert.equal(list[0].lastAt - list[0].firstAt, 4 * 480);
  assert.deepEqual(plain(list[0].latencies.captureAgeMs), { first: 100, last: 500, min: 100, max: 500, count: 5, firstAt: list[0].firstAt, lastAt: list[0].lastAt });

  // Another deck loaded is a new state: a new entry, and the older one is closed for good.
  const two = [{ deck: 1, title: 'A', loaded: true, advanced: true }, { deck: 2, title: 'B', loaded: true }];
  trace.event('desktop', 'accepted', capture({ liveSequence: 6, decks: two }));
  trace.event('desktop', 'accepted', capture({ liveSequence: 7, decks: two }));
  trace.event('desktop', 'accepted', capture({ liveSequence: 8, decks: [{ deck: 1, title: 'A', loaded: true, advanced: true }] }));
  list = plain(trace.snapshot());
  assert.deepEqual(list.map((e) => e.count), [5, 2, 1]);

  // A refusal in between ends the merging of every slot.
  trace.event('desktop', 'publish', capture());
  trace.event('ordering', 'sequence-reorder', capture());
  trace.event('desktop', 'publish', capture());
  assert.deepEqual(plain(trace.snapshot()).slice(3).map((e) => [e.reason, e.count]), [['publish', 1], ['sequence-reorder', 1], ['publish', 1]]);
  assert.equal(plain(trace.coverage()).observations, 11);
});

test('at most 256 entries: the first error stays, evictions are counted', () => {
  const { trace, clock } = traceAt();
  trace.event('native-roundtrip', 'start', null, { route: 'now-playing' });
  clock.now += 1;
  trace.event('native-roundtrip', 'timeout', null, { route: 'now-playing' });
  for (let i = 0; i < 300; i += 1) {
    clock.now += 1;
    trace.event('ordering', i % 2 ? 'duplicate-packet' : 'sequence-reorder', capture());
  }
  const list = plain(trace.snapshot());
  assert.equal(list.length, 256);
  assert.equal(list[0].reason, 'timeout', 'the first error survives');
  assert.equal(list[1].reason, 'duplicate-packet');
  const c = plain(trace.coverage());
  assert.deepEqual([c.evictedEntries, c.evictedObservations, c.hasGaps, c.entries], [46, 46, true, 256]);
  assert.equal(c.recentFromAt, list[1].firstAt, 'recent entries start after the last eviction');
  assert.deepEqual([c.observedLastAt - c.observedFirstAt, c.observedSpanMs], [301, 301]);

  // A flood of 100,000 events stays bounded and never throws.
  for (let i = 0; i < 100000; i += 1) trace.event(i % 3 ? 'ordering' : 'desktop', i % 2 ? 'invalid-time' : 'accepted', i % 5 ? capture({ liveSequence: i + 1 }) : 'junk');
  assert.equal(plain(trace.snapshot()).length, 256);
  assert.equal(plain(trace.snapshot())[0].reason, 'timeout');
});

test('timer entries: repeats skipped, a running countdown merges, a reached marker starts anew', () => {
  const { trace } = traceAt();
  const snap = { serviceSessionId: 'service-1799999990000-x', snapshotSequence: 3, clockIdentity: 'plan#in', bridgeCaptureAgeMs: 200, focusStatus: 'confirmed',
    clockTimebase: { deck: 2, role: 'incoming', identity: 'in', reason: 'Owner OK' }, clockPlaybackConfirmed: true, clockState: {} };
  const view = (launch, done = false) => ({ phase: 'mixing', reason: 'valid',
    Launch: { remainingSeconds: launch, done }, Bass: { remainingSeconds: 30.2, done: false }, Finish: { remainingSeconds: null, done: false } });
  trace.record(snap, view(10.4), 5000, 100);
  trace.record(snap, view(10.4), 5100, 150);
  assert.equal(plain(trace.snapshot()).length, 1, 'the same projection within the second is skipped');
  trace.record(snap, view(9.4), 6000, 100);
  trace.record(snap, view(8.4), 7000, 100);
  let list = plain(trace.snapshot());
  assert.equal(list.length, 1);
  assert.equal(list[0].count, 3);
  const e = list[0];
  assert.deepEqual(e.values, [{ remaining: 9, reached: false }, { remaining: 31, reached: false }, { remaining: null, reached: false }]);
  assert.deepEqual([e.kind, e.phase, e.globalState, e.captureAgeMs, e.timebase.role, e.timebase.reason, e.timebase.confirmed], ['timer', 'mixing', 'confirmed', 300, 'incoming', 'other', true]);
  assert.match(e.plan, HEX8);
  trace.record(snap, view(0, true), 8000, 100);
  trace.record({ ...snap, clockState: { suspended: true } }, view(0, true), 8000, Infinity);
  list = plain(trace.snapshot());
  assert.deepEqual(list.map((x) => x.count), [3, 1, 1]);
  assert.deepEqual([list[2].timebase.reason, list[2].captureAgeMs], ['suspended-temporal-owner', null]);
});

test('the companion code writes into the trace once it is on', () => {
  const d = UI.diagnostic;
  assert.equal(typeof d.collectAll, 'function', 'the trace attached itself');
  const filter = UI.ordered();
  filter(null);
  assert.equal(plain(d.snapshot()).length, 0);
  d.enable();
  const now = Date.now();
  filter({ liveSessionId: 'live-' + (now - 1000) + '-a', liveSequence: 1, stamp: now - 10 });
  filter({ liveSessionId: 'live-' + (now - 1000) + '-a', liveSequence: 1, stamp: now - 10 });
  UI.stages({ clockReceivedAt: now - 100, serviceSessionId: 's', clockState: { phase: 'waiting' } }, now - 100, now);
  const entries = plain(d.snapshot());
  assert.deepEqual(entries.map((e) => [e.kind, e.stage ?? null, e.reason]), [['transport', 'ordering', 'duplicate-packet'], ['timer', null, 'disconnected']]);
  assert.match(entries[0].session, HEX8);
  d.enable(false);
  d.reset();
});

// Windows joined by a relay that, like the host, also hands each event back to its sender.
function relay() {
  const listeners = [];
  return (label) => ({
    emit(name, payload) {
      for (const l of [...listeners]) if (l.name === name) l.handler({ payload: plain(payload), windowLabel: label });
      return Promise.resolve();
    },
    listen(name, handler) {
      const l = { name, handler };
      listeners.push(l);
      return Promise.resolve(() => { listeners.splice(listeners.indexOf(l), 1); });
    },
  });
}

async function windows(names, wait = () => Promise.resolve()) {
  const bus = relay();
  const out = { bus };
  for (const [component, label] of names) {
    const trace = D.create();
    const links = D.connect(trace, { component, events: bus(label), own: label, wait: () => wait(out) });
    await links.start();
    out[component] = { trace, links };
  }
  return out;
}

test('across windows: switched together, collected with what is missing, cleared once each', async () => {
  const w = await windows([['cockpit', 'main'], ['service', 'live-service'], ['next', 'live-float']]);
  w.cockpit.links.setAll(true);
  assert.deepEqual([w.cockpit.trace.enabled(), w.service.trace.enabled(), w.next.trace.enabled()], [true, true, true]);
  w.service.trace.event('service', 'received', capture());
  w.bus('live-float').emit('vexmora-live-diagnostic-control', { target: 'service', enabled: false });
  assert.deepEqual([w.service.trace.enabled(), w.next.trace.enabled()], [false, true], 'a targeted control reaches its window only');

  const trace = plain(await w.cockpit.links.collectAll());
  assert.equal(trace.schema, 'STU21.9.4-passive');
  assert.deepEqual(Object.keys(trace.components).sort(), ['cockpit', 'next', 'service']);
  assert.deepEqual(trace.missing, ['coach']);
  assert.equal(trace.components.service.entries.length, 1);
  assert.equal(trace.components.service.coverage.observations, 1);
  assert.deepEqual([trace.components.service.enabled, trace.components.next.enabled], [false, true]);

  w.cockpit.links.resetAll();
  assert.deepEqual([w.cockpit.trace.generation(), w.service.trace.generation(), w.next.trace.generation()], [1, 1, 1], 'the echo to the sender is ignored');
  assert.equal(plain(w.service.trace.snapshot()).length, 0);
});

test('a window opened while the trace runs joins it; a stopped trace invites nobody', async () => {
  const w = await windows([['cockpit', 'main']]);
  const join = async () => {
    const trace = D.create();
    await D.connect(trace, { component: 'coach', events: w.bus('live-coach'), own: 'live-coach' }).start();
    return trace.enabled();
  };
  assert.equal(await join(), false);
  w.cockpit.trace.enable();
  assert.equal(await join(), true);
});

test('bad answers and bad requests are ignored', async () => {
  let requestId = null;
  const w = await windows([['cockpit', 'main']], async (out) => {
    const coach = out.bus('live-coach');
    const entries = (n) => Array.from({ length: n }, () => ({}));
    for (const answer of [
      { requestId: 'other', component: 'service', entries: [] },
      { requestId, component: 'mixer', entries: [] },
      { requestId, component: 'service', entries: entries(257) },
      { requestId, component: 'next', entries: 'none' },
      { requestId, component: 'coach', enabled: false, coverage: { entries: 256 }, entries: entries(256) },
    ]) await coach.emit('vexmora-live-diagnostic-response', answer);
  });
  w.bus('spy').listen('vexmora-live-diagnostic-request', (event) => { requestId = requestId ?? event.payload.requestId; });
  const answered = [];
  w.bus('spy').listen('vexmora-live-diagnostic-response', (event) => answered.push(event.payload));
  const trace = plain(await w.cockpit.links.collectAll());
  assert.deepEqual(trace.missing, ['service', 'next']);
  assert.equal(trace.components.coach.entries.length, 256);
  assert.match(requestId, /^\d+-[0-9a-z]+$/);

  answered.length = 0;
  for (const bad of [{ requestId: 'x'.repeat(129) }, { requestId: 42 }, null, 'text']) await w.bus('live-float').emit('vexmora-live-diagnostic-request', bad);
  assert.deepEqual(answered, []);
  await w.bus('live-float').emit('vexmora-live-diagnostic-request', { requestId: 'x'.repeat(128) });
  assert.deepEqual(answered.map((a) => a.component), ['cockpit']);
});

test('the desk names what a bridge read and a capture became', () => {
  const desk = loadServed(createContext(), 'live-trace-desk.js').VexMoraLiveTraceDesk;
  for (const [error, expected] of [
    ['Bridge Rekordbox : erreur HTTP 503 Service Unavailable', { reason: 'http-error', httpStatus: 503 }],
    ['Bridge Rekordbox indisponible sur 127.0.0.1:47831 : operation timed out', { reason: 'timeout', httpStatus: null }],
    [new Error('connect ETIMEDOUT'), { reason: 'timeout', httpStatus: null }],
    ['Le Bridge n\'a pas renvoyé de JSON valide : ligne 1', { reason: 'read-error', httpStatus: null }],
  ]) assert.deepEqual(plain(desk.failure(error)), expected, String(error));
  const lost = { bridgeLostAt: 5, qualityHold: null };
  for (const [outcome, resuming, S, expected] of [
    ['capture-reorder', false, {}, 'capture-reorder'],
    ['capture-time-invalid', true, lost, 'capture-time-invalid'],
    ['cached-repeat', false, {}, 'cached-capture'],
    ['invalid', false, {}, null],
    ['confirmed', false, {}, 'accepted'],
    ['temporary-miss', false, {}, 'accepted'],
    ['confirmed', true, { bridgeLostAt: 0 }, 'recovered'],
    ['outage-hold', true, lost, 'outage-hold'],
    ['temporary-miss', true, { bridgeLostAt: 5, qualityHold: { cause: 'identity-pending' } }, 'recovery-identity-pending'],
    ['temporary-miss', true, { bridgeLostAt: 5, qualityHold: { cause: 'capture-error' } }, 'recovery-capture-rejected'],
  ]) assert.equal(desk.captureReason(outcome, resuming, S), expected, `${outcome} ${resuming}`);
});
