import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, freshIndexedDB, loadServed } from '../support/web-vm.mjs';

const load = (globals = {}) => loadServed(createContext(globals), 'live-audio-structure.js', 'live-local-library.js', 'live-coach-audio.js');
const ctx = load(freshIndexedDB());
const S = ctx.VexMoraAudioStructure;
const L = ctx.VexMoraLocalLibrary;
const plain = (v) => JSON.parse(JSON.stringify(v));
const MiB = 1024 * 1024;

// A decoded buffer of one channel from a sample function of time.
function buffer(seconds, wave, rate = 8000) {
  const data = new Float32Array(Math.round(seconds * rate));
  for (let i = 0; i < data.length; i += 1) data[i] = wave(i / rate);
  return { sampleRate: rate, numberOfChannels: 1, length: data.length, duration: seconds, getChannelData: () => data };
}
const sine = (hz, level = 0.8) => (t) => level * Math.sin(2 * Math.PI * hz * t);
const file = (name, size = 4 * MiB) => ({ name, size, arrayBuffer: async () => new ArrayBuffer(8) });

test('markers: a quiet intro ends in an intro marker, a dip gives a break and a drop, a flat track gives none', () => {
  const step = 0.5;
  const intro = S.analyzeEnvelope([...new Array(20).fill(0.4), ...new Array(230).fill(0.6)], step, 124);
  assert.deepEqual(plain(intro.markers.map((m) => m.kind)), ['intro']);
  assert.ok(intro.markers[0].seconds > 8 && intro.markers[0].seconds < 0.32 * 125, `intro at ${intro.markers[0].seconds}`);
  const dip = S.analyzeEnvelope([...new Array(100).fill(0.8), ...new Array(30).fill(0.1), ...new Array(120).fill(0.8)], step, 124);
  const kinds = plain(dip.markers.map((m) => [m.kind, m.seconds]));
  assert.equal(kinds.length, 2);
  assert.equal(kinds[0][0], 'break');
  assert.equal(kinds[1][0], 'drop');
  assert.ok(Math.abs(kinds[0][1] - 50) <= 3 && Math.abs(kinds[1][1] - 65) <= 3, JSON.stringify(kinds));
  assert.ok(dip.markers.every((m) => m.confidence >= 0.32 && m.confidence <= 0.82));
  const flat = S.analyzeEnvelope(new Array(250).fill(0.5), step, 124);
  assert.deepEqual([flat.markers.length, flat.confidence], [0, 'insufficient']);
  assert.throws(() => S.analyzeEnvelope(new Array(24).fill(0.5), 1), /Durée audio insuffisante/);
  assert.throws(() => S.analyzeEnvelope(new Array(40).fill(0.5), 0.2), /Durée audio insuffisante/);
  assert.equal(S.analyzeEnvelope([NaN, -1, 2, ...new Array(40).fill(0.5)], 0.5).envelope.slice(0, 3).join(), '0,0,1');
});

test('features split bass from treble at 180 Hz and read about 6000 samples per frame', async () => {
  const buf = buffer(20, (t) => (t < 10 ? sine(50)(t) : sine(3000)(t)));
  const f = S.extractFeatures(buf, 0.125);
  assert.equal(f.envelope.length, 160);
  const mean = (list, a, b) => list.slice(a, b).reduce((s, v) => s + v, 0) / (b - a);
  assert.ok(mean(f.bassEnvelope, 10, 70) > 0.8 && mean(f.bassEnvelope, 90, 150) < 0.1, 'bass lives in the first half');
  assert.ok(mean(f.trebleEnvelope, 90, 150) > 0.8 && mean(f.trebleEnvelope, 10, 70) < 0.4, 'treble lives in the second half');
  const progress = [];
  const g = await S.extractFeaturesAsync(buf, 0.125, (p) => progress.push(p));
  assert.deepEqual(plain(g.bassEnvelope), plain(f.bassEnvelope));
  assert.deepEqual(progress, [48, 96, 144].map((done) => Math.round(18 + (72 * done) / 160)).concat(92));
  let seed = 7;
  const noise = () => { seed = (seed * 16807) % 2147483647; return seed / 2147483647 - 0.5; };
  for (const [name, wave, flat] of [['silence', () => 0, true], ['white noise', noise, false], ['clipped square', (t) => (Math.sin(2 * Math.PI * 100 * t) > 0 ? 1 : -1), false]]) {
    const features = S.extractFeatures(buffer(60, wave));
    assert.ok(features.envelope.every(Number.isFinite) && features.transients.every(Number.isFinite), name);
    if (flat) assert.ok(features.envelope.every((v) => v === 0), name);
    assert.equal(S.analyzeEnvelope(features.envelope, 0.125, 124).confidence, 'insufficient', name);
  }
});

