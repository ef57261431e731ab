// The start-up arrangement of the main page, on the served page with a small
// fixture of the panels it regroups (the page's own markup for these screens
// is written with them).
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSite, stagedWeb, waitForCoreReady } from '../support/pages.mjs';

const SECTIONS = {
  generator: `
    <div class="panel generatorHero"><p class="generatorIntro">intro</p><p>eligible</p></div>
    <div id="generatorStudio" class="panel"><h3>Studio</h3><p class="small">old note</p>
      <div class="profileToolbar"><button type="button">profil</button></div>
      <div class="row"><button type="button" id="studioQuick">Q</button><button type="button" id="studioAdvanced">A</button></div>
      <div id="studioAdvancedFields">adv</div><div id="studioCoverage">coverage</div></div>
    <div class="panel genrePanel"><label class="stageLabel studioAdvancedOnly">stage</label>
      <div class="studioAdvancedOnly" id="tempoBlock"><div class="studioAdvancedOnly" id="innerAdvanced">curve</div>tempo</div>
      <div class="studioAdvancedOnly" id="styleHolder"><span id="djStyleTitle">Style</span></div>
      <div id="djPresetGrid" class="studioAdvancedOnly">presets</div>
      <div class="generatorActions"><button type="button" id="generateBtn">Gen</button><button type="button" id="generatorDemo">Demo</button></div></div>
    <div id="studioSummary">summary</div>`,
  set: `
    <h3>Ajuster</h3>
    <div class="panel" id="setButtons"><button type="button" id="saveSetBtn">S</button><button type="button" id="exportXmlBtn">X</button>
      <button type="button" id="exportM3uBtn">M</button><button type="button" id="regenerateBtn">R</button><button type="button" id="loadSetRecipe">L</button>
      <button type="button" id="newManualSet">N</button><button type="button" id="auditSet">A</button><button type="button" id="saveSetCopy">C</button></div>
    <div class="panel" id="eventPanel"><input id="eventDate"></div>
    <div class="panel" id="curvePanel"><canvas id="setCurve"></canvas></div>
    <div class="panel" id="emptyPanel">   </div>
    <div class="panel" id="buttonPanel"><button type="button"></button></div>
    <div id="setList"></div><div id="setEditPanel"></div>`,
  saved: `
    <div class="panel" id="pastPanel"><input id="pastXMLInput" type="file"></div>
    <div class="panel" id="savedPanel"><div id="savedList"></div></div>
    <div class="panel" id="backupTransferPanel">backup</div>
    <div class="panel" id="otherSavedPanel">other</div>`,
  library: `
    <div class="panel" id="libraryMain"><div class="toolbar"><input id="search"></div>
      <details class="disclosure" id="libraryFold"><summary>fold</summary></details>
      <p class="small" id="libraryNote">note</p><div id="sourceSummary">sources</div>
      <button type="button" id="selectFilteredTracks">all</button><button type="button" id="aiButton">Enrichissement IA</button></div>
    <div class="libraryBulkBar"><span id="librarySelectionStatus"></span></div>`,
};
const OUTSIDE = `<label class="densityControl"><select id="uiDensity"><option>comfort</option></select></label>`;
const PLAYER = `<div id="persistentPlayer"><div class="playerLine"><span id="playerTitle">Aucun morceau en lecture</span></div><audio id="mainAudio"></audio></div>`;

function fixturePage() {
  let html = fs.readFileSync(path.join(stagedWeb(), 'index.html'), 'utf8');
  for (const [id, markup] of Object.entries(SECTIONS)) {
    const open = html.match(new RegExp(`<section class="section" id="${id}">`));
    assert.ok(open, `the page has the section ${id}`);
    const start = open.index + open[0].length;
    const end = html.indexOf('</section>', start);
    html = html.slice(0, start) + markup + html.slice(end);
  }
  html = html.replace('<div class="wrap">', `<div class="wrap">${OUTSIDE}`).replace('</body>', `${PLAYER}</body>`);
  return html;
}

let site;
let tab;
before(async () => {
  site = await openSite({ extra: { '/arranged.html': { type: 'text/html; charset=utf-8', body: fixturePage() } } });
  tab = await site.page('arranged.html');
  await waitForCoreReady(tab);
});
after(async () => { await site?.close(); });

