// The hidden "live-service" page on LIVE snapshots: control requests and their
// acknowledgements, and when coach snapshots are published.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite } from '../support/pages.mjs';
import { T0, snapshot } from '../support/coach-engine-fixtures.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const COMMANDS = {
  native_live_window_get_pinned: () => false,
  native_live_coach_window_is_open: () => false,
  native_get_music_folder: () => null,
};

// Everything the page emits, in order.
const COLLECT = `(() => {
  const seen = [];
  window.__seen = seen;
  const emit = window.__QUARNEL__.event.emit;
  window.__QUARNEL__.event.emit = (name, payload) => { seen.push({ name, payload: JSON.parse(JSON.stringify(payload ?? null)) }); return emit(name, payload); };
})();`;

async function open(locale) {
  const page = await site.page('live-service.html', { host: { label: 'live-service', commands: COMMANDS }, locale });
  await page.clock.install({ time: T0 - 5000 });
  await page.addInitScript({ content: COLLECT });
  await page.reload();
  await page.waitForFunction(() => window.VexMoraLiveService && window.VexMoraLiveService.engine && window.__seen.some((e) => e.name === 'vexmora-live-ready'));
  await page.clock.pauseAt(T0);
  const deliver = (name, payload, label) => page.evaluate(([n, p, l]) => window.__QUARNEL_DELIVER__(n, p, l), [name, payload, label]);
  const session = await page.evaluate(() => window.VexMoraLiveService.engine.state.serviceSessionId);
  let next = 0;
  const h = {
    page,
    session,
    now: () => page.evaluate(() => Date.now()),
    live: (p) => deliver('vexmora-live-update', p),
    control: (packet, label = 'live-coach') => deliver('vexmora-live-coach-window-control', packet, label),
    // A well-formed request at the page's time.
    request: async (type, value, extra = {}) => {
      const at = await h.now();
      next += 1;
      return { serviceSessionId: session, clientId: 'coach-a', requestId: next, type, value, sentAt: at, expiresAt: at + 5000, ...extra };
    },
    seen: (name) => page.evaluate((n) => window.__seen.filter((e) => e.name === n).map((e) => e.payload), name),
    acks: () => h.seen('vexmora-live-coach-control-ack'),
    lastAck: async () => (await h.acks()).at(-1),
    snapshots: () => h.seen('vexmora-live-coach-snapshot'),
    run: (ms) => page.clock.runFor(ms),
  };
  return h;
}

const reasons = (acks) => acks.map((a) => [a.status, a.reason]);

test('requests without a sound correlation, session or time window are refused, and the refusals are emitted', async () => {
  const h = await open();
  await h.live(snapshot(T0));
  const base = await h.request('phrase', 16);
  const cases = [
    [{ ...base, requestId: 0 }, 'invalid-correlation'],
    [{ ...base, requestId: 1.5 }, 'invalid-correlation'],
    [{ ...base, requestId: '7' }, 'invalid-correlation'],
    [{ ...base, requestId: 2 ** 60 }, 'invalid-correlation'],
    [{ ...base, clientId: 'x'.repeat(129) }, 'invalid-correlation'],
    [{ ...base, clientId: '' }, 'invalid-correlation'],
    [{ ...base, serviceSessionId: 'service-1-old' }, 'service-lifetime'],
    [{ ...base, requestId: 10, expiresAt: base.sentAt + 10001 }, 'invalid-time-window'],
    [{ ...base, requestId: 11, sentAt: NaN }, 'invalid-time-window'],
    [{ ...base, requestId: 12, sentAt: base.sentAt + 60000, expiresAt: base.sentAt + 61000 }, 'invalid-time-window'],
    [{ ...base, requestId: 13, value: 'x'.repeat(2049), type: 'recoveryBridge' }, 'invalid-setting'],
    [{ ...base, requestId: 14, value: '16' }, 'invalid-setting'],
    [{ ...base, requestId: 15, type: 'eject', value: 1 }, 'invalid-setting'],
  ];
  for (const [packet] of cases) await h.control(packet);
  await h.control('not an object');
  await h.control([1, 2]);
  const acks = await h.acks();
  assert.deepEqual(reasons(acks), cases.map(([, reason]) => ['refused', reason]));
  assert.equal(acks[0].serviceSessionId, h.session);
  assert.equal(acks[0].requestId, 0);
  assert.deepEqual(Object.keys(acks[0]), ['serviceSessionId', 'clientId', 'requestId', 'type', 'value', 'status', 'reason', 'at']);

  await h.control({ ...base, requestId: 16, sentAt: base.sentAt, expiresAt: base.sentAt + 1000 });
  await h.run(1000);
  await h.control({ ...base, requestId: 17, sentAt: base.sentAt, expiresAt: base.sentAt + 1000 });
  assert.deepEqual(reasons((await h.acks()).slice(-2)), [['accepted', 'service-setting-applied'], ['expired', 'command-expired']]);
});

