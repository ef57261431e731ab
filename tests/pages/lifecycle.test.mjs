// The XML source life cycle on the main page with a fake desktop host: the
// import preview and its confirmations, the rollback after the host refuses the
// commit, the three resets over tracks, sets, storage keys and databases, and
// the failures that leave the library as it was.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady, installFakeStores } from '../support/pages.mjs';

const READY = "addEventListener('vexmora:workspace-ready', () => { window.__workspaceReady = true; });";
let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const HOST = {
  native_choose_rekordbox_xml: function () { return { token: 'tok-1', name: 'collection.xml', text: window.__xml }; },
  native_read_current_rekordbox_xml: function () { return { token: 'tok-2', name: 'collection.xml', text: window.__xml }; },
  native_commit_rekordbox_xml: function () { if (window.__commitError) throw window.__commitError; return null; },
  native_forget_xml_source: () => null,
  native_close_vexmora_auxiliary_windows: () => null,
  native_clear_vexmora_cache: () => null,
  native_clear_vexmora_preferences: () => null,
  native_clear_music_folder: () => null,
  native_export_text: function (args) {
    if (window.__exportCancel) return null;
    return { path: '/tmp/backup.json', receipt: 'r1', bytes: new TextEncoder().encode(args.content).length };
  },
};

async function lifecyclePage() {
  const tab = await site.page('core-unwrapped.html', { init: READY, host: { commands: HOST } });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.__workspaceReady === true && !!window.VexMoraLifecycle);
  await installFakeStores(tab);
  return tab;
}

// A library of `n` rekordbox tracks and an XML holding the first `keep` of them.
function library(tab, n, keep) {
  return tab.evaluate(([count, kept]) => {
    const row = (i) => `<TRACK TrackID="${i}" Name="Song ${i}" Artist="Artist" AverageBpm="124.00" Location="file://localhost/m/${i}.mp3"/>`;
    S.tracks = Array.from({ length: count }, (_, i) => ({ id: `old.xml::${i + 1}`, rekordboxId: String(i + 1), name: `Song ${i + 1}`, artist: 'Artist',
      bpm: 124, location: `file://localhost/m/${i + 1}.mp3` }));
    S.saved = [{ id: 's1', name: 'Set', tracks: [{ id: 'old.xml::1', name: 'Song 1', audioEnergy: 5, waveform: [1], bpm: 124 }], planB: [] }];
    window.__xml = `<?xml version="1.0"?><DJ_PLAYLISTS><COLLECTION>${Array.from({ length: kept }, (_, i) => row(i + 1)).join('')}</COLLECTION></DJ_PLAYLISTS>`;
    return true;
  }, [n, keep]);
}

// Answers the open confirmation: ticks the strong box when there is one.
async function answer(tab, yes = true) {
  const dialog = await tab.waitForSelector('#vm14616Confirm');
  const strong = await tab.evaluate(() => !!document.getElementById('vm14616ConfirmStrong'));
  if (yes && strong) await tab.check('#vm14616ConfirmStrong');
  await tab.click(yes ? '#vm14616ConfirmExecute' : '#vm14616Confirm .vm14616-actions .btn:not(.danger)');
  await dialog.waitForElementState('hidden');
  return strong;
}

const state = (tab) => tab.evaluate(() => JSON.parse(JSON.stringify({
  tracks: S.tracks, saved: S.saved, life: VexMoraLifecycle.snapshot(), calls: __QUARNEL_CALLS__.map((c) => c.cmd),
})));

test('499 removals ask a plain confirmation and 500 a strong one; declining changes nothing', async () => {
  const tab = await lifecyclePage();
  for (const [n, strong] of [[500, false], [501, true]]) {
    await library(tab, n, 1);
    const before = await state(tab);
    const run = tab.evaluate(() => VexMoraLifecycle.importSource(false));
    await tab.waitForSelector('#vm14616Confirm');
    assert.match(await tab.textContent('#vm14616ConfirmBody'), new RegExp(`${n} titres.*1 titres.*${n - 1} retirés`));
    assert.equal(await answer(tab, false), strong, `${n - 1} removals`);
    assert.equal(await run, false);
    const after = await state(tab);
    assert.deepEqual({ tracks: after.tracks, life: after.life }, { tracks: before.tracks, life: before.life });
  }
});

