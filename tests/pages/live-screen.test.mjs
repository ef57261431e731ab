// The LIVE screen on the main page with a fake host and bridge: the mounted
// template, outside text shown as text, the suggestion fold, waves redrawn only
// on change, the wheel and the settings controls wherever they are moved.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';
import { createContext, loadServed } from '../support/web-vm.mjs';
import { DESK_ROUTES, bridgeInit, deskHost } from '../support/live-page-host.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const HOSTILE = '<img src=x onerror="window.__owned=1">Midnight Drive';
const INIT = bridgeInit(`
  elapsed: 30,
  moving: true,
  capture() {
    if (this.moving) this.elapsed += 0.5;
    return { ok: true, scannedAt: new Date().toISOString(), captureState: 'confirmed', performance: {}, decks: [
      { deck: 1, title: ${JSON.stringify(HOSTILE)}, artist: 'Kiko Lane', bpm: 124, key: '8A', elapsedSeconds: this.elapsed, remainingSeconds: 330 - this.elapsed,
        advanced: this.moving, elapsedDelta: this.moving ? 0.5 : 0 },
      { deck: 2, title: 'Harbour Lights', artist: 'Mara Veldt', bpm: 126, key: '9A', elapsedSeconds: 0, remainingSeconds: 330 } ] };
  },`);
const HOST = deskHost();
// Six library tracks close enough to follow the playing one.
const LIBRARY = [['a', HOSTILE, 'Kiko Lane', 124, '8A'], ['b', 'Far Away', 'Noor', 125, '9A'], ['c', 'Low Tide', 'Ansa', 123, '8A'],
  ['d', 'Glass', 'Perl', 126, '7A'], ['e', 'Rooftop', 'Odo', 124, '8B'], ['f', 'Sundown', 'Vela', 125, '9A'], ['g', 'Kite', 'Ivo', 124, '8A']]
  .map(([id, name, artist, bpm, key], i) => ({ id, name, artist, bpm, key, energy: 55 + i, genre: 'House' }));

async function livePage() {
  const tab = await site.page('index.html', { host: HOST, init: INIT, routes: DESK_ROUTES });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraLive && document.getElementById('vmLiveConnect'), null, { timeout: 15000 });
  await tab.evaluate((tracks) => { window.VexMoraBridge.state.tracks = tracks; }, LIBRARY);
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.VexMoraLive.state.decks.length === 2 && document.querySelector('.vm-live-cabin-card'), null, { timeout: 15000 });
  return tab;
}

test('the mounted screen holds the template ids once; titles with markup are text; the wheel compares both decks', async () => {
  const ctx = loadServed(createContext(), 'vm-live-screen.js');
  const ids = [...ctx.VexMoraLiveScreen.template.matchAll(/ id="([^"]+)"/g)].map((m) => m[1]);
  const tab = await livePage();
  const counts = await tab.evaluate((list) => list.map((id) => document.querySelectorAll('#' + id).length), ids);
  assert.deepEqual(ids.filter((id, i) => counts[i] !== 1), []);

  await tab.waitForFunction(() => window.VexMoraLive.state.focus.status === 'confirmed'
    && document.querySelector('.vm-live-cabin-card[data-side="left"] .vm-live-cabin-tag').textContent === 'ON AIR', null, { timeout: 15000 });
  const left = await tab.evaluate(() => {
    const card = document.querySelector('.vm-live-cabin-card[data-side="left"]');
    return { title: card.querySelector('.vm-live-cabin-title').textContent, images: card.querySelectorAll('.vm-live-cabin-names img').length, tag: card.querySelector('.vm-live-cabin-tag').textContent };
  });
  assert.deepEqual(left, { title: HOSTILE, images: 0, tag: 'ON AIR' });
  assert.equal(await tab.textContent('#vmDeckTitle1'), HOSTILE);
  assert.equal(await tab.evaluate(() => window.__owned), undefined);
  const wheel = await tab.evaluate(() => ({
    reference: document.querySelector('.vm-live-seg.is-reference').getAttribute('data-slot'),
    incoming: document.querySelector('.vm-live-seg.is-incoming').getAttribute('data-slot'),
    label: document.querySelector('.vm-live-wheel-svg').getAttribute('aria-label'),
    canvases: [...document.querySelectorAll('canvas.vm-live-wave-canvas')].map((c) => [c.width, c.height]),
  }));
  assert.deepEqual(wheel, { reference: '8A', incoming: '9A', label: 'Ça s’enchaîne bien', canvases: [[960, 120], [960, 120]] });
  // The coach timers band waits for the coach engine.
  assert.equal(await tab.textContent('.vm-live-timer-note'), 'Mix Coach : en attente de deux decks chargés');
  assert.deepEqual(tab.errors, []);
});

