/* The transition cycle: every outgoing track gets at most one completed
   countdown (the cycle guard), and after a real handoff the mix session
   retires the outgoing track so that it is never offered again. Pure. */
(function (root) {
  'use strict';

  const { known, identity, sameDeckSong } = root.VexMoraCoachCommon;

  const END_REMAINING_S = 1.5;
  const END_MIN_ELAPSED_S = 15;
  const GROWTH_MIN_S = 0.38;
  const GROWTH_MAX_S = 8;
  const AFTER_FINISH = 'Transition précédente terminée : attends un nouveau morceau confirmé.';
  const TRACK_ENDED = 'Morceau sortant terminé. Charge puis lance le prochain titre : aucun recalcul de l’ancien décompte.';

  const advances = (deck) => !!deck && deck.advanced === true;

  // Far enough in and at its very end: the track really played out.
  const atEnd = (deck) => advances(deck) && known(deck.elapsedSeconds) && deck.elapsedSeconds > END_MIN_ELAPSED_S
    && known(deck.remainingSeconds) && deck.remainingSeconds >= 0 && deck.remainingSeconds <= END_REMAINING_S;

  function create() {
    let blocked = false;
    let reason = '';
    let finishedId = '';
    let seenId = '';

    function update(track, plan, connected) {
      if (!connected) return { blocked, reason };
      const id = identity(track);
      const advancing = advances(track) && !!id;
      if (blocked) {
        if (!advancing || id === finishedId) return { blocked, reason };
        blocked = false;
        reason = '';
        finishedId = '';
        seenId = '';
      }
      if (advancing) {
        if (seenId === id && atEnd(track)) {
          blocked = true;
          reason = TRACK_ENDED;
          finishedId = id;
          return { blocked, reason };
        }
        seenId = id;
      }
      return { blocked: false, reason: '' };
    }

    // The engine saw the end of the outgoing track with its plan.
    function finished(text) {
      blocked = true;
      reason = typeof text === 'string' && text ? text : AFTER_FINISH;
      finishedId = seenId;
    }

    function reset() {
      blocked = false;
      reason = '';
      finishedId = '';
      seenId = '';
    }

    return { update, finished, reset };
  }

  function createMixSession() {
    const lastOnDeck = new Map();
    let retiredTracks = [];
    let overlap = [];
    let reference = null;

    const isRetired = (deck) => !!deck && retiredTracks.some((t) => sameDeckSong(t, deck));

    function update(decks, trusted) {
      const result = { phase: 'waiting', reference: null, retired: [], active: [] };
      if (!trusted) return result;
      const retire = (track) => {
        if (!track || isRetired(track)) return;
        retiredTracks.push({ deck: track.deck, artist: track.artist, title: track.title, name: track.name });
        result.retired.push(identity(track));
      };
      const loaded = (Array.isArray(decks) ? decks : []).filter((d) => d && d.loaded === true && identity(d));

      const progressing = [];
      for (const deck of loaded) {
        const before = lastOnDeck.get(Number(deck.deck));
        const growth = before && sameDeckSong(before, deck) && known(before.elapsedSeconds) && known(deck.elapsedSeconds)
          ? deck.elapsedSeconds - before.elapsedSeconds : NaN;
        if (advances(deck) || (growth >= GROWTH_MIN_S && growth < GROWTH_MAX_S)) progressing.push(deck);
        lastOnDeck.set(Number(deck.deck), { deck: deck.deck, artist: deck.artist, title: deck.title, name: deck.name, elapsedSeconds: deck.elapsedSeconds });
      }

      if (reference) {
        const still = loaded.find((d) => sameDeckSong(d, reference));
        if (still && atEnd(still)) retire(reference);
      }

      const active = progressing.filter((d) => !isRetired(d));
      result.active = active;
      if (active.length >= 2) {
        overlap = active.map((d) => ({ deck: d.deck, artist: d.artist, title: d.title, name: d.name }));
        result.phase = 'mixing';
      } else if (active.length === 1) {
        const single = active[0];
        for (const track of overlap) if (!sameDeckSong(track, single)) retire(track);
        if (reference && !sameDeckSong(reference, single)) retire(reference);
        overlap = [];
        reference = { deck: single.deck, artist: single.artist, title: single.title, name: single.name };
        result.phase = 'ready';
        result.reference = single;
      } else if (loaded.some((d) => isRetired(d) && advances(d))) {
        result.phase = 'finished';
      } else {
        if (reference && !loaded.some((d) => sameDeckSong(d, reference))) {
          retire(reference);
          reference = null;
        }
        result.phase = overlap.length ? 'mixing-wait' : reference ? 'paused' : 'waiting';
      }
      return result;
    }

    const visible = (decks) => (Array.isArray(decks) ? decks : []).filter((d) => d && !isRetired(d));
    const retiredDeckNumbers = (decks) => (Array.isArray(decks) ? decks : []).filter((d) => d && isRetired(d)).map((d) => d.deck);

    function reset() {
      lastOnDeck.clear();
      retiredTracks = [];
      overlap = [];
      reference = null;
    }

    return { update, retired: isRetired, visible, retiredDeckNumbers, reset };
  }

  const api = Object.freeze({ create, createMixSession, identity });
  root.VexMoraTransitionCycle = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
