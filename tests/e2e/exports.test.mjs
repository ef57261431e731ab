// Taking work out of the real program: the library as rekordbox XML through the
// Save-As stand-in, its folder opened by receipt, a backup exported, read
// back and restored, and a close confirmed at once that keeps the last edit. Screenshots of
// the result box, the close veil and the backup preview are kept beside the build.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { launchQuarnel, makeHome, waitFor } from '../support/e2e.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';

const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';

async function mainPage(app) {
  const main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 30000 });
  await main.waitFor('window.VexMoraLook?.mounted === true');
  return main;
}

function findFile(root, name) {
  for (const entry of fs.readdirSync(root, { withFileTypes: true })) {
    const full = path.join(root, entry.name);
    if (entry.isFile() && entry.name === name) return full;
    if (entry.isDirectory()) {
      const found = findFile(full, name);
      if (found) return found;
    }
  }
  return null;
}

const screenshots = (main, name) => screenshotLocales(main, name);

const LIBRARY = `[
  { id: 'e2e::1', rekordboxId: '1', name: 'Nuit Blanche & Co', artist: 'Zoé', genre: 'House', bpm: 124, key: '8A', duration: 301.5,
    location: 'file://localhost/Music/nuit.mp3', cuePoints: [{ start: 1.5, name: 'Drop', type: 0, num: 0 }], beatGrid: [{ start: 0.1, bpm: 124, meter: '4/4', beat: 1 }] },
  { id: 'e2e::2', rekordboxId: '2', name: 'Aube', artist: 'Zoé', genre: 'Techno', bpm: 128, key: '9A', duration: 280,
    location: 'file://localhost/Music/aube.mp3', xmlSourceFields: {}, cuePoints: [], beatGrid: [], playCount: 4 },
]`;

