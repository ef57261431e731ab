import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, freshIndexedDB, loadServed } from '../support/web-vm.mjs';

// The engine's audio side against a fake host folder; analysis is the real
// pipeline on a fake decoder, so the cache and the checks are the product's.
function setup({ files, durations = {}, db = freshIndexedDB(), xml = null } = {}) {
  const decoded = [];
  const host = { connected: true };
  const ctx = loadServed(createContext({
    ...db,
    AudioContext: class {
      decodeAudioData(bytes, ok) {
        const name = new TextDecoder().decode(bytes);
        decoded.push(name);
        const seconds = durations[name] ?? 240;
        const rate = 2000;
        const data = new Float32Array(seconds * rate);
        for (let i = 0; i < data.length; i += 1) data[i] = (i / rate > 20 ? 0.8 : 0.2) * Math.sin(i / 3);
        ok({ sampleRate: rate, numberOfChannels: 1, length: data.length, duration: seconds, getChannelData: () => data });
      }
      close() { return Promise.resolve(); }
    },
  }), 'live-audio-structure.js', 'live-local-library.js', 'live-coach-audio.js');
  const reads = [];
  const engine = ctx.VexMoraCoachAudio.create({
    invoke: async (cmd) => (cmd === 'native_get_music_folder' ? { connected: host.connected, root: '/music' }
      : { root: '/music', files: files.map((f) => ({ absolutePath: `/music/${f}`, relativePath: f, bytes: 1000, modifiedMs: 7 })) }),
    read: async (path) => {
      reads.push(path);
      if (path.includes('locked')) return { ok: false, status: 403, response: null };
      return { ok: true, status: 200, response: new TextEncoder().encode(path.split('/').pop()).buffer };
    },
    library: ctx.VexMoraLocalLibrary,
    structure: ctx.VexMoraAudioStructure,
    xml: () => xml,
  });
  return { engine, decoded, reads, ctx, host };
}
const pair = (a, b) => ({ outgoing: { track: a, deck: 1 }, incoming: { track: b, deck: 2 } });
const A = { artist: 'Ana', title: 'First', bpm: 124 };
const B = { artist: 'Bo', title: 'Second', bpm: 126 };

test('both tracks of a transition are matched, analysed one after the other and cached', async () => {
  const db = freshIndexedDB();
  const first = setup({ files: ['x/Ana First.wav', 'y/Second.flac', 'z/Other.mp3'], db });
  await first.engine.start();
  assert.equal(first.engine.folder().source, 'native');
  await first.engine.request(pair(A, B));
  assert.deepEqual(first.decoded, ['Ana First.wav', 'Second.flac']);
  const analysis = first.engine.analysisFor(A, 1);
  assert.equal(analysis.role, 'sortant');
  assert.equal(analysis.fileConfirmed, true);
  assert.equal(analysis.gridValidation, 'manual-required');
  assert.equal(analysis.gridEvidence, 'Grille XML absente : repères indicatifs');
  assert.equal(analysis.durationSeconds, 240);
  assert.ok(analysis.envelope.length <= 200);
  assert.equal(first.engine.statusOf(B).state, 'done');
  const again = setup({ files: ['x/Ana First.wav', 'y/Second.flac'], db });
  await again.engine.start();
  await again.engine.request(pair(A, B));
  assert.deepEqual(again.decoded, [], 'a reload answers from the cache');
  assert.deepEqual(JSON.parse(JSON.stringify(again.engine.analysisFor(B).markers)), JSON.parse(JSON.stringify(first.engine.analysisFor(B).markers)));
});

