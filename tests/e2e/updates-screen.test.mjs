// The updates screen in the real program against the stand-in update server: the
// check 6 s after start offers the version with its notes, the install button shows
// the download's percentage (photographed), and the program ends for the installer.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, sleep, waitFor } from '../support/e2e.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';
import { installerPackage, startUpdateServer, updateRunEnv } from '../support/update-server.mjs';

const home = makeHome();
const marker = path.join(home, 'installed.txt');
let server;
let app;
let main;

before(async () => {
  server = await startUpdateServer();
  server.offer({ version: '4.0.45', package: installerPackage(marker, { padding: 4 << 20 }), framing: 'hold-half' });
  app = await launchQuarnel({
    home,
    env: await updateRunEnv(server, home),
  });
  main = await app.page({ label: 'main' });
});
after(async () => {
  await app?.close();
  server?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

test('the first check offers the version, the install shows its percentage, and the program ends for the installer', async () => {
  await main.waitFor('!!document.querySelector("dialog.vm-update-dialog[open]")', { timeout: 20000 });
  assert.deepEqual(await main.evaluate(`(() => { const d = document.querySelector('dialog.vm-update-dialog');
    return [d.querySelector('h2').textContent, d.querySelector('.vm-update-intro').textContent, d.querySelector('.vm-update-notes').textContent]; })()`),
  ['Nouvelle version de Quarnel : 4.0.45', 'Tu utilises la version 4.0.44. Voici ce qui change :', 'Corrections et nouveautés']);
  await main.evaluate('document.querySelector("dialog.vm-update-dialog .btn.primary").click()');
  await main.waitFor('document.querySelector(".vm-update-status").textContent === "Téléchargement… 50 %"', { timeout: 20000 });
  assert.equal(JSON.parse(await main.evaluate('localStorage.getItem("quarnel.update.pending")')).to, '4.0.45');
  await screenshotLocales(main, 'update-offer', {
    prepare: () => main.waitFor('document.querySelector(".vm-update-fill").getBoundingClientRect().width > 0'),
  });
  server.release();
  const exit = await Promise.race([app.exitCode, sleep(30000).then(() => 'running')]);
  assert.deepEqual(exit, { code: 0, signal: null });
  await waitFor(() => fs.existsSync(marker), { timeout: 10000, what: 'the installer stand-in to write its marker' });
});