test('an import commits the host selection, records the source and shows the summary; an update rereads it', async () => {
  const tab = await lifecyclePage();
  await library(tab, 3, 2);
  await tab.evaluate(() => { window.__xml = window.__xml.replace('</COLLECTION>', '<TRACK TrackID="9" Name="New" Artist="B" Location="https://soundcloud.com/b/new"/></COLLECTION>'); });
  const run = tab.evaluate(() => VexMoraLifecycle.importSource(false));
  await answer(tab);
  assert.equal(await run, true);
  const after = await state(tab);
  assert.deepEqual(after.tracks.map((t) => t.id), ['old.xml::1', 'old.xml::2', 'collection.xml::9']);
  assert.deepEqual([after.life.source.name, after.life.source.ids, after.life.source.native, after.life.completed],
    ['collection.xml', ['old.xml::1', 'old.xml::2', 'collection.xml::9'], true, true]);
  const commit = await tab.evaluate(() => __QUARNEL_CALLS__.find((c) => c.cmd === 'native_commit_rekordbox_xml').args);
  assert.deepEqual(commit, { token: 'tok-1' });
  await tab.waitForSelector('#vm14616ImportSummary');
  assert.match(await tab.textContent('#vm14616ImportSummary'), /3 titres dans la bibliothèque : 2 locaux, 1 en streaming, 0 fichiers manquants/);
  await tab.click('#vm14616ImportSummary button');
  assert.equal(await tab.evaluate(() => S.view), 'home');
  assert.match(await tab.textContent('#vm14616XMLInfo'), /collection\.xml · importé le .* · 3 titres/);

  const update = tab.evaluate(() => VexMoraLifecycle.importSource(true));
  await answer(tab);
  assert.equal(await update, true);
  assert.equal((await state(tab)).calls.filter((c) => c === 'native_read_current_rekordbox_xml').length, 1);
});

test('a commit refused after the save rolls library and state back exactly and tells the host error', async () => {
  const tab = await lifecyclePage();
  await library(tab, 4, 2);
  await tab.evaluate(() => { window.__commitError = 'SOURCE_SELECTION_EXPIRED'; });
  const before = await state(tab);
  const run = tab.evaluate(() => VexMoraLifecycle.importSource(true));
  await answer(tab);
  assert.equal(await run, false);
  const after = await state(tab);
  assert.deepEqual({ tracks: after.tracks, saved: after.saved, life: after.life }, { tracks: before.tracks, saved: before.saved, life: before.life });
  assert.equal(await tab.textContent('#toast'), 'Impossible de terminer : SOURCE_SELECTION_EXPIRED');
  assert.deepEqual(await tab.evaluate(() => __stores.checkpoints), ['Importer un XML rekordbox']);
  assert.equal(await tab.evaluate(() => VexMoraLifecycle.isBusy()), false);
});

test('a save refused by the store puts the library back, and a refused rollback save is told last', async () => {
  const tab = await lifecyclePage();
  await library(tab, 3, 1);
  await tab.evaluate(() => { __stores.saveOk = false; });
  const before = await state(tab);
  const run = tab.evaluate(() => VexMoraLifecycle.importSource(false));
  await answer(tab);
  assert.equal(await run, false);
  const after = await state(tab);
  assert.deepEqual({ tracks: after.tracks, life: after.life }, { tracks: before.tracks, life: before.life });
  assert.match(await tab.evaluate(() => document.getElementById('activityOverlay').textContent), /SAVE_FAILED/);
  assert.equal(await tab.textContent('#toast'), 'Impossible de terminer : ROLLBACK_SAVE_FAILED');
  assert.equal(after.calls.includes('native_commit_rekordbox_xml'), false, 'nothing is committed after a failed save');
});

test('a failed checkpoint stops the import before anything changes', async () => {
  const tab = await lifecyclePage();
  await library(tab, 2, 1);
  await tab.evaluate(() => { __stores.checkpointOk = false; });
  const before = await state(tab);
  const run = tab.evaluate(() => VexMoraLifecycle.importSource(false));
  await answer(tab);
  assert.equal(await run, false);
  assert.deepEqual((await state(tab)).tracks, before.tracks);
  assert.equal(await tab.textContent('#toast'), 'Impossible de terminer : CHECKPOINT_FAILED');
  assert.equal(await tab.evaluate(() => __stores.saves), 0);
});

