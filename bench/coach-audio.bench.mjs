// The coach's file analysis in chromium on generated 7-minute WAV and FLAC
// files: `analyzeFile` beside `decodeAudioData` alone of the same bytes, the
// same analysis answered from the IndexedDB cache, and a 50 ms timer in the
// page during the analysis beside the same timer idle.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openSite } from '../tests/support/pages.mjs';
import { SEVEN_MINUTES, pulses, writeTrack } from '../tests/support/structure-audio.mjs';

const ROUNDS = Number(process.env.BENCH_ROUNDS) || 3;
const RATE = 44100;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-coach-bench-'));
const samples = pulses(124, SEVEN_MINUTES, RATE);
const extra = {};
for (const name of ['Seven.wav', 'Seven.flac']) {
  extra[`/bench/${name}`] = { type: 'application/octet-stream', body: fs.readFileSync(writeTrack(folder, name, samples, RATE)) };
}
const site = await openSite({ extra });

const round = (name) => `(async () => {
  const bytes = await new Promise((resolve) => { const x = new XMLHttpRequest(); x.open('GET', '/bench/${name}'); x.responseType = 'arraybuffer'; x.onload = () => resolve(x.response); x.send(); });
  const spacing = async (work) => {
    const gaps = [];
    let last = performance.now();
    const timer = setInterval(() => { const now = performance.now(); gaps.push(now - last); last = now; }, 50);
    const started = performance.now();
    await work();
    const took = performance.now() - started;
    clearInterval(timer);
    return { gaps, took };
  };
  const context = new AudioContext();
  const t0 = performance.now();
  await context.decodeAudioData(bytes.slice(0));
  const decode = performance.now() - t0;
  await context.close();
  const file = new File([bytes], '${name}', { lastModified: 1 });
  let result;
  const busy = await spacing(async () => { result = await VexMoraAudioStructure.analyzeFile(file, 124, 0); });
  const idle = await spacing(() => new Promise((resolve) => setTimeout(resolve, Math.min(busy.took, 4000))));
  const L = VexMoraLocalLibrary;
  const key = L.cacheKey({ path: 'bench/${name}' }, file, 124) + Math.random();
  await L.dbSet('structures', key, L.compactAnalysis(result));
  const t1 = performance.now();
  const cached = await L.dbGet('structures', key);
  const hit = performance.now() - t1;
  const p95 = (list) => [...list].sort((a, b) => a - b)[Math.floor(0.95 * (list.length - 1))];
  return { decode, analyse: busy.took, hit, busyP95: p95(busy.gaps), idleP95: p95(idle.gaps), markers: cached.markers.length };
})()`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  const page = await site.page('live-service.html');
  for (const name of ['Seven.wav', 'Seven.flac']) {
    const runs = [];
    for (let i = 0; i < ROUNDS; i += 1) runs.push(await page.evaluate(round(name)));
    const decode = median(runs.map((r) => r.decode));
    const analyse = median(runs.map((r) => r.analyse));
    const hit = median(runs.map((r) => r.hit));
    const added = (analyse - decode) / decode;
    const timer = median(runs.map((r) => r.busyP95 / r.idleP95));
    console.log(`${name}: decodeAudioData ${decode.toFixed(0)} ms, analyzeFile ${analyse.toFixed(0)} ms -> analysis adds ${added.toFixed(2)}x the decode (goal <= 0.5) · markers ${runs[0].markers}`);
    console.log(`${name}: cache hit ${hit.toFixed(1)} ms vs miss ${analyse.toFixed(0)} ms -> ${(hit / analyse * 100).toFixed(2)} % (goal <= 5 %)`);
    console.log(`${name}: 50 ms timer p95 ${median(runs.map((r) => r.busyP95)).toFixed(1)} ms busy vs ${median(runs.map((r) => r.idleP95)).toFixed(1)} ms idle -> ${timer.toFixed(2)}x (goal <= 1.5)`);
  }
} finally {
  await site.close();
  fs.rmSync(folder, { recursive: true, force: true });
}
