import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import path from 'node:path';
import { buildCatalogue } from '../../tools/web/catalogue.mjs';
import { createContext, loadServed, WEB } from '../support/web-vm.mjs';

function companion() {
  const ctx = loadServed(createContext(), 'vexmora-i18n.js');
  const script = new Map(buildCatalogue(path.join(WEB, 'locales'))).get('vexmora-i18n-catalog.js');
  vm.runInContext(script, ctx);
  loadServed(ctx, 'live-companion-shared.js');
  return { ctx, UI: ctx.VexMoraCompanionUI };
}

const { ctx, UI } = companion();
const now = Date.now();
const packet = (id, n, stamp) => ({ liveSessionId: id, liveSequence: n, stamp });

test('the order filter', () => {
  const f = UI.ordered();
  const a = 'live-' + (now - 60000) + '-a1';
  assert.equal(f(packet(a, 1, now - 10)), true);
  for (const stamp of [0, now + 60000]) {
    assert.equal(f(packet(a, 2, stamp)), false, 'invalid-time');
    assert.deepEqual(JSON.parse(JSON.stringify(f.state())), { session: a, sequence: 1, stamp: now - 10, highest: now - 60000, retired: 0 }, 'filter unchanged');
  }
  assert.equal(f(packet(a, 1, now - 10)), false, 'a repeated packet is refused');
  assert.equal(f(packet(a, 1, now - 10), true), true, 'unless duplicates are allowed, with the same stamp');
  assert.equal(f(packet(a, 1, now - 9), true), false);
  assert.equal(f(packet(a, 0, now - 5)), false, 'invalid revision');
  assert.equal(f(packet(a, 3, now - 20)), false, 'an earlier stamp in the same session');
  assert.equal(f(packet(a, 3, now - 5)), true);
  const earlier = 'live-' + (now - 120000) + '-zz';
  assert.equal(f(packet(earlier, 50, now - 1)), false, 'an earlier epoch is retired even with a newer stamp');
  assert.equal(f(packet('opaque', 1, now - 1)), false, 'an undated id after a dated one');
  assert.equal(f({ stamp: now - 1 }), false, 'revision downgrade');
  assert.equal(f(null), false);
  assert.equal(f(packet(a, 4, now - 4)), true, 'nothing above changed the filter');

  // Undated producers fill the retired set; then only a later epoch gets in, and empties it.
  const g = UI.ordered();
  for (let i = 0; i <= 128; i += 1) assert.equal(g(packet('opaque-' + i, 1, now - 1000 + i)), true, 'session ' + i);
  assert.equal(g.state().retired, 128);
  assert.equal(g(packet('opaque-new', 1, now - 100)), false, 'session-capacity');
  assert.equal(g(packet('opaque-0', 2, now - 100)), false, 'a retired session');
  const restart = 'service-' + (now - 500) + '-r';
  assert.equal(g(packet(restart, 1, now - 50)), true, 'a later epoch with the retired set full');
  assert.deepEqual([g.state().retired, g.state().session], [1, restart]);

  const u = UI.ordered();
  assert.equal(u({ stamp: now - 50 }), true);
  assert.equal(u({ stamp: now - 60 }), false, 'time-reorder');
  assert.equal(u({ stamp: now - 40 }), true);
  assert.equal(u(packet('live-x', 1, now - 30)), true);
  assert.equal(u(packet('live-y', 1, now - 35)), false, 'session-reorder');
  assert.equal(UI.epochOf('LIVE-1700000000000-Ab9'), 1700000000000);
  assert.equal(UI.epochOf('live-0700000000000-a'), 0);
});

