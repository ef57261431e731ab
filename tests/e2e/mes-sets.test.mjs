// My sets in the real program: a folder created and a set moved survive a
// restart, two picked sets go with one confirmation into the recovery
// checkpoint, and three sets leave in one rekordbox XML that xmllint reads.
// Screenshots of the screen in French and Chinese are kept beside the build.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { launchQuarnel, makeHome, quarnelBinary, quitAsUser, waitFor } from '../support/e2e.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const FOLDERS = 'JSON.parse(localStorage.getItem("vexmora:set-folders:v1") || "null")';
const SAVED_IDS = 'VexMoraBridge.state.saved.map((s) => s.id).join(",")';

const track = (id, name, genre, key, extra = '') => `{ id: 'e2e::${id}', name: '${name}', artist: 'Zoé', genre: '${genre}', bpm: 124, key: '${key}', duration: 420,
  location: 'file://localhost/Music/${id}.mp3', cuePoints: [{ start: 1.5, name: 'Drop', type: 0, num: 0 }], beatGrid: [] ${extra}}`;
const TRACKS = [track(1, 'Nuit & "Co"', 'House', '8A'), track(2, 'Aube', 'Techno', '9A'), track(3, 'Midi <3>', 'House', '10B', ", comments: 'c\\u0001d'")];
const SETS = `[
  { id: 'set-a', name: 'Vendredi au Rex', date: '2026-12-01T20:00:00Z', tracks: [${TRACKS[0]}, ${TRACKS[1]}], event: { played: true, date: '2026-11-28' } },
  { id: 'set-b', name: 'Samedi "Club" & co', date: '2026-12-02T20:00:00Z', tracks: [${TRACKS[0]}, ${TRACKS[2]}, ${TRACKS[1]}, ${TRACKS[1]}, ${TRACKS[2]}, ${TRACKS[0]}, ${TRACKS[1]}, ${TRACKS[2]}, ${TRACKS[0]}], event: {} },
  { id: 'set-c', name: 'Warm-up', date: '2026-12-03T20:00:00Z', tracks: [${TRACKS[2]}], event: {} },
  { id: 'set-d', name: 'After', date: '2026-12-04T20:00:00Z', tracks: [${TRACKS[1]}, ${TRACKS[2]}], event: {} },
  { id: 'set-e', name: 'Closing', date: '', tracks: [${TRACKS[0]}], event: {} },
]`;

async function mainPage(app) {
  const main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 30000 });
  await main.waitFor('window.VexMoraLook?.mounted === true && !!window.VexMoraSetFolders && !!window.VexMoraMesSets && !!window.VexMoraProductUX?.openDetail && !!window.VexMoraWindowsUX', { timeout: 30000 });
  return main;
}

async function openMesSets(main) {
  await main.evaluate('VexMoraProductUX.navigate("generator", "sets"), true');
  await main.waitFor('document.querySelector("#vmMesSets .vm-mes-head") !== null && document.getElementById("vmMesSets").getClientRects().length > 0', { timeout: 20000 });
}

const click = (main, selector) => main.evaluate(`document.querySelector(${JSON.stringify(selector)}).click(), true`);
const frames = (main) => main.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');

const checkpointLabels = (main) => main.evaluate(`new Promise((resolve, reject) => {
  const open = indexedDB.open('vexmora_recovery_v3');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const req = open.result.transaction('checkpoints').objectStore('checkpoints').getAll();
    req.onsuccess = () => { resolve(req.result.map((c) => ({ label: c.label, saved: JSON.stringify(c).includes('set-b') && JSON.stringify(c).includes('set-c') }))); open.result.close(); };
  };
})`);

