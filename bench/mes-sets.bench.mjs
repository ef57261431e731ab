// My sets in chromium with 2,000 generated saved sets of 40 tracks, three
// measures beside baselines of the same run (each to the end of the layout it causes):
// (1) the full repaint of the screen beside building 2,000 plain table rows of
//     eight cells with textContent; goal: within 2×;
// (2) a search keystroke's repaint beside those plain rows plus one
//     String.prototype.includes pass over the same search texts; goal: within 1.5×;
// (3) buildMultiXML of 200 of those sets beside JSON.stringify of their tracks;
//     goal: within 3×. Medians of several runs.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';

const RUNS = Number(process.env.BENCH_RUNS) || 9;
const SETS = 2000;
const TRACKS = 40;
const QUERIES = ['night', 'artist 7', 'techno', 'set 19', 'deep', 'song 33', 'zz', 'house', 'a'];

const load = `(() => {
  const genres = ['Techno', 'House', 'Tech House', 'Disco', 'Trance', 'Ambient'];
  const keys = ['8A', '9A', '8B', '7A', '9B', '10A', '11A', '3B'];
  const words = ['Night', 'Deep', 'Velvet', 'Echo', 'Pulse', 'Orbit'];
  S.saved = Array.from({ length: ${SETS} }, (_, s) => ({
    id: 'set' + s, name: 'Set ' + s + ' ' + words[s % words.length], date: new Date(Date.UTC(2025, 0, 1) + s * 3600000).toISOString(),
    event: { played: s % 7 === 0, date: s % 5 === 0 ? '2026-0' + (1 + s % 9) + '-1' + (s % 9) : '' },
    tracks: Array.from({ length: ${TRACKS} }, (_, i) => ({
      id: 't' + ((s * 13 + i) % 9000), name: 'Song ' + i + ' ' + words[(s + i) % words.length], artist: 'Artist ' + ((s + i) % 90), album: 'Album ' + (i % 12),
      genre: genres[(s + (i % 3)) % genres.length], bpm: 118 + (i % 12), key: keys[(s + i) % keys.length], duration: 240 + (i % 6) * 30, year: 2000 + (i % 24),
      location: 'file://localhost/Music/' + s + '/' + i + '.mp3', comments: i % 4 ? '' : 'cue & "drop" <here>', xmlSourceFields: {},
      cuePoints: [{ start: 1.5, name: 'Drop', type: 0, num: 0 }], beatGrid: [{ start: 0.1, bpm: 124, meter: '4/4', beat: 1 }],
    })),
  }));
  VexMoraProductUX.navigate('generator', 'sets');
  renderSaved();
  return S.saved.length;
})()`;

const measure = `(async () => {
  const runs = ${RUNS};
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const settle = () => new Promise((resolve) => setTimeout(resolve, 60));
  const layout = () => document.body.offsetHeight;
  const screen = VexMoraMesSets.browser;
  const sets = S.saved;
  const texts = sets.map((s) => [s.name, s.tracks[0].genre, ...s.tracks.map((t) => t.artist + ' ' + t.name)].join(' ').toLowerCase());
  const holder = document.createElement('div');
  document.body.appendChild(holder);
  function plainRows() {
    const table = document.createElement('table');
    const body = document.createElement('tbody');
    for (const set of sets) {
      const row = document.createElement('tr');
      for (const value of [set.id, set.name, set.date, set.tracks.length, set.tracks[0].key, set.tracks[0].genre, set.event.played ? 'y' : 'n', '*']) {
        const cell = document.createElement('td');
        cell.textContent = String(value);
        row.appendChild(cell);
      }
      body.appendChild(row);
    }
    table.appendChild(body);
    holder.replaceChildren(table);
    layout();
  }
  const out = { full: [], plain: [], key: [], keyBase: [], xml: [], json: [] };
  for (let i = 0; i < runs; i += 1) {
    await settle();
    let t = performance.now();
    screen.render();
    layout();
    out.full.push(performance.now() - t);
    await settle();
    t = performance.now();
    plainRows();
    out.plain.push(performance.now() - t);
    holder.replaceChildren();
  }
  const search = document.querySelector('[data-mes-search]');
  search.focus();
  for (const query of ${JSON.stringify(QUERIES)}) {
    await settle();
    let t = performance.now();
    search.value = query;
    search.dispatchEvent(new Event('input', { bubbles: true }));
    layout();
    out.key.push(performance.now() - t);
    await settle();
    t = performance.now();
    plainRows();
    let found = 0;
    for (const text of texts) if (text.includes(query)) found += 1;
    out.keyBase.push(performance.now() - t + (found < 0 ? 1 : 0));
    holder.replaceChildren();
  }
  const chosen = sets.slice(0, 200);
  for (let i = 0; i < runs; i += 1) {
    let t = performance.now();
    const xml = VexMoraBridge.buildMultiXML(chosen);
    out.xml.push(performance.now() - t);
    t = performance.now();
    const json = JSON.stringify(chosen.map((s) => s.tracks));
    out.json.push(performance.now() - t);
    if (!xml.length || !json.length) throw new Error('empty output');
  }
  const rows = document.querySelectorAll('[data-mes-row]').length;
  const list = document.querySelector('.vm-mes-list');
  list.scrollTop = list.scrollHeight;
  list.dispatchEvent(new Event('scroll'));
  if (document.querySelectorAll('[data-mes-row]').length <= rows) throw new Error('the list did not draw its next rows');
  return { rows, ...Object.fromEntries(Object.entries(out).map(([k, v]) => [k, median(v)])) };
})()`;

const site = await openSite();
try {
  const tab = await site.page('core-unwrapped.html');
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraMesSets && window.VexMoraSetFolders && window.VexMoraProductUX?.openDetail, null, { timeout: 30000 });
  await tab.evaluate(load);
  await tab.waitForFunction((n) => document.querySelector('.vm-mes-count')?.textContent.includes(String(n)), SETS, { timeout: 60000 });
  const m = await tab.evaluate(measure);
  const fmt = (v) => `${v.toFixed(1).padStart(8)} ms`;
  const line = (label, value, base, goal) => {
    const ratio = value / base;
    console.log(`${label.padEnd(40)} ${fmt(value)}  baseline ${fmt(base)}  ${ratio.toFixed(2)}×  goal ≤ ${goal}×  ${ratio <= goal ? 'met' : 'NOT met'}`);
  };
  console.log(`My sets, ${SETS} saved sets of ${TRACKS} tracks (${m.rows} rows drawn at first), medians of ${RUNS}`);
  line('full repaint / plain rows', m.full, m.plain, 2);
  line('search keystroke / plain rows + includes', m.key, m.keyBase, 1.5);
  line('buildMultiXML(200) / JSON.stringify', m.xml, m.json, 3);
} finally {
  await site.close();
}
