// Drawn covers on the main page: the path that must not stall the page (LIVE, the
// backdrop) answers at once and draws in later tasks, then announces the cover;
// it is the same picture the direct path draws.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

test('a cover asked for later comes with the ready event and matches the one drawn at once', async () => {
  const tab = await site.page('index.html');
  await waitForCoreReady(tab);
  const result = await tab.evaluate(async () => {
    const G = window.VexMoraGenericCover;
    const tracks = [
      { title: 'Night Drive (Extended Mix)', artist: 'Kiko Lane', genre: 'House', bpm: 124 },
      { title: 'A very long title that has to wrap over three lines at least', artist: 'Mara', genre: 'Techno', bpm: 132 },
    ];
    // The photos load first: until then both paths answer ''.
    for (let i = 0; i < 100 && !G.forTrackLater({ title: 'warm-up', artist: 'x' }) && !G.forTrack({ title: 'probe', artist: 'y' }); i += 1) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const first = tracks.map((t) => G.forTrackLater(t));
    const ready = new Promise((resolve) => {
      const check = () => { if (tracks.every((t) => G.forTrackLater(t))) resolve(); };
      window.addEventListener(G.EVENT, check);
    });
    await Promise.race([ready, new Promise((resolve) => setTimeout(resolve, 8000))]);
    const later = tracks.map((t) => G.forTrackLater(t));
    const own = { title: 'Own', artist: 'Z', artworkUrl: 'data:image/png;base64,AAAA' };
    return { first, later: later.map((u) => u.slice(0, 23)), same: later.map((u, i) => u === G.forTrack(tracks[i])), own: G.forTrackLater(own) };
  });
  assert.deepEqual(result.first, ['', '']);
  assert.deepEqual(result.later, ['data:image/jpeg;base64,', 'data:image/jpeg;base64,']);
  assert.deepEqual(result.same, [true, true], 'the cached cover is the one the direct path returns');
  assert.equal(result.own, '', 'a track with its own cover gets none');
  assert.deepEqual(tab.errors, []);
});
