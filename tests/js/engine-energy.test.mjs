import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore, loadServed, evaluate } from '../support/web-vm.mjs';

const ctx = createContext({ S: { tracks: [] }, coreService: () => null, provideCore: () => {}, playerState: () => null });
loadServed(ctx, 'vm-library.js', 'vm-generator-eligibility.js');
loadCore(ctx, (n) => n === '17-next-task.js' || n.startsWith('2') || n.startsWith('4') || n.startsWith('5'));
const engine = evaluate(ctx, `({ energy, vmAudioProfile, vmRoleFit, vmRoleText, audioSimilarity, audioMeasured,
  trackSeconds, clock, estimatedSetSec, VM_PHASES })`);
const phase = (id) => engine.VM_PHASES.find((p) => p.id === id);

// The full analysis the audio layer's self-test profiles.
const FULL = {
  audioAnalysisVersion: 2, audioDuration: 300, audioIntensity: 72, audioDynamic: 11, audioBass: 0.42,
  audioCentroid: 1200, audioSections: [0.25, 0.3, 0.4, 0.48, 0.62, 0.78, 0.92, 0.7, 0.58, 0.74, 0.88, 0.65],
  audioTransientDensity: 61, audioPulseStrength: 76, audioContrast: 52, audioDrive: 74, audioBuild: 70,
  audioImpact: 79, audioBreath: 36, audioPeakPosition: 0.55, audioDJEnergy: 78, audioRoleConfidence: 0.82,
};
const V1 = {
  audioAnalysisVersion: 1, audioDuration: 240, audioIntensity: 60, audioDynamic: 8, audioBass: 0.5,
  audioCentroid: 1500, audioSections: [0.2, 0.4, 0.6, 0.8, 1, 0.9, 0.9, 0.9, 0.7, 0.5, 0.3, 0.1],
};

test('energy follows the order of trust: DJ value, profile, loudness, tempo and genre estimate', () => {
  const cases = [
    [{ energy: 70, ...FULL, bpm: 60, genre: 'Deep House' }, 70],
    [{ bpm: 126, genre: 'Melodic Techno' }, 61],
    [{ bpm: 127, genre: 'Melodic Techno' }, 63],
    [{}, 44], [{ bpm: 97 }, 15], [{ bpm: 98 }, 16], [{ bpm: 161 }, 95], [{ bpm: 60, genre: 'Deep House' }, 15],
    [{ bpm: 120, genre: 'Deep Techno' }, 44], [{ bpm: 999 }, 95], [{ bpm: -40 }, 15], [{ bpm: 'fast' }, 44],
    [{ ...FULL, audioRoleConfidence: 0.2 }, 72],
    [{ ...FULL, audioDJEnergy: 77.5 }, 78],
    [{ ...FULL, audioRoleConfidence: 0 }, 78],
    [{ energy: '0', ...V1 }, Math.round(engine.vmAudioProfile(V1).energy)],
    [{ energy: 'x'.repeat(10000), genre: 'x'.repeat(10000) }, 44],
    [null, 44],
  ];
  for (const [track, want] of cases) assert.equal(engine.energy(track), want, JSON.stringify(track)?.slice(0, 80));
});

test('a full analysis gives the profile, role scores and phase fits worked out by hand', () => {
  const p = engine.vmAudioProfile(FULL);
  const roles = Object.fromEntries(Object.entries(p.roles).map(([k, v]) => [k, Number(v.toFixed(2))]));
  assert.deepEqual(roles, { opener: 44.7, groove: 71.2, build: 67.12, impact: 78.2, breath: 32.28, peak: 77.03, closer: 63.46 });
  assert.equal(p.role, 'impact');
  assert.equal(p.energy, 78);
  assert.equal(p.confidence, 0.82);
  assert.equal(p.peakPosition, 0.55);
  assert.equal(engine.vmRoleText(FULL), 'Impact');
  assert.equal(engine.vmRoleFit(FULL, phase('rise')).toFixed(2), '67.12');
  assert.equal(engine.vmRoleFit(FULL, phase('peak')).toFixed(2), '77.03');
  assert.equal(engine.vmAudioProfile({ ...FULL, audioRoleConfidence: undefined }).confidence, 0.82);
  assert.equal(engine.vmAudioProfile({ ...FULL, audioDJEnergy: undefined }).confidence, 0.42);
});

