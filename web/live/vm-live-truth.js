/* The one playback truth: decides once per capture which decks really play,
   names each deck's state the same way in every window and offers the
   straight-line time proofs of the coach. Pure: no page access. */
(function (root) {
  'use strict';

  const STILL_CAPTURES = 3;
  const STILL_MS = 4000;
  const LOOP_ALONE_MS = 30000;
  const DOUBT_CAPTURES = 2;
  const LOOP_RETURN_S = 16;
  const LOOP_RUN_S = 4;
  const LOOP_RECENT_MS = 10000;
  const LOOP_EXIT_S = 3;
  const LABEL_STALE_MS = 4500;
  const DOUBT_LABELS = Object.freeze({
    'capture-error': 'captureError',
    'capture-uncertain': 'captureUncertain',
    'identity-pending': 'identityChecking',
    'temporary-miss': 'unconfirmed',
  });

  const known = (v) => typeof v === 'number' && Number.isFinite(v);

  // Captures repeat the same titles every 480 ms: remember the last few forms.
  const plainMemo = new Map();
  function plain(value) {
    const text = String(value ?? '');
    let out = plainMemo.get(text);
    if (out !== undefined) return out;
    out = text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().replace(/[^\p{L}\p{N}]+/gu, ' ').trim();
    if (plainMemo.size >= 256) plainMemo.clear();
    plainMemo.set(text, out);
    return out;
  }

  // Deck labels ask for the same capture's time several times a second.
  const stampMemo = { text: null, at: null };
  function stampOf(raw) {
    const text = raw && typeof raw.scannedAt === 'string' ? raw.scannedAt : null;
    if (text === null) return null;
    if (text !== stampMemo.text) {
      const at = Date.parse(text);
      stampMemo.text = text;
      stampMemo.at = Number.isFinite(at) ? at : null;
    }
    return stampMemo.at;
  }

  function doubtCause(raw, decks, anyLoadedBefore) {
    const perf = (raw && raw.performance) || {};
    if (perf.scanError) return 'capture-error';
    if (perf.uncertain) return 'capture-uncertain';
    if (perf.identityPending || (Array.isArray(perf.pendingDecks) && perf.pendingDecks.length)) return 'identity-pending';
    if (anyLoadedBefore && !decks.some((d) => d.loaded) && raw.captureState !== 'confirmed-empty') return 'temporary-miss';
    return null;
  }

  function freshMemory(deck, id, at) {
    const playing = deck.advanced === true && deck.elapsedDelta !== 0;
    return {
      id, loaded: true, playing,
      elapsed: deck.elapsedSeconds, remaining: deck.remainingSeconds,
      at, movedAt: at, still: 0, loop: false, loopTop: known(deck.elapsedSeconds) ? deck.elapsedSeconds : 0,
      runFrom: deck.elapsedSeconds,
    };
  }

  function step(m, deck, at, alone) {
    const e = known(deck.elapsedSeconds) ? deck.elapsedSeconds : null;
    const r = known(deck.remainingSeconds) ? deck.remainingSeconds : null;
    const dE = e !== null && known(m.elapsed) ? e - m.elapsed : null;
    const dR = r !== null && known(m.remaining) ? r - m.remaining : null;
    const limit = Math.max(10, (at - m.at) / 1000 + 4);

    const backward = dE !== null ? dE < 0 && -dE <= LOOP_RETURN_S : dR !== null && dR > 0 && dR <= LOOP_RETURN_S;
    const run = known(m.elapsed) && known(m.runFrom) ? m.elapsed - m.runFrom : 0;
    const recent = m.playing || at - m.movedAt <= LOOP_RECENT_MS;
    if (backward && (run >= LOOP_RUN_S || m.loop) && recent) {
      m.loop = true;
      if (known(m.elapsed)) m.loopTop = Math.max(m.loopTop, m.elapsed);
      if (!m.playing && alone) m.playing = true;
    }
    if (m.loop && e !== null && e >= m.loopTop + LOOP_EXIT_S) m.loop = false;
    if (backward || !known(m.runFrom) || (dE !== null && dE > limit)) m.runFrom = e;

    const bridgeForward = deck.advanced === true && deck.elapsedDelta !== 0;
    const forward = bridgeForward || (dE !== null && dE > 0 && dE <= limit)
      || ((dE === null || dE === 0) && dR !== null && dR >= -limit && dR < 0);
    const moved = forward || (dE !== null && dE !== 0) || (dR !== null && dR !== 0)
      || (known(deck.elapsedDelta) && deck.elapsedDelta !== 0);
    if (moved) {
      m.movedAt = at;
      m.still = 0;
    }
    if (!m.playing) {
      if (forward) m.playing = true;
    } else if (!moved && (dE !== null || dR !== null)) {
      m.still += 1;
      const quietFor = m.loop && alone ? LOOP_ALONE_MS : STILL_MS;
      if (m.still >= STILL_CAPTURES && at - m.movedAt >= quietFor) m.playing = false;
    }
    if (e !== null) m.elapsed = e;
    if (r !== null) m.remaining = r;
    m.at = at;
  }

  function create() {
    let memory = new Map();
    let lastStamp = null;
    let doubt = null;
    let causeRun = 0;
    let cleanRun = 0;

    const memoryId = (d) => d.deck + '|' + plain(d.artist) + '|' + plain(d.title);
    const verdicts = (decks) => decks.map((d) => {
      const m = memory.get(d.deck);
      return Object.assign({}, d, { playing: !!(d.loaded && m && m.playing && m.id === memoryId(d)) });
    });

    function weighDoubt(cause, stale) {
      if (cause) {
        cleanRun = 0;
        causeRun += 1;
        if (causeRun >= DOUBT_CAPTURES) doubt = cause;
      } else if (stale) {
        causeRun = 0;
        cleanRun = 0;
      } else {
        causeRun = 0;
        cleanRun += 1;
        if (cleanRun >= DOUBT_CAPTURES) doubt = null;
      }
    }

    function observe(raw, decks, now) {
      const list = Array.isArray(decks) ? decks : [];
      const capture = raw && typeof raw === 'object' ? raw : {};
      const stampText = typeof capture.scannedAt === 'string' ? capture.scannedAt : null;
      if (stampText !== null && stampText === lastStamp) return { doubt, decks: verdicts(list) };
      lastStamp = stampText;
      const at = stampOf(capture) ?? now;

      const anyLoadedBefore = [...memory.values()].some((m) => m.loaded);
      const cause = doubtCause(capture, list, anyLoadedBefore);
      const stale = !!(capture.performance && capture.performance.stale);
      weighDoubt(cause, stale);
      if (cause || stale) return { doubt, decks: verdicts(list) };

      const playingBefore = new Set([...memory].filter(([, m]) => m.playing).map(([n]) => n));
      const seen = new Set();
      for (const deck of list) {
        seen.add(deck.deck);
        if (!deck.loaded) {
          memory.delete(deck.deck);
          continue;
        }
        const id = memoryId(deck);
        const m = memory.get(deck.deck);
        if (!m || m.id !== id) memory.set(deck.deck, freshMemory(deck, id, at));
        else if (!deck.identityRetained) step(m, deck, at, ![...playingBefore].some((n) => n !== deck.deck));
      }
      for (const n of [...memory.keys()]) if (!seen.has(n)) memory.delete(n);
      return { doubt, decks: verdicts(list) };
    }

    function reset() {
      memory = new Map();
      lastStamp = null;
      doubt = null;
      causeRun = 0;
      cleanRun = 0;
    }

    return { observe, reset };
  }

  const REASONS = {
    manual: 'Deck choisi manuellement pour les suggestions ; ce choix ne prouve pas quel canal est audible.',
    confirmed: 'Un seul deck en lecture.',
    loaded: 'Un seul deck chargé, mais sa lecture n’est pas encore confirmée.',
    ambiguous: 'Plusieurs decks chargés ; aucun deck actif confirmé.',
    empty: 'Aucun deck chargé détecté.',
  };

  function focus(decks, manualDeck) {
    const list = (Array.isArray(decks) ? decks : []).filter(Boolean);
    const loaded = list.filter((d) => d.loaded);
    const decide = (status, deck, reason) => ({ status, deck: deck ? deck.deck : null, track: deck || null, reason: reason || REASONS[status] });
    const manual = manualDeck ? loaded.find((d) => d.deck === manualDeck) : null;
    if (manual) return decide('manual', manual);
    const playing = loaded.filter((d) => d.playing);
    if (playing.length === 1) return decide('confirmed', playing[0]);
    if (playing.length > 1) {
      return decide('transition', null, playing.length + ' decks en lecture : transition ou lecture simultanée. Aucun ON AIR déduit automatiquement.');
    }
    if (loaded.length === 1) return decide('loaded', loaded[0]);
    return loaded.length > 1 ? decide('ambiguous', null) : decide('empty', null);
  }

  function snapshotStale(snapshot, age, now) {
    if (snapshot.captureStale || (snapshot.performance && snapshot.performance.stale)) return true;
    if (known(age) && age >= LABEL_STALE_MS) return true;
    const at = stampOf(snapshot);
    return at !== null && now - at >= LABEL_STALE_MS;
  }

  function label(snapshot, deck, age, now) {
    if (!deck || !deck.loaded) return 'waiting';
    if (!snapshot || !snapshot.connected || snapshot.bridgeReachable === false) return 'disconnected';
    if (snapshotStale(snapshot, age, now) || snapshot.recoveryCause === 'outage-hold') return 'unconfirmed';
    if (snapshot.playbackDoubt) return DOUBT_LABELS[snapshot.playbackDoubt] || 'captureUncertain';
    return deck.playing ? 'playing' : 'loaded';
  }

  const ascii = (v) => String(v ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().replace(/[^a-z0-9]+/g, '');

  function identity(deck) {
    if (!deck || !deck.title) return '';
    return deck.deck + '|' + ascii(deck.artist) + '|' + ascii(deck.title);
  }

  const linearAdvancing = (deck) => !!deck && deck.advanced === true;

  function proofStale(snapshot, now) {
    if (snapshot.captureStale || (snapshot.performance && snapshot.performance.stale)) return true;
    const at = stampOf(snapshot);
    return at === null || at > now || now - at >= LABEL_STALE_MS;
  }

  function globalHold(snapshot) {
    const perf = snapshot.performance || {};
    return !snapshot.connected || snapshot.bridgeReachable === false || !!snapshot.recovering
      || !!snapshot.recoveryCause || !!perf.scanError || !!perf.uncertain;
  }

  function heldDeck(snapshot, n) {
    const hold = snapshot.qualityHold;
    if (!hold) return false;
    return Array.isArray(hold.decks) ? hold.decks.includes(n) : hold.deck === n;
  }

  const ownerKey = (owner) => (owner && typeof owner === 'object' ? owner.identity || '' : owner || '');

  function linearProof(snapshot, owner, clock, now) {
    const snap = snapshot || {};
    const stale = proofStale(snap, now);
    const hold = globalHold(snap);
    const focusStatus = snap.focus && snap.focus.status;
    const ownerId = ownerKey(owner);
    const decks = (Array.isArray(snap.decks) ? snap.decks : []).map((d) => {
      const key = identity(d);
      const held = heldDeck(snap, d.deck);
      const owns = !!ownerId && ownerId === key;
      const motionSuspended = !!(d.motion && d.motion.suspended);
      const activeClock = owns && clock && clock.active && !clock.provisional;
      let reliability = 'observed';
      if (hold || stale || held) reliability = 'unavailable';
      else if ((owns && clock && clock.suspended) || (motionSuspended && !activeClock)) reliability = 'suspended';
      return {
        identity: key,
        deck: d.deck,
        loaded: !!d.loaded,
        advanced: linearAdvancing(d),
        playing: !!d.playing,
        linear: !!d.loaded && linearAdvancing(d) && known(d.elapsedSeconds) && d.elapsedSeconds >= 0
          && !stale && !hold && !held && reliability === 'observed',
        retained: focusStatus === 'retained',
        manual: snap.manualDeck === d.deck,
        transition: focusStatus === 'transition',
        stale,
        recovering: !!snap.recovering,
        qualityHold: held ? snap.qualityHold : null,
        captureState: snap.captureState ?? null,
        temporalReliability: reliability,
        timebaseOwner: owns,
        discontinuityAt: d.motion ? d.motion.discontinuityAt : null,
      };
    });
    return {
      liveSessionId: snap.liveSessionId ?? null,
      liveSequence: snap.liveSequence ?? null,
      scannedAt: snap.scannedAt ?? null,
      createdAt: now,
      stale,
      recovering: !!snap.recovering,
      qualityHold: snap.qualityHold || null,
      captureState: snap.captureState ?? null,
      timebaseOwner: owner ?? null,
      decks,
    };
  }

  function linearBroken(snapshot, last) {
    const snap = snapshot || {};
    if (!snap.connected || snap.bridgeReachable === false || snap.recovering || snap.recoveryCause) return true;
    if (snap.captureStale || (snap.performance && snap.performance.stale)) return true;
    const ownerId = last ? ownerKey(last.timebaseOwner) : '';
    if (!ownerId) return false;
    const deck = (snap.decks || []).find((d) => identity(d) === ownerId);
    if (!deck || heldDeck(snap, deck.deck) || !linearAdvancing(deck)) return true;
    if (deck.motion && deck.motion.suspended) {
      const before = (last.decks || []).find((d) => d.identity === ownerId);
      const qualified = !!before && before.linear === true && (before.discontinuityAt ?? null) === (deck.motion.discontinuityAt ?? null);
      return !qualified;
    }
    return false;
  }

  const api = Object.freeze({
    create, focus, label, identity, linearAdvancing, linearProof, linearBroken,
    STILL_CAPTURES, STILL_MS, LOOP_ALONE_MS, DOUBT_CAPTURES,
  });
  root.VexMoraLiveTruth = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
