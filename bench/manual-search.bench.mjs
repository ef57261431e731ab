// The manual's search run on every key press while a reader types queries, beside
// a plain scan with String.prototype.includes over the same plain texts in the
// same run. Goal: a search within 5x the plain scan. The first search of each
// language (which folds every chapter once) is reported apart.
import { performance } from 'node:perf_hooks';
import { createContext, loadServed } from '../tests/support/web-vm.mjs';

const GOAL = 5;
const ROUNDS = 200;
const QUERIES = ['playlist xml', 'deplacer fichiers', 'pochettes manquantes', 'bridge hors ligne', 'raccourcis clavier F11',
  'duplicates', 'road map', 'reference deck', 'zzz nothing here', 'export rekordbox'];

const ctx = loadServed(createContext(), 'vm-manual-content.js', 'vm-manual.js');
const M = ctx.VexMoraManual;
const C = ctx.VexMoraManualContent;

// Every prefix a reader types, key by key.
const presses = QUERIES.flatMap((q) => Array.from({ length: q.length }, (_, i) => q.slice(0, i + 1)));

function plainScan(texts, query) {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  return texts.filter((text) => words.every((word) => text.includes(word))).length;
}

function time(fn) {
  const start = performance.now();
  let sink = 0;
  for (let r = 0; r < ROUNDS; r += 1) for (const q of presses) sink += fn(q);
  return { ms: performance.now() - start, sink };
}

for (const language of ['fr', 'en']) {
  const chapters = C[language].chapters;
  const first = performance.now();
  M.search(chapters, 'x');
  const firstMs = performance.now() - first;
  const texts = chapters.map((c) => `${c.title} ${M.plain(c.html)}`.toLowerCase());

  const base = time((q) => plainScan(texts, q));
  const ours = time((q) => M.search(chapters, q).length);
  const per = (ms) => ((ms / (ROUNDS * presses.length)) * 1000).toFixed(2);
  const ratio = ours.ms / base.ms;
  console.log(`${language}: ${presses.length} key presses x ${ROUNDS}, ${texts.reduce((n, t) => n + t.length, 0)} characters of text`);
  console.log(`  plain includes scan  ${per(base.ms)} µs per key press`);
  console.log(`  manual search        ${per(ours.ms)} µs per key press  (${ratio.toFixed(2)}x, goal ≤ ${GOAL}x: ${ratio <= GOAL ? 'met' : 'NOT met'})`);
  console.log(`  first search (folds every chapter once)  ${firstMs.toFixed(2)} ms`);
}
