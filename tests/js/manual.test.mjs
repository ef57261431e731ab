// The built-in manual's model: language choice, texts, the plain-text reduction,
// the search, and the integrity of the two contents and their screenshots.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createContext, loadServed, WEB } from '../support/web-vm.mjs';
import { isWebp } from '../../tools/manual-shots.mjs';

const ctx = loadServed(createContext(), 'vm-manual-content.js', 'vm-manual.js');
const M = ctx.VexMoraManual;
const C = ctx.VexMoraManualContent;
const ids = (list) => Array.from(list, (chapter) => chapter.id);
const ALL = Array.from({ length: 14 }, (_, i) => `ch${i + 1}`);

test('a French locale, or none, gives French; every other locale gives English', () => {
  const cases = [[undefined, 'fr'], [null, 'fr'], ['', 'fr'], ['fr', 'fr'], ['FR-ca', 'fr'], ['en', 'en'], ['it', 'en'], ['es', 'en'], ['zh-CN', 'en'], ['de', 'en']];
  for (const [locale, expected] of cases) assert.equal(M.lang(locale), expected, String(locale));
  assert.equal(M.content('it'), C.en);
  assert.equal(M.content('fr-FR'), C.fr);
});

test('the content falls back to French, and to nothing without the data module', () => {
  const onlyFrench = loadServed(createContext({ VexMoraManualContent: { fr: C.fr } }), 'vm-manual.js');
  assert.equal(onlyFrench.VexMoraManual.content('en'), C.fr);
  const none = loadServed(createContext(), 'vm-manual.js');
  assert.equal(none.VexMoraManual.content('fr'), null);
  assert.equal(none.VexMoraManual.browser, undefined, 'no page, no browser half');
});

test('fill replaces every {name} and leaves nothing for a missing value', () => {
  const cases = [
    ['{n} chapitre(s) sur {t}', { n: 3, t: 14 }, '3 chapitre(s) sur 14'],
    ['Aucun chapitre ne parle de « {q} ».', {}, 'Aucun chapitre ne parle de «  ».'],
    ['{t} chapters', { t: 0 }, '0 chapters'],
    ['{a-b} {x}', { x: 'y' }, '{a-b} y'],
  ];
  for (const [text, vars, expected] of cases) assert.equal(M.fill(text, vars), expected);
  assert.equal(M.UI.fr.all, '{t} chapitres');
  assert.equal(Object.keys(M.UI.fr).length, 9);
  assert.deepEqual(Object.keys(M.UI.en), Object.keys(M.UI.fr));
});

test('plain drops tags and entities and folds white space', () => {
  const cases = [
    ['<p>Un&nbsp;<strong>set</strong></p>', 'Un set'],
    ['Drum &amp; Bass', 'Drum & Bass'],
    ['a&eacute;b &#8217; c', 'a b c'],
    ['a &amp;lt; b', 'a &lt; b'],
    ['<figure><img alt="chat" src="manual-v2/x.webp"><figcaption>Légende</figcaption></figure>', 'Légende'],
    ['  \n ', ''],
  ];
  for (const [html, expected] of cases) assert.equal(M.plain(html), expected);
});

test('search folds case and accents, needs every word, and ignores markup', () => {
  const chapters = [
    { id: 'a', title: '1. Import', html: '<p>Exporte la PLAYLIST au format <em>XML</em>.</p>' },
    { id: 'b', title: '2. Sets', html: '<p>Une playlist seulement.</p><figure><img alt="xml" src="manual-v2/xml.webp"><figcaption>Set</figcaption></figure>' },
    { id: 'c', title: '3. Rangement', html: '<p>Déplacer les fichiers.</p>' },
  ];
  const cases = [
    ['PLAYLIST xml', ['a']],
    ['xml playlist', ['a']],
    ['deplacer', ['c']],
    ['DÉPLACER', ['c']],
    ['rangement fichiers', ['c']],
    ['figure', []],
    ['webp', []],
    ['<b>', []],
    ['   ', ['a', 'b', 'c']],
    ['', ['a', 'b', 'c']],
    ['x'.repeat(1000), []],
  ];
  for (const [query, expected] of cases) assert.deepEqual(ids(M.search(chapters, query)), expected, JSON.stringify(query.slice(0, 20)));
  assert.deepEqual(ids(M.search(null, 'x')), []);
});

test('search over the real manual: alt texts, tags and file names are not found', () => {
  for (const query of ['figure', 'figcaption', 'loading', 'manual-v2', 'webp', 'alt=']) {
    assert.deepEqual(ids(M.search(C.fr.chapters, query)), [], query);
  }
  assert.ok(M.search(C.fr.chapters, 'xml rekordbox').length >= 2);
  assert.ok(M.search(C.fr.chapters, 'deplacer').length >= 1, 'an accent-free query finds Déplacer / déplacement');
});

test('both contents hold the fourteen chapters in order, allowed markup only, and every figure exists', () => {
  const allowed = new Set(['p', 'h3', 'ul', 'ol', 'li', 'strong', 'em', 'hr', 'table', 'thead', 'tbody', 'tr', 'th', 'td', 'figure', 'img', 'figcaption']);
  const figures = {};
  for (const language of ['fr', 'en']) {
    const content = C[language];
    assert.ok(content.title && content.intro, language);
    assert.deepEqual(ids(content.chapters), ALL, language);
    figures[language] = [];
    content.chapters.forEach((chapter, i) => {
      assert.match(chapter.title, new RegExp(`^${i + 1}\\. \\S`), `${language} ${chapter.id} title`);
      for (const [, tag] of chapter.html.matchAll(/<\/?([a-z0-9]+)/gi)) assert.ok(allowed.has(tag), `${language} ${chapter.id}: <${tag}>`);
      const opened = (chapter.html.match(/<figure>/g) || []).length;
      const images = [...chapter.html.matchAll(/<figure><img loading="lazy" alt="([^"]+)" src="manual-v2\/([^"]+)"><figcaption>[^<]+<\/figcaption><\/figure>/g)];
      assert.equal(images.length, opened, `${language} ${chapter.id}: every figure holds one image and a caption`);
      for (const [, , file] of images) {
        figures[language].push(`${chapter.id}:${file}`);
        const bytes = fs.readFileSync(path.join(WEB, 'help/manual-v2', file));
        assert.ok(isWebp(bytes), `${file} is a WebP picture`);
      }
    });
  }
  const frOnly = figures.fr.filter((f) => !figures.en.includes(f));
  assert.deepEqual(frOnly, ['ch12:19-quoi-de-neuf.webp'], 'one screenshot of chapter 12 is French only');
  assert.deepEqual(figures.en.filter((f) => !figures.fr.includes(f)), []);
  const files = new Set(figures.fr.map((f) => f.split(':')[1]));
  assert.equal(files.size, 28);
  assert.deepEqual([...files].sort(), fs.readdirSync(path.join(WEB, 'help/manual-v2')).sort(), 'no screenshot file is left unused');
});
