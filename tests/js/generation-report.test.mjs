// The generation report is stored in French and shown in the reader's language:
// every line of a report that says everything must reach the catalogue.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import vm from 'node:vm';
import { buildCatalogue } from '../../tools/web/catalogue.mjs';
import { createContext, loadServed, WEB } from '../support/web-vm.mjs';
import { makeTrack, setsContext } from './sets-context.mjs';

const catalogue = new Map(buildCatalogue(path.join(WEB, 'locales'))).get('vexmora-i18n-catalog.js');

// A report with each of its optional lines: a duration gap, an adjusted count, a locked
// track outside the filters, unknown moods, voices and familiarity, the journey, repairs, the
// phases and the mark of a set edited since.
function fullReport() {
  const { ctx, run } = setsContext({ tracks: [] });
  const tracks = Array.from({ length: 6 }, (_, i) => makeTrack(i, { setJourneyStage: 1 + (i % 3), djFamiliarity: i % 2 ? 'hit' : '' }));
  ctx.__job = { tracks, outside: makeTrack(99) };
  return run(`(() => {
    const recipe = captureRecipe();
    Object.assign(recipe.studio, { mood: 'dark', vocals: 'none', hitRatio: 30, journey: true });
    const { tracks, outside } = __job;
    S.generated = tracks.slice();
    renderGenerationReport(generationReport({ tracks, gate: null, repairs: 2, locked: { 0: outside }, index: 2 }, { recipe, target: 3600, pool: tracks }));
    moveSetTrack(1, 2);
    return S.generationReport;
  })()`);
}

test('each line of the generation report is translated in every language', () => {
  const report = fullReport();
  const lines = report.split('\n');
  assert.equal(lines.length, 11, report);
  assert.match(lines[1], /^6 pistes · /);
  const ctx = loadServed(createContext(), 'vexmora-i18n.js');
  vm.runInContext(catalogue, ctx);
  const I = ctx.VexMoraI18n;
  for (const locale of ['en', 'es', 'it', 'zh-CN']) {
    I.setLocale(locale, false);
    for (const line of lines) {
      const shown = I.message(line);
      assert.notEqual(shown, line, `${locale}: ${line}`);
      assert.doesNotMatch(shown, /\b(pistes|titre\(s\)|cible|inconnues|réparé|mesures audio|Écart|Voyage)\b/, `${locale}: ${shown}`);
    }
  }
});
