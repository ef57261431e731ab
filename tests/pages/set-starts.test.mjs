// Sets from a starting point on the served main page: a set from one track with
// its banner and the DJ's settings given back, and the discovery page's pasted
// tracklist and previews.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

// A library, a counter of change events and of generate clicks (the click is
// held back, so no set search runs in this test).
async function libraryPage(options = {}) {
  const tab = await site.page('core-unwrapped.html', options);
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraProductUX?.startSetFromTrack);
  await tab.evaluate(() => {
    const keys = ['8A', '9A', '8B', '7A', '9B', '10A'];
    S.tracks = Array.from({ length: 40 }, (_, i) => ({ id: `t${i}`, name: `Song ${i}`, artist: `Artist ${i % 13}`,
      genre: i % 4 === 0 ? 'Techno' : 'Tech House', bpm: 122 + (i % 7), key: keys[i % 6], energy: 40 + ((i * 7) % 50),
      duration: 300, location: `https://www.beatport.com/track/x/${i}` }));
    Object.assign(S.tracks[5], { bpm: 128, energy: 7, key: '8A', genre: 'Tech House', artworkUrl: 'https://img.example/a"b(c).jpg' });
    Object.assign(S.tracks[6], { genre: '', bpm: 124 });
    window.__changes = 0;
    window.__generates = 0;
    document.addEventListener('change', () => { window.__changes += 1; }, true);
    document.addEventListener('click', (event) => {
      if (event.target.id !== 'generateBtn') return;
      window.__generates += 1;
      event.stopImmediatePropagation();
    }, true);
    refreshAll();
  });
  return tab;
}

const settings = (tab) => tab.evaluate(() => ({
  fields: Object.fromEntries(VexMoraSetFromTrack.FIELDS.map((id) => [id, document.getElementById(id)?.value])),
  brief: document.getElementById('briefGenre').value, start: S.anchors.start, avoidRepeats: S.avoidRepeats,
  context: S.studio.context, direction: S.studio.direction,
}));

