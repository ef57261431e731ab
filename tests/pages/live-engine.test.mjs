// The LIVE engine on the main page with a fake host: connection epochs, the stop
// awaited by the next connect, polling in recovery, interpolated clocks and the
// interface's ping acceptance.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';
import { bridgeInit, deskHost, deskRoutes } from '../support/live-page-host.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

// The bridge behind the fake host: tests steer it through window.__bridge.
const INIT = bridgeInit(`
  paused: false,
  capture: () => ({ ok: true, scannedAt: new Date().toISOString(), captureState: window.__bridge.paused ? 'paused' : 'confirmed', performance: {}, decks: [
    { deck: 1, title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, elapsedSeconds: 30, remainingSeconds: 300, advanced: true, elapsedDelta: 0.5 },
    { deck: 2, title: 'Harbour Lights', artist: 'Mara Veldt', bpm: 124, elapsedSeconds: 0, remainingSeconds: 330 } ] }),
  hold: null,
  holdStop: null,
  read(route) {
    if (route === 'ping') return { ok: true, data: this.ping };
    if (this.fail) return Promise.reject(this.fail);
    if (this.hold) return new Promise((resolve) => { this.hold.push(resolve); });
    return { ok: true, data: this.capture() };
  },
  lifecycle(args) {
    if (!args.enabled && this.holdStop) return new Promise((resolve) => { this.holdStop.push(resolve); });
    return { enabled: args.enabled };
  },`);
const ROUTES = deskRoutes({ olderFamilies: ['4.0'] });
const HOST = deskHost({
  native_bridge_lifecycle: (args) => window.__bridge.lifecycle(args),
  native_bridge_capture: (args) => {
    window.__bridge.paused = args.action === 'pause';
    return { ok: true, data: { captureSafety: { protocol: 'tag-1', paused: window.__bridge.paused } } };
  },
  native_detect_serato: () => ({ detected: true, processName: 'Serato DJ Pro.exe', liveSupported: false }),
  native_export_text: (args) => ({ path: '/exports/' + args.suggestedName, bytes: new TextEncoder().encode(args.content).length, receipt: 'r-1' }),
});

async function livePage({ clock = false } = {}) {
  const tab = await site.page('index.html', { host: HOST, init: INIT, routes: ROUTES });
  if (clock) await tab.clock.install();
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraLive && document.getElementById('vmLiveConnect'), null, { timeout: 15000 });
  return tab;
}

const state = (tab) => tab.evaluate(() => JSON.parse(JSON.stringify(window.VexMoraLive.state())));
// The music-folder client probes its folder at start: only the LIVE engine's calls count here.
const calls = (tab) => tab.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => !/music/.test(c.cmd)).map((c) => (c.cmd === 'native_bridge_read' ? 'read:' + c.args.route
  : c.cmd === 'native_bridge_lifecycle' ? 'lifecycle:' + c.args.enabled : c.cmd)));
const idle = (tab) => tab.waitForFunction(() => !document.getElementById('vmLiveConnect').disabled, null, { timeout: 15000 });

test('showing LIVE connects, follows the decks and reads state as a value and as a call', async () => {
  const tab = await livePage();
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.VexMoraLive.state.decks.length === 2, null, { timeout: 15000 });
  const view = await state(tab);
  assert.equal(view.connected, true);
  assert.equal(await tab.evaluate(() => window.VexMoraLive.state.connected), true);
  assert.deepEqual([view.focus.status, view.focus.deck, view.current.title], ['confirmed', 1, 'Midnight Drive']);
  assert.deepEqual(view.decks.map((d) => d.playing), [true, false]);
  assert.match(await tab.textContent('#vmLiveStatus'), /^(Lecture confirmée : Deck 1 · Kiko Lane — Midnight Drive|Bridge connecté · deck 1 confirmé\.)$/);
  assert.equal(await tab.textContent('#vmDeckTitle1'), 'Midnight Drive');
  assert.equal(await tab.textContent('#vmDeckStatus1'), 'LECTURE CONFIRMÉE');
  const order = await calls(tab);
  // Other screens call the host too (the organiser reads its last journal): only the connection's own steps are ordered.
  const connecting = ['native_bridge_bundle_status', 'read:ping', 'native_ensure_live_service'];
  assert.deepEqual(order.filter((name) => connecting.includes(name)).slice(0, 3), connecting);
  assert.ok(order.includes('read:now-playing'));

  // The settings page has moved the connection panel into its LIVE block: the button keeps its listener.
  await tab.evaluate(() => document.getElementById('vmLiveCheckSerato').click());
  await tab.waitForFunction(() => document.getElementById('vmLiveSeratoState').textContent.startsWith('Application Serato'));
  await tab.click('#vmLiveCapturePause');
  // Each later capture writes its own status line; the light keeps telling the pause.
  await tab.waitForFunction(() => document.getElementById('vmLiveBridgeLightLabel').textContent === 'Capture en pause');
  assert.equal(await tab.isVisible('#vmLiveCaptureResume'), true);
  assert.deepEqual(tab.errors, []);
});

