import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vm-camelot.js', 'live-transition-timing.js');
const T = ctx.VexMoraTransitionTiming;
const plain = (v) => JSON.parse(JSON.stringify(v));

// A confirmed analysis of a 300 s file; markers and bands as the case needs.
function analysis(extra = {}) {
  return { bpm: 124, beatOffsetSeconds: 0, gridCalibrated: false, gridValidation: 'manual-required', fileConfirmed: true,
    durationSeconds: 300, markers: [], stepSeconds: 0.125, ...extra };
}
const band = (value, seconds = 300) => new Array(Math.round(seconds / 0.125)).fill(value);

function noNaN(value, where = 'plan') {
  if (typeof value === 'number') assert.ok(Number.isFinite(value), `${where} holds ${value}`);
  else if (value && typeof value === 'object') for (const [k, v] of Object.entries(value)) noNaN(v, `${where}.${k}`);
}

test('cue roles come from whole words of the name; cue lists are cleaned, sorted and cut', () => {
  for (const [name, role] of [['Mix Out', 'outro'], ['mixin', 'intro'], ['Entrée', 'intro'], ['Breakdown', 'break'],
    ['Kick in', 'drop'], ['pre-drop', 'build'], ['Montée', 'build'], ['32 bar', 'phrase'], ['Exiting', 'unknown'], ['Vocal', 'unknown']]) {
    assert.equal(T.cueRole({ name, num: 0 }), role, name);
  }
  assert.equal(T.cueRole({ num: 2 }), null, 'an unnamed hot cue has no role');
  const raw = [{ seconds: -3, name: 'neg' }, { seconds: NaN, name: 'nan' }, { start: 'x' }, null,
    ...Array.from({ length: 1000 }, (_, i) => ({ seconds: 1000 - i, name: 'x'.repeat(150), num: i % 3 ? -1 : 2 }))];
  const cues = T.cleanedCues(raw);
  assert.equal(cues.length, 64);
  assert.equal(cues[0].seconds, 1);
  assert.ok(cues.every((c, i) => c.seconds >= 0 && c.name.length === 100 && (i === 0 || c.seconds >= cues[i - 1].seconds)));
  assert.deepEqual([T.cueName({ kind: 'hotcue', num: 9, name: 'Drop' }), T.cueName({ num: -1 })], ['Hot Cue H « Drop »', 'Memory Cue']);
});

const deckAt = (extra = {}) => ({ bpm: 124, elapsedSeconds: 60, remainingSeconds: 240, key: '8A', ...extra });

test('a "Mix Out" cue against an "Intro" cue gives an outro cue option; an unnamed Hot Cue C gives none', () => {
  const p = { from: deckAt(), to: { bpm: 124, key: '8A' }, outgoingCues: [{ seconds: 240.2, name: 'Mix Out', num: 0 }],
    incomingCues: [{ seconds: 0.5, name: 'Intro', num: 1 }] };
  const [option] = T.cueTransitionOptions(p);
  assert.equal(option.mode, 'outro');
  assert.equal(option.basis, 'rekordbox-cues');
  assert.equal(option.score, 0.86);
  assert.match(option.cueSummary, /^Hot Cue A « Mix Out » \(sortant\) → Hot Cue B « Intro » \(entrant\)/);
  assert.match(option.warnings[0], /Grilles non corroborées\.$/);
  assert.equal(T.cueTransitionOptions({ ...p, incomingCues: [{ seconds: 0.5, num: 2 }] }).length, 0);
  const plan = T.metadataPlan(p);
  assert.equal(plan.status, 'metadata');
  assert.equal(plan.mode, 'outro');
  assert.equal(plan.gridReady, false);
});

