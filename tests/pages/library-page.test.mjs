// The library files in chromium: its own XML parser, the filter controls of a
// page, and the source and notebook markup with hostile XML values.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumPath, launchArgs, stagedWeb, openSite, waitForCoreReady } from '../support/pages.mjs';
import { ROOT, WEB } from '../support/web-vm.mjs';
import { coreSourceFiles } from '../../tools/web/core.mjs';
import { libraryContext } from '../js/library-support.mjs';

const core = coreSourceFiles(path.join(WEB, 'core')).filter((file) => /^(10|11|12|17|2\d)-/.test(path.basename(file)))
  .map((file) => fs.readFileSync(file, 'utf8')).join('\n');
const exposed = `(function () {\n'use strict';\n${core}\nwindow.__core = { S, parseXML, vmParseXMLAsyncV32, trackSource, locationPath,
  renderSourceSummary, rebuildDualSources, renderGenreControl, resetLibraryFilters, sourceBadge, libraryPlatformCell, openNotebook, saveNotebook, personalTrackBadges, bindPersonalButtons, runHooks };
window.save = () => Promise.resolve(window.__saveAnswer ?? true);\n})();`;
const quirks = fs.readFileSync(path.join(ROOT, 'tests/data/library-quirks.xml'), 'utf8');
const HOSTILE = '<img src=x id=pwned>';

let browser;
let page;

test.before(async () => {
  browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: launchArgs() });
  page = await browser.newPage();
  await page.setContent(`<!doctype html><html lang="fr"><body>
    <input id="search"><select id="genreFilter"><option value="">Tous</option><option value="Tech House">Tech House</option></select>
    <select id="bpmFilter"><option value="">Tous</option></select><select id="sourceFilter"><option value="">Toutes</option></select>
    <select id="artworkFilter"><option value=""></option><option value="with">with</option></select>
    <select id="personalFilter"><option value=""></option><option value="dual">dual</option></select>
    <select id="vmUxQualityFilter"><option value=""></option><option value="missing">missing</option></select>
    <select id="vmUxProviderFilter"><option value=""></option><option value="provider:spotify">Spotify</option></select>
    <div id="sourceSummary"></div><div id="platformFilters"></div><div id="trackNotebook"></div><div id="toast"></div>
  </body></html>`);
  for (const name of ['vexmora-i18n.js', 'vexmora-i18n-catalog.js', 'vm-camelot.js', 'vm-library.js']) {
    await page.addScriptTag({ content: fs.readFileSync(path.join(stagedWeb(), name), 'utf8') });
  }
  await page.addScriptTag({ content: exposed });
});

test.after(() => browser?.close());

test('chromium reads the hand-written collection as node does', async () => {
  const inPage = await page.evaluate((text) => JSON.stringify(window.__core.parseXML(text, 'quirks.xml')), quirks);
  const { get } = libraryContext();
  assert.deepEqual(JSON.parse(inPage), JSON.parse(JSON.stringify(get('parseXML')(quirks, 'quirks.xml'))));
});

test('entity tricks are refused at once and no outside file is read', async () => {
  const answers = await page.evaluate(() => {
    const lol = ['<!ENTITY a "lollollollollollollollollollol">'];
    for (let i = 1; i < 10; i += 1) lol.push(`<!ENTITY ${String.fromCharCode(97 + i)} "${`&${String.fromCharCode(96 + i)};`.repeat(10)}">`);
    const documents = [
      `<?xml version="1.0"?><!DOCTYPE DJ_PLAYLISTS [${lol.join('')}]><DJ_PLAYLISTS><COLLECTION><TRACK Name="&j;"/></COLLECTION></DJ_PLAYLISTS>`,
      '<!DOCTYPE DJ_PLAYLISTS [<!ENTITY e SYSTEM "file:///etc/hostname">]><DJ_PLAYLISTS><COLLECTION><TRACK Name="x&e;"/></COLLECTION></DJ_PLAYLISTS>',
      '<!DOCTYPE DJ_PLAYLISTS SYSTEM "file:///etc/hostname"><DJ_PLAYLISTS><COLLECTION><TRACK Name="kept"/></COLLECTION></DJ_PLAYLISTS>',
    ];
    return documents.map((text) => {
      const started = performance.now();
      try {
        return { names: window.__core.parseXML(text, 'a.xml').map((t) => t.name), ms: performance.now() - started };
      } catch (error) {
        return { error: error.message, ms: performance.now() - started };
      }
    });
  });
  assert.equal(answers[0].error, 'XML invalide ou mal formé');
  assert.equal(answers[1].error, 'XML invalide ou mal formé');
  assert.deepEqual(answers[2].names, ['kept']);
  for (const answer of answers) assert.ok(answer.ms < 1000, `answered in ${answer.ms} ms`);
});