test('health, texts and formatting', () => {
  const p = { connected: true, bridgeReachable: true, focusStatus: 'confirmed', current: { confirmed: true } };
  for (const [snapshot, age, expected] of [
    [null, 0, 'waiting'],
    [{ ...p, connected: false }, 0, 'disconnected'],
    [{ ...p, bridgeReachable: false }, 0, 'disconnected'],
    [p, 6500, 'playing'],
    [p, 6501, 'stale'],
    [{ ...p, performance: { stale: true } }, 0, 'stale'],
    [{ ...p, focusStatus: 'manual' }, 0, 'manual'],
    [{ ...p, current: { inactive: true } }, 0, 'loaded'],
    [{ ...p, focusStatus: 'retained' }, 0, 'unconfirmed'],
  ]) assert.equal(UI.state(snapshot, age), expected);
  assert.equal(UI.t('waiting'), 'En attente du LIVE');
  ctx.VexMoraI18n.setLocale('en', false);
  assert.equal(UI.t('stale'), 'Stale capture · timing suspended');
  const I = ctx.VexMoraI18n;
  const getLocale = I.getLocale;
  I.getLocale = () => 'de';
  assert.equal(UI.t('launch'), 'LANCER', 'an unknown locale reads French');
  I.getLocale = getLocale;
  I.setLocale('fr', false);
  assert.equal(UI.t('noSuchRow'), 'noSuchRow');
  assert.deepEqual([UI.fmt(0), UI.fmt(61.9), UI.fmt(-1), UI.fmt(NaN)], ['0:00', '1:01', '—', '—']);
  assert.equal(UI.streamCopyQuery({ artist: ' A ', name: 'B — C   D' }), 'A - B - C D');
  assert.equal(UI.streamCopyQuery({ search: 'x'.repeat(300) }).length, 220);
  const decks = [{ deck: 2, loaded: true, playing: false, title: ' Song ', artist: 'DJ' }];
  assert.equal(UI.preparedDeck({ prepared: { deck: 2, title: 'song', artist: 'dj' }, decks }), 2);
  assert.equal(UI.preparedDeck({ prepared: { deck: 2, title: 'song', artist: 'other' }, decks }), null);
  assert.equal(UI.preparedDeck({ prepared: { deck: 2, title: '' }, decks }), null);
});

function coach(over = {}) {
  return {
    connected: true, bridgeReachable: true, focusStatus: 'confirmed', current: { confirmed: true }, clockReceivedAt: now - 500, bridgeCaptureAgeMs: 300,
    captureTimestampKnown: true, outgoingPlaying: true, incomingConfirmed: true, estimate: true, clockIdentity: 'plan#1',
    clockState: { phase: 'armed', active: true, launchSeconds: 30, bassSeconds: 60, finishSeconds: 0.2 }, ...over,
  };
}

test('stage projection', () => {
  const valid = UI.stages(coach(), now - 500, now);
  assert.deepEqual([valid.reason, valid.suspended, valid.expiresAt], ['valid', false, now - 500 + 4500 - 300]);
  assert.equal(valid.note, 'Estimation BPM · phrase non vérifiée');
  assert.equal(valid.Launch.remainingSeconds, 29.5);
  assert.deepEqual([valid.Finish.remainingSeconds, valid.Finish.done, valid.Finish.status], [0, true, 'Repère estimé atteint']);
  for (const [name, over, reason, note] of [
    ['capture plus transport age reaches 4500', { bridgeCaptureAgeMs: 4000 }, 'capture-stale', 'Capture ancienne · repères suspendus'],
    ['future stamp', { clockReceivedAt: now + 10 }, 'clock-stamp-invalid', 'Repère non disponible'],
    ['disconnected', { connected: false }, 'disconnected', 'Bridge déconnecté'],
    ['capture age unknown', { bridgeCaptureAgeMs: null }, 'capture-unverified', 'Date de capture inconnue · chrono suspendu'],
    ['loop', { clockState: { phase: 'armed', active: false, suspensionCode: 'periodic-return' } }, 'periodic-return', 'Retours périodiques · boucle possible · repères suspendus'],
    ['no playback', { outgoingPlaying: false }, 'deck-playback-unconfirmed', 'Lecture du deck temporel non confirmée · chrono suspendu'],
    ['plan inactive', { clockState: { phase: 'armed', active: false } }, 'plan-inactive', 'Plan non actif ou provisoire · chrono suspendu'],
    ['recovery cause', { recovering: true, recoveryCause: 'outage-hold' }, 'outage-hold', 'Reprise après coupure · vérification des captures'],
  ]) {
    const view = UI.stages(coach(over), now - 500, now);
    assert.deepEqual([view.reason, view.note, view.Launch.suspended, view.Launch.remainingSeconds], [reason, note, true, null], name);
  }
});

