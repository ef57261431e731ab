import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-coach-common.js', 'vm-live-truth.js', 'live-coach.js', 'live-transition-cycle.js', 'live-performance-phase.js');
const { VexMoraLiveCoach: C, VexMoraTransitionCycle: Cycle, VexMoraPerformancePhase: P } = ctx;
const plain = (v) => JSON.parse(JSON.stringify(v));

const deck = (n, title, extra = {}) => ({
  deck: n, loaded: true, advanced: false, title, artist: 'Artist ' + title, bpm: 128, key: '8A', elapsedSeconds: 60, remainingSeconds: 240, ...extra,
});
const situation = (extra = {}) => ({ decks: [deck(1, 'Out', { advanced: true })], focusDeck: 1, focusStatus: 'confirmed', ...extra });

test('Camelot reading, harmony kinds and the time text', () => {
  assert.deepEqual(plain(C.camelot(' 4a ')), { n: 4, m: 'A' });
  assert.deepEqual(plain(C.camelot('04A')), plain(C.camelot('4A')));
  for (const bad of ['13A', '0B', 'Am', 'C major', '', null, 8]) assert.equal(C.camelot(bad), null, String(bad));
  const cases = [
    ['8A', '08a', 'same', 'Même tonalité'], ['8A', '8B', 'relative', 'Relative majeure/mineure'],
    ['12B', '1B', 'adjacent', 'Camelot adjacent'], ['8A', '9B', 'distant', 'Écart harmonique : vérifier à l’oreille'],
    ['8A', '10A', 'distant', 'Écart harmonique : vérifier à l’oreille'], ['Am', '8A', 'unknown', 'Harmonie à vérifier'],
  ];
  for (const [a, b, kind, label] of cases) assert.deepEqual(plain(C.harmony(a, b)), { kind, label }, `${a}/${b}`);
  assert.deepEqual([C.time(59.1), C.time(125), C.time(NaN), C.time(-3), C.time(undefined)], ['1:00', '2:05', '—', '0:00', '—']);
});

test('the master state table', () => {
  const d = (n, extra) => ({ deck: n, loaded: true, ...extra });
  const cases = [
    [[d(1, { syncMaster: true })], true, 'stale', 'MASTER non actualisé'],
    [[d(2, { syncMaster: true }), d(1, { syncMasterCandidate: true })], false, 'verified', 'SYNC MASTER · DECK 2'],
    [[d(1, { syncMaster: true }), d(2, { syncMaster: true })], false, 'ambiguous', 'SYNC MASTER · CONTRADICTOIRE'],
    [[d(3, { syncMasterCandidate: true }), { deck: 4, loaded: false, syncMaster: true }], false, 'candidate', 'SYNC MASTER ? · DECK 3'],
    [[d(1, { syncMasterCandidate: true }), d(2, { syncMasterCandidate: true })], false, 'ambiguous', 'SYNC MASTER · NON CONFIRMÉ'],
    [[d(1, {})], false, 'unknown', 'SYNC MASTER · INCONNU'],
    [null, false, 'unknown', 'SYNC MASTER · INCONNU'],
    [[{ deck: NaN, loaded: true, syncMaster: true }, { loaded: true, syncMasterCandidate: true }], false, 'unknown', 'SYNC MASTER · INCONNU'],
  ];
  for (const [decks, recovering, status, label] of cases) {
    const state = C.masterState(decks, recovering);
    assert.deepEqual([state.status, state.label], [status, label]);
  }
});

test('next phrase on the beat grid', () => {
  // 120 BPM: a 16-bar phrase is 32 s; offset 0.5 gives lines at 0.5, 32.5, 64.5...
  assert.deepEqual(plain(C.nextPhrase(40, 120, 0.5)), { atSeconds: 64.5, inSeconds: 24.5, bars: 16, bpm: 120, estimated: true });
  // On a line (within 0.05 s) the next one is taken.
  assert.equal(C.nextPhrase(32.47, 120, 0.5, 16).atSeconds, 64.5);
  assert.equal(C.nextPhrase(10, 120, 0.5, 8).atSeconds, 16.5);
  for (const args of [[NaN, 120, 0], [10, 0, 0], [10, 240, 0], [10, 120, -1], [10, 120, 61]]) assert.equal(C.nextPhrase(...args), null);
});

