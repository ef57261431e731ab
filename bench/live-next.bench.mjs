// The XML index and the LIVE snapshot at their sizes.
// 1. In chromium: `parse` and `fromRecords` of VexMoraRekordboxXml on two
//    generated exports near the 90 M character limit (100,000 plain tracks;
//    about 7,000 tracks with 64 cues and 100 tempo entries each), beside a bare
//    DOMParser parse of the same text (goal: the index within 1.5x).
// 2. In chromium: a full snapshot built from a 50,000-track library (60 NEXT
//    rows, 8 suggestions, 4 decks, tracks carrying 128 cues and 2,048 grid
//    entries) beside JSON.stringify of it (goal: within 3x), and its size with
//    and without the per-track caps on cues and grid.
// 3. In the real program: that snapshot emitted by the main window and
//    received, parsed, by three LIVE windows, beside the 480 ms poll period
//    (goal: under a tenth of it). Medians of runs.
import fs from 'node:fs';
import { openSite } from '../tests/support/pages.mjs';
import { launchQuarnel, makeHome } from '../tests/support/e2e.mjs';
import { servedSource } from '../tests/support/web-vm.mjs';
import { rekordboxExport } from './gen-rekordbox-marks.mjs';

const RUNS = Number(process.env.BENCH_RUNS) || 5;
const LIMIT = 90000000;
const ms = (v) => `${v.toFixed(1).padStart(8)} ms`;
const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
const source = (...names) => names.map((n) => fs.readFileSync(servedSource(n), 'utf8')).join('\n');
const modules = source('vm-waveform.js', 'live-model.js', 'live-next.js', 'live-rekordbox-xml.js', 'live-snapshot.js');

// Runs in the page: the snapshot inputs for a library of n tracks.
const fixtureSource = `window.__fixture = (n, capped) => {
  const many = (k, make) => Array.from({ length: k }, (_, i) => make(i));
  const cues = many(128, (k) => ({ start: k * 1.5, name: 'Cue ' + k, num: k < 8 ? k : -1, type: 'cue' }));
  const grid = many(2048, (k) => ({ start: k * 0.469, bpm: 128, beat: (k % 4) + 1, meter: '4/4' }));
  const sections = many(40, (k) => ({ start: k * 8, end: k * 8 + 8, energy: 0.5 }));
  const wave = many(800, (k) => (k % 17) / 17);
  const tracks = many(n, (i) => ({ id: 't' + i, artist: 'Artist ' + (i % 997), name: 'Track ' + i, title: 'Track ' + i, bpm: 118 + (i % 20), key: '8A',
    energy: 5, genre: 'Techno', location: 'file://localhost/C:/Music/Track%20' + i + '.mp3', duration: 300, audioSections: sections,
    cuePoints: cues, beatGrid: grid, waveform: wave, artworkUrl: '' }));
  const Model = window.VexMoraLiveModel;
  const index = Model.buildIndex(tracks);
  const byId = new Map(tracks.map((t) => [t.id, t]));
  const decks = many(4, (k) => ({ deck: k + 1, loaded: true, title: 'Track ' + k, artist: 'Artist ' + k, bpm: 120, key: '8A', advanced: k === 0, playing: k === 0,
    elapsedSeconds: 30, remainingSeconds: 200, syncMasterSource: '' }));
  const S = { connected: true, bridgeReachable: true, focus: { status: 'confirmed', deck: 1 }, decks, direction: { direction: 'hold' }, manualDeck: 0,
    current: { artist: 'Artist 0', title: 'Track 0', deck: 1, matchKind: 'exact', matchedId: 't0' }, lastResult: { scannedAt: new Date().toISOString(), performance: {} },
    lastUpdated: Date.now() };
  return {
    S, sessionId: 'live-' + Date.now() + '-bench', sequence: 1, now: Date.now(),
    suggestions: many(8, (i) => ({ track: tracks[100 + i], score: 80, energy: 5 })), styleOptions: [], history: many(50, (i) => ({ artist: 'A', title: 'T' + i, deck: 1, at: i })),
    nextRows: many(60, (i) => ({ entry: { id: 't' + (200 + i), fingerprint: 'f' + i, artist: '', name: '' }, track: tracks[200 + i] })), playedCount: 0,
    match: (d) => Model.match(index, d), findTrack: (id) => byId.get(id) || null, sourceOf: () => ({ type: 'local', label: 'Local' }),
    deckSource: (d) => window.VexMoraLiveNext.sourceForDeck(index, d, () => ({ type: 'local' })).label, dragPath: (t) => t.location, played: () => false,
  };
};`;

