// The main page a page benchmark drives: in Debian's chromium, or with
// BENCH_PROGRAM=1 in the built program (its own engine; build first). Both
// answer the same calls; expressions are sent as source text.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel } from '../tests/support/e2e.mjs';
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';
import { generateCollection } from './gen-collection.mjs';
import { startTaskProfile, startTaskProfileOver } from './task-profile.mjs';

const LONG = 600000;
export const inProgram = !!process.env.BENCH_PROGRAM;
export const where = inProgram ? 'in the program' : 'in chromium';
export const call = (fn, arg) => `(${fn})(${JSON.stringify(arg ?? null)})`;
const pause = (time) => new Promise((resolve) => setTimeout(resolve, time));

async function chromiumPage() {
  const site = await openSite();
  const tab = await site.page('index.html');
  await waitForCoreReady(tab);
  return {
    run: (expression) => tab.evaluate(expression),
    waitUntil: (fn) => tab.waitForFunction(fn, null, { timeout: LONG, polling: 200 }),
    chooseFile: (selector, name, text) => tab.setInputFiles(selector, [{ name, mimeType: 'text/xml', buffer: Buffer.from(text) }]),
    profile: () => startTaskProfile(tab),
    pause,
    close: () => site.close(),
  };
}

async function programPage() {
  const app = await launchQuarnel();
  const main = await app.page({ label: 'main' });
  await main.waitFor('document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 60000 });
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-bench-'));
  return {
    run: (expression) => main.evaluate(expression, { timeout: LONG }),
    waitUntil: (fn) => main.waitFor(call(fn), { timeout: LONG, interval: 200 }),
    // The file is chosen from disk, as the DJ's own.
    async chooseFile(selector, name, text) {
      const file = path.join(folder, name);
      fs.writeFileSync(file, text);
      const { DOM } = main.client;
      const { root } = await DOM.getDocument({ depth: 0 });
      const { nodeId } = await DOM.querySelector({ nodeId: root.nodeId, selector });
      await DOM.setFileInputFiles({ nodeId, files: [file] });
    },
    // The page's own session stays open: the profile only stops its sampling.
    profile: () => startTaskProfileOver({ send: (method, params) => main.client.send(method, params), detach: () => {} },
      (expression) => main.evaluate(expression)),
    pause,
    async close() {
      await app.close();
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

export const benchPage = () => (inProgram ? programPage() : chromiumPage());

// A stored library of `count` generated tracks (seed 7), the first `keep` of
// them beside `extra` more of another seed; generated in the page by the
// collection's own source. Answers the bare read's time of the first list.
export const seedLibrary = (count, { keep = count, extra = 0 } = {}) => `(async () => {
  const generate = ${generateCollection.toString()};
  const tools = VexMoraBridge.libraryTools;
  const text = generate(${count}, 7);
  const started = performance.now();
  const read = await tools.parseXML(text, 'bench.xml');
  const readMs = performance.now() - started;
  const others = ${extra} ? await tools.parseXML(generate(${extra}, 11), 'older.xml') : [];
  VexMoraBridge.state.tracks = [...read.slice(0, ${keep}), ...others];
  const stored = await VexMoraBridge.save();
  return { readMs, tracks: VexMoraBridge.state.tracks.length, stored };
})()`;
