// The main page's handling of 10,000 recorded captures (bridge read, acceptance,
// decks drawn, snapshot published) in chromium with the passive trace on, beside
// the same with it off, in alternating batches of 500 in the same run. Goal: the
// median batch with the trace on within 1.2x the median batch with it off.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';
import { DESK_ROUTES, PING, deskHost } from '../tests/support/live-page-host.mjs';

const CAPTURES = Number(process.env.BENCH_CAPTURES) || 10000;
const BATCH = 500;
const GOAL = 1.2;

// A scripted night: two decks take turns every 200 captures, one capture per read,
// stamped when it is read (strictly later than the one before).
const INIT = `
window.__bench = { index: 0, last: 0, spin: 0 };
window.__bridge = {
  capture() {
    const i = window.__bench.index++;
    const turn = Math.floor(i / 200);
    const playing = 1 + (turn % 2);
    const started = performance.now();
    let at = Date.now() - 1;
    while (at <= window.__bench.last) at = Date.now() - 1;
    window.__bench.spin += performance.now() - started;
    window.__bench.last = at;
    const deck = (n) => ({
      deck: n, loaded: true, title: 'Night ' + (turn + (n === playing ? 0 : 1)), artist: 'Artist ' + ((turn + n) % 5), bpm: 124, key: '8A',
      elapsedSeconds: n === playing ? (i % 200) * 0.48 : 0, remainingSeconds: 300 - (n === playing ? (i % 200) * 0.48 : 0),
      advanced: n === playing, elapsedDelta: n === playing ? 0.48 : 0, syncMaster: n === playing, motion: null,
    });
    return { ok: true, scannedAt: new Date(at).toISOString(), captureState: 'confirmed', version: '4.1.0',
      performance: { lastScanMs: 30 + (i % 7), scanMetrics: { lastSuccessfulAgeMs: 5 } }, decks: [deck(1), deck(2)] };
  },
  read(route) {
    if (route === 'ping') return { ok: true, data: ${PING} };
    return { ok: true, data: this.capture() };
  },
};`;
const site = await openSite();
try {
  const tab = await site.page('index.html', { host: deskHost(), init: INIT, routes: DESK_ROUTES });
  await waitForCoreReady(tab);
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => window.VexMoraLive.state.decks.length === 2, null, { timeout: 20000 });
  const result = await tab.evaluate(async ([count, batch]) => {
    const trace = window.VexMoraCompanionUI.diagnostic;
    // One capture handled: a read asked for, then the snapshot it led to published.
    const one = () => new Promise((resolve) => {
      window.addEventListener('vexmora:live-desk-updated', resolve, { once: true });
      // A companion window asks for a read at once (the desk obeys only LIVE windows).
      window.__QUARNEL_DELIVER__('vexmora-live-command', { action: 'refresh' }, 'live-float');
    });
    const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
    const times = { on: [], off: [] };
    let entries = 0;
    for (let done = 0; done < count; done += batch) {
      const on = (done / batch) % 2 === 1;
      trace.enable(on);
      const spin = window.__bench.spin;
      const start = performance.now();
      for (let i = 0; i < batch; i += 1) await one();
      times[on ? 'on' : 'off'].push((performance.now() - start - (window.__bench.spin - spin)) / batch);
      entries = Math.max(entries, trace.coverage().entries);
    }
    trace.enable(false);
    return { on: median(times.on), off: median(times.off), entries, observations: trace.coverage().observations, handled: window.__bench.index };
  }, [CAPTURES, BATCH]);
  const ratio = result.on / result.off;
  console.log(`live trace: ${result.handled} captures; per capture ${(result.on * 1000).toFixed(0)} µs with the trace on, ${(result.off * 1000).toFixed(0)} µs off; `
    + `ratio ${ratio.toFixed(3)} (goal ≤ ${GOAL}) ${ratio <= GOAL ? 'OK' : 'OVER'}; the trace kept ${result.entries} entries for ${result.observations} observations`);
} finally {
  await site.close();
}
