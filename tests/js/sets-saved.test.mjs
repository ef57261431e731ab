// Saved sets: saving, copying, opening with its locks, deleting, the repeat
// counts of past evenings on the local calendar.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { setsContext, makeTrack } from './sets-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const CHILD = fileURLToPath(new URL('./sets-repeat-child.mjs', import.meta.url));

function repeatCountsIn(zone, instant, saved) {
  const out = execFileSync(process.execPath, [CHILD, instant, JSON.stringify(saved)], { env: { ...process.env, TZ: zone }, encoding: 'utf8' });
  return JSON.parse(out);
}

const set = (date, ...tracks) => ({ id: `s-${date}-${tracks.length}`, name: 'x', tracks, event: { date } });
const track = (n) => ({ id: `t${n}`, name: `Title ${n}`, artist: `Artist ${n}` });

test('repeat counts follow the local calendar date, ahead of UTC and behind it', () => {
  // At 11:30 UTC it is already the 16th at UTC+14; at 05:00 UTC it is still the 14th at UTC−11.
  const cases = [
    ['Pacific/Kiritimati', '2026-06-15T11:30:00Z', '2026-06-16', '2026-06-17'],
    ['Pacific/Pago_Pago', '2026-06-15T05:00:00Z', '2026-06-14', '2026-06-15'],
  ];
  for (const [zone, instant, today, tomorrow] of cases) {
    const counts = repeatCountsIn(zone, instant, [
      set(today, track(1), track(2), track(1)),
      set(tomorrow, track(1), track(3)),
      set('', track(2), track(4)),
      set('2025-01-01', track(2)),
      { id: 'odd', name: 'odd', tracks: 'none', event: { date: '2025-01-01' } },
    ]);
    assert.deepEqual(counts, { 'artist 1|title 1': 1, 'artist 2|title 2': 2 }, zone);
  }
});

function saving(state = {}) {
  const engine = setsContext({ generated: [makeTrack(1), makeTrack(2), makeTrack(3)], ...state });
  engine.finished = [];
  engine.ctx.addEventListener('vexmora:set-save-finished', (e) => engine.finished.push(e.detail.ok));
  return engine;
}

test('saving twice updates the same entry; a copy forks at the front and takes later updates', async () => {
  const engine = saving();
  const { run } = engine;
  run(`S.locks = { 2: S.generated[2] }; S.event = { date: '2026-07-01', venue: 'Club', rating: 9 }`);
  await run('saveSet()');
  const first = plain(run('S.saved[0]'));
  assert.deepEqual(Object.keys(first), ['id', 'name', 'date', 'tracks', 'event', 'planB', 'recipe', 'generationReport', 'lockedPositions']);
  assert.equal(first.name, 'Mon set', 'no name field saves as "Mon set"');
  assert.deepEqual(first.lockedPositions, [2]);
  assert.deepEqual(first.event, { date: '2026-07-01', venue: 'Club', notes: '', feedback: '', played: false, rating: 0 });
  assert.equal(run('S.saved[0].tracks[0] === S.generated[0]'), false, 'tracks are copies');
  run('S.generated.pop(); S.locks = {}');
  await run('saveSet()');
  assert.equal(run('S.saved.length'), 1);
  assert.equal(run('S.saved[0].id'), first.id);
  assert.equal(run('S.saved[0].date'), first.date);
  assert.equal(run('S.saved[0].tracks.length'), 2);

  await run('saveSet(true)');
  assert.equal(run('S.saved.length'), 2);
  const copyId = run('S.saved[0].id');
  assert.notEqual(copyId, first.id);
  assert.equal(run('S.loadedSetId'), copyId, 'the current set follows the copy');
  run('S.generated.push({ id: "t9", name: "Nine", artist: "Nine" })');
  await run('saveSet()');
  assert.equal(run('S.saved[0].tracks.length'), 3, 'the update went to the copy');
  assert.equal(run('S.saved[1].tracks.length'), 2, 'the first entry is as it was');
  assert.deepEqual(engine.toasts().map((t) => t[0]), Array(4).fill('Set et soirée sauvegardés'));
  assert.equal(engine.finished.length, 4);
});

test('an empty set is not saved, storage refusals are told, and every call ends with its event', async () => {
  const engine = saving({ generated: [] });
  assert.equal(await engine.run('saveSet()'), false);
  assert.equal(engine.run('S.saved.length'), 0);
  engine.run('S.generated = [{ id: "a", name: "a", artist: "a" }]');
  engine.answer(true, false);
  assert.equal(await engine.run('saveSet()'), false);
  assert.equal(engine.run('S.saved.length'), 1, 'kept in memory');
  assert.deepEqual(engine.toasts(), [['Aucun set à sauvegarder', 'bad'], ['Stockage indisponible : exporte ta sauvegarde JSON', 'bad']]);
  assert.equal(engine.finished.length, 2);
});

test('opening a stored set keeps only the locks that name a track; deleting the loaded one keeps the tracks', () => {
  const stored = { id: 'keep', name: 'Stored', date: '2026-01-01T00:00:00.000Z', tracks: Array.from({ length: 10 }, (_, i) => makeTrack(i)),
    lockedPositions: [12, '3', -1, 2.5, 4], planB: 'none', generationReport: 7 };
  const odd = { id: 'odd', name: 5, tracks: 'not a list' };
  const engine = setsContext({ saved: [stored, odd] });
  const { run, calls } = engine;
  assert.equal(run(`openSavedSet('keep')`), true);
  assert.deepEqual(plain(run('Object.keys(S.locks)')), ['4']);
  assert.equal(run('S.locks[4] === S.generated[4]'), true);
  assert.equal(run('S.saved[0].tracks[4] === S.generated[4]'), false, 'the opened set is a copy');
  assert.deepEqual(plain(run('S.event')), { date: '', venue: '', notes: '', feedback: '', played: false, rating: 0 });
  assert.deepEqual(plain(run('S.planB')), []);
  assert.match(run('S.generationReport'), /^Parcours en blocs · Intro → /, 'a stored report that is not text reads as empty');
  assert.equal(run('S.loadedSetId'), 'keep');
  assert.deepEqual(calls.filter((c) => c[0] === 'go').at(-1), ['go', 'set']);
  assert.equal(run(`openSavedSet('odd')`), true, 'an odd stored set opens empty');
  assert.equal(run('S.generated.length'), 0);
  assert.equal(run(`openSavedSet('gone')`), false);

  run(`openSavedSet('keep')`);
  engine.answer(false);
  assert.equal(run(`deleteSavedSet('keep')`), false, 'refused');
  assert.equal(run('S.saved.length'), 2);
  engine.answer(true);
  assert.equal(run(`deleteSavedSet('keep')`), true);
  assert.deepEqual(plain(run('S.saved.map((s) => s.id)')), ['odd']);
  assert.equal(run('S.loadedSetId'), '');
  assert.equal(run('S.generated.length'), 10, 'the set stays as a new evening');
  assert.deepEqual(calls.filter((c) => c[0] === 'confirm').map((c) => c[1]), Array(2).fill('Supprimer ce set sauvegardé et son historique de soirée ?'));
  assert.equal(run(`deleteSavedSet('keep')`), false, 'a set deleted meanwhile: nothing happens');
});
