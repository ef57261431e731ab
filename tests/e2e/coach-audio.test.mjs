// The coach's audio side in the real program: two generated files in a music
// folder granted through the dialog stand-in, matched and analysed in the hidden
// engine window through the local-file scheme, then answered from the
// "vexmora-coach-audio-v1" cache after a reload of that window.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';
import { SHORT_LAYOUT, pulses, writeTrack } from '../support/structure-audio.mjs';

const CORE_READY = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const home = makeHome();
const music = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-coach-')));
const PAIR = { outgoing: { deck: 1, track: { artist: 'Ana', title: 'First', bpm: 124 } },
  incoming: { deck: 2, track: { artist: 'Bo', title: 'Second', bpm: 124 } } };
let app;
let engine;

// Records every state the two tracks pass through, then asks for the pair.
const REQUEST = `(async () => {
  const audio = VexMoraLiveService.audio;
  window.__seen = [];
  window.addEventListener('vexmora-coach-audio-changed', () => {
    for (const side of ['outgoing', 'incoming']) window.__seen.push(audio.statusOf(${JSON.stringify(PAIR)}[side].track)?.state);
  });
  await audio.request(${JSON.stringify(PAIR)});
  return true;
})()`;
const RESULT = `(() => {
  const audio = VexMoraLiveService.audio;
  return ['outgoing', 'incoming'].map((side) => {
    const track = ${JSON.stringify(PAIR)}[side].track;
    const a = audio.analysisFor(track, ${JSON.stringify(PAIR)}[side].deck);
    return { state: audio.statusOf(track)?.state, text: audio.statusOf(track)?.text, role: a?.role, file: a?.filename,
      kinds: a ? a.markers.map((m) => m.kind) : [] };
  });
})()`;
const STORED = `new Promise((resolve) => {
  const open = indexedDB.open('vexmora-coach-audio-v1', 1);
  open.onsuccess = () => {
    const request = open.result.transaction('structures').objectStore('structures').getAllKeys();
    request.onsuccess = () => { open.result.close(); resolve(request.result.map(String)); };
  };
})`;

before(async () => {
  const samples = pulses(124, SHORT_LAYOUT);
  writeTrack(music, 'Ana First.wav', samples);
  writeTrack(music, 'Bo Second.flac', samples);
  app = await launchQuarnel({ home, dialogAnswers: [music] });
  const main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 30000 });
  await main.evaluate('__QUARNEL__.core.invoke("native_select_music_directory", { title: "Dossier" })');
  await main.evaluate(`__QUARNEL__.core.invoke("native_prepare_music_folder", { root: ${JSON.stringify(music)} })
    .then((prepared) => __QUARNEL__.core.invoke("native_commit_music_folder", { token: prepared.token }))`);
  await main.evaluate('__QUARNEL__.core.invoke("native_open_live_window")');
  engine = await app.page({ label: 'live-service' });
  await engine.waitFor('!!window.VexMoraLiveService && VexMoraLiveService.audio.folder().files === 2', { timeout: 30000 });
});
after(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
  fs.rmSync(music, { recursive: true, force: true });
});

test('the engine window analyses both files of the transition into markers and caches them', async () => {
  assert.equal(await engine.evaluate('VexMoraLiveService.audio.folder().source'), 'native');
  await engine.evaluate(REQUEST, { timeout: 60000 });
  const result = await engine.evaluate(RESULT);
  assert.deepEqual(result.map((r) => [r.state, r.role, r.file]), [['done', 'sortant', 'Ana First.wav'], ['done', 'entrant', 'Bo Second.flac']],
    JSON.stringify(result));
  for (const r of result) assert.deepEqual(r.kinds, ['intro', 'break', 'drop']);
  assert.ok((await engine.evaluate('window.__seen')).includes('working'));
  const keys = await engine.evaluate(STORED);
  assert.deepEqual(keys.map((k) => k.split('|')[0]).sort(), ['Ana First.wav', 'Bo Second.flac']);

  await engine.evaluate('location.reload()');
  await engine.waitFor('document.readyState === "complete" && !!window.VexMoraLiveService && VexMoraLiveService.audio.folder().files === 2', { timeout: 30000 });
  await engine.evaluate(REQUEST, { timeout: 60000 });
  const again = await engine.evaluate(RESULT);
  assert.deepEqual(again.map((r) => r.state), ['done', 'done']);
  assert.deepEqual(again.map((r) => r.kinds), result.map((r) => r.kinds));
  assert.ok(!(await engine.evaluate('window.__seen')).includes('working'), 'the reload answers from the cache');
});
