import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

// Timers, Date.now and performance.now on one hand-moved clock.
function fakeClock() {
  let now = 1_000_000;
  let seq = 0;
  const timers = new Map();
  const add = (fn, ms, every) => {
    const id = ++seq;
    timers.set(id, { fn, at: now + Math.max(0, Number(ms) || 0), every });
    return id;
  };
  const clear = (id) => timers.delete(id);
  return {
    globals: {
      setTimeout: (fn, ms) => add(fn, ms, 0),
      clearTimeout: clear,
      setInterval: (fn, ms) => add(fn, ms, Math.max(1, ms)),
      clearInterval: clear,
      Date: { now: () => now },
      performance: { now: () => now },
    },
    // Runs every timer due within `ms`, letting answers settle between them.
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        await new Promise((resolve) => setImmediate(resolve));
        let next = null;
        for (const [id, t] of timers) if (t.at <= end && (!next || t.at < next[1].at)) next = [id, t];
        if (!next) break;
        const [id, t] = next;
        now = Math.max(now, t.at);
        if (t.every) t.at = now + t.every;
        else timers.delete(id);
        t.fn();
      }
      now = end;
      await new Promise((resolve) => setImmediate(resolve));
    },
  };
}

function library(n, prefix = 't') {
  return Array.from({ length: n }, (_, i) => ({ id: prefix + i, artist: 'A', title: 'T' + i,
    path: '/music/' + prefix + i + '.mp3', bytes: 1000 + i, mtime: 5 }));
}

// The module on a stubbed host: `answer(cmd, args)` gives each command's answer.
function setUp({ tracks = library(10), view = 'home', answer, storage } = {}) {
  const clock = fakeClock();
  const calls = [];
  const state = { connected: true, tracks, view };
  const ctx = createContext({
    ...clock.globals,
    VexMoraBridge: {
      state,
      trackSource: () => ({ type: 'local' }),
      nativeStatus: (t) => ({ status: 'found', entry: { absolutePath: t.path, bytes: t.bytes, modifiedMs: t.mtime } }),
      save: () => {},
    },
    VexMoraNativeHooks: { isAvailable: () => state.connected },
    __QUARNEL__: { core: {
      convertFileSrc: (p) => 'quarnel-file://localhost/' + encodeURIComponent(p),
      invoke: (cmd, args) => {
        calls.push({ cmd, args });
        return Promise.resolve().then(() => (answer || defaultAnswer)(cmd, args));
      },
    } },
  });
  if (storage) for (const [k, v] of Object.entries(storage)) ctx.localStorage.setItem(k, v);
  loadServed(ctx, 'vm-hash.js', 'vm-library.js', 'vexmora-artwork-lazy.js');
  const lazy = ctx.VexMoraArtworkLazy;
  const extractions = () => calls.filter((c) => c.cmd === 'native_extract_local_artwork');
  const press = () => ctx.dispatchEvent(new ctx.Event('keydown'));
  return { ctx, clock, calls, state, lazy, extractions, press };
}

function defaultAnswer(cmd, args) {
  if (cmd === 'native_extract_local_artwork') {
    return { found: true, absolutePath: null, dataUrl: args.includeDataUrl ? 'data:image/png;base64,iVBO' : null,
      mimeType: 'image/png', cacheKey: keyFor(args.absolutePath), bytes: 3, source: 'embedded-tag-cache' };
  }
  if (cmd === 'native_read_cached_artwork') {
    return { found: true, absolutePath: null, dataUrl: 'data:image/png;base64,iVBO', mimeType: 'image/png',
      cacheKey: args.cacheKey, bytes: 3, source: 'embedded-cache' };
  }
  throw new Error('unexpected ' + cmd);
}

const keyFor = (path) => (path.length.toString(16).padStart(16, '0')) + '.png';
const stampOf = (t) => ['r1455', t.path, t.bytes, t.mtime].join('|');

