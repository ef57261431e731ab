// The Dazivaver UZEZ window without a page: its texts and their French fallback,
// Camelot keys and short reasons, deck time left and progress, history rows,
// the wheel's reference deck and the target request with its answers.
import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import path from 'node:path';
import { buildCatalogue } from '../../tools/web/catalogue.mjs';
import { createContext, loadServed, WEB } from '../support/web-vm.mjs';

function load({ catalogue = true } = {}) {
  const ctx = loadServed(createContext(), 'vexmora-i18n.js');
  if (catalogue) vm.runInContext(new Map(buildCatalogue(path.join(WEB, 'locales'))).get('vexmora-i18n-catalog.js'), ctx);
  for (const name of ['live-companion-shared.js', 'vm-companion-next.js', 'live-float.js']) loadServed(ctx, name);
  return { ctx, NEXT: ctx.VexMoraCompanionNext, Float: ctx.VexMoraLiveFloat };
}

const { ctx, NEXT, Float } = load();

test('texts: the catalogue in the current language, the French table when the key is missing or given back, placeholders kept without a value', () => {
  ctx.VexMoraI18n.setLocale('en', false);
  assert.equal(NEXT.t('look.companion.kicker'), 'Up next');
  assert.equal(NEXT.playedText(3), '3 tracks played');
  ctx.VexMoraI18n.setLocale('fr', false);
  const bare = load({ catalogue: false }).NEXT;
  assert.equal(bare.t('look.companion.played', { count: 4 }), '4 titres joués');
  assert.equal(bare.t('look.companion.bpmGap'), '{gap} BPM');
  const echo = load({ catalogue: false });
  echo.ctx.VexMoraI18n.resolve = (key) => key;
  assert.equal(echo.NEXT.t('look.companion.window'), 'Fenêtre');
  assert.deepEqual([0, 1, 2].map((n) => NEXT.playedText(n)), ['Aucun titre joué', '1 titre joué', '2 titres joués']);
});

test('Camelot keys and the short reason against the playing deck', () => {
  assert.deepEqual(JSON.parse(JSON.stringify([NEXT.camelot('4a'), NEXT.camelot(' 04A '), NEXT.camelot('13A'), NEXT.camelot('0A'), NEXT.camelot('')])),
    [{ n: 4, letter: 'A' }, { n: 4, letter: 'A' }, null, null, null]);
  const ref = { key: '8A', bpm: 124 };
  const cases = [
    [{ key: '9A', bpm: 127.4 }, 'Clé voisine · +3 BPM'],
    [{ key: '8a', bpm: 123.6 }, 'Même clé · même BPM'],
    [{ key: '8B', bpm: 120 }, 'Relative · −4 BPM'],
    [{ key: '12A', bpm: 124 }, 'Énergie · même BPM'],
    [{ key: '1A', bpm: 0 }, 'Énergie'],
    [{ key: '13A', bpm: 125 }, '+1 BPM'],
  ];
  for (const [track, want] of cases) assert.equal(NEXT.reason(ref, track), want, JSON.stringify(track));
  assert.equal(NEXT.keyRelation('12B', '1B'), 'Clé voisine', 'the wheel wraps round');
  assert.equal(NEXT.reason(null, { key: '8A' }), '');
});

test('time left, progress and the score band of a deck', () => {
  const cases = [
    [{ elapsedSeconds: 60, remainingSeconds: 185.7 }, '−3:05', 60 / 245.7],
    [{ elapsedSeconds: 100, duration: 400 }, '−5:00', 0.25],
    [{ elapsedSeconds: 30 }, '—', null],
    [null, '—', null],
  ];
  for (const [deck, left, progress] of cases) {
    assert.equal(NEXT.remaining(deck), left);
    assert.equal(NEXT.progress(deck), progress);
  }
  assert.deepEqual([80, 79.9, 60, 10, null].map(NEXT.scoreBand), ['good', 'mid', 'mid', 'low', 'low']);
});

