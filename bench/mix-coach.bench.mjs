// In the real program (offscreen) with the stand-in bridge: a scripted night
// (captures every 480 ms by the desk, coach snapshots from the hidden engine)
// followed by the Mix Coach window. Measures one 100 ms refresh of the window,
// median, beside a bare loop writing the same changed texts into the same
// elements in the same run, and counts page tasks over 50 ms.
// Goal: median refresh within 2× the bare loop; no task over 50 ms.
//   BENCH_NIGHT_S (default 600) sets the length of the night.
import { freePort, makeHome } from '../tests/support/e2e.mjs';
import { launchLiveDesk, openConnectedLive, playScenario } from '../tests/support/live-desk.mjs';

const NIGHT_S = Number(process.env.BENCH_NIGHT_S) || 600;
const TRACK_S = 120;
const TRACKS = [['Midnight Drive', 'Kiko Lane', '8A'], ['Harbour Lights', 'Mara Veldt', '9A'], ['Copper Sky', 'Ines Obara', '9B'], ['Low Tide', 'Deep Rooms', '10B'],
  ['Salt Air', 'Noor Haas', '10A'], ['Glass Ferry', 'Tomas Reyn', '11A']];

// Every 100 ms: the texts one refresh changes. The clock is coarse (0.1 ms), so
// each sample repeats R times: (a) undo the changes, then the refresh; (b) undo
// the changes, then a bare loop writing them again. Undoing costs what the bare
// loop costs (the same texts written), so the bare loop is b / 2 and the
// refresh a − b / 2.
const SAMPLER = `(() => {
  const R = 20;
  const ids = ['status', 'launchValue', 'bassValue', 'finishValue', 'launchStatus', 'bassStatus', 'finishStatus', 'basis', 'position',
    'masterEvidence', 'preparedHint', 'outCaption', 'outState', 'inCaption', 'inState', 'notice'];
  const els = ids.map((id) => document.getElementById(id));
  const page = window.VexMoraMixCoachPage;
  window.__bench = { refresh: [], bare: [], changed: 0, long: 0 };
  new PerformanceObserver((list) => { window.__bench.long += list.getEntries().filter((e) => e.duration > 50).length; }).observe({ entryTypes: ['longtask'] });
  const put = (values) => { for (let i = 0; i < els.length; i += 1) if (els[i].textContent !== values[i]) els[i].textContent = values[i]; };
  const timed = (fn) => { const t0 = performance.now(); for (let r = 0; r < R; r += 1) fn(); return (performance.now() - t0) / R; };
  setInterval(() => {
    const before = els.map((el) => el.textContent);
    page.tick();
    const after = els.map((el) => el.textContent);
    const changed = after.filter((v, i) => v !== before[i]).length;
    if (!changed) return;
    const a = timed(() => { put(before); page.tick(); });
    const b = timed(() => { put(before); put(after); });
    window.__bench.refresh.push(a - b / 2);
    window.__bench.bare.push(b / 2);
    window.__bench.changed += changed;
  }, 100);
  return true;
})()`;

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN;
};

const port = await freePort();
const { app, main } = await launchLiveDesk({ home: makeHome(), port });
try {
  await openConnectedLive(main);
  const deck = (n, [title, artist, key], playing, elapsed) => ({ deck: n, title, artist, key, bpm: 124, elapsed, duration: 360, playing });
  await playScenario(port, { decks: [deck(1, TRACKS[0], true, 30), deck(2, TRACKS[1], false, 0)] });
  await main.waitFor('window.VexMoraLive.state.current?.title === "Midnight Drive"', { timeout: 20000 });
  await main.evaluate('document.getElementById("vmLiveOpenCoach").click(); true');
  const coach = await app.page({ label: 'live-coach' });
  await coach.waitFor('!!window.VexMoraMixCoachPage?.coach.state.last', { timeout: 20000 });
  await coach.evaluate(SAMPLER);
  // One track every two minutes, the decks taking turns.
  for (let at = 0, i = 0; at < NIGHT_S; at += TRACK_S, i += 1) {
    const playing = (i % 2) + 1;
    const other = 3 - playing;
    const decks = [deck(playing, TRACKS[i % TRACKS.length], true, 30), deck(other, TRACKS[(i + 1) % TRACKS.length], false, 0)].sort((a, b) => a.deck - b.deck);
    await playScenario(port, { decks });
    await new Promise((resolve) => setTimeout(resolve, Math.min(TRACK_S, NIGHT_S - at) * 1000));
  }
  const result = await coach.evaluate('window.__bench');
  const refresh = median(result.refresh);
  const bare = median(result.bare);
  const ratio = refresh / bare;
  console.log(`Mix Coach refresh over a ${NIGHT_S} s night: median ${refresh.toFixed(4)} ms over ${result.refresh.length} refreshes that changed a text`);
  console.log(`bare loop writing the same ${(result.changed / Math.max(1, result.refresh.length)).toFixed(1)} changed texts on average: median ${bare.toFixed(4)} ms`);
  console.log(`ratio ${ratio.toFixed(2)}× (goal ≤ 2×): ${ratio <= 2 ? 'met' : 'NOT met'}`);
  console.log(`page tasks over 50 ms: ${result.long} (goal 0): ${result.long === 0 ? 'met' : 'NOT met'}`);
} finally {
  await app.close();
}
