// The library screen in the real program with an imported collection: filter
// by search and chip, sort, scope by the left panel, open every tools window and
// the wish view. Screenshots in French, English and Chinese at 1440 × 900 and
// 980 × 650 are kept beside the build.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';
import { writeClubCollection, importCollection } from '../support/club-collection.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const ROWS = 'document.querySelectorAll("#libraryList tr[data-library-row]").length';

async function screenshots(main, name) {
  fs.mkdirSync(shots, { recursive: true });
  for (const locale of ['fr', 'en', 'zh-CN']) {
    await main.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)})`);
    for (const [width, height] of [[1440, 900], [980, 650]]) {
      await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
      await main.waitFor(`innerWidth === ${width} && document.documentElement.lang === ${JSON.stringify(locale)}`);
      await main.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
      await main.screenshot(path.join(shots, `${name}-${locale}-${width}x${height}.png`));
    }
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
  await main.evaluate('window.VexMoraI18n.setLocale("fr")');
}

test('the DJ filters, sorts and scopes an imported collection and opens every tools window', async () => {
  const home = makeHome();
  const file = writeClubCollection(home, 240, {
    totalTime: (i) => 300 + (i % 7) * 20,
    location: (i) => (i % 10 === 9 ? `https://soundcloud.com/artist/song-${i}` : `file://localhost/C:/Music/Crate ${i % 3}/Song%20${i}.mp3`),
  });
  const app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(CORE_READY, { timeout: 30000 });
    await main.waitFor('VexMoraLibraryScreen.browser?.mounted === true');
    await importCollection(main, file);
    // The import page opens as the library's import window.
    assert.equal(await main.evaluate('document.querySelector("dialog[open]")?.getAttribute("data-vm-lib-dialog")'), 'import');
    await main.evaluate('document.querySelector("dialog[open]").close(), true');
    await main.evaluate('VexMoraBridge.navigate("library")');
    await main.waitFor(`${ROWS} === 80 && VexMoraBridge.state.tracks.length === 240`);
    assert.match(await main.evaluate('document.querySelector(".vm-lib-figures").textContent'), /^240 titres · 216 locaux · 24 streaming · environ 24 h$/);

    // A search, debounced, then the streaming chip.
    await main.evaluate('const s = document.getElementById("search"); s.value = "Song 1"; s.dispatchEvent(new Event("input", { bubbles: true })), true');
    await main.waitFor(`${ROWS} > 0 && [...document.querySelectorAll("#libraryList tr[data-library-row] b")].every((b) => b.textContent.startsWith("Song 1"))`);
    await main.evaluate('document.querySelector(\'[data-vm-lib-chip="streaming"]\').click(), true');
    await main.waitFor('document.querySelector(\'[data-vm-lib-chip="streaming"]\').getAttribute("aria-pressed") === "true"');
    const streamingCount = await main.evaluate('document.querySelector(\'[data-vm-lib-chip="streaming"] .vm-lib-chip-count\').textContent');
    assert.equal(await main.evaluate(ROWS), Number(streamingCount));
    await main.evaluate('document.getElementById("resetLibraryFilters").click(), true');
    await main.evaluate('document.querySelector(\'[data-vm-lib-chip="all"]\').click(), true');
    await main.waitFor(`${ROWS} === 80 && document.getElementById("search").value === ""`);

    // Sort by tempo, descending.
    await main.evaluate('document.querySelector(\'th[data-vm-lib-sort="bpm"] button\').click(); document.querySelector(\'th[data-vm-lib-sort="bpm"] button\').click(), true');
    await main.waitFor('document.querySelector(\'th[data-vm-lib-sort="bpm"]\').getAttribute("aria-sort") === "descending"');
    const bpms = await main.evaluate('VexMoraLibraryScreen.browser.state.list.map((t) => t.bpm)');
    assert.deepEqual(bpms, [...bpms].sort((a, b) => b - a));

    // Scope by folder in the left panel.
    await main.evaluate('document.querySelector(\'[data-vm-lib-tab="folders"]\').click(), true');
    await main.waitFor('document.querySelectorAll(".vm-lib-nav-list .vm-lib-group").length === 4');
    await main.evaluate('document.querySelectorAll(".vm-lib-nav-list .vm-lib-group")[1].click(), true');
    await main.waitFor('document.querySelector(".vm-lib-eyebrow").textContent === "Dossier"');
    assert.equal(await main.evaluate('VexMoraLibraryScreen.browser.state.list.length'), 72);
    await screenshots(main, 'library-folder-scope');
    await main.evaluate('document.querySelector(".vm-lib-group-all").click(), true');
    await main.waitFor('document.querySelector(".vm-lib-hero-title").textContent === "Toute ma musique"');
    await screenshots(main, 'library');

    // Every tools window, then the wish view.
    const opened = [];
    for (const tool of ['analyse', 'artwork', 'folders', 'dupes', 'names', 'crates']) {
      await main.evaluate('document.querySelector(".vm-lib-tools").click(), true');
      await main.evaluate(`document.querySelector('[data-vm-lib-tool="${tool}"]').click(), true`);
      opened.push(await main.evaluate('document.querySelector("dialog[open]")?.getAttribute("data-vm-lib-dialog") ?? null'));
      if (tool === 'dupes') await screenshots(main, 'library-dupes-window');
      await main.evaluate('document.querySelector("dialog[open]")?.close(), true');
    }
    assert.deepEqual(opened, ['analyse', 'artwork', 'folders', 'dupes', 'names', 'crates']);
    await main.evaluate(`VexMoraBridge.state.suite.wishlist.push({ name: 'Wanted Track', artist: 'Someone', bpm: 124, key: '8A', wanted: true }), true`);
    await main.evaluate('document.querySelector(\'[data-vm-lib-chip="wish"]\').click(), true');
    await main.waitFor('document.querySelector(".vm-lib-wish") && document.querySelector(".vm-lib-wish-row b").textContent === "Wanted Track"');
    await screenshots(main, 'library-wish');
  } finally {
    await app.close();
  }
});