test('history rows: titled entries only, at most 50, hours and minutes on two digits', () => {
  const at = new Date(2026, 0, 1, 9, 5).getTime();
  const history = [{ title: 'A', artist: 'X', deck: 1, at }, { title: ' ', artist: 'skip' }, { title: 'B', deck: null, at: 'nonsense' },
    ...Array.from({ length: 60 }, (_, i) => ({ title: 'T' + i, deck: 2 }))];
  const rows = NEXT.historyRows(history);
  assert.equal(rows.length, 50);
  assert.deepEqual(JSON.parse(JSON.stringify(rows.slice(0, 2))), [
    { time: '09:05', deck: 'D1', title: 'A', artist: 'X', text: 'A · X' },
    { time: '—', deck: 'D—', title: 'B', artist: '', text: 'B' },
  ]);
});

test('the wheel: the only deck on air leads, else deck 1 holding a track, else deck 2', () => {
  const d = (n, extra) => ({ deck: n, loaded: true, title: 'T' + n, ...extra });
  const cases = [
    [[d(1), d(2, { playing: true })], [2, 1]],
    [[d(1, { advanced: true }), d(2, { playing: true })], [1, 2]],
    [[d(1), d(2)], [1, 2]],
    [[d(1, { loaded: false }), d(2)], [2, null]],
    [[d(1, { title: '' }), d(2, { loaded: false })], [null, null]],
  ];
  for (const [decks, want] of cases) {
    const { reference, incoming } = Float.wheelDecks({ decks });
    assert.deepEqual([reference ? reference.deck : null, incoming ? incoming.deck : null], want, JSON.stringify(decks));
  }
});

function model({ emit = () => Promise.resolve() } = {}) {
  // The order filters compare stamps with the real clock: start a minute ago.
  let clock = Date.now() - 60000;
  const outcomes = [];
  const sent = [];
  const m = Float.create({ now: () => clock, random: () => 0.5, emit: (name, payload) => { sent.push([name, payload]); return emit(name, payload); }, showOutcome: (s) => outcomes.push(s) });
  const live = (n, extra = {}) => ({ liveSessionId: `live-${clock - 60000}-m`, liveSequence: n, stamp: clock, connected: true, bridgeReachable: true, focusStatus: 'confirmed', ...extra });
  const coach = (n, session = `service-${clock - 5000}-e`, extra = {}) => ({ serviceSessionId: session, snapshotSequence: n, clockReceivedAt: clock, ...extra });
  return { m, outcomes, sent, live, coach, at: () => clock, advance: (ms) => { clock += ms; } };
}

test('target request: nothing sent without an engine session, ids 1, 2, 3…, matching answers only, expiry after 4000 ms', async () => {
  const h = model();
  assert.equal(h.m.prepareTarget('t1'), null);
  assert.deepEqual([h.outcomes, h.sent, h.m.state.selected], [['disconnected'], [], 't1']);
  assert.match(h.m.state.clientId, /^next-\d+-[a-z0-9]+$/);

  assert.equal(h.m.acceptCoach(h.coach(1)), true);
  const r1 = h.m.prepareTarget('t1');
  const r2 = h.m.prepareTarget('t2');
  assert.deepEqual([r1.requestId, r2.requestId, r2.expiresAt - r2.sentAt], [1, 2, 4000]);
  assert.equal(h.m.targetAck({ ...r1, status: 'accepted' }), false, 'only the latest request is followed');
  for (const wrong of [{ clientId: 'next-0-x' }, { value: 't3' }, { type: 'mode' }, { serviceSessionId: 'service-1-x' }]) {
    assert.equal(h.m.targetAck({ ...r2, ...wrong, status: 'accepted' }), false, JSON.stringify(wrong));
  }
  assert.equal(h.m.targetAck({ ...r2, status: 'waiting' }), true);
  assert.equal(h.m.state.pending, r2, 'a waiting answer changes nothing');
  h.advance(4001);
  h.m.targetAck({ ...r2, status: 'accepted' });
  assert.deepEqual([h.m.state.pending, h.outcomes.at(-1)], [null, 'expired']);

  const r3 = h.m.prepareTarget('t3');
  assert.equal(r3.requestId, 3);
  h.m.targetAck({ ...r3, status: 'refused' });
  assert.deepEqual([h.m.state.pending, h.outcomes.at(-1)], [null, 'refused']);
});

