// Matching library tracks to the host's music index and to browser folders.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, loadCore, evaluate } from '../support/web-vm.mjs';

function nativeContext(globals = {}) {
  const ctx = loadServed(createContext({
    renderLibrary: () => true, showActivity() {}, setActivity() {}, finishActivity() {}, ...globals,
  }), 'vm-library.js');
  loadCore(ctx, (name) => /^(10|11|17|18|2\d|7[5-7])-/.test(name));
  return { ctx, run: (code) => evaluate(ctx, code) };
}

const entry = (absolutePath, relativePath) => ({ absolutePath, relativePath, bytes: 1, modifiedMs: 1 });
const report = (root, files, extra = {}) => ({ root, files, rootReadable: true, truncated: false, unreadable: 0, pendingChecks: 0, restored: false, ...extra });
const WINDOWS_FILES = [
  entry('E:\\Music\\House\\Artist\\Track.mp3', 'House\\Artist\\Track.mp3'),
  entry('E:\\Music\\Techno\\Artist\\Track.mp3', 'Techno/Artist/Track.mp3'),
  entry('E:\\Music\\Solo\\Only.mp3', 'Solo/Only.mp3'),
  entry('E:\\Music\\$RECYCLE.BIN\\Bin.mp3', '$RECYCLE.BIN/Bin.mp3'),
  entry('E:\\Music\\Exact\\Here.flac', 'Exact/Here.flac'),
];
const TRACKS = {
  relocated: 'file://localhost/D:/Crates/House/Artist/Track.mp3',
  ambiguous: 'file://localhost/D:/Other/Artist/Track.mp3',
  byName: 'Only.mp3',
  exact: 'file://localhost/E:/Music/Exact/Here.flac',
  gone: 'file://localhost/E:/Music/Gone/Lost%20One.mp3',
  otherExtension: 'file://localhost/E:/Music/Gone/Lost.wma',
  recycled: 'file://localhost/E:/Music/$RECYCLE.BIN/Bin.mp3',
  outside: 'file://localhost/F:/Elsewhere/Nope.mp3',
  streaming: 'https://soundcloud.com/dj/set',
};

function withLibrary(run, locations) {
  run("S").tracks = Object.entries(locations).map(([id, location]) => ({ id, artist: 'A', name: id, location }));
}

const statuses = (run) => JSON.parse(run(`JSON.stringify(Object.fromEntries(S.tracks.map((t) => {
  const s = nativeAudioStatus(t); return [t.id, [s.status, !!s.relocated, !!s.known, s.detail]];
})))`));

test('matchFolderPath prefers the longest unique suffix, then a unique name', () => {
  const { ctx, run } = nativeContext();
  ctx.paths = ['Crate/House/Artist/Track.mp3', 'Crate/Techno/Artist/Track.mp3', 'Solo/Only.mp3', 'A/Twice.mp3', 'B/Twice.mp3', 'C/%zz odd.mp3'];
  run('globalThis.ix = emptyFolderIndex(); paths.forEach((p) => indexFolderPath(ix, p)); indexFolderPath(ix, "")');
  const cases = [
    ['D:\\Other\\House\\Artist\\Track.mp3', 'path', 'Crate/House/Artist/Track.mp3', /^Chemin relatif correspondant dans le dossier choisi : Crate\/House/],
    ['file://localhost/D:/Zz/Artist/Track.mp3', 'ambiguous', null, /^2 fichiers partagent cette fin de chemin/],
    ['only.MP3', 'name', 'Solo/Only.mp3', /^Même nom de fichier : Solo\/Only\.mp3\./],
    ['X/Twice.mp3', 'ambiguous', null, /^2 fichiers portent ce nom\./],
    ['file:///srv//x\\C/%zz odd.mp3', 'path', 'C/%zz odd.mp3', /C\/%zz odd/],
    ['Y/Nothing.mp3', 'notfound', null, /^Aucune correspondance dans le dossier choisi\./],
    ['', 'notfound', null, /^Aucune/],
  ];
  for (const [location, status, match, detail] of cases) {
    ctx.loc = location;
    const result = run('matchFolderPath(loc, ix)');
    assert.deepEqual([result.status, result.match], [status, match], location);
    assert.match(result.detail, detail, location);
  }
  assert.equal(run('ix.names.get("twice.mp3").count'), 2);
});

