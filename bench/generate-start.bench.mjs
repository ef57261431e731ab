// Starting a generation (the generator's entry, as its button does) on a 50,000-track library in the real main page
// (in chromium, or with BENCH_PROGRAM=1 in the built program): the longest gap between painted frames from the press until the
// set is installed, when the activity overlay first paints, the longest task
// on the page's thread in that span, and the total time. Run it on two trees
// to compare builds; the frame gap is read against the 16 ms of a frame.
import { benchPage, call, seedLibrary, where } from './bench-page.mjs';
import { printTasks } from './task-profile.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = 3;
const ms = (v) => v.toFixed(0).padStart(7) + ' ms';

const page = await benchPage();
try {
  const library = await page.run(seedLibrary(TRACKS));
  if (!library.stored) throw new Error('the library could not be stored');
  await page.run("VexMoraBridge.navigate('generator')");

  // BENCH_PROFILE=1 also prints what ran in each task over 50 ms.
  const profile = process.env.BENCH_PROFILE ? await page.profile() : null;
  const marks = [];
  const rounds = [];
  for (let round = 0; round < ROUNDS; round++) {
    marks.push([`round ${round + 1} pressed`, await page.run('performance.now()')]);
    rounds.push(await page.run(call(async () => {
      const frames = [];
      const tasks = [];
      const longTasks = new PerformanceObserver((list) => { for (const e of list.getEntries()) tasks.push(e); });
      longTasks.observe({ entryTypes: ['longtask'] });
      let running = true;
      const tick = (t) => { frames.push(t); if (running) requestAnimationFrame(tick); };
      const overlay = document.getElementById('activityOverlay');
      let overlayAt = NaN;
      const watch = new MutationObserver(() => { if (Number.isNaN(overlayAt) && !overlay.hidden) overlayAt = performance.now(); });
      watch.observe(overlay, { attributes: true, childList: true, subtree: true, characterData: true });
      await new Promise((resolve) => requestAnimationFrame(resolve));
      requestAnimationFrame(tick);
      const before = VexMoraBridge.state.generated;
      const pressed = performance.now();
      await VexMoraBridge.generate(false, {});
      const installed = performance.now();
      await new Promise((resolve) => requestAnimationFrame(resolve));
      running = false;
      watch.disconnect();
      longTasks.disconnect();
      const during = tasks.filter((e) => e.startTime + e.duration > pressed && e.startTime < installed).map((e) => e.duration);
      const firstFrame = frames.find((t) => t > pressed);
      let gap = firstFrame - pressed;
      for (let i = 1; i < frames.length; i++) if (frames[i] > pressed) gap = Math.max(gap, frames[i] - Math.max(frames[i - 1], pressed));
      return {
        ok: VexMoraBridge.state.generated !== before, tracks: VexMoraBridge.state.generated.length,
        gap, totalMs: installed - pressed, firstFrameMs: firstFrame - pressed, overlayMs: overlayAt - pressed,
        longestTask: Math.max(0, ...during), longTasks: during.length,
      };
    })));
  }
  const tasks = profile ? await profile.stop(50) : [];
  if (rounds.some((r) => !r.ok)) throw new Error('a generation failed: ' + JSON.stringify(rounds));
  const worst = (key) => Math.max(...rounds.map((r) => r[key]));
  const mean = (key) => rounds.reduce((sum, r) => sum + r[key], 0) / rounds.length;
  console.log(`generation on a library of ${library.tracks} tracks (${ROUNDS} rounds, sets of ${rounds[0].tracks}), ${where}`);
  console.log(`  first frame after the press         ${ms(worst('firstFrameMs'))}   (overlay shown after ${worst('overlayMs').toFixed(0)} ms)`);
  console.log(`  longest gap between frames          ${ms(worst('gap'))}   (goal <= 100 ms)`);
  console.log(`  longest task                        ${ms(worst('longestTask'))}   (${rounds.map((r) => r.longTasks).join(' / ')} tasks over 50 ms by round; goal none)`);
  console.log(`  press to installed set              ${ms(mean('totalMs'))}   (${rounds.map((r) => r.totalMs.toFixed(0)).join(' / ')} ms by round)`);
  console.log(`  longest gap by round                ${rounds.map((r) => r.gap.toFixed(0)).join(' / ')} ms; longest task ${rounds.map((r) => r.longestTask.toFixed(0)).join(' / ')} ms`);
  printTasks(tasks, marks);
} finally {
  await page.close();
}
