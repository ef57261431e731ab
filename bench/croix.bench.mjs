// The close crosses' observer under the page's largest run of DOM changes:
// the library list of a generated 50,000-track library drawn with the crosses
// installed, beside the same draw on a page without them, in the same run.
// Each draw is timed until the frame after it, so the crosses' pass is in.
// The core draws the list through its "render:library" point; while no screen
// draws there, the bench draws the list itself, twice: built apart and put in
// at once (as list renderers do), and row by row into the live list, the worst
// case for the observer (one mutation record per row). Goal: at most 1.05x.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = Number(process.env.BENCH_ROUNDS) || 9;
const GOAL = 1.05;

const loadTracks = (count) => {
  const genres = ['Tech House', 'Deep House', 'Melodic Techno', 'Afro House', 'Drum & Bass', 'Trance', 'Nu Disco', 'Hard Techno'];
  const keys = ['1A', '2A', '3A', '4A', '5A', '6A', '7A', '8A', '9A', '10A', '11A', '12A', '1B', '5B', '8B', '12B'];
  const tracks = [];
  for (let i = 1; i <= count; i += 1) {
    tracks.push({
      id: 'bench_' + i, name: 'Track ' + i, artist: 'Artist ' + (i % 997), album: 'Album ' + (i % 211),
      genre: genres[i % genres.length], key: keys[i % keys.length], bpm: 100 + (i % 60), energy: 1 + (i % 100),
      duration: 180 + (i % 300), rating: i % 6, location: 'file://localhost/C:/Music/' + i + '.mp3', source: 'xml',
    });
  }
  window.VexMoraBridge.state.tracks = tracks;
  window.VexMoraBridge.navigate('library');
  window.__drawList = (rowByRow) => {
    const list = document.getElementById('libraryList');
    const before = list.querySelectorAll('*').length;
    window.VexMoraBridge.libraryTools.refresh();
    if (list.querySelectorAll('*').length > before || list.querySelector('tr')) return;
    list.textContent = '';
    const table = document.createElement('table');
    if (rowByRow) list.appendChild(table);
    for (const track of window.VexMoraBridge.state.tracks) {
      const row = document.createElement('tr');
      for (const value of [track.name, track.artist, track.genre, track.bpm, track.key, track.rating]) {
        const cell = document.createElement('td');
        cell.textContent = String(value);
        row.appendChild(cell);
      }
      table.appendChild(row);
    }
    if (!rowByRow) list.appendChild(table);
  };
  return tracks.length;
};

const drawOnce = (rowByRow) => new Promise((resolve) => {
  const started = performance.now();
  window.__drawList(rowByRow);
  requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - started), 0));
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const site = await openSite();
try {
  const open = async (routes) => {
    const tab = await site.page('index.html', { host: {}, routes, viewport: { width: 1440, height: 900 } });
    await waitForCoreReady(tab, 60000);
    await tab.evaluate(loadTracks, TRACKS);
    await tab.evaluate(drawOnce, false);
    return tab;
  };
  const withCrosses = await open({});
  const without = await open({ 'vm-croix.js': '/* the crosses left out */' });
  if (!(await withCrosses.evaluate(() => !!window.VexMoraCroix)) || (await without.evaluate(() => !!window.VexMoraCroix))) {
    throw new Error('the two pages do not differ by the crosses');
  }
  for (const [mode, rowByRow] of [['built apart, put in at once', false], ['row by row into the live list', true]]) {
    const times = { with: [], without: [] };
    // The order alternates so neither page always runs first after a pause.
    for (let round = 0; round < ROUNDS; round += 1) {
      const pair = round % 2 ? [['with', withCrosses], ['without', without]] : [['without', without], ['with', withCrosses]];
      for (const [name, tab] of pair) {
        await tab.bringToFront();
        times[name].push(await tab.evaluate(drawOnce, rowByRow));
      }
    }
    const rows = await withCrosses.evaluate(() => document.querySelectorAll('#libraryList tr').length);
    const base = median(times.without);
    const mine = median(times.with);
    const ratio = mine / base;
    console.log(`library draw of ${TRACKS} tracks (${rows} rows), ${mode}, median of ${ROUNDS}`);
    console.log(`  without crosses ${base.toFixed(1).padStart(8)} ms`);
    console.log(`  with crosses    ${mine.toFixed(1).padStart(8)} ms   ratio ${ratio.toFixed(3)}x (goal <= ${GOAL}x) ${ratio <= GOAL ? 'ok' : 'OVER'}`);
  }
} finally {
  await site.close();
}
