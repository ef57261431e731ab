// The coach advice pipeline on LIVE snapshots: extrapolation, routes, the end of
// a track, plan locking, the countdown's tempo rule and the mix session.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';
import { T0, deck, snapshot } from '../support/coach-engine-fixtures.mjs';

const ctx = loadServed(createContext(), 'live-coach-common.js', 'vm-live-truth.js', 'live-coach.js', 'live-transition-cycle.js',
  'live-transition-timing.js', 'live-performance-phase.js', 'live-coach-transfer.js', 'live-coach-clock.js', 'live-next-target-sync.js',
  'live-coach-texts.js', 'live-coach-engine.js');

function engine({ modules = {}, analyses = null } = {}) {
  const clock = { t: T0 };
  const emitted = [];
  const e = ctx.VexMoraCoachEngine.create({
    now: () => clock.t,
    emit: (name, payload) => { emitted.push({ name, payload }); },
    schedule: () => 0,
    cancel: () => {},
    analysisFor: (track) => (analyses ? analyses(track) : null),
    hasAudio: true,
    show: (list, alternatives) => ({ texts: list.map(ctx.VexMoraCoachTexts.plain), alternatives: ctx.VexMoraCoachTexts.plain(alternatives) }),
    modules: {
      coach: ctx.VexMoraLiveCoach, timing: ctx.VexMoraTransitionTiming, cycle: ctx.VexMoraTransitionCycle, clock: ctx.VexMoraCoachClock,
      sync: ctx.VexMoraNextTargetSync, transfer: ctx.VexMoraCoachTransfer, phase: ctx.VexMoraPerformancePhase, truth: ctx.VexMoraLiveTruth,
      texts: ctx.VexMoraCoachTexts, ...modules,
    },
  });
  // Accepts and renders a packet at the current time; returns its advice.
  const feed = (p) => {
    e.state.last = p;
    e.state.lastPayloadAt = clock.t;
    const before = e.state.snapshotSequence;
    const advice = e.render(p, false);
    assert.equal(e.state.snapshotSequence, before + 1);
    return advice;
  };
  return { e, clock, emitted, feed };
}

const snapshots = (emitted) => emitted.filter((x) => x.name === 'vexmora-live-coach-snapshot').map((x) => x.payload);
const noNaN = (value) => JSON.stringify(value, (k, v) => { if (typeof v === 'number' && !Number.isFinite(v)) throw new Error(`${k} is ${v}`); return v; });

test('an advancing deck is moved forward by its sample age up to 7.5 s; 9.5 s old gives the waiting advice', () => {
  for (const [ageMs, expected, status] of [[2000, 122, 'ready'], [9000, 127.5, 'ready'], [9500, 120, 'waiting']]) {
    const { feed, emitted } = engine();
    const advice = feed(snapshot(T0, { ageMs }));
    const shown = snapshots(emitted)[0];
    assert.equal(advice.status, status, `age ${ageMs}`);
    assert.equal(shown.decks[0].elapsedSeconds, expected, `age ${ageMs}`);
    assert.equal(shown.bridgeCaptureAgeMs, ageMs);
    if (status === 'waiting') assert.equal(shown.quality, 'CAPTURE ANCIENNE');
  }
});

test('a NEXT track not on a deck routes to QUARNEL NEXT, asks to load it and runs no countdown', () => {
  const { feed, emitted } = engine();
  const next = [{ id: 'n1', title: 'Next One', artist: 'Other', bpm: 126, key: '9A' }];
  const advice = feed(snapshot(T0, { next, decks: [deck(1, { advanced: true, playing: true, elapsedSeconds: 120, remainingSeconds: 180 })] }));
  const s = snapshots(emitted)[0];
  assert.equal(advice.route, 'D1 → QUARNEL NEXT');
  assert.equal(s.route, 'D1 → QUARNEL NEXT');
  assert.equal(s.countLabel, 'CHARGE LE MORCEAU SUR UN DECK');
  assert.equal(s.count, '—');
  assert.equal(s.quality, 'NEXT À CHARGER');
  assert.equal(s.inSong, 'Other — Next One');
  assert.equal(Object.keys(s.previewModes).length, 0);
  assert.equal(s.clockState.phase, 'waiting');
  assert.equal(s.incomingTransfer.id, 'n1');
});

test('1.4 s from the end with a plan turns the advice finished and the cycle blocks the track', () => {
  const { feed, clock } = engine();
  const near = (at, elapsed, sequence) => snapshot(at, { sequence, decks: [deck(1, { advanced: true, playing: true, elapsedSeconds: elapsed, remainingSeconds: 300 - elapsed }), deck(2)] });
  assert.equal(feed(near(T0, 120, 1)).status, 'ready');
  clock.t += 1000;
  const end = feed(snapshot(clock.t, { sequence: 2, ageMs: 0, decks: [deck(1, { advanced: true, playing: true, elapsedSeconds: 298.6, remainingSeconds: 1.4 }), deck(2)] }));
  assert.equal(end.status, 'finished');
  assert.equal(end.route, 'EN ATTENTE · NOUVEAU MORCEAU');
  clock.t += 1000;
  // Moved back into the track: still blocked until another track advances.
  assert.equal(feed(snapshot(clock.t, { sequence: 3, ageMs: 0, decks: [deck(1, { advanced: true, playing: true, elapsedSeconds: 250, remainingSeconds: 50 }), deck(2)] })).status, 'finished');
  clock.t += 1000;
  const other = feed(snapshot(clock.t, { sequence: 4, ageMs: 0, focusDeck: 2, current: { deck: 2, title: 'Track 2', artist: 'Artist 2', confirmed: true },
    decks: [deck(1, { elapsedSeconds: 250, remainingSeconds: 50 }), deck(2, { advanced: true, playing: true, elapsedSeconds: 10, remainingSeconds: 290 })] }));
  assert.notEqual(other.status, 'finished');
});

