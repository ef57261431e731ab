// The first-launch screen and the home screen on the served main page.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const DAY = 86400000;

async function mainPage(options) {
  const tab = await site.page('index.html', { firstLaunch: true, ...options });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraHome?.browser?.mounted === true, null, { timeout: 15000 });
  return tab;
}

test('the welcome opens exactly when the life cycle dialog appears, closes it through its later button, removes the import summary, and reopens on a second dialog', async () => {
  const tab = await mainPage();
  await tab.waitForFunction(() => VexMoraWelcome.browser.isOpen(), null, { timeout: 10000 });
  const first = await tab.evaluate(() => ({
    dialog: !!document.getElementById('vm14616Welcome'),
    later: sessionStorage.getItem('vexmora:r14616:later'),
    bodyClass: document.body.classList.contains('vm-welcome-on'),
    steps: [...document.querySelectorAll('#vmWelcome .vm-welcome-steps button')].map((b) => b.textContent),
    back: document.getElementById('vmWelcomeBack').disabled,
    focus: document.activeElement.classList.contains('vm-welcome-card'),
  }));
  assert.deepEqual(first, {
    dialog: false, later: '1', bodyClass: true, focus: true,
    steps: ['1 · Langue', '2 · Musique', '3 · Vérification', '4 · Analyse', '5 · Pochettes', '6 · C’est parti'], back: true,
  });
  const again = await tab.evaluate(async () => {
    VexMoraLifecycle.showWelcome(true);
    await new Promise((r) => setTimeout(r, 50));
    const whileOpen = { screens: document.querySelectorAll('#vmWelcome').length, dialog: !!document.getElementById('vm14616Welcome') };
    const summary = document.createElement('dialog');
    summary.id = 'vm14616ImportSummary';
    summary.innerHTML = '<p>summary</p><button type="button">start</button>';
    document.body.appendChild(summary);
    summary.showModal();
    await new Promise((r) => setTimeout(r, 50));
    whileOpen.summary = !!document.getElementById('vm14616ImportSummary');
    VexMoraWelcome.browser.go(9);
    const last = { step: document.getElementById('vmWelcomeBody').dataset.vmWelcomeStep, next: document.getElementById('vmWelcomeNext').textContent };
    document.getElementById('vmWelcomeNext').click();
    const closed = { open: VexMoraWelcome.browser.isOpen(), bodyClass: document.body.classList.contains('vm-welcome-on') };
    VexMoraLifecycle.showWelcome(true);
    await new Promise((r) => setTimeout(r, 50));
    return { whileOpen, last, closed, reopened: VexMoraWelcome.browser.isOpen(), dialog: !!document.getElementById('vm14616Welcome') };
  });
  assert.deepEqual(again, {
    whileOpen: { screens: 1, dialog: false, summary: false }, last: { step: 'ready', next: 'Ouvrir Quarnel' },
    closed: { open: false, bodyClass: false }, reopened: true, dialog: false,
  });
  assert.deepEqual(tab.errors.map(String), []);
});

test('the check step: import label and update flag follow the recorded source; the demo link does nothing once tracks exist; no folder row outside the host', async () => {
  const tab = await mainPage();
  await tab.waitForFunction(() => VexMoraWelcome.browser.isOpen(), null, { timeout: 10000 });
  const result = await tab.evaluate(() => {
    const calls = [];
    const real = window.VexMoraLifecycle;
    let source = null;
    window.VexMoraLifecycle = { snapshot: () => ({ source }), summary: real.summary, importSource: (update) => { calls.push(update); return Promise.resolve(true); } };
    const demoClicks = [];
    document.getElementById('demoBtn').addEventListener('click', () => demoClicks.push(window.VexMoraWelcomeDemo), true);
    VexMoraWelcome.browser.go(2);
    const read = () => {
      const b = document.getElementById('vmWelcomeImport');
      b.click();
      return b.textContent;
    };
    const none = read();
    source = { name: 'collection.xml', ids: ['a', 'b'] };
    VexMoraWelcome.browser.render();
    const recorded = read();
    const rows = [...document.querySelectorAll('[data-vm-welcome-row]')].map((r) => r.dataset.vmWelcomeRow);
    const rbText = document.querySelector('[data-vm-welcome-row="rb"]').textContent;
    const demo = document.getElementById('vmWelcomeDemo');
    VexMoraBridge.state.tracks = [{ id: 1, title: 'x' }];
    demo.click();
    const tracksAfter = VexMoraBridge.state.tracks.length;
    VexMoraWelcome.browser.go(1);
    const dir = document.querySelector('[data-vm-welcome-check="dir"]');
    dir.click();
    VexMoraWelcome.browser.go(2);
    const rowsAfterDir = [...document.querySelectorAll('[data-vm-welcome-row]')].map((r) => r.dataset.vmWelcomeRow);
    window.VexMoraLifecycle = real;
    return { none, recorded, calls, rows, rbText, demoClicks, tracksAfter, dirDisabled: document.querySelector('[data-vm-welcome-check="dir"]') === null && dir.disabled, rowsAfterDir };
  });
  assert.deepEqual(result, {
    none: 'Importer un XML rekordbox', recorded: 'Changer de fichier', calls: [false, true], rows: ['rb'],
    rbText: 'Rekordboxcollection.xml✓ 2 titresChanger de fichier', demoClicks: [], tracksAfter: 1,
    dirDisabled: true, rowsAfterDir: ['rb'],
  });
});

