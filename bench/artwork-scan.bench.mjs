// The full-library cover scan in the real program beside the sum of the host's own
// extraction times for the same files, measured in the same run: first every file is
// extracted once from the page, one after the other, each call timed; then the cache
// is cleared and the scan fills it again. The page's long tasks during the scan are
// counted. Goal: scan at most 1.3x the sum, no task over 50 ms. The library's tracks
// are handed their file entries directly (the music index is not what is measured).
// QUARNEL_BENCH_TRACKS sets the size (20,000 by default; the scan pauses between
// files on purpose, so large runs take long).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../tests/support/e2e.mjs';
import { flac, m4a, mp3 } from '../tests/support/cover-files.mjs';

const count = Number(process.env.QUARNEL_BENCH_TRACKS || 20000);
const home = makeHome();
const music = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-scan-bench-')));
const cover = Buffer.concat([Buffer.from('ffd8ffe0', 'hex'), Buffer.alloc(200_000, 7)]);
const makers = [['mp3', mp3], ['m4a', m4a], ['flac', flac]];
const files = [];
for (let i = 0; i < count; i += 1) {
  const [ext, make] = makers[i % 3];
  files.push(path.join(music, `${i}.${ext}`));
  fs.writeFileSync(files.at(-1), make(cover));
}
const settings = path.join(home, '.local/share/com.vexmora.pro');
fs.mkdirSync(settings, { recursive: true });
fs.writeFileSync(path.join(settings, 'selected_music_folder.json'), JSON.stringify({ schema: 1, root: music }));

const app = await launchQuarnel({ home });
try {
  const main = await app.page({ label: 'main' });
  await main.waitFor('document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 60000 });
  const sum = await main.evaluate(`(async () => {
    let total = 0;
    for (const p of ${JSON.stringify(files)}) {
      const started = performance.now();
      await __QUARNEL__.core.invoke('native_extract_local_artwork', { absolutePath: p, includeDataUrl: false });
      total += performance.now() - started;
    }
    await __QUARNEL__.core.invoke('native_clear_vexmora_cache');
    return total;
  })()`, { timeout: 3_600_000 });
  await main.evaluate(`(() => {
    const B = VexMoraBridge;
    B.state.tracks = ${JSON.stringify(files)}.map((p, i) => ({ id: 'b' + i, artist: 'A', title: 'T' + i, path: p }));
    B.trackSource = () => ({ type: 'local' });
    B.nativeStatus = (t) => ({ status: 'found', entry: { absolutePath: t.path, bytes: 1, modifiedMs: 1 } });
    window.VexMoraNativeHooks = { isAvailable: () => true };
    window.__longTasks = [];
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__longTasks.push(e.duration); })
      .observe({ entryTypes: ['longtask'] });
    window.__scanStarted = performance.now();
    window.addEventListener('vexmora:artwork-metrics', (e) => {
      if (e.detail.state === 'completed' && !window.__scanEnded) window.__scanEnded = performance.now();
    });
    window.dispatchEvent(new KeyboardEvent('keydown'));
    VexMoraArtworkLazy.scanLibrary();
    return true;
  })()`);
  await main.waitFor('!!window.__scanEnded', { timeout: 36_000_000, interval: 1000 });
  const result = JSON.parse(await main.evaluate(`JSON.stringify({ scan: window.__scanEnded - window.__scanStarted,
    longest: Math.max(0, ...window.__longTasks), longTasks: window.__longTasks.length, found: VexMoraArtworkLazy.stats.found })`));
  console.log(`full cover scan: ${count} tracks, ${result.found} covers found`);
  console.log(`  sum of host extractions : ${sum.toFixed(0).padStart(9)} ms`);
  console.log(`  full scan               : ${result.scan.toFixed(0).padStart(9)} ms`);
  console.log(`  ratio scan / extractions: ${(result.scan / sum).toFixed(2).padStart(9)}x  (goal <= 1.30x)`);
  console.log(`  long tasks              : ${result.longTasks}, longest ${result.longest.toFixed(0)} ms  (goal: none over 50 ms)`);
} finally {
  await app.close();
  fs.rmSync(home, { recursive: true, force: true });
  fs.rmSync(music, { recursive: true, force: true });
}
