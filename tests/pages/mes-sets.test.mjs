// The My sets screen on the main page: head cases, folders with their failures
// and a second page of the origin, the floating set menu, and deleting picked sets.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady, installFakeStores } from '../support/pages.mjs';

const READY = "addEventListener('vexmora:workspace-ready', () => { window.__workspaceReady = true; });";
const FOLDERS_KEY = 'vexmora:set-folders:v1';
let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const tracks = (n, prefix, genre = 'Techno', seconds = 600) => Array.from({ length: n }, (_, i) => ({
  id: `${prefix}${i}`, name: `Song ${prefix}${i}`, artist: 'Artist', genre, bpm: 124, key: i ? '9A' : '8A', setPlaySeconds: seconds,
}));
const SETS = [
  { id: 's1', name: 'Vendredi', date: '2026-03-02T20:00:00.000Z', tracks: tracks(6, 'a'), event: {} },
  { id: 's2', name: 'Samedi', date: '2026-03-03T20:00:00.000Z', tracks: tracks(3, 'b', 'House'), event: {} },
  { id: 's3', name: 'Dimanche', date: '2026-03-04T20:00:00.000Z', tracks: tracks(2, 'c'), event: {} },
];

async function mesPage({ sets = SETS, storage, context } = {}) {
  const tab = await site.page('core-unwrapped.html', { init: READY, storage, context });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.__workspaceReady === true && window.VexMoraSetFolders && window.VexMoraMesSets);
  await installFakeStores(tab);
  await tab.evaluate((list) => {
    S.saved = list;
    VexMoraProductUX.navigate('generator', 'sets');
    renderSaved();
  }, structuredClone(sets));
  await tab.waitForSelector('#vmMesSets .vm-mes-head');
  return tab;
}
const texts = (tab, selector) => tab.$$eval(selector, (nodes) => nodes.map((n) => n.textContent.trim()));
const rowIds = (tab) => tab.$$eval('[data-mes-row]', (rows) => rows.map((r) => r.getAttribute('data-mes-row')));
const frame = (tab) => tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

test('the screen replaces the saved panel: head, recent block, folders and the list; the empty state', async () => {
  const tab = await mesPage();
  assert.equal(await tab.isHidden('#savedList'), true);
  assert.equal(await tab.isVisible('#vmMesSets'), true);
  assert.equal((await texts(tab, '.vm-mes-sub'))[0], '3 sets · 2 h de musique · 0 favori');
  assert.deepEqual(await rowIds(tab), ['s3', 's2', 's1']);
  assert.equal(await tab.$$eval('.vm-mes-card', (c) => c.length), 3);
  assert.deepEqual(await texts(tab, '.vm-mes-folder-count'), ['3', '0', '3']);
  assert.equal(await tab.$$eval('#vmMesSets button', (all) => all.every((b) => b.hasAttribute('data-vm-safe-managed'))), true);
  await tab.fill('[data-mes-search]', 'song b1');
  assert.deepEqual(await rowIds(tab), ['s2']);
  assert.equal(await tab.evaluate(() => document.activeElement.matches('[data-mes-search]')), true);
  await tab.click('[data-mes-chip="long"]');
  await frame(tab);
  assert.deepEqual(await rowIds(tab), []);
  assert.equal((await texts(tab, '.vm-mes-empty'))[0], 'Aucun set ne correspond à ces filtres.');
  assert.equal(await tab.evaluate(() => document.activeElement.matches('[data-mes-search]')), false);

  const none = await mesPage({ sets: [] });
  assert.equal(await none.$('.vm-mes-recent'), null);
  assert.deepEqual(await texts(none, '.vm-mes-folder-count'), ['0', '0', '0']);
  assert.deepEqual([(await texts(none, '.vm-mes-empty'))[0], (await texts(none, '.vm-mes-count'))[0]], ['Aucun set enregistré pour l’instant.', '0 set(s) affiché(s) sur 0']);
  assert.deepEqual([...tab.errors, ...none.errors], []);
});

