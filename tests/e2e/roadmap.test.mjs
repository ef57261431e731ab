// The real program: the road map of a generated set opens in its own window,
// is refreshed in place, refuses an oversize text, shows hostile HTML inert,
// goes to full screen and back, closes alone; the preparation page prints to PDF through the host's print
// path; screenshots of both in French and English.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { importCollection, writeClubCollection } from '../support/club-collection.mjs';
import { launchQuarnel, makeHome, quarnelBinary, waitFor } from '../support/e2e.mjs';

const home = makeHome();
const pdf = path.join(home, 'printed.pdf');
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const ready = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const active = 'document.querySelector(".wrap > .section.active")?.id';
const paint = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))';

after(() => fs.rmSync(home, { recursive: true, force: true }));

async function screenshotAt(view, name, sizes) {
  for (const [width, height] of sizes) {
    await view.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
    await view.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
    await view.evaluate(paint);
    await view.screenshot(path.join(shots, `${name}-${width}x${height}.png`));
  }
  await view.client.Emulation.clearDeviceMetricsOverride();
}

async function roadmapTargets(app) {
  return (await app.targets()).filter((t) => t.type === 'page' && t.url.includes('roadmap-window.html'));
}

test('the road-map window opens, refreshes in place, refuses, stays inert and closes alone; the page prints', async () => {
  fs.mkdirSync(shots, { recursive: true });
  const app = await launchQuarnel({ home, env: { QUARNEL_TEST_PRINT_PDF: pdf } });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    const file = writeClubCollection(home, 200, { totalTime: (i) => 300 + (i % 4) * 15, location: (i) => `https://www.beatport.com/track/song/${i + 1}` });
    await importCollection(main, file);
    await main.evaluate('VexMoraBridge.generate(false, {}).then(() => true)', { timeout: 60000 });
    await main.evaluate(`(() => {
      const S = VexMoraBridge.state;
      S.generated[0].personalNote = 'Intro longue\\nfiltre sur la basse';
      S.generated[1].setDJ = 'Ana';
      S.planB = [JSON.parse(JSON.stringify(S.tracks[S.tracks.length - 1]))];
      S.event = { ...S.event, date: '2026-12-31', venue: 'Le Rex', notes: 'Pas de hard techno avant 2 h.' };
      document.getElementById('playlistName').value = 'Samedi au club';
      VexMoraBridge.navigate('library');
      window.scrollTo(0, 300);
      return true;
    })()`);
    const scrolled = await main.evaluate('scrollY');

    assert.equal(await main.evaluate('VexMoraRoadmapWindow.browser.open()'), true);
    const roadmap = await app.page({ label: 'roadmap' });
    await roadmap.waitFor('document.querySelector(".vm-rw-sheet .prepTrack") !== null');
    assert.equal(await roadmap.evaluate('document.title'), 'Quarnel · Samedi au club');
    assert.equal(await main.evaluate(active), 'library', 'the main window stays on its page');
    assert.equal(await main.evaluate('scrollY'), scrolled);

    // A second request refreshes the open window in place.
    await roadmap.evaluate('window.__sameDocument = true');
    await main.evaluate('document.getElementById("playlistName").value = "Dimanche"; VexMoraRoadmapWindow.browser.open()');
    await roadmap.waitFor('document.title === "Quarnel · Dimanche"');
    assert.equal(await roadmap.evaluate('window.__sameDocument'), true);
    assert.equal((await roadmapTargets(app)).length, 1);

    for (const locale of ['fr', 'en']) {
      await main.evaluate(`VexMoraI18n.setLocale(${JSON.stringify(locale)}, false); VexMoraRoadmapWindow.browser.open()`);
      await roadmap.waitFor(`document.documentElement.lang === ${JSON.stringify(locale)}`);
      await roadmap.evaluate(paint);
      await roadmap.screenshot(path.join(shots, `roadmap-window-${locale}-own-size.png`));
      await screenshotAt(roadmap, `roadmap-window-${locale}`, [[1440, 900], [980, 650]]);
      await main.evaluate('VexMoraBridge.navigate("prep")');
      await main.waitFor(`${active} === "prep"`);
      await screenshotAt(main, `prep-${locale}`, [[1440, 900], [980, 650]]);
      await main.evaluate('VexMoraBridge.navigate("library")');
    }
    await main.evaluate('VexMoraI18n.setLocale("fr", false)');

    // Hostile HTML handed straight to the host by the main page runs nothing in the window.
    await main.evaluate(`__QUARNEL__.core.invoke('native_open_roadmap_window', { title: 'x', html:
      '<script>window.__ran = 1</script><img src=x onerror="window.__ran = 1"><iframe srcdoc="x"></iframe>'
      + '<a href="javascript:window.__ran=1" id="hostileLink">lien</a><p id="kept" onclick="window.__ran = 1">gardé</p>' }).then(() => true)`);
    await roadmap.waitFor('document.getElementById("kept") !== null');
    await roadmap.evaluate('document.getElementById("kept").click(); true');
    assert.deepEqual(JSON.parse(await roadmap.evaluate(`JSON.stringify({ ran: window.__ran ?? null,
      left: document.querySelectorAll('#vmRoadmapWindow script, #vmRoadmapWindow img, #vmRoadmapWindow iframe, #vmRoadmapWindow a').length })`)),
    { ran: null, left: 0 });

    // An oversize road map is refused with the host's text; the stored one stays.
    assert.equal(await main.evaluate(`__QUARNEL__.core.invoke('native_open_roadmap_window', { title: 'x', html: 'é'.repeat(4194305) })
      .then(() => 'accepted', (error) => String(error))`, { timeout: 30000 }), 'Feuille de route trop volumineuse');
    assert.equal(await main.evaluate(`__QUARNEL__.core.invoke('native_roadmap_content').then((t) => t.includes('id="kept"'))`), true);

    // The preparation page prints through the host; "afterprint" waits for the printed file.
    await main.evaluate(`VexMoraBridge.navigate('prep');
      window.addEventListener('afterprint', () => { window.__afterPrintAt = Date.now(); }, { once: true }); true`);
    await main.evaluate('document.getElementById("prepPrint").click(); true');
    await main.waitFor('window.__afterPrintAt !== undefined', { timeout: 30000 });
    assert.ok(fs.existsSync(pdf) && fs.statSync(pdf).size > 0, 'the PDF is written before "afterprint"');
    assert.ok(await main.evaluate('window.__afterPrintAt') >= fs.statSync(pdf).mtimeMs - 5);
    const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    assert.match(text, /Quarnel/);
    assert.match(text, /Dimanche/);
    assert.match(text, /FEUILLE DE ROUTE/);
    assert.match(text, /0:00 → \d+:\d\d/);
    assert.match(text, /Pas de hard techno avant 2 h\./);
    for (const control of ['Imprimer / PDF', 'Réinitialiser les cases', 'Retirer', 'Joué', 'Bibliothèque']) {
      assert.ok(!text.includes(control), `no "${control}" on paper`);
    }

    // Full screen goes through the window's own grant, and back.
    await main.evaluate('VexMoraRoadmapWindow.browser.open()');
    await roadmap.waitFor('document.querySelector(\'[data-vm-rw="fullscreen"]\') !== null');
    for (const wanted of [true, false]) {
      await roadmap.evaluate('document.querySelector(\'[data-vm-rw="fullscreen"]\').click(); true');
      await waitFor(async () => (await roadmap.evaluate('__QUARNEL__.window.isFullscreen()')) === wanted, { what: `full screen ${wanted}` });
    }

    // Close closes only the road-map window.
    await roadmap.waitFor('document.querySelector(\'[data-vm-rw="close"]\') !== null');
    await roadmap.evaluate('document.querySelector(\'[data-vm-rw="close"]\').click(); true');
    await waitFor(async () => (await roadmapTargets(app)).length === 0, { what: 'the road-map window closed' });
    assert.equal(await main.evaluate('document.readyState'), 'complete');
  } finally {
    await app.close();
  }
});
