#!/usr/bin/env node
// Stages what the program serves: the web folder minus its source-only parts,
// plus the generated text catalogue, the core script assembled into
// index.html and a content security policy written into every page.
//
//   node tools/web/stage.mjs <web-dir> <out-dir>
import fs from 'node:fs';
import path from 'node:path';
import { buildCatalogue } from './catalogue.mjs';
import { assembleCore, CORE_MARKER } from './core.mjs';
import { writePolicy } from './csp.mjs';

// Source folders that the build turns into served files; never served themselves.
export const SOURCE_ONLY = ['core', 'locales/catalog.d'];

function listFiles(root, rel = '') {
  const out = [];
  for (const entry of fs.readdirSync(path.join(root, rel), { withFileTypes: true })) {
    const relPath = rel ? `${rel}/${entry.name}` : entry.name;
    if (SOURCE_ONLY.includes(relPath)) continue;
    if (entry.isDirectory()) out.push(...listFiles(root, relPath));
    else if (entry.isFile()) out.push(relPath);
  }
  return out.sort();
}

function writeIfChanged(file, content) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const data = typeof content === 'string' ? Buffer.from(content, 'utf8') : content;
  if (fs.existsSync(file) && fs.readFileSync(file).equals(data)) return;
  fs.writeFileSync(file, data);
}

export function stage(webDir, outDir) {
  const files = new Map();
  for (const rel of listFiles(webDir)) files.set(rel, fs.readFileSync(path.join(webDir, rel)));
  for (const [rel, text] of buildCatalogue(path.join(webDir, 'locales'))) files.set(rel, Buffer.from(text, 'utf8'));
  const index = files.get('index.html');
  if (index && index.includes(CORE_MARKER)) {
    files.set('index.html', Buffer.from(assembleCore(index.toString('utf8'), path.join(webDir, 'core')), 'utf8'));
  }
  for (const [rel, data] of files) {
    if (rel.endsWith('.html')) files.set(rel, Buffer.from(writePolicy(data.toString('utf8')), 'utf8'));
  }
  const wanted = new Set();
  for (const [rel, data] of files) {
    wanted.add(path.join(outDir, rel));
    writeIfChanged(path.join(outDir, rel), data);
  }
  removeStale(outDir, wanted);
  return [...files.keys()].sort();
}

function removeStale(dir, wanted) {
  if (!fs.existsSync(dir)) return;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      removeStale(full, wanted);
      if (fs.readdirSync(full).length === 0) fs.rmdirSync(full);
    } else if (!wanted.has(full)) {
      fs.unlinkSync(full);
    }
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) {
  const [webDir, outDir] = process.argv.slice(2);
  if (!webDir || !outDir) {
    console.error('usage: stage.mjs <web-dir> <out-dir>');
    process.exit(2);
  }
  stage(webDir, outDir);
}
