// In the real program (offscreen) with the stand-in bridge and the coach engine: a
// scripted night (the decks take turns, a capture every 480 ms, coach snapshots at
// most every 450 ms). On the LIVE page, the main-thread time of one clock tick's
// repaint (deck cards, the two waves redrawn, the coach timers), median and p95, beside
// drawing the two deck waves once with VexMoraWaveform.draw on fresh 960 × 120
// canvases, in the same run. Goal: median ≤ 1.5× and p95 ≤ 3× the bare draw; no
// task over 50 ms. BENCH_SECONDS sets the night's length (600 by default).
import fs from 'node:fs';
import { freePort, makeHome } from '../tests/support/e2e.mjs';
import { launchLiveDesk, openConnectedLive, playScenario } from '../tests/support/live-desk.mjs';

const SECONDS = Number(process.env.BENCH_SECONDS) || 600;
const SWAP_S = 90;
const TRACKS = Array.from({ length: 16 }, (_, i) => ({ title: 'Night ' + i, artist: 'Artist ' + (i % 5), bpm: 122 + (i % 6), key: (1 + (i % 12)) + 'A' }));

const wave = (seed) => Array.from({ length: 96 }, (_, i) => 0.3 + 0.65 * Math.abs(Math.sin((i + seed) / 6)));
const library = TRACKS.map((t, i) => ({ id: 'n' + i, name: t.title, artist: t.artist, bpm: t.bpm, key: t.key, genre: 'House', energy: 50 + i * 2, waveform: wave(i * 11) }));

const home = makeHome();
const port = await freePort();
const { app, main } = await launchLiveDesk({ home, port });
try {
  await main.evaluate(`VexMoraBridge.state.tracks = ${JSON.stringify(library)}; VexMoraBridge.save()`);
  await openConnectedLive(main);
  await main.evaluate(`(() => {
    window.__bench = { repaint: [], full: [], draws: [], waves: [], long: [], start: performance.now() };
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__bench.long.push([e.duration, e.startTime]); }).observe({ entryTypes: ['longtask'] });
    const inputs = ${JSON.stringify([library[0].waveform, library[1].waveform])};
    // After each tick's own work, once per poll period: the repaint, then the bare draw of two waves.
    window.__benchTimer = setInterval(() => {
      let start = performance.now();
      const drawn = window.VexMoraLive.repaint();
      window.__bench.repaint.push(performance.now() - start);
      window.__bench.waves.push(drawn);
      start = performance.now();
      window.VexMoraLive.repaint(true);
      window.__bench.full.push(performance.now() - start);
      start = performance.now();
      for (const input of inputs) {
        const canvas = document.createElement('canvas');
        canvas.width = 960;
        canvas.height = 120;
        window.VexMoraWaveform.draw(canvas.getContext('2d'), input, { columns: 96, progress: Math.random() });
      }
      window.__bench.draws.push(performance.now() - start);
    }, 480);
    return true;
  })()`);
  const started = Date.now();
  for (let turn = 0; Date.now() - started < SECONDS * 1000; turn += 1) {
    const a = TRACKS[turn % TRACKS.length];
    const b = TRACKS[(turn + 1) % TRACKS.length];
    const playing = turn % 2 === 0 ? 1 : 2;
    await playScenario(port, { decks: [
      { deck: 1, ...(playing === 1 ? a : b), elapsed: playing === 1 ? 20 : 0, duration: 360, playing: playing === 1 },
      { deck: 2, ...(playing === 2 ? a : b), elapsed: playing === 2 ? 20 : 0, duration: 330, playing: playing === 2 },
    ] });
    await new Promise((resolve) => setTimeout(resolve, Math.min(SWAP_S * 1000, SECONDS * 1000 - (Date.now() - started))));
  }
  const r = JSON.parse(await main.evaluate('(() => { clearInterval(window.__benchTimer); return JSON.stringify(window.__bench); })()'));
  const sorted = (v) => v.slice().sort((x, y) => x - y);
  const at = (v, q) => sorted(v)[Math.floor(q * (v.length - 1))];
  const m = at(r.full, 0.5);
  const p = at(r.full, 0.95);
  const dm = at(r.draws, 0.5);
  const dp = at(r.draws, 0.95);
  const f = (v) => v.toFixed(3);
  console.log(`LIVE page, ${SECONDS} s night: ${r.repaint.length} samples once per poll period`);
  console.log(`repaint as the tick finds it (waves redrawn in ${r.waves.filter((n) => n > 0).length} of them): median ${f(at(r.repaint, 0.5))} ms, p95 ${f(at(r.repaint, 0.95))} ms`);
  console.log(`repaint with both waves redrawn (cards, waves, timers): median ${f(m)} ms, p95 ${f(p)} ms`);
  console.log(`two waves drawn once on fresh 960×120 canvases: median ${f(dm)} ms, p95 ${f(dp)} ms`);
  console.log(`ratios of the full repaint: median ${(m / dm).toFixed(2)} (goal ≤ 1.5) ${m / dm <= 1.5 ? 'met' : 'NOT met'}, p95 ${(p / dp).toFixed(2)} (goal ≤ 3) ${p / dp <= 3 ? 'met' : 'NOT met'}`);
  const longest = r.long.length ? Math.max(...r.long.map((e) => e[0])) : 0;
  const when = r.long.map(([d, t]) => `${d.toFixed(0)} ms at ${((t - r.start) / 1000).toFixed(1)} s`).join(', ');
  console.log(`tasks over 50 ms on the main page: ${r.long.length}${r.long.length ? ` (longest ${longest.toFixed(0)} ms; ${when})` : ''} ${r.long.length ? 'NOT met' : 'met'}`);
} finally {
  app.close();
  fs.rmSync(home, { recursive: true, force: true });
}
