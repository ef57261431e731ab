// Scanning music folders in the real program: folders chosen through the dialog
// stand-in and added with the folder commands, scans from a walk, from memory and
// from the index file after a restart, an extra folder merged in, and the progress
// events the page receives.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';
import { invoke } from '../support/host-calls.mjs';

// Records the scan events in the page with their arrival time.
const recordEvents = `(async () => {
  window.scanEvents = [];
  for (const name of ['vexmora-music-scan-progress', 'vexmora-music-index-initial-scan']) {
    await __QUARNEL__.event.listen(name, (event) =>
      window.scanEvents.push({ name, at: performance.now(), payload: event.payload }));
  }
  return true;
})()`;
const takeEvents = '(() => { const taken = window.scanEvents; window.scanEvents = []; return taken; })()';

const listing = (report) => report.files
  .map(({ absolutePath, relativePath, bytes, modifiedMs }) => `${relativePath} ${absolutePath} ${bytes} ${modifiedMs}`)
  .sort();

describe('music folder scans', () => {
  const home = makeHome();
  const folders = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-scan-')));
  const music = path.join(folders, 'Music');
  const edits = path.join(folders, 'Edits');
  const extraRelative = `${edits.slice(1)}/Live/c.mp3`;
  let app;
  let main;
  let walked;

  const scan = async (name, args) => {
    const answer = await main.evaluate(invoke(name, args));
    assert.equal(answer.ok, true, String(answer.value));
    return answer.value;
  };

  before(async () => {
    fs.mkdirSync(path.join(music, 'House'), { recursive: true });
    fs.mkdirSync(path.join(edits, 'Live'), { recursive: true });
    fs.writeFileSync(path.join(music, 'House', 'a.mp3'), 'ID3 a');
    fs.writeFileSync(path.join(music, 'AC\\DC - Live.flac'), 'fLaC');
    fs.writeFileSync(path.join(edits, 'Live', 'c.mp3'), 'ID3 c');
    // Enough other entries for the walk to last several progress intervals.
    const crowd = path.join(music, 'Artwork');
    fs.mkdirSync(crowd);
    execFileSync('sh', ['-c', 'seq 1 300000 | sed "s/$/.jpg/" | xargs touch'], { cwd: crowd });
    app = await launchQuarnel({ home, dialogAnswers: [music, edits] });
    main = await app.page({ label: 'main' });
    for (const chosen of [music, edits]) {
      assert.deepEqual(await main.evaluate(invoke('native_select_music_directory', { title: 'Dossier' })),
        { ok: true, value: chosen });
      assert.equal((await main.evaluate(invoke('native_add_music_folder', { root: chosen }))).ok, true);
    }
    assert.equal(await main.evaluate(recordEvents), true);
  });
  after(async () => {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(folders, { recursive: true, force: true });
  });

  test('a first scan walks the folders and merges the extra folder with its prefix', async () => {
    walked = await scan('native_scan_music_folder', {});
    assert.equal(walked.cacheHit, false);
    assert.equal(walked.restored, false);
    assert.equal(walked.root, music);
    assert.deepEqual(walked.files.map((file) => file.relativePath).sort(),
      ['AC\\DC - Live.flac', 'House/a.mp3', extraRelative].sort());
    assert.equal(walked.files.find((file) => file.relativePath === extraRelative).absolutePath,
      path.join(edits, 'Live', 'c.mp3'));
    assert.equal(walked.visited, 300004);
    assert.equal(walked.pendingChecks, 0);
    assert.equal(walked.indexWarning, null);
  });

  test('the page heard the walk start and its progress at most every 200 ms', async () => {
    const events = await main.evaluate(takeEvents);
    assert.deepEqual(events[0], { ...events[0], name: 'vexmora-music-index-initial-scan', payload: { root: music } });
    const progress = events.filter((event) => event.name === 'vexmora-music-scan-progress');
    assert.ok(progress.length >= 3, `only ${progress.length} progress events`);
    assert.deepEqual(progress[0].payload, { root: music, visited: 0, files: 0, unreadable: 0, elapsedMs: 0 });
    assert.equal(progress.at(-1).payload.files, 2);
    // Files are counted only once their checks are harvested, after the listing.
    assert.deepEqual(progress.slice(0, -1).map((event) => event.payload.files), progress.slice(0, -1).map(() => 0));
    const spaced = progress.slice(0, -1);
    for (let i = 1; i < spaced.length; i += 1) {
      const gap = spaced[i].payload.elapsedMs - spaced[i - 1].payload.elapsedMs;
      // Millisecond counters rounded down may show 199 for an interval of 200.
      assert.ok(gap >= 199, `progress events ${i - 1} and ${i} only ${gap} ms apart`);
    }
  });

  test('a second scan answers from memory, a forced one walks again', async () => {
    const cached = await scan('native_scan_music_folder', {});
    assert.equal(cached.cacheHit, true);
    assert.equal(cached.restored, true);
    assert.equal(cached.visited, 0);
    assert.equal(cached.elapsedMs, 0);
    assert.deepEqual(listing(cached), listing(walked));
    assert.deepEqual(await main.evaluate(takeEvents), []);

    const forced = await scan('native_scan_music_folder', { force: true });
    assert.equal(forced.cacheHit, false);
    assert.equal(forced.restored, false);
    assert.deepEqual(listing(forced), listing(walked));
    assert.equal((await main.evaluate(takeEvents))[0].name, 'vexmora-music-index-initial-scan');
  });

  test('after a restart the listing comes back from the index file', async () => {
    await app.close();
    app = await launchQuarnel({ home });
    main = await app.page({ label: 'main' });
    assert.equal(await main.evaluate(recordEvents), true);
    const restored = await scan('native_restore_music_index');
    assert.equal(restored.cacheHit, true);
    assert.equal(restored.restored, true);
    assert.equal(restored.rootReadable, true);
    assert.deepEqual(listing(restored), listing(walked));
    assert.deepEqual(await main.evaluate(takeEvents), []);
    const indexFolder = path.join(home, '.local/share/com.vexmora.pro/library-index-v1');
    assert.equal(fs.readdirSync(indexFolder).filter((name) => name.endsWith('.json')).length, 2);
  });

  test('with nothing saved a scan names the missing folder', async () => {
    assert.deepEqual(await main.evaluate(invoke('native_clear_music_folder')), { ok: true, value: null });
    assert.deepEqual(await main.evaluate(invoke('native_scan_music_folder', { force: false })),
      { ok: false, value: 'Aucun dossier musical sélectionné' });
  });
});
