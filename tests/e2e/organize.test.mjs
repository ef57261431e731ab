// The organiser's host commands in the real program: the root chosen through the
// dialog stand-in, a copy run and a move run into genre folders with their progress,
// and the undo of the move after a restart.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';
import { hostValue, invoke } from '../support/host-calls.mjs';
import { chooseMusicFolder } from '../support/music-folder-app.mjs';

const collectProgress = `(async () => {
  window.organizeProgress = [];
  await __QUARNEL__.event.listen('vexmora-organize-progress', (event) => window.organizeProgress.push(event.payload));
  return true;
})()`;

describe('organising a music folder into genre folders', () => {
  const home = makeHome();
  const folders = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-organize-')));
  const music = path.join(folders, 'Music');
  const copies = path.join(folders, 'Copies');
  const sorted = path.join(folders, 'Sorted');
  const tracks = [
    { trackId: '1', name: 'deep one.mp3', folder: '01 - House' },
    { trackId: '2', name: 'Techno/tech.flac', folder: '02 - Techno' },
    { trackId: '3', name: 'odd.mp3', folder: '03 - À vérifier' },
  ];
  const items = tracks.map(({ trackId, name, folder }) => ({ trackId, folder, location: path.join(music, name) }));
  let app;
  let main;

  const call = (name, args) => hostValue(main, name, args);
  const start = async () => {
    app = await launchQuarnel({ home, dialogAnswers: [] });
    main = await app.page({ label: 'main' });
    assert.equal(await main.evaluate(collectProgress), true);
  };

  before(async () => {
    for (const { name } of tracks) {
      fs.mkdirSync(path.dirname(path.join(music, name)), { recursive: true });
      fs.writeFileSync(path.join(music, name), `audio of ${name}`);
    }
    fs.mkdirSync(copies);
    fs.mkdirSync(sorted);
    chooseMusicFolder(home, music);
    await start();
  });
  after(async () => {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(folders, { recursive: true, force: true });
  });

  test('the root comes from the folder picker, system folders refused', async () => {
    app.dialogs.answer(copies);
    assert.equal(await call('native_organize_choose_root', { title: 'Dossier d’arrivée' }), copies);
    assert.equal(app.dialogs.requests().at(-1).title, 'Dossier d’arrivée');
    app.dialogs.answer('/etc');
    assert.deepEqual(await main.evaluate(invoke('native_organize_choose_root', {})),
      { ok: false, value: 'ORGANIZE_ROOT_SYSTEM' });
    assert.equal(app.dialogs.requests().at(-1).title, 'Quarnel');
    app.dialogs.answer(null);
    assert.equal(await call('native_organize_choose_root', {}), null);
  });

  test('a copy run fills the genre folders and leaves the music alone', async () => {
    const result = await call('native_organize_run', { root: copies, mode: 'copy', items });
    assert.deepEqual(result.done.map((op) => op.trackId), ['1', '2', '3']);
    assert.deepEqual(result.skipped, []);
    assert.equal(result.cancelled, false);
    assert.equal(fs.readFileSync(path.join(copies, '01 - House', 'deep one.mp3'), 'utf8'), 'audio of deep one.mp3');
    assert.ok(fs.existsSync(path.join(copies, '03 - À vérifier', 'odd.mp3')));
    assert.ok(fs.existsSync(path.join(music, 'odd.mp3')));
    assert.match(result.journal, /\/\.quarnel-rangement\/rangement-\d+\.json$/);
    assert.deepEqual(JSON.parse(fs.readFileSync(result.journal, 'utf8')).ops, result.done);
    assert.deepEqual(await main.evaluate('window.organizeProgress'), [{ done: 0, total: 3 }, { done: 3, total: 3 }]);
    const bad = await main.evaluate(invoke('native_organize_run', { root: copies, mode: 'copy', items: [{ trackId: 1 }] }));
    assert.equal(bad.ok, false);
    assert.match(bad.value, /^invalid args `items` for command `native_organize_run`/);
  });

  test('a move run gives new locations and its undo after a restart puts the files back', async () => {
    const result = await call('native_organize_run', { root: sorted, mode: 'move', items });
    assert.equal(result.done.length, 3);
    const moved = result.done.find((op) => op.trackId === '1');
    assert.equal(moved.newLocation, `file://localhost${encodeURI(path.join(sorted, '01 - House', 'deep one.mp3'))}`);
    assert.ok(!fs.existsSync(path.join(music, 'deep one.mp3')));
    await app.close();
    await start();
    const undone = await call('native_organize_undo', { journal: result.journal });
    assert.deepEqual(undone.undone.map((op) => op.trackId), ['3', '2', '1']);
    assert.equal(undone.mode, 'move');
    assert.equal(fs.readFileSync(path.join(music, 'Techno/tech.flac'), 'utf8'), 'audio of Techno/tech.flac');
    assert.ok(!fs.existsSync(path.join(sorted, '01 - House')));
    assert.deepEqual(await main.evaluate(invoke('native_organize_undo', { journal: result.journal })),
      { ok: false, value: 'ORGANIZE_ALREADY_UNDONE' });
    assert.deepEqual(await main.evaluate(invoke('native_organize_undo', { journal: path.join(sorted, 'x.json') })),
      { ok: false, value: 'ORGANIZE_JOURNAL_PATH' });
    assert.equal(await call('native_organize_cancel'), null);
  });
});
