// Generated test signals: click trains, steady chords and their WAV bytes.
// Nothing here comes from outside recordings.
export const RATE = 11025;

// Short decaying 3 kHz clicks (above the key band) at `bpm` over a quiet bed (a quiet A minor chord
// unless given): onsets are only read after sound, never after digital silence.
export function clickTrain(bpm, seconds, { rate = RATE, bed = tone([220, 261.63, 329.63], seconds, 0.05, rate) } = {}) {
  const samples = Float32Array.from(bed);
  const period = (60 / bpm) * rate;
  const click = Math.round(0.02 * rate);
  for (let start = 0; start < samples.length; start += period) {
    const at = Math.round(start);
    for (let i = 0; i < click && at + i < samples.length; i += 1) {
      samples[at + i] += 0.8 * Math.exp(-i / (click / 4)) * Math.sin((2 * Math.PI * 3000 * i) / rate);
    }
  }
  return samples;
}

// A sum of sines, scaled so that the peak is `level`.
export function tone(frequencies, seconds, level = 0.5, rate = RATE) {
  const samples = new Float32Array(Math.round(seconds * rate));
  const scale = level / frequencies.length;
  for (let i = 0; i < samples.length; i += 1) {
    let v = 0;
    for (const f of frequencies) v += Math.sin((2 * Math.PI * f * i) / rate);
    samples[i] = v * scale;
  }
  return samples;
}

// 16-bit mono PCM WAV bytes of the samples.
export function wavBytes(samples, rate = RATE) {
  const data = samples.length * 2;
  const out = Buffer.alloc(44 + data);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + data, 4);
  out.write('WAVEfmt ', 8, 'ascii');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(data, 40);
  for (let i = 0; i < samples.length; i += 1) {
    out.writeInt16LE(Math.round(Math.max(-1, Math.min(1, samples[i])) * 32767), 44 + i * 2);
  }
  return out;
}
