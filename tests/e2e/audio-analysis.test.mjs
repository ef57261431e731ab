// The audio layer in the real program: its self-test and diagnostics boxes,
// the analysis panel on a library of local tracks, the results table built from
// stored analyses (as a backup brings them), and screenshots of both.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launchQuarnel, quarnelBinary } from '../support/e2e.mjs';

let app;
let main;
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');

// Stored analyses of three local tracks and one local track without analysis.
const LIBRARY = JSON.stringify({
  tracks: [
    ['Nightfall', 'Aurel <b>Vance</b>', 126, '8A', 78, [0.25, 0.3, 0.4, 0.48, 0.62, 0.78, 0.92, 0.7, 0.58, 0.74, 0.88, 0.65]],
    ['Low Tide', 'Mira Sol', 122, '5A', 54, [0.6, 0.58, 0.5, 0.44, 0.4, 0.42, 0.38, 0.35, 0.3, 0.26, 0.22, 0.2]],
    ['Rise Again', 'Kato', 0, '', 66, [0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 1]],
  ].map(([name, artist, bpm, key, energy, sections], i) => ({
    id: 'a' + i, name, artist, bpm: 124, key: '8A', location: `file://localhost/Music/${name}.wav`,
    audioAnalysisVersion: 2, audioAnalyzedAt: 1700000000000 + i, audioDuration: 240, audioBpm: bpm, audioBpmConfidence: 0.6,
    audioKey: key, audioKeyConfidence: 0.4, audioIntensity: 60 + i * 8, audioDynamic: 9 + i, audioBass: 0.3, audioCentroid: 900,
    audioSections: sections, audioTransientDensity: 40, audioPulseStrength: 70, audioContrast: 40, audioDrive: 65,
    audioBuild: 50, audioImpact: 60, audioBreath: 40, audioPeakPosition: 0.6, audioDJEnergy: energy, audioRoleConfidence: 0.8,
  })).concat([{ id: 'n', name: 'Unlinked', artist: 'Nobody', location: 'file://localhost/Music/unlinked.wav' }]),
});

before(async () => {
  app = await launchQuarnel();
  main = await app.page({ label: 'main' });
  await main.waitFor('window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"');
  await main.evaluate(`VexMoraBridge.libraryTools.applySnapshot(${LIBRARY})`);
});
after(async () => { await app?.close(); });

async function viewport(width, height) {
  await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
  await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
}

test('the self-test and the diagnostics carry the audio boxes', async () => {
  await main.evaluate('VexMoraBridge.navigate("diag")');
  await main.evaluate('document.getElementById("runTest").click()');
  const box = await main.waitFor('document.querySelector("[data-self-test=audio]")?.textContent');
  assert.match(box, /^TESTS AUDIO V2\.2 RÉUSSIS/);
  assert.match(box, /rôle Impact · énergie 78\/100 · montée 67 · pic 77/);
});

test('the analysis panel counts the stored profiles and keeps them on a new pass', async () => {
  await main.evaluate('VexMoraBridge.navigate("library")');
  await main.waitFor('!!document.getElementById("analysisStart")');
  assert.match(await main.evaluate('document.getElementById("audioV22Summary").textContent'),
    /^Audio Intelligence V2\.2 3 profils V2 · 3 morceaux avec mesures audio au total\. Rôles dominants : .+\.$/);
  await main.evaluate('document.getElementById("analysisStart").click()');
  const status = await main.waitFor('/Aucun nouveau/.test(document.getElementById("analysisStatus").textContent) && document.getElementById("analysisStatus").textContent');
  assert.equal(status, 'Aucun nouveau fichier associé à analyser · Analyses existantes conservées : 3 · '
    + 'Références non associées · pas nécessairement absentes : 1 · 3 titres analysés.');
});

test('the results table lists the analyses as text, searchable, in French and English', async () => {
  await main.waitFor('document.body.classList.contains("vm151-enabled") && !!document.getElementById("vm151AnalysisSearch")');
  const rows = await main.evaluate('[...document.querySelectorAll("#vmUxAudioResults tbody tr")].map((tr) => [tr.dataset.vm151Track, tr.cells[0].textContent, tr.cells[1].textContent, tr.cells[2].textContent])');
  assert.deepEqual(rows, [
    ['a2', '01♪Rise AgainKato', '—', '—'],
    ['a1', '02♪Low TideMira Sol', '122 BPM', '5A'],
    ['a0', '03♪NightfallAurel <b>Vance</b>', '126 BPM', '8A'],
  ], 'newest analysis first, markup in names shown as text');
  await main.evaluate('{ const s = document.getElementById("vm151AnalysisSearch"); s.value = "mira"; s.dispatchEvent(new Event("input")); }');
  assert.equal(await main.evaluate('document.querySelector(".vm151Count").textContent'), '1 résultats affichés · 3 analysés');
  for (const [locale, count] of [['fr', '3 résultats affichés · 3 analysés'], ['en', '3 results displayed · 3 analyzed']]) {
    await main.evaluate(`VexMoraI18n.setLocale("${locale}", false)`);
    await main.evaluate('{ const s = document.getElementById("vm151AnalysisSearch"); s.value = ""; s.dispatchEvent(new Event("input")); }');
    await main.waitFor(`document.querySelector(".vm151Count").textContent === ${JSON.stringify(count)}`);
    for (const [w, h] of [[1440, 900], [980, 650]]) {
      await viewport(w, h);
      await main.evaluate('document.getElementById("localAnalysis").scrollIntoView()');
      await main.waitFor('document.getElementById("toast").classList.contains("hidden")', { timeout: 10000 });
      await main.screenshot(path.join(shots, `audio-analysis-${locale}-${w}x${h}.png`));
    }
  }
  await main.evaluate('VexMoraI18n.setLocale("fr", false)');
  await main.client.Emulation.clearDeviceMetricsOverride();
});
