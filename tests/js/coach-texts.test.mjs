import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { mergeCatalogue } from '../../tools/web/catalogue.mjs';
import { createContext, loadServed, WEB } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vexmora-i18n.js', 'live-coach-common.js', 'live-coach.js', 'live-transition-cycle.js',
  'live-performance-phase.js', 'live-coach-clock.js', 'live-coach-transfer.js');
ctx.VexMoraI18n.install(mergeCatalogue(path.join(WEB, 'locales')), {}, {});

// Every text the coach models publish, from a spread of situations.
function publishedTexts() {
  const texts = new Set();
  const add = (v) => { if (typeof v === 'string' && /[a-zà-ÿ]{2}/i.test(v)) texts.add(v); };
  const walk = (v) => (v && typeof v === 'object' ? Object.values(v).forEach(walk) : add(v));
  const { VexMoraLiveCoach: C, VexMoraPerformancePhase: P, VexMoraCoachTransfer: T, VexMoraTransitionCycle: Cycle, VexMoraCoachClock: Clock } = ctx;
  Object.values(C.HARMONY).forEach(add);
  Object.values(T.HINT).forEach(add);
  Object.values(P.LABELS).forEach(add);
  const d = (n, extra) => ({ deck: n, loaded: true, title: 'Song ' + n, artist: 'X', bpm: 128, key: '8A', energy: 6, ...extra });
  for (const decks of [[d(1, { syncMaster: true })], [d(1, { syncMaster: true }), d(2, { syncMaster: true })], [d(1, { syncMasterCandidate: true })],
    [d(1, { syncMasterCandidate: true }), d(2, { syncMasterCandidate: true })], []]) walk(C.masterState(decks, false));
  walk(C.masterState([], true));
  const timing = { timingPlan: () => ({ status: 'ready', warnings: [] }) };
  for (const focusStatus of ['confirmed', 'retained']) {
    walk(C.evaluate({ decks: [d(1, { advanced: false }), d(2, { bpm: 130 })], focusDeck: 1, focusStatus, timing, referenceAnalysis: {}, incomingAnalysis: {} }));
  }
  walk(C.evaluate({ decks: [d(1, { bpm: 0 })], focusDeck: 1, focusStatus: 'confirmed', suggestions: [{ name: 'S' }] }));
  const markers = [{ kind: 'intro', seconds: 30 }, { kind: 'break', seconds: 120 }, { kind: 'drop', seconds: 150 }, { kind: 'outro', seconds: 300 }];
  for (const ready of [true, false]) {
    for (const elapsed of [5, 20, 80, 125, 160, 200, 290, 298, 330]) {
      walk(P.evaluate({ track: { elapsedSeconds: elapsed, remainingSeconds: 360 - elapsed }, analysis: { durationSeconds: 360, markers }, incomingReady: ready }));
      walk(P.evaluate({ track: { elapsedSeconds: elapsed, remainingSeconds: 360 - elapsed }, incomingReady: ready }));
    }
  }
  for (const flags of [{}, { bassDone: true }, { finishDone: true }]) walk(P.evaluate({ mixing: true, ...flags }));
  const guard = Cycle.create();
  guard.update({ deck: 1, title: 'A', advanced: true, elapsedSeconds: 20, remainingSeconds: 3 }, null, true);
  walk(guard.update({ deck: 1, title: 'A', advanced: true, elapsedSeconds: 22, remainingSeconds: 1 }, null, true));
  guard.finished();
  walk(guard.update({ deck: 1, title: 'A', advanced: true, elapsedSeconds: 23, remainingSeconds: 0 }, null, true));
  // The clock's reasons, walked through a scripted mix.
  const plan = { launchAtSeconds: 20, bassSwapAtSeconds: 24, finishAtSeconds: 28 };
  const out = (e, x) => ({ deck: 1, loaded: true, advanced: true, title: 'O', artist: 'X', elapsedSeconds: e, ...x });
  const inc = (e, x) => ({ deck: 2, loaded: true, advanced: true, title: 'I', artist: 'X', elapsedSeconds: e, ...x });
  const clock = Clock.create();
  const step = (ms, decks, extra = {}) => walk(clock.update({ connected: true, now: ms + 50, receivedAt: ms, decks, ...extra }));
  clock.arm({ plan, outgoing: out(18), incoming: inc(0, { advanced: false }) });
  step(0, [out(19), inc(0, { advanced: false })]);
  step(1000, [out(20, { motion: { suspended: true, kind: 'loop' } }), inc(0, { advanced: false })]);
  step(2000, [out(21), inc(0, { advanced: false })]);
  step(2500, [out(21.5), inc(0.5)], { mixing: true });
  step(3500, [inc(1.5)]);
  step(4000, [out(22)]);
  walk(clock.update({ connected: false, now: 4600, receivedAt: 4000, decks: [inc(1.5)] }));
  walk(clock.update({ connected: true, now: 13000, receivedAt: 4000, decks: [inc(1.5)] }));
  walk(clock.update({ connected: true, now: 16000, receivedAt: 4000, decks: [inc(1.5)] }));
  walk(clock.update({ connected: true, now: 30000, receivedAt: 4000, decks: [inc(1.5)] }));
  step(5000, [inc(30)]);
  for (let ms = 6000; ms <= 14000; ms += 1000) step(ms, [inc(3 + (ms - 5000) / 1000, { advanced: ms < 9000 })]);
  for (let ms = 15000; ms <= 22000; ms += 1000) step(ms, [inc(3 + (ms - 5000) / 1000)], { singleIncomingConfirmed: ms > 20000 });
  const fresh = Clock.create();
  fresh.arm({ plan, outgoing: out(18), incoming: inc(0, { advanced: false }) });
  walk(fresh.update({ connected: true, now: 50, receivedAt: 0, decks: [out(18), inc(0, { title: 'Other' })] }));
  fresh.arm({ plan, outgoing: out(18), incoming: inc(0, { advanced: false }) });
  walk(fresh.update({ connected: true, now: 50, receivedAt: 0, decks: [out(18), inc(0)], retired: true }));
  fresh.arm({ plan, outgoing: out(18), incoming: inc(0, { advanced: false }) });
  walk(fresh.update({ connected: true, now: 50, receivedAt: 0, decks: [out(18, { elapsedSeconds: null })] }));
  walk(fresh.update({ connected: true, now: 5050, receivedAt: 5000, decks: [out(18, { elapsedSeconds: null }), inc(0)] }));
  return [...texts];
}

test('every published coach text has its four translations', () => {
  const texts = publishedTexts();
  assert.ok(texts.length > 100, `${texts.length} texts walked`);
  // Names that read the same in every language.
  const untranslated = /^(QUARNEL NEXT|Camelot adjacent|SYNC MASTER · DECK \d)$/;
  for (const locale of ['en', 'es', 'it', 'zh-CN']) {
    ctx.VexMoraI18n.setLocale(locale, false);
    const missing = texts.filter((text) => ctx.VexMoraI18n.message(text) === text && !untranslated.test(text) && /[éèàêçôûî]|[a-z]{4,} [a-z]{2,}/i.test(text));
    assert.deepEqual(missing, [], locale);
  }
  ctx.VexMoraI18n.setLocale('en', false);
  assert.equal(ctx.VexMoraI18n.message('Outro probable depuis 5:00 · morceau à 4:58.'), 'Likely outro since 5:00 · track at 4:58.');
});
