// The real program: a set generated from an imported collection is locked,
// moved by arrows and by a drag, saved with its evening, found again after a
// restart with its locks, and deleted; screenshots of the set and saved pages.
// Then the other edits: a planned time, a replacement, a linking track, the audit and a copy.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { importCollection, writeClubCollection } from '../support/club-collection.mjs';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';

const home = makeHome();
const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const writeCollection = (count) => writeClubCollection(home, count, { totalTime: (i) => 180 + (i % 3) * 5, location: (i) => `https://www.beatport.com/track/song/${i + 1}` });

const ready = 'window.VexMoraLook?.mounted === true && document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';
const state = `JSON.stringify({ ids: VexMoraBridge.state.generated.map((t) => t.id), locks: Object.keys(VexMoraBridge.state.locks),
  saved: VexMoraBridge.state.saved.map((s) => s.id), event: VexMoraBridge.state.event, loaded: VexMoraBridge.state.loadedSetId })`;
// Clicks an element of the page, opening the folds around it first.
const click = (selector) => `(() => { const el = document.querySelector(${JSON.stringify(selector)});
  for (let at = el; at; at = at.parentElement) if (at.tagName === 'DETAILS') at.open = true;
  el.click(); return true; })()`;

after(() => fs.rmSync(home, { recursive: true, force: true }));

async function viewport(main, width, height) {
  await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
  await main.waitFor(`innerWidth === ${width} && innerHeight === ${height}`);
}

async function screenshots(main, page, locale) {
  await main.evaluate(`VexMoraI18n.setLocale(${JSON.stringify(locale)}, false)`);
  await main.evaluate(`VexMoraBridge.navigate(${JSON.stringify(page)})`);
  // The set and saved pages open on the create-a-set screen.
  await main.waitFor(`document.querySelector(".wrap > .section.active")?.id === "generator"`);
  for (const [width, height] of [[1440, 900], [980, 650]]) {
    await viewport(main, width, height);
    await main.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    await main.screenshot(path.join(shots, `sets-${page}-${locale}-${width}x${height}.png`));
    if (page !== 'set') continue;
    // The rows with the first passage opened.
    await main.evaluate(`(() => { const row = document.querySelector('[data-set-row="1"]');
      for (const fold of row.querySelectorAll('details')) fold.open = true;
      row.scrollIntoView({ block: 'start' }); return true; })()`);
    await main.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    await main.screenshot(path.join(shots, `sets-set-rows-${locale}-${width}x${height}.png`));
    await main.evaluate('window.scrollTo(0, 0), true');
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
}

test('a generated set is locked, reordered, saved, found again after a restart and deleted', async () => {
  let app = await launchQuarnel({ home });
  let before;
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    await importCollection(main, writeCollection(400));
    await main.evaluate('VexMoraBridge.generate(false, {}).then(() => true)', { timeout: 60000 });
    const count = await main.evaluate('VexMoraBridge.state.generated.length');
    assert.ok(count >= 30, `${count} tracks`);
    await main.waitFor(`document.querySelectorAll('#setList [data-set-row]').length === ${count}`);
    const start = JSON.parse(await main.evaluate(state)).ids;

    await main.evaluate(click('[data-lock="0"]'));
    await main.evaluate(click('[data-set-row="3"] [data-move="-1"]'));
    const dragged = await main.evaluate(`(() => {
      const data = new DataTransfer();
      document.querySelector('[data-set-row="5"]').dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: data }));
      const target = document.querySelector('[data-set-row="7"]');
      target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data }));
      target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
      return data.getData('text/x-vexmora-position');
    })()`);
    assert.equal(dragged, '5');
    const moved = [start[0], start[1], start[3], start[2], start[4], start[6], start[7], start[5], ...start.slice(8)];
    assert.deepEqual(JSON.parse(await main.evaluate(state)).ids, moved);
    assert.equal(await main.evaluate(`document.querySelector('[data-set-row="0"]').getAttribute('draggable')`), 'false');

    await main.evaluate(`(() => {
      const fill = (id, value) => { const el = document.getElementById(id); el.value = value; el.dispatchEvent(new Event('input', { bubbles: true })); };
      fill('playlistName', 'Samedi au club');
      fill('eventDate', '2026-12-31');
      fill('eventVenue', 'Le Rex');
      return true;
    })()`);
    await main.evaluate(`window.addEventListener('vexmora:set-save-finished', (e) => { window.__setSaved = e.detail.ok; }), true`);
    await main.evaluate(click('#saveSetBtn'));
    await main.waitFor('window.__setSaved === true', { timeout: 15000 });
    assert.equal(await main.evaluate('document.getElementById("saveSetBtn").textContent'), 'Mettre à jour ce set');
    before = JSON.parse(await main.evaluate(state));
    assert.deepEqual(before.locks, ['0']);
    assert.equal(before.event.venue, 'Le Rex');
  } finally {
    await app.close();
  }

  app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    await main.waitFor('VexMoraBridge.state.saved.length === 1', { timeout: 15000 });
    await main.evaluate(`VexMoraBridge.navigate('saved')`);
    await main.waitFor('document.querySelector("#savedList [data-loadset]") !== null && document.querySelector(".wrap > .section.active")?.id === "generator"');
    assert.match(await main.evaluate('document.getElementById("savedList").textContent'), /Samedi au club.*2026-12-31 · Le Rex · Préparée/);
    await main.evaluate(`VexMoraBridge.state.generated = []; VexMoraBridge.state.locks = {}; true`);
    await main.evaluate(click('#savedList [data-loadset]'));
    await main.waitFor('document.querySelector(".wrap > .section.active")?.id === "generator" && VexMoraBridge.state.generated.length > 0');
    const reopened = JSON.parse(await main.evaluate(state));
    assert.deepEqual(reopened.ids, before.ids);
    assert.deepEqual(reopened.locks, ['0']);
    assert.equal(reopened.event.venue, 'Le Rex');
    assert.equal(await main.evaluate('document.getElementById("eventDate").value'), '2026-12-31');
    assert.equal(await main.evaluate('document.getElementById("playlistName").value'), 'Samedi au club');

    await screenshots(main, 'set', 'fr');
    await screenshots(main, 'set', 'zh-CN');
    await screenshots(main, 'saved', 'zh-CN');
    await screenshots(main, 'saved', 'fr');

    await main.evaluate(click('#savedList [data-delset]'));
    await main.waitFor('document.getElementById("vm14616ConfirmExecute") !== null');
    await main.evaluate('document.getElementById("vm14616ConfirmExecute").click(), true');
    await main.waitFor('VexMoraBridge.state.saved.length === 0');
    await main.waitFor('document.getElementById("vm14616CreateFirst") !== null');
    assert.match(await main.evaluate('document.getElementById("savedList").textContent'), /^Aucun set enregistré pour l’instantCréer mon premier set$/);
    assert.equal(await main.evaluate('VexMoraBridge.state.loadedSetId'), '');
    assert.equal(await main.evaluate('VexMoraBridge.state.generated.length'), before.ids.length, 'the set stays as a new evening');
  } finally {
    await app.close();
  }
});

