// The local analysis pass in the served main page, with generated WAV files
// handed over as the browser files of local tracks: the real decoder and the
// real worker measure them.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';
import { clickTrain, tone, wavBytes } from '../support/audio-signals.mjs';

const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';
// 8-bit mono WAV of digital silence: small bytes for a long decoded length.
function silentWav(seconds, rate = 3000) {
  const out = Buffer.alloc(44 + seconds * rate, 128);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + seconds * rate, 4);
  out.write('WAVEfmt ', 8, 'ascii');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate, 28);
  out.writeUInt16LE(1, 32);
  out.writeUInt16LE(8, 34);
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(seconds * rate, 40);
  return out;
}

const FILES = {
  long: silentWav(21 * 60).toString('base64'),
  good: wavBytes(clickTrain(120, 6)).toString('base64'),
  short: wavBytes(tone([440], 1.5)).toString('base64'),
  silent: wavBytes(new Float32Array(11025 * 4)).toString('base64'),
  broken: Buffer.concat([Buffer.from('RIFF\0\0\0\0WAVEjunk'), Buffer.alloc(2000, 7)]).toString('base64'),
};

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

// A page whose library holds one local track per named file (and `extra` tracks as given).
async function libraryPage(files, extra = []) {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK } });
  await waitForCoreReady(tab);
  await tab.evaluate(({ files: named, all, extraTracks }) => {
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const byTrack = new Map();
    S.tracks = named.map((name, i) => {
      const track = { id: 't' + i, name: 'Title ' + name, artist: 'Artist ' + i, location: `file://localhost/Music/${name}.wav` };
      byTrack.set(track, new File([bytes(all[name])], name + '.wav', { lastModified: 1700000000000 }));
      return track;
    }).concat(extraTracks);
    provideCore('localAudioMatch', (t) => byTrack.get(t) || null);
    window.__workers = 0;
    const Real = window.Worker;
    window.Worker = function (url) { window.__workers += 1; return window.__onWorker ? window.__onWorker(new Real(url)) : new Real(url); };
  }, { files, all: FILES, extraTracks: extra });
  return tab;
}

const passState = (tab) => tab.evaluate(() => ({
  status: plainText(AA.status),
  phase: AA.feedbackPhase,
  issues: AA.issues.map(plainText),
  workers: window.__workers,
  versions: S.tracks.map((t) => t.audioAnalysisVersion ?? null),
  line: document.getElementById('analysisStatus')?.textContent || '',
  summary: document.getElementById('audioV22Summary')?.textContent || '',
}));

test('one good file is measured while too short, silent, broken and too long files become issues', async () => {
  const tab = await libraryPage(['good', 'short', 'silent', 'broken', 'long']);
  await tab.evaluate(() => runLocalAnalysis());
  const s = await passState(tab);
  assert.equal(s.phase, 'error', 'a failed track marks the pass');
  assert.deepEqual(s.versions, [2, null, null, null, null]);
  assert.match(s.status, /^Analyse V2 terminée : 1 nouveaux profils DJ, 0 déjà à jour, 4 échecs, 0 fichiers non reliés/);
  assert.equal(s.issues[0], 'Artist 1 — Title short : Fichier trop court pour une analyse');
  assert.equal(s.issues[1], 'Artist 2 — Title silent : Signal silencieux ou trop faible pour une estimation fiable.');
  assert.match(s.issues[2], /^Artist 3 — Title broken : ./, 'the decoder’s own text');
  assert.equal(s.issues[3], 'Artist 4 — Title long : Fichier de plus de 20 minutes');
  const track = await tab.evaluate(() => ({ ...S.tracks[0] }));
  assert.equal(track.audioBpm, 119, 'a 120 BPM train shares its lag with 119');
  assert.equal(track.audioKey, '8A');
  assert.equal(track.audioFingerprint, 'good.wav|' + Buffer.from(FILES.good, 'base64').length + '|1700000000000|file://localhost/Music/good.wav');
  assert.equal(track.audioSections.length, 12);
  assert.match(s.line, / · 1 titres analysés\.$/);
  assert.match(s.summary, /1 profils V2 · 1 morceaux avec mesures audio au total\. Rôles dominants : \S+ 1\./);
});

test('a library whose local tracks all hold a version-2 analysis starts no worker', async () => {
  const v2 = { audioAnalysisVersion: 2, audioDuration: 200, audioIntensity: 60, audioDJEnergy: 55 };
  const tab = await libraryPage([], [
    { id: 'a', name: 'A', location: 'file://localhost/Music/a.wav', ...v2 },
    { id: 'b', name: 'B', location: 'file://localhost/Music/b.wav', ...v2 },
    { id: 'c', name: 'C', location: 'file://localhost/Music/c.wav' },
    { id: 'd', name: 'D', location: 'https://www.beatport.com/track/d/1' },
  ]);
  await tab.evaluate(() => runLocalAnalysis());
  const s = await passState(tab);
  assert.equal(s.status, 'Aucun nouveau fichier associé à analyser · Analyses existantes conservées : 2 · '
    + 'Références non associées · pas nécessairement absentes : 1');
  assert.equal(s.workers, 0);
  assert.equal(s.phase, 'completed');
});

