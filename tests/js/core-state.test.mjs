import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, evaluate, freshIndexedDB, loadCore } from '../support/web-vm.mjs';

const PARTS = ['10-helpers.js', '11-state.js', '12-router.js', '13-persistence.js', '18-bridge.js'];
const core = (globals = {}) => {
  const ctx = loadCore(createContext({ ...freshIndexedDB(), ...globals }), (name) => PARTS.includes(name));
  return (expression) => evaluate(ctx, expression);
};

test('markup and XML escaping', () => {
  const get = core();
  const cases = [
    [null, '', ''], [undefined, '', ''], [0, '0', '0'],
    ['<b a="1">Tom & Jerry\'s</b>', '&lt;b a=&quot;1&quot;&gt;Tom &amp; Jerry&#39;s&lt;/b&gt;', '&lt;b a=&quot;1&quot;&gt;Tom &amp; Jerry&apos;s&lt;/b&gt;'],
  ];
  for (const [value, html, xml] of cases) {
    assert.equal(get('esc')(value), html);
    assert.equal(get('xesc')(value), xml);
  }
  assert.match(get('uid()'), /^vm_\d{13}_\d{1,6}$/);
});

test('the snapshot lists the persisted members in order, with the life-cycle block', () => {
  const get = core({ VexMoraLifecycle: { snapshot: () => ({ source: 'live' }) } });
  get("S.locks = { 2: { id: 'a' }, 0: { id: 'b' } }; S.djLearning = { links: 1 };");
  const data = get('snapshotData()');
  assert.deepEqual(Object.keys(data), [
    'tracks', 'saved', 'subPrefs', 'djPreset', 'generated', 'lockedPositions', 'curve', 'settings', 'anchors', 'event',
    'planB', 'loadedSetId', 'avoidRepeats', 'studio', 'generatorProfiles', 'lastRecipe', 'generationReport', 'suite',
    'djLearning', 'productUX14616',
  ]);
  assert.deepEqual([...data.lockedPositions], [0, 2]);
  assert.equal(data.tracks, get('S.tracks'), 'members are the live objects');
  assert.deepEqual(data.productUX14616, { source: 'live' });
});

test('defaults are fresh copies, and applying a snapshot resets the transient state', () => {
  const get = core();
  get('vm14616DefaultSnapshot = structuredClone(snapshotData())');
  const first = get('vm14616Defaults()');
  first.curve.push(1);
  assert.deepEqual([...get('vm14616Defaults()').curve], [35, 50, 75, 90, 65]);
  get("S.seedId = 'x'; S.librarySelection.add('t1'); S.folderCheck = {}; S.tracks = [{ id: 'old' }]");
  get("VexMoraBridge.libraryTools.applySnapshot({ tracks: [{ id: 'n1' }], saved: 'bad', djPreset: 7 })");
  assert.deepEqual(JSON.parse(get('JSON.stringify([S.tracks.map((t) => t.id), S.saved, S.djPreset, S.seedId, S.librarySelection.size, S.folderCheck])')),
    [['n1'], [], 'club', '', 0, null]);
});
