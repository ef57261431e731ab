// The real program on a first launch: the welcome screen replaces the empty
// library's dialog, its steps lead through a fixture import to home, and home
// shows the week from the LIVE history in storage and cards from the library.
// Screenshots of two welcome steps and of home in French and English.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const home = makeHome();
const fixture = path.join(home, 'first-collection.xml');
const GENRES = ['Melodic Techno', 'House', 'Techno', 'Afro House'];
const rows = Array.from({ length: 24 }, (_, i) => `<TRACK TrackID="${i + 1}" Name="Night Drive ${i + 1}" Artist="Artist ${i % 6}" Genre="${GENRES[i % 4]}" `
  + `AverageBpm="${(118 + i).toFixed(2)}" Tonality="${i % 5 ? (i % 12) + 1 + 'A' : ''}" Year="${i === 0 ? 1899 : 2019 + (i % 7)}" PlayCount="${i < 6 ? 4 + i : 1}" `
  + `TotalTime="${300 + i}" Location="file://localhost/Music/${i + 1}.mp3"/>`);
fs.writeFileSync(fixture, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${rows.length}">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);

let app;
let main;
before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  app = await launchQuarnel({ home, firstLaunch: true });
  main = await app.page({ label: 'main' });
});
after(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

async function viewport(width, height) {
  await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
  await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
}
async function shoot(name) {
  for (const [w, h] of [[1440, 900], [980, 650]]) {
    await viewport(w, h);
    await main.screenshot(path.join(shots, `${name}-${w}x${h}.png`));
  }
}
const step = (id) => main.waitFor(`document.getElementById('vmWelcomeBody')?.dataset.vmWelcomeStep === '${id}'`);
const next = () => main.evaluate(`document.getElementById('vmWelcomeNext').click()`);

test('a first launch opens the welcome, its steps import a collection and lead to home', async () => {
  await main.waitFor('window.VexMoraWelcome?.browser?.isOpen() === true', { timeout: 30000 });
  assert.deepEqual(await main.evaluate(`({ dialog: !!document.getElementById('vm14616Welcome'), later: sessionStorage.getItem('vexmora:r14616:later'),
    tracks: VexMoraBridge.state.tracks.length, home: VexMoraHome.browser.mounted })`), { dialog: false, later: '1', tracks: 0, home: true });
  await step('language');
  await shoot('welcome-language-fr');

  await next();
  await step('music');
  // On the desktop host the folder choice is offered and ticked.
  assert.equal(await main.evaluate(`document.querySelector('[data-vm-welcome-check="dir"]').getAttribute('aria-checked')`), 'true');
  await next();
  await step('check');
  assert.equal(await main.evaluate(`document.querySelector('[data-vm-welcome-row="dir"]') !== null`), true);

  // The host's own file dialog cannot be driven offscreen: the XML input records
  // that it was opened, and the fixture is handed to that same input.
  await main.evaluate(`(() => {
    const input = document.getElementById('xmlInput');
    window.__pickerOpened = 0;
    input.click = () => { window.__pickerOpened += 1; };
    document.getElementById('vmWelcomeImport').click();
    return true;
  })()`);
  await main.waitFor('window.__pickerOpened === 1');
  const { DOM } = main.client;
  const { root } = await DOM.getDocument({ depth: 0 });
  const { nodeId } = await DOM.querySelector({ nodeId: root.nodeId, selector: '#xmlInput' });
  await DOM.setFileInputFiles({ nodeId, files: [fixture] });
  await main.waitFor('VexMoraBridge.state.tracks.length === 24', { timeout: 30000 });
  await main.waitFor(`/\\b(done|error)\\b/.test(document.getElementById('activityOverlay').className)`, { timeout: 30000 });
  await main.waitFor(`document.querySelector('#vmWelcomeBody .vm-welcome-total strong')?.textContent === '24'`);
  // The library's import dialog stays over the screen until the user closes it.
  await main.evaluate(`document.getElementById('importPanel').closest('dialog').close()`);
  await main.waitFor(`document.getElementById('activityOverlay').classList.contains('hidden')`, { timeout: 15000 });
  assert.match(await main.evaluate(`document.querySelector('[data-vm-welcome-row="rb"]').textContent`), /✓ 24 titres/);
  await shoot('welcome-check-fr');

  await next();
  await step('analysis');
  assert.match(await main.evaluate(`document.querySelector('.vm-welcome-dialText').textContent`), /^79 %19 titres prêts sur 24/);
  await next();
  await step('covers');
  await next();
  await step('ready');
  await next();
  await main.waitFor('VexMoraWelcome.browser.isOpen() === false');
  // The import showed the library behind the screen; the rail leads home.
  await main.evaluate(`document.querySelector('[data-vm-look-nav="home"]').click()`);
  await main.waitFor(`document.querySelector('.wrap > .section.active')?.id === 'home'`);
  assert.equal(await main.evaluate(`document.querySelectorAll('#vmHomeNews .vm-home-tile').length`), 8);
});

test('home shows the week from the LIVE history in storage and cards from the library', async () => {
  await main.evaluate(`(() => {
    const now = Date.now();
    const played = [
      { title: 'Night Drive 3', artist: 'Artist 2', at: now - 2 * 60000 },
      { title: 'Night Drive 4', artist: 'Artist 3', at: now - 9 * 60000 },
      { title: 'Night Drive 3', artist: 'Artist 2', at: now - 30 * 60000 },
    ];
    localStorage.setItem('vexmora_live_session_v403', JSON.stringify({ played }));
    VexMoraBridge.navigate('library');
    VexMoraBridge.navigate('home');
    return true;
  })()`);
  await main.waitFor(`document.querySelectorAll('.vm-home-figure strong')[2]?.textContent === '3'`);
  const home = await main.evaluate(`({
    status: document.getElementById('vmHomeHeroStatus').textContent,
    cards: [...document.querySelectorAll('#vmHomeForYou .vm-home-card')].map((c) => c.className.split('vm-home-card-')[1]),
    news: document.querySelectorAll('#vmHomeNews .vm-home-tile').length,
    top: document.querySelector('.vm-home-last b').textContent,
    sets: document.querySelector('.vm-home-figure strong').textContent,
    sleeping: document.querySelectorAll('.vm-home-sleepRow').length,
    legacyShown: [...document.querySelectorAll('#home [data-vm-home-legacy]')].filter((n) => !n.hidden).length,
  })`);
  assert.deepEqual(home, { status: '24 titres · 0 sets sauvegardés · 5 à analyser', cards: ['new', 'sleeping'], news: 8, top: 'Night Drive 3', sets: '1', sleeping: 4, legacyShown: 0 });
  // Covers not drawn before follow the first paint: every tile has one once settled.
  await main.waitFor(`document.querySelectorAll('#home .vm-home-cover').length > 0 && document.querySelectorAll('#home .vm-home-noCover').length === 0`, { timeout: 15000 });
  await shoot('home-fr');
  await main.evaluate(`document.getElementById('vmHomeForYou').scrollIntoView({ block: 'start' })`);
  await shoot('home-cards-week-fr');
  await main.evaluate('VexMoraI18n.setLocale("en")');
  await main.waitFor(`document.getElementById('vmHomeHeroStatus').textContent === '24 tracks · 0 saved sets · 5 to analyse'`);
  await shoot('home-en');
  await main.evaluate(`document.getElementById('vmHomeForYou').scrollIntoView({ block: 'start' })`);
  await shoot('home-cards-week-en');
  await main.evaluate('VexMoraLifecycle.showWelcome(true)');
  await main.waitFor('VexMoraWelcome.browser.isOpen() === true');
  await step('language');
  await shoot('welcome-language-en');
  await main.evaluate('VexMoraWelcome.browser.go(3)');
  await step('analysis');
  await shoot('welcome-analysis-en');
});
