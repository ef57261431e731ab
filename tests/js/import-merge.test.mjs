// Merging read collections into the library, and the all-or-nothing store.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, evaluate, loadCore, loadServed } from '../support/web-vm.mjs';

function core() {
  const events = [];
  const ctx = createContext({
    CustomEvent: class { constructor(type, init) { this.type = type; this.detail = init && init.detail; } },
    dispatchEvent: (e) => { events.push(e); return true; },
  });
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (n) => /^[123]/.test(n));
  ctx.refreshAll = () => {};
  ctx.setActivity = () => {};
  ctx.events = events;
  ctx.state = evaluate(ctx, 'S');
  return ctx;
}

const rb = (file, id, extra = {}) => ({
  id: `${file}::${id}`, rekordboxId: String(id), name: 'Title ' + id, artist: 'Artist', location: `file://localhost/Music/${id}.mp3`,
  bpm: 120 + Number(id), key: '8A', cuePoints: [{ start: 1 }], ...extra,
});

test('merge rules: new, same id, renamed file, moved file, empty values', async () => {
  const ctx = core();
  const current = [rb('a.xml', 1), rb('a.xml', 2), rb('a.xml', 3, { favorite: true, personalNote: 'keep' })];
  const incoming = [
    rb('a.xml', 1, { bpm: 0, key: '', cuePoints: [] }),
    rb('b.xml', 2, { name: 'Title 2' }),
    rb('b.xml', 3, { location: 'file://localhost/Elsewhere/3.mp3' }),
    rb('b.xml', 4),
  ];
  const before = JSON.stringify(current);
  const { tracks, stats } = await ctx.vmMergeXMLTracksV1414(current, incoming);
  assert.equal(JSON.stringify(current), before, 'the current list is not changed');
  assert.deepEqual({ ...stats }, { read: 4, added: 1, updated: 3, renamedMatched: 2 });
  assert.deepEqual(tracks.map((t) => t.id), ['a.xml::1', 'a.xml::2', 'a.xml::3', 'b.xml::4']);
  assert.equal(tracks[0].bpm, 121, 'a zero BPM keeps the stored one');
  assert.equal(tracks[0].key, '8A', 'an empty key keeps the stored one');
  assert.deepEqual(tracks[0].cuePoints, [], 'an empty cue list replaces the stored one');
  assert.equal(tracks[2].favorite, true);
  assert.equal(tracks[2].personalNote, 'keep');
  assert.equal(tracks[2].location, 'file://localhost/Elsewhere/3.mp3');
});

test('the same file imported twice adds nothing', async () => {
  const ctx = core();
  const file = [1, 2, 3].map((i) => rb('c.xml', i));
  const first = await ctx.vmMergeXMLTracksV1414([], file);
  const second = await ctx.vmMergeXMLTracksV1414(first.tracks, file.map((t) => ({ ...t })));
  assert.equal(second.tracks.length, 3);
  assert.deepEqual({ ...second.stats }, { read: 3, added: 0, updated: 3, renamedMatched: 0 });
});

test('ambiguous rekordbox keys never match', async () => {
  const ctx = core();
  const loc = 'file://localhost/Music/same.mp3';
  const twinLoc = [rb('a.xml', 7, { location: loc }), rb('z.xml', 7, { location: loc, artist: 'Other' })];
  const viaSig = await ctx.vmMergeXMLTracksV1414(twinLoc, [rb('n.xml', 7, { location: loc })]);
  assert.equal(viaSig.tracks.length, 2, 'matched by id and signature');
  assert.equal(viaSig.stats.renamedMatched, 1);
  const twinAll = [rb('a.xml', 7, { location: loc }), rb('z.xml', 7, { location: loc })];
  const added = await ctx.vmMergeXMLTracksV1414(twinAll, [rb('n.xml', 7, { location: loc })]);
  assert.equal(added.tracks.length, 3, 'both keys ambiguous: added as new');
  assert.equal(added.stats.added, 1);
});

test('normalised locations compare decoded, without scheme, case or trailing slash', () => {
  const ctx = core();
  const cases = [
    ['file://localhost/C:/Music/A%20B.mp3', 'c:/music/a b.mp3'],
    ['FILE://LOCALHOSTC:\\Music\\x.mp3/', 'c:/music/x.mp3'],
    ['  file://localhost/bad%zz.mp3 ', 'bad%zz.mp3'],
  ];
  for (const [input, want] of cases) assert.equal(ctx.vmNormImportLocationV1414(input), want);
});

test('a merge yields and reports progress every 900 tracks', async () => {
  const ctx = core();
  const calls = [];
  const incoming = Array.from({ length: 1900 }, (_, i) => rb('big.xml', i));
  await ctx.vmMergeXMLTracksV1414([], incoming, (done, total) => calls.push([done, total]));
  assert.deepEqual(calls, [[900, 1900], [1800, 1900], [1900, 1900]]);
});