test('the interface ping acceptance', async () => {
  const tab = await livePage();
  const safe = { captureSafety: { protocol: 'tag-1' } };
  const cases = [
    [{ ok: true, version: '4.1', service: 'svc-v4.1', performance: safe }, ''],
    [{ ok: true, version: '4.1.7', service: 'svc-v4.1.7', performance: safe }, ''],
    [{ ok: true, bridgeVersion: '4.0.9', service: 'anything', performance: safe }, ''],
    [{ version: '4.0', performance: { captureSafety: { protocol: 'old' } } }, 'Bridge sécurisé tag-1 requis : arrêter l’ancien lanceur Bridge avant de relancer Quarnel.'],
    [{ ok: true, version: '4.1', service: 'other-v4.1', performance: safe }, 'Identité du Bridge V4.1 non confirmée sur le port 47831.'],
    [{ ok: true, version: '4.1', service: 'svc-v4.1', performance: { captureSafety: { protocol: 'tag-2' } } }, 'Bridge sécurisé tag-1 requis : arrêter l’ancien lanceur Bridge avant de relancer Quarnel.'],
    [{ ok: true, version: '4.10', service: 'svc-v4.10', performance: safe }, 'Service local inattendu sur le port 47831 : Bridge V4.1 requis.'],
    [{ ok: true, version: '<img src=x id=injected>', performance: safe }, 'Service local inattendu sur le port 47831 : Bridge V4.1 requis.'],
  ];
  for (const [ping, error] of cases) {
    const view = await tab.evaluate(async (answer) => {
      window.__bridge.ping = answer;
      window.VexMoraLive.connect();
      await new Promise((resolve) => { const t = setInterval(() => { if (!document.getElementById('vmLiveConnect').disabled) { clearInterval(t); resolve(); } }, 20); });
      const out = { connected: window.VexMoraLive.state.connected, lastError: window.VexMoraLive.state.lastError, status: document.getElementById('vmLiveStatus').textContent };
      await window.VexMoraLive.stop();
      return out;
    }, ping);
    assert.equal(view.connected, !error, JSON.stringify(ping));
    assert.equal(view.lastError, error, JSON.stringify(ping));
    if (error) assert.equal(view.status, `Bridge local non disponible : ${error}. Vérifie le diagnostic Bridge.`);
  }
  assert.equal(await tab.$('#injected'), null);
});

test('replies after a stop or a new connect change nothing; a connect during a stop awaits it', async () => {
  const tab = await livePage();
  await tab.evaluate(() => { window.__bridge.hold = []; });
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.__bridge.hold.length === 1, null, { timeout: 15000 });
  // Reply after a stop.
  await tab.evaluate(async () => {
    await window.VexMoraLive.stop();
    window.__bridge.hold.shift()({ ok: true, data: window.__bridge.capture() });
    await new Promise((resolve) => setTimeout(resolve, 50));
  });
  let view = await state(tab);
  assert.deepEqual([view.connected, view.decks.length, view.focus], [false, 0, null]);

  // A connect issued while the stop's lifecycle call is still running waits for it.
  await tab.evaluate(() => { window.__bridge.holdStop = []; window.__QUARNEL_CALLS__.length = 0; });
  await tab.evaluate(() => { window.VexMoraLive.connect(); });
  await tab.waitForFunction(() => window.__bridge.hold.length === 1, null, { timeout: 15000 });
  await tab.evaluate(() => { window.VexMoraLive.stop(); window.VexMoraLive.connect(); });
  await tab.waitForTimeout(100);
  const beforeRelease = await calls(tab);
  assert.equal(beforeRelease.at(-1), 'lifecycle:false', beforeRelease.join());
  await tab.evaluate(() => { window.__bridge.holdStop.shift()({}); });
  await tab.waitForFunction(() => window.__bridge.hold.length === 2, null, { timeout: 15000 });
  const order = await calls(tab);
  assert.deepEqual(order.slice(order.lastIndexOf('lifecycle:false')), ['lifecycle:false', 'native_bridge_bundle_status', 'read:ping', 'native_ensure_live_service', 'read:now-playing']);

  // The first connection's poll answers late, under the new connection: dropped.
  await tab.evaluate(async () => {
    window.__bridge.hold.shift()({ ok: true, data: { ...window.__bridge.capture(), decks: [{ deck: 3, title: 'Stale', artist: 'Old' }] } });
    await new Promise((resolve) => setTimeout(resolve, 50));
  });
  view = await state(tab);
  assert.deepEqual([view.connected, view.decks.length], [true, 0]);
  await tab.evaluate(() => window.__bridge.hold.shift()({ ok: true, data: window.__bridge.capture() }));
  await tab.waitForFunction(() => window.VexMoraLive.state.decks.length === 2);
  assert.deepEqual(tab.errors, []);
});

