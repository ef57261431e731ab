// The deck wave of generated 7-minute WAV and FLAC files in chromium: the whole
// computation (read through the local-file helper, decode, features at 0.25 s,
// three bands of 480 peaks) beside `decodeAudioData` alone of the same bytes.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openSite } from '../tests/support/pages.mjs';
import { SEVEN_MINUTES, pulses, writeTrack } from '../tests/support/structure-audio.mjs';

const ROUNDS = Number(process.env.BENCH_ROUNDS) || 3;
const RATE = 44100;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-deck-wave-bench-'));
const samples = pulses(124, SEVEN_MINUTES, RATE);
const extra = {};
for (const name of ['Seven.wav', 'Seven.flac']) {
  extra[`/bench/${name}`] = { type: 'application/octet-stream', body: fs.readFileSync(writeTrack(folder, name, samples, RATE)) };
}
const site = await openSite({ extra });

const LOAD = `Promise.all(['vm-local-file.js', 'live-audio-structure.js', 'live-deck-wave.js'].map((src) => new Promise((resolve, reject) => {
  if (document.querySelector('script[src="' + src + '"]')) return resolve();
  const script = document.createElement('script');
  script.src = src;
  script.onload = resolve;
  script.onerror = reject;
  document.head.appendChild(script);
}))).then(() => true)`;

const round = (name) => `(async () => {
  const address = '/bench/${name}';
  const tr = performance.now();
  const bytes = (await VexMoraLocalFile.read(address)).response;
  const read = performance.now() - tr;
  const context = new AudioContext();
  const t0 = performance.now();
  await context.decodeAudioData(bytes);
  const decode = performance.now() - t0;
  await context.close();
  const wave = VexMoraDeckWave.create({
    sourceOf: () => ({ type: 'local' }),
    fileStatus: () => ({ status: 'found', entry: { absolutePath: '/bench/${name}', bytes: 1 } }),
    localFile: () => ({ usable: true, path: '/bench/${name}' }),
    validateEntry: (entry) => entry,
    url: (p) => p,
  });
  const t1 = performance.now();
  const bands = await wave.compute({ id: 'bench' });
  const computed = performance.now() - t1;
  return { read, decode, computed, columns: bands.mid.length };
})()`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  const page = await site.page('live-service.html');
  await page.evaluate(LOAD);
  for (const name of ['Seven.wav', 'Seven.flac']) {
    const runs = [];
    for (let i = 0; i < ROUNDS; i += 1) runs.push(await page.evaluate(round(name)));
    const decode = median(runs.map((r) => r.decode));
    const computed = median(runs.map((r) => r.computed));
    const read = median(runs.map((r) => r.read));
    console.log(`${name}: decodeAudioData ${decode.toFixed(0)} ms, deck wave ${computed.toFixed(0)} ms (${runs[0].columns} columns)`
      + ` -> ${(computed / decode).toFixed(2)}x the decode (goal <= 1.5)`);
    // For scale: the deck wave reads the file itself, which the decode alone does not.
    console.log(`${name}: read ${read.toFixed(0)} ms + decode -> deck wave ${(computed / (read + decode)).toFixed(2)}x the read and decode`);
  }
} finally {
  await site.close();
  fs.rmSync(folder, { recursive: true, force: true });
}
