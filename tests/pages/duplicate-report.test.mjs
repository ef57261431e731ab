// The duplicate report on the served main page: paging by 25, the category
// select, redrawing in the interface language, and the self-test that never
// puts its sample in place of the library.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';
const HOSTILE = '<img src=x onerror="window.__pwned=1">';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

// 26 groups of two: the first 20 pairs differ by BPM (versions), the last 6 are alike (ambiguous).
async function reportPage() {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK } });
  await waitForCoreReady(tab);
  await tab.evaluate((hostile) => {
    S.tracks = Array.from({ length: 26 }, (_, g) => [0, 1].map((c) => ({
      id: `g${g}c${c}`, name: g === 0 ? hostile : `Song ${g}`, artist: `Artist ${g}`, genre: 'Techno',
      bpm: g < 20 ? 120 + c : 120, key: '8A', duration: 300, location: `file://localhost/Music/${g}-${c}.mp3`, bitrateKbps: c ? 320 : 256,
    }))).flat();
    go('quality');
    renderQuality();
  }, HOSTILE);
  return tab;
}

const groupRows = (tab) => tab.evaluate(() => [...document.querySelectorAll('#dupeList table.dupeGroups > tbody > tr:not(.dupeDetail)')].map((r) => r.cells[1].textContent));
const pageNumber = (tab) => tab.textContent('#dupeList .dupePageNumber');

test('26 groups page by 25; a category change returns to page 1; the detail table is advised and shows text', async () => {
  const tab = await reportPage();
  assert.equal((await groupRows(tab)).length, 25);
  assert.equal(await pageNumber(tab), '1 / 2');
  await tab.click('#dupeList .dupeBar button:last-of-type');
  assert.equal((await groupRows(tab)).length, 1);
  assert.equal(await pageNumber(tab), '2 / 2');
  await tab.selectOption('#dupeCategory', 'versions');
  assert.equal(await pageNumber(tab), '1 / 1');
  assert.equal((await groupRows(tab)).length, 20);
  assert.equal(await tab.textContent('#dupeList .dupeCount'), '20 / 26 Groupes');
  assert.match(await tab.textContent('#qualityCounters'), /26.*52/);
  // The first group's title is markup from outside: shown as text.
  await tab.click('#dupeList table.dupeGroups tbody tr:first-child button:last-child');
  const detail = await tab.evaluate(() => ({
    rows: [...document.querySelectorAll('table.dupeCompare tbody tr')].map((r) => r.dataset.id),
    first: document.querySelector('table.dupeCompare tbody tr td').textContent,
    pwned: !!document.querySelector('#dupeList img'),
  }));
  assert.deepEqual(detail.rows, ['g0c0', 'g0c1']);
  assert.ok(detail.first.startsWith(HOSTILE), detail.first);
  assert.equal(detail.pwned, false);
  await tab.waitForFunction(() => document.querySelector('table.dupeCompare tr[data-id="g0c1"] .vmDupeAdvice'), null, { timeout: 5000 });
  assert.equal(await tab.textContent('table.dupeCompare tr[data-id="g0c1"] .vmDupeAdvice'), 'Conseillé : meilleure qualité (320 kbps)');
  assert.equal(await tab.locator('table.dupeCompare .vmDupeAdvice').count(), 1, 'one badge, nothing selected');
});

test('a language change redraws the report; a language outside the five reads English', async () => {
  const tab = await reportPage();
  await tab.evaluate(() => VexMoraI18n.setLocale('zh-CN'));
  await tab.waitForFunction(() => document.querySelector('#dupeList .dupeCount')?.textContent.endsWith('分组'), null, { timeout: 5000 });
  assert.match(await tab.textContent('#dupeSummary'), /引用及数据相同的副本/);
  assert.equal(await tab.evaluate(() => S.dupes[0].reason), '不同的音乐版本');
  await tab.evaluate(() => {
    VexMoraI18n.getLocale = () => 'de';
    window.dispatchEvent(new CustomEvent('vexmora:language-changed', { detail: { locale: 'de' } }));
  });
  await tab.waitForFunction(() => document.querySelector('#dupeList .dupeCount')?.textContent.endsWith('Groups'), null, { timeout: 5000 });
  assert.equal(await tab.textContent('#dupeCategory option[value="ambiguous"]'), 'Ambiguous group · decision needed');
});

