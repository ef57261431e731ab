// The Mix Coach window on coach snapshots recorded from the engine window: its
// control requests and how they are followed, the order checks on snapshots,
// the timers suspended or previewed while a setting waits, and the texts.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { createBroker, openSite, pauseClock } from '../support/pages.mjs';
import { deck, snapshot } from '../support/coach-engine-fixtures.mjs';

let site;
let armed;

const COMMANDS = {
  native_live_window_get_pinned: () => false,
  native_live_coach_window_is_open: () => true,
  native_get_music_folder: () => null,
  native_companion_get_pinned: () => ({ pinned: false }),
  native_live_coach_window_layout: () => null,
};

async function enginePage(broker) {
  const engine = await site.page('live-service.html', { host: { label: 'live-service', commands: COMMANDS }, broker });
  await engine.waitForFunction(() => window.VexMoraLiveService && window.VexMoraLiveService.engine);
  return engine;
}

// Deck 1 plays on for a few captures until the engine's clock runs armed.
async function playUntilArmed(broker, engine, from = 120) {
  const at0 = Date.now();
  const session = { liveSessionId: `live-${at0 - 60000}-mc` };
  for (let i = 0; i < 12; i += 1) {
    const at = Date.now();
    const playing = deck(1, { advanced: true, playing: true, elapsedDelta: 0.48, elapsedSeconds: from + i * 0.48, remainingSeconds: 300 - from - i * 0.48 });
    await broker.send('vexmora-live-update', snapshot(at, { ...session, sequence: i + 1, decks: [playing, deck(2)] }), { from: 'main' });
    const ready = await engine.evaluate(() => {
      const p = window.VexMoraLiveService.engine.state.published;
      return !!p && p.clockState.active && p.outgoingPlaying === true;
    });
    if (ready) break;
    await new Promise((resolve) => setTimeout(resolve, 480));
  }
  return engine.evaluate(() => JSON.parse(JSON.stringify(window.VexMoraLiveService.engine.state.published)));
}

before(async () => {
  site = await openSite();
  const broker = createBroker();
  const engine = await enginePage(broker);
  armed = await playUntilArmed(broker, engine);
  await engine.close();
});
after(async () => { await site?.close(); });

// A coach page whose engine is the test: it serves recorded snapshots and answers.
async function open({ locale, viewport } = {}) {
  const broker = createBroker();
  const page = await site.page('live-coach-window.html', { host: { label: 'live-coach', commands: COMMANDS }, broker, locale, viewport: viewport || { width: 820, height: 440 } });
  await page.clock.install();
  await page.reload();
  await page.waitForFunction(() => window.VexMoraMixCoachPage);
  let sequence = 0;
  const h = {
    page,
    broker,
    now: () => page.evaluate(() => Date.now()),
    // A recorded snapshot received now, later in the engine's sequence.
    serve: async (extra = {}) => {
      const at = await h.now();
      sequence += 1;
      const p = { ...armed, snapshotSequence: armed.snapshotSequence + sequence, clockReceivedAt: at, liveSequence: armed.liveSequence + sequence, mainStamp: at - 100, bridgeCapturedAt: at - 200, ...extra };
      await broker.send('vexmora-live-coach-snapshot', p, { from: 'live-service' });
      return p;
    },
    ack: (r, status, extra = {}) => broker.send('vexmora-live-coach-control-ack', {
      serviceSessionId: r.serviceSessionId, clientId: r.clientId, requestId: r.requestId, type: r.type, value: r.value, status, reason: 'test', ...extra,
    }, { from: 'live-service' }),
    requests: () => broker.sent.filter((e) => e.name === 'vexmora-live-coach-window-control').map((e) => e.payload),
    lastRequest: async () => (await h.requests()).at(-1),
    choose: async (id, value) => {
      await page.evaluate(() => { document.getElementById('details').open = true; });
      await page.selectOption('#' + id, String(value));
    },
    text: (id) => page.evaluate((i) => document.getElementById(i).textContent, id),
    timers: () => page.evaluate(() => ['launchValue', 'bassValue', 'finishValue'].map((i) => document.getElementById(i).textContent)),
    notice: () => page.evaluate(() => { const n = document.getElementById('notice'); return [n.dataset.state, n.textContent]; }),
    status: (requestId) => page.evaluate((id) => window.VexMoraMixCoachPage.coach.state.requests.get(id)?.status, requestId),
    draw: (p) => page.evaluate((x) => window.VexMoraMixCoachPage.coach.draw(x).reason || 'ok', p),
    run: (ms) => page.clock.runFor(ms),
  };
  await page.waitForFunction(() => document.getElementById('reference').options.length === 5);
  await pauseClock(page);
  return h;
}