test('a mode change drops the locked plan and the next render plans for the new mode', () => {
  const { e, feed, clock } = engine();
  feed(snapshot(T0));
  const locked = e.caches.locked;
  assert.ok(locked && Number.isFinite(locked.plan.launchAtSeconds));
  assert.ok(e.caches.locked.key.includes('|auto|'));
  e.state.transitionMode = 'outro';
  e.dropPlans();
  assert.equal(e.caches.locked, null);
  clock.t += 500;
  feed(snapshot(clock.t, { sequence: 2 }));
  assert.ok(e.caches.locked.key.includes('|outro|'));
});

test('a seek past the locked plan plans again, so the published timers run instead of all reading reached', () => {
  const { e, feed, clock, emitted } = engine();
  const at = (elapsed, sequence) => snapshot(clock.t, { sequence, ageMs: 0, decks: [deck(1, { advanced: true, playing: true, elapsedSeconds: elapsed, remainingSeconds: 300 - elapsed }), deck(2)] });
  feed(at(30, 1));
  const first = e.caches.locked.plan;
  assert.ok(first.finishAtSeconds < 150, `the first plan ends before the seek (${first.finishAtSeconds})`);
  for (const [sequence, elapsed] of [[2, 150], [3, 150.5], [4, 151]]) {
    clock.t += 500;
    feed(at(elapsed, sequence));
  }
  assert.ok(e.caches.locked.plan.launchAtSeconds > 151);
  const cs = snapshots(emitted).at(-1).clockState;
  assert.equal(cs.phase, 'armed');
  for (const field of ['launchSeconds', 'bassSeconds', 'finishSeconds']) assert.ok(cs[field] > 0, `${field} ${cs[field]}`);
});

test('a deck 2.7 % off its analysed tempo suppresses an audio plan countdown but not a metadata one', () => {
  const analyses = (track) => ({ fileConfirmed: true, trackIdentity: ctx.VexMoraCoachEngine.audioIdentity(track), bpm: 128 });
  const audioPlan = { status: 'ready', gridReady: true, launchAtSeconds: 150, bassSwapAtSeconds: 165, finishAtSeconds: 180, warnings: [] };
  const timing = { ...ctx.VexMoraTransitionTiming, timingPlan: () => ({ ...audioPlan }) };
  const fast = () => snapshot(T0, { decks: [deck(1, { advanced: true, playing: true, bpm: 131.5, elapsedSeconds: 120, remainingSeconds: 180 }), deck(2)] });
  const withAudio = engine({ analyses, modules: { timing } });
  withAudio.feed(fast());
  assert.equal(snapshots(withAudio.emitted)[0].count, '—');
  const steady = engine({ analyses, modules: { timing } });
  steady.feed(snapshot(T0));
  assert.equal(snapshots(steady.emitted)[0].count, '0:30');
  const metadataOnly = engine();
  metadataOnly.feed(fast());
  const s = snapshots(metadataOnly.emitted)[0];
  assert.equal(s.quality, 'PLAN BPM · ESTIMÉ');
  assert.match(s.count, /^\d+:\d\d$/);
});

test('the same packet rendered twice updates the mix session once', () => {
  let updates = 0;
  const cycle = {
    ...ctx.VexMoraTransitionCycle,
    createMixSession() {
      const real = ctx.VexMoraTransitionCycle.createMixSession();
      return { ...real, update: (...args) => { updates += 1; return real.update(...args); } };
    },
  };
  const { e, feed } = engine({ modules: { cycle } });
  const p = snapshot(T0);
  feed(p);
  e.render(p, true);
  assert.equal(updates, 1);
  feed(snapshot(T0, { sequence: 2 }));
  assert.equal(updates, 2);
});

test('snapshots without decks, decks without times or junk fields carry no NaN', () => {
  const { feed, clock, emitted } = engine();
  const odd = [
    snapshot(T0, { decks: [] }),
    snapshot(T0, { decks: [{ deck: 1, loaded: true, advanced: true, title: 'X' }, { deck: 'two', loaded: true }] }),
    snapshot(T0, { scannedAt: 'not a date', performance: { ageMs: 'x' }, stamp: NaN, decks: [deck(1, { advanced: true, elapsedSeconds: NaN, bpm: 'fast' })] }),
    { connected: true, decks: null, next: 'x', suggestions: [null, 3] },
  ];
  for (const p of odd) {
    clock.t += 1000;
    feed(p);
  }
  assert.equal(snapshots(emitted).length, odd.length);
  for (const s of snapshots(emitted)) noNaN(s);
});

test('an armed clock on a deck that plays on is confirmed by the playback proof, whatever the spaces in its names', () => {
  for (const [title, artist] of [['Track 1', 'Artist 1'], ['Nuit  Blanche', 'Élise & Co'], ['Solo', 'X']]) {
    const { feed, clock, emitted } = engine();
    for (let i = 0; i < 4; i += 1) {
      clock.t = T0 + i * 480;
      const playing = deck(1, { title, artist, advanced: true, playing: true, elapsedDelta: 0.48, elapsedSeconds: 120 + i * 0.48, remainingSeconds: 180 - i * 0.48 });
      feed(snapshot(clock.t, { sequence: i + 1, current: { deck: 1, title, artist, confirmed: true }, decks: [playing, deck(2)] }));
    }
    const last = snapshots(emitted).at(-1);
    assert.equal(last.clockState.phase, 'armed', title);
    assert.deepEqual([last.outgoingPlaying, last.clockPlaybackConfirmed, last.linearProof.decks[0].timebaseOwner], [true, true, true], title);
  }
});
