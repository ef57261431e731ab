import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const entry = (fr, en, es, it, zh) => ({ fr, en, es, it, 'zh-CN': zh });

const CATALOGUE = {
  'ui.library': entry('Bibliothèque', 'Library', 'Biblioteca', 'Libreria', '曲库'),
  'ui.settings': entry('Réglages', 'Settings', 'Ajustes', 'Impostazioni', '设置'),
  'ui.first': entry('Ouvrir', 'Open', 'Abrir', 'Apri', '打开'),
  'ui.second': entry('Ouvrir', 'Open file', 'Abrir archivo', 'Apri file', '打开文件'),
  'ui.tracks': entry('{n} piste(s)', '{n} track(s)', '{n} pista(s)', '{n} traccia/e', '{n} 首曲目'),
  'ui.tempo': entry('{bpm} BPM', '{bpm} BPM', '{bpm} BPM', '{bpm} BPM', '{bpm} BPM'),
  'ui.bpm': entry('Tempo {n} · {name}', 'Tempo {n} · {name}', 'Tempo {n} · {name}', 'Tempo {n} · {name}', '速度 {n} · {name}'),
  'ui.state': entry('État : {status}', 'State: {status}', 'Estado: {status}', 'Stato: {status}', '状态：{status}'),
  'ui.ready': entry('prêt', 'ready', 'listo', 'pronto', '就绪'),
  'ui.onlyFrench': entry('Seulement en français', 'Only in French', undefined, undefined, undefined),
  'ui.858e4ba7a29f': entry('PAUSE', 'Pause', 'Pausa', 'Pausa', '暂停'),
  'ui.set': entry('Créer un set', 'Create a set', 'Crear un set', 'Crea un set', '创建 set'),
  'ui.isReady': entry('{name} est prêt', '{name} is ready', '{name} está listo', '{name} è pronto', '{name} 已就绪'),
  'look.start': entry('Démarrer', 'Start', 'Iniciar', 'Avvia', '开始'),
  'ui.mine': entry('Harmonique · ma sélection', 'Harmonic · my selection', 'Armónica · mi selección', 'Armonica · la mia selezione', '和声 · 我的选择'),
};
const KEY_ALIASES = { 'ui.oldstart': 'look.start' };
const SOURCE_ALIASES = { 'ui.858e4ba7a29f': 'Pause' };

function runtime({ stored, install = true } = {}) {
  const ctx = createContext();
  if (stored !== undefined) ctx.localStorage.setItem('vexmora:language', stored);
  loadServed(ctx, 'vexmora-i18n.js');
  const i18n = ctx.VexMoraI18n;
  if (install) i18n.install(CATALOGUE, KEY_ALIASES, SOURCE_ALIASES);
  return { ctx, i18n };
}

test('keys resolve in the active locale, fall back to English, then to a fixed text', () => {
  const { i18n } = runtime();
  i18n.setLocale('es');
  const cases = [
    ['ui.library', undefined, 'Biblioteca'],
    ['ui.tracks', { n: 4 }, '4 pista(s)'],
    ['ui.tracks', {}, ' pista(s)'],
    ['ui.tracks', { n: null }, ' pista(s)'],
    ['ui.onlyFrench', undefined, 'Only in French'],
    ['ui.oldstart', undefined, 'Iniciar'],
    ['ui.nothing', undefined, 'Text unavailable'],
  ];
  for (const [key, params, want] of cases) assert.equal(i18n.t(key, params), want, key);
  assert.equal(i18n.resolve('ui.library', 'it'), 'Libreria');
  assert.equal(i18n.resolve('x', 'fr', { x: entry('a', 'b') }), 'a');
  assert.equal(String(i18n.ref('ui.library')), 'Biblioteca');
  i18n.setLocale('fr');
  assert.equal(String(i18n.ref('ui.tracks', { n: 2 })), '2 piste(s)', 'a reference follows the locale');
  assert.equal(i18n.t('ui.858e4ba7a29f'), 'PAUSE', 'French keyed texts come from the catalogue');
});

test('before installation nothing is translated and keys are unavailable', () => {
  const { i18n } = runtime({ install: false, stored: 'en' });
  assert.equal(i18n.getLocale(), 'en');
  assert.equal(i18n.message('Bibliothèque'), 'Bibliothèque');
  assert.equal(i18n.t('ui.library'), 'Text unavailable');
});

