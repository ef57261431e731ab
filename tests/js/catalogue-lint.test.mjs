import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { buildCatalogue, generatedKey, HEADER, lintCatalogue, mergeCatalogue } from '../../tools/web/catalogue.mjs';
import { createContext, loadServed, servedSource, WEB } from '../support/web-vm.mjs';

const LOCALES_DIR = path.join(WEB, 'locales');

function fixture(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-catalogue-'));
  fs.mkdirSync(path.join(dir, 'catalog.d'));
  for (const [name, content] of Object.entries(files)) {
    fs.writeFileSync(path.join(dir, name), JSON.stringify(content));
  }
  return dir;
}

test('the catalogue has five texts per entry with the French placeholders, and sound aliases', () => {
  assert.deepEqual(lintCatalogue(LOCALES_DIR), []);
});

test('the lint names each kind of fault', () => {
  const good = { fr: 'Un {n}', en: 'One {n}', es: 'Uno {n}', it: 'Uno {n}', 'zh-CN': '一 {n}' };
  const dir = fixture({
    'catalog.d/10-a.json': {
      'ui.aaaaaaaaaaaa': good,
      'ui.bbbbbbbbbbbb': { ...good, it: 'Uno {count}' },
      'ui.cccccccccccc': { fr: 'x', en: 'x', es: 'x', it: 'x' },
      'ui.dddddddddddd': { ...good, 'zh-CN': '' },
      'Bad Key': good,
    },
    'key-aliases.json': { 'ui.aaaaaaaaaaaa': 'ui.bbbbbbbbbbbb', 'ui.eeeeeeeeeeee': 'look.none' },
    'source-aliases.json': { 'ui.ffffffffffff': 'Pause', 'ui.bbbbbbbbbbbb': 'Pause' },
  });
  const faults = lintCatalogue(dir).join('\n');
  for (const expected of [
    'ui.bbbbbbbbbbbb: it placeholders {count} differ from French {n}',
    'ui.cccccccccccc: members en,es,fr,it, want fr,en,es,it,zh-CN',
    'ui.dddddddddddd: zh-CN text missing',
    'Bad Key: neither a generated nor a named key',
    'key alias ui.aaaaaaaaaaaa is still in the catalogue',
    'key alias ui.eeeeeeeeeeee points to missing look.none',
    'source alias ui.ffffffffffff names no catalogue key',
    'source alias ui.bbbbbbbbbbbb: its text is not the one the key was made from',
  ]) assert.ok(faults.includes(expected), `missing fault: ${expected}\n${faults}`);
  assert.ok(!faults.includes('ui.aaaaaaaaaaaa:'), 'a sound entry is not reported');

  // Two areas may carry the same entry, never two versions of it.
  fs.writeFileSync(path.join(dir, 'catalog.d/20-b.json'), JSON.stringify({ 'ui.aaaaaaaaaaaa': good }));
  assert.equal(lintCatalogue(dir).join('\n'), faults);
  fs.writeFileSync(path.join(dir, 'catalog.d/20-b.json'), JSON.stringify({ 'ui.aaaaaaaaaaaa': { ...good, es: 'Otro {n}' } }));
  assert.deepEqual(lintCatalogue(dir), ['catalogue key ui.aaaaaaaaaaaa differs between 10-a.json and 20-b.json']);
});

test('the generated script installs exactly the data files, in key order', () => {
  const files = new Map(buildCatalogue(LOCALES_DIR));
  const script = files.get('vexmora-i18n-catalog.js');
  const [header, call, rest] = script.split('\n');
  assert.equal(header, HEADER);
  assert.equal(rest, '');
  const calls = [];
  vm.runInNewContext(call, { window: { VexMoraI18n: { install: (...args) => calls.push(args) } } });
  assert.equal(calls.length, 1);
  const [catalogue, keyAliases, sourceAliases] = calls[0];
  const merged = mergeCatalogue(LOCALES_DIR);
  assert.deepEqual(Object.keys(catalogue), Object.keys(merged));
  assert.deepEqual(JSON.parse(JSON.stringify(catalogue)), merged);
  assert.deepEqual(JSON.parse(JSON.stringify(keyAliases)), JSON.parse(fs.readFileSync(path.join(LOCALES_DIR, 'key-aliases.json'), 'utf8')));
  assert.deepEqual(JSON.parse(JSON.stringify(sourceAliases)), JSON.parse(fs.readFileSync(path.join(LOCALES_DIR, 'source-aliases.json'), 'utf8')));
  assert.deepEqual(JSON.parse(files.get('locales/catalog.json')), merged);
  const english = JSON.parse(files.get('locales/en.json'));
  assert.deepEqual(Object.keys(english), Object.keys(merged));
});

test('"Pause" and its later spelling "PAUSE" reach the same entry', () => {
  assert.equal(generatedKey('Pause'), 'ui.858e4ba7a29f');
  const ctx = createContext();
  loadServed(ctx, 'vexmora-i18n.js');
  vm.runInContext(new Map(buildCatalogue(LOCALES_DIR)).get('vexmora-i18n-catalog.js'), ctx);
  ctx.VexMoraI18n.setLocale('es', false);
  assert.equal(ctx.VexMoraI18n.message('Pause'), 'Pausa');
  assert.equal(ctx.VexMoraI18n.message('PAUSE'), 'PAUSA');
});

// Keys written in the page markup and in the core's [key, French] pairs must exist,
// and a pair's French text must be the entry's own (or its source alias).
test('every key the main page and its core use is in the catalogue with that French text', () => {
  const catalogue = mergeCatalogue(LOCALES_DIR);
  const sourceAliases = JSON.parse(fs.readFileSync(path.join(LOCALES_DIR, 'source-aliases.json'), 'utf8'));
  const faults = [];
  const html = fs.readFileSync(servedSource('index.html'), 'utf8');
  for (const [, key] of html.matchAll(/data-i18n(?:-[a-z-]+)?="([^"]+)"/g)) {
    if (!catalogue[key]) faults.push(`index.html: ${key}`);
  }
  const coreDir = path.join(WEB, 'core');
  for (const name of fs.readdirSync(coreDir).filter((n) => n.endsWith('.js'))) {
    const source = fs.readFileSync(path.join(coreDir, name), 'utf8');
    for (const [, key, french] of source.matchAll(/\['(ui\.[0-9a-f]{12})',\s*'((?:[^'\\]|\\.)*)'\]/g)) {
      const text = french.replace(/\\(.)/g, '$1');
      if (!catalogue[key]) faults.push(`${name}: ${key} missing`);
      else if (catalogue[key].fr !== text && sourceAliases[key] !== text) faults.push(`${name}: ${key} is "${catalogue[key].fr}", not "${text}"`);
    }
  }
  assert.deepEqual(faults, []);
});