test('a version-1 analysis is measured again and gains the DJ indices', async () => {
  const tab = await libraryPage(['good']);
  await tab.evaluate(() => Object.assign(S.tracks[0], { audioAnalysisVersion: 1, audioDuration: 6, audioIntensity: 40 }));
  assert.match((await passState(tab)).summary, /Relance l’analyse pour calculer drive, impact, contraste et rôle DJ\./);
  await tab.evaluate(() => runLocalAnalysis());
  const s = await passState(tab);
  assert.deepEqual(s.versions, [2]);
  assert.ok(await tab.evaluate(() => vmAudioV2Measured(S.tracks[0]) && Number.isFinite(S.tracks[0].audioDrive)));
  assert.match(s.status, /^Analyse V2 terminée : 1 nouveaux profils DJ/);
});

test('a stop while measuring answers at once and writes nothing', async () => {
  const tab = await libraryPage(['good', 'good']);
  const s = await tab.evaluate(async () => {
    // The worker never answers: only the stop can end this measurement.
    window.__onWorker = (worker) => { worker.postMessage = () => { setTimeout(() => cancelAudioAnalysisV2182(), 10); }; return worker; };
    const started = performance.now();
    await runLocalAnalysis();
    return { ms: performance.now() - started, status: plainText(AA.status), phase: AA.feedbackPhase, busy: AA.busy, worker: AA.worker };
  });
  assert.ok(s.ms < 2000, `stopped after ${s.ms} ms`);
  assert.match(s.status, /^Analyse arrêtée : 0 nouveaux profils DJ, 0 déjà à jour, 0 échecs/);
  assert.equal(s.phase, 'cancelled');
  assert.equal(s.busy, false);
  assert.equal(s.worker, null);
  assert.deepEqual((await passState(tab)).versions, [null, null]);
});

test('a stop during decoding takes effect once the decoding ends: no worker, no result', async () => {
  const tab = await libraryPage(['good', 'good']);
  const s = await tab.evaluate(async () => {
    const match = coreService('localAudioMatch');
    provideCore('localAudioMatch', (t) => {
      const file = match(t);
      return { name: file.name, size: file.size, lastModified: file.lastModified,
        arrayBuffer: async () => { const bytes = await file.arrayBuffer(); cancelAudioAnalysisV2182(); return bytes; } };
    });
    await runLocalAnalysis();
    return { status: plainText(AA.status), phase: AA.feedbackPhase, workers: window.__workers };
  });
  assert.equal(s.workers, 0);
  assert.equal(s.phase, 'cancelled');
  assert.match(s.status, /^Analyse arrêtée : 0 nouveaux profils DJ, 0 déjà à jour, 0 échecs/);
  assert.deepEqual((await passState(tab)).versions, [null, null]);
});

test('a track removed while it is measured gets no result and is not counted', async () => {
  const tab = await libraryPage(['good', 'good']);
  const s = await tab.evaluate(async () => {
    const removed = S.tracks[0];
    window.__onWorker = (worker) => {
      window.__onWorker = null;
      S.tracks = S.tracks.filter((t) => t !== removed);
      return worker;
    };
    await runLocalAnalysis();
    return { removed: removed.audioAnalysisVersion ?? null, status: plainText(AA.status), kept: S.tracks.map((t) => t.audioAnalysisVersion) };
  });
  assert.equal(s.removed, null);
  assert.deepEqual(s.kept, [2]);
  assert.match(s.status, /^Analyse V2 terminée : 1 nouveaux profils DJ, 0 déjà à jour, 0 échecs/);
});

test('a file above 100 MiB fails by its size or by the bytes actually read', async () => {
  const tab = await libraryPage(['good']);
  const issues = await tab.evaluate(async () => {
    const out = [];
    for (const file of [{ name: 'big.wav', size: 104857601, lastModified: 1, arrayBuffer: async () => new ArrayBuffer(8) },
      { name: 'lying.wav', size: 1048576, lastModified: 1, arrayBuffer: async () => new ArrayBuffer(104857601) }]) {
      provideCore('localAudioMatch', () => file);
      delete S.tracks[0].audioAnalysisVersion;
      await runLocalAnalysis();
      out.push(...AA.issues.map(plainText));
    }
    return out;
  });
  assert.deepEqual(issues, ['Artist 0 — Title good : Fichier supérieur à 100 Mo', 'Artist 0 — Title good : Fichier supérieur à 100 Mo']);
});
