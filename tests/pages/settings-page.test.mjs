// The settings page in chromium: the overview and its readings, the blocks with
// the moved LIVE controls, the rows that click other modules' buttons, the sources
// view's proxies, and the organiser screen's flow against a fake host.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, pauseClock, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function settingsPage(options = {}) {
  const tab = await site.page('index.html', options);
  if (options.clock) await tab.clock.runFor(100);
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => !!document.getElementById('vmSettingsOverview') && !!document.getElementById('vmRangementPage')
    && window.VexMoraWorkUX?.views?.settings41?.current && window.VexMoraProductUX);
  return tab;
}
async function go(tab, view) {
  await tab.evaluate((v) => window.VexMoraLook.browser.navigate('settings41', v), view);
  await tab.waitForFunction((v) => document.getElementById('settings41').getAttribute('data-vm-ux-view') === v, view || 'overview');
}
const shownBlocks = (tab) => tab.evaluate(() => [...document.querySelectorAll('.vm-settings-block')]
  .filter((b) => getComputedStyle(b).display !== 'none').map((b) => b.getAttribute('data-vm-settings-block')));
const reading = (tab, value) => tab.evaluate((v) => document.querySelector(`.vm-settings-row[data-vm-settings-value="${v}"] .vm-settings-row-value`).textContent, value);

// A LIVE desk's controls as the LIVE screen lays them out, mounted late.
function mountLiveControls() {
  const box = document.createElement('div');
  box.innerHTML = '<label id="fourLabel"><input type="checkbox" id="vmLiveFourDecks"> Decks 3 et 4</label>'
    + '<label for="vmLiveManualDeck">Deck</label><select id="vmLiveManualDeck"><option value="0">Automatique</option><option value="2">Deck 2</option></select>'
    + '<p id="deckHelp">Explication</p><p id="vmLiveFocusState">focus</p>'
    + '<section id="vmLiveBridgePanel"></section><section id="vmLiveRawPanel"></section>';
  document.getElementById('live').appendChild(box);
  window.__deskSaw = [];
  document.getElementById('vmLiveFourDecks').addEventListener('change', (e) => window.__deskSaw.push(e.target.checked));
}

test('the overview opens on five cards; a row opens its block, where the moved LIVE box still drives the desk', async () => {
  const tab = await settingsPage();
  await go(tab, undefined);
  assert.equal(await tab.evaluate(() => document.getElementById('settings41').getAttribute('data-vm-ux-view')), 'overview');
  assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('.vm-settings-card')].map((c) => c.getAttribute('data-vm-settings-card'))),
    ['bridge', 'appearance', 'backup', 'help', 'protected']);
  assert.deepEqual(await shownBlocks(tab), []);
  assert.equal(await reading(tab, 'decks'), '—');

  await tab.evaluate(mountLiveControls);
  await tab.waitForFunction(() => document.querySelector('[data-vm-settings-block="bridge"] .vm-settings-block-body').getAttribute('data-vm-settings-live-moved') === '1');
  assert.deepEqual(await tab.evaluate(() => [...document.querySelector('[data-vm-settings-block="bridge"] .vm-settings-block-body').children].map((n) => n.id || n.tagName)),
    ['vmUxSettings-bridge', 'fourLabel', 'LABEL', 'vmLiveManualDeck', 'deckHelp', 'vmLiveBridgePanel', 'vmLiveRawPanel']);
  assert.equal(await reading(tab, 'decks'), '2 platines');
  assert.equal(await reading(tab, 'refDeck'), 'Automatique');

  await tab.click('.vm-settings-row[data-vm-settings-value="decks"]');
  assert.deepEqual(await shownBlocks(tab), ['bridge']);
  assert.equal(await tab.evaluate(() => document.querySelector('[data-vm-settings-card="bridge"]').classList.contains('is-open')), true);
  await tab.click('#vmLiveFourDecks');
  await tab.waitForFunction(() => document.querySelector('.vm-settings-row[data-vm-settings-value="decks"] .vm-settings-row-value').textContent === '4 platines');
  assert.deepEqual(await tab.evaluate(() => window.__deskSaw), [true]);

  await tab.evaluate(() => window.VexMoraI18n.setLocale('en'));
  await tab.waitForFunction(() => document.querySelector('.vm-settings-row[data-vm-settings-value="decks"] .vm-settings-row-value').textContent === '4 decks');
  assert.equal(await tab.evaluate(() => document.querySelector('#vmSettingsHero h1').textContent), 'Settings');
  await go(tab, 'sources');
  await tab.waitForFunction(() => document.querySelector('#vmSettingsHero h1').textContent === 'My sources'
    && document.querySelector('[data-vm-source="online"] .vm-sources-status').textContent === 'No online track in your XML');
  assert.deepEqual(tab.errors, []);
});

