// Adopting a music folder and a rekordbox XML file in two steps in the real program,
// with the dialog stand-in: the painted handshake, the commit that never walks again,
// refusals, a commit waiting behind a scan, and what survives a restart.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome, waitFor } from '../support/e2e.mjs';
import { hostValue, invoke } from '../support/host-calls.mjs';

// The page answers every folder-progress event once it has painted a frame, unless told to stay
// silent; a silent page also closes its own folder dialog before that dialog has painted, since
// the dialog acknowledges only while it is still open.
const acknowledgeProgress = `(async () => {
  window.progressSeen = [];
  window.silent = false;
  await __QUARNEL__.event.listen('vexmora-folder-progress', (event) => {
    window.progressSeen.push(event.payload);
    if (window.silent) setTimeout(() => window.VexMoraFolderFeedback?.close(), 0);
    else requestAnimationFrame(() => __QUARNEL__.event.emit(event.payload.ack, null));
  });
  return true;
})()`;

describe('two-step adoption of a music folder', () => {
  const home = makeHome();
  const appData = path.join(home, '.local/share/com.vexmora.pro');
  const folders = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-adopt-')));
  const music = path.join(folders, 'Music');
  const sets = path.join(folders, 'Sets');
  const crowd = path.join(folders, 'Crowd');
  let app;
  let main;

  const call = (name, args) => hostValue(main, name, args);
  const choose = async (folder) => {
    app.dialogs.answer(folder);
    assert.equal(await call('native_select_music_directory', { title: 'x'.repeat(200) }), folder);
  };

  before(async () => {
    fs.mkdirSync(path.join(music, 'House'), { recursive: true });
    fs.writeFileSync(path.join(music, 'House', 'a.mp3'), 'ID3 a');
    fs.writeFileSync(path.join(music, 'b.flac'), 'fLaC b');
    fs.mkdirSync(sets);
    fs.writeFileSync(path.join(sets, 'c.mp3'), 'ID3 c');
    // Enough entries for a scan of this folder to last a while.
    fs.mkdirSync(crowd);
    execFileSync('sh', ['-c', 'seq 1 300000 | sed "s/$/.jpg/" | xargs touch'], { cwd: crowd });
    app = await launchQuarnel({ home, dialogAnswers: [] });
    main = await app.page({ label: 'main' });
    assert.equal(await main.evaluate(acknowledgeProgress), true);
  });
  after(async () => {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(folders, { recursive: true, force: true });
  });

  test('a chosen folder is prepared after the painted progress, committed and saved', async () => {
    await choose(music);
    assert.equal(app.dialogs.requests().at(-1).title, 'x'.repeat(160));
    const prepared = await call('native_prepare_music_folder', { root: music, feedback: true });
    assert.deepEqual({ ...prepared, token: '' }, { token: '', root: music, files: 2, unreadable: 0, truncated: false });
    const progress = await main.evaluate('window.progressSeen');
    assert.equal(progress.length, 1);
    assert.match(progress[0].ack, /^vexmora-folder-painted-\d+-\d+$/);
    assert.deepEqual({ ...progress[0], ack: '' }, { ack: '', root: music, stage: 'analysing' });

    // A file added now is not listed: the commit answers the parked listing.
    fs.writeFileSync(path.join(music, 'late.mp3'), 'ID3 late');
    const report = await call('native_commit_music_folder', { token: prepared.token });
    assert.equal(report.root, music);
    assert.deepEqual(report.files.map((file) => file.relativePath).sort(), ['House/a.mp3', 'b.flac']);
    assert.deepEqual(await main.evaluate(invoke('native_commit_music_folder', { token: prepared.token })),
      { ok: false, value: 'SOURCE_SELECTION_EXPIRED' });
    const saved = JSON.parse(fs.readFileSync(path.join(appData, 'selected_music_folder.json'), 'utf8'));
    assert.equal(saved.root, music);
    assert.deepEqual(await call('native_probe_music_folder'),
      { configured: true, connected: true, root: music, state: 'connected' });
  });

  test('one file is checked and brings the loaded index up to date', async () => {
    const checked = await call('native_check_music_file', { absolutePath: path.join(music, 'late.mp3') });
    assert.equal(checked.state, 'verified');
    assert.equal(checked.file.relativePath, 'late.mp3');
    const scanned = await call('native_scan_music_folder', {});
    assert.equal(scanned.cacheHit, true);
    assert.deepEqual(scanned.files.map((file) => file.relativePath).sort(), ['House/a.mp3', 'b.flac', 'late.mp3']);
    assert.deepEqual(await call('native_check_music_file', { absolutePath: path.join(music, 'gone.mp3') }),
      { state: 'missing', file: null, error: 'AUDIO_MISSING: No such file or directory (os error 2)' });
  });

  test('a folder no dialog answered, or replaced before its commit, is refused', async () => {
    assert.deepEqual(await main.evaluate(invoke('native_prepare_music_folder', { root: sets })),
      { ok: false, value: 'FOLDER_INACCESSIBLE' });
    await choose(sets);
    const prepared = await call('native_prepare_music_folder', { root: sets });
    fs.renameSync(sets, `${sets}-old`);
    fs.mkdirSync(sets);
    assert.deepEqual(await main.evaluate(invoke('native_commit_music_folder', { token: prepared.token })),
      { ok: false, value: 'INDEX_SOURCE_CHANGED' });
    assert.equal(JSON.parse(fs.readFileSync(path.join(appData, 'selected_music_folder.json'), 'utf8')).root, music);
  });

  test('a page that never acknowledges gets a timeout', async () => {
    await main.evaluate('window.silent = true');
    await choose(music);
    const started = Date.now();
    assert.deepEqual(await main.evaluate(invoke('native_prepare_music_folder', { root: music, feedback: true }),
      { timeout: 30000 }), { ok: false, value: 'FOLDER_FEEDBACK_TIMEOUT' });
    assert.ok(Date.now() - started >= 9500);
    await main.evaluate('window.silent = false');
  });

  test('a commit waiting behind a scan freezes no window', async () => {
    await choose(crowd);
    const big = await call('native_prepare_music_folder', { root: crowd });
    assert.ok((await call('native_commit_music_folder', { token: big.token })).visited >= 300000);
    await choose(music);
    const prepared = await call('native_prepare_music_folder', { root: music });
    await main.evaluate(`(async () => {
      window.order = [];
      window.scanning = false;
      await __QUARNEL__.event.listen('vexmora-music-scan-progress', () => { window.scanning = true; });
      window.scan = __QUARNEL__.core.invoke('native_scan_music_folder', { force: true })
        .then(() => window.order.push('scan'));
      return true;
    })()`);
    await main.waitFor('window.scanning', { timeout: 30000 });
    await main.evaluate(`(() => {
      window.commit = __QUARNEL__.core.invoke('native_commit_music_folder', { token: ${JSON.stringify(prepared.token)} })
        .then(() => window.order.push('commit'), (error) => window.order.push('commit failed ' + error));
      return true;
    })()`);
    assert.deepEqual(await call('native_forget_xml_source'), null);
    await main.evaluate('window.order.push("sync answered")');
    await main.waitFor('window.order.length === 3', { timeout: 60000 });
    // The other command is answered while the commit still waits; on a slow machine the scan may end first.
    const order = await main.evaluate('window.order');
    assert.ok(order.indexOf('sync answered') < order.indexOf('commit'), order.join(', '));
    assert.deepEqual(order.filter((step) => step !== 'sync answered'), ['scan', 'commit']);
    assert.equal(JSON.parse(fs.readFileSync(path.join(appData, 'selected_music_folder.json'), 'utf8')).root, music);
  });

  test('the adopted folder is still saved after a restart', async () => {
    await app.close();
    app = await launchQuarnel({ home });
    main = await app.page({ label: 'main' });
    assert.equal((await call('native_get_music_folder')).root, music);
  });
});

