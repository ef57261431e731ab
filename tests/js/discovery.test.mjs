// The wishlist, rediscovery, the set presentation draft and the store pack
// scanner, on the core's own functions.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import vm from 'node:vm';
import { hostSettingsScript } from '../../tools/web/stage.mjs';
import { ROOT, createContext, evaluate, loadCore, loadServed } from '../support/web-vm.mjs';

function discovery() {
  const ctx = createContext({ save() {}, showActivity() {}, setActivity() {}, finishActivity() {}, confirm: () => true });
  vm.runInContext(hostSettingsScript(path.join(ROOT, 'config/app.json')), ctx);
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (name) => /^(10|11|13|17|18|2\d|41|61|90|91)-/.test(name));
  evaluate(ctx, 'globalThis.__toasts = []; showToast = (m) => __toasts.push(m); renderWishlist = () => {};');
  const run = (code) => evaluate(ctx, code);
  return { run, toasts: () => JSON.parse(run('JSON.stringify(__toasts)')), json: (code) => JSON.parse(run(`JSON.stringify(${code})`)) };
}

test('addWish keeps one entry per artist and title, refuses the 3001st and empties unsafe addresses', () => {
  const d = discovery();
  assert.equal(d.run(`addWish({ artist: 'Nora Vale', name: 'Glass <b>Sky</b>', sourceUrl: 'javascript:alert(1)', previewUrl: 'https://x.example/p.mp3' })`), true);
  assert.equal(d.run(`addWish({ artist: '  nora   VALE ', name: 'GLASS <b>sky</b>' })`), false);
  assert.equal(d.run(`addWish({ artist: 'A', name: '   ' })`), false);
  assert.deepEqual(d.toasts(), ['Ajouté à la liste d’envies.', 'Ce titre est déjà dans tes envies.', 'Renseigne un titre.']);
  const [entry] = d.json('S.suite.wishlist');
  assert.equal(entry.sourceUrl, '');
  assert.equal(entry.catalogUrl, '');
  assert.equal(entry.previewUrl, 'https://x.example/p.mp3');
  assert.equal(entry.name, 'Glass <b>Sky</b>', 'markup is kept as text, never interpreted');
  d.run(`for (let i = 1; i < 3000; i += 1) S.suite.wishlist.push(cleanDiscoveryTrack({ artist: 'Bulk', name: 'T' + i }))`);
  assert.equal(d.run(`addWish({ artist: 'One', name: 'Too many' })`), false);
  assert.equal(d.toasts().at(-1), 'La liste contient déjà 3 000 titres. Exporte-la avant de la réduire.');
});

test('an import takes the first 1000 named elements, stops at 3000 and refuses what is not a list', () => {
  const d = discovery();
  const refused = (text, bytes) => d.run(`(() => { try { importWishes(${JSON.stringify(text)}, ${bytes}); return ''; } catch (e) { return e.message; } })()`);
  assert.equal(refused('[]', 5 * 1024 * 1024 + 1), 'Maximum 5 Mo.');
  assert.equal(refused('{"name":"x"}', 10), 'Liste JSON attendue.');
  assert.equal(refused('not json', 10), 'Liste JSON attendue.');
  assert.equal(d.run('S.suite.wishlist.length'), 0, 'a refused import changes nothing');
  const many = JSON.stringify(Array.from({ length: 10000 }, (_, i) => (i === 3 ? { artist: 'x' } : { artist: 'A', name: `T${i}` })));
  assert.equal(d.run(`importWishes(${JSON.stringify(many)}, 100)`), 999);
  d.run(`for (let i = 0; i < 1990; i += 1) S.suite.wishlist.push(cleanDiscoveryTrack({ artist: 'Fill', name: 'F' + i }))`);
  assert.equal(d.run(`importWishes(${JSON.stringify(JSON.stringify(Array.from({ length: 50 }, (_, i) => ({ artist: 'New', name: `N${i}` }))))}, 100)`), 11);
  assert.equal(d.run('S.suite.wishlist.length'), 3000);
});

test('a stored wishlist is cleaned once, without repeats, and kept to 3000 entries', () => {
  const d = discovery();
  const suite = d.json(`normalizeSuite({ crates: [{ a: 1 }], wishlist: [{ artist: 'A', name: 'X', bpm: 999, key: '8a' }, { artist: 'a', name: 'x' }, 'junk', { artist: 'B' }] })`);
  assert.equal(suite.wishlist.length, 1);
  assert.equal(suite.wishlist[0].bpm, 300);
  assert.equal(suite.wishlist[0].key, '8A');
  assert.deepEqual(suite.crates, [{ a: 1 }]);
});