const RUNNING = /^\d+:\d\d$/;

test('start: ready events in order, deck selectors filled, timers run on an armed snapshot', async () => {
  const h = await open();
  assert.deepEqual(h.broker.sent.filter((e) => /ready$/.test(e.name)).slice(-2).map((e) => [e.name, e.payload.window]),
    [['vexmora-live-coach-ready', 'live-coach'], ['vexmora-live-ready', 'live-coach']]);
  assert.deepEqual(await h.page.evaluate(() => [...document.getElementById('master').options].map((o) => o.textContent)),
    ['Automatique', 'Deck 1', 'Deck 2', 'Deck 3', 'Deck 4']);
  await h.serve();
  const [launch] = await h.timers();
  assert.match(launch, RUNNING);
  // Only loaded decks can be declared MASTER.
  assert.deepEqual(await h.page.evaluate(() => [...document.getElementById('master').options].map((o) => o.disabled)), [false, false, false, true, true]);
  assert.deepEqual(h.page.errors, []);
});

test('phrase 32 suspends the timers until a snapshot shows it with an accepted answer; during a mix the notice adds the next-mix text', async () => {
  const h = await open();
  await h.serve();
  const before = await h.now();
  await h.choose('phrase', 32);
  const r = await h.lastRequest();
  assert.deepEqual(Object.keys(r), ['type', 'value', 'clientId', 'serviceSessionId', 'requestId', 'sentAt', 'expiresAt']);
  assert.deepEqual([r.type, r.value, r.serviceSessionId, r.expiresAt - r.sentAt], ['phrase', 32, armed.serviceSessionId, 4000]);
  assert.match(r.clientId, /^coach-\d+-[a-z0-9]+$/);
  assert.ok(r.requestId >= before, 'the request id starts at the current time');
  assert.deepEqual(await h.timers(), ['—', '—', '—']);
  assert.deepEqual(await h.notice(), ['waiting', 'En attente de LIVE Service.']);
  assert.equal(await h.page.evaluate(() => document.getElementById('notice').dataset.requestId), String(r.requestId));

  await h.ack(r, 'accepted');
  assert.deepEqual(await h.notice(), ['accepted', 'Réglage accepté par LIVE Service (sans commande PLAY/EQ).']);
  await h.serve({ phraseBars: 16 });
  assert.deepEqual(await h.timers(), ['—', '—', '—'], 'still suspended until the snapshot shows 32');
  assert.equal(await h.page.evaluate(() => document.getElementById('phrase').value), '32', 'the selector keeps the choice');
  await h.serve({ phraseBars: 32, controlId: r.requestId });
  assert.match((await h.timers())[0], RUNNING);

  const mixing = { clockState: { ...armed.clockState, phase: 'mixing' }, mixInProgress: true, controlId: r.requestId, phraseBars: 32 };
  await h.serve(mixing);
  await h.choose('phrase', 8);
  const second = await h.lastRequest();
  assert.ok(second.requestId > r.requestId);
  await h.ack(second, 'accepted');
  assert.deepEqual(await h.notice(), ['accepted', 'Réglage accepté par LIVE Service (sans commande PLAY/EQ). Réglage du prochain mix ; plan courant conservé.']);
});

