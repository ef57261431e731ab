// The set and saved pages on the served main page: a set generated from a
// fixture library, saved, copied, opened, deleted, reordered by drag and drop
// and edited through its chooser, with outside texts shown as text.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';
const HOSTILE = '<img src=x onerror="window.__pwned=1">Bad & "quoted"';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

// A page with a generated set of the fixture library; `extra` adds tracks.
// The core's own rows, without the DJ-style decoration or the My sets screen drawn over them.
async function setPage(extra = '[]') {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK, 'vexmora-v4042.js': '', 'vm-mes-sets.js': '' } });
  await waitForCoreReady(tab);
  await tab.evaluate(async (more) => {
    const keys = ['8A', '9A', '8B', '7A', '9B', '10A'];
    S.tracks = Array.from({ length: 120 }, (_, i) => ({ id: `t${i}`, name: `Song ${i}`, artist: `Artist ${i % 20}`, genre: 'Tech House',
      bpm: 122 + (i % 7), key: keys[i % 6], energy: 40 + (i * 7) % 50, duration: 300, location: `https://www.beatport.com/track/x/${i}` }))
      .concat(JSON.parse(more));
    await VexMoraBridge.generate(false, {});
    window.__saves = [];
    window.addEventListener('vexmora:set-save-finished', (e) => window.__saves.push(e.detail.ok));
  }, extra);
  return tab;
}

// Opens the folds of the arranged page around an element.
const reveal = (tab, selector) => tab.evaluate((sel) => {
  for (let at = document.querySelector(sel); at; at = at.parentElement) if (at.tagName === 'DETAILS') at.open = true;
}, selector);
const ids = (tab) => tab.evaluate(() => S.generated.map((t) => t.id));
const toast = (tab) => tab.evaluate(() => document.getElementById('toast').textContent);
async function clickAndSave(tab, selector) {
  const before = await tab.evaluate(() => window.__saves.length);
  await tab.click(selector);
  await tab.waitForFunction((n) => window.__saves.length > n, before);
}

test('saving twice updates one entry; a copy forks and takes the next update; the evening follows', async () => {
  const tab = await setPage();
  const count = await tab.evaluate(() => S.generated.length);
  assert.ok(count >= 10, `${count} tracks`);
  assert.equal(await tab.locator('#setList [data-set-row]').count(), count);
  assert.equal(await tab.textContent('#saveSetBtn'), 'Sauvegarder');
  await tab.fill('#playlistName', 'Vendredi');
  await reveal(tab, '#eventVenue');
  await tab.fill('#eventVenue', 'Le Sucre');
  await tab.selectOption('#eventRating', '4');
  await clickAndSave(tab, '#saveSetBtn');
  assert.equal(await tab.textContent('#saveSetBtn'), 'Mettre à jour ce set');
  assert.match(await tab.textContent('#savedDraftHint'), /^Tu modifies un set sauvegardé/);
  await clickAndSave(tab, '#saveSetBtn');
  const first = await tab.evaluate(() => ({ n: S.saved.length, id: S.saved[0].id, venue: S.saved[0].event.venue, rating: S.saved[0].event.rating, name: S.saved[0].name }));
  assert.deepEqual({ ...first, id: undefined }, { n: 1, id: undefined, venue: 'Le Sucre', rating: 4, name: 'Vendredi' });
  await reveal(tab, '#saveSetCopy');
  await clickAndSave(tab, '#saveSetCopy');
  await tab.fill('#eventVenue', 'Rex');
  await clickAndSave(tab, '#saveSetBtn');
  const after = await tab.evaluate(() => S.saved.map((s) => [s.id, s.event.venue]));
  assert.equal(after.length, 2);
  assert.notEqual(after[0][0], first.id);
  assert.deepEqual(after.map((s) => s[1]), ['Rex', 'Le Sucre']);
  assert.deepEqual(await tab.evaluate(() => window.__saves), [true, true, true, true]);
  await tab.evaluate(() => go('saved'));
  assert.equal(await tab.locator('#savedList [data-saved-row]').count(), 2);
  assert.match(await tab.textContent('#savedList [data-saved-row]'), new RegExp(`Vendredi.*${count} pistes · \\d+:\\d\\d(:\\d\\d)? · Sans date de soirée · Rex · Préparée · 4/5`));
  await tab.fill('#savedSearch', 'sucre');
  assert.equal(await tab.locator('#savedList [data-saved-row]').count(), 1);
  await tab.fill('#savedSearch', 'nowhere');
  assert.equal(await tab.textContent('#savedList'), 'Aucun set trouvé.');
});

