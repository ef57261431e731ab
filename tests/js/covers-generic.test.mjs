import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

function generic() {
  const ctx = createContext();
  loadServed(ctx, 'vm-library.js');
  loadServed(ctx, 'vm-generic-cover.js');
  return ctx.VexMoraGenericCover;
}

test('photo sets follow genre family, extra rules and tempo', () => {
  const g = generic();
  const cases = [
    [{ genre: 'House' }, 'house'],
    [{ genre: 'Deep House' }, 'house'],
    [{ genre: 'Zouk' }, 'sun'],
    [{ genre: 'Organic House' }, 'sun'],
    [{ genre: 'Chanson française' }, 'mainstage'],
    [{ genre: 'Jazz' }, 'chill'],
    [{ genre: '', bpm: 128 }, 'techno'],
    [{ genre: '', bpm: 0 }, 'studio'],
    [{ genre: 'Zzyzx', tempo: 160 }, 'bass'],
    [{ bpm: NaN }, 'studio'],
    [{ bpm: 95 }, 'chill'],
  ];
  for (const [track, set] of cases) assert.equal(g.photoSet(track), set, JSON.stringify(track));
  const a = { artist: 'Kai', name: 'Lights', genre: 'Techno' };
  assert.equal(g.photoFor(a), g.photoFor({ ...a }));
  assert.ok(g.PHOTOS.techno.includes(g.photoFor(a)));
  assert.equal(g.hueOf('Kai Lights'), g.hueOf('Kai Lights'));
  assert.equal(g.hueOf('ab'), (97 * 31 + 98) % 360);
});

test('logo groups need five titles spread over artists or albums', () => {
  const g = generic();
  const tracks = (artists, albums) => Array.from({ length: 5 }, (_, i) => ({
    name: 'Title ' + i, artist: artists[i % artists.length], album: albums[i % albums.length], artworkCacheKey: 'k' + i + artists.length + albums.length,
  }));
  const same = () => 'fp';
  assert.equal(g.logoKeys(tracks(['A'], ['1', '2', '3', '4', '5']), same).size, 5);
  assert.equal(g.logoKeys(tracks(['A', 'B'], ['One']), same).size, 0);
  assert.equal(g.logoKeys(tracks(['A', 'B', 'C'], ['One']), same).size, 5);
  assert.equal(g.logoKeys(tracks(['A'], ['']), same).size, 5);
  assert.equal(g.logoKeys(tracks(['A'], ['1', '2']).slice(0, 4), same).size, 0);
  assert.equal(g.logoKeys(tracks(['A'], ['1', '2']), () => undefined).size, 0);
  assert.equal(g.isInternetUrl('https://coverartarchive.org/x'), true);
  assert.equal(g.isInternetUrl('http://asset.localhost/x'), false);
  assert.equal(g.isInternetUrl('quarnel-file://local/x'), false);
  assert.equal(g.isLogo({ artworkUrl: 'https://caa/x', artworkCacheKey: 'k' }), false);
});

test('title cleaning drops plain versions and featurings, keeps named remixes', () => {
  const g = generic();
  const cases = [
    ['Lights (Original Mix)', 'Lights'],
    ['Lights [Extended Mix] (feat. Mia)', 'Lights'],
    ['Lights (Kai Remix)', 'Lights (Kai Remix)'],
    ['Lights - Radio Edit', 'Lights'],
    ['Lights (Clean)', 'Lights'],
    ['Lights (Dub)', 'Lights (Dub)'],
    ['(Radio Edit)', '(Radio Edit)'],
    ['  Two   spaces ', 'Two spaces'],
  ];
  for (const [title, clean] of cases) assert.equal(g.cleanTitle(title), clean, title);
});

test('titles shrink to fit three lines, else are cut at 26 px', () => {
  const g = generic();
  const measure = (text, size) => text.length * size * 0.6;
  const short = g.fitTitle('LIGHTS', measure, 344);
  assert.equal(short.size, 84);
  const five = g.fitTitle('EXTRAORDINARY MIDNIGHT UNDERGROUND CELEBRATION FOREVER', measure, 344);
  assert.ok(five.size < 84 && five.size >= 26 && five.lines.length <= 3);
  assert.ok(five.lines.every((l) => measure(l, five.size) <= 344));
  assert.equal(g.fitTitle(five.lines.join(' '), measure, 344).size, five.size);
  const long = g.fitTitle(Array.from({ length: 40 }, (_, i) => 'WORD' + i).join(' '), measure, 344);
  assert.equal(long.size, 26);
  assert.equal(long.lines.length, 3);
  assert.equal(long.lines[0].split(' ')[0], 'WORD0');
});

test('the drawn-cover cache keeps the 1500 most recent', () => {
  const g = generic();
  const cache = g.lruCache(1500);
  for (let i = 0; i < 1500; i++) cache.set(i, 'v' + i);
  assert.equal(cache.get(0), 'v0');
  cache.set(1500, 'v1500');
  assert.equal(cache.size, 1500);
  assert.equal(cache.get(1), undefined);
  assert.equal(cache.get(0), 'v0');
});
