// Importing a generated 50,000-track collection into a library that already
// holds 50,000 tracks (half of them the same) through the real main page,
// beside the bare read of the same file by the library's reader in the same
// run. Prints the phases of the import, the merge+save time against the read
// time, the longest gap between two painted frames and the page's long tasks.
// It runs in Debian's chromium, or with BENCH_PROGRAM=1 in the built program
// (its own engine, the file chosen from disk).
import { benchPage, call, seedLibrary, where } from './bench-page.mjs';
import { generateCollection } from './gen-collection.mjs';
import { printTasks } from './task-profile.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const half = Math.floor(TRACKS / 2);
const ms = (v) => v.toFixed(0).padStart(7) + ' ms';
const importEnded = () => ['done', 'error'].some((name) => document.getElementById('activityOverlay').classList.contains(name));

const page = await benchPage();
try {
  const setup = await page.run(seedLibrary(TRACKS, { keep: half, extra: TRACKS - half }));
  if (!setup.stored) throw new Error('the starting library could not be stored');

  await page.run(call(() => {
    const marks = [];
    const frames = [];
    const tasks = [];
    window.__bench = { marks, frames, tasks, running: true };
    new PerformanceObserver((list) => { for (const e of list.getEntries()) tasks.push([e.startTime, e.duration]); }).observe({ entryTypes: ['longtask'] });
    const detail = document.getElementById('activityDetail');
    new MutationObserver(() => marks.push([detail.textContent, performance.now()])).observe(detail, { childList: true, characterData: true, subtree: true });
    const tick = (t) => { frames.push(t); if (window.__bench.running) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  }));
  // BENCH_PROFILE=1 also prints what ran in each task over 50 ms.
  const profile = process.env.BENCH_PROFILE ? await page.profile() : null;
  await page.chooseFile('#xmlInput', 'bench.xml', generateCollection(TRACKS, 7));
  await page.waitUntil(importEnded);
  const run = await page.run(call(() => {
    window.__bench.running = false;
    const { marks, frames, tasks } = window.__bench;
    const at = (prefix) => (marks.find(([text]) => text.startsWith(prefix)) || [null, NaN])[1];
    // Frames from the first overlay text on: before it, the test driver is
    // still handing the file to the page.
    const from = marks.length ? marks[0][1] : 0;
    const gapsAfter = (since) => {
      let gap = 0;
      for (let i = 1; i < frames.length; i++) if (frames[i] >= since) gap = Math.max(gap, frames[i] - Math.max(frames[i - 1], since));
      return gap;
    };
    const markBefore = (t) => (marks.filter(([, at]) => at <= t).at(-1) || [''])[0];
    const gaps = [];
    for (let i = 1; i < frames.length; i++) {
      const g = frames[i] - Math.max(frames[i - 1], from);
      if (g > 100 && frames[i] >= from) gaps.push([Math.round(g), markBefore(frames[i])]);
    }
    const gap = gapsAfter(from);
    const longTasks = tasks.filter(([start]) => start >= from).map(([start, duration]) => [Math.round(duration), markBefore(start)]);
    const mergeGap = gapsAfter(at('Création du point'));
    return {
      firstAt: from, checkpointAt: at('Création du point'), mergeAt: at('Fusion de'), finalAt: at('Finalisation'), endAt: frames.at(-1),
      gap, mergeGap, gaps, longTasks, frames: frames.length, tracks: VexMoraBridge.state.tracks.length,
      overlay: document.getElementById('activityDetail').textContent,
    };
  }));
  // The profile goes on a little past the end: listeners' timers run then.
  if (profile) await page.pause(3000);
  const tasks = profile ? await profile.stop(50) : [];
  const marks = profile ? await page.run('window.__bench.marks') : [];
  const readPhase = run.checkpointAt - run.firstAt;
  const checkpoint = run.mergeAt - run.checkpointAt;
  const mergeSave = run.finalAt - run.mergeAt;
  console.log(`import of ${TRACKS} tracks into a library of ${setup.tracks} (${half} the same), ${where}`);
  console.log(`  bare read by the library reader  ${ms(setup.readMs)}   (baseline)`);
  console.log(`  import: reading the file        ${ms(readPhase)}   ${(readPhase / setup.readMs).toFixed(2)}x`);
  console.log(`  import: recovery checkpoint     ${ms(checkpoint)}   ${(checkpoint / setup.readMs).toFixed(2)}x`);
  console.log(`  import: merge + save            ${ms(mergeSave)}   ${(mergeSave / setup.readMs).toFixed(2)}x   (goal <= 1.00x)`);
  console.log(`  longest gap between frames      ${ms(run.gap)}   (goal <= 250 ms, ${run.frames} frames)`);
  console.log(`    from the checkpoint on        ${ms(run.mergeGap)}`);
  // The five longest gaps over 100 ms, with the overlay text they followed.
  for (const [g, text] of run.gaps.sort((a, b) => b[0] - a[0]).slice(0, 5)) console.log(`    gap of ${ms(g)} after "${text}"`);
  console.log(`  page tasks over 50 ms              ${String(run.longTasks.length).padStart(4)}      (goal: none)`);
  for (const [d, text] of run.longTasks) console.log(`    task of ${ms(d)} after "${text}"`);
  printTasks(tasks, marks);
  console.log(`  library after: ${run.tracks} tracks · ${run.overlay}`);
} finally {
  await page.close();
}
