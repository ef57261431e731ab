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