test('a merge whose save fails puts the exact previous library back', async () => {
  const ctx = core();
  const previous = [rb('a.xml', 1)];
  ctx.state.tracks = previous;
  ctx.save = async () => false;
  assert.equal(await ctx.merge([rb('a.xml', 1, { bpm: 99 }), rb('a.xml', 2)]), false);
  assert.equal(ctx.state.tracks, previous);
  assert.equal(ctx.state.tracks[0].bpm, 121);
  assert.equal(ctx.events.filter((e) => e.type === 'vexmora:xml-import-committed').length, 0);
});

test('a stored merge announces the ids each incoming track ended up as', async () => {
  const ctx = core();
  ctx.state.tracks = [rb('old.xml', 5)];
  ctx.save = async () => true;
  ctx.VexMoraUXPendingXMLNames = ['new.xml', 'more.xml'];
  assert.equal(await ctx.merge([rb('new.xml', 5), rb('new.xml', 6)]), true);
  const [event] = ctx.events.filter((e) => e.type === 'vexmora:xml-import-committed');
  assert.deepEqual({ ...event.detail, ids: [...event.detail.ids] }, { name: 'new.xml, more.xml', ids: ['old.xml::5', 'new.xml::6'] });
  assert.equal(ctx.VexMoraUXPendingXMLNames, null);
  assert.equal(ctx.merge.lastStats.renamedMatched, 1);
});

test('after a stored merge the figures are current past the commit listeners, and a hidden library is only marked stale', async () => {
  const ctx = core();
  ctx.state.tracks = [rb('old.xml', 1)];
  ctx.state.view = 'import';
  ctx.save = async () => true;
  const painted = [];
  ctx.refreshAll = () => painted.push('library');
  evaluate(ctx, 'presentation').library = { key: 'before' };
  const dispatch = ctx.dispatchEvent;
  // A commit listener that saves, as the source life cycle does: the save starts a new content cache.
  ctx.dispatchEvent = (e) => {
    if (e.type === 'vexmora:xml-import-committed') evaluate(ctx, 'VEXMORA_V32').contentCache = new WeakMap();
    return dispatch(e);
  };
  assert.equal(await ctx.merge([rb('old.xml', 1), rb('new.xml', 2, { name: 'Title 1' }), rb('new.xml', 3, { name: 'Remix Pack Vol 2' })]), true);
  assert.deepEqual(painted, [], 'the hidden library is not drawn');
  assert.equal(evaluate(ctx, 'presentation').library, null, 'it is drawn fresh when shown');
  assert.equal(evaluate(ctx, 'dupesCurrent()'), true, 'the duplicate groups are those of the committed library');
  const whole = { ...evaluate(ctx, 'runToEnd(contentCountSteps(S.tracks))') };
  assert.equal(whole.blocked, 1);
  ctx.inspectTrackContent = () => { throw new Error('counted again'); };
  assert.deepEqual({ ...evaluate(ctx, 'libraryContentCounts()') }, whole);
});

test('the demo library holds thirteen tracks with one repeated title', () => {
  const ctx = core();
  const demo = ctx.vmDemoTracks();
  assert.equal(demo.length, 13);
  assert.equal(demo[12].location, 'file://duplicate/move-your-body.mp3');
  assert.equal(ctx.sig(demo[0]), ctx.sig(demo[12]));
  assert.deepEqual([demo[0].id, demo[0].rekordboxId, demo[12].rekordboxId], ['demo_0', '1', '13']);
});

test('the one-pass merge over the kept tracks ends as the merge of the kept list', async (t) => {
  const ctx = core();
  const gone = (ids) => (track) => !ids.includes(track.id);
  const cases = [
    { name: 'update with a removal, a rename and a new track',
      current: [rb('a.xml', 1), rb('a.xml', 2, { favorite: true }), rb('a.xml', 3)],
      incoming: [rb('a.xml', 2, { bpm: 0, key: '9A' }), rb('b.xml', 3, { name: 'Renamed' }), rb('a.xml', 4)],
      keeps: gone(['a.xml::1']) },
    { name: 'a removed twin made the rekordbox key ambiguous',
      current: [rb('a.xml', 5), rb('old.xml', 5), rb('a.xml', 6)],
      incoming: [rb('b.xml', 5, { name: 'Twin left' }), rb('a.xml', 6)],
      keeps: gone(['old.xml::5']) },
    { name: 'nothing removed, keys ambiguous in both',
      current: [rb('a.xml', 7), rb('old.xml', 7)],
      incoming: [rb('b.xml', 7)],
      keeps: () => true },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const maps = ctx.vmImportMapsV1414(c.current);
      const fast = await ctx.vmMergeResolvedV1414(c.current, c.incoming, maps, c.keeps);
      const long = await ctx.vmMergeXMLTracksV1414(c.current.filter(c.keeps), c.incoming);
      assert.deepEqual(JSON.parse(JSON.stringify(fast.tracks)), JSON.parse(JSON.stringify(long.tracks)));
      assert.deepEqual([fast.stats.added, fast.stats.updated], [long.stats.added, long.stats.updated]);
    });
  }
});