test('replays get the stored acknowledgement, reused ids and older ids are refused, and a 33rd client waits for a silent slot', async () => {
  const h = await open();
  await h.live(snapshot(T0));
  const phrase = await h.request('phrase', 16, { requestId: 5 });
  await h.control(phrase);
  await h.run(100);
  await h.control(phrase);
  await h.control({ ...phrase, value: 32 });
  await h.control({ ...phrase, requestId: 4 });
  const acks = await h.acks();
  assert.deepEqual(acks[1], acks[0]);
  assert.deepEqual(reasons(acks.slice(2)), [['refused', 'request-id-reused'], ['refused', 'out-of-order']]);

  for (let i = 2; i <= 32; i += 1) await h.control({ ...(await h.request('mode', 'auto')), clientId: `coach-${i}`, requestId: 1 });
  await h.control({ ...(await h.request('mode', 'auto')), clientId: 'coach-33', requestId: 1 });
  assert.deepEqual(reasons([await h.lastAck()]), [['refused', 'client-capacity']]);
  await h.run(10001);
  await h.live(snapshot(T0 + 10101, { sequence: 2 }));
  await h.control({ ...(await h.request('mode', 'auto')), clientId: 'coach-33', requestId: 1 });
  assert.deepEqual(reasons([await h.lastAck()]), [['accepted', 'service-setting-applied']]);
});

test('a phrase number is applied, raises the control id and is published at once', async () => {
  const h = await open();
  await h.live(snapshot(T0));
  await h.run(100);
  await h.control(await h.request('phrase', 8, { requestId: 7 }));
  const snaps = await h.snapshots();
  assert.equal(snaps.length, 2);
  assert.equal(snaps[1].phraseBars, 8);
  assert.equal(snaps[1].controlId, 7);
});

test('a reference request waits for a packet that shows the deck in its time window; a newer one supersedes it; else it times out', async () => {
  const h = await open();
  await h.live(snapshot(T0));
  const first = await h.request('reference', 2);
  await h.control(first);
  const second = await h.request('reference', 2);
  await h.control(second);
  assert.deepEqual(await h.seen('vexmora-live-command'), [{ action: 'deck', value: 2 }, { action: 'deck', value: 2 }]);
  await h.run(300);
  // Deck 2 named, but stamped before the request was sent: not a confirmation.
  await h.live(snapshot(T0 + 300, { sequence: 2, manualDeck: 2, stamp: second.sentAt - 1 }));
  await h.live(snapshot(T0 + 300, { sequence: 3, manualDeck: 1 }));
  await h.live(snapshot(T0 + 300, { sequence: 4, manualDeck: 2 }));
  const acks = await h.acks();
  assert.deepEqual(acks.map((a) => [a.requestId, a.status, a.reason]), [
    [first.requestId, 'waiting', 'main-reference-pending'],
    [first.requestId, 'refused', 'superseded'],
    [second.requestId, 'waiting', 'main-reference-pending'],
    [second.requestId, 'accepted', 'main-reference-confirmed'],
  ]);
  assert.equal(await h.page.evaluate(() => window.VexMoraLiveService.engine.state.controlId), second.requestId);

  const third = await h.request('reference', 1);
  await h.control(third);
  await h.run(5400);
  assert.deepEqual(reasons([await h.lastAck()]), [['expired', 'confirmation-timeout']]);
});

test('an old capture answers "expired", an unreachable bridge "disconnected", no packet "disconnected"', async () => {
  const h = await open();
  await h.control(await h.request('mode', 'outro'));
  assert.deepEqual(reasons([await h.lastAck()]), [['disconnected', 'live-unavailable']]);
  await h.live(snapshot(T0, { ageMs: 4500 }));
  await h.control(await h.request('mode', 'outro'));
  assert.deepEqual(reasons([await h.lastAck()]), [['expired', 'live-unavailable']]);
  await h.live(snapshot(T0, { sequence: 2, bridgeReachable: false }));
  await h.control(await h.request('mode', 'outro'));
  assert.deepEqual(reasons([await h.lastAck()]), [['disconnected', 'live-unavailable']]);
});

