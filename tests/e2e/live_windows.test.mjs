// The LIVE windows and drag-out in the real program, offscreen: one window per label,
// the placement saved on close and given back on reopen, the hidden engine page's
// timers, and one drag at a time.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel, makeHome, waitFor } from '../support/e2e.mjs';

const settled = (call) => `(${call}).then((value) => ({ ok: true, value }), (error) => ({ ok: false, value: error }))`;
const invoke = (name, args = {}) =>
  settled(`__QUARNEL__.core.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})`);
const appData = (home) => path.join(home, '.local/share/com.vexmora.pro');
const placement = 'JSON.stringify({ x: window.screenX, y: window.screenY, width: window.innerWidth })';

async function pagesOf(app, file) {
  return (await app.targets()).filter((target) => target.url.endsWith(`/${file}`)).length;
}

describe('LIVE windows', () => {
  const home = makeHome();
  let app;
  let main;

  before(async () => {
    app = await launchQuarnel({ home });
    main = await app.page({ label: 'main' });
  });
  after(() => app?.close());

  test('one Dazivaver UZEZ window, placed again where it was closed', async () => {
    assert.deepEqual(await main.evaluate(invoke('native_open_live_window')), { ok: true, value: null });
    assert.deepEqual(await main.evaluate(invoke('native_open_live_window')), { ok: true, value: null });
    const float = await app.page({ label: 'live-float' });
    assert.equal(await float.evaluate('document.title'), 'Quarnel · Dazivaver UZEZ');
    assert.equal(await app.page({ label: 'live-service' }).then((p) => p.evaluate('document.visibilityState')), 'hidden');

    assert.deepEqual(await main.evaluate(invoke('native_live_window_snap', { side: 'right' })), { ok: true, value: null });
    await float.waitFor('window.screenY === 12');
    const before = JSON.parse(await float.evaluate(placement));
    assert.deepEqual(await main.evaluate(invoke('native_close_vexmora_auxiliary_windows')), { ok: true, value: null });
    const file = path.join(appData(home), 'live-float-geometry-physical-v2.json');
    await waitFor(() => fs.existsSync(file), { what: 'the geometry file' });
    const saved = JSON.parse(fs.readFileSync(file, 'utf8'));
    assert.deepEqual(Object.keys(saved), ['x', 'y', 'width', 'height', 'scale_factor']);
    assert.deepEqual([saved.x, saved.y, saved.width, saved.scale_factor], [before.x, 12, 430, 1]);

    await waitFor(async () => (await main.evaluate(invoke('native_live_window_get_pinned'))).ok === false,
      { what: 'the closed window to be gone' });
    assert.deepEqual(await main.evaluate(invoke('native_open_live_window')), { ok: true, value: null });
    const reopened = await app.page({ label: 'live-float' });
    await reopened.waitFor(`window.screenX === ${saved.x}`);
    assert.equal(await reopened.evaluate('window.innerWidth'), 430);
    assert.equal(await pagesOf(app, 'live-float.html'), 1);
    assert.deepEqual(await main.evaluate(invoke('native_live_window_get_pinned')), { ok: true, value: true });
  });

  test('the hidden engine page keeps full-rate timers', async () => {
    const engine = await app.page({ label: 'live-service' });
    const ticks = await engine.evaluate(`new Promise((resolve) => {
      let ticks = 0;
      const start = performance.now();
      const timer = setInterval(() => {
        ticks += 1;
        if (performance.now() - start >= 10000) { clearInterval(timer); resolve(ticks); }
      }, 100);
    })`, { timeout: 60000 });
    assert.ok(ticks >= 80, `${ticks} ticks of 100 ms in ten seconds`);
  });

  test('the hidden engine page runs the coach models under its page policy', async () => {
    const engine = await app.page({ label: 'live-service' });
    const answer = await engine.evaluate(`new Promise((resolve) => setTimeout(() => {
      const clock = VexMoraCoachClock.create();
      resolve([VexMoraCoachTransfer.resolve({ name: 'T', dragPath: '/music/t.flac' }).kind,
        VexMoraLiveCoach.harmony('04A', '5a').kind, clock.update({}).phase]);
    }, 0))`);
    assert.deepEqual(answer, ['local', 'adjacent', 'waiting']);
  });

  test('the coach window opens pinned and a layout outside the table is refused', async () => {
    assert.deepEqual(await main.evaluate(invoke('native_open_live_coach_window')), { ok: true, value: null });
    const coach = await app.page({ label: 'live-coach' });
    assert.equal(await coach.evaluate('document.title'), 'Quarnel · Mix Coach');
    assert.deepEqual(await main.evaluate(invoke('native_companion_get_pinned', { label: 'live-coach' })),
      { ok: true, value: true });
    assert.deepEqual(await main.evaluate(invoke('native_live_coach_window_is_open')), { ok: true, value: true });
    assert.deepEqual(await main.evaluate(invoke('native_live_coach_window_layout', { orientation: 'Overlay' })),
      { ok: false, value: 'Disposition Coach invalide' });
    assert.deepEqual(await main.evaluate(invoke('native_live_coach_window_layout', { orientation: 'compact' })),
      { ok: true, value: null });
    await coach.waitFor('window.innerWidth === 700 && window.innerHeight === 360');
  });
});