test('a long list draws its rows a chunk at a time as its frame scrolls', async () => {
  const many = Array.from({ length: 200 }, (_, i) => ({ id: `m${i}`, name: `Set ${i}`, date: new Date(Date.UTC(2026, 0, 1) + i * 3600000).toISOString(), tracks: tracks(1, `m${i}-`) }));
  const tab = await mesPage({ sets: many });
  assert.equal((await rowIds(tab)).length, 80);
  assert.equal((await texts(tab, '.vm-mes-count'))[0], '200 set(s) affiché(s) sur 200');
  for (const expected of [160, 200, 200]) {
    await tab.evaluate(() => { const list = document.querySelector('.vm-mes-list'); list.scrollTop = list.scrollHeight; list.dispatchEvent(new Event('scroll')); });
    assert.equal((await rowIds(tab)).length, expected);
  }
  assert.equal((await rowIds(tab)).at(-1), 'm0', 'the oldest set comes last');
});

test('the head line takes the singular and plural keys by sets and favourites', async () => {
  const long = [{ id: 'x', name: 'Long', date: '2026-03-01', tracks: tracks(12, 'x') }];
  const cases = [
    [long, { x: { favorite: true } }, '1 set · 2 h de musique · 1 favori'],
    [SETS.slice(0, 2), {}, '2 sets · 2 h de musique · 0 favori'],
    [long, { x: { favorite: true }, gone: { favorite: true } }, '1 set · 2 h de musique · 1 favori'],
    [SETS, { s1: { favorite: true }, s2: { favorite: true } }, '3 sets · 2 h de musique · 2 favoris'],
    [long.concat([]), {}, '1 set · 2 h de musique · 0 favori'],
  ];
  for (const [sets, meta, expected] of cases) {
    const tab = await mesPage({ sets, storage: { 'vexmora:r14615:set-metadata': JSON.stringify(meta) } });
    assert.equal((await texts(tab, '.vm-mes-sub'))[0], expected);
  }
});

