// Dual-source groups of a big library rebuilt in slices after a refresh: the
// same groups as the rebuild in one task, and a later refresh wins over an
// earlier one still running.
import test from 'node:test';
import assert from 'node:assert/strict';
import { libraryContext } from './library-support.mjs';

const { get } = libraryContext();
const S = get('S');

// Every tenth title also exists as a streaming copy; a few local-only titles repeat.
function library(n) {
  const tracks = [];
  for (let i = 0; i < n; i++) {
    tracks.push({ id: 'l' + i, artist: 'Artist ' + (i % 900), name: 'Title ' + i, location: `file://localhost/Music/${i}.mp3` });
    if (i % 10 === 0) tracks.push({ id: 's' + i, artist: ' artist ' + (i % 900), name: 'TITLE ' + i, location: `https://www.beatport.com/track/x/${i}` });
  }
  return tracks;
}

const groupIds = (groups) => [...groups].map(([key, g]) => [key, g.local.map((t) => t.id), g.streaming.map((t) => t.id)]);

test('a big library gets the same groups in slices as in one task', async () => {
  S.tracks = library(6000);
  S.dualSources = new Map();
  const whole = groupIds(get('dualSourceGroups')(S.tracks));
  assert.equal(whole.length, 600);
  const refresh = get('refreshDualSources')();
  assert.equal(S.dualSources.size, 0, 'the groups land after the refresh has returned');
  assert.equal(await refresh, true);
  assert.deepEqual(groupIds(S.dualSources), whole);
});

test('a refresh started while another runs supersedes it', async () => {
  S.tracks = library(6000);
  S.dualSources = new Map();
  const first = get('refreshDualSources')();
  S.tracks = library(5500).filter((t) => !t.id.startsWith('s') || Number(t.id.slice(1)) < 1000);
  const second = get('refreshDualSources')();
  assert.deepEqual(await Promise.all([first, second]), [false, true]);
  assert.equal(S.dualSources.size, 100);
});

test('the groups of an unchanged library are kept; an edit, a new list or an update rebuilds them', async () => {
  const { ctx, get: inCtx } = libraryContext();
  const state = inCtx('S');
  const refresh = inCtx('refreshDualSources');
  const dualKey = inCtx('dualKey');
  state.tracks = library(6000);
  assert.equal(await refresh(), true);
  const built = state.dualSources;
  assert.equal(await refresh(), true);
  assert.equal(state.dualSources, built, 'a redraw of the same library reuses the groups');
  const changes = [
    ['a save starts a new edit generation', () => { inCtx('VEXMORA_V32').contentCache = new WeakMap(); }],
    ['the library announced an update', () => ctx.dispatchEvent(new ctx.CustomEvent('vexmora:library-updated'))],
    ['a track was added', () => state.tracks.push({ id: 'x', artist: 'Other', name: 'Other', location: 'file://localhost/x.mp3' })],
  ];
  for (const [i, [what, change]] of changes.entries()) {
    // A streaming title renamed in place after a local one: a new pair once the groups are rebuilt.
    const local = state.tracks.find((t) => t.id === 'l' + (i + 1));
    Object.assign(state.tracks.find((t) => t.id === 's' + (i + 1) * 10), { artist: local.artist, name: local.name });
    change();
    assert.equal(await refresh(), true);
    assert.ok(state.dualSources.has(dualKey(local)), what);
  }
});
