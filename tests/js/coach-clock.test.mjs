import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-coach-common.js', 'live-coach-clock.js');
const Clock = ctx.VexMoraCoachClock;

const PLAN = { launchAtSeconds: 200, bassSwapAtSeconds: 216, finishAtSeconds: 232 };
const out = (elapsed, extra = {}) => ({ deck: 1, loaded: true, advanced: true, title: 'Out', artist: 'A', elapsedSeconds: elapsed, motion: null, ...extra });
const inc = (elapsed, extra = {}) => ({ deck: 2, loaded: true, advanced: false, title: 'In', artist: 'B', elapsedSeconds: elapsed, motion: null, ...extra });

// A clock armed on PLAN; `at(ms, decks, extra)` updates it with a capture taken at ms, read 100 ms later.
function armed(plan = PLAN, request = {}) {
  const clock = Clock.create();
  assert.equal(clock.arm({ plan, outgoing: out(190), incoming: inc(0), mode: 'auto', phraseBars: 16, ...request }), true);
  const at = (ms, decks, extra = {}) => clock.update({ connected: true, now: ms + 100, receivedAt: ms, decks, ...extra });
  return { clock, at };
}

// Outgoing at 199.9 then both advancing past the launch: the handover at 10 s.
function mixed() {
  const c = armed();
  c.at(8000, [out(198), inc(0)]);
  c.at(9900, [out(199.9), inc(0)]);
  const handover = c.at(10000, [out(200), inc(0.5, { advanced: true })], { mixing: true });
  return { ...c, handover };
}

test('arming: refusals, the plan key and re-arming', () => {
  const clock = Clock.create();
  const refused = [
    { plan: { ...PLAN, bassSwapAtSeconds: 250 }, outgoing: out(1), incoming: inc(0) },
    { plan: { ...PLAN, launchAtSeconds: NaN }, outgoing: out(1), incoming: inc(0) },
    { plan: PLAN, outgoing: out(1, { advanced: false }), incoming: inc(0) },
    { plan: PLAN, outgoing: out(1), incoming: inc(0, { deck: 1 }) },
    { plan: PLAN, outgoing: out(1), incoming: inc(0, { loaded: false }) },
    { plan: PLAN, outgoing: out(1, { title: '' }), incoming: inc(0) },
    null,
  ];
  for (const request of refused) assert.equal(clock.arm(request), false, JSON.stringify(request));
  assert.deepEqual(JSON.parse(JSON.stringify(clock.update({ connected: true, now: 1, receivedAt: 1, decks: [] }))).phase, 'waiting');

  // The reader holds 195 against a capture going back to 194.5; the same key keeps it, a new phrase length does not.
  const { clock: c, at } = armed();
  at(0, [out(195), inc(0)]);
  assert.equal(at(500, [out(194.5, { advanced: false }), inc(0)]).launchSeconds, 4.9);
  assert.equal(c.arm({ plan: PLAN, outgoing: out(194.5), incoming: inc(0), mode: 'auto', phraseBars: 16 }), true);
  assert.equal(at(1000, [out(194.5, { advanced: false }), inc(0)]).launchSeconds, 4.9);
  assert.equal(c.arm({ plan: PLAN, outgoing: out(194.5), incoming: inc(0), mode: 'auto', phraseBars: 8 }), true);
  assert.equal(at(1500, [out(194.5, { advanced: false }), inc(0)]).launchSeconds, 5.5);
  assert.deepEqual(JSON.parse(JSON.stringify(c.current().timebaseOwner)), { deck: 1, identity: '1|a|out', role: 'outgoing', reason: 'outgoing-before-launch' });

  // While mixing a new phrase length changes nothing.
  const m = mixed();
  assert.equal(m.clock.arm({ plan: PLAN, outgoing: out(201), incoming: inc(1, { advanced: true }), mode: 'auto', phraseBars: 8 }), false);
  assert.equal(m.clock.current().phase, 'mixing');
});

