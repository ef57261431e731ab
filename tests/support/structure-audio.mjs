// Generated tracks with a known structure (a quiet intro, loud parts, a break)
// for the coach's audio analysis, written as WAV and converted with sox.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { wavBytes } from './audio-signals.mjs';

export const SHORT_LAYOUT = [[0.15, 8], [1, 22], [0.12, 8], [1, 26]];
export const SEVEN_MINUTES = [[0.15, 32], [1, 120], [0.12, 30], [1, 160], [0.3, 78]];

// Decaying 60 Hz kicks with a 3 kHz tick on every beat; each section [level, seconds].
export function pulses(bpm, layout, rate = 22050) {
  const total = layout.reduce((sum, [, seconds]) => sum + seconds, 0);
  const samples = new Float32Array(Math.round(total * rate));
  const beat = (60 / bpm) * rate;
  const kick = Math.round(0.15 * rate);
  let at = 0;
  for (const [level, seconds] of layout) {
    const end = Math.min(samples.length, at + Math.round(seconds * rate));
    for (let start = Math.ceil(at / beat) * beat; start < end; start += beat) {
      const s = Math.round(start);
      for (let i = 0; i < kick && s + i < end; i += 1) {
        const decay = Math.exp(-i / (kick / 3));
        samples[s + i] = level * decay * (0.7 * Math.sin((2 * Math.PI * 60 * i) / rate) + 0.2 * Math.sin((2 * Math.PI * 3000 * i) / rate));
      }
    }
    at = end;
  }
  return samples;
}

// Writes `name` (.wav, .flac or .ogg) into `folder`; other formats go through sox.
export function writeTrack(folder, name, samples, rate = 22050) {
  const target = path.join(folder, name);
  const wav = name.endsWith('.wav') ? target : `${target}.source.wav`;
  fs.writeFileSync(wav, wavBytes(samples, rate));
  if (wav !== target) {
    execFileSync('sox', [wav, target]);
    fs.rmSync(wav);
  }
  return target;
}