test('a mode change previews its timers; a quick second change supersedes the first', async () => {
  const h = await open();
  await h.serve();
  await h.choose('mode', 'outro');
  const first = await h.lastRequest();
  const preview = armed.previewModes.outro;
  const [launch] = await h.timers();
  const shown = Number(launch.split(':')[0]) * 60 + Number(launch.split(':')[1]);
  const expected = preview.launchAtSeconds - armed.outgoingElapsedSeconds;
  assert.ok(shown <= expected && shown >= expected - 2, `${launch} previews the outro launch`);
  assert.match(await h.text('launchStatus'), /^Aperçu en attente du Service · /);
  assert.match(await h.text('basis'), /^Aperçu en attente du Service · /);

  await h.choose('mode', 'drop-drop');
  const second = await h.lastRequest();
  assert.equal(await h.status(first.requestId), 'superseded');
  await h.ack(first, 'accepted');
  assert.deepEqual(await h.notice(), ['waiting', 'En attente de LIVE Service.'], 'an answer to the superseded request changes nothing');
  await h.ack(second, 'accepted');
  await h.serve({ transitionMode: 'drop-drop' });
  assert.deepEqual([await h.status(second.requestId), (await h.notice())[0]], ['accepted', 'accepted']);
  assert.doesNotMatch(await h.text('launchStatus'), /Aperçu/);
});

test('answers for another client or engine are ignored; a reference request waits for the answer and the deck', async () => {
  const h = await open();
  await h.serve();
  await h.choose('reference', 2);
  const r = await h.lastRequest();
  for (const other of [{ clientId: 'coach-1-other' }, { serviceSessionId: 'service-1700000000000-other' }, { value: 1 }]) {
    await h.ack(r, 'accepted', other);
    assert.deepEqual(await h.notice(), ['waiting', 'En attente de LIVE Service.'], JSON.stringify(other));
  }
  await h.ack(r, 'waiting');
  await h.serve({ manualDeck: 2 });
  assert.equal(await h.status(r.requestId), 'waiting', 'the deck alone does not confirm');
  const ack = { serviceSessionId: r.serviceSessionId, clientId: r.clientId, requestId: r.requestId, type: 'reference', value: 2, status: 'accepted' };
  await h.serve({ manualDeck: 1, controlAck: ack });
  assert.equal(await h.status(r.requestId), 'waiting', 'the answer alone does not confirm');
  await h.serve({ manualDeck: 2, controlAck: ack });
  assert.deepEqual([await h.status(r.requestId), (await h.notice())[0]], ['accepted', 'accepted']);

  await h.choose('incoming', 2);
  const late = await h.lastRequest();
  await h.run(4100);
  assert.deepEqual([await h.status(late.requestId), ...(await h.notice())], ['expired', 'expired', 'Délai de confirmation expiré.']);
});

test('snapshots out of order are refused with their reason; a new engine session ends the waiting requests', async () => {
  const h = await open();
  const shown = await h.serve({ controlId: 5 });
  const at = await h.now();
  const cases = [
    ['duplicate-snapshot', { snapshotSequence: shown.snapshotSequence }],
    ['snapshot-reorder', { snapshotSequence: shown.snapshotSequence - 1 }],
    ['control-reorder', { controlId: 4 }],
    ['clock-reorder', { clockReceivedAt: shown.clockReceivedAt - 1 }],
    ['invalid-snapshot-sequence', { snapshotSequence: -1 }],
    ['snapshot-downgrade', { snapshotSequence: null }],
    ['invalid-parent-time', { mainStamp: at + 60000 }],
    ['invalid-service-time', { serviceSessionId: `service-${at - 1000}-other`, clockReceivedAt: at + 60000 }],
    ['invalid-clock-time', { clockReceivedAt: at + 60000 }],
  ];
  for (const [reason, extra] of cases) {
    const p = { ...shown, snapshotSequence: shown.snapshotSequence + 10, clockReceivedAt: at, controlId: 5, ...extra };
    assert.equal(await h.draw(p), reason, reason);
  }
  // The snapshot with the invalid clock stamp suspended the timers.
  assert.deepEqual(await h.timers(), ['—', '—', '—']);
  // Malformed packets are dropped without a fault.
  const later = { ...shown, snapshotSequence: shown.snapshotSequence + 20, clockReceivedAt: at, controlId: 5 };
  const bad = [null, 7, 'x', [], { ...later, decks: 'x', coachSuggestions: {}, recovery: 5, outDeck: 3, performancePhase: [] },
    { ...later, snapshotSequence: shown.snapshotSequence + 21, decks: [1, null, { deck: 5, loaded: true, title: 'Fifth' }, { deck: 1, loaded: true, title: 'T'.repeat(500), bpm: 'NaN' }] }];
  for (const p of bad) await h.broker.send('vexmora-live-coach-snapshot', p, { from: 'live-service' });
  for (const a of [null, 'ack', { requestId: 2 ** 60 }]) await h.broker.send('vexmora-live-coach-control-ack', a, { from: 'live-service' });
  await h.run(200);
  assert.deepEqual(h.page.errors, []);

  await h.choose('phrase', 8);
  const r = await h.lastRequest();
  const now = await h.now();
  await h.serve({ serviceSessionId: `service-${now - 10}-restarted`, snapshotSequence: 1, clockReceivedAt: now });
  assert.deepEqual([await h.status(r.requestId), ...(await h.notice())], ['disconnected', 'disconnected', 'LIVE Service déconnecté : aucune confirmation.']);
  assert.match((await h.timers())[0], RUNNING, 'the restarted engine is followed');
});

