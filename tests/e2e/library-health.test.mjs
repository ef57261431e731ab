// Library health in the real program: an imported collection with a pack, a
// short extract and two copies of one track shows its duplicate group, lists
// the blocked entries through the personal filter "content", and the
// diagnostics count them; the title carries the version. Screenshots of the
// report and the diagnostics page in French and Chinese are kept beside the build.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, quarnelBinary } from '../support/e2e.mjs';
import { importCollection } from '../support/club-collection.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false"';

const TRACKS = [
  ['1', 'Night Drive', 'Echo', 360, 'night-drive.mp3'],
  ['2', 'Night Drive', 'Echo', 360, 'copies/night-drive.mp3'],
  ['3', 'Techno Sample Pack Vol 3', 'Various', 240, 'pack.mp3'],
  ['4', 'Intro Tease', 'Echo', 30, 'tease.mp3'],
  ['5', 'Morning Light', 'Dawn', 300, 'morning.mp3'],
];

function writeCollection(dir) {
  const rows = TRACKS.map(([id, name, artist, seconds, file]) =>
    `<TRACK TrackID="${id}" Name="${name}" Artist="${artist}" Genre="Techno" AverageBpm="126.00" Tonality="8A" TotalTime="${seconds}" Location="file://localhost/Music/${file}"/>`);
  const file = path.join(dir, 'health.xml');
  fs.writeFileSync(file, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${rows.length}">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
  return file;
}

async function importFile(main, file) {
  await importCollection(main, file);
  await main.waitFor('VexMoraBridge.state.tracks.length === 5');
}

async function screenshots(main, name, ready, focus) {
  fs.mkdirSync(shots, { recursive: true });
  for (const locale of ['fr', 'zh-CN']) {
    await main.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)})`);
    for (const [width, height] of [[1440, 900], [980, 650]]) {
      await main.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
      await main.waitFor(`innerWidth === ${width} && document.documentElement.lang === ${JSON.stringify(locale)} && (${ready})`);
      await main.evaluate(`document.getElementById(${JSON.stringify(focus)})?.scrollIntoView(), true`);
      await main.screenshot(path.join(shots, `${name}-${locale}-${width}x${height}.png`));
    }
  }
  await main.client.Emulation.clearDeviceMetricsOverride();
  await main.evaluate('window.VexMoraI18n.setLocale("fr")');
}

test('an imported collection shows its duplicates, its blocked entries and their diagnostics', async () => {
  const home = makeHome();
  const app = await launchQuarnel({ home });
  try {
    const main = await app.page({ label: 'main' });
    await main.waitFor(CORE_READY, { timeout: 30000 });
    const version = await main.evaluate('__QUARNEL__.app.getVersion()');
    assert.ok(version, 'the host reports a version');
    await main.waitFor(`document.title === ${JSON.stringify('Quarnel · ' + version)}`);

    await importFile(main, writeCollection(home));
    await main.evaluate('VexMoraBridge.navigate("quality"), VexMoraBridge.renderQuality(), true');
    await main.waitFor('document.querySelectorAll("#dupeList table.dupeGroups > tbody > tr:not(.dupeDetail)").length === 1');
    assert.match(await main.evaluate('document.querySelector("#dupeList table.dupeGroups tbody tr").textContent'), /Groupe ambigu · décision requise.*Night Drive/);
    await main.evaluate('document.querySelector("#dupeList table.dupeGroups tbody tr button:last-child").click(), true');
    await main.waitFor('document.querySelectorAll("table.dupeCompare tbody tr").length === 2');

    const blocked = await main.evaluate('VexMoraBridge.filteredTracks({ ...VexMoraLibrary.filters(), personalFilter: "content" }).map((t) => t.name)');
    assert.deepEqual(blocked, ['Techno Sample Pack Vol 3', 'Intro Tease']);
    await screenshots(main, 'duplicate-report', 'document.querySelectorAll("table.dupeCompare tbody tr").length === 2', 'qualityDupesPanel');

    await main.evaluate('VexMoraBridge.navigate("diag"), true');
    await main.waitFor('/Doublons : 1 groupe\\(s\\), 0 copie\\(s\\) sûre\\(s\\)/.test(document.getElementById("diagBox").textContent)');
    assert.match(await main.evaluate('document.getElementById("diagBox").textContent'), /Bibliothèque : 5 piste\(s\)/);
    const before = await main.evaluate('JSON.stringify(VexMoraBridge.state.tracks)');
    await main.evaluate('document.getElementById("runTest").click(), true');
    await main.waitFor('document.querySelector("#diagBox [data-self-test=base] b")?.textContent === "AUTOTEST RÉUSSI"');
    assert.equal(await main.evaluate('JSON.stringify(VexMoraBridge.state.tracks)'), before, 'the self-test leaves the library as it was');
    await screenshots(main, 'diagnostics', 'document.querySelector("#diagBox [data-self-test=stability]") !== null', 'diag');
  } finally {
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
});
