// In the real program (offscreen): the time from the main window's emitting a LIVE
// snapshot to the coach snapshot it causes arriving in the Mix Coach page, p95,
// beside an empty event relayed between the same two windows, same run.
// Goal: within one 480 ms poll period plus 3× the empty relay.
import { launchQuarnel, makeHome } from '../tests/support/e2e.mjs';
import { snapshot } from '../tests/support/coach-engine-fixtures.mjs';

const SAMPLES = Number(process.env.BENCH_SAMPLES) || 120;
const app = await launchQuarnel({ home: makeHome() });
try {
  const main = await app.page({ label: 'main' });
  await main.evaluate(`__QUARNEL__.core.invoke('native_open_live_coach_window').then(() => true)`);
  const engine = await app.page({ label: 'live-service' });
  const coach = await app.page({ label: 'live-coach' });
  await engine.waitFor('!!(window.VexMoraLiveService && window.VexMoraLiveService.engine)', { timeout: 20000 });
  await coach.evaluate(`(() => {
    window.__arrived = { snapshot: [], empty: [] };
    return Promise.all([
      __QUARNEL__.event.listen('vexmora-live-coach-snapshot', (e) => window.__arrived.snapshot.push([e.payload.mainStamp, Date.now()])),
      __QUARNEL__.event.listen('bench-empty', (e) => window.__arrived.empty.push([e.payload, Date.now()])),
    ]).then(() => true);
  })()`);
  // The desk broadcasts too: the scripted packets continue its session, later in its sequence.
  const desk = JSON.parse((await engine.evaluate('JSON.stringify(window.VexMoraLiveService.engine.state.last)')) || 'null');
  const session = desk ? desk.liveSessionId : `live-${Date.now() - 1000}-bench`;
  const first = desk ? desk.liveSequence + 1000 : 1;
  for (let i = 0; i < SAMPLES; i += 1) {
    const at = await main.evaluate('Date.now()');
    // Each packet a publication window after the last one, so each one is published.
    const p = snapshot(at, { sequence: first + i, liveSessionId: session });
    await main.evaluate(`(() => { const p = ${JSON.stringify(p)}; p.stamp = Date.now(); p.scannedAt = new Date(p.stamp - 200).toISOString(); return __QUARNEL__.event.emit('vexmora-live-update', p).then(() => true); })()`);
    await main.evaluate(`__QUARNEL__.event.emit('bench-empty', Date.now()).then(() => true)`);
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  const arrived = await coach.evaluate('window.__arrived');
  const p95 = (pairs) => {
    const v = pairs.map(([sent, got]) => got - sent).sort((a, b) => a - b);
    return v[Math.floor(0.95 * (v.length - 1))];
  };
  const coachP95 = p95(arrived.snapshot);
  const emptyP95 = p95(arrived.empty);
  const goal = 480 + 3 * emptyP95;
  console.log(`coach snapshot after a LIVE snapshot: p95 ${coachP95} ms over ${arrived.snapshot.length} publications`);
  console.log(`empty event between the same windows: p95 ${emptyP95} ms over ${arrived.empty.length}`);
  console.log(`goal ${goal} ms (480 ms + 3× empty): ${coachP95 <= goal ? 'met' : 'NOT met'}`);
} finally {
  await app.close();
}