// The meter's definition, one sample at a time: RMS per frame of the samples, of
// their 180 Hz low-pass (low += alpha * (x - low)) and of the rest, each peak-normalised.
function plainMeter(channels, rate, step) {
  const size = Math.round(step * rate);
  const stride = Math.max(1, Math.floor(size / 6000));
  const alpha = 1 - Math.exp((-2 * Math.PI * 180 * stride) / rate);
  const lows = channels.map(() => 0);
  const bands = [[], [], []];
  for (let start = 0; start < channels[0].length; start += size) {
    const sums = [0, 0, 0];
    let n = 0;
    channels.forEach((data, c) => {
      for (let i = start; i < Math.min(data.length, start + size); i += stride) {
        lows[c] += alpha * (data[i] - lows[c]);
        sums[0] += data[i] ** 2;
        sums[1] += lows[c] ** 2;
        sums[2] += (data[i] - lows[c]) ** 2;
        n += 1;
      }
    });
    sums.forEach((sum, b) => bands[b].push(Math.sqrt(sum / n)));
  }
  return bands.map((band) => band.map((v) => v / Math.max(0.0000001, ...band)));
}

test('features are the plain filter, whatever the frame length, stride or channel count', async () => {
  let seed = 11;
  const noise = () => { seed = (seed * 16807) % 2147483647; return seed / 2147483647 - 0.5; };
  const cases = [
    ['mono, odd frames and a short last frame', 8000, 0.125, 1, 12.3],
    ['stereo', 22050, 0.25, 2, 6],
    ['three channels, two samples apart', 48000, 0.25, 3, 3.1],
    ['frames of one sample', 8, 0.125, 1, 40],
  ];
  for (const [what, rate, step, count, seconds] of cases) {
    const channels = Array.from({ length: count }, (_, c) => Float32Array.from({ length: Math.round(seconds * rate) },
      (_, i) => 0.6 * Math.sin((2 * Math.PI * (60 + 40 * c) * i) / rate) * (i % rate < rate / 2 ? 1 : 0.2) + 0.3 * noise()));
    const decoded = { sampleRate: rate, numberOfChannels: count, length: channels[0].length, getChannelData: (c) => channels[c] };
    const expected = plainMeter(channels, rate, step);
    for (const f of [S.extractFeatures(decoded, step), await S.extractFeaturesAsync(decoded, step)]) {
      [f.envelope, f.bassEnvelope, f.trebleEnvelope].forEach((band, b) => {
        assert.equal(band.length, expected[b].length, what);
        band.forEach((v, i) => assert.ok(Math.abs(v - expected[b][i]) < 1e-9, `${what}: band ${b} frame ${i}`));
      });
    }
  }
});

test('beat phase follows regular transients and refuses noise-like or short input', () => {
  const step = 0.125;
  const bpm = 120; // 0.5 s beats; pulses 0.25 s into each beat
  const pulses = Array.from({ length: 200 }, (_, i) => ((i * step) % 0.5 === 0.25 ? 1 : 0));
  const phase = S.estimateBeatPhase(pulses, step, bpm);
  assert.equal(phase.offsetSeconds, 0.25);
  assert.equal(phase.confidence, 0.6);
  assert.equal(S.estimateBeatPhase(pulses.slice(0, 31), step, bpm), null);
  assert.equal(S.estimateBeatPhase(pulses, step, 40), null);
  const even = Array.from({ length: 200 }, (_, i) => (i % 2 ? 1 : 0.99));
  assert.equal(S.estimateBeatPhase(even, step, 96), null);
});