test('rediscovery lists unused tracks first, six per page, wrapping after the last page', () => {
  const d = discovery();
  d.run(`S.tracks = Array.from({ length: 9 }, (_, i) => ({ id: 't' + i, artist: 'A', name: 'Track ' + (9 - i), genre: i === 0 ? 'Acid' : 'House' }));
    S.tracks.push({ ...S.tracks[1], id: 'copy' });
    S.generated = [S.tracks[8]];
    S.saved = [{ id: 's', tracks: [S.tracks[2], S.tracks[2]] }];`);
  const names = (page) => d.json(`rediscoveryPage(rediscoveryCandidates(''), ${page}).shown.map((c) => c.track.name)`);
  assert.deepEqual(names(0), ['Track 2', 'Track 3', 'Track 4', 'Track 5', 'Track 6', 'Track 8']);
  assert.deepEqual(names(1), ['Track 9', 'Track 7'], 'the page of candidates 7 and 8, the most used last');
  assert.deepEqual(names(2), names(0), 'then it wraps to the first page');
  assert.deepEqual(d.json(`rediscoveryCandidates('acid').slice(0).map((c) => c.track.id)`), ['t0']);
});

test('every rediscovery page of a large library matches the whole list sorted, one per signature, ties in library order', () => {
  const d = discovery();
  // Few distinct titles and use counts make many ties; accents and case test the collator. The
  // spelling variants are one signature: the first in the library hides the others, unless it is
  // excluded from sets; a hidden copy stays hidden when only it matches the query.
  d.run(`const titles = ['été', 'Ete', 'alpha', 'Zulu', 'beta', 'Éclair', 'delta'];
    S.tracks = Array.from({ length: 400 }, (_, i) => ({ id: 't' + i, artist: 'A' + i, name: titles[(i * 5) % 7], genre: i % 3 ? 'House' : 'Techno' }));
    S.tracks.unshift({ id: 'first', artist: 'a3 ', name: 'ETE ', genre: 'House' });
    S.tracks.push({ id: 'copy', artist: ' A0', name: 'ÉTÉ  ', genre: 'Techno' }, { id: 'tab', artist: 'a2', name: '\\tzulu', genre: 'Techno' },
      { id: 'out', artist: 'New', name: 'Solo', genre: 'Techno', djExcluded: true }, { id: 'in', artist: 'new', name: 'SOLO', genre: 'Techno' },
      { id: 'twin', artist: 'Shade', name: 'Twin', genre: 'House' }, { id: 'twin2', artist: 'shade', name: 'twin', genre: 'Techno' },
      { id: 'blank', artist: 'Blank', name: '', genre: 'Techno' }, { id: 'blank2', artist: 'BLANK', name: '   ', genre: 'Techno' },
      { id: 'num', artist: 'Num', name: 42, genre: 'Techno' }, { id: 'num2', artist: 'num', name: '42', genre: 'Techno' });
    S.generated = [{ artist: 'a5 ', name: S.tracks[6].name.toUpperCase() }];
    S.saved = [{ id: 's', tracks: S.tracks.filter((_, i) => i % 4 === 1) }, { id: 'r', tracks: S.tracks.filter((_, i) => i % 8 === 1) }];`);
  for (const query of ['', 'techno']) {
    const q = JSON.stringify(query);
    const got = d.json(`(() => { const ids = [];
      for (let p = 0; ; p += 1) { const v = rediscoveryPage(rediscoveryCandidates(${q}), p); if (v.page !== p) break; ids.push(...v.shown.map((e) => e.track.id)); }
      return ids; })()`);
    const want = d.json(`(() => { const inSet = new Set(S.generated.map(sig)); const uses = new Map(); const seen = new Set(); const pool = [];
      for (const set of S.saved) for (const t of set.tracks) uses.set(sig(t), (uses.get(sig(t)) || 0) + 1);
      for (const t of S.tracks) { const k = sig(t); if (inSet.has(k) || seen.has(k) || t.djExcluded) continue; seen.add(k); pool.push({ t, uses: uses.get(k) || 0 }); }
      return pool.filter((e) => (e.t.artist + ' ' + e.t.name + ' ' + e.t.genre).toLowerCase().includes(${q}))
        .sort((a, b) => a.uses - b.uses || new Intl.Collator().compare(String(a.t.name), String(b.t.name))).map((e) => e.t.id); })()`);
    assert.equal(want.length, query ? 136 : 403);
    for (const hidden of ['t3', 't5', 'copy', 'tab', 'out', 'twin2', 'blank2', 'num2']) assert.ok(!want.includes(hidden), hidden);
    assert.deepEqual(got, want, `query "${query}"`);
  }
});

