import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { servedFiles } from '../../tools/web/stage.mjs';

function tree(files) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-stage-'));
  for (const rel of files) {
    fs.mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
    fs.writeFileSync(path.join(root, rel), rel);
  }
  return root;
}

test('area folders vanish from served names, other folders and source folders do not', () => {
  const root = tree(['shell/index.html', 'library/vm-library.js', 'locales/glossary.json', 'core/10-x.js', 'images/a.svg', 'shell/img/b.svg']);
  assert.deepEqual(Object.fromEntries(servedFiles(root)), {
    'images/a.svg': 'images/a.svg',
    'img/b.svg': 'shell/img/b.svg',
    'index.html': 'shell/index.html',
    'locales/glossary.json': 'locales/glossary.json',
    'vm-library.js': 'library/vm-library.js',
  });
});

test('two sources served under one name fail', () => {
  const root = tree(['shell/vm-look.js', 'live/vm-look.js']);
  assert.throws(() => servedFiles(root), /two files are served as vm-look\.js/);
});
