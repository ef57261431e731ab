// Local audio analysis over 10 generated WAV files of 4 minutes (mono, 44.1 kHz,
// a click train at a known tempo over a chord in a known key). Baseline in the
// same page and run: reading the same files with the XHR reader and decoding
// them with decodeAudioData alone, in the real program: the files sit in a
// folder granted through the dialog stand-in and are read through the local-file
// scheme, the pass confirming each through the host first.
// Goals: the pass within 1.5 × the baseline, at least 100 × real time, and the
// tempo and key that the measuring rules predict on every file.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../tests/support/e2e.mjs';
import { clickTrain, tone, wavBytes } from '../tests/support/audio-signals.mjs';

const SECONDS = Number(process.env.BENCH_SECONDS) || 240;
const SOURCE_RATE = 44100;
const ANALYSIS_RATE = 11025;
// [tempo, chord frequencies, Camelot key of the chord]
const FILES = [
  [120, [220, 261.63, 329.63], '8A'], [128, [261.63, 329.63, 392], '8B'], [124, [146.83, 174.61, 220], '7A'],
  [126, [196, 246.94, 293.66], '9B'], [100, [164.81, 196, 246.94], '9A'], [140, [174.61, 220, 261.63], '7B'],
  [90, [293.66, 369.99, 440], '10B'], [110, [246.94, 293.66, 369.99], '10A'], [122, [220, 277.18, 329.63], '11B'],
  [130, [196, 233.08, 293.66], '6A'],
];

// The tempo the rule reads: the lag in whole envelope frames, ties to the lowest tempo.
function ruleTempo(bpm) {
  const frame = Math.round(ANALYSIS_RATE / 100);
  const lag = Math.round(((60 / bpm) * ANALYSIS_RATE) / frame);
  for (let t = 70; t <= 180; t += 1) if (Math.round(6000 / t) === lag) return t;
  return 0;
}

const home = makeHome();
const music = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-bench-audio-')));
const paths = FILES.map(([bpm, chord], i) => {
  const file = path.join(music, `bench-${i}.wav`);
  const bed = tone(chord, SECONDS, 0.05, SOURCE_RATE);
  fs.writeFileSync(file, wavBytes(clickTrain(bpm, SECONDS, { rate: SOURCE_RATE, bed }), SOURCE_RATE));
  return file;
});

const app = await launchQuarnel({ home, dialogAnswers: [music] });
try {
  const main = await app.page({ label: 'main' });
  await main.waitFor('window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 30000 });
  await main.evaluate('__QUARNEL__.core.invoke("native_select_music_directory", { title: "Dossier" })');
  await main.evaluate(`__QUARNEL__.core.invoke("native_add_music_folder", { root: ${JSON.stringify(music)} })`);
  const tracks = paths.map((file, i) => ({ id: 'b' + i, name: 'Bench ' + i, artist: 'Bench', location: 'file://localhost' + encodeURI(file) }));
  await main.evaluate(`VexMoraBridge.libraryTools.applySnapshot(${JSON.stringify({ tracks })})`);
  await main.waitFor('typeof window.VexMoraNativeFiles?.runAnalysis === "function"', { timeout: 30000 });
  const result = await main.evaluate(`(async () => {
    const started = performance.now();
    const context = new OfflineAudioContext(1, 1, 11025);
    for (const file of ${JSON.stringify(paths)}) {
      const answer = await VexMoraLocalFile.read(VexMoraLocalFile.url(file));
      await context.decodeAudioData(answer.response);
    }
    const baselineMs = performance.now() - started;
    const passStarted = performance.now();
    await VexMoraNativeFiles.runAnalysis();
    const passMs = performance.now() - passStarted;
    return { baselineMs, passMs, status: VexMoraNativeHooks.analysisSnapshot().status,
      issues: [...document.querySelectorAll('#analysisIssues div')].map((d) => d.textContent),
      estimates: VexMoraBridge.state.tracks.map((t) => [t.audioBpm, t.audioKey]) };
  })()`, { timeout: 600000 });

  const audioSeconds = FILES.length * SECONDS;
  const ratio = result.passMs / result.baselineMs;
  const realTime = audioSeconds / (result.passMs / 1000);
  console.log(`files: ${FILES.length} × ${SECONDS} s, ${SOURCE_RATE} Hz mono`);
  console.log(`read + decode alone: ${result.baselineMs.toFixed(0)} ms`);
  console.log(`analysis pass:       ${result.passMs.toFixed(0)} ms  (${ratio.toFixed(2)} × baseline, goal ≤ 1.5: ${ratio <= 1.5 ? 'met' : 'NOT met'})`);
  console.log(`real time factor:    ${realTime.toFixed(0)} ×  (goal ≥ 100: ${realTime >= 100 ? 'met' : 'NOT met'})`);
  let right = 0;
  FILES.forEach(([bpm, , key], i) => {
    const [gotBpm, gotKey] = result.estimates[i];
    const ok = gotBpm === ruleTempo(bpm) && gotKey === key;
    if (ok) right += 1;
    console.log(`  file ${i}: truth ${bpm} BPM (rule ${ruleTempo(bpm)}) ${key}  →  estimate ${gotBpm} BPM ${gotKey || '—'}  ${ok ? 'ok' : 'DIFFERS'}`);
  });
  console.log(`tempo and key as predicted: ${right} / ${FILES.length} (goal: all)`);
  if (result.issues.length) console.log('issues:', result.issues.join(' | '));
} finally {
  await app.close();
  fs.rmSync(home, { recursive: true, force: true });
  fs.rmSync(music, { recursive: true, force: true });
}