test('the library signature samples keys and hashes UTF-16 units with FNV-1a', () => {
  const { lazy } = setUp();
  const { librarySignature, fnv1a32 } = lazy.model;
  assert.equal(fnv1a32('a').toString(16), 'e40c292c');
  assert.equal(fnv1a32('foobar').toString(16), 'bf9cf968');
  // One unit per step: U+0100 is one XOR of 0x100, not two UTF-8 bytes.
  assert.equal(fnv1a32('\u0100'), Math.imul(2166136261 ^ 0x100, 16777619) >>> 0);
  assert.equal(librarySignature([]), '0');

  const changed = (tracks, index) => {
    const copy = tracks.map((t) => ({ ...t }));
    copy[index].id += 'x';
    return librarySignature(copy) !== librarySignature(tracks);
  };
  const hundred = library(100);
  assert.match(librarySignature(hundred), /^100-[0-9a-f]+$/);
  for (const index of [0, 37, 99]) assert.ok(changed(hundred, index), 'index ' + index);
  const big = library(6400);
  for (const index of [0, 100, 6300, 6399]) assert.ok(changed(big, index), 'index ' + index);
  for (const index of [37, 6398]) assert.ok(!changed(big, index), 'index ' + index);
});

test('nothing is extracted before the first key press, cached covers still hydrate', async () => {
  const tracks = library(4);
  tracks[0].artworkCacheKey = '00000000000000aa.png';
  const { clock, calls, lazy, extractions, press } = setUp({ tracks });
  lazy.scan();
  assert.equal(lazy.hydrateStored(8), 1);
  await clock.advance(5000);
  assert.equal(extractions().length, 0);
  assert.deepEqual(calls.map((c) => c.cmd), ['native_read_cached_artwork']);
  assert.match(tracks[0].artworkUrl, /^data:image\/png/);
  assert.ok(!Object.keys(tracks[0]).includes('artworkUrl'), 'the runtime URL is never saved');

  press();
  await clock.advance(1200 + 600 + 4000);
  assert.deepEqual(extractions().map((c) => c.args.absolutePath), tracks.slice(1).map((t) => t.path));
  assert.ok(extractions().every((c) => c.args.includeDataUrl === true));
  assert.equal(tracks[1].artworkCacheKey, keyFor(tracks[1].path));
  assert.equal(tracks[1].embeddedArtworkChecked, stampOf(tracks[1]));
});

test('a changed file stamp forgets the key and extracts again; the registry follows', async () => {
  const tracks = library(1);
  const old = { key: '00000000000000aa.png', stamp: 'r1455|/music/t0.mp3|1|1', verified: 1 };
  const { ctx, clock, lazy, extractions, press } = setUp({ tracks,
    storage: { 'vm-artwork-cache-r146': JSON.stringify({ t0: old }) } });
  await clock.advance(1400);
  assert.equal(tracks[0].artworkCacheKey, old.key);
  press();
  await clock.advance(1200 + 600 + 1000);
  assert.equal(extractions().length, 1);
  assert.equal(tracks[0].artworkCacheKey, keyFor(tracks[0].path));
  assert.equal(tracks[0].artworkCacheStamp, stampOf(tracks[0]));
  await clock.advance(2200);
  const saved = JSON.parse(ctx.localStorage.getItem('vm-artwork-cache-r146'));
  assert.deepEqual(saved.t0, { key: keyFor(tracks[0].path), stamp: stampOf(tracks[0]), verified: 1 });
  // The same stamp again: nothing to do.
  lazy.scan();
  await clock.advance(2000);
  assert.equal(extractions().length, 1);
});

test('a failed file waits five minutes, or only until the retry event', async () => {
  const tracks = library(1);
  let fail = true;
  const { ctx, clock, lazy, extractions, press } = setUp({ tracks, answer: (cmd, args) => {
    if (fail) throw new Error('AUDIO_INACCESSIBLE: ' + 'x'.repeat(300));
    return defaultAnswer(cmd, args);
  } });
  press();
  await clock.advance(1200 + 600 + 1000);
  assert.equal(extractions().length, 1);
  assert.equal(tracks[0].embeddedArtworkError.length, 220);
  assert.equal(tracks[0].embeddedArtworkMissing, 0);
  assert.equal(lazy.stats.errors, 1);

  lazy.scan();
  await clock.advance(298000);
  lazy.scan();
  await clock.advance(1000);
  assert.equal(extractions().length, 1, 'still inside the five minutes');
  await clock.advance(2000);
  lazy.scan();
  await clock.advance(1000);
  assert.equal(extractions().length, 2, 'retried after five minutes');

  lazy.scan();
  await clock.advance(1000);
  assert.equal(extractions().length, 2);
  fail = false;
  ctx.dispatchEvent(new ctx.Event('vexmora:file-access-retry'));
  lazy.scan();
  await clock.advance(1000);
  assert.equal(extractions().length, 3);
  assert.ok(tracks[0].artworkCacheKey);
});