test('publication: one snapshot for two unchanged packets, a mode change at once, a target change when the window ends', async () => {
  const h = await open();
  const next = [{ id: 'n1', title: 'Next One', artist: 'Other', bpm: 127, key: '9A' }, { id: 'n2', title: 'Next Two', artist: 'Other', bpm: 127, key: '9A' }];
  await h.live(snapshot(T0, { next }));
  await h.run(200);
  await h.live(snapshot(T0 + 200, { sequence: 2, next }));
  assert.equal((await h.snapshots()).length, 1);
  await h.run(300);
  await h.live(snapshot(T0 + 500, { sequence: 3, next }));
  assert.equal((await h.snapshots()).length, 2, 'a new window after 450 ms');
  await h.run(100);
  await h.control(await h.request('mode', 'drop-drop'));
  let snaps = await h.snapshots();
  assert.equal(snaps.length, 3);
  assert.equal(snaps[2].transitionMode, 'drop-drop');

  // A new target 200 ms later has no priority: it waits for the end of the window, then goes out.
  await h.run(200);
  await h.control(await h.request('target', 'n2'));
  assert.deepEqual(reasons([await h.lastAck()]), [['accepted', 'coach-target-selected-not-loaded']]);
  assert.equal((await h.snapshots()).length, 3);
  await h.run(260);
  snaps = await h.snapshots();
  assert.equal(snaps.length, 4);
  assert.equal(snaps[3].incomingTransfer.id, 'n2');
  assert.equal(await h.page.evaluate(() => window.VexMoraCompanionLastSnapshot.snapshotSequence), snaps[3].snapshotSequence);

  // Dropped, differing only in counters and times: stays dropped.
  await h.run(500);
  await h.live(snapshot(T0 + 1560, { sequence: 4, next }));
  const count = (await h.snapshots()).length;
  await h.run(100);
  await h.live(snapshot(T0 + 1660, { sequence: 5, next }));
  await h.run(500);
  assert.equal((await h.snapshots()).length, count);

  await h.page.evaluate(() => window.__QUARNEL_DELIVER__('vexmora-live-coach-state-request', null));
  const again = await h.snapshots();
  assert.deepEqual(again.at(-1), again.at(-2));
});

test('the form without acknowledgement counts only from the main window', async () => {
  const h = await open();
  await h.live(snapshot(T0));
  await h.control({ type: 'reference', value: 2 }, 'live-coach');
  await h.control({ type: 'mode', value: 'outro' }, 'live-float');
  assert.deepEqual(await h.seen('vexmora-live-command'), []);
  assert.equal(await h.page.evaluate(() => window.VexMoraLiveService.engine.state.transitionMode), 'auto');
  await h.control({ type: 'mode', value: 'outro' }, 'main');
  await h.control({ type: 'reference', value: 2 }, 'main');
  assert.equal(await h.page.evaluate(() => window.VexMoraLiveService.engine.state.transitionMode), 'outro');
  assert.deepEqual(await h.seen('vexmora-live-command'), [{ action: 'deck', value: 2 }]);
  assert.equal((await h.acks()).length, 0);
});

test('a recovery route is matched against the ids the snapshot published for the bridge and the destination', async () => {
  const h = await open();
  const suggestions = [
    { id: 's1', title: 'Bridge', artist: 'C', bpm: 128, key: '8A', energy: 6, score: 80 },
    { id: 's2', title: 'Alt', artist: 'D', bpm: 128, key: '9A', energy: 6, score: 75 },
  ];
  await h.live(snapshot(T0, { suggestions }));
  const { recovery } = (await h.snapshots()).at(-1);
  assert.ok(recovery && recovery.bridge && recovery.destination, 'the plan offers a bridge');
  assert.equal(recovery.destination.id, '', 'the loaded incoming deck carries no id');
  await h.control(await h.request('recoveryBridge', JSON.stringify([recovery.bridge.id, 'Track 2'])));
  await h.control(await h.request('recoveryBridge', '[not json'));
  await h.control(await h.request('recoveryBridge', JSON.stringify([recovery.bridge.id, recovery.destination.id])));
  assert.deepEqual(reasons((await h.acks()).slice(-3)), [['refused', 'route-unavailable'], ['refused', 'invalid-route'], ['accepted', 'coach-route-selected-not-loaded']]);
  const state = await h.page.evaluate(() => { const s = window.VexMoraLiveService.engine.state; return [s.selectedTargetOrigin, s.recoveryRoute && s.recoveryRoute.destination.title]; });
  assert.deepEqual(state, ['recovery-bridge', 'Track 2']);
});

test('published texts are translated while titles and artists stay as they are', async () => {
  const h = await open('en');
  const decks = [
    { deck: 1, loaded: true, advanced: true, playing: true, title: 'Prochain morceau à choisir', artist: 'MIX EN COURS', bpm: 128, key: '8A', elapsedSeconds: 120, remainingSeconds: 180 },
    { deck: 2, loaded: true, advanced: false, title: 'Track 2', artist: 'Artist 2', bpm: 128, key: '8A', elapsedSeconds: 0, remainingSeconds: 300 },
  ];
  await h.live(snapshot(T0, { decks, current: { deck: 1, title: decks[0].title, artist: decks[0].artist, confirmed: true } }));
  const s = (await h.snapshots()).at(-1);
  assert.equal(s.outSong, 'MIX EN COURS — Prochain morceau à choisir');
  assert.equal(s.inSong, 'Artist 2 — Track 2');
  assert.equal(s.quality, 'BPM PLAN · ESTIMATED');
  assert.equal(s.countLabel, 'START DECK 2 IN');
  assert.equal(s.outDeck, '· DECK 1');
});
