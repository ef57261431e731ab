import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vm-live-screen.js');
const L = ctx.VexMoraLiveScreen;
const plain = (value) => JSON.parse(JSON.stringify(value));

test('the screen module is frozen, at version 2, and its template holds every id the engine fills', () => {
  assert.equal(Object.isFrozen(L), true);
  assert.equal(L.version, 2);
  const ids = new Set([...L.template.matchAll(/ id="([^"]+)"/g)].map((m) => m[1]));
  const wanted = ['vmLiveBridgeLight', 'vmLiveBridgeLightLabel', 'vmLiveBridgeLightDetail', 'vmLiveConnect', 'vmLiveCapturePause', 'vmLiveCaptureResume',
    'vmLiveFloating', 'vmLiveOpenCoach', 'vmLiveHistoryToggle', 'vmLiveFullscreen', 'vmLiveStatus', 'vmLiveCabine', 'vmLiveIntentFeedback', 'vmR7StyleTarget',
    'vmLiveSuggestionNotice', 'vmLiveSuggestions', 'vmR7ShowMore', 'vmLiveDirectionPanel', 'vmLiveDirectionSummary', 'vmLiveDirection', 'vmLiveTargetEnergy',
    'vmLiveEnergyLabel', 'vmLiveProgramming', 'vmLiveSourceFilter', 'vmLiveStyleTarget', 'vmLiveSceneSummary', 'vmLiveSelectionPanel', 'vmLiveNextCount',
    'vmLiveNextStatus', 'vmLiveCopyFallback', 'vmLiveNextList', 'vmLiveNextXML', 'vmLiveNextTXT', 'vmLiveNextClear', 'vmLiveSetlist', 'vmLiveSetlistCount',
    'vmLiveSetlistFullscreen', 'vmLiveSetlistList', 'vmLiveSetlistAltBtn', 'vmLiveSetlistPlayed', 'vmLiveSetlistAlternatives', 'vmLiveNowPanel', 'vmLiveTitle',
    'vmLiveDeck', 'vmLiveBpm', 'vmLiveKey', 'vmLiveLibraryMatch', 'vmLiveCurrentSource', 'vmLiveReadAt', 'vmLiveDecksPanel', 'vmLiveFourDecks',
    'vmLiveManualDeck', 'vmLiveFocusState', 'vmLiveBridgePanel', 'vmLiveBridgeVersion', 'vmLiveBridgeState', 'vmLivePerformance', 'vmLiveCheck', 'vmLiveStop',
    'vmLiveCheckSerato', 'vmLiveSeratoState', 'vmLiveRawPanel', 'vmLiveRaw', 'vmLiveHistoryDialog', 'vmLivePlayedCount', 'vmLivePlayedList', 'vmLiveHistory',
    'vmLiveExportHistory', 'vmLiveClearHistory', 'vmLiveHistoryClose'];
  for (let n = 1; n <= 4; n += 1) {
    for (const part of ['Card', 'Status', 'Title', 'Artist', 'Source', 'SourceInfo', 'Bpm', 'Key', 'Elapsed', 'Remaining', 'Progress', 'Match']) wanted.push('vmDeck' + part + n);
  }
  assert.deepEqual(wanted.filter((id) => !ids.has(id)), []);
  assert.equal([...L.template.matchAll(/ id="/g)].length, ids.size, 'no id appears twice');
  assert.match(L.template, /id="vmDeckCard3" hidden/);
  assert.equal(L.esc(`<b a='1'>"x" & y</b>`), '&lt;b a=&#39;1&#39;&gt;&quot;x&quot; &amp; y&lt;/b&gt;');
});

test('the match light reads Camelot keys and BPM gaps', () => {
  const cases = [
    // reference, incoming, expected [tone, relation, bpmPercent, label, detail] or null
    [['8A', 124], ['9A', 130], ['ok', 'adjacent', 4.8, 'Ça s’enchaîne bien', 'Tonalité voisine · écart BPM 5 %']],
    [['8A', 124], ['3B', 124], ['warn', 'other', 0, 'Attention à l’enchaînement', 'Tonalités éloignées · même BPM']],
    [['12A', 126], ['1A', 126], ['ok', 'adjacent', 0, 'Ça s’enchaîne bien', 'Tonalité voisine · même BPM']],
    [['08a', 128], ['8B', 128.4], ['ok', 'relative', 0.3, 'Ça s’enchaîne bien', 'Tonalité relative · même BPM']],
    [['5B', 120], ['5b', 128], ['warn', 'same', 6.7, 'Attention à l’enchaînement', 'Même tonalité · écart BPM 7 %']],
    [['Am', 124], ['9A', 124], null],
    [['8A', 0], ['9A', 124], null],
    [['13A', 124], ['9A', 124], null],
  ];
  for (const [[k1, b1], [k2, b2], expected] of cases) {
    const light = L.matchLight({ key: k1, bpm: b1 }, { key: k2, bpm: b2 });
    assert.deepEqual(light && [light.tone, light.relation, light.bpmPercent, light.label, light.detail], expected, `${k1}@${b1} → ${k2}@${b2}`);
  }
  assert.deepEqual(plain(L.wheelSlots('12A', '1A')), { reference: '12A', incoming: '1A', neighbours: ['12B', '1A', '11A'] });
  assert.deepEqual(plain(L.wheelSlots('Am', '')), { reference: null, incoming: null, neighbours: [] });
});

test('the bridge light: the first case that applies wins', () => {
  const base = { connected: true, reachable: true, safety: {}, focusStatus: 'confirmed', focusDeck: 2 };
  const cases = [
    [{ connected: false, busy: true, reachable: false }, ['busy', 'Connexion à Rekordbox…', 'Démarrage du Bridge Quarnel', true, false, false]],
    [{ connected: false, lastError: 'refusé' }, ['off', 'Bridge hors ligne', 'Dernier essai : refusé', true, false, false]],
    [{ ...base, reachable: false, outageSeconds: 12, safety: { paused: true } }, ['warn', 'Bridge injoignable', 'Reconnexion automatique · 12 s', false, false, false]],
    [{ ...base, recovering: true, safety: { paused: true, reason: 'slow-captures' } },
      ['paused', 'Capture en pause', 'Suspendue pour protéger Rekordbox · captures durablement lentes', false, false, true]],
    [{ ...base, safety: { paused: true, reason: 'user' }, captureBusy: true }, ['paused', 'Capture en pause', 'Suspendue à ta demande', false, false, false]],
    [{ ...base, stale: true, safety: { awaitingFreshCapture: true } }, ['doubt', 'Capture à vérifier', 'Dernière capture périmée', false, true, false]],
    [{ ...base, safety: { awaitingFreshCapture: true } }, ['doubt', 'Bridge connecté', 'Attente d’une nouvelle preuve de lecture', false, true, false]],
    [base, ['ok', 'Bridge connecté', 'Lecture confirmée · deck 2', false, true, false]],
    [{ ...base, focusStatus: 'transition', captureBusy: true }, ['ok', 'Bridge connecté', 'Mix en cours · deux decks en lecture', false, false, false]],
    [{ ...base, focusStatus: 'waiting', loaded: true }, ['ok', 'Bridge connecté', 'Deck chargé · lecture non confirmée', false, true, false]],
  ];
  for (const [state, expected] of cases) {
    const l = L.bridgeLight(state);
    assert.deepEqual([l.tone, l.label, l.detail, l.connect, l.pause, l.resume], expected, JSON.stringify(state));
  }
});

const deck = (n, title, extra = {}) => ({ deck: n, loaded: true, title, artist: 'Artist ' + n, bpm: 124, key: '8A', ...extra });

test('the cabin keeps deck 1 left and deck 2 right, whichever plays', () => {
  const two = L.cabineModel({
    connected: true, focus: { status: 'confirmed', deck: 2 }, current: deck(2, 'Harbour', { playing: true }),
    decks: [deck(1, 'Midnight', { key: '9A', bpm: 130 }), deck(2, 'Harbour', { playing: true })], preparedDeck: 1,
  });
  assert.deepEqual([two.left.deck, two.left.tag, two.left.status, two.right.deck, two.right.tag, two.right.onAir, two.playing],
    [1, 'À VENIR', 'Morceau préparé · deck 1', 2, 'ON AIR', true, true]);
  assert.equal(two.match.label, 'Ça s’enchaîne bien');

  const third = L.cabineModel({ connected: true, focus: { status: 'confirmed', deck: 3 }, current: deck(3, 'Third', { playing: true }), decks: [deck(3, 'Third', { playing: true })] });
  assert.deepEqual([third.left.deck, third.left.tag, third.right.tag, third.right.status], [3, 'ON AIR', 'VIDE', 'Aucun morceau chargé']);

  const offline = L.cabineModel({ connected: false, decks: [] });
  assert.deepEqual([offline.left.status, offline.reference, offline.incoming, offline.match], ['Bridge hors ligne', null, null, null]);

  // The same track on the same deck is never its own incoming.
  const same = { connected: true, focus: { status: 'confirmed', deck: 1 }, current: deck(1, 'Midnight', { playing: true }), decks: [deck(1, 'Midnight')], preparedDeck: 1 };
  assert.equal(L.pickIncoming(same), null);
  // Without a confirmed reference the wheel compares deck 1 with deck 2.
  const loaded = L.cabineModel({ connected: true, focus: { status: 'ambiguous' }, decks: [deck(1, 'A'), deck(2, 'B', { key: '3B' })] });
  assert.deepEqual([loaded.left.tag, loaded.right.tag, loaded.match.tone], ['CHARGÉ', 'CHARGÉ', 'warn']);
});

test('a cabin card merges the library track, with its energy and cover rules', () => {
  const library = { id: 'lib-1', title: 'Midnight', artist: 'Artist 1', genre: 'House', artworkUrl: 'quarnel-file://cover.jpg', energy: 0, audioProfile: { energy: 71, confidence: 0.4 } };
  const state = (extra) => ({ connected: true, focus: { status: 'confirmed', deck: 1 }, current: deck(1, 'Midnight', { playing: true }), decks: [deck(1, 'Midnight', { playing: true })],
    library: () => library, ...extra });
  const left = L.cabineModel(state()).left;
  assert.deepEqual([left.libraryId, left.genre, left.energy, left.artworkUrl], ['lib-1', 'House', 71, 'quarnel-file://cover.jpg']);
  const logo = L.cabineModel(state({ isLogo: () => true, genericCover: () => 'data:image/png;base64,AAAA' })).left;
  assert.equal(logo.artworkUrl, 'data:image/png;base64,AAAA');
  assert.equal(L.cabineModel({ ...state(), current: deck(1, '', { playing: true }), decks: [deck(1, '')] }).left.present, true);

  const energies = [[{ energy: 64 }, 64], [{ energy: 140, audioProfile: { energy: 50, confidence: 0.35 } }, 50], [{ audioProfile: { energy: 50, confidence: 0.2 } }, null],
    [{ audioDJEnergy: 58, audioAnalyzedAt: 1 }, 58], [{ audioDJEnergy: 58 }, null], [null, null]];
  for (const [track, expected] of energies) assert.equal(L.energy(track), expected, JSON.stringify(track));
});

test('the setlist of ten tracks matched at row 3 with row 5 already played', () => {
  const list = Array.from({ length: 10 }, (_, i) => ({ id: 't' + i, name: 'Track ' + i, artist: 'DJ ' + i, bpm: 120 + i, key: (i + 1) + 'A' }));
  const keyOf = (t) => String(t.artist).toLowerCase() + '|' + String(t.name || t.title).toLowerCase();
  const model = L.setlistModel({ active: false, index: 0, list }, { plan: { status: 'matched', index: 3 }, current: { deck: 2 }, playedKeys: new Set(['dj 5|track 5']), keyOf });
  assert.deepEqual(model.rows.map((r) => r.status), ['played', 'played', 'played', 'current', 'next', 'played', 'upcoming', 'upcoming', 'upcoming', 'upcoming']);
  assert.deepEqual([model.visible, model.total, model.played, model.currentIndex, model.nextIndex, model.source, model.rows[3].deck], [true, 10, 4, 3, 4, 'set', 2]);
  assert.equal(L.setlistAlternativesIndex(model), 3);
  assert.deepEqual(plain(L.setlistRowLabel(model.rows[3])), { key: 'look.live.rowCurrentDeck', params: { n: 2 } });
  assert.equal(L.setlistRowLabel(model.rows[6]), null);

  // Without a current row the next is the first one not played; the prepared deck makes it ready.
  const ready = L.setlistModel({ active: true, index: null, list: list.slice(0, 3) },
    { playedKeys: ['dj 0|track 0'], preparedTrack: { artist: 'DJ 1', title: 'Track 1' }, preparedDeck: 1, keyOf });
  assert.deepEqual([ready.rows.map((r) => r.status), ready.nextIndex, ready.rows[1].deck, ready.source], [['played', 'next-ready', 'upcoming'], 1, 1, 'scene']);
  assert.deepEqual(plain(L.setlistRowLabel(ready.rows[1])), { key: 'look.live.rowNextReady', params: { n: 1 } });
  assert.equal(L.setlistAlternativesIndex(ready), 0);
  assert.deepEqual([L.setlistModel(null, {}).visible, L.setlistAlternativesIndex(L.setlistModel({ list: [] }, {}))], [false, null]);
});