test('the library goes out as rekordbox XML, its folder opens by receipt, and a backup reads back verified and is restored', async () => {
  const home = makeHome();
  const out = path.join(home, 'Exports');
  fs.mkdirSync(out);
  const app = await launchQuarnel({ home, dialogAnswers: [path.join(out, 'Library.xml'), path.join(out, 'Backup.json')] });
  try {
    const main = await mainPage(app);
    await main.evaluate(`(() => {
      VexMoraBridge.libraryTools.applySnapshot({ tracks: ${LIBRARY}, saved: [] });
      const save = VexMoraExports.save;
      VexMoraExports.save = (name, text, type) => { window.__sent = text; return save(name, text, type); };
      VexMoraBridge.navigate('quality');
      document.getElementById('exportCleanBtn').click();
    })()`);
    await main.waitFor('document.querySelector("#vmManualExportResult button")', { timeout: 20000 });
    const target = path.join(out, 'Library.xml');
    assert.equal(fs.readFileSync(target, 'utf8'), await main.evaluate('window.__sent'));
    assert.deepEqual(fs.readdirSync(out), ['Library.xml'], 'no temporary file is left');
    assert.equal(execFileSync('xmllint', ['--xpath', 'count(//COLLECTION/TRACK)', target]).toString().trim(), '2');
    const [request] = app.dialogs.requests();
    assert.deepEqual([request.kind, request.defaultName, request.filter, request.startingFolder],
      ['save_file', 'VexMora_Library_Checked.xml', { name: 'Quarnel', extensions: ['xml'] }, '']);
    const remembered = findFile(home, 'manual-export-location.json');
    assert.equal(JSON.parse(fs.readFileSync(remembered, 'utf8')), out);
    assert.match(await main.evaluate('document.getElementById("vmManualExportResult").textContent'), /Export enregistré : .*Library\.xml/);
    await screenshots(main, 'export-result');

    await main.evaluate('document.querySelector("#vmManualExportResult button").click()');
    await waitFor(() => app.dialogs.opened().length === 1, { what: 'the opener request' });
    assert.deepEqual(app.dialogs.opened(), [{ kind: 'open_folder', target: out }]);

    // The backup: exported through the same dialog (now starting in the remembered folder) and read back.
    await main.evaluate('VexMoraBridge.navigate("settings"); document.getElementById("exportBackupBtn").click()');
    const backup = path.join(out, 'Backup.json');
    await waitFor(() => fs.existsSync(backup), { what: 'the backup file', timeout: 20000 });
    assert.equal(app.dialogs.requests()[1].startingFolder, out);
    assert.equal(app.dialogs.requests()[1].defaultName.replace(/\d{4}-\d\d-\d\d/, 'DATE'), 'Quarnel-Sauvegarde-DATE.json');
    await main.waitFor('/Sauvegarde exportée : 2 pistes/.test(document.getElementById("v34MigrationStatus")?.textContent)', { timeout: 20000 });
    const { root } = await main.client.DOM.getDocument();
    const { nodeId } = await main.client.DOM.querySelector({ nodeId: root.nodeId, selector: '#backupInput' });
    await main.client.DOM.setFileInputFiles({ nodeId, files: [backup] });
    await main.waitFor('/Intégrité vérifiée \\(SHA-256\\)/.test(document.getElementById("v34ImportPreview")?.textContent)', { timeout: 20000 });
    await main.waitFor('document.getElementById("activityOverlay")?.classList.contains("hidden")');
    await main.evaluate('document.getElementById("v34ImportPreview").scrollIntoView({ block: "center" })');
    await screenshots(main, 'backup-preview');

    // Applied after its strong confirmation, it puts the backed-up library back in place of the one edited since.
    await main.evaluate(`VexMoraBridge.state.tracks.pop(), VexMoraBridge.state.tracks.length`);
    await main.evaluate('document.getElementById("v34ApplyImport").click()');
    await main.waitFor('document.getElementById("vm14616ConfirmStrong") !== null');
    await main.evaluate(`(() => { const box = document.getElementById('vm14616ConfirmStrong');
      box.click(); document.getElementById('vm14616ConfirmExecute').click(); return true; })()`);
    await main.waitFor('VexMoraBridge.state.tracks.length === 2', { timeout: 20000 });
    assert.deepEqual(JSON.parse(await main.evaluate('JSON.stringify(VexMoraBridge.state.tracks.map((t) => t.id))')), ['e2e::1', 'e2e::2']);
  } finally {
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test('closing with the confirmation at once keeps the last edit', async () => {
  const home = makeHome();
  try {
    const first = await launchQuarnel({ home });
    try {
      const main = await mainPage(first);
      await main.evaluate(`(async () => {
        VexMoraBridge.libraryTools.applySnapshot({ tracks: ${LIBRARY}, saved: [] });
        await VexMoraBridge.save();
        // The edit of the last second: no save has been asked for it.
        VexMoraBridge.state.saved.push({ id: 'late', name: 'Set du dernier moment', tracks: [] });
      })()`);
      await main.client.Page.close();
      await main.waitFor('document.querySelector("#vmCloseConfirm .vmCloseConfirmGo")');
      await screenshots(main, 'close-veil');
      main.evaluate('VexMoraBridge.state.saved.push({ id: "later", name: "Après la capture", tracks: [] }); document.querySelector("#vmCloseConfirm .vmCloseConfirmGo").click()').catch(() => {});
      const exit = await Promise.race([first.exitCode, new Promise((resolve) => setTimeout(resolve, 20000, 'running'))]);
      assert.deepEqual(exit, { code: 0, signal: null });
    } finally {
      await first.close();
    }
    const second = await launchQuarnel({ home });
    try {
      const main = await mainPage(second);
      assert.deepEqual(await main.evaluate('VexMoraBridge.state.saved.map((s) => s.id)'), ['late', 'later']);
      assert.equal(await main.evaluate('VexMoraBridge.state.tracks.length'), 2);
    } finally {
      await second.close();
    }
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});