test('planned target order and the outgoing track', () => {
  const next = [{ title: 'Out', artist: 'Artist Out' }, { title: 'Played', played: true }, { title: 'From next', artist: 'N', bpm: 126, key: '9A' }];
  const scene = { status: 'matched', next: { title: 'From set', artist: 'S' } };
  const cases = [
    [{ selectedTarget: { title: 'Mine', artist: 'M' }, next, scene }, 'ready', 'CHOIX DJ', 'Mine'],
    [{ next, scene }, 'ready', 'QUARNEL NEXT', 'From next'],
    [{ next: next.slice(0, 2), scene }, 'ready', 'SET PRÉPARÉ', 'From set'],
    [{ scene, direction: { mode: 'free' }, suggestions: [{ name: 'Out', artist: 'Artist Out' }, { name: 'Sugg', artist: 'G' }] }, 'ready', 'SUGGESTION', 'Sugg'],
    [{ selectedTarget: { title: 'OUT!', artist: 'artist out' }, next }, 'choose-incoming', 'CHOIX DJ', 'OUT!'],
    [{}, 'prepare', '', null],
  ];
  for (const [extra, status, source, title] of cases) {
    const advice = C.evaluate(situation(extra));
    assert.equal(advice.status, status, source);
    assert.equal(advice.targetSource, source);
    assert.equal(advice.to ? advice.to.title : null, title);
  }
  const fromNext = C.evaluate(situation({ next }));
  assert.deepEqual([fromNext.route, fromNext.targetLabel, fromNext.actual, fromNext.approximate], ['D1 → QUARNEL NEXT', 'QUARNEL NEXT', false, true]);
});

test('incoming deck choice, the single other deck and the reference rules', () => {
  const decks = [deck(1, 'Out', { advanced: true }), deck(2, 'In'), deck(3, 'Third')];
  const cases = [
    [{ decks: decks.slice(0, 2) }, 'ready', 'DECK UNIQUE', 'D1 → D2'],
    [{ decks }, 'choose-incoming', '', ''],
    [{ decks, incomingDeck: 3 }, 'ready', 'CHOIX DECK', 'D1 → D3'],
    [{ decks, incomingDeck: 4 }, 'choose-incoming', '', ''],
    [{ decks, incomingDeck: 1 }, 'choose-incoming', 'CHOIX DECK', ''],
    // The planned track sits on two decks besides the reference.
    [{ decks: [...decks, deck(4, 'In')], next: [{ title: 'In', artist: 'Artist In' }] }, 'choose-incoming', 'QUARNEL NEXT', ''],
    [{ decks, next: [{ title: 'Third', artist: 'Artist Third' }] }, 'ready', 'QUARNEL NEXT', 'D1 → D3'],
    [{ decks, focusStatus: 'transition', incomingDeck: 2 }, 'prepare-reference', 'DECK 2', 'SORTANT ? → D2'],
    [{ decks, focusStatus: 'loaded', next: [{ title: 'Far', artist: 'F' }] }, 'prepare-reference', 'QUARNEL NEXT', 'SORTANT ? → QUARNEL NEXT'],
    [{ decks, focusStatus: 'waiting' }, 'choose', '', ''],
    [{ decks, recovering: true }, 'waiting', '', ''],
  ];
  for (const [extra, status, source, route] of cases) {
    const advice = C.evaluate(situation(extra));
    assert.deepEqual([advice.status, advice.targetSource, advice.route], [status, source, route], JSON.stringify(extra).slice(0, 80));
  }
  assert.equal(C.evaluate(situation({ decks, incomingDeck: 2, focusStatus: 'retained' })).referenceProvisional, true);
  assert.equal(C.evaluate(situation({ decks, recovering: true })).master.status, 'stale');
});

test('advisory bars follow the tempo gap and the key', () => {
  const cases = [
    [128, '8A', 128.5, '9A', 32], [128, '8A', 137, '8A', 8], [128, '8A', 132, '8A', 16],
    [128, '8A', 128, '3B', 8], [128, '8A', 0, '8A', 16], [NaN, '8A', 128, 'Am', 16],
  ];
  for (const [outBpm, outKey, inBpm, inKey, bars] of cases) {
    const advice = C.evaluate(situation({ decks: [deck(1, 'Out', { advanced: true, bpm: outBpm, key: outKey }), deck(2, 'In', { bpm: inBpm, key: inKey })] }));
    assert.equal(advice.bars, bars, `${outBpm}/${inBpm} ${outKey}/${inKey}`);
  }
});

