#!/usr/bin/env node
// Takes the built-in manual's screenshots from the real program, offscreen, over
// the DevTools protocol, with a generated demonstration library, and writes them
// as WebP into web/help/manual-v2/ (each file checked to be WebP).
//
//   QUARNEL_BUILD_DIR=build node tools/manual-shots.mjs [only-this-file.webp ...]
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { generateCollection } from '../bench/gen-collection.mjs';
import { importCollection } from '../tests/support/club-collection.mjs';
import { freePort, launchQuarnel, makeHome, sleep } from '../tests/support/e2e.mjs';
import { playScenario } from '../tests/support/live-desk.mjs';
import { installerPackage, startUpdateServer, updateRunEnv } from '../tests/support/update-server.mjs';
import { ROOT } from '../tests/support/web-vm.mjs';

const OUT = path.join(ROOT, 'web/help/manual-v2');
const WIDTH = 1280;
const HEIGHT = 800;
// Drawn at 1280 x 800 and stored at 70 %: readable once enlarged, small in the page table.
const SCALE = 0.7;
const QUALITY = 62;

const READY = 'window.VexMoraLook?.mounted === true && !!window.VexMoraHelp21 && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") !== "true"';
const ACTIVE = 'document.querySelector(".wrap > .section.active")?.id';
const FRAMES = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))))';

export function isWebp(bytes) {
  return bytes.length > 12 && bytes.toString('latin1', 0, 4) === 'RIFF' && bytes.toString('latin1', 8, 12) === 'WEBP';
}

async function capture(page, file, { width = WIDTH, height = HEIGHT } = {}) {
  await page.evaluate(FRAMES);
  await sleep(250);
  // The clip is in page coordinates: start it where the view is scrolled to.
  const [x, y] = JSON.parse(await page.evaluate('JSON.stringify([scrollX, scrollY])'));
  const { data } = await page.client.Page.captureScreenshot({
    format: 'webp', quality: QUALITY, clip: { x, y, width, height, scale: SCALE },
  });
  const bytes = Buffer.from(data, 'base64');
  if (!isWebp(bytes)) throw new Error(`${file}: the capture is not WebP`);
  fs.writeFileSync(path.join(OUT, file), bytes);
  console.log(`${file}  ${(bytes.length / 1024).toFixed(1)} KiB`);
}

const click = (main, selector) => main.evaluate(`(() => { const el = document.querySelector(${JSON.stringify(selector)});
  if (!el) throw new Error('missing ' + ${JSON.stringify(selector)}); el.click(); return true; })()`);
const closeDialogs = (main) => main.evaluate('document.querySelectorAll("dialog[open]").forEach((d) => d.close()), document.querySelectorAll(".vm-lib-menu").forEach((m) => m.remove()), true');
const top = (main) => main.evaluate('window.scrollTo(0, 0), true');
// Work started by a step (a generation, an import) ended and its notices gone.
async function settle(main) {
  await main.waitFor('document.getElementById("activityOverlay")?.classList.contains("hidden") !== false', { timeout: 240000, interval: 250 });
  await main.waitFor('document.getElementById("toast")?.classList.contains("hidden") !== false', { timeout: 30000 });
}

async function rail(main, id, page) {
  await closeDialogs(main);
  await click(main, `[data-vm-look-nav="${id}"]`);
  await main.waitFor(`${ACTIVE} === ${JSON.stringify(page)}`);
  await top(main);
}

// A block of the settings page, opened from its overview card.
async function settingsBlock(main, id) {
  await rail(main, 'settings', 'settings41');
  await click(main, `[data-vm-settings-card="${id}"] .vm-settings-card-title`);
  const block = `[data-vm-settings-block="${id}"]`;
  await main.waitFor(`document.querySelector('${block}')?.getClientRects().length > 0`);
  // The page scrolls there smoothly: let it end, then place the block exactly.
  await sleep(600);
  await scrollBelowBar(main, block);
}

// Each shot: its file and how the program is brought to what it shows.
// Two evenings of the demonstration library played in LIVE this week, as the LIVE
// history stores them, so that home's week has something to count.
const PLAYED_THIS_WEEK = `(() => {
  const list = VexMoraBridge.state.tracks.filter((t) => (t.title || t.name) && t.bpm > 0);
  const played = [];
  for (const [daysAgo, from] of [[3, 0], [1, 14]]) {
    const start = Date.now() - daysAgo * 86400000 - 3600000;
    for (let i = 0; i < 12; i++) {
      const t = list[from + (i === 9 ? 2 : i)];
      played.push({ title: t.title || t.name, artist: t.artist, at: start + i * 330000 });
    }
  }
  localStorage.setItem('vexmora_live_session_v403', JSON.stringify({ played }));
  return true;
})()`;
// Brings an element to the top of the view, below the window's top bar that stays over the page.
const scrollBelowBar = (main, selector) => main.evaluate(`(() => {
  const el = document.querySelector(${JSON.stringify(selector)});
  window.scrollTo({ top: el.getBoundingClientRect().top + scrollY - 56, behavior: 'instant' });
  return true;
})()`);
const homeAt = async (main, sectionId) => {
  await rail(main, 'home', 'home');
  await scrollBelowBar(main, `#${sectionId}`);
};