test('124 against 133 BPM: long audio options lose 0.25, the plans keep 8 bars, risk grows with length', () => {
  const outA = analysis({ markers: [{ kind: 'break', seconds: 150, confidence: 0.7 }] });
  const inA = analysis({ bpm: 133, markers: [{ kind: 'drop', seconds: 30, confidence: 0.7 }] });
  const p = { from: deckAt({ bpm: 124 }), to: { bpm: 133 }, outgoingAnalysis: outA, incomingAnalysis: inA, phraseBars: 16 };
  const options = T.transitionOptions(p);
  const short = options.find((o) => o.bars === 8);
  const long = options.find((o) => o.bars === 16);
  assert.equal(short.score, 0.7);
  assert.equal(long.score, 0.12, '0.7 - 8/24 - 0.25');
  assert.ok(long.warnings.includes('Écart BPM : transition courte ou adjustment manuel nécessaire.'));
  const outro = T.timingPlan({ ...p, mode: 'outro' });
  assert.equal(outro.bars, 8);
  assert.equal(T.metadataPlan({ ...p, outgoingAnalysis: null, incomingAnalysis: null }).bars, 8);
  for (const [bars, penalty] of [[8, 0.02], [16, 0.28], [32, 0.41]]) {
    assert.equal(T.transitionRisk({ from: { bpm: 124 }, to: { bpm: 133 } }, { bars }).penalty, penalty, `${bars} bars`);
  }
});

test('auto takes an option from 0.43 and never one launching less than 1.5 s ahead', () => {
  const base = (conf) => ({ from: deckAt(), to: { bpm: 124 }, phraseBars: 8,
    outgoingAnalysis: analysis({ markers: [{ kind: 'break', seconds: 200, confidence: conf }] }),
    incomingAnalysis: analysis({ markers: [{ kind: 'drop', seconds: 60, confidence: 0.6 }] }) });
  const low = T.timingPlan(base(0.42));
  assert.equal(low.mode, 'outro');
  assert.equal(low.alternatives[0].score, 0.42);
  const high = T.timingPlan(base(0.43));
  assert.equal(high.mode, 'break-drop');
  assert.equal(high.status, 'ready');
  assert.equal(high.alternatives.at(-1).label, 'Outro → intro (alternative)');
  const soon = { ...base(0.3), from: deckAt({ elapsedSeconds: 100, remainingSeconds: 200 }),
    outgoingCues: [{ seconds: 101.4, name: 'Mix Out', num: 0 }], incomingCues: [{ seconds: 0, name: 'Intro', num: 0 }] };
  const plan = T.timingPlan(soon);
  assert.ok(plan.alternatives.some((o) => o.basis === 'rekordbox-cues' && o.launchAtSeconds === 101.4), 'the early cue option exists');
  assert.notEqual(plan.launchAtSeconds, 101.4);
  noNaN(plan);
});

test('a deck playing 3 % off its analysed tempo is not grid-ready, warns and gives no countdown', () => {
  const calibrated = { gridCalibrated: true, beatOffsetSeconds: 0.2, gridValidation: 'xml-audio-crosscheck' };
  const p = { from: deckAt(), to: { bpm: 124 }, mode: 'outro', outgoingAnalysis: analysis(calibrated), incomingAnalysis: analysis(calibrated) };
  const steady = T.timingPlan(p);
  assert.equal(steady.gridReady, true);
  assert.equal(steady.countdownSeconds, Math.round((steady.launchAtSeconds - 60) * 100) / 100);
  assert.equal(steady.precision, 'grilles XML corroborées avec audio · phrase à vérifier');
  const off = T.timingPlan({ ...p, from: deckAt({ bpm: 124 * 1.03 }) });
  assert.equal(off.gridReady, false);
  assert.equal(off.countdownSeconds, null);
  assert.equal(off.countdownLabel, '—');
  assert.ok(off.warnings.includes('Le BPM de lecture diffère du BPM analysé : repères du fichier non synchronisés avec Rekordbox.'));
});

