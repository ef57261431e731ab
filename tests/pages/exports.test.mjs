// The export client, the close confirmation and the callers of the playlist
// writers, in chromium with a fake host.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

// The fake host asks the page's window.__answer (set by each test) for the export's answer.
const HOST = {
  commands: {
    native_export_text: (args) => window.__answer(args),
    native_open_export_folder: (args) => window.__open(args),
    native_close_prompt_shown: () => null,
    native_close_cancelled: () => null,
    native_confirm_close: () => (window.__confirm ? window.__confirm() : null),
  },
};

async function hostPage(name = 'index.html') {
  const tab = await site.page(name, { host: HOST });
  await waitForCoreReady(tab);
  return tab;
}

// Polled: animation frames may not come while a veil or an overlay is up.
const until = (tab, fn) => tab.waitForFunction(fn, null, { polling: 100, timeout: 15000 });

const calls = (tab, cmd) => tab.evaluate((c) => window.__QUARNEL_CALLS__.filter((call) => call.cmd === c).map((call) => call.args), cmd);

test('a host export is proved by its path, its receipt and every UTF-8 byte', async () => {
  const tab = await hostPage();
  const results = await tab.evaluate(async () => {
    const text = 'Été — 🎧';
    const bytes = new TextEncoder().encode(text).length;
    const out = {};
    for (const [name, answer] of [
      ['saved', { path: '/home/dj/Été.json', bytes, receipt: 'export-1-2' }],
      ['short', { path: '/home/dj/Été.json', bytes: bytes - 1, receipt: 'export-1-3' }],
      ['chars', { path: '/home/dj/Été.json', bytes: text.length, receipt: 'export-1-4' }],
      ['noReceipt', { path: '/home/dj/Été.json', bytes, receipt: '' }],
      ['cancelled', null],
    ]) {
      window.__answer = () => answer;
      out[name] = await VexMoraExports.save('Été.json', text, 'application/json');
    }
    window.__answer = () => Promise.reject('OVERWRITE_NOT_CONFIRMED');
    out.refused = await VexMoraExports.save('Été.json', text);
    return out;
  });
  assert.deepEqual(results, {
    saved: { saved: true, native: true, path: '/home/dj/Été.json', bytes: 14, receipt: 'export-1-2' },
    short: { saved: false, error: 'EXPORT_WRITE_NOT_CONFIRMED' },
    chars: { saved: false, error: 'EXPORT_WRITE_NOT_CONFIRMED' },
    noReceipt: { saved: false, error: 'EXPORT_WRITE_NOT_CONFIRMED' },
    cancelled: { saved: false, cancelled: true, native: true },
    refused: { saved: false, error: 'OVERWRITE_NOT_CONFIRMED' },
  });
  assert.deepEqual((await calls(tab, 'native_export_text'))[0],
    { suggestedName: 'Été.json', content: 'Été — 🎧', title: 'Enregistrer sous — Été.json', locale: 'fr' });
  assert.match(await tab.textContent('#toast'), /Export impossible : OVERWRITE_NOT_CONFIRMED/);
});

test('one export at a time; the result box opens the folder of its receipt', async () => {
  const tab = await hostPage();
  const [first, second] = await tab.evaluate(async () => {
    let finish;
    window.__answer = (args) => new Promise((resolve) => { finish = () => resolve({ path: '/out/<b>set</b>.xml', bytes: args.content.length, receipt: 'export-9-9' }); });
    const running = VexMoraExports.save('set.xml', '<x/>');
    const busy = await VexMoraExports.save('other.xml', '<y/>');
    finish();
    return [await running, busy];
  });
  assert.equal(first.saved, true);
  assert.deepEqual(second, { saved: false, busy: true });
  assert.equal((await calls(tab, 'native_export_text')).length, 1);

  const box = tab.locator('.section.active #vmManualExportResult');
  assert.equal(await box.getAttribute('role'), 'status');
  assert.equal(await box.locator('span').textContent(), 'Export enregistré : /out/<b>set</b>.xml');
  assert.equal(await box.locator('b').count(), 0, 'the path is shown as text');
  await tab.evaluate(() => { window.__open = () => Promise.reject('EXPORTED_FILE_UNAVAILABLE'); });
  await box.getByRole('button', { name: 'Ouvrir le dossier' }).click();
  assert.deepEqual(await calls(tab, 'native_open_export_folder'), [{ receipt: 'export-9-9' }]);
  await until(tab, () => /Export impossible : EXPORTED_FILE_UNAVAILABLE/.test(document.getElementById('toast').textContent));

  // A second export reuses the one box.
  await tab.evaluate(() => {
    window.__answer = () => ({ path: '/out/b.txt', bytes: 2, receipt: 'export-9-10' });
    return VexMoraExports.save('b.txt', 'ab');
  });
  assert.equal(await tab.locator('#vmManualExportResult').count(), 1);
});

