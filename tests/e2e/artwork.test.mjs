// Embedded covers in the real program: files of a temporary music folder give cover
// keys and pictures the page decodes, the cache keeps them on disk, and after a
// restart the keys answer from the cache without the audio files being read again.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';
import { PNG, flac, m4a, mp3 } from '../support/cover-files.mjs';
import { invoke } from '../support/host-calls.mjs';
import { launchWithMusicFolder, makeMusicFolder } from '../support/music-folder-app.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';

const decodedWidth = (url) => `new Promise((resolve) => {
  const img = new Image();
  img.onload = () => resolve(img.naturalWidth);
  img.onerror = () => resolve(0);
  img.src = ${JSON.stringify(url)};
})`;

describe('embedded covers', () => {
  const home = makeHome();
  const music = makeMusicFolder('quarnel-covers-');
  const cache = path.join(home, '.local/share/com.vexmora.pro/artwork-cache-v2');
  const files = { 'a.mp3': mp3(), 'b.m4a': m4a(), 'c.flac': flac() };
  const keys = {};
  let app;
  let main;

  before(async () => {
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(music, name), bytes);
    ({ app, main } = await launchWithMusicFolder({ home, music }));
  });
  after(async () => {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(music, { recursive: true, force: true });
  });

  test('each file gives a cover key and a picture the page decodes', async () => {
    for (const name of Object.keys(files)) {
      const answer = await main.evaluate(invoke('native_extract_local_artwork', { absolutePath: path.join(music, name) }));
      assert.equal(answer.ok, true, JSON.stringify(answer));
      assert.equal(answer.value.found, true);
      assert.equal(answer.value.mimeType, 'image/png');
      assert.match(answer.value.cacheKey, /^[0-9a-f]{16}\.png$/);
      assert.equal(await main.evaluate(decodedWidth(answer.value.dataUrl)), 2, name);
      assert.deepEqual(fs.readFileSync(path.join(cache, answer.value.cacheKey)), PNG);
      keys[name] = answer.value.cacheKey;
    }
    const outside = await main.evaluate(invoke('native_extract_local_artwork', { absolutePath: path.join(home, 'x.mp3') }));
    assert.equal(outside.ok, false);
  });

  test('after a restart the keys answer from the cache alone', async () => {
    await app.close();
    for (const name of Object.keys(files)) fs.rmSync(path.join(music, name));
    app = await launchQuarnel({ home });
    main = await app.page({ label: 'main' });
    for (const key of Object.values(keys)) {
      const answer = await main.evaluate(invoke('native_read_cached_artwork', { cacheKey: key }));
      assert.equal(answer.value.source, 'embedded-cache');
      assert.equal(await main.evaluate(decodedWidth(answer.value.dataUrl)), 2);
    }
    const cleared = await main.evaluate(invoke('native_clear_vexmora_cache'));
    assert.deepEqual(cleared, { ok: true, value: 3 });
  });

  // The library's music-folder status comes from the folder client; until it is there the
  // test hands the page each track's file entry, as that client reports it.
  test('the full scan fills the library in the background and resumes after a reload', async () => {
    const names = [];
    for (let i = 0; i < 300; i += 1) {
      const [name, bytes] = Object.entries(files)[i % 3];
      names.push(path.join(music, `${i}-${name}`));
      fs.writeFileSync(names.at(-1), bytes);
    }
    const seed = `(() => {
      const B = window.VexMoraBridge;
      B.state.tracks = ${JSON.stringify(names)}.map((p, i) => ({ id: 'f' + i, artist: 'Artiste', title: 'Titre ' + i, path: p }));
      B.trackSource = () => ({ type: 'local' });
      B.nativeStatus = (t) => ({ status: 'found', entry: { absolutePath: t.path, bytes: 1, modifiedMs: 1 } });
      window.VexMoraNativeHooks = { isAvailable: () => true };
      B.navigate('settings');
      return true;
    })()`;
    await main.waitFor('document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 30000 });
    await main.evaluate(seed);
    await main.waitFor('!!document.getElementById("vmArtworkLibraryScan")');
    await main.evaluate('document.getElementById("vmArtworkLibraryScan").click(), true');
    await main.waitFor('VexMoraArtworkLazy.stats.found >= 20', { timeout: 60000 });
    await main.evaluate('document.getElementById("vmArtworkLibraryDiagnostic").scrollIntoView({ block: "center" }), true');
    await screenshotLocales(main, 'artwork-scan', {
      prepare: async () => {
        await main.evaluate('document.getElementById("vmArtworkLibraryDiagnostic").scrollIntoView({ block: "center" }), true');
        await new Promise((resolve) => setTimeout(resolve, 1100));
      },
    });
    assert.equal(await main.evaluate('VexMoraArtworkLazy.stats.state'), 'running');
    const before = await main.evaluate('VexMoraArtworkLazy.stats.found');
    // A reload in the middle of the scan: the scan state is kept at unload.
    await main.evaluate('location.reload(), true');
    main = await app.page({ label: 'main' });
    await main.waitFor('document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 30000 });
    const stored = await main.evaluate('JSON.parse(localStorage.getItem("vm-artwork-fullscan-r1492"))');
    assert.equal(stored.total, 300);
    assert.ok(stored.cursor >= before - 6 && stored.cursor > 0, `cursor ${stored.cursor} after ${before} found`);
    await main.evaluate(seed);
    await main.waitFor('!!document.getElementById("vmArtworkLibraryScan")');
    await main.evaluate('document.getElementById("vmArtworkLibraryScan").click(), true');
    await main.waitFor('VexMoraArtworkLazy.stats.state === "completed"', { timeout: 90000 });
    const stats = await main.evaluate('VexMoraArtworkLazy.stats');
    assert.ok(stats.found <= 300 - stored.cursor + 6, `resumed: ${stats.found} found after cursor ${stored.cursor}`);
    assert.equal(stats.errors, 0);
    // One entry per file: the key follows the file, not the picture.
    assert.equal(fs.readdirSync(cache).length, 300);
  });
});
