// One note edited in a 50,000-track library through the real main page: the
// longest gap between painted frames until the save has landed, beside the
// longest gap of the same span with no save, and the save's wall time beside
// a structured-clone write of the same record on the page's thread (the way
// every save was written before) into a database of its own, measured in the
// same run. In Debian's chromium, or with BENCH_PROGRAM=1 in the built program.
import fs from 'node:fs';
import { benchPage, call, seedLibrary, where } from './bench-page.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = 3;
const ms = (v) => v.toFixed(0).padStart(7) + ' ms';
// The save's wall time includes the pause that gathers a burst of edits; the plain write has none.
const persistence = fs.readFileSync(new URL('../web/core/13-persistence.js', import.meta.url), 'utf8');
const SAVE_DELAY_MS = Number(/const SAVE_DELAY_MS = (\d+);/.exec(persistence)[1]);

const page = await benchPage();
try {
  const library = await page.run(seedLibrary(TRACKS));
  if (!library.stored) throw new Error('the library could not be stored');

  const rounds = [];
  for (let round = 0; round < ROUNDS; round++) {
    rounds.push(await page.run(call(async (index) => {
      const bridge = VexMoraBridge;
      const frames = [];
      let running = true;
      const tick = (t) => { frames.push(t); if (running) requestAnimationFrame(tick); };
      const longestGap = (from, to) => {
        let gap = 0;
        for (let i = 1; i < frames.length; i++) if (frames[i] > from && frames[i - 1] < to) gap = Math.max(gap, frames[i] - Math.max(frames[i - 1], from));
        return gap;
      };
      const waitFrames = (n) => new Promise((resolve) => { const step = () => (--n ? requestAnimationFrame(step) : resolve()); requestAnimationFrame(step); });
      const plainWrite = (record) => new Promise((resolve, reject) => {
        const open = indexedDB.open('quarnel_bench_plain_write', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('snapshots');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('snapshots', 'readwrite');
          tx.objectStore('snapshots').put(record, 'current');
          tx.oncomplete = () => { db.close(); resolve(); };
          tx.onerror = tx.onabort = () => { db.close(); reject(tx.error); };
        };
      });
      requestAnimationFrame(tick);
      await waitFrames(5);

      let started = performance.now();
      await plainWrite({ vexmoraStorageVersion: 1, savedAt: Date.now(), data: bridge.snapshotData() });
      const inPageMs = performance.now() - started;
      const inPageGap = longestGap(started, performance.now());
      await waitFrames(5);

      const tracks = bridge.state.tracks;
      tracks[(index * 97) % tracks.length].comments = 'Note ' + index;
      started = performance.now();
      const stored = await bridge.save();
      const saveMs = performance.now() - started;
      const saveGap = longestGap(started, performance.now());
      await waitFrames(5);

      const quietFrom = performance.now();
      await new Promise((resolve) => setTimeout(resolve, saveMs));
      const quietGap = longestGap(quietFrom, performance.now());
      running = false;
      return { stored, saveMs, saveGap, quietGap, inPageMs, inPageGap };
    }, round)));
  }
  if (rounds.some((r) => !r.stored)) throw new Error('a save failed');
  const worst = (key) => Math.max(...rounds.map((r) => r[key]));
  const mean = (key) => rounds.reduce((sum, r) => sum + r[key], 0) / rounds.length;
  const writeMs = mean('saveMs') - SAVE_DELAY_MS;
  console.log(`one note edited in a library of ${library.tracks} tracks ${where} (${ROUNDS} rounds)`);
  console.log(`  longest gap, no save                ${ms(worst('quietGap'))}   (baseline)`);
  console.log(`  longest gap until the save landed   ${ms(worst('saveGap'))}   +${(worst('saveGap') - worst('quietGap')).toFixed(0)} ms   (goal <= +50 ms)`);
  console.log(`  structured-clone write on the page  ${ms(mean('inPageMs'))}   (baseline, longest gap ${worst('inPageGap').toFixed(0)} ms)`);
  console.log(`  save written off the page's thread  ${ms(writeMs)}   ${(writeMs / mean('inPageMs')).toFixed(2)}x   (goal <= 1.50x; +${SAVE_DELAY_MS} ms coalescing delay)`);
} finally {
  await page.close();
}
