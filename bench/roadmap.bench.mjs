// The road map in the real program: the window snapshot of a 150-track set
// with cue notes and personal notes (navigate to the preparation page, header,
// inert copy, way back) beside the bare paint of the same page (navigation to
// it, which renders it) in the same run. Goal: the snapshot at most 2× the
// bare paint. Medians of several runs; the HTML size handed to the host is printed.
import fs from 'node:fs';
import { importCollection, writeClubCollection } from '../tests/support/club-collection.mjs';
import { launchQuarnel, makeHome } from '../tests/support/e2e.mjs';

const RUNS = Number(process.env.BENCH_RUNS) || 9;
const home = makeHome();
const ready = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';

const measure = `(async () => {
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const S = VexMoraBridge.state;
  const note = 'Sortie sur le break, filtre passe-haut puis coupe des basses. '.repeat(8);
  S.generated = Array.from({ length: 150 }, (_, i) => ({ ...JSON.parse(JSON.stringify(S.tracks[i % S.tracks.length])),
    id: 'bench' + i, personalNote: note }));
  const snapshot = [];
  const paint = [];
  let html = 0;
  for (let i = 0; i < ${RUNS}; i += 1) {
    VexMoraBridge.navigate('diag');
    let t = performance.now();
    const shot = VexMoraRoadmapWindow.browser.snapshot();
    document.body.offsetHeight;
    snapshot.push(performance.now() - t);
    html = VexMoraRoadmapWindow.browser.page(shot.html, 'fr').length;
    VexMoraBridge.navigate('diag');
    t = performance.now();
    VexMoraBridge.navigate('prep');
    document.body.offsetHeight;
    paint.push(performance.now() - t);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return JSON.stringify({ snapshot: median(snapshot), paint: median(paint), html });
})()`;

const app = await launchQuarnel({ home });
try {
  const main = await app.page({ label: 'main' });
  await main.waitFor(ready, { timeout: 30000 });
  await importCollection(main, writeClubCollection(home, 400, { totalTime: () => 320, location: (i) => `https://www.beatport.com/track/song/${i + 1}` }));
  const r = JSON.parse(await main.evaluate(measure, { timeout: 120000 }));
  console.log(`road-map snapshot of 150 tracks: ${r.snapshot.toFixed(1)} ms, bare paint of the preparation page ${r.paint.toFixed(1)} ms, `
    + `ratio ${(r.snapshot / r.paint).toFixed(2)} (goal ≤ 2), HTML ${(r.html / 1024).toFixed(0)} KiB`);
} finally {
  await app.close();
  fs.rmSync(home, { recursive: true, force: true });
}