test('the analysis ring, the covers switch and the start choices', async () => {
  const tab = await mainPage();
  await tab.waitForFunction(() => VexMoraWelcome.browser.isOpen(), null, { timeout: 10000 });
  const result = await tab.evaluate(() => {
    VexMoraBridge.state.tracks = Array.from({ length: 10 }, (_, i) => ({ id: i, title: 't' + i, bpm: i < 7 ? 124 : 0, key: '8A', artworkUrl: i < 2 ? 'data:image/png;base64,x' : '' }));
    VexMoraWelcome.browser.go(3);
    const ring = document.querySelector('.vm-welcome-dialText').textContent;
    const counters = [...document.querySelectorAll('.vm-welcome-counter strong')].map((s) => s.textContent);
    VexMoraWelcome.browser.go(4);
    document.querySelectorAll('.vm-welcome-option')[1].click();
    const off = VexMoraArtworkAuto.enabled();
    const pressed = [...document.querySelectorAll('.vm-welcome-option')].map((b) => b.getAttribute('aria-pressed'));
    VexMoraWelcome.browser.go(5);
    document.querySelector('[data-vm-welcome-page="live"]').click();
    return { ring, counters, off, pressed, open: VexMoraWelcome.browser.isOpen(), view: VexMoraBridge.state.view };
  });
  assert.deepEqual(result, { ring: '70 %7 titres prêts sur 10', counters: ['7', '10', '2', '3'], off: false, pressed: ['false', 'true'], open: false, view: 'live' });
});

test('scenarios need the preset grid; with it they set the preset and the curve', async () => {
  const tab = await mainPage();
  const result = await tab.evaluate(async () => {
    const unknown = VexMoraScenarios.apply('nope');
    VexMoraBridge.navigate('generator');
    await new Promise((r) => setTimeout(r, 100));
    const grid = document.getElementById('djPresetGrid');
    const parent = grid.parentNode;
    grid.remove();
    const withoutGrid = VexMoraScenarios.apply('creative');
    parent.appendChild(grid);
    const applied = VexMoraScenarios.apply('creative');
    return { unknown, withoutGrid, applied, preset: VexMoraBridge.state.djPreset, curve: document.getElementById('genMode').value };
  });
  assert.deepEqual(result, { unknown: false, withoutGrid: false, applied: true, preset: 'open', curve: 'wave' });
});

test('home waits for the hero before mounting', async () => {
  const tab = await site.page('index.html', { routes: { 'vexmora-preparation-visual.js': '/* withheld */' } });
  await waitForCoreReady(tab);
  await new Promise((r) => setTimeout(r, 1500));
  const state = await tab.evaluate(() => ({ mounted: VexMoraHome.browser.mounted, sections: !!document.getElementById('vmHomeWeek') }));
  assert.deepEqual(state, { mounted: false, sections: false });
});

