// The real program: a set built from a library row's arrow menu with its three
// proposals and the DJ's settings given back, a pasted tracklist becoming the
// current set, and "Mes pépites" proposing a mini-set. Screenshots of the
// banner and of the tracklist panel.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { importCollection, writeClubCollection } from '../support/club-collection.mjs';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';

const home = makeHome();
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const ready = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const frames = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))';

after(() => fs.rmSync(home, { recursive: true, force: true }));

async function screenshots(main, name, selector, redraw = '') {
  for (const locale of ['fr', 'en']) {
    await main.evaluate(`VexMoraI18n.setLocale(${JSON.stringify(locale)}, false)`);
    if (redraw) await main.evaluate(redraw);
    for (const [width, height] of [[1440, 900], [980, 650]]) {
      await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
      await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
      // Below the window's top bar: the scroller that holds the element moves back a little.
      await main.evaluate(`(() => {
        const el = document.querySelector(${JSON.stringify(selector)});
        el.scrollIntoView({ block: 'start' });
        let box = el.parentElement;
        while (box && box.scrollHeight <= box.clientHeight) box = box.parentElement;
        (box || document.scrollingElement).scrollBy(0, -72);
        return true;
      })()`);
      await main.evaluate(frames);
      await main.screenshot(path.join(shots, `${name}-${locale}-${width}x${height}.png`));
    }
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
  await main.evaluate('VexMoraI18n.setLocale("fr", false)');
}

test('a set from a library row, its proposals and the settings given back; a pasted tracklist; my gems', async () => {
  fs.mkdirSync(shots, { recursive: true });
  const app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    await importCollection(main, writeClubCollection(home, 400, { totalTime: (i) => 240 + (i % 5) * 20, location: (i) => `https://www.beatport.com/track/song/${i + 1}` }));
    // Named cues, as rekordbox exports them: each row's badge shows the estimated structure.
    await main.evaluate(`(() => {
      for (const t of VexMoraBridge.state.tracks) t.cuePoints = [{ name: 'Drop', start: 61.3, type: 0, num: 1 }, { name: 'Mix-Out', start: 200, type: 0, num: 2 }];
      VexMoraBridge.navigate('generator');
      document.getElementById('genBpmMin').value = '100';
      document.getElementById('genBpmMax').value = '140';
      VexMoraBridge.navigate('library');
      VexMoraBridge.libraryTools.refresh();
      return true;
    })()`);
    const firstRow = 'document.querySelector("#libraryList tr[data-library-row]")';
    await main.waitFor(`${firstRow}?.querySelector(".vmStructureBlock")`, { timeout: 20000 });
    assert.match(await main.evaluate(`${firstRow}.querySelector(".vmStructureBlock").textContent`), /Structure DJ estimée.*Drop \d:\d\d · Mix-Out \d:\d\d/);
    await main.screenshot(path.join(shots, 'library-structure-badge-fr-1440x900.png'));

    await main.evaluate(`(() => {
      const row = document.querySelector('#libraryList tr[data-library-row]');
      window.__picked = row.__vmTrack.id;
      row.querySelector('.vm-lib-arrow').click();
      const entry = [...document.querySelectorAll('.vm-lib-menu-item')].find((b) => /Créer un set à partir de ce titre/.test(b.textContent));
      entry.click();
      return true;
    })()`);
    await main.waitFor('document.querySelector(".vmSetFromTrackBanner") && VexMoraBridge.state.anchors.start === window.__picked', { timeout: 10000 });
    await main.waitFor('document.getElementById("variantStatus")?.getAttribute("data-phase") === "ready"', { timeout: 240000, interval: 250 });
    const built = await main.evaluate(`({
      first: VexMoraBridge.state.generated[0]?.id === window.__picked,
      size: VexMoraBridge.state.generated.length,
      cards: document.querySelectorAll('#variantResults .variantCard').length,
      bpm: [document.getElementById('genBpmMin').value, document.getElementById('genBpmMax').value],
    })`);
    assert.equal(built.first, true, 'the chosen track opens the set');
    assert.ok(built.size > 3);
    assert.equal(built.cards, 3);
    await main.evaluate('VexMoraBridge.navigate("generator"), true');
    await main.waitFor('document.querySelector(".vmSetFromTrackBanner")?.offsetParent');
    await screenshots(main, 'set-from-track-banner', '.vmSetFromTrackBanner');
    await main.evaluate('document.querySelector(".vmSetFromTrackBanner .btn.primary").click(), true');
    assert.deepEqual(await main.evaluate(`[document.getElementById('genBpmMin').value, document.getElementById('genBpmMax').value,
      localStorage.getItem('quarnel:set-from-track'), !!document.querySelector('.vmSetFromTrackBanner')]`), ['100', '140', null, false]);

    // A pasted tracklist from the set editor's discovery button.
    await main.evaluate(`(() => {
      VexMoraBridge.navigate('discover');
      document.querySelector('.referenceFold').open = true;
      document.getElementById('referenceText').value = ['1. Artist 11 - Song 12 | 123 | 8A | Tech House', 'Artist 20 - Song 21', 'Nobody - Nothing | 126 | 9A',
        'Artist 5 – Song 46 | 124 | 9B | Tech House', 'Artist 7 - Song 8'].join('\\n');
      document.getElementById('referenceName').value = 'Ma référence';
      document.getElementById('matchReference').click();
      return true;
    })()`);
    await main.waitFor('document.getElementById("createReferenceSet")');
    await screenshots(main, 'tracklist-matches', '.referenceFold', 'document.getElementById("matchReference").click(), true');
    await main.evaluate('document.getElementById("createReferenceSet").click(), true');
    assert.deepEqual(await main.evaluate('VexMoraBridge.state.generated.map((t) => t.name)'), ['Song 12', 'Song 21', 'Song 46', 'Song 8']);

    await main.evaluate(`(() => { VexMoraBridge.navigate('discover'); document.querySelector('.digFold').open = true; document.getElementById('digFive').click(); return true; })()`);
    await main.waitFor('/morceaux compatibles trouvés/.test(document.getElementById("digPreview").textContent)', { timeout: 60000 });
    assert.match(await main.evaluate('document.getElementById("digPreview").textContent'), /^5\/5 morceaux compatibles trouvés/);
    await main.evaluate('document.querySelector("#digPreview [data-pro-preview-accept]").click(), true');
    assert.equal(await main.evaluate('VexMoraBridge.state.generated.length'), 5);
    assert.equal(await main.evaluate('document.getElementById("playlistName").value'), 'Mes pépites');
  } finally {
    await app.close();
  }
});
