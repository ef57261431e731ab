// Covers found online in the real program, against local stand-ins of MusicBrainz
// and the Cover Art Archive over HTTPS with a throwaway authority: the host trusts
// it through SSL_CERT_FILE, the web view through the test key's hash, and the
// archive's public name resolves to the stand-in inside the web view only.
// Screenshots of library rows with their covers, in French and English at
// 1440 × 900 and 980 × 650, are kept beside the build.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';
import os from 'node:os';
import { importCollection } from '../support/club-collection.mjs';
import { mp3 } from '../support/cover-files.mjs';
import { startCoverServices } from '../support/cover-services.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';

const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';

const search = (query) => `__QUARNEL__.core.invoke('native_musicbrainz_search', { query: ${JSON.stringify(query)} })
  .then((body) => 'ok:' + body, (error) => 'error:' + String(error && error.message || error))`;

const recording = (title, artist, releases) => JSON.stringify({
  recordings: [{
    title, length: 300000, 'artist-credit': artist.map(([name, joinphrase]) => ({ name, joinphrase })),
    releases: releases.map(([id, type]) => ({ id, status: 'Official', 'release-group': { 'primary-type': type } })),
  }],
});

async function screenshots(main, name) {
  await screenshotLocales(main, name, {
    prepare: () => main.evaluate('document.getElementById("libraryList")?.scrollIntoView({ block: "end" }), new Promise((resolve) => setTimeout(resolve, 400))'),
  });
}

