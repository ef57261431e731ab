// The music-folder panel and the folder connection dialog, in chromium with a
// fake host whose answers each test writes into window.__host before the page starts.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const COMMANDS = [
  'native_probe_music_folder', 'native_restore_music_index', 'native_resume_music_checks', 'native_scan_music_folder',
  'native_select_music_directory', 'native_prepare_music_folder', 'native_commit_music_folder', 'native_cancel_music_folder',
  'native_get_music_folder', 'native_add_music_folder', 'native_remove_music_folder', 'native_clear_music_folder',
  'native_file_access_diagnostic', 'native_check_music_file', 'native_export_text',
];
const HOST = {
  commands: Object.fromEntries(COMMANDS.map((cmd) => [cmd, new Function('args', `return window.__host[${JSON.stringify(cmd)}](args);`)])),
};

// Date.now runs ahead by window.__shift ms; the rest of the host answers as an idle, empty one.
const BASE = `
  window.__shift = 0;
  const realNow = Date.now.bind(Date);
  Date.now = () => realNow() + window.__shift;
  window.__host = {
    native_probe_music_folder: () => ({ configured: false, connected: false, root: null, state: 'none' }),
    native_get_music_folder: () => ({ root: null, extraRoots: [] }),
    native_file_access_diagnostic: () => ({ issues: [], errorPaths: 0, omittedIssues: 0, retryDelaySeconds: 30, repairPerformed: false }),
    native_cancel_music_folder: () => null,
    native_export_text: (args) => ({ path: '/home/dj/' + args.suggestedName, bytes: new TextEncoder().encode(args.content).length, receipt: 'r-1' }),
  };
  window.__report = (root, files, extra) => Object.assign({ root, files, visited: files.length, unreadable: 0, truncated: false, elapsedMs: 1,
    cacheHit: false, excludedDirectories: 0, errors: [], rootReadable: true, pendingChecks: 0, waitingPaths: [], restored: false,
    indexWarning: null, enumeratedDirectories: 1, completedChecks: 0, sourceIdentity: '1:2:3' }, extra || {});
`;

async function hostPage(setup = '', options = {}) {
  const tab = await site.page('index.html', { host: HOST, init: BASE + setup, ...options });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => !!window.VexMoraNativeFiles, null, { timeout: 15000 });
  // The panel's buttons are reached through the settings page's sources view.
  await tab.evaluate(() => VexMoraProductUX.navigate('settings41', 'sources'));
  await tab.waitForFunction(() => !!document.querySelector('[data-vm-proxy-for="vmNativeChoose"]'), null, { timeout: 15000 });
  return tab;
}
const proxy = (id) => `[data-vm-proxy-for="${id}"]`;

const until = (tab, fn, arg) => tab.waitForFunction(fn, arg, { polling: 50, timeout: 15000 });
const callsOf = (tab, cmd) => tab.evaluate((c) => window.__QUARNEL_CALLS__.filter((x) => x.cmd === c).map((x) => x.args), cmd);
const statusText = (tab) => tab.evaluate(() => document.getElementById('vmNativeStatus').textContent);

test('a saved folder on a disconnected disk reads "Disque déconnecté" and declares no track missing', async () => {
  const tab = await hostPage(`window.__host.native_probe_music_folder = () => ({ configured: true, connected: false, root: 'E:\\\\Music', state: 'offline' });`);
  await until(tab, () => document.getElementById('vmNativeStatus')?.getAttribute('data-phase') === 'offline');
  assert.equal(await statusText(tab), 'Disque déconnecté');
  const seen = await tab.evaluate(() => ({
    root: document.getElementById('vmNativeRoot').textContent,
    missing: VexMoraBridge.nativeStatus({ id: 'x', location: 'file://localhost/E:/Music/a.mp3' }).status,
    panelFirst: document.getElementById('settings').firstElementChild.id,
    verify: !document.getElementById('verifyAuthorizedFiles').hidden,
    input: document.getElementById('audioFolderLabel').hidden,
  }));
  assert.deepEqual(seen, { root: 'E:\\Music', missing: 'unconnected', panelFirst: 'vmNativePanel', verify: true, input: true });
  assert.equal((await callsOf(tab, 'native_restore_music_index')).length, 0);
  await tab.click(proxy('vmNativeDiagnostic'));
  await until(tab, () => window.__QUARNEL_CALLS__.some((c) => c.cmd === 'native_export_text'));
  const [exported] = await callsOf(tab, 'native_export_text');
  const record = JSON.parse(exported.content);
  assert.equal(exported.suggestedName, 'Quarnel-diagnostic.json');
  assert.deepEqual([record.version, record.phase, record.nativeState, record.lastError, record.fileAccess.retryDelaySeconds],
    ['STU21.8.7.1', 'offline', 'offline', null, 30]);
  assert.ok(record.journal.some((e) => e.event === 'startup') && Number.isFinite(record.durations.probeMs));
  await tab.close();
});

