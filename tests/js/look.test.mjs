// The frame's model half: rail states, task summary, notice duration, menu
// placement, artwork filter and background choice, without a page.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

function look(globals) {
  const ctx = loadServed(createContext(globals), 'vm-freeze.js', 'vm-cover-address.js', 'vm-look.js');
  return ctx.VexMoraLook;
}

const plain = (value) => JSON.parse(JSON.stringify(value));
const activeIds = (model) => [...model.primary, model.sort, model.sources, model.settings].filter((e) => e.active).map((e) => e.id);

test('the rail marks exactly one entry active for each page and view', () => {
  const L = look();
  const cases = [
    ['home', null, ['home']],
    ['settings41', 'sources', ['sources']],
    ['settings41', 'rangement', ['sort']],
    ['settings41', 'overview', ['settings']],
    ['generator', 'sets', ['saved']],
    ['generator', 'new', ['generator']],
    ['saved', null, ['generator']],
    ['diag', null, ['settings']],
    ['manual', 'sources', ['sources']],
    ['quality', null, ['library']],
    ['zove', null, ['library']],
    ['stage', null, ['live']],
    ['lab', null, ['generator']],
    ['import', null, ['library']],
    ['nowhere', null, ['home']],
  ];
  for (const [page, view, expected] of cases) {
    const model = L.railModel(page, view);
    assert.deepEqual(activeIds(model), expected, `${page}/${view}`);
    assert.equal(model.view, view, `${page}/${view} keeps its view`);
  }
});

test('only the active entry lists its sub-entries, active on its own page', () => {
  const L = look();
  const onLibrary = L.railModel('library');
  const library = onLibrary.primary.find((e) => e.id === 'library');
  assert.deepEqual(plain(library.items.map((i) => [i.route, i.active])), [['library', true]]);
  assert.ok(onLibrary.primary.filter((e) => e.id !== 'library').every((e) => e.items.length === 0));
  const onQuality = L.railModel('quality').primary.find((e) => e.id === 'library');
  assert.deepEqual(plain(onQuality.items.map((i) => i.active)), [false]);
  assert.equal(L.railModel('home').primary.find((e) => e.id === 'library').items.length, 0);
});

test('rail entries route to the pages and views a click opens', () => {
  const L = look();
  const model = L.railModel('home');
  const routes = Object.fromEntries([...model.primary, model.sort, model.sources, model.settings].map((e) => [e.id, [e.route, e.view]]));
  assert.deepEqual(plain(routes), {
    home: ['home', null], library: ['library', null], generator: ['generator', 'new'], saved: ['generator', 'sets'],
    live: ['live', null], sort: ['settings41', 'rangement'], sources: ['settings41', 'sources'], settings: ['settings41', null],
  });
  assert.deepEqual(plain(L.RAIL_ORDER), ['home', 'sources', 'library', 'sort', 'generator', 'saved', 'live']);
});

test('the task summary describes the last task and clamps its percent', () => {
  const L = look();
  const a = { key: 'a', title: 'A', percent: 10, state: 'running', canStop: true };
  const b = { key: 'b', title: 'B', percent: 140.4, phase: 'reading', canStop: true };
  const cases = [
    [[], { count: 0, task: null, percent: null, state: 'idle', canStop: false }],
    [undefined, { count: 0, task: null, percent: null, state: 'idle', canStop: false }],
    [[null, a, undefined], { count: 1, task: 'a', percent: 10, state: 'running', canStop: true }],
    [[a, b], { count: 2, task: 'b', percent: 100, state: 'reading', canStop: true }],
    [[{ key: 'c', percent: 'lots' }], { count: 1, task: 'c', percent: null, state: 'running', canStop: false }],
    [[{ key: 'd', percent: NaN }], { count: 1, task: 'd', percent: null, state: 'running', canStop: false }],
    [[{ key: 'e', percent: -3, state: 'waiting', canStop: true, stopRequested: true }], { count: 1, task: 'e', percent: 0, state: 'stopping', canStop: false }],
    [[{ key: 'f', percent: 49.5 }], { count: 1, task: 'f', percent: 50, state: 'running', canStop: false }],
  ];
  for (const [tasks, expected] of cases) {
    const s = L.taskSummary(tasks);
    assert.deepEqual({ ...s, task: s.task && s.task.key }, expected, JSON.stringify(tasks));
  }
});