test('the host searches MusicBrainz at a shared pace and the rows show the covers found', async () => {
  const services = await startCoverServices({
    slowMs: 20000,
    recordings: {
      'recording:"lights" AND artist:"Kai & Mia"': recording('Lights', [['Kai', ' and '], ['Mia', '']], [['missing', 'Album'], ['good', 'Single']]),
      'recording:"sunrise" AND artist:"Zoé"': recording('Sunrise', [['Zoé', '']], [['pixel', 'Single'], ['good2', 'EP']]),
    },
  });
  const home = makeHome();
  const xml = path.join(home, 'covers.xml');
  const tracks = [
    ['Lights (Extended Mix)', 'Kai & Mia', 'House'],
    ['Sunrise', 'Zoé', 'Afro House'],
    ['Nobody Knows This One', 'Unknown Crew', 'Techno'],
  ];
  fs.writeFileSync(xml, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="3">${tracks
    .map(([name, artist, genre], i) => `<TRACK TrackID="${i + 1}" Name="${name}" Artist="${artist.replace(/&/g, '&amp;')}" Genre="${genre}" AverageBpm="124.00" TotalTime="300" Location="file://localhost/C:/Music/${i}.mp3"/>`)
    .join('')}</COLLECTION></DJ_PLAYLISTS>`);
  const app = await launchQuarnel({
    home,
    env: {
      SSL_CERT_FILE: services.caFile,
      QUARNEL_TEST_COVER_SERVICES: services.host,
      QTWEBENGINE_CHROMIUM_FLAGS: `--ignore-certificate-errors-spki-list=${services.spki} --host-resolver-rules="MAP coverartarchive.org ${services.host}"`,
    },
  });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(CORE_READY, { timeout: 30000 });
    await main.evaluate('localStorage.setItem("vexmora:artwork:auto-online", "0"), true');

    // Two calls at once leave at least 1.1 s apart (after a first call has set up TLS).
    assert.equal(await main.evaluate(search('warm-up')), 'ok:{"recordings":[]}');
    const pair = await main.evaluate(`Promise.all([${search('recording:"a"')}, ${search('recording:"b"')}])`);
    assert.deepEqual(pair, ['ok:{"recordings":[]}', 'ok:{"recordings":[]}']);
    const [a, b] = services.log.slice(-2);
    assert.ok(b.at - a.at >= 1090, `second request ${b.at - a.at} ms after the first`);
    assert.equal(a.search.replace(/query=[^&]*/, 'query=Q'), '?query=Q&fmt=json&limit=10');
    assert.match(a.search, /^\?query=recording%3A%22[ab]%22&/);
    assert.match(a.headers['user-agent'], /^Quarnel\/\d+\.\d+\.\d+ \( https:\/\/quarnel\.app \)$/);
    assert.equal(a.headers.accept, 'application/json');

    const answers = {
      '503-once': 'ok:{"recordings":[],"second":true}',
      '503-always': 'error:MusicBrainz 503',
      404: 'error:MusicBrainz 404',
      'bad-utf8': 'ok:{"a":"\uFFFD"}',
      oversized: 'error:Réponse MusicBrainz trop longue',
      '   ': 'error:Recherche vide ou trop longue',
    };
    for (const [query, expected] of Object.entries(answers)) assert.equal(await main.evaluate(search(query)), expected, query);
    const retried = services.log.filter((r) => r.search.includes('query=503-once'));
    assert.equal(retried.length, 2);
    assert.ok(retried[1].at - retried[0].at >= 2190, 'a 503 retry waits its slot and 1.1 s more');

    // A search run from the settings' button over an imported library.
    await main.waitFor('VexMoraLibraryScreen.browser?.mounted === true');
    await importCollection(main, xml);
    await main.evaluate('document.querySelector("dialog[open]")?.close(), true');
    await main.evaluate('VexMoraBridge.navigate("settings")');
    await main.waitFor('!!document.getElementById("vmArtworkExternalFill")', { timeout: 30000 });
    await main.evaluate('document.getElementById("vmArtworkExternalFill").click(), true');
    await main.waitFor('!VexMoraArtworkExternal.isBusy() && /Terminé/.test(document.getElementById("vmArtworkExternalStatus").textContent)', { timeout: 60000 })
      .catch(async (error) => {
        throw new Error(error.message + ' · status: ' + await main.evaluate('document.getElementById("vmArtworkExternalStatus").textContent'));
      });
    const stored = JSON.parse(await main.evaluate('JSON.stringify(VexMoraBridge.state.tracks.map((t) => [t.artworkUrl || "", t.artworkStoreUrl || "", t.artworkExternalMissing]))'));
    assert.deepEqual(stored, [
      ['https://coverartarchive.org/release/good/front-500', 'https://musicbrainz.org/release/good', 0],
      ['https://coverartarchive.org/release/good2/front-500', 'https://musicbrainz.org/release/good2', 0],
      ['', '', 1],
    ]);

    await main.evaluate('VexMoraBridge.navigate("library")');
    const rowCover = (i) => `document.querySelector('#libraryList tr[data-library-row="' + VexMoraBridge.state.tracks[${i}].id + '"] .vm41-cover')`;
    await main.waitFor(`document.querySelectorAll("#libraryList tr[data-library-row] .vm41-miniwave").length === 3`, { timeout: 15000 });
    await main.waitFor(`[0, 1].every((i) => { const img = ${rowCover('i')}.querySelector("img.vm41-cover-img"); return img && img.complete && img.naturalWidth === 300; })`, { timeout: 15000 });
    await main.waitFor(`/^url\\("data:image\\/jpeg/.test(${rowCover(2)}.style.backgroundImage)`, { timeout: 15000 });
    assert.equal(await main.evaluate(`${rowCover(2)}.title`), 'Aucune pochette intégrée — placeholder Quarnel');
    await screenshots(main, 'covers-library-rows');
    // The preview panel shows the drawn cover of the track without any.
    await main.evaluate(`document.querySelector('#libraryList tr[data-library-row="' + VexMoraBridge.state.tracks[2].id + '"] td:nth-child(2)').click(), true`);
    await screenshots(main, 'covers-drawn');
  } finally {
    await app.close();
    await services.close();
  }
});

test('one embedded picture repeated over five titles is replaced by drawn covers', async () => {
  const home = makeHome();
  const music = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-logo-covers-')));
  const rows = [];
  for (let i = 0; i < 6; i++) {
    fs.writeFileSync(path.join(music, `t${i}.mp3`), mp3());
    rows.push(`<TRACK TrackID="${i + 1}" Name="Label Track ${i}" Artist="Kai" Album="Album ${i}" Genre="House" AverageBpm="124.00" TotalTime="300" Location="${encodeURI(`file://localhost${music}/t${i}.mp3`)}"/>`);
  }
  const xml = path.join(home, 'logos.xml');
  fs.writeFileSync(xml, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="6">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
  const app = await launchQuarnel({ home, dialogAnswers: [music] });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(CORE_READY, { timeout: 30000 });
    await main.evaluate('localStorage.setItem("vexmora:artwork:auto-online", "0"), true');
    await main.waitFor('VexMoraLibraryScreen.browser?.mounted === true');
    await importCollection(main, xml);
    await main.evaluate('document.querySelector("dialog[open]")?.close(), true');
    await main.evaluate('VexMoraBridge.navigate("settings")');
    await main.waitFor('!!document.getElementById("vmNativeChoose")', { timeout: 30000 });
    await main.evaluate('document.getElementById("vmNativeChoose").click()');
    await main.waitFor('document.getElementById("vm617FolderFeedback")?.getAttribute("data-stage") === "ready"', { timeout: 30000 });
    await main.evaluate('document.getElementById("vm617FolderConfirm").click()');
    await main.waitFor('document.getElementById("vmNativeStatus")?.getAttribute("data-phase") === "ready"', { timeout: 30000 });
    await main.evaluate('VexMoraBridge.navigate("library")');
    await main.client.Input.dispatchKeyEvent({ type: 'keyDown', key: 'Shift', code: 'ShiftLeft' });
    await main.client.Input.dispatchKeyEvent({ type: 'keyUp', key: 'Shift', code: 'ShiftLeft' });
    await main.waitFor('VexMoraBridge.state.tracks.every((t) => t.artworkCacheKey)', { timeout: 30000 });
    await main.evaluate('VexMoraGenericCover.refreshLogos().then(() => true)');
    assert.equal(await main.evaluate('VexMoraGenericCover.logoCount()'), 6);
    await main.waitFor(`[...document.querySelectorAll('#libraryList .vm41-cover')].length === 6
      && [...document.querySelectorAll('#libraryList .vm41-cover')].every((c) => !c.querySelector('img') && /^url\\("data:image\\/jpeg/.test(c.style.backgroundImage))`, { timeout: 15000 });
    // Switched off, the embedded picture shows again.
    await main.evaluate('VexMoraGenericCover.setLogosEnabled(false), true');
    await main.waitFor(`[...document.querySelectorAll('#libraryList .vm41-cover')].every((c) => c.querySelector('img.vm41-cover-img'))`, { timeout: 15000 });
  } finally {
    await app.close();
  }
});
