// A night through the LIVE desk of the real program with the stand-in bridge:
// the hidden coach engine follows the desk's broadcast, publishes coach
// snapshots, and the Mix Coach window opened from the LIVE page shows them and
// gets its phrase and mode changes acknowledged.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { liveDeskSuite, openConnectedLive, playScenario } from '../support/live-desk.mjs';
import { screenshotLocales } from '../support/screenshots.mjs';

const LIBRARY = [
  { id: 'n1', artist: 'Kiko Lane', name: 'Midnight Drive', title: 'Midnight Drive', bpm: 124, key: '8A', genre: 'House', energy: 60, duration: 360 },
  { id: 'n2', artist: 'Mara Veldt', name: 'Harbour Lights', title: 'Harbour Lights', bpm: 124, key: '9A', genre: 'House', energy: 65, duration: 330 },
  { id: 'n3', artist: 'Ines Obara', name: 'Copper Sky', title: 'Copper Sky', bpm: 125, key: '8B', genre: 'House', energy: 70, duration: 300 },
];
const deck = (n, title, artist, playing, elapsed) => ({ deck: n, title, artist, bpm: 124, key: n === 1 ? '8A' : '9A', elapsed, duration: 360, playing });

const COACH_STATE = `(() => {
  const s = window.VexMoraMixCoachPage.coach.state;
  const l = s.last;
  return { session: s.session, sequence: l && l.snapshotSequence, route: l && l.route, phrase: l && l.phraseBars, mode: l && l.transitionMode,
    launch: document.getElementById('launchValue').textContent, notice: document.getElementById('notice').textContent,
    state: document.getElementById('notice').dataset.state, outSong: document.getElementById('outSong').textContent };
})()`;

describe('Mix Coach through the LIVE desk', () => {
  const desk = liveDeskSuite({ library: LIBRARY });

  test('the engine follows the scenario, Mix Coach shows it and its phrase and mode changes are acknowledged', async () => {
    const { app, main, port } = desk;
    await openConnectedLive(main);
    await playScenario(port, { decks: [deck(1, 'Midnight Drive', 'Kiko Lane', true, 60), deck(2, 'Harbour Lights', 'Mara Veldt', false, 0)] });
    await main.waitFor('window.VexMoraLive.state.current?.title === "Midnight Drive"', { timeout: 20000 });

    await main.evaluate('document.getElementById("vmLiveOpenCoach").click(); true');
    const coach = await app.page({ label: 'live-coach' });
    await coach.waitFor('!!window.VexMoraMixCoachPage', { timeout: 20000 });
    // The desk's own broadcast reaches the engine and comes back as coach snapshots with running timers.
    await coach.waitFor('window.VexMoraMixCoachPage.coach.state.last?.route === "D1 → D2"', { timeout: 20000 });
    await coach.waitFor('/^\\d+:\\d\\d$/.test(document.getElementById("launchValue").textContent)', { timeout: 20000 });
    const first = await coach.evaluate(COACH_STATE);
    assert.match(first.session, /^service-\d+-[a-z0-9]+$/);
    assert.match(first.outSong, /Midnight Drive/);

    await coach.evaluate('document.getElementById("details").open = true; true');
    await coach.evaluate('(() => { const s = document.getElementById("phrase"); s.value = "32"; s.dispatchEvent(new Event("change")); return true; })()');
    await coach.waitFor('window.VexMoraMixCoachPage.coach.state.last?.phraseBars === 32 && document.getElementById("notice").dataset.state === "accepted"', { timeout: 10000 });
    assert.equal((await coach.evaluate(COACH_STATE)).notice, 'Réglage accepté par LIVE Service (sans commande PLAY/EQ).');
    await coach.evaluate('(() => { const s = document.getElementById("mode"); s.value = "outro"; s.dispatchEvent(new Event("change")); return true; })()');
    await coach.waitFor('window.VexMoraMixCoachPage.coach.state.last?.transitionMode === "outro" && document.getElementById("notice").dataset.state === "accepted"', { timeout: 10000 });

    // A reload of the hidden engine starts a new engine session: Mix Coach follows it.
    const engine = await app.page({ label: 'live-service' });
    await engine.client.Page.reload();
    await coach.waitFor(`window.VexMoraMixCoachPage.coach.state.session !== ${JSON.stringify(first.session)} && window.VexMoraMixCoachPage.coach.state.last?.route === "D1 → D2"`, { timeout: 20000 });

    await screenshotLocales(coach, 'mix-coach', { sizes: [[820, 440], [440, 300]] });
  });
});
