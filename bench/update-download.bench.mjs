// In the real program: downloading and verifying a 200 MB update package from the
// stand-in update server beside a plain download of the same file from the same
// server with curl, alternated in the same run. Goal: at most 1.3x, and no task over
// 50 ms in the main page while the progress events arrive.
// The download is verified (the package ready to install) when the host stops the
// bridge it owns: the stand-in bridge's log is last written by its stop line. What
// follows belongs to installing (bridge stop, the second verification from disk, the
// installer start, which the package refuses so that the program lives on) and is
// printed on its own line.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, waitFor } from '../tests/support/e2e.mjs';
import { installerPackage, startUpdateServer, updateRunEnv } from '../tests/support/update-server.mjs';

const SIZE = (Number(process.env.BENCH_PACKAGE_MB) || 200) * 1024 * 1024;
const ROUNDS = 3;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const server = await startUpdateServer();
const home = makeHome();
const { url } = server.offer({
  version: '4.0.45',
  package: installerPackage('/dev/null', { interpreter: '/nonexistent/shell', padding: SIZE }),
});
const bridgeLog = path.join(home, '.local/share/com.vexmora.pro/bridge-runtime.log');
const stopCount = () => (fs.readFileSync(bridgeLog, 'utf8').match(/^STOP /gm) ?? []).length;
const app = await launchQuarnel({
  home,
  env: await updateRunEnv(server, home),
});
try {
  const main = await app.page({ label: 'main' });
  await main.evaluate(`(() => {
    window.__bench = { events: 0, longest: 0, watching: false };
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) if (window.__bench.watching) window.__bench.longest = Math.max(window.__bench.longest, entry.duration);
    }).observe({ entryTypes: ['longtask'] });
    __QUARNEL__.event.listen('vm-update-progress', () => { window.__bench.events += 1; });
  })()`);
  const program = [];
  const install = [];
  const curl = [];
  let longest = 0;
  let events = 0;
  for (let round = 0; round < ROUNDS; round++) {
    const checked = await main.evaluate("__QUARNEL__.core.invoke('native_update_check')");
    if (!checked.available) throw new Error(`no update offered: ${JSON.stringify(checked)}`);
    const bridge = await main.evaluate("__QUARNEL__.core.invoke('native_bridge_lifecycle', { enabled: true, confirmed: true })", { timeout: 30000 });
    if (!bridge.ownedReady) throw new Error(`the stand-in bridge did not start: ${JSON.stringify(bridge)}`);
    const stopsBefore = stopCount();
    await main.evaluate('window.__bench.events = 0; window.__bench.longest = 0; window.__bench.watching = true');
    const answer = await main.evaluate(`(async () => {
      const start = Date.now();
      const error = await __QUARNEL__.core.invoke('native_update_install').then(() => null, (e) => String(e));
      return { start, end: Date.now(), error };
    })()`, { timeout: 300000 });
    if (!/^Démarrage de l'installateur impossible/.test(answer.error)) throw new Error(`unexpected answer: ${answer.error}`);
    const seen = await main.evaluate('window.__bench.watching = false, window.__bench');
    await waitFor(() => stopCount() === stopsBefore + 1, { timeout: 10000, what: 'the stop line in the bridge log' });
    const ready = fs.statSync(bridgeLog).mtimeMs;
    program.push(ready - answer.start);
    install.push(answer.end - ready);
    longest = Math.max(longest, seen.longest);
    events = seen.events;

    const target = path.join(home, 'curl.bin');
    const start = process.hrtime.bigint();
    // The server lives in this process: curl runs beside it, never blocking it.
    await promisify(execFile)('curl', ['-sS', '--cacert', server.caFile, '-o', target, url]);
    curl.push(Number(process.hrtime.bigint() - start) / 1e6);
    fs.rmSync(target);
  }
  const p = median(program);
  const c = median(curl);
  const mb = SIZE / 1024 / 1024;
  const list = (values) => values.map((v) => v.toFixed(0)).join(', ');
  console.log(`download + verify ${mb} MB (program) ${p.toFixed(0).padStart(7)} ms  [${list(program)}]`);
  console.log(`plain download with curl           ${c.toFixed(0).padStart(7)} ms  [${list(curl)}]`);
  console.log(`ratio ${(p / c).toFixed(2)}x (goal <= 1.3x)`);
  console.log(`then the install step (bridge stop, second verification from disk, installer start) ${median(install).toFixed(0)} ms  [${list(install)}]`);
  console.log(`progress events per download ${events}; longest main-page task while they arrived ${longest.toFixed(0)} ms (goal: none over 50 ms)`);
} finally {
  await app.close();
  fs.rmSync(home, { recursive: true, force: true });
  server.close();
}