test('outside the host the browser picker is used and checked', async () => {
  const tab = await site.page('index.html');
  await waitForCoreReady(tab);
  const results = await tab.evaluate(async () => {
    const written = [];
    const picker = (size, failWrite) => async (options) => ({
      async createWritable() {
        return {
          async write(blob) { if (failWrite) throw new Error('disk full'); written.push([options, await blob.text()]); },
          async close() {}, async abort() { written.push('aborted'); },
        };
      },
      async getFile() { return { name: options.suggestedName, size }; },
    });
    const out = {};
    window.showSaveFilePicker = picker(6);
    out.saved = await VexMoraExports.save('Set é.m3u8', '#EXTé', 'audio/x-mpegurl; charset=utf-8');
    window.showSaveFilePicker = picker(3);
    out.short = await VexMoraExports.save('Set.m3u8', '#EXTé');
    window.showSaveFilePicker = picker(0, true);
    out.failed = await VexMoraExports.save('Set.m3u8', '#EXT');
    window.showSaveFilePicker = async () => { throw new DOMException('no', 'AbortError'); };
    out.cancelled = await VexMoraExports.save('Set.m3u8', '#EXT');
    delete window.showSaveFilePicker;
    out.none = await VexMoraExports.save('Set.m3u8', '#EXT');
    return { out, first: written[0], aborted: written.includes('aborted') };
  });
  assert.deepEqual(results.out, {
    saved: { saved: true, native: false, path: 'Set é.m3u8', bytes: 6 },
    short: { saved: false, error: 'EXPORT_WRITE_NOT_CONFIRMED' },
    failed: { saved: false, error: 'disk full' },
    cancelled: { saved: false, cancelled: true },
    none: { saved: false, error: 'Une destination doit être choisie dans la version Windows.' },
  });
  assert.deepEqual(results.first, [{ suggestedName: 'Set é.m3u8', types: [{ description: 'Quarnel', accept: { 'audio/x-mpegurl': ['.m3u8'] } }] }, '#EXTé']);
  assert.equal(results.aborted, true);
});

async function closeRequest(tab) {
  await site.emitToPage(tab, 'vexmora-close-requested', null);
}

test('the close request shows one dialog, keeps the focus inside and cancels by Escape or the veil', async () => {
  const tab = await hostPage();
  await tab.focus('#runTest').catch(() => {});
  const before = await tab.evaluate(() => document.activeElement?.id || '');
  await closeRequest(tab);
  await closeRequest(tab);
  assert.equal(await tab.locator('#vmCloseConfirm').count(), 1);
  assert.equal((await calls(tab, 'native_close_prompt_shown')).length, 2);
  const card = tab.locator('#vmCloseConfirm [role="alertdialog"]');
  assert.equal(await card.getAttribute('aria-modal'), 'true');
  assert.equal(await card.locator('h2').textContent(), 'Fermer Quarnel ?');
  const focused = () => tab.evaluate(() => document.activeElement.textContent);
  assert.equal(await focused(), 'Fermer Quarnel');
  const cycle = [];
  for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab']) {
    await tab.keyboard.press(key);
    cycle.push(await focused());
  }
  assert.deepEqual(cycle, ['×', 'Annuler', 'Fermer Quarnel', 'Annuler']);
  await tab.keyboard.press('Escape');
  assert.equal(await tab.locator('#vmCloseConfirm').count(), 0);
  assert.equal((await calls(tab, 'native_close_cancelled')).length, 1);
  assert.equal(await tab.evaluate(() => document.activeElement?.id || ''), before);

  await closeRequest(tab);
  await tab.mouse.click(5, 5);
  assert.equal(await tab.locator('#vmCloseConfirm').count(), 0);
  assert.equal((await calls(tab, 'native_close_cancelled')).length, 2);
  assert.deepEqual(await calls(tab, 'native_confirm_close'), []);
});

