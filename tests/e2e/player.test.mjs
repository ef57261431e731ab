// The preview player in the real program: files made with sox in a granted
// music folder play and seek through the local-file scheme, files the web view
// cannot decode or that lie outside the folder end in a status, streaming
// tracks reach the recording opener, and the three forms are photographed.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome, quarnelBinary, waitFor } from '../support/e2e.mjs';

const CORE_READY = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const home = makeHome();
const music = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-player-')));
const outside = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-outside-')));
const FILES = [['Ana - Dawn.wav', 'wav'], ['Bo - Tide.flac', 'flac'], ['Cy - Ember.ogg', 'ogg'], ['Di - Stone.aiff', 'aiff']];
const location = (file) => 'file://localhost' + file.split('/').map(encodeURIComponent).join('/');

function tone(file, seconds) {
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', file, 'synth', String(seconds), 'sine', '220', 'vol', '0.3']);
}

const tracks = () => [
  ...FILES.map(([name], i) => ({
    id: `l${i}`, name: name.split(' - ')[1].replace(/\..+$/, ''), artist: name.split(' - ')[0], bpm: 124 + i, key: `${8 + i}A`,
    location: location(path.join(music, name)), audioSections: [0.2, 0.5, 0.8, 0.6, 0.9, 0.4, 0.7, 0.3],
  })),
  { id: 'out', name: 'Elsewhere', artist: 'Eve', location: location(path.join(outside, 'Eve - Elsewhere.wav')) },
  { id: 'sp', name: 'Rise', artist: 'Ana', location: 'https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC' },
  { id: 'sc', name: 'Waves', artist: 'Bo', sourceHint: 'SoundCloud' },
];

let app;
let main;

before(async () => {
  for (const [name] of FILES) tone(path.join(music, name), 12);
  tone(path.join(outside, 'Eve - Elsewhere.wav'), 4);
  app = await launchQuarnel({ home, dialogAnswers: [music] });
  main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 30000 });
  await main.evaluate('__QUARNEL__.core.invoke("native_select_music_directory", { title: "Dossier" })');
  await main.evaluate(`__QUARNEL__.core.invoke("native_prepare_music_folder", { root: ${JSON.stringify(music)} })
    .then((prepared) => __QUARNEL__.core.invoke("native_commit_music_folder", { token: prepared.token }))`);
  await main.evaluate(`VexMoraBridge.libraryTools.applySnapshot(${JSON.stringify({ tracks: tracks() })})`);
  await main.waitFor('!!window.VexMoraPlayer && !!document.getElementById("vmPlayer")');
});
after(async () => {
  await app?.close();
  for (const dir of [home, music, outside]) fs.rmSync(dir, { recursive: true, force: true });
});

const listen = (id) => main.evaluate(`VexMoraListen.listen(VexMoraBridge.state.tracks, VexMoraBridge.state.tracks.findIndex((t) => t.id === ${JSON.stringify(id)}))`);
const status = () => main.evaluate('document.getElementById("playerStatus").textContent');

test('WAV and FLAC files of the music folder play and seek through the local-file scheme', async () => {
  for (const [i, name] of [[0, 'Dawn'], [1, 'Tide']]) {
    assert.equal(await listen(`l${i}`), 'player');
    await main.waitFor('(() => { const a = document.getElementById("mainAudio"); return !a.paused && a.currentTime > 0.2; })()', { timeout: 15000 })
      .catch(async (error) => { throw new Error(`${name}: ${await status()} ${await main.evaluate("document.getElementById(\"mainAudio\").error?.message")} ${error.message}`); });
    const src = await main.evaluate('document.getElementById("mainAudio").currentSrc');
    assert.match(src, /^quarnel-file:/, 'never a page-wide file address');
    assert.equal(await status(), `Lecture depuis le dossier Windows · ${name}`);
    const seeked = await main.evaluate(`new Promise((resolve) => {
      const a = document.getElementById("mainAudio");
      a.addEventListener("seeked", () => resolve(a.currentTime), { once: true });
      a.currentTime = a.duration / 2;
    })`);
    assert.ok(Math.abs(seeked - 6) < 0.5, `${name} seeks to the middle (${seeked})`);
  }
});

test('a file the web view cannot decode, or outside the folder, ends in a status without audio', async () => {
  await listen('l3');
  await main.waitFor('/Accès au chemin XML impossible/.test(document.getElementById("playerStatus").textContent)', { timeout: 15000 });
  await listen('out');
  await main.waitFor('/^Accès Windows non confirmé : /.test(document.getElementById("playerStatus").textContent)', { timeout: 15000 });
  assert.equal(await main.evaluate('document.getElementById("mainAudio").getAttribute("src")'), null);
});

test('streaming tracks open their site through the host; the player steps over them', async () => {
  const before = app.dialogs.opened().length;
  assert.equal(await listen('sp'), 'site');
  assert.equal(await listen('sc'), 'site');
  await waitFor(() => app.dialogs.opened().length === before + 2, { what: 'the two site openings' });
  const opened = app.dialogs.opened().slice(before).map((entry) => entry.target);
  assert.deepEqual(opened, ['https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC', 'https://soundcloud.com/search/sounds?q=Bo+-+Waves']);
  await listen('out');
  await main.waitFor('/^Accès Windows non confirmé/.test(document.getElementById("playerStatus").textContent)', { timeout: 15000 });
  await main.evaluate('document.getElementById("playerNext").click()');
  assert.equal(await main.evaluate('document.getElementById("toast").textContent'), 'Aucun autre titre local dans ce sens de la liste.',
    'only streaming entries follow the last local one');
});

test('the play button of the playing track pauses it and resumes from the same point', async () => {
  await listen('l0');
  await main.waitFor('(() => { const a = document.getElementById("mainAudio"); return !a.paused && a.currentTime > 0.3; })()', { timeout: 15000 });
  assert.equal(await listen('l0'), 'player');
  await main.waitFor('document.getElementById("mainAudio").paused');
  const at = await main.evaluate('document.getElementById("mainAudio").currentTime');
  await listen('l0');
  await main.waitFor(`document.getElementById("mainAudio").currentTime > ${at + 0.1}`);
  assert.ok(at > 0.3);
});

async function viewport(width, height) {
  await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
  await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
}

test('the three player forms in French and English', async () => {
  await main.evaluate('VexMoraBridge.navigate("library")');
  await listen('l1');
  await main.waitFor('!document.getElementById("mainAudio").paused');
  for (const locale of ['fr', 'en']) {
    await main.evaluate(`VexMoraI18n.setLocale("${locale}", false)`);
    for (const mode of ['classic', 'floating', 'mini']) {
      await main.evaluate(`VexMoraPlayer.setMode("${mode}")`);
      for (const [w, h] of [[1440, 900], [980, 650]]) {
        await viewport(w, h);
        await main.evaluate('document.getElementById("mainAudio").pause()');
        await main.waitFor('document.getElementById("toast").classList.contains("hidden")', { timeout: 10000 });
        const box = await main.evaluate(`(() => { const r = document.querySelector('[data-vm-player-form="${mode}"]').getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })()`);
        assert.ok(box[0] >= 0 && box[1] >= 0 && box[2] <= w && box[3] <= h, `${mode} sits inside ${w}x${h}: ${box}`);
        await main.screenshot(path.join(shots, `player-${mode}-${locale}-${w}x${h}.png`));
      }
    }
  }
  await main.evaluate('VexMoraPlayer.setMode("classic")');
  assert.equal(await main.evaluate('JSON.parse(localStorage.getItem(VexMoraPlayer.KEY)).mode'), 'classic');
});
