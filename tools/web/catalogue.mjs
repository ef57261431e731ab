// The text catalogue: entries are written per area in locales/catalog.d/*.json
// (merged in file-name order, key order kept) and turned into the served
// catalogue files and the script "vexmora-i18n-catalog.js".
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';

export const LOCALES = ['fr', 'en', 'es', 'it', 'zh-CN'];
const HEADER = '/* R14.61: generated from locales/catalog.json; DJ glossary reviewed. */';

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
        throw new Error(`catalogue key ${key} is in both ${origin[key]} and ${name}`);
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