test('a main-window snapshot that breaks the playback proof suspends the timers before the next coach snapshot', async () => {
  const h = await open();
  await h.serve();
  assert.match((await h.timers())[0], RUNNING);
  const at = await h.now();
  const stopped = snapshot(at, { liveSessionId: armed.liveSessionId, sequence: armed.liveSequence + 50, decks: [deck(1, { elapsedSeconds: 130, remainingSeconds: 170 }), deck(2)] });
  await h.broker.send('vexmora-live-update', stopped, { from: 'main' });
  assert.deepEqual(await h.timers(), ['—', '—', '—']);
});

test('phrase lengths at 120 BPM, deck pair, texts shown as text, English notices', async () => {
  const h = await open({ locale: 'en', viewport: { width: 440, height: 300 } });
  const decks = armed.decks.map((d) => ({ ...d, bpm: 120, title: d.deck === 1 ? '<img src=x onerror=alert(1)> Nuit' : d.title }));
  await h.serve({ decks });
  assert.equal(await h.text('phraseLengths'), '8 bars ≈ 0:16 · 16 bars ≈ 0:32 · 32 bars ≈ 1:04');
  assert.equal(await h.text('compat'), '8A → 8A · Δ 0.0 BPM');
  assert.equal(await h.page.evaluate(() => document.querySelectorAll('#deckCards img').length), 0);
  assert.match(await h.page.evaluate(() => document.querySelector('#deckCards .mc-card-title').textContent), /<img src=x/);
  await h.choose('phrase', 8);
  assert.deepEqual(await h.notice(), ['waiting', 'Waiting for LIVE Service.']);
  const overflow = await h.page.evaluate(() => document.documentElement.scrollWidth > innerWidth);
  assert.equal(overflow, false, 'nothing spills sideways at the minimum size');
  assert.deepEqual(h.page.errors, []);
});

test('the engine\'s French MASTER evidence and recovery reasons read in English', async () => {
  const h = await open({ locale: 'en' });
  const recovery = { keep: { compatibility: 40 }, alternative: { id: 'a-1', compatibility: 68 }, bridge: null, directScore: 40,
    recommendation: { label: 'REMPLACER', reason: 'Meilleure compatibilité directe · +28 pts vs garder.' } };
  for (const [french, english] of [
    ['MASTER non actualisé', 'MASTER not refreshed'],
    ['MASTER non vérifié', 'MASTER not verified'],
    ['SYNC MASTER · DECK 2 · DÉCLARÉ', 'SYNC MASTER · DECK 2 · DECLARED'],
  ]) {
    await h.serve({ masterEvidence: french, recovery });
    assert.equal((await h.text('masterEvidence')).split(' · ').slice(0, english.split(' · ').length).join(' · '), english);
  }
  assert.match(await h.text('recoveryEvidence'), /Better direct compatibility · \+28 pts vs keeping\./);
  assert.deepEqual(h.page.errors, []);
});

