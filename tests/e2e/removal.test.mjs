// Removing entries in the real program: a duplicate cleanup through the
// library's dupes window (confirmed, checkpointed, saved) and its undo, a bulk
// delete of selected tracks and its undo, a save the storage refuses, and a
// restart that finds the library as saved. Screenshots of the cleanup window
// and of the bulk-delete preview in French and English are kept beside the build.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';
import { importCollection } from '../support/club-collection.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';

const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
// Imported ids carry their file's name: "dupes.xml::3".
const IDS = 'VexMoraBridge.state.tracks.map((t) => t.id.split("::").pop()).join(",")';
const ALL = '1,2,3,4,5,6,7,8';

// Night Drive three times, Morning Light twice, three singles.
function writeCollection(dir) {
  const tracks = [['Night Drive', 'Echo'], ['Night Drive', 'Echo'], ['Deep Water', 'Tide'], ['Morning Light', 'Dawn'],
    ['Night Drive', 'Echo'], ['Morning Light', 'Dawn'], ['Late Bloom', 'Fern'], ['Long Road', 'Mile']];
  const rows = tracks.map(([name, artist], i) => `<TRACK TrackID="${i + 1}" Name="${name}" Artist="${artist}" Genre="Techno"`
    + ` AverageBpm="${124 + i}.00" Tonality="8A" TotalTime="${300 + i}" Location="file://localhost/Music/${i + 1}.mp3"/>`);
  const file = path.join(dir, 'dupes.xml');
  fs.writeFileSync(file, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${rows.length}">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
  return file;
}

async function screenshots(main, name, focus) {
  // The previous step's overlay closes after its closing delay.
  await main.waitFor('/\\bhidden\\b/.test(document.getElementById("activityOverlay")?.className ?? "hidden")', { timeout: 10000 });
  await screenshotLocales(main, name, {
    prepare: async () => {
      await main.evaluate(`document.getElementById(${JSON.stringify(focus)})?.scrollIntoView({ block: 'center' }), true`);
      await main.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    },
  });
}

const click = (main, selector) => main.evaluate(`document.querySelector(${JSON.stringify(selector)}).click(), true`);
const toast = (main, text) => main.waitFor(`document.getElementById("toast").textContent === ${JSON.stringify(text)}`, { timeout: 20000 });

async function confirmDialog(main) {
  await main.waitFor('document.getElementById("vm14616Confirm")?.open === true');
  await click(main, '#vm14616ConfirmExecute');
}

const checkpointLabels = (main) => main.evaluate(`new Promise((resolve, reject) => {
  const open = indexedDB.open('vexmora_recovery_v3');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const req = open.result.transaction('checkpoints').objectStore('checkpoints').getAll();
    req.onsuccess = () => { resolve(req.result.map((c) => c.label)); open.result.close(); };
  };
})`);

test('the DJ cleans up duplicates and deletes a selection, undoes both, and a refused save changes nothing', async () => {
  const home = makeHome();
  const file = writeCollection(home);
  let app = await launchQuarnel({ home });
  try {
    let main = await app.page({ label: 'main' });
    await main.waitFor(CORE_READY, { timeout: 30000 });
    await main.waitFor('VexMoraLibraryScreen.browser?.mounted === true');
    await importCollection(main, file);
    await main.evaluate('document.querySelector("dialog[open]")?.close(), true');
    await main.evaluate('VexMoraBridge.navigate("library")');
    assert.equal(await main.evaluate(IDS), ALL);

    // The dupes window: the cleanup of every group, prepared without a new scan.
    await click(main, '.vm-lib-tools');
    await click(main, '[data-vm-lib-tool="dupes"]');
    await main.waitFor('document.querySelector("dialog[open]")?.getAttribute("data-vm-lib-dialog") === "dupes"');
    await click(main, '#autoCleanDupesBtn');
    await main.waitFor('document.getElementById("cleanupWindow") !== null', { timeout: 20000 });
    await click(main, '#selectAllCleanup');
    await main.waitFor('document.getElementById("applyCleanup").textContent.endsWith("· 3")');
    await screenshots(main, 'cleanup-window', 'cleanupWindow');
    await click(main, '#applyCleanup');
    await confirmDialog(main);
    await toast(main, '3 entrée(s) retirées · bibliothèque et rapport de doublons actualisés · checkpoint + annulation disponibles');
    assert.equal(await main.evaluate(IDS), '1,3,4,7,8');
    assert.ok((await checkpointLabels(main)).includes('Avant suppression de 3 doublon(s)'));
    await click(main, '#undoCleanBtn');
    await toast(main, '3 entrée(s) restaurée(s) à leur position d’origine · enregistré');
    assert.equal(await main.evaluate(IDS), ALL);
    await main.evaluate('document.querySelector("dialog[open]")?.close(), true');

    // The bulk delete of two selected tracks through the selection bar, then its undo.
    await main.evaluate('VexMoraBridge.navigate("library")');
    await main.waitFor('document.querySelectorAll("#libraryList input[data-track-select]").length === 8');
    await click(main, '#libraryList input[data-track-select="dupes.xml::7"]');
    await click(main, '#libraryList input[data-track-select="dupes.xml::8"]');
    await main.waitFor('document.getElementById("deleteSelectedTracks").textContent === "Supprimer la sélection (2)"');
    await click(main, '#deleteSelectedTracks');
    await main.waitFor('document.getElementById("libraryDeletePreview")?.hidden === false');
    await screenshots(main, 'bulk-delete-preview', 'libraryDeletePreview');
    await click(main, '#confirmLibraryDelete');
    await confirmDialog(main);
    await toast(main, '2 morceau(x) retiré(s) · bibliothèque : 8 → 6 morceau(x). Enregistré · checkpoint disponible · annulation possible.');
    assert.equal(await main.evaluate(IDS), '1,2,3,4,5,6');
    assert.ok((await checkpointLabels(main)).includes('Avant retrait de 2 piste(s) de la bibliothèque'));
    await click(main, '#undoLibraryDelete');
    await toast(main, '2 entrée(s) restaurée(s) à leur position d’origine · 8 morceaux dans la bibliothèque. Enregistré.');
    assert.equal(await main.evaluate(IDS), ALL);

    // The storage refuses the library's save: the removal is rolled back.
    await main.evaluate(`(() => {
      const put = IDBObjectStore.prototype.put;
      window.__put = put;
      IDBObjectStore.prototype.put = function (value, key) {
        if (this.name === 'snapshots') throw new DOMException('refused', 'QuotaExceededError');
        return put.call(this, value, key);
      };
      window.__setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key === 'vexmora_mobile_v2') throw new DOMException('refused', 'QuotaExceededError');
        return window.__setItem.call(this, key, value);
      };
      VexMoraBridge.state.librarySelection.add('dupes.xml::2');
      VexMoraBridge.renderLibrarySelection();
      return true;
    })()`);
    await click(main, '#deleteSelectedTracks');
    await click(main, '#confirmLibraryDelete');
    await confirmDialog(main);
    await toast(main, 'Suppression annulée : la sauvegarde n’a pas pu être confirmée. La bibliothèque a été restaurée.');
    assert.equal(await main.evaluate(IDS), ALL);
    await main.evaluate('IDBObjectStore.prototype.put = window.__put; Storage.prototype.setItem = window.__setItem, true');

    // Clean up again, then restart: the library is the one saved.
    await main.evaluate('VexMoraBridge.navigate("library")');
    await click(main, '.vm-lib-tools');
    await click(main, '[data-vm-lib-tool="dupes"]');
    await main.evaluate('VexMoraBridge.prepareCleanup(null, false), true');
    await click(main, '#selectAllCleanup');
    await click(main, '#applyCleanup');
    await confirmDialog(main);
    await toast(main, '3 entrée(s) retirées · bibliothèque et rapport de doublons actualisés · checkpoint + annulation disponibles');
    await app.close();
    app = await launchQuarnel({ home });
    main = await app.page({ label: 'main' });
    await main.waitFor(CORE_READY, { timeout: 30000 });
    await main.waitFor('VexMoraBridge.state.tracks.length > 0', { timeout: 20000 });
    assert.equal(await main.evaluate(IDS), '1,3,4,7,8');
  } finally {
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
});
