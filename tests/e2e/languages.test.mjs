// Every page of the real program walked in every language: a visible text that
// reads as in French while another language is shown was left out of the
// catalogue (or written past the text runtime). Names, numbers and units are
// allowed; texts the catalogue keeps identical in a language are allowed there.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, quarnelBinary } from '../support/e2e.mjs';
import { mergeCatalogue } from '../../tools/web/catalogue.mjs';
import { WEB } from '../support/web-vm.mjs';

const LOCALES_DIR = path.join(WEB, 'locales');
const glossary = JSON.parse(fs.readFileSync(path.join(LOCALES_DIR, 'glossary.json'), 'utf8'));
const catalogue = mergeCatalogue(LOCALES_DIR);
const NAMES = [...glossary.lockedTerms, ...glossary.brands, 'Quarnel', 'OK', 'JavaScript', 'IndexedDB'];
// Texts that are data or a product name in every language, with why.
const ALLOWED = [
  /Mozilla\/5\.0/, // the browser's own name on the diagnostics page
];

const norm = (text) => String(text).normalize('NFC').replace(/\s+/g, ' ').trim();
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const NAME_WORDS = new RegExp(`^(?:[\\d\\s.,:;/%+×·–—()-]|${NAMES.map(escape).join('|')}|ms|s|min|h|dB|kbps|px)*$`, 'iu');

// Catalogue texts that translators kept the same as the French in a language.
function identicalIn(locale) {
  const same = new Set();
  for (const entry of Object.values(catalogue)) if (norm(entry[locale]) === norm(entry.fr)) same.add(norm(entry.fr));
  return same;
}

const allowed = (text, same) => !/\p{L}/u.test(text) || NAME_WORDS.test(text) || same.has(text) || ALLOWED.some((re) => re.test(text));

// Visible text nodes of the window, each once, normalised.
const VISIBLE_TEXTS = `(() => {
  const seen = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    const text = node.nodeValue.normalize('NFC').replace(/\\s+/g, ' ').trim();
    if (!text || !el || el.closest('script, style, [data-i18n-ignore]')) continue;
    if (!el.getClientRects().length || getComputedStyle(el).visibility === 'hidden') continue;
    seen.add(text);
  }
  return [...seen];
})()`;

let app;
let main;
before(async () => {
  app = await launchQuarnel();
  main = await app.page({ label: 'main' });
  await main.waitFor('window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"', { timeout: 30000 });
  await main.waitFor("typeof window.VexMoraProductUX?.navigate === 'function'", { timeout: 30000 });
});
after(async () => { await app?.close(); });

// Pages the router may show in another one's place (the stage is the LIVE desk once it exists; the
// old library pages are the library screen and its windows once it is mounted).
const LIBRARY = (id) => [id, 'library'];
const SHOWN_AS = { stage: ['stage', 'live'], import: LIBRARY('import'), quality: LIBRARY('quality'), advisor: LIBRARY('advisor'),
  analysis41: LIBRARY('analysis41'), zove: LIBRARY('zove'), set: ['set', 'generator'], saved: ['saved', 'generator'] };

async function showPage(id) {
  await main.evaluate(`window.VexMoraProductUX.navigate(${JSON.stringify(id)})`);
  const shown = JSON.stringify(SHOWN_AS[id] || [id]);
  await main.waitFor(`${shown}.includes(document.querySelector('.wrap > .section.active')?.id)`);
  if (id === 'diag') {
    await main.evaluate('document.getElementById("runTest").click()');
    await main.waitFor('!!document.querySelector("[data-self-test]")');
  }
  // The page's own repaint runs in the next frames.
  await main.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
  return main.evaluate(VISIBLE_TEXTS);
}

test('no visible text stays French in another language, on any page', async () => {
  const pages = await main.evaluate('[...document.querySelectorAll(".wrap > .section")].map((s) => s.id)');
  assert.ok(pages.length > 10, `pages found: ${pages}`);
  await main.evaluate('window.VexMoraI18n.setLocale("fr")');
  const french = {};
  for (const page of pages) french[page] = new Set(await showPage(page));
  const faults = [];
  for (const locale of ['en', 'es', 'it', 'zh-CN']) {
    await main.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)})`);
    const same = identicalIn(locale);
    for (const page of pages) {
      for (const text of await showPage(page)) {
        if (french[page].has(text) && !allowed(text, same)) faults.push(`${locale} ${page}: ${text}`);
      }
    }
  }
  await main.evaluate('window.VexMoraI18n.setLocale("fr")');
  assert.deepEqual([...new Set(faults)], []);
});

// The fonts the engine really drew a node with.
async function fontsOf(selector) {
  const { DOM, CSS } = main.client;
  await DOM.enable();
  await CSS.enable();
  const { root } = await DOM.getDocument({ depth: -1 });
  const { nodeId } = await DOM.querySelector({ nodeId: root.nodeId, selector });
  assert.ok(nodeId, `${selector} is on the page`);
  const { fonts } = await CSS.getPlatformFontsForNode({ nodeId });
  return fonts.map((font) => font.familyName);
}

test('French apostrophes and buttons take the installed Latin font; screenshots of the main pages in three languages', async () => {
  const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
  await main.evaluate('window.VexMoraI18n.setLocale("fr")');
  await showPage('settings41');
  // The language card sits in the settings page's appearance block.
  await main.evaluate('VexMoraSettings.browser.selectBlock("appearance"), true');
  assert.deepEqual(await fontsOf('.vm60-language-card label'), ['Liberation Sans'], '"Langue de l’interface" without the CJK apostrophe');
  await showPage('diag');
  assert.deepEqual(await fontsOf('#runTest'), ['Liberation Sans'], 'a core button is drawn in the Latin font, not a serif');
  for (const locale of ['fr', 'en', 'zh-CN']) {
    await main.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)})`);
    for (const [width, height] of [[1440, 900], [980, 650]]) {
      await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
      await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
      for (const page of ['home', 'import', 'settings41', 'diag']) {
        const texts = await showPage(page);
        if (page === 'import' && locale === 'zh-CN') {
          assert.ok(texts.includes('选择文件') && texts.includes('未选择文件'), 'the file chooser reads in Chinese');
          assert.equal(await main.evaluate('document.getElementById("xmlInput").getBoundingClientRect().width <= 1'), true, 'the engine\'s own control is out of sight');
        }
        await main.screenshot(path.join(shots, `lang-${locale}-${page}-${width}x${height}.png`));
      }
    }
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
  await main.evaluate('window.VexMoraI18n.setLocale("fr")');
});
