// One four-deck capture through the LIVE deck model and playback truth (parse,
// observe, focus, prepared deck, library match) in chromium, beside JSON.parse
// of the same capture text, in the same run. Medians over batches of 500 of
// 10,000 scripted captures. Goal: a capture within 5x its JSON.parse.
import { openSite } from '../tests/support/pages.mjs';

const CAPTURES = 10000;
const BATCH = 500;
const GOAL = 5;

const site = await openSite();
try {
  const tab = await site.page('live-bench.html', { routes: { 'live-bench.html': '<!DOCTYPE html><script src="live-model.js"></script><script src="vm-live-truth.js"></script>' } });
  const result = await tab.evaluate(([count, batch]) => {
    const M = window.VexMoraLiveModel;
    const T = window.VexMoraLiveTruth;
    const t0 = Date.parse('2026-12-31T22:00:00Z');
    const texts = [];
    for (let i = 0; i < count; i += 1) {
      const decks = [1, 2, 3, 4].map((n) => ({
        deck: n, loaded: true, title: `Track ${n} ${Math.floor(i / 400) + n}`, artist: `Artist ${n}`, bpm: 120 + n, key: `${n}A`,
        elapsedSeconds: n === 1 + (Math.floor(i / 200) % 4) ? (i % 200) * 0.48 : 30, remainingSeconds: 300 - (i % 200) * 0.48,
        advanced: n === 1 + (Math.floor(i / 200) % 4), elapsedDelta: 0.48, syncMaster: n === 1, syncMasterSource: 'uia-deck-bound',
        candidateConfidence: 1, detection: 'uia-deck-bound', identityRetained: false, motion: null, trackId: `id-${n}`,
      }));
      texts.push(JSON.stringify({ ok: true, scannedAt: new Date(t0 + i * 480).toISOString(), captureState: 'confirmed',
        syncMasterDeck: 1, syncMasterIdentityVerified: true, syncMasterDetection: 'uia-deck-bound', syncMasterVerified: true,
        performance: { stale: false, captureSafety: { protocol: 'vm-safe-1' } }, decks }));
    }
    const library = M.buildIndex(Array.from({ length: 5000 }, (unused, i) => ({ id: 'l' + i, name: `Track ${i % 4 + 1} ${i}`, artist: `Artist ${i % 4 + 1}` })));
    const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
    const observer = T.create();
    let previous = [];
    let prepared = null;
    const parseOnly = [];
    const full = [];
    let sink = 0;
    for (let at = 0; at < count; at += batch) {
      let start = performance.now();
      for (let i = at; i < at + batch; i += 1) sink += JSON.parse(texts[i]).decks.length;
      parseOnly.push((performance.now() - start) / batch);
      start = performance.now();
      for (let i = at; i < at + batch; i += 1) {
        const capture = JSON.parse(texts[i]);
        const seen = observer.observe(capture, M.parseDecks(capture), t0 + i * 480);
        prepared = M.resolvePrepared(seen.decks, previous, prepared);
        previous = seen.decks;
        const focus = T.focus(seen.decks, 0);
        if (focus.track) sink += M.match(library, focus.track).count;
      }
      full.push((performance.now() - start) / batch);
    }
    return { parse: median(parseOnly), capture: median(full) - median(parseOnly), sink };
  }, [CAPTURES, BATCH]);
  const ratio = result.capture / result.parse;
  console.log(`live capture: ${(result.capture * 1000).toFixed(1)} µs beyond its JSON.parse, JSON.parse ${(result.parse * 1000).toFixed(1)} µs; ratio ${ratio.toFixed(2)} (goal ≤ ${GOAL}) ${ratio <= GOAL ? 'OK' : 'OVER'}`);
} finally {
  await site.close();
}