test('a first-version analysis derives its indices from the section curve', () => {
  const p = engine.vmAudioProfile(V1);
  assert.equal(p.confidence, 0.42);
  // A curve that falls from the first to the last third scores the closer with 70 × 0.35.
  const rising = engine.vmAudioProfile({ ...V1, audioSections: [...V1.audioSections].reverse() });
  const closerBase = (q) => q.roles.closer - (100 - Math.abs(q.peakPosition - 0.75) * 100) * 0.2 - q.impact * 0.2 - q.energy * 0.25;
  assert.equal(closerBase(p).toFixed(6), (70 * 0.35).toFixed(6));
  assert.equal(closerBase(rising).toFixed(6), (35 * 0.35).toFixed(6));
  for (const key of ['energy', 'drive', 'contrast', 'build', 'impact', 'breath']) {
    assert.ok(p[key] >= 0 && p[key] <= 100, key);
  }
  assert.equal(p.sections.length, 12);
  assert.equal(Math.max(...p.sections), 1);
  assert.equal(engine.vmAudioProfile({ ...V1, audioSections: undefined }).sections.length, 0);
});

test('unanalysed tracks have no profile and fit every phase at 50', () => {
  for (const track of [{}, null, { audioAnalysisVersion: 2, audioIntensity: 70, audioDuration: 0 },
    { audioAnalysisVersion: 1, audioIntensity: '', audioDuration: 200 }]) {
    assert.equal(engine.vmAudioProfile(track), undefined);
    assert.equal(engine.vmRoleText(track), '');
    for (const p of engine.VM_PHASES) assert.equal(engine.vmRoleFit(track, p), 50);
  }
  assert.equal(engine.vmRoleFit(FULL, null), 50);
  for (const id of ['elsewhere', '__proto__', 'toString']) {
    assert.equal(engine.vmRoleFit(FULL, { id }), engine.vmAudioProfile(FULL).roles.groove, id);
  }
});

test('audio similarity measures how far two analysed tracks sound apart', () => {
  const a = { ...FULL, audioBass: 0.4, audioCentroid: 1500, audioDynamic: 10, audioDrive: 70, audioContrast: 50 };
  const b = { ...FULL, audioBass: 0.3, audioCentroid: 1800, audioDynamic: 14, audioDrive: 60, audioContrast: 40 };
  assert.equal(engine.audioSimilarity(a, b).toFixed(6), (-7.8).toFixed(6));
  assert.equal(engine.audioSimilarity(a, {}), 0);
  assert.equal(engine.audioSimilarity(FULL, FULL), 0);
  const gaps = engine.audioSimilarity({ ...a, audioCentroid: undefined }, { ...b, audioBass: 'loud' });
  assert.ok(Number.isFinite(gaps) && gaps <= 0);
  assert.equal(engine.audioSimilarity(a, { ...b, audioCentroid: 1e9 }).toFixed(6), (-23.8).toFixed(6));
});

test('planned seconds and the set clock', () => {
  const six = { duration: 360 };
  const cases = [
    [six, 0, 360], [six, 3, 315], [{ duration: 50 }, 2, 30], [{}, 0, 300], [{}, 1, 255],
    [{ setPlaySeconds: 150, duration: 600 }, 0, 150], [{ setPlaySeconds: 150 }, 9, 150],
    [{ audioDuration: 200, duration: 400 }, 1, 155], [{ duration: 'x'.repeat(10000) }, 0, 300], [null, 0, 300],
  ];
  for (const [track, i, want] of cases) assert.equal(engine.trackSeconds(track, i), want, JSON.stringify([track, i]).slice(0, 60));
  const clocks = [[59.6, '1:00'], [3725, '1:02:05'], [0, '0:00'], [245, '4:05'], [NaN, '0:00'], [3599.5, '1:00:00']];
  for (const [s, want] of clocks) assert.equal(engine.clock(s), want, String(s));
  assert.equal(engine.estimatedSetSec([]), 0);
  assert.equal(engine.estimatedSetSec([six, six, {}]), 360 + 315 + 255);
  assert.equal(engine.estimatedSetSec(null), 0);
});
