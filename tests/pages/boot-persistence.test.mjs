import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const LOOK = 'window.VexMoraLook = { mounted: true, replaces: () => false };';
const NO_INDEXED_DB = "Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });";

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const panel = (tab) => tab.evaluate(() => ({
  status: document.getElementById('persistenceStatus').textContent,
  state: document.getElementById('persistenceStatus').className,
  help: document.getElementById('persistenceHelp').textContent,
}));

async function saveTracks(tab, n) {
  return tab.evaluate((count) => {
    const { state } = window.VexMoraBridge;
    state.tracks = Array.from({ length: count }, (_, i) => ({ id: 't' + i, artist: 'Artist ' + i, name: 'Track ' + i }));
    return window.VexMoraBridge.save();
  }, n);
}

test('a library saved in IndexedDB is there after a reload', async () => {
  const context = await site.newContext();
  const tab = await site.page('index.html', { routes: { 'vm-look.js': LOOK }, context });
  await waitForCoreReady(tab);
  assert.equal(await saveTracks(tab, 2), true);
  const saved = await panel(tab);
  assert.match(saved.status, /^Enregistré dans ce navigateur · 2 pistes · \d+ ms$/);
  assert.equal(saved.state, 'persistenceStatus saved');
  assert.match(saved.help, /^Ouvre toujours le même fichier/);

  await tab.reload();
  await waitForCoreReady(tab);
  assert.equal(await tab.textContent('#vmBootDetail'), '2 piste(s) restaurée(s) · moteur opérationnel');
  assert.equal((await panel(tab)).status, '2 pistes restaurées depuis ce navigateur');
  assert.deepEqual(await tab.evaluate(() => window.VexMoraBridge.state.tracks.map((t) => t.name)), ['Track 0', 'Track 1']);
  assert.equal(await tab.evaluate(() => localStorage.getItem('vexmora_mobile_v2')), null);
});

test('without IndexedDB the status panel says so and the fallback keeps a small library', async () => {
  const context = await site.newContext();
  const options = { routes: { 'vm-look.js': LOOK }, init: NO_INDEXED_DB, context };
  const tab = await site.page('index.html', options);
  await waitForCoreReady(tab);
  assert.deepEqual(await panel(tab), {
    status: 'Stockage non confirmé : Base navigateur indisponible',
    state: 'persistenceStatus error',
    help: 'La base est utilisable dans cette session mais sa conservation n’est pas confirmée. Exporte une sauvegarde JSON avant de fermer.',
  });
  assert.equal(await saveTracks(tab, 3), true);
  assert.match((await panel(tab)).status, /^IndexedDB indisponible : enregistré dans le secours localStorage · 3 pistes · \d+ ms$/);

  await tab.reload();
  await waitForCoreReady(tab);
  assert.equal(await tab.textContent('#vmBootDetail'), '3 piste(s) restaurée(s) · moteur opérationnel');
  assert.equal(await tab.evaluate(() => window.VexMoraBridge.state.tracks.length), 3);
  // The start tries to move the copy to IndexedDB and says where it went.
  await tab.waitForFunction(() => /^IndexedDB indisponible : enregistré/.test(document.getElementById('persistenceStatus').textContent));

  assert.equal(await saveTracks(tab, 5001), false);
  assert.equal((await panel(tab)).status, 'Enregistrement impossible : IndexedDB indisponible. Le secours localStorage est désactivé au-delà de 5 000 pistes pour éviter un gel du navigateur. Exporte une sauvegarde JSON.');
  assert.equal(JSON.parse(await tab.evaluate(() => localStorage.getItem('vexmora_mobile_v2'))).data.tracks.length, 3, 'the last good copy stays');

  // Leaving now would lose the unsaved library: the browser asks first.
  const asked = new Promise((resolve) => tab.once('dialog', (dialog) => { resolve(dialog.type()); dialog.dismiss(); }));
  await tab.click('body');
  await tab.close({ runBeforeUnload: true });
  assert.equal(await asked, 'beforeunload');
});

