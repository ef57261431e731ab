// Taking a 50,000-track library out of the real program, with the Save-As
// stand-in answering every dialog.
//   (1) the library as rekordbox XML (writer, export client, page bridge, host
//       write with flush) beside the writer alone in the page plus a plain
//       write-and-fsync of the same bytes; the bridge crossing alone is printed.
//   (2) the backup beside JSON.stringify of the same snapshot plus its Web Crypto
//       digest, plus the same plain write.
// Goal for both: at most 1.5x the sum of their parts. Runs alternate the cases.
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../tests/support/e2e.mjs';
import { generateCollection } from './gen-collection.mjs';

const TRACKS = 50000;
const RUNS = 5;
const GOAL = 1.5;

// The generated collection read into track records in the page.
const loadLibrary = `(() => {
  const xml = (${generateCollection.toString()})(${TRACKS});
  const doc = new DOMParser().parseFromString(xml, 'application/xml');
  const number = (el, name) => Number(el.getAttribute(name)) || 0;
  const tracks = [...doc.querySelectorAll('COLLECTION > TRACK')].map((el, i) => ({
    id: 'bench::' + (i + 1), rekordboxId: String(i + 1), name: el.getAttribute('Name'), artist: el.getAttribute('Artist'),
    album: el.getAttribute('Album'), genre: el.getAttribute('Genre'), bpm: number(el, 'AverageBpm'), key: el.getAttribute('Tonality'),
    duration: number(el, 'TotalTime'), year: number(el, 'Year'), location: el.getAttribute('Location'), comments: el.getAttribute('Comments'),
    playCount: number(el, 'PlayCount'), xmlSourceFields: { Kind: el.getAttribute('Kind') }, sourceHint: '',
    cuePoints: [...el.getElementsByTagName('POSITION_MARK')].map((m) => ({ start: number(m, 'Start'), name: m.getAttribute('Name'), type: 0, num: number(m, 'Num') })),
    beatGrid: [...el.getElementsByTagName('TEMPO')].map((t) => ({ start: number(t, 'Inizio'), bpm: number(t, 'Bpm'), meter: '4/4', beat: 1 })),
  }));
  VexMoraBridge.libraryTools.applySnapshot({ tracks, saved: [] });
  return VexMoraBridge.state.tracks.length;
})()`;

// Times from the click until the export client's promise settles; `alone` answers
// at once instead of calling the real client, which times the writer by itself.
const timedClick = (id, alone) => `(async () => {
  const real = window.__realSave || (window.__realSave = VexMoraExports.save);
  let settled = null;
  let sent = '';
  VexMoraExports.save = (name, text, type) => {
    sent = text;
    settled = ${alone} ? Promise.resolve({ saved: false, cancelled: true }) : real(name, text, type);
    return settled;
  };
  const start = performance.now();
  document.getElementById(${JSON.stringify(id)}).click();
  while (!settled) await new Promise((resolve) => setTimeout(resolve, 0));
  const result = await settled;
  const ms = performance.now() - start;
  VexMoraExports.save = real;
  window.__sent = sent;
  return { ms, saved: !!result.saved, bytes: new TextEncoder().encode(sent).length };
})()`;

const crossing = `(async () => {
  const start = performance.now();
  // A name the host refuses before any dialog: the text crosses the bridge and back, nothing is written.
  await __QUARNEL__.core.invoke('native_export_text', { suggestedName: 'bench:refused.xml', content: window.__sent }).catch(() => null);
  return performance.now() - start;
})()`;

const backupParts = `(async () => {
  const start = performance.now();
  const text = JSON.stringify(VexMoraBridge.snapshotData());
  await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return performance.now() - start;
})()`;

function plainWrite(file, bytes) {
  const start = performance.now();
  const fd = fs.openSync(file, 'w');
  fs.writeSync(fd, bytes);
  fs.fsyncSync(fd);
  fs.closeSync(fd);
  const ms = performance.now() - start;
  fs.rmSync(file);
  return ms;
}

const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
const ms = (value) => `${value.toFixed(1).padStart(8)} ms`;

const home = makeHome();
const out = path.join(home, 'Bench');
fs.mkdirSync(out);
const answers = Array.from({ length: RUNS }, (_, r) => [path.join(out, `library-${r}.xml`), path.join(out, `backup-${r}.json`)]).flat();
const app = await launchQuarnel({ home, dialogAnswers: answers });
try {
  const main = await app.page({ label: 'main' });
  await main.waitFor('window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 30000 });
  const loaded = await main.evaluate(loadLibrary, { timeout: 300000 });
  const t = { whole: [], writer: [], write: [], crossing: [], backup: [], backupParts: [], backupWrite: [] };
  let xmlBytes = 0;
  let backupBytes = 0;
  for (let r = 0; r < RUNS; r += 1) {
    await main.evaluate('VexMoraBridge.navigate("quality")');
    const writer = await main.evaluate(timedClick('exportCleanBtn', true), { timeout: 300000 });
    t.writer.push(writer.ms);
    const whole = await main.evaluate(timedClick('exportCleanBtn', false), { timeout: 300000 });
    if (!whole.saved) throw new Error('the library export was not saved');
    t.whole.push(whole.ms);
    xmlBytes = whole.bytes;
    t.crossing.push(await main.evaluate(crossing, { timeout: 300000 }));
    t.write.push(plainWrite(path.join(out, 'plain.xml'), fs.readFileSync(path.join(out, `library-${r}.xml`))));

    await main.evaluate('VexMoraBridge.navigate("settings")');
    t.backupParts.push(await main.evaluate(backupParts, { timeout: 300000 }));
    const backup = await main.evaluate(timedClick('exportBackupBtn', false), { timeout: 300000 });
    if (!backup.saved) throw new Error('the backup was not saved');
    t.backup.push(backup.ms);
    backupBytes = backup.bytes;
    t.backupWrite.push(plainWrite(path.join(out, 'plain.json'), fs.readFileSync(path.join(out, `backup-${r}.json`))));
  }
  const m = Object.fromEntries(Object.entries(t).map(([name, list]) => [name, median(list)]));
  const report = (label, whole, parts) => {
    const ratio = whole / parts;
    console.log(`  ${label.padEnd(34)} ${ms(whole)}  parts ${ms(parts)}  ratio ${ratio.toFixed(2)}x  ${ratio <= GOAL ? 'within goal' : `OUTSIDE goal (${GOAL}x)`}`);
  };
  console.log(`${loaded} tracks, median of ${RUNS} runs`);
  console.log(`  library XML: ${(xmlBytes / 1048576).toFixed(1)} MiB; writer alone ${ms(m.writer)}, plain write+fsync ${ms(m.write)}, bridge crossing alone ${ms(m.crossing)}`);
  report('whole library XML export', m.whole, m.writer + m.write);
  console.log(`  backup: ${(backupBytes / 1048576).toFixed(1)} MiB; stringify+digest ${ms(m.backupParts)}, plain write+fsync ${ms(m.backupWrite)}`);
  report('whole backup export', m.backup, m.backupParts + m.backupWrite);
} finally {
  await app.close();
  fs.rmSync(home, { recursive: true, force: true });
}
