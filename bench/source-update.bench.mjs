// Updating the library from its rekordbox XML source in the real program: a
// 50,000-track collection whose next version drops 1,000 tracks, adds 1,000 and
// changes every other one, read again from the remembered file, previewed,
// confirmed, checkpointed, saved and committed. Beside it, in the same rounds,
// the bare read of the same text by the library model. The two versions take
// turns, so every round has the same removals, additions and changes.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../tests/support/e2e.mjs';
import { generateCollection } from './gen-collection.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const MOVED = Math.round(TRACKS / 50);
const ROUNDS = 4;
const ms = (v) => `${v.toFixed(0).padStart(7)} ms`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Version one: tracks 1..N. Version two: tracks MOVED+1..N+MOVED, each with one more play.
function versions() {
  const lines = generateCollection(TRACKS + MOVED, 7).split('\n');
  const number = (line) => Number((/^<TRACK TrackID="(\d+)"/.exec(line) || [])[1] || 0);
  const head = lines.slice(0, lines.findIndex((l) => number(l) > 0));
  const tail = lines.slice(lines.findIndex((l, i) => i > head.length && !number(l)));
  const tracks = lines.filter((l) => number(l) > 0);
  const one = tracks.filter((l) => number(l) <= TRACKS);
  const two = tracks.filter((l) => number(l) > MOVED).map((l) => l.replace(/PlayCount="(\d+)"/, (_, n) => `PlayCount="${Number(n) + 1}"`));
  return [one, two].map((list) => [...head, ...list, ...tail].join('\n'));
}

const home = makeHome();
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-source-bench-'));
const file = path.join(folder, 'collection.xml');
const [one, two] = versions();
fs.writeFileSync(file, one);
const app = await launchQuarnel({ home, dialogAnswers: [file] });
try {
  const main = await app.page({ label: 'main' });
  await main.waitFor('!!window.VexMoraLifecycle && VexMoraBridge.libraryTools.ready()', { timeout: 60000 });
  // Every confirmation answered and every summary closed as soon as it opens.
  await main.evaluate(`(() => {
    new MutationObserver(() => {
      const ask = document.getElementById('vm14616Confirm');
      if (ask && !ask.dataset.benchAnswered) {
        ask.dataset.benchAnswered = '1';
        document.getElementById('vm14616ConfirmStrong')?.click();
        document.getElementById('vm14616ConfirmExecute').click();
      }
      document.querySelector('#vm14616ImportSummary button')?.click();
    }).observe(document.body, { childList: true });
    VexMoraBridge.state.tracks = [{ id: 'hand-1', name: 'Hand made', artist: 'Me' }];
    return true;
  })()`);
  if (!(await main.evaluate('VexMoraLifecycle.importSource(false)', { timeout: 300000 }))) throw new Error('first import failed');
  const updates = [];
  const reads = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const text = round % 2 ? one : two;
    fs.writeFileSync(file, text);
    updates.push(await main.evaluate(`(async () => {
      const started = performance.now();
      if (!(await VexMoraLifecycle.importSource(true))) throw new Error('update failed: ' + document.getElementById('toast').textContent);
      const took = performance.now() - started;
      const count = VexMoraBridge.state.tracks.length;
      if (count !== ${TRACKS} + 1) throw new Error('library holds ' + count);
      return took;
    })()`, { timeout: 300000 }));
    reads.push(await main.evaluate(`(async () => {
      const { text } = await __QUARNEL__.core.invoke('native_read_current_rekordbox_xml');
      const started = performance.now();
      const tracks = await VexMoraBridge.libraryTools.parseXML(text, 'collection.xml');
      if (tracks.length !== ${TRACKS}) throw new Error('read ' + tracks.length);
      return performance.now() - started;
    })()`, { timeout: 300000 }));
  }
  const update = median(updates);
  const read = median(reads);
  console.log(`source update: ${TRACKS} tracks, ${MOVED} removed, ${MOVED} added, the rest changed; median of ${ROUNDS} alternating rounds`);
  console.log(`  update from the remembered file (read, preview, checkpoint, save, commit): ${ms(update)}`);
  console.log(`  bare read of the same text by the library model                          : ${ms(read)}`);
  console.log(`  ratio update / bare read                                                 : ${(update / read).toFixed(2).padStart(7)}x  (goal <= 2x)`);
} finally {
  await app.close();
  fs.rmSync(home, { recursive: true, force: true });
  fs.rmSync(folder, { recursive: true, force: true });
}
