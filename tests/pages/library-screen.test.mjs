// The library screen in chromium with a fake host and a generated library:
// chunks on scroll, sorting, scopes, the panel track, the rows other screens
// read, the import button, and the core's plain table before the screen mounts.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';
import { generateCollection } from '../../bench/gen-collection.mjs';

let site;

before(async () => { site = await openSite(); });
after(() => site?.close());

async function libraryPage(count, options = {}) {
  const tab = await site.page('index.html', { host: { commands: {} }, ...options });
  await waitForCoreReady(tab);
  await tab.evaluate(async (text) => {
    const tracks = await VexMoraBridge.libraryTools.parseXML(text, 'generated.xml');
    VexMoraBridge.libraryTools.applySnapshot({ tracks });
    VexMoraBridge.navigate('library');
  }, generateCollection(count));
  // A library given while the page still boots is drawn again once it is idle: the tests start after that.
  await tab.evaluate(() => new Promise((resolve) => requestIdleCallback(() => setTimeout(resolve, 0), { timeout: 5000 })));
  return tab;
}

const rowCount = (tab) => tab.evaluate(() => document.querySelectorAll('#libraryList tr[data-library-row]').length);
const firstIds = (tab, n) => tab.evaluate((k) => [...document.querySelectorAll('#libraryList tr[data-library-row]')].slice(0, k)
  .map((row) => row.getAttribute('data-library-row')), n);

test('the list draws 80 rows, then more as it scrolls, and a header click sorts', async () => {
  const tab = await libraryPage(200);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted && document.querySelectorAll('#libraryList tr[data-library-row]').length === 80);
  assert.match(await tab.textContent('.vm-lib-footer'), /200 titres · 80 lignes affichées/);
  await tab.evaluate(() => { const box = document.querySelector('.vm-lib-scroll'); box.scrollTop = box.scrollHeight; });
  await tab.waitForFunction(() => document.querySelectorAll('#libraryList tr[data-library-row]').length === 160);
  await tab.evaluate(() => { const box = document.querySelector('.vm-lib-scroll'); box.scrollTop = box.scrollHeight; });
  await tab.waitForFunction(() => document.querySelectorAll('#libraryList tr[data-library-row]').length === 200);
  assert.equal(await tab.isHidden('.vm-lib-sentinel'), true);

  const received = await firstIds(tab, 5);
  await tab.click('th[data-vm-lib-sort="bpm"] button');
  await tab.waitForFunction(() => document.querySelector('th[data-vm-lib-sort="bpm"]').getAttribute('aria-sort') === 'ascending');
  const bpms = await tab.evaluate(() => VexMoraLibraryScreen.browser.state.list.slice(0, 80).map((t) => Number(t.bpm)));
  assert.deepEqual(bpms, [...bpms].sort((a, b) => a - b));
  // A repaint draws a screenful of rows at once and the rest of the first chunk after that screen is shown.
  await tab.waitForFunction(() => document.querySelectorAll('#libraryList tr[data-library-row]').length === 80);
  assert.equal(await tab.evaluate(() => document.querySelector('.vm-lib-scroll').scrollTop), 0);
  await tab.click('th[data-vm-lib-sort="bpm"] button');
  await tab.click('th[data-vm-lib-sort="bpm"] button');
  assert.deepEqual(await firstIds(tab, 5), received, 'the third click gives back the received order');
  assert.deepEqual(tab.errors, []);
});

test('rows carry the track id and the title in the first cell, and track texts stay text', async () => {
  const tab = await libraryPage(3);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted && document.querySelector('#libraryList tr[data-library-row]'));
  await tab.evaluate(() => {
    const t = VexMoraBridge.state.tracks[0];
    t.name = '<img src=x id=pwned> Hostile (Extended Mix)';
    t.artist = '<b id=bold>A</b>, B';
    VexMoraBridge.renderLibrary();
  });
  const row = await tab.evaluate(() => {
    const tr = document.querySelector('#libraryList tr[data-library-row]');
    return { id: tr.getAttribute('data-library-row'), title: tr.cells[0].querySelector('b').textContent, track: String(VexMoraBridge.state.tracks[0].id) };
  });
  assert.equal(row.id, row.track);
  assert.equal(row.title, '<img src=x id=pwned> Hostile');
  assert.equal(await tab.evaluate(() => !document.getElementById('pwned') && !document.getElementById('bold')), true);
  assert.equal(await tab.evaluate(() => !!document.querySelector('#libraryList tr[data-library-row] b[data-i18n-ignore], #libraryList tr[data-library-row] [data-i18n-ignore] b')), true);
});