test('a set from one track fills the fields, paints its banner, stores its memo and gives the settings back', async () => {
  const tab = await libraryPage();
  await tab.evaluate(() => {
    go('generator');
    for (const [id, v] of [['genBpmMin', '100'], ['genBpmMax', '110'], ['genDuration', '60'], ['genEnergyStart', '30']]) document.getElementById(id).value = v;
    S.avoidRepeats = true;
    S.studio = { ...S.studio, context: 'club' };
  });
  const before = await settings(tab);
  const started = await tab.evaluate(() => { window.__changes = 0; return VexMoraSetFromTrack.create(S.tracks[5]); });
  assert.equal(started, true);
  const family = await tab.evaluate(() => VexMoraLibrary.genreFamily('Tech House'));
  const now = await settings(tab);
  assert.deepEqual([now.fields.genBpmMin, now.fields.genBpmMax, now.fields.genEnergyStart, now.fields.genEnergyEnd, now.fields.genGenre1, now.brief, now.start],
    ['125', '134', '70', '95', family, family, 't5']);
  assert.equal(now.avoidRepeats, false);
  assert.ok(await tab.evaluate(() => window.__changes) <= 1, 'only the context change event');
  const banner = await tab.evaluate(() => {
    const el = document.getElementById('vmProductStartTrackBanner');
    return { cls: el.className, title: el.querySelector('h3').textContent, chips: [...el.querySelectorAll('.vmSftChip')].map((c) => c.textContent),
      art: el.querySelector('.vmSftArt').style.backgroundImage, memo: JSON.parse(localStorage.getItem('quarnel:set-from-track')) };
  });
  assert.match(banner.cls, /vmSetFromTrackBanner/);
  assert.equal(banner.title, 'Song 5 — Artist 5');
  assert.deepEqual(banner.chips, ['En ouverture', family, '125–134 BPM', 'Clé de départ 8A', 'Énergie 70 → 95', '90 min']);
  assert.match(banner.art, /^url\("https:\/\/img\.example\/a\\"b\(c\)\.jpg"\)$/);
  assert.equal(banner.memo.track, 't5');
  assert.equal(banner.memo.own.fields.genBpmMin, '100');
  await tab.waitForFunction(() => window.__generates === 1);

  // A second track in track mode keeps the first set-aside settings; then they come back.
  assert.equal(await tab.evaluate(() => VexMoraSetFromTrack.create(S.tracks[6])), true);
  const second = await settings(tab);
  assert.equal(second.direction, 'free', 'a track without genre builds freely');
  assert.equal(await tab.evaluate(() => document.querySelector('.vmSftChip:nth-child(2)').textContent), `Genre deviné : ${family}`);
  const restored = await tab.evaluate(() => { window.__changes = 0; return VexMoraSetFromTrack.restore(); });
  assert.equal(restored, true);
  const back = await settings(tab);
  for (const id of ['genBpmMin', 'genBpmMax', 'genDuration', 'genEnergyStart']) assert.equal(back.fields[id], before.fields[id], id);
  assert.deepEqual([back.avoidRepeats, back.context, back.start], [true, 'club', before.start]);
  assert.deepEqual(await tab.evaluate(() => [window.__changes, localStorage.getItem('quarnel:set-from-track'),
    !!document.querySelector('.vmSetFromTrackBanner'), VexMoraSetFromTrack.restore()]), [1, null, false, false]);
  assert.deepEqual(tab.errors, []);
});

test('the banner comes back after a reload from the stored memo; a missing track is refused', async () => {
  const context = await site.newContext();
  const tab = await libraryPage({ context });
  await tab.evaluate(() => VexMoraSetFromTrack.create(S.tracks[5]));
  await tab.reload();
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraProductUX?.startSetFromTrack);
  await tab.evaluate(() => VexMoraProductUX.navigate('generator'));
  await tab.waitForSelector('.vmSetFromTrackBanner', { timeout: 4000 });
  assert.equal(await tab.textContent('.vmSetFromTrackBanner h3'), 'Song 5 — Artist 5');
  assert.equal(await tab.evaluate(() => VexMoraProductUX.startSetFromTrack({ id: 'gone' })), false);
  assert.equal(await tab.textContent('#toast'), 'Morceau introuvable');
  assert.deepEqual(tab.errors, []);
});

const REFERENCE = [
  '1. Artist 1 - Song 1 | 123 | 9A | Tech House',
  '2) Nobody - Unknown Tune | 124 | 8A | Tech House',
  'Artist 3 – Song 3 | 125 | 7A',
  'Artist 1 - Song 1',
  'Artist 4 - Song 4 | abc | 13A | Techno',
].join('\n');

test('a pasted tracklist preselects its exact matches and becomes the current set in order', async () => {
  const tab = await libraryPage();
  await tab.evaluate(() => go('discover'));
  await tab.click('.referenceFold summary');
  await tab.evaluate((text) => {
    document.getElementById('referenceText').value = text;
    document.getElementById('referenceName').value = '<b>Ma réf</b>';
    document.getElementById('matchReference').click();
  }, REFERENCE);
  const picks = await tab.evaluate(() => [...document.querySelectorAll('.referencePick')].map((s) => s.selectedOptions[0].textContent.split(' · ')[0]));
  assert.deepEqual(picks, ['Artist 1 — Song 1', 'À choisir / ignorer', 'Artist 3 — Song 3', 'À choisir / ignorer', 'Artist 4 — Song 4']);
  assert.match(await tab.textContent('.referenceProfile'), /Début: 123\.0 BPM → Milieu: 124\.5 BPM → Fin: 124\.5 BPMTech House · Techno5\/5 tempos connus/);
  await tab.click('#createReferenceSet');
  const installed = await tab.evaluate(() => [S.generated.map((t) => t.id), document.getElementById('playlistName').value, Object.keys(S.locks), S.lastRecipe]);
  assert.deepEqual(installed, [['t1', 't3', 't4'], '<b>Ma réf</b>', [], null]);
  assert.match(await tab.evaluate(() => S.generationReport), /^3 choix validés sur 5 titres de référence\./);

  // The refusals: nothing parsed, nothing chosen, one title chosen twice.
  await tab.evaluate(() => { go('discover'); document.getElementById('referenceText').value = 'Title only'; document.getElementById('matchReference').click(); });
  assert.equal(await tab.textContent('#toast'), 'Format : Artiste - Titre | BPM | Tonalité | Genre, une ligne par titre.');
  await tab.evaluate((text) => { document.getElementById('referenceText').value = text; document.getElementById('matchReference').click(); }, REFERENCE);
  await tab.evaluate(() => {
    const lists = [...document.querySelectorAll('.referencePick')];
    const texts = (list) => [...list.options].slice(1).map((o) => o.textContent.split(' · ')[0]);
    const shared = texts(lists[1]).find((text) => texts(lists[3]).includes(text));
    for (const list of [lists[1], lists[3]]) {
      list.value = String(texts(list).indexOf(shared));
      list.dispatchEvent(new Event('change'));
    }
    document.getElementById('createReferenceSet').click();
  });
  assert.equal(await tab.textContent('#toast'), 'Un même titre est choisi plusieurs fois. Corrige tes choix.');
  await tab.evaluate(() => {
    for (const list of document.querySelectorAll('.referencePick')) { list.value = ''; list.dispatchEvent(new Event('change')); }
    document.getElementById('createReferenceSet').click();
  });
  assert.equal(await tab.textContent('#toast'), 'Choisis au moins un morceau.');
  assert.deepEqual(tab.errors, []);
});

test('the previews: a short mini-set announced as such, a changed library refused, pauses inside a long step', async () => {
  const tab = await libraryPage();
  await tab.evaluate(() => {
    for (const t of S.tracks) t.playCount = 9;
    Object.assign(S.tracks[0], { playCount: 0, bpm: 124, key: '8A' });
    Object.assign(S.tracks[1], { playCount: 1, bpm: 124, key: '9A' });
    Object.assign(S.tracks[2], { playCount: 0, bpm: 125, key: '9A' });
    go('discover');
    document.getElementById('digFive').click();
    document.getElementById('digFive').click();
  });
  await tab.waitForFunction(() => /compatibles/.test(document.getElementById('digPreview').textContent));
  assert.match(await tab.textContent('#digPreview'), /^3\/5 morceaux compatibles trouvés\./);
  await tab.evaluate(() => { S.tracks.splice(1, 1); document.querySelector('#digPreview [data-pro-preview-accept]').click(); });
  assert.equal(await tab.textContent('#toast'), 'La bibliothèque a changé. Relance cet aperçu.');
  await tab.evaluate(() => { for (const t of S.tracks) t.playCount = 9; document.getElementById('digFive').click(); });
  await tab.waitForFunction(() => /Aucun parcours/.test(document.getElementById('digPreview').textContent));

  const routes = await tab.evaluate(async () => {
    const keys = ['8A', '9A', '8B', '7A', '9B', '10A'];
    S.tracks = Array.from({ length: 1500 }, (_, i) => ({ id: `b${i}`, name: `Big ${i}`, artist: `A${i % 97}`, genre: 'Tech House',
      bpm: 120 + (i % 9), key: keys[i % 6], duration: 300, location: `https://www.beatport.com/track/y/${i}` }));
    const pool = previewPool('reference');
    const targets = [{ bpm: 122 }, { bpm: 124 }, { bpm: 126 }];
    const ids = (route) => route.map((t) => t.id).join(',');
    const bare = ids(await coherentPreview(pool, targets, async () => {}, Infinity));
    const Channel = window.MessageChannel;
    let made = 0;
    window.MessageChannel = function Counted() { made += 1; return new Channel(); };
    const sliced = ids(await coherentPreview(pool, targets));
    window.MessageChannel = Channel;
    return { bare, sliced, made };
  });
  assert.ok(routes.made > 3, `yields inside the steps (${routes.made})`);
  assert.equal(routes.sliced, routes.bare);
  assert.equal(routes.bare.split(',').length, 3);
  assert.deepEqual(tab.errors, []);
});