test('a requested mode without an option is unsupported, except outro which falls back; refusals carry only a message', () => {
  const p = { from: deckAt(), to: { bpm: 124 }, outgoingAnalysis: analysis(), incomingAnalysis: analysis() };
  const drop = T.timingPlan({ ...p, mode: 'drop-drop' });
  assert.equal(drop.status, 'unsupported-mode');
  assert.match(drop.message, /^Aucun repère audio ou Hot Cue fiable/);
  assert.equal(T.timingPlan({ ...p, mode: 'outro' }).status, 'ready');
  for (const [q, status] of [
    [{ ...p, incomingAnalysis: null }, 'needs-two-files'],
    [{ ...p, outgoingAnalysis: analysis({ bpm: 999 }) }, 'insufficient'],
    [{ ...p, outgoingAnalysis: analysis({ bpm: 0 }) }, 'insufficient'],
    [{ ...p, outgoingAnalysis: analysis({ durationSeconds: NaN }) }, 'insufficient'],
    [{ ...p, from: deckAt({ elapsedSeconds: 295, remainingSeconds: 5 }) }, 'too-late'],
  ]) {
    const plan = T.timingPlan(q);
    assert.equal(plan.status, status);
    assert.deepEqual(Object.keys(plan), ['status', 'message']);
  }
  assert.equal(T.metadataPlan({ from: { bpm: 0 }, to: { bpm: 124 } }).status, 'insufficient');
  noNaN(T.metadataPlan({ from: { bpm: 124, elapsedSeconds: NaN, remainingSeconds: 200 }, to: { bpm: 124 }, outgoingCues: [{ seconds: NaN }] }));
});

test('grid alignment keeps a time sitting on a line within 0.00001 s', () => {
  // 120 BPM: one bar is 2 s, so 8 bars are 16 s.
  assert.deepEqual([
    T.alignedAtOrAfter(16.000009, 120, 0, 8), T.alignedAtOrAfter(16.00002, 120, 0, 8),
    T.alignedAtOrBefore(15.999991, 120, 0, 8), T.alignedAtOrBefore(15.99998, 120, 0, 8),
    T.alignedAtOrAfter(1, 120, 0.5, 1), T.alignedAtOrAfter(1, NaN, 0, 8), T.alignedAtOrBefore(0.1, 120, 0.5, 1),
  ], [16, 32, 16, 0, 2.5, null, null]);
  assert.deepEqual([T.fmt(59.6), T.fmt(-4), T.fmt(NaN), T.fmt(3600)], ['1:00', '0:00', '—', '60:00']);
});

test('harmony reads Camelot keys once: "08A" is 8A, "13A" and key names are unknown', () => {
  const risk = (a, b) => T.transitionRisk({ from: { bpm: 124, key: a }, to: { bpm: 124, key: b } }, { bars: 32 });
  assert.deepEqual(['08A|8A', '8A|8B', '12A|1A', '8A|3A', '13A|8A', 'A minor|8A'].map((k) => risk(...k.split('|')).harmony),
    ['same', 'relative', 'adjacent', 'distant', 'unknown', 'unknown']);
  assert.equal(risk('13A', '8A').penalty, 0.04);
});

test('two sung tracks add 0.16 over 32 bars and 0.04 over 8', () => {
  const p = (vocals) => ({ from: { bpm: 124, key: '8A', djVocals: vocals }, to: { bpm: 124, key: '8A', vocals: 'Chanté' } });
  for (const [bars, extra] of [[32, 0.16], [16, 0.1], [8, 0.04]]) {
    const sung = T.transitionRisk(p('Vocal'), { bars });
    assert.equal(sung.vocalClash, true);
    assert.equal(sung.penalty - T.transitionRisk(p('Instrumental'), { bars }).penalty, extra);
  }
});

test('without two confirmed analyses the quality is capped and the only action is to analyse', () => {
  const p = { from: { bpm: 124, key: '8A' }, to: { bpm: 124, key: '8A' } };
  for (const [option, cap, actions] of [[{ score: 0.9, bars: 8 }, 64, ['ANALYSER LES DEUX FICHIERS']],
    [{ score: 0.9, bars: 8, basis: 'rekordbox-cues' }, 74, []]]) {
    assert.equal(T.transitionQuality(p, option).score, cap);
    assert.deepEqual(plain(T.transitionActions(p, option)).map((a) => a.label), actions);
  }
});

