// The built-in manual on the main page in chromium: mounting over the older
// page, the filter with its status, chips, the language switch and the zoom.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function manualPage() {
  const tab = await site.page('index.html', { host: {} });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => !!document.getElementById('vmManual'));
  await tab.evaluate(() => window.VexMoraProductUX?.navigate ? window.VexMoraProductUX.navigate('manual') : window.VexMoraBridge.navigate('manual'));
  await tab.waitForFunction(() => document.getElementById('manual').classList.contains('active'));
  return tab;
}

const search = (tab, text) => tab.evaluate((value) => {
  const input = document.getElementById('vmManualSearch');
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}, text);

// What the reader sees: the status, the shown chapters and chips, and whether the intro shows.
const view = (tab) => tab.evaluate(() => {
  const shown = (list) => Array.from(list).filter((node) => node.offsetParent !== null);
  return {
    status: document.querySelector('#vmManual [role="status"]').textContent,
    chapters: shown(document.querySelectorAll('.vm-manual-chapter')).map((a) => a.dataset.vmManualChapter),
    chips: shown(document.querySelectorAll('.vm-manual-chip')).map((c) => c.dataset.vmManualGo),
    intro: document.querySelector('.vm-manual-intro').offsetParent !== null,
  };
});

const ALL = Array.from({ length: 14 }, (_, i) => `ch${i + 1}`);

test('the manual replaces the older page and filters its chapters, chips and intro', async () => {
  const tab = await manualPage();
  const mounted = await tab.evaluate(() => {
    const section = document.getElementById('manual');
    const host = document.getElementById('vmManual');
    return {
      on: section.classList.contains('vm-manual-on'),
      labelled: section.getAttribute('aria-labelledby'),
      // The look layer may put its own page head above; the manual comes before the older page's content.
      first: !!(host.compareDocumentPosition(document.getElementById('manualTop')) & Node.DOCUMENT_POSITION_FOLLOWING) && host.parentElement === section,
      lang: host.lang,
      title: document.getElementById('vmManualTitle').tagName,
      olderHidden: ['manualTop', 'manualSearch'].map((id) => getComputedStyle(document.getElementById(id)).display),
      width: parseFloat(getComputedStyle(host).maxWidth),
      margin: getComputedStyle(document.getElementById('vmManual-ch3')).scrollMarginTop,
      sticky: getComputedStyle(document.querySelector('.vm-manual-nav')).position,
      tooltips: Array.from(document.querySelectorAll('.vm-manual-text figure img')).every((img) => img.title === 'Agrandir l’image'),
    };
  });
  assert.deepEqual(mounted, {
    on: true, labelled: 'vmManualTitle', first: true, lang: 'fr', title: 'H2', olderHidden: ['none', 'none'],
    width: 1100, margin: '70px', sticky: 'sticky', tooltips: true,
  });
  assert.deepEqual(await view(tab), { status: '14 chapitres', chapters: ALL, chips: ALL, intro: true });

  await search(tab, 'PLAYLIST xml');
  const both = await view(tab);
  assert.ok(both.chapters.length > 0 && both.chapters.length < 14, both.chapters.join());
  assert.equal(both.status, `${both.chapters.length} chapitre(s) sur 14`);
  assert.deepEqual(both.chips, both.chapters);
  assert.equal(both.intro, false);

  await search(tab, 'deplacer');
  assert.ok((await view(tab)).chapters.includes('ch6'), 'the accent-free word finds « déplacer »');

  for (const query of ['<b>', 'alt=', 'zzzz introuvable']) {
    await search(tab, query);
    assert.deepEqual(await view(tab), { status: `Aucun chapitre ne parle de « ${query} ».`, chapters: [], chips: [], intro: false }, query);
  }
  await search(tab, 'x'.repeat(1000));
  assert.deepEqual((await view(tab)).chapters, []);

  await search(tab, '   ');
  assert.deepEqual(await view(tab), { status: '14 chapitres', chapters: ALL, chips: ALL, intro: true });
  await tab.close();
});

test('Italian shows the English manual, French the French one, each rendering starting afresh', async () => {
  const tab = await manualPage();
  await search(tab, 'xml');
  await tab.evaluate(() => window.VexMoraI18n.setLocale('it', false));
  await tab.waitForFunction(() => document.getElementById('vmManual').lang === 'en');
  const english = await tab.evaluate(() => ({
    title: document.getElementById('vmManualTitle').textContent,
    label: document.querySelector('label[for="vmManualSearch"]').textContent,
    query: document.getElementById('vmManualSearch').value,
    first: document.querySelector('.vm-manual-chip').textContent,
    hosts: document.querySelectorAll('#vmManual').length,
  }));
  assert.deepEqual(english, { title: 'Quarnel manual', label: 'Search the manual', query: '', first: '1. Welcome', hosts: 1 });
  assert.equal((await view(tab)).status, '14 chapters');
  await search(tab, 'zzz');
  assert.equal((await view(tab)).status, 'No chapter mentions “zzz”.');

  await tab.evaluate(() => window.VexMoraI18n.setLocale('fr', false));
  await tab.waitForFunction(() => document.getElementById('vmManual').lang === 'fr');
  assert.equal(await tab.evaluate(() => document.getElementById('vmManualTitle').textContent), 'Manuel de Quarnel');
  assert.deepEqual((await view(tab)).chapters, ALL);
  await tab.close();
});

test('a chip scrolls to its chapter; a screenshot opens enlarged and a click closes it', async () => {
  const tab = await manualPage();
  await tab.evaluate(() => document.querySelector('[data-vm-manual-go="ch9"]').click());
  await tab.waitForFunction(() => Math.abs(document.getElementById('vmManual-ch9').getBoundingClientRect().top - 70) < 4, null, { timeout: 8000 });

  await tab.evaluate(() => document.querySelector('#vmManual-ch9 figure img').click());
  await tab.waitForFunction(() => document.getElementById('vmManualZoom')?.open === true);
  const zoom = await tab.evaluate(() => {
    const dialog = document.getElementById('vmManualZoom');
    const img = dialog.querySelector('img');
    const source = document.querySelector('#vmManual-ch9 figure img');
    return {
      parent: dialog.parentElement === document.body,
      cls: dialog.classList.contains('vm-manual-zoom'),
      same: img.getAttribute('src') === source.getAttribute('src') && img.alt === source.alt,
      fits: img.getBoundingClientRect().width <= innerWidth * 0.96 + 1 && img.getBoundingClientRect().height <= innerHeight * 0.94 + 1,
    };
  });
  assert.deepEqual(zoom, { parent: true, cls: true, same: true, fits: true });
  await tab.evaluate(() => document.querySelector('#vmManualZoom img').click());
  await tab.waitForFunction(() => document.getElementById('vmManualZoom').open === false);

  // The dialog is reused: a second picture replaces the first.
  await tab.evaluate(() => document.querySelector('#vmManual-ch5 figure img').click());
  await tab.waitForFunction(() => document.getElementById('vmManualZoom')?.open === true);
  assert.deepEqual(await tab.evaluate(() => [document.querySelectorAll('#vmManualZoom').length, document.querySelectorAll('#vmManualZoom img').length]), [1, 1]);
  // The look layer's cross closes it too.
  await tab.waitForFunction(() => !!document.querySelector('#vmManualZoom .vm-x'), null, { timeout: 5000 });
  await tab.evaluate(() => document.querySelector('#vmManualZoom .vm-x').click());
  await tab.waitForFunction(() => document.getElementById('vmManualZoom').open === false);
  await tab.close();
});
