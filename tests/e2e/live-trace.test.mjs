// The passive trace in the real program with the stand-in bridge: started from
// the desk's buttons, taken up by the engine window, Dazivaver UZEZ and Mix
// Coach, then collected after Mix Coach was closed and saved through the save
// dialog stand-in.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { screenshotFolder, waitFor } from '../support/e2e.mjs';
import { liveDeskSuite, openConnectedLive, playScenario } from '../support/live-desk.mjs';

const shots = screenshotFolder();
const TRACE = 'window.VexMoraCompanionUI.diagnostic';

describe('the passive trace across the LIVE windows', () => {
  const desk = liveDeskSuite({ dialogAnswers: (home) => [path.join(home, 'trace.json')] });

  test('started on the desk, collected with Mix Coach closed, saved through the dialog', async () => {
    const { app, main, home, port } = desk;
    await openConnectedLive(main);
    await playScenario(port, { decks: [
      { deck: 1, title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, key: '8A', elapsed: 40, duration: 360, playing: true },
      { deck: 2, title: 'Low Tide', artist: 'Deep Rooms', bpm: 123, key: '8A', elapsed: 0, duration: 400, playing: false },
    ] });
    await main.waitFor('window.VexMoraLive.state.focus?.status === "confirmed"', { timeout: 20000 });
    await main.evaluate('document.getElementById("vmLiveFloating").click(); document.getElementById("vmLiveOpenCoach").click(); true');
    const windows = {};
    for (const label of ['live-service', 'live-float', 'live-coach']) {
      windows[label] = await app.page({ label });
      await windows[label].waitFor(`typeof ${TRACE}.collectAll === "function"`, { timeout: 20000 });
    }

    await main.evaluate('window.VexMoraProductUX.navigate("settings41", "bridge"); true');
    await main.waitFor('document.getElementById("vmLiveTraceToggle")?.offsetParent !== null', { timeout: 10000 });
    await main.evaluate('document.getElementById("vmLiveTraceToggle").click(); true');
    for (const page of Object.values(windows)) await page.waitFor(`${TRACE}.enabled() === true`, { timeout: 10000 });
    // A steady stream of snapshots merges into one growing entry.
    await windows['live-service'].waitFor(`${TRACE}.snapshot().some((e) => e.stage === "service" && e.reason === "received" && e.count > 1)`, { timeout: 15000 });
    await windows['live-coach'].waitFor(`${TRACE}.snapshot().some((e) => e.kind === "timer")`, { timeout: 15000 });
    await main.waitFor(`${TRACE}.snapshot().some((e) => e.stage === "native-roundtrip" && e.reason === "success")`, { timeout: 15000 });

    for (const locale of ['fr', 'en']) {
      await main.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)}); true`);
      for (const [width, height] of [[1440, 900], [980, 650]]) {
        await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
        await main.waitFor(`innerWidth === ${width} && document.documentElement.lang === ${JSON.stringify(locale)}`);
        await main.evaluate('document.getElementById("vmLiveTraceTools").scrollIntoView({ block: "center" }); true');
        await main.screenshot(path.join(shots, `live-trace-${locale}-${width}x${height}.png`));
      }
    }
    await main.client.Emulation.clearDeviceMetricsOverride();
    assert.equal(await main.evaluate('document.getElementById("vmLiveTraceToggle").textContent'), 'Stop the trace');
    await main.evaluate('window.VexMoraI18n.setLocale("fr"); true');

    // Mix Coach closed: its part of the trace goes with it.
    await main.client.Target.closeTarget({ targetId: windows['live-coach'].target.id });
    await waitFor(async () => (await main.evaluate('__QUARNEL__.core.invoke("native_live_coach_window_is_open")')) === false, { what: 'Mix Coach to close', timeout: 15000 });

    await main.evaluate('document.getElementById("vmLiveTraceSave").click(); true');
    const file = path.join(home, 'trace.json');
    await waitFor(() => fs.existsSync(file), { what: 'the saved trace', timeout: 15000 });
    const text = fs.readFileSync(file, 'utf8');
    assert.match(text, /^\{\n {2}"schema": "STU21\.9\.4-passive",/);
    const trace = JSON.parse(text);
    assert.deepEqual(trace.missing, ['coach']);
    assert.deepEqual(Object.keys(trace.components).sort(), ['cockpit', 'next', 'service']);
    for (const name of ['cockpit', 'next', 'service']) assert.equal(trace.components[name].enabled, true, name);
    const received = trace.components.service.entries.find((e) => e.stage === 'service' && e.reason === 'received' && e.count > 1);
    const published = trace.components.cockpit.entries.find((e) => e.stage === 'desktop' && e.reason === 'publish');
    assert.match(received.session, /^[0-9a-f]{8}$/);
    assert.notEqual(received.session, published.session, 'each window has its own salt');
    assert.ok(!text.includes('Midnight Drive') && !text.includes('Kiko Lane'), 'no title or artist in the saved trace');
    const [request] = app.dialogs.requests();
    assert.equal(request.defaultName, 'Quarnel-coach-passif.json');
  });
});
