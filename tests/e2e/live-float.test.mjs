// The Dazivaver UZEZ window in the real program with the stand-in bridge: it
// follows the LIVE desk through a scripted night (decks, the engine's timers,
// the change of deck and the desk's history), and a target prepared there is
// acknowledged by the hidden coach engine.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { screenshotFolder } from '../support/e2e.mjs';
import { liveDeskSuite, openConnectedLive, playScenario } from '../support/live-desk.mjs';

const shots = screenshotFolder();
const LIBRARY = [
  { id: 'n1', artist: 'Kiko Lane', name: 'Midnight Drive', title: 'Midnight Drive', bpm: 124, key: '8A', genre: 'House', energy: 60, duration: 360 },
  { id: 'n2', artist: 'Mara Veldt', name: 'Harbour Lights', title: 'Harbour Lights', bpm: 124, key: '9A', genre: 'House', energy: 65, duration: 330 },
  { id: 'n3', artist: 'Ines Obara', name: 'Copper Sky', title: 'Copper Sky', bpm: 125, key: '8B', genre: 'House', energy: 70, duration: 300 },
  { id: 'n4', artist: 'Deep Rooms', name: 'Low Tide', title: 'Low Tide', bpm: 123, key: '7A', genre: 'House', energy: 55, duration: 400 },
];
const deck = (n, title, artist, playing, elapsed, key) => ({ deck: n, title, artist, bpm: 124, key, elapsed, duration: 360, playing });

const VIEW = `(() => ({
  decks: [...document.querySelectorAll('.cn-deck')].map((d) => [d.querySelector('.cn-deck-title').textContent, d.querySelector('.cn-badge').textContent]),
  reference: document.getElementById('wheel').dataset.reference,
  now: document.getElementById('nowTitle').textContent,
  detect: document.getElementById('detect').dataset.state,
  cards: [...document.querySelectorAll('#proposals .cn-card')].map((c) => c.dataset.id),
  notice: [document.getElementById('notice').dataset.state, document.getElementById('notice').textContent],
  history: [...document.querySelectorAll('#historyList .cn-history-title')].map((r) => r.textContent),
}))()`;

describe('Dazivaver UZEZ through the LIVE desk', () => {
  const program = liveDeskSuite({ library: LIBRARY });

  test('the window follows the night, and a target prepared there is acknowledged by the engine', async () => {
    const { app, main, port } = program;
    await openConnectedLive(main);
    await playScenario(port, { decks: [deck(1, 'Midnight Drive', 'Kiko Lane', true, 60, '8A'), deck(2, 'Harbour Lights', 'Mara Veldt', false, 0, '9A')] });
    await main.waitFor('window.VexMoraLive.state.current?.title === "Midnight Drive"', { timeout: 20000 });

    await main.evaluate('document.getElementById("vmLiveFloating").click(); true');
    const float = await app.page({ label: 'live-float' });
    await float.waitFor('!!window.VexMoraLiveFloatPage', { timeout: 20000 });
    await float.waitFor('document.getElementById("nowTitle").textContent === "Midnight Drive" && document.querySelectorAll("#proposals .cn-card").length > 0', { timeout: 20000 });
    const first = await float.evaluate(VIEW);
    assert.deepEqual(first.decks, [['Midnight Drive', 'ON AIR'], ['Harbour Lights', 'Chargé']]);
    assert.equal(first.reference, '1');
    assert.equal(first.detect, 'playing');
    assert.ok(!first.cards.includes('n1'), 'the playing track is not proposed');

    // The engine's timers run in the window.
    await float.waitFor('/^\\d+:\\d\\d$/.test(document.getElementById("launchValue").textContent)', { timeout: 20000 });
    for (const locale of ['fr', 'en']) {
      await float.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)}); true`);
      for (const [name, width, height, compact] of [['window', 430, 760, false], ['compact', 430, 560, true], ['small', 320, 360, false]]) {
        await float.evaluate(`(() => { const box = document.getElementById('compact'); if (box.checked !== ${compact}) box.click(); return true; })()`);
        await float.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
        await float.waitFor(`innerWidth === ${width} && document.documentElement.lang === ${JSON.stringify(locale)}`);
        await float.screenshot(path.join(shots, `live-float-${locale}-${name}-${width}x${height}.png`));
      }
    }
    await float.client.Emulation.clearDeviceMetricsOverride();
    await float.evaluate('(() => { const box = document.getElementById("compact"); if (box.checked) box.click(); window.VexMoraI18n.setLocale("fr"); return true; })()');

    // The engine's coach snapshots reach the window; a prepared target comes back accepted.
    await float.waitFor('!!window.VexMoraLiveFloatPage.model.state.service', { timeout: 20000 });
    const target = first.cards[0];
    await float.evaluate(`document.querySelector('#proposals .cn-card[data-id="${target}"] .cn-prepare').click(); true`);
    await float.waitFor('document.getElementById("notice").dataset.state === "accepted"', { timeout: 10000 });
    assert.equal((await float.evaluate(VIEW)).notice[1], 'Cible préparée dans Mix Coach');
    const engine = await app.page({ label: 'live-service' });
    assert.equal(await engine.evaluate('String(window.VexMoraLiveService.engine.state.selectedTarget?.id ?? "")'), target);

    // The night goes on: deck 2 takes over, the window follows and the history grows.
    await playScenario(port, { decks: [deck(1, 'Midnight Drive', 'Kiko Lane', false, 340, '8A'), deck(2, 'Harbour Lights', 'Mara Veldt', true, 20, '9A')] });
    await float.waitFor('document.getElementById("nowTitle").textContent === "Harbour Lights"', { timeout: 30000 });
    const later = await float.evaluate(VIEW);
    assert.equal(later.reference, '2');
    assert.deepEqual(later.decks.map((d) => d[1]), ['Chargé', 'ON AIR']);
    // The history is the desk's own list, newest first.
    const desk = JSON.parse(await main.evaluate('JSON.stringify(window.VexMoraLive.state.history.map((e) => e.title + " · " + e.artist))'));
    assert.ok(desk.length > 0);
    await float.waitFor(`JSON.stringify([...document.querySelectorAll('#historyList .cn-history-title')].map((r) => r.textContent)) === ${JSON.stringify(JSON.stringify(desk))}`, { timeout: 10000 });
  });
});