test('folders: a duplicate name is refused, a set moves, a refused write keeps the data and says so', async () => {
  const tab = await mesPage();
  const create = async (name) => {
    await tab.click('[data-mes-new-folder]');
    await tab.fill('#vmFolderName', name);
    await tab.click('#vmFolderDialog button[type="submit"]');
  };
  await create('House');
  await tab.waitForSelector('#vmFolderDialog:not([open])', { state: 'attached' });
  const stored = await tab.evaluate((key) => JSON.parse(localStorage.getItem(key)), FOLDERS_KEY);
  assert.equal(stored.folders.length, 1);
  assert.match(stored.folders[0].id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  await create('house ');
  assert.equal(await tab.evaluate(() => document.getElementById('vmFolderDialog').open), true);
  assert.equal(await tab.evaluate(() => document.getElementById('vmFolderName').validationMessage), 'Ce nom existe déjà.');
  assert.equal(await tab.evaluate((key) => JSON.parse(localStorage.getItem(key)).folders.length, FOLDERS_KEY), 1);
  await tab.click('#vmFolderDialog .vm-folder-actions button[type="button"]');

  await frame(tab);
  await tab.selectOption('[data-mes-move="s2"]', stored.folders[0].id);
  await frame(tab);
  assert.deepEqual(await tab.evaluate((key) => JSON.parse(localStorage.getItem(key)).assignments, FOLDERS_KEY), { s2: stored.folders[0].id });
  assert.equal(await tab.isHidden('#vmSetSheet'), true, 'the choice never opens the sheet');
  assert.deepEqual(await texts(tab, '.vm-mes-folder-count'), ['3', '0', '1', '2']);

  await tab.evaluate(() => { Storage.prototype.setItem = function refuse() { throw new DOMException('full', 'QuotaExceededError'); }; });
  await tab.selectOption('[data-mes-move="s1"]', stored.folders[0].id);
  await frame(tab);
  await frame(tab);
  assert.equal((await texts(tab, '.vm-mes-status'))[0], 'Impossible d’enregistrer les dossiers.');
  assert.deepEqual(await texts(tab, '.vm-mes-folder-count'), ['3', '0', '1', '2'], 'the data in memory stays as it was');
  await create('Techno');
  assert.equal(await tab.evaluate(() => document.getElementById('vmFolderDialog').open), true, 'the dialog stays open');
  assert.equal((await texts(tab, '#vmFolderDialog .vm-folder-status'))[0], 'Impossible d’enregistrer les dossiers.');
  assert.deepEqual(tab.errors, []);
});

test('a change of folders in a second page of the origin shows without a reload', async () => {
  const context = await site.newContext();
  const a = await mesPage({ context });
  const b = await mesPage({ context });
  await b.evaluate((key) => localStorage.setItem(key, JSON.stringify({ folders: [{ id: 'f1', name: 'Warm-up' }], assignments: { s1: 'f1' } })), FOLDERS_KEY);
  await a.waitForFunction(() => [...document.querySelectorAll('.vm-mes-folder-name')].some((n) => n.textContent === 'Warm-up'));
  assert.deepEqual(await texts(a, '.vm-mes-folder-count'), ['3', '0', '1', '2']);
});

test('the set menu floats 16 pixels above the bottom, one at a time, and goes back on Escape', async () => {
  const tab = await mesPage();
  await tab.click('[data-mes-row="s1"]');
  await tab.waitForSelector('#vmSetSheet:not([hidden])');
  await tab.evaluate(() => window.scrollTo(0, 0));
  await tab.click('.vm-p-set-more > summary');
  await tab.waitForSelector('.vm-p-set-more-menu-floating');
  const placed = await tab.evaluate(() => {
    const menu = document.querySelector('.vm-p-set-more-menu-floating');
    const box = menu.getBoundingClientRect();
    return { parent: menu.parentElement === document.body, bottom: Math.round(innerHeight - box.bottom), left: box.left, fixed: getComputedStyle(menu).position };
  });
  assert.deepEqual([placed.parent, placed.bottom, placed.fixed], [true, 16, 'fixed']);
  assert.ok(placed.left >= 16);
  // A second menu opened while the first one floats leaves only the second open.
  await tab.evaluate(() => {
    const copy = Object.assign(document.createElement('details'), { id: 'secondMenu', className: 'vm-p-set-more' });
    copy.append(Object.assign(document.createElement('summary'), { textContent: '⋯' }), Object.assign(document.createElement('div'), { className: 'second-list', textContent: 'x' }));
    document.querySelector('.vm-p-set-more').after(copy);
  });
  await tab.click('#secondMenu > summary');
  await tab.waitForFunction(() => document.querySelectorAll('.vm-p-set-more-menu-floating').length === 1 && document.querySelector('.second-list').parentElement === document.body);
  assert.equal(await tab.evaluate(() => document.querySelector('.vm-sheet-menu').open), false);
  assert.equal(await tab.evaluate(() => document.querySelector('.vm-sheet-menu-list').parentElement.classList.contains('vm-sheet-menu')), true);
  await tab.keyboard.press('Escape');
  assert.equal(await tab.evaluate(() => document.querySelector('.second-list').parentElement.id), 'secondMenu');
  assert.equal(await tab.evaluate(() => document.querySelectorAll('.vm-p-set-more[open]').length), 0);
  assert.deepEqual(tab.errors, []);
});

test('deleting picked sets: cancel keeps the mode, a success leaves it, a box ticked elsewhere stays', async () => {
  const tab = await mesPage({ storage: { [FOLDERS_KEY]: JSON.stringify({ folders: [{ id: 'f1', name: 'Club' }], assignments: { s3: 'f1' } }) } });
  // A box ticked in the plain collection list before.
  await tab.evaluate(() => { const box = document.querySelector('[data-vm14616-set-select="s1"]'); box.checked = true; box.dispatchEvent(new Event('change')); });
  await tab.click('[data-mes-select]');
  await frame(tab);
  await tab.click('[data-mes-row="s3"]');
  await tab.click('[data-mes-pick="s2"]');
  assert.deepEqual(await tab.$$eval('.vm-mes-picked', (rows) => rows.map((r) => r.getAttribute('data-mes-row'))), ['s3', 's2']);
  assert.equal((await texts(tab, '[data-mes-delete]'))[0], 'Supprimer (2)');
  await tab.click('[data-mes-delete]');
  await tab.click('#vm14616Confirm [data-vm14616-cancel], #vm14616Confirm button:not(.danger):not(.bad)');
  await frame(tab);
  assert.equal(await tab.$$eval('[data-mes-pick]', (b) => b.length), 3, 'a cancel keeps selection mode');
  assert.equal(await tab.evaluate(() => S.saved.length), 3);

  await tab.click('[data-mes-delete]');
  await tab.click('#vm14616Confirm .danger, #vm14616Confirm .bad');
  await tab.waitForFunction(() => S.saved.length === 1);
  await frame(tab);
  assert.deepEqual(await tab.evaluate(() => S.saved.map((s) => s.id)), ['s1']);
  assert.equal(await tab.evaluate(() => window.__stores.checkpoints.length), 1);
  assert.equal(await tab.$$eval('[data-mes-pick]', (b) => b.length), 0, 'a success leaves selection mode');
  assert.deepEqual(await texts(tab, '.vm-mes-folder-count'), ['1', '0', '0', '1'], 'the emptied folder stays at 0');
  assert.equal(await tab.evaluate(() => document.querySelector('[data-vm14616-set-select="s1"]').checked), true);
  assert.deepEqual(tab.errors, []);
});

test('the multi-set export opens from the toolbar with every set ticked', async () => {
  const tab = await mesPage();
  await tab.evaluate(() => { window.__exports = []; VexMoraExports.save = async (name, text) => { window.__exports.push({ name, text }); return { saved: true }; }; });
  await tab.click('[data-mes-export]');
  await tab.waitForSelector('#exportSetPicker [data-export-multi]');
  assert.deepEqual(await texts(tab, '#exportSetPicker label'), ['Vendredi · 6 titres', 'Samedi · 3 titres', 'Dimanche · 2 titres']);
  await tab.uncheck('[data-export-multi="s2"]');
  await tab.click('#exportMultiSets');
  await tab.waitForFunction(() => window.__exports.length === 1);
  const out = await tab.evaluate(() => window.__exports[0]);
  assert.equal(out.name, 'VexMora_Mes_Sets.xml');
  assert.match(out.text, /<NODE Name="ROOT" Type="0" Count="2">/);
  assert.deepEqual(tab.errors, []);
});

test('the screen paints while its tab is shown, not behind another page or tab, and without asking for a layout; shown again, it shows the sets of now', async () => {
  const tab = await mesPage();
  const result = await tab.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const sub = () => document.querySelector('.vm-mes-sub').textContent;
    const panel = document.getElementById('vmUxPanel-saved-saved');
    let layouts = 0;
    const rects = Element.prototype.getClientRects;
    Element.prototype.getClientRects = function counted() {
      if (this === panel) layouts += 1;
      return rects.call(this);
    };
    const seen = {};
    for (const [name, page, view] of [['library', 'library'], ['newTab', 'generator', 'new']]) {
      VexMoraProductUX.navigate(page, view);
      await frame();
      S.saved = S.saved.concat([{ id: 'n-' + name, name: 'New ' + name, date: '2026-03-05T20:00:00.000Z', tracks: [], event: {} }]);
      window.dispatchEvent(new CustomEvent('vexmora:sets-rendered'));
      await frame();
      seen[name] = sub();
    }
    VexMoraProductUX.navigate('generator', 'sets');
    await frame();
    await frame();
    return { seen, shown: sub(), layouts };
  });
  assert.deepEqual(result, {
    seen: { library: '3 sets · 2 h de musique · 0 favori', newTab: '3 sets · 2 h de musique · 0 favori' },
    shown: '5 sets · 2 h de musique · 0 favori', layouts: 0,
  });
  assert.deepEqual(tab.errors, []);
});