test('phrase estimate and the countdown of a ready plan', () => {
  const plan = { status: 'ready', countdownSeconds: 12, countdownLabel: '0:12', warnings: ['Grille vérifiée.'], launchAtSeconds: 72 };
  const calls = [];
  const timing = { timingPlan: (p) => { calls.push(p); return { ...plan }; } };
  const analysis = { deck: 1, trackTitle: 'Out', gridCalibrated: true, bpm: 120, beatOffsetSeconds: 0.5 };
  const base = { decks: [deck(1, 'Out', { advanced: true, elapsedSeconds: 40 }), deck(2, 'In')], timing, referenceAnalysis: analysis, incomingAnalysis: {}, transitionMode: '', phraseBars: 8, direction: { direction: 'rise' } };
  const ready = C.evaluate(situation(base));
  assert.equal(ready.secondsUntilPhrase, 8.5); // 8-bar lines at 0.5, 16.5, 32.5, 48.5
  assert.deepEqual([ready.plan.countdownSeconds, calls[0].mode, calls[0].direction, calls[0].from.durationSeconds], [12, 'auto', 'rise', 280]);

  const retained = C.evaluate(situation({ ...base, focusStatus: 'retained' })).plan;
  assert.deepEqual([retained.countdownSeconds, retained.countdownLabel, retained.warnings[0], retained.warnings[1]],
    [null, '—', 'Deux decks jouent : le morceau sortant doit être confirmé avant d’utiliser le décompte.', 'Grille vérifiée.']);
  const stopped = C.evaluate(situation({ ...base, decks: [deck(1, 'Out', { advanced: false }), deck(2, 'In')] })).plan;
  assert.equal(stopped.warnings[0], 'Deck sortant à l’arrêt ou lecture non confirmée : décompte LIVE désactivé.');
  assert.equal(stopped.countdownSeconds, null);
  // Another deck's analysis gives no phrase; a throwing planner gives no plan.
  const other = C.evaluate(situation({ ...base, referenceAnalysis: { ...analysis, deck: 2 }, timing: { timingPlan: () => { throw new Error('x'); } } }));
  assert.deepEqual([other.secondsUntilPhrase, other.plan], [null, null]);
});

test('bad snapshots give defined advice', () => {
  for (const input of [undefined, null, 7, {}, { decks: 'x' }, { decks: [null, { deck: 1 }], focusDeck: NaN, focusStatus: 'confirmed' },
    situation({ decks: [deck(1, 'Out', { bpm: 0, elapsedSeconds: -5, remainingSeconds: NaN })], suggestions: [{ name: '' }, null] })]) {
    const advice = C.evaluate(input);
    assert.ok(['waiting', 'choose', 'prepare'].includes(advice.status), JSON.stringify(input));
    assert.ok(!JSON.stringify(advice).includes('NaN'));
  }
});

test('cycle guard: one completed countdown per outgoing track', () => {
  const guard = Cycle.create();
  const out = (elapsed, remaining, title = 'Out', advanced = true) => ({ deck: 1, title, artist: 'A', advanced, elapsedSeconds: elapsed, remainingSeconds: remaining });
  assert.equal(guard.update(out(13, 2), null, true).blocked, false);
  assert.equal(guard.update(out(14, 1), null, true).blocked, false, '14 s in is too early for an end');
  assert.equal(guard.update(out(16, 1), null, true).blocked, true);
  assert.equal(guard.update(out(16, 1), null, true).reason, 'Morceau sortant terminé. Charge puis lance le prochain titre : aucun recalcul de l’ancien décompte.');
  assert.equal(guard.update(out(5, 200, 'New', false), null, true).blocked, true, 'a new track must advance');
  assert.equal(guard.update(out(5, 200, 'New'), null, false).blocked, true, 'disconnected: nothing changes');
  assert.equal(guard.update(out(5, 200, 'New'), null, true).blocked, false);

  guard.finished();
  const after = guard.update(out(6, 199, 'New'), null, true);
  assert.deepEqual(plain(after), { blocked: true, reason: 'Transition précédente terminée : attends un nouveau morceau confirmé.' });
  guard.reset();
  assert.equal(guard.update(out(6, 199, 'New'), null, true).blocked, false);
});

test('mix session: overlap, retirement and a new track on the same deck', () => {
  const session = Cycle.createMixSession();
  const d = (n, title, elapsed, extra = {}) => ({ deck: n, loaded: true, title, artist: 'A', advanced: true, elapsedSeconds: elapsed, remainingSeconds: 100, ...extra });
  assert.equal(session.update([d(1, 'One', 100)], false).phase, 'waiting');
  assert.equal(session.update([d(1, 'One', 100)], true).phase, 'ready');
  const mixing = session.update([d(1, 'One', 110), d(2, 'Two', 5)], true);
  assert.deepEqual([mixing.phase, mixing.active.length], ['mixing', 2]);
  const solo = session.update([d(1, 'One', 120, { advanced: false }), d(2, 'Two', 15)], true);
  assert.deepEqual([solo.phase, solo.reference.deck, plain(solo.retired)], ['ready', 2, ['1|a|one']]);
  assert.equal(session.retired({ deck: 1, title: 'ONE', artist: '' }), true);
  assert.deepEqual(plain(session.retiredDeckNumbers([d(1, 'One', 1), d(2, 'Two', 1)])), [1]);
  // The retired track playing on alone is "finished"; a new track on deck 1 is eligible at once.
  assert.equal(session.update([d(1, 'One', 125), d(2, 'Two', 15, { advanced: false })], true).phase, 'finished');
  assert.equal(session.update([d(1, 'Three', 2)], true).phase, 'ready');
  assert.equal(session.visible([d(1, 'Three', 2), d(1, 'One', 2)]).length, 1);
  // Growth of 0.38 s to under 8 s counts as progress without the advanced flag.
  const grow = Cycle.createMixSession();
  grow.update([d(1, 'G', 10, { advanced: false })], true);
  assert.equal(grow.update([d(1, 'G', 10.4, { advanced: false })], true).phase, 'ready');
  assert.equal(grow.update([d(1, 'G', 18.5, { advanced: false })], true).phase, 'paused');
  // A reference at its very end is retired; once unloaded the session waits.
  const end = Cycle.createMixSession();
  end.update([d(1, 'E', 200)], true);
  const last = end.update([d(1, 'E', 299, { remainingSeconds: 1 })], true);
  assert.deepEqual([last.phase, plain(last.retired)], ['finished', ['1|a|e']]);
  assert.equal(end.update([], true).phase, 'waiting');
  session.reset();
  assert.equal(session.retired({ deck: 1, title: 'One', artist: 'A' }), false);
  assert.equal(Cycle.identity({ deck: 2, title: 'Énergie #1', artist: 'Beyoncé & Co' }), '2|beyonce co|energie 1');
  assert.equal(Cycle.identity({ deck: 2, title: '' }), '');
});

