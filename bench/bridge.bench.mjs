// The bridge read from the page against the stand-in bridge: `native_bridge_read`
// "now-playing" (one ping for the capture permission, then the GET), median of
// 1,000, beside its three parts measured alone in the same run: a bare ping and
// a bare GET of the route from this process, and an empty channel call.
// Goal: the read within 1.5 times the sum of the three.
// Then activation until owned-ready beside starting the stand-in alone until it
// answers. Goal: within the bare start plus one 100-ms step of the start loop.
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import { freePort, launchQuarnel } from '../tests/support/e2e.mjs';
import { ROOT } from '../tests/support/web-vm.mjs';

const RUNS = Number(process.env.BENCH_RUNS) || 1000;
const STARTS = Number(process.env.BENCH_STARTS) || 5;
const BUNDLE = path.join(ROOT, 'tests/support/bridge-runtime');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(2)} ms`;


// One request on a fresh connection, read until the peer closes; resolves with the bytes or null.
function exchange(port, request) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    socket.on('connect', () => socket.write(request));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', () => resolve(Buffer.concat(chunks)));
    socket.on('error', () => resolve(null));
  });
}

const PING = 'GET /api/ping HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n';
const route = (port) => `GET /api/now-playing HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`;

async function timeEach(runs, once) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    await once();
    times.push(performance.now() - start);
  }
  return median(times);
}

// The stand-in started alone, as the host starts it, until a ping answers.
async function bareStart() {
  const port = await freePort();
  const start = performance.now();
  const child = spawn(path.join(BUNDLE, 'node'), ['server.js'], {
    cwd: BUNDLE, env: { ...process.env, QUARNEL_TEST_BRIDGE_PORT: String(port) }, stdio: ['pipe', 'ignore', 'ignore'],
  });
  while (!(await exchange(port, PING))?.length) await new Promise((resolve) => setTimeout(resolve, 5));
  const elapsed = performance.now() - start;
  child.stdin.end();
  await new Promise((resolve) => child.on('exit', resolve));
  return elapsed;
}

const invokeTimes = (name, args, runs) => `(async () => {
  const times = [];
  for (let i = 0; i < ${runs}; i += 1) {
    const start = performance.now();
    await __QUARNEL__.core.invoke(${JSON.stringify(name)}, ${args});
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
})()`;

const timed = (call) => `(async () => { const start = performance.now(); const value = await ${call};
  return { ms: performance.now() - start, value }; })()`;

async function main() {
  const port = await freePort();
  const app = await launchQuarnel({
    env: { QUARNEL_TEST_BRIDGE_PORT: String(port), QUARNEL_TEST_RESOURCE_FOLDER: path.dirname(BUNDLE) },
  });
  try {
    const page = await app.page({ label: 'main' });
    const activations = [];
    for (let i = 0; i < STARTS; i += 1) {
      const started = await page.evaluate(
        timed('__QUARNEL__.core.invoke("native_bridge_lifecycle", { enabled: true, confirmed: true })'), { timeout: 30000 });
      if (!started.value.ownedReady) throw new Error(`bridge not ready: ${JSON.stringify(started.value)}`);
      activations.push(started.ms);
      if (i < STARTS - 1) await page.evaluate('__QUARNEL__.core.invoke("native_bridge_lifecycle", { enabled: false, confirmed: false })');
    }
    const bareStarts = [];
    for (let i = 0; i < STARTS; i += 1) bareStarts.push(await bareStart());

    const timeout = 20 * 60 * 1000;
    const read = await page.evaluate(invokeTimes('native_bridge_read', '{ route: "now-playing" }', RUNS), { timeout });
    const empty = await page.evaluate(invokeTimes('native_close_cancelled', '{}', RUNS), { timeout });
    const ping = await timeEach(RUNS, () => exchange(port, PING));
    const get = await timeEach(RUNS, () => exchange(port, route(port)));
    const parts = ping + get + empty;

    console.log(`now-playing read from the page, median of ${RUNS}: ${ms(read)}`);
    console.log(`  bare ping ${ms(ping)} + bare GET ${ms(get)} + empty channel call ${ms(empty)} = ${ms(parts)}`);
    console.log(`  ratio ${(read / parts).toFixed(2)} (goal <= 1.50)`);
    const activation = median(activations);
    const bare = median(bareStarts);
    console.log(`activation to owned-ready, median of ${STARTS}: ${ms(activation)}`);
    console.log(`  stand-in started alone until it answers: ${ms(bare)}; goal <= ${ms(bare + 100)}`);
    console.log(`  ratio ${(activation / (bare + 100)).toFixed(2)} (goal <= 1.00)`);
  } finally {
    await app.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
