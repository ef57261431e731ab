// The content audit that keeps packs, archives and whole sets out of generation.
import test from 'node:test';
import assert from 'node:assert/strict';
import { libraryContext } from './library-support.mjs';

const { get } = libraryContext();
const inspect = get('inspectTrackContent');
const plain = (value) => JSON.parse(JSON.stringify(value));
const good = { name: 'Night Drive', artist: 'Echo', genre: 'Techno', bpm: 128, key: '8A', duration: 360, location: 'file://localhost/Music/night.mp3' };
const PACK = 'Pack ou archive probable : ce libellé ne décrit pas forcément un titre individuel';
const SET = 'Set, émission ou mix complet probable';

test('blocking rules read the title and the file name, never the folder, and the DJ can approve', () => {
  const cases = [
    // [name, fields, blocked, first reason]
    ['an ordinary track', {}, false, undefined],
    ['a remix pack title', { name: 'Summer Remix Pack Vol 2' }, true, PACK],
    ['a numbered pack in the file name', { location: 'file://localhost/Music/Pack%2012.mp3' }, true, PACK],
    ['an archive location', { location: 'file://localhost/Music/tracks.ZIP?x=1' }, true, PACK],
    ['a folder named pack', { location: 'file://localhost/Music/Bootleg Pack/night.mp3' }, false, undefined],
    ['a DJ set', { name: 'Live at Dawn (DJ Set)' }, true, SET],
    ['over 20 minutes', { duration: 1500 }, true, 'Durée supérieure à 20 minutes : mix long ou durée à vérifier'],
    ['a measured duration wins over the listed one', { duration: 1500, audioDuration: 300 }, false, undefined],
    ['under 45 seconds', { duration: 30 }, true, 'Moins de 45 secondes : extrait, sample ou durée à vérifier'],
    ['a remix alone', { name: 'Night Drive (Bootleg Remix)' }, false, undefined],
    ['a promotion in the title', { name: 'Night Drive FREE DOWNLOAD' }, false, 'Mention promotionnelle dans le titre ; elle ne suffit pas à exclure un vrai morceau'],
    ['an approved pack', { name: 'Edit Pack', djContentApproved: true }, false, PACK],
  ];
  for (const [name, fields, blocked, reason] of cases) {
    const verdict = plain(inspect({ ...good, ...fields }));
    assert.equal(verdict.blocked, blocked, name);
    assert.equal(verdict.reasons[0], reason, name);
  }
  assert.deepEqual(plain(inspect({ name: 'x', artist: 'Various Artists', location: '%E0' })).reasons, [
    'Artiste absent ou non identifié', 'Genre absent : ne pas le déduire d’un nom de pack', 'BPM absent',
    'Tonalité absente ou illisible', 'Durée absente',
  ], 'missing metadata is reported, never blocking');
});

test('a verdict is kept per track until a field it reads changes; the library filter sees it', () => {
  const track = { ...good };
  assert.equal(inspect(track), inspect(track));
  track.name = 'Full Set Recording';
  assert.equal(inspect(track).blocked, true);
  track.djContentApproved = true;
  assert.equal(inspect(track).blocked, false);
  const blocked = { ...good, id: 'b', name: 'DJ Set' };
  const listed = get('VexMoraLibrary').filterTracks([{ ...good, id: 'a' }, blocked], { ...get('VexMoraLibrary').filters(), personalFilter: 'content' });
  assert.deepEqual(listed.map((t) => t.id), ['b']);
});

test('duration boundaries and the approval toggle', () => {
  const cases = [
    // [seconds, blocked]
    [1200, false], [1201, true], [45, false], [44, true], [0, false],
  ];
  for (const [duration, blocked] of cases) {
    const verdict = inspect({ ...good, duration });
    assert.equal(verdict.blocked, blocked, `${duration} s`);
    assert.equal(verdict.reasons.includes('Durée absente'), duration === 0, `${duration} s`);
  }
  const pack = { ...good, name: 'Techno Sample Pack Vol 3' };
  for (const [approved, blocked] of [[undefined, true], [true, false], [false, true]]) {
    pack.djContentApproved = approved;
    assert.deepEqual([inspect(pack).blocked, inspect(pack).suspect, inspect(pack).approved], [blocked, true, approved === true], String(approved));
  }
  assert.equal(inspect({ ...good, name: 'pack '.repeat(2000) + '1' }).blocked, true, 'a 10,000-character title is read');
  assert.equal(inspect({ ...good, location: 'file://localhost/Music/%E0%A4%A.mp3' }).blocked, false, 'a broken escape leaves the leaf empty');
});

test('the library content counts follow an approval given before the save', async () => {
  const { ctx, get: inCtx } = libraryContext({ refreshAll() {}, showToast() {}, save: async () => true });
  const state = inCtx('S');
  const counts = inCtx('libraryContentCounts');
  state.tracks = [{ ...good, id: 'a' }, { ...good, id: 'b', name: 'Summer Remix Pack Vol 2' }];
  assert.equal(counts().blocked, 1);
  assert.equal(counts(), counts(), 'an unchanged library is not recounted');
  ctx.refreshAll = () => { ctx.seen = counts().blocked; };
  await inCtx('toggleContentApproval')('b');
  assert.equal(ctx.seen, 0, 'the redraw after the approval sees it');
});

test('the content counts worked out in slices are the counts a read finds, and are not counted again', async () => {
  const { ctx, get: inCtx } = libraryContext();
  const state = inCtx('S');
  const counts = inCtx('libraryContentCounts');
  const names = ['Night Drive', 'Summer Remix Pack Vol 2', 'Live at Dawn (DJ Set)', 'Night Drive FREE DOWNLOAD'];
  state.tracks = Array.from({ length: 3000 }, (_, i) => ({ ...good, id: 'n' + i, name: names[i % names.length] }));
  const whole = plain(inCtx('runToEnd')(inCtx('contentCountSteps')(state.tracks)));
  assert.deepEqual(whole, { blocked: 1500, flagged: 2250, total: 3000 });
  let paused = 0;
  const realNow = ctx.performance.now;
  ctx.performance.now = () => { paused += 1; return paused * 5; };
  await counts.warm();
  ctx.performance.now = realNow;
  assert.ok(paused > 2, 'the count ran across tasks');
  ctx.inspectTrackContent = () => { throw new Error('counted again'); };
  assert.deepEqual(plain(counts()), whole);
});

test('a library replaced while its counts are worked out in slices is counted again at the next read', async () => {
  const { get: inCtx } = libraryContext();
  const state = inCtx('S');
  const counts = inCtx('libraryContentCounts');
  state.tracks = Array.from({ length: 2000 }, (_, i) => ({ ...good, id: 'w' + i }));
  const warming = counts.warm();
  state.tracks = [{ ...good, id: 'x', name: 'Edit Pack' }];
  await warming;
  assert.deepEqual(plain(counts()), { blocked: 1, flagged: 1, total: 1 });
});
