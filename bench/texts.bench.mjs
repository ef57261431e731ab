// The visible texts of a 50,000-track library shown through the text runtime,
// in English beside French (where nothing is looked up) in the same run. Rows
// are written as the renderers write them: outside values (titles, artists,
// genres, comments, file names) marked raw, interface labels as they stand.
// The same rows with nothing marked show what the marking saves.
import { mergeCatalogue } from '../tools/web/catalogue.mjs';
import path from 'node:path';
import fs from 'node:fs';
import { createContext, loadServed, WEB } from '../tests/support/web-vm.mjs';

const TRACKS = Number(process.env.BENCH_TRACKS) || 50000;
const ROUNDS = 3;
const GOAL = 2;

// Deterministic rows: each field steps through its list at its own pace.
function trackRows(count) {
  const words = ['Night', 'Drive', 'Echo', 'Pulse', 'Velvet', 'Signal', 'Horizon', 'Motion', 'Gravity', 'Neon',
    'Rise', 'Deep', 'Ocean', 'Fire', 'Crystal', 'Static', 'Dream', 'Tribe', 'Orbit', 'Lumière', 'Été', 'Réglages'];
  const genres = ['Tech House', 'Deep House', 'Melodic Techno', 'Techno', 'Afro House', 'Drum & Bass', 'Nu Disco', ''];
  const comments = ['', '', 'Energy 7', '{n} pistes', '%s', 'Aucune piste · intro longue', 'vinyl rip | 320', 'Bibliothèque'];
  const keys = ['1A', '2A', '8B', '12B', 'Am', 'F#m', ''];
  const at = (list, i, pace) => list[(i * pace) % list.length];
  const title = (i, n) => Array.from({ length: n }, (unused, k) => at(words, i + k * 5, 7 + k)).join(' ');
  return Array.from({ length: count }, (unused, i) => {
    // Every title and artist differs, as in a real collection: no remembered answer helps.
    const artist = `${title(i * 3, 2)} ${i % 4999}`;
    const name = `${title(i, 1 + (i % 3))} ${i}` + (i % 10 < 3 ? ' (Extended Mix)' : '');
    const seconds = 150 + ((i * 37) % 400);
    return {
      outside: [name, artist, at(genres, i, 3), at(comments, i, 5), `${artist} - ${name}.mp3`],
      plain: [(90 + ((i * 13) % 800) / 10).toFixed(1), at(keys, i, 2), `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`],
      labels: [i % 3 ? 'Disponible' : 'Hors ligne', `${1 + (i % 9)} cue(s)`],
    };
  });
}

function runtime() {
  const ctx = createContext();
  loadServed(ctx, 'vexmora-i18n.js');
  const localesDir = path.join(WEB, 'locales');
  const read = (name) => JSON.parse(fs.readFileSync(path.join(localesDir, name), 'utf8'));
  ctx.VexMoraI18n.install(mergeCatalogue(localesDir), read('key-aliases.json'), read('source-aliases.json'));
  return ctx.VexMoraI18n;
}

function rowTexts(rows, i18n, marked) {
  const texts = [];
  for (const row of rows) {
    for (const value of row.outside) texts.push(marked ? i18n.raw(value) : value);
    texts.push(...row.plain, ...row.labels);
  }
  return texts;
}

function timeShowing(locale, marked, rows) {
  const times = [];
  let shown = 0;
  for (let round = 0; round < ROUNDS; round += 1) {
    // A fresh runtime per round: nothing remembered from an earlier round.
    const i18n = runtime();
    i18n.setLocale(locale, false);
    const texts = rowTexts(rows, i18n, marked);
    const started = performance.now();
    for (const text of texts) shown += i18n.message(text).length;
    times.push(performance.now() - started);
  }
  if (!shown) throw new Error('nothing shown');
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

const rows = trackRows(TRACKS);
const french = timeShowing('fr', true, rows);
const english = timeShowing('en', true, rows);
const chinese = timeShowing('zh-CN', true, rows);
const unmarked = timeShowing('en', false, rows);
const ms = (value) => value.toFixed(1).padStart(8) + ' ms';
console.log(`visible texts of ${TRACKS} tracks (${rows.length * 10} texts), median of ${ROUNDS}`);
console.log(`  French (baseline)            ${ms(french)}`);
console.log(`  English                      ${ms(english)}   ${(english / french).toFixed(2)}x French (goal <= ${GOAL}x)`);
console.log(`  Chinese                      ${ms(chinese)}   ${(chinese / french).toFixed(2)}x French`);
console.log(`  English, values not marked   ${ms(unmarked)}   ${(unmarked / french).toFixed(2)}x French`);