test('a complete listing finds, relocates and declares missing only what it proves', async () => {
  const { ctx, run } = nativeContext();
  withLibrary(run, TRACKS);
  ctx.rep = report('E:\\Music', WINDOWS_FILES);
  const stats = await run('VexMoraNativeHooks.connect(rep, { background: true })');
  const s = statuses(run);
  const expected = {
    relocated: ['found', true, false, 'Piste relocalisée par correspondance unique de dossier et de nom.'],
    ambiguous: ['ambiguous', false, false, 'Plusieurs fichiers partagent ce chemin relatif : association manuelle nécessaire.'],
    byName: ['found', true, false, 'Piste reliée : un seul fichier porte ce nom dans tes dossiers.'],
    exact: ['found', false, false, 'Chemin absolu Rekordbox confirmé dans le dossier Windows.'],
    gone: ['missing', false, false, 'Fichier absent du dossier Windows sélectionné. Aucun fichier supprimé.'],
    // The host never lists a ".wma": its absence from the listing proves nothing.
    otherExtension: ['unchecked', false, false, s.outside[3]],
    recycled: ['unchecked', false, false, 'VEXMORA_SYSTEM_DIRECTORY_EXCLUDED'],
    outside: ['unchecked', false, false, 'Fichier hors du dossier Windows sélectionné ou non vérifiable. Sa disponibilité n’est pas garantie pour une nouvelle sélection.'],
    streaming: ['unconnected', false, false, ''],
  };
  assert.deepEqual(s, expected);
  assert.deepEqual([stats.files, stats.matched, stats.relocated, stats.missing, stats.ambiguous, stats.unchecked, stats.connected],
    [4, 3, 2, 1, 1, 3, true]);
  assert.deepEqual(JSON.parse(JSON.stringify(stats.examples)), [{ artist: 'A', name: 'gone', location: TRACKS.gone }]);
  assert.equal(run('VexMoraBridge.nativeStatus(S.tracks[3]).status'), 'found');
  assert.equal(run('nativeAudioMatch(S.tracks[1])'), null);
  assert.equal(run('nativeAudioMatch(S.tracks[0]).relativePath'), 'House\\Artist\\Track.mp3');
});

test('POSIX locations match the same way', async () => {
  const { ctx, run } = nativeContext();
  withLibrary(run, { here: 'file:///srv/music/a/b.mp3', gone: '/srv/music/c.mp3', moved: '/old/disk/a/b.mp3' });
  ctx.rep = report('/srv/music', [entry('/srv/music/a/b.mp3', 'a/b.mp3')]);
  await run('VexMoraNativeHooks.connect(rep, { background: true })');
  const s = statuses(run);
  assert.deepEqual([s.here[0], s.here[1], s.gone[0], s.moved[0], s.moved[1]], ['found', false, 'missing', 'found', true]);
});

