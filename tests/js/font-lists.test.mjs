import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT, WEB } from '../support/web-vm.mjs';

// Linux has neither the Windows fonts nor Arial: a list must reach an installed
// Latin font before the CJK font (whose "’" is full width) and end generic.
const LATIN_FONT = '"Liberation Sans"';
const LATIN_PACKAGE = 'fonts-liberation2';
const CJK_FONT = '"Noto Sans CJK SC"';
const GENERIC = new Set(['sans-serif', 'serif', 'monospace', 'system-ui', 'cursive', 'fantasy']);

function styleFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return styleFiles(file);
    return /\.(css|html)$/.test(entry.name) ? [file] : [];
  });
}

function fontLists(text) {
  return [...text.matchAll(/(?:font-family|--vm-font)\s*:\s*([^;}]+)/g)]
    .map((match) => match[1].trim())
    .filter((list) => !/^(inherit|initial|var\([^)]*\))$/.test(list))
    .map((list) => list.split(',').map((name) => name.trim()));
}

test('every font list reaches an installed Latin font before the CJK font and ends with a generic family', () => {
  const faults = [];
  for (const file of styleFiles(WEB)) {
    for (const names of fontLists(fs.readFileSync(file, 'utf8'))) {
      const where = `${path.relative(ROOT, file)}: ${names.join(', ')}`;
      // A list that ends in the shared list inherits its order.
      if (/^var\(--vm-font\)$/.test(names.at(-1))) continue;
      const latin = names.indexOf(LATIN_FONT);
      const cjk = names.indexOf(CJK_FONT);
      if (!GENERIC.has(names.at(-1))) faults.push(`${where} ends without a generic family`);
      if (latin < 0 && names.length > 1) faults.push(`${where} names no installed Latin font`);
      if (cjk >= 0 && latin > cjk) faults.push(`${where} reaches the CJK font first`);
    }
  }
  assert.deepEqual(faults, []);
  assert.match(fs.readFileSync(path.join(ROOT, 'scripts/install-deps.sh'), 'utf8'), new RegExp(`\\b${LATIN_PACKAGE}\\b`));
});
