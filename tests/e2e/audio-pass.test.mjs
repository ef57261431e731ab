// A real analysis pass in the real program: generated WAV files in a folder
// granted through the dialog stand-in, a collection whose locations name them,
// the host's index restored by the prepared pass, each file confirmed by the
// host and read through the local-file scheme, and the results stored.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';
import { clickTrain, tone, wavBytes } from '../support/audio-signals.mjs';

const CORE_READY = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const home = makeHome();
const music = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-audio-')));
const FILES = [['Click 120.wav', wavBytes(clickTrain(120, 8, { rate: 44100, bed: tone([220, 261.63, 329.63], 8, 0.05, 44100) }), 44100)],
  ['Click 128.wav', wavBytes(clickTrain(128, 8), 11025)], ['Short.wav', wavBytes(tone([440], 1.5))]];
let app;
let main;

before(async () => {
  for (const [name, bytes] of FILES) fs.writeFileSync(path.join(music, name), bytes);
  app = await launchQuarnel({ home, dialogAnswers: [music] });
  main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 30000 });
  await main.evaluate('__QUARNEL__.core.invoke("native_select_music_directory", { title: "Dossier" })');
  await main.evaluate(`__QUARNEL__.core.invoke("native_add_music_folder", { root: ${JSON.stringify(music)} })`);
  const tracks = FILES.map(([name], i) => ({
    id: 'f' + i, name: name.replace('.wav', ''), artist: 'Fixture', bpm: 120, key: '8A',
    location: 'file://localhost' + encodeURI(path.join(music, name)),
  }));
  await main.evaluate(`VexMoraBridge.libraryTools.applySnapshot(${JSON.stringify({ tracks })})`);
  // The music-folder client publishes late; the prepared pass joins it then.
  await main.waitFor('typeof window.VexMoraNativeFiles?.runAnalysis === "function"', { timeout: 30000 });
});
after(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
  fs.rmSync(music, { recursive: true, force: true });
});

test('"Analyser les morceaux locaux" measures the linked files, reports the short one and stores the results', async () => {
  await main.evaluate('VexMoraBridge.navigate("library")');
  await main.waitFor('!!document.getElementById("analysisStart")');
  await main.evaluate('document.getElementById("analysisStart").click()');
  const status = await main.waitFor('/Analyse V2 terminée/.test(document.getElementById("analysisStatus").textContent) && document.getElementById("analysisStatus").textContent', { timeout: 30000 });
  assert.match(status, /^Analyse V2 terminée : 2 nouveaux profils DJ, 0 déjà à jour, 1 échecs, 0 fichiers non reliés \(dont 0 absents confirmés et 0 ambigus\) · 0 analyses conservées\./);
  assert.equal(await main.evaluate('document.getElementById("analysisIssues").textContent'), 'Fixture — Short : Fichier trop court pour une analyse');
  const measured = await main.evaluate('VexMoraBridge.state.tracks.map((t) => [t.audioAnalysisVersion ?? null, t.audioBpm ?? null, t.audioKey ?? null])');
  assert.deepEqual(measured, [[2, 119, '8A'], [2, 127, '8A'], [null, null, null]]);
  await main.waitFor('VexMoraBridge.save().then((ok) => ok)');
  await main.evaluate('location.reload()');
  await main.waitFor(`document.readyState === "complete" && (${CORE_READY})`, { timeout: 30000 });
  assert.deepEqual(await main.evaluate('VexMoraBridge.state.tracks.map((t) => t.audioAnalysisVersion ?? null)'), [2, 2, null]);
});