test('malformed text and odd locations never throw past the reader', async () => {
  const result = await page.evaluate(async () => {
    const { vmParseXMLAsyncV32, trackSource, locationPath } = window.__core;
    let error = '';
    try { await vmParseXMLAsyncV32('<DJ_PLAYLISTS><TRACK Name="a"></DJ_PLAYLISTS>', 'a.xml'); } catch (e) { error = e.message; }
    const odd = ['file://localhost/C:/%E9%zz%', 'file://localhost/%C3', '%', 'file://%%%/x.mp3'];
    return { error, odd: odd.map((location) => [trackSource({ location }).type, locationPath(location)]) };
  });
  assert.equal(result.error, 'XML invalide ou mal formé (ligne 1, colonne 45)', 'the place named by the engine\'s parser');
  assert.deepEqual(result.odd, [['local', 'C:\\%E9%zz%'], ['local', '/%C3'], ['unknown', ''], ['local', '\\\\%%%\\x.mp3']]);
});

test('smart folders are applied to the page controls and reset clears every filter', async () => {
  const result = await page.evaluate(() => {
    const L = window.VexMoraLibrary;
    const value = (id) => document.getElementById(id).value;
    let resets = 0;
    window.addEventListener('vexmora:library-filters-reset', () => { resets += 1; });
    const family = L.apply({ search: 'Daft', genreFilter: 'family:House', bpmFilter: '126-135', sourceFilter: 'provider:spotify', letters: ['d'], columns: { bpm: { min: 120 } } });
    const familyOption = [...document.getElementById('genreFilter').options].find((o) => o.value === 'family:House')?.textContent;
    const bpmOption = [...document.getElementById('bpmFilter').options].find((o) => o.value === '126-136')?.textContent;
    const applied = [value('search'), value('genreFilter'), value('bpmFilter'), value('sourceFilter'), value('vmUxProviderFilter'), family.genreFamily, [...family.letters], family.columns.size];
    const sub = L.apply({ genreFilter: 'tech  house' });
    const subValue = [value('genreFilter'), sub.genreKey, document.getElementById('genreFilter').options.length];
    L.apply({ genreFilter: 'Deep House' });
    const added = value('genreFilter');
    const cleared = L.reset();
    return { familyOption, bpmOption, applied, subValue, added, resets, cleared: L.serialize(cleared),
      values: ['search', 'genreFilter', 'bpmFilter', 'sourceFilter', 'vmUxProviderFilter'].map(value) };
  });
  assert.equal(result.familyOption, 'Toute la famille House');
  assert.equal(result.bpmOption, '126–136');
  assert.deepEqual(result.applied, ['Daft', 'family:House', '126-136', 'provider:spotify', 'provider:spotify', 'House', ['D'], 1]);
  assert.deepEqual(result.subValue, ['Tech House', 'techhouse', 3]);
  assert.equal(result.added, 'Deep House');
  assert.equal(result.resets, 1);
  assert.deepEqual(result.values, ['', '', '', '', '']);
  const cleared = JSON.parse(result.cleared);
  assert.deepEqual([cleared.letters, cleared.columns, cleared.family, cleared.source], [null, {}, '', '']);
});

