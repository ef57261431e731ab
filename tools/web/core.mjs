// The main page's core script is written as several files by concern in
// web/core/ and served as one closed function scope inside index.html.
import fs from 'node:fs';
import path from 'node:path';

export const CORE_MARKER = '<script data-vm-core></script>';

export function coreSourceFiles(coreDir) {
  return fs.readdirSync(coreDir).filter((name) => name.endsWith('.js')).sort()
    .map((name) => path.join(coreDir, name));
}

export function coreSource(coreDir) {
  return coreSourceFiles(coreDir)
    .map((file) => `// ${path.basename(file)}\n${fs.readFileSync(file, 'utf8')}`)
    .join('\n');
}

export function assembleCore(indexHtml, coreDir) {
  const script = `<script>\n(function () {\n'use strict';\n${coreSource(coreDir)}\n})();\n</script>`;
  return indexHtml.replace(CORE_MARKER, () => script);
}