test('a genre in the pill replaces an artist scope, and the active group again clears it', async () => {
  const tab = await libraryPage(120);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted && document.querySelector('#libraryList tr[data-library-row]'));
  await tab.click('[data-vm-lib-tab="artists"]');
  const artist = await tab.evaluate(() => {
    const group = document.querySelectorAll('.vm-lib-nav-list .vm-lib-group')[1];
    group.click();
    return group.querySelector('b').textContent;
  });
  await tab.waitForFunction((name) => document.querySelector('.vm-lib-hero-title').textContent === name, artist);
  const leads = await tab.evaluate(() => VexMoraLibraryScreen.browser.state.list.map((t) => VexMoraLibraryScreen.leadArtist(t.artist)));
  assert.ok(leads.length > 0 && leads.every((lead) => lead === artist));

  const genre = await tab.evaluate(() => {
    const select = document.getElementById('genreFilter');
    const option = [...select.options].find((o) => o.value && !o.value.startsWith('family:'));
    select.value = option.value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
    return option.value;
  });
  await tab.waitForFunction((name) => document.querySelector('.vm-lib-hero-title').textContent === name, genre);
  assert.equal(await tab.evaluate(() => VexMoraLibraryScreen.browser.state.scope), null);
  const genres = await tab.evaluate(() => VexMoraLibraryScreen.browser.state.list.map((t) => VexMoraLibrary.genreKey(t.genre)));
  assert.ok(genres.length > 0 && genres.every((key) => key === genres[0]));

  await tab.click('[data-vm-lib-tab="genres"]');
  await tab.click('.vm-lib-nav-list .vm-lib-group[aria-pressed="true"]:not(.vm-lib-group-all)');
  await tab.waitForFunction(() => document.querySelector('.vm-lib-hero-title').textContent === 'Toute ma musique');
  assert.equal(await tab.evaluate(() => document.getElementById('genreFilter').value), '');
});

test('removing the panel track from the library moves the panel to the first track', async () => {
  const tab = await libraryPage(30);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.state.panelSeed);
  await tab.click("#libraryList tr[data-library-row]:nth-child(3) td:nth-child(4)");
  const third = await tab.evaluate(() => String(document.querySelectorAll('#libraryList tr[data-library-row]')[2].getAttribute('data-library-row')));
  assert.equal(await tab.evaluate(() => String(VexMoraLibraryScreen.browser.state.panelSeed.id)), third);
  assert.equal(await tab.isVisible('.vm-lib-panel'), true);
  await tab.evaluate((id) => {
    VexMoraBridge.state.tracks = VexMoraBridge.state.tracks.filter((t) => String(t.id) !== id);
    VexMoraBridge.renderLibrary();
  }, third);
  await tab.waitForFunction(() => {
    const seed = VexMoraLibraryScreen.browser.state.panelSeed;
    return seed && seed === VexMoraLibraryScreen.browser.state.list[0];
  });
  assert.equal(await tab.textContent('.vm-lib-panel-title'), await tab.evaluate(() => VexMoraLibraryScreen.splitTitle(VexMoraLibraryScreen.browser.state.list[0].name).title));
});

test('the import button opens the file field in the import window; an import tells the library what changed', async () => {
  const tab = await libraryPage(5);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted);
  const chooser = tab.waitForEvent('filechooser');
  await tab.evaluate(() => document.getElementById('libImport').click());
  await chooser;
  assert.equal(await tab.evaluate(() => document.querySelector('dialog[data-vm-lib-dialog="import"]').open
    && document.querySelector('dialog[data-vm-lib-dialog="import"]').contains(document.getElementById('xmlInput'))), true);
  const kind = await tab.evaluate(() => new Promise((resolve) => {
    addEventListener('vexmora:library-updated', (event) => resolve(event.detail?.kind), { once: true });
    dispatchEvent(new CustomEvent('vexmora:xml-import-committed', { detail: { name: 'x.xml', ids: [] } }));
  }));
  assert.equal(kind, 'import');
});

test('every tools entry opens its window with the moved panels', async () => {
  const tab = await libraryPage(5);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted);
  // The analysis panels are drawn for the library but belong in the analyse window, never above the list.
  await tab.waitForFunction(() => document.getElementById('localAnalysis') && document.getElementById('vmUxAnalysisMetrics'));
  assert.equal(await tab.evaluate(() => ['localAnalysis', 'vmUxAnalysisMetrics']
    .some((id) => document.getElementById(id).closest('.vm-lib-screen'))), false);
  const opened = [];
  for (const tool of ['analyse', 'artwork', 'folders', 'dupes', 'names', 'crates']) {
    await tab.click('.vm-lib-tools');
    await tab.click(`[data-vm-lib-tool="${tool}"]`);
    const name = await tab.evaluate(() => document.querySelector('dialog[open]')?.getAttribute('data-vm-lib-dialog'));
    opened.push(name);
    await tab.keyboard.press('Escape');
    await tab.waitForFunction(() => !document.querySelector('dialog[open]'));
  }
  assert.deepEqual(opened, ['analyse', 'artwork', 'folders', 'dupes', 'names', 'crates']);
  assert.equal(await tab.evaluate(() => document.querySelector('dialog[data-vm-lib-dialog="dupes"]').contains(document.getElementById('qualityDupesPanel'))), true);
  assert.equal(await tab.evaluate(() => document.querySelector('dialog[data-vm-lib-dialog="analyse"]').contains(document.getElementById('localAnalysis'))), true);
});