test('XML values reach the page as text in badges, summary and notebook', async () => {
  const result = await page.evaluate(async (hostile) => {
    const core = window.__core;
    core.S.tracks = [
      { id: 'a', artist: hostile, name: 'Same" onmouseover="x', location: 'file://localhost/C:/a.mp3', xmlSourceFields: { Kind: hostile }, personalNote: hostile },
      { id: 'b', artist: hostile, name: 'Same" onmouseover="x', location: 'file://localhost/soundcloud:tracks:1', bpm: 124, duration: 300 },
      { id: 'c', artist: 'X', name: 'Y', location: hostile },
    ];
    core.renderSourceSummary();
    core.rebuildDualSources();
    document.getElementById('trackNotebook').insertAdjacentHTML('beforebegin', `<div id="cells">${core.S.tracks.map((t) => core.libraryPlatformCell(t) + core.sourceBadge(t) + core.personalTrackBadges(t)).join('')}</div>`);
    core.openNotebook('a');
    const notebook = document.getElementById('trackNotebook');
    const note = document.getElementById('notebookNote').value;
    document.getElementById('notebookEnergy').value = '101';
    const refused = await core.saveNotebook('a');
    document.getElementById('notebookEnergy').value = '64';
    document.getElementById('notebookNote').value = 'warm-up';
    const saved = await core.saveNotebook('a');
    return {
      pwned: document.querySelectorAll('#pwned, [onmouseover]').length,
      summary: document.getElementById('sourceSummary').textContent,
      options: [...document.getElementById('sourceFilter').options].map((o) => o.textContent).slice(0, 5),
      chips: [...document.querySelectorAll('#platformFilters [data-platform-filter]')].map((c) => c.dataset.platformFilter + '=' + c.querySelector('.filterCount').textContent),
      heading: notebook.querySelector('h3').textContent,
      dual: notebook.querySelectorAll('.notebookDual li').length,
      badges: [...document.querySelectorAll('#cells .dualBadge')].length,
      note, refused, saved, track: [core.S.tracks[0].energy, core.S.tracks[0].personalNote],
    };
  }, HOSTILE);
  assert.equal(result.pwned, 0);
  assert.equal(result.summary, 'Bibliothèque : 1 local · 1 streaming / distant · 1 source inconnue — SoundCloud : 1');
  assert.deepEqual(result.options, ['Toutes les sources (3)', 'Local (1)', 'Tout le streaming (1)', 'Source inconnue (1)', 'SoundCloud (1)']);
  assert.deepEqual(result.chips, ['=3', 'local=1', 'streaming=1', 'provider:soundcloud=1', 'provider:beatport=0', 'provider:spotify=0', 'provider:tidal=0', 'provider:applemusic=0']);
  assert.equal(result.heading, `${HOSTILE} — Same" onmouseover="x`);
  assert.equal(result.dual, 2);
  assert.equal(result.badges, 2);
  assert.equal(result.note, HOSTILE);
  assert.deepEqual([result.refused, result.saved, result.track], [false, true, [64, 'warm-up']]);
});

test('source texts follow the language', async () => {
  const result = await page.evaluate(() => {
    const core = window.__core;
    core.S.tracks = [{ id: 'x', artist: 'A', name: 'B', location: 'https://example.com/a' }, { id: 'y', artist: 'A', name: 'C', location: '' }];
    window.VexMoraI18n.start();
    window.VexMoraI18n.setLocale('en');
    core.renderSourceSummary();
    const box = document.getElementById('trackNotebook');
    box.textContent = '';
    core.openNotebook('x');
    const texts = [document.getElementById('sourceSummary').textContent, box.querySelector('.notebookDetail').textContent,
      box.querySelector('label[for="notebookNote"]').textContent];
    window.VexMoraI18n.setLocale('fr');
    return texts;
  });
  assert.deepEqual(result, ['Library: 0 local · 1 streaming / remote · 1 unknown source — unidentified platform: 1',
    'Remote address with no known platform: https://example.com/a', 'My DJ note']);
});

