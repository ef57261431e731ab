// The set sheet's models: metadata reading and status, a set's figures (mode,
// Quality Gate from the report, duration, energies), the energy progression,
// the evening report's cleaning and updates, and the name ideas.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore, loadServed } from '../support/web-vm.mjs';
import { setsContext } from './sets-context.mjs';

const ctx = createContext();
loadServed(ctx, 'vm-set-sheet-model.js', 'vm-set-names.js');
const M = ctx.VexMoraSetSheetModel;
const N = ctx.VexMoraSetNames;
const plain = (v) => JSON.parse(JSON.stringify(v));

test('stored metadata: unreadable maps are empty, statuses count only within the rule', () => {
  for (const stored of [null, '{', '[1,2]', '"text"', '42']) assert.deepEqual(plain(M.readMetadata(stored)), {}, String(stored));
  assert.deepEqual(plain(M.readMetadata('{"a":{"favorite":true}}')), { a: { favorite: true } });
  const cases = [
    [{ status: 'ready' }, 'ready'], [{ status: 'played' }, 'played'], [{ status: 'archived' }, 'archived'],
    [{ status: 'draft' }, ''], [{ status: 'draft', statusSource: 'manual' }, 'draft'],
    [{ status: 'finished' }, ''], [{ status: 7 }, ''], ['ready', ''], [null, ''],
  ];
  for (const [entry, status] of cases) assert.equal(M.statusOf(entry), status, JSON.stringify(entry));
});

test('a metadata write changes one field, marks a chosen status manual and dates the entry', () => {
  const map = { a: { favorite: true, updatedAt: 'old' }, b: 'odd' };
  const once = M.withField(map, 'a', 'favorite', false, '2026-01-02T00:00:00.000Z');
  assert.deepEqual(plain(once.a), { favorite: false, updatedAt: '2026-01-02T00:00:00.000Z' });
  assert.equal(map.a.favorite, true, 'the old map stays as it was');
  const status = M.withField(once, 'b', 'status', 'draft', 'now');
  assert.deepEqual(plain(status.b), { status: 'draft', statusSource: 'manual', updatedAt: 'now' });
  assert.equal(M.statusOf(status.b), 'draft');
});

test('figures: quality pattern, mode rule, planned duration, BPM and known energies', () => {
  const energy = (t) => (typeof t.energy === 'number' && t.energy > 0 && t.energy <= 100 ? t.energy : null);
  const transition = (a, b) => (a.bpm && b.bpm ? 100 - Math.abs(a.bpm - b.bpm) : 0);
  const figures = (set) => M.stats(set, energy, transition);
  for (const [report, score] of [
    ['Quality Gate 84 / 100 · bon', 84], ['quality gate 84.5 / 100', 84.5], ['QUALITY GATE: 70/100', 70],
    ['Score 84/100', null], ['', null], [undefined, null],
  ]) assert.equal(figures({ generationReport: report }).quality, score, String(report));
  assert.equal(figures({ quality: { score: 91, warnings: ['w'] }, generationReport: 'Quality Gate 10/100' }).quality, 91);
  const modes = [
    [{ djPreset: 'club', settings: { genMode: 'smart' } }, '', 'pro'],
    [{ djPreset: 'club', settings: { genMode: 'wave' } }, '', ''],
    [{ djPreset: 'melodic', settings: { genMode: 'balanced' } }, '', 'safe'],
    [{ djPreset: 'open', settings: { genMode: 'wave' } }, 'Pro', 'creative'],
    [null, 'Mode Progressive, énergie haute', ''],
    [null, 'Profil CREATIVE retenu', 'creative'],
  ];
  for (const [recipe, report, mode] of modes) assert.equal(figures({ recipe, generationReport: report }).mode, mode, `${JSON.stringify(recipe)} ${report}`);

  const tracks = [
    { bpm: 120, energy: 40, duration: 360, genre: 'House', key: '8A' },
    { bpm: 0, duration: 50, genre: 'Techno', key: '8A' },
    { bpm: 126, energy: 80, setPlaySeconds: 150, genre: 'House', key: '9A' },
    { energy: 0, genre: ' ', key: '' },
  ];
  const st = figures({ tracks: [...tracks, 'odd'] });
  assert.equal(st.count, 4);
  assert.equal(st.duration, 360 + 30 + 150 + 255);
  assert.deepEqual([st.bpmMin, st.bpmMax, st.bpmAvg, st.energy, st.peak], [120, 126, 123, 60, 80]);
  assert.deepEqual(plain(st.genres), ['House', 'Techno']);
  assert.deepEqual(plain(st.keys), ['8A', '9A']);
  assert.deepEqual(plain(st.transitions), [0, 0, 0]);
  const none = figures({ tracks: [{ duration: 200 }] });
  assert.deepEqual([none.bpmAvg, none.energy, none.peak, none.quality], [null, null, null, null]);
});

test('the progression breaks its line at unknown energies', () => {
  const drawn = M.progression([50, null, 100, 0 || null, 25]);
  assert.deepEqual(plain(drawn.pieces), [[{ x: 4, y: 26 }], [{ x: 140, y: 4 }], [{ x: 276, y: 37 }]]);
  assert.equal(drawn.known, 3);
  assert.deepEqual(plain(M.progression([null, null]).pieces), []);
  assert.deepEqual(plain(M.progression([10]).pieces), [[{ x: 4, y: 43.6 }]]);
});

