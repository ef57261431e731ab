// Reading the remembered rekordbox XML file (about 40 MB) again through
// native_read_current_rekordbox_xml, from the page's call to the text in the page,
// beside a plain read of the file and a JSON.parse in the page of a JSON string of
// the same size, in the same run. Prints the host's peak memory against the file size.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../tests/support/e2e.mjs';
import { generateCollection } from './gen-collection.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = 5;
const ms = (v) => `${v.toFixed(0).padStart(7)} ms`;
const mib = (bytes) => `${(bytes / 1048576).toFixed(1).padStart(7)} MiB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const peakResident = (pid) => {
  const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmHWM:'));
  return Number(line.split(/\s+/)[1]) * 1024;
};

const home = makeHome();
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-xml-bench-'));
const file = path.join(folder, 'collection.xml');
fs.writeFileSync(file, generateCollection(TRACKS, 7));
const size = fs.statSync(file).size;
const app = await launchQuarnel({ home, dialogAnswers: [file] });
try {
  const main = await app.page({ label: 'main' });
  const before = peakResident(app.pid);
  const chosen = await main.evaluate(`__QUARNEL__.core.invoke('native_choose_rekordbox_xml', {})
    .then((s) => __QUARNEL__.core.invoke('native_commit_rekordbox_xml', { token: s.token }).then(() => s.text.length))`,
  { timeout: 120000 });
  const reads = [];
  const plain = [];
  const parses = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    reads.push(await main.evaluate(`(async () => {
      const started = performance.now();
      const selection = await __QUARNEL__.core.invoke('native_read_current_rekordbox_xml');
      if (selection.text.length !== ${chosen}) throw new Error('text differs');
      return performance.now() - started;
    })()`, { timeout: 120000 }));
    const started = process.hrtime.bigint();
    if (fs.readFileSync(file).length !== size) throw new Error('short read');
    plain.push(Number(process.hrtime.bigint() - started) / 1e6);
    parses.push(await main.evaluate(`(() => {
      window.__json = window.__json || JSON.stringify({ text: 'x'.repeat(${size} - 11) });
      const started = performance.now();
      if (JSON.parse(window.__json).text.length !== ${size} - 11) throw new Error('parse differs');
      return performance.now() - started;
    })()`, { timeout: 120000 }));
  }
  // What the page alone spends on this very answer: its UTF-8 bytes made text, then parsed.
  const floor = await main.evaluate(`(async () => {
    const selection = await __QUARNEL__.core.invoke('native_read_current_rekordbox_xml');
    const bytes = new TextEncoder().encode(JSON.stringify(selection));
    const times = [];
    for (let round = 0; round < ${ROUNDS}; round += 1) {
      const started = performance.now();
      if (JSON.parse(new TextDecoder().decode(bytes)).text.length !== ${chosen}) throw new Error('text differs');
      times.push(performance.now() - started);
    }
    return times.sort((a, b) => a - b)[${ROUNDS} >> 1];
  })()`, { timeout: 120000 });
  const read = median(reads);
  const baseline = median(plain) + median(parses);
  console.log(`remembered XML file: ${TRACKS} tracks, ${mib(size)}; median of ${ROUNDS} alternating rounds`);
  console.log(`  native_read_current_rekordbox_xml, call to text : ${ms(read)}`);
  console.log(`  plain read of the file                          : ${ms(median(plain))}`);
  console.log(`  JSON.parse in the page of a string that size    : ${ms(median(parses))}`);
  console.log(`  decode + JSON.parse of this answer in the page : ${ms(floor)}  (its escapes and non-ASCII text)`);
  console.log(`  ratio read / (plain read + parse)               : ${(read / baseline).toFixed(2).padStart(7)}x  (goal <= 2x)`);
  console.log(`  host peak resident before the first read       : ${mib(before)}`);
  console.log(`  host peak resident                              : ${mib(peakResident(app.pid))}`);
  console.log(`  peak above the start, in file sizes             : ${((peakResident(app.pid) - before) / size).toFixed(2).padStart(7)}`);
} finally {
  await app.close();
  fs.rmSync(home, { recursive: true, force: true });
  fs.rmSync(folder, { recursive: true, force: true });
}
