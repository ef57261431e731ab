// A 50,000-track library in the real program: a save cut short by the
// process being killed leaves the old or the new library, whole; an edit made
// while a save is being written is kept across a restart.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';

const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false" || !document.getElementById("vmBootSplash")';
const TRACKS = 50000;
const SAVING = 'document.getElementById("persistenceStatus").className.includes("pending")';

async function mainPage(app) {
  const main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 60000 });
  return main;
}

// Every track carries the version of the library it was saved with; the
// page marks when a record has been handed to the store worker.
const fillLibrary = `(() => {
  const bridge = window.VexMoraBridge;
  bridge.state.tracks = Array.from({ length: ${TRACKS} }, (_, i) => ({
    id: 'big_' + i, name: 'Titre ' + i, artist: 'Artiste ' + (i % 700), genre: 'House', bpm: 120 + (i % 9),
    key: '8A', duration: 300, comments: 'v1', location: 'file://localhost/music/t' + i + '.mp3',
  }));
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (...args) {
    if (args[0]?.target) window.__handedToWorker = (window.__handedToWorker || 0) + 1;
    return post.apply(this, args);
  };
  return bridge.save();
})()`;

const stamp = (version) => `(() => { for (const t of window.VexMoraBridge.state.tracks) t.comments = ${JSON.stringify(version)}; })()`;

const libraryVersions = `(() => {
  const tracks = window.VexMoraBridge.state.tracks;
  return { count: tracks.length, versions: [...new Set(tracks.map((t) => t.comments))], lastId: tracks.at(-1)?.id };
})()`;

// Runs `before` in a fresh home, kills the program, starts it again on the
// same home and runs `after`.
async function killAndRestart(before, after) {
  const home = makeHome();
  try {
    let app = await launchQuarnel({ home });
    try {
      await before(await mainPage(app));
      process.kill(-app.pid, 'SIGKILL');
      await app.exitCode;
    } finally {
      await app.close();
    }
    app = await launchQuarnel({ home });
    try {
      await after(await mainPage(app));
    } finally {
      await app.close();
    }
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

test('a program killed while a big save is written finds the old or the new library, whole', { timeout: 300000 }, async () => {
  // Killed as soon as the save starts, then once the record is with the worker.
  for (const killWhen of [SAVING, 'window.__handedToWorker >= 2']) {
    await killAndRestart(async (main) => {
      assert.equal(await main.evaluate(fillLibrary, { timeout: 120000 }), true);
      assert.equal(await main.evaluate('window.__handedToWorker'), 1, 'the big save went through the store worker');
      await main.evaluate(stamp('v2'));
      main.evaluate('window.VexMoraBridge.save()').catch(() => {});
      await main.waitFor(killWhen, { timeout: 60000, interval: 5 });
    }, async (main) => {
      const seen = await main.evaluate(libraryVersions);
      assert.equal(seen.count, TRACKS, killWhen);
      assert.equal(seen.lastId, `big_${TRACKS - 1}`);
      assert.equal(seen.versions.length, 1, `one library, not a mix: ${seen.versions}`);
      assert.ok(['v1', 'v2'].includes(seen.versions[0]));
    });
  }
});

// Stored means stored: the kill comes right after both saves answered.
test('an edit made while a big save is written survives a restart', { timeout: 300000 }, async () => {
  await killAndRestart(async (main) => {
    assert.equal(await main.evaluate(fillLibrary, { timeout: 120000 }), true);
    await main.evaluate(stamp('v2'));
    await main.evaluate('(window.__firstSave = window.VexMoraBridge.save(), true)');
    await main.waitFor(SAVING, { timeout: 60000, interval: 5 });
    const both = await main.evaluate(`(async () => {
      window.VexMoraBridge.state.tracks[7].comments = 'edited during the save';
      return Promise.all([window.__firstSave, window.VexMoraBridge.save()]);
    })()`, { timeout: 120000 });
    assert.deepEqual(both, [true, true]);
  }, async (main) => {
    assert.equal(await main.evaluate('window.VexMoraBridge.state.tracks[7].comments'), 'edited during the save');
    assert.equal(await main.evaluate('window.VexMoraBridge.state.tracks.length'), TRACKS);
  });
});
