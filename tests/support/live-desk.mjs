// The real program started against the stand-in bridge of tests/support, with the
// LIVE desk ready, and the scripted scenario that bridge plays.
//
//   const port = await freePort();
//   const { app, main } = await launchLiveDesk({ home, port });
//   await playScenario(port, { decks: [...] });
//
// Or, inside a describe block, the whole start and clean-up of a fresh home:
//
//   const desk = liveDeskSuite({ library: TRACKS });
//   test('...', async () => { const { app, main, port } = desk; ... });
import { after, before } from 'node:test';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { freePort, launchQuarnel, makeHome } from './e2e.mjs';
import { ROOT } from './web-vm.mjs';

export const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
export const DESK_READY = 'window.VexMoraLook?.mounted === true && !!document.getElementById("vmLiveConnect")';

// A page expression giving a plain copy of part of the LIVE state.
export const liveState = (expr) => `JSON.parse(JSON.stringify(window.VexMoraLive.state.${expr}))`;

// Tells the stand-in bridge on `port` what to answer from now on.
export function playScenario(port, body) {
  return new Promise((resolve, reject) => {
    const text = JSON.stringify(body);
    const request = http.request({ host: '127.0.0.1', port, method: 'POST', path: '/__stand-in/scenario', headers: { 'Content-Length': Buffer.byteLength(text) } }, (response) => {
      response.resume();
      response.on('end', resolve);
    });
    request.on('error', reject);
    request.end(text);
  });
}

// Starts the program with the stand-in bridge on `port` and waits for the LIVE desk.
export async function launchLiveDesk({ home, port, dialogAnswers, env = {} }) {
  const app = await launchQuarnel({
    home,
    dialogAnswers,
    env: { QUARNEL_TEST_BRIDGE_PORT: String(port), QUARNEL_TEST_RESOURCE_FOLDER: path.join(ROOT, 'tests/support'), ...env },
  });
  // The caller only gets the program once the desk is up: close it here otherwise.
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(CORE_READY, { timeout: 30000 });
    await main.waitFor(DESK_READY, { timeout: 30000 });
    return { app, main };
  } catch (error) {
    await app.close();
    throw error;
  }
}

// Registers the before and after hooks of a describe block: a fresh home and port,
// the program started on them (again with `desk.start()`, e.g. after a quit),
// then closed and the home removed. The returned desk holds app, main, home and port.
//   library        tracks the library holds once the desk is up
//   dialogAnswers  (home) => the scripted answers of the host's dialogs
//   env            more settings for the program
export function liveDeskSuite({ library, dialogAnswers, env } = {}) {
  const desk = { app: null, main: null, home: null, port: null };
  desk.start = async () => {
    Object.assign(desk, await launchLiveDesk({ home: desk.home, port: desk.port, dialogAnswers: dialogAnswers?.(desk.home), env }));
  };
  before(async () => {
    desk.home = makeHome();
    desk.port = await freePort();
    await desk.start();
    if (library) await desk.main.evaluate(`VexMoraBridge.libraryTools.applySnapshot({ tracks: ${JSON.stringify(library)}, saved: [] }); true`);
  });
  after(async () => {
    await desk.app?.close();
    if (desk.home) fs.rmSync(desk.home, { recursive: true, force: true });
  });
  return desk;
}

// Opens the LIVE page from the main menu and waits until it is connected to the bridge.
export async function openConnectedLive(main) {
  await main.evaluate('document.querySelector(\'[data-go="live"]\').click()');
  await main.waitFor('window.VexMoraLive.state.connected === true', { timeout: 60000 });
}
