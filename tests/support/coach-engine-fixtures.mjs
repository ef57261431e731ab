// LIVE snapshots in the shape the main window broadcasts, for the coach engine's tests.
export const T0 = 1_800_000_000_000;

export const deck = (n, extra = {}) => ({
  deck: n, loaded: true, advanced: false, playing: false, title: `Track ${n}`, artist: `Artist ${n}`, bpm: 128, key: '8A',
  elapsedSeconds: 0, remainingSeconds: 300, ...extra,
});

// Deck 1 plays "Track 1" at 2:00, deck 2 holds "Track 2" ready; captured `ageMs` before `at`.
export function snapshot(at, { sequence = 1, ageMs = 200, decks, ...extra } = {}) {
  return {
    mode: 'bridge', connected: true, bridgeReachable: true, recovering: false, captureStale: false,
    liveSessionId: `live-${T0 - 60000}-fixture`, liveSequence: sequence, stamp: at, scannedAt: new Date(at - ageMs).toISOString(),
    performance: { stale: false, ageMs, captureState: 'confirmed' }, focusStatus: 'confirmed', focusDeck: 1, manualDeck: 0,
    current: { deck: 1, title: 'Track 1', artist: 'Artist 1', confirmed: true },
    decks: decks || [deck(1, { advanced: true, playing: true, elapsedSeconds: 120, remainingSeconds: 180 }), deck(2)],
    next: [], suggestions: [], prepared: null, scene: null, direction: null,
    ...extra,
  };
}
