// The real program with its host file dialog scripted: a source chosen through
// the host goes through preview and confirmation, an update with removals
// rereads the remembered file, a commit the host refuses rolls everything back,
// and the three resets leave what each one keeps. Screenshots of the import
// summary, the protected resets and the welcome after a reset, in French and English.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, quarnelBinary, sleep } from '../support/e2e.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const home = makeHome();
const appData = path.join(home, '.local/share/com.vexmora.pro');
const xml = path.join(home, 'collection.xml');
const backup = path.join(home, 'backup-before-reset.json');

function writeCollection(ids) {
  const rows = ids.map((i) => `<TRACK TrackID="${i}" Name="Night Drive ${i}" Artist="Artist ${i % 5}" Genre="Techno" AverageBpm="${(120 + (i % 9)).toFixed(2)}" `
    + `Tonality="${(i % 12) + 1}A" TotalTime="300" Location="file://localhost/Music/${i}.mp3"/>`);
  fs.writeFileSync(xml, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${rows.length}">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
}
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

let app;
let main;
before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  writeCollection(range(1, 30));
  app = await launchQuarnel({ home, dialogAnswers: [xml] });
  main = await app.page({ label: 'main' });
  await main.waitFor('!!window.VexMoraLifecycle && VexMoraBridge.libraryTools.ready()', { timeout: 30000 });
});
after(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

async function shoot(name) {
  for (const locale of ['fr', 'en']) {
    await main.evaluate(`VexMoraI18n.setLocale('${locale}')`);
    for (const [w, h] of [[1440, 900], [980, 650]]) {
      await main.client.Emulation.setDeviceMetricsOverride({ width: w, height: h, deviceScaleFactor: 1, mobile: false });
      await main.waitFor(`innerWidth === ${w} && innerHeight === ${h}`);
      await main.screenshot(path.join(shots, `${name}-${locale}-${w}x${h}.png`));
    }
  }
  await main.evaluate(`VexMoraI18n.setLocale('fr')`);
}

// Starts an action, answers its confirmations in order (ticking the strong box) and returns its result.
async function confirmed(expression, answers = [true]) {
  await main.evaluate(`window.__run = ${expression}; true`);
  for (const yes of answers) {
    await main.waitFor(`document.getElementById('vm14616Confirm')?.open === true && !document.getElementById('vm14616Confirm').dataset.answered`, { timeout: 30000 });
    await main.evaluate(`(() => {
      const dialog = document.getElementById('vm14616Confirm');
      dialog.dataset.answered = '1';
      window.__body = document.getElementById('vm14616ConfirmBody').textContent;
      if (!${yes}) return dialog.querySelector('.vm14616-actions .btn:not(.danger)').click();
      document.getElementById('vm14616ConfirmStrong')?.click();
      document.getElementById('vm14616ConfirmExecute').click();
    })()`);
  }
  return main.evaluate('window.__run', { timeout: 60000 });
}

const library = () => main.evaluate(`JSON.parse(JSON.stringify({ ids: VexMoraBridge.state.tracks.map((t) => t.id), names: VexMoraBridge.state.tracks.map((t) => t.name),
  saved: VexMoraBridge.state.saved.map((s) => s.id), life: VexMoraLifecycle.snapshot() }))`);

test('a host-chosen source is previewed, confirmed, committed and updated with removals', async () => {
  // One track of the user's own that no source owns.
  await main.evaluate(`(async () => {
    VexMoraBridge.state.tracks = [{ id: 'hand-1', name: 'Hand made', artist: 'Me', bpm: 122, key: '8A', location: 'file://localhost/Music/hand.mp3' }];
    VexMoraBridge.state.saved = [{ id: 'set-1', name: 'Vendredi', date: '2026-12-01T20:00:00Z', tracks: [{ id: 'hand-1', name: 'Hand made', audioEnergy: 4, bpm: 122 }], planB: [] }];
    return VexMoraBridge.save();
  })()`);
  assert.equal(await confirmed(`VexMoraLifecycle.importSource(false)`), true);
  assert.match(await main.evaluate('window.__body'), /1 titres.*30 titres.*30 ajoutés, 0 mis à jour, 0 retirés/);
  await main.waitFor(`document.getElementById('vm14616ImportSummary')?.open === true`);
  assert.match(await main.evaluate(`document.getElementById('vm14616ImportSummary').textContent`), /31 titres dans la bibliothèque : 31 locaux, 0 en streaming/);
  await main.waitFor(`document.getElementById('activityOverlay').classList.contains('hidden')`, { timeout: 15000 });
  await shoot('lifecycle-import-summary');
  await main.evaluate(`document.querySelector('#vm14616ImportSummary button').click()`);
  const first = await library();
  assert.deepEqual([first.ids.length, first.life.source.name, first.life.source.ids.length, first.life.source.native], [31, 'collection.xml', 30, true]);
  assert.ok(fs.readFileSync(path.join(appData, 'xml-source-r14616.json'), 'utf8').includes(xml), 'the host remembers the chosen file');

  // The same file, 10 tracks removed, 5 added and one renamed: the update rereads it without a dialog.
  writeCollection([...range(11, 35)]);
  fs.writeFileSync(xml, fs.readFileSync(xml, 'utf8').replace('Night Drive 12"', 'Night Drive 12 (Extended)"'));
  assert.equal(await confirmed(`VexMoraLifecycle.importSource(true)`), true);
  assert.match(await main.evaluate('window.__body'), /31 titres.*25 titres.*5 ajoutés, 20 mis à jour, 10 retirés/);
  const updated = await library();
  assert.equal(updated.ids.length, 26);
  assert.ok(updated.ids.includes('hand-1') && updated.ids.includes(first.ids[first.names.indexOf('Night Drive 12')]), 'kept identities');
  assert.ok(updated.names.includes('Night Drive 12 (Extended)') && !updated.names.includes('Night Drive 3'));
  assert.equal(app.dialogs.requests().length, 1, 'the update asked no file dialog');
  await main.waitFor(`document.getElementById('vm14616ImportSummary')?.open === true`);
  await main.evaluate(`document.querySelector('#vm14616ImportSummary button').click()`);
});

test('a commit the host refuses rolls library and source back exactly', async () => {
  const before = await library();
  // The remembered setting made a folder: the host cannot replace it.
  const setting = path.join(appData, 'xml-source-r14616.json');
  const kept = fs.readFileSync(setting);
  fs.rmSync(setting);
  fs.mkdirSync(setting);
  fs.writeFileSync(path.join(setting, 'keep'), 'x');
  writeCollection(range(40, 44));
  app.dialogs.answer(xml);
  assert.equal(await confirmed(`VexMoraLifecycle.importSource(false)`), false);
  assert.deepEqual(await library(), before);
  assert.match(await main.evaluate(`document.getElementById('toast').textContent`), /^Impossible de terminer : /);
  fs.rmSync(setting, { recursive: true });
  fs.writeFileSync(setting, kept);
});

test('reset A removes the source tracks only and opens the welcome; B and C clear what their table says', async () => {
  await main.evaluate(`VexMoraProductUX.navigate('settings41', 'protected')`);
  await main.waitFor(`document.querySelector('[data-vm-settings-block="protected"]') !== null && document.getElementById('toast').classList.contains('hidden')`, { timeout: 15000 });
  await sleep(900);
  await shoot('lifecycle-resets');
  await main.evaluate(`(() => { localStorage.setItem('quarnel.update.pending', '{"version":"9.9.9"}'); localStorage.setItem('vexmora_live_session_v403', '{}');
    localStorage.setItem('vm-artwork-cache-r146', '{}'); return true; })()`);

  assert.equal(await confirmed(`VexMoraLifecycle.reset('A')`), true);
  const afterA = await library();
  assert.deepEqual([afterA.ids, afterA.saved, afterA.life.source], [['hand-1'], ['set-1'], null]);
  assert.equal(fs.existsSync(path.join(appData, 'xml-source-r14616.json')), false);
  await main.waitFor(`window.VexMoraWelcome?.browser?.isOpen() === true`);
  await shoot('lifecycle-welcome-after-reset');
  await main.evaluate(`VexMoraWelcome.browser.finish()`);

  // B without the backup: a second strong confirmation, then the page reloads.
  await main.evaluate(`window.__resetB = VexMoraLifecycle.reset('B'); true`);
  await main.waitFor(`document.getElementById('vm14616Confirm')?.open === true`, { timeout: 15000 });
  await shoot('lifecycle-reset-data-confirm');
  await main.evaluate(`document.getElementById('vm14616ResetBackup').click(); document.getElementById('vm14616ConfirmStrong').click(); document.getElementById('vm14616ConfirmExecute').click()`);
  await main.waitFor(`document.getElementById('vm14616ConfirmTitle')?.textContent === 'Réinitialiser sans sauvegarde ?'`);
  await main.evaluate(`document.getElementById('vm14616ConfirmStrong').click(); document.getElementById('vm14616ConfirmExecute').click()`);
  await main.waitFor(`window.__resetB === undefined`, { timeout: 30000 });
  await main.waitFor('!!window.VexMoraLifecycle && VexMoraBridge.libraryTools.ready()', { timeout: 30000 });
  const afterB = await main.evaluate(`JSON.parse(JSON.stringify({ ids: VexMoraBridge.state.tracks.map((t) => t.id), sets: VexMoraBridge.state.saved.map((s) => Object.keys(s.tracks[0]).sort()),
    keys: ['quarnel.update.pending', 'vexmora_live_session_v403', 'vm-artwork-cache-r146'].filter((k) => localStorage.getItem(k) !== null) }))`);
  assert.deepEqual(afterB, { ids: [], sets: [['bpm', 'id', 'name']], keys: ['quarnel.update.pending'] });

  // C with the backup: the export is saved through the host's save dialog first.
  app.dialogs.answer(backup);
  await main.evaluate(`localStorage.setItem('vexmora:language', 'en'); localStorage.setItem('vm59:home', '1'); true`);
  await main.evaluate(`window.__resetC = VexMoraLifecycle.reset('C'); true`);
  await main.waitFor(`document.getElementById('vm14616Confirm')?.open === true`, { timeout: 15000 });
  await main.evaluate(`document.getElementById('vm14616ConfirmStrong').click(); document.getElementById('vm14616ConfirmExecute').click()`);
  await main.waitFor(`window.__resetC === undefined`, { timeout: 30000 });
  await main.waitFor('!!window.VexMoraLifecycle && VexMoraBridge.libraryTools.ready()', { timeout: 30000 });
  assert.equal(JSON.parse(fs.readFileSync(backup, 'utf8')).data.saved.length, 1, 'the backup holds the sets from before');
  const afterC = await main.evaluate(`JSON.parse(JSON.stringify({ tracks: VexMoraBridge.state.tracks.length, sets: VexMoraBridge.state.saved.length,
    keys: Object.keys(localStorage).filter((k) => /^(?:vexmora|vm|quarnel)/i.test(k) && k !== 'vexmora:r14616:later').sort() }))`);
  assert.equal(afterC.tracks + afterC.sets, 0);
  assert.ok(afterC.keys.includes('quarnel.update.pending'), afterC.keys.join());
  assert.ok(!afterC.keys.includes('vexmora:language') && !afterC.keys.includes('vm59:home') && !afterC.keys.includes('vm-artwork-cache-r146'), afterC.keys.join());
});