const SHOTS = [
  ['01-accueil.webp', (m) => rail(m, 'home', 'home')],
  ['20-accueil-menu.webp', async (m) => {
    await homeAt(m, 'vmHomeForYou');
    // A scroll closes the menu: open it once the scroll above has landed.
    await m.evaluate(FRAMES);
    await m.evaluate('document.querySelectorAll("#vmHomeNews .vm-home-moreBtn")[2].click(), true');
    await m.waitFor('document.getElementById("vmHomeMenu")?.hidden === false');
  }],
  ['02-accueil-semaine.webp', async (m) => {
    await m.evaluate(PLAYED_THIS_WEEK);
    await rail(m, 'library', 'library');
    await homeAt(m, 'vmHomeWeek');
    await m.waitFor('!!document.querySelector("#vmHomeWeek .vm-home-last")');
  }],
  ['03-mes-sources.webp', (m) => rail(m, 'sources', 'settings41')],
  ['16-pochettes-generiques.webp', async (m) => {
    await rail(m, 'library', 'library');
    await m.waitFor('document.querySelectorAll("#libraryList .vm41-cover").length > 4');
  }],
  ['04-bibliotheque.webp', async (m) => {
    await rail(m, 'library', 'library');
    // A track in preview brings up the player; it stays for the shots after this one.
    await m.evaluate('document.querySelectorAll("#libraryList .vm-lib-play")[1].click(), true');
    await m.waitFor('!!document.querySelector("#vmPlayer")?.getClientRects().length');
  }],
  ['05-bibliotheque-outils.webp', async (m) => {
    await rail(m, 'library', 'library');
    await click(m, '.vm-lib-tools');
    await m.waitFor('!!document.querySelector(".vm-lib-tools-menu")');
  }],
  ['15-pochettes-manquantes.webp', async (m) => {
    await rail(m, 'library', 'library');
    await click(m, '.vm-lib-tools');
    await click(m, '[data-vm-lib-tool="artwork"]');
    await m.waitFor('document.querySelector("dialog[open]")?.getAttribute("data-vm-lib-dialog") === "artwork"');
  }],
  ['21-fleche-deux-choix.webp', async (m) => {
    await rail(m, 'library', 'library');
    await m.evaluate('document.querySelectorAll("#libraryList .vm-lib-arrow")[2].click(), true');
    await m.waitFor('!!document.querySelector(".vm-lib-menu")');
  }],
  ['06-rangement.webp', (m) => rail(m, 'sort', 'settings41')],
  ['07-creer-un-set.webp', (m) => rail(m, 'generator', 'generator')],
  ['08-plus-de-reglages.webp', async (m) => {
    await rail(m, 'generator', 'generator');
    await m.evaluate('(() => { const more = document.getElementById("vmGenMore"); more.open = true; more.scrollIntoView({ block: "start" }); return true; })()');
  }],
  ['09-trois-propositions.webp', async (m) => {
    await rail(m, 'generator', 'generator');
    await click(m, '#generateBtn');
    await m.waitFor('document.getElementById("variantStatus").getAttribute("data-phase") === "ready" && document.querySelectorAll("#variantResults .vm-gen-vhead").length === 3',
      { timeout: 240000, interval: 250 });
    await m.evaluate('document.getElementById("vmGenProposals").scrollIntoView({ block: "start" }), true');
  }],
  ['23-feuille-de-route.webp', null],
  ['10-mes-sets.webp', async (m) => {
    await m.evaluate('document.querySelector("#variantResults > article:nth-of-type(1) .vm-gen-vname").click(), true');
    await m.evaluate(`(() => { const name = document.getElementById('playlistName'); name.value = 'Samedi au club';
      name.dispatchEvent(new Event('input', { bubbles: true })); name.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`);
    await click(m, '#saveSetBtn');
    await m.waitFor('VexMoraBridge.state.saved.some((s) => s.name === "Samedi au club")');
    await rail(m, 'saved', 'generator');
  }],
  ['10b-fiche-set.webp', async (m) => {
    await rail(m, 'saved', 'generator');
    await click(m, '[data-open-sheet]');
    await m.waitFor('!!document.querySelector(".vm-sheet-title")');
  }],
  // Settings before LIVE, whose failed bridge connection leaves a chip in the top bar.
  ['12-reglages.webp', (m) => rail(m, 'settings', 'settings41')],
  ['13-reglages-apparence.webp', (m) => settingsBlock(m, 'appearance')],
  ['14-reglages-aide.webp', (m) => settingsBlock(m, 'help')],
  ['11-live.webp', async (m) => {
    await rail(m, 'live', 'live');
    await m.waitFor('window.VexMoraLive?.state?.connected === true', { timeout: 60000 });
    // Two neighbouring tracks of the demonstration library on the stand-in bridge's decks.
    const [a, b] = JSON.parse(await m.evaluate(`JSON.stringify((() => {
      const list = VexMoraBridge.state.tracks.filter((t) => (t.title || t.name) && t.bpm > 0 && /^\\d+A$/.test(t.key || ''));
      const first = list[0];
      const near = list.find((t) => t !== first && Math.abs(t.bpm - first.bpm) <= 3 && t.key !== first.key) || list[1];
      return [first, near].map((t) => ({ title: t.title || t.name, artist: t.artist, bpm: Math.round(t.bpm), key: t.key }));
    })())`));
    await playScenario(m.bridgePort, { decks: [{ deck: 1, ...a, elapsed: 150, duration: 360, playing: true }, { deck: 2, ...b, elapsed: 0, duration: 330, playing: false }] });
    await m.waitFor(`window.VexMoraLive.state.current?.title === ${JSON.stringify(a.title)}`, { timeout: 20000 });
    await sleep(1500);
    await scrollBelowBar(m, '#vmLiveHeader');
  }],
  ['11b-live-suggestions.webp', async (m) => {
    await rail(m, 'live', 'live');
    await scrollBelowBar(m, '#vmLiveNextPanel');
  }],
  ['22-set-depuis-titre.webp', async (m) => {
    await rail(m, 'library', 'library');
    // The track with the most neighbours of its genre and tempo, so that its set can be built.
    const id = await m.evaluate(`(() => {
      const list = VexMoraLibraryScreen.browser.state.list;
      const near = (a, b) => String(a.genre).toLowerCase() === String(b.genre).toLowerCase() && Math.abs(a.bpm - b.bpm) <= 4;
      let best = null; let most = -1;
      for (const t of list.slice(0, 400)) {
        if (!t.genre) continue;
        const n = list.filter((o) => near(o, t)).length;
        if (n > most) { most = n; best = t; }
      }
      VexMoraLibraryScreen.browser.showTrack(best);
      return String(best.id);
    })()`);
    const arrow = `#libraryList tr[data-vm-track-id="${id}"] .vm-lib-arrow`;
    await m.waitFor(`!!document.querySelector(${JSON.stringify(arrow)})`);
    await click(m, arrow);
    await m.waitFor('!!document.querySelector(".vm-lib-menu")');
    await m.evaluate('document.querySelectorAll(".vm-lib-menu button")[1].click(), true');
    await m.waitFor(`${ACTIVE} === "generator" && !!document.getElementById("vmProductStartTrackBanner")`);
    await settle(m);
    await top(m);
  }],
  ['24-fermer-quarnel.webp', null],
];
const UPDATE_SHOTS = ['18-mise-a-jour.webp', '19-quoi-de-neuf.webp'];