test('reverse lookup turns leftover texts into the active locale', () => {
  const { i18n } = runtime();
  const R = (v) => i18n.raw(v);
  const cases = [
    ['en', 'Bibliothèque', 'Library'],
    ['en', '  Bibliothèque  ', '  Library  '],
    ['en', 'bibliotheque', 'Library'],
    ['en', 'Ouvrir', 'Open'],
    ['en', 'Pause', 'Pause'],
    ['es', 'PAUSE', 'PAUSA'],
    ['es', 'Pause', 'Pausa'],
    ['es', 'Settings', 'Ajustes'],
    ['en', 'BIBLIOTHÈQUE', 'LIBRARY'],
    ['it', 'RÉGLAGES', 'IMPOSTAZIONI'],
    ['zh-CN', 'CRÉER UN SET', '创建 set'],
    ['en', 'CRÉER UN SET', 'CREATE A SET'],
    ['en', 'Bibliothèque · Réglages', 'Library · Settings'],
    ['en', 'Bibliothèque→ Réglages', 'Bibliothèque→ Réglages'],
    ['en', 'Bibliothèque → Réglages', 'Library → Settings'],
    ['en', 'Bibliothèque | Réglages', 'Library | Settings'],
    ['en', 'Réglages · Harmonique · ma sélection · prêt', 'Settings · Harmonic · my selection · ready'],
    ['it', 'Harmonique · ma sélection → Réglages', 'Armonica · la mia selezione → Impostazioni'],
    ['en', 'Bibliothèque\nRéglages', 'Library\nSettings'],
    ['en', '✓ Réglages', '✓ Settings'],
    ['en', '12 piste(s)', '12 track(s)'],
    ['en', '3,5 piste(s)', '3,5 track(s)'],
    ['en', '3.5 piste(s)', '3.5 track(s)'],
    ['en', R('7') + ' piste(s)', '7 track(s)'],
    ['en', 'beaucoup piste(s)', 'beaucoup piste(s)'],
    ['en', 'Tempo 128 · Deep House', 'Tempo 128 · Deep House'],
    ['en', 'Réglages · 124 BPM', 'Settings · 124 BPM'],
    ['en', 'État : prêt', 'State: ready'],
    ['en', 'ÉTAT : prêt', 'State: ready'],
    ['en', 'ÉTAT : PRÊT', 'STATE: READY'],
    ['it', 'Le deck est prêt', 'Le deck è pronto'],
    ['en', '{n} piste(s)', '{n} piste(s)'],
    ['en', R('{n} piste(s)') + ' · %s', '{n} piste(s) · %s'],
    ['en', R('Bibliothèque'), 'Bibliothèque'],
    ['en', R('Réglages') + ' · Bibliothèque', 'Réglages · Library'],
    ['en', '—', '—'],
    ['fr', 'Settings', 'Settings'],
  ];
  for (const [locale, source, want] of cases) {
    i18n.setLocale(locale, false);
    assert.equal(i18n.message(source), want, `${locale}: ${JSON.stringify(source)}`);
  }
});

test('a pattern fills its placeholder texts and the first key wins for a shared text', () => {
  const { i18n } = runtime();
  i18n.setLocale('it', false);
  assert.equal(i18n.message('Tempo 124 · Techno'), 'Tempo 124 · Techno');
  assert.equal(i18n.message('Ouvrir'), 'Apri');
  i18n.install({ 'ui.x': entry('Bonjour {name}', 'Hello {name}', 'Hola {name}', 'Ciao {name}', '你好 {name}') }, {}, {});
  assert.equal(i18n.message('Bonjour Zoé'), 'Ciao Zoé');
  assert.equal(i18n.message('Bibliothèque'), 'Bibliothèque', 'a new installation replaces the old maps');
});

test('unresolved French-looking texts are listed by the diagnostics', () => {
  const { i18n } = runtime();
  i18n.setLocale('en', false);
  const texts = ['Texte inconnu déjà vu', 'Choisir un dossier', 'Deep House 128', 'Réglages · Fermer tout'];
  const want = ['Choisir un dossier', 'Fermer tout', 'Texte inconnu déjà vu'];
  for (const text of texts) i18n.message(text);
  assert.deepEqual([...i18n.diagnostics().unresolved].sort(), want);
  // A re-render empties the list; texts shown again from remembered answers are listed again.
  i18n.setLocale('en', false);
  assert.deepEqual([...i18n.diagnostics().unresolved], []);
  for (const text of texts) i18n.message(text);
  const report = i18n.diagnostics();
  assert.deepEqual([...report.unresolved].sort(), want);
  assert.equal(report.keys, Object.keys(CATALOGUE).length);
  assert.equal(report.locale, 'en');
});

test('the locale is stored, announced, and followed from other windows', () => {
  const { ctx, i18n } = runtime();
  const seen = [];
  ctx.addEventListener('vexmora:language-changed', (event) => seen.push(event.detail.locale));
  assert.equal(i18n.getLocale(), 'fr');
  assert.equal(i18n.setLocale('it'), 'it');
  assert.equal(ctx.localStorage.getItem('vexmora:language'), 'it');
  assert.equal(i18n.setLocale('de'), 'en', 'an unsupported locale becomes English');
  assert.equal(ctx.localStorage.getItem('vexmora:language'), 'en');
  assert.equal(i18n.setLocale('es', false), 'es');
  assert.equal(ctx.localStorage.getItem('vexmora:language'), 'en', 'persist false does not store');

  const fromOtherWindow = (key, newValue) => {
    const event = new ctx.Event('storage');
    Object.assign(event, { key, newValue, storageArea: ctx.localStorage });
    ctx.dispatchEvent(event);
  };
  fromOtherWindow('vexmora:language', 'zh-CN');
  assert.equal(i18n.getLocale(), 'zh-CN');
  fromOtherWindow('other', 'fr');
  assert.equal(i18n.getLocale(), 'zh-CN');
  fromOtherWindow('vexmora:language', null);
  assert.equal(i18n.getLocale(), 'en', 'a removed value switches to English');
  assert.equal(ctx.localStorage.getItem('vexmora:language'), 'en');
  assert.deepEqual(seen, ['it', 'en', 'es', 'zh-CN', 'en']);
  assert.deepEqual([...i18n.supported()], ['fr', 'en', 'es', 'it', 'zh-CN']);
});

test('the stored locale is read at load; an unsupported one becomes English', () => {
  const cases = [[undefined, 'fr'], ['es', 'es'], ['zh-CN', 'zh-CN'], ['klingon', 'en'], ['', 'en']];
  for (const [stored, want] of cases) assert.equal(runtime({ stored }).i18n.getLocale(), want, String(stored));
});