test('pending request dropped by a new engine session, a failed emit, an old or broken feed', async () => {
  const failing = model({ emit: () => Promise.reject(new Error('no route')) });
  failing.m.acceptCoach(failing.coach(1));
  failing.m.prepareTarget('t1');
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual([failing.m.state.pending, failing.outcomes], [null, ['waiting', 'disconnected']]);

  const h = model();
  const [older, newer] = [`service-${h.at() - 9000}-a`, `service-${h.at() - 4000}-b`];
  h.m.acceptCoach(h.coach(1, older));
  h.m.prepareTarget('t1');
  assert.equal(h.m.acceptCoach(h.coach(1, older)), false, 'a repeated coach snapshot is refused');
  h.m.acceptCoach(h.coach(1, newer));
  assert.deepEqual([h.m.state.pending, h.outcomes.at(-1), h.m.state.service], [null, 'disconnected', newer]);

  h.m.acceptLive(h.live(1));
  h.m.prepareTarget('t2');
  assert.equal(h.m.health().usable, true);
  h.advance(6600);
  assert.deepEqual([h.m.health().status, h.m.state.pending, h.outcomes.at(-1)], ['stale', null, 'expired']);
  h.m.acceptLive(h.live(2, { connected: false }));
  h.m.prepareTarget('t3');
  assert.deepEqual([h.m.health().status, h.m.state.pending, h.outcomes.at(-1)], ['disconnected', null, 'disconnected']);
});

test('the age counts from the capture when it is older than the arrival', () => {
  const h = model();
  h.m.acceptLive(h.live(1, { scannedAt: new Date(h.at() - 7000).toISOString() }));
  assert.equal(h.m.health().status, 'stale');
});

test('config commands carry sentAt and a rising seq', async () => {
  const h = model();
  await h.m.config('direction', 'rise');
  await h.m.config('styleTarget', '');
  assert.deepEqual(h.sent.map(([name, p]) => [name, p.action, p.key, p.value, p.seq, typeof p.sentAt]),
    [['vexmora-live-command', 'config', 'direction', 'rise', 1, 'number'], ['vexmora-live-command', 'config', 'styleTarget', '', 2, 'number']]);
});

test('facts of a track: each left out without a value, source names without repeats', () => {
  const t = (name) => ({ energy: 'Énergie', score: 'Score', genre: 'Genre', source: 'Source', local: 'Local', streaming: 'Streaming' })[name];
  const cases = [
    [{ bpm: 124.04, key: '8A', energy: 61.6, score: 88.2, genre: 'House', sourceKind: 'local', source: 'Local' },
      'BPM 124 · Camelot 8A · Énergie 62 · Score 88/100 · Genre House · Source Local'],
    [{ bpm: 0, key: '', sourceKind: 'streaming', provider: 'tidal', source: 'tidal' }, 'Source Streaming · tidal'],
    [{ bpm: '126.5', energy: null, score: undefined }, 'BPM 126.5'],
  ];
  for (const [track, want] of cases) assert.equal(Float.facts(track, t), want, JSON.stringify(track));
});

test('the trace follows changes of the feed state: a transition, a recovery, a new hold or trace generation', () => {
  const steps = [
    ['playing', {}, 0, 'playing'],
    ['playing', {}, 0, null],
    ['playing', { focusStatus: 'transition' }, 0, 'transition'],
    ['stale', { focusStatus: 'transition', recovering: true, recoveryCause: 'outage-hold' }, 0, 'stale'],
    ['stale', { recoveryCause: 'outage-hold' }, 0, null],
    ['loaded', {}, 0, 'recovered'],
    ['loaded', { qualityHold: { cause: 'capture-uncertain', decks: [1] } }, 0, 'loaded'],
    ['loaded', { qualityHold: { cause: 'capture-uncertain', decks: [1, 2] } }, 0, 'loaded'],
    ['loaded', { qualityHold: { cause: 'capture-uncertain', decks: [1, 2] } }, 1, 'loaded'],
    ['disconnected', null, 1, 'disconnected'],
    ['waiting', null, 1, 'recovered'],
  ];
  let previous = null;
  for (const [status, p, generation, want] of steps) {
    const change = Float.traceChange(previous, status, p, generation);
    assert.equal(change ? change.reason : null, want, JSON.stringify([status, p, generation]));
    if (change) previous = change;
  }
});
