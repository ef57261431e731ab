// Removing library entries on the unwrapped main page with fake stores: the
// cleanup's keeping rules, stale previews, failed saves, undo positions and
// the bulk delete's frozen preview.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeStores, openSite, waitForCoreReady } from '../support/pages.mjs';


let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

// Pair a1/a2, trio b1/b2/b3, and a single c1; all entries are duplicates by artist and title except c1.
async function libraryPage(pairs = 0) {
  const tab = await site.page('core-unwrapped.html');
  await waitForCoreReady(tab);
  await installFakeStores(tab);
  await tab.waitForFunction(() => window.VexMoraSafety, null, { timeout: 10000 });
  await tab.evaluate((extraPairs) => {
    const t = (id, n) => ({ id, name: `Song ${n}`, artist: `Artist ${n}`, genre: 'Techno', bpm: 124, key: '8A', duration: 300, location: `file://localhost/M/${id}.mp3` });
    S.tracks = [t('a1', 'A'), t('a2', 'A'), t('b1', 'B'), t('b2', 'B'), t('c1', 'C'), t('b3', 'B')];
    for (let i = 0; i < extraPairs; i += 1) S.tracks.push(t(`p${i}x`, `P${i}`), t(`p${i}y`, `P${i}`));
    S.anchors = { start: '', peak: '', end: '' };
    S.undoClean = null;
    go('quality');
    window.__asked = [];
    VexMoraSafety.ask = async (options) => { window.__asked.push(options); return true; };
  }, pairs);
  return tab;
}

const ids = (tab) => tab.evaluate(() => S.tracks.map((t) => t.id));
const toast = (tab, text) => tab.waitForFunction((want) => document.getElementById('toast').textContent === want, text, { timeout: 5000 });
const checked = (tab) => tab.evaluate(() => [...document.querySelectorAll('#cleanupPreview input[data-clean-entry]')].filter((b) => b.checked).map((b) => b.getAttribute('data-clean-entry')));

test('the plan keeps one entry per group and every referenced entry', async () => {
  const tab = await libraryPage();
  const plan = (choice, anchor) => tab.evaluate(([c, a]) => {
    S.anchors.start = a || '';
    prepareCleanup(null, false);
    const p = planCleanup(cleanContext(), new Set(c));
    return { size: p.ids.size, error: p.error };
  }, [choice, anchor]);
  const rule = 'Au moins un exemplaire de chaque groupe doit être conservé. Décochez une autre entrée pour changer l’exemplaire conservé.';
  const reference = 'Cette entrée est nécessaire à une ancre, un verrou, un profil ou une référence enregistrée. Elle est conservée pour protéger cette référence.';
  const cases = [
    [['a1', 'a2'], '', 0, rule],
    [['a2'], '', 1, ''],
    [['a2', 'b2', 'b3'], '', 3, ''],
    [['b1'], 'b1', 0, reference],
    [['c1'], '', 0, 'La bibliothèque ou la sélection a changé. Relancez l’analyse des doublons avant de supprimer.'],
  ];
  for (const [choice, anchor, size, error] of cases) assert.deepEqual(await plan(choice, anchor), { size, error }, choice.join(','));

  // "Tout sélectionner" on the pair alone takes only the second entry.
  await tab.evaluate(() => { S.anchors.start = ''; prepareCleanup(0, false); });
  await tab.click('#selectAllCleanup');
  assert.deepEqual(await checked(tab), ['a2']);
  // The last copy is protected; a refused choice leaves the choice as it was and says why.
  assert.equal(await tab.isDisabled('#cleanupPreview input[data-clean-entry="a1"]'), true);
  assert.equal(await tab.evaluate(() => { const taken = chooseCleanEntry('a1', true); drawCleanup(); return taken; }), false);
  assert.deepEqual(await checked(tab), ['a2']);
  assert.ok((await tab.textContent('#cleanupStatus')).endsWith(rule));

  // An anchor's box is disabled with the reference text and left unchosen by "Tout sélectionner".
  await tab.evaluate(() => { S.anchors.start = 'b1'; prepareCleanup(null, false); });
  await tab.click('#selectAllCleanup');
  assert.deepEqual((await checked(tab)).sort(), ['a2', 'b2', 'b3']);
  const anchorBox = '#cleanupPreview input[data-clean-entry="b1"]';
  assert.equal(await tab.isDisabled(anchorBox), true);
  assert.equal(await tab.getAttribute(anchorBox, 'title'), reference);
  assert.match(await tab.textContent('#cleanupStatus'), /Entrées sélectionnées : 3 · À supprimer : 3 · À conserver : 2/);
  // Each language writes its own colon.
  await tab.evaluate(() => { VexMoraI18n.setLocale('en'); drawCleanup(); });
  assert.match(await tab.textContent('#cleanupStatus'), /^Selected entries: 3 · /);
  await tab.evaluate(() => { VexMoraI18n.setLocale('zh-CN'); drawCleanup(); });
  assert.match(await tab.textContent('#cleanupStatus'), /^已选择记录：3 · /);
});

