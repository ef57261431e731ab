// The set screens in chromium on a 35,000-track library: the replacement
// chooser for a middle position beside one bare eligibility evaluation of the
// library plus two bare transition scores per eligible track, and the paint of
// a 150-track set beside the same work done plainly (the 150 transition
// analyses and audio profiles, then the final markup of that set assigned once
// to a detached list). Goals: the chooser at most 1× its baseline, the paint at
// most 1.5× its baseline. Medians of several runs, baseline in the same run.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';
import { generateLibrary } from './engine-support.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 35000;
const RUNS = Number(process.env.BENCH_RUNS) || 7;
const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';

const measure = (runs) => `(async () => {
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const time = (fn) => { const t = performance.now(); fn(); return performance.now() - t; };
  const pool = eligibleGeneratorTracks();
  // A 150-track set of eligible tracks; the chooser works on its middle position.
  S.generated = pool.slice(0, 150).map((t) => structuredClone(t));
  S.locks = {};
  go('set');
  renderSet();
  const markup = document.getElementById('setList').innerHTML;
  const middle = 75;
  const chooser = [];
  const chooserBase = [];
  const paint = [];
  const paintBase = [];
  let sink = 0;
  for (let i = 0; i < ${runs}; i += 1) {
    chooser.push(time(() => { sink += replacementOptions(middle).length; }));
    chooserBase.push(time(() => {
      const eligible = VexMoraEligibility.evaluate(S.tracks, vmGeneratorCriteria()).eligible;
      const prev = S.generated[middle - 1];
      const next = S.generated[middle + 1];
      for (const t of eligible) sink += transition(prev, t) + transition(t, next);
    }));
    paint.push(time(() => renderSet()));
    paintBase.push(time(() => {
      const list = S.generated;
      for (let k = 0; k < list.length; k += 1) {
        if (k > 0) sink += vmTransitionAnalysis(list[k - 1], list[k]).score;
        const profile = vmAudioProfile(list[k]);
        if (profile) sink += profile.energy;
      }
      const detached = document.createElement('div');
      detached.innerHTML = markup;
      sink += detached.childElementCount;
    }));
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return { eligible: pool.length, sink, chooser: median(chooser), chooserBase: median(chooserBase), paint: median(paint), paintBase: median(paintBase) };
})()`;

const site = await openSite();
try {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK }, viewport: { width: 1440, height: 900 } });
  await waitForCoreReady(tab);
  const library = generateLibrary(TRACKS, 24, { energy: [0.4, 20, 80], duration: [180, 360] });
  await tab.evaluate((tracks) => {
    S.tracks = tracks;
    if (window.VexMoraI18n && typeof VexMoraI18n.start === 'function') VexMoraI18n.start();
  }, library);
  const r = await tab.evaluate(measure(RUNS));
  const fmt = (v) => `${v.toFixed(1).padStart(8)} ms`;
  console.log(`sets: ${TRACKS} tracks, ${r.eligible} eligible, medians of ${RUNS} runs`);
  console.log(`  chooser (middle of 150)   ${fmt(r.chooser)}   baseline ${fmt(r.chooserBase)}   ratio ${(r.chooser / r.chooserBase).toFixed(2)} (goal ≤ 1.00)`);
  console.log(`  paint of a 150-track set  ${fmt(r.paint)}   baseline ${fmt(r.paintBase)}   ratio ${(r.paint / r.paintBase).toFixed(2)} (goal ≤ 1.50)`);
} finally {
  await site.close();
}
