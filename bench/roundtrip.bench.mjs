// Round trip of a command from the main page of the real program, against an
// empty framework call over the same channel measured in the same run.
//   baseline:      app.getVersion (the channel alone)
//   sync command:  native_close_cancelled (runs on the event-loop thread)
//   async command: native_bridge_read with a bad route type (a runtime task that
//                  decodes and answers; no body runs, so nothing leaves the host)
// The three are measured in turns so that a change in machine load hits them alike.
import { launchQuarnel } from '../tests/support/e2e.mjs';

const SAMPLES = 1000;
// The page's clock is coarsened to 0.1 ms: each sample times a few calls in a row.
const CALLS_PER_SAMPLE = 10;
const WARMUP = 200;

const CASES = [
  { name: 'empty channel call', what: 'app.getVersion', call: '__QUARNEL__.app.getVersion()' },
  { name: 'sync command', what: 'native_close_cancelled', call: '__QUARNEL__.core.invoke("native_close_cancelled")' },
  { name: 'async command', what: 'native_bridge_read', call: '__QUARNEL__.core.invoke("native_bridge_read", { route: 1 })' },
];

const measureInTurns = `(async () => {
  const calls = [${CASES.map(({ call }) => `() => (${call}).catch(() => null)`).join(', ')}];
  for (const one of calls) for (let i = 0; i < ${WARMUP}; i++) await one();
  const times = calls.map(() => []);
  for (let i = 0; i < ${SAMPLES}; i++) {
    for (let c = 0; c < calls.length; c++) {
      const start = performance.now();
      for (let j = 0; j < ${CALLS_PER_SAMPLE}; j++) await calls[c]();
      times[c].push((performance.now() - start) / ${CALLS_PER_SAMPLE});
    }
  }
  return times.map((list) => {
    list.sort((a, b) => a - b);
    return { median: list[list.length >> 1], p90: list[Math.floor(list.length * 0.9)] };
  });
})()`;

const app = await launchQuarnel();
try {
  const main = await app.page({ label: 'main' });
  const [baseline, ...commands] = await main.evaluate(measureInTurns, { timeout: 300000 });
  const ms = (value) => `${value.toFixed(3)} ms`;
  const label = ({ name, what }) => `${name} (${what})`.padEnd(40);
  console.log(`round trips from the page: median per call over ${SAMPLES} samples of ${CALLS_PER_SAMPLE} calls (p90)`);
  console.log(`  ${label(CASES[0])} ${ms(baseline.median)} (${ms(baseline.p90)})  baseline`);
  commands.forEach(({ median, p90 }, i) => {
    const ratio = median / baseline.median;
    const verdict = median <= 1 && ratio <= 1.5 ? 'within goal' : 'OUTSIDE goal (1 ms, 1.5x)';
    console.log(`  ${label(CASES[i + 1])} ${ms(median)} (${ms(p90)})  ratio ${ratio.toFixed(2)}x  ${verdict}`);
  });
} finally {
  await app.close();
}
