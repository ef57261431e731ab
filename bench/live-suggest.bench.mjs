// The LIVE suggestions in chromium on the main page, for generated libraries of
// 10,000 and 50,000 tracks. A reference change (candidates prepared, the three
// intents ranked, diversified and stabilised, style options, the list drawn)
// beside one plain pass of transitionScore over the same candidates, same run
// (goal: at most 1.5x; the track sources stay cached across reference changes,
// as in the desk); and a switch between precomputed intents beside a redraw
// of the same ten cards from ready rows (goal: at most 1.2x). Medians of runs.
import { openSite, waitForCoreReady } from '../tests/support/pages.mjs';
import { generateLibrary } from './engine-support.mjs';

const SIZES = [10000, 50000];
const RUNS = Number(process.env.BENCH_RUNS) || 9;
const SWITCHES = 200;
const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';

const measure = async ([runs, switches]) => {
  const D = window.VexMoraLiveDirection;
  const Bridge = window.VexMoraBridge;
  const tracks = Bridge.state.tracks;
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const list = document.createElement('div');
  document.body.appendChild(list);
  const card = (row) => {
    const node = document.createElement('article');
    const title = document.createElement('h4');
    title.textContent = row.track.artist + ' — ' + row.track.name;
    const facts = document.createElement('p');
    facts.textContent = 'Transition ' + Math.round(row.transition) + ' · ' + row.score;
    node.append(title, facts);
    return node;
  };
  const draw = (rows) => list.replaceChildren(...rows.map(card));
  let direction = { direction: 'rise', targetEnergy: 75 };
  const engine = window.VexMoraLiveSuggest.create({
    settings: () => direction,
    storeSetting: (key, value) => { direction = { ...direction, [key]: value }; },
    tracks: () => tracks,
    findTrack: (id) => tracks.find((t) => t.id === id) || null,
    transition: (a, b) => Bridge.transitionScore(a, b),
    trackSource: (t) => Bridge.trackSource(t),
    fileStatus: () => null,
    policy: () => () => true,
    scene: () => null,
    exclusions: () => () => false,
    exclusionKey: () => '',
    now: () => performance.now(),
    yieldToPage: () => Promise.resolve(),
    feedback: () => null,
    drawList: draw,
    drawNotice: () => {},
    drawStyles: () => {},
    drawFeedback: () => {},
    drawDirection: () => {},
    publish: () => {},
  });
  const plain = [];
  const intents = [];
  let sink = 0;
  for (let i = 0; i < runs; i += 1) {
    const seed = tracks[(i * 997) % tracks.length];
    const reference = { artist: seed.artist, title: seed.name, matchedId: seed.id, bpm: seed.bpm, key: seed.key };
    const candidates = D.prepare(seed, tracks, { trackSource: (t) => Bridge.trackSource(t) });
    let start = performance.now();
    for (const entry of candidates) sink += Bridge.transitionScore(seed, entry.track);
    plain.push(performance.now() - start);
    direction = { direction: 'rise', targetEnergy: 75 };
    start = performance.now();
    await engine.compute(reference, {});
    intents.push(performance.now() - start);
    sink += engine.shownCount();
  }
  const last = tracks[((runs - 1) * 997) % tracks.length];
  const reference = { artist: last.artist, title: last.name, matchedId: last.id, bpm: last.bpm, key: last.key };
  // Timers are coarse in chromium: each figure is the mean of a batch.
  const order = ['hold', 'down', 'rise'];
  const ready = order.map((d) => { engine.switchIntent(d, reference); return engine.shown(); });
  const switching = [];
  const redrawing = [];
  for (let round = 0; round < runs; round += 1) {
    let start = performance.now();
    for (let i = 0; i < switches; i += 1) engine.switchIntent(order[i % 3], reference);
    switching.push((performance.now() - start) / switches);
    start = performance.now();
    for (let i = 0; i < switches; i += 1) draw(ready[i % 3]);
    redrawing.push((performance.now() - start) / switches);
  }
  return { plain: median(plain), intents: median(intents), switching: median(switching), redrawing: median(redrawing), sink };
};

const site = await openSite();
try {
  for (const size of SIZES) {
    const tab = await site.page('index.html', { routes: { 'vm-look.js': LOOK }, viewport: { width: 1440, height: 900 } });
    await waitForCoreReady(tab);
    await tab.evaluate((list) => { window.VexMoraBridge.state.tracks = list; }, generateLibrary(size, 36, { energy: [0.3, 20, 90], duration: [180, 400] }));
    const r = await tab.evaluate(measure, [RUNS, SWITCHES]);
    const ratio = r.intents / r.plain;
    const switchRatio = r.switching / r.redrawing;
    console.log(`live suggestions on ${size} tracks, medians of ${RUNS} reference changes and ${SWITCHES} switches`);
    console.log(`  three intents ${r.intents.toFixed(1)} ms   plain transition pass ${r.plain.toFixed(1)} ms   ratio ${ratio.toFixed(2)} (goal ≤ 1.5) ${ratio <= 1.5 ? 'OK' : 'OVER'}`);
    console.log(`  intent switch ${(r.switching * 1000).toFixed(0)} µs   redraw ${(r.redrawing * 1000).toFixed(0)} µs   ratio ${switchRatio.toFixed(2)} (goal ≤ 1.2) ${switchRatio <= 1.2 ? 'OK' : 'OVER'}`);
    await tab.close();
  }
} finally {
  await site.close();
}
