// The LIVE desk and its companion windows through a relay that hands every
// listener the sender's label: snapshots in order, commands obeyed only from
// the LIVE windows, the NEXT selection and its XML export, the window chrome.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createBroker, openSite, waitForCoreReady } from '../support/pages.mjs';
import { DESK_ROUTES, bridgeInit, deskHost } from '../support/live-page-host.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const INIT = bridgeInit(`
  capture: () => ({ ok: true, scannedAt: new Date().toISOString(), captureState: 'confirmed', performance: {}, decks: [
    { deck: 1, title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, elapsedSeconds: 30, remainingSeconds: 300, advanced: true, elapsedDelta: 0.5 },
    { deck: 2, title: '', artist: '' } ] }),`);
const MAIN = deskHost({
  native_export_text: (args) => ({ path: '/exports/' + args.suggestedName, bytes: args.content.length, receipt: 'r-1' }),
});

async function desk(broker) {
  const tab = await site.page('index.html', { host: MAIN, init: INIT, routes: DESK_ROUTES, broker });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraLive && document.getElementById('vmLiveConnect'), null, { timeout: 15000 });
  await tab.evaluate(() => {
    window.VexMoraBridge.state.tracks = [
      { id: 't1', artist: 'Kiko Lane', name: 'Midnight Drive', bpm: 124, key: '8A', genre: 'Techno', location: 'file://localhost/music/Midnight%20Drive.mp3', duration: 300 },
      { id: 't2', artist: 'Mara & Co', name: 'Harbour <Lights>\u0007', bpm: 125, key: '9A', genre: 'Techno', location: 'file://localhost/music/Harbour & Lights.mp3' },
      { id: 't3', artist: 'Cloud', name: 'Stream Only', location: 'https://tidal.com/track/42' },
    ];
  });
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.VexMoraLive.state.decks.length === 2, null, { timeout: 15000 });
  return tab;
}

// A companion page that keeps the snapshots its order filter accepts.
async function companion(broker, label) {
  const tab = await site.page('live-float.html', { host: { label }, broker });
  await tab.waitForFunction(() => window.VexMoraCompanionUI);
  await tab.evaluate(() => {
    const accept = window.VexMoraCompanionUI.ordered();
    window.__snapshots = [];
    window.__QUARNEL__.event.listen('vexmora-live-update', (event) => {
      if (event.windowLabel === 'main' && accept(event.payload)) window.__snapshots.push(event.payload);
    });
  });
  return tab;
}

const lastSnapshot = (tab) => tab.evaluate(() => window.__snapshots[window.__snapshots.length - 1] || null);
const command = (tab, payload) => tab.evaluate((p) => window.__QUARNEL__.event.emit('vexmora-live-command', p), payload);

test('companions receive snapshots in order; only LIVE windows change the desk', async () => {
  const broker = createBroker();
  const main = await desk(broker);
  const float = await companion(broker, 'live-float');
  const roadmap = await companion(broker, 'roadmap');
  await float.evaluate(() => window.__QUARNEL__.event.emit('vexmora-live-ready', 'live-float'));
  await float.waitForFunction(() => window.__snapshots.length > 0);
  const first = await lastSnapshot(float);
  assert.match(first.liveSessionId, /^live-\d+-[a-z0-9]+$/);
  assert.deepEqual([first.connected, first.decks[0].title, first.decks[1].source, first.decks[1].xmlMatch], [true, 'Midnight Drive', 'Vide', 'none']);

  await command(float, { action: 'addNext', id: 't2', fingerprint: '' });
  await command(float, { action: 'addNext', id: 't3' });
  await command(float, { action: 'addNext', id: 't1' });
  await float.waitForFunction(() => (window.__snapshots.at(-1) || {}).next?.length === 3);
  assert.deepEqual((await lastSnapshot(float)).next.map((r) => r.id), ['t2', 't3', 't1']);
  const print = (await lastSnapshot(float)).next[0].fingerprint;
  await command(float, { action: 'removeNext', id: 't1', fingerprint: print });
  await command(float, { action: 'showExtra', value: true });
  await float.waitForFunction(() => window.__snapshots.at(-1).showExtra === true);
  assert.equal((await lastSnapshot(float)).next.length, 3, 'a fingerprint of another id removes nothing');
  assert.equal(await main.isChecked('#vmLiveFourDecks'), true);

  const sequences = await float.evaluate(() => window.__snapshots.map((s) => s.liveSequence));
  assert.ok(sequences.every((n, i) => i === 0 || n > sequences[i - 1]), 'accepted in order');

  for (const payload of [{ action: 'showExtra', value: false }, { action: 'removeNext', id: 't2', fingerprint: print }, { action: 'stop' }]) await command(roadmap, payload);
  await broker.send('vexmora-live-command', { action: 'stop' });
  await main.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
  const view = await main.evaluate(() => JSON.parse(JSON.stringify(window.VexMoraLive.state())));
  assert.deepEqual([view.connected, view.showExtra, view.nextEntries.length], [true, true, 3], 'the road-map window and host events change nothing');

  // The selection on the page and its export: the streaming track is skipped and counted.
  assert.equal(await main.textContent('#vmLiveNextCount'), '3 sélectionné(s) · conservés pendant le mix');
  const rows = await main.$$eval('#vmLiveNextList li', (items) => items.map((li) => [li.dataset.vmTrackId, li.dataset.vmSource, li.dataset.vmLocation]));
  assert.deepEqual(rows[0], ['t2', 'Local', 'file://localhost/music/Harbour & Lights.mp3']);
  await main.click('#vmLiveSelectionPanel summary');
  await main.click('#vmLiveNextXML');
  await main.waitForFunction(() => window.__QUARNEL_CALLS__.some((c) => c.cmd === 'native_export_text'));
  const call = await main.evaluate(() => window.__QUARNEL_CALLS__.find((c) => c.cmd === 'native_export_text').args);
  assert.equal(call.suggestedName, 'VEXMORA_NEXT_Rekordbox.xml');
  await main.waitForFunction(() => document.getElementById('vmLiveNextStatus').textContent.startsWith('XML créé'));
  assert.equal(await main.textContent('#vmLiveNextStatus'),
    'XML créé : 2 piste(s) locale(s) · 1 piste(s) ignorée(s) (streaming, absentes ou chemin indisponible). Il faut importer/rafraîchir le XML dans Rekordbox ; ce n’est pas une synchro en direct.');
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-next-page-')), 'next.xml');
  fs.writeFileSync(file, call.content);
  execFileSync('xmllint', ['--noout', file]);
  assert.match(call.content, /Name="Harbour &lt;Lights&gt;" Artist="Mara &amp; Co"/);
  assert.match(call.content, /Location="file:\/\/localhost\/music\/Harbour%20%26%20Lights.mp3"/);
  assert.deepEqual([main.errors, float.errors], [[], []]);
});

test('the companion chrome: compact and pin through the host, pin reverted on refusal', async () => {
  const tab = await site.page('live-float.html', {
    host: {
      label: 'live-float',
      commands: {
        native_companion_get_pinned: () => true,
        native_companion_pin: () => { throw new Error('refused'); },
        native_live_window_layout: () => null,
        native_live_focus_main: () => null,
      },
    },
  });
  await tab.waitForFunction(() => window.VexMoraLiveFloatPage);
  await tab.evaluate(() => {
    window.__compactEvents = 0;
    window.addEventListener('vexmora:compact-changed', () => { window.__compactEvents += 1; });
  });
  await tab.waitForFunction(() => document.getElementById('pin').checked === true);
  assert.equal(await tab.textContent('[data-c="savedNext"]'), 'QUARNEL NEXT · titres enregistrés');
  await tab.click('#compact');
  await tab.click('#pin');
  await tab.waitForFunction(() => document.getElementById('pin').checked === true && window.__QUARNEL_CALLS__.some((c) => c.cmd === 'native_companion_pin'));
  await tab.click('#cockpit');
  const calls = await tab.evaluate(() => window.__QUARNEL_CALLS__);
  assert.deepEqual(calls.map((c) => [c.cmd, c.args]), [
    ['native_companion_get_pinned', { label: 'live-float' }],
    ['native_live_window_layout', { orientation: 'companion-compact' }],
    ['native_companion_pin', { label: 'live-float', enabled: false }],
    ['native_live_focus_main', null],
  ]);
  assert.deepEqual(await tab.evaluate(() => [document.body.classList.contains('compact'), localStorage.getItem('vexmora:stu21:live-float:compact'), window.__compactEvents]),
    [true, '1', 1]);
  assert.equal(await tab.textContent('#notice'), 'refused');
});
