// The preview player in the real program: files made with sox (and opusenc or lame) in
// a granted music folder play and seek through the local-file scheme, Ogg
// Vorbis through its decoded copy, files the web view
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
const FILES = [['Ana - Dawn.wav', 'wav'], ['Bo - Tide.flac', 'flac'], ['Cy - Ember.ogg', 'ogg'], ['Di - Stone.aiff', 'aiff'], ['Ed - Glow.opus', 'opus'],
  ['Fa - Pulse.mp3', 'mp3']];
const location = (file) => 'file://localhost' + file.split('/').map(encodeURIComponent).join('/');

// Formats sox cannot write here are encoded from a WAV it made.
const ENCODERS = { opus: 'opusenc', mp3: 'lame' };

function tone(file, seconds) {
  const encoder = ENCODERS[path.extname(file).slice(1)];
  const made = encoder ? file.replace(/\.\w+$/, '.source.wav') : file;
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', '-b', '16', made, 'synth', String(seconds), 'sine', '220', 'vol', '0.3']);
  if (encoder) {
    execFileSync(encoder, ['--quiet', made, file]);
    fs.rmSync(made);
  }
}

const tracks = () => [
  ...FILES.map(([name], i) => ({
    id: `l${i}`, name: name.split(' - ')[1].replace(/\..+$/, ''), artist: name.split(' - ')[0], bpm: 124 + i, key: `${((7 + i) % 12) + 1}A`,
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

test('WAV, FLAC, Ogg Vorbis, Opus and MP3 files of the music folder play and seek', async () => {
  // Ogg Vorbis longer than one page is refused by this engine's demuxer and
  // plays from its decoded copy; the others stream from the scheme.
  for (const [i, name, served] of [[0, 'Dawn', /^quarnel-file:/], [1, 'Tide', /^quarnel-file:/], [2, 'Ember', /^blob:/], [4, 'Glow', /^quarnel-file:/], [5, 'Pulse', /^quarnel-file:/]]) {
    assert.equal(await listen(`l${i}`), 'player');
    await main.waitFor('(() => { const a = document.getElementById("mainAudio"); return !a.paused && a.currentTime > 0.2; })()', { timeout: 15000 })
      .catch(async (error) => { throw new Error(`${name}: ${await status()} ${await main.evaluate("document.getElementById(\"mainAudio\").error?.message")} ${error.message}`); });
    const src = await main.evaluate('document.getElementById("mainAudio").currentSrc');
    assert.match(src, served, `${name}: never a page-wide file address`);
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
  await listen('l2');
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

test('the lab plays two tracks of the folder with an offset, and the player stops it', async () => {
  await main.evaluate('VexMoraBridge.navigate("lab")');
  await main.evaluate('VexMoraBridge.lab.choose("A", "l0") && VexMoraBridge.lab.choose("B", "l1")');
  await main.evaluate('document.getElementById("labOffset").value = "1.5"; document.getElementById("labStart").click()');
  await main.waitFor('(() => { const [a, b] = document.querySelectorAll("#labPanel audio"); return a && b && !a.paused && b.paused; })()', { timeout: 10000 });
  await main.waitFor('(() => { const [a, b] = document.querySelectorAll("#labPanel audio"); return !b.paused && b.currentTime > 0.1 && a.currentTime > 1.4; })()', { timeout: 10000 });
  assert.equal(await main.evaluate('document.getElementById("mainAudio").paused'), true, 'one audio at a time between player and lab');
  for (const locale of ['fr', 'en']) {
    await main.evaluate(`VexMoraI18n.setLocale("${locale}", false)`);
    for (const [w, h] of [[1440, 900], [980, 650]]) {
      await viewport(w, h);
      await main.evaluate('document.getElementById("labCompat").scrollIntoView({ block: "center" })');
      await main.waitFor('document.getElementById("toast").classList.contains("hidden")', { timeout: 10000 });
      await main.screenshot(path.join(shots, `lab-${locale}-${w}x${h}.png`));
    }
  }
  await main.evaluate('VexMoraI18n.setLocale("fr", false)');
  await listen('l2');
  await main.waitFor('!document.querySelector("#labPanel audio")');
});

test('the wishlist goes out as JSON and comes back; a store search reaches the opener cut to 240 characters', async () => {
  const file = path.join(home, 'VexMora_Envies.json');
  await main.evaluate(`VexMoraBridge.addWish({ artist: 'Nora <i>Vale</i>', name: 'Glass Sky', sourceUrl: 'javascript:alert(1)' })
    && VexMoraBridge.addWish({ artist: 'Iko', name: 'Tidal Lines', bpm: 122, key: '4A' })`);
  app.dialogs.answer(file);
  await main.evaluate('VexMoraBridge.navigate("discover"); document.getElementById("wishExport").click()');
  await waitFor(() => fs.existsSync(file), { what: 'the exported wishlist' });
  const exported = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.deepEqual(exported.map((w) => [w.artist, w.name, w.sourceUrl]), [['Nora <i>Vale</i>', 'Glass Sky', ''], ['Iko', 'Tidal Lines', '']]);
  await main.evaluate('VexMoraBridge.state.suite.wishlist = []; document.querySelector("[data-store-tab=wishlist]").click()');
  const { root } = await main.client.DOM.getDocument();
  const { nodeId } = await main.client.DOM.querySelector({ nodeId: root.nodeId, selector: '#wishImportFile' });
  await main.client.DOM.setFileInputFiles({ files: [file], nodeId });
  await main.waitFor('VexMoraBridge.state.suite.wishlist.length === 2');
  assert.equal(await main.evaluate('document.querySelector("#wishList .wishRow strong").textContent'), 'Nora <i>Vale</i> — Glass Sky', 'names with markup shown as text');

  const before = app.dialogs.opened().length;
  await main.evaluate(`document.querySelector("[data-store-tab=search]").click();
    document.getElementById("zoveQuery").value = ${JSON.stringify('acid'.repeat(75))}; document.getElementById("zoveOpen").click()`);
  await waitFor(() => app.dialogs.opened().length === before + 1, { what: 'the store search' });
  const address = new URL(app.dialogs.opened().at(-1).target);
  assert.equal(address.pathname, '/music');
  assert.equal(address.searchParams.get('query').length, 240);
  await main.evaluate(`document.getElementById("packText").value = "1. Ana - Dawn\\n2. Ana - Dawn (Extended Mix)\\nNew One - Fresh"; document.getElementById("packScan").click()`);
  assert.equal(await main.evaluate('document.getElementById("packStatus").textContent'),
    '3 titre(s) lus · 1 déjà présent(s) exactement · 2 manquant(s) / version(s) différente(s).');
});

test('discovery and the store workspace in French and English', async () => {
  await main.evaluate('VexMoraBridge.navigate("discover"); document.getElementById("simpleDiscoveryQuery").value = ""; document.getElementById("simpleDiscoveryQuery").dispatchEvent(new Event("input"))');
  await main.waitFor('document.querySelectorAll("#rediscoverList .rediscoverCard").length === 6');
  for (const locale of ['fr', 'en']) {
    await main.evaluate(`VexMoraI18n.setLocale("${locale}", false)`);
    for (const [w, h] of [[1440, 900], [980, 650]]) {
      await viewport(w, h);
      await main.evaluate('document.getElementById("discoverRediscover").scrollIntoView()');
      await main.waitFor('document.getElementById("toast").classList.contains("hidden")', { timeout: 10000 });
      await main.screenshot(path.join(shots, `discovery-${locale}-${w}x${h}.png`));
      await main.evaluate('document.getElementById("storeTabs").scrollIntoView({ block: "center" })');
      await main.screenshot(path.join(shots, `store-${locale}-${w}x${h}.png`));
    }
  }
});