test('handover only after the launch, then the counts follow the incoming deck', () => {
  const { clock, at } = armed();
  at(0, [out(190), inc(0)]);
  const early = at(5000, [out(195), inc(1, { advanced: true })], { mixing: true });
  assert.deepEqual([early.phase, clock.canTransfer({ decks: [out(195), inc(1, { advanced: true })] })], ['armed', false]);
  assert.equal(early.reason, 'Decks chargés · lancement estimé.');

  const m = mixed();
  assert.deepEqual([m.handover.phase, m.handover.launchDone, m.handover.realLaunchAt, m.handover.bassSeconds], ['mixing', true, 200.1, 15.9]);
  assert.equal(m.clock.current().timebaseOwner.role, 'incoming');
  // The outgoing deck stops, then is unloaded: the counts run on the incoming position.
  const later = m.at(16000, [out(206, { advanced: false }), inc(6.5, { advanced: true })], { mixing: true });
  assert.deepEqual([later.bassSeconds, later.finishSeconds, later.active], [9.9, 25.9, true]);
  assert.equal(m.at(21000, [{ deck: 1, loaded: false }, inc(11.5, { advanced: true })]).bassSeconds, 4.9);
  const alone = m.at(27000, [inc(17.5, { advanced: true })]);
  assert.deepEqual([alone.bassSeconds, alone.bassDone, alone.reason], [0, true, 'Deux lectures confirmées · continuité sur le timecode entrant.']);
});

test('a 20 s jump: confirmed while armed, a discontinuity while mixing', () => {
  const { at } = armed({ launchAtSeconds: 300, bassSwapAtSeconds: 316, finishAtSeconds: 332 });
  at(0, [out(100), inc(0)]);
  assert.equal(at(500, [out(120.5), inc(0)]).launchSeconds, 199.4, 'one capture is not believed');
  assert.equal(at(1000, [out(121), inc(0)]).launchSeconds, 178.9, 'the next capture confirms it');

  const m = mixed();
  const jumped = m.at(11000, [out(201), inc(21.5, { advanced: true })], { mixing: true });
  assert.deepEqual([jumped.suspended, jumped.suspensionCode, jumped.phase, jumped.reason],
    [true, 'timebase-discontinuity', 'mixing', 'Position entrante discontinue : compteurs suspendus, plan conservé.']);
  assert.equal(jumped.plan.finishAtSeconds, 232);
  // A second capture agreeing with the jump is not absorbed either.
  assert.equal(m.at(12000, [inc(22.5, { advanced: true })], { mixing: true }).suspensionCode, 'timebase-discontinuity');
});

test('capture gaps while mixing: coasting, then provisional, then suspended', () => {
  const m = mixed();
  const gap = (ms) => m.clock.update({ connected: true, now: 10000 + ms, receivedAt: 10000 + ms - 50, decks: [out(200)] });
  const coasting = gap(3000);
  assert.deepEqual([coasting.active, coasting.bassSeconds, coasting.reason], [true, 13, 'Capture momentanément absente · horloge locale sur entrant précédemment confirmé.']);
  assert.equal(gap(7000).bassSeconds, 9);
  const unsure = gap(8000);
  assert.deepEqual([unsure.provisional, unsure.bassSeconds, unsure.reason], [true, 9, 'Lecture momentanément incertaine · dernier plan conservé']);
  const lost = gap(10500);
  assert.deepEqual([lost.suspended, lost.active, lost.reason], [true, false, 'Deck entrant ou sortant non confirmé.']);

  // An explicit pause stops the coasting at once.
  const p = mixed();
  const paused = p.clock.update({ connected: true, now: 12000, receivedAt: 11950, decks: [], explicitPause: true });
  assert.equal(paused.provisional, true);
  // A stale bridge: local coasting, then frozen up to 11 s, then suspended.
  const s = mixed();
  const old = (now, connected = true) => s.clock.update({ connected, now, receivedAt: 10000, decks: [out(200), inc(0.5, { advanced: true })] });
  const lostBridge = old(13000, false);
  assert.deepEqual([lostBridge.active, lostBridge.bassSeconds, lostBridge.reason], [true, 13, 'Pont momentanément indisponible · poursuite locale limitée à 7,5 s.']);
  const frozen = old(20500);
  assert.deepEqual([frozen.active, frozen.bassSeconds, frozen.reason], [false, 13, 'Capture ancienne : compteurs gelés']);
  assert.equal(old(610000).reason, 'Bridge indisponible : compteurs suspendus.');
});

// Incoming captures every second from 11 s up to `toMs`, playing on.
function playTo(m, toMs) {
  for (let ms = 11000; ms < toMs; ms += 1000) m.at(ms, [inc(0.5 + (ms - 10000) / 1000, { advanced: true })]);
}