test('a library changed between preview and apply is refused; a failed save restores positions and the previous undo list', async () => {
  const tab = await libraryPage();
  const before = await ids(tab);
  await tab.evaluate(() => { prepareCleanup(null, false); });
  await tab.click('#selectAllCleanup');
  await tab.evaluate(() => { S.tracks.splice(1, 1); });
  await tab.click('#applyCleanup');
  await toast(tab, 'Suppression bloquée : la sélection, l’aperçu et le plan de retrait ne correspondent plus. Réactualise l’aperçu.');
  assert.deepEqual(await tab.evaluate(() => window.__stores.checkpoints), []);

  await tab.evaluate((list) => {
    S.tracks = list.map((id) => ({ id, name: `Song ${id[0].toUpperCase()}`, artist: `Artist ${id[0].toUpperCase()}`, bpm: 124 }));
    S.undoClean = [{ track: { id: 'old' }, index: 0 }];
    window.__stores.saveOk = false;
    prepareCleanup(null, false);
  }, before);
  await tab.click('#selectAllCleanup');
  await tab.click('#applyCleanup');
  await toast(tab, 'Suppression annulée : la sauvegarde n’a pas pu être confirmée. Les doublons ont été restaurés.');
  assert.deepEqual(await ids(tab), before);
  assert.deepEqual(await tab.evaluate(() => ({ undo: S.undoClean.map((e) => e.track.id), labels: window.__stores.checkpoints, button: byId('undoCleanBtn').disabled })),
    { undo: ['old'], labels: ['Avant suppression de 3 doublon(s)'], button: false });
  assert.equal((await tab.evaluate(() => window.__asked))[0].scope, 'duplicates');
});

test('undo puts entries back at their indexes and never duplicates an id that came back; a failed checkpoint removes nothing', async () => {
  const tab = await libraryPage();
  await tab.evaluate(() => { window.__stores.checkpointOk = false; prepareCleanup(null, false); });
  await tab.click('#selectAllCleanup');
  await tab.click('#applyCleanup');
  await toast(tab, 'Suppression annulée : impossible de créer le checkpoint de récupération.');
  assert.equal((await ids(tab)).length, 6);

  // Two clicks on apply remove once.
  await tab.evaluate(() => { window.__stores.checkpointOk = true; window.__stores.checkpoints = []; prepareCleanup(null, false); });
  await tab.click('#selectAllCleanup');
  await tab.evaluate(() => { applyCleanup(); applyCleanup(); });
  await toast(tab, '3 entrée(s) retirées · bibliothèque et rapport de doublons actualisés · checkpoint + annulation disponibles');
  assert.deepEqual(await ids(tab), ['a1', 'b1', 'c1']);
  assert.equal(await tab.evaluate(() => window.__stores.checkpoints.length), 1);
  await tab.evaluate(() => { S.tracks.push({ id: 'b2', name: 'Song B', artist: 'Artist B' }); });
  await tab.click('#undoCleanBtn');
  await toast(tab, '2 entrée(s) restaurée(s) à leur position d’origine · enregistré');
  assert.deepEqual(await ids(tab), ['a1', 'a2', 'b1', 'c1', 'b2', 'b3']);
  assert.equal(await tab.isDisabled('#undoCleanBtn'), true);
});