test('the presentation draft lists the set and names the venue only when there is one', () => {
  const d = discovery();
  assert.equal(d.run('socialDraftText()'), null);
  d.run(`S.generated = [{ artist: 'Ana', name: 'Dawn', genre: 'House', duration: 360 }, { artist: 'Bo', name: 'Tide', genre: 'Techno', duration: 300 }]`);
  const lines = (venue) => { d.run(`S.event = { venue: ${JSON.stringify(venue)} }`); return d.run('socialDraftText()').split('\n'); };
  assert.deepEqual(lines(''), ['Mon set', '', '10 minutes · House / Techno', '', 'Au programme :', '• Ana — Dawn', '• Bo — Tide', '', '#DJSet #Mix']);
  assert.equal(lines('Le Sucre')[3], 'Préparé pour Le Sucre.');
});

test('the pack scanner reads artist and title lines and tells exact, related and absent tracks apart', () => {
  const d = discovery();
  const text = ['3. Artist A - Track (Extended Mix) | 128 | 8A', 'Artist-Track', '• Artist B – Song - Part 2', 'Artist B – Song - Part 2', '- Artist C - Exact One', 'no dash here'].join('\r\n');
  assert.deepEqual(d.json(`parsePack(${JSON.stringify(text)}).map((t) => [t.artist, t.name])`),
    [['Artist A', 'Track (Extended Mix)'], ['Artist B', 'Song - Part 2'], ['Artist C', 'Exact One']]);
  const library = [{ artist: 'Artist A', name: 'Track (Radio Edit)' }, { artist: 'artist c', name: 'Exact  One' }];
  assert.deepEqual(d.json(`packStates(parsePack(${JSON.stringify(text)}), ${JSON.stringify(library)}).map((r) => r.state)`), ['related', 'absent', 'exact']);
  // Library spellings that fold to a pack line: accents, "&", the store's marks, "featuring", numbers.
  const folded = [
    ['Nora - Cafe and Co', { artist: 'Nora', name: 'Café & Co' }, 'exact'],
    ['Nora - Night', { artist: 'NORA', name: 'Night [Zove Clan]' }, 'exact'],
    ['Nora - Song feat Bo', { artist: 'Nora', name: 'Song featuring Bo' }, 'exact'],
    ['Nora - 42 (Extended Mix)', { artist: 'Nora', name: 42 }, 'related'],
    ['Nora - Dawn Light (Radio Edit)', { artist: 'Nora', name: 'Light at Dawn' }, 'absent'],
  ];
  for (const [line, track, state] of folded) {
    assert.equal(d.json(`packStates(parsePack(${JSON.stringify(line)}), [${JSON.stringify(track)}])[0].state`), state, line);
  }
  const long = Array.from({ length: 100000 }, (_, i) => `Artist ${i} - Title ${i}`).join('\n');
  assert.equal(d.run(`parsePack(${JSON.stringify(long)}).length`), 500);
});

test('Scout terms and the store query', () => {
  const d = discovery();
  assert.deepEqual(d.json(`scoutTerms('acid', 'Techno')`), ['acid Techno', 'acid', 'Techno']);
  assert.deepEqual(d.json(`scoutTerms('', 'Techno')`), ['Techno']);
  assert.deepEqual(d.json(`scoutTerms('techno', 'Techno')`), ['techno Techno', 'techno']);
  assert.equal(d.run(`storeQuery(${JSON.stringify('x'.repeat(300))})`).length, 240);
  assert.equal(d.run(`storeAddress('Ana - Dawn')`), 'https://www.zoveclan.com/music?query=Ana%20-%20Dawn');
  assert.equal(d.run(`storeAddress('  ')`), 'https://www.zoveclan.com/music');
});