test('a duration 8 s away from rekordbox leaves the track ambiguous; missing and refused files get their status', async () => {
  const { engine } = setup({ files: ['Ana First.wav', 'Bo Second.wav', 'T.mp3', 'x/T.mp3'], durations: { 'Ana First.wav': 302 } });
  await engine.start();
  await engine.request(pair({ ...A, durationSeconds: 310 }, { ...B, durationSeconds: 244 }));
  assert.equal(engine.statusOf(A).state, 'ambiguous');
  assert.equal(engine.analysisFor(A), null);
  assert.equal(engine.statusOf(B).state, 'done', '4 s is within max(5 s, 2 %)');
  await engine.request(pair({ title: 'Nowhere', bpm: 124 }, { title: 'T', bpm: 124 }));
  assert.equal(engine.statusOf({ title: 'Nowhere' }).state, 'missing');
  assert.equal(engine.statusOf({ title: 'T' }).state, 'ambiguous');
  assert.equal(engine.statusOf({ title: 'T' }).candidates.length, 2);
  const locked = setup({ files: ['locked/Ana First.wav', 'Bo Second.wma'] });
  await locked.engine.start();
  await locked.engine.request(pair(A, { ...B, bpm: 0 }));
  assert.match(locked.engine.statusOf(A).text, /^Lecture audio Desktop refusée \(403\)/);
  assert.equal(locked.engine.statusOf(B).state, 'missing', 'a .wma file is not in the catalogue');
});

test('a change of folder during an analysis cancels it and the next folder starts again', async () => {
  const { engine, decoded } = setup({ files: ['Ana First.wav', 'Bo Second.wav'] });
  await engine.start();
  const running = engine.request(pair(A, B));
  engine.folderUpdated();
  await running;
  await new Promise((resolve) => setTimeout(resolve, 50));
  while (!engine.idle()) await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(engine.folder().revision, 2);
  assert.ok(decoded.length >= 2);
  assert.equal(engine.statusOf(A).state, 'done');
  assert.equal(engine.statusOf(B).state, 'done');
});

test('without IndexedDB the analysis is still answered; a bad stored XML value is ignored; a lost folder is forgotten', async () => {
  const blocked = setup({ files: ['Ana First.wav'], db: { indexedDB: { open() { throw new Error('QuotaExceededError'); } } } });
  await blocked.engine.start();
  await blocked.engine.request(pair(A, null));
  assert.equal(blocked.engine.analysisFor(A).fileConfirmed, true);

  const db = freshIndexedDB();
  const seeded = setup({ files: ['Ana First.wav'], db, xml: { fromRecords: () => { throw new Error('not a record list'); } } });
  await seeded.ctx.VexMoraLocalLibrary.dbSet('prefs', 'rekordbox-xml-tracks', { not: 'a list' });
  await seeded.engine.start();
  await seeded.engine.request(pair(A, null));
  assert.equal(seeded.engine.analysisFor(A).gridValidation, 'manual-required');

  const s = setup({ files: ['Ana First.wav'] });
  await s.engine.start();
  await s.engine.request(pair(A, null));
  assert.equal(s.engine.folder().files, 1);
  s.host.connected = false;
  await s.engine.folderUpdated();
  assert.deepEqual([s.engine.folder().files, s.engine.folder().source, s.engine.statusOf(A)], [0, '', null]);
});

test('a corroborated XML grid calibrates the analysis with its offset', async () => {
  const xml = {
    fromRecords: (records) => ({ records }),
    lookup: () => ({ status: 'unique' }),
    fileFor: () => null,
    checkGrid: (track, index, analysis) => (analysis.markers ? { status: 'corroborated', offsetSeconds: 0.12, reason: 'Battements audio cohérents' } : null),
  };
  const db = freshIndexedDB();
  const { engine, ctx } = setup({ files: ['Ana First.wav'], xml, db });
  await ctx.VexMoraLocalLibrary.dbSet('prefs', 'rekordbox-xml-tracks', [{ title: 'First' }]);
  await engine.start();
  await engine.request(pair(A, null));
  const analysis = engine.analysisFor(A);
  assert.deepEqual([analysis.gridCalibrated, analysis.beatOffsetSeconds, analysis.gridValidation, analysis.gridAudioChecked],
    [true, 0.12, 'xml-audio-crosscheck', true]);
});