test('the bulk delete: frozen preview, saved removal undone in place, a cleanup drops the pending delete, a stale one is refused', async () => {
  const tab = await libraryPage();
  await tab.evaluate(() => {
    go('library');
    ['a2', 'c1'].forEach((id) => S.librarySelection.add(id));
    deleteLibrarySelection();
  });
  assert.match(await tab.textContent('#libraryDeletePreview h4'), /Confirmer le retrait de 2 morceau\(x\)/);
  assert.match(await tab.textContent('#libraryDeletePreview .libraryDeleteNames'), /Artist A — Song A · Artist C — Song C$/);
  await tab.evaluate(() => confirmLibraryDeletion());
  assert.deepEqual(await ids(tab), ['a1', 'b1', 'b2', 'b3']);
  assert.deepEqual(await tab.evaluate(() => window.__stores.checkpoints), ['Avant retrait de 2 piste(s) de la bibliothèque']);
  await tab.evaluate(() => undoLibraryDeletion());
  assert.deepEqual(await ids(tab), ['a1', 'a2', 'b1', 'b2', 'c1', 'b3']);

  // A cleanup that removes a pending delete's track cancels that delete.
  await tab.evaluate(() => { S.librarySelection.add('a2'); deleteLibrarySelection(); go('quality'); prepareCleanup(0, false); });
  await tab.click('#selectAllCleanup');
  await tab.click('#applyCleanup');
  await toast(tab, '1 entrée(s) retirées · bibliothèque et rapport de doublons actualisés · checkpoint + annulation disponibles');
  await tab.evaluate(() => confirmLibraryDeletion());
  assert.deepEqual(await tab.evaluate(() => ({ pending: S.libraryDeletePending, hidden: byId('libraryDeletePreview').hidden, n: S.tracks.length })),
    { pending: null, hidden: true, n: 5 });

  // A pending delete whose track vanished another way is refused by its preflight; a failed save restores.
  await tab.evaluate(() => { S.librarySelection.add('b2'); deleteLibrarySelection(); S.tracks = S.tracks.filter((t) => t.id !== 'b2'); });
  await tab.evaluate(() => confirmLibraryDeletion());
  await toast(tab, 'Opération bloquée : la bibliothèque a changé depuis l’aperçu. Recommence la sélection.');
  await tab.evaluate(() => { window.__stores.saveOk = false; S.librarySelection.add('b3'); deleteLibrarySelection(); });
  const kept = await ids(tab);
  await tab.evaluate(() => confirmLibraryDeletion());
  await toast(tab, 'Suppression annulée : la sauvegarde n’a pas pu être confirmée. La bibliothèque a été restaurée.');
  assert.deepEqual(await ids(tab), kept);
  assert.equal(await tab.evaluate(() => S.libraryUndo), null);
});

test('500 entries ask for the strong confirmation, 499 for the ordinary one', async () => {
  for (const [pairs, strong] of [[497, true], [496, false]]) {
    const tab = await libraryPage(pairs);
    await tab.evaluate(() => prepareCleanup(null, false));
    await tab.click('#selectAllCleanup');
    await tab.click('#applyCleanup');
    await toast(tab, `${pairs + 3} entrée(s) retirées · bibliothèque et rapport de doublons actualisés · checkpoint + annulation disponibles`);
    assert.deepEqual(await tab.evaluate(() => ({ strong: window.__asked[0].strong, key: window.__asked[0].confirmKey })), { strong, key: 'wx.confirm.removeMany' });
    const bulk = await tab.evaluate((n) => {
      S.tracks.slice(0, n).forEach((t) => S.librarySelection.add(t.id));
      deleteLibrarySelection();
      return VexMoraSafety.optionsFor(byId('confirmLibraryDelete')).strong;
    }, pairs + 3);
    assert.equal(bulk, strong);
    await tab.close();
  }
});
