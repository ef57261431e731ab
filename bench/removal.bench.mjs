// A bulk delete of 5,000 selected tracks and its undo in a 50,000-track
// library through the real main page in chromium, beside the recovery
// checkpoint and the save they include, measured alone in the same run.
import { openSite } from '../tests/support/pages.mjs';
import { storedLibraryPage } from './stored-library.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const SELECTED = 5000;
const ROUNDS = 3;
const ms = (v) => v.toFixed(0).padStart(7) + ' ms';

const site = await openSite();
try {
  const { tab, library } = await storedLibraryPage(site, 'core-unwrapped.html', TRACKS);
  await tab.evaluate(() => go('library'));

  const rounds = [];
  for (let round = 0; round < ROUNDS; round++) {
    rounds.push(await tab.evaluate(async ({ selected, offset }) => {
      // Each step is timed until the page is idle again, so work it leaves behind is counted with it.
      const idle = () => new Promise((resolve) => requestIdleCallback(resolve, { timeout: 5000 }));
      await idle();
      let started = performance.now();
      const checkpointed = await vmCreateCheckpointV3('bench');
      await idle();
      const checkpointMs = performance.now() - started;
      started = performance.now();
      const saved = await save();
      await idle();
      const saveMs = performance.now() - started;

      const before = S.tracks.map((t) => t.id).join('|');
      // Every tenth track from an offset: removals spread over the whole library.
      for (let i = 0; i < selected; i += 1) S.librarySelection.add(S.tracks[(offset + i * 10) % S.tracks.length].id);
      deleteLibrarySelection();
      started = performance.now();
      await confirmLibraryDeletion();
      await idle();
      const deleteMs = performance.now() - started;
      const removed = before.split('|').length - S.tracks.length;
      started = performance.now();
      await undoLibraryDeletion();
      await idle();
      const undoMs = performance.now() - started;
      const same = S.tracks.map((t) => t.id).join('|') === before;
      return { checkpointed, saved, checkpointMs, saveMs, deleteMs, undoMs, removed, same };
    }, { selected: SELECTED, offset: round }));
  }
  for (const r of rounds) {
    if (!r.checkpointed || !r.saved) throw new Error('a checkpoint or a save failed');
    if (r.removed !== SELECTED || !r.same) throw new Error(`the delete removed ${r.removed} tracks; undo restored the order: ${r.same}`);
  }
  const mean = (key) => rounds.reduce((sum, r) => sum + r[key], 0) / rounds.length;
  const base = mean('checkpointMs') + mean('saveMs');
  const deleteExtra = mean('deleteMs') - base;
  const undoExtra = mean('undoMs') - mean('saveMs');
  console.log(`bulk delete of ${SELECTED} selected tracks in a library of ${library.tracks} (${ROUNDS} rounds)`);
  console.log(`  checkpoint alone                    ${ms(mean('checkpointMs'))}`);
  console.log(`  save alone                          ${ms(mean('saveMs'))}`);
  console.log(`  checkpoint + save                   ${ms(base)}   (baseline)`);
  console.log(`  bulk delete (checkpoint, removal, save, duplicate scan, repaint) ${ms(mean('deleteMs'))}`);
  console.log(`    added by the removal              ${ms(deleteExtra)}   ${(deleteExtra / base).toFixed(2)}x   (goal <= 0.50x)`);
  console.log(`  undo (restore, save, duplicate scan, repaint) ${ms(mean('undoMs'))}`);
  console.log(`    added by the undo                 ${ms(undoExtra)}   ${(undoExtra / base).toFixed(2)}x   (goal <= 0.50x)`);
} finally {
  await site.close();
}
