// The library screen in the real program with a generated 50,000-track library
// (bench/gen-collection.mjs), three measures beside baselines of the same run:
// (1) a search keystroke, once its 140 ms debounce has passed, to the first task
//     after the next animation frame once the first 80 rows are drawn, beside
//     `filterTracks` alone on the same query plus the click-to-frame wait on a
//     button without handler; goal: median within 1.5× that sum;
// (2) a sort by key of the 50,000 tracks beside a bare numeric sort of as many
//     values; goal: within 1.5×;
// (3) appending a chunk of 80 rows to the frame after it, beside the wait for an
//     idle frame; goal: median within 2×. It also prints the frame after a one-text
//     change of the page, what any repaint costs on this machine.
import { launchQuarnel } from '../tests/support/e2e.mjs';
import { generateCollection } from './gen-collection.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const QUERIES = ['night', 'echo', 'pulse', 'velvet drive', 'neon', 'deep ocean', 'orbit', 'fire', 'crystal', 'rise',
  'signal', 'dream tribe', 'static', 'gravity', 'motion', 'shadow', 'horizon', 'ocean', 'tribe', 'mix'];

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const fmt = (v) => `${v.toFixed(2).padStart(8)} ms`;

const load = (count) => `(async () => {
  const text = (${generateCollection.toString()})(${count});
  const tracks = await VexMoraBridge.libraryTools.parseXML(text, 'bench.xml');
  VexMoraBridge.libraryTools.applySnapshot({ tracks });
  VexMoraBridge.navigate('library');
  return tracks.length;
})()`;

// Runs in the page: the three measures and their baselines.
const measure = (queries) => `(async () => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const screen = VexMoraLibraryScreen.browser;
  const search = document.getElementById('search');
  let idle = document.getElementById('benchIdle');
  if (!idle) { idle = document.createElement('button'); idle.id = 'benchIdle'; document.body.appendChild(idle); }
  const original = screen.renderRows;
  let drawn = null;
  screen.renderRows = (list) => { original(list); drawn(); };
  const out = { search: [], filter: [], click: [], sortKey: [], sortNumbers: [], append: [], frame: [], text: [] };
  const footer = document.querySelector('.vm-lib-footer');
  try {
    for (const query of ${JSON.stringify(queries)}) {
      const rendered = new Promise((resolve) => { drawn = resolve; });
      const typed = performance.now();
      search.value = query;
      search.dispatchEvent(new Event('input', { bubbles: true }));
      await rendered;
      await frame();
      out.search.push(performance.now() - typed - 140);
      const started = performance.now();
      VexMoraLibrary.filterTracks(VexMoraBridge.state.tracks, VexMoraLibrary.filters());
      out.filter.push(performance.now() - started);
      const clicked = performance.now();
      idle.click();
      await frame();
      out.click.push(performance.now() - clicked);
    }
    const cleared = new Promise((resolve) => { drawn = resolve; });
    search.value = '';
    search.dispatchEvent(new Event('input', { bubbles: true }));
    await cleared;
    await frame();
    const tracks = VexMoraBridge.state.tracks;
    const values = tracks.map((t, i) => Number(t.bpm) || i);
    for (let i = 0; i < 7; i += 1) {
      let t = performance.now();
      VexMoraLibraryScreen.sortTracks(tracks, { col: 'key', dir: 1 }, {});
      out.sortKey.push(performance.now() - t);
      const copy = values.slice();
      t = performance.now();
      copy.sort((a, b) => a - b);
      out.sortNumbers.push(performance.now() - t);
    }
    for (let i = 0; i < 20; i += 1) {
      await frame();
      let t = performance.now();
      screen.appendChunk();
      await frame();
      out.append.push(performance.now() - t);
      await frame();
      t = performance.now();
      await frame();
      out.frame.push(performance.now() - t);
      await frame();
      t = performance.now();
      footer.textContent = String(i);
      await frame();
      out.text.push(performance.now() - t);
    }
  } finally {
    screen.renderRows = original;
  }
  return out;
})()`;

const app = await launchQuarnel();
try {
  const main = await app.page({ label: 'main' });
  await main.waitFor('window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 30000 });
  await main.waitFor('VexMoraLibraryScreen.browser?.mounted === true', { timeout: 30000 });
  const loaded = await main.evaluate(load(TRACKS), { awaitPromise: true, timeout: 300000 });
  await main.waitFor(`document.querySelectorAll('#libraryList tr[data-library-row]').length === 80`, { timeout: 60000 });
  const r = await main.evaluate(measure(QUERIES), { awaitPromise: true, timeout: 600000 });
  console.log(`library screen, ${loaded} tracks`);
  const search = median(r.search);
  const base = median(r.filter) + median(r.click);
  console.log(`search to frame      median ${fmt(search)}  filterTracks ${fmt(median(r.filter))} + click-to-frame ${fmt(median(r.click))}`
    + `  ratio ${(search / base).toFixed(2)}x  goal ≤ 1.5x: ${search <= 1.5 * base ? 'met' : 'MISSED'}`);
  const sortKey = median(r.sortKey);
  const sortNumbers = median(r.sortNumbers);
  console.log(`sort by key          median ${fmt(sortKey)}  numeric sort ${fmt(sortNumbers)}`
    + `  ratio ${(sortKey / sortNumbers).toFixed(2)}x  goal ≤ 1.5x: ${sortKey <= 1.5 * sortNumbers ? 'met' : 'MISSED'}`);
  const append = median(r.append);
  const frame = median(r.frame);
  console.log(`chunk of 80 to frame median ${fmt(append)}  idle frame ${fmt(frame)}`
    + `  ratio ${(append / frame).toFixed(2)}x  goal ≤ 2x: ${append <= 2 * frame ? 'met' : 'MISSED'}`);
  // What any repaint of the page costs here: one text of the footer changed, to the frame after it.
  console.log(`one text to frame    median ${fmt(median(r.text))}  (the paint every change of the page pays)`);
} finally {
  await app.close();
}
