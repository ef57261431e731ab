import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-model.js', 'live-direction.js', 'live-deck-wave.js');
const Wave = ctx.VexMoraDeckWave;
const MiB = 1024 * 1024;

test('bands take the peak of each column share, one value at least per column', () => {
  const features = { bassEnvelope: [0.1, 0.9, 0.2, 0.4], envelope: [1, 0, 0, 0.5], trebleEnvelope: [0, 0, 0.3, 0] };
  assert.deepEqual(JSON.parse(JSON.stringify(Wave.toBands(features, 2))), { low: [0.9, 0.4], mid: [1, 0.5], high: [0, 0.3] });
  // Fewer values than columns: every column repeats the value under it.
  assert.deepEqual([...Wave.toBands({ envelope: [0.2, 0.8] }, 4).mid], [0.2, 0.2, 0.8, 0.8]);
  assert.deepEqual([...Wave.toBands({}, 3).low], [0, 0, 0]);
  assert.equal(Wave.toBands({ envelope: new Array(10000).fill(0.5) }, 480).mid.length, 480);
});

// A deck wave whose page parts are fakes: `files` maps a track id to its status.
function harness(files, { decodeAs = () => ({ duration: 300, length: 300 * 44100, numberOfChannels: 2 }), read = () => ({ ok: true, status: 200, response: new ArrayBuffer(8) }) } = {}) {
  const log = { reads: [], closed: 0, opened: 0, validated: [], turns: [] };
  let clock = 1000;
  const wave = Wave.create({
    sourceOf: (t) => ({ type: t.streaming ? 'streaming' : 'local' }),
    fileStatus: (t) => files[t.id] || null,
    validateEntry: async (entry) => { log.validated.push(entry.absolutePath); return entry; },
    url: (path) => 'quarnel-file://' + path,
    read: async (address) => { log.reads.push(address); return read(address); },
    audioContext: () => {
      log.opened += 1;
      return { decodeAudioData: (bytes, ok, bad) => { try { ok(decodeAs()); } catch (error) { bad(error); } }, close: async () => { log.closed += 1; } };
    },
    extract: async () => ({ envelope: [0.5, 1], bassEnvelope: [1, 0.5], trebleEnvelope: [0.2, 0.1] }),
    now: () => clock,
    schedule: (fn) => log.turns.push(fn),
  });
  const turn = async () => {
    const fn = log.turns.shift();
    if (fn) fn();
    await new Promise((resolve) => setImmediate(resolve));
  };
  return { wave, log, turn, advance: (ms) => { clock += ms; } };
}

const found = (path, bytes = 5 * MiB) => ({ status: 'found', known: true, entry: { absolutePath: path, bytes } });

test('only a local, found or known file with a wave extension under 200 MiB is read', () => {
  const files = {
    wav: found('/music/a.wav'), opus: found('/music/a.opus'), big: found('/music/big.wav', 250 * MiB),
    relative: found('a.wav'), missing: { status: 'missing', entry: { absolutePath: '/music/m.wav' } },
    known: { status: 'unchecked', known: true, entry: { absolutePath: '/music/k.flac', bytes: 1 } },
    stream: found('/music/s.mp3'),
  };
  const { wave } = harness(files);
  const picked = Object.keys(files).filter((id) => wave.fileFor({ id, streaming: id === 'stream' }));
  assert.deepEqual(picked, ['wav', 'known']);
  assert.equal(wave.ensure({ id: 'opus' }), false, 'an opus file passes the drag check but gets no wave');
  assert.equal(wave.ensure({ id: 'big' }), false, 'a 250 MiB file is never read');
  assert.equal(wave.ensure({}), false);
});

test('one computation at a time, ready listeners told, six kept with the oldest out first', async () => {
  const files = Object.fromEntries(Array.from({ length: 8 }, (_, i) => ['t' + i, found('/music/t' + i + '.wav')]));
  const { wave, log, turn } = harness(files);
  const ready = [];
  wave.onReady((id) => ready.push(id));
  for (let i = 0; i < 8; i += 1) assert.equal(wave.ensure({ id: 't' + i }), true);
  assert.equal(wave.ensure({ id: 't0' }), false, 'already queued');
  assert.equal(log.turns.length, 1, 'only the first computation is scheduled');
  for (let i = 0; i < 8; i += 1) await turn();
  assert.deepEqual(ready, ['t0', 't1', 't2', 't3', 't4', 't5', 't6', 't7']);
  assert.deepEqual(log.validated, Object.values(files).map((f) => f.entry.absolutePath), 'each file is confirmed by the host first');
  assert.equal(log.reads[0], 'quarnel-file:///music/t0.wav');
  assert.equal(wave.bands({ id: 't0' }), null);
  assert.equal(wave.bands({ id: 't1' }), null);
  assert.deepEqual([...wave.bands({ id: 't7' }).low.slice(0, 2)], [1, 1]);
  assert.equal(wave.bands({ id: 't7' }).mid.length, 480);
  assert.equal(wave.ensure({ id: 't7' }), false, 'a kept wave is not computed again');
  assert.deepEqual([log.opened, log.closed], [8, 8]);
});

test('failures close the audio context, carry their reason, and wait five minutes', async () => {
  const cases = [
    ['a refused read', { read: () => ({ ok: false, status: 403, response: null }) }, 'Lecture refusée (403)'],
    ['over 900 s', { decodeAs: () => ({ duration: 901, length: 1000, numberOfChannels: 1 }) }, 'Fichier trop long'],
    ['over 90,000,000 samples', { decodeAs: () => ({ duration: 600, length: 45000001, numberOfChannels: 2 }) }, 'Fichier trop long'],
    ['a codec the engine lacks', { decodeAs: () => { throw new Error('EncodingError'); } }, 'EncodingError'],
  ];
  for (const [what, options, message] of cases) {
    const { wave, log } = harness({ a: found('/music/a.m4a') }, options);
    await assert.rejects(wave.compute({ id: 'a' }), { message }, what);
    assert.deepEqual([log.opened, log.closed], [1, 1], what);
  }
  const unlinked = harness({});
  await assert.rejects(unlinked.wave.compute({ id: 'a' }), { message: 'Fichier non relié' });

  const { wave, turn, advance, log } = harness({ a: found('/music/a.wav') }, { read: () => ({ ok: false, status: 0, response: null }) });
  assert.equal(wave.ensure({ id: 'a' }), true);
  await turn();
  // However often the cabin repaints, nothing is asked again before five minutes.
  for (let i = 0; i < 50; i += 1) assert.equal(wave.ensure({ id: 'a' }), false);
  advance(Wave.RETRY_MS - 1);
  assert.equal(wave.ensure({ id: 'a' }), false);
  advance(1);
  assert.equal(wave.ensure({ id: 'a' }), true);
  assert.equal(log.reads.length, 1);
});