test('home: week from the LIVE history, cards and news from the library, older blocks hidden after each repaint, play queue from the clicked tile', async () => {
  const now = Date.now();
  const played = [
    { title: 'Strobe', artist: 'Deadmau5', at: now - 3 * 60000 },
    { title: 'Opus', artist: 'Eric Prydz', at: now - 10 * 60000 },
    { title: 'Strobe', artist: 'Deadmau5', at: now - 20 * 60000 },
    { title: 'Too old', artist: 'x', at: now - 9 * DAY },
  ];
  const tab = await mainPage({ storage: { vexmora_live_session_v403: JSON.stringify({ played }) } });
  const empty = await tab.evaluate(() => ({
    forYou: document.getElementById('vmHomeForYou').hidden, news: document.getElementById('vmHomeNews').hidden,
    status: document.getElementById('vmHomeHeroStatus').textContent,
    top: document.querySelector('.vm-home-last').textContent,
    figures: [...document.querySelectorAll('.vm-home-figure strong')].map((s) => s.textContent),
  }));
  assert.deepEqual(empty, { forYou: true, news: true, status: '0 titres · 0 sets sauvegardés', top: 'Titre de la semaineStrobeDeadmau5Joué 2 fois', figures: ['1', '21 min', '3'] });
  const result = await tab.evaluate(async () => {
    const heard = [];
    window.VexMoraListen = { listen: (queue, position) => heard.push([queue.map((t) => t.id), position]) };
    VexMoraBridge.state.tracks = Array.from({ length: 12 }, (_, i) => ({ id: 'T' + i, title: 'Track ' + i, artist: 'A' + i, year: i === 11 ? 1899 : 2020 + (i % 3), bpm: 120 + i, key: i % 2 ? '8A' : '', playCount: i < 4 ? 5 : 1 }));
    const late = document.createElement('div');
    late.id = 'lateBlock';
    late.textContent = 'older script';
    document.getElementById('home').appendChild(late);
    window.dispatchEvent(new CustomEvent('vexmora:library-updated'));
    await new Promise((r) => setTimeout(r, 0));
    const tiles = [...document.querySelectorAll('#vmHomeNews .vm-home-tile')];
    tiles[1].querySelector('[data-vm-play-icon]').click();
    const shown = tiles.map((t) => t.querySelector('[data-vm-play-id]').dataset.vmPlayId);
    const card = document.querySelector('.vm-home-card-sleeping');
    card.querySelectorAll('.vm-home-cell')[2].click();
    return {
      late: [late.hidden, late.dataset.vmHomeLegacy], news: tiles.length, shown, heard,
      cards: [...document.querySelectorAll('#vmHomeForYou .vm-home-card')].map((c) => c.className.replace('vm-home-card vm-home-card-', '')),
      status: document.getElementById('vmHomeHeroStatus').textContent,
      visible: ['vmHomeAmbiances', 'vmHomeForYou', 'vmHomeNews', 'vmHomeWeek'].map((id) => !document.getElementById(id).hidden),
      hero: !document.querySelector('.vm59-hero').hidden,
    };
  });
  assert.equal(result.news, 8);
  assert.ok(!result.shown.includes('T11'), 'a track from 1899 is no news');
  assert.deepEqual(result.heard[0], [result.shown, 1]);
  assert.deepEqual(result.heard[1][1], 2);
  assert.deepEqual(result.heard[1][0].slice(0, 4).sort(), ['T0', 'T1', 'T2', 'T3']);
  assert.deepEqual(result.late, [true, '1']);
  assert.deepEqual(result.cards, ['new', 'sleeping']);
  assert.equal(result.status, '12 titres · 0 sets sauvegardés · 6 à analyser');
  assert.deepEqual(result.visible, [true, true, true, true]);
  assert.equal(result.hero, true);
  assert.deepEqual(tab.errors.map(String), []);
});

test('the further-actions menu opens under its anchor inside the window and closes on a second click or Escape', async () => {
  const tab = await mainPage({ viewport: { width: 980, height: 650 } });
  const result = await tab.evaluate(async () => {
    VexMoraBridge.state.tracks = Array.from({ length: 4 }, (_, i) => ({ id: 'T' + i, title: 'Track ' + i, year: 2024 }));
    window.dispatchEvent(new CustomEvent('vexmora:library-updated'));
    await new Promise((r) => setTimeout(r, 0));
    const more = document.querySelector('#vmHomeNews .vm-home-moreBtn');
    more.click();
    const menu = document.getElementById('vmHomeMenu');
    const box = menu.getBoundingClientRect();
    const open = { hidden: menu.hidden, inside: box.left >= 8 && box.right <= innerWidth - 8, items: menu.querySelectorAll('button').length };
    more.click();
    const second = menu.hidden;
    more.click();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    return { open, second, escape: menu.hidden, focus: document.activeElement === more };
  });
  assert.deepEqual(result, { open: { hidden: false, inside: true, items: 2 }, second: true, escape: true, focus: true });
});