test('a notice lasts between one and six seconds', () => {
  const L = look();
  const cases = [[50, 1000], [20000, 6000], [2500, 2500], [undefined, 2300], ['3000', 2300], [NaN, 2300], [Infinity, 2300], [1000, 1000], [6000, 6000]];
  for (const [asked, ms] of cases) assert.equal(L.noticeDuration(asked), ms, String(asked));
});

test('the menu panel opens under its trigger and stays 8 px inside the window', () => {
  const L = look();
  const cases = [
    [{ left: 20, bottom: 36 }, 250, 1440, { top: 40, left: 20 }],
    [{ left: 2, bottom: 36 }, 250, 1440, { top: 40, left: 8 }],
    [{ left: 1300, bottom: 36 }, 250, 1440, { top: 40, left: 1182 }],
    [{ left: 100, bottom: 30 }, 300, 980, { top: 34, left: 100 }],
    [{ left: 900, bottom: 30 }, 300, 980, { top: 34, left: 672 }],
  ];
  for (const [rect, width, win, expected] of cases) assert.deepEqual({ ...L.menuPlacement(rect, width, win) }, expected);
});

test('the background follows the track cover, else the page kind', () => {
  const L = look();
  const cover = 'https://x/cover.jpg';
  assert.deepEqual({ ...L.backgroundFor(null, 'stage') }, { kind: 'default', url: L.LIVE_IDLE_BACKGROUND, id: 'default:live' });
  assert.deepEqual({ ...L.backgroundFor(null, 'library') }, { kind: 'default', url: L.DEFAULT_BACKGROUND, id: 'default' });
  assert.deepEqual({ ...L.backgroundFor({ id: 7, artworkUrl: cover }, 'live') }, { kind: 'artwork', url: cover, id: 'track:7' });
  assert.equal(L.backgroundFor({ artist: 'Ana', name: 'Sun', artworkUrl: cover }, 'home').id, 'track:Ana|Sun');
  assert.equal(L.backgroundFor({ artist: 'Ana', title: 'Moon', artworkUrl: cover }, 'home').id, 'track:Ana|Moon');
  assert.equal(L.backgroundFor({ id: 1, artworkUrl: 'data:image/svg+xml;base64,AA' }, 'home').kind, 'default');
});

test('a repeated logo gives way to the generic cover', () => {
  const generic = { isLogo: (t) => t.logo === true, forTrack: (t) => `data:image/png;base64,G${t.id}` };
  const L = look({ VexMoraGenericCover: generic });
  assert.equal(L.trackArtwork({ id: 1, artworkUrl: 'https://x/a.jpg' }), 'https://x/a.jpg');
  assert.equal(L.trackArtwork({ id: 2, artworkUrl: 'https://x/a.jpg', logo: true }), 'data:image/png;base64,G2');
  assert.equal(L.trackArtwork({ id: 3 }), 'data:image/png;base64,G3');
  assert.equal(look().trackArtwork({ id: 3 }), '');
});

test('the LIVE deck track is found in the library by its matched id', () => {
  const L = look();
  const tracks = [{ id: 5, name: 'a' }, { id: '6', name: 'b' }];
  const cases = [
    [{ connected: true, current: { matchedId: '5' } }, 'a'],
    [{ connected: true, current: { matchedId: 6 } }, 'b'],
    [{ connected: false, current: { matchedId: '5' } }, null],
    [{ connected: true, current: { matchedId: '5', inactive: true } }, null],
    [{ connected: true, current: {} }, null],
    [{ connected: true, current: { matchedId: '9' } }, null],
    [null, null],
  ];
  for (const [state, name] of cases) assert.equal(L.liveTrackFor(state, tracks)?.name ?? null, name, JSON.stringify(state));
});

test('NEW tags show until the entry is seen in its release, and replaced layers stay off', () => {
  const L = look();
  const entry = { id: 'sort', newIn: '4.0.45' };
  assert.equal(L.showNew(entry, {}), true);
  assert.equal(L.showNew(entry, { sort: '4.0.45' }), false);
  assert.equal(L.showNew(entry, { sort: '4.0.44' }), true);
  assert.equal(L.showNew(L.SORT_ENTRY, {}), false);
  assert.equal(L.replaces('library-legacy-pages'), true);
  assert.equal(L.replaces('something-else'), false);
  L.enabled = false;
  assert.equal(L.replaces('library-legacy-pages'), false);
  assert.equal(L.browser, null);
});
