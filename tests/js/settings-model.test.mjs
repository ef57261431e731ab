import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const S = loadServed(createContext(), 'vm-settings.js').VexMoraSettings;
const plain = (value) => JSON.parse(JSON.stringify(value));

test('blocks, overview cards and source cards in their order', () => {
  assert.deepEqual(plain(S.blockIds()), ['library', 'bridge', 'appearance', 'backup', 'help', 'protected']);
  assert.deepEqual(plain([...new Set(S.OVERVIEW.map((row) => row.card))]), ['bridge', 'appearance', 'backup', 'help', 'protected']);
  assert.deepEqual(plain(S.OVERVIEW.filter((row) => row.click).map((row) => row.click)), ['vm14616ResetA', 'vm14616ResetB', 'vm14616ResetC']);
  assert.deepEqual(plain(S.SOURCES.map((s) => [s.id, s.sub])), [
    ['rekordbox', 'look.sources.rbSub'], ['folder', 'look.sources.folderSub'], ['online', 'look.sources.onlineSub'], ['covers', 'look.sources.coversSub'],
  ]);
});

test('source statuses', () => {
  const source = { name: 'collection.xml', date: '2026-01-02T10:00:00Z', ids: ['1', '2', '3'] };
  const cases = [
    ['rekordbox', {}, { on: false, parts: [{ key: 'look.sources.rbNone' }] }],
    ['rekordbox', { snapshot: { source }, tracks: 9, dateText: '02/01/2026 11:00' },
      { on: true, parts: [{ key: 'look.sources.rbStatus', vars: { n: 3, name: 'collection.xml', date: '02/01/2026 11:00' } }] }],
    ['rekordbox', { snapshot: { source: { ids: [] } }, tracks: 9 },
      { on: true, parts: [{ key: 'look.sources.rbStatus', vars: { n: 9, name: 'XML', date: '—' } }] }],
    ['folder', { folderPanel: false }, { on: false, parts: [{ key: 'look.sources.folderDesktop' }] }],
    ['folder', { folderPanel: true, folderRoot: '', folderStatus: '' }, { on: false, parts: [{ key: 'look.sources.folderNone' }] }],
    ['folder', { folderPanel: true, folderRoot: '/m', folderStatus: 'OK', missing: 2 },
      { on: true, parts: [{ text: '/m' }, { text: 'OK' }, { key: 'look.sources.missing', vars: { n: 2 } }] }],
    ['online', { streaming: 4 }, { on: true, parts: [{ key: 'look.sources.onlineStatus', vars: { n: 4 } }] }],
    ['online', { streaming: 0 }, { on: false, parts: [{ key: 'look.sources.onlineNone' }] }],
    ['covers', { coversOn: false, covers: 5 }, { on: false, parts: [{ key: 'look.sources.coversOff' }] }],
    ['covers', { coversOn: true, covers: 5 }, { on: true, parts: [{ key: 'look.sources.coversStatus', vars: { n: 5 } }] }],
  ];
  for (const [id, facts, want] of cases) assert.deepEqual(plain(S.sourceStatus(id, facts)), want, `${id} ${JSON.stringify(facts)}`);
});

test('library facts come from one walk, with the life cycle summary only for what the core cannot say', () => {
  const tracks = [
    { artworkSource: 'musicbrainz', kind: 's' }, { artworkSource: 'embedded', missing: true }, { artworkSource: 'deezer' }, null,
  ];
  const bridge = { trackSource: (t) => ({ type: t.kind === 's' ? 'streaming' : 'local' }), nativeStatus: (t) => ({ status: t.missing ? 'missing' : 'ok' }) };
  assert.deepEqual(plain(S.libraryFacts(tracks, bridge, { streaming: 40, missing: 40 })), { tracks: 4, streaming: 1, missing: 1, covers: 2 });
  assert.deepEqual(plain(S.libraryFacts(tracks, {}, { streaming: 7, missing: 3 })), { tracks: 4, streaming: 7, missing: 3, covers: 2 });
  assert.deepEqual(plain(S.libraryFacts(undefined, null, null)), { tracks: 0, streaming: 0, missing: 0, covers: 0 });
});
