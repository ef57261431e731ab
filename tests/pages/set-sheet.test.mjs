// The set sheet on the main page: opened from the saved list, pin, rename with
// its failure, duplicate, delete, the evening report's stars and delayed save,
// the unsaved-set question, name ideas on the create head, and the metadata of
// the snapshot winning over the local copy without a save at the start.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady, installFakeStores } from '../support/pages.mjs';

const READY = "addEventListener('vexmora:workspace-ready', () => { window.__workspaceReady = true; });";
// The plain saved list, without the My sets screen drawn over it (tested on its own).
const PLAIN_LIST = { 'vm-mes-sets.js': '' };
let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const tracks = (n, prefix) => Array.from({ length: n }, (_, i) => ({
  id: `${prefix}${i}`, name: `Song ${i}`, artist: 'Artist', genre: 'Techno', bpm: 124 + i, key: '8A', energy: i === 1 ? 0 : 40 + i * 5, duration: 300,
}));
const SETS = [
  { id: 's1', name: 'Vendredi <b>', date: '2026-03-02T20:00:00.000Z', tracks: tracks(4, 'a'), event: { venue: 'Le Sucre', rating: 2 }, generationReport: 'Quality Gate 84 / 100 · Pro' },
  { id: 's2', name: 'Samedi', date: '2026-03-03T20:00:00.000Z', tracks: tracks(3, 'b'), event: {}, generationReport: '' },
];

async function sheetPage({ storage, routes } = {}) {
  const tab = await site.page('core-unwrapped.html', { init: READY, storage, routes: { ...PLAIN_LIST, ...routes } });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.__workspaceReady === true);
  await installFakeStores(tab);
  await tab.evaluate((sets) => {
    S.saved = sets;
    S.generated = [];
    S.loadedSetId = '';
    window.__rendered = 0;
    addEventListener('vexmora:sets-rendered', () => { window.__rendered += 1; });
    VexMoraBridge.navigate('saved');
    renderSaved();
  }, structuredClone(SETS));
  return tab;
}
const open = async (tab, id) => { await tab.click(`[data-open-sheet="${id}"]`); await tab.waitForSelector('#vmSetSheet:not([hidden])'); };
const meta = (tab, id) => tab.evaluate((key) => JSON.parse(localStorage.getItem('vexmora:r14615:set-metadata') || '{}')[key] || null, id);

test('the sheet opens from the saved list with its figures, report and tracklist, and pins twice', async () => {
  const tab = await sheetPage();
  await open(tab, 's1');
  const shown = await tab.evaluate(() => ({
    name: document.querySelector('.vm-sheet-name').textContent,
    collectionHidden: document.getElementById('vmUxPanel-saved-saved').hidden,
    figures: [...document.querySelectorAll('.vm-sheet-figures .vm-p-metric-value')].map((n) => n.textContent),
    pieces: document.querySelectorAll('.vm-sheet-curve polyline').length,
    dots: document.querySelectorAll('.vm-sheet-curve circle').length,
    rows: document.querySelectorAll('.vm-sheet-tracks tbody tr').length,
    firstTransition: document.querySelector('.vm-sheet-tracks tbody tr td:last-child').textContent,
    venue: document.getElementById('vmBilanVenue').value,
    lit: document.querySelectorAll('.vm-bilan-star.lit').length,
    mode: document.querySelector('.vm-sheet-facts dd').textContent,
  }));
  assert.equal(shown.name, 'Vendredi <b>');
  assert.equal(shown.collectionHidden, true);
  assert.deepEqual(shown.figures, ['17:45', '4', '125.5', '48.3', '84/100']);
  assert.deepEqual([shown.pieces, shown.dots], [1, 3], 'the unknown second energy breaks the line');
  assert.deepEqual([shown.rows, shown.firstTransition, shown.venue, shown.lit, shown.mode], [4, '—', 'Le Sucre', 2, 'Pro']);

  const pin = async () => { await tab.click('.vm-sheet-menu > summary'); await tab.click('[data-vm-sheet-pin]'); return meta(tab, 's1'); };
  const first = await pin();
  assert.equal(first.favorite, true);
  assert.equal(await tab.getAttribute('[data-vm-sheet-pin]', 'aria-pressed'), 'true');
  await tab.waitForTimeout(5);
  const second = await pin();
  assert.equal(second.favorite, false);
  assert.ok(second.updatedAt > first.updatedAt, 'each pin dates the entry');
  await tab.click('.vm-sheet-back');
  assert.equal(await tab.isHidden('#vmSetSheet'), true);
  assert.equal(await tab.isVisible('#savedList'), true);
  assert.deepEqual(tab.errors, []);
});