test('the closed analyse window is not repainted by a library change and shows it as it opens', async () => {
  const tab = await libraryPage(6);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted && document.querySelector('#vmUxAnalysisMetrics b'));
  const figure = () => tab.evaluate(() => document.querySelector('#vmUxAnalysisMetrics b').textContent);
  const locals = () => tab.evaluate(() => String(VexMoraBridge.state.tracks.filter((t) => VexMoraBridge.trackSource(t).type === 'local').length));
  const before = await figure();
  assert.equal(before, await locals());
  assert.notEqual(before, '0');
  await tab.evaluate(() => {
    VexMoraBridge.state.tracks = VexMoraBridge.state.tracks.filter((t) => VexMoraBridge.trackSource(t).type !== 'local');
    VexMoraBridge.libraryTools.refresh();
  });
  assert.equal(await locals(), '0');
  assert.equal(await figure(), before, 'hidden, the figures wait');
  await tab.click('.vm-lib-tools');
  await tab.click('[data-vm-lib-tool="analyse"]');
  assert.equal(await figure(), '0');
  await tab.evaluate(() => {
    VexMoraBridge.state.tracks.push({ id: 'x', name: 'Local', artist: 'A', location: 'file://localhost/Music/x.mp3' });
    VexMoraBridge.libraryTools.refresh();
  });
  assert.equal(await figure(), '1', 'open, they follow at once');
});

test('new rows and side groups are drawn without waiting for their drawn covers, which follow', async () => {
  const tab = await libraryPage(12);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted && document.querySelector('#libraryList .vm-lib-cover img'), null, { timeout: 15000 });
  await tab.click('[data-vm-lib-tab="artists"]');
  const thumbs = '.vm-lib-nav-list .vm-lib-group:not(.vm-lib-group-all) .vm-lib-thumb';
  await tab.waitForFunction((sel) => document.querySelector(sel + ' img'), thumbs, { timeout: 15000 });
  const drawnAtOnce = await tab.evaluate((sel) => {
    for (const t of VexMoraBridge.state.tracks) { t.name += ' Renamed'; t.artist += ' Renamed'; }
    VexMoraBridge.libraryTools.refresh();
    return [document.querySelectorAll('#libraryList .vm-lib-cover img').length, document.querySelectorAll(sel + ' img').length];
  }, thumbs);
  assert.deepEqual(drawnAtOnce, [0, 0]);
  await tab.waitForFunction(() => document.querySelectorAll('#libraryList .vm-lib-cover img').length === 12, null, { timeout: 15000 });
  await tab.waitForFunction((sel) => [...document.querySelectorAll(sel)].every((box) => box.querySelector('img')), thumbs, { timeout: 15000 });
});

test('the figures worked out in slices ahead of a repaint are the repaint\'s own, and an update meanwhile leaves them to it', async () => {
  const tab = await libraryPage(300);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted);
  const result = await tab.evaluate(async () => {
    const b = VexMoraLibraryScreen.browser;
    const state = VexMoraBridge.state;
    state.tracks = state.tracks.concat(state.tracks.slice(0, 20).map((t) => ({ ...t, id: t.id + '-copy' })));
    VexMoraBridge.scanDuplicates();
    const figures = () => [b.state.heroCache?.value ?? null, [...b.state.dupeCache.ids].sort()];
    dispatchEvent(new CustomEvent('vexmora:library-updated'));
    await b.warmFigures(VexMoraBridge.runInSlices);
    const warmed = figures();
    dispatchEvent(new CustomEvent('vexmora:library-updated'));
    VexMoraBridge.renderLibrary();
    const drawn = figures();
    dispatchEvent(new CustomEvent('vexmora:library-updated'));
    const warming = b.warmFigures(VexMoraBridge.runInSlices);
    dispatchEvent(new CustomEvent('vexmora:library-updated'));
    await warming;
    return { warmed, drawn, left: b.state.heroCache };
  });
  assert.ok(result.drawn[1].length >= 40, `${result.drawn[1].length} duplicate ids`);
  assert.equal(result.drawn[0].total, 320);
  assert.deepEqual(result.warmed, result.drawn);
  assert.equal(result.left, null);
});