// What a reset leaves, read before its page reload.
async function runReset(tab, kind, { keepSets = true, backup = false } = {}) {
  const run = tab.evaluate((k) => VexMoraLifecycle.reset(k), kind);
  await tab.waitForSelector('#vm14616Confirm');
  if (kind === 'B' && !keepSets) await tab.uncheck('#vm14616ResetKeepSets');
  if (kind !== 'A' && !backup) await tab.uncheck('#vm14616ResetBackup');
  await answer(tab);
  if (kind !== 'A' && !backup) await answer(tab);
  return run;
}

async function seedStorage(tab) {
  await tab.evaluate(async () => {
    for (const k of ['vexmora_live_session_v403', 'vexmora:r14615:zove-recent', 'vexmora.audio.cache', 'vexmora:language', 'vm59:home', 'quarnel.update.pending']) {
      localStorage.setItem(k, '1');
    }
    sessionStorage.setItem('vexmora:r14616:later', '1');
    await new Promise((resolve) => { const r = indexedDB.open('vexmora-coach-audio-v1', 1); r.onsuccess = () => { r.result.close(); resolve(); }; });
    VexMoraLifecycle.restore({ schema: 1, source: { name: 'c.xml', ids: ['old.xml::1'] }, completed: true, presentation: { s1: { favorite: true } } });
    __QUARNEL_CALLS__.length = 0;
  });
}
const leftovers = (tab) => tab.evaluate(async () => ({
  keys: Object.keys(localStorage).filter((k) => ['vexmora_live_session_v403', 'vexmora:r14615:zove-recent', 'vexmora.audio.cache', 'vexmora:language', 'vm59:home', 'quarnel.update.pending'].includes(k)).sort(),
  later: sessionStorage.getItem('vexmora:r14616:later'),
  databases: (await indexedDB.databases()).map((d) => d.name).filter((n) => n === 'vexmora-coach-audio-v1'),
}));

test('the three resets leave what each removes and keeps', async () => {
  const cases = [
    ['A', {}, { tracks: ['old.xml::2'], sets: [['s1', ['audioEnergy', 'bpm', 'id', 'name', 'waveform']]], presentation: { s1: { favorite: true } },
      calls: ['native_forget_xml_source'],
      left: { keys: ['quarnel.update.pending', 'vexmora.audio.cache', 'vexmora:language', 'vexmora:r14615:zove-recent', 'vexmora_live_session_v403', 'vm59:home'], later: '1', databases: ['vexmora-coach-audio-v1'] }, welcome: true }],
    ['B', {}, { tracks: [], sets: [['s1', ['bpm', 'id', 'name']]], presentation: {},
      calls: ['native_forget_xml_source', 'native_close_vexmora_auxiliary_windows', 'native_clear_vexmora_cache'],
      left: { keys: ['quarnel.update.pending', 'vexmora:language', 'vm59:home'], later: null, databases: [] } }],
    ['B', { keepSets: false }, { tracks: [], sets: [], presentation: {},
      calls: ['native_forget_xml_source', 'native_close_vexmora_auxiliary_windows', 'native_clear_vexmora_cache'],
      left: { keys: ['quarnel.update.pending', 'vexmora:language', 'vm59:home'], later: null, databases: [] } }],
    ['C', {}, { tracks: [], sets: [], presentation: {},
      calls: ['native_forget_xml_source', 'native_close_vexmora_auxiliary_windows', 'native_clear_vexmora_cache', 'native_clear_vexmora_preferences', 'native_clear_music_folder'],
      left: { keys: ['quarnel.update.pending'], later: null, databases: [] } }],
  ];
  // After A the forced welcome opens; the first-launch screen closing it puts the session key back.
  for (const [kind, options, want] of cases) {
    const tab = await lifecyclePage();
    await library(tab, 2, 2);
    await seedStorage(tab);
    assert.equal(await runReset(tab, kind, options), true, kind);
    const got = await state(tab);
    assert.deepEqual({
      tracks: got.tracks.map((t) => t.id), sets: got.saved.map((s) => [s.id, Object.keys(s.tracks[0]).sort()]), presentation: got.life.presentation,
      calls: got.calls.filter((c) => /^native_(?:forget|close|clear)_/.test(c)), left: await leftovers(tab), ...(kind === 'A' ? { welcome: await tab.evaluate(() => VexMoraWelcome.browser.isOpen()) } : {}),
    }, want, kind + JSON.stringify(options));
    assert.deepEqual([got.life.source, got.life.completed], [null, false], kind);
    await tab.close();
  }
});

