// The passive trace on the LIVE desk: its three buttons under the raw capture
// panel, what the desk records of its bridge reads and captures, the save of
// every window's part and the reset, and the companion windows joining through
// the relay.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { createBroker, openSite, waitForCoreReady } from '../support/pages.mjs';
import { DESK_ROUTES, bridgeInit, deskHost } from '../support/live-page-host.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const INIT = bridgeInit(`
  capture: () => ({ ok: true, scannedAt: new Date().toISOString(), captureState: 'confirmed', version: '4.1.0', performance: { lastScanMs: 35 }, decks: [
    { deck: 1, title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, elapsedSeconds: 30, remainingSeconds: 300, advanced: true, elapsedDelta: 0.5 },
    { deck: 2, title: 'Harbour Lights', artist: 'Mara Veldt', bpm: 124, elapsedSeconds: 0, remainingSeconds: 330 } ] }),`);
const MAIN = deskHost({
  native_export_text: (args) => ({ path: '/exports/' + args.suggestedName, bytes: new TextEncoder().encode(args.content).length, receipt: 'r-1' }),
});
const COMPANION = {
  native_companion_get_pinned: () => ({ pinned: false }),
  native_live_window_get_pinned: () => false,
  native_live_coach_window_layout: () => null,
};

async function desk(options = {}) {
  const tab = await site.page('index.html', { host: MAIN, init: INIT, routes: DESK_ROUTES, ...options });
  await waitForCoreReady(tab);
  await tab.waitForSelector('#vmLiveTraceToggle', { state: 'attached', timeout: 15000 });
  return tab;
}

const labels = (tab) => tab.evaluate(() => ['vmLiveTraceToggle', 'vmLiveTraceSave', 'vmLiveTraceReset', 'vmLiveTraceMemory']
  .map((id) => document.getElementById(id).textContent));
const saved = (tab) => tab.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_export_text').map((c) => c.args));
const cockpit = (tab) => tab.evaluate(() => JSON.parse(JSON.stringify(window.VexMoraCompanionUI.diagnostic.snapshot())));

test('the desk\'s buttons start, save and clear the trace, in the chosen language', async () => {
  const tab = await desk();
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.VexMoraLive.state.decks.length === 2, null, { timeout: 15000 });
  // The raw capture panel lives in the settings' bridge block.
  await tab.evaluate(() => window.VexMoraProductUX.navigate('settings41', 'bridge'));
  await tab.waitForSelector('#vmLiveTraceToggle', { state: 'visible', timeout: 10000 });
  const inPanel = await tab.evaluate(() => {
    const panel = document.getElementById('vmLiveRawPanel');
    return panel.contains(document.getElementById('vmLiveTraceTools')) && panel.lastElementChild.id === 'vmLiveTraceMemory';
  });
  assert.equal(inPanel, true, 'under the raw capture panel');
  assert.deepEqual(await labels(tab), ['Démarrer la trace', 'Enregistrer la trace', 'Effacer la trace', 'Trace gardée en mémoire, jamais envoyée.']);

  assert.deepEqual(await cockpit(tab), [], 'nothing before the user starts it');
  await tab.click('#vmLiveTraceToggle');
  assert.equal((await labels(tab))[0], 'Arrêter la trace');
  await tab.waitForFunction(() => window.VexMoraCompanionUI.diagnostic.snapshot().some((e) => e.stage === 'desktop' && e.reason === 'accepted'), null, { timeout: 5000 });
  await tab.evaluate(() => { window.__bridge.fail = 'Bridge Rekordbox : erreur HTTP 503 Service Unavailable'; });
  await tab.waitForFunction(() => window.VexMoraCompanionUI.diagnostic.snapshot().some((e) => e.reason === 'http-error'), null, { timeout: 5000 });
  await tab.evaluate(() => { window.__bridge.fail = null; });
  await tab.waitForFunction(() => window.VexMoraCompanionUI.diagnostic.snapshot().some((e) => e.reason === 'recovered'), null, { timeout: 8000 });
  await tab.click('#vmLiveTraceToggle');
  assert.equal((await labels(tab))[0], 'Reprendre la trace', 'stopped with entries kept');

  const entries = await cockpit(tab);
  const failed = entries.find((e) => e.reason === 'http-error');
  assert.deepEqual([failed.stage, failed.route, failed.httpStatus], ['native-roundtrip', 'now-playing', 503]);
  const read = entries.find((e) => e.stage === 'native-roundtrip' && e.reason === 'success' && e.route === 'now-playing');
  assert.ok(read.durationMs >= 0 && read.captureDurationMs === 35 && read.bridgeVersion === '4.1.0', JSON.stringify(read));
  const publish = entries.find((e) => e.stage === 'desktop' && e.reason === 'publish');
  assert.match(publish.session, /^[0-9a-f]{8}$/);
  assert.ok(publish.count >= 1);
  assert.ok(!JSON.stringify(entries).includes('Midnight'), 'no title in the trace');

  await tab.click('#vmLiveTraceSave');
  await tab.waitForFunction(() => window.__QUARNEL_CALLS__.some((c) => c.cmd === 'native_export_text'), null, { timeout: 5000 });
  const [file] = await saved(tab);
  assert.equal(file.suggestedName, 'Quarnel-coach-passif.json');
  assert.match(file.content, /^\{\n {2}"schema": "STU21\.9\.4-passive",\n {2}"at": \d+,/);
  const trace = JSON.parse(file.content);
  assert.deepEqual(trace.missing, ['service', 'coach', 'next'], 'no other window answered');
  assert.equal(trace.components.cockpit.entries.length, entries.length);
  assert.equal(trace.components.cockpit.enabled, false);

  await tab.click('#vmLiveTraceReset');
  await tab.waitForSelector('#vm14616ConfirmExecute');
  assert.match(await tab.textContent('#vm14616ConfirmBody'), /Effacer la trace passive de toutes les fenêtres LIVE/);
  await tab.click('#vm14616ConfirmExecute');
  await tab.waitForFunction(() => document.getElementById('vmLiveTraceToggle').textContent === 'Démarrer la trace');
  assert.deepEqual(await cockpit(tab), []);
  assert.equal(await tab.evaluate(() => window.VexMoraCompanionUI.diagnostic.generation()), 1);

  await tab.evaluate(() => window.VexMoraI18n.setLocale('en'));
  await tab.waitForFunction(() => document.getElementById('vmLiveTraceToggle').textContent === 'Start the trace');
  assert.deepEqual(await labels(tab), ['Start the trace', 'Save the trace', 'Clear the trace', 'Trace kept in memory, never sent.']);
  assert.deepEqual(tab.errors, []);
});

test('companion windows follow the desk\'s trace and answer its collection; a closed one is missing', async () => {
  const broker = createBroker();
  const main = await desk({ broker });
  const float = await site.page('live-float.html', { host: { label: 'live-float', commands: COMPANION }, broker });
  await float.waitForFunction(() => window.VexMoraCompanionUI && window.VexMoraCompanionUI.diagnostic.collectAll);
  await main.evaluate(() => window.VexMoraCompanionUI.diagnostic.setAll(true));
  await float.waitForFunction(() => window.VexMoraCompanionUI.diagnostic.enabled());
  // The desk answers a ready window with a snapshot; Dazivaver UZEZ writes the state it shows.
  await broker.send('vexmora-live-ready', 'live-float', { from: 'live-float' });
  await float.waitForFunction(() => window.VexMoraCompanionUI.diagnostic.snapshot().some((e) => e.stage === 'next-state'), null, { timeout: 5000 });

  // Mix Coach opens while the trace runs: it announces itself and is switched on.
  const coach = await site.page('live-coach-window.html', { host: { label: 'live-coach', commands: COMPANION }, broker, viewport: { width: 820, height: 440 } });
  await coach.waitForFunction(() => window.VexMoraCompanionUI && window.VexMoraCompanionUI.diagnostic.enabled(), null, { timeout: 5000 });
  // A snapshot the Mix Coach refuses is written to its trace.
  await broker.send('vexmora-live-coach-snapshot', { serviceSessionId: 'service-1700000000000-x', snapshotSequence: -1, clockReceivedAt: Date.now() - 10 }, { from: 'live-service' });
  await coach.waitForFunction(() => window.VexMoraCompanionUI.diagnostic.snapshot().some((e) => e.stage === 'coach'), null, { timeout: 5000 });

  let trace = await main.evaluate(() => window.VexMoraCompanionUI.diagnostic.collectAll());
  assert.deepEqual(Object.keys(trace.components).sort(), ['coach', 'cockpit', 'next']);
  assert.deepEqual(trace.missing, ['service']);
  const refusal = trace.components.coach.entries.find((e) => e.stage === 'coach');
  assert.equal(refusal.reason, 'invalid-snapshot-sequence');
  assert.match(refusal.service, /^[0-9a-f]{8}$/);

  await coach.close();
  trace = await main.evaluate(() => window.VexMoraCompanionUI.diagnostic.collectAll());
  assert.deepEqual(trace.missing, ['service', 'coach']);
  await main.evaluate(() => window.VexMoraCompanionUI.diagnostic.setAll(false));
  await float.waitForFunction(() => !window.VexMoraCompanionUI.diagnostic.enabled());
});
