// The real program: a set generated from an imported collection by calling
// the generation entry from the main page, installed with its report.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { importCollection, writeClubCollection } from '../support/club-collection.mjs';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';

const home = makeHome();
const writeCollection = (count) => writeClubCollection(home, count, { totalTime: (i) => 240 + (i % 7) * 30, location: (i) => `file://localhost/Music/${i + 1}.mp3` });

const ready = `(() => { const s = document.getElementById('vmBootSplash'); return !s || s.getAttribute('aria-busy') === 'false'; })()`;

after(() => fs.rmSync(home, { recursive: true, force: true }));

test('a set is generated from an imported library and installed with its report', async () => {
  const app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    await importCollection(main, writeCollection(400));
    assert.equal(await main.evaluate('VexMoraBridge.state.tracks.length'), 400);

    // Frames keep coming while the search runs: it yields to the page.
    const outcome = await main.evaluate(`(async () => {
      let frames = 0;
      let counting = true;
      const tick = () => { frames += 1; if (counting) requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
      const started = performance.now();
      const result = await VexMoraBridge.generate(false, {});
      counting = false;
      return { ms: performance.now() - started, frames, result };
    })().then(({ ms, frames, result }) => ({
      ms, frames,
      returned: result ? result.tracks.length : 0,
      installed: VexMoraBridge.state.generated.length,
      distinct: new Set(VexMoraBridge.state.generated.map((t) => t.artist + '|' + t.name)).size,
      report: VexMoraBridge.state.generationReport,
      overlay: document.getElementById('activityDetail').textContent,
    }))`, { timeout: 60000 });
    assert.ok(outcome.installed >= 10, `installed ${outcome.installed} tracks`);
    assert.equal(outcome.returned, outcome.installed);
    assert.equal(outcome.distinct, outcome.installed);
    assert.match(outcome.report, /^\d+ pistes · \d+ min prévues · harmonie stricte respectée/);
    assert.match(outcome.report, /Quality Gate \d+\/100 · (VALIDÉ|À VÉRIFIER)/);
    assert.match(outcome.overlay, /Set prêt/);
    // A search that held the thread would leave one or two frames at most.
    assert.ok(outcome.frames >= outcome.ms / 100, `${outcome.frames} frames in ${Math.round(outcome.ms)} ms`);
  } finally {
    await app.close();
  }
});
