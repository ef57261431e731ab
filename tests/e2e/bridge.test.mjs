// The real program with the stand-in bridge of tests/support/bridge-runtime:
// authorised from the main page, read, paused and resumed, stopped on exit.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { freePort, launchQuarnel, makeHome, waitFor } from '../support/e2e.mjs';
import { ROOT } from '../support/web-vm.mjs';

const settled = (call) => `(${call}).then((value) => ({ ok: true, value }), (error) => ({ ok: false, value: error }))`;
const invoke = (name, args = '{}') => settled(`__QUARNEL__.core.invoke(${JSON.stringify(name)}, ${args})`);


function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

describe('the bridge service from the main window', () => {
  let app;
  let main;
  let home;
  let opened;

  before(async () => {
    home = makeHome();
    // A recording opener in place of the desktop's.
    const bin = path.join(home, 'bin');
    opened = path.join(home, 'opened.txt');
    fs.mkdirSync(bin, { recursive: true });
    fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
    app = await launchQuarnel({
      home,
      env: {
        PATH: `${bin}:${process.env.PATH}`,
        QUARNEL_TEST_BRIDGE_PORT: String(await freePort()),
        QUARNEL_TEST_RESOURCE_FOLDER: path.join(ROOT, 'tests/support'),
      },
    });
    main = await app.page({ label: 'main' });
  });
  after(() => {
    app?.close();
    if (home) fs.rmSync(home, { recursive: true, force: true });
  });

  test('runs the owned bridge, reads it, pauses its capture and stops it on exit', async () => {
    const started = await main.evaluate(invoke('native_bridge_lifecycle', '{ enabled: true, confirmed: true }'),
      { timeout: 30000 });
    assert.equal(started.ok, true, JSON.stringify(started));
    assert.equal(started.value.ownedReady, true);
    assert.equal(started.value.managedByVexMora, true);
    const { pid } = started.value;
    assert.equal(typeof pid, 'number');

    const status = await main.evaluate(invoke('native_bridge_bundle_status'));
    assert.equal(status.value.bundled, true);
    assert.equal(status.value.watchdogActive, true);

    const capture = await main.evaluate(invoke('native_bridge_read', '{ route: "now-playing" }'));
    assert.equal(capture.ok, true, JSON.stringify(capture));
    assert.equal(capture.value.ok, true);
    assert.deepEqual(capture.value.data.decks.map((deck) => deck.title), ['Midnight Drive', 'Harbour Lights']);

    for (const action of ['pause', 'resume']) {
      const answer = await main.evaluate(invoke('native_bridge_capture', `{ action: "${action}" }`));
      assert.equal(answer.ok, true, JSON.stringify(answer));
      assert.equal(answer.value.data.captureSafety.paused, action === 'pause');
    }
    const refused = await main.evaluate(invoke('native_bridge_read', '{ route: "../admin" }'));
    assert.deepEqual(refused, { ok: false, value: 'Route LIVE non autorisée' });

    const link = await main.evaluate(invoke('native_open_listening_link', '{ url: "https://FR.Beatport.com:443/track/x/1" }'));
    assert.deepEqual(link, { ok: true, value: 'https://fr.beatport.com/track/x/1' });
    await waitFor(() => fs.existsSync(opened) && fs.readFileSync(opened, 'utf8').includes('https://fr.beatport.com/track/x/1'),
      { timeout: 10000, what: 'the opener to record the link' });
    const bad = await main.evaluate(invoke('native_open_listening_link', '{ url: "https://beatport.com.evil.example/" }'));
    assert.deepEqual(bad, { ok: false, value: 'INVALID_LISTENING_LINK' });

    main.evaluate('__QUARNEL__.core.invoke("native_confirm_close")').catch(() => {});
    let timer;
    const exit = await Promise.race([app.exitCode, new Promise((resolve) => { timer = setTimeout(resolve, 20000, 'running'); })]);
    clearTimeout(timer);
    assert.deepEqual(exit, { code: 0, signal: null });
    const log = fs.readFileSync(path.join(home, '.local/share/com.vexmora.pro/bridge-runtime.log'), 'utf8');
    assert.match(log, /\nSTOP \d+-\d+\n/);
    assert.match(log, /REQUEST GET \/api\/now-playing/);
    assert.doesNotMatch(log, /admin/);
    await waitFor(() => !alive(pid), { timeout: 10000, what: 'the bridge to end' });
  });
});

describe('exit with a bridge that ignores the stop line', () => {
  test('waits its six seconds, says so on the error output and kills nothing', async () => {
    const home = makeHome();
    const scenario = path.join(home, 'scenario.json');
    fs.writeFileSync(scenario, JSON.stringify({ ignoreStop: true }));
    const app = await launchQuarnel({
      home,
      env: {
        QUARNEL_TEST_BRIDGE_PORT: String(await freePort()),
        QUARNEL_TEST_RESOURCE_FOLDER: path.join(ROOT, 'tests/support'),
        QUARNEL_BRIDGE_SCENARIO: scenario,
      },
    });
    let pid;
    try {
      const main = await app.page({ label: 'main' });
      const started = await main.evaluate(invoke('native_bridge_lifecycle', '{ enabled: true, confirmed: true }'),
        { timeout: 30000 });
      assert.equal(started.value?.ownedReady, true, JSON.stringify(started));
      pid = started.value.pid;
      main.evaluate('__QUARNEL__.core.invoke("native_confirm_close")').catch(() => {});
      let timer;
      const exit = await Promise.race([app.exitCode, new Promise((resolve) => { timer = setTimeout(resolve, 30000, 'running'); })]);
      clearTimeout(timer);
      assert.deepEqual(exit, { code: 0, signal: null });
      assert.match(app.stderr, /Arrêt Bridge : Arrêt du Bridge possédé non confirmé ; surveillance désactivée\. Consulter le diagnostic\./);
      assert.equal(alive(pid), true);
    } finally {
      if (pid && alive(pid)) process.kill(pid, 'SIGKILL');  // the test's own clean-up
      await app.close();
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
});