test('six suggestions offer all six, fold back to five, and each card carries its track', async () => {
  const tab = await livePage();
  await tab.waitForFunction(() => document.querySelectorAll('#vmLiveSuggestions .vm-live-suggestion').length === 6, null, { timeout: 15000 });
  const shown = () => tab.evaluate(() => [...document.querySelectorAll('#vmLiveSuggestions .vm-live-suggestion')].filter((c) => !c.hidden).length);
  assert.equal(await shown(), 5);
  assert.equal(await tab.textContent('#vmR7ShowMore'), 'Voir les 6 propositions ↓');
  await tab.click('#vmR7ShowMore');
  assert.deepEqual([await shown(), await tab.textContent('#vmR7ShowMore')], [6, 'Réduire au Top 5 ↑']);
  await tab.click('#vmR7ShowMore');
  assert.equal(await shown(), 5);
  const card = await tab.evaluate(() => {
    const first = document.querySelector('#vmLiveSuggestions .vm-live-suggestion');
    return { rank: first.querySelector('.vm-live-suggestion-rank').textContent, id: first.dataset.vmTrackId, title: first.dataset.vmTitle,
      prepare: first.querySelector('.vm-live-prepare').textContent };
  });
  assert.equal(card.rank, '01');
  assert.equal(card.prepare, 'PRÉPARER');
  assert.ok(LIBRARY.some((t) => t.id === card.id && t.name === card.title), JSON.stringify(card));
  await tab.click('#vmLiveSuggestions .vm-live-suggestion summary');
  await tab.click('#vmLiveSuggestions .vm-live-add-next');
  await tab.waitForFunction(() => window.VexMoraLive.state.nextEntries.length === 1);
  assert.deepEqual(tab.errors, []);
});

test('a tick that changes nothing redraws no wave; a moved deck redraws its own', async () => {
  const tab = await livePage();
  await tab.evaluate(() => {
    window.__draws = 0;
    const proto = CanvasRenderingContext2D.prototype;
    const clear = proto.clearRect;
    proto.clearRect = function (...args) {
      if (this.canvas.classList.contains('vm-live-wave-canvas')) window.__draws += 1;
      return clear.apply(this, args);
    };
    window.__bridge.moving = false;
  });
  // Still captures stop the deck after 4 s; then nothing shown changes.
  await tab.waitForFunction(() => !window.VexMoraLive.state.decks[0].playing, null, { timeout: 15000 });
  await tab.waitForTimeout(1000);
  await tab.evaluate(() => { window.__draws = 0; });
  await tab.waitForTimeout(2000);
  assert.equal(await tab.evaluate(() => window.__draws), 0);
  await tab.evaluate(() => { window.__bridge.elapsed = 200; });
  await tab.waitForFunction(() => window.__draws > 0, null, { timeout: 5000 });
  assert.match(await tab.textContent('[data-vm-wave-time="left"]'), /^3:20 {3}· {3}-2:10$/);
  assert.deepEqual(tab.errors, []);
});