test('rename keeps the form on spaces, is undone when the save fails, and takes an idea', async () => {
  const tab = await sheetPage();
  await open(tab, 's2');
  await tab.click('.vm-sheet-title button');
  assert.equal(await tab.isHidden('.vm-sheet-title'), true);
  await tab.fill('.vm-sheet-rename input', '   ');
  await tab.click('.vm-sheet-rename [type=submit]');
  assert.equal(await tab.locator('.vm-sheet-rename').count(), 1);
  await tab.evaluate(() => { window.__stores.saveOk = false; });
  await tab.fill('.vm-sheet-rename input', 'Nouveau');
  await tab.click('.vm-sheet-rename [type=submit]');
  await tab.waitForFunction(() => /Exporte une sauvegarde/.test(document.getElementById('toast').textContent));
  assert.equal(await tab.evaluate(() => S.saved[1].name), 'Samedi');
  await tab.evaluate(() => { window.__stores.saveOk = true; });
  const idea = await tab.textContent('.vm-sheet-rename .vm-names-idea');
  assert.equal(idea, 'Mix Techno');
  await tab.click('.vm-sheet-rename .vm-names-idea');
  await tab.click('.vm-sheet-rename [type=submit]');
  await tab.waitForFunction(() => document.querySelector('.vm-sheet-name')?.textContent === 'Mix Techno');
  assert.equal(await tab.evaluate(() => S.saved[1].name), 'Mix Techno');
  assert.ok((await meta(tab, 's2')).updatedAt);
});

test('duplicate puts the copy first and comes back to the sheet; deleting from the sheet closes it', async () => {
  const tab = await sheetPage();
  await open(tab, 's1');
  await tab.click('.vm-sheet-menu > summary');
  await tab.click('.vm-sheet-menu-list button:nth-child(2)');
  await tab.waitForFunction(() => S.saved.length === 3);
  // Back on the sheet, shown wherever the saved sets are (their own page or the create-a-set screen's tab).
  await tab.waitForFunction(() => { const sheet = document.getElementById('vmSetSheet'); return !sheet.hidden && sheet.getClientRects().length > 0; });
  const copy = await tab.evaluate(() => ({ name: S.saved[0].name, ids: S.saved[0].tracks.map((t) => t.id), venue: S.saved[0].event.venue, sheet: document.getElementById('vmSetSheet').getAttribute('data-set-id') }));
  assert.deepEqual(copy, { name: 'Vendredi <b> · Copie', ids: ['a0', 'a1', 'a2', 'a3'], venue: 'Le Sucre', sheet: 's1' });

  await tab.click('.vm-sheet-menu > summary');
  await tab.click('.vm-sheet-menu-list button.bad');
  await tab.click('#vm14616ConfirmExecute');
  await tab.waitForFunction(() => document.getElementById('vmSetSheet').hidden);
  assert.equal(await tab.evaluate(() => S.saved.some((s) => s.id === 's1')), false);
  assert.equal(await tab.isVisible('#savedList'), true);
});