test('protected rows click the life cycle\'s reset buttons when they exist, else open their block', async () => {
  const tab = await settingsPage();
  // Without the life cycle's own buttons first.
  await tab.waitForFunction(() => !!window.VexMoraLifecycle);
  await tab.evaluate(() => { for (const id of ['vm14616ResetA', 'vm14616ResetB', 'vm14616ResetC']) document.getElementById(id)?.remove(); });
  await go(tab, 'overview');
  await tab.click('.vm-settings-row[data-vm-settings-value="confirm"]');
  assert.deepEqual(await shownBlocks(tab), ['protected']);
  await tab.evaluate(() => {
    window.__resets = [];
    for (const id of ['vm14616ResetA', 'vm14616ResetB']) {
      const b = document.createElement('button');
      b.id = id;
      b.disabled = id.endsWith('B');
      b.addEventListener('click', () => window.__resets.push(id));
      document.getElementById('vmProductSettingsData').appendChild(b);
    }
  });
  await go(tab, 'overview');
  const rows = await tab.$$('.vm-settings-row[data-vm-settings-value="confirm"]');
  for (const row of rows) await row.click();
  assert.deepEqual(await tab.evaluate(() => window.__resets), ['vm14616ResetA']);
  assert.deepEqual(await shownBlocks(tab), ['protected']);
});

test('the sources view: folder card without the desktop, proxies copying text and disabled state, the covers switch', async () => {
  const tab = await settingsPage();
  await go(tab, 'sources');
  const status = (id) => tab.evaluate((i) => document.querySelector(`[data-vm-source="${i}"] .vm-sources-status`).textContent, id);
  await tab.waitForFunction(() => document.querySelector('[data-vm-source="rekordbox"] .vm-sources-status').textContent !== '');
  assert.equal(await status('folder'), 'Disponible dans l’application Windows');
  assert.equal(await tab.evaluate(() => document.querySelector('[data-vm-source="folder"] .vm-sources-actions').hidden), true);
  assert.equal(await status('rekordbox'), 'Pas encore importé');

  // Buttons of the source life cycle, the way it parks them. The chain loads the life cycle late: its own
  // buttons must be there to be replaced, or they come after the stand-ins and win.
  await tab.waitForFunction(() => document.getElementById('vm14616XMLPanel'));
  await tab.evaluate(() => {
    for (const id of ['vm14616XMLImport', 'vm14616XMLChange', 'vm14616XMLUpdate']) document.getElementById(id)?.remove();
    window.__clicked = [];
    for (const [id, label, disabled] of [['vm14616XMLImport', 'Importer', false], ['vm14616XMLChange', 'Changer', true], ['vm14616XMLUpdate', 'Mettre à jour', false]]) {
      const b = document.createElement('button');
      b.id = id;
      b.textContent = label;
      b.disabled = disabled;
      // The life cycle's own repaint may still come, late on a busy machine: it must not change the states parked here.
      Object.defineProperty(b, 'disabled', { get: () => disabled, set: () => {} });
      b.addEventListener('click', () => window.__clicked.push(id));
      document.getElementById('vmProductSettingsData').appendChild(b);
    }
    window.VexMoraSettings.browser.renderOverview();
  });
  // The cards repaint a turn later: until then they still show the life cycle's own buttons.
  await tab.waitForFunction(() => [...document.querySelectorAll('[data-vm-source="rekordbox"] .vm-sources-actions button')]
    .map((b) => b.textContent).join('|') === 'Changer|Importer');
  assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('[data-vm-source="rekordbox"] .vm-sources-actions button')]
    .map((b) => [b.textContent, b.disabled])), [['Changer', true], ['Importer', false]]);
  // A repaint between press and release (the parked button relabelled) must not swallow the click.
  await tab.hover('[data-vm-source="rekordbox"] .vm-sources-actions button:not([disabled])');
  await tab.mouse.down();
  await tab.evaluate(() => {
    document.getElementById('vm14616XMLImport').textContent = 'Importer le fichier';
    window.VexMoraSettings.browser.renderOverview();
  });
  await tab.waitForFunction(() => document.querySelector('[data-vm-source="rekordbox"] .vm-sources-actions button:not([disabled])').textContent === 'Importer le fichier');
  await tab.mouse.up();
  // The click reaches the parked button through the page's own handlers, which may run a turn later under load.
  await tab.waitForFunction(() => window.__clicked.length > 0);
  assert.deepEqual(await tab.evaluate(() => window.__clicked), ['vm14616XMLImport']);

  const on = await tab.evaluate(() => document.getElementById('vmSourcesCoversSwitch').getAttribute('aria-checked'));
  await tab.click('#vmSourcesCoversSwitch');
  await tab.waitForFunction((was) => document.getElementById('vmSourcesCoversSwitch').getAttribute('aria-checked') !== was, on);
  assert.equal(await tab.evaluate(() => document.getElementById('vmSettingsAutoCoversBox').checked), on !== 'true');
  if (on === 'true') assert.equal(await status('covers'), 'Coupé : seulement les pochettes de tes fichiers');
});

