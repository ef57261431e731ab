// Duplicate scan and content audit over a generated 50,000-track library with
// 5% duplicates. In node: scanDuplicates beside a bare loop building the same
// three keyed maps with the same folding, and the audit's first pass beside its
// cached pass. In chromium: the progressive scan beside the synchronous one,
// with the longest task the page saw while it ran.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumPath, launchArgs } from '../tests/support/pages.mjs';
import { WEB, servedSource, createContext, loadServed, loadCore, evaluate } from '../tests/support/web-vm.mjs';
import { coreSourceFiles } from '../tools/web/core.mjs';
import { DOMParser } from '../tests/support/xml-dom.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = 5;
const CORE = /^(?:(?:10|11|17|2\d|37)-|36-duplicates)/;

function library(n) {
  const tracks = [];
  for (let i = 0; i < n; i += 1) {
    const copy = i % 20 === 19;
    const at = copy ? i - 7 : i;
    tracks.push({
      id: `bench.xml::${i + 1}`, name: `Track ${at} (${at % 3 ? 'Original Mix' : 'Extended Mix'})`, artist: `Artist ${at % 997}`,
      genre: ['Techno', 'House', 'Tech House'][at % 3], bpm: 118 + (at % 14), key: `${(at % 12) + 1}A`, duration: 240 + (at % 300),
      location: `file://localhost/Music/${copy && i % 40 === 39 ? at : i}.mp3`,
    });
  }
  return tracks;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => value.toFixed(1).padStart(8) + ' ms';

function nodePart() {
  const ctx = loadServed(createContext({ DOMParser }), 'vm-library.js');
  loadCore(ctx, (name) => CORE.test(name));
  const get = (name) => evaluate(ctx, name);
  const S = get('S');
  const normText = get('normText');
  const looseTitle = get('looseTitle');
  S.tracks = library(TRACKS);
  const bareLoop = (tracks) => {
    const maps = [new Map(), new Map(), new Map()];
    const add = (map, key, t) => { const list = map.get(key); if (list) list.push(t); else map.set(key, [t]); };
    for (const t of tracks) {
      const artist = normText(t.artist);
      add(maps[0], artist + '|' + normText(t.name), t);
      add(maps[1], artist + '|' + looseTitle(t.name), t);
      const location = String(t.location ?? '').trim();
      if (location) add(maps[2], location, t);
    }
    return maps;
  };
  const bare = [];
  const scan = [];
  let groups = 0;
  for (let round = 0; round < ROUNDS; round += 1) {
    let started = performance.now();
    bareLoop(S.tracks);
    bare.push(performance.now() - started);
    started = performance.now();
    groups = get('scanDuplicates')().length;
    scan.push(performance.now() - started);
  }
  const inspect = get('inspectTrackContent');
  const first = [];
  const cached = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    get('VEXMORA_V32').contentCache = new WeakMap();
    let started = performance.now();
    for (const t of S.tracks) inspect(t);
    first.push(performance.now() - started);
    started = performance.now();
    for (const t of S.tracks) inspect(t);
    cached.push(performance.now() - started);
  }
  console.log(`node, ${TRACKS} tracks, ${groups} groups, median of ${ROUNDS}`);
  console.log(`  bare loop (three maps, same folding) ${ms(median(bare))}`);
  console.log(`  scanDuplicates                       ${ms(median(scan))}   ratio ${(median(scan) / median(bare)).toFixed(2)} (goal <= 2)`);
  console.log(`  audit, first pass                    ${ms(median(first))}`);
  console.log(`  audit, cached pass                   ${ms(median(cached))}   ratio ${(median(cached) / median(first)).toFixed(3)} (goal <= 0.2)`);
}

async function browserPart() {
  const core = coreSourceFiles(path.join(WEB, 'core')).filter((file) => CORE.test(path.basename(file)))
    .map((file) => fs.readFileSync(file, 'utf8')).join('\n');
  const exposed = `(function () {\n'use strict';\n${core}\nwindow.__dupes = { S, scanDuplicates, scanDuplicatesProgressive };\n})();`;
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: launchArgs() });
  try {
    const page = await browser.newPage();
    await page.setContent('<!doctype html><html lang="fr"><body></body></html>');
    await page.addScriptTag({ content: fs.readFileSync(servedSource('vm-camelot.js'), 'utf8') });
    await page.addScriptTag({ content: fs.readFileSync(servedSource('vm-library.js'), 'utf8') });
    await page.addScriptTag({ content: exposed });
    await page.addScriptTag({ content: `window.__dupes.S.tracks = (${library.toString()})(${TRACKS});` });
    const result = await page.evaluate(async (rounds) => {
      const { scanDuplicates, scanDuplicatesProgressive } = window.__dupes;
      const tasks = [];
      new PerformanceObserver((list) => { for (const entry of list.getEntries()) tasks.push(entry.duration); }).observe({ entryTypes: ['longtask'] });
      const settle = () => new Promise((resolve) => setTimeout(resolve, 50));
      const sync = [];
      const progressive = [];
      let longest = 0;
      for (let round = 0; round < rounds; round += 1) {
        let started = performance.now();
        scanDuplicates();
        sync.push(performance.now() - started);
        await settle();
        tasks.length = 0;
        started = performance.now();
        await scanDuplicatesProgressive(() => {});
        progressive.push(performance.now() - started);
        await settle();
        longest = Math.max(longest, ...tasks, 0);
      }
      return { sync, progressive, longest };
    }, ROUNDS);
    console.log(`chromium, ${TRACKS} tracks, median of ${ROUNDS}`);
    console.log(`  synchronous scan                     ${ms(median(result.sync))}`);
    console.log(`  progressive scan                     ${ms(median(result.progressive))}   ratio ${(median(result.progressive) / median(result.sync)).toFixed(2)} (goal <= 1.5)`);
    console.log(`  longest task during progressive scan ${ms(result.longest)}   (0 = none above 50 ms; goal: none above 50 ms)`);
  } finally {
    await browser.close();
  }
}

nodePart();
await browserPart();