describe('two-step adoption of a rekordbox XML file', () => {
  const home = makeHome();
  const appData = path.join(home, '.local/share/com.vexmora.pro');
  const folder = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-xml-')));
  const xml = path.join(folder, 'Collection.XML');
  // Large enough to come back through an answer ticket rather than a channel message.
  const text = `<?xml version="1.0"?><DJ_PLAYLISTS><COLLECTION Entries="1"><TRACK Name="Café &lt;b&gt;" Comments="${'é"'.repeat(100000).replaceAll('"', '&quot;')}"/></COLLECTION></DJ_PLAYLISTS>`;
  let app;
  let main;

  before(async () => {
    fs.writeFileSync(xml, `\uFEFF${text}`);
    app = await launchQuarnel({ home, dialogAnswers: [xml, null] });
    main = await app.page({ label: 'main' });
  });
  after(async () => {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test('a chosen file is remembered only once committed, read again after a restart and forgotten', async () => {
    const chosen = await main.evaluate(invoke('native_choose_rekordbox_xml', {}));
    assert.equal(chosen.ok, true, String(chosen.value));
    assert.deepEqual({ ...chosen.value, token: '' }, { token: '', name: 'Collection.XML', text });
    const request = app.dialogs.requests().at(-1);
    assert.equal(request.title, 'Quarnel');
    assert.deepEqual(request.filter, { name: 'XML', extensions: ['xml'] });
    assert.deepEqual(await main.evaluate(invoke('native_choose_rekordbox_xml', {})), { ok: true, value: null });
    const settings = path.join(appData, 'xml-source-r14616.json');
    assert.equal(fs.existsSync(settings), false);
    assert.deepEqual(await main.evaluate(invoke('native_commit_rekordbox_xml', { token: chosen.value.token })),
      { ok: true, value: null });
    assert.equal(fs.readFileSync(settings, 'utf8'), JSON.stringify({ schema: 1, path: xml }));
    assert.deepEqual(fs.readdirSync(appData).filter((name) => name.startsWith('xml-source')), ['xml-source-r14616.json']);

    await app.close();
    app = await launchQuarnel({ home });
    main = await app.page({ label: 'main' });
    await main.evaluate(`(() => {
      const open = XMLHttpRequest.prototype.open;
      window.answerUrls = [];
      XMLHttpRequest.prototype.open = function (method, url, ...rest) {
        if (String(url).includes('/__answers/')) window.answerUrls.push(String(url));
        return open.call(this, method, url, ...rest);
      };
    })()`);
    const again = await main.evaluate(invoke('native_read_current_rekordbox_xml'));
    assert.equal(again.ok, true, String(again.value));
    assert.equal(again.value.text, text);
    // The answer came by its ticket, which no second fetch can use.
    assert.equal(await main.evaluate('window.answerUrls.length'), 1);
    assert.notEqual(await main.evaluate(`new Promise((resolve) => {
      const request = new XMLHttpRequest();
      request.open('GET', window.answerUrls[0]);
      request.onload = () => resolve(request.status);
      request.onerror = () => resolve('failed');
      request.send();
    })`), 200);
    assert.deepEqual(await main.evaluate(invoke('native_forget_xml_source')), { ok: true, value: null });
    assert.equal(fs.existsSync(settings), false);
    assert.deepEqual(await main.evaluate(invoke('native_read_current_rekordbox_xml')),
      { ok: false, value: 'No such file or directory (os error 2)' });
  });
});
