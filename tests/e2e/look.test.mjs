// The frame in the real program: mounted around the core's pages, navigation by
// the rail, full screen through the window's grant, and screenshots at the
// default size and at the window's minimum size (kept beside the build).
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launchQuarnel, quarnelBinary } from '../support/e2e.mjs';

let app;
let main;
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');

before(async () => {
  app = await launchQuarnel();
  main = await app.page({ label: 'main' });
  await main.waitFor('window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"');
});
after(async () => { await app?.close(); });

async function viewport(width, height) {
  await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
  await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
}

test('the rail shows the core pages and marks the one shown', async () => {
  await main.evaluate('document.querySelector(\'[data-vm-look-nav="library"]\').click()');
  await main.waitFor('document.querySelector(".wrap > .section.active")?.id === "library"');
  await main.waitFor('document.querySelector(\'[data-vm-look-nav="library"]\').getAttribute("aria-current") === "page"');
  assert.equal(await main.evaluate('document.body.getAttribute("data-vm-look-theme")'), 'library');
  await main.evaluate('document.querySelector(\'[data-vm-look-nav="live"]\').click()');
  await main.waitFor('document.body.getAttribute("data-vm-look-theme") === "live"');
  assert.equal(await main.evaluate('document.querySelector(".wrap > .section.active")?.id'), 'live');
});

async function key(name, code, keyCode) {
  for (const type of ['rawKeyDown', 'keyUp']) {
    await main.client.Input.dispatchKeyEvent({ type, key: name, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode });
  }
}

test('the top menu works from the keyboard and follows the language', async () => {
  await key('F10', 'F10', 121);
  await main.waitFor('document.activeElement?.getAttribute("data-vm-look-menu") === "edit"');
  await key('ArrowDown', 'ArrowDown', 40);
  await main.waitFor('document.getElementById("vmLookMenu") && document.activeElement?.getAttribute("role") === "menuitem"');
  await key('Escape', 'Escape', 27);
  await main.waitFor('!document.getElementById("vmLookMenu") && document.activeElement?.getAttribute("data-vm-look-menu") === "edit"');
  await main.evaluate('VexMoraI18n.setLocale("it", false)');
  await main.waitFor('document.querySelector(\'[data-vm-look-nav="settings"] .vm-look-nav-label\').textContent === "Impostazioni"');
  assert.equal(await main.evaluate('document.querySelector(\'[data-vm-look-menu="view"]\').textContent'), 'Visualizza');
  await main.evaluate('VexMoraI18n.setLocale("fr", false)');
  await main.waitFor('document.querySelector(\'[data-vm-look-nav="settings"] .vm-look-nav-label\').textContent === "Réglages"');
});

test('F11 puts the window in full screen through its grant and back', async () => {
  const press = () => main.evaluate('document.dispatchEvent(new KeyboardEvent("keydown", { key: "F11", bubbles: true }))');
  await press();
  await main.waitFor('__QUARNEL__.window.isFullscreen()', { timeout: 5000 });
  assert.equal(await main.evaluate('document.getElementById("vmLookFullscreen").getAttribute("aria-pressed")'), 'true');
  assert.equal(await main.evaluate('document.fullscreenElement'), null, 'the window, not the document, went full screen');
  await press();
  await main.waitFor('__QUARNEL__.window.isFullscreen().then((on) => !on)', { timeout: 5000 });
  await main.waitFor('document.getElementById("vmLookFullscreen").getAttribute("aria-pressed") === "false"');
});

test('screenshots at 1440 × 900 and at the minimum 980 × 650', async () => {
  await main.evaluate('document.querySelector(\'[data-vm-look-nav="home"]\').click()');
  await viewport(1440, 900);
  await main.waitFor('document.getElementById("vmLookRail").getBoundingClientRect().width === 232');
  await main.screenshot(path.join(shots, 'look-home-1440x900.png'));
  await main.evaluate('document.querySelector(\'[data-vm-look-nav="generator"]\').click()');
  await main.waitFor('document.body.getAttribute("data-vm-look-theme") === "generator"');
  await main.screenshot(path.join(shots, 'look-generator-1440x900.png'));
  await viewport(980, 650);
  await main.waitFor('document.getElementById("vmLookRail").getBoundingClientRect().width === 76');
  const overflow = await main.evaluate('document.getElementById("vmLookTop").scrollWidth > innerWidth');
  assert.equal(overflow, false, 'the top bar fits the minimum width');
  await main.screenshot(path.join(shots, 'look-generator-980x650.png'));
  await main.client.Emulation.clearDeviceMetricsOverride();
});
