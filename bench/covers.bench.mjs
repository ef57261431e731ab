// Drawn covers in chromium on the staged main page, two measures beside baselines
// of the same run:
// (1) drawing and exporting a generic cover (`VexMoraGenericCover.forTrack` on an
//     uncached track, photo loaded) beside a bare 300 × 300 canvas fill and JPEG
//     export at the same quality; goal: within 3×;
// (2) scrolling a 10,000-track library whose rows carry cover cells with drawn
//     covers, beside the same scroll with the cover cells and drawn covers left
//     out; goal: frames within 1.5× and no task over 50 ms.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';
import { generateCollection } from './gen-collection.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 10000;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const fmt = (v) => `${v.toFixed(2).padStart(8)} ms`;

const load = (count) => `(async () => {
  const text = (${generateCollection.toString()})(${count});
  const tracks = await VexMoraBridge.libraryTools.parseXML(text, 'bench.xml');
  for (const t of tracks) { t.artworkUrl = ''; delete t.artworkCacheKey; }
  VexMoraBridge.libraryTools.applySnapshot({ tracks });
  VexMoraBridge.navigate('library');
  return tracks.length;
})()`;

async function drawMeasure(tab) {
  return tab.evaluate(async () => {
    const g = window.VexMoraGenericCover;
    const photoTrack = { artist: 'Bench', name: 'Warm up', genre: 'House', bpm: 124 };
    for (let i = 0; i < 100 && !g.forTrack(photoTrack); i++) await new Promise((r) => setTimeout(r, 50));
    const out = { drawn: [], bare: [] };
    for (let i = 0; i < 40; i++) {
      let t = performance.now();
      g.forTrack({ artist: 'Bench ' + i, name: 'A rather long title number ' + i, genre: 'House', bpm: 124 });
      out.drawn.push(performance.now() - t);
      t = performance.now();
      const canvas = document.createElement('canvas');
      canvas.width = 300;
      canvas.height = 300;
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = 'hsl(' + i + ', 60%, 18%)';
      ctx.fillRect(0, 0, 300, 300);
      canvas.toDataURL('image/jpeg', 0.86);
      out.bare.push(performance.now() - t);
    }
    return out;
  });
}

const scroll = () => `(async () => {
  const list = document.getElementById('libraryList');
  let box = list;
  while (box && box.scrollHeight <= box.clientHeight + 1) box = box.parentElement;
  box = box || document.scrollingElement;
  const long = [];
  const observer = new PerformanceObserver((entries) => { for (const e of entries.getEntries()) long.push(e.duration); });
  observer.observe({ entryTypes: ['longtask'] });
  const frames = [];
  let last = performance.now();
  for (let i = 0; i < 240; i++) {
    box.scrollTop += 240;
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const now = performance.now();
    frames.push(now - last);
    last = now;
  }
  await new Promise((resolve) => setTimeout(resolve, 100));
  observer.disconnect();
  return { frames, long, rows: list.querySelectorAll('tr[data-library-row]').length, covers: list.querySelectorAll('.vm41-cover').length };
})()`;

const site = await openSite();
try {
  const plainRoutes = { 'vexmora-v4041.js': '', 'vm-generic-cover.js': '' };
  const results = { covers: { frames: [], long: [] }, plain: { frames: [], long: [] } };
  let draw;
  for (let round = 0; round < 2; round++) {
    for (const kind of ['covers', 'plain']) {
      const tab = await site.page('index.html', { routes: kind === 'plain' ? plainRoutes : undefined, viewport: { width: 1440, height: 900 } });
      await waitForCoreReady(tab, 60000);
      await tab.evaluate(load(TRACKS));
      await tab.waitForFunction(() => document.querySelectorAll('#libraryList tr[data-library-row]').length > 0, null, { timeout: 60000 });
      if (kind === 'covers' && !draw) draw = await drawMeasure(tab);
      const r = await tab.evaluate(scroll());
      results[kind].frames.push(...r.frames);
      results[kind].long.push(...r.long);
      results[kind].rows = r.rows;
      results[kind].covers = r.covers;
      await tab.close();
    }
  }
  const drawn = median(draw.drawn);
  const bare = median(draw.bare);
  console.log(`drawn cover     ${fmt(drawn)}  bare export ${fmt(bare)}  ratio ${(drawn / bare).toFixed(2)}× (goal ≤ 3×)`);
  const withCovers = median(results.covers.frames);
  const plain = median(results.plain.frames);
  console.log(`scroll frame    ${fmt(withCovers)}  plain list  ${fmt(plain)}  ratio ${(withCovers / plain).toFixed(2)}× (goal ≤ 1.5×)`);
  console.log(`rows reached    ${results.covers.rows} with ${results.covers.covers} cover cells; plain ${results.plain.rows} with ${results.plain.covers}`);
  const worst = (list) => (list.length ? Math.max(...list).toFixed(1) + ' ms' : 'none');
  console.log(`tasks over 50 ms while scrolling: with covers ${results.covers.long.length} (longest ${worst(results.covers.long)}), plain ${results.plain.long.length} (longest ${worst(results.plain.long)})`);
} finally {
  await site.close();
}