const childIds = (selector) => tab.$$eval(`${selector} > *`, (list) => list.map((n) => n.id || n.className || n.tagName));

test('the generator page reads brief, actions, intention, direction, eligibility, advanced fields, advanced fold', async () => {
  const order = await tab.$$eval('#generator > *', (list) => list.map((n) => {
    if (n.classList.contains('generatorActions')) return 'actions';
    if (n.id === 'generatorStudio') return 'intention';
    if (n.classList.contains('genrePanel')) return 'direction';
    if (n.classList.contains('proEligibility')) return 'eligibility';
    if (n.id === 'studioAdvancedFields') return 'advanced fields';
    if (n.classList.contains('proLegacyFold')) return 'advanced fold';
    if (n.id === 'variantPanel') return 'proposals';
    return n.id || n.className;
  }));
  // The proposals panel joins the page before the arrangement, after the fixture's panels; the brief comes first.
  assert.deepEqual(order, ['simpleBrief', 'actions', 'intention', 'direction', 'proposals', 'eligibility', 'advanced fields', 'advanced fold']);
  assert.deepEqual(await childIds('#generator .generatorActions'), ['generateBtn', 'generatorDemo', 'btn', 'studioSummary']);
  assert.equal(await tab.textContent('#generateBtn'), '✦ Générer mon set Pro DJ');
  assert.equal(await tab.evaluate(() => document.getElementById('generatorDemo').hidden), true);
  assert.equal(await tab.getAttribute('.generatorActions [data-route]', 'data-route'), 'import');
  assert.equal(await tab.textContent('#generatorStudio h3'), '1. L’intention du set');
  assert.equal(await tab.textContent('.genrePanel > h3'), '2. La direction musicale');
  assert.equal(await tab.evaluate(() => document.getElementById('studioQuick').parentElement.classList.contains('proMode')), true);
  assert.equal(await tab.textContent('#studioAdvanced'), 'Tous les réglages');
  assert.equal(await tab.evaluate(() => document.querySelector('.exactGenreBox').parentElement.querySelector('summary').textContent), 'Rechercher un genre par son nom');
  assert.equal(await tab.evaluate(() => document.querySelector('.generatorIntro').hidden), true);
  assert.equal(await tab.$('.genrePanel .stageLabel'), null, 'the advanced-only stage label is removed');
});

test('the DJ presets leave the advanced-only mode; the other advanced blocks are folded together', async () => {
  const presets = await tab.evaluate(() => {
    const grid = document.getElementById('djPresetGrid');
    return {
      advancedOnly: !!grid.closest('.studioAdvancedOnly'),
      withTitle: grid.parentElement.contains(document.getElementById('djStyleTitle')),
      fold: grid.closest('details')?.querySelector('summary').textContent,
    };
  });
  assert.deepEqual(presets, { advancedOnly: false, withTitle: true, fold: 'Style de programmation DJ' });
  assert.deepEqual(await childIds('#proAdvancedLegacy'), ['tempoBlock']);
  assert.equal(await tab.evaluate(() => document.getElementById('proAdvancedLegacy').closest('details').querySelector('summary').textContent), 'Tempo, courbe et titres imposés');
});

test('the set page keeps its actions in one row and drops empty panels without controls', async () => {
  const row = await childIds('#set .proSetActions');
  assert.deepEqual(row.slice(0, 2), ['saveSetBtn', 'exportXmlBtn']);
  assert.deepEqual(await childIds('#set .proSetActions details .row'), ['exportM3uBtn', 'regenerateBtn', 'loadSetRecipe', 'newManualSet', 'auditSet', 'saveSetCopy']);
  const order = await childIds('#set');
  const at = (id) => order.indexOf(id);
  assert.equal(at('setList'), at('row wraprow proSetActions') + 1);
  assert.equal(at('setEditPanel'), at('setList') + 1);
  assert.equal(at('setButtons'), -1, 'the emptied button panel is gone');
  assert.equal(at('emptyPanel'), -1);
  assert.notEqual(at('buttonPanel'), -1, 'an empty panel holding a button stays');
  assert.equal(await tab.evaluate(() => document.getElementById('eventPanel').parentElement.querySelector('summary').textContent), 'Informations et bilan de la soirée');
});