test('a failed poll enters recovery and polling goes on every 480 ms', async () => {
  const tab = await livePage({ clock: true });
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.VexMoraLive.state.decks.length === 2, null, { timeout: 15000 });
  await tab.clock.pauseAt(await tab.evaluate(() => Date.now() + 1000));
  await tab.evaluate(() => { window.__bridge.fail = 'Bridge injoignable (délai dépassé)'; window.__QUARNEL_CALLS__.length = 0; });
  await tab.clock.runFor(480 * 10);
  const reads = (await calls(tab)).filter((c) => c === 'read:now-playing').length;
  assert.ok(reads >= 9 && reads <= 11, `reads: ${reads}`);
  const view = await state(tab);
  assert.deepEqual([view.connected, view.bridgeReachable, view.recovering, view.recoveryCause], [true, false, true, 'outage-hold']);
  assert.equal(await tab.textContent('#vmLiveStatus'), 'Bridge inaccessible : Bridge injoignable (délai dépassé) · chronos LIVE suspendus.');
  await tab.evaluate(() => { window.__bridge.fail = null; });
  await tab.clock.runFor(1000);
  assert.equal((await state(tab)).recovering, false);
});

test('interpolated clocks advance between captures and stop 6.5 s after the last one', async () => {
  const tab = await livePage({ clock: true });
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.VexMoraLive.state.decks.length === 2, null, { timeout: 15000 });
  // The bridge stops answering in the middle of a poll: no further capture arrives.
  await tab.evaluate(() => { window.__bridge.hold = []; });
  await tab.clock.runFor(480);
  // A little ahead: the page's clock still runs while the time is read.
  await tab.clock.pauseAt(await tab.evaluate(() => Date.now() + 250));
  const shown = () => tab.evaluate(() => [1, 2].map((n) => document.getElementById('vmDeckElapsed' + n).textContent + ' ' + document.getElementById('vmDeckRemaining' + n).textContent));
  const first = await tab.evaluate(() => Date.parse(window.VexMoraLive.state.decks.length && document.getElementById('vmLiveRaw').textContent && JSON.parse(document.getElementById('vmLiveRaw').textContent).scannedAt));
  const at = async (ms) => {
    const now = await tab.evaluate(() => Date.now());
    await tab.clock.runFor(Math.max(0, first + ms - now));
    return shown();
  };
  // Cards repaint on each 480 ms tick, so a reading lags by less than one tick.
  const seconds = (text) => text.split(' ').map((part) => Math.abs(Number(part.split(':')[0])) * 60 + Number(part.split(':')[1]));
  for (const [ms, low, high] of [[3100, 32, 33], [6400, 35, 36]]) {
    const [deck1, deck2] = await at(ms);
    const [elapsed, remaining] = seconds(deck1);
    assert.ok(elapsed >= low && elapsed <= high, deck1);
    assert.ok(elapsed + remaining >= 329 && elapsed + remaining <= 330, deck1);
    assert.equal(deck2, '0:00 -5:30', 'a deck that does not advance is not interpolated');
  }
  // Past the trusted age the cards show the bridge's own values again.
  assert.deepEqual(await at(9000), ['0:30 -5:00', '0:00 -5:30']);
  assert.equal((await state(tab)).decks[0].elapsedSeconds, 30, 'the state keeps the bridge value');
});

