// The real program: one click on the generate button of an imported 2,000-track
// collection gives the main set, then three proposal cards and the final notice;
// a card adopted becomes the current set and is saved, and a library change
// marks the cards stale. Screenshots of the panel.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { importCollection, writeClubCollection } from '../support/club-collection.mjs';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';

const home = makeHome();
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const writeCollection = (count) => writeClubCollection(home, count, { totalTime: (i) => 200 + (i % 5) * 20, location: (i) => `https://www.beatport.com/track/song/${i + 1}` });

const ready = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const frames = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))';

after(() => fs.rmSync(home, { recursive: true, force: true }));

async function screenshots(main, locale) {
  await main.evaluate(`VexMoraI18n.setLocale(${JSON.stringify(locale)}, false)`);
  await main.evaluate('VexMoraBridge.navigate("generator"), true');
  await main.waitFor('document.querySelector(".wrap > .section.active")?.id === "generator"');
  for (const [width, height] of [[1440, 900], [980, 650]]) {
    await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
    await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
    await main.evaluate('document.getElementById("variantPanel").scrollIntoView({ block: "start" }), true');
    await main.evaluate(frames);
    await main.screenshot(path.join(shots, `proposals-${locale}-${width}x${height}.png`));
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
}

test('one click gives the main set and three proposal cards; a card adopted becomes the current set', async () => {
  const app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    await importCollection(main, writeCollection(2000));
    assert.equal(await main.evaluate('VexMoraBridge.state.tracks.length'), 2000);
    await main.evaluate(`(() => {
      window.__notices = [];
      new MutationObserver(() => window.__notices.push(document.getElementById('toast').textContent))
        .observe(document.getElementById('toast'), { childList: true, characterData: true, subtree: true });
      // A timer that keeps firing shows the run hands the thread back to the page.
      window.__ticks = 0;
      window.__started = performance.now();
      window.__ticker = setInterval(() => { window.__ticks += 1; }, 100);
      VexMoraBridge.navigate('generator');
      document.getElementById('generateBtn').click();
      return true;
    })()`);
    await main.waitFor('document.getElementById("variantStatus")?.getAttribute("data-phase") === "main"', { timeout: 10000 });
    assert.equal(await main.evaluate('document.getElementById("generateBtn").disabled'), true);
    await main.waitFor('document.getElementById("variantStatus").getAttribute("data-phase") === "ready"', { timeout: 240000, interval: 250 });
    const outcome = await main.evaluate(`(clearInterval(window.__ticker), {
      ticks: window.__ticks, ms: performance.now() - window.__started,
      main: VexMoraBridge.state.generated.length,
      cards: [...document.querySelectorAll('#variantResults .variantCard')].map((card) => card.querySelector('h3').textContent),
      figures: [...document.querySelectorAll('#variantResults .variantCard > p.small')].map((p) => p.textContent),
      gates: [...document.querySelectorAll('#variantResults .variantCard > p strong')].map((b) => b.textContent),
      rows: document.querySelectorAll('#variantResults .variantTracks li').length,
      status: document.getElementById('variantStatus').textContent,
      notices: window.__notices,
      overlay: document.getElementById('activityOverlay').className,
    })`);
    assert.ok(outcome.main >= 10, `main set of ${outcome.main}`);
    assert.ok(outcome.ticks >= outcome.ms / 400, `${outcome.ticks} timer ticks in ${Math.round(outcome.ms)} ms`);
    assert.deepEqual(outcome.cards, ['Fluide', 'Progressive', 'Intense']);
    assert.equal(outcome.gates.length, 3, `three proposals found: ${JSON.stringify(outcome)}`);
    for (const gate of outcome.gates) assert.match(gate, /(^|· )Quality Gate \d+\/100 · (VALIDÉ|À VÉRIFIER)$/);
    assert.match(outcome.figures[0], new RegExp(`^${outcome.main} titres · \\d+ min · intensité moyenne \\d+$`));
    assert.equal(outcome.rows, 3 * outcome.main);
    assert.match(outcome.status, /^3 \/ 3 proposition\(s\) disponibles\./);
    assert.ok(outcome.notices.some((n) => /^(Comparaison prête · 3 propositions contrôlées par Quality Gate|[0-3] \/ 3 propositions validées par Quality Gate)$/.test(n)), outcome.notices.join(' | '));
    assert.equal(outcome.overlay, 'activityOverlay hidden');

    await screenshots(main, 'fr');
    await screenshots(main, 'en');
    await main.evaluate('VexMoraI18n.setLocale("fr", false)');

    const firstCard = await main.evaluate(`JSON.stringify([...document.querySelectorAll('#variantResults .variantCard')][1]
      .querySelectorAll('.variantTracks li').length)`);
    await main.evaluate('document.querySelector(\'[data-use-variant="1"]\').click(), true');
    // The adopted set opens on the same screen, below the cards.
    await main.waitFor('document.querySelector(".wrap > .section.active")?.id === "generator" && VexMoraBridge.state.generated.length > 0');
    // The variant's automatic name gives way to the first name idea of the adopted set.
    await main.waitFor(`document.getElementById('playlistName').value !== '' && !VexMoraSetNames.isAutoName(document.getElementById('playlistName').value)`);
    const adopted = await main.evaluate(`({ name: document.getElementById('playlistName').value, count: VexMoraBridge.state.generated.length,
      report: VexMoraBridge.state.generationReport })`);
    assert.equal(adopted.count, Number(firstCard));
    assert.equal(adopted.name, await main.evaluate('document.querySelector("#vmGenDetailHead button.chosen")?.textContent'), 'the idea in the field is shown as chosen');
    assert.match(adopted.report, /^Variante Progressive · \d+ titres · /);
    await main.evaluate('document.getElementById("saveSetBtn").click(), true');
    await main.waitFor(`VexMoraBridge.state.saved.some((s) => s.name === ${JSON.stringify(adopted.name)})`);

    // A library change marks the cards stale: they can no longer be adopted.
    await importCollection(main, writeCollection(2010));
    await main.evaluate('VexMoraBridge.navigate("generator"), true');
    await main.waitFor('document.getElementById("variantStatus").getAttribute("data-phase") === "stale"');
    assert.deepEqual(await main.evaluate('[...document.querySelectorAll("[data-use-variant]")].map((b) => b.disabled)'), [true, true, true]);
  } finally {
    await app.close();
  }
});