test('a reset fails cleanly: a cancelled backup changes nothing, a blocked deletion and a failed save roll back and tell it', async () => {
  const tab = await lifecyclePage();
  await library(tab, 2, 2);
  await seedStorage(tab);
  const before = await state(tab);
  await tab.evaluate(() => { window.__exportCancel = true; });
  assert.equal(await runReset(tab, 'B', { backup: true }), false);
  assert.equal(await tab.textContent('#toast'), 'Impossible de terminer : BACKUP_NOT_EXPORTED');
  const cancelled = await state(tab);
  assert.deepEqual({ tracks: cancelled.tracks, saved: cancelled.saved, calls: cancelled.calls.filter((c) => /^native_(?:forget|close|clear)_/.test(c)) },
    { tracks: before.tracks, saved: before.saved, calls: [] });
  assert.equal((await leftovers(tab)).keys.length, 6);

  // Another connection that does not give way blocks the database's deletion.
  await tab.evaluate(() => new Promise((resolve) => { const r = indexedDB.open('vexmora-coach-audio-v1', 1); r.onsuccess = () => { window.__held = r.result; resolve(); }; }));
  assert.equal(await runReset(tab, 'C'), false);
  assert.equal(await tab.textContent('#toast'), 'Impossible de terminer : CLOSE_OTHER_VEXMORA_WINDOWS');
  const blocked = await state(tab);
  assert.deepEqual({ tracks: blocked.tracks, saved: blocked.saved }, { tracks: before.tracks, saved: before.saved });
  assert.deepEqual((await leftovers(tab)).keys, ['quarnel.update.pending'], 'keys removed before the blocked deletion stay removed');

  // The save of the reset and of its rollback both fail: the rollback's failure is the notice left.
  await tab.evaluate(() => { window.__held.close(); __stores.saveOk = false; });
  assert.equal(await runReset(tab, 'A'), false);
  assert.equal(await tab.textContent('#toast'), 'Impossible de terminer : ROLLBACK_SAVE_FAILED');
  assert.deepEqual((await state(tab)).tracks, before.tracks);
});

test('the settings panels and the older clear button lead to the source and reset actions', async () => {
  const tab = await lifecyclePage();
  const panels = await tab.evaluate(() => {
    const data = document.getElementById('vmProductSettingsData');
    const ids = [...data.children].map((c) => c.id).filter((id) => id.startsWith('vm14616'));
    return {
      first: data.firstElementChild.id, last: data.lastElementChild.id, ids,
      updates: document.getElementById('vm14616Updates')?.parentElement?.id,
      disabled: ['vm14616XMLImport', 'vm14616XMLChange', 'vm14616XMLUpdate'].map((id) => document.getElementById(id).disabled),
      info: document.getElementById('vm14616XMLInfo').textContent,
      clear: [document.getElementById('clearBtn').textContent, document.getElementById('clearBtn').dataset.vmSafeManaged],
    };
  });
  assert.deepEqual(panels, {
    first: 'vm14616XMLPanel', last: 'vm14616Resets', ids: ['vm14616XMLPanel', 'vm14616Resets'], updates: 'vmUxSettings-interface',
    disabled: [false, false, true], info: 'Aucune source importée', clear: ['Réinitialiser Quarnel complètement', '1'],
  });
  await tab.evaluate(() => document.getElementById('clearBtn').click());
  await tab.waitForSelector('#vm14616Confirm');
  assert.equal(await tab.textContent('#vm14616ConfirmTitle'), 'Réinitialiser Quarnel complètement');
  await answer(tab, false);
  // The check is the updates screen's manual one (here refused by the host); it remembers when it was asked.
  await tab.evaluate(() => document.getElementById('vm14616UpdateCheck').click());
  await tab.waitForFunction(() => document.getElementById('vm14616UpdateStatus').textContent !== '…');
  assert.equal(await tab.textContent('#vm14616UpdateStatus'), 'La vérification des mises à jour a échoué (NOT_IMPLEMENTED: native_update_check).');
  assert.match(await tab.evaluate(() => VexMoraLifecycle.snapshot().lastUpdateCheck), /^\d{4}-\d\d-\d\dT/);
});
