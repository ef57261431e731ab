// The accent palette's model and the page title tables.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { WEB, createContext, evaluate, loadCore, loadServed } from '../support/web-vm.mjs';

test('accent names normalise to a palette, orange overriding nothing', () => {
  const ctx = loadServed(createContext(), 'vm-accent.js');
  const accent = (expression) => evaluate(ctx, `JSON.stringify(${expression})`);
  const cases = [['"VERT"', 'vert'], ['"green"', 'orange'], ['""', 'orange'], ['1', 'orange'], ['"x".repeat(1 << 20)', 'orange'],
    ['null', 'orange'], ['"Or"', 'or'], ['"constructor"', 'orange']];
  for (const [input, expected] of cases) assert.equal(JSON.parse(accent(`VexMoraAccent.normalize(${input})`)), expected, input);
  assert.equal(accent('VexMoraAccent.vars("orange")'), 'null');
  assert.deepEqual(JSON.parse(accent('VexMoraAccent.vars("CYAN")')),
    { '--vm-accent': '#22d3ee', '--vm-accent-deep': '#0e7490', '--vm-accent-cream': '#cffafe' });
  assert.equal(evaluate(ctx, 'Object.isFrozen(VexMoraAccent.PALETTE) && Object.isFrozen(VexMoraAccent.PALETTE.or) && Object.isFrozen(VexMoraAccent.ORDER)'), true);
  assert.equal(evaluate(ctx, 'VexMoraAccent.browser'), undefined, 'no browser half without a page');
});

test('every page title reads in the five languages, and an unknown page shows the home row', () => {
  const ctx = loadCore(createContext(), (name) => ['10-helpers.js', '11-state.js', '12-router.js', '18-bridge.js', '68-page-titles.js'].includes(name));
  const rows = JSON.parse(evaluate(ctx, 'JSON.stringify({ router: ROUTER_TITLES, change: PAGE_CHANGE_TITLES, unknown: routerTitle("tools") })'));
  assert.deepEqual(rows.unknown, rows.router.home);
  const catalogue = {};
  const dir = path.join(WEB, 'locales', 'catalog.d');
  for (const file of fs.readdirSync(dir)) Object.assign(catalogue, JSON.parse(fs.readFileSync(path.join(dir, file), 'utf8')));
  const byFrench = new Map(Object.values(catalogue).map((entry) => [entry.fr, entry]));
  for (const [page, texts] of [...Object.entries(rows.router), ...Object.entries(rows.change)]) {
    for (const french of texts) {
      const entry = byFrench.get(french);
      assert.ok(entry, `${page}: "${french}" has a catalogue entry`);
      for (const lang of ['en', 'es', 'it', 'zh-CN']) assert.ok(entry[lang], `${page}: "${french}" in ${lang}`);
    }
  }
});