async function inChromium() {
  const site = await openSite();
  try {
    const tab = await site.page('live-float.html', {
      routes: { 'live-companion-shared.js': `${modules}\nwindow.__gen = ${rekordboxExport.toString()};\n${fixtureSource}` },
    });
    await tab.waitForFunction(() => window.VexMoraRekordboxXml && window.__gen && window.__fixture);
    for (const [label, tracks, marks, tempos] of [['100,000 plain tracks', 100000, 0, 0], ['7,000 tracks, 64 cues, 100 tempo entries', 7000, 64, 100]]) {
      const result = await tab.evaluate(([count, m, t, limit, runs]) => {
        const base = window.__gen(200, m, t, 0).length / 200;
        const pad = Math.max(0, Math.floor((limit * 0.99) / count - base));
        const text = window.__gen(count, m, t, pad);
        const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
        const bare = [];
        const index = [];
        const records = [];
        let found = 0;
        for (let r = 0; r < runs; r += 1) {
          let t0 = performance.now();
          const doc = new DOMParser().parseFromString(text, 'application/xml');
          if (doc.getElementsByTagName('parsererror').length) throw new Error('bare parse failed');
          bare.push(performance.now() - t0);
          t0 = performance.now();
          const built = window.VexMoraRekordboxXml.parse(text);
          index.push(performance.now() - t0);
          found = built.records.length;
          t0 = performance.now();
          window.VexMoraRekordboxXml.fromRecords(built.records);
          records.push(performance.now() - t0);
        }
        return { chars: text.length, found, bare: median(bare), index: median(index), records: median(records) };
      }, [tracks, marks, tempos, LIMIT, RUNS]);
      console.log(`XML index, ${label}: ${(result.chars / 1e6).toFixed(1)} M characters, ${result.found} records`);
      console.log(`  bare DOMParser parse          : ${ms(result.bare)}`);
      console.log(`  parse (DOM, records, index)   : ${ms(result.index)}  ratio ${ratio(result.index, result.bare)}  (goal <= 1.5x)`);
      console.log(`  fromRecords alone             : ${ms(result.records)}`);
    }
    const snap = await tab.evaluate((runs) => {
      const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
      const ctx = window.__fixture(50000);
      const build = [];
      const stringify = [];
      let text = '';
      for (let r = 0; r < runs * 4; r += 1) {
        let t0 = performance.now();
        const value = window.VexMoraLiveSnapshot.build(ctx);
        build.push(performance.now() - t0);
        t0 = performance.now();
        text = JSON.stringify(value);
        stringify.push(performance.now() - t0);
      }
      // What the rows would weigh with the library's own lists, before the caps.
      const all = ctx.nextRows.map((r) => r.track).concat(ctx.suggestions.map((r) => r.track), ctx.S.decks.map((d) => ctx.findTrack('t' + (d.deck - 1))));
      const capped = all.reduce((sum, t) => sum + JSON.stringify(t.cuePoints.slice(0, 64)).length + JSON.stringify(t.beatGrid.slice(0, 100)).length, 0);
      const full = all.reduce((sum, t) => sum + JSON.stringify(t.cuePoints).length + JSON.stringify(t.beatGrid).length, 0);
      window.__snapshotText = text;
      return { build: median(build), stringify: median(stringify), bytes: text.length, uncapped: text.length - capped + full };
    }, RUNS);
    console.log('LIVE snapshot, 50,000-track library');
    console.log(`  build                         : ${ms(snap.build)}`);
    console.log(`  JSON.stringify of it          : ${ms(snap.stringify)}  ratio ${ratio(snap.build, snap.stringify)}  (goal <= 3x)`);
    console.log(`  size with the caps            : ${(snap.bytes / 1024).toFixed(0)} KiB; without them ${(snap.uncapped / 1048576).toFixed(1)} MiB`);
    return snap.bytes;
  } finally {
    await site.close();
  }
}

async function inProgram() {
  const app = await launchQuarnel({ home: makeHome() });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor('!!window.VexMoraLiveSnapshot', { timeout: 30000 });
    for (const command of ['native_open_live_window', 'native_open_live_coach_window', 'native_ensure_live_service']) {
      await main.evaluate(`__QUARNEL__.core.invoke('${command}').then(() => true)`);
    }
    const labels = ['live-float', 'live-coach', 'live-service'];
    const windows = [];
    for (const label of labels) {
      const page = await app.page({ label });
      await page.waitFor('!!window.__QUARNEL__');
      await page.evaluate(`(() => { window.__got = []; return __QUARNEL__.event.listen('bench-live-update', (event) => {
        const at = Date.now();
        window.__got.push({ sentAt: event.payload.sentAt, at, rows: event.payload.snapshot.next.length });
      }).then(() => true); })()`);
      windows.push(page);
    }
    await main.evaluate(`(() => { ${fixtureSource} return true; })()`);
    const delays = [];
    for (let r = 0; r < RUNS * 4; r += 1) {
      await main.evaluate(`(() => {
        const snapshot = window.__benchSnapshot || (window.__benchSnapshot = VexMoraLiveSnapshot.build(window.__fixture(50000)));
        return __QUARNEL__.event.emit('bench-live-update', { sentAt: Date.now(), snapshot }).then(() => true);
      })()`, { timeout: 60000 });
      for (const page of windows) await page.waitFor(`window.__got.length === ${r + 1}`, { timeout: 30000 });
      const got = await Promise.all(windows.map((page) => page.evaluate(`window.__got[${r}]`)));
      delays.push(Math.max(...got.map((g) => g.at - g.sentAt)));
    }
    delays.sort((a, b) => a - b);
    const median = delays[Math.floor(delays.length / 2)];
    console.log('LIVE snapshot relayed by the program to three LIVE windows, parsed there');
    console.log(`  emit to the last window parsed: ${ms(median)}  (worst ${delays[delays.length - 1]} ms) vs 480 ms poll: ${ratio(median, 480)}  (goal < 0.10x)`);
  } finally {
    app.close();
  }
}

await inChromium();
await inProgram();