test('duplicate asks before replacing an unsaved set, and a refusal changes nothing', async () => {
  const tab = await sheetPage();
  await tab.evaluate(() => { S.generated = [{ id: 'x', name: 'Unsaved', artist: 'A' }]; });
  await open(tab, 's1');
  await tab.click('.vm-sheet-menu > summary');
  await tab.click('.vm-sheet-menu-list button:nth-child(2)');
  assert.match(await tab.textContent('#vm14616Confirm'), /pas sauvegardé/);
  await tab.click('#vm14616Confirm .vm14616-actions .btn:not(.danger)');
  await tab.waitForSelector('#vm14616Confirm', { state: 'detached' });
  const after = await tab.evaluate(() => ({ n: S.saved.length, generated: S.generated.map((t) => t.id), loaded: S.loadedSetId }));
  assert.deepEqual(after, { n: 2, generated: ['x'], loaded: '' });
  await tab.click('.vm-sheet-menu > summary');
  await tab.click('.vm-sheet-menu-list button:nth-child(2)');
  await tab.click('#vm14616ConfirmExecute');
  await tab.waitForFunction(() => S.saved.length === 3);
  assert.equal(await tab.evaluate(() => S.saved[0].tracks.length), 4, 'accepted, the saved set is loaded and copied');
});

test('the road map prints the set of the sheet, asks first over an unsaved set, and comes back to the sheet', async () => {
  // No separate road-map window here: the print path of a plain browser.
  const tab = await sheetPage({ routes: { 'vm-roadmap-window.js': '' } });
  await tab.evaluate(() => {
    S.generated = [{ id: 'x', name: 'Unsaved', artist: 'A' }];
    window.__printed = [];
    window.print = () => {
      window.__printed.push({ page: document.querySelector('.wrap > .section.active').id, title: document.getElementById('prepTitle').textContent,
        tracks: document.querySelectorAll('#prep .prepTrack').length });
      setTimeout(() => dispatchEvent(new Event('afterprint')), 20);
    };
  });
  await open(tab, 's2');
  const road = '[data-vm-sheet-road]';
  await tab.click(road);
  await tab.click('#vm14616Confirm .vm14616-actions .btn:not(.danger)');
  await tab.waitForSelector('#vm14616Confirm', { state: 'detached' });
  await tab.waitForTimeout(300);
  assert.deepEqual(await tab.evaluate(() => ({ printed: window.__printed.length, generated: S.generated.map((t) => t.id) })), { printed: 0, generated: ['x'] });

  await tab.click(road);
  await tab.click('#vm14616ConfirmExecute');
  await tab.waitForFunction(() => window.__printed.length === 1);
  assert.deepEqual(await tab.evaluate(() => window.__printed[0]), { page: 'prep', title: 'Samedi', tracks: 3 });
  await tab.waitForFunction(() => { const sheet = document.getElementById('vmSetSheet'); return !sheet.hidden && sheet.getClientRects().length > 0; });
  assert.deepEqual(await tab.evaluate(() => ({ sheet: document.getElementById('vmSetSheet').getAttribute('data-set-id'), loaded: S.loadedSetId })), { sheet: 's2', loaded: 's2' });
  assert.deepEqual(tab.errors, []);
});

