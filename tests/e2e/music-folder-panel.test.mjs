// Connecting a music folder from the settings panel of the real program, with the
// dialog stand-in and an imported collection naming its files: the review, the
// commit, the tracks found, relocated and missing, and the folder restored after a
// restart. Screenshots of the panel and of the review are kept beside the build.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';
import { importCollection } from '../support/club-collection.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const ENDED = `/\\b(done|error)\\b/.test(document.getElementById('activityOverlay').className)`;
const PHASE = (phase) => `document.getElementById('vmNativeStatus')?.getAttribute('data-phase') === ${JSON.stringify(phase)}`;

function writeCollection(dir, music) {
  const tracks = [
    ['1', 'Here', `file://localhost${music}/House/a.mp3`],
    ['2', 'Moved', 'file://localhost/Old/Disk/b.flac'],
    ['3', 'Gone', `file://localhost${music}/gone.mp3`],
    ['4', 'Stream', 'https://soundcloud.com/dj/stream'],
  ];
  const rows = tracks.map(([id, name, location]) =>
    `<TRACK TrackID="${id}" Name="${name}" Artist="Zoé" Genre="House" AverageBpm="124.00" Tonality="8A" TotalTime="300" Location="${encodeURI(location)}"/>`);
  const file = path.join(dir, 'folder.xml');
  fs.writeFileSync(file, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${rows.length}">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
  return file;
}

async function mainPage(app) {
  const main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 30000 });
  await main.waitFor('!!window.VexMoraNativeFiles && !!document.getElementById("vmNativePanel")', { timeout: 30000 });
  return main;
}

async function importFile(main, file) {
  await importCollection(main, file);
  await main.waitFor('VexMoraBridge.state.tracks.length === 4');
}

// The shots' languages are not stored: the program is stopped later, and a stored
// language still waiting to reach the disk then would decide the next start's.
async function screenshots(main, name, ready) {
  for (const locale of ['fr', 'en']) {
    await main.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)}, false)`);
    for (const [width, height] of [[1440, 900], [980, 650]]) {
      await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
      await main.waitFor(`innerWidth === ${width} && document.documentElement.lang === ${JSON.stringify(locale)} && (${ready})`);
      await main.screenshot(path.join(shots, `${name}-${locale}-${width}x${height}.png`));
    }
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
  await main.evaluate('window.VexMoraI18n.setLocale("fr", false)');
}

const statuses = `JSON.stringify(VexMoraBridge.state.tracks.map((t) => {
  const s = VexMoraBridge.nativeStatus(t); return [t.name, s.status, !!s.relocated, !!s.known];
}))`;

test('a folder chosen in the settings panel is reviewed, connected, matched and restored after a restart', async () => {
  const home = makeHome();
  const appData = path.join(home, '.local/share/com.vexmora.pro');
  const folders = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-panel-')));
  const music = path.join(folders, 'Music');
  fs.mkdirSync(path.join(music, 'House'), { recursive: true });
  fs.writeFileSync(path.join(music, 'House', 'a.mp3'), 'ID3 a');
  fs.writeFileSync(path.join(music, 'b.flac'), 'fLaC b');
  let app = await launchQuarnel({ home, dialogAnswers: [music] });
  try {
    let main = await mainPage(app);
    await importFile(main, writeCollection(home, music));
    // The page's own navigation row leads to the settings page.
    await main.evaluate(`document.querySelector('.coreNav [data-go="settings"]').click()`);
    await main.waitFor(PHASE('offline'));
    await main.evaluate('document.getElementById("vmNativeChoose").click()');
    await main.waitFor('document.getElementById("vm617FolderFeedback")?.getAttribute("data-stage") === "ready"', { timeout: 30000 });
    assert.equal(await main.evaluate('document.getElementById("vm617FolderStatus").textContent'), '2 fichiers compatibles trouvés\n✓ Dossier prêt');
    assert.equal(await main.evaluate('document.querySelector(".vm617-folder-path").textContent'), music);
    await screenshots(main, 'music-folder-review', 'document.getElementById("vm617FolderConfirm")?.textContent.length > 0');

    await main.evaluate('document.getElementById("vm617FolderConfirm").click()');
    await main.waitFor(PHASE('ready'), { timeout: 30000 });
    assert.ok(fs.existsSync(path.join(appData, 'selected_music_folder.json')), 'the folder is saved');
    assert.deepEqual(JSON.parse(await main.evaluate(statuses)), [
      ['Here', 'found', false, false], ['Moved', 'found', true, false], ['Gone', 'missing', false, false], ['Stream', 'unconnected', false, false],
    ]);
    assert.equal(await main.evaluate('document.getElementById("vmNativeRoot").textContent'), music);
    assert.equal(await main.evaluate('document.getElementById("vmNativeMetrics").textContent'),
      '2 fichiers indexés · 2 morceaux reliés · 1 absents · 0 non vérifiés');
    await main.waitFor(ENDED);
    await screenshots(main, 'music-folder-panel', `document.getElementById('activityOverlay').classList.contains('hidden')`);

    // The library's verification button reuses the connected folder.
    await main.evaluate(`document.querySelector('.coreNav [data-go="library"]').click()`);
    await main.evaluate('document.getElementById("verifyAuthorizedFiles").click()');
    await main.waitFor('VexMoraBridge.state.folderCheck?.native === true', { timeout: 30000 });
    assert.match(await main.evaluate('document.getElementById("folderReport").textContent'), /2 chemin\(s\) correspondant\(s\), 0 nom\(s\) à confirmer, 0 ambigu\(s\), 1 non retrouvé\(s\)/);

    await app.close();
    app = await launchQuarnel({ home, dialogAnswers: [] });
    main = await mainPage(app);
    await main.waitFor(PHASE('restored'), { timeout: 30000 });
    assert.match(await main.evaluate('document.getElementById("vmNativeStatus").textContent'), /^Bibliothèque restaurée — fichiers connus disponibles · 2$/);
    const restored = JSON.parse(await main.evaluate(statuses));
    assert.deepEqual(restored.slice(0, 3).map((row) => row.slice(1)), [['unchecked', false, true], ['unchecked', true, true], ['unchecked', false, false]]);
  } finally {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(folders, { recursive: true, force: true });
  }
});
