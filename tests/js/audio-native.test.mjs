import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, evaluate } from '../support/web-vm.mjs';

// A fresh module with fake host pieces; `answers` maps a command to its answer (or an Error).
function setup({ answers = {}, available = true, root = '/music', read = { ok: true, status: 200, response: 'bytes' } } = {}) {
  const calls = [];
  const ctx = createContext();
  loadServed(ctx, 'vm-local-file.js', 'vm-audio-native.js');
  const log = (name) => (...args) => { calls.push([name, ...args]); };
  let busy = false;
  const hooks = {
    validateEntry: async (entry) => { calls.push(['validate', entry.absolutePath]); return { ...entry, absolutePath: entry.absolutePath + '.ok' }; },
    isAvailable: () => available,
    setAvailability: log('setAvailability'),
    stats: () => ({ root }),
    analysisBusy: () => busy,
    cancelAnalysis: log('cancel'),
    analysisSnapshot: () => ({ state: 'completed', status: 'fini' }),
    runAnalysisWithNative: async (readerFor) => {
      busy = true;
      calls.push(['pass']);
      const reader = readerFor({ absolutePath: 'C:\\Music\\a\\b.wav', relativePath: 'a/b.wav', bytes: 10, modifiedMs: 5 });
      calls.push(['reader', reader.name, reader.size, reader.lastModified]);
      try { calls.push(['bytes', await reader.arrayBuffer()]); } catch (error) { calls.push(['read failed', error.message]); }
      busy = false;
    },
  };
  const deps = {
    files: {},
    hooks,
    invoke: async (cmd) => { calls.push([cmd]); const a = answers[cmd]; if (a instanceof Error) throw a; return a; },
    journal: log('journal'),
    installReport: log('install'),
    repaintFolder: log('repaint'),
  };
  ctx.__QUARNEL__ = { core: { convertFileSrc: (p) => 'quarnel-file://localhost/' + encodeURIComponent(p) } };
  ctx.XMLHttpRequest = class {
    open(method, url) { calls.push(['xhr', url]); }
    setRequestHeader() {}
    send() { this.status = read.status; this.response = read.response; setTimeout(() => (read.ok ? this.onload() : this.onerror()), 0); }
  };
  const api = evaluate(ctx, 'VexMoraNativeAnalysis');
  return { api, deps, calls, ctx };
}

test('the hand-over installs once, and only beside a pass that takes native readers', () => {
  const { api, deps, ctx } = setup();
  assert.equal(api.install({ files: {}, hooks: {} }), null);
  assert.ok(api.install(deps));
  assert.equal(ctx.__VM_STU8_AUDIO_REUSE, true);
  assert.equal(typeof deps.files.runAnalysis, 'function');
  assert.equal(api.install(deps), null, 'a second install changes nothing');
});

test('a prepared pass restores the index only when the folder has none or another one', async () => {
  const cases = [
    // [name, folder answer, index available, index root, restored]
    ['same root, other case and separators', { connected: true, root: 'C:\\Music\\' }, true, 'c:/music', false],
    ['another root', { connected: true, root: 'D:\\Other' }, true, 'c:/music', true],
    ['no index yet', { connected: true, root: 'C:\\Music' }, false, null, true],
  ];
  for (const [name, folder, available, root, restored] of cases) {
    const { api, deps, calls } = setup({ answers: { native_get_music_folder: folder, native_restore_music_index: { files: [] } }, available, root });
    api.install(deps);
    await deps.files.runAnalysis();
    const names = calls.map((c) => c[0]);
    assert.equal(names.includes('native_restore_music_index'), restored, name);
    assert.equal(names.includes('install'), restored, name);
    assert.ok(names.indexOf('pass') > names.indexOf('native_get_music_folder'), name);
  }
});

test('each native file is confirmed by the host, then read through the local-file scheme', async () => {
  const { api, deps, calls } = setup({ answers: { native_get_music_folder: { connected: true, root: '/music' } } });
  api.install(deps);
  await deps.files.runAnalysis();
  const find = (name) => calls.find((c) => c[0] === name);
  assert.deepEqual(find('reader'), ['reader', 'b.wav', 10, 5]);
  assert.deepEqual(find('validate'), ['validate', 'C:\\Music\\a\\b.wav']);
  assert.deepEqual(find('xhr'), ['xhr', 'quarnel-file://localhost/' + encodeURIComponent('C:\\Music\\a\\b.wav.ok')]);
  assert.deepEqual(find('bytes'), ['bytes', 'bytes']);
  assert.deepEqual(calls.filter((c) => c[0] === 'journal').map((c) => c[1]), ['analysis-request', 'analysis-reader-ready']);
});

test('a refused read fails with its status; a failed restore marks the index unavailable', async () => {
  const refused = setup({ answers: { native_get_music_folder: { connected: true, root: '/music' } }, read: { ok: false, status: 0 } });
  refused.api.install(refused.deps);
  await refused.deps.files.runAnalysis();
  assert.deepEqual(refused.calls.find((c) => c[0] === 'read failed'), ['read failed', 'Fichier Windows inaccessible (HTTP 0)']);

  const broken = setup({ answers: { native_get_music_folder: new Error('FOLDER_SCAN_LOCK') }, available: false });
  broken.api.install(broken.deps);
  await broken.deps.files.runAnalysis();
  assert.ok(broken.calls.some((c) => c[0] === 'setAvailability' && c[1] === false));
  assert.ok(broken.calls.some((c) => c[0] === 'journal' && c[1] === 'analysis-restore-failed' && c[2].error === 'FOLDER_SCAN_LOCK'));
  assert.ok(broken.calls.some((c) => c[0] === 'pass'), 'the pass still runs with browser files');
});

test('a stop during preparation runs no pass', async () => {
  const { api, deps, calls } = setup();
  let release;
  deps.invoke = (cmd) => { calls.push([cmd]); return new Promise((resolve) => { release = () => resolve({ connected: false }); }); };
  api.install(deps);
  const running = deps.files.runAnalysis();
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(deps.files.isAnalysisPreparing(), true);
  await deps.files.runAnalysis();
  assert.equal(calls.filter((c) => c[0] === 'native_get_music_folder').length, 1, 'nothing while preparing');
  deps.files.cancelAnalysis();
  release();
  await running;
  assert.ok(!calls.some((c) => c[0] === 'pass'));
  assert.ok(calls.some((c) => c[0] === 'cancel'));
});
