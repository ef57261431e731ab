import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-model.js', 'live-direction.js', 'live-suggest.js');
const Suggest = ctx.VexMoraLiveSuggest;

function library(n) {
  const tracks = [];
  for (let i = 0; i < n; i += 1) {
    tracks.push({ id: 't' + i, name: 'Song ' + i, artist: 'Artist ' + (i % 7), bpm: 120 + (i % 9), key: '8A', energy: 40 + (i * 7) % 50, genre: i % 3 ? 'House' : 'Techno' });
  }
  return tracks;
}

function engine({ tracks = library(60), excluded = () => false } = {}) {
  const log = { transitions: 0, lists: [], notices: [], feedback: [], styles: 0 };
  let direction = { direction: 'rise', targetEnergy: 75 };
  const deps = {
    settings: () => direction,
    storeSetting: (key, value) => { direction = { ...direction, [key]: value }; },
    tracks: () => tracks,
    findTrack: (id) => tracks.find((t) => t.id === id) || null,
    transition: (a, b) => { log.transitions += 1; return 50 + (Number(b.id.slice(1)) * 13) % 50; },
    trackSource: () => ({ type: 'streaming', provider: '', label: '' }),
    fileStatus: () => null,
    policy: () => () => true,
    scene: () => null,
    exclusions: () => excluded,
    exclusionKey: () => '',
    now: () => 0,
    yieldToPage: () => Promise.resolve(),
    feedback: () => null,
    drawList: (rows) => log.lists.push(rows.map((r) => r.track.id)),
    drawNotice: (text) => log.notices.push(text),
    drawStyles: () => { log.styles += 1; },
    drawFeedback: (fb) => log.feedback.push(fb),
    drawDirection: () => {},
    publish: () => {},
  };
  return { s: Suggest.create(deps), log, tracks };
}

const reference = { artist: 'Artist 1', title: 'Song 1', matchedId: 't1', bpm: 124, key: '8A' };

test('the three intents are ranked once; a switch between them never ranks again', async () => {
  const { s, log } = engine();
  assert.equal(await s.compute(reference, {}), true);
  const scored = log.transitions;
  assert.ok(log.notices.at(-1).endsWith(' · pré-calculées · instantané'), log.notices.at(-1));
  assert.equal(log.lists.at(-1).length, 10);
  assert.equal(await s.compute(reference, {}), false, 'the served request does nothing');
  const style = log.transitions - scored;
  assert.equal(s.switchIntent('down', reference), 'instant');
  assert.equal(s.switchIntent('hold', reference), 'instant');
  assert.equal(log.transitions, scored, `no transition after the first pass (${style} for styles)`);
  assert.equal(log.feedback.at(-1).direction, 'hold');
  assert.match(log.feedback.at(-1).message, /^✓ Continuité appliquée · /);
  assert.equal(s.switchIntent('hold', reference), 'instant');
  assert.equal(log.feedback.at(-1).message, '✓ Continuité déjà active · 10 propositions prêtes.');
  // A secondary direction computes.
  assert.equal(await s.switchIntent('peak', reference), 'computed');
  assert.ok(log.transitions > scored);
  assert.match(log.notices.at(-1), / · 0 ms$/);
});

test('a bare live seed needs tempo and key; a newer computation wins', async () => {
  const { s, log } = engine();
  assert.equal(await s.compute({ artist: 'X', title: 'Y', matchedId: null, bpm: 124, key: '' }, {}), false);
  assert.equal(log.notices.at(-1), Suggest.TEXTS.thinLive);
  const slow = s.switchIntent('change', reference);
  s.hold();
  assert.equal(await slow, 'computed');
  assert.equal(s.poolSize(), 0, 'the held computation wrote nothing');
  assert.equal(await s.compute({ artist: 'X', title: 'Y', matchedId: null, bpm: 124, key: '8A' }, {}), true);
  assert.ok(s.shownCount() > 0);
});

test('played and loaded tracks drop out of the drawn list', async () => {
  const banned = new Set();
  const { s, log } = engine({ excluded: (key) => banned.has(key) });
  await s.compute(reference, {});
  const first = log.lists.at(-1);
  banned.add(ctx.VexMoraLiveDirection.identity({ artist: 'Artist ' + (Number(first[0].slice(1)) % 7), name: 'Song ' + first[0].slice(1) }));
  assert.equal(s.redraw(), true);
  assert.ok(!log.lists.at(-1).includes(first[0]));
  assert.equal(s.redraw(), false, 'an unchanged list is not drawn again');
});

test('summary and scene lines', () => {
  assert.equal(Suggest.summaryText({ direction: 'down', targetEnergy: 60, styleTarget: 'Techno', mode: 'guided', source: 'local' }),
    'Respiration · Énergie cible 60/100 · Pivot Techno · Set guidé · Local');
  const plan = { status: 'matched', index: 2, total: 9, next: { artist: 'A', name: 'B' } };
  const id = (v) => v;
  assert.equal(Suggest.sceneText({}, plan, id), 'Morceau 3 / 9 reconnu · prochain titre prévu : A — B.');
  assert.equal(Suggest.sceneText({ mode: 'free' }, plan, id), 'LIVE libre : suggestions indépendantes du set préparé.');
  assert.equal(Suggest.sceneText({}, { ...plan, next: null }, id), 'Dernier morceau du set préparé : suggestions libres.');
  assert.equal(Suggest.sceneText({}, null, id), 'Aucun set préparé : recommandations LIVE libres.');
  const rows = (scores) => scores.map(([id, score]) => ({ track: { id }, score, transition: 70, energy: 60 }));
  const cases = [
    [rows([['a', 80], ['b', 70]]), rows([['a', 80], ['b', 70]]), 'steady'],
    [rows([['a', 80], ['b', 70]]), rows([['b', 80], ['a', 70]]), 'recalibrated'],
    [rows([['a', 80]]), rows([['c', 80]]), 'updated'],
    [rows([['a', 80]]), [], 'empty'],
  ];
  for (const [before, after, tone] of cases) assert.equal(Suggest.intentTone(before, after, false), tone);
});

test('bad input gives its defined result without throwing', async () => {
  const bare = Array.from({ length: 50000 }, (unused, i) => ({ id: 'b' + i, name: 'Bare ' + i, artist: 'A' + (i % 50) }));
  const cases = [
    ['an empty library', { tracks: [] }, reference, 0, Suggest.TEXTS.none],
    ['50,000 tracks without tempo or key', { tracks: bare }, reference, 10, null],
    ['a reference not in the library', {}, { artist: 'Ghost', title: 'None', matchedId: null, bpm: 124, key: '8A' }, 10, null],
    ['every candidate already played', { excluded: () => true }, reference, 0, Suggest.TEXTS.none],
  ];
  for (const [name, setup, ref, shown, notice] of cases) {
    const { s, log } = engine(setup);
    await s.compute(ref, {});
    assert.equal(s.shownCount(), shown, name);
    if (notice) assert.equal(log.notices.at(-1), notice, name);
  }
  const { s } = engine();
  await s.changeSetting('styleTarget', 'x'.repeat(500), reference);
  assert.equal(s.view().styleOptions[0].value.length, 80);
});
