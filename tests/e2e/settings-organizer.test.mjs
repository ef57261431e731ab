// The settings page and the organiser screen in the real program: the overview,
// sources and organiser views (screenshots in French and English at two sizes),
// a copy run and a move run through the screen, the library following the move,
// and its undo after a restart, offered from the host's record of the last run.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome, quarnelBinary, quitAsUser } from '../support/e2e.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false" || !document.getElementById("vmBootSplash")';
const fileUrl = (file) => `file://localhost${file.split('/').map(encodeURIComponent).join('/')}`;

describe('settings page and organiser screen', () => {
  const home = makeHome();
  const settings = path.join(home, '.local/share/com.vexmora.pro');
  const folders = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-sort-')));
  const music = path.join(folders, 'Music');
  const copies = path.join(folders, 'Copies');
  const sorted = path.join(folders, 'Sorted');
  const files = [
    ['1', 'Deep House', 'deep one.mp3'], ['2', 'Deep House', 'deep two.mp3'], ['3', 'Techno', 'Techno/tech.flac'],
    ['4', '', 'odd.mp3'],
  ];
  const tracks = [
    ...files.map(([id, genre, name]) => ({ id, name, artist: 'Zoé', genre, location: fileUrl(path.join(music, name)) })),
    { id: '5', name: 'Stream', artist: 'Zoé', genre: 'Techno', location: 'SoundCloud:tracks:5' },
  ];
  let app;
  let main;

  const start = async () => {
    app = await launchQuarnel({ home, dialogAnswers: [] });
    main = await app.page({ label: 'main' });
    await main.waitFor(CORE_READY, { timeout: 30000 });
    await main.waitFor('!!document.getElementById("vmRangementPage") && !!document.getElementById("vmSettingsOverview")', { timeout: 30000 });
    // Views are asked through the workspace's navigation, which a loaded machine installs later than the page.
    await main.waitFor('typeof VexMoraProductUX?.navigate === "function" && !!VexMoraWorkUX?.views?.settings41', { timeout: 30000 });
  };
  const view = async (name) => {
    await main.evaluate(`VexMoraLook.browser.navigate('settings41', ${JSON.stringify(name)}), true`);
    await main.waitFor(`document.getElementById('settings41').getAttribute('data-vm-ux-view') === ${JSON.stringify(name)}`);
  };
  const click = (id) => main.evaluate(`document.getElementById(${JSON.stringify(id)}).click(), true`);
  const text = (id) => main.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
  const locations = () => main.evaluate('VexMoraBridge.state.tracks.map((t) => t.location)');

  before(async () => {
    for (const [, , name] of files) {
      fs.mkdirSync(path.dirname(path.join(music, name)), { recursive: true });
      fs.writeFileSync(path.join(music, name), `audio of ${name}`);
    }
    fs.mkdirSync(copies);
    fs.mkdirSync(sorted);
    fs.mkdirSync(settings, { recursive: true });
    fs.writeFileSync(path.join(settings, 'selected_music_folder.json'), JSON.stringify({ schema: 1, root: music }));
    await start();
    assert.equal(await main.evaluate(`(() => {
      VexMoraBridge.state.tracks = ${JSON.stringify(tracks)};
      dispatchEvent(new CustomEvent('vexmora:library-updated'));
      return VexMoraBridge.save();
    })()`), true);
  });
  after(async () => {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(folders, { recursive: true, force: true });
  });

  test('the overview, sources and organiser views in French and English', async () => {
    await view('sources');
    await main.waitFor('document.querySelector(\'[data-vm-source="online"] .vm-sources-status\').textContent === "1 titres en ligne dans ton XML"');
    assert.match(await main.evaluate('document.querySelector(\'[data-vm-source="folder"] .vm-sources-status\').textContent'), new RegExp(music.replace(/[/.]/g, '\\$&')));
    assert.ok(await main.evaluate('document.querySelectorAll(\'[data-vm-source="folder"] .vm-sources-actions button\').length') >= 4);
    await view('rangement');
    await main.waitFor('document.querySelectorAll("#vmRangementTree .vm-sort-tile").length === 3');
    assert.equal(await text('vmRangementSummary'),
      '4 fichiers seront copiés dans 3 dossiers de genre. 1 titres en streaming restent dans Rekordbox. Rien n’est jamais écrasé.');
    fs.mkdirSync(shots, { recursive: true });
    for (const locale of ['fr', 'en']) {
      await main.evaluate(`VexMoraI18n.setLocale(${JSON.stringify(locale)}), true`);
      for (const [width, height] of [[1440, 900], [980, 650]]) {
        await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
        for (const name of ['overview', 'sources', 'rangement']) {
          await view(name);
          await main.waitFor(`innerWidth === ${width} && document.documentElement.lang === ${JSON.stringify(locale)}`);
          await new Promise((resolve) => setTimeout(resolve, 400));
          await main.screenshot(path.join(shots, `settings-${name}-${locale}-${width}x${height}.png`));
        }
      }
    }
    assert.equal(await main.evaluate('document.getElementById("vmSettingsHero").querySelector("h1").textContent'), 'Sorting by genre');
    assert.match(await text('vmRangementSummary'), /^4 files will be copied into 3 genre folders/);
    await main.client.Emulation.clearDeviceMetricsOverride();
    await main.evaluate('VexMoraI18n.setLocale("fr"), true');
  });

  test('a copy run through the screen fills the genre folders and changes no track', async () => {
    await view('rangement');
    app.dialogs.answer(copies);
    await click('vmRangementChoose');
    await main.waitFor(`document.getElementById('vmRangementRoot').textContent === ${JSON.stringify(copies)}`);
    assert.equal(app.dialogs.requests().at(-1).title, 'Dossier d’arrivée');
    const before = await locations();
    await click('vmRangementRun');
    await main.waitFor('document.getElementById("vmRangementResult").textContent.startsWith("4 fichiers copiés")', { timeout: 20000 });
    assert.deepEqual(fs.readdirSync(copies).filter((n) => !n.startsWith('.')).sort(), ['01 - House', '02 - Techno', '03 - À vérifier']);
    assert.ok(fs.existsSync(path.join(copies, '02 - Techno', 'tech.flac')));
    assert.deepEqual(await locations(), before);
  });

  test('a move run relocates the library; after a restart its undo puts everything back', async () => {
    const before = await locations();
    app.dialogs.answer(sorted);
    await click('vmRangementChoose');
    await main.waitFor(`document.getElementById('vmRangementRoot').textContent === ${JSON.stringify(sorted)}`);
    await main.evaluate('document.querySelector(\'[data-vm-sort-mode="move"]\').click(), true');
    await click('vmRangementRun');
    assert.equal(await text('vmRangementRun'), 'Confirmer : déplacer 4 fichiers');
    assert.equal(fs.readdirSync(sorted).length, 0);
    await click('vmRangementRun');
    await main.waitFor('document.getElementById("vmRangementResult").textContent.startsWith("4 fichiers déplacés")', { timeout: 20000 });
    const moved = await locations();
    assert.equal(moved[0], fileUrl(path.join(sorted, '01 - House', 'deep one.mp3')));
    assert.equal(moved[2], fileUrl(path.join(sorted, '02 - Techno', 'tech.flac')));
    assert.equal(moved[4], 'SoundCloud:tracks:5');
    assert.ok(!fs.existsSync(path.join(music, 'odd.mp3')));
    await main.screenshot(path.join(shots, 'settings-rangement-moved-fr-1440x900.png'));
    await main.evaluate('VexMoraBridge.save()');

    // The page forgets its record: the host's record of the last run brings the undo back.
    await main.evaluate('localStorage.removeItem("quarnel.rangement.lastJournal"), true');
    await quitAsUser(app, main);
    await app.close();
    await start();
    assert.deepEqual(await locations(), moved);
    await view('rangement');
    await main.waitFor('!document.getElementById("vmRangementUndo").hidden');
    await click('vmRangementUndo');
    await main.waitFor('document.getElementById("vmRangementResult").textContent.startsWith("4 fichiers remis comme avant")', { timeout: 20000 });
    assert.deepEqual(await locations(), before);
    for (const [, , name] of files) assert.equal(fs.readFileSync(path.join(music, name), 'utf8'), `audio of ${name}`);
    assert.equal(await main.evaluate('document.getElementById("vmRangementUndo").hidden'), true);
  });
});
