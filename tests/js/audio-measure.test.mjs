import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore, evaluate } from '../support/web-vm.mjs';
import { clickTrain, tone, RATE } from '../support/audio-signals.mjs';

const ctx = createContext();
loadCore(ctx, (n) => n === '20-keys.js' || n === '80-audio-measure.js');
const measure = evaluate(ctx, 'vmMeasureAudio');
const normalizeKey = evaluate(ctx, 'normalizeKey');

// The tempo the rule reads for a train at `bpm`: the lag is the whole number of
// envelope frames nearest the period, and ties among tempos go to the lowest.
function ruleTempo(bpm) {
  const frame = Math.max(1, Math.round(RATE / 100));
  const lag = Math.round(((60 / bpm) * RATE) / frame);
  for (let t = 70; t <= 180; t += 1) if (Math.round(6000 / t) === lag) return t;
  return 0;
}

test('click trains read the tempo of their lag, with a strong pulse', () => {
  for (const bpm of [90, 100, 120, 128, 140]) {
    const m = measure(clickTrain(bpm, 30), RATE);
    assert.equal(m.bpm, ruleTempo(bpm), `${bpm} BPM`);
    assert.ok(m.bpmConfidence > 0.5 && m.pulseStrength > 90, `${bpm} BPM confidence ${m.bpmConfidence}`);
    assert.ok(m.transientDensity > 0 && m.drive > 0);
  }
  assert.equal(ruleTempo(128), 127, 'a 128 BPM train shares its lag with 127');
});

test('an A minor chord reads as A minor, which the key rules turn into 8A', () => {
  const chord = tone([220, 261.63, 329.63], 20);
  const m = measure(chord, RATE);
  assert.equal(m.key, 'A minor');
  assert.equal(normalizeKey(m.key), '8A');
  assert.ok(m.keyConfidence > 0 && m.keyConfidence <= 1);
  assert.ok(m.bass < 0.05 && m.centroid > 200 && m.centroid < 400, `bass ${m.bass}, centroid ${m.centroid}`);
  const low = measure(tone([55], 10), RATE);
  assert.ok(low.bass > 0.95, 'a 55 Hz tone is all bass');
});

test('silence, near silence and empty input fail with the silence text', () => {
  const text = 'Signal silencieux ou trop faible pour une estimation fiable.';
  for (const samples of [new Float32Array(RATE * 5), tone([440], 5, 0.00005), new Float32Array(0)]) {
    assert.deepEqual({ ...measure(samples, RATE) }, { error: text });
  }
});

test('a rising then falling curve gives raw sections, its peak and the shape indices', () => {
  const seconds = 24;
  const samples = tone([440], seconds);
  // Amplitude climbs to its top at the ninth section (index 8), then falls.
  for (let i = 0; i < samples.length; i += 1) {
    const at = i / samples.length;
    samples[i] *= at < 0.75 ? 0.1 + at : 0.85 - (at - 0.75) * 2;
  }
  const m = measure(samples, RATE);
  assert.equal(m.sections.length, 12);
  assert.ok(m.sections.every((v, q) => q === 0 || q > 8 || v > m.sections[q - 1]), 'sections rise to the peak');
  assert.equal(m.peakPosition, 8 / 11);
  assert.ok(Math.abs(m.duration - seconds) < 0.001);
  assert.ok(m.contrast > 20 && m.build > 0 && m.breath > 0 && m.dynamic > 3);
  assert.equal(m.intensity, Math.round(Math.min(100, Math.max(1, (m.rmsDb + 50) * 2))));
  assert.ok(m.roleConfidence >= 0.35 && m.roleConfidence <= 0.92 && m.djEnergy >= 1 && m.djEnergy <= 100);
  assert.deepEqual(Object.keys(m), ['duration', 'bpm', 'bpmConfidence', 'key', 'keyConfidence', 'intensity', 'rmsDb',
    'dynamic', 'bass', 'centroid', 'sections', 'transientDensity', 'pulseStrength', 'contrast', 'drive', 'build',
    'impact', 'breath', 'peakPosition', 'djEnergy', 'roleConfidence']);
});

test('the source text alone measures, as the worker runs it', () => {
  const alone = new Function(`return (${measure.toString()})`)();
  const samples = clickTrain(120, 10);
  assert.equal(JSON.stringify(alone(samples, RATE)), JSON.stringify(measure(samples, RATE)));
});
