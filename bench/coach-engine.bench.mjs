// The coach engine in chromium: one full render (advice, plan, clock, texts,
// assembly, publication) per LIVE snapshot of a scripted transition, beside
// `JSON.stringify` of the coach snapshot that render produced, same run.
// Goal: the median render within 4× the median stringify.
import { openSite } from '../tests/support/pages.mjs';
import { snapshot, deck } from '../tests/support/coach-engine-fixtures.mjs';

const PACKETS = Number(process.env.BENCH_PACKETS) || 10000;
const site = await openSite();

// A three-minute window of play: deck 1 advancing, deck 2 loaded, then both playing.
const frames = [];
for (let i = 0; i < 400; i += 1) {
  const at = 1_800_000_000_000 + i * 500;
  const outElapsed = 100 + i * 0.5;
  const incoming = i > 200 ? deck(2, { advanced: true, playing: true, elapsedSeconds: (i - 200) * 0.5, remainingSeconds: 300 - (i - 200) * 0.5 }) : deck(2);
  frames.push(snapshot(at, { sequence: i + 1, decks: [deck(1, { advanced: true, playing: true, elapsedSeconds: outElapsed, remainingSeconds: 300 - outElapsed }), incoming],
    next: [{ id: 'n1', title: 'Next One', artist: 'Other', bpm: 127, key: '9A' }],
    suggestions: [{ id: 's1', title: 'Bridge', artist: 'C', bpm: 128, key: '8A', energy: 6, score: 80 }] }));
}

try {
  const page = await site.page('live-service.html', { host: { label: 'live-service', commands: {} } });
  await page.waitForFunction(() => window.VexMoraLiveService && window.VexMoraLiveService.engine);
  const result = await page.evaluate(([list, count]) => {
    const engine = window.VexMoraLiveService.engine;
    let t = 0;
    Date.now = () => t;
    // The page clock is coarse: packets are timed in batches, then divided.
    const BATCH = 50;
    const render = [];
    const stringify = [];
    let size = 0;
    for (let start = 0; start < count; start += BATCH) {
      const shots = [];
      const a = performance.now();
      for (let i = start; i < start + BATCH; i += 1) {
        const p = list[i % list.length];
        // Every render is one publication window later, so each one publishes.
        t = p.stamp + Math.floor(i / list.length) * 1e6;
        const packet = { ...p, stamp: t, scannedAt: new Date(t - 200).toISOString() };
        engine.state.last = packet;
        engine.state.lastPayloadAt = t;
        engine.render(packet, false);
        shots.push(window.VexMoraCompanionLastSnapshot);
      }
      const b = performance.now();
      for (const shot of shots) size = JSON.stringify(shot).length;
      const c = performance.now();
      render.push((b - a) / BATCH);
      stringify.push((c - b) / BATCH);
    }
    const median = (v) => [...v].sort((x, y) => x - y)[Math.floor(v.length / 2)];
    return { render: median(render), stringify: median(stringify), size };
  }, [frames, PACKETS]);
  const ratio = result.render / result.stringify;
  console.log(`coach render: median ${result.render.toFixed(3)} ms per packet over ${PACKETS}`);
  console.log(`JSON.stringify of its snapshot (${result.size} characters): median ${result.stringify.toFixed(3)} ms`);
  console.log(`ratio render / stringify: ${ratio.toFixed(2)}× (goal at most 4×) ${ratio <= 4 ? 'met' : 'NOT met'}`);
} finally {
  await site.close();
}
