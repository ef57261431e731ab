import test from 'node:test';
import assert from 'node:assert/strict';
import { engineContext } from './engine-context.mjs';

const { run } = engineContext();
const { vmTransitionAnalysis, transition } = run('({ vmTransitionAnalysis, transition })');
const plain = (v) => JSON.parse(JSON.stringify(v));
const CUE = [{ start: 0, name: 'Intro', type: 0, num: 0, end: null }];
const A = { bpm: 126, key: '8A', genre: 'Melodic Techno', artist: 'X' };
const B = { bpm: 127, key: '9A', genre: 'Melodic Techno', artist: 'Y' };

test('transition scores and their reasons for pairs worked out by hand', () => {
  const cases = [
    {
      name: 'compatible neighbours of one genre',
      a: A, b: B, score: 88,
      parts: { harmonic: 94, tempo: 89, energy: 95.8, genre: 92, audio: 62, phrase: 60, relation: 'smooth', bpmDelta: 1, energyDelta: 2 },
      reasons: ['tonalités compatibles', 'tempo très proche', 'énergie continue', 'famille musicale cohérente'],
      warnings: ['phrases à contrôler à l’écoute'],
    },
    { name: 'one artist, spelt two ways', a: { ...A, artist: 'Émile & Co' }, b: { ...B, artist: 'emile and co' }, score: 83 },
    {
      name: 'a track without tempo',
      a: A, b: { key: '9A', genre: 'Melodic Techno', artist: 'Y' }, score: 67,
      parts: { tempo: 12, energy: 85.3, bpmDelta: 8, energyDelta: 7 },
      warnings: ['écart tempo 8.0 BPM', 'phrases à contrôler à l’écoute'],
    },
    {
      // Relative minor/major at double tempo, cued; energies 54 and 15 (deep house estimate).
      name: 'mode change across an energy break',
      a: { bpm: 128, key: '8A', genre: 'Tech House', cuePoints: CUE }, b: { bpm: 64, key: '8B', genre: 'Deep House', cuePoints: CUE },
      score: 76, parts: { harmonic: 84, tempo: 100, energy: 18.1, genre: 92, phrase: 84, energyDelta: 39 },
      reasons: ['changement de mode contrôlé', 'tempo très proche', 'famille musicale cohérente'],
      warnings: ['rupture d’énergie'],
    },
    {
      name: 'everything against it',
      a: { bpm: 120, key: '8A', genre: 'Techno', energy: 50, djVocals: 'vocal' },
      b: { bpm: 126.5, key: '3B', genre: 'Pop', energy: 80, djVocals: 'vocal' },
      score: 36, parts: { harmonic: 22, tempo: 28.5, energy: 37, genre: 48, relation: 'clash' },
      reasons: [],
      warnings: ['risque harmonique', 'écart tempo 6.5 BPM', 'rupture d’énergie', 'pont de genre à préparer',
        'deux titres vocaux successifs', 'phrases à contrôler à l’écoute'],
    },
    { name: 'two tracks without genre', a: { ...A, genre: '' }, b: { ...B, genre: undefined }, parts: { genre: 92 },
      reasons: ['tonalités compatibles', 'tempo très proche', 'énergie continue', 'famille musicale cohérente'] },
    { name: 'related genres across families', a: { ...A, genre: 'Tech House' }, b: { ...B, genre: 'Tech Trance' }, parts: { genre: 78 } },
    { name: 'padded key is the same key', a: { ...A, key: '08A' }, b: B, score: 88, parts: { relation: 'smooth', harmonic: 94 } },
    { name: 'out-of-range key is not a key', a: { ...A, key: '13A' }, b: { ...B, key: '13A' }, parts: { relation: 'unknown', harmonic: 56 },
      warnings: ['tonalité à vérifier', 'phrases à contrôler à l’écoute'] },
    { name: 'empty artists draw no penalty', a: { ...A, artist: '' }, b: { ...B, artist: ' ' }, score: 88 },
  ];
  for (const c of cases) {
    const got = plain(vmTransitionAnalysis(c.a, c.b));
    if (c.score !== undefined) assert.equal(got.score, c.score, c.name);
    for (const [key, want] of Object.entries(c.parts || {})) {
      assert.equal(typeof want === 'number' ? Number(got[key].toFixed(6)) : got[key], want, `${c.name}: ${key}`);
    }
    if (c.reasons) assert.deepEqual(got.reasons, c.reasons, c.name);
    if (c.warnings) assert.deepEqual(got.warnings, c.warnings, c.name);
    assert.equal(transition(c.a, c.b), got.score, c.name);
  }
});

