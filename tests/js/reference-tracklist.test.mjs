import test from 'node:test';
import assert from 'node:assert/strict';
import { loadCore } from '../support/web-vm.mjs';
import { engineContext } from './engine-context.mjs';

const plain = (x) => JSON.parse(JSON.stringify(x));

function context(tracks) {
  const env = engineContext({ tracks, saved: [] });
  env.run(`var textTable = (table) => (name, params) => String(table[name][1]).replace(/\\{(\\w+)\\}/g, (w, k) => String(params?.[k] ?? ''));
    var plainText = (v) => String(v ?? '');`);
  loadCore(env.ctx, (n) => n === '85-reference-tracklist.js');
  return env;
}

const track = (id, artist, name, bpm, key, genre, extra = {}) => ({ id, artist, name, bpm, key, genre, location: `file://localhost/m/${id}.mp3`, ...extra });

test('a pasted line gives its artist, title, tempo, key and genre; malformed lines are skipped', () => {
  const { ctx, run } = context([]);
  ctx.text = [
    '3) Artist A – Title B (Extended Mix) | 124 | Am | Tech House',
    '', '   ', 'Artist-Title', 'Title only', 'A - B - C', '12. X — Y | abc | 8a', 'P - Q | 126 | 13A',
    `L - ${'<b>x</b>'.repeat(1500)}`,
  ].join('\r\n');
  assert.deepEqual(plain(run('parseReference(text)')), [
    { artist: 'Artist A', name: 'Title B (Extended Mix)', bpm: 124, key: '8A', genre: 'Tech House' },
    { artist: 'A', name: 'B - C', bpm: 0, key: '', genre: '' },
    { artist: 'X', name: 'Y', bpm: 0, key: '8A', genre: '' },
    { artist: 'P', name: 'Q', bpm: 126, key: '13A', genre: '' },
    { artist: 'L', name: '<b>x</b>'.repeat(1500), bpm: 0, key: '', genre: '' },
  ]);
  ctx.text = Array.from({ length: 151 }, (_, i) => `A${i} - T${i}`).join('\n');
  assert.equal(run('parseReference(text).length'), 150);
  assert.equal(run('parseReference(text)[149].artist'), 'A149');
});

test('candidates: an exact title first, the tempo floor, stable order, one pick per title', () => {
  const lib = [
    track('1', 'Other', 'Night Drive', 124, '8A', 'Tech House'),
    track('2', 'Artist A', 'Title B', 150, '3B', 'Trance'),
    track('3', 'Someone', 'Far Tempo', 144, '', ''),
    track('4', 'Someone', 'Near Tempo', 144, '', ''),
  ];
  const { ctx, run } = context(lib);
  ctx.row = { artist: 'Artist A', name: 'Title B', bpm: 124, key: '8A', genre: 'Tech House' };
  const scored = plain(run('referenceCandidates(row, new Set()).map((c) => [c.track.id, c.score, c.exact])'));
  // '2': exact, tempo floor -50, key clash -15, artist +20, two title words +6.
  assert.deepEqual(scored[0], ['2', 10000 - 50 - 15 + 20 + 6, true]);
  assert.deepEqual(scored[1], ['1', 30 + 30 + 20, false]);
  assert.deepEqual(scored.slice(2).map((s) => s[0]), ['3', '4']);
  ctx.rows = [ctx.row, { ...ctx.row }];
  assert.deepEqual(plain(run('referenceMatches(rows).map((m) => [m.pick?.id ?? null, m.choices.some((c) => c.exact)])')),
    [['2', true], [null, false]]);
});

test('the preview route follows harmony and tempo, stops early, and pauses without changing its result', async () => {
  const lib = [
    track('a', 'A', 'One', 124, '8A', 'Tech House', { playCount: 0 }),
    track('b', 'B', 'Two', 125, '9A', 'Tech House', { playCount: 1 }),
    track('c', 'C', 'Three', 126, '9A', 'Tech House', { playCount: 5 }),
    track('d', 'D', 'Four', 150, '2B', 'Trance'),
    track('e', 'A', 'One', 124, '8A', 'Tech House'),
  ];
  const { ctx, run } = context(lib);
  ctx.pool = lib;
  ctx.targets = [{ bpm: 124, genre: 'Tech House' }, { bpm: 125 }, { bpm: 126 }, { bpm: 127 }, { bpm: 128 }];
  const ids = (p) => p.then((route) => route.map((t) => t.id).join(''));
  const plainRoute = await ids(run('coherentPreview(pool, targets, async () => {})'));
  let pauses = 0;
  ctx.spy = async () => { pauses += 1; };
  const sliced = await ids(run('coherentPreview(pool, targets, spy, 1)'));
  assert.equal(plainRoute.length, 3, 'a route of 3 for 5 targets');
  assert.ok(!/a.*e|e.*a/.test(plainRoute), 'one version of a title only');
  assert.ok(!plainRoute.includes('d'), 'no clash of key and tempo');
  assert.equal(sliced, plainRoute);
  assert.ok(pauses > 10, 'pauses inside each step');
});
