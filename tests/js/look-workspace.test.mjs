// Display helpers of the workspace screens, without a page.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const live = (globals) => loadServed(createContext(globals), 'vexmora-product-live.js').VexMoraProductLive;

test('a track energy comes from its own value, then a confident profile, then the measured DJ energy', () => {
  const withProfile = live({ VexMoraBridge: { audioProfile: (t) => t.profile } });
  const cases = [
    [{ energy: 64 }, 64],
    [{ energy: 100 }, 100],
    [{ energy: 0, profile: { confidence: 0.34, energy: 70 } }, null],
    [{ energy: 0, profile: { confidence: 0.35, energy: 70 } }, 70],
    [{ energy: 140, profile: { confidence: 0.9, energy: 0 } }, null],
    [{ audioAnalysisVersion: 1, audioDuration: 200, audioDJEnergy: 55 }, 55],
    [{ audioAnalysisVersion: 1, audioDuration: 0, audioDJEnergy: 55 }, null],
    [{ audioAnalysisVersion: 0, audioDuration: 200, audioDJEnergy: 55 }, null],
    [null, null],
  ];
  for (const [track, expected] of cases) assert.equal(withProfile.energy(track), expected, JSON.stringify(track));
});

test('the set clock and the track label', () => {
  const L = live();
  const clocks = [[59.9, '0:59'], [-5, '0:00'], [null, '—'], [undefined, '—'], ['x', '—'], [NaN, '—'], [3723, '62:03'], [60, '1:00']];
  for (const [seconds, text] of clocks) assert.equal(L.clock(seconds), text, String(seconds));
  const labels = [
    [{ artist: 'Ana', name: 'Sun', title: 'ignored' }, 'Ana — Sun'],
    [{ title: 'Moon' }, 'Moon'],
    [{ artist: 'Ana' }, 'Ana — —'],
    [{}, '—'],
    [null, '—'],
  ];
  for (const [track, text] of labels) assert.equal(L.track(track), text, JSON.stringify(track));
});