test('"Passerelle" to a destination without id is sent as [bridge, ""] and accepted by the engine', async () => {
  const broker = createBroker();
  const engine = await enginePage(broker);
  await playUntilArmed(broker, engine);
  const page = await site.page('live-coach-window.html', { host: { label: 'live-coach', commands: COMMANDS }, broker, viewport: { width: 820, height: 440 } });
  await page.waitForFunction(() => window.VexMoraMixCoachPage && window.VexMoraMixCoachPage.coach.state.last);
  await engine.evaluate(() => {
    const e = window.VexMoraLiveService.engine;
    const bridge = { id: 'b-1', name: 'Bridge Song', artist: 'Link', kind: 'search', search: 'Link - Bridge Song', compatibility: 71 };
    e.state.lastRecoveryOptions = { bridge: { track: { id: 'b-1', title: 'Bridge Song', artist: 'Link' }, score: 71 }, destination: { title: 'Far Song', artist: 'Away' } };
    e.state.published = { ...e.state.published, snapshotSequence: e.state.published.snapshotSequence + 1, clockReceivedAt: Date.now(),
      recovery: { keep: null, alternative: null, bridge, destination: { id: '', name: 'Far Song', artist: 'Away' }, directScore: 40, recommendation: { label: 'PASSERELLE', reason: 'Deux étapes' } } };
    return e.emit('vexmora-live-coach-snapshot', e.state.published);
  });
  await page.waitForFunction(() => !document.getElementById('recoveryBridge').hidden && !document.getElementById('advice').hidden, null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => document.getElementById('recoveryBridge').textContent), 'Passerelle · 71%');
  await page.click('#recoveryBridge');
  const request = broker.sent.filter((e) => e.name === 'vexmora-live-coach-window-control').at(-1).payload;
  assert.deepEqual([request.type, request.value], ['recoveryBridge', '["b-1",""]']);
  await page.waitForFunction(() => document.getElementById('notice').dataset.state === 'accepted');
  const ack = broker.sent.filter((e) => e.name === 'vexmora-live-coach-control-ack').at(-1).payload;
  assert.deepEqual([ack.status, ack.reason], ['accepted', 'coach-route-selected-not-loaded']);
});

test('deck cards: a hostile cover address stays inside its url(), unsafe schemes fall back, waves clip at the progress', async () => {
  const h = await open();
  const hostile = 'https://c.example/x"); color: red; background-image: url("https://evil.example/y';
  const decks = armed.decks.map((d) => (d.deck === 1
    ? { ...d, artworkUrl: hostile, waveform: [1, 4, 2, 8], elapsedSeconds: 60, remainingSeconds: 180 }
    : { ...d, artworkUrl: 'javascript:alert(1)', waveform: [] }));
  await h.serve({ decks });
  const cards = await h.page.evaluate(() => [...document.querySelectorAll('#deckCards .mc-card')].map((card) => {
    const cover = card.querySelector('.mc-cover');
    const svg = card.querySelector('.mc-wave svg');
    return {
      props: [...cover.style].sort(), image: cover.style.getPropertyValue('background-image'), artwork: cover.classList.contains('has-artwork'),
      fallback: cover.querySelector('.vm40-cover-fallback').hidden, title: cover.title,
      bars: svg ? svg.querySelector('path').getAttribute('d').split('M').length - 1 : 0,
      clip: svg ? Number(svg.querySelector('clipPath rect').getAttribute('width')) : null,
    };
  }));
  assert.deepEqual(cards[0].props.filter((p) => !p.startsWith('background')), [], 'nothing but the background is set');
  assert.ok(cards[0].image.endsWith('evil.example/y")'), 'the whole address stays one quoted url: ' + cards[0].image);
  assert.deepEqual([cards[0].artwork, cards[0].fallback, cards[0].title, cards[0].bars, cards[0].clip], [true, true, 'Pochette du morceau', 84, 60]);
  assert.deepEqual([cards[1].artwork, cards[1].fallback, cards[1].title, cards[1].bars, cards[1].image], [false, false, 'Pochette non disponible — visuel Quarnel', 0, '']);
});
