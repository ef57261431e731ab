// A night on the LIVE desk of the real program with the stand-in bridge: three
// tracks played in turn, suggestions and instant intent switches, the played
// tracks and the history across a page reload and a program restart, the
// export through the scripted save dialog, an outage and a deck layout change.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { quitAsUser } from '../support/e2e.mjs';
import { CORE_READY, DESK_READY, liveDeskSuite, liveState as live, openConnectedLive, playScenario } from '../support/live-desk.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';

const X = { title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, key: '8A' };
const Y = { title: 'Harbour Lights', artist: 'Mara Veldt', bpm: 124, key: '9A' };
const Z = { title: 'Copper Sky', artist: 'Ines Obara', bpm: 125, key: '8B' };
const deck = (n, track, playing, elapsed = 20) => ({ deck: n, ...track, elapsed, duration: 360, playing });

// A library the suggestions can rank: the three tracks of the night and sixty others.
function libraryScript() {
  const tracks = [X, Y, Z].map((t, i) => ({ id: 'night-' + i, name: t.title, artist: t.artist, bpm: t.bpm, key: t.key, genre: 'House', energy: 60 + i * 5 }));
  const genres = ['House', 'Deep House', 'Techno', 'Tech House'];
  for (let i = 0; i < 60; i += 1) {
    tracks.push({ id: 'lib-' + i, name: 'Track ' + i, artist: 'Artist ' + (i % 11), bpm: 118 + (i % 12), key: (1 + (i % 12)) + (i % 2 ? 'A' : 'B'),
      genre: genres[i % 4], energy: 45 + ((i * 7) % 45) });
  }
  return `VexMoraBridge.state.tracks = ${JSON.stringify(tracks)}; VexMoraBridge.save()`;
}

