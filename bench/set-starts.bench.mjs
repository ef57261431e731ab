// Sets from a starting point on a generated 35,000-track library in chromium, all in one run:
// - `create` from one track to its generate click, beside one generator page repaint alone
//   (goal: at most 3.5 repaints);
// - `coherentPreview` with 150 targets beside the same number of bare transition scores in a
//   loop (goal: at most 1.5×), and its longest task beside 2× the time of 1,200 bare scores;
// - 80 library badges drawn with the structure block beside the same 80 without it
//   (goal: at most +0.2×).
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';
import { generateCollection } from './gen-collection.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 35000;
const ROUNDS = 5;

const site = await openSite();
try {
  const tab = await site.page('core-unwrapped.html');
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraProductUX?.startSetFromTrack);
  const count = await tab.evaluate(async (text) => {
    S.tracks = await VexMoraBridge.libraryTools.parseXML(text, 'bench.xml');
    invalidatePresentation();
    go('generator');
    return S.tracks.length;
  }, generateCollection(TRACKS, 7));
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

  const create = await tab.evaluate(async (n) => {
    const settle = () => new Promise((resolve) => setTimeout(resolve, 50));
    const field = document.getElementById('briefDuration');
    const times = { repaint: [], create: [] };
    let clicked = null;
    document.addEventListener('click', (event) => {
      if (event.target.id !== 'generateBtn') return;
      clicked?.(performance.now());
      event.stopImmediatePropagation();
    }, true);
    for (let i = 0; i < n; i++) {
      await settle();
      field.value = String(60 + (i % 2) * 5);
      let started = performance.now();
      field.dispatchEvent(new Event('change', { bubbles: true }));
      times.repaint.push(performance.now() - started);
      await settle();
      const track = S.tracks[(i * 997) % S.tracks.length];
      const done = new Promise((resolve) => { clicked = resolve; });
      started = performance.now();
      VexMoraSetFromTrack.create(track);
      // The 60 ms wait before the click is the page's own pause, not work.
      times.create.push((await done) - started - 60);
      VexMoraSetFromTrack.restore();
    }
    const mid = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    return { repaint: mid(times.repaint), create: mid(times.create) };
  }, ROUNDS);

  const preview = await tab.evaluate(async () => {
    const pool = previewPool('reference');
    const targets = Array.from({ length: 150 }, (_, i) => ({ bpm: 120 + (i % 10), genre: pool[i % pool.length].genre }));
    const bare = window.transition;
    let scores = 0;
    window.transition = (a, b) => { scores += 1; return bare(a, b); };
    let longest = 0;
    let resumed = performance.now();
    const note = () => { longest = Math.max(longest, performance.now() - resumed); };
    const turn = window.timerTurn;
    window.timerTurn = () => { note(); return turn().then(() => { resumed = performance.now(); }); };
    const pause = () => { note(); return nextTask().then(() => { resumed = performance.now(); }); };
    let started = performance.now();
    const route = await coherentPreview(pool, targets, pause);
    const whole = performance.now() - started;
    note();
    window.transition = bare;
    window.timerTurn = turn;
    const loop = (n) => {
      const t0 = performance.now();
      let sink = 0;
      for (let i = 0; i < n; i++) sink += bare(pool[i % pool.length], pool[(i * 7 + 1) % pool.length]);
      return [performance.now() - t0, sink];
    };
    const [loopMs] = loop(scores);
    const slices = Array.from({ length: 9 }, () => loop(1200)[0]).sort((a, b) => a - b);
    return { whole, loopMs, scores, longest, slice: slices[4], route: route.length, pool: pool.length };
  });

  const badges = await tab.evaluate(async (n) => {
    const tracks = S.tracks.slice(0, 80).map((t, i) => Object.assign(structuredClone(t), {
      audioAnalysisVersion: 2, audioDuration: 300, audioIntensity: 70, audioDynamic: 10, audioBass: 0.4, audioCentroid: 1300,
      audioSections: [0.25, 0.28, 0.35, 0.42, 0.3, 0.22, 0.58, 0.88, 0.72, 0.45, 0.33, 0.2], audioTransientDensity: 60,
      audioPulseStrength: 70, audioContrast: 50, audioDrive: 70, audioBuild: 66, audioImpact: 75, audioBreath: 40,
      audioPeakPosition: 0.6, audioDJEnergy: 74, audioRoleConfidence: 0.8,
      cuePoints: [{ name: 'Drop', start: 60 + i, type: 0, num: 1 }, { name: 'Break', start: 150, type: 0, num: 2 }],
    }));
    const box = document.createElement('div');
    document.body.append(box);
    const draw = () => {
      const started = performance.now();
      box.innerHTML = tracks.map((t) => `<div class="vm-lib-title"><b>${esc(t.name)}</b>${audioAnalysisBadge(t)}</div>`).join('');
      void box.offsetHeight;
      return performance.now() - started;
    };
    const block = window.structureBadgeBlock;
    const times = { with: [], without: [] };
    for (let i = 0; i < n * 3; i++) {
      const order = i % 2 ? ['without', 'with'] : ['with', 'without'];
      for (const side of order) {
        window.structureBadgeBlock = side === 'with' ? block : () => '';
        times[side].push(draw());
      }
    }
    window.structureBadgeBlock = block;
    box.remove();
    const mid = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    return { with: mid(times.with), without: mid(times.without) };
  }, ROUNDS);

  const ms = (v) => v.toFixed(1).padStart(8) + ' ms';
  console.log(`sets from a starting point, library of ${count} tracks (medians of ${ROUNDS})`);
  console.log(`  generator page repaint alone      ${ms(create.repaint)}`);
  console.log(`  create to its generate click      ${ms(create.create)}   ${(create.create / create.repaint).toFixed(2)} repaints (goal <= 3.5)`);
  console.log(`  preview, 150 targets, pool ${preview.pool}: ${ms(preview.whole)}, route of ${preview.route}`);
  console.log(`  ${preview.scores} bare transition scores  ${ms(preview.loopMs)}   ${(preview.whole / preview.loopMs).toFixed(2)}× (goal <= 1.5×)`);
  console.log(`  longest preview task              ${ms(preview.longest)}   ${(preview.longest / preview.slice).toFixed(2)}× of 1,200 bare scores (${preview.slice.toFixed(2)} ms; goal <= 2×)`);
  console.log(`  80 badges without structure       ${ms(badges.without)}`);
  console.log(`  80 badges with structure          ${ms(badges.with)}   +${((badges.with - badges.without) / badges.without).toFixed(2)}× (goal <= +0.2×)`);
} finally {
  await site.close();
}