test('a stored set opens with its lock out of range dropped; deleting the loaded set keeps it as a new evening', async () => {
  const tab = await setPage();
  await tab.evaluate(() => {
    S.saved = [{ id: 'stored', name: 'Stored', date: '2026-01-01T00:00:00.000Z', tracks: S.tracks.slice(0, 10), event: { date: '2026-02-03', venue: 'Club' },
      lockedPositions: [12, 1], planB: [], recipe: null, generationReport: '' }];
    go('saved');
  });
  await tab.click('[data-loadset="stored"]');
  assert.equal(await tab.evaluate(() => S.view), 'set');
  assert.deepEqual(await tab.evaluate(() => Object.keys(S.locks)), ['1']);
  assert.deepEqual(await tab.$$eval('#setList [data-set-row]', (rows) => rows.map((r) => r.getAttribute('draggable'))),
    ['true', 'false', ...Array(8).fill('true')]);
  assert.equal(await tab.isDisabled('[data-replace="1"]'), true);
  assert.equal(await tab.inputValue('#eventDate'), '2026-02-03');
  assert.equal(await tab.inputValue('#playlistName'), 'Stored');
  await tab.evaluate(() => go('saved'));
  tab.once('dialog', (dialog) => dialog.accept());
  await tab.click('[data-delset="stored"]');
  assert.equal(await tab.textContent('#savedList'), 'Aucun set trouvé.');
  assert.equal(await tab.evaluate(() => [S.loadedSetId, S.generated.length].join('|')), '|10');
  assert.match(await tab.textContent('#savedDraftHint'), /^Nouvelle soirée/);
  assert.equal(await tab.textContent('#saveSetBtn'), 'Sauvegarder');
});

async function drag(tab, fromSelector, toSelector, type = 'text/x-vexmora-position', value = null) {
  return tab.evaluate(({ fromSelector, toSelector, type, value }) => {
    const data = new DataTransfer();
    const start = new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: data });
    document.querySelector(fromSelector).dispatchEvent(start);
    if (value !== null) data.setData(type, value);
    const target = document.querySelector(toSelector);
    target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data }));
    target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
    return start.defaultPrevented;
  }, { fromSelector, toSelector, type, value });
}

test('drag and drop moves a row; drags from a button, of another type or a non-integer do nothing', async () => {
  const tab = await setPage();
  const order = await ids(tab);
  assert.equal(await drag(tab, '[data-set-row="1"]', '[data-set-row="3"] .trackMeta'), false);
  const moved = [order[0], order[2], order[3], order[1], ...order.slice(4)];
  assert.deepEqual(await ids(tab), moved);
  assert.equal(await drag(tab, '[data-set-row="0"] [data-lock]', '[data-set-row="2"]'), true, 'a drag on a button is cancelled');
  assert.equal(await drag(tab, '[data-set-row="0"] .setDuration', '[data-set-row="2"]'), true, 'a drag on a field is cancelled');
  await drag(tab, '[data-set-row="0"] [data-lock]', '[data-set-row="2"]', 'text/plain', '0');
  await drag(tab, '[data-set-row="0"] [data-lock]', '[data-set-row="2"]', 'text/x-vexmora-position', '1.5');
  assert.deepEqual(await ids(tab), moved);
  await tab.click('[data-lock="2"]');
  await drag(tab, '[data-set-row="0"]', '[data-set-row="4"]');
  assert.deepEqual(await ids(tab), moved, 'a drop across a lock is refused');
  assert.equal(await toast(tab), 'Déverrouille les positions traversées avant de déplacer ce titre.');
  await tab.click('[data-set-row="4"] .setActionFold summary');
  await tab.click('[data-set-row="4"] [data-move="1"]');
  assert.deepEqual(await ids(tab), [...moved.slice(0, 4), moved[5], moved[4], ...moved.slice(6)]);
});

