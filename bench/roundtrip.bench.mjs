// Round trip of a command from the main page of the real program, against an
// empty framework call over the same channel measured in the same run.
//   sync command:  native_close_cancelled (runs on the event-loop thread)
//   async command: native_bridge_read with a bad route type (a runtime task that
//                  decodes and answers; no body runs, so nothing leaves the host)
//   baseline:      app.getVersion (the channel alone)
import { launchQuarnel } from '../tests/support/e2e.mjs';

const SAMPLES = 1000;
// The page's clock is coarsened to 0.1 ms: each sample times a few calls in a row.
const CALLS_PER_SAMPLE = 10;
const WARMUP = 200;

const measure = (call) => `(async () => {
  const one = () => (${call}).catch(() => null);
  for (let i = 0; i < ${WARMUP}; i++) await one();
  const times = [];
  for (let i = 0; i < ${SAMPLES}; i++) {
    const start = performance.now();
    for (let j = 0; j < ${CALLS_PER_SAMPLE}; j++) await one();
    times.push((performance.now() - start) / ${CALLS_PER_SAMPLE});
  }
  times.sort((a, b) => a - b);
  return { median: times[times.length >> 1], p90: times[Math.floor(times.length * 0.9)] };
})()`;

const app = await launchQuarnel();
try {
  const main = await app.page({ label: 'main' });
  const cases = {
    baseline: '__QUARNEL__.app.getVersion()',
    sync: '__QUARNEL__.core.invoke("native_close_cancelled")',
    async: '__QUARNEL__.core.invoke("native_bridge_read", { route: 1 })',
  };
  const commands = { sync: 'native_close_cancelled', async: 'native_bridge_read' };
  const results = {};
  for (const [name, call] of Object.entries(cases)) results[name] = await main.evaluate(measure(call), { timeout: 120000 });

  const ms = (value) => `${value.toFixed(3)} ms`;
  console.log(`round trips from the page: median per call over ${SAMPLES} samples of ${CALLS_PER_SAMPLE} calls (p90 in brackets)`);
  console.log(`  empty channel call (app.getVersion)   ${ms(results.baseline.median)} (${ms(results.baseline.p90)})`);
  for (const name of ['sync', 'async']) {
    const { median, p90 } = results[name];
    const ratio = median / results.baseline.median;
    const verdict = median <= 1 && ratio <= 1.5 ? 'within goal' : 'OUTSIDE goal (1 ms, 1.5x)';
    console.log(`  ${name.padEnd(5)} command ${commands[name].padEnd(29)} ${ms(median)} (${ms(p90)})  ` +
      `ratio ${ratio.toFixed(2)}x  ${verdict}`);
  }
} finally {
  await app.close();
}
