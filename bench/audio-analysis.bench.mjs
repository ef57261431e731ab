// Local audio analysis over 10 generated WAV files of 4 minutes (mono, 44.1 kHz,
// a click train at a known tempo over a chord in a known key). Baseline in the
// same page and run: reading the same files with the XHR reader and decoding
// them with decodeAudioData alone. Runs in Debian's chromium on the staged page
// (the desktop program reaches local files only through the music-folder client).
// Goals: the pass within 1.5 × the baseline, at least 100 × real time, and the
// tempo and key that the measuring rules predict on every file.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';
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

const extra = {};
FILES.forEach(([bpm, chord], i) => {
  const bed = tone(chord, SECONDS, 0.05, SOURCE_RATE);
  extra[`/bench-audio-${i}.wav`] = { type: 'audio/wav', body: wavBytes(clickTrain(bpm, SECONDS, { rate: SOURCE_RATE, bed }), SOURCE_RATE) };
});

const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';
const site = await openSite({ extra });
try {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK } });
  await waitForCoreReady(tab);
  const result = await tab.evaluate(async (count) => {
    const urls = Array.from({ length: count }, (_, i) => `/bench-audio-${i}.wav`);
    const read = async (url) => (await VexMoraLocalFile.read(url)).response;
    const started = performance.now();
    const context = new OfflineAudioContext(1, 1, 11025);
    for (const url of urls) await context.decodeAudioData(await read(url));
    const baselineMs = performance.now() - started;

    const files = new Map();
    S.tracks = urls.map((url, i) => {
      const track = { id: 'b' + i, name: 'Bench ' + i, artist: 'Bench', location: `file://localhost/Music/bench-${i}.wav` };
      files.set(track, { name: `bench-${i}.wav`, size: 0, lastModified: 1, arrayBuffer: () => read(url) });
      return track;
    });
    provideCore('localAudioMatch', (t) => files.get(t) || null);
    const passStarted = performance.now();
    await runLocalAnalysis();
    const passMs = performance.now() - passStarted;
    return {
      baselineMs, passMs, status: plainText(AA.status), issues: AA.issues.map(plainText),
      estimates: S.tracks.map((t) => [t.audioBpm, t.audioKey]),
    };
  }, FILES.length);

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
  await site.close();
}