test('a failed restore is not retried by focus for 30 s and is retried after', async () => {
  const tab = await hostPage(`
    window.__host.native_probe_music_folder = () => ({ configured: true, connected: true, root: 'E:/Music', state: 'connected' });
    window.__host.native_restore_music_index = () => Promise.reject('FOLDER_INDEX_DAMAGED');
  `);
  await until(tab, () => document.getElementById('vmNativeStatus')?.getAttribute('data-phase') === 'error');
  assert.equal(await statusText(tab), 'Erreur du dossier · FOLDER_INDEX_DAMAGED');
  const restores = async () => (await callsOf(tab, 'native_restore_music_index')).length;
  assert.equal(await restores(), 1);
  await tab.evaluate(() => { window.__shift = 29000; window.dispatchEvent(new Event('focus')); });
  await until(tab, () => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_probe_music_folder').length >= 2);
  await tab.waitForTimeout(150);
  assert.equal(await restores(), 1);
  await tab.evaluate(() => {
    window.__host.native_restore_music_index = () => window.__report('E:/Music', [{ absolutePath: 'E:/Music/a.mp3', relativePath: 'a.mp3', bytes: 1, modifiedMs: 1 }], { restored: true });
    window.__shift = 31000;
    window.dispatchEvent(new Event('focus'));
  });
  await until(tab, () => document.getElementById('vmNativeStatus')?.getAttribute('data-phase') === 'restored');
  assert.equal(await restores(), 2);
  assert.match(await statusText(tab), /^Bibliothèque restaurée — fichiers connus disponibles · 1$/);
  const journal = await tab.evaluate(() => JSON.parse(localStorage.getItem('vexmora:stu8:diagnostic:v1')).map((e) => e.event));
  assert.deepEqual(journal.filter((e) => e.startsWith('restore')), ['restore-start', 'restore-failed', 'restore-start', 'restore-ready']);
  await tab.close();
});

test('a listing of another folder than the saved one fails the restore and declares nothing missing', async () => {
  const tab = await hostPage(`
    window.__host.native_probe_music_folder = () => ({ configured: true, connected: true, root: 'E:/Music', state: 'connected' });
    window.__host.native_restore_music_index = () => window.__report('F:/Other', [{ absolutePath: 'F:/Other/a.mp3', relativePath: 'a.mp3', bytes: 1, modifiedMs: 1 }]);
  `);
  await until(tab, () => document.getElementById('vmNativeStatus')?.getAttribute('data-phase') === 'error');
  const seen = await tab.evaluate(() => ({
    status: document.getElementById('vmNativeStatus').textContent,
    library: document.getElementById('vmNativeLibraryStatus').textContent,
    track: VexMoraBridge.nativeStatus({ id: 'x', location: 'file://localhost/E:/Music/b.mp3' }).status,
    failed: JSON.parse(localStorage.getItem('vexmora:stu8:diagnostic:v1')).find((e) => e.event === 'restore-failed'),
    choose: document.getElementById('vmNativeChoose').disabled,
  }));
  assert.equal(seen.status, 'Erreur du dossier · FOLDER_CHANGED_DURING_RESTORE');
  assert.equal(seen.library, seen.status);
  assert.equal(seen.track, 'unconnected');
  assert.deepEqual([seen.failed.code, seen.failed.error, seen.choose], ['FOLDER_CHANGED_DURING_RESTORE', 'FOLDER_CHANGED_DURING_RESTORE', false]);
  await tab.close();
});

test('a folder without audio files offers only Cancel, and closing cancels the prepared selection', async () => {
  const tab = await hostPage(`
    window.__host.native_select_music_directory = () => 'E:/Empty';
    window.__host.native_prepare_music_folder = (args) => ({ token: 'tok-1', root: args.root, files: 0, unreadable: 0, truncated: false });
  `);
  await tab.click(proxy('vmNativeChoose'));
  await until(tab, () => document.getElementById('vm617FolderFeedback')?.getAttribute('data-stage') === 'empty');
  const dialog = await tab.evaluate(() => ({
    buttons: [...document.querySelectorAll('#vm617FolderFeedback .vm617-dialog-actions button')].map((b) => b.textContent),
    status: document.getElementById('vm617FolderStatus').textContent,
    path: document.querySelector('.vm617-folder-path').textContent,
    focused: document.activeElement.textContent,
  }));
  assert.deepEqual(dialog, { buttons: ['Annuler'], status: 'Aucun fichier compatible', path: 'E:/Empty', focused: 'Annuler' });
  await tab.keyboard.press('Escape');
  await until(tab, () => !document.getElementById('vm617FolderFeedback'));
  await until(tab, () => window.__QUARNEL_CALLS__.some((c) => c.cmd === 'native_cancel_music_folder'));
  assert.deepEqual(await callsOf(tab, 'native_cancel_music_folder'), [{ token: 'tok-1' }]);
  assert.deepEqual(await callsOf(tab, 'native_commit_music_folder'), []);
  await until(tab, () => document.getElementById('vmNativeChoose').disabled === false);
  await tab.close();
});

test('a checks-ready event during a rescan is handled right after it', async () => {
  const tab = await hostPage(`
    const files = [{ absolutePath: 'E:/Music/a.mp3', relativePath: 'a.mp3', bytes: 1, modifiedMs: 1 }];
    window.__host.native_probe_music_folder = () => ({ configured: true, connected: true, root: 'E:/Music', state: 'connected' });
    window.__host.native_restore_music_index = () => window.__report('E:/Music', files);
    window.__host.native_scan_music_folder = () => new Promise((resolve) => { window.__release = () => resolve(window.__report('E:/Music', files, { pendingChecks: 2 })); });
    window.__host.native_resume_music_checks = () => window.__report('E:/Music', files);
  `);
  await until(tab, () => document.getElementById('vmNativeStatus')?.getAttribute('data-phase') === 'ready');
  await tab.click(proxy('vmNativeRescan'));
  await tab.click('#vm14616ConfirmExecute');
  await until(tab, () => typeof window.__release === 'function');
  await tab.evaluate(() => {
    for (let i = 0; i < 3; i += 1) window.__QUARNEL_DELIVER__('vexmora-music-checks-ready', { root: 'e:\\music' });
  });
  await tab.waitForTimeout(300);
  assert.equal((await callsOf(tab, 'native_resume_music_checks')).length, 0);
  await tab.evaluate(() => window.__release());
  await until(tab, () => window.__QUARNEL_CALLS__.some((c) => c.cmd === 'native_resume_music_checks'));
  await until(tab, () => document.getElementById('vmNativeStatus').getAttribute('data-phase') === 'ready');
  const order = await tab.evaluate(() => window.__QUARNEL_CALLS__.map((c) => c.cmd).filter((c) => /scan_music|resume_music/.test(c)));
  assert.deepEqual(order, ['native_scan_music_folder', 'native_resume_music_checks']);
  await tab.close();
});

test('the journal keeps its last 40 entries, and a damaged one starts again', async () => {
  const old = JSON.stringify(Array.from({ length: 60 }, (_, i) => ({ at: 'x', version: 'STU21', event: `old-${i}` })));
  for (const [stored, damaged] of [[old, false], ['{damaged', true]]) {
    const tab = await hostPage('', { storage: { 'vexmora:stu8:diagnostic:v1': stored } });
    await until(tab, () => document.getElementById('vmNativeStatus')?.getAttribute('data-phase') === 'offline');
    await tab.evaluate(() => { window.__host.native_probe_music_folder = () => ({ configured: true, connected: false, root: 'E:/M', state: 'offline' }); return VexMoraNativeFiles.probe(); });
    const list = await tab.evaluate(() => JSON.parse(localStorage.getItem('vexmora:stu8:diagnostic:v1')));
    assert.ok(list.length <= 40, `${list.length} entries`);
    assert.equal(list.filter((e) => e.event === 'startup').length, 1);
    assert.equal(list.find((e) => !e.event.startsWith('old-')).event, 'startup');
    if (damaged) assert.equal(list[0].event, 'startup');
    else assert.deepEqual([list.length, list.some((e) => e.event === 'old-59'), list.at(-1).event.startsWith('old-')], [40, true, false]);
    const diagnostic = await tab.evaluate(() => VexMoraNativeFiles.diagnostic());
    assert.deepEqual([diagnostic.version, diagnostic.journal.length], ['STU21.8.7.1', list.length]);
    await tab.close();
  }
});

test('the dialog acknowledges only its own progress events, after painting, while it is open', async () => {
  const tab = await hostPage();
  const result = await tab.evaluate(async () => {
    const acks = [];
    for (const name of ['vexmora-folder-painted-1', 'vexmora-folder-painted-2', 'other-3', 'vexmora-folder-painted-4']) {
      await window.__QUARNEL__.event.listen(name, () => acks.push(name));
    }
    const F = window.VexMoraFolderFeedback;
    await F.ready;
    const deliver = (stage, ack) => window.__QUARNEL_DELIVER__('vexmora-folder-progress', { root: 'E:/Music', stage, ack });
    const settle = () => new Promise((resolve) => setTimeout(resolve, 200));
    deliver('analysing', 'other-3');
    deliver('finished', 'vexmora-folder-painted-4');
    await settle();
    const opened = !!document.getElementById('vm617FolderFeedback');
    deliver('analysing', 'vexmora-folder-painted-1');
    const beforePaint = acks.length;
    await settle();
    const stage = document.getElementById('vm617FolderFeedback').getAttribute('data-stage');
    const text = document.getElementById('vm617FolderStatus').textContent;
    deliver('checking', 'vexmora-folder-painted-2');
    F.close();
    await settle();
    F.error('FOLDER_OFFLINE: E:');
    const error = [document.getElementById('vm617FolderStatus').textContent, document.activeElement.textContent];
    await new Promise((resolve) => { document.activeElement.click(); resolve(); });
    return { acks, opened, beforePaint, stage, text, error, closed: !document.getElementById('vm617FolderFeedback') };
  });
  assert.deepEqual(result, {
    acks: ['vexmora-folder-painted-1'], opened: false, beforePaint: 0, stage: 'analysing', text: 'Analyse des fichiers audio…',
    error: ['Disque indisponible', 'Fermer'], closed: true,
  });
  await tab.close();
});