test('the evening report cleans like the set record and changes only on a real change', () => {
  const engine = setsContext();
  engine.ctx.VexMoraBridge = {};
  loadCore(engine.ctx, (n) => n === '67-sets-bridge.js');
  loadServed(engine.ctx, 'vm-set-bilan.js');
  const B = engine.ctx.VexMoraSetBilan;
  assert.deepEqual(plain(B.clean()), { date: '', venue: '', notes: '', feedback: '', played: false, rating: 0 });
  const cleaned = B.clean({ date: '2026-13-45T10:00', venue: 'v'.repeat(5000), rating: 3.5, played: 'yes', notes: 7 });
  assert.deepEqual([cleaned.date, cleaned.venue.length, cleaned.rating, cleaned.played, cleaned.notes], ['2026-13-45', 4000, 0, false, '']);
  assert.equal(B.clean({ rating: 6 }).rating, 0);
  assert.equal(B.clean({ rating: '4' }).rating, 4);

  const state = { saved: [{ id: 7, event: { venue: 'Le Sucre' } }, { id: 'b', event: {} }], loadedSetId: '7', event: { venue: 'Le Sucre' } };
  assert.equal(B.update(state, '7', 'venue', 'Le Sucre'), false, 'the same venue again');
  assert.equal(B.update(state, '7', 'colour', 'red'), false, 'an unknown key');
  assert.equal(B.update(state, 'none', 'venue', 'x'), false, 'an unknown set');
  assert.equal(B.update({}, '7', 'venue', 'x'), false, 'no saved list');
  assert.equal(B.update(state, '7', 'rating', 4), true);
  assert.equal(B.update(state, '7', 'played', 'true'), false, 'only exactly true plays');
  assert.equal(B.update(state, '7', 'played', true), true);
  assert.deepEqual([state.saved[0].event.rating, state.event.rating, state.event.played], [4, 4, true], 'the loaded set mirrors into the draft');
  assert.equal(B.update(state, 'b', 'venue', 'Ailleurs'), true);
  assert.equal(state.event.venue, 'Le Sucre', 'another set leaves the draft alone');
  assert.equal(B.update(state, 'b', 'venue', undefined), true);
  assert.equal(state.saved[1].event.venue, '');
});

const techno = Array.from({ length: 12 }, () => ({ genre: 'Techno', duration: 95 * 60 / 12 }));

test('name ideas: the Techno club example, genre rules, cleaning, languages and turns', () => {
  const info = N.infoFromTracks(techno, { context: 'club' });
  assert.deepEqual(plain(N.suggest(info, 'fr', 0)), ['Techno · Club', 'Techno · 1 h 30', 'Mix Techno']);
  assert.deepEqual(plain(N.suggest(info, 'fr', 1)), ['Club · 1 h 30', 'Mon set', 'Techno · Club']);
  assert.deepEqual(plain(N.suggest(info, 'it', 0)), ['Techno · Club', 'Techno · 1h30', 'Techno mix'], 'Italian takes the English words');
  const all = N.ideas(info, 'fr');
  const seen = [0, 1, 2, 3].flatMap((turn) => N.suggest(info, 'fr', turn));
  assert.ok(all.every((idea) => seen.includes(idea)), 'the turns go through every idea');
  assert.deepEqual(plain(N.suggest(info, 'fr', all.length)), plain(N.suggest(info, 'fr', 0)), 'and come back to the first three');

  const mixed = [...Array(10).fill({ genre: 'House' }), { genre: 'Disco' }, { genre: 'Disco' }];
  assert.deepEqual(plain(N.infoFromTracks(mixed).genres), ['House'], 'a second genre under a quarter is dropped');
  assert.ok(!N.ideas(N.infoFromTracks(mixed), 'fr').some((i) => i.includes('→')));
  const early = [...Array(3).fill({ genre: 'Disco' }), ...Array(9).fill({ genre: 'House' })];
  assert.deepEqual(plain(N.infoFromTracks(early).genres), ['Disco', 'House'], 'kept in order of appearance');
  assert.ok(N.ideas(N.infoFromTracks(early), 'en').includes('Disco → House'));

  const venue = `${'Le grand club  du bord de mer '.repeat(3)}`.slice(0, 80);
  const first = N.ideas({ genres: ['House'], venue }, 'fr')[0];
  assert.equal(first.length, 60);
  assert.ok(first.endsWith('…') && !first.includes('  '));
  assert.deepEqual(plain(N.suggest({}, 'fr', 0)), ['Mon set']);
  assert.deepEqual(plain(N.suggest({ genres: ['house', 'House'] }, 'en', 0)).filter((i) => /^house mix$/i.test(i)).length, 1);
});

test('name ideas: energy arc, dates, back to back and automatic names', () => {
  const rising = Array.from({ length: 6 }, (_, i) => ({ genre: 'House', energy: i < 2 ? 3 : 80 }));
  const info = N.infoFromTracks(rising, { date: '2026-05-01' });
  assert.deepEqual([info.energyStart, info.energyEnd], [30, 80]);
  const ideas = N.ideas(info, 'fr');
  assert.ok(ideas.includes('Vendredi soir · House') && ideas.includes('Montée en puissance · House') && ideas.includes('Set du 1 mai'), ideas.join(' | '));
  assert.deepEqual([N.infoFromTracks(rising.slice(0, 5)).energyStart, N.infoFromTracks(rising.slice(0, 5)).energyEnd], [null, null]);
  for (const date of ['2026-13-45', '31/12', '']) assert.ok(!N.ideas({ date }, 'fr').some((i) => i.startsWith('Set du')), date);
  assert.equal(N.ideas({ djs: ['Ana', 'Bo'], minutes: 61 }, 'en')[0], 'Ana b2b Bo · 1h');
  for (const [name, auto] of [['', true], ['  ', true], ['Quarnel · Fluide', true], ['Mon set', true], ['My set', true], ['Quarnel', false], ['Vendredi', false]]) {
    assert.equal(N.isAutoName(name), auto, name);
  }
});