test('confirming waits for the save; an unconfirmed save keeps the dialog open until a second confirmation', async () => {
  const tab = await hostPage();
  await tab.evaluate(() => {
    window.__saves = [];
    VexMoraBridge.save = () => new Promise((resolve) => window.__saves.push(resolve));
  });
  await closeRequest(tab);
  await tab.click('.vmCloseConfirmGo');
  await until(tab, () => window.__saves.length === 1);
  assert.deepEqual(await calls(tab, 'native_confirm_close'), [], 'nothing closes before the save answers');
  assert.equal(await tab.isDisabled('.vmCloseConfirmGo'), true);
  await tab.evaluate(() => window.__saves[0](false));
  await tab.waitForSelector('.vmCloseConfirmWarning:not([hidden])');
  assert.match(await tab.textContent('.vmCloseConfirmWarning'), /conservation n’est pas confirmée/);
  assert.deepEqual(await calls(tab, 'native_confirm_close'), []);
  assert.equal(await tab.isDisabled('.vmCloseConfirmGo'), false);

  await tab.click('.vmCloseConfirmGo');
  await until(tab, () => window.__QUARNEL_CALLS__.some((c) => c.cmd === 'native_confirm_close'));
  assert.equal(await tab.evaluate(() => window.__saves.length), 1, 'the second confirmation closes without waiting again');
  assert.equal(await tab.evaluate(() => VexMoraCloseConfirm.closing), true);

  // A confirmed save closes at the first confirmation.
  const second = await hostPage();
  await second.evaluate(() => { VexMoraBridge.save = () => new Promise((resolve) => setTimeout(resolve, 300, true)); });
  await closeRequest(second);
  await second.evaluate(() => { window.__confirm = () => Promise.reject('Fenêtre principale absente'); });
  await second.click('.vmCloseConfirmGo');
  await until(second, () => window.__QUARNEL_CALLS__.some((c) => c.cmd === 'native_confirm_close'));
  // The host refused to close: the dialog stays usable.
  await until(second, () => !document.querySelector('.vmCloseConfirmGo').disabled && !VexMoraCloseConfirm.closing);
});

test('outside the host the close request is never listened to', async () => {
  const tab = await site.page('index.html');
  await waitForCoreReady(tab);
  assert.equal(await tab.evaluate(() => VexMoraCloseConfirm.browser.install()), false);
});

test('the playlist buttons export the current set, a saved set, a smart folder and the library', async () => {
  const tab = await hostPage('core-unwrapped.html');
  const exported = await tab.evaluate(async () => {
    window.__answer = (args) => ({ path: '/out/' + args.suggestedName, bytes: new TextEncoder().encode(args.content).length, receipt: 'r-' + args.suggestedName });
    const t = (id, extra) => ({ id, rekordboxId: id, name: 'Title ' + id, artist: 'Artist', genre: 'House', bpm: 124, key: '8A', duration: 300, location: 'file://localhost/m/' + id + '.mp3', xmlSourceFields: {}, cuePoints: [], beatGrid: [], ...extra });
    S.tracks = [t('1', { genre: 'Techno' }), t('2'), t('3', { genre: 'Techno' })];
    S.generated = [S.tracks[1], S.tracks[0]];
    S.saved = [{ id: 's1', name: 'Sunday / Late', tracks: [S.tracks[2]] }];
    S.suite.crates = [{ id: 'c1', name: 'Techno only', filters: { ...VexMoraLibrary.filters(), genreFilter: 'Techno' } }];
    const name = document.getElementById('playlistName') || Object.assign(document.body.appendChild(document.createElement('input')), { id: 'playlistName' });
    name.value = 'Peak time';
    const fixture = document.createElement('div');
    fixture.innerHTML = '<button id="exportXmlBtn">XML</button><button id="exportM3uBtn">M3U</button>'
      + '<button data-exportset="s1"><span>Set</span></button><button data-crate-export="c1">Crate</button>';
    document.body.appendChild(fixture);
    const clickAndWait = async (el) => {
      const before = window.__QUARNEL_CALLS__.length;
      el.click();
      for (let i = 0; i < 200 && window.__QUARNEL_CALLS__.length === before; i += 1) await new Promise((r) => setTimeout(r, 10));
      await new Promise((r) => setTimeout(r, 20));
    };
    for (const el of [...fixture.querySelectorAll('button')].map((b) => b.querySelector('span') || b)) await clickAndWait(el);
    await clickAndWait(document.getElementById('exportCleanBtn'));
    return window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_export_text').map((c) => {
      const doc = new DOMParser().parseFromString(c.args.content, 'application/xml');
      const ids = [...doc.querySelectorAll('COLLECTION > TRACK')].map((el) => el.getAttribute('Location'));
      return [c.args.suggestedName, c.args.content.startsWith('#EXTM3U') ? 'm3u' : ids.map((l) => l.slice(-5, -4)).join('')];
    });
  });
  assert.deepEqual(exported, [
    ['Peak_time.xml', '21'], ['Peak_time.m3u8', 'm3u'], ['Sunday_Late.xml', '3'], ['Techno_only.xml', '13'], ['VexMora_Library_Checked.xml', '123'],
  ]);
});

