// Home on a generated 50,000-track library with 20 saved sets and a 3,000-entry
// LIVE history: one full repaint of its sections (what mounting draws) beside one
// plain pass over the same tracks reading what home reads of each (year, play
// count, key, tempo, title and artist folded to a name key), in the same run.
// Goal: the sections within 3x the plain pass. The first repaint after the library
// array changes is shown apart.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = Number(process.env.BENCH_ROUNDS) || 9;
const GOAL = 3;

const prepare = ({ count }) => {
  const keys = ['1A', '2A', '3A', '4A', '5A', '6A', '7A', '8A', '9A', '10A', '11A', '12A', ''];
  const tracks = [];
  for (let i = 1; i <= count; i += 1) {
    tracks.push({ id: 'b' + i, title: 'Track ' + i, artist: 'Artist ' + (i % 997), year: 1990 + (i % 40), playCount: i % 9,
      key: keys[i % keys.length], bpm: i % 50 ? 100 + (i % 60) : 0, genre: 'House' });
  }
  const saved = Array.from({ length: 20 }, (_, s) => ({ id: 'set' + s, name: 'Set ' + s, tracks: tracks.slice(s * 40, s * 40 + 40) }));
  const now = Date.now();
  const played = Array.from({ length: 3000 }, (_, i) => ({ title: 'Track ' + (i % 300), artist: 'Artist ' + (i % 997), at: now - i * 180000 }));
  localStorage.setItem('vexmora_live_session_v403', JSON.stringify({ played }));
  VexMoraBridge.state.tracks = tracks;
  VexMoraBridge.state.saved = saved;
  window.__plain = () => {
    let n = 0;
    for (const t of VexMoraBridge.state.tracks) {
      const year = Number(t.year);
      const plays = Number(t.playCount);
      const name = 'n:' + String(t.title || '').trim().toLowerCase() + '|' + String(t.artist || '').trim().toLowerCase();
      if (year >= 1900 && year <= 3000 && plays > 0 && name && String(t.key || '').trim() && Number(t.bpm) > 0) n += 1;
    }
    return n;
  };
  return tracks.length;
};

const time = (what) => {
  if (what === 'changed') VexMoraBridge.state.tracks = VexMoraBridge.state.tracks.slice();
  const started = performance.now();
  if (what !== 'plain') VexMoraHome.browser.repaint();
  else window.__plain();
  return performance.now() - started;
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const site = await openSite();
try {
  const tab = await site.page('index.html');
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraHome?.browser?.mounted === true, null, { timeout: 20000 });
  await tab.evaluate(prepare, { count: TRACKS });
  const home = [];
  const plain = [];
  await tab.evaluate(time, 'home');
  // Covers not drawn before follow the first paint in later tasks: time the repaints once they are all drawn.
  await tab.waitForFunction(() => document.querySelectorAll('#home .vm-home-cover').length > 0
    && document.querySelectorAll('#home .vm-home-noCover').length === 0 && VexMoraHome.browser.state.coverTimer === null, null, { timeout: 30000, polling: 100 });
  for (let round = 0; round < ROUNDS; round += 1) {
    home.push(await tab.evaluate(time, 'home'));
    plain.push(await tab.evaluate(time, 'plain'));
  }
  const changed = [];
  for (let round = 0; round < 3; round += 1) changed.push(await tab.evaluate(time, 'changed'));
  const [h, p] = [median(home), median(plain)];
  const ratio = h / p;
  console.log(`home sections: ${h.toFixed(1)} ms · plain pass: ${p.toFixed(1)} ms · ${TRACKS} tracks, 20 saved sets, 3000 LIVE entries`);
  console.log(`ratio ${ratio.toFixed(2)}x (goal ≤ ${GOAL}x) ${ratio <= GOAL ? 'met' : 'NOT met'}`);
  const first = median(changed) / p;
  console.log(`first repaint after a library change: ${median(changed).toFixed(1)} ms · ratio ${first.toFixed(2)}x (goal ≤ ${GOAL}x) ${first <= GOAL ? 'met' : 'NOT met'}`);
} finally {
  await site.close();
}
