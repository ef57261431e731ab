// The real program: a saved set opened on its sheet from the saved list, its
// evening report typed and pinned, found again after a restart, renamed with
// an idea, duplicated and its road map opened; the three proposals with their facts. Screenshots of
// the sheet and of the proposal cards in French, Spanish and English.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { importCollection, writeClubCollection } from '../support/club-collection.mjs';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';

const home = makeHome();
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const ready = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false" && !!window.VexMoraProductUX?.openDetail';
const frames = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))';
after(() => fs.rmSync(home, { recursive: true, force: true }));

async function shoot(main, name, locale, scrollTo) {
  await main.evaluate(`VexMoraI18n.setLocale(${JSON.stringify(locale)}, false)`);
  for (const [width, height] of [[1440, 900], [980, 650]]) {
    await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
    await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
    await main.evaluate(`document.getElementById(${JSON.stringify(scrollTo)}).scrollIntoView({ block: 'start' }), true`);
    await main.evaluate(frames);
    await main.screenshot(path.join(shots, `${name}-${locale}-${width}x${height}.png`));
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
}

const openSheet = `(() => { VexMoraBridge.navigate('saved'); const b = document.querySelector('[data-open-sheet]'); b.click(); return true; })()`;

test('a saved set opens on its sheet, keeps its evening report and pin over a restart, is renamed and duplicated', async () => {
  let app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    await importCollection(main, writeClubCollection(home, 400, { totalTime: (i) => 180 + (i % 3) * 5, location: (i) => `https://www.beatport.com/track/song/${i + 1}` }));
    await main.evaluate('VexMoraBridge.generate(false, {}).then(() => true)', { timeout: 60000 });
    await main.evaluate(`window.addEventListener('vexmora:set-save-finished', (e) => { window.__setSaved = e.detail.ok; }), true`);
    await main.evaluate('document.getElementById("saveSetBtn").click(), true');
    await main.waitFor('window.__setSaved === true', { timeout: 15000 });
    await main.evaluate(openSheet);
    await main.waitFor('!document.getElementById("vmSetSheet").hidden && !!document.getElementById("vmBilanVenue")');
    await main.evaluate(`(() => { const v = document.getElementById('vmBilanVenue'); v.value = 'Le Rex'; v.dispatchEvent(new Event('input'));
      document.querySelector('[data-star="4"]').click(); document.querySelector('[data-vm-sheet-pin]').click(); return true; })()`);
    await main.waitFor('/Enregistré ✓/.test(document.querySelector(".vm-bilan-status").textContent)', { timeout: 15000 });
    await shoot(main, 'set-sheet', 'fr', 'vmSetSheet');
    await shoot(main, 'set-sheet', 'es', 'vmSetSheet');
    await shoot(main, 'set-sheet', 'en', 'vmSetSheet');
    await main.evaluate('VexMoraI18n.setLocale("fr", false)');
  } finally {
    await app.close();
  }

  app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    await main.waitFor('VexMoraBridge.state.saved.length === 1');
    await main.evaluate(openSheet);
    await main.waitFor('!!document.getElementById("vmBilanVenue")');
    const kept = JSON.parse(await main.evaluate(`JSON.stringify({ venue: document.getElementById('vmBilanVenue').value,
      lit: document.querySelectorAll('.vm-bilan-star.lit').length, pinned: document.querySelector('[data-vm-sheet-pin]').getAttribute('aria-pressed') })`));
    assert.deepEqual(kept, { venue: 'Le Rex', lit: 4, pinned: 'true' });

    await main.evaluate('document.querySelector(".vm-sheet-title button").click(), true');
    const idea = await main.evaluate('document.querySelector(".vm-sheet-rename .vm-names-idea").textContent');
    assert.ok(idea.length > 0);
    await main.evaluate(`(() => { document.querySelector('.vm-sheet-rename .vm-names-idea').click();
      document.querySelector('.vm-sheet-rename [type=submit]').click(); return true; })()`);
    await main.waitFor(`VexMoraBridge.state.saved[0].name === ${JSON.stringify(idea)} && document.querySelector('.vm-sheet-name')?.textContent === ${JSON.stringify(idea)}`);

    await main.evaluate(`(() => { document.querySelector('.vm-sheet-menu-list button:nth-child(2)').click(); return true; })()`);
    await main.waitFor('VexMoraBridge.state.saved.length === 2', { timeout: 15000 });
    await main.waitFor('!document.getElementById("vmSetSheet").hidden && document.getElementById("vmSetSheet").getClientRects().length > 0');
    assert.equal(await main.evaluate('VexMoraBridge.state.saved[0].name'), `${idea} · Copie`);
    assert.equal(await main.evaluate('VexMoraBridge.state.saved[0].event.venue'), 'Le Rex');

    // The sheet's road map opens on the set the sheet shows.
    const shown = await main.evaluate('document.querySelector(".vm-sheet-name").textContent');
    await main.evaluate('document.querySelector("[data-vm-sheet-road]").click(), true');
    const roadmap = await app.page({ label: 'roadmap' });
    await roadmap.waitFor(`document.title === ${JSON.stringify(`Quarnel · ${shown}`)} && document.querySelectorAll(".vm-rw-sheet .prepTrack").length > 0`);
    assert.equal(await roadmap.evaluate('document.querySelectorAll(".vm-rw-sheet .prepTrack").length'),
      await main.evaluate(`VexMoraBridge.state.saved.find((s) => s.name === ${JSON.stringify(shown)}).tracks.length`));

    await main.evaluate(`(() => { VexMoraBridge.navigate('generator'); document.getElementById('generateBtn').click(); return true; })()`);
    await main.waitFor('document.getElementById("variantStatus")?.getAttribute("data-phase") === "ready"', { timeout: 240000, interval: 250 });
    const facts = await main.evaluate('document.querySelectorAll("#variantResults .variantCard .vm-sheet-card-facts").length');
    assert.equal(facts, await main.evaluate('[...document.querySelectorAll("#variantResults .variantCard")].filter((c) => c.querySelector("[data-use-variant]")).length'));
    assert.ok(facts > 0);
    await shoot(main, 'set-proposals', 'fr', 'variantPanel');
    await shoot(main, 'set-proposals', 'es', 'variantPanel');
    await shoot(main, 'set-proposals', 'en', 'variantPanel');
  } finally {
    await app.close();
  }
});