const NOTES = 'Nouveautés\n• L’écran LIVE reste fluide pendant les longs sets.\n• La bibliothèque s’enregistre plus vite.\n\n'
  + 'Corrections\n• Petites corrections d’affichage.';
const UPDATE_DIALOG = 'dialog.vm-update-dialog[open]';

// The update screens, in a second start of the program over the same library, pointed
// at the tests' stand-in update server: first the notes shown after an update (a
// pending record for the running version, read at the page's start), then the offer
// of a newer version, photographed while its download is held at half.
async function updateShots(home, wanted) {
  const server = await startUpdateServer();
  server.offer({ version: '4.0.45', notes: NOTES, package: installerPackage(path.join(home, 'installed.txt'), { padding: 4 << 20 }), framing: 'hold-half' });
  const app = await launchQuarnel({
    home,
    env: await updateRunEnv(server, home),
  });
  try {
    const win = await app.page({ label: 'main' });
    await win.client.Emulation.setDeviceMetricsOverride({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, mobile: false });
    await win.waitFor(READY, { timeout: 40000 });
    if (wanted('19-quoi-de-neuf.webp')) {
      await win.evaluate(`VexMoraVersion.ready.then((to) => (localStorage.setItem('quarnel.update.pending',
        JSON.stringify({ from: '4.0.43', to, notes: ${JSON.stringify(NOTES)}, at: Date.now() })), true))`);
      await win.evaluate('location.reload(), true');
      await win.waitFor(READY, { timeout: 40000 });
      await win.waitFor(`!!document.querySelector('${UPDATE_DIALOG} .vm-update-intro')`, { timeout: 20000 });
      // The dialog comes before home has laid itself out behind it.
      await win.waitFor('!!document.querySelector("#vmHomeAmbiances")', { timeout: 20000 });
      await sleep(1500);
      await capture(win, '19-quoi-de-neuf.webp');
      await win.evaluate(`document.querySelector('${UPDATE_DIALOG} .btn.primary').click(), true`);
    }
    if (wanted('18-mise-a-jour.webp')) {
      // The first check comes 6 s after the start.
      await win.waitFor(`!!document.querySelector('${UPDATE_DIALOG} .vm-update-bar')`, { timeout: 30000 });
      await win.evaluate(`document.querySelector('${UPDATE_DIALOG} .btn.primary').click(), true`);
      await win.waitFor('document.querySelector(".vm-update-fill")?.getBoundingClientRect().width > 0', { timeout: 30000 });
      await capture(win, '18-mise-a-jour.webp');
    }
  } finally {
    await app.close();
    server.close();
  }
}

