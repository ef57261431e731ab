import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const SPLASH_READY = {
  fr: ['Quarnel est prêt', 'Moteur opérationnel · prêt à importer ou générer', 'PRÊT'],
  en: ['Quarnel is ready', 'Engine ready · ready to import or generate', 'READY'],
  es: ['Quarnel está listo', 'Motor operativo · listo para importar o generar', 'LISTO'],
  it: ['Quarnel è pronto', 'Motore operativo · pronto per importare o generare', 'PRONTO'],
  'zh-CN': ['Quarnel 已就绪', '引擎已就绪 · 可以导入或生成', '就绪'],
};

test('the main page starts in the stored language', async () => {
  for (const [locale, want] of Object.entries(SPLASH_READY)) {
    const tab = await site.page('index.html', { routes: { 'vm-look.js': LOOK }, locale });
    await waitForCoreReady(tab);
    const seen = await tab.evaluate(() => ['vmBootTitle', 'vmBootDetail', 'vmBootStep'].map((id) => document.getElementById(id).textContent));
    assert.deepEqual(seen, want, locale);
    assert.equal(await tab.evaluate(() => document.documentElement.lang), locale);
    await tab.close();
  }
});

test('a language chosen in one window is followed by the others', async () => {
  const context = await site.newContext();
  const [a, b] = [await site.page('index.html', { routes: { 'vm-look.js': LOOK }, context }), await site.page('index.html', { routes: { 'vm-look.js': LOOK }, context })];
  await Promise.all([waitForCoreReady(a), waitForCoreReady(b)]);
  assert.equal(await b.textContent('#persistenceStatus'), 'Aucune base enregistrée ici. Importe ton XML ou une sauvegarde JSON.');
  await a.evaluate(() => window.VexMoraI18n.setLocale('es'));
  await b.waitForFunction(() => document.documentElement.lang === 'es');
  assert.equal(await b.textContent('#persistenceStatus'), 'No hay ninguna biblioteca guardada aquí. Importa tu XML o una copia JSON.');
  assert.equal(await b.textContent('#vmBootTitle'), 'Quarnel está listo');
  assert.equal(await b.evaluate(() => localStorage.getItem('vexmora:language')), 'es');
});

test('once started, the runtime translates the page, adds the language card and re-renders on a change', async () => {
  const tab = await site.page('index.html', { routes: { 'vm-look.js': LOOK }, locale: 'en' });
  await waitForCoreReady(tab);
  assert.equal(await tab.textContent('[data-go="library"]'), 'Bibliothèque', 'markup waits for the start');
  await tab.evaluate(() => window.VexMoraI18n.start());
  assert.equal(await tab.textContent('[data-go="library"]'), 'Library');
  assert.equal(await tab.getAttribute('nav.coreNav', 'aria-label'), 'Pages');
  assert.equal(await tab.textContent('#engine'), 'V3.4 BACKUP & MIGRATION', 'ignored markup stays as written');
  assert.equal(await tab.textContent('#vm60LanguageStatus'), 'Language saved for every window.');
  await tab.evaluate(() => window.VexMoraBridge.navigate('settings41'));
  await tab.selectOption('#vm60Language', 'it');
  assert.equal(await tab.textContent('[data-go="library"]'), 'Libreria');
  assert.equal(await tab.textContent('#vm60LanguageStatus'), 'Lingua salvata per tutte le finestre.');
  assert.deepEqual(await tab.$$eval('#vm60Language option', (os) => os.map((o) => o.textContent)), ['Français', 'English', 'Español', 'Italiano', '中文简体']);
  assert.equal(await tab.evaluate(() => localStorage.getItem('vexmora:language')), 'it');
});

test('written texts are bound: raw values, ignored parts, attributes and keyed texts follow the locale', async () => {
  const tab = await site.page('index.html', { routes: { 'vm-look.js': LOOK }, locale: 'en' });
  await waitForCoreReady(tab);
  const seen = await tab.evaluate(() => {
    const I = window.VexMoraI18n;
    const make = (parent = document.body) => parent.appendChild(document.createElement('div'));
    const plain = make();
    const data = make();
    const ignored = make(make());
    ignored.parentElement.setAttribute('data-i18n-ignore', '');
    const titled = make();
    const keyed = make();
    const marked = make();
    I.text(plain, 'Bibliothèque');
    I.text(data, I.raw('Bibliothèque') + ' · Réglages');
    I.text(ignored, 'Réglages');
    I.attr(titled, 'title', 'Réglages');
    I.keyText(keyed, 'ui.37e7382dd9e2', { n: 3 });
    I.html(marked, '<span title="' + I.raw('Réglages') + '">' + I.raw('Mes sets') + '</span>');
    const snap = () => [plain.textContent, data.textContent, ignored.textContent, titled.title, keyed.textContent,
      marked.firstChild.title, marked.textContent];
    const english = snap();
    I.setLocale('it');
    const italian = snap();
    I.start();
    const later = make();
    I.html(later, '<b title="Réglages">Réglages</b>');
    I.insert(later, 'beforeend', '<i>Bibliothèque</i>');
    const started = [later.textContent, later.firstChild.title];
    I.setLocale('es');
    started.push(later.textContent, later.firstChild.title);
    return { english, italian, started, original: I.original(plain), keyedBindings: I.diagnostics().keyedBindings > 0 };
  });
  assert.deepEqual(seen.english, ['Library', 'Bibliothèque · Settings', 'Réglages', 'Settings', '3 track(s)', 'Réglages', 'Mes sets']);
  assert.deepEqual(seen.italian, ['Libreria', 'Bibliothèque · Impostazioni', 'Réglages', 'Impostazioni', '3 traccia/e', 'Réglages', 'Mes sets']);
  assert.deepEqual(seen.started, ['ImpostazioniLibreria', 'Impostazioni', 'AjustesBiblioteca', 'Ajustes']);
  assert.equal(seen.original, 'Bibliothèque');
  assert.equal(seen.keyedBindings, true);
});
