// Writes a rekordbox-like XML collection of generated tracks (about 800 bytes
// per track: 50,000 tracks give some 40 MB), with cues, beat grids, streaming
// entries and playlists, the same for a given seed.
//
//   node bench/gen-collection.mjs [tracks] [out.xml]
//
// `generateCollection` is self-contained so that a page can run its source too.
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';

export function generateCollection(count = 50000, seed = 7) {
  let state = seed >>> 0 || 1;
  const random = () => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state / 4294967296;
  };
  const pick = (list) => list[Math.floor(random() * list.length)];
  const escape = (text) => String(text).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
  const genres = ['Tech House', 'tech house', 'Deep House', 'Melodic Techno', 'Techno', 'Peak Time / Driving', 'Afro House',
    'Drum & Bass', 'Bass House', 'Trance', 'Psytrance', 'Nu Disco', 'Hip-Hop', 'R&B', 'Pop', 'Dance', 'Reggaeton',
    'Dancehall', 'Indie Dance', 'Ambient', 'Hard Techno', 'Hardstyle', 'Amapiano', 'Minimal / Deep Tech', 'OUT NOW', ''];
  const keys = ['1A', '2A', '3A', '4A', '5A', '6A', '7A', '8A', '9A', '10A', '11A', '12A', '1B', '5B', '8B', '12B',
    'Am', 'F#m', 'Dbmaj', 'C', 'E♭ minor', ''];
  const words = ['Night', 'Drive', 'Echo', 'Pulse', 'Velvet', 'Signal', 'Horizon', 'Motion', 'Gravity', 'Neon', 'Shadow',
    'Rise', 'Deep', 'Ocean', 'Fire', 'Crystal', 'Static', 'Dream', 'Tribe', 'Orbit'];
  const title = (n) => Array.from({ length: n }, () => pick(words)).join(' ');
  const out = [`<?xml version="1.0" encoding="UTF-8"?>\n<DJ_PLAYLISTS Version="1.0.0">\n<PRODUCT Name="rekordbox" Version="6.8.5" Company="AlphaTheta"/>\n<COLLECTION Entries="${count}">\n`];
  for (let i = 1; i <= count; i += 1) {
    const artist = title(2);
    const name = title(1 + Math.floor(random() * 3)) + (random() < 0.3 ? ' (Extended Mix)' : '');
    const bpm = (90 + random() * 80).toFixed(2);
    const seconds = 150 + Math.floor(random() * 400);
    const streaming = random() < 0.12;
    const location = streaming
      ? pick(['file://localhost/soundcloud:tracks:' + i, 'file://localhost/v4/catalog/tracks/' + (100000 + i) + '/', 'file://localhost/tidal:tracks:' + i])
      : `file://localhost/C:/Users/DJ/Music/${encodeURIComponent(artist)}/${encodeURIComponent(name)}.mp3`;
    const attrs = [
      ['TrackID', i], ['Name', name], ['Artist', artist], ['Composer', ''], ['Album', title(2)], ['Grouping', ''],
      ['Genre', pick(genres)], ['Kind', streaming ? 'Streaming' : 'MP3 File'], ['Size', 5000000 + Math.floor(random() * 9000000)],
      ['TotalTime', seconds], ['DiscNumber', 0], ['TrackNumber', 1 + Math.floor(random() * 12)], ['Year', 1990 + Math.floor(random() * 35)],
      ['AverageBpm', bpm], ['DateAdded', '2024-05-17'], ['BitRate', 320], ['SampleRate', 44100],
      ['Comments', random() < 0.2 ? 'Great for warm-up' : ''], ['PlayCount', Math.floor(random() * 40)],
      ['Rating', pick([0, 51, 102, 153, 204, 255])], ['Location', location], ['Remixer', ''], ['Tonality', pick(keys)],
      ['Label', title(1) + ' Records'], ['Mix', ''], ['Colour', pick(['0xFF007F', '0xFFA500', '0x0000FF', '0x25FDE9'])],
    ];
    const tempos = [`<TEMPO Inizio="0.025" Bpm="${bpm}" Metro="4/4" Battito="1"/>`];
    if (random() < 0.3) tempos.push(`<TEMPO Inizio="${(seconds / 2).toFixed(3)}" Bpm="${bpm}" Metro="4/4" Battito="1"/>`);
    const marks = [];
    for (let c = 0, n = Math.floor(random() * 5); c < n; c += 1) {
      marks.push(`<POSITION_MARK Name="${c ? '' : 'Drop'}" Type="0" Start="${(random() * seconds).toFixed(3)}" Num="${c}" Red="40" Green="226" Blue="20"/>`);
    }
    out.push(`<TRACK ${attrs.map(([k, v]) => `${k}="${escape(v)}"`).join(' ')}>${tempos.join('')}${marks.join('')}</TRACK>\n`);
  }
  out.push('</COLLECTION>\n<PLAYLISTS>\n<NODE Type="0" Name="ROOT" Count="1">\n<NODE Name="Friday" Type="1" KeyType="0" Entries="500">\n');
  for (let i = 1; i <= Math.min(500, count); i += 1) out.push(`<TRACK Key="${1 + Math.floor(random() * count)}"/>\n`);
  out.push('</NODE>\n</NODE>\n</PLAYLISTS>\n</DJ_PLAYLISTS>\n');
  return out.join('');
}

if (process.argv[1] && fileURLToPath(import.meta.url) === fs.realpathSync(process.argv[1])) {
  const count = Number(process.argv[2]) || 50000;
  const text = generateCollection(count);
  if (process.argv[3]) fs.writeFileSync(process.argv[3], text);
  else process.stdout.write(text);
}
