// The LIVE desk and its companion windows in the real program: the snapshot
// relayed by the host and accepted in order, commands obeyed from a LIVE
// window and ignored from the road-map window, and the NEXT selection saved
// as a rekordbox XML through the host's save dialog.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { waitFor } from '../support/e2e.mjs';
import { liveDeskSuite, openConnectedLive, playScenario } from '../support/live-desk.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';

const LIBRARY = [
  { id: 't1', artist: 'Kiko Lane', name: 'Midnight Drive', title: 'Midnight Drive', bpm: 124, key: '8A', genre: 'Techno', location: 'file://localhost/music/Midnight%20Drive.mp3', duration: 360 },
  { id: 't2', artist: 'Mara & Veldt', name: 'Harbour "Lights"', title: 'Harbour "Lights"', bpm: 126, key: '9A', genre: 'Techno', location: 'file://localhost/music/Harbour%20Lights.mp3', duration: 330 },
  { id: 't3', artist: 'Cloud Nine', name: 'Streaming Only', title: 'Streaming Only', bpm: 125, key: '9A', genre: 'Techno', location: 'https://tidal.com/browse/track/42' },
  { id: 't4', artist: 'Deep Rooms', name: 'Low Tide', title: 'Low Tide', bpm: 123, key: '8A', genre: 'Techno', location: 'file://localhost/music/Low%20Tide.mp3', duration: 400 },
];
// A companion page that keeps what its order filter accepts from the main window.
const COLLECT = `(() => {
  const accept = VexMoraCompanionUI.ordered();
  window.__snapshots = [];
  window.__refused = 0;
  return __QUARNEL__.event.listen('vexmora-live-update', (event) => {
    if (event.windowLabel === 'main' && accept(event.payload)) window.__snapshots.push(event.payload);
    else window.__refused += 1;
  }).then(() => true);
})()`;
const send = (payload) => `__QUARNEL__.event.emit('vexmora-live-command', ${JSON.stringify(payload)}).then(() => true)`;

describe('LIVE companion windows in the real program', () => {
  const desk = liveDeskSuite({ library: LIBRARY, dialogAnswers: (home) => [path.join(home, 'NEXT.xml')] });

  test('snapshots in order, commands from LIVE windows only, the NEXT XML through the host', async () => {
    const { app, main, home, port } = desk;
    await openConnectedLive(main);
    await playScenario(port, { decks: [
      { deck: 1, title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, key: '8A', elapsed: 30, duration: 360, playing: true },
      { deck: 2, title: 'Low Tide', artist: 'Deep Rooms', bpm: 123, key: '8A', elapsed: 0, duration: 400, playing: false },
    ] });
    await main.waitFor('window.VexMoraLive.state.focus?.status === "confirmed"', { timeout: 20000 });

    await main.evaluate('document.getElementById("vmLiveFloating").click()');
    const float = await app.page({ label: 'live-float' });
    await float.waitFor('!!window.VexMoraCompanionUI');
    assert.equal(await float.evaluate(COLLECT), true);
    await float.evaluate("__QUARNEL__.event.emit('vexmora-live-ready', 'live-float').then(() => true)");
    const scripted = 'window.__snapshots.find((s) => s.decks.length === 2 && s.decks[1].title === "Low Tide")';
    await float.waitFor(`!!${scripted}`, { timeout: 10000 });
    const first = await float.evaluate(scripted);
    assert.equal(first.connected, true);
    assert.deepEqual(first.decks.map((d) => [d.deck, d.title, d.xmlMatch]), [[1, 'Midnight Drive', 'exact'], [2, 'Low Tide', 'exact']]);

    for (const id of ['t2', 't3', 't4']) assert.equal(await float.evaluate(send({ action: 'addNext', id })), true);
    await float.waitFor('window.__snapshots.at(-1).next.length === 3', { timeout: 10000 });
    assert.deepEqual(await float.evaluate('window.__snapshots.at(-1).next.map((r) => [r.id, r.missing])'), [['t2', false], ['t3', false], ['t4', false]]);
    const sequences = await float.evaluate('window.__snapshots.map((s) => s.liveSequence)');
    assert.ok(sequences.every((n, i) => i === 0 || n > sequences[i - 1]), `in order: ${sequences}`);

    // The road-map window shows outside HTML: its commands are not obeyed.
    assert.deepEqual(await main.evaluate("__QUARNEL__.core.invoke('native_open_roadmap_window', { html: '<p>Feuille</p>', title: 'Feuille' }).then(() => true)"), true);
    const roadmap = await app.page({ label: 'roadmap' });
    for (const payload of [{ action: 'showExtra', value: true }, { action: 'stop' }, { action: 'removeNext', id: 't2', fingerprint: 'x' }]) {
      await roadmap.evaluate(send(payload));
    }
    assert.equal(await float.evaluate(send({ action: 'showExtra', value: true })), true);
    await main.waitFor('window.VexMoraLive.state.showExtra === true', { timeout: 10000 });
    const view = await main.evaluate('JSON.parse(JSON.stringify({ connected: VexMoraLive.state.connected, next: VexMoraLive.state.nextEntries.length }))');
    assert.deepEqual(view, { connected: true, next: 3 });

    await screenshotLocales(main, 'live-next', {
      prepare: async () => {
        await main.evaluate('document.getElementById("vmLiveSelectionPanel").scrollIntoView({ block: "center" }); true');
      },
    });

    await main.evaluate('document.getElementById("vmLiveNextXML").click()');
    const file = path.join(home, 'NEXT.xml');
    await waitFor(() => fs.existsSync(file), { what: 'the saved XML', timeout: 15000 });
    execFileSync('xmllint', ['--noout', file]);
    const xml = fs.readFileSync(file, 'utf8');
    assert.match(xml, /<NODE Name="QUARNEL NEXT" Type="1" KeyType="0" Entries="2">/);
    assert.match(xml, /Name="Harbour &quot;Lights&quot;" Artist="Mara &amp; Veldt"/);
    await main.waitFor('document.getElementById("vmLiveNextStatus").textContent.startsWith("XML créé : 2 piste(s) locale(s) · 1 piste(s) ignorée(s)")', { timeout: 10000 });
  });
});
