// Navigation between the core pages in the real program: 200 clicks on the
// rail, each timed from the click to the first task after the next animation
// frame (the page shown and painted), with an empty library and with 50,000
// tracks loaded. Clicks come back to back (each page change then overlaps the
// fades of the one before) and at a user's pace (the fades done, 450 ms apart).
// The baseline is the same click-to-frame wait on a button without a handler,
// measured in the same run. Goal: median under 50 ms.
import { launchQuarnel } from '../tests/support/e2e.mjs';

const CLICKS = Number(process.env.BENCH_CLICKS) || 200;
const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const GOAL_MS = 50;

// Runs in the page: click each rail entry in turn and wait for the frame after it.
const PACE_MS = 450;

const measure = (clicks, baseline, pause = 0) => `(async () => {
  const ids = ['home', 'library', 'generator', 'saved', 'live', 'settings'];
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  let idle = document.getElementById('benchIdle');
  if (!idle) {
    idle = document.createElement('button');
    idle.id = 'benchIdle';
    document.body.appendChild(idle);
  }
  const times = [];
  await frame();
  for (let i = 0; i < ${clicks}; i += 1) {
    const target = ${baseline} ? idle : document.querySelector('[data-vm-look-nav="' + ids[i % ids.length] + '"]');
    const started = performance.now();
    target.click();
    await frame();
    times.push(performance.now() - started);
    if (${pause}) await new Promise((resolve) => setTimeout(resolve, ${pause}));
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)], max: times[times.length - 1] };
})()`;

const loadTracks = (count) => `(() => {
  const genres = ['Tech House', 'Deep House', 'Melodic Techno', 'Afro House', 'Drum & Bass', 'Trance', 'Nu Disco', 'Hard Techno'];
  const keys = ['1A', '2A', '3A', '4A', '5A', '6A', '7A', '8A', '9A', '10A', '11A', '12A', '1B', '5B', '8B', '12B'];
  const tracks = [];
  for (let i = 1; i <= ${count}; i += 1) {
    tracks.push({
      id: 'bench_' + i, name: 'Track ' + i, artist: 'Artist ' + (i % 997), album: 'Album ' + (i % 211),
      genre: genres[i % genres.length], key: keys[i % keys.length], bpm: 100 + (i % 60), energy: 1 + (i % 100),
      duration: 180 + (i % 300), rating: i % 6, location: 'file://localhost/C:/Music/' + i + '.mp3', source: 'xml',
    });
  }
  const bridge = window.VexMoraBridge;
  bridge.state.tracks = tracks;
  bridge.libraryTools?.refresh?.();
  return bridge.state.tracks.length;
})()`;

const fmt = (v) => `${v.toFixed(2).padStart(8)} ms`;

async function run(label, main) {
  const base = await main.evaluate(measure(CLICKS, true), { awaitPromise: true, timeout: 120000 });
  console.log(`${label.padEnd(22)} baseline     median ${fmt(base.median)}`);
  for (const [name, pause] of [['back to back', 0], ['user pace', PACE_MS]]) {
    const nav = await main.evaluate(measure(CLICKS, false, pause), { awaitPromise: true, timeout: 900000 });
    const verdict = nav.median < GOAL_MS ? 'met' : 'MISSED';
    console.log(`${''.padEnd(22)} ${name.padEnd(12)} median ${fmt(nav.median)}  p95 ${fmt(nav.p95)}  max ${fmt(nav.max)}  `
      + `ratio ${(nav.median / base.median).toFixed(2)}x  goal < ${GOAL_MS} ms: ${verdict}`);
  }
}

const app = await launchQuarnel();
try {
  const main = await app.page({ label: 'main' });
  await main.waitFor('window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 30000 });
  console.log(`${CLICKS} rail clicks between home, library, create, my sets, LIVE and settings`);
  await run('empty library', main);
  const loaded = await main.evaluate(loadTracks(TRACKS), { timeout: 120000 });
  await run(`${loaded} tracks`, main);
} finally {
  await app.close();
}