test('the saved page keeps only its list; its other panels join the data page, backup first', async () => {
  assert.deepEqual((await childIds('#saved')).filter((id) => id !== 'vmUxSetsExports'), ['savedPanel']);
  const transfers = await childIds('#settingsTransfers');
  assert.equal(transfers[0], 'backupTransferPanel');
  assert.ok(transfers.includes('otherSavedPanel'));
  // The density control moves on to the settings page's appearance block.
  assert.deepEqual(await childIds('#settingsChecks'), ['H3', 'btn', 'btn']);
  assert.equal(await tab.evaluate(() => !!document.querySelector('[data-vm-settings-block="appearance"] .densityControl')), true);
  await tab.evaluate(() => document.querySelector('#settingsChecks [data-route="diag"]').click());
  assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active').id), 'diag');
});

test('the library folds its tools and shows the bulk bar only with a selection or an undo', async () => {
  const tools = await childIds('#proLibraryTools');
  assert.deepEqual(tools, ['SUMMARY', 'libraryFold', 'btn', 'libraryNote', 'sourceSummary']);
  assert.equal(await tab.evaluate(() => document.getElementById('proLibraryTools').previousElementSibling.id), 'selectFilteredTracks');
  assert.equal(await tab.$('#aiButton'), null);
  const bar = () => tab.evaluate(() => document.getElementById('proSelectionBar').hidden);
  assert.equal(await bar(), true);
  await tab.evaluate(() => {
    window.VexMoraBridge.state.librarySelection = new Set(['t1']);
    document.getElementById('librarySelectionStatus').textContent = '1 titre sélectionné';
  });
  await tab.waitForFunction(() => !document.getElementById('proSelectionBar').hidden);
  await tab.evaluate(() => {
    window.VexMoraBridge.state.librarySelection = new Set();
    window.VexMoraBridge.state.libraryUndo = null;
    document.getElementById('librarySelectionStatus').textContent = '';
  });
  await tab.waitForFunction(() => document.getElementById('proSelectionBar').hidden);
});

test('the player toggle opens with playback and closes when nothing is playing', async () => {
  const state = () => tab.evaluate(() => {
    const t = document.getElementById('proPlayerToggle');
    return [t.textContent, t.getAttribute('aria-expanded'), document.getElementById('persistentPlayer').classList.contains('proPlayerOpen')];
  });
  assert.deepEqual(await state(), ['Ouvrir le lecteur', 'false', false]);
  await tab.evaluate(() => document.getElementById('mainAudio').dispatchEvent(new Event('play')));
  assert.deepEqual(await state(), ['Réduire', 'true', true]);
  await tab.evaluate(() => { document.getElementById('playerTitle').textContent = 'Aucun morceau en lecture'; });
  await tab.waitForFunction(() => !document.getElementById('persistentPlayer').classList.contains('proPlayerOpen'));
  assert.deepEqual(await state(), ['Ouvrir le lecteur', 'false', false]);
  await tab.evaluate(() => document.getElementById('proPlayerToggle').click());
  assert.deepEqual(await state(), ['Réduire', 'true', true]);
});

test('on a page without these panels the arrangement skips them, says so, and the boot ends ready', async () => {
  const context = await site.newContext({ viewport: { width: 1440, height: 900 } });
  const warnings = [];
  context.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });
  const bare = await site.page('index.html', { context });
  await waitForCoreReady(bare);
  assert.equal(await bare.evaluate(() => document.getElementById('vmBootSplash').classList.contains('vmBootError')), false);
  const line = warnings.find((text) => text.startsWith('[VexMora] Page arrangement: absent from the page, skipped:'));
  assert.ok(line, warnings.join('\n'));
  assert.doesNotMatch(line, /#generatorStudio|\.genrePanel|\.generatorHero/, 'the generator page has its own markup');
  assert.equal(await bare.evaluate(() => !!document.querySelector('#settings #settingsChecks')), true, 'what can be built still is');
  await context.close();
});