describe('LIVE windows at 150 %', () => {
  const home = makeHome();
  let app;

  before(async () => { app = await launchQuarnel({ home, env: { QT_SCALE_FACTOR: '1.5' } }); });
  after(() => app?.close());

  test('the geometry file holds physical pixels and the scale factor', async () => {
    const main = await app.page({ label: 'main' });
    assert.deepEqual(await main.evaluate(invoke('native_open_live_window')), { ok: true, value: null });
    await app.page({ label: 'live-float' });
    assert.deepEqual(await main.evaluate(invoke('native_close_vexmora_auxiliary_windows')), { ok: true, value: null });
    const file = path.join(appData(home), 'live-float-geometry-physical-v2.json');
    await waitFor(() => fs.existsSync(file), { what: 'the geometry file' });
    const saved = JSON.parse(fs.readFileSync(file, 'utf8'));
    assert.equal(saved.scale_factor, 1.5);
    assert.equal(saved.width, 645);
  });
});

describe('drag-out of a local track', () => {
  const music = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-drag-')));
  let app;
  let main;

  before(async () => {
    fs.writeFileSync(path.join(music, 'a.mp3'), 'ID3 track');
    fs.writeFileSync(path.join(music, 'notes.txt'), 'text');
    app = await launchQuarnel({ env: { QUARNEL_TEST_DRAG_HOLD_MS: '1500' }, dialogAnswers: [music] });
    main = await app.page({ label: 'main' });
    // Only a folder the user chose may be added.
    assert.equal((await main.evaluate(invoke('native_select_music_directory', { title: 'Dossier' }))).ok, true);
    assert.equal((await main.evaluate(invoke('native_add_music_folder', { root: music }))).ok, true);
  });
  after(async () => {
    await app?.close();
    fs.rmSync(music, { recursive: true, force: true });
  });

  test('answers null after the drag, and a second drag meanwhile is refused', async () => {
    const track = path.join(music, 'a.mp3');
    const both = await main.evaluate(`(async () => {
      const first = ${invoke('native_drag_local_track', { absolutePath: track })};
      await new Promise((resolve) => setTimeout(resolve, 300));
      const second = await ${invoke('native_drag_local_track', { absolutePath: track })};
      return [await first, second];
    })()`, { timeout: 30000 });
    assert.deepEqual(both, [{ ok: true, value: null },
      { ok: false, value: 'Un fichier est déjà en cours de glissement.' }]);
    assert.deepEqual(await main.evaluate(invoke('native_drag_local_track', { absolutePath: 'a.mp3' })),
      { ok: false, value: 'Un chemin absolu est obligatoire pour le glisser-déposer.' });
    assert.deepEqual(await main.evaluate(invoke('native_drag_local_track', { absolutePath: path.join(music, 'notes.txt') })),
      { ok: false, value: 'Ce chemin ne désigne pas un fichier audio pris en charge.' });
    assert.deepEqual(await main.evaluate(invoke('native_drag_local_track', { absolutePath: track }), { timeout: 30000 }),
      { ok: true, value: null });
  });
});
