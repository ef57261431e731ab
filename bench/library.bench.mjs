// Reading a generated 50,000-track collection in chromium: the batched reader
// plus the library model, beside a bare DOMParser parse of the same text in
// the same run; the longest task between yields; filtering by genre family and
// tempo band beside a plain loop over the same tracks.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumPath, launchArgs } from '../tests/support/pages.mjs';
import { ROOT, WEB, servedSource } from '../tests/support/web-vm.mjs';
import { coreSourceFiles } from '../tools/web/core.mjs';
import { generateCollection } from './gen-collection.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = 3;

const core = coreSourceFiles(path.join(WEB, 'core'))
  .filter((file) => /^(10|11|2\d)-/.test(path.basename(file)))
  .map((file) => fs.readFileSync(file, 'utf8')).join('\n');
const exposed = `(function () {\n'use strict';\n${core}\nwindow.__library = { vmParseXMLAsyncV32, trackSource };\n})();`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => value.toFixed(1).padStart(8) + ' ms';

const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: launchArgs() });
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html lang="fr"><body></body></html>');
  await page.addScriptTag({ content: fs.readFileSync(servedSource('vm-camelot.js'), 'utf8') });
  await page.addScriptTag({ content: fs.readFileSync(servedSource('vm-library.js'), 'utf8') });
  await page.addScriptTag({ content: exposed });
  await page.addScriptTag({ content: `window.__text = (${generateCollection.toString()})(${TRACKS});` });

  const results = await page.evaluate(async (rounds) => {
    const text = window.__text;
    const L = window.VexMoraLibrary;
    const bare = [];
    const whole = [];
    let longest = 0;
    let parseTask = 0;
    let frameGap = 0;
    let framesSeen = 0;
    let tracks = [];
    const tasks = [];
    new PerformanceObserver((list) => { for (const entry of list.getEntries()) tasks.push(entry); }).observe({ entryTypes: ['longtask'] });
    const settle = () => new Promise((resolve) => setTimeout(resolve, 50));
    for (let round = 0; round < rounds; round += 1) {
      let started = performance.now();
      const doc = new DOMParser().parseFromString(text, 'application/xml');
      bare.push(performance.now() - started);
      if (!doc.documentElement) throw new Error('no document');
      await settle();

      tasks.length = 0;
      let firstBatchAt = 0;
      const frameTimes = [];
      let reading = true;
      const frame = () => { frameTimes.push(performance.now()); if (reading) requestAnimationFrame(frame); };
      requestAnimationFrame(frame);
      started = performance.now();
      tracks = await window.__library.vmParseXMLAsyncV32(text, 'bench.xml', () => { firstBatchAt ||= performance.now(); });
      L.genreTree(tracks);
      L.genreOptions(tracks);
      whole.push(performance.now() - started);
      reading = false;
      // Frames painted while the batches ran, and the longest wait for one.
      const batchFrames = frameTimes.filter((time) => time >= firstBatchAt);
      framesSeen = Math.max(framesSeen, batchFrames.length);
      [firstBatchAt, ...batchFrames, started + whole.at(-1)].reduce((previous, time) => {
        frameGap = Math.max(frameGap, time - previous);
        return time;
      });
      await settle();
      // The first task holds the one platform parse; the reader's batches follow it.
      for (const task of tasks) {
        if (task.startTime < firstBatchAt && task.startTime + task.duration >= firstBatchAt - 1) parseTask = Math.max(parseTask, task.duration);
        else if (task.startTime >= firstBatchAt) longest = Math.max(longest, task.duration);
      }
    }

    const filters = { genreFilter: 'family:House', bpmFilter: '122-126' };
    const filterTimes = [];
    const loopTimes = [];
    let kept = 0;
    for (let i = 0; i < 15; i += 1) {
      let started = performance.now();
      kept = L.filterTracks(tracks, filters).length;
      filterTimes.push(performance.now() - started);
      started = performance.now();
      tracks.filter((t) => t.bpm >= 122 && t.bpm < 126 && t.genre.length > 0);
      loopTimes.push(performance.now() - started);
    }
    let started = performance.now();
    for (const track of tracks) window.__library.trackSource(track);
    const sources = performance.now() - started;
    return { count: tracks.length, bare, whole, longest, parseTask, filterTimes, loopTimes, kept, sources, bytes: text.length, frameGap, framesSeen };
  }, ROUNDS);

  const bare = median(results.bare);
  const whole = median(results.whole);
  const filter = median(results.filterTimes);
  const loop = median(results.loopTimes);
  console.log(`collection: ${results.count} tracks, ${(results.bytes / 1048576).toFixed(1)} MB of text (${ROUNDS} rounds, medians)`);
  console.log(`bare DOMParser parse          ${ms(bare)}`);
  console.log(`batched read + library model  ${ms(whole)}   ratio ${(whole / bare).toFixed(2)}x (goal <= 1.5x)`);
  console.log(`longest task between yields   ${ms(results.longest)}   (goal <= 100 ms; under 50 ms is not reported by the observer)`);
  console.log(`longest gap between frames     ${ms(results.frameGap)}   (${results.framesSeen} frames painted while the batches ran)`);
  console.log(`the platform parse task       ${ms(results.parseTask)}   (one task, as long as the bare parse)`);
  console.log(`filter family House + 122-126 ${ms(filter)}   ${results.kept} kept; plain loop ${ms(loop)}, ratio ${(filter / loop).toFixed(1)}x (goal < 50 ms)`);
  console.log(`source detection, all tracks  ${ms(results.sources)}`);
} finally {
  await browser.close();
}