test('a late answer of an older generation changes nothing', async () => {
  const tracks = library(1);
  let release;
  const { clock, lazy, press } = setUp({ tracks, answer: (cmd, args) =>
    new Promise((resolve) => { release = () => resolve(defaultAnswer(cmd, args)); }) });
  press();
  await clock.advance(1200 + 600 + 10);
  assert.equal(typeof release, 'function');
  lazy.scan();
  release();
  await clock.advance(10);
  assert.equal(tracks[0].artworkCacheKey, undefined);
  assert.equal(tracks[0].embeddedArtworkChecked, undefined);
});

test('outside the full scan at most 96 extractions run per page load', async () => {
  const tracks = library(120);
  const { clock, lazy, extractions, press } = setUp({ tracks, view: 'sets' });
  press();
  await clock.advance(1200);
  for (const t of tracks) lazy.ensure(t);
  await clock.advance(120 * 700);
  assert.equal(extractions().length, 96);
});

test('the full scan asks for no data URLs, keeps its queue short and resumes where it stopped', async () => {
  const tracks = library(2000);
  const { ctx, clock, state, lazy, extractions, press } = setUp({ tracks, view: 'sets' });
  press();
  lazy.scanLibrary();
  let highest = 0;
  while (extractions().length < 500) {
    await clock.advance(40);
    highest = Math.max(highest, lazy.pending);
  }
  assert.ok(highest <= 6, 'at most 5 queued and 1 running, saw ' + highest);
  assert.ok(extractions().every((c) => c.args.includeDataUrl === false));
  assert.equal(lazy.stats.state, 'running');
  const done = extractions().length;
  lazy.cancelLibraryScan();
  assert.equal(lazy.stats.state, 'cancelled');
  const saved = JSON.parse(ctx.localStorage.getItem('vm-artwork-fullscan-r1492'));
  assert.equal(saved.total, 2000);
  assert.equal(saved.cursor, done);
  assert.equal(saved.signature, lazy.model.librarySignature(tracks));
  assert.equal(tracks[done].artworkCacheKey, undefined);

  lazy.scanLibrary();
  await clock.advance(2000);
  assert.equal(extractions()[done].args.absolutePath, tracks[done].path, 'resumed at the first unresolved index');
  lazy.cancelLibraryScan();

  state.tracks = [...tracks, ...library(1, 'new')];
  const before = extractions().length;
  lazy.scanLibrary();
  await clock.advance(2000);
  assert.equal(lazy.stats.scannedTracks > 0, true);
  // Every track up to the resumed point is already present now: the scan restarted at 0
  // and skipped them, so its counters say so.
  assert.ok(lazy.stats.present >= done, 'restarted at 0: ' + lazy.stats.present);
  assert.ok(extractions().length > before);
  lazy.cancelLibraryScan();
});

test('with storage refusing writes the registry lives on in memory', async () => {
  const tracks = library(3);
  const { ctx, clock, state, press } = setUp({ tracks });
  ctx.localStorage.setItem = () => { throw new Error('QuotaExceededError'); };
  press();
  await clock.advance(1200 + 600 + 3000);
  assert.ok(tracks.every((t) => t.artworkCacheKey));
  // A reloaded library (new track objects) gets the keys back from the registry kept in memory.
  state.tracks = tracks.map(({ id, artist, title, path, bytes, mtime }) => ({ id, artist, title, path, bytes, mtime }));
  ctx.dispatchEvent(new ctx.Event('vexmora:library-updated'));
  await clock.advance(300);
  assert.deepEqual(state.tracks.map((t) => t.artworkCacheKey), tracks.map((t) => t.artworkCacheKey));
  assert.equal(ctx.localStorage.getItem('vm-artwork-cache-r146'), null);
});
