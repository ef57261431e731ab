// The built-in manual in the real program: opened from the LIVE help menu,
// searched, its screenshots served and enlarged, in French and in English,
// with screenshots of it at two window sizes (kept beside the build).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, quarnelBinary } from '../support/e2e.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const READY = 'window.VexMoraLook?.mounted === true && !!window.VexMoraHelp21 && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") !== "true"';
const ACTIVE = 'document.querySelector(".wrap > .section.active")?.id';
const STATUS = 'document.querySelector("#vmManual [role=status]").textContent';
const SHOWN = 'Array.from(document.querySelectorAll(".vm-manual-chapter")).filter((a) => !a.hidden).map((a) => a.dataset.vmManualChapter).join(" ")';

const search = (main, text) => main.evaluate(`(() => { const input = document.getElementById('vmManualSearch');
  input.value = ${JSON.stringify(text)}; input.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`);

async function openFromHelpMenu(main) {
  await main.evaluate('VexMoraProductUX.navigate("live")');
  await main.waitFor(`${ACTIVE} === "live"`);
  await main.evaluate('document.getElementById("vm617Help").click()');
  await main.waitFor('document.getElementById("vm617HelpMenu").hidden === false');
  await main.evaluate('document.querySelector(\'[data-vm21-help="3"]\').click()');
  await main.waitFor(`${ACTIVE} === "manual" && !!document.getElementById("vmManual")`);
}

// Opens the first screenshot of a chapter enlarged and waits for the picture itself.
async function zoom(main, chapter) {
  await main.evaluate(`document.querySelector('#vmManual-${chapter} figure img').click()`);
  await main.waitFor('document.getElementById("vmManualZoom")?.open === true && document.querySelector("#vmManualZoom img").complete');
  return JSON.parse(await main.evaluate('JSON.stringify((() => { const i = document.querySelector("#vmManualZoom img"); return [i.naturalWidth, i.getAttribute("src")]; })())'));
}

test('the manual opens from the help menu, searches, zooms and follows the language', async () => {
  const app = await launchQuarnel();
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(READY, { timeout: 30000 });
    await openFromHelpMenu(main);
    assert.equal(await main.evaluate(STATUS), '14 chapitres');
    assert.equal(await main.evaluate('getComputedStyle(document.getElementById("manualTop")).display'), 'none');

    await search(main, 'PLAYLIST xml');
    const hits = (await main.evaluate(SHOWN)).split(' ');
    assert.ok(hits.length > 0 && hits.length < 14);
    assert.equal(await main.evaluate(STATUS), `${hits.length} chapitre(s) sur 14`);
    await search(main, 'figcaption');
    assert.equal(await main.evaluate(STATUS), 'Aucun chapitre ne parle de « figcaption ».');
    await search(main, '');

    // Every screenshot the manual names is served by the program as a picture.
    const broken = await main.evaluate(`Promise.all(Array.from(document.querySelectorAll('#vmManual figure img')).map((img) =>
      new Promise((resolve) => { const probe = new Image(); probe.onload = () => resolve(probe.naturalWidth > 0 ? '' : img.getAttribute('src'));
        probe.onerror = () => resolve(img.getAttribute('src')); probe.src = img.src; }))).then((list) => list.filter(Boolean).join(' '))`, { timeout: 30000 });
    assert.equal(broken, '');
    const [width, src] = await zoom(main, 'ch7');
    assert.ok(width > 0);
    assert.equal(src, 'manual-v2/07-creer-un-set.webp');
    await main.evaluate('document.getElementById("vmManualZoom").click()');
    await main.waitFor('document.getElementById("vmManualZoom").open === false');

    fs.mkdirSync(shots, { recursive: true });
    for (const locale of ['fr', 'en']) {
      await main.evaluate(`VexMoraI18n.setLocale(${JSON.stringify(locale)}, false)`);
      await main.waitFor(`document.getElementById("vmManual").lang === ${JSON.stringify(locale)}`);
      for (const [w, h] of [[1440, 900], [980, 650]]) {
        await main.client.Emulation.setDeviceMetricsOverride({ width: w, height: h, deviceScaleFactor: 1, mobile: false });
        await main.waitFor(`innerWidth === ${w} && innerHeight === ${h}`);
        const shot = (name) => main.screenshot(path.join(shots, `manual-${name}-${locale}-${w}x${h}.png`));
        await search(main, '');
        await main.evaluate('window.scrollTo(0, 0), true');
        await shot('top');
        await search(main, 'xml');
        await shot('search');
        await search(main, '');
        await main.evaluate('document.querySelector(\'[data-vm-manual-go="ch5"]\').click(), true');
        await main.waitFor('Math.abs(document.getElementById("vmManual-ch5").getBoundingClientRect().top - 70) < 4', { timeout: 8000 });
        await shot('chapter');
        await zoom(main, 'ch5');
        await shot('zoom');
        await main.evaluate('document.getElementById("vmManualZoom").click()');
        await main.waitFor('document.getElementById("vmManualZoom").open === false');
      }
    }
    await main.client.Emulation.clearDeviceMetricsOverride();

    await main.evaluate('VexMoraI18n.setLocale("it", false)');
    await main.waitFor('document.getElementById("vmManual").lang === "en"');
    assert.equal(await main.evaluate('document.getElementById("vmManualTitle").textContent'), 'Quarnel manual');
    await main.evaluate('VexMoraI18n.setLocale("fr", false)');
    await main.waitFor('document.getElementById("vmManualTitle").textContent === "Manuel de Quarnel"');
  } finally {
    await app.close();
  }
});