test('chips, side list and wish count warmed in slices show what a repaint counts itself, and serve one repaint only', async () => {
  const tab = await libraryPage(300);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted);
  const result = await tab.evaluate(async () => {
    const b = VexMoraLibraryScreen.browser;
    const state = VexMoraBridge.state;
    state.suite.wishlist = [{ name: 'Wanted one' }];
    const bpm = document.getElementById('bpmFilter');
    bpm.value = [...bpm.options].map((o) => o.value).find((v) => v && v !== bpm.value);
    const shown = () => ({
      chips: [...document.querySelectorAll('[data-vm-lib-chip]')].map((c) => c.getAttribute('data-vm-lib-chip') + ' ' + c.querySelector('.vm-lib-chip-count').textContent),
      nav: [...document.querySelectorAll('.vm-lib-nav-list .vm-lib-group')].map((g) => g.textContent),
      rows: document.querySelectorAll('#libraryList tr[data-library-row]').length,
    });
    state.tracks = state.tracks.concat(state.tracks.slice(0, 30).map((t) => ({ ...t, id: t.id + '-more', genre: 'Warm Test Genre' })));
    dispatchEvent(new CustomEvent('vexmora:library-updated'));
    // As after an import: the duplicate groups are current before the figures are warmed.
    VexMoraBridge.scanDuplicates();
    await b.warmFigures(VexMoraBridge.runInSlices);
    VexMoraBridge.renderLibrary();
    const warmed = shown();
    // The same library counted by the repaint itself.
    dispatchEvent(new CustomEvent('vexmora:library-updated'));
    VexMoraBridge.renderLibrary();
    const counted = shown();
    // Tracks turned streaming in place after a warmed repaint: the next one counts them.
    await b.warmFigures(VexMoraBridge.runInSlices);
    VexMoraBridge.renderLibrary();
    const local = b.state.received.filter((t) => VexMoraBridge.trackSource?.(t)?.type !== 'streaming').slice(0, 3);
    for (const t of local) t.location = 'spotify:track:' + t.id;
    VexMoraBridge.renderLibrary();
    return { warmed, counted, after: shown().chips, moved: local.length };
  });
  assert.equal(result.warmed.rows, 12);
  assert.ok(result.warmed.nav.some((text) => text.includes('Warm Test Genre')), result.warmed.nav.join(' | '));
  assert.deepEqual(result.warmed, result.counted);
  assert.equal(result.moved, 3);
  const count = (chips, id) => Number(chips.find((c) => c.startsWith(id + ' ')).split(' ')[1]);
  assert.equal(count(result.after, 'streaming'), count(result.counted.chips, 'streaming') + 3);
  assert.equal(count(result.after, 'local'), count(result.counted.chips, 'local') - 3);
});

test('until the screen mounts the core draws a plain table with "Afficher plus"', async () => {
  const tab = await libraryPage(900, { routes: { 'vm-library-screen-browser.js': '', 'vm-library-panels.js': '' } });
  await tab.waitForFunction(() => document.querySelectorAll('#libraryList tr[data-library-row]').length === 700);
  await tab.click('[data-v32-library-more]');
  await tab.waitForFunction(() => document.querySelectorAll('#libraryList tr[data-library-row]').length === 900);
  assert.equal(await tab.evaluate(() => !!document.querySelector('[data-v32-library-more]')), false);
  assert.equal(await tab.evaluate(() => document.querySelector('#libraryList tr[data-library-row] td b') !== null), true);
});

test('the panel track gets what goes well after it, never itself', async () => {
  const tab = await libraryPage(40);
  await tab.waitForFunction(() => VexMoraLibraryScreen.browser.mounted && document.querySelector('.vm-lib-suggestions .vm-lib-suggestion, .vm-lib-suggestions .vm-lib-muted:not(:empty)'));
  await tab.waitForFunction(() => document.querySelectorAll('.vm-lib-suggestions .vm-lib-suggestion').length > 0, null, { timeout: 10000 });
  const [panelTitle, suggested] = await tab.evaluate(() => [
    document.querySelector('.vm-lib-panel-title, .vm-lib-panel h3, .vm-lib-panel b')?.textContent,
    [...document.querySelectorAll('.vm-lib-suggestion-text b')].map((b) => b.textContent),
  ]);
  assert.ok(suggested.length >= 1 && suggested.length <= 3, suggested.join());
  assert.ok(panelTitle && !suggested.some((text) => text.startsWith(panelTitle + ' — ')), `${panelTitle} in ${suggested}`);
});