test('restored, partial and unavailable indexes never declare a track missing', async () => {
  const { ctx, run } = nativeContext();
  withLibrary(run, { relocated: TRACKS.relocated, exact: TRACKS.exact, gone: TRACKS.gone });
  ctx.full = report('E:\\Music', WINDOWS_FILES);
  ctx.restored = report('E:/Music/', WINDOWS_FILES, { restored: true });
  ctx.partial = report('e:/music', WINDOWS_FILES.slice(0, 3), { truncated: true });
  await run('VexMoraNativeHooks.connect(restored, { background: true })');
  let s = statuses(run);
  assert.deepEqual(s.exact.slice(0, 3), ['unchecked', false, true]);
  assert.equal(s.exact[3], 'Fichier connu de l’index enregistré ; accès Windows vérifié à la demande.');
  assert.deepEqual(s.relocated.slice(0, 3), ['unchecked', true, true]);
  assert.equal(s.gone[0], 'unchecked');
  const restoredStats = run('VexMoraNativeHooks.stats()');
  assert.deepEqual([restoredStats.knownMatched, restoredStats.unchecked, restoredStats.matched], [2, 3, 0]);

  await run('VexMoraNativeHooks.connect(full, { background: true })');
  await run('VexMoraNativeHooks.connect(partial, { background: true })');
  s = statuses(run);
  assert.deepEqual(s.exact, ['unchecked', false, false, 'Entrée conservée de l’index précédent, non vérifiée par ce scan partiel.']);
  assert.equal(s.gone[0], 'unchecked');
  assert.equal(run('VexMoraNativeHooks.stats().retainedFiles'), 1);

  run('S.folderCheck = { native: true, results: new Map() }; VexMoraNativeHooks.setAvailability(false)');
  assert.equal(run('VexMoraNativeHooks.isAvailable()'), false);
  assert.equal(run('S.folderCheck'), null);
  assert.deepEqual(statuses(run).relocated.slice(0, 1).concat(statuses(run).relocated[3]),
    ['unchecked', 'Dossier Windows temporairement non vérifié. Index précédent conservé.']);
  await assert.rejects(run('VexMoraNativeHooks.verifyFiles()'), /WINDOWS_INDEX_NOT_READY/);
  run('VexMoraNativeHooks.disconnect()');
  assert.equal(statuses(run).exact[0], 'unconnected');
});

test('bad reports are refused and the index yields every 500 entries', async () => {
  const yields = [];
  const { ctx, run } = nativeContext();
  ctx.nextTask = () => { yields.push(1); return Promise.resolve(); };
  for (const bad of [null, {}, { root: 'E:/M' }, { files: [] }, { root: 'E:/M', files: [], rootReadable: false }]) {
    ctx.bad = bad;
    await assert.rejects(run('VexMoraNativeHooks.connect(bad)'), /^Error: WINDOWS_INDEX_INVALID_SCAN$/, JSON.stringify(bad));
  }
  const long = 'n'.repeat(10000);
  ctx.rep = report('E:/M', Array.from({ length: 1200 }, (_, i) => entry(`E:\\M\\%E0%A4%A\\${i}${i === 7 ? long : ''}.mp3`, `%E0%A4%A/${i}.mp3`))
    .concat([entry('', 'x.mp3'), { relativePath: 5 }, null, entry('E:/M/System Volume Information./z.mp3', 'System Volume Information./z.mp3')]));
  const progress = [];
  ctx.onProgress = (p) => progress.push([p.indexed, p.total]);
  ctx.timing = null;
  const stats = await run('VexMoraNativeHooks.connect(rep, { background: true, onProgress, onTiming: (t) => { timing = t; } })');
  assert.equal(stats.files, 1200);
  assert.deepEqual(progress, [[0, 1204], [500, 1204], [1000, 1204], [1204, 1204]]);
  assert.equal(yields.length, 2);
  assert.ok(Number.isFinite(ctx.timing.installMs) && 'indexBuildMs' in ctx.timing);
});

