// The frame's finish in the real program: the accent kept across a restart,
// the LIVE help menu's manual, diagnostics and about box, and screenshots of
// them in French and Chinese at two window sizes (kept beside the build).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, quarnelBinary, quitAsUser as quit } from '../support/e2e.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const READY = 'window.VexMoraLook?.mounted === true && !!window.VexMoraHelp21 && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") !== "true"';

async function mainPage(app) {
  const main = await app.page({ label: 'main' });
  await main.waitFor(READY, { timeout: 30000 });
  return main;
}

const go = (main, page) => main.evaluate(`VexMoraProductUX.navigate(${JSON.stringify(page)})`)
  .then(() => main.waitFor(`document.querySelector(".wrap > .section.active")?.id === ${JSON.stringify(page)}`));

async function helpEntry(main, index) {
  await go(main, 'live');
  await main.evaluate('document.getElementById("vm617Help").click()');
  await main.waitFor('document.getElementById("vm617HelpMenu").hidden === false');
  await main.evaluate(`document.querySelector('[data-vm21-help="${index}"]').click()`);
}

async function viewport(main, width, height) {
  await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
  await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
}

test('the chosen accent survives a restart and the LIVE "?" opens the manual, diagnostics and the about box', async () => {
  const home = makeHome();
  try {
    let app = await launchQuarnel({ home });
    try {
      const main = await mainPage(app);
      await go(main, 'settings41');
      await main.waitFor('!!document.querySelector(\'[data-vm-accent-pick="cyan"]\')');
      await main.evaluate('document.querySelector(\'[data-vm-accent-pick="cyan"]\').click()');
      assert.equal(await main.evaluate('getComputedStyle(document.body).getPropertyValue("--vm-accent-rgb").trim()'), '34, 211, 238');
      await quit(app, main);
    } finally {
      await app.close();
    }

    app = await launchQuarnel({ home });
    try {
      const main = await mainPage(app);
      assert.deepEqual(await main.evaluate('[document.body.dataset.vmAccent, document.body.style.getPropertyValue("--vm-accent")]'), ['cyan', '#22d3ee']);

      await helpEntry(main, 0);
      await main.waitFor('document.querySelector(".wrap > .section.active")?.id === "manual"');
      assert.equal(await main.evaluate('document.getElementById("workspaceTitle").textContent'), 'Manuel d’utilisation');
      await helpEntry(main, 7);
      await main.waitFor('document.querySelector(".wrap > .section.active")?.id === "diag"');
      await helpEntry(main, 8);
      await main.waitFor('/^Quarnel · \\d+\\.\\d+\\.\\d+/.test(document.querySelector("#vm617HelpInfo .vm617-version")?.textContent || "")');
      await main.waitFor('document.querySelectorAll("#vm617HelpInfo .vm-x").length === 1');

      fs.mkdirSync(shots, { recursive: true });
      for (const locale of ['fr', 'zh-CN']) {
        await main.evaluate(`document.getElementById("vm617HelpInfo")?.close(); VexMoraI18n.setLocale(${JSON.stringify(locale)}, false)`);
        for (const [width, height] of [[1440, 900], [980, 650]]) {
          await viewport(main, width, height);
          const shot = (name) => main.screenshot(path.join(shots, `finish-${name}-${locale}-${width}x${height}.png`));
          await go(main, 'settings41');
          await main.evaluate('document.getElementById("vmAccentCard").scrollIntoView({ block: "center" })');
          await shot('accent');
          for (const page of ['library', 'generator', 'diag']) {
            await go(main, page);
            await shot(`title-${page}`);
          }
          await helpEntry(main, 8);
          await main.waitFor('!!document.querySelector("#vm617HelpInfo .vm-x")');
          await shot('about-cross');
          await main.evaluate('document.getElementById("vm617HelpInfo").close()');
          await go(main, 'live');
          await main.evaluate('document.getElementById("vm617Help").click()');
          await main.waitFor('document.getElementById("vm617HelpMenu").hidden === false');
          await shot('help-menu');
          await main.evaluate('VexMoraHelp21.close()');
        }
      }
      await quit(app, main);
    } finally {
      await app.close();
    }
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});
