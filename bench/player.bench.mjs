// The preview player and discovery. In the real program: from the play call to
// the audio element's "playing" event for a local file through the local-file
// scheme, and a seek to the middle, beside the same file played and sought from
// a blob URL in the same run. In node: rediscovery and the pack scanner over a
// 50,000-track library beside one plain filter pass over the same library.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { hostSettingsScript } from '../tools/web/stage.mjs';
import { launchQuarnel, makeHome } from '../tests/support/e2e.mjs';
import { ROOT, createContext, evaluate, loadCore, loadServed } from '../tests/support/web-vm.mjs';

const ROUNDS = 7;
const TRACKS = 50000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (v) => `${v.toFixed(2).padStart(9)} ms`;
const line = (name, value, base, goal) => console.log(`${name.padEnd(42)} ${ms(value)} beside ${ms(base)}  ratio ${(value / base).toFixed(2)} (goal ≤ ${goal})`);

async function playback() {
  const home = makeHome();
  const music = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-player-bench-')));
  const file = path.join(music, 'Bench - Tone.wav');
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', file, 'synth', '120', 'sine', '220', 'vol', '0.2']);
  const app = await launchQuarnel({ home, dialogAnswers: [music] });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor('window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 30000 });
    await main.evaluate('__QUARNEL__.core.invoke("native_select_music_directory", { title: "Dossier" })');
    await main.evaluate(`__QUARNEL__.core.invoke("native_prepare_music_folder", { root: ${JSON.stringify(music)} })
      .then((prepared) => __QUARNEL__.core.invoke("native_commit_music_folder", { token: prepared.token }))`);
    const track = { id: 'b', name: 'Tone', artist: 'Bench', location: 'file://localhost' + file.split('/').map(encodeURIComponent).join('/') };
    await main.evaluate(`(async () => {
      const got = await VexMoraLocalFile.read(VexMoraLocalFile.url(${JSON.stringify(file)}));
      window.__blob = URL.createObjectURL(new Blob([got.response], { type: 'audio/wav' }));
      window.__once = (el, name) => new Promise((resolve) => el.addEventListener(name, resolve, { once: true }));
      window.__seek = async (a) => { const t = performance.now(); const done = __once(a, 'seeked'); a.currentTime = a.duration / 2; await done; return performance.now() - t; };
    })()`);
    const scheme = { start: [], seek: [] };
    const blob = { start: [], seek: [] };
    for (let round = 0; round < ROUNDS; round += 1) {
      const one = await main.evaluate(`(async () => {
        const a = document.getElementById('mainAudio');
        VexMoraBridge.libraryTools.clearAudio();
        const t = performance.now();
        const playing = __once(a, 'playing');
        VexMoraListen.listen([${JSON.stringify(track)}], 0);
        await playing;
        const start = performance.now() - t;
        return [start, await __seek(a)];
      })()`, { timeout: 30000 });
      scheme.start.push(one[0]);
      scheme.seek.push(one[1]);
      const two = await main.evaluate(`(async () => {
        const a = document.getElementById('mainAudio');
        VexMoraBridge.libraryTools.clearAudio();
        const t = performance.now();
        const playing = __once(a, 'playing');
        a.src = window.__blob;
        a.play();
        await playing;
        const start = performance.now() - t;
        return [start, await __seek(a)];
      })()`, { timeout: 30000 });
      blob.start.push(two[0]);
      blob.seek.push(two[1]);
    }
    line('local file: click to playing', median(scheme.start), median(blob.start), 1.5);
    line('local file: seek to the middle', median(scheme.seek), median(blob.seek), 2);
  } finally {
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(music, { recursive: true, force: true });
  }
}

function discovery() {
  const ctx = createContext({ save() {}, showActivity() {}, setActivity() {}, finishActivity() {} });
  vm.runInContext(hostSettingsScript(path.join(ROOT, 'config/app.json')), ctx);
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (name) => /^(10|11|13|17|18|2\d|41|61|90|91)-/.test(name));
  const genres = ['House', 'Techno', 'Tech House', 'Afro House', 'Minimal', 'Trance'];
  evaluate(ctx, `S.tracks = Array.from({ length: ${TRACKS} }, (_, i) => ({ id: 't' + i, artist: 'Artist ' + (i % 4000), name: 'Track ' + i + (i % 7 ? '' : ' (Extended Mix)'),
    genre: ${JSON.stringify(genres)}[i % 6], bpm: 118 + (i % 12), key: (1 + (i % 12)) + 'A', location: 'file://localhost/Music/' + i + '.mp3' }));
    S.generated = S.tracks.slice(0, 40);
    S.saved = Array.from({ length: 30 }, (_, s) => ({ id: 's' + s, tracks: S.tracks.slice(s * 50, s * 50 + 60) }));
    globalThis.__pack = Array.from({ length: 500 }, (_, i) => (i + 1) + '. Artist ' + (i * 7 % 4000) + ' - Track ' + (i * 97) + ' (Radio Edit)').join('\\n');`);
  // The first call on a new library builds what later calls reuse: both are printed.
  const time = (code) => {
    const times = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      const started = process.hrtime.bigint();
      evaluate(ctx, code);
      times.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
    return { first: times[0], later: median(times.slice(1)) };
  };
  const plain = time(`S.tracks.filter((t) => (t.artist + ' ' + t.name + ' ' + t.genre).toLowerCase().includes('house')).length`).later;
  for (const [name, code] of [
    ['rediscovery page, query "house"', `rediscoveryPage(rediscoveryCandidates('house'), 1).shown.length`],
    ['rediscovery next page, no query', `rediscoveryPage(rediscoveryCandidates(''), 2).shown.length`],
    ['pack scan, 500 lines', 'packStates(parsePack(__pack), S.tracks).length'],
  ]) {
    evaluate(ctx, 'S.tracks = S.tracks.slice()');
    const { first, later } = time(code);
    line(`${name} (first)`, first, plain, 3);
    line(`${name} (again)`, later, plain, 3);
  }
}

discovery();
if (!process.env.BENCH_NO_PLAYBACK) await playback();
