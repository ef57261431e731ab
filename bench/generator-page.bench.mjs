// The generator page of a generated 35,000-track library in chromium: the
// whole page repaint after one change of the brief (the duration), with the
// diagnostic closed and open, beside one bare eligibility evaluation of the
// same library and settings, alternating in the same run.
// Goal: the repaint at most 1.3× the evaluation; the open diagnostic adds at most 0.3× more.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';
import { generateCollection } from './gen-collection.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 35000;
const ROUNDS = 9;
const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';

const site = await openSite();
try {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK } });
  await waitForCoreReady(tab);
  const count = await tab.evaluate(async (text) => {
    S.tracks = await VexMoraBridge.libraryTools.parseXML(text, 'bench.xml');
    invalidatePresentation();
    go('generator');
    return S.tracks.length;
  }, generateCollection(TRACKS, 7));
  const rounds = await tab.evaluate(async (n) => {
    const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    const field = document.getElementById('briefDuration');
    const fold = document.getElementById('preparationDiagnostic');
    const times = { bare: [], closed: [], open: [] };
    const repaint = (i) => {
      field.value = String(60 + (i % 2) * 5);
      const started = performance.now();
      field.dispatchEvent(new Event('change', { bubbles: true }));
      return performance.now() - started;
    };
    // Each measure starts from a settled page: the fold's toggle has been handled.
    const settle = () => new Promise((resolve) => setTimeout(resolve, 30));
    for (let i = 0; i < n; i++) {
      await settle();
      const started = performance.now();
      VexMoraEligibility.evaluate(S.tracks, vmGeneratorCriteria());
      times.bare.push(performance.now() - started);
      // Alternating which one goes first keeps the collector's pauses from falling on one side.
      const order = i % 2 ? ['open', 'closed'] : ['closed', 'open'];
      for (const [j, state] of order.entries()) {
        fold.open = state === 'open';
        await settle();
        times[state].push(repaint(2 * i + j));
      }
    }
    fold.open = false;
    return { bare: median(times.bare), closed: median(times.closed), open: median(times.open) };
  }, ROUNDS);
  const ms = (v) => v.toFixed(0).padStart(6) + ' ms';
  console.log(`generator page repaint after one brief change, library of ${count} tracks (median of ${ROUNDS})`);
  console.log(`  bare eligibility evaluation      ${ms(rounds.bare)}`);
  console.log(`  repaint, diagnostic closed       ${ms(rounds.closed)}   ${(rounds.closed / rounds.bare).toFixed(2)}×   (goal <= 1.3×)`);
  console.log(`  repaint, diagnostic open         ${ms(rounds.open)}   +${((rounds.open - rounds.closed) / rounds.bare).toFixed(2)}×  (goal <= +0.3×)`);
} finally {
  await site.close();
}