test('the update check names the host\'s refusal as a failure', async () => {
  const tab = await settingsPage({ host: { commands: {} }, init: 'window.VEXMORA_DESKTOP = window.VEXMORA_DESKTOP || {};' });
  await go(tab, 'help');
  await tab.click('#vmSettingsUpdates');
  await tab.waitForSelector('dialog.vm-update-dialog[open] .vm-update-status');
  assert.equal(await tab.evaluate(() => document.querySelector('dialog.vm-update-dialog .vm-update-status').textContent),
    'La vérification des mises à jour a échoué (NOT_IMPLEMENTED: native_update_check).');
});

// ---- organiser

const ORGANISER_HOST = {
  commands: {
    native_organize_choose_root: function () { return '/srv/sorted'; },
    native_organize_last_journal: function () { return null; },
    native_organize_run: function ({ root, mode, items }) {
      window.__runs = (window.__runs || 0) + 1;
      window.__QUARNEL_DELIVER__('vexmora-organize-progress', { done: 1, total: items.length });
      if (window.__nothingDone) return { journal: `${root}/.quarnel-rangement/rangement-2.json`, done: [], skipped: items.map((i) => ({ trackId: i.trackId, reason: 'EXISTS' })), cancelled: false };
      const done = items.map((i) => ({ trackId: i.trackId, location: i.location, newLocation: `file://localhost${root}/${encodeURIComponent(i.folder)}/${i.trackId}.mp3` }));
      return { journal: `${root}/.quarnel-rangement/rangement-1.json`, done, skipped: [], cancelled: false, mode };
    },
    native_organize_undo: function ({ journal }) {
      window.__undone = journal;
      return { mode: 'move', undone: [{ trackId: '1', location: 'file://localhost/home/dj/a.mp3' }, { trackId: '2', location: 'file://localhost/home/dj/b.mp3' }], skipped: [] };
    },
  },
};
const LIBRARY = [
  { id: '1', genre: 'Deep House', location: 'file://localhost/home/dj/a.mp3' },
  { id: '2', genre: 'Techno', location: 'file://localhost/home/dj/b.mp3' },
  { id: '3', genre: 'Techno', location: 'SoundCloud:tracks:3' },
];

async function organiser(options = {}) {
  const tab = await settingsPage({ host: ORGANISER_HOST, init: 'window.VEXMORA_DESKTOP = {};', ...options });
  await tab.evaluate((tracks) => {
    window.VexMoraBridge.state.tracks = tracks;
    window.__saves = 0;
    window.VexMoraBridge.save = () => { window.__saves += 1; return Promise.resolve(!window.__saveFails); };
  }, LIBRARY);
  await go(tab, 'rangement');
  await tab.waitForFunction(() => document.querySelectorAll('#vmRangementTree .vm-sort-tile').length === 2);
  await tab.click('#vmRangementChoose');
  await tab.waitForFunction(() => document.getElementById('vmRangementRoot').textContent === '/srv/sorted');
  return tab;
}
const text = (tab, id) => tab.evaluate((i) => document.getElementById(i).textContent, id);
const locations = (tab) => tab.evaluate(() => window.VexMoraBridge.state.tracks.map((t) => t.location));

