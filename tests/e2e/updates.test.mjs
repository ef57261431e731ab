// The real program against the stand-in update server: check, download with
// progress, verification, the owned bridge stopped, the installer stand-in started
// and the program ended with code 0; and the refusals that leave things as they were.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, sleep, waitFor } from '../support/e2e.mjs';
import { blake2b512, installerPackage, startUpdateServer, updateRunEnv } from '../support/update-server.mjs';

const settled = (call) => `(${call}).then((value) => ({ ok: true, value }), (error) => ({ ok: false, value: String(error) }))`;
const invoke = (name, args = '{}') => settled(`__QUARNEL__.core.invoke(${JSON.stringify(name)}, ${args})`);
const bridgeLog = (home) => path.join(home, '.local/share/com.vexmora.pro/bridge-runtime.log');

async function launch(server, extra = {}, home = makeHome()) {
  const app = await launchQuarnel({
    home,
    env: { ...(await updateRunEnv(server, home)), ...extra },
  });
  const main = await app.page({ label: 'main' });
  await main.evaluate(`window.__progress = []; __QUARNEL__.event.listen('vm-update-progress', (e) => window.__progress.push(e.payload))`);
  const started = await main.evaluate(invoke('native_bridge_lifecycle', '{ enabled: true, confirmed: true }'), { timeout: 30000 });
  assert.equal(started.value?.ownedReady, true, JSON.stringify(started));
  return { app, main, home };
}

const stops = (home) => (fs.readFileSync(bridgeLog(home), 'utf8').match(/^STOP /gm) ?? []).length;

describe('an update found, downloaded and handed to the installer', () => {
  let server;
  let run;
  before(async () => { server = await startUpdateServer(); });
  after(async () => {
    await run?.app.close();
    if (run) fs.rmSync(run.home, { recursive: true, force: true });
    server.close();
  });

  test('stops the bridge before the installer starts and ends with code 0', async () => {
    const home = makeHome();
    const marker = path.join(home, 'installed.txt');
    const bytes = installerPackage(marker, { bridgeLog: bridgeLog(home), padding: 3 << 20 });
    const { file } = server.offer({ version: '4.0.45', package: bytes, framing: 'hold' });
    run = await launch(server, {}, home);

    const check = await run.main.evaluate(invoke('native_update_check'));
    assert.deepEqual(check, { ok: true, value: { available: true, current: '4.0.44', version: '4.0.45', notes: 'Corrections et nouveautés', date: '2026-12-20 9:05:00.12 +02:00:00' } });
    assert.deepEqual(Object.keys(check.value), ['available', 'current', 'version', 'notes', 'date']);
    assert.equal(server.log.at(-1).headers.accept, 'application/json');

    run.main.evaluate(invoke('native_update_install')).catch(() => {});
    const size = bytes.length;
    const progress = await waitFor(async () => {
      const seen = await run.main.evaluate('window.__progress');
      return seen.length && seen.at(-1).downloaded === size - 1 ? seen : null;
    }, { timeout: 20000, what: 'the download to reach the held last byte' });
    assert.ok(progress.every((event) => event.total === null), 'a chunked answer has no total');
    assert.ok(progress.every((event, i) => i === 0 || event.downloaded > progress[i - 1].downloaded));
    assert.equal(stops(run.home), 0, 'nothing stops before the package is verified');

    server.release();
    const exit = await Promise.race([run.app.exitCode, sleep(30000).then(() => 'running')]);
    assert.deepEqual(exit, { code: 0, signal: null });
    await waitFor(() => fs.existsSync(marker), { timeout: 10000, what: 'the installer stand-in to write its marker' });
    const written = Object.fromEntries(fs.readFileSync(marker, 'utf8').trim().split('\n').map((line) => line.split(/:(.*)/s).slice(0, 2)));
    assert.equal(written.args, '--passive');
    assert.equal(written.digest, blake2b512(file));
    assert.equal(written['bridge-stops'], '1', 'the stop line reached the bridge before the installer ran');
    assert.equal(server.log.at(-1).headers.accept, 'application/octet-stream');
  });
});

describe('update refusals in the real program', () => {
  let server;
  let run;
  before(async () => {
    server = await startUpdateServer();
    run = await launch(server, { QUARNEL_TEST_UPDATE_SIZE_CAP: String(1 << 20) });
  });
  after(async () => {
    await run?.app.close();
    if (run) fs.rmSync(run.home, { recursive: true, force: true });
    server.close();
  });

  const attempt = async () => {
    const check = await run.main.evaluate(invoke('native_update_check'));
    assert.equal(check.value?.available, true, JSON.stringify(check));
    return run.main.evaluate(invoke('native_update_install'), { timeout: 30000 });
  };
  const bridgeRunning = async () => (await run.main.evaluate(invoke('native_bridge_bundle_status'))).value.ownedReady;

  test('each refusal leaves the bridge running and nothing installed', async () => {
    const marker = path.join(run.home, 'installed.txt');
    const cases = [
      { label: 'over the size cap', offer: { padding: 2 << 20 }, error: /trop volumineux/ },
      { label: 'over the size cap, chunked', offer: { padding: 2 << 20, framing: 'chunked' }, error: /trop volumineux/ },
      { label: 'a dropped connection', offer: { padding: 1 << 19, framing: 'drop' }, error: /interrompu/ },
      { label: 'signed by another key', offer: { key: 'other' }, error: /autre clé/ },
      { label: 'an older package offered as newer', offer: { signedVersion: '4.0.43' }, error: /version différente/ },
    ];
    for (const { label, offer, error } of cases) {
      const { padding = 0, ...rest } = offer;
      server.offer({ version: '4.0.45', package: installerPackage(marker, { padding }), ...rest });
      const answer = await attempt();
      assert.equal(answer.ok, false, label);
      assert.match(answer.value, error, label);
      assert.equal(await bridgeRunning(), true, label);
      assert.equal(stops(run.home), 0, label);
    }
    const again = await run.main.evaluate(invoke('native_update_install'));
    assert.deepEqual(again, { ok: false, value: 'Aucune mise à jour à installer : vérifie d\'abord.' });
    server.answer(204);
    assert.equal((await run.main.evaluate(invoke('native_update_check'))).value.available, false);
    assert.equal(fs.existsSync(marker), false);
  });

  test('an installer that cannot start leaves the bridge stopped and says so', async () => {
    server.offer({ version: '4.0.45', package: installerPackage('/dev/null', { interpreter: '/nonexistent/shell' }) });
    const answer = await attempt();
    assert.equal(answer.ok, false);
    assert.match(answer.value, /^Démarrage de l'installateur impossible/);
    await waitFor(() => stops(run.home) === 1, { timeout: 10000, what: 'the stop line in the bridge log' });
    assert.equal(await bridgeRunning(), false);
  });
});