test('file checks run in order with their messages', () => {
  for (const [f, bpm, message] of [
    [null, 124, /pas un lien de streaming/],
    [{ name: 'a.mp3', size: 9 }, 124, /pas un lien de streaming/],
    [file('a.wma'), 124, /^Format non reconnu/],
    [file('a.MP3', 0), 124, /^Fichier vide/],
    [file('a.flac', 201 * MiB), 124, /^Fichier de plus de 200 Mo/],
    [file('a.ogg'), 0, /^BPM manquant/],
    [file('a.ogg'), 999, /^BPM manquant/],
  ]) assert.match(S.preflightFile(f, bpm), message);
  assert.equal(S.preflightFile(file('a.wav', 200 * MiB), 124), null);
  assert.equal(S.MAX_LOCAL_MB, 200);
});

test('analyzeFile refuses short, long and undecodable audio and always closes its context', async () => {
  let closed = 0;
  let next = null;
  const context = load({
    AudioContext: class {
      decodeAudioData(bytes, ok, fail) { if (next instanceof Error) fail(next); else ok(next); }
      close() { closed += 1; return Promise.resolve(); }
    },
  });
  const A = context.VexMoraAudioStructure;
  const cases = [
    [buffer(9, sine(60)), /Fichier de moins de 10 secondes/],
    [{ ...buffer(1, sine(60)), duration: 901 }, /Fichier de plus de 15 minutes/],
    [{ ...buffer(1, sine(60)), duration: 600, length: 46000000, numberOfChannels: 2 }, /Fichier décodé trop lourd/],
    [new Error('EncodingError'), /Décodage impossible par Windows WebView2/],
    [new RangeError('Array buffer allocation failed'), /Mémoire insuffisante/],
  ];
  for (const [decoded, message] of cases) {
    next = decoded;
    await assert.rejects(A.analyzeFile(file('x.wav'), 124, 0), message);
  }
  next = buffer(40, (t) => (t > 8 ? sine(60)(t) : 0.2 * sine(60)(t)));
  const progress = [];
  const result = await A.analyzeFile(file('x.wav'), 124, 0, (p) => progress.push(p));
  assert.equal(closed, cases.length + 1);
  assert.deepEqual([progress[0], progress[1], progress[2], progress.at(-1)], [3, 10, 18, 100]);
  assert.equal(result.filename, 'x.wav');
  assert.equal(result.featureSummary.transientResolutionSeconds, 0.125);
  assert.equal(result.stepSeconds, 0.125);
  await assert.rejects(load().VexMoraAudioStructure.analyzeFile(file('x.wav'), 124), /Décodage audio non pris en charge/);
});

test('norm drops lower-case "and", "et", "vs" and folds accents; keys and path hints', () => {
  assert.deepEqual(['Rock and Roll', 'Rock AND Roll', 'Café  et Crème!', 'A vs. B', 'Ｆｕｌｌ'].map(L.norm),
    ['rock roll', 'rock and roll', 'cafe creme', 'a b', 'full']);
  assert.deepEqual(plain(L.trackKeys({ artist: 'A', title: 'T' })), ['a t', 't', 't a']);
  assert.deepEqual(plain(L.trackKeys({ title: 'T' })), ['t']);
  assert.deepEqual(plain(L.trackKeys({ artist: 'A' })), []);
  assert.equal(L.pathHint({ location: 'file://localhost/Music/My%20Track.mp3' }), 'Music/My Track.mp3');
  assert.equal(L.pathHint({ location: 'file://localhost/bad%E0.mp3' }), 'bad%E0.mp3');
  assert.deepEqual([L.durationOf({ durationSeconds: 300 }), L.durationOf({ totalTime: 10 }), L.durationOf({ elapsedSeconds: 100, remainingSeconds: 200 }), L.durationOf({})],
    [300, null, 300, null]);
});