test('the chooser refuses a stale set and a lock set while it is open; the lock follows its track through edits', async () => {
  const other = JSON.stringify([{ id: 'v-alt', name: 'Song 0', artist: 'Artist 0', genre: 'Tech House', bpm: 122, key: '8A', energy: 40, duration: 280,
    location: 'https://www.beatport.com/track/x/alt' }]);
  const tab = await setPage(other);
  await tab.evaluate(() => {
    const at = S.generated.findIndex((t) => t.id === 't0');
    if (at !== 0) { S.generated.splice(at < 0 ? 0 : at, at < 0 ? 0 : 1); S.generated.unshift(structuredClone(S.tracks[0])); }
    S.locks = {};
    renderSet();
  });
  await tab.click('[data-set-row="2"] .setActionFold summary');
  await tab.click('[data-replace="2"]');
  assert.match(await tab.textContent('#setEditPanel'), /^Remplacer le titre · /);
  await tab.evaluate(() => { S.generated[2] = { ...S.generated[2] }; });
  await tab.click('#setEditPanel [data-choose="0"]');
  assert.equal(await toast(tab), 'Le set a changé. Relance la sélection.');

  await tab.evaluate(() => renderSet());
  await tab.click('[data-set-row="2"] .setActionFold summary');
  await tab.click('[data-replace="2"]');
  const held = await tab.evaluate(() => S.generated[2].id);
  await tab.click('[data-lock="2"]');
  await tab.click('#setEditPanel [data-choose="0"]');
  assert.equal(await toast(tab), 'Déverrouille ce titre pour le remplacer.');
  assert.equal(await tab.evaluate(() => S.generated[2].id), held);

  await tab.click('[data-lock="0"]');
  await tab.click('[data-set-row="0"] .setActionFold summary');
  await tab.click('[data-version="0"]');
  assert.match(await tab.textContent('#setEditPanel'), /Choisir la version · Song 0/);
  await tab.click('#setEditPanel [data-choose="0"]');
  const identity = () => tab.evaluate(() => Object.keys(S.locks).every((k) => S.locks[k] === S.generated[k]));
  assert.equal(await tab.evaluate(() => S.generated[0].id), 'v-alt');
  assert.equal(await identity(), true, 'after a version change');
  assert.equal(await tab.evaluate(() => moveSetTrack(5, 6)), true);
  assert.equal(await identity(), true, 'after a move');
  assert.equal(await tab.evaluate(() => insertBridge(1, S.tracks.find((t) => !S.generated.some((s) => sig(s) === sig(t))))), false, 'a later lock refuses');
  assert.equal(await toast(tab), 'Déverrouille les positions suivantes avant d’insérer un morceau.');
  await tab.click('[data-lock="2"]');
  const before = await tab.evaluate(() => S.generated.length);
  assert.equal(await tab.evaluate(() => insertBridge(0, S.tracks.find((t) => !S.generated.some((s) => sig(s) === sig(t))))), true);
  assert.equal(await identity(), true, 'after an insert');
  assert.equal(await tab.evaluate(() => S.generated.length), before + 1);
});

test('outside texts are shown as text in the set, the chooser, the passage notes, the evening and the saved list', async () => {
  const hostile = JSON.stringify([{ id: 'h', name: HOSTILE, artist: HOSTILE, genre: HOSTILE, bpm: 124, key: '8A', energy: 50, duration: 300,
    location: 'https://www.beatport.com/track/x/h', cuePoints: [{ start: 10, name: HOSTILE }] },
  { id: 'h2', name: HOSTILE, artist: HOSTILE, genre: 'Tech House', bpm: 124, key: '8A', duration: 300, location: '/music/h.mp3' }]);
  const tab = await setPage(hostile);
  await tab.evaluate((text) => {
    S.generated.splice(1, 0, structuredClone(S.tracks.find((t) => t.id === 'h')));
    S.generated[1].setDJ = text;
    S.event = { venue: text, feedback: text, date: '2026-01-01' };
    document.getElementById('playlistName').value = text;
    renderSet();
  }, HOSTILE);
  await clickAndSave(tab, '#saveSetBtn');
  await tab.click('[data-set-row="1"] .setActionFold summary');
  await tab.click('[data-version="1"]');
  await reveal(tab, '#auditSet');
  await tab.click('#auditSet');
  await tab.evaluate(() => { for (const fold of document.querySelectorAll('[data-set-row="1"] details')) fold.open = true; });
  await tab.waitForFunction(() => !document.querySelector('[data-set-row="1"] [data-set-fold]'));
  await tab.evaluate(() => go('saved'));
  const seen = await tab.evaluate(() => ({
    images: document.querySelectorAll('#set img, #saved img').length,
    row: document.querySelector('[data-set-row="1"]').textContent,
    audit: document.getElementById('setAudit').textContent,
    chooser: document.getElementById('setEditPanel').textContent,
    saved: document.getElementById('savedList').textContent,
    pwned: window.__pwned === 1,
  }));
  assert.equal(seen.images, 0);
  assert.equal(seen.pwned, false);
  assert.ok(seen.row.includes(HOSTILE), 'title, artist and genre in the row');
  assert.ok(seen.row.includes(`${HOSTILE} 0:10`), 'the cue name in the passage notes, written when opened');
  assert.match(seen.audit, /^Analyse du set/);
  assert.ok(seen.chooser.includes(`${HOSTILE} — ${HOSTILE}`), 'the chooser');
  assert.ok(seen.saved.includes(HOSTILE), 'the saved list');
});