test('the release rule after the finish', () => {
  const m = mixed();
  playTo(m, 42000);
  const done = m.at(42000, [inc(32.5, { advanced: true })], { mixing: true });
  assert.deepEqual([done.finishDone, done.reason], [true, 'Fin théorique atteinte : vérifie les faders, puis charge NEXT.']);
  assert.equal(m.at(42000, [inc(32.5, { advanced: true })], { singleIncomingConfirmed: true }).phase, 'mixing', 'the same capture never releases');
  assert.equal(m.at(43000, [inc(33.5, { advanced: true })]).phase, 'mixing', 'a newer capture within 4 s without confirmation');
  const released = m.at(44000, [inc(34.5, { advanced: true })], { singleIncomingConfirmed: true });
  assert.deepEqual([released.phase, released.reason], ['finished', 'Trois étapes terminées ; morceau sortant écarté.']);
  assert.equal(m.at(45000, [inc(35.5, { advanced: true })]).phase, 'waiting');

  const t = mixed();
  playTo(t, 42000);
  t.at(42000, [inc(32.5, { advanced: true })]);
  assert.equal(t.at(46100, [inc(36.6, { advanced: true })]).phase, 'finished', '4 s after the finish');
});

test('replaced or retired tracks, position holds and bad frames', () => {
  const cases = [
    [[out(191), inc(0, { title: 'Other' })], {}, 'Morceau de la transition remplacé.'],
    [[out(191, { title: 'Other' }), inc(0)], {}, 'Morceau de la transition remplacé.'],
    [[{ deck: 1, loaded: false }, inc(0)], {}, 'Morceau de la transition remplacé.'],
    [[out(191), inc(0)], { retired: true }, 'Ancien sortant retiré avant le lancement.'],
  ];
  for (const [decks, extra, reason] of cases) {
    const { at } = armed();
    at(0, [out(190), inc(0)]);
    const result = at(1000, decks, extra);
    assert.deepEqual([result.phase, result.reason], ['finished', reason]);
  }
  // After the handover only the incoming deck can replace the transition.
  const m = mixed();
  assert.equal(m.at(11000, [out(10, { title: 'New' }), inc(1.5, { advanced: true })]).phase, 'mixing');

  // A loop on the outgoing deck holds the counts; a plausible recovered position releases them.
  const { at } = armed();
  at(0, [out(190)].concat(inc(0)));
  const held = at(1000, [out(185, { motion: { suspended: true, kind: 'loop', discontinuityAt: 900 } }), inc(0)]);
  assert.deepEqual([held.suspended, held.suspensionCode, held.active], [true, 'loop', false]);
  assert.equal(at(2000, [out(186, { motion: { suspended: true, kind: 'loop' } }), inc(0)]).suspended, true);
  const back = at(3000, [out(192, { motion: { suspended: false, recovered: true } }), inc(0)]);
  assert.deepEqual([back.suspended, back.launchSeconds], [false, 7.9]);

  // A return the deck model saw before arming is the outgoing origin, not a hold; a later one holds.
  const o = armed();
  const origin = { suspended: true, kind: 'jump', segmentAdvances: 3, discontinuityAt: -500, observedAt: -100 };
  assert.equal(o.at(0, [out(190, { motion: origin }), inc(0)]).suspended, false);
  assert.equal(o.at(1000, [out(191, { motion: { ...origin, discontinuityAt: 900, observedAt: 1000 } }), inc(0)]).suspensionCode, 'jump');

  // Time going backwards, identical stamps and junk never give NaN.
  const b = armed();
  b.at(5000, [out(195), inc(0)]);
  for (const frame of [{ connected: true, now: 100, receivedAt: 4000, decks: [out(195), inc(0)] }, { connected: true, now: 5100, receivedAt: 5000, decks: [out(195), inc(0)] },
    { now: NaN, receivedAt: 'x', decks: 'no' }, undefined]) {
    const result = b.clock.update(frame);
    for (const count of [result.launchSeconds, result.bassSeconds, result.finishSeconds]) assert.ok(count === null || count >= 0, JSON.stringify(frame));
    assert.ok(!JSON.stringify(result).includes('NaN'));
  }
});