test('a fallback copy left by a failed session moves to IndexedDB at start', async () => {
  const context = await site.newContext();
  const record = JSON.stringify({ vexmoraStorageVersion: 1, savedAt: 42, data: { tracks: [{ id: 'x', name: 'Kept' }], saved: [] } });
  const tab = await site.page('index.html', { routes: { 'vm-look.js': LOOK }, storage: { vexmora_mobile_v2: record }, context });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => localStorage.getItem('vexmora_mobile_v2') === null, null, { timeout: 5000 });
  await tab.reload();
  await waitForCoreReady(tab);
  assert.equal((await panel(tab)).status, '1 pistes restaurées depuis ce navigateur');
});

test('settings changes, hiding the page and leaving it write without waiting for the save delay', async () => {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK } });
  await waitForCoreReady(tab);
  const writes = await tab.evaluate(async () => {
    const until = async (ok) => { for (let i = 0; i < 500 && !ok(); i += 1) await new Promise((r) => setTimeout(r, 10)); };
    const idle = () => until(() => !SAVE_QUEUE.running && !SAVE_QUEUE.resolvers.length && !PERSIST.pending);
    await idle();
    const counts = {};
    const base = VEXMORA_V32.saveWrites;
    const field = document.getElementById('playlistName');
    field.value = 'Vendredi';
    field.dispatchEvent(new Event('change', { bubbles: true }));
    await until(() => VEXMORA_V32.saveWrites > base);
    await idle();
    counts.change = VEXMORA_V32.saveWrites - base;

    let hidden = false;
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    const waiting = save();
    hidden = true;
    const before = VEXMORA_V32.saveWrites;
    document.dispatchEvent(new Event('visibilitychange'));
    counts.hiddenAtOnce = VEXMORA_V32.saveWrites - before;
    await waiting;
    await idle();
    const quiet = VEXMORA_V32.saveWrites;
    document.dispatchEvent(new Event('visibilitychange'));
    await until(() => VEXMORA_V32.saveWrites > quiet);
    await idle();
    counts.hiddenIdle = VEXMORA_V32.saveWrites - quiet;

    hidden = false;
    const leaving = save();
    const beforeLeave = VEXMORA_V32.saveWrites;
    window.dispatchEvent(new Event('pagehide'));
    counts.pagehide = VEXMORA_V32.saveWrites - beforeLeave;
    await leaving;
    return counts;
  });
  assert.deepEqual(writes, { change: 1, hiddenAtOnce: 1, hiddenIdle: 1, pagehide: 1 });
  const stored = await tab.evaluate(() => persistenceTransaction(PERSIST.db, false).then((r) => r.data.settings.playlistName));
  assert.equal(stored, 'Vendredi');
});

test('a repaint while duplicates are scanned in slices never scans them in one go, nor does opening the library after', async () => {
  const context = await site.newContext();
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK }, context });
  await waitForCoreReady(tab);
  assert.equal(await tab.evaluate(() => {
    // Big enough for the scan in slices to pause; two tracks are the same song.
    S.tracks = Array.from({ length: 2500 }, (_, i) => ({ id: 't' + i, artist: 'Artist ' + Math.max(1, i), name: 'Song ' + Math.max(1, i), bpm: 124, key: '8A' }));
    return save();
  }), true);
  await tab.reload();
  await waitForCoreReady(tab);
  const run = await tab.evaluate(async () => {
    window.__wholeScans = 0;
    const whole = scanDuplicates;
    scanDuplicates = () => { window.__wholeScans += 1; return whole(); };
    // An edit makes the groups stale; the scan in slices brings them back.
    S.tracks[5].comments = 'edited';
    await save();
    const slices = scanDuplicatesProgressive();
    renderLibrary();
    const during = window.__wholeScans;
    await slices;
    return { during, current: dupesCurrent(), groups: S.dupes.length };
  });
  assert.deepEqual(run, { during: 0, current: true, groups: 1 });
  await tab.evaluate(() => VexMoraBridge.navigate('library'));
  assert.equal(await tab.evaluate(() => window.__wholeScans), 0);
});
