// Embedded covers on the main page with a stubbed host: rows painted (a repeated
// logo left alone), the coverage box in the settings, its progress panel during a
// full scan, and at most 18 rows hydrated per pass while the scan runs.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSite, waitForCoreReady } from '../support/pages.mjs';
import { ROOT } from '../support/web-vm.mjs';

// A 1x1 PNG the browser really decodes.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const SHOTS = path.join(ROOT, 'build', 'screenshots', 'artwork');

const host = {
  data: { png: PNG },
  commands: {
    native_extract_local_artwork: function (args) {
      const data = this.data;
      if (args.absolutePath === '/music/stuck.flac') return new Promise(() => {});
      return new Promise((resolve) => setTimeout(() => resolve({ found: true, absolutePath: null,
        dataUrl: args.includeDataUrl ? 'data:image/png;base64,' + data.png : null, mimeType: 'image/png',
        cacheKey: String(args.absolutePath.length).padStart(16, '0') + '.png', bytes: 68,
        source: 'embedded-tag-cache' }), 40));
    },
    native_read_cached_artwork: function (args) {
      return { found: true, absolutePath: null, dataUrl: 'data:image/png;base64,' + this.data.png,
        mimeType: 'image/png', cacheKey: args.cacheKey, bytes: 68, source: 'embedded-cache' };
    },
  },
};

// Puts a library of `n` local tracks and their rows (with cover cells) on the page.
function seedLibrary(n) {
  const B = window.VexMoraBridge;
  const tracks = Array.from({ length: n }, (_, i) => ({ id: 'k' + i, artist: 'Artiste', title: 'Titre ' + i,
    path: '/music/k' + i + '.flac' }));
  B.state.tracks = tracks;
  B.trackSource = () => ({ type: 'local' });
  B.nativeStatus = (t) => ({ status: 'found', entry: { absolutePath: t.path, bytes: 10, modifiedMs: 1 } });
  window.VexMoraNativeHooks = { isAvailable: () => true };
  window.VexMoraGenericCover = { isLogo: (t) => t.id === 'k1' };
  const table = document.createElement('table');
  for (const t of tracks) {
    const row = table.insertRow();
    row.setAttribute('data-library-row', t.id);
    const cell = row.insertCell();
    const cover = document.createElement('span');
    cover.className = 'vm41-cover loading';
    cell.appendChild(cover);
    row.insertCell().textContent = t.title;
  }
  document.getElementById('libraryList').replaceChildren(table);
}

let site;
test.before(async () => { site = await openSite(); });
test.after(() => site?.close());

test('covers reach their rows, a repeated logo stays drawn, scans hydrate 18 rows per pass', async () => {
  const tab = await site.page('index.html', { host });
  await waitForCoreReady(tab);
  await tab.evaluate(seedLibrary, 60);
  await tab.keyboard.press('Shift');
  await tab.evaluate(() => {
    const tracks = window.VexMoraBridge.state.tracks;
    window.VexMoraArtworkLazy.ensure(tracks[0]);
    window.VexMoraArtworkLazy.ensure(tracks[1]);
  });
  await tab.waitForFunction(() => window.VexMoraBridge.state.tracks[1].artworkCacheKey);
  await tab.waitForFunction(() => document.querySelector('[data-library-row="k0"] img.vm41-cover-img'));
  const rows = await tab.evaluate(() => ['k0', 'k1'].map((id) => {
    const cover = document.querySelector(`[data-library-row="${id}"] .vm41-cover`);
    return { img: !!cover.querySelector('img'), has: cover.classList.contains('has'), title: cover.title };
  }));
  assert.deepEqual(rows[0], { img: true, has: true, title: 'Pochette intégrée au fichier local' });
  assert.equal(rows[1].img, false, 'the logo cover is cached but not painted');
  assert.equal(await tab.evaluate(() => window.VexMoraBridge.state.tracks[0].__vmArtworkBroken), 0);

  // Rows with a key and no picture yet: one pass takes 48 of them, or 18 while a scan runs.
  const passes = await tab.evaluate(() => {
    const lazy = window.VexMoraArtworkLazy;
    const tracks = window.VexMoraBridge.state.tracks;
    const reset = () => {
      for (const t of tracks) {
        t.artworkCacheKey = '00000000000000aa.png';
        t.artworkCacheStamp = 'r1455|' + t.path + '|10|1';
        t.artworkUrl = '';
      }
    };
    reset();
    const outside = lazy.hydrateViewport();
    // A last track whose extraction never answers keeps the scan running.
    tracks.push({ id: 'stuck', path: '/music/stuck.flac' });
    lazy.scanLibrary();
    for (const t of tracks) t.artworkUrl = '';
    const during = lazy.hydrate();
    return { outside, during, active: lazy.stats.active };
  });
  assert.deepEqual(passes, { outside: 48, during: 18, active: true });
  assert.deepEqual(tab.errors, []);
});

test('the coverage box sits in the settings and shows its progress during a full scan', async () => {
  fs.mkdirSync(SHOTS, { recursive: true });
  const shots = [];
  for (const locale of ['fr', 'en']) {
    for (const viewport of [{ width: 1440, height: 900 }, { width: 980, height: 650 }]) {
      const tab = await site.page('index.html', { host, locale, viewport });
      await waitForCoreReady(tab);
      await tab.evaluate(seedLibrary, 400);
      await tab.evaluate(() => window.VexMoraBridge.navigate('settings'));
      const box = tab.locator('#vmArtworkLibraryDiagnostic');
      await box.waitFor();
      await tab.click('#vmArtworkLibraryScan');
      await tab.waitForFunction(() => window.VexMoraArtworkLazy.stats.found >= 8
        && document.getElementById('vmArtworkProgressDiscovery').value > 0);
      const panel = await tab.evaluate(() => ({
        hidden: document.getElementById('vmArtworkProgressPanel').hidden,
        phase: document.getElementById('vmArtworkProgressPhase').textContent,
        button: document.getElementById('vmArtworkLibraryScan').textContent,
        bars: ['vmArtworkProgressDiscovery', 'vmArtworkProgressExtract'].map((id) => document.getElementById(id).value),
      }));
      assert.equal(panel.hidden, false);
      assert.equal(panel.button, locale === 'fr' ? 'Arrêter l’analyse complète' : 'Stop the full scan');
      assert.ok(panel.bars[0] > 0 && panel.bars[1] > 0, 'both phases progress');
      assert.equal(panel.phase, locale === 'fr' ? 'Inspection de la bibliothèque' : 'Inspecting the library');
      await box.scrollIntoViewIfNeeded();
      const file = path.join(SHOTS, `coverage-${locale}-${viewport.width}x${viewport.height}.png`);
      await tab.screenshot({ path: file });
      shots.push(file);
      await tab.click('#vmArtworkLibraryScan');
      assert.equal(await tab.evaluate(() => window.VexMoraArtworkLazy.stats.state), 'cancelled');
      const saved = await tab.evaluate(() => JSON.parse(localStorage.getItem('vm-artwork-fullscan-r1492')));
      assert.equal(saved.total, 400);
      assert.deepEqual(tab.errors, []);
      await tab.close();
    }
  }
  assert.equal(shots.length, 4);
});
