// The real program: the generator page after start-up, set by hand (brief,
// family, an imposed start track, a curve moved by hand), then a generation
// that follows those settings. Screenshots of the page in quick and advanced
// modes, in French, English and Italian.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { importCollection } from '../support/club-collection.mjs';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';

const home = makeHome();
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const ready = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const frames = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))';
const KEYS = ['8A', '9A', '8B', '7A', '9B', '10A', '7B', '6A'];
const GENRES = ['Tech House', 'Afro House', 'Melodic Techno'];

after(() => fs.rmSync(home, { recursive: true, force: true }));

function writeCollection(count) {
  const rows = Array.from({ length: count }, (_, i) =>
    `<TRACK TrackID="${i + 1}" Name="Song ${i + 1}" Artist="Artist ${i % 40}" Genre="${GENRES[i % 3]}" AverageBpm="${(122 + (i % 9)).toFixed(2)}"`
    + ` Tonality="${KEYS[i % KEYS.length]}" TotalTime="${240 + (i % 5) * 30}" Location="https://www.beatport.com/track/song/${i + 1}"/>`);
  const file = path.join(home, 'genres.xml');
  fs.writeFileSync(file, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${count}">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
  return file;
}

// Sets a field as the user does: its value, then the event its page listens to.
const setField = (main, id, value, type = 'change') => main.evaluate(`(() => {
  const el = document.getElementById(${JSON.stringify(id)});
  el.value = ${JSON.stringify(value)};
  el.dispatchEvent(new Event(${JSON.stringify(type)}, { bubbles: true }));
  return true;
})()`);

async function screenshots(main, locale) {
  await main.evaluate(`VexMoraI18n.setLocale(${JSON.stringify(locale)}, false)`);
  for (const mode of ['studioQuick', 'studioAdvanced']) {
    await main.evaluate(`document.getElementById(${JSON.stringify(mode)}).click(), true`);
    // The advanced shots show the first two groups of the advanced settings open.
    await main.evaluate(`[...document.querySelectorAll('#studioAdvancedFields > details')].forEach((d, i) => { d.open = ${mode === 'studioAdvanced'} && i < 2; }), true`);
    for (const [width, height] of [[1440, 900], [980, 650]]) {
      await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
      await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
      const anchor = mode === 'studioQuick' ? 'simpleBrief' : 'studioAdvancedFields';
      await main.evaluate(`document.getElementById(${JSON.stringify(anchor)}).scrollIntoView({ block: 'start' }), true`);
      await main.evaluate(frames);
      await main.screenshot(path.join(shots, `generator-${mode === 'studioQuick' ? 'quick' : 'advanced'}-${locale}-${width}x${height}.png`));
    }
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
}

test('the generator page, set by hand, drives the generation that follows it', async () => {
  const app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    await importCollection(main, writeCollection(600));
    await main.evaluate('VexMoraBridge.navigate("generator"), true');
    await main.waitFor('document.querySelector(".wrap > .section.active")?.id === "generator"');

    // The create-a-set screen holds the page: the brief's fields and the run button in its settings card,
    // the older blocks in order inside "Plus de réglages".
    const layout = await main.evaluate(`[[...document.getElementById('generator').children].map((n) => n.id),
      ['briefGenre', 'generateBtn', 'variantPanel'].map((id) => document.getElementById(id).closest('.vm-gen-card').id),
      [...document.getElementById('vmGenRest').children].map((n) => n.id
      || (n.classList.contains('generatorActions') ? 'actions' : n.classList.contains('genrePanel') ? 'direction'
      : n.classList.contains('proLegacyFold') ? 'advanced fold' : n.className))]`);
    assert.deepEqual(layout, [['vmGenNewPanel', 'vmGenSaved'], ['vmGenSettings', 'vmGenSettings', 'vmGenProposals'],
      ['simpleBrief', 'actions', 'generatorStudio', 'direction', 'proEligibility vm-gen-hidden', 'studioAdvancedFields', 'advanced fold']]);
    assert.equal(await main.evaluate('document.getElementById("genGenreCount").textContent'), '600');
    assert.equal(await main.evaluate('document.getElementById("engine").textContent.includes("ERREUR")'), false);

    await setField(main, 'briefDuration', '40');
    await setField(main, 'briefEnergy', '60,95');
    await setField(main, 'genFamily1', 'House');
    const afterBrief = await main.evaluate(`({
      duration: document.getElementById('genDuration').value, mode: document.getElementById('genMode').value,
      genre: document.getElementById('genGenre1').value, count: document.getElementById('genGenreCount').textContent,
      summary: document.getElementById('studioSummary').textContent,
    })`);
    assert.deepEqual({ ...afterBrief, summary: undefined }, { duration: '40', mode: 'smart', genre: 'House', count: '400', summary: undefined });
    assert.match(afterBrief.summary, /· 40 min · House ·/);

    await main.evaluate('document.getElementById("studioAdvanced").click(), true');
    await setField(main, 'anchor-start-search', 'Song 301', 'input');
    await main.waitFor('document.querySelector("#anchor-start-results [data-anchor-pick]")');
    const startId = await main.evaluate(`(() => {
      const pick = [...document.querySelectorAll('#anchor-start-results [data-anchor-pick]')].find((b) => b.textContent.endsWith('— Song 301'));
      pick.click();
      return pick.getAttribute('data-anchor-pick');
    })()`);
    assert.equal(await main.evaluate('document.getElementById("anchor-start-label").textContent.startsWith("Artist 20 — Song 301")'), true);
    await setField(main, 'energyPoint4', '30', 'input');
    assert.equal(await main.evaluate('document.getElementById("genMode").value'), 'custom');

    await main.evaluate('document.getElementById("generateBtn").click(), true');
    await main.waitFor('document.getElementById("variantStatus")?.getAttribute("data-phase") === "main"', { timeout: 10000 });
    await main.waitFor('document.getElementById("variantStatus").getAttribute("data-phase") !== "main"', { timeout: 120000, interval: 250 })
      .catch(async (error) => { throw new Error(`${error.message}: ${await main.evaluate('document.getElementById("toast").textContent')}`); });
    const set = await main.evaluate(`({
      first: VexMoraBridge.state.generated[0].id, genres: [...new Set(VexMoraBridge.state.generated.map((t) => t.genre))],
      recipe: VexMoraBridge.state.lastRecipe.settings,
    })`);
    assert.equal(set.first, startId, 'the imposed start track opens the set');
    assert.ok(set.genres.length && set.genres.every((g) => g === 'Tech House' || g === 'Afro House'), set.genres.join(', '));
    assert.deepEqual([set.recipe.genGenre1, set.recipe.genMode, set.recipe.genDuration], ['House', 'custom', '40']);

    await main.evaluate('VexMoraBridge.navigate("generator"), true');
    for (const locale of ['fr', 'en', 'it']) await screenshots(main, locale);
  } finally {
    await app.close();
  }
});
