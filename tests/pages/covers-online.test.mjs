// The online cover search on the main page with a stubbed host search and the
// Cover Art Archive stand-in over HTTPS: images that fail or are one pixel wide
// move to the next candidate, a stalled image host leaves the track unchecked,
// and the automatic mode keeps away from LIVE and from a switched-off setting.
import test from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';
import { startCoverServices } from '../support/cover-services.mjs';

const recordings = (title, artist, ids) => JSON.stringify({
  recordings: [{ title, 'artist-credit': [{ name: artist }], releases: ids.map((id) => ({ id, 'release-group': { 'primary-type': 'Single' } })) }],
});

const host = {
  data: {
    answers: {
      'recording:"one" AND artist:"Kai"': recordings('One', 'Kai', ['pixel', 'missing', 'good']),
      'recording:"two" AND artist:"Kai"': recordings('Two', 'Kai', ['pixel-b', 'missing-b']),
      'recording:"three" AND artist:"Kai"': recordings('Three', 'Kai', ['stall']),
    },
  },
  commands: {
    native_musicbrainz_search: function (args) {
      const answer = this.data.answers[args.query];
      return new Promise((resolve) => setTimeout(() => resolve(answer || '{"recordings":[]}'), 300));
    },
  },
};

let services;
let site;
test.before(async () => {
  services = await startCoverServices();
  site = await openSite({
    args: [`--ignore-certificate-errors-spki-list=${services.spki}`, `--host-resolver-rules=MAP coverartarchive.org ${services.host}`],
  });
});
test.after(async () => {
  await site?.close();
  await services?.close();
});

function seed(tracks) {
  window.VexMoraBridge.state.tracks = tracks;
  window.VexMoraBridge.save = () => Promise.resolve();
}

test('refused images move to the next candidate; a stalled image host leaves the track unchecked', async () => {
  const tab = await site.page('index.html', { host, storage: { 'vexmora:artwork:auto-online': '0' } });
  await waitForCoreReady(tab);
  await tab.evaluate(seed, ['One', 'Two', 'Three'].map((name, i) => ({ id: 't' + i, name, artist: 'Kai' })));
  await tab.evaluate(() => window.VexMoraArtworkExternal.run());
  const result = await tab.evaluate(() => window.VexMoraBridge.state.tracks.map((t) => [t.artworkUrl || '', t.artworkExternalMissing, !!t.artworkExternalChecked]));
  assert.deepEqual(result, [
    ['https://coverartarchive.org/release/good/front-500', 0, true],
    ['', 1, true],
    ['', undefined, false],
  ]);
  assert.match(await tab.textContent('#vmArtworkExternalStatus'), /^Terminé · 1 pochette\(s\) ajoutée\(s\) · 1 sans correspondance · 1 erreur\(s\)\./);
  const images = services.log.filter((r) => r.path.startsWith('/release/')).map((r) => r.path.split('/')[2]);
  assert.deepEqual(images, ['pixel', 'missing', 'good', 'pixel-b', 'missing-b', 'stall']);
  assert.deepEqual(tab.errors, []);
});

test('the automatic mode: off means no start but the button works; LIVE stops a run', async () => {
  const tab = await site.page('index.html', { host, storage: { 'vexmora:artwork:auto-online': '0' } });
  await waitForCoreReady(tab);
  await tab.evaluate(seed, Array.from({ length: 200 }, (_, i) => ({ id: 'n' + i, name: 'Nothing ' + i, artist: 'Nobody' })));
  await tab.evaluate(() => window.VexMoraArtworkAuto._tick());
  assert.equal(await tab.evaluate(() => window.VexMoraArtworkExternal.isBusy()), false);
  await tab.evaluate(() => document.getElementById('vmArtworkExternalFill').click());
  assert.equal(await tab.evaluate(() => window.VexMoraArtworkExternal.isBusy()), true);
  assert.equal(await tab.textContent('#vmArtworkExternalFill'), 'Arrêter la recherche');
  await tab.evaluate(() => document.getElementById('vmArtworkExternalFill').click());
  await tab.waitForFunction(() => !window.VexMoraArtworkExternal.isBusy());
  assert.match(await tab.textContent('#vmArtworkExternalStatus'), /^Arrêté · /);

  await tab.evaluate(() => window.VexMoraArtworkAuto.setEnabled(true));
  await tab.waitForFunction(() => window.VexMoraArtworkExternal.isBusy(), null, { timeout: 5000 });
  await tab.evaluate(() => window.VexMoraBridge.navigate('live'));
  await tab.waitForFunction(() => document.querySelector('.wrap > .section.active')?.id === 'live');
  await tab.waitForFunction(() => !window.VexMoraArtworkExternal.isBusy(), null, { timeout: 31000 });
  await tab.evaluate(() => window.VexMoraArtworkAuto._tick());
  assert.equal(await tab.evaluate(() => window.VexMoraArtworkExternal.isBusy()), false, 'no start during LIVE');
});