test('the self-test reaches AUTOTEST RÉUSSI and never replaces the library, even when its duplicate check throws', async () => {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK }, query: 'autotest=1' });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => document.querySelector('#diagBox [data-self-test="base"]'), null, { timeout: 10000 });
  const report = await tab.evaluate(() => [...document.querySelectorAll('#diagBox > .notice > b')].map((b) => b.textContent));
  assert.equal(report[0], 'AUTOTEST RÉUSSI');
  assert.ok(report.includes('TESTS V2 RÉUSSIS'), report.join('\n'));
  assert.ok(report.includes('TEST V3.4 RÉUSSI'), report.join('\n'));
  assert.match(await tab.textContent('#diagBox [data-self-test="stability"]'), /Sauvegarde de l’apprentissage DJ · l’apprentissage passe la validation/);

  const mine = [{ id: 'mine', name: 'My Track', artist: 'Me', location: 'file://localhost/Music/mine.mp3' }];
  const outcome = await tab.evaluate(async (tracks) => {
    S.tracks = tracks;
    await save();
    const stored = JSON.stringify(await readIndexedRecord());
    const real = duplicateGroupsOf;
    duplicateGroupsOf = (list) => {
      if (list !== S.tracks) throw new Error('forced failure');
      return real(list);
    };
    try { selfTest(); } finally { duplicateGroupsOf = real; }
    await new Promise((resolve) => setTimeout(resolve, 400));
    return { ids: S.tracks.map((t) => t.id), same: JSON.stringify(await readIndexedRecord()) === stored,
      heading: document.querySelector('#diagBox [data-self-test="base"] b').textContent };
  }, mine);
  assert.deepEqual(outcome, { ids: ['mine'], same: true, heading: 'AUTOTEST ÉCHOUÉ' });
});

test('the audit badge confirms a pack as one track and withdraws it; the summary counts the library', async () => {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK } });
  await waitForCoreReady(tab);
  const seen = await tab.evaluate(async (hostile) => {
    S.tracks = [
      { id: 'p', name: 'Deep Sample Pack Vol 2', artist: hostile, genre: 'House', bpm: 124, key: '8A', duration: 300, location: 'file://localhost/Music/p.mp3' },
      { id: 'ok', name: 'Song', artist: 'A', genre: 'House', bpm: 124, key: '8A', duration: 300, location: 'file://localhost/Music/s.mp3' },
      { id: 'n', name: 'Song 2', artist: '', genre: 'House', bpm: 124, key: '8A', duration: 300, location: 'file://localhost/Music/n.mp3' },
    ];
    const host = document.createElement('div');
    document.body.appendChild(host);
    const steps = [];
    const badge = () => {
      host.replaceChildren(contentBadge(S.tracks[0]));
      return host.textContent;
    };
    steps.push(badge());
    host.querySelector('button').click();
    await new Promise((resolve) => setTimeout(resolve, 50));
    steps.push(S.tracks[0].djContentApproved, document.getElementById('toast').textContent, badge());
    host.querySelector('button').click();
    await new Promise((resolve) => setTimeout(resolve, 50));
    steps.push(S.tracks[0].djContentApproved, document.getElementById('toast').textContent);
    steps.push(contentBadge(S.tracks[1]), contentSummary().textContent);
    return steps;
  }, HOSTILE);
  assert.deepEqual(seen, [
    '⚠ À vérifier · hors génération · Pack ou archive probable : ce libellé ne décrit pas forcément un titre individuel Confirmer : morceau individuel',
    true, 'Contenu validé. Les autres filtres et contraintes restent actifs.',
    'Contenu validé manuellement · Pack ou archive probable : ce libellé ne décrit pas forcément un titre individuel Annuler ma validation',
    false, 'Validation annulée : contrôle automatique réactivé.',
    null, 'Contrôle de la collection · 1 entrées écartées · 2 à vérifier sur 3 Voir les entrées écartées',
  ]);
});

test('"Analyser doublons" scans under its overlay and says how many groups to check; the bulk button refuses an empty library', async () => {
  const tab = await reportPage();
  await tab.evaluate(() => { S.dupes = []; });
  await tab.click('#scanDupesBtn');
  await tab.waitForFunction(() => document.getElementById('toast').textContent === '26 groupe(s) à contrôler', null, { timeout: 5000 });
  assert.equal(await tab.evaluate(() => S.dupes.length), 26);
  assert.match(await tab.getAttribute('#activityOverlay', 'class'), /done/);
  await tab.evaluate(() => { S.tracks = []; });
  await tab.click('#autoCleanDupesBtn');
  await tab.waitForFunction(() => document.getElementById('toast').textContent === 'Aucune piste à analyser.', null, { timeout: 5000 });
});