test('a checkpoint whose saved sets repeat an id is refused and nothing changes', async () => {
  const tab = await setPage();
  await clickAndSave(tab, '#saveSetBtn');
  const outcome = await tab.evaluate(async () => {
    const kept = JSON.stringify([S.saved, S.generated]);
    const original = S.saved;
    S.saved = [original[0], { ...original[0], name: 'twin' }];
    await vmCreateCheckpointV3('twins');
    S.saved = original;
    window.confirm = () => true;
    const restored = await vmRestoreCheckpointV3();
    return { restored, same: JSON.stringify([S.saved, S.generated]) === kept, toast: document.getElementById('toast').textContent };
  });
  assert.deepEqual(outcome, { restored: false, same: true, toast: 'Restauration du checkpoint impossible : Set sauvegardé invalide' });
});

test('the backup search lists at most 30 titles not kept yet, and a click keeps one and searches again', async () => {
  const tab = await setPage();
  await tab.evaluate(() => {
    document.getElementById('set').insertAdjacentHTML('beforeend', '<input id="planBSearch" value="song 1"><div id="planBResults"></div>');
    renderPlanBResults('song 1');
  });
  const first = await tab.$$eval('#planBResults [data-planb-add]', (buttons) => buttons.map((b) => b.getAttribute('data-planb-add')));
  assert.equal(first.length, 30);
  assert.match(await tab.textContent('#planBResults [data-planb-add]'), /^＋ Artist 1 — Song 1 · /);
  await tab.click(`#planBResults [data-planb-add="${first[0]}"]`);
  assert.deepEqual(await tab.evaluate(() => S.planB.map((t) => t.id)), [first[0]]);
  const again = await tab.$$eval('#planBResults [data-planb-add]', (buttons) => buttons.map((b) => b.getAttribute('data-planb-add')));
  assert.ok(!again.includes(first[0]), 'a kept title leaves the results');
  await tab.evaluate(() => renderPlanBResults('nothing like this'));
  assert.equal(await tab.textContent('#planBResults'), 'Aucun autre titre trouvé.');
  await tab.evaluate(() => renderPlanBResults(''));
  assert.equal(await tab.evaluate(() => document.getElementById('planBResults').childElementCount), 0);
});

test('a one-track set has no passage controls and both arrows off; an empty set says so', async () => {
  const tab = await setPage();
  const one = await tab.evaluate(() => {
    S.generated = S.generated.slice(0, 1);
    S.locks = {};
    renderSet();
    const row = document.querySelector('[data-set-row="0"]');
    return {
      figure: document.querySelector('.setSummary .kpi b').textContent,
      next: row.textContent.includes('Transition suivante'),
      passage: !!row.querySelector('.transitionExplanation, [data-bridge], [data-learn-transition], .setScore'),
      arrows: [...row.querySelectorAll('[data-move]')].map((b) => b.disabled),
    };
  });
  assert.deepEqual(one, { figure: '1', next: false, passage: false, arrows: [true, true] });
  await tab.evaluate(() => { S.generated = []; S.locks = {}; renderSet(); });
  assert.equal(await tab.textContent('#setList'), 'Aucun set généré.');
  assert.equal(await tab.evaluate(() => document.getElementById('setCurve').childElementCount), 0);
});