test('timers held through loops and short gaps', () => {
  const memory = {};
  const t0 = now - 10000;
  UI.holdLoop(UI.stages(coach({ clockReceivedAt: t0 }), t0, t0), coach(), memory, t0);
  const loop = coach({ clockReceivedAt: t0 + 1000, clockState: { phase: 'armed', active: false, suspensionCode: 'position-return' } });
  const frozen = UI.holdLoop(UI.stages(loop, t0 + 1000, t0 + 1000), loop, memory, t0 + 1000);
  assert.deepEqual([frozen.Launch.remainingSeconds, frozen.Launch.held, frozen.note], [30, true, 'Boucle en cours · chronos figés']);
  const late = UI.holdLoop(UI.stages(loop, t0 + 121000, t0 + 121000), loop, memory, t0 + 121000);
  assert.equal(late.Launch.remainingSeconds, null, 'a loop is held for up to 120 s');

  const gapMemory = {};
  UI.holdLoop(UI.stages(coach({ clockReceivedAt: t0 }), t0, t0), coach(), gapMemory, t0);
  const gapSnapshot = coach({ clockReceivedAt: t0 + 2000, outgoingPlaying: false });
  const gap = UI.holdLoop(UI.stages(gapSnapshot, t0 + 2000, t0 + 2000), gapSnapshot, gapMemory, t0 + 2000);
  assert.deepEqual([gap.Launch.remainingSeconds, gap.Launch.gap, gap.note], [28, true, 'Lecture à confirmer · chronos continus']);
  const after = UI.holdLoop(UI.stages(gapSnapshot, t0 + 6000, t0 + 6000), gapSnapshot, gapMemory, t0 + 6000);
  assert.equal(after.Launch.remainingSeconds, null, 'a gap keeps counting for less than 6 s');
  const other = coach({ clockReceivedAt: t0 + 2000, outgoingPlaying: false, clockIdentity: 'plan#2' });
  assert.equal(UI.holdLoop(UI.stages(other, t0 + 2000, t0 + 2000), other, gapMemory, t0 + 2000).Launch.remainingSeconds, null, 'another frame');
});

test('coach display status', () => {
  const view = (over) => ({ suspended: false, phase: 'armed', reason: 'valid', ...over });
  for (const [p, v, age, expected] of [
    [null, view(), 0, 'waiting'],
    [coach({ connected: false }), view(), 0, 'disconnected'],
    [coach(), view(), 4500, 'stale'],
    [coach({ qualityHold: { cause: 'capture-error' } }), view(), 0, 'captureError'],
    [coach({ recovering: true }), view(), 0, 'recoveringCapture'],
    [coach({ recoveryCause: 'identity-pending' }), view({ suspended: true }), 0, 'identityChecking'],
    [coach(), view({ suspended: true }), 0, 'temporalSuspended'],
    [coach(), view({ phase: 'mixing' }), 0, 'overlap'],
    [coach({ focusStatus: 'loaded', timebaseOwner: { role: 'outgoing' }, clockPlaybackConfirmed: true }), view(), 0, 'playing'],
    [coach({ focusStatus: 'manual' }), view(), 0, 'manual'],
  ]) assert.equal(UI.coachStatus(p, v, age), expected);
});