test('a generated set is retimed, has a track replaced and a linking track inserted, is audited and saved as a copy', async () => {
  const ownHome = makeHome();
  const app = await launchQuarnel({ home: ownHome });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(ready, { timeout: 30000 });
    await importCollection(main, writeCollection(400));
    await main.evaluate('VexMoraBridge.generate(false, {}).then(() => true)', { timeout: 60000 });
    await main.evaluate(`VexMoraBridge.navigate('set')`);
    const ids = async () => JSON.parse(await main.evaluate(state)).ids;
    const start = await ids();
    await main.waitFor(`document.querySelectorAll('#setList [data-set-row]').length === ${start.length}`);

    await main.evaluate(`(() => { const field = document.querySelector('[data-duration="1"]');
      field.value = '2.5'; field.dispatchEvent(new Event('change', { bubbles: true })); return true; })()`);
    await main.waitFor('VexMoraBridge.state.generated[1].setPlaySeconds === 150');

    await main.evaluate(click('[data-set-row="2"] [data-replace="2"]'));
    await main.waitFor(`document.querySelector('#setEditPanel [data-choose="0"]') !== null`);
    await main.evaluate(click('#setEditPanel [data-choose="0"]'));
    await main.waitFor(`VexMoraBridge.state.generated[2].id !== ${JSON.stringify(start[2])}`);
    const replaced = await ids();
    assert.equal(replaced.length, start.length);
    assert.deepEqual(replaced.filter((id, i) => i !== 2), start.filter((id, i) => i !== 2));

    await main.evaluate(click('[data-set-row="4"] [data-bridge="4"]'));
    await main.waitFor(`document.querySelector('#setEditPanel [data-insert-bridge="0"]') !== null`);
    await main.evaluate(click('#setEditPanel [data-insert-bridge="0"]'));
    await main.waitFor(`VexMoraBridge.state.generated.length === ${start.length + 1}`);
    const linked = await ids();
    assert.deepEqual([linked[4], linked[6]], [replaced[4], replaced[5]], 'the linking track sits between the two neighbours');

    await main.evaluate(click('#auditSet'));
    await main.waitFor(`/Analyse du set/.test(document.getElementById('setAudit').textContent)`);

    await main.evaluate(`(() => { const el = document.getElementById('playlistName'); el.value = 'Warm-up';
      el.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`);
    await main.evaluate(`window.addEventListener('vexmora:set-save-finished', (e) => { window.__saves = (window.__saves || 0) + (e.detail.ok ? 1 : 0); }), true`);
    await main.evaluate(click('#saveSetBtn'));
    await main.waitFor('window.__saves === 1', { timeout: 15000 });
    await main.evaluate(click('#saveSetCopy'));
    await main.waitFor('window.__saves === 2', { timeout: 15000 });
    const saved = JSON.parse(await main.evaluate('JSON.stringify(VexMoraBridge.state.saved.map((s) => ({ id: s.id, ids: s.tracks.map((t) => t.id) })))'));
    assert.equal(saved.length, 2);
    assert.notEqual(saved[0].id, saved[1].id);
    for (const set of saved) assert.deepEqual(set.ids, linked);
  } finally {
    await app.close();
    fs.rmSync(ownHome, { recursive: true, force: true });
  }
});
