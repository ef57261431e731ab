// Boot of the main page in the real program: time from the navigation to the
// splash's finished form ("core ready"), with an empty library and with a
// stored library of 50,000 tracks. The baseline is reading that stored record
// from IndexedDB alone, in the same page and run.
// Goal: with 50,000 tracks, core ready within 1.5 s plus the read time.
import { launchQuarnel } from '../tests/support/e2e.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const RUNS = Number(process.env.BENCH_RUNS) || 5;
const GOAL_EXTRA_MS = 1500;

// Installed in every new document: notes when the splash stops being busy.
const READY_PROBE = `new MutationObserver((changes, observer) => {
  for (const change of changes) {
    if (change.target.id === 'vmBootSplash' && change.target.getAttribute('aria-busy') === 'false') {
      window.__benchCoreReadyAt = performance.now();
      observer.disconnect();
    }
  }
}).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-busy'] });`;

// Tracks shaped as the XML reader makes them, with a few cues and a short grid.
const storeTracks = (count) => `(async () => {
  const genres = ['Tech House', 'Deep House', 'Melodic Techno', 'Afro House', 'Drum & Bass', 'Trance', 'Nu Disco', 'Hard Techno'];
  const keys = ['1A', '2A', '3A', '4A', '5A', '6A', '7A', '8A', '9A', '10A', '11A', '12A', '1B', '5B', '8B', '12B'];
  const tracks = [];
  for (let i = 1; i <= ${count}; i += 1) {
    tracks.push({
      id: 'bench_' + i, trackId: String(i), name: 'Track ' + i + ' (Extended Mix)', artist: 'Artist ' + (i % 997),
      album: 'Album ' + (i % 211), genre: genres[i % genres.length], key: keys[i % keys.length], bpm: 100 + (i % 60),
      duration: 180 + (i % 300), rating: i % 6, playCount: i % 40, bitrate: 320, year: 2000 + (i % 25),
      location: 'file://localhost/C:/Users/DJ/Music/Artist%20' + (i % 997) + '/Track%20' + i + '.mp3',
      sourceFile: 'rekordbox.xml', comments: i % 7 ? '' : 'warm-up pick',
      cues: [{ name: 'Mix In', start: 16, num: 0 }, { name: 'Drop', start: 64.5, num: 1 }, { name: 'Mix Out', start: 280, num: 2 }],
      grid: [{ start: 0.12, bpm: 100 + (i % 60), metro: '4/4', beat: 1 }],
    });
  }
  const bridge = window.VexMoraBridge;
  bridge.state.tracks = tracks;
  return bridge.save();
})()`;

const readAlone = `new Promise((resolve, reject) => {
  const started = performance.now();
  const open = indexedDB.open('vexmora_library_v1', 1);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const db = open.result;
    const get = db.transaction('snapshots').objectStore('snapshots').get('current');
    get.onsuccess = () => {
      const ms = performance.now() - started;
      const n = get.result?.data?.tracks?.length ?? 0;
      db.close();
      resolve({ ms, n });
    };
    get.onerror = () => reject(get.error);
  };
})`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (v) => `${v.toFixed(1).padStart(8)} ms`;

async function bootTimes(main, runs) {
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    await main.evaluate('delete window.__benchCoreReadyAt');
    await main.client.Page.reload({ ignoreCache: true });
    await main.waitFor('typeof window.__benchCoreReadyAt === "number"', { timeout: 60000, interval: 20 });
    times.push(await main.evaluate('window.__benchCoreReadyAt'));
  }
  return times;
}

const app = await launchQuarnel();
try {
  const main = await app.page({ label: 'main' });
  await main.client.Page.addScriptToEvaluateOnNewDocument({ source: READY_PROBE });
  const empty = await bootTimes(main, RUNS);
  console.log(`boot to core ready, ${RUNS} reloads each`);
  console.log(`${'empty library'.padEnd(24)} median ${fmt(median(empty))}  min ${fmt(Math.min(...empty))}`);

  const saved = await main.evaluate(storeTracks(TRACKS), { timeout: 180000 });
  if (saved !== true) throw new Error('the generated library was not saved');
  const full = await bootTimes(main, RUNS);
  const reads = [];
  for (let i = 0; i < RUNS; i += 1) {
    const { ms, n } = await main.evaluate(readAlone, { timeout: 120000 });
    if (n !== TRACKS) throw new Error(`read ${n} tracks, stored ${TRACKS}`);
    reads.push(ms);
  }
  const boot = median(full);
  const read = median(reads);
  const goal = read + GOAL_EXTRA_MS;
  console.log(`${(TRACKS + ' tracks').padEnd(24)} median ${fmt(boot)}  min ${fmt(Math.min(...full))}`);
  console.log(`${'read record alone'.padEnd(24)} median ${fmt(read)}  (baseline)`);
  console.log(`${''.padEnd(24)} boot / read ${(boot / read).toFixed(2)}x  boot - read ${fmt(boot - read)}  goal <= ${fmt(goal)}: ${boot <= goal ? 'met' : 'MISSED'}`);
} finally {
  await app.close();
}
