// The collection view adapters on the served main page: play buttons in a set
// detail, the saved-set selection and its removal, and the empty state.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function uxPage(sets = 3) {
  // The plain saved list, without the My sets screen drawn over it (tested on its own).
  const tab = await site.page('index.html', { routes: { 'vm-mes-sets.js': '' } });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraWindowsUX, null, { timeout: 10000 });
  await tab.evaluate((n) => {
    const bridge = VexMoraBridge;
    bridge.state.saved = Array.from({ length: n }, (_, i) => ({ id: `s${i}`, name: `Set ${i}`, tracks: [], created: '2026-01-01' }));
    window.__asked = [];
    VexMoraSafety.ask = async (options) => { window.__asked.push(options); return true; };
    window.__stores = { checkpoint: true, save: true, saves: 0 };
    bridge.libraryTools.checkpoint = async () => window.__stores.checkpoint;
    bridge.save = async () => { window.__stores.saves += 1; return window.__stores.save; };
    bridge.navigate('saved');
    bridge.renderSaved();
    VexMoraWindowsUX.decorateCollection();
  }, sets);
  return tab;
}

const pick = (tab, ids) => tab.evaluate((list) => {
  for (const id of list) document.querySelector(`[data-vm14616-set-select="${id}"]`).click();
}, ids);
const deleteButton = (tab) => tab.evaluate(() => {
  const b = document.getElementById('vm14616DeleteSets');
  return { text: b.textContent, disabled: b.disabled };
});
const savedIds = (tab) => tab.evaluate(() => VexMoraBridge.state.saved.map((s) => s.id));
const activityText = (tab, text) => tab.waitForFunction((want) => document.getElementById('activityOverlay')?.textContent.includes(want), text, { timeout: 5000 });

test('a set detail gets one play button per row that has a track, and one header cell, however often it is decorated', async () => {
  const tab = await uxPage();
  const counts = await tab.evaluate(() => {
    const host = document.createElement('div');
    host.innerHTML = '<table><thead><tr><th>#</th></tr></thead><tbody><tr><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></tbody></table>';
    document.body.append(host);
    const list = [{ id: 't1', name: 'One', artist: 'A' }, { id: 't2', name: 'Two', artist: 'B' }];
    VexMoraWindowsUX.decorateSet(host, list);
    VexMoraWindowsUX.decorateSet(host, list);
    return {
      buttons: [...host.querySelectorAll('tbody tr')].map((r) => r.querySelectorAll('[data-vm14616-play]').length),
      heads: host.querySelectorAll('thead th').length,
      label: host.querySelector('[data-vm14616-play]').getAttribute('aria-label'),
    };
  });
  assert.deepEqual(counts, { buttons: [1, 1, 0], heads: 2, label: 'Lecture' });
});

test('the selection drops a set deleted elsewhere; a failed checkpoint removes nothing; a failed save puts the list back', async () => {
  const tab = await uxPage(4);
  assert.deepEqual(await deleteButton(tab), { text: 'Retirer 0 sets sélectionnés', disabled: true });
  await pick(tab, ['s0', 's1', 's2']);
  await tab.evaluate(() => {
    VexMoraBridge.state.saved = VexMoraBridge.state.saved.filter((s) => s.id !== 's1');
    VexMoraWindowsUX.decorateCollection();
  });
  assert.deepEqual(await deleteButton(tab), { text: 'Retirer 2 sets sélectionnés', disabled: false });

  await tab.evaluate(() => { window.__stores.checkpoint = false; });
  await tab.click('#vm14616DeleteSets');
  await activityText(tab, 'Impossible de terminer : CHECKPOINT_FAILED');
  assert.deepEqual(await savedIds(tab), ['s0', 's2', 's3']);
  assert.equal(await tab.evaluate(() => window.__stores.saves), 0);

  await tab.evaluate(() => { window.__stores.checkpoint = true; window.__stores.save = false; });
  await tab.click('#vm14616DeleteSets');
  await activityText(tab, 'Impossible de terminer : SAVE_FAILED');
  assert.deepEqual(await savedIds(tab), ['s0', 's2', 's3']);

  await tab.evaluate(() => { window.__stores.save = true; });
  await tab.click('#vm14616DeleteSets');
  await activityText(tab, 'Terminé');
  assert.deepEqual(await savedIds(tab), ['s3']);
  assert.deepEqual(await deleteButton(tab), { text: 'Retirer 0 sets sélectionnés', disabled: true });
  assert.deepEqual(await tab.evaluate(() => window.__asked.map((o) => [o.params.n, o.strong])), [[2, false], [2, false], [2, false]]);
});

test('500 selected sets ask for the strong confirmation, 499 for the ordinary one', async () => {
  for (const [n, strong] of [[500, true], [499, false]]) {
    const tab = await uxPage(n);
    await tab.evaluate(() => { document.querySelectorAll('[data-vm14616-set-select]').forEach((b) => b.click()); });
    await tab.click('#vm14616DeleteSets');
    await activityText(tab, 'Terminé');
    assert.deepEqual(await tab.evaluate(() => [window.__asked[0].params.n, window.__asked[0].strong]), [n, strong]);
    assert.deepEqual(await savedIds(tab), []);
    await tab.close();
  }
});

test('an empty collection shows its heading and create button once; the button opens the generator', async () => {
  const tab = await uxPage(0);
  await tab.evaluate(() => { VexMoraWindowsUX.decorateCollection(); VexMoraWindowsUX.decorateCollection(); });
  assert.deepEqual(await tab.evaluate(() => [document.querySelectorAll('#savedList .vm14616-empty').length, document.querySelectorAll('#vm14616CreateFirst').length]), [1, 1]);
  assert.equal(await tab.textContent('#vm14616CreateFirst'), 'Créer mon premier set');
  await tab.click('#vm14616CreateFirst');
  await tab.waitForFunction(() => VexMoraBridge.state.view === 'generator', null, { timeout: 5000 });
});
