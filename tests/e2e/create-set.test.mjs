// The real program: from the rail's "Créer un set", three proposals of an
// imported collection, one adopted, reordered, named and saved, its road map
// opened and the saved tab shown, all on one screen; a styled list opened by
// a real press and by the keyboard. Screenshots in French, Chinese and English.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { importCollection, writeClubCollection } from '../support/club-collection.mjs';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';

const home = makeHome();
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const ready = 'window.VexMoraCreateSet?.browser?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const frames = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))';
const active = 'document.querySelector(".wrap > .section.active")?.id';

after(() => fs.rmSync(home, { recursive: true, force: true }));

// A real pointer press and release at the middle of an element.
async function press(main, selector) {
  const box = JSON.parse(await main.evaluate(`(() => { const el = document.querySelector(${JSON.stringify(selector)});
    el.scrollIntoView({ block: 'center' }); const r = el.getBoundingClientRect(); return JSON.stringify({ x: r.left + r.width / 2, y: r.top + r.height / 2 }); })()`));
  await main.evaluate(frames);
  for (const type of ['mousePressed', 'mouseReleased']) {
    await main.client.Input.dispatchMouseEvent({ type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
  }
}
async function key(main, name, code, keyCode) {
  for (const type of ['rawKeyDown', 'keyUp']) {
    await main.client.Input.dispatchKeyEvent({ type, key: name, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode });
  }
}

async function screenshots(main, locale) {
  await main.evaluate(`VexMoraI18n.setLocale(${JSON.stringify(locale)}, false)`);
  for (const [width, height] of [[1440, 900], [980, 650]]) {
    await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
    await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
    for (const [block, name] of [['vmGenSettings', 'settings'], ['vmGenProposals', 'cards'], ['vmGenDetail', 'set']]) {
      if (block === 'vmGenSettings') await main.evaluate('window.scrollTo(0, 0), true');
      else await main.evaluate(`document.getElementById(${JSON.stringify(block)}).scrollIntoView({ block: 'start' }), true`);
      await main.evaluate(frames);
      await main.screenshot(path.join(shots, `create-set-${name}-${locale}-${width}x${height}.png`));
    }
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
}

test('a DJ creates three proposals, adopts, reorders, names and saves one, opens its road map and the saved tab', async () => {
  const app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 40000 });
    const file = writeClubCollection(home, 400, { totalTime: (i) => 200 + (i % 5) * 20, location: (i) => `https://www.beatport.com/track/song/${i + 1}` });
    await importCollection(main, file);
    await main.evaluate('document.querySelectorAll("dialog[open]").forEach((d) => d.close()), true');
    await main.waitFor('document.getElementById("activityOverlay")?.classList.contains("hidden") !== false', { timeout: 30000 });
    await main.evaluate(`window.__violations = []; document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective)); true`);

    await press(main, '[data-vm-look-nav="generator"]');
    await main.waitFor(`${active} === "generator" && document.getElementById("generator").getAttribute("data-vm-gen-tab") === "new"`);

    // A styled list by a real press: the page keeps the keys, so no toolkit list took them.
    await press(main, '#briefSources');
    await main.waitFor('VexMoraSelect.browser.isOpen() && document.activeElement.id === "briefSources"');
    const activeBefore = await main.evaluate('document.querySelector(".vm-select-active").textContent');
    await key(main, 'ArrowDown', 'ArrowDown', 40);
    assert.notEqual(await main.evaluate('document.querySelector(".vm-select-active").textContent'), activeBefore, 'the arrow moved our list');
    await key(main, 'Escape', 'Escape', 27);
    await main.waitFor('!VexMoraSelect.browser.isOpen()');
    await key(main, 'Enter', 'Enter', 13);
    await main.waitFor('VexMoraSelect.browser.isOpen()');
    await key(main, 'Escape', 'Escape', 27);

    await press(main, '#generateBtn');
    await main.waitFor('document.getElementById("variantStatus").getAttribute("data-phase") === "ready" && document.querySelectorAll("#variantResults .vm-gen-vhead").length === 3',
      { timeout: 240000, interval: 250 });
    assert.equal(await main.evaluate(active), 'generator');

    await press(main, '#variantResults > article:nth-of-type(2) .vm-gen-vname');
    await main.waitFor('document.querySelector("#variantResults > .vm-gen-vpicked h3")?.textContent === "Progressive" && document.getElementById("playlistName").value === "Quarnel · Progressive"');
    assert.equal(await main.evaluate(active), 'generator', 'adopting stays on the screen');
    await main.waitFor('document.querySelector("#vmGenDetailHead > .vm-gen-picked")?.textContent === "Proposition Progressive"');

    const firstTwo = await main.evaluate('JSON.stringify(VexMoraBridge.state.generated.slice(0, 2).map((t) => t.id))');
    await main.evaluate('document.querySelector(\'#setList > [data-set-row="0"] .vm13-reorder [data-move="1"]\').click(), true');
    await main.waitFor(`JSON.stringify(VexMoraBridge.state.generated.slice(0, 2).map((t) => t.id).reverse()) === ${JSON.stringify(firstTwo)}`);
    await main.waitFor('document.querySelectorAll("#setList > .vm13-list-head").length === 1 && !!document.querySelector("#setList .vm-gen-why")');

    await main.evaluate(`(() => { const name = document.getElementById('playlistName'); name.value = 'Samedi club';
      name.dispatchEvent(new Event('input', { bubbles: true })); name.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`);
    await press(main, '#vmGenDetailActions #saveSetBtn');
    await main.waitFor('VexMoraBridge.state.saved.some((s) => s.name === "Samedi club")');

    await press(main, '#vmGenPrint');
    const roadmap = await app.page({ url: /roadmap-window\.html/, timeout: 20000 });
    await roadmap.waitFor('document.body && document.body.textContent.includes("Samedi club")', { timeout: 20000 });
    assert.equal(await main.evaluate(active), 'generator', 'the road map opens in its own window');

    await press(main, '[data-vm-look-nav="saved"]');
    await main.waitFor('document.getElementById("generator").getAttribute("data-vm-gen-tab") === "saved"');
    assert.equal(await main.evaluate(`${active} + " " + !document.getElementById("vmGenSaved").hidden + " " + document.getElementById("vmGenNewPanel").hidden`), 'generator true true');
    assert.match(await main.evaluate('document.getElementById("savedList").textContent'), /Samedi club/);
    await main.evaluate(`document.querySelector('#savedList [data-set-id], #savedList .savedSet') !== null`);

    await press(main, '[data-vm-look-nav="generator"]');
    await main.waitFor('document.getElementById("generator").getAttribute("data-vm-gen-tab") === "new"');
    await screenshots(main, 'fr');
    await screenshots(main, 'zh-CN');
    await screenshots(main, 'en');
    await main.evaluate('VexMoraI18n.setLocale("fr", false)');
    assert.deepEqual(JSON.parse(await main.evaluate('JSON.stringify(window.__violations)')), []);
  } finally {
    await app.close();
  }
});
