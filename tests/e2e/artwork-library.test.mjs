// The library's own tracks get their embedded covers in the real program: an imported
// collection names files of a folder connected in the settings panel; after the first key
// press the home page's tracks are extracted, and after a restart their keys come back
// from the registry and their pictures from the cache, with no extraction.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome, quitAsUser } from '../support/e2e.mjs';
import { flac, m4a, mp3 } from '../support/cover-files.mjs';
import { importCollection } from '../support/club-collection.mjs';

const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const PHASE = (phase) => `document.getElementById('vmNativeStatus')?.getAttribute('data-phase') === ${JSON.stringify(phase)}`;
const FILES = { 'a.mp3': mp3(), 'b.m4a': m4a(), 'c.flac': flac() };

async function mainPage(app) {
  const main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 30000 });
  await main.waitFor('!!window.VexMoraNativeFiles && !!document.getElementById("vmNativePanel")', { timeout: 30000 });
  return main;
}

async function pressKey(main) {
  await main.client.Input.dispatchKeyEvent({ type: 'keyDown', key: 'Shift', code: 'ShiftLeft' });
  await main.client.Input.dispatchKeyEvent({ type: 'keyUp', key: 'Shift', code: 'ShiftLeft' });
}

const covers = `JSON.stringify(VexMoraBridge.state.tracks.map((t) => [t.name, t.artworkCacheKey || '', String(t.artworkUrl || '').slice(0, 5)]))`;

test('tracks of a connected folder get their covers and keep them across a restart', async () => {
  const home = makeHome();
  const music = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-library-covers-')));
  for (const [name, bytes] of Object.entries(FILES)) fs.writeFileSync(path.join(music, name), bytes);
  const rows = Object.keys(FILES).map((name, i) =>
    `<TRACK TrackID="${i + 1}" Name="${name}" Artist="Zoé" Genre="House" AverageBpm="124.00" TotalTime="300" Location="${encodeURI(`file://localhost${music}/${name}`)}"/>`);
  const xml = path.join(home, 'covers.xml');
  fs.writeFileSync(xml, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="3">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
  let app = await launchQuarnel({ home, dialogAnswers: [music] });
  try {
    let main = await mainPage(app);
    await importCollection(main, xml);
    await main.evaluate(`document.querySelector('.coreNav [data-go="settings"]').click()`);
    await main.waitFor(PHASE('offline'));
    await main.evaluate('document.getElementById("vmNativeChoose").click()');
    await main.waitFor('document.getElementById("vm617FolderFeedback")?.getAttribute("data-stage") === "ready"', { timeout: 30000 });
    await main.evaluate('document.getElementById("vm617FolderConfirm").click()');
    await main.waitFor(PHASE('ready'), { timeout: 30000 });
    assert.ok(await main.evaluate('!!document.querySelector("#vmNativePanel #vmArtworkLibraryDiagnostic")'),
      'the coverage box sits in the music-folder panel');

    await main.evaluate(`document.querySelector('.coreNav [data-go="home"]').click()`);
    assert.equal(await main.evaluate('VexMoraArtworkLazy.processed'), 0, 'nothing before a key press');
    await pressKey(main);
    await main.waitFor(`VexMoraBridge.state.tracks.every((t) => t.artworkCacheKey && String(t.artworkUrl).startsWith('blob:'))`,
      { timeout: 30000 });
    const first = JSON.parse(await main.evaluate(covers));
    for (const [, key] of first) assert.match(key, /^[0-9a-f]{16}\.png$/);
    await main.waitFor('!!localStorage.getItem("vm-artwork-cache-r146")', { timeout: 10000 });

    await quitAsUser(app, main);
    app = await launchQuarnel({ home, dialogAnswers: [] });
    main = await mainPage(app);
    await main.waitFor(PHASE('restored'), { timeout: 30000 });
    await main.waitFor('VexMoraBridge.state.tracks.length === 3 && VexMoraBridge.state.tracks.every((t) => t.artworkCacheKey)',
      { timeout: 15000 });
    await main.evaluate(`document.querySelector('.coreNav [data-go="home"]').click()`);
    await pressKey(main);
    await main.evaluate('VexMoraArtworkLazy.hydrateStored(8)');
    await main.waitFor(`VexMoraBridge.state.tracks.every((t) => String(t.artworkUrl).startsWith('blob:'))`, { timeout: 15000 });
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const after = JSON.parse(await main.evaluate(covers));
    assert.deepEqual(after.map(([name, key]) => [name, key]), first.map(([name, key]) => [name, key]));
    assert.equal(await main.evaluate('VexMoraArtworkLazy.processed'), 0, 'no extraction after the restart');
  } finally {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(music, { recursive: true, force: true });
  }
});
