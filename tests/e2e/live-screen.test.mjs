// The LIVE screen of the real program with the stand-in bridge and the coach
// engine: a scripted scenario fills the deck cards, the cabin with its wheel and
// waves, and the coach timers; screenshots in French and English.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { liveDeskSuite, openConnectedLive, playScenario } from '../support/live-desk.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';

const X = { title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, key: '8A' };
const Y = { title: 'Harbour Lights', artist: 'Mara Veldt', bpm: 126, key: '9A' };

// The two decks' tracks with library waves, and a few others the suggestions can rank.
function libraryScript() {
  const wave = (seed) => Array.from({ length: 96 }, (_, i) => 0.35 + 0.6 * Math.abs(Math.sin((i + seed) / 7)));
  const tracks = [X, Y].map((t, i) => ({ id: 'screen-' + i, name: t.title, artist: t.artist, bpm: t.bpm, key: t.key, genre: 'House', energy: 64 + i * 8, waveform: wave(i * 13) }));
  for (let i = 0; i < 12; i += 1) {
    tracks.push({ id: 'other-' + i, name: 'Track ' + i, artist: 'Artist ' + i, bpm: 122 + (i % 5), key: (7 + (i % 3)) + 'A', genre: 'House', energy: 50 + i * 3 });
  }
  return `VexMoraBridge.state.tracks = ${JSON.stringify(tracks)}; VexMoraBridge.save()`;
}

describe('the LIVE screen', () => {
  const desk = liveDeskSuite();

  test('a scripted scenario fills the deck cards, the cabin, the wheel and the coach timers', async () => {
    const { main, port } = desk;
    assert.equal(await main.evaluate(libraryScript()), true);
    await openConnectedLive(main);
    await playScenario(port, { decks: [{ deck: 1, ...X, elapsed: 150, duration: 360, playing: true }, { deck: 2, ...Y, elapsed: 0, duration: 330, playing: false }] });
    await main.waitFor('window.VexMoraLive.state.focus?.status === "confirmed" && window.VexMoraLive.state.current?.title === "Midnight Drive"', { timeout: 20000 });

    assert.deepEqual(await main.evaluate('[1, 2].map((n) => document.getElementById("vmDeckTitle" + n).textContent)'), ['Midnight Drive', 'Harbour Lights']);
    assert.equal(await main.evaluate('document.getElementById("vmDeckStatus1").textContent'), 'LECTURE CONFIRMÉE');
    await main.waitFor('document.querySelector(\'.vm-live-cabin-card[data-side="left"] .vm-live-cabin-tag\')?.textContent === "ON AIR"', { timeout: 10000 });
    // The stand-in's default decks hold the same titles: wait for the scripted times (deck 1 at 2:30 of 6:00).
    await main.waitFor('/^-3:\\d\\d$/.test(document.querySelector(\'[data-vm-remaining="1"]\')?.textContent)', { timeout: 10000 });
    const cabin = JSON.parse(await main.evaluate(`JSON.stringify({
      titles: [...document.querySelectorAll('.vm-live-cabin-card .vm-live-cabin-title')].map((n) => n.textContent),
      reference: document.querySelector('.vm-live-seg.is-reference')?.getAttribute('data-slot'),
      incoming: document.querySelector('.vm-live-seg.is-incoming')?.getAttribute('data-slot'),
      label: document.querySelector('.vm-live-wheel-label')?.textContent,
      remaining: document.querySelector('[data-vm-remaining="1"]')?.textContent,
    })`));
    assert.deepEqual(cabin.titles, ['Midnight Drive', 'Harbour Lights']);
    assert.deepEqual([cabin.reference, cabin.incoming], ['8A', '9A']);
    assert.match(cabin.label, /^Ça s’enchaîne bien/);
    assert.match(cabin.remaining, /^-3:\d\d$/);
    // The library wave is drawn: the left canvas holds coloured pixels.
    const painted = await main.evaluate(`(() => {
      const c = document.querySelector('[data-vm-wave="left"]');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n += 1;
      return n;
    })()`);
    assert.ok(painted > 960 * 120 * 0.1, `the wave covers the canvas (${painted} pixels)`);

    // The coach engine, woken by the desk, sends its snapshots: the band follows its note and cells.
    await main.waitFor('document.querySelector(".vm-live-timer-note")?.textContent.length > 0 && document.querySelector(".vm-live-timer-note").textContent !== "Mix Coach : en attente de deux decks chargés"', { timeout: 30000 });
    const timers = JSON.parse(await main.evaluate('JSON.stringify([...document.querySelectorAll(".vm-live-timer")].map((c) => [c.querySelector("small").textContent, c.querySelector("b").textContent]))'));
    assert.deepEqual(timers.map((t) => t[0]), ['LANCER', 'BASS SWAP', 'FIN DU MIX']);
    // Deck 1 moved from the stand-in's 0:30 to 2:30: the band shows the engine's running countdowns.
    for (const [label, value] of timers) assert.match(value, /^\d+:\d\d$/, label);
    await main.waitFor(`document.querySelector('[data-timer="Launch"] b').textContent !== ${JSON.stringify(timers[0][1])}`, { timeout: 5000 });

    await screenshotLocales(main, 'live-screen', {
      prepare: async () => {
        // The LIVE header just under the window's top bar.
        await main.evaluate('(() => { document.getElementById("vmLiveHeader").scrollIntoView(); document.scrollingElement.scrollBy(0, -48); return true; })()');
        await main.evaluate('new Promise((resolve) => setTimeout(resolve, 600))');
      },
    });
  });
});
