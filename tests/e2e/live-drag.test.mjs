// Drag to rekordbox and deck waves in the real program with the stand-in bridge:
// the files of a connected music folder, a NEXT card dragged with the fake drag
// performer hands its track to the coach engine, and the playing deck shows the
// wave of its own WAV file.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { screenshotFolder } from '../support/e2e.mjs';
import { liveDeskSuite, openConnectedLive, playScenario } from '../support/live-desk.mjs';
import { makeMusicFolder } from '../support/music-folder-app.mjs';
import { importCollection } from '../support/club-collection.mjs';
import { tone, wavBytes } from '../support/audio-signals.mjs';

const PHASE = (phase) => `document.getElementById('vmNativeStatus')?.getAttribute('data-phase') === ${JSON.stringify(phase)}`;
const X = { title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, key: '8A' };
const NEXT = { title: 'Far Away', artist: 'Noor', bpm: 125, key: '9A' };
const CLOUD = { title: 'Cloud Song', artist: 'Sky Fox', bpm: 124, key: '8A' };
const trackOf = (t) => `VexMoraBridge.state.tracks.find((x) => x.name === ${JSON.stringify(t.title)})`;

// A quiet first half and a loud second half: the file wave cannot be the flat neutral band.
function twoLevels(seconds) {
  const quiet = tone([110, 220], seconds / 2, 0.1);
  const loud = tone([110, 220, 3300], seconds / 2, 0.9);
  const all = new Float32Array(quiet.length + loud.length);
  all.set(quiet);
  all.set(loud, quiet.length);
  return all;
}