test('the stars toggle, one save follows the last keystroke, a failure is retried, and the loaded set mirrors into the draft', async () => {
  const tab = await sheetPage();
  await tab.evaluate(() => { S.loadedSetId = 's1'; S.event = { venue: 'Le Sucre', rating: 2 }; });
  await open(tab, 's1');
  const rating = () => tab.evaluate(() => S.saved[0].event.rating);
  await tab.click('[data-star="3"]');
  await tab.click('[data-star="3"]');
  assert.equal(await rating(), 0);
  await tab.click('[data-star="3"]');
  await tab.click('[data-star="5"]');
  assert.equal(await rating(), 5);
  assert.equal(await tab.locator('.vm-bilan-star.lit').count(), 5);
  await tab.waitForFunction(() => /Enregistré/.test(document.querySelector('.vm-bilan-status').textContent));

  const saves = await tab.evaluate(() => window.__stores.saves);
  await tab.evaluate(() => { window.__stores.saveOk = false; });
  await tab.focus('#vmBilanVenue');
  await tab.keyboard.press('End');
  await tab.keyboard.type(' Club', { delay: 60 });
  const early = await tab.evaluate(() => window.__stores.saves);
  assert.equal(early, saves, 'nothing saved while typing');
  await tab.waitForFunction(() => /réessaie/.test(document.querySelector('.vm-bilan-status').textContent));
  assert.equal(await tab.evaluate(() => window.__stores.saves), saves + 1, 'one save for the whole burst');
  assert.equal(await tab.evaluate(() => document.querySelector('.vm-bilan-status').classList.contains('bad')), true);
  await tab.evaluate(() => { window.__stores.saveOk = true; });
  await tab.fill('#vmBilanNotes', 'Pas de rap');
  await tab.waitForFunction(() => /Enregistré/.test(document.querySelector('.vm-bilan-status').textContent));
  const state = await tab.evaluate(() => ({ venue: S.saved[0].event.venue, draft: S.event.venue, notes: S.event.notes, other: S.saved[1].event }));
  assert.deepEqual(state, { venue: 'Le Sucre Club', draft: 'Le Sucre Club', notes: 'Pas de rap', other: {} });
  await tab.click('.vm-sheet-back');
  await open(tab, 's2');
  await tab.fill('#vmBilanVenue', 'Ailleurs');
  assert.equal(await tab.evaluate(() => S.event.venue), 'Le Sucre Club', 'another set leaves the draft alone');
});

test('name ideas on the create head replace an automatic name but never a typed one', async () => {
  const tab = await sheetPage();
  // The create-a-set screen mounted the ideas under its chosen-set head.
  const first = await tab.evaluate(async () => {
    const head = document.getElementById('vmGenDetailHead');
    const field = document.getElementById('playlistName');
    field.value = 'Quarnel · Fluide';
    S.generated = Array.from({ length: 12 }, (_, i) => ({ id: `g${i}`, genre: 'Techno', duration: 475 }));
    S.studio = { context: 'club' };
    runHooks('set-rendered');
    await new Promise((r) => setTimeout(r, 250));
    return { inHead: head.contains(field), value: field.value, again: VexMoraSetNames.mountCreate(head) === undefined };
  });
  assert.deepEqual(first, { inHead: true, value: 'Techno · Club', again: true });
  const typed = await tab.evaluate(async () => {
    const field = document.getElementById('playlistName');
    field.value = 'Ma soirée';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    S.generated = S.generated.slice(0, 8);
    runHooks('set-rendered');
    await new Promise((r) => setTimeout(r, 250));
    return document.getElementById('playlistName').value;
  });
  assert.equal(typed, 'Ma soirée');
});

test('the metadata in the stored snapshot wins over a different local copy after a reload', async () => {
  const tab = await site.page('core-unwrapped.html', { init: READY, routes: PLAIN_LIST });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.__workspaceReady === true);
  const stored = await tab.evaluate(async (sets) => {
    S.saved = sets;
    VexMoraProductUX.saveMetadata(S.saved[0], 'favorite', true);
    const ok = await save();
    localStorage.setItem('vexmora:r14615:set-metadata', JSON.stringify({ s1: { favorite: false }, s9: { status: 'ready' } }));
    return { ok, block: snapshotData().productUX14616 };
  }, structuredClone(SETS));
  assert.equal(stored.ok, true);
  assert.equal(stored.block.presentation.s1.favorite, true);
  await tab.reload();
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.__workspaceReady === true);
  const local = await tab.evaluate(() => JSON.parse(localStorage.getItem('vexmora:r14615:set-metadata')));
  assert.deepEqual(Object.keys(local), ['s1']);
  // Restoring the stored metadata does not write the whole library back.
  assert.equal(await tab.evaluate(() => VEXMORA_V32.saveRequests), 0);
  assert.equal(local.s1.favorite, true);
  const odd = await tab.evaluate(() => {
    VexMoraLifecycle.restore({ presentation: [1], other: 1 });
    return { local: localStorage.getItem('vexmora:r14615:set-metadata'), other: VexMoraLifecycle.snapshot().other };
  });
  assert.deepEqual(odd, { local: '{}', other: undefined });
});