test('scores are symmetric on the wheel and stay between 18 and 97', () => {
  const sound = (bass, centroid, dynamic, drive, contrast) => ({ audioAnalysisVersion: 2, audioDuration: 300, audioIntensity: 70,
    audioDJEnergy: 70, audioBass: bass, audioCentroid: centroid, audioDynamic: dynamic, audioDrive: drive, audioContrast: contrast });
  const best = { bpm: 128, key: '5A', genre: 'Techno', energy: 60, cuePoints: CUE, artist: 'P', ...sound(0.4, 1500, 10, 60, 50) };
  assert.equal(transition(best, { ...best, artist: 'Q' }), 97);
  const worst = [{ bpm: 90, key: '1A', genre: 'Ambient', energy: 1, artist: 'Same', ...sound(0, 200, 0, 0, 0) },
    { bpm: 200, key: '7B', genre: 'Reggaeton', energy: 100, artist: 'same', ...sound(1, 9000, 60, 100, 100) }];
  assert.equal(transition(...worst), 18);
  const keys = ['1A', '2A', '12B', '6B', '08A', ''];
  for (const ka of keys) {
    for (const kb of keys) {
      const a = { ...A, key: ka };
      const b = { ...B, key: kb, bpm: 131 };
      assert.equal(transition(a, b), transition(b, a), `${ka} ↔ ${kb}`);
    }
  }
});

test('bad tracks get a defined answer from every model, never an exception or NaN', () => {
  const long = 'x'.repeat(10000);
  const bad = [
    null, undefined, {}, { key: '' }, { bpm: 0 }, { bpm: 999 }, { bpm: -5 }, { bpm: 'fast' }, { genre: '' },
    { duration: 0, audioDuration: -1 }, { name: long, artist: long, genre: long, key: long, comments: long },
    { audioAnalysisVersion: 2, audioDuration: 10, audioIntensity: 'loud', audioDJEnergy: 'x' },
    { audioAnalysisVersion: 1, audioDuration: 300, audioIntensity: 80, audioSections: [long, -1, null] },
    { cuePoints: 'none', energy: Infinity }, { cuePoints: [{ start: -3 }, null] },
  ];
  const models = run(`({ energy, vmRoleFit, audioSimilarity, trackSeconds, directionScore, keyRel, bpmDist, genreSim,
    normalizeStudio, VM_PHASES })`);
  const studio = models.normalizeStudio({ direction: 'festival' });
  for (const a of bad) {
    const e = models.energy(a);
    assert.ok(Number.isFinite(e) && e >= 1 && e <= 100, `energy ${JSON.stringify(a)?.slice(0, 60)}`);
    assert.ok(Number.isFinite(models.trackSeconds(a, 1)));
    assert.ok(Number.isFinite(models.vmRoleFit(a, models.VM_PHASES[3])));
    for (const b of bad) {
      const got = vmTransitionAnalysis(a, b);
      const label = `${JSON.stringify(a)?.slice(0, 50)} → ${JSON.stringify(b)?.slice(0, 50)}`;
      assert.ok(Number.isInteger(got.score) && got.score >= 0 && got.score <= 100, label);
      for (const key of ['harmonic', 'tempo', 'energy', 'genre', 'audio', 'phrase', 'bpmDelta', 'energyDelta']) {
        assert.ok(Number.isFinite(got[key]), `${label}: ${key}`);
      }
      assert.ok(Number.isFinite(models.audioSimilarity(a, b)) && models.audioSimilarity(a, b) <= 0, label);
      assert.ok(Number.isFinite(models.directionScore(b, a, studio)), label);
      assert.ok(Number.isFinite(models.bpmDist(a?.bpm, b?.bpm)));
      assert.ok([0, 0.65, 1].includes(models.genreSim(a?.genre, b?.genre)));
    }
  }
});