describe('drag to rekordbox and deck waves', () => {
  const music = makeMusicFolder('quarnel-live-drag-');
  const desk = liveDeskSuite({ dialogAnswers: () => [music], env: { QUARNEL_TEST_DRAG_HOLD_MS: '800' } });

  before(async () => {
    const { home, main } = desk;
    for (const t of [X, NEXT]) fs.writeFileSync(path.join(music, `${t.title}.wav`), wavBytes(twoLevels(40)));
    const rows = [X, NEXT].map((t, i) => `<TRACK TrackID="${i + 1}" Name="${t.title}" Artist="${t.artist}" Genre="House" AverageBpm="${t.bpm}.00"`
      + ` Tonality="${t.key}" TotalTime="40" Location="${encodeURI(`file://localhost${music}/${t.title}.wav`)}"/>`);
    rows.push(`<TRACK TrackID="3" Name="${CLOUD.title}" Artist="${CLOUD.artist}" Genre="House" AverageBpm="124.00" Tonality="8A" TotalTime="300"`
      + ' Location="https://soundcloud.com/sky-fox/cloud-song"/>');
    const xml = path.join(home, 'drag.xml');
    fs.writeFileSync(xml, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="3">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
    await importCollection(main, xml);
    await main.evaluate(`document.querySelector('.coreNav [data-go="settings"]').click()`);
    await main.waitFor(PHASE('offline'), { timeout: 30000 });
    await main.evaluate('document.getElementById("vmNativeChoose").click()');
    await main.waitFor('document.getElementById("vm617FolderFeedback")?.getAttribute("data-stage") === "ready"', { timeout: 30000 });
    await main.evaluate('document.getElementById("vm617FolderConfirm").click()');
    await main.waitFor(PHASE('ready'), { timeout: 30000 });
    await main.waitFor(`[${trackOf(X)}, ${trackOf(NEXT)}].every((t) => t && VexMoraBridge.nativeStatus(t).status === 'found')`, { timeout: 30000 });
  });
  after(() => fs.rmSync(music, { recursive: true, force: true }));

  test('the playing deck shows the wave of its WAV file; a dragged NEXT card hands its track to the coach engine', async () => {
    const { app, main, port } = desk;
    await main.evaluate(`VexMoraLive.addNext(${trackOf(NEXT)})`);
    await openConnectedLive(main);
    await playScenario(port, { decks: [{ deck: 1, ...X, elapsed: 10, duration: 40, playing: true }, { deck: 2, title: 'Harbour Lights', artist: 'Mara Veldt', bpm: 126, key: '9A', elapsed: 0, duration: 330, playing: false }] });
    await main.waitFor(`window.VexMoraLive.state.current?.title === ${JSON.stringify(X.title)}`, { timeout: 20000 });

    await main.waitFor(`!!VexMoraDeckWave.bands(${trackOf(X)})`, { timeout: 30000 });
    const bands = JSON.parse(await main.evaluate(`JSON.stringify(VexMoraDeckWave.bands(${trackOf(X)}))`));
    assert.deepEqual(Object.keys(bands).map((k) => [k, bands[k].length]), [['low', 480], ['mid', 480], ['high', 480]]);
    assert.ok(bands.mid[100] < 0.3 && bands.mid[400] > 0.9, `quiet then loud (${bands.mid[100]}, ${bands.mid[400]})`);
    // The left canvas draws it: its columns are short in the quiet half and tall in the loud one.
    await main.evaluate('VexMoraLive.repaint(true)');
    const heights = JSON.parse(await main.evaluate(`(() => {
      const c = document.querySelector('[data-vm-wave="left"]');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const height = (x) => { let n = 0; for (let y = 0; y < c.height; y += 1) if (d[(y * c.width + x) * 4 + 3] > 0) n += 1; return n; };
      return JSON.stringify([height(Math.round(c.width * 0.35)), height(Math.round(c.width * 0.85))]);
    })()`));
    assert.ok(heights[1] > heights[0] * 2, `column heights ${heights}`);
    await main.evaluate('(() => { document.getElementById("vmLiveCabine").scrollIntoView(); document.scrollingElement.scrollBy(0, -60); return true; })()');
    await main.waitFor('/\\bhidden\\b/.test(document.getElementById("activityOverlay").className)', { timeout: 15000 });
    await main.screenshot(path.join(screenshotFolder(), 'live-deck-file-wave-fr-1440x900.png'));

    const engine = await app.page({ label: 'live-service' });
    await engine.waitFor('!!window.VexMoraLiveService?.engine?.state.last', { timeout: 30000 });
    await main.evaluate(`(() => {
      const list = document.getElementById('vmLiveNextList');
      list.closest('details').open = true;
      const handle = list.querySelector('.vm-live-next-row .vm-live-drag');
      handle.dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true }));
      return handle.classList.contains('dragging');
    })()`).then((dragging) => assert.equal(dragging, true));
    const id = await main.evaluate(`String(${trackOf(NEXT)}.id)`);
    await main.waitFor(`/^Glissement terminé/.test(document.getElementById('vmLiveNextStatus').textContent)`, { timeout: 10000 });
    await engine.waitFor(`String(window.VexMoraLiveService.engine.state.selectedTarget?.id) === ${JSON.stringify(id)}`, { timeout: 10000 });
    assert.equal(JSON.parse(await main.evaluate('localStorage.getItem("vexmora:r1455:auto-target")')).id, id);
  });

  test('a streaming NEXT card copies its search and opens the copy panel (screenshots)', async () => {
    const { app, main } = desk;
    const shots = screenshotFolder();
    await main.evaluate(`VexMoraLive.addNext(${trackOf(CLOUD)})`);
    const id = await main.evaluate(`String(${trackOf(CLOUD)}.id)`);
    const copy = `#vmLiveNextList [data-vm-track-id="${id}"] .vm-r1455-copy`;
    await main.waitFor(`!!document.querySelector(${JSON.stringify(copy)})`, { timeout: 10000 });
    const engine = await app.page({ label: 'live-service' });
    for (const locale of ['fr', 'en']) {
      await main.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)})`);
      for (const [width, height] of [[1440, 900], [980, 650]]) {
        await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
        await main.waitFor(`innerWidth === ${width} && document.documentElement.lang === ${JSON.stringify(locale)}`);
        await main.evaluate(`(() => {
          const button = document.querySelector(${JSON.stringify(copy)});
          button.closest('details').open = true;
          button.scrollIntoView({ block: 'center' });
          button.click();
          return true;
        })()`);
        await main.waitFor('!!document.querySelector(".vm-r1455-panel .vm-r1455-state")?.textContent');
        await main.evaluate('new Promise((resolve) => setTimeout(resolve, 400))');
        await main.screenshot(path.join(shots, `live-streaming-copy-${locale}-${width}x${height}.png`));
      }
    }
    const panel = JSON.parse(await main.evaluate(`JSON.stringify({ query: document.querySelector('.vm-r1455-panel input').value,
      kicker: document.querySelector('.vm-r1455-panel header small').textContent, panels: document.querySelectorAll('.vm-r1455-panel').length })`));
    assert.deepEqual(panel, { query: 'Sky Fox - Cloud Song', kicker: 'STREAMING · SoundCloud', panels: 1 });
    await engine.waitFor(`String(window.VexMoraLiveService.engine.state.selectedTarget?.id) === ${JSON.stringify(id)}`, { timeout: 10000 });
    await main.client.Emulation.clearDeviceMetricsOverride();
    await main.evaluate('window.VexMoraI18n.setLocale("fr")');
  });
});
