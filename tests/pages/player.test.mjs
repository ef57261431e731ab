// The player engine and the audition lab on the real page with a fake host:
// the load epoch, the source order and its statuses, stepping over streaming
// entries, and the lab's offsets on the page clock. Media playback is recorded,
// not decoded: play() answers at once and notes which element it was asked of.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const HOST = {
  commands: {
    native_check_music_file: (args) => window.__check(args),
    native_probe_music_folder: () => ({ configured: false, connected: false, root: null, state: 'none' }),
    native_get_music_folder: () => ({ root: null, extraRoots: [] }),
  },
};

const INIT = `
  window.__played = [];
  HTMLMediaElement.prototype.play = function () {
    window.__played.push({ id: this.id, slot: this.dataset.labSlot || '', src: this.getAttribute('src') || '', at: Date.now() });
    return Promise.resolve();
  };
  // Nothing is decoded here, so the media errors of the undecoded addresses are held back.
  document.addEventListener('error', (event) => { if (event.target instanceof HTMLMediaElement) event.stopImmediatePropagation(); }, true);
  window.__check = (args) => {
    if (/outside/.test(args.absolutePath)) return Promise.reject('FILE_OUTSIDE_MUSIC_FOLDERS');
    const wait = /slow/.test(args.absolutePath) ? 400 : 0;
    return new Promise((resolve) => setTimeout(() => resolve({ state: 'verified', file: { absolutePath: args.absolutePath, relativePath: 'x' } }), wait));
  };
`;

const local = (id, name, extra = {}) => ({ id, name, artist: 'Ana', bpm: 124, key: '8A', location: `file://localhost/home/dj/Music/${name}.wav`, ...extra });
const LIBRARY = [
  local('slow', 'slow'),
  local('fast', 'fast'),
  local('out', 'outside'),
  { id: 'sp1', name: 'Sp1', artist: 'Bo', location: 'https://open.spotify.com/track/1' },
  { id: 'sp2', name: 'Sp2', artist: 'Bo', location: 'https://open.spotify.com/track/2' },
  local('last', 'last', { bpm: 127 }),
  { id: 'ex', name: 'Extract', artist: 'Cy', previewUrl: 'https://cdn.example.org/p.mp3' },
  local('aca3', 'Song (Acapella)', { bpm: 127 }),
  local('aca5', 'Other (Acapella)', { bpm: 129 }),
];

async function playerPage(options = {}) {
  const tab = await site.page('core-unwrapped.html', { host: HOST, init: INIT, ...options });
  await waitForCoreReady(tab);
  await tab.evaluate((tracks) => VexMoraBridge.libraryTools.applySnapshot({ tracks }), LIBRARY);
  return tab;
}

const until = (tab, fn, arg) => tab.waitForFunction(fn, arg, { polling: 20, timeout: 10000 });
const status = (tab) => tab.evaluate(() => document.getElementById('playerStatus').textContent);

test('two quick clicks while the host verifies the first: only the second plays and speaks', async () => {
  const tab = await playerPage();
  const seen = [];
  await tab.exposeFunction('__seen', (text) => seen.push(text));
  await tab.evaluate(() => new MutationObserver(() => window.__seen(document.getElementById('playerStatus').textContent))
    .observe(document.getElementById('playerStatus'), { childList: true, characterData: true, subtree: true }));
  await tab.evaluate(() => { VexMoraListen.listen(S.tracks, 0); VexMoraListen.listen(S.tracks, 1); });
  await until(tab, () => window.__played.length === 1);
  await tab.waitForTimeout(600);
  const played = await tab.evaluate(() => window.__played.map((p) => p.src));
  assert.deepEqual(played, ['quarnel-file://localhost/' + encodeURIComponent('/home/dj/Music/fast.wav')]);
  assert.ok(seen.every((text) => !/slow/.test(text)), `no status of the first: ${seen}`);
  assert.equal(await status(tab), 'Lecture depuis le dossier Windows · fast');
});