test('a sleeping favourite sent to the next set becomes the generator’s peak, and no other track stands in for it', async () => {
  const tab = await mainPage();
  const result = await tab.evaluate(async () => {
    VexMoraBridge.state.tracks = [
      { id: 'S1', name: 'Night Drive', artist: 'Kiko Lane', bpm: 124, key: '8A', playCount: 9 },
      { id: 'S2', name: 'Night Drive', artist: 'Kiko Lane', bpm: 124, key: '8A', playCount: 1 },
      { id: 'S3', name: 'Harbour', artist: 'Mara', bpm: 126, key: '9A', playCount: 1 },
    ];
    window.dispatchEvent(new CustomEvent('vexmora:library-updated'));
    const settle = () => new Promise((resolve) => setTimeout(resolve, 300));
    await settle();
    const send = async () => { document.querySelector('.vm-home-sleepRow button').click(); await settle(); };
    await send();
    const sent = { page: document.querySelector('.wrap > .section.active')?.id, peak: VexMoraBridge.state.anchors.peak };
    // Gone from the library since home painted it: its namesake is not taken in its place.
    VexMoraBridge.state.anchors = { start: '', peak: '', end: '' };
    VexMoraBridge.state.tracks = VexMoraBridge.state.tracks.filter((t) => t.id !== 'S1');
    await send();
    return { sent, gone: VexMoraBridge.state.anchors.peak };
  });
  assert.deepEqual(result, { sent: { page: 'generator', peak: 'S1' }, gone: '' });
});

test('a library change while another page is shown leaves home unpainted until it is shown, then home shows the new library', async () => {
  const tab = await mainPage();
  const result = await tab.evaluate(async () => {
    const status = () => document.getElementById('vmHomeHeroStatus').textContent;
    const settle = () => new Promise((resolve) => setTimeout(resolve, 50));
    VexMoraBridge.navigate('library');
    await settle();
    const before = status();
    VexMoraBridge.state.tracks = Array.from({ length: 3 }, (_, i) => ({ id: 'H' + i, title: 'Hidden ' + i, year: 2024, bpm: 120, key: '8A' }));
    window.dispatchEvent(new CustomEvent('vexmora:library-updated'));
    await settle();
    const hidden = status();
    VexMoraBridge.navigate('home');
    await settle();
    return { page: document.querySelector('.wrap > .section.active')?.id, before, hidden, shown: status() };
  });
  assert.deepEqual(result, { page: 'home', before: '0 titres · 0 sets sauvegardés', hidden: '0 titres · 0 sets sauvegardés', shown: '3 titres · 0 sets sauvegardés' });
  assert.deepEqual(tab.errors.map(String), []);
});

test('a burst of library updates paints home once, after it, with the facts of the last library; an edit in place is read again', async () => {
  const tab = await mainPage();
  const result = await tab.evaluate(async () => {
    const status = () => document.getElementById('vmHomeHeroStatus').textContent;
    const sleepNote = () => document.querySelector('.vm-home-sleepPanel .vm-home-sub').textContent;
    const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
    let paints = 0;
    new MutationObserver(() => { paints += 1; }).observe(document.getElementById('vmHomeHeroStatus'), { childList: true });
    const tracks = VexMoraBridge.state.tracks = Array.from({ length: 5 }, (_, i) => ({ id: 'B' + i, title: 'Burst ' + i, year: 2024, bpm: 120, key: '8A', playCount: 1 }));
    const announce = () => window.dispatchEvent(new CustomEvent('vexmora:library-updated'));
    announce();
    tracks.push({ id: 'B5', title: 'Burst 5', year: 2025, bpm: 122, key: '9A', playCount: 4 });
    announce();
    tracks.push({ id: 'B6', title: 'Burst 6', year: 2023, playCount: 1 });
    announce();
    const during = { paints, status: status() };
    await tick();
    const burst = { paints, status: status(), news: [...document.querySelectorAll('#vmHomeNews .vm-home-tileTitle')].map((n) => n.textContent), sleeping: sleepNote() };
    tracks[0].playCount = 7;
    announce();
    await tick();
    return { during, burst, edited: sleepNote(), paints };
  });
  assert.deepEqual(result.during, { paints: 0, status: '0 titres · 0 sets sauvegardés' });
  assert.equal(result.burst.paints, 1);
  assert.equal(result.burst.status, '7 titres · 0 sets sauvegardés · 1 à analyser');
  assert.equal(result.burst.news[0], 'Burst 5');
  assert.equal(result.burst.news.length, 7);
  assert.notEqual(result.edited, result.burst.sleeping, 'a play count edited in place changes the sleeping count');
  assert.equal(result.paints, 2);
  assert.deepEqual(tab.errors.map(String), []);
});