describe('a night on the LIVE desk', () => {
  const out = (home) => path.join(home, 'exports');
  const desk = liveDeskSuite({ dialogAnswers: (home) => [path.join(out(home), 'night.json')] });
  // The dialog writes into a folder that exists.
  before(() => fs.mkdirSync(out(desk.home)));

  test('three tracks: suggestions, intents, played tracks and the history across reload and restart', async () => {
    let { app, main } = desk;
    const { home, port } = desk;
    assert.equal(await main.evaluate(libraryScript()), true);
    await openConnectedLive(main);
    await playScenario(port, { decks: [deck(1, X, true), deck(2, Y, false, 0)] });
    await main.waitFor('window.VexMoraLive.state.current?.title === "Midnight Drive" && window.VexMoraLive.state.suggestions.length > 0', { timeout: 20000 });
    assert.equal(await main.evaluate(live('current.matchedId')), 'night-0');
    assert.match(await main.evaluate('document.getElementById("vmLiveSuggestionNotice").textContent'), /pré-calculées · instantané$/);
    const first = await main.evaluate(live('suggestions.map((s) => s.track.id)'));
    assert.ok(!first.includes('night-0'), 'the reference is never proposed');
    assert.ok(!first.includes('night-1'), 'a loaded track is never proposed');

    // Switching between precomputed intents is instant and says so.
    await main.evaluate('document.querySelector(\'[data-vm-r7-intent="down"]\').click()');
    const feedback = await main.evaluate(live('intentFeedback'));
    assert.equal(feedback.direction, 'down');
    assert.match(feedback.message, /^✓ Respiration (appliquée|déjà active)/);
    assert.match(await main.evaluate('document.getElementById("vmLiveSuggestionNotice").textContent'), /pré-calculées · instantané$/);
    await main.evaluate('document.querySelector(\'[data-vm-r7-intent="rise"]\').click()');

    // Four captures with one moving deck: X is played to the room.
    await main.waitFor('window.VexMoraLive.state.playedCount === 1', { timeout: 15000 });
    assert.equal(await main.evaluate(live('played[0].key')), 'kiko lane|midnight drive');

    // Deck 2 takes over while deck 1 stops: X enters the history at once.
    await playScenario(port, { decks: [deck(1, X, false, 200), deck(2, Y, true, 5)] });
    await main.waitFor('window.VexMoraLive.state.history.length === 1 && window.VexMoraLive.state.current?.title === "Harbour Lights"', { timeout: 20000 });
    await playScenario(port, { decks: [deck(1, Z, true, 5), deck(2, Y, false, 300)] });
    await main.waitFor('window.VexMoraLive.state.history.length === 2 && window.VexMoraLive.state.playedCount === 3', { timeout: 20000 });
    assert.deepEqual(await main.evaluate(live('history.map((h) => h.title)')), ['Harbour Lights', 'Midnight Drive']);
    const shown = await main.evaluate(live('suggestions.map((s) => s.track.id)'));
    assert.ok(!shown.some((id) => ['night-0', 'night-1', 'night-2'].includes(id)), 'played tracks are excluded');

    await screenshotLocales(main, 'live-night', {
      prepare: async () => {
        await main.evaluate('document.getElementById("vmLiveNextPanel").scrollIntoView()');
      },
    });

    // The export goes through the host's save dialog in the history file's format.
    const saved = await main.evaluate('window.VexMoraLive.exportHistory()');
    assert.equal(saved.saved, true);
    const file = JSON.parse(fs.readFileSync(path.join(out(home), 'night.json'), 'utf8'));
    assert.deepEqual([file.format, file.version, file.history.length, file.played.length], ['vexmora-live-history', 2, 2, 3]);
    assert.match(app.dialogs.requests()[0].defaultName, /^Quarnel-LIVE-historique-\d{4}-\d{2}-\d{2}\.json$/);

    // A page reload and a program restart keep the night.
    await main.client.Page.reload();
    await main.waitFor(CORE_READY, { timeout: 30000 });
    await main.waitFor(DESK_READY, { timeout: 30000 });
    assert.deepEqual(await main.evaluate(live('history.map((h) => h.title)')), ['Harbour Lights', 'Midnight Drive']);
    await quitAsUser(app, main);
    await desk.start();
    ({ app, main } = desk);
    assert.deepEqual(await main.evaluate(live('history.map((h) => h.title)')), ['Harbour Lights', 'Midnight Drive']);
    assert.equal(await main.evaluate('window.VexMoraLive.state.playedCount'), 3);
    assert.equal(await main.evaluate('document.getElementById("vmLiveHistory").children.length'), 2);
  });

  test('an outage holds the last decks; their return ends recovery; a layout change waits, confirmed-empty clears', async () => {
    const { main, port } = desk;
    await openConnectedLive(main);
    await playScenario(port, { nowPlaying: null, decks: [deck(1, Z, true, 40), deck(2, Y, false, 300)] });
    await main.waitFor('window.VexMoraLive.state.current?.title === "Copper Sky"', { timeout: 20000 });
    await playScenario(port, { nowPlaying: 'fail' });
    await main.waitFor('window.VexMoraLive.state.recovering === true && window.VexMoraLive.state.recoveryCause === "outage-hold"', { timeout: 10000 });
    assert.deepEqual(await main.evaluate(live('decks.map((d) => [d.title, d.advanced])')), [['Copper Sky', false], ['Harbour Lights', false]]);
    assert.equal(await main.evaluate(live('focus.status')), 'waiting');
    await playScenario(port, { nowPlaying: null });
    await main.waitFor('window.VexMoraLive.state.recovering === false', { timeout: 10000 });

    await playScenario(port, { emptyTree: true });
    await main.waitFor('window.VexMoraLive.state.recoveryCause === "temporary-miss"', { timeout: 10000 });
    assert.equal(await main.evaluate(live('decks.length')), 2);
    await playScenario(port, { performance: { captureState: 'confirmed-empty' } });
    await main.waitFor('window.VexMoraLive.state.decks.length === 0 && window.VexMoraLive.state.focus?.status === "empty"', { timeout: 10000 });
    await playScenario(port, { emptyTree: false, performance: {}, stamp: 'future' });
    await main.evaluate('new Promise((resolve) => setTimeout(resolve, 1500))');
    assert.equal(await main.evaluate(live('decks.length')), 0, 'captures stamped in the future are ignored');
    await playScenario(port, { stamp: null });
    await main.waitFor('window.VexMoraLive.state.decks.length === 2', { timeout: 10000 });
  });
});
