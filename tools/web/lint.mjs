// Lints the interface scripts as the pages load them: each served script on
// its own, and the core files as the one script index.html assembles.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import { coreSourceFiles } from './core.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const WEB = path.join(ROOT, 'web');

function servedScripts(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'core' ? [] : servedScripts(file);
    return entry.name.endsWith('.js') ? [file] : [];
  });
}

// The core files joined, with where each one starts, to report file and line.
function assembledCore() {
  const parts = [];
  let line = 1;
  const texts = coreSourceFiles(path.join(WEB, 'core')).map((file) => {
    const text = fs.readFileSync(file, 'utf8').replace(/\n?$/, '\n');
    parts.push({ file, line });
    line += text.split('\n').length - 1;
    return text;
  });
  return { text: texts.join(''), parts };
}

function coreFileAt(parts, line) {
  const part = parts.filter((p) => p.line <= line).at(-1);
  return { file: part.file, line: line - part.line + 1 };
}

export async function lintWeb() {
  const eslint = new ESLint({ cwd: ROOT });
  const faults = [];
  const note = (file, message, line) => faults.push(`${path.relative(ROOT, file)}:${line}:${message.column} ${message.message} (${message.ruleId ?? 'parse'})`);
  for (const result of await eslint.lintFiles(servedScripts(WEB))) {
    for (const message of result.messages) note(result.filePath, message, message.line);
  }
  const core = assembledCore();
  const [result] = await eslint.lintText(core.text, { filePath: path.join(WEB, 'core', 'assembled.js') });
  for (const message of result.messages) {
    const where = coreFileAt(core.parts, message.line);
    note(where.file, message, where.line);
  }
  return faults;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const faults = await lintWeb();
  for (const fault of faults) console.log(fault);
  console.log(faults.length ? `${faults.length} lint fault(s)` : 'interface lint clean');
  process.exit(faults.length ? 1 : 0);
}