test('an on-demand check confirms, refuses or reports the host failure', async () => {
  const answers = [];
  const calls = [];
  const host = { core: { invoke: (cmd, args) => { calls.push([cmd, args.absolutePath]); const a = answers.shift(); return a instanceof Error ? Promise.reject(a) : Promise.resolve(a); } } };
  const { ctx, run } = nativeContext({ __QUARNEL__: host });
  withLibrary(run, { exact: TRACKS.exact, fresh: 'file://localhost/E:/Music/New/Fresh.mp3' });
  ctx.rep = report('E:\\Music', WINDOWS_FILES, { restored: true });
  await run('VexMoraNativeHooks.connect(rep, { background: true })');
  answers.push({ state: 'verified', file: WINDOWS_FILES[4], error: null });
  await run('nativeValidateTrack(S.tracks[0])');
  assert.deepEqual(statuses(run).exact.slice(0, 2), ['found', false]);
  answers.push({ state: 'verified', file: entry('E:\\Music\\New\\Fresh.mp3', 'New/Fresh.mp3'), error: null });
  await run('nativeValidateTrack(S.tracks[1])');
  assert.deepEqual(calls[1], ['native_check_music_file', 'E:\\Music\\New\\Fresh.mp3']);
  assert.equal(run('P.native.files.has("new/fresh.mp3")'), true);

  const failures = [
    [new Error('FOLDER_OFFLINE'), /FOLDER_OFFLINE/, 'unchecked'],
    [{ state: 'missing', file: null, error: null }, /^Error: WINDOWS_FILE_ACCESS_FAILED$/, 'missing'],
    [{ state: 'denied', file: null, error: 'PermissionDenied' }, /PermissionDenied/, 'inaccessible'],
  ];
  for (const [answer, message, status] of failures) {
    answers.push(answer);
    await assert.rejects(run('VexMoraNativeHooks.validateEntry(P.native.byAbsolute.get("e:/music/exact/here.flac"))'), message);
    assert.equal(statuses(run).exact[0], status);
  }
});

test('verifying the library stores a folder check that the report counts', async () => {
  const { ctx, run } = nativeContext();
  withLibrary(run, TRACKS);
  ctx.rep = report('E:\\Music', WINDOWS_FILES);
  await run('VexMoraNativeHooks.connect(rep, { background: true })');
  const counts = await run('VexMoraNativeHooks.verifyFiles()');
  assert.deepEqual([counts.path, counts.name, counts.ambiguous, counts.notfound, counts.unchecked, counts.excluded, counts.files], [3, 0, 1, 1, 3, 1, 4]);
  assert.equal(run('S.folderCheck.native'), true);
  assert.equal(run(`fileCheck(S.tracks[4]).status`), 'notfound');
  assert.deepEqual(run('JSON.stringify(folderReportCounts())'), JSON.stringify({ path: 3, name: 0, ambiguous: 1, notfound: 1, unchecked: 3, excluded: 1 }));
});

test('a folder chosen in the browser gives the same comparison', async () => {
  const { ctx, run } = nativeContext();
  withLibrary(run, { a: 'file://localhost/C:/Old/Crate/a.mp3', b: 'C:\\Old\\z.mp3', c: 'https://soundcloud.com/x' });
  ctx.files = [{ name: 'a.mp3', webkitRelativePath: 'Music/Crate/a.mp3' }, { name: 'notes.txt', webkitRelativePath: 'Music/notes.txt' }, { name: 'loose.ogg' }];
  await run('checkAudioFolder(files)');
  assert.deepEqual(JSON.parse(run('JSON.stringify([...S.folderCheck.results].map(([k, v]) => [k, v.status]))')),
    [['file://localhost/C:/Old/Crate/a.mp3', 'path'], ['C:\\Old\\z.mp3', 'notfound']]);
  assert.deepEqual(JSON.parse(run('JSON.stringify(S.folderCheck.roots)')), ['Music', 'Fichiers sélectionnés']);
  const connected = await run('connectAudioFiles(files)');
  assert.deepEqual([connected.files, connected.matched], [2, 1]);
  assert.equal(run('localAudioMatch(S.tracks[0]).name'), 'a.mp3');
  run('P.manual.set(audioFileKey(S.tracks[1]), { name: "linked.mp3" })');
  assert.equal(run('localAudioMatch(S.tracks[1]).name'), 'linked.mp3');
  assert.equal(run('audioFileKey({ id: 7, location: "" })'), '7');
});