test('performance phase: markers, durations and the forecast', () => {
  const analysis = { durationSeconds: 360, markers: [
    { kind: 'intro', seconds: 30, confidence: 0.5 }, { kind: 'break', seconds: 120, confidence: 0.6 },
    { kind: 'drop', seconds: 150, confidence: 0.8 }, { kind: 'outro', seconds: 300, confidence: 0.5 }, { kind: 'drop', seconds: 'x' },
  ] };
  const at = (elapsed, extra = {}) => P.evaluate({ track: { elapsedSeconds: elapsed, remainingSeconds: 360 - elapsed }, analysis, ...extra });
  const cases = [
    [298, 'exit', 79, 'Outro probable depuis 5:00 · morceau à 4:58.'],
    [296, 'build', 60, 'Zone intermédiaire : aucun break/drop/outro suffisamment proche pour changer de phase. '],
    [20, 'entry', 76, 'Fin d’intro probable vers 0:30.'],
    [130, 'breath', 87, 'Break probable 2:00 → drop 2:30.'],
    [160, 'peak', 85, 'Drop probable à 2:30 · impact encore récent.'],
  ];
  for (const [elapsed, key, confidence, detail] of cases) {
    const phase = at(elapsed);
    assert.deepEqual([phase.key, phase.confidence, phase.detail], [key, confidence, detail], String(elapsed));
  }
  assert.equal(at(298, { incomingReady: true }).action, 'NEXT est prêt : engage la transition au prochain repère propre.');
  assert.deepEqual(plain(at(20).next), { key: 'build', label: 'CONSTRUCTION', etaSeconds: 12, confidence: 75, reason: 'Fin d’intro détectée.', source: 'analyse locale · intro', advice: 'Prépare NEXT sans précipiter le mix.' });
  assert.equal(at(130).next.key, 'peak');
  assert.deepEqual([at(200).next.key, at(200).next.etaSeconds], ['exit', 100]);
  assert.equal(at(298).next, null);

  // Without markers: position rules, the remaining rule and the 90 s estimates.
  const bare = (elapsed, remaining) => P.evaluate({ track: { elapsedSeconds: elapsed, remainingSeconds: remaining } });
  assert.deepEqual([bare(20, 380).key, bare(20, 380).detail, bare(20, 380).next.etaSeconds], ['entry', 'Début du morceau · position 5 %.', 28]);
  assert.deepEqual([bare(300, 40).key, bare(300, 40).confidence, bare(300, 40).detail], ['exit', 58, 'Fin de morceau proche · 0:40 restantes.']);
  assert.deepEqual([bare(200, 200).key, bare(200, 200).confidence, bare(200, 200).next], ['build', 46, null]);
  assert.deepEqual([bare(250, 150).next.key, bare(250, 150).next.confidence], ['exit', 34]);
  const mixing = P.evaluate({ mixing: true, bassDone: true });
  assert.deepEqual([mixing.key, mixing.confidence, mixing.action], ['transition', 96, 'Repère Bass Swap atteint : vérifie le transfert des basses à l’oreille.']);
  for (const bad of [undefined, {}, { track: { elapsedSeconds: NaN } }, { track: { elapsedSeconds: -1 } }]) assert.equal(P.evaluate(bad), null);
  assert.ok(!JSON.stringify(P.evaluate({ track: { elapsedSeconds: 10 } })).includes('NaN'));
  assert.deepEqual([P.fmt(59.5), P.fmt(null)], ['1:00', '—']);
});