test('loaded exit and entry windows cap the quality at 55 and ask for another window and entry', () => {
  const a = analysis({ envelope: band(1), bassEnvelope: band(0.51) });
  const p = { from: { bpm: 124, key: '8A' }, to: { bpm: 124, key: '8A' }, outgoingAnalysis: a, incomingAnalysis: a };
  const option = { mode: 'phrase-phrase', score: 0.8, bars: 8, launchAtSeconds: 100, bassSwapAtSeconds: 110, finishAtSeconds: 115.5 };
  assert.deepEqual([T.exitWindow(p, option).quality, T.entryWindow(p, option).quality], [43, 43]);
  const [ranked] = T.rankTransitionOptions(p, [option]);
  assert.equal(ranked.transitionScore, 55);
  assert.deepEqual(plain(ranked.transitionActions).map((x) => x.type), ['window', 'entry']);
  assert.equal(ranked.exitWindowLabel, 'SORTIE CHARGÉE');
  assert.ok(ranked.warnings.some((w) => w.startsWith('Zone de sortie chargée')));
});

test('ranking breaks ties by exit, entry, risk, bars and launch', () => {
  const p = { from: { bpm: 124, key: '8A' }, to: { bpm: 124, key: '8A' } };
  const ranked = T.rankTransitionOptions(p, [
    { mode: 'a', score: 0.6, bars: 16, launchAtSeconds: 30 },
    { mode: 'b', score: 0.6, bars: 8, launchAtSeconds: 50 },
    { mode: 'c', score: 0.6, bars: 8, launchAtSeconds: 40 },
    { mode: 'd', score: 0.7, bars: 8, launchAtSeconds: 90 },
  ]);
  assert.deepEqual(ranked.map((o) => o.mode), ['d', 'c', 'b', 'a']);
});

test('bridge legs 90 and 60 score 64; recovery keeps unless the gain is large enough', () => {
  const bridge = { bpm: 124, key: '8A', energy: 80 };
  const target = { bpm: 135, key: '8A', energy: 40 };
  const score = T.transitionBridgeScore({ bpm: 124, key: '8A', energy: 70 }, bridge, target, 90);
  assert.deepEqual([score.firstScore, score.secondScore, score.score, score.label], [90, 60, 64, 'PASSERELLE POSSIBLE']);
  assert.equal(score.secondReason, 'Écart d’énergie à surveiller.');
  assert.equal(T.transitionBridgeScore(null, bridge, target).label, 'PASSERELLE À CONFIRMER');
  const decide = (direct, alt, br) => plain(T.transitionRecoveryDecision(direct, alt && { score: alt }, br));
  assert.equal(decide(60, 64).type, 'keep');
  assert.equal(decide(60, 64).reason, 'Transition exploitable avec la correction du Coach ; les alternatives ne gagnent pas assez.');
  assert.deepEqual(decide(50, 64), { type: 'alternative', label: 'REMPLACER', score: 64, directScore: 50, gain: 14, reason: 'Meilleure compatibilité directe · +14 pts vs garder.' });
  assert.equal(decide(60, null, { score: 66 }).type, 'keep');
  assert.equal(decide(40, null, { score: 70, firstScore: 90, secondScore: 62 }).reason, 'Deux étapes plus équilibrées · maillon faible 62% · +30 pts vs garder.');
});

test('recovery options offer a replacement and a bridge only for a weak plan', () => {
  const incoming = { title: 'In', artist: 'B', bpm: 135, key: '8A', energy: 40 };
  const outgoing = { title: 'Out', artist: 'A', bpm: 124, key: '8A', energy: 70 };
  const suggestions = [
    { track: incoming, score: 99 }, { track: { title: 'Played', artist: 'C' }, score: 95, played: true },
    { track: { title: 'Good', artist: 'D', bpm: 128, key: '8A', energy: 60 }, score: 80 },
    { track: { title: 'Bridge', artist: 'E', bpm: 130, key: '8A', energy: 50 }, score: 75 },
  ];
  const options = T.recoveryOptions({ plan: { transitionScore: 50 }, outgoing, incoming, suggestions });
  assert.equal(options.alternative.track.title, 'Good');
  assert.equal(options.bridge.track.title, 'Bridge', 'the bridge avoids the replacement track');
  assert.equal(options.destination, incoming);
  assert.equal(options.recommendation.type, 'alternative');
  assert.equal(T.recoveryOptions({ plan: { transitionScore: 80 }, outgoing, incoming, suggestions }), null);
});