test('a coach snapshot fills the timers band and lays the mix zone on the reference deck\'s wave', async () => {
  const tab = await livePage();
  await tab.waitForFunction(() => window.VexMoraLive.state.focus.status === 'confirmed', null, { timeout: 15000 });
  const now = await tab.evaluate(() => Date.now());
  await site.emitToPage(tab, 'vexmora-live-coach-snapshot', {
    connected: true, bridgeReachable: true, focusStatus: 'confirmed', current: { deck: 1, confirmed: true }, referenceDeck: 1, incomingSelectedDeck: 2,
    clockReceivedAt: now, bridgeCaptureAgeMs: 100, captureTimestampKnown: true, outgoingPlaying: true, incomingConfirmed: true,
    clockState: { phase: 'armed', active: true, provisional: false, suspended: false, launchSeconds: 12, bassSeconds: 40, finishSeconds: 70 },
  });
  await tab.waitForFunction(() => document.querySelector('.vm-live-timer.now'));
  const cells = await tab.evaluate(() => [...document.querySelectorAll('.vm-live-timer')].map((c) => [c.querySelector('b').textContent, c.className]));
  assert.match(cells[0][0], /^0:1[12]$/);
  assert.match(cells[1][0], /^0:(39|40)$/);
  assert.match(cells[2][0], /^1:(09|10)$/);
  assert.deepEqual(cells.map((c) => c[1]), ['vm-live-timer now soon', 'vm-live-timer', 'vm-live-timer']);
  // The zone runs from the launch to the end of the mix, about 40 s to 100 s of the 330 s track.
  const alpha = await tab.evaluate(() => {
    const c = document.querySelector('[data-vm-wave="left"]');
    const ctx = c.getContext('2d');
    return [200, 600].map((x) => ctx.getImageData(x, 100, 1, 1).data[3]);
  });
  assert.ok(alpha[0] > 0 && alpha[1] === 0, JSON.stringify(alpha));
  assert.deepEqual(tab.errors, []);
});

test('settings controls keep driving the engine once moved elsewhere on the page', async () => {
  const tab = await livePage();
  await tab.evaluate(() => {
    const away = document.createElement('div');
    away.id = 'movedControls';
    document.body.append(away);
    away.append(document.getElementById('vmLiveManualDeck'), document.getElementById('vmLiveFourDecks'));
  });
  await tab.selectOption('#movedControls #vmLiveManualDeck', '2');
  await tab.waitForFunction(() => window.VexMoraLive.state.focus && window.VexMoraLive.state.focus.status === 'manual' && window.VexMoraLive.state.focus.deck === 2);
  await tab.check('#movedControls #vmLiveFourDecks');
  assert.deepEqual(await tab.evaluate(() => [localStorage.getItem('vexmora_live_show_decks34_v404'), document.getElementById('vmDeckCard3').hidden]), ['1', false]);
  // Back to automatic, the confirmed deck leads again.
  await tab.selectOption('#movedControls #vmLiveManualDeck', '0');
  await tab.waitForFunction(() => window.VexMoraLive.state.focus.status === 'confirmed' && window.VexMoraLive.state.focus.deck === 1);
  // An intent button sets the direction selector, and the selector sets the buttons.
  await tab.click('[data-vm-r7-intent="down"]');
  assert.deepEqual(await tab.evaluate(() => [document.getElementById('vmLiveDirection').value,
    document.querySelector('[data-vm-r7-intent="down"]').getAttribute('aria-pressed'), window.VexMoraLive.state.direction.direction]), ['down', 'true', 'down']);
  // The history dialog opens modally and closes with its button.
  await tab.click('#vmLiveHistoryToggle');
  assert.equal(await tab.evaluate(() => document.getElementById('vmLiveHistoryDialog').open), true);
  await tab.click('#vmLiveHistoryClose');
  assert.equal(await tab.evaluate(() => document.getElementById('vmLiveHistoryDialog').open), false);
  assert.deepEqual(tab.errors, []);
});