async function screenshots(main) {
  fs.mkdirSync(shots, { recursive: true });
  for (const locale of ['fr', 'zh-CN']) {
    await main.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)})`);
    for (const [width, height] of [[1440, 900], [980, 650]]) {
      await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
      await main.waitFor(`innerWidth === ${width} && document.documentElement.lang === ${JSON.stringify(locale)}`);
      // The wide window shows the whole screen from its head; the small one its folders, chips and selection bar.
      await main.evaluate(`document.querySelector(${JSON.stringify(width > 1000 ? '#vmMesSets' : '.vm-mes-body')}).scrollIntoView({ block: "start" }), true`);
      await frames(main);
      await main.screenshot(path.join(shots, `mes-sets-${locale}-${width}x${height}.png`));
    }
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
  await main.evaluate('window.VexMoraI18n.setLocale("fr")');
}

test('the DJ files sets in folders, deletes two picked sets, exports three in one XML, and finds the folders after a restart', async () => {
  const home = makeHome();
  const out = path.join(home, 'Exports');
  fs.mkdirSync(out);
  const target = path.join(out, 'VexMora_Mes_Sets.xml');
  let app = await launchQuarnel({ home, dialogAnswers: [target] });
  let folderId;
  try {
    const main = await mainPage(app);
    assert.equal(await main.evaluate('isSecureContext && typeof crypto.randomUUID === "function"'), true, 'folder ids come from the platform');
    await main.evaluate(`VexMoraBridge.libraryTools.applySnapshot({ tracks: [${TRACKS.join(',')}], saved: ${SETS} }), VexMoraBridge.save()`);
    await openMesSets(main);
    assert.equal(await main.evaluate('document.getElementById("savedList").getClientRects().length'), 0, 'the plain list is replaced');

    // A folder through the dialog, then a set moved into it with the row's choice.
    await click(main, '[data-mes-new-folder]');
    await main.waitFor('document.getElementById("vmFolderDialog")?.open === true');
    await main.evaluate('document.getElementById("vmFolderName").value = "Clubs", document.querySelector("#vmFolderDialog button[type=submit]").click(), true');
    await main.waitFor('document.getElementById("vmFolderDialog").open === false');
    folderId = await main.evaluate(`${FOLDERS}.folders[0].id`);
    assert.match(folderId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    await frames(main);
    await main.evaluate(`(() => { const s = document.querySelector('[data-mes-move="set-a"]'); s.value = ${JSON.stringify(folderId)}; s.dispatchEvent(new Event('change')); return true; })()`);
    await main.waitFor(`${FOLDERS}.assignments["set-a"] === ${JSON.stringify(folderId)}`);

    // Selection mode with one set picked, for the pictures, then the second pick and the delete.
    await click(main, '[data-mes-select]');
    await frames(main);
    await click(main, '[data-mes-row="set-b"]');
    await screenshots(main);
    await frames(main);
    await click(main, '[data-mes-row="set-c"]');
    await main.waitFor('document.querySelector("[data-mes-delete]").disabled === false');
    await click(main, '[data-mes-delete]');
    await main.waitFor('document.getElementById("vm14616Confirm")?.open === true');
    await click(main, '#vm14616ConfirmExecute');
    await main.waitFor(`${SAVED_IDS} === "set-a,set-d,set-e"`, { timeout: 20000 });
    await main.waitFor('document.querySelector("[data-mes-pick]") === null', { timeout: 10000 });
    const labels = await checkpointLabels(main);
    assert.ok(labels.some((c) => c.label === 'Retirer 2 sets sélectionnés' && c.saved), JSON.stringify(labels));

    // The three remaining sets in one file.
    await click(main, '[data-mes-export]');
    await main.waitFor('document.querySelectorAll("#exportSetPicker [data-export-multi]").length === 3');
    await click(main, '#exportMultiSets');
    await waitFor(() => fs.existsSync(target), { what: 'the exported file', timeout: 20000 });
    execFileSync('xmllint', ['--noout', target]);
    const count = (xpath) => execFileSync('xmllint', ['--xpath', xpath, target]).toString().trim();
    assert.deepEqual([count('string(//COLLECTION/@Entries)'), count('count(//PLAYLISTS/NODE/NODE)'), count('string(//NODE[@Name="ROOT"]/@Count)')], ['3', '3', '3']);
    assert.equal(app.dialogs.requests()[0].defaultName, 'VexMora_Mes_Sets.xml');
    await quitAsUser(app, main);
  } finally {
    await app.close();
  }

  app = await launchQuarnel({ home });
  try {
    const main = await mainPage(app);
    await main.waitFor(`${SAVED_IDS} === "set-a,set-d,set-e"`, { timeout: 20000 });
    await openMesSets(main);
    assert.deepEqual(await main.evaluate(FOLDERS), { folders: [{ id: folderId, name: 'Clubs' }], assignments: { 'set-a': folderId } });
    await main.waitFor(`document.querySelector('[data-mes-folder=${JSON.stringify(folderId)}] .vm-mes-folder-count')?.textContent === "1"`);
    assert.equal(await main.evaluate('document.querySelector("[data-mes-move=\\"set-a\\"]").value'), folderId);
  } finally {
    await app.close();
  }
});
