// The saved music folders and the file-access diagnostics in the real program, on a
// temporary music folder: what the commands answer, what lands on disk, what the
// pages may then load, and what survives a restart.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome, waitFor } from '../support/e2e.mjs';
import { invoke } from '../support/host-calls.mjs';

// Loads a local file the way pages do (XHR on the local-file scheme); answers its text or null.
const loadLocal = (file) => `new Promise((resolve) => {
  const request = new XMLHttpRequest();
  request.open('GET', __QUARNEL__.core.convertFileSrc(${JSON.stringify(file)}));
  request.onload = () => resolve(request.status === 200 ? request.responseText : null);
  request.onerror = () => resolve(null);
  request.send();
})`;

const status = (root, extraRoots = [], connected = true) => ({
  configured: true,
  connected,
  root,
  message: connected ? 'Dossier Windows retrouvé' : 'Dossier déplacé ou disque débranché : reconnecte-le',
  extraRoots,
});
const nothingSaved = {
  configured: false, connected: false, root: null, message: 'Aucun dossier musical sélectionné', extraRoots: [],
};

describe('music folder commands', () => {
  const home = makeHome();
  const settingsFile = path.join(home, '.local/share/com.vexmora.pro/selected_music_folder.json');
  const folders = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-music-')));
  const music = path.join(folders, 'Music');
  const edits = path.join(folders, 'Edits');
  const outside = path.join(folders, 'outside.mp3');
  let app;
  let main;

  before(async () => {
    fs.mkdirSync(path.join(music, 'House'), { recursive: true });
    fs.mkdirSync(edits);
    fs.writeFileSync(path.join(music, 'House', 'a.mp3'), 'ID3 track');
    fs.writeFileSync(outside, 'not granted');
    app = await launchQuarnel({ home, dialogAnswers: [music, edits] });
    main = await app.page({ label: 'main' });
  });
  after(async () => {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(folders, { recursive: true, force: true });
  });

  test('start with nothing saved', async () => {
    assert.deepEqual(await main.evaluate(invoke('native_get_music_folder')), { ok: true, value: nothingSaved });
  });

  test('add the folders chosen in the dialog, refuse what is no chosen folder', async () => {
    assert.deepEqual(await main.evaluate(invoke('native_add_music_folder', { root: music })),
      { ok: false, value: 'FOLDER_INACCESSIBLE' });
    for (const chosen of [music, edits]) {
      assert.deepEqual(await main.evaluate(invoke('native_select_music_directory', { title: 'Dossier' })),
        { ok: true, value: chosen });
    }
    assert.deepEqual(app.dialogs.requests().map(({ kind, title, answer }) => ({ kind, title, answer })), [
      { kind: 'pick_folder', title: 'Dossier', answer: music },
      { kind: 'pick_folder', title: 'Dossier', answer: edits },
    ]);
    assert.deepEqual(await main.evaluate(invoke('native_add_music_folder', { root: `${music}/` })),
      { ok: true, value: status(music) });
    assert.deepEqual(await main.evaluate(invoke('native_add_music_folder', { root: edits })),
      { ok: true, value: status(music, [{ path: edits, connected: true }]) });
    for (const root of [path.join(folders, 'missing'), path.join(music, 'House', 'a.mp3'), '/', folders]) {
      assert.deepEqual(await main.evaluate(invoke('native_add_music_folder', { root })),
        { ok: false, value: 'FOLDER_INACCESSIBLE' }, root);
    }
    assert.equal(fs.readFileSync(settingsFile, 'utf8'),
      `{\n  "schema": 1,\n  "root": ${JSON.stringify(music)},\n  "extra": [\n    ${JSON.stringify(edits)}\n  ]\n}`);
  });

  test('pages may load files below the granted folders only', async () => {
    assert.equal(await main.evaluate(loadLocal(path.join(music, 'House', 'a.mp3'))), 'ID3 track');
    assert.equal(await main.evaluate(loadLocal(outside)), null);
  });

  test('a file that hangs on opening holds neither the window nor the commands', async () => {
    // A named pipe stands in for a file on a hung share: opening it waits for its other end.
    const pipe = path.join(music, 'House', 'hung.mp3');
    execFileSync('mkfifo', [pipe]);
    await main.evaluate(`window.hungLoad = null; ${loadLocal(pipe)}.then((text) => { window.hungLoad = { text }; })`,
      { awaitPromise: false });
    assert.deepEqual(await main.evaluate(invoke('native_get_music_folder')),
      { ok: true, value: status(music, [{ path: edits, connected: true }]) });
    assert.equal(await main.evaluate(loadLocal(path.join(music, 'House', 'a.mp3'))), 'ID3 track');
    assert.equal(await main.evaluate('window.hungLoad'), null);
    // Without a reader waiting on the pipe this open fails at once instead of blocking the test.
    const writer = await waitFor(() => {
      try { return fs.openSync(pipe, fs.constants.O_WRONLY | fs.constants.O_NONBLOCK); } catch { return null; }
    }, { what: 'the host waiting on the pipe' });
    fs.closeSync(writer);
    assert.deepEqual(await main.waitFor('window.hungLoad'), { text: null });
    fs.rmSync(pipe);
  });

  test('list the failed accesses in the diagnostics', async () => {
    const answer = await main.evaluate(invoke('native_file_access_diagnostic'));
    assert.equal(answer.ok, true);
    const { issues, ...counts } = answer.value;
    assert.deepEqual(counts, { errorPaths: issues.length, omittedIssues: 0, retryDelaySeconds: 300, repairPerformed: false });
    const missing = issues.find((issue) => issue.path === path.join(folders, 'missing'));
    assert.deepEqual({ ...missing, firstAttemptMs: 0, lastAttemptMs: 0 }, {
      path: path.join(folders, 'missing'), operation: 'canonicalize-directory', rawOsError: 2, kind: 'NotFound',
      message: 'No such file or directory (os error 2)', firstAttemptMs: 0, lastAttemptMs: 0, attempts: 1,
      deferredAttempts: 0, lastAccessSucceededMs: null,
    });
  });

  test('the setting survives a restart, an unplugged folder is a status', async () => {
    await app.close();
    fs.renameSync(edits, `${edits}-unplugged`);
    app = await launchQuarnel({ home });
    main = await app.page({ label: 'main' });
    assert.deepEqual(await main.evaluate(invoke('native_get_music_folder')),
      { ok: true, value: status(music, [{ path: edits, connected: false }]) });
    fs.renameSync(`${edits}-unplugged`, edits);
  });

  test('remove the extra folder, keep the main folder, then clear', async () => {
    assert.deepEqual(await main.evaluate(invoke('native_remove_music_folder', { root: music })),
      { ok: true, value: status(music, [{ path: edits, connected: true }]) });
    assert.deepEqual(await main.evaluate(invoke('native_remove_music_folder', { root: `${edits}/` })),
      { ok: true, value: status(music) });
    assert.equal(await main.evaluate(loadLocal(path.join(music, 'House', 'a.mp3'))), 'ID3 track');
    assert.deepEqual(await main.evaluate(invoke('native_clear_music_folder')), { ok: true, value: null });
    assert.equal(fs.existsSync(settingsFile), false);
    assert.equal(await main.evaluate(loadLocal(path.join(music, 'House', 'a.mp3'))), null);
    assert.deepEqual(await main.evaluate(invoke('native_get_music_folder')), { ok: true, value: nothingSaved });
    assert.deepEqual(await main.evaluate(invoke('native_clear_music_folder')), { ok: true, value: null });
  });
});