async function run() {
  const only = new Set(process.argv.slice(2));
  const wanted = (file) => !only.size || only.has(file);
  fs.mkdirSync(OUT, { recursive: true });
  const home = makeHome();
  const xml = path.join(home, 'demo.xml');
  fs.writeFileSync(xml, generateCollection(1500, 11));
  // LIVE follows the stand-in bridge of the tests, playing two tracks of the library.
  const bridgePort = await freePort();
  const app = await launchQuarnel({
    home, firstLaunch: true,
    env: { QUARNEL_TEST_BRIDGE_PORT: String(bridgePort), QUARNEL_TEST_RESOURCE_FOLDER: path.join(ROOT, 'tests/support') },
  });
  try {
    const win = await app.page({ label: 'main' });
    win.bridgePort = bridgePort;
    await win.client.Emulation.setDeviceMetricsOverride({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, mobile: false });
    await win.waitFor(READY, { timeout: 40000 });
    // The empty library opens the welcome screen; its "later" leaves it for the import below.
    await win.waitFor('window.VexMoraWelcome?.browser?.isOpen() === true', { timeout: 20000 });
    if (wanted('00-premier-lancement.webp')) {
      await sleep(1000);
      await capture(win, '00-premier-lancement.webp');
    }
    await click(win, '#vmWelcome .vm-welcome-later');
    await win.waitFor('VexMoraWelcome.browser.isOpen() === false');

    await importCollection(win, xml);
    await closeDialogs(win);
    await settle(win);

    for (const [file, bring] of SHOTS) {
      if (file === '23-feuille-de-route.webp') {
        if (!wanted(file)) continue;
        await win.evaluate('document.querySelector("#variantResults > article:nth-of-type(1) .vm-gen-vname").click(), true');
        await win.evaluate('VexMoraRoadmapWindow.browser.open()');
        const roadmap = await app.page({ label: 'roadmap' });
        await roadmap.client.Emulation.setDeviceMetricsOverride({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, mobile: false });
        await roadmap.waitFor('document.querySelector(".vm-rw-sheet .prepTrack") !== null');
        await capture(roadmap, file);
        continue;
      }
      if (file === '24-fermer-quarnel.webp') continue;
      if (!wanted(file)) continue;
      await bring(win);
      await settle(win);
      await capture(win, file);
    }

    for (const [file, label] of [['17-companion-next.webp', 'live-float'], ['17b-companion-sur-rekordbox.webp', 'live-float']]) {
      if (!wanted(file)) continue;
      await rail(win, 'live', 'live');
      await click(win, '#vmLiveFloating');
      const float = await app.page({ label });
      await float.waitFor('document.readyState === "complete"');
      if (file.startsWith('17b')) await float.client.Emulation.setDeviceMetricsOverride({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, mobile: false });
      const size = JSON.parse(await float.evaluate('JSON.stringify([innerWidth, innerHeight])'));
      await capture(float, file, { width: size[0], height: size[1] });
      await float.client.close();
    }

    if (wanted('24-fermer-quarnel.webp')) {
      await closeDialogs(win);
      await rail(win, 'home', 'home');
      await win.client.Page.close();
      await win.waitFor('!!document.querySelector("#vmCloseConfirm .vmCloseConfirmGo")');
      await capture(win, '24-fermer-quarnel.webp');
    }
  } finally {
    await app.close();
  }
  try {
    if (UPDATE_SHOTS.some(wanted)) await updateShots(home, wanted);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
  const total = fs.readdirSync(OUT).reduce((sum, f) => sum + fs.statSync(path.join(OUT, f)).size, 0);
  console.log(`manual-v2: ${fs.readdirSync(OUT).length} files, ${(total / 1024).toFixed(0)} KiB`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  run().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