test('each source speaks its own status, in order of preference', async () => {
  const tab = await playerPage();
  const play = (id) => tab.evaluate((i) => { window.__played = []; return startListening(S.tracks, S.tracks.findIndex((t) => t.id === i)); }, id);
  // A file linked in the page goes first, as an object URL.
  await tab.evaluate(() => P.manual.set(audioFileKey(findTrack('fast')), new File(['x'], 'fast-own.wav', { type: 'audio/wav' })));
  await play('fast');
  assert.equal(await status(tab), 'Fichier local · fast-own.wav');
  assert.match(await tab.evaluate(() => window.__played[0].src), /^blob:/);
  // A name-only match of a connected folder is not taken: the host is asked instead.
  await tab.evaluate(() => { P.manual.clear(); P.files.set('Elsewhere/slow.wav', new File(['x'], 'slow.wav')); indexFolderPath(P.index, 'Elsewhere/slow.wav'); });
  assert.equal(await tab.evaluate(() => localAudioMatch(findTrack('slow'))), null);
  await play('slow');
  assert.equal(await status(tab), 'Lecture depuis le dossier Windows · slow');
  await play('out');
  assert.equal(await status(tab), 'Accès Windows non confirmé : FILE_OUTSIDE_MUSIC_FOLDERS');
  assert.deepEqual(await tab.evaluate(() => [window.__played.length, document.getElementById('mainAudio').getAttribute('src')]), [0, null]);
  await play('ex');
  assert.equal(await status(tab), 'Extrait catalogue · durée limitée');
  await play('sp1');
  assert.equal(await status(tab), 'Lecture arrêtée : aucun audio disponible. Utilise le lien de la plateforme.');
});

test('stepping skips streaming entries and says so; none left leaves everything as it was', async () => {
  const tab = await playerPage();
  const toast = () => tab.evaluate(() => document.getElementById('toast').textContent);
  await tab.evaluate(() => startListening(S.tracks.slice(1, 6), 0));
  await tab.evaluate(() => stepPlayer(1));
  await until(tab, () => P.pos === 1);
  await tab.evaluate(() => stepPlayer(1));
  await until(tab, () => P.pos === 4);
  assert.equal(await toast(), 'Streaming sauté : lecture du titre local le plus proche.');
  assert.equal(await tab.evaluate(() => stepPlayer(1)), false);
  assert.equal(await toast(), 'Aucun autre titre local dans ce sens de la liste.');
  assert.equal(await tab.evaluate(() => P.pos), 4);
  await tab.evaluate(() => startListening(S.tracks.slice(3, 5), 0));
  assert.equal(await tab.evaluate(() => stepPlayer(1)), false, 'a queue of streaming tracks only');
});

test('the lab starts A and B apart by the offset, refuses offsets beyond 30 s and stops when the player starts', async () => {
  const tab = await playerPage();
  await tab.clock.install();
  const lab = (code) => tab.evaluate(code);
  assert.equal(await lab(() => VexMoraBridge.lab.choose('A', 'sp1')), false, 'a streaming choice is refused');
  assert.equal(await lab(() => VexMoraBridge.lab.choose('A', 'fast')), true);
  assert.equal(await lab(() => VexMoraBridge.lab.choose('B', 'fast')), true);
  assert.equal(await lab(() => VexMoraBridge.lab.appendPair()), false, 'A equal to B adds nothing');
  await lab(() => VexMoraBridge.lab.choose('B', 'last'));
  const start = async (offset) => {
    await tab.evaluate((o) => { window.__played = []; document.getElementById('labOffset').value = o; startLab(); }, offset);
    await tab.clock.runFor(1);
    return tab.evaluate(() => window.__played.map((p) => p.slot));
  };
  // The slots in start order and the delay between the two starts, in page-clock ms.
  const starts = () => tab.evaluate(() => [window.__played.map((p) => p.slot), window.__played.length === 2 ? window.__played[1].at - window.__played[0].at : null]);
  assert.deepEqual(await start('30'), ['A'], 'A starts at once');
  await tab.clock.runFor(31_000);
  assert.deepEqual(await starts(), [['A', 'B'], 30_000]);
  assert.deepEqual(await start('-2.5'), ['B']);
  await tab.clock.runFor(3_000);
  assert.deepEqual(await starts(), [['B', 'A'], 2_500]);
  assert.deepEqual(await start('abc'), ['A', 'B'], 'a non-number reads as 0: both at once');
  for (const refused of ['30.1', '-30.1']) {
    assert.deepEqual(await start(refused), []);
    assert.equal(await tab.evaluate(() => document.getElementById('labStatus').textContent), 'Décalage entre −30 et +30 secondes.');
  }
  await start('5');
  assert.equal(await tab.evaluate(() => LAB.labAudio.length), 2);
  await tab.evaluate(() => startListening(S.tracks, 1));
  await tab.clock.runFor(10_000);
  assert.deepEqual(await tab.evaluate(() => [LAB.labAudio.length, LAB.labTimers.length, window.__played.filter((p) => p.slot).length]), [0, 0, 1],
    'the player start stopped the lab and cancelled its delayed start');
});

test('the a cappella search offers one 3 BPM away and not one 5 BPM away', async () => {
  const tab = await playerPage();
  await tab.evaluate(() => { VexMoraBridge.lab.choose('A', 'fast'); document.getElementById('labAcapella').click(); });
  const offered = await tab.evaluate(() => [...document.querySelectorAll('#labAcapellas [data-lab-id]')].map((b) => b.getAttribute('data-lab-id')));
  assert.deepEqual(offered, ['aca3']);
});