test('the rekordbox reader takes back what the writer wrote', async () => {
  const tab = await hostPage('core-unwrapped.html');
  const back = await tab.evaluate(async () => {
    const tracks = [{
      id: 'x::77', rekordboxId: '77', name: 'Fish & "Chips" <live>', artist: 'Ä', album: 'LP', genre: 'House', bpm: 123.45, key: '8A', duration: 305.5, year: 2020,
      location: 'file://localhost/Music/a%20b.mp3', comments: 'ok', playCount: 12,
      xmlSourceFields: { StreamingService: 'SoundCloud', Kind: 'Stream' }, sourceHint: 'SoundCloud',
      cuePoints: [{ start: 1.25, name: 'Intro', type: 0, num: 0 }, { start: 32, end: 48, name: 'Loop', type: 4, num: 2 }],
      beatGrid: [{ start: 0.05, bpm: 123.45, meter: '4/4', beat: 1 }, { start: 60, bpm: 124, meter: '4/4', beat: 2 }],
    }];
    const text = rekordboxXML(tracks, 'Set');
    const [read] = (await parseXML(text, 'back.xml')).tracks || parseXML(text, 'back.xml');
    return { name: read.name, artist: read.artist, bpm: read.bpm, key: read.key, duration: read.duration, playCount: read.playCount,
      sourceFields: read.xmlSourceFields, cues: read.cuePoints, grid: read.beatGrid, rekordboxId: read.rekordboxId };
  });
  assert.deepEqual(back, {
    name: 'Fish & "Chips" <live>', artist: 'Ä', bpm: 123.45, key: '8A', duration: 305.5, playCount: 12,
    sourceFields: { StreamingService: 'SoundCloud', Kind: 'Stream' },
    cues: [{ start: 1.25, name: 'Intro', type: 0, num: 0, end: null }, { start: 32, name: 'Loop', type: 4, num: 2, end: 48 }],
    grid: [{ start: 0.05, bpm: 123.45, meter: '4/4', beat: 1 }, { start: 60, bpm: 124, meter: '4/4', beat: 2 }],
    rekordboxId: '1',
  });
});

test('a backup preview shows the file’s version and date as text', async () => {
  const tab = await hostPage('core-unwrapped.html');
  const preview = await tab.evaluate(async () => {
    const data = { tracks: [{ id: 'a', name: 'A', artist: 'B' }], saved: [] };
    const dataText = JSON.stringify(data);
    const digest = await vmDigestV34(dataText);
    const file = { format: 'vexmora-dj-backup', version: 2, appVersion: '<img src=x id=evil>', createdAt: '<b>soon</b>', integrity: digest };
    const text = JSON.stringify(file).slice(0, -1) + ',"data":' + dataText + '}';
    await importBackup(new File([text], 'b.json'));
    const box = document.getElementById('v34ImportPreview');
    return { text: box.textContent, markup: box.querySelectorAll('img, b:not(.vmBackupCount b)').length, good: box.classList.contains('good') };
  });
  assert.match(preview.text, /Format V2 · Quarnel <img src=x id=evil> · <b>soon<\/b>/);
  assert.match(preview.text, /Intégrité vérifiée \(SHA-256\)/);
  assert.equal(preview.markup, 0);
  assert.equal(preview.good, true);
});
