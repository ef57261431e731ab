// The text catalogue: entries are written per area in locales/catalog.d/*.json
// (merged in file-name order, key order kept) and turned into the served
// catalogue files and the script "vexmora-i18n-catalog.js".
//
//   node tools/web/catalogue.mjs key "Texte français"   prints the generated key of a text
//   node tools/web/catalogue.mjs lint [locales-dir]     lists the catalogue's faults
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';

export const LOCALES = ['fr', 'en', 'es', 'it', 'zh-CN'];
export const HEADER = '/* R14.61: generated from locales/catalog.json; DJ glossary reviewed. */';

export function generatedKey(frenchText) {
  return 'ui.' + crypto.createHash('sha256').update(frenchText, 'utf8').digest('hex').slice(0, 12);
}

function readJson(file, fallback) {
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : fallback;
}

export function mergeCatalogue(localesDir) {
  const partsDir = path.join(localesDir, 'catalog.d');
  const catalogue = {};
  const origin = {};
  const parts = fs.existsSync(partsDir) ? fs.readdirSync(partsDir).filter((n) => n.endsWith('.json')).sort() : [];
  for (const name of parts) {
    const entries = readJson(path.join(partsDir, name), {});
    for (const [key, entry] of Object.entries(entries)) {
      if (Object.prototype.hasOwnProperty.call(catalogue, key)) {
        // Two areas may share a common text; they must then agree on every translation.
        if (JSON.stringify(catalogue[key]) === JSON.stringify(entry)) continue;
        throw new Error(`catalogue key ${key} differs between ${origin[key]} and ${name}`);
      }
      catalogue[key] = entry;
      origin[key] = name;
    }
  }
  return catalogue;
}

// Returns [served relative path, text] pairs.
export function buildCatalogue(localesDir) {
  const catalogue = mergeCatalogue(localesDir);
  const keyAliases = readJson(path.join(localesDir, 'key-aliases.json'), {});
  const sourceAliases = readJson(path.join(localesDir, 'source-aliases.json'), {});
  const out = [['locales/catalog.json', JSON.stringify(catalogue, null, 2) + '\n']];
  for (const locale of LOCALES) {
    const flat = {};
    for (const [key, entry] of Object.entries(catalogue)) flat[key] = entry[locale];
    out.push([`locales/${locale}.json`, JSON.stringify(flat, null, 2) + '\n']);
  }
  const call = `window.VexMoraI18n.install(${JSON.stringify(catalogue)},${JSON.stringify(keyAliases)},${JSON.stringify(sourceAliases)});`;
  out.push(['vexmora-i18n-catalog.js', `${HEADER}\n${call}\n`]);
  return out;
}

function placeholders(text) {
  return [...String(text).matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort().join(',');
}

// Faults of the catalogue data, as readable lines (an empty list when sound).
export function lintCatalogue(localesDir) {
  const faults = [];
  let catalogue;
  try {
    catalogue = mergeCatalogue(localesDir);
  } catch (error) {
    return [error.message];
  }
  for (const [key, entry] of Object.entries(catalogue)) {
    if (!entry || typeof entry !== 'object' || Array.isArray(entry)) { faults.push(`${key}: not an entry object`); continue; }
    const members = Object.keys(entry).sort().join(',');
    if (members !== [...LOCALES].sort().join(',')) faults.push(`${key}: members ${members}, want ${LOCALES.join(',')}`);
    for (const locale of LOCALES) {
      if (typeof entry[locale] !== 'string' || !entry[locale].trim()) faults.push(`${key}: ${locale} text missing`);
      else if (placeholders(entry[locale]) !== placeholders(entry.fr)) faults.push(`${key}: ${locale} placeholders {${placeholders(entry[locale])}} differ from French {${placeholders(entry.fr)}}`);
    }
    if (!/^ui\.[0-9a-f]{12}$/.test(key) && !/^[a-zA-Z][\w-]*(\.[\w-]+)+$/.test(key)) faults.push(`${key}: neither a generated nor a named key`);
  }
  const keyAliases = readJson(path.join(localesDir, 'key-aliases.json'), {});
  for (const [old, target] of Object.entries(keyAliases)) {
    if (Object.prototype.hasOwnProperty.call(catalogue, old)) faults.push(`key alias ${old} is still in the catalogue`);
    if (!Object.prototype.hasOwnProperty.call(catalogue, target)) faults.push(`key alias ${old} points to missing ${target}`);
  }
  const sourceAliases = readJson(path.join(localesDir, 'source-aliases.json'), {});
  for (const [key, text] of Object.entries(sourceAliases)) {
    if (!Object.prototype.hasOwnProperty.call(catalogue, key)) faults.push(`source alias ${key} names no catalogue key`);
    else if (/^ui\./.test(key) && generatedKey(text) !== key) faults.push(`source alias ${key}: its text is not the one the key was made from`);
  }
  return faults;
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) {
  const [command, arg] = process.argv.slice(2);
  if (command === 'key' && arg !== undefined) {
    console.log(generatedKey(arg));
  } else if (command === 'lint') {
    const faults = lintCatalogue(arg || path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../web/locales'));
    for (const fault of faults) console.log(fault);
    process.exit(faults.length ? 1 : 0);
  } else {
    console.error('usage: catalogue.mjs key <French text> | lint [locales-dir]');
    process.exit(2);
  }
}