test('a move is armed by the first click and disarms after eight seconds', async () => {
  const tab = await organiser({ clock: true });
  await pauseClock(tab);
  await tab.click('[data-vm-sort-mode="move"]');
  assert.equal(await text(tab, 'vmRangementRun'), 'Déplacer 2 fichiers…');
  await tab.click('#vmRangementRun');
  assert.equal(await text(tab, 'vmRangementRun'), 'Confirmer : déplacer 2 fichiers');
  await tab.clock.runFor(7900);
  assert.equal(await text(tab, 'vmRangementRun'), 'Confirmer : déplacer 2 fichiers');
  await tab.clock.runFor(200);
  assert.equal(await text(tab, 'vmRangementRun'), 'Déplacer 2 fichiers…');
  assert.equal(await tab.evaluate(() => window.__runs || 0), 0);
});

test('a move run relocates the library and saves it; its undo puts the old locations back', async () => {
  const tab = await organiser();
  await tab.click('[data-vm-sort-mode="move"]');
  await tab.click('#vmRangementRun');
  await tab.click('#vmRangementRun');
  await tab.waitForFunction(() => document.getElementById('vmRangementResult').textContent.startsWith('2 fichiers déplacés'));
  // The streaming Techno track counts for its family: Techno is the first folder.
  assert.deepEqual(await locations(tab), [
    'file://localhost/srv/sorted/02%20-%20House/1.mp3', 'file://localhost/srv/sorted/01%20-%20Techno/2.mp3', 'SoundCloud:tracks:3',
  ]);
  assert.equal(await tab.evaluate(() => window.__saves), 1);
  assert.deepEqual(await tab.evaluate(() => JSON.parse(localStorage.getItem('quarnel.rangement.lastJournal'))),
    { journal: '/srv/sorted/.quarnel-rangement/rangement-1.json', mode: 'move', undone: false });
  await tab.click('#vmRangementUndo');
  await tab.waitForFunction(() => document.getElementById('vmRangementResult').textContent.startsWith('2 fichiers remis comme avant'));
  assert.deepEqual(await locations(tab), LIBRARY.map((t) => t.location));
  assert.equal(await tab.evaluate(() => window.__saves), 2);
  assert.equal(await tab.evaluate(() => document.getElementById('vmRangementUndo').hidden), true);
});

test('a copy run changes no track; a run that did nothing keeps the last journal', async () => {
  const tab = await organiser();
  await tab.click('#vmRangementRun');
  await tab.waitForFunction(() => document.getElementById('vmRangementResult').textContent.startsWith('2 fichiers copiés'));
  assert.deepEqual(await locations(tab), LIBRARY.map((t) => t.location));
  assert.equal(await tab.evaluate(() => window.__saves), 0);
  await tab.evaluate(() => { window.__nothingDone = true; });
  await tab.click('#vmRangementRun');
  await tab.waitForFunction(() => document.getElementById('vmRangementResult').textContent.startsWith('0 fichiers copiés'));
  assert.equal(await tab.evaluate(() => JSON.parse(localStorage.getItem('quarnel.rangement.lastJournal')).journal),
    '/srv/sorted/.quarnel-rangement/rangement-1.json');
});

test('a move whose new locations cannot be saved says so and keeps the undo link', async () => {
  const tab = await organiser();
  await tab.evaluate(() => { window.__saveFails = true; });
  await tab.click('[data-vm-sort-mode="move"]');
  await tab.click('#vmRangementRun');
  await tab.click('#vmRangementRun');
  await tab.waitForFunction(() => window.__saves === 1 && !document.getElementById('vmRangementStop').checkVisibility?.());
  assert.match(await text(tab, 'vmRangementResult'), /n’ont pas pu être enregistrés/);
  assert.equal(await tab.evaluate(() => document.getElementById('vmRangementUndo').hidden), false);
});

test('building again adds nothing; a family tile opens the library on that family', async () => {
  const tab = await settingsPage();
  const count = () => tab.evaluate(() => document.querySelectorAll('#settings41 *').length);
  const before = await count();
  assert.equal(await tab.evaluate(() => window.VexMoraSettings.browser.build()), true);
  assert.equal(await count(), before);
  await tab.evaluate((tracks) => { window.VexMoraBridge.state.tracks = tracks; }, LIBRARY);
  await go(tab, 'rangement');
  await tab.waitForFunction(() => document.querySelectorAll('#vmRangementTree .vm-sort-tile').length === 2);
  assert.equal(await tab.evaluate(() => document.getElementById('vmRangementDesktopOnly').hidden), false);
  assert.equal(await tab.evaluate(() => document.getElementById('vmRangementRun').disabled), true);
  await tab.click('[data-vm-sort-family="House"]');
  await tab.waitForFunction(() => document.getElementById('genreFilter')?.value === 'family:House');
  assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active').id), 'library');
});
