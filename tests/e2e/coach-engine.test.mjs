// The hidden coach engine in the real program: a LIVE snapshot relayed by the host
// from the main window becomes a coach snapshot in the Mix Coach window, which can
// ask for it again and send control requests.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';
import { snapshot } from '../support/coach-engine-fixtures.mjs';

const COLLECT = `(() => {
  window.__coach = { snapshots: [], acks: [] };
  return Promise.all([
    __QUARNEL__.event.listen('vexmora-live-coach-snapshot', (e) => window.__coach.snapshots.push(e.payload)),
    __QUARNEL__.event.listen('vexmora-live-coach-control-ack', (e) => window.__coach.acks.push(e.payload)),
  ]).then(() => true);
})()`;
const emit = (name, payload) => `__QUARNEL__.event.emit(${JSON.stringify(name)}, ${JSON.stringify(payload)}).then(() => true)`;

describe('the coach engine window', () => {
  let app;
  let main;
  let coach;
  let engine;

  before(async () => {
    app = await launchQuarnel({ home: makeHome() });
    main = await app.page({ label: 'main' });
    await main.evaluate(`__QUARNEL__.core.invoke('native_open_live_coach_window').then(() => true)`);
    engine = await app.page({ label: 'live-service' });
    coach = await app.page({ label: 'live-coach' });
    await engine.waitFor('!!(window.VexMoraLiveService && window.VexMoraLiveService.engine)', { timeout: 20000 });
    await coach.evaluate(COLLECT);
  });
  after(() => app?.close());

  test('a relayed LIVE snapshot is published to the Mix Coach window, again on request, and a phrase request is acknowledged', async () => {
    // The desk's own packets go out too: this one continues the desk's session, later in its sequence.
    const desk = await engine.evaluate('JSON.stringify(window.VexMoraLiveService.engine.state.last)').then((t) => JSON.parse(t || 'null'));
    const at = await main.evaluate('Date.now()');
    const session = desk ? { liveSessionId: desk.liveSessionId, sequence: desk.liveSequence + 1000 } : { liveSessionId: `live-${at - 1000}-e2e` };
    await main.evaluate(emit('vexmora-live-update', snapshot(at, session)));
    await coach.waitFor('window.__coach.snapshots.some((s) => s.route === "D1 → D2")', { timeout: 10000 });
    const first = await coach.evaluate('window.__coach.snapshots.find((s) => s.route === "D1 → D2")');
    assert.equal(first.route, 'D1 → D2');
    assert.equal(first.referenceDeck, 1);
    assert.equal(first.incomingSelectedDeck, 2);
    assert.match(first.count, /^\d+:\d\d$/);

    await coach.evaluate(emit('vexmora-live-coach-state-request', null));
    await coach.waitFor(`window.__coach.snapshots.filter((s) => s.snapshotSequence === ${first.snapshotSequence}).length >= 2`);

    const now = await coach.evaluate('Date.now()');
    const request = { serviceSessionId: first.serviceSessionId, clientId: 'mix-coach-e2e', requestId: 1, type: 'phrase', value: 8, sentAt: now, expiresAt: now + 5000 };
    await coach.evaluate(emit('vexmora-live-coach-window-control', request));
    await coach.waitFor('window.__coach.acks.length >= 1');
    const ack = await coach.evaluate('window.__coach.acks[0]');
    assert.deepEqual([ack.status, ack.reason, ack.requestId], ['accepted', 'service-setting-applied', 1]);
    await coach.waitFor('window.__coach.snapshots.some((s) => s.phraseBars === 8 && s.controlId === 1)');

    // The host names the sender: the form without acknowledgement from this window is dropped.
    await coach.evaluate(emit('vexmora-live-coach-window-control', { type: 'mode', value: 'outro' }));
    await main.evaluate(emit('vexmora-live-coach-window-control', { type: 'phrase', value: 32 }));
    await engine.waitFor('window.VexMoraLiveService.engine.state.phraseBars === 32');
    assert.equal(await engine.evaluate('window.VexMoraLiveService.engine.state.transitionMode'), 'auto');
  });
});