test('find scores names 100 and 96, a path hint 130, and reports ambiguous files', () => {
  const cat = (...paths) => L.catalog(paths.map((path) => ({ name: path.split('/').pop(), path, size: 1 })));
  const track = { artist: 'A', title: 'T' };
  for (const [catalog, t, status, score, path] of [
    [cat('x/A T.mp3'), track, 'found', 100, 'x/A T.mp3'],
    [cat('x/T.flac'), track, 'found', 96, 'x/T.flac'],
    [cat('x/T.flac', 'y/A T.wav'), track, 'found', 100, 'y/A T.wav'],
    [cat('x/T.mp3', 'y/T.mp3'), track, 'ambiguous'],
    [cat('x/T.mp3', 'y/T.mp3'), { ...track, location: 'file://localhost/D:/Music/y/T.mp3' }, 'found', 130, 'y/T.mp3'],
    [cat('x/Other.mp3'), track, 'not-found'],
    [cat(), track, 'no-library'],
    [cat('x/T.mp3'), { artist: 'A' }, 'no-track'],
  ]) {
    const found = L.find(t, catalog);
    assert.equal(found.status, status);
    if (score) assert.deepEqual([found.score, found.record.path], [score, path]);
  }
  const many = cat(...Array.from({ length: 12 }, (_, i) => `d${i}/T.mp3`));
  const ambiguous = L.find(track, many);
  assert.deepEqual([ambiguous.candidates.length, ambiguous.total], [10, 12]);
});

test('a catalogue keeps audio files once and takes 80000 of them, not 80001', () => {
  const entries = (n) => Array.from({ length: n }, (_, i) => ({ name: `t${i}.mp3`, path: `f/t${i}.mp3` }));
  const small = L.catalog([...entries(2), { name: 'notes.txt', path: 'f/notes.txt' }, { name: 't0.mp3', path: 'f/t0.mp3' }]);
  assert.equal(small.records.length, 2);
  assert.equal(L.catalog(entries(80000)).records.length, 80000);
  assert.throws(() => L.catalog(entries(80001)), /Plus de 80000 fichiers audio/);
});

test('the folder scan walks sub-folders, yields and stops at the limit', async () => {
  const dir = (name, children) => ({ kind: 'directory', name, async *values() { yield* children; } });
  const audio = (name) => ({ kind: 'file', name, getFile: async () => file(name) });
  const root = dir('root', [audio('a.mp3'), audio('b.txt'), dir('sub', [audio('c.flac')])]);
  const reports = [];
  const cat = await L.scan(root, (r) => reports.push(r));
  assert.deepEqual(plain(cat.records.map((r) => r.path)), ['a.mp3', 'sub/c.flac']);
  assert.ok(reports.length >= 2);
  await assert.rejects(L.scan({}), /Ce sélecteur de dossiers n’est pas disponible/);
});

test('the cache stores compact analyses and fails softly without IndexedDB', async () => {
  const result = { filename: 'x.wav', durationSeconds: 420, markers: [], stepSeconds: 0.125,
    envelope: new Array(3360).fill(0.5), bassEnvelope: new Array(3360).fill(0.2), trebleEnvelope: new Array(3360).fill(0.1) };
  const compact = L.compactAnalysis(result);
  assert.deepEqual([compact.envelope.length, compact.bassEnvelope.length, compact.stepSeconds], [198, 198, 0.125 * 17]);
  const key = L.cacheKey({ path: 'a/x.wav', size: 10, lastModified: 5 }, null, 124);
  assert.equal(key, 'a/x.wav|10|5|124.000');
  assert.equal(await L.dbSet('structures', key, compact), true);
  assert.equal((await L.dbGet('structures', key)).envelope.length, 198);
  assert.equal(await L.dbGet('prefs', 'music-directory'), null);
  await L.closeForReset();
  assert.equal(await L.dbGet('structures', key) !== null, true, 'the database reopens after a reset close');
  const blocked = load({ indexedDB: { open() { throw new Error('SecurityError'); } } }).VexMoraLocalLibrary;
  assert.deepEqual([await blocked.dbSet('prefs', 'k', 1), await blocked.dbGet('prefs', 'k')], [false, null]);
});
