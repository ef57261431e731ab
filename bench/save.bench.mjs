// One note edited in a 50,000-track library through the real main page in
// chromium: the longest gap between painted frames until the save has landed,
// beside the longest gap of the same span with no save, and the save's wall
// time beside the page's own structured-clone write of the same record (the
// way every save was written before), measured in the same run.
import { openSite } from '../tests/support/pages.mjs';
import { storedLibraryPage } from './stored-library.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = 3;
const ms = (v) => v.toFixed(0).padStart(7) + ' ms';

const site = await openSite();
try {
  const { tab, library } = await storedLibraryPage(site, 'core-unwrapped.html', TRACKS);

  const rounds = [];
  for (let round = 0; round < ROUNDS; round++) {
    rounds.push(await tab.evaluate(async (index) => {
      const frames = [];
      let running = true;
      const tick = (t) => { frames.push(t); if (running) requestAnimationFrame(tick); };
      const longestGap = (from, to) => {
        let gap = 0;
        for (let i = 1; i < frames.length; i++) if (frames[i] > from && frames[i - 1] < to) gap = Math.max(gap, frames[i] - Math.max(frames[i - 1], from));
        return gap;
      };
      const waitFrames = (n) => new Promise((resolve) => { const step = () => (--n ? requestAnimationFrame(step) : resolve()); requestAnimationFrame(step); });
      requestAnimationFrame(tick);
      await waitFrames(5);

      // The page's own write of the same record: one structured clone on its thread.
      const record = { vexmoraStorageVersion: 1, savedAt: PERSIST.lastStamp + 1, data: snapshotData() };
      let started = performance.now();
      await persistenceTransaction(PERSIST.db, true, record);
      const inPageMs = performance.now() - started;
      const inPageGap = longestGap(started, performance.now());
      await waitFrames(5);

      S.tracks[(index * 97) % S.tracks.length].comments = 'Note ' + index;
      started = performance.now();
      const request = save();
      const stored = await request;
      const saveMs = performance.now() - started;
      const saveGap = longestGap(started, performance.now());
      await waitFrames(5);

      const quietFrom = performance.now();
      await new Promise((resolve) => setTimeout(resolve, saveMs));
      const quietGap = longestGap(quietFrom, performance.now());
      running = false;
      return { stored, saveMs, saveGap, quietGap, inPageMs, inPageGap, delayMs: SAVE_DELAY_MS };
    }, round));
  }
  if (rounds.some((r) => !r.stored)) throw new Error('a save failed');
  const worst = (key) => Math.max(...rounds.map((r) => r[key]));
  const mean = (key) => rounds.reduce((sum, r) => sum + r[key], 0) / rounds.length;
  // The save's wall time includes its coalescing delay; the page's write has none.
  const writeMs = mean('saveMs') - rounds[0].delayMs;
  console.log(`one note edited in a library of ${library.tracks} tracks (${ROUNDS} rounds)`);
  console.log(`  longest gap, no save                ${ms(worst('quietGap'))}   (baseline)`);
  console.log(`  longest gap until the save landed   ${ms(worst('saveGap'))}   +${(worst('saveGap') - worst('quietGap')).toFixed(0)} ms   (goal <= +50 ms)`);
  console.log(`  page's structured-clone write       ${ms(mean('inPageMs'))}   (baseline, longest gap ${worst('inPageGap').toFixed(0)} ms)`);
  console.log(`  save written off the page's thread  ${ms(writeMs)}   ${(writeMs / mean('inPageMs')).toFixed(2)}x   (goal <= 1.50x; +${rounds[0].delayMs} ms coalescing delay)`);
} finally {
  await site.close();
}
