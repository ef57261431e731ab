// The LIVE desk of the real program against the stand-in bridge it starts:
// connection on showing LIVE, a scripted scenario's decks with their verdicts,
// the spacing of polls, capture pause and resume, and the stop line.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { waitFor } from '../support/e2e.mjs';
import { liveDeskSuite, liveState as live, playScenario } from '../support/live-desk.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';

describe('the LIVE desk with the stand-in bridge', () => {
  const desk = liveDeskSuite();
  const logFile = () => path.join(desk.home, '.local/share/com.vexmora.pro/bridge-runtime.log');

  test('showing LIVE connects, follows the scripted decks, pauses, resumes and stops', async () => {
    const { main, port } = desk;
    await main.evaluate('document.querySelector(\'[data-go="live"]\').click()');
    await main.waitFor('document.getElementById("vmLiveBridgeLightLabel").textContent === "Bridge connecté"', { timeout: 60000 });
    await main.evaluate('window.VexMoraI18n.setLocale("en")');
    await main.waitFor('document.getElementById("vmLiveBridgeLightLabel").textContent === "Bridge connected"');
    await main.evaluate('window.VexMoraI18n.setLocale("fr")');

    await playScenario(port, { decks: [
      { deck: 1, title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, key: '8A', elapsed: 30, duration: 360, playing: false },
      { deck: 2, title: '<b>Harbour</b> Lights', artist: 'Mara Veldt', bpm: 126, key: '9A', elapsed: 10, duration: 330, playing: true },
    ] });
    await main.waitFor('window.VexMoraLive.state.decks.some((d) => d.deck === 2 && d.playing) && window.VexMoraLive.state.focus.status === "confirmed"', { timeout: 20000 });
    const view = await main.evaluate(live('decks.map((d) => [d.deck, d.title, d.playing])'));
    assert.deepEqual(view, [[1, 'Midnight Drive', false], [2, '<b>Harbour</b> Lights', true]]);
    assert.equal(await main.evaluate(live('focus.deck')), 2);
    assert.equal(await main.evaluate('document.getElementById("vmDeckTitle2").textContent'), '<b>Harbour</b> Lights');
    assert.equal(await main.evaluate('document.querySelectorAll("#live b").length > 0 && !document.getElementById("vmDeckTitle2").querySelector("b")'), true);

    await screenshotLocales(main, 'live');

    await main.evaluate('document.getElementById("vmLiveCapturePause").click()');
    // Every later capture writes its own status line: the light and the buttons tell the pause.
    await main.waitFor('document.getElementById("vmLiveBridgeLightLabel").textContent === "Capture en pause" && !document.getElementById("vmLiveCaptureResume").hidden', { timeout: 10000 });
    await main.evaluate('document.getElementById("vmLiveCaptureResume").click()');
    await main.waitFor('document.getElementById("vmLiveBridgeLightLabel").textContent === "Bridge connecté" && !document.getElementById("vmLiveCapturePause").hidden', { timeout: 10000 });

    // Polls follow the 480 ms tick: never more than one per period.
    const polls = (from) => (fs.readFileSync(logFile(), 'utf8').slice(from).match(/now-playing/g) || []).length;
    const first = fs.readFileSync(logFile(), 'utf8').length;
    await waitFor(() => polls(first) >= 1, { timeout: 5000, what: 'a poll' });
    const start = fs.readFileSync(logFile(), 'utf8').length;
    const startedAt = Date.now();
    await waitFor(() => polls(start) >= 12, { timeout: 20000, what: 'twelve polls' });
    const count = polls(start);
    // One poll may be in flight at each end of the window.
    assert.ok(count <= (Date.now() - startedAt) / 480 + 2, `${count} polls in ${Date.now() - startedAt} ms`);

    await main.evaluate('document.getElementById("vmLiveStop").click()');
    await waitFor(() => /\nSTOP \d+-\d+\n/.test(fs.readFileSync(logFile(), 'utf8')), { timeout: 15000, what: 'the stand-in to receive the stop line' });
    assert.equal(await main.evaluate('window.VexMoraLive.state.connected'), false);
    assert.equal(await main.evaluate('document.getElementById("vmLiveStatus").textContent'), 'Synchronisation arrêtée. Aucun morceau n’est actuellement suivi.');
  });
});
