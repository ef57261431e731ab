// Importing collections in the real page: progress, all-or-nothing, rollback
// on a failed save, persistence across a reload, and the demo replacement.
import test from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

function collection(count, { first = 1, name = 'Title' } = {}) {
  const rows = [];
  for (let i = first; i < first + count; i++) {
    rows.push(`<TRACK TrackID="${i}" Name="${name} ${i}" Artist="Artist ${i % 7}" AverageBpm="${120 + (i % 10)}.00" Tonality="8A" Location="file://localhost/Music/${i}.mp3"/>`);
  }
  return Buffer.from(`<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${count}">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
}
const xml = (name, buffer) => ({ name, mimeType: 'text/xml', buffer });

let site;
test.before(async () => { site = await openSite(); });
test.after(async () => { await site?.close(); });

async function mainPage(context) {
  const tab = await site.page('index.html', context ? { context } : {});
  await waitForCoreReady(tab);
  await tab.evaluate(() => {
    window.__percents = [];
    const percent = document.getElementById('activityPercent');
    new MutationObserver(() => window.__percents.push(percent.textContent)).observe(percent, { childList: true, characterData: true, subtree: true });
  });
  return tab;
}

const overlayEnded = (tab) => tab.waitForFunction(() => /\b(done|error)\b/.test(document.getElementById('activityOverlay').className), null, { timeout: 30000 });
const trackIds = (tab) => tab.evaluate(() => VexMoraBridge.state.tracks.map((t) => t.id));

async function importFiles(tab, files) {
  await tab.setInputFiles('#xmlInput', files);
  await overlayEnded(tab);
}

test('a collection imported from the file input shows progress and survives a reload', async () => {
  const context = await site.newContext();
  const tab = await mainPage(context);
  await importFiles(tab, [xml('big.xml', collection(2500))]);
  assert.match(await tab.textContent('#activityOverlay'), /2500 piste\(s\) traitée\(s\) · 2500 ajoutée\(s\) · 0 mise\(s\) à jour/);
  const percents = await tab.evaluate(() => window.__percents.map((p) => parseInt(p, 10)));
  assert.ok(new Set(percents).size >= 6, `progress steps seen: ${percents}`);
  assert.equal((await trackIds(tab)).length, 2500);
  assert.match(await tab.textContent('#importReport'), /2500 piste\(s\) lue\(s\) et enregistrée\(s\)/);
  assert.equal(await tab.evaluate(() => document.querySelector('#library').classList.contains('active')), true);
  await tab.reload();
  await waitForCoreReady(tab);
  assert.equal((await trackIds(tab)).length, 2500);
  assert.deepEqual(tab.errors.map(String), []);
});

test('a malformed second file leaves the library exactly as before', async () => {
  const tab = await mainPage();
  await importFiles(tab, [xml('first.xml', collection(20))]);
  const before = await tab.evaluate(() => JSON.stringify(VexMoraBridge.state.tracks));
  await tab.evaluate(() => { window.__percents = []; });
  await importFiles(tab, [xml('more.xml', collection(30, { first: 100 })), xml('broken.xml', Buffer.from('<DJ_PLAYLISTS><COLLECTION>'))]);
  assert.equal(await tab.evaluate(() => JSON.stringify(VexMoraBridge.state.tracks)), before);
  assert.match(await tab.getAttribute('#activityOverlay', 'class'), /error/);
  const report = await tab.textContent('#importReport');
  assert.match(report, /Aucune modification appliquée\./);
  assert.match(report, /broken\.xml : /);
  assert.doesNotMatch(report, /more\.xml/);
  assert.match(await tab.textContent('#toast'), /Import XML annulé · bibliothèque inchangée/);
});

test('a refused file names the place of its fault, in the language shown and after a switch', async () => {
  const tab = await site.page('index.html', { locale: 'en' });
  await waitForCoreReady(tab);
  const control = '<?xml version="1.0"?>\n<DJ_PLAYLISTS>\n<COLLECTION Entries="2">\n<TRACK Name="a"/>\n<TRACK Name="b\u0001"/>\n</COLLECTION></DJ_PLAYLISTS>';
  const mismatch = '<?xml version="1.0"?>\n<DJ_PLAYLISTS>\n<COLLECTION>\n<TRACK Name="a"></COLLECTION>\n</DJ_PLAYLISTS>';
  await importFiles(tab, [xml('control.xml', Buffer.from(control)), xml('mismatch.xml', Buffer.from(mismatch))]);
  const report = await tab.textContent('#importReport');
  assert.match(report, /control\.xml: invalid or malformed XML \(line 5, column 15, track 2\)/);
  assert.match(report, /mismatch\.xml: invalid or malformed XML \(line 4, column \d+(, track 1)?\)/);
  assert.match(await tab.textContent('#activityDetail'), /^Import cancelled before any change: control\.xml: invalid or malformed XML \(line 5, column 15, track 2\) · mismatch\.xml: /);
  await tab.evaluate(() => window.VexMoraI18n.setLocale('zh-CN'));
  assert.match(await tab.textContent('#importReport'), /control\.xml：XML 无效或格式错误（第 5 行，第 15 列，第 2 首曲目）/);
  assert.match(await tab.textContent('#activityDetail'), /^导入在任何更改前已取消：control\.xml：XML 无效或格式错误（第 5 行，第 15 列，第 2 首曲目）/);
  assert.deepEqual(await tab.evaluate(() => VexMoraBridge.state.tracks.length), 0);
});

test('the file chooser reads in the interface language, before and after a choice', async () => {
  const tab = await site.page('index.html', { locale: 'zh-CN' });
  await waitForCoreReady(tab);
  await tab.evaluate(() => VexMoraBridge.navigate('import'));
  const chooser = () => tab.evaluate(() => {
    const box = document.querySelector('#xmlInput + .vmFileChooser');
    const input = document.getElementById('xmlInput').getBoundingClientRect();
    return { texts: [...box.children].map((n) => n.textContent), nativeShown: input.width > 1 || input.height > 1 };
  });
  await tab.waitForFunction(() => document.querySelector('#xmlInput + .vmFileChooser button')?.textContent === '选择文件');
  assert.deepEqual(await chooser(), { texts: ['选择文件', '未选择文件'], nativeShown: false });
  const opened = tab.waitForEvent('filechooser');
  await tab.click('#xmlInput + .vmFileChooser button');
  await (await opened).setFiles([xml('Ma collection.xml', collection(3))]);
  await overlayEnded(tab);
  assert.deepEqual((await chooser()).texts, ['选择文件', 'Ma collection.xml'], 'a file name is shown as written');
  await tab.evaluate(() => window.VexMoraI18n.setLocale('es'));
  assert.deepEqual((await chooser()).texts, ['Elegir archivos', 'Ma collection.xml']);
  assert.equal((await trackIds(tab)).length, 3, 'our button opens the same chooser');
});

test('a file without tracks cancels the import', async () => {
  const tab = await mainPage();
  await importFiles(tab, [xml('empty.xml', Buffer.from('<DJ_PLAYLISTS><COLLECTION/></DJ_PLAYLISTS>'))]);
  assert.deepEqual(await trackIds(tab), []);
  assert.match(await tab.textContent('#importReport'), /empty\.xml : aucun morceau trouvé/);
});

test('a storage quota error during the save rolls the merge back and says so', async () => {
  const tab = await mainPage();
  await importFiles(tab, [xml('first.xml', collection(10))]);
  const before = await tab.evaluate(() => JSON.stringify(VexMoraBridge.state.tracks));
  await tab.evaluate(() => {
    const quota = () => { throw new DOMException('full', 'QuotaExceededError'); };
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      return this.name === 'snapshots' ? quota() : put.apply(this, args);
    };
    Storage.prototype.setItem = quota;
  });
  await importFiles(tab, [xml('second.xml', collection(10, { first: 50 }))]);
  assert.equal(await tab.evaluate(() => JSON.stringify(VexMoraBridge.state.tracks)), before);
  assert.match(await tab.textContent('#activityDetail'), /la sauvegarde persistante n’a pas pu être confirmée\. La bibliothèque précédente a été restaurée\./);
  assert.match(await tab.textContent('#importReport'), /espace de stockage insuffisant/);
  assert.match(await tab.textContent('#toast'), /rollback effectué/);
});

test('a dropped file is imported like a chosen one', async () => {
  const tab = await mainPage();
  await tab.evaluate(() => VexMoraBridge.navigate('import'));
  const data = await tab.evaluateHandle((text) => {
    const dt = new DataTransfer();
    dt.items.add(new File([text], 'dropped.xml', { type: 'text/xml' }));
    return dt;
  }, collection(3).toString());
  await tab.dispatchEvent('#drop', 'drop', { dataTransfer: data });
  await overlayEnded(tab);
  assert.deepEqual(await trackIds(tab), ['dropped.xml::1', 'dropped.xml::2', 'dropped.xml::3']);
});

test('the demo replaces a library only after confirmation and a checkpoint', async () => {
  const tab = await mainPage();
  await tab.addScriptTag({ url: '/vexmora-safe-actions-r1461_6.js' });
  await importFiles(tab, [xml('mine.xml', collection(4))]);
  await tab.evaluate(() => VexMoraBridge.navigate('import'));
  await tab.click('#demoBtn');
  await tab.waitForSelector('#vm14616Confirm');
  await tab.click('#vm14616Confirm .btn:not(.danger)');
  assert.equal((await trackIds(tab)).length, 4);
  await tab.click('#demoBtn');
  await tab.check('#vm14616ConfirmStrong');
  await tab.click('#vm14616ConfirmExecute');
  await tab.waitForFunction(() => VexMoraBridge.state.tracks.length === 13);
  const labels = await tab.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('vexmora_recovery_v3', 1);
    open.onsuccess = () => {
      const req = open.result.transaction('checkpoints').objectStore('checkpoints').getAll();
      req.onsuccess = () => { resolve(req.result.map((c) => [c.label, c.data.tracks.length])); open.result.close(); };
    };
  }));
  assert.deepEqual(labels.at(-1), ['Avant chargement de la démo', 4]);
});

test('an older .vm backup is previewed, then replaces the library after a strong confirmation', async () => {
  const tab = await mainPage();
  await tab.addScriptTag({ url: '/vexmora-safe-actions-r1461_6.js' });
  await importFiles(tab, [xml('mine.xml', collection(3))]);
  await tab.evaluate(() => VexMoraProductUX.navigate('settings41', 'backup'));
  await tab.click('.vm-legacy-vm summary');
  const vm = { tracks: [{ id: 'o1', name: 'Old one', artist: 'X' }, { name: 'Old two', artist: 'Y' }], savedSets: [{ name: 'Friday', tracks: [] }] };
  await tab.setInputFiles('#legacyVMInput', [{ name: 'old.vm', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(vm)) }]);
  await tab.waitForSelector('#applyLegacy');
  assert.match(await tab.textContent('#legacyPreview'), /2 pistes · 1 sets · 0 dossiers/);
  assert.equal((await trackIds(tab)).length, 3, 'the preview changes nothing');
  await tab.click('#applyLegacy');
  await tab.waitForSelector('#vm14616ConfirmStrong');
  await tab.check('#vm14616ConfirmStrong');
  await tab.click('#vm14616ConfirmExecute');
  await tab.waitForFunction(() => VexMoraBridge.state.tracks.length === 2);
  assert.deepEqual(await trackIds(tab), ['o1', 'vm-1']);
  assert.equal(await tab.evaluate(() => VexMoraBridge.state.saved[0].name), 'Friday');
  assert.equal(await tab.textContent('#legacyPreview'), '');
  await tab.waitForFunction(() => document.getElementById('toast').textContent === 'Sauvegarde .vm convertie et restaurée.');
});

test('a .vm file that is not a backup is refused with its message', async () => {
  const tab = await mainPage();
  await tab.evaluate(() => VexMoraBridge.navigate('settings41'));
  await tab.setInputFiles('#legacyVMInput', [{ name: 'bad.vm', mimeType: 'application/json', buffer: Buffer.from('{"sets": []}') }]);
  await tab.waitForFunction(() => /tracks absent/.test(document.getElementById('toast').textContent));
  assert.equal(await tab.textContent('#legacyPreview'), '');
});
