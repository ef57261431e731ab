// The home screen's model: library cards, the newest tracks, the sleeping
// favourites and the DJ's week read from the LIVE history.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, evaluate } from '../support/web-vm.mjs';

process.env.TZ = 'Europe/Paris';
const ctx = createContext();
loadServed(ctx, 'vm-library.js', 'vm-home.js');
const home = evaluate(ctx, 'VexMoraHome');
const plain = (x) => JSON.parse(JSON.stringify(x));
const eq = (actual, want, message) => assert.deepEqual(plain(actual), want, message);
const MIN = 60000;
const at = (y, m, d, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();

test('track rules: years 1900 to 3000, positive whole play counts, identity and name keys', () => {
  const years = [[1899, null], [1900, 1900], [3000, 3000], [3001, null], ['2024', 2024], [2024.5, null], ['', null], [undefined, null]];
  for (const [year, want] of years) assert.equal(home.yearOf({ year }), want, String(year));
  const plays = [[-2, 0], [NaN, 0], ['7', 7], [0, 0], [3, 3], [2.5, 0]];
  for (const [playCount, want] of plays) assert.equal(home.playsOf({ playCount }), want, String(playCount));
  assert.equal(home.idKey({ id: 42 }), 'id:42');
  assert.equal(home.nameKey({ title: '  Strobe ', artist: ' Deadmau5' }), 'n:strobe|deadmau5');
  assert.equal(home.nameKey({ name: 'Only Name' }), 'n:only name|');
  assert.equal(home.nameKey({ artist: 'No title' }), null);
});

test('the newest tracks and the cards ignore years out of range; sleeping needs 3 plays and no saved set', () => {
  const lib = [
    { id: 1, title: 'Old', year: 1899, playCount: 9 },
    { id: 2, title: 'Future', year: 3001 },
    { id: 3, title: 'A', artist: 'x', year: 2024, playCount: 2 },
    { id: 4, title: 'B', artist: 'y', year: 2025, playCount: 3, bpm: 124 },
    { id: 5, title: 'C', artist: 'z', year: 2025, playCount: 5 },
    { id: 6, title: 'In a set', artist: 'w', year: 2023, playCount: 8 },
    { id: 7, title: 'Same name', artist: 'v', playCount: '7' },
  ];
  const saved = [{ id: 's1', name: 'Friday', tracks: [{ id: 6, title: 'In a set', artist: 'w', bpm: 122.4 }, { id: 99, title: 'same NAME ', artist: 'V', bpm: 127.6 }] }];
  eq(home.newestTracks(lib, 0).map((t) => t.id), [5, 4, 3, 6]);
  eq(home.newestTracks(lib, 2).map((t) => t.id), [5, 4]);
  eq(home.sleepingTracks(lib, saved, 0).map((t) => t.id), [1, 5, 4]);
  eq(home.sleepingTracks(lib, saved, 1).map((t) => t.id), [1]);
  const cards = plain(home.forYouCards(lib, saved)).map(({ tracks, ...c }) => ({ ...c, ids: tracks.map((t) => t.id) }));
  eq(cards, [
    { kind: 'new', badge: 'look.home.badgeNew', big: 'look.home.newBig', title: 'look.home.newTitle', sub: 'look.home.newSubAll',
      params: { year: 2025, names: 'C, B', more: 0 }, ids: [5, 4] },
    { kind: 'sleeping', badge: 'look.home.badgeWake', big: 'look.home.wakeBig', title: 'look.home.wakeTitle', sub: 'look.home.wakeSub',
      params: { count: 3 }, ids: [1, 5, 4] },
    { kind: 'mix', id: 's1', name: 'Friday', badge: 'look.home.badgeMix', title: 'look.home.mixTitle', sub: 'look.home.mixSub',
      params: { count: 2, low: 122, high: 128 }, ids: [6, 99] },
  ]);
});

test('the new card names three distinct titles and counts the rest; a set without BPM says so; empty inputs give no card', () => {
  const lib = ['A', 'B', 'A', 'C', 'D'].map((title, i) => ({ id: i, title, year: 2026 }));
  const [card] = home.forYouCards(lib, [{ id: 'z', tracks: [{ id: 1 }] }, { id: 'e', tracks: [] }, { id: 'y', tracks: [{ id: 2 }] }]);
  eq(plain(card.params), { year: 2026, names: 'D, C, A', more: 2 });
  assert.equal(card.sub, 'look.home.newSub');
  const mixes = home.forYouCards(lib, [{ id: 'z', tracks: [{ id: 1 }] }, { id: 'y', tracks: [{ id: 2 }] }, { id: 'x', tracks: [{ id: 3 }] }]).filter((c) => c.kind === 'mix');
  eq(mixes.map((c) => [c.id, c.sub]), [['z', 'look.home.mixSubNoBpm'], ['y', 'look.home.mixSubNoBpm']]);
  eq(plain(home.forYouCards([], [])), []);
  eq(plain(home.forYouCards(null, undefined)), []);
});

test('one pass over the library: hero counts, the sleeping total, lists cut after whole key groups', () => {
  const lib = [
    { id: 1, title: 'Dup', artist: 'a', year: 2026, playCount: 4, bpm: 120, key: '8A' },
    { id: 2, title: 'dup ', artist: 'A', year: 2026, playCount: 6 },
    { id: 3, title: 'Kept', year: 2026, playCount: 3, bpm: 121, key: '1B' },
    { id: 4, title: 'Older', year: 2020, playCount: 5, bpm: 99, key: ' ' },
    null, 'junk',
    { id: 5, title: 'By id', year: 2019, playCount: 9, bpm: 130, key: '2A' },
  ];
  const saved = [{ id: 's', tracks: [{ title: 'DUP', artist: 'a' }, { id: '5', title: 'Renamed in the set' }] }];
  const facts = home.libraryFacts(lib, saved, 1);
  eq([facts.count, facts.todo, facts.asleep], [5, 2, 2]);
  eq(facts.newest.map((t) => t.id), [3, 2, 1]);
  eq(facts.sleeping.map((t) => t.id), [4]);
  eq(home.libraryFacts(lib, saved, 0).sleeping.map((t) => t.id), [4, 3]);
  // Titles that lowering lengthens ("İ") or that need trimming are still matched by name.
  const turkish = [{ id: 1, title: 'Gİt', artist: 'x', playCount: 5 }, { id: 2, title: ' Kal', artist: 'x', playCount: 5 }, { id: 3, title: 'Git', artist: 'x', playCount: 5 }];
  eq(home.libraryFacts(turkish, [{ tracks: [{ title: 'gİT', artist: 'X' }, { title: 'KAL', artist: 'x' }] }], 0).sleeping.map((t) => t.id), [3]);
});

test('the track lookup by name follows the library when it grows or a track is renamed in place', () => {
  const lib = [{ id: 1, title: 'Strobe', artist: 'Deadmau5' }, { id: 2, title: 'strobe', artist: 'deadmau5' }];
  const key = home.nameKey({ title: 'Strobe', artist: 'Deadmau5' });
  assert.equal(home.findByName(lib, key).id, 1);
  lib[0].title = 'Ghosts';
  assert.equal(home.findByName(lib, key).id, 2);
  lib[1].title = 'Other';
  lib.push({ id: 3, title: 'STROBE', artist: 'Deadmau5' });
  assert.equal(home.findByName(lib, key).id, 3);
  assert.equal(home.findByName(lib, null), null);
  assert.equal(home.findByName([], key), null);
});

test('formatMinutes and the bar heights', () => {
  for (const [m, want] of [[125, '2 h 05'], [120, '2 h'], [45, '45 min'], [0, '0 min'], [-5, '0 min'], [59.6, '1 h']]) assert.equal(home.formatMinutes(m), want, String(m));
  for (const [count, max, want] of [[0, 0, 4], [0, 10, 4], [10, 10, 74], [5, 10, 37], [1, 100, 4]]) assert.equal(home.barHeight(count, max), want);
});

test('weekStats: sets split on gaps over two hours, a single entry is 4 minutes, the top needs two plays and ties go to the last', () => {
  const now = at(2026, 6, 12, 23);
  const e = (title, ms) => ({ title, artist: 'x', at: ms });
  const t0 = at(2026, 6, 10, 20);
  const cases = [
    ['1 h 59 apart: one set', [e('a', t0), e('b', t0 + 119 * MIN)], { sets: 1, minutes: 123, top: null }],
    ['2 h 01 apart: two sets', [e('a', t0), e('b', t0 + 121 * MIN)], { sets: 2, minutes: 8, top: null }],
    ['one entry: a 4-minute set', [e('a', t0)], { sets: 1, minutes: 4, top: null }],
    ['two titles played twice: the last played wins', [e('a', t0), e('b', t0 + MIN), e('a', t0 + 2 * MIN), e('b', t0 + 3 * MIN), e('c', t0 + 4 * MIN)],
      { sets: 1, minutes: 8, top: ['b', 2] }],
    ['future, too old, bad times and untitled entries', [e('future', now + MIN), e('old', at(2026, 6, 5, 23, 59)), { at: 'soon', title: 'bad' }, { at: t0 }, { at: t0 + MIN }],
      { sets: 1, minutes: 5, top: null }],
  ];
  for (const [name, entries, want] of cases) {
    const week = home.weekStats(entries, now);
    eq({ sets: week.sets, minutes: week.minutes, top: week.top ? [week.top.entry.title, week.top.count] : null }, want, name);
  }
  const empty = home.weekStats([], now);
  eq([empty.sets, empty.tracks, empty.max, empty.last, empty.top], [0, 0, 0, null, null]);
  assert.equal(empty.from, at(2026, 6, 6, 0));
  assert.equal(empty.days.length, 7);
});

test('weekStats counts days by local calendar dates across both clock changes', () => {
  const weeks = [
    ['spring forward', at(2026, 3, 31, 12), [25, 26, 27, 28, 29, 30, 31], 3],
    ['fall back', at(2026, 10, 27, 12), [21, 22, 23, 24, 25, 26, 27], 10],
  ];
  for (const [name, now, dates, month] of weeks) {
    const entries = dates.map((d) => ({ title: 't' + d, at: at(2026, month, d, 0, 30) }));
    const week = home.weekStats(entries, now);
    eq(week.days.map((d) => d.count), [1, 1, 1, 1, 1, 1, 1], name);
    eq(week.days.map((d) => [new Date(d.start).getDate(), new Date(d.start).getHours()]), dates.map((d) => [d, 0]), name);
    eq(week.days.map((d) => d.weekday), dates.map((d) => new Date(2026, month - 1, d).getDay()), name);
  }
});

test('the LIVE history is read from its stored record; unreadable text gives nothing', () => {
  eq(plain(home.readHistory(JSON.stringify({ played: [{ title: 'a', at: 1 }] }))), [{ title: 'a', at: 1 }]);
  for (const text of ['{oops', null, '"text"', '{"played":"no"}']) eq(plain(home.readHistory(text)), [], String(text));
  const many = Array.from({ length: 3000 }, (_, i) => ({ title: 'x' + (i % 40), at: at(2026, 6, 12, 20) - i * MIN }));
  const week = home.weekStats(many, at(2026, 6, 12, 22));
  assert.equal(week.tracks, 3000);
  assert.equal(week.top.count, 75);
});

test('mosaic choice, play queue and the menu placement', () => {
  const tracks = [{ id: 1, c: 'a' }, { id: 2, c: '' }, { id: 3, c: 'a' }, { id: 4, c: 'b' }, { id: 5, c: '' }];
  eq(home.mosaicChoice(tracks, 4, (t) => t.c).map((t) => t.id), [1, 4, 2, 5]);
  const shown = tracks.slice(0, 2);
  const { queue, position } = home.playQueue(shown, tracks, 1);
  eq([queue.map((t) => t.id), position], [[1, 2, 3, 4, 5], 1]);
  const view = { width: 1000, height: 700 };
  const size = { width: 260, height: 96 };
  const cases = [
    [{ left: 500, right: 530, top: 100, bottom: 130 }, { left: 270, top: 134 }],
    [{ left: 0, right: 20, top: 100, bottom: 130 }, { left: 8, top: 134 }],
    [{ left: 900, right: 1200, top: 100, bottom: 130 }, { left: 732, top: 134 }],
    [{ left: 500, right: 530, top: 640, bottom: 670 }, { left: 270, top: 540 }],
  ];
  for (const [anchor, want] of cases) eq(plain(home.menuPlace(anchor, size, view)), want);
});

test('ambiances and constants', () => {
  eq(home.AMBIANCES.map((a) => a.id), ['safe', 'pro', 'creative']);
  assert.equal(home.ambianceById('pro').curve, '0,62 50,56 100,48 150,40 200,30 250,20 300,10');
  assert.equal(home.ambianceById('nope'), null);
  assert.equal(home.HIDDEN.length, 10);
});