test('a big library is read in steps before home paints, and a library that comes meanwhile is the one painted', async () => {
  const tab = await mainPage();
  const result = await tab.evaluate(async () => {
    const status = () => document.getElementById('vmHomeHeroStatus').textContent;
    const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
    let paints = 0;
    new MutationObserver(() => { paints += 1; }).observe(document.getElementById('vmHomeHeroStatus'), { childList: true });
    VexMoraBridge.state.tracks = Array.from({ length: 25000 }, (_, i) => ({ id: 'L' + i, title: 'Long ' + i, year: 2000 + (i % 20), bpm: 120, key: '8A' }));
    window.dispatchEvent(new CustomEvent('vexmora:library-updated'));
    await tick();
    const during = { paints, status: status() };
    VexMoraBridge.state.tracks = [{ id: 'N1', title: 'New', year: 2024, bpm: 120, key: '8A' }];
    window.dispatchEvent(new CustomEvent('vexmora:library-updated'));
    for (let i = 0; i < 50 && VexMoraHome.browser.state.repaintTimer !== null; i++) await tick();
    return { during, paints, status: status(), news: [...document.querySelectorAll('#vmHomeNews .vm-home-tileTitle')].map((n) => n.textContent) };
  });
  assert.deepEqual(result, { during: { paints: 0, status: '0 titres · 0 sets sauvegardés' }, paints: 1, status: '1 titres · 0 sets sauvegardés', news: ['New'] });
  assert.deepEqual(tab.errors.map(String), []);
});

test('covers not drawn yet: a repaint after a library update draws none, showing home draws within a budget, and later repaints bring every cover a full paint shows', async () => {
  const tab = await mainPage();
  const result = await tab.evaluate(async () => {
    // A drawer that costs 5 ms per new cover, or queues it for a later task.
    const drawn = new Set();
    const queued = new Set();
    let drawnNow = 0;
    const url = (t) => 'data:image/gif;base64,R0lGODlhAQABAAAAACw=#' + t.id;
    VexMoraLook.trackArtwork = (t, later) => {
      if (!t || !t.id) return '';
      if (drawn.has(t.id)) return url(t);
      if (later) {
        if (!queued.size) setTimeout(() => { for (const id of queued) drawn.add(id); queued.clear(); window.dispatchEvent(new CustomEvent('vexmora:generic-covers-ready')); }, 20);
        queued.add(t.id);
        return '';
      }
      const until = performance.now() + 5;
      while (performance.now() < until) { /* drawing */ }
      drawn.add(t.id);
      drawnNow += 1;
      return url(t);
    };
    const covers = () => [...document.querySelectorAll('#vmHomeNews .vm-home-tileArt img, #vmHomeForYou .vm-home-cell img')].map((i) => i.getAttribute('src'));
    // Settled: nothing queued and no cover repaint waiting.
    const busy = () => queued.size > 0 || VexMoraHome.browser.state.coverTimer !== null;
    const settle = async () => {
      for (let i = 0; i < 60 && (i < 2 || busy()); i++) await new Promise((resolve) => setTimeout(resolve, 100));
    };
    const library = (prefix) => Array.from({ length: 40 }, (_, i) => ({ id: prefix + i, title: 'Cover ' + i, year: 2020 + (i % 4), bpm: 120, key: '8A', playCount: i < 10 ? 5 : 1 }));
    VexMoraBridge.state.tracks = library('U');
    window.dispatchEvent(new CustomEvent('vexmora:library-updated'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    const updated = { drawn: drawnNow, covers: covers().length };
    await settle();
    const settled = covers();
    VexMoraHome.browser.repaint();
    const full = covers();
    VexMoraBridge.navigate('library');
    VexMoraBridge.state.tracks = library('S');
    drawnNow = 0;
    VexMoraBridge.navigate('home');
    const shown = { drawn: drawnNow, covers: covers().length };
    await settle();
    return { updated, settled, full, shown, shownSettled: covers().length };
  });
  assert.deepEqual(result.updated, { drawn: 0, covers: 0 });
  assert.equal(result.full.length, 16, 'eight news tiles and two cards of four');
  assert.deepEqual(result.settled, result.full);
  assert.ok(result.shown.drawn > 0 && result.shown.drawn <= 4, `drawn when home is shown: ${result.shown.drawn}`);
  assert.ok(result.shown.covers < 16, 'showing home leaves covers for later');
  assert.equal(result.shownSettled, 16);
  assert.deepEqual(tab.errors.map(String), []);
});
