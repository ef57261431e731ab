// What the set-engine benchmarks share: a generated library and the core run
// as the page runs it (served modules as scripts, the core files inside one
// function scope; a node:vm context would slow every global lookup).
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { WEB } from '../tests/support/web-vm.mjs';
import { coreSourceFiles } from '../tools/web/core.mjs';

const GENRES = ['Tech House', 'Deep House', 'Melodic Techno', 'Peak Time Techno', 'Progressive House', 'Trance', 'Drum & Bass',
  'Afro House', 'Amapiano', 'Nu Disco', 'Hard Techno', 'Minimal', 'Bass House', 'Hip-Hop', 'Pop', 'Latin', 'Dancehall',
  'Ambient', 'Electro', 'Big Room', 'Melodic House', 'UK Garage', 'Breaks', 'Downtempo', ''];

// A deterministic library; `shape` tunes what differs between benchmarks
// (`energy` is [share of tracks with a stored energy, lowest value, span]).
export function generateLibrary(count, seed, shape = {}) {
  const { title = (i) => `Title ${i}`, artists = 400, energy = [0.1, 1, 100], duration = [150, 500] } = shape;
  let state = seed >>> 0;
  const next = () => ((state = (state * 1664525 + 1013904223) >>> 0) / 2 ** 32);
  const pick = (list) => list[Math.floor(next() * list.length)];
  return Array.from({ length: count }, (_, i) => {
    const analysed = next() < 0.3;
    const track = {
      id: `bench.xml::${i}`, name: title(i, next, pick), artist: `Artist ${Math.floor(next() * artists)}`,
      genre: pick(GENRES), bpm: next() < 0.05 ? 0 : Math.round((80 + next() * 95) * 100) / 100,
      key: next() < 0.07 ? '' : `${1 + Math.floor(next() * 12)}${next() < 0.5 ? 'A' : 'B'}`,
      energy: next() < energy[0] ? energy[1] + Math.floor(next() * energy[2]) : 0,
      duration: duration[0] + Math.floor(next() * duration[1]),
      year: 1985 + Math.floor(next() * 40), location: `file://localhost/Music/${i}.mp3`,
      cuePoints: next() < 0.5 ? [{ start: 0.5, name: 'Intro', type: 0, num: 0, end: null }] : [],
      djVocals: next() < 0.2 ? 'vocal' : '',
    };
    if (analysed) {
      Object.assign(track, {
        audioAnalysisVersion: 2, audioDuration: track.duration, audioIntensity: 20 + next() * 80, audioDynamic: next() * 20,
        audioBass: next(), audioCentroid: 500 + next() * 3000, audioDJEnergy: 1 + next() * 99, audioRoleConfidence: 0.82,
        audioSections: Array.from({ length: 12 }, () => next()),
      });
    }
    return track;
  });
}

let modulesLoaded = false;
const coreSource = () => coreSourceFiles(path.join(WEB, 'core')).map((f) => fs.readFileSync(f, 'utf8')).join('\n');

// Runs the core in one function scope. `body` is script run inside that scope
// after the core (it sees every core name and the `extra` argument) and must
// end with a return of what the benchmark needs.
export function runCore(body, extra) {
  if (!modulesLoaded) {
    for (const name of ['shell/vm-camelot.js', 'library/vm-library.js', 'sets/vm-generator-eligibility.js']) {
      vm.runInThisContext(fs.readFileSync(path.join(WEB, name), 'utf8'), { filename: name });
    }
    modulesLoaded = true;
  }
  return vm.runInThisContext(`(function (extra) {
    'use strict';
    ${coreSource()}
    if (typeof normText === 'undefined') var normText = VexMoraLibrary.normText;
    ${body}
  })`, { filename: 'core' })(extra);
}
