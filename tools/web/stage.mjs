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
import { rasterName, svgToWebp } from './raster.mjs';

// Source folders that the build turns into served files; never served themselves.
export const SOURCE_ONLY = ['core', 'locales/catalog.d'];

// One folder per area of the interface; a file below an area folder is served
// at its path below that folder, so the folders never show in a served name.
export const AREAS = ['shell', 'library', 'sets', 'prep', 'live', 'coach', 'covers', 'player', 'settings', 'home', 'help'];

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

function servedName(relPath) {
  const slash = relPath.indexOf('/');
  return slash > 0 && AREAS.includes(relPath.slice(0, slash)) ? relPath.slice(slash + 1) : relPath;
}

// Served name -> source file below webDir. Two sources with one served name fail the build.
export function servedFiles(webDir) {
  const files = new Map();
  for (const rel of listFiles(webDir)) {
    const name = servedName(rel);
    if (files.has(name)) throw new Error(`two files are served as ${name}: ${files.get(name)} and ${rel}`);
    files.set(name, rel);
  }
  return files;
}

// The source file of one served name ("vm-library.js" -> web/library/vm-library.js).
export function sourceOf(webDir, name) {
  const rel = servedFiles(webDir).get(name);
  if (!rel) throw new Error(`no source file is served as ${name}`);
  return path.join(webDir, rel);
}

function writeIfChanged(file, content) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const data = typeof content === 'string' ? Buffer.from(content, 'utf8') : content;
  if (fs.existsSync(file) && fs.readFileSync(file).equals(data)) return;
  fs.writeFileSync(file, data);
}

// The settings the host shares with the pages (bridge identity, link hosts),
// written from config/app.json as one served script.
export const HOST_SETTINGS_SCRIPT = 'vexmora-host-settings.js';

export function hostSettingsScript(appConfigFile) {
  const { bridge, links } = JSON.parse(fs.readFileSync(appConfigFile, 'utf8'));
  const settings = {
    bridge: {
      port: bridge.port,
      version: bridge.version,
      serviceIdentity: bridge.serviceIdentity,
      captureProtocol: bridge.captureProtocol,
      olderFamilies: bridge.olderFamilies,
    },
    links: { listeningSites: links.listeningSites, soundcloud: links.soundcloud, store: links.store },
  };
  return `// Written at build time from config/app.json.\n'use strict';\nvar VexMoraHostSettings = Object.freeze(JSON.parse(${JSON.stringify(JSON.stringify(settings))}));\n`;
}

export function stage(webDir, outDir) {
  const files = new Map();
  const appConfig = path.join(webDir, '..', 'config', 'app.json');
  if (fs.existsSync(appConfig)) files.set(HOST_SETTINGS_SCRIPT, Buffer.from(hostSettingsScript(appConfig), 'utf8'));
  for (const [name, rel] of servedFiles(webDir)) {
    const data = fs.readFileSync(path.join(webDir, rel));
    if (rasterName(name)) files.set(rasterName(name), svgToWebp(data));
    else files.set(name, data);
  }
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