test('a genre that reads like an interface text stays as written in another language', async () => {
  const shown = await page.evaluate(() => {
    const core = window.__core;
    core.S.tracks = [{ id: 'g1', name: 'n', artist: 'a', genre: 'Bibliothèque' }];
    core.renderGenreControl();
    window.VexMoraI18n.setLocale('en', false);
    window.VexMoraI18n.bind(document.getElementById('genreFilter'));
    const option = [...document.getElementById('genreFilter').options].find((o) => o.value === 'Bibliothèque');
    const texts = [option.textContent, window.VexMoraI18n.message('Bibliothèque')];
    window.VexMoraI18n.setLocale('fr', false);
    return texts;
  });
  assert.deepEqual(shown, ['Bibliothèque', 'Library'], 'the same word written by the interface is translated');
});

test('the genre control groups genres by family and keeps the choice', async () => {
  const result = await page.evaluate(() => {
    const core = window.__core;
    core.S.tracks = ['Tech House', 'tech house', 'Afro House', 'Techno', 'OUT NOW', ''].map((genre, i) => ({ id: 'g' + i, name: 'n', artist: 'a', genre }));
    const select = document.getElementById('genreFilter');
    select.replaceChildren(new Option('Afro House', 'Afro House'));
    select.value = 'Afro House';
    core.renderGenreControl();
    const groups = [...select.querySelectorAll('optgroup')].map((g) => [g.label, ...[...g.children].map((o) => o.value + '=' + o.textContent)]);
    const kept = select.value;
    document.getElementById('search').value = 'x';
    core.resetLibraryFilters();
    return { first: select.options[0].textContent, groups, kept, after: [select.value, document.getElementById('search').value, document.activeElement.id] };
  });
  assert.equal(result.first, 'Tous les genres');
  assert.deepEqual(result.groups, [
    ['House', 'family:House=Toute la famille House', 'Afro House=Afro House', 'Tech House=Tech House'],
    ['Techno', 'family:Techno=Toute la famille Techno', 'Techno=Techno'],
    ['Autres', 'family:Other=Toute la famille Autres', 'OUT NOW=OUT NOW'],
  ]);
  assert.equal(result.kept, 'Afro House');
  assert.deepEqual(result.after, ['', '', 'search']);
});

test('in the served main page the core hands the library its sources and the reader to modules', async () => {
  const site = await openSite();
  try {
    const tab = await site.page('index.html');
    await waitForCoreReady(tab);
    const result = await tab.evaluate(async (text) => {
      const bridge = window.VexMoraBridge;
      const tracks = await bridge.libraryTools.parseXML(text, 'quirks.xml');
      return {
        count: tracks.length,
        local: bridge.trackSource(tracks[0]).type,
        column: window.VexMoraLibrary.columnValue(tracks[2], 'provider'),
        folded: bridge.normText('Électro & Co'),
      };
    }, quirks);
    assert.deepEqual(result, { count: 4, local: 'local', column: 'tidal', folded: 'electro and co' });
    assert.deepEqual(tab.errors.map(String), []);
  } finally {
    await site.close();
  }
});

test('favourite and notebook buttons of rows toggle and open, and say when storing failed', async () => {
  const result = await page.evaluate(async () => {
    const core = window.__core;
    core.S.tracks = [{ id: 'f1', artist: 'A', name: 'B', location: '' }];
    const row = document.createElement('div');
    row.innerHTML = '<button data-favorite="f1">fav</button><button data-notebook="f1">note</button>';
    document.body.append(row);
    core.bindPersonalButtons(row);
    core.bindPersonalButtons(row);
    const toast = () => document.getElementById('toast').textContent;
    const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
    row.children[0].click();
    await settle();
    const first = [core.S.tracks[0].favorite, toast()];
    window.__saveAnswer = false;
    row.children[0].click();
    await settle();
    const second = [core.S.tracks[0].favorite, toast()];
    window.__saveAnswer = true;
    row.children[1].click();
    return { first, second, heading: document.querySelector('#trackNotebook h3').textContent };
  });
  assert.deepEqual(result.first, [true, 'Ajouté aux favoris']);
  assert.deepEqual(result.second, [false, 'Retiré des favoris · conservé uniquement pour cette session']);
  assert.equal(result.heading, 'A — B');
});
