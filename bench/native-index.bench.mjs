// The host's music index in chromium: `connect` of a generated 70,000-entry scan
// report beside a bare loop that builds the same suffix and name maps from the
// same paths, and `verifyFiles` over a generated 50,000-track library (half of it
// on another drive) beside 12 bare Map lookups per track against those maps; the
// longest task of each. Goal: each within 2x its baseline, no task over 50 ms.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumPath, launchArgs } from '../tests/support/pages.mjs';
import { WEB, servedSource } from '../tests/support/web-vm.mjs';
import { coreSourceFiles } from '../tools/web/core.mjs';

const ENTRIES = Number(process.env.BENCH_ENTRIES) || 70000;
const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = 5;

const core = coreSourceFiles(path.join(WEB, 'core'))
  .filter((file) => /^(10|11|17|18|2\d|7[5-7])-/.test(path.basename(file)))
  .map((file) => fs.readFileSync(file, 'utf8')).join('\n');
// The page around the index is not measured: its repaint and activity are stand-ins.
const exposed = `(function () {
'use strict';
function renderLibrary() { return true; }
function showActivity() {}
function setActivity() {}
function finishActivity() {}
${core}
window.__native = { S, P, trackSource };
})();`;

const ms = (value) => value.toFixed(1).padStart(8) + ' ms';

const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: launchArgs() });
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html lang="fr"><body></body></html>');
  // Tasks over 50 ms, as the page's long-task observer reports them.
  await page.addScriptTag({ content: `
    window.__stretch = { longest: 0, on: false };
    new PerformanceObserver((list) => {
      for (const task of list.getEntries()) if (window.__stretch.on) window.__stretch.longest = Math.max(window.__stretch.longest, task.duration);
    }).observe({ entryTypes: ['longtask'] });` });
  await page.addScriptTag({ content: fs.readFileSync(servedSource('vm-camelot.js'), 'utf8') });
  await page.addScriptTag({ content: fs.readFileSync(servedSource('vm-library.js'), 'utf8') });
  await page.addScriptTag({ content: exposed });

  const results = await page.evaluate(async ({ entries, tracks, rounds }) => {
    const { S, trackSource } = window.__native;
    const hooks = window.VexMoraNativeHooks;
    const files = [];
    for (let i = 0; i < entries; i += 1) {
      const relative = `Genre ${i % 40}\\Artist ${i % 997}\\Track ${i}.mp3`;
      files.push({ absolutePath: `E:\\Music\\${relative}`, relativePath: relative, bytes: 1000 + i, modifiedMs: 1 });
    }
    const report = { root: 'E:\\Music', files, rootReadable: true, truncated: false, unreadable: 0, pendingChecks: 0, restored: false };
    const stretch = window.__stretch;
    const measure = async (fn) => {
      stretch.on = true;
      const started = performance.now();
      const value = await fn();
      const elapsed = performance.now() - started;
      // The observer reports a task once it has ended.
      await new Promise((resolve) => setTimeout(resolve, 20));
      stretch.on = false;
      return { elapsed, value };
    };

    // The same maps as the index, built by the plainest loop.
    function bareMaps() {
      const byAbsolute = new Map();
      const byRelative = new Map();
      const suffix = new Map();
      const names = new Map();
      for (const entry of files) {
        const absolute = entry.absolutePath.replace(/\\/g, '/').toLowerCase();
        const relative = entry.relativePath.replace(/\\/g, '/').toLowerCase();
        byAbsolute.set(absolute, entry);
        byRelative.set(relative, entry);
        const parts = relative.split('/');
        let key = '';
        for (let k = 1; k <= Math.min(12, parts.length); k += 1) {
          key = k === 1 ? parts[parts.length - 1] : parts[parts.length - k] + '/' + key;
          const hit = suffix.get(key);
          if (hit) hit.count += 1; else suffix.set(key, { count: 1, path: relative });
        }
        const name = parts[parts.length - 1];
        const hit = names.get(name);
        if (hit) hit.count += 1; else names.set(name, { count: 1, path: relative });
      }
      return { byAbsolute, suffix, names };
    }

    const connectTimes = [];
    const bareTimes = [];
    let connectStretch = 0;
    let maps;
    S.tracks = [];
    for (let round = 0; round < rounds; round += 1) {
      let started = performance.now();
      maps = bareMaps();
      bareTimes.push(performance.now() - started);
      await new Promise((resolve) => setTimeout(resolve, 30));
      stretch.longest = 0;
      const { elapsed } = await measure(() => hooks.connect(report, { background: true }));
      connectTimes.push(elapsed);
      connectStretch = Math.max(connectStretch, stretch.longest);
      await new Promise((resolve) => setTimeout(resolve, 30));
    }

    // Half the library sits on another drive under the same sub-folders.
    const library = [];
    for (let i = 0; i < tracks; i += 1) {
      const drive = i % 2 ? 'D:/Old Disk' : 'E:/Music';
      library.push({ id: `t${i}`, artist: `Artist ${i % 997}`, name: `Track ${i}`, location: `file://localhost/${drive}/Genre ${i % 40}/Artist ${i % 997}/Track ${i}.mp3` });
    }
    S.tracks = library;
    for (const track of library) trackSource(track);
    const locations = library.map((t) => decodeURIComponent(t.location.slice('file://localhost/'.length)).toLowerCase());
    const verifyTimes = [];
    const lookupTimes = [];
    let verifyStretch = 0;
    let counts = null;
    let sink = 0;
    for (let round = 0; round < rounds; round += 1) {
      let started = performance.now();
      for (const location of locations) {
        if (maps.byAbsolute.get(location)) sink += 1;
        const parts = location.split('/');
        for (let k = 2; k <= 12; k += 1) if (maps.suffix.get(parts.slice(-k).join('/'))) sink += 1;
      }
      lookupTimes.push(performance.now() - started);
      await new Promise((resolve) => setTimeout(resolve, 30));
      stretch.longest = 0;
      const { elapsed, value } = await measure(() => hooks.verifyFiles());
      verifyTimes.push(elapsed);
      verifyStretch = Math.max(verifyStretch, stretch.longest);
      counts = value;
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
    return {
      connect: median(connectTimes), bare: median(bareTimes), connectStretch,
      verify: median(verifyTimes), lookups: median(lookupTimes), verifyStretch,
      counts: { path: counts.path, files: counts.files }, sink,
    };

    function median(values) { return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]; }
  }, { entries: ENTRIES, tracks: TRACKS, rounds: ROUNDS });

  const ratio = (a, b) => (a / b).toFixed(2) + 'x';
  console.log(`connect of ${ENTRIES} entries   ${ms(results.connect)}   bare suffix and name maps ${ms(results.bare)}   ratio ${ratio(results.connect, results.bare)} (goal <= 2x)`);
  console.log(`  longest task over 50 ms ${results.connectStretch ? ms(results.connectStretch) : 'none'} (goal: none)`);
  console.log(`verifyFiles of ${TRACKS} tracks   ${ms(results.verify)}   12 bare Map lookups per track ${ms(results.lookups)}   ratio ${ratio(results.verify, results.lookups)} (goal <= 2x)`);
  console.log(`  longest task over 50 ms ${results.verifyStretch ? ms(results.verifyStretch) : 'none'} (goal: none); ${results.counts.path} tracks found among ${results.counts.files} files`);
} finally {
  await browser.close();
}