test('the played track, a new set asked first, a track allowed again and the history export', async () => {
  const tab = await livePage();
  await tab.evaluate(() => {
    window.VexMoraBridge.state.tracks = [{ id: 'a', name: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, key: '8A', energy: 60, genre: 'House' },
      { id: 'b', name: 'Far Away', artist: 'Noor', bpm: 125, key: '9A', energy: 66, genre: 'House' }];
  });
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.VexMoraLive.state.playedCount === 1, null, { timeout: 15000 });
  assert.equal(await tab.textContent('#vmLivePlayedCount'), '1 titre(s) confirmé(s) joué(s) · exclus des suggestions');
  assert.deepEqual((await state(tab)).suggestions.map((r) => r.track.id), ['b']);

  // Cancelling the confirmation keeps everything; confirming starts a new set. The history
  // dialog gives way to the question, which would otherwise sit under it.
  await tab.click('#vmLiveHistoryToggle');
  await tab.click('#vmLiveClearHistory');
  assert.equal(await tab.evaluate(() => document.getElementById('vmLiveHistoryDialog').open), false);
  await tab.waitForSelector('#vm14616ConfirmExecute');
  assert.match(await tab.evaluate(() => document.body.textContent), /Démarrer un nouveau set \?/);
  await tab.keyboard.press('Escape');
  await tab.waitForSelector('#vm14616ConfirmExecute', { state: 'detached' });
  assert.equal((await state(tab)).playedCount, 1);
  await tab.click('#vmLiveHistoryToggle');
  await tab.click('#vmLiveClearHistory');
  await tab.click('#vm14616ConfirmExecute');
  await tab.waitForFunction(() => window.VexMoraLive.state.playedCount === 0);
  const stored = await tab.evaluate(() => JSON.parse(localStorage.getItem('vexmora_live_session_v403')));
  assert.deepEqual([stored.schema, stored.played.length, stored.history.length], [3, 0, 0]);
  // The track still playing is not counted again until it is reloaded.
  await tab.waitForTimeout(2500);
  assert.equal((await state(tab)).playedCount, 0);

  await tab.evaluate(() => window.VexMoraLive.clearPlayedHistory({ confirmed: true }));
  await tab.evaluate(() => {
    const played = window.__bridge.capture;
    window.__bridge.capture = () => ({ ...played(), decks: [{ deck: 2, title: 'Far Away', artist: 'Noor', bpm: 125, elapsedSeconds: 10, remainingSeconds: 200, advanced: true, elapsedDelta: 0.5 }] });
  });
  await tab.waitForFunction(() => window.VexMoraLive.state.playedCount === 1, null, { timeout: 15000 });
  await tab.click('#vmLiveHistoryToggle');
  await tab.click('#vmLivePlayedList button');
  assert.match(await tab.textContent('#vmLiveNextStatus'), /^Titre réautorisé\./);

  const saved = await tab.evaluate(() => window.VexMoraLive.exportHistory());
  assert.equal(saved.saved, true);
  const sent = (await tab.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_export_text')))[0].args;
  assert.match(sent.suggestedName, /^Quarnel-LIVE-historique-\d{4}-\d{2}-\d{2}\.json$/);
  assert.deepEqual(Object.keys(JSON.parse(sent.content)), ['format', 'version', 'exportedAt', 'history', 'played']);
  assert.deepEqual(tab.errors, []);
});

test('without any bridge installed, opening LIVE again keeps its failure out of the top bar; the user\'s own attempt reports it', async () => {
  const none = { ...HOST, commands: { ...HOST.commands,
    native_bridge_bundle_status: () => ({ bundled: false, ready: false, enabled: false, starting: false }),
    native_bridge_lifecycle: () => { throw new Error('Bundle Windows incomplet : node'); },
    native_bridge_read: () => { throw new Error('connexion refusée'); },
  } };
  const tab = await site.page('index.html', { host: none, init: INIT, routes: ROUTES });
  await waitForCoreReady(tab);
  await tab.evaluate(() => {
    window.__notices = [];
    window.addEventListener('vexmora:task-notice', (event) => window.__notices.push([event.detail.text, event.detail.bad]));
  });
  const failures = () => tab.evaluate(() => window.__notices.filter(([, bad]) => bad).length);
  const attempts = () => tab.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_bridge_bundle_status').length);
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.__notices.length === 1, null, { timeout: 15000 });
  assert.deepEqual(await tab.evaluate(() => window.__notices[0]), ['Échec : Bridge indisponible', true]);
  const before = await attempts();
  await tab.click('[data-go="home"]');
  await tab.click('[data-go="live"]');
  await tab.waitForFunction((n) => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_bridge_bundle_status').length > n, before, { timeout: 15000 });
  await idle(tab);
  assert.equal(await failures(), 1, 'the page\'s own attempt is tried again but not reported again');
  assert.match(await tab.textContent('#vmLiveStatus'), /Bundle Windows incomplet/);
  await tab.click('#vmLiveConnect');
  await tab.waitForFunction(() => window.__notices.filter(([, bad]) => bad).length === 2, null, { timeout: 15000 });
  assert.deepEqual(tab.errors, []);
});
