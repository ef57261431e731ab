// Outside addresses in the real program reach the system opener, here a
// recording xdg-open first on the PATH: a streaming track's site is only
// recorded, a store search is also fetched from the stand-in store the
// program's store host points at, which sees the query cut to 240 characters.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, waitFor } from '../support/e2e.mjs';
import { openedAddresses, recordingOpenerEnv, startStoreServer } from '../support/store-server.mjs';

const CORE_READY = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const home = makeHome();
const log = path.join(home, 'opened.jsonl');
const QUERY = `  Ana & Bo – Tide (Extended Mix) ${'acid '.repeat(60)}`;
let store;
let app;
let main;

before(async () => {
  store = await startStoreServer();
  app = await launchQuarnel({ home, env: { ...recordingOpenerEnv(log, store), QUARNEL_TEST_STORE_HOST: store.host } });
  main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 30000 });
});
after(async () => {
  await app?.close();
  await store?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

test('a store search is fetched from the stand-in store with its query cut to 240 characters', async () => {
  await main.evaluate(`VexMoraBridge.navigate("zove"); document.getElementById("zoveQuery").value = ${JSON.stringify(QUERY)};
    document.getElementById("zoveOpen").click()`);
  await waitFor(() => store.queries().length === 1, { what: 'the store stand-in to be asked' });
  const asked = QUERY.trim().slice(0, 240);
  assert.deepEqual(store.queries(), [asked]);
  await waitFor(() => openedAddresses(log).length === 1, { what: 'the opener log' });
  const [entry] = openedAddresses(log);
  assert.equal(entry.status, 200);
  const address = new URL(entry.url);
  assert.deepEqual([address.protocol, address.host, address.pathname, address.searchParams.get('query')], ['https:', store.host, '/music', asked]);
  await main.waitFor('document.getElementById("toast").textContent.startsWith("Recherche Zove transmise au navigateur : Ana & Bo")');
});

test('a streaming track opens its site through the opener and never reaches the store', async () => {
  const spotify = 'https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC';
  await main.evaluate(`VexMoraBridge.libraryTools.applySnapshot(${JSON.stringify({ tracks: [{ id: 'sp', name: 'Rise', artist: 'Ana', location: spotify }] })})`);
  assert.equal(await main.evaluate('VexMoraListen.listen(VexMoraBridge.state.tracks, 0)'), 'site');
  await waitFor(() => openedAddresses(log).length === 2, { what: 'the site opening' });
  assert.deepEqual(openedAddresses(log)[1], { url: spotify });
  assert.equal(store.queries().length, 1);
});
