/* Whether each bridge capture is processed, held or dropped, and what a
   processed one changes: playback truth, holds while the bridge doubts,
   recovery after an outage, prepared deck, played tracks, focus and the
   reference for the suggestions. It works on the engine's one state record;
   every page effect goes through the `desk` the engine hands in. */
(function (root) {
  'use strict';

  const Model = root.VexMoraLiveModel;
  const Truth = root.VexMoraLiveTruth;

  const TRUSTED_AGE_MS = 6500;
  const MISS_HOLD_MS = 12000;
  const RAW_LIMIT = 16000;
  const TEXTS = Object.freeze({
    layout: 'Nouvelle disposition Rekordbox en cours de synchronisation.',
    unsure: 'Capture Rekordbox momentanément incertaine. Propositions précédentes conservées et gelées.',
    missWait: 'Synchronisation en attente · derniers morceaux conservés temporairement (12 s maximum).',
    outage: 'Bridge momentanément inaccessible ; dernière capture conservée sans statut de lecture.',
    outageNotice: 'Bridge momentanément inaccessible. Chronos et recommandations dynamiques suspendus ; dernière sélection conservée.',
    scoped: 'Identité en vérification sur un autre deck ; dernière capture sûre conservée.',
    prepared: 'Dernier deck chargé détecté ; référence de préparation uniquement, lecture non confirmée.',
    older: 'Titre confirmé par le Bridge (ancien format).',
    thin: 'BPM et tonalité insuffisants pour une suggestion fiable.',
  });

  // Data inside a French text stays as it is; composite lines are translated piece by piece.
  const I18n = () => root.VexMoraI18n || null;
  const raw = (v) => (I18n() ? I18n().raw(String(v ?? '')) : String(v ?? ''));
  const tr = (text) => (I18n() ? I18n().message(text) : text);

  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const seconds = (ms) => (Number(ms) / 1000).toFixed(1);

  function partsOf(capture) {
    const performance = isObject(capture.performance) ? capture.performance : {};
    const metrics = isObject(performance.scanMetrics) ? performance.scanMetrics : {};
    const either = (name) => performance[name] === true || metrics[name] === true;
    const error = performance.scanError || metrics.scanError || '';
    const numbers = Array.isArray(performance.identityPendingDecks) ? performance.identityPendingDecks
      : Array.isArray(metrics.identityPendingDecks) ? metrics.identityPendingDecks : [];
    const pendingDecks = Array.from(new Set(numbers.map(Number).filter((n) => Number.isInteger(n) && n >= 1 && n <= 4)));
    const captureState = String(performance.captureState ?? metrics.captureState ?? capture.captureState ?? '');
    const identityState = String(performance.identityState ?? metrics.identityState ?? '');
    return {
      performance, metrics, stale: performance.stale === true, uncertain: either('captureUncertain'), identityPending: either('identityPending'),
      error: typeof error === 'string' ? error : String(error), pendingDecks, captureState, identityState,
    };
  }

  function performanceLine(capture) {
    const p = partsOf(capture);
    const perf = p.performance;
    if (perf.lastScanMs === undefined || perf.lastScanMs === null) return tr('Première capture Windows en cours…');
    const age = Number.isFinite(Number(perf.ageMs)) && perf.ageMs !== null ? seconds(perf.ageMs) + ' s' : '—';
    const parts = [tr('Capture Windows : ' + raw(perf.lastScanMs) + ' ms · dernière mesure : ' + raw(age))];
    if (perf.scanDelayed) parts.push(tr('capture Windows lente ' + raw(seconds(perf.scanPendingForMs || 0)) + ' s'));
    if (p.identityPending) parts.push(tr('titre/deck en vérification') + (p.pendingDecks.length ? ' D' + p.pendingDecks.join('/D') : ''));
    if (p.uncertain) parts.push(tr('visibilité Rekordbox incertaine ' + raw(Math.round((Number(perf.uncertainForMs) || 0) / 1000)) + ' s'));
    if (p.stale) parts.push(tr('donnée périmée'));
    if (perf.mode) parts.push(String(perf.mode));
    if (perf.scanFailures) parts.push(tr('tentatives échouées ' + raw(perf.scanFailures)));
    if (p.error) parts.push(tr('erreur : ' + raw(p.error.slice(0, 90))));
    return parts.join(' · ');
  }

  function qualityKey(capture) {
    const p = partsOf(capture);
    const flag = (v) => (v ? 'true' : 'false');
    return [
      flag(p.stale), flag(p.performance.captureUncertain === true), flag(p.metrics.captureUncertain === true),
      flag(p.performance.identityPending === true), flag(p.metrics.identityPending === true),
      flag(!!p.performance.scanError), flag(!!p.metrics.scanError), p.captureState, p.identityState, p.pendingDecks.join('/'),
    ].join('|');
  }

  // The capture time in ms, null without a stamp, NaN for a stamp that cannot be used.
  function captureTime(capture, now) {
    const raw = capture.scannedAt;
    if (raw === undefined || raw === null || raw === '') return null;
    const at = typeof raw === 'string' ? Date.parse(raw) : NaN;
    return Number.isFinite(at) && at > 0 && at <= now ? at : NaN;
  }

  function deckKeySet(decks) {
    return (decks || []).filter((d) => d && d.loaded && d.title && d.deck >= 1 && d.deck <= 4)
      .map((d) => d.deck + '|' + Model.identity(d)).sort().join(';');
  }

  function deckProof(decks) {
    return JSON.stringify((decks || []).map((d) => [d.deck, Model.identity(d), !!d.loaded, !!d.advanced, d.elapsedSeconds, d.remainingSeconds, d.motion || null]));
  }

  const loadedIds = (decks) => (decks || []).filter((d) => d && d.loaded).map((d) => Model.identity(d)).sort().join(';');

  function trusted(S, capture, at, now) {
    const p = partsOf(capture);
    if (!(typeof at === 'number' && at > 0) || at <= (S.lastUntrustedCaptureAt || 0)) return false;
    const age = now - at;
    return age >= 0 && age <= TRUSTED_AGE_MS && !p.stale && !p.uncertain && !p.identityPending && !p.pendingDecks.length && !p.error;
  }

  const withoutMotion = (deck) => Object.assign({}, deck, { advanced: false, syncMaster: false, syncMasterCandidate: false });

  function displayName(track) {
    return root.VexMoraLiveHistory ? root.VexMoraLiveHistory.displayName(track) : String((track && track.title) || '');
  }

  // Keeps the previous decks without any playback status and waits.
  function holdPrevious(S, desk, reason) {
    S.decks = (S.decks || []).map(withoutMotion);
    S.focus = { status: 'waiting', deck: null, track: null, reason };
    if (S.current) S.current = Object.assign({}, S.current, { inactive: true, confirmed: false });
    S.noTrack = true;
  }

  function endRecovery(S) {
    S.recovering = false;
    S.recoveryCause = null;
    S.bridgeLostAt = 0;
    S.recoveryDeckKeys = '';
    S.recoveryCandidate = '';
    S.recoveryCandidateCount = 0;
    S.recoveryCandidateStamp = '';
  }

  // Recovery ends at once on the deck set seen before the outage, else after
  // two trusted captures of one new set with increasing stamps.
  function leaveRecovery(S, capture, incoming, isTrusted, at, captureState, desk) {
    let keys = deckKeySet(incoming);
    if (!keys && isTrusted && captureState === 'confirmed-empty') keys = '@confirmed-empty';
    if (!isTrusted || !(at > S.bridgeLostAt) || !keys) return false;
    if (keys === S.recoveryDeckKeys) return true;
    const stamp = String(capture.scannedAt);
    if (S.recoveryCandidate === keys) {
      if (Date.parse(stamp) > Date.parse(S.recoveryCandidateStamp)) {
        S.recoveryCandidateCount += 1;
        S.recoveryCandidateStamp = stamp;
      }
    } else {
      S.recoveryCandidate = keys;
      S.recoveryCandidateCount = 1;
      S.recoveryCandidateStamp = stamp;
      const focus = Truth.focus(incoming, S.manualDeck);
      if (focus.status === 'confirmed' && focus.track) desk.pendingHandoff(focus.track);
    }
    return S.recoveryCandidateCount >= 2;
  }

  function enterRecovery(S, error, desk) {
    const first = !S.bridgeLostAt;
    if (first) {
      S.bridgeLostAt = desk.now();
      S.recoveryDeckKeys = S.trustedRecoveryKeys || '';
      desk.resetTruth();
      S.recoveryCandidate = '';
      S.recoveryCandidateCount = 0;
      S.recoveryCandidateStamp = '';
    }
    S.recovering = true;
    S.recoveryCause = 'outage-hold';
    S.lastError = (error && error.message) || (typeof error === 'string' && error) || 'Bridge inaccessible';
    holdPrevious(S, desk, TEXTS.outage);
    if (first) desk.suggest.hold();
    desk.draw();
    desk.suggest.notice(TEXTS.outageNotice);
  }

  function noteQuality(S, p, at, now) {
    const time = typeof at === 'number' ? at : now;
    let pending = p.pendingDecks;
    if (pending.length) S.pendingCapture = { at, decks: pending.slice() };
    else if (S.pendingCapture && at !== null && S.pendingCapture.at === at) pending = S.pendingCapture.decks.slice();
    const afterUntrusted = !!S.lastUntrustedCaptureAt && (typeof at !== 'number' || at <= S.lastUntrustedCaptureAt);
    const hold = p.identityPending || p.uncertain || !!p.error || pending.length > 0 || afterUntrusted;
    if (p.error || p.uncertain) {
      S.lastGlobalQualityAt = Math.max(S.lastGlobalQualityAt || 0, time);
      S.lastGlobalQualityCause = p.error ? 'capture-error' : 'capture-uncertain';
    }
    return { pending, hold };
  }

  function accept(S, capture, force, desk) {
    if (!isObject(capture)) return 'invalid';
    const now = desk.now();
    desk.performance(performanceLine(capture));
    const at = captureTime(capture, now);
    if (Number.isNaN(at)) return 'capture-time-invalid';
    const lastAt = S.lastProcessedStamp ? Date.parse(S.lastProcessedStamp) : NaN;
    if (at !== null && Number.isFinite(lastAt) && at < lastAt) return 'capture-reorder';
    const p = partsOf(capture);
    const quality = qualityKey(capture);
    if (!force && at !== null && capture.scannedAt === S.lastProcessedStamp && !p.stale && quality === S.lastCaptureQuality) return 'cached-repeat';

    S.lastCaptureQuality = quality;
    S.desktopReceivedAt = now;
    if (at !== null) S.lastProcessedStamp = capture.scannedAt;
    S.lastResult = capture;
    desk.showRaw(rawText(capture));
    S.lastUpdated = at !== null ? at : now;
    const older = Model.parseBridge(capture);

    const seen = desk.observe(capture, Model.parseDecks(capture), now);
    const incoming = seen.decks;
    S.playbackDoubt = seen.doubt || null;
    const resuming = !!S.bridgeLostAt;

    const { pending, hold } = noteQuality(S, p, at, now);
    const age = typeof at === 'number' ? now - at : NaN;
    const scoped = hold && !resuming && !p.error && !p.uncertain && !p.stale && pending.length > 0
      && typeof at === 'number' && at > (S.lastGlobalQualityAt || 0) && at === S.lastSafeCaptureAt && age >= 0 && age <= TRUSTED_AGE_MS
      && deckKeySet(incoming) === S.trustedRecoveryKeys && deckProof(incoming) === S.lastSafeDeckProof;
    let cause = 'identity-pending';
    if (p.error) cause = 'capture-error';
    else if (p.uncertain) cause = 'capture-uncertain';
    else if (typeof at !== 'number' || at <= (S.lastGlobalQualityAt || 0)) cause = S.lastGlobalQualityCause || 'capture-error';
    S.qualityHold = hold ? { cause, decks: pending, global: !scoped, originalCaptureAt: typeof at === 'number' ? at : null } : null;
    if (hold || p.error) S.lastUntrustedCaptureAt = Math.max(S.lastUntrustedCaptureAt || 0, typeof at === 'number' ? at : now);

    const isTrusted = trusted(S, capture, at, now);
    const hasLoaded = incoming.some((d) => d.loaded);
    if (isTrusted && hasLoaded) S.lastGoodDecksAt = now;

    const loadedBefore = (S.decks || []).some((d) => d.loaded);
    const layoutGap = p.captureState !== 'confirmed-empty' && loadedBefore && (!hasLoaded || p.stale)
      && !!S.lastGoodDecksAt && now - S.lastGoodDecksAt < MISS_HOLD_MS;
    const miss = (hold && !scoped) || layoutGap;
    if (miss) {
      if (resuming) S.recoveryCandidate = '';
      S.recovering = true;
      S.recoveryCause = resuming ? 'outage-hold' : S.qualityHold ? S.qualityHold.cause : 'temporary-miss';
      holdPrevious(S, desk, TEXTS.layout);
      desk.suggest.hold();
      desk.draw();
      desk.status(hold ? TEXTS.unsure : TEXTS.missWait, 'warn');
      desk.suggest.notice(TEXTS.unsure);
      return 'temporary-miss';
    }
    if (resuming) {
      if (!leaveRecovery(S, capture, incoming, isTrusted, at, p.captureState, desk)) {
        S.recovering = true;
        S.recoveryCause = 'outage-hold';
        holdPrevious(S, desk, TEXTS.outage);
        desk.draw();
        return 'outage-hold';
      }
      endRecovery(S);
    } else {
      S.recovering = false;
      S.recoveryCause = S.qualityHold ? S.qualityHold.cause : null;
    }

    if (isTrusted && (deckKeySet(incoming) || p.captureState === 'confirmed-empty')) {
      S.trustedRecoveryKeys = deckKeySet(incoming);
      S.lastSafeCaptureAt = at;
      S.lastSafeDeckProof = deckProof(incoming);
      S.pendingCapture = null;
    }
    const previous = S.decks || [];
    const loadedChanged = loadedIds(previous) !== loadedIds(incoming);
    const previousFocus = S.focus;
    S.decks = incoming;

    if (scoped) {
      S.decks = incoming.map((d) => (pending.includes(d.deck) ? withoutMotion(d) : d));
      S.focus = {
        status: previousFocus && previousFocus.status === 'transition' ? 'transition' : 'retained',
        deck: previousFocus ? previousFocus.deck : null, track: S.current, reason: TEXTS.scoped,
      };
      if (S.current) S.current = Object.assign({}, S.current, { inactive: true, confirmed: false });
      S.noTrack = true;
      desk.suggest.provisional();
      desk.draw();
      desk.suggest.notice(desk.sharedText('identityChecking', 'Identité du deck en vérification.'));
      return 'scoped-hold';
    }

    const prepared = Model.resolvePrepared(incoming, previous, S.preparedTrack);
    if (prepared) {
      if (prepared.deck !== S.preparedDeck || Model.identity(prepared) !== Model.identity(S.preparedTrack)) S.preparedAt = now;
      S.preparedTrack = prepared;
      S.preparedDeck = prepared.deck;
    } else {
      S.preparedTrack = null;
      S.preparedDeck = 0;
      S.preparedAt = 0;
    }

    const played = desk.observePlayed(capture, S.decks, now);
    if ((played || loadedChanged) && desk.suggest.hasPool()) desk.suggest.redraw();

    let focus = Truth.focus(S.decks, S.manualDeck);
    const playingNow = S.decks.some((d) => d.loaded && d.playing);
    if (focus.status === 'ambiguous' && S.preparedTrack && !S.manualDeck && !playingNow) {
      focus = { status: 'loaded', deck: S.preparedDeck, track: S.preparedTrack, reason: TEXTS.prepared };
    }
    if (!S.decks.length && older.status === 'playing' && !p.stale) {
      const deck = Number(older.track.deck);
      focus = { status: 'confirmed', deck: Number.isInteger(deck) && deck > 0 ? deck : null, track: older.track, reason: TEXTS.older };
    }
    S.focus = focus;
    desk.drawDecks();
    return afterFocus(S, { capture, previous, previousFocus, played, loadedChanged, older, desk });
  }

  function rawText(capture) {
    const shown = Object.assign({}, capture);
    delete shown.transport;
    const text = JSON.stringify(shown, null, 2);
    return text.length > RAW_LIMIT ? text.slice(0, RAW_LIMIT) : text;
  }

  const richEnough = (track, matchedId) => matchedId !== null || (!!Number(track.bpm) && !!String(track.key || '').trim());

  function afterFocus(S, context) {
    const { capture, previous, previousFocus, played, loadedChanged, older, desk } = context;
    const focus = S.focus;
    const suggest = desk.suggest;
    if ((focus.status === 'confirmed' || focus.status === 'manual') && focus.track) {
      const ref = focus.track;
      const match = desk.match(ref);
      const grew = focus.status === 'confirmed' ? desk.markHistory(ref, previous, S.decks, capture) : false;
      const before = S.current;
      S.current = Object.assign({}, ref, {
        matchKind: match.kind, matchedId: match.matchedId, inactive: focus.status === 'manual', confirmed: focus.status === 'confirmed',
      });
      S.noTrack = false;
      if (focus.status === 'confirmed' && S.preparedTrack && S.preparedDeck === ref.deck && Model.identity(S.preparedTrack) === Model.identity(ref)) {
        S.preparedTrack = null;
        S.preparedDeck = 0;
        S.preparedAt = 0;
      }
      const changed = !before || Model.identity(before) !== Model.identity(ref) || before.deck !== ref.deck
        || !previousFocus || ['transition', 'ambiguous', 'loaded', 'waiting', 'retained'].includes(previousFocus.status);
      const n = ref.deck === null || ref.deck === undefined ? '—' : ref.deck;
      if (changed) {
        if (grew) desk.drawHistory();
        desk.status((focus.status === 'confirmed' ? 'Lecture confirmée : Deck ' : 'Référence manuelle : Deck ') + raw(n) + ' · ' + raw(displayName(ref)), 'good');
        if (richEnough(ref, match.matchedId)) {
          suggest.final();
          if (suggest.served(S.current)) {
            suggest.redraw();
            suggest.notice('');
          } else {
            suggest.compute(S.current, {});
          }
        } else {
          suggest.empty(TEXTS.thin);
        }
        return focus.status;
      }
      desk.status(focus.status === 'confirmed' ? 'Bridge connecté · deck ' + raw(n) + ' confirmé.' : 'Référence manuelle Deck ' + raw(n) + ' (ON AIR non vérifié).', 'good');
      if (played || loadedChanged) {
        suggest.redraw();
        if (suggest.shownCount() < 4 && suggest.poolSize() >= 32) suggest.compute(S.current, { fresh: true });
      }
      return focus.status;
    }
    if (focus.status === 'loaded' && focus.track) {
      const ref = focus.track;
      const match = desk.match(ref);
      S.noTrack = true;
      suggest.provisional();
      desk.status('Deck ' + raw(focus.deck) + ' chargé · ' + raw(displayName(ref)) + ' · lecture non confirmée.', 'info');
      if (richEnough(ref, match.matchedId)) {
        const reference = Object.assign({}, ref, { matchKind: match.kind, matchedId: match.matchedId, inactive: true, confirmed: false });
        if (!suggest.served(reference)) suggest.compute(reference, {});
        suggest.notice('Préparation basée sur le Deck ' + raw(focus.deck) + ' chargé. Ce deck n’est pas déclaré ON AIR tant que sa lecture n’est pas confirmée.');
      } else {
        suggest.notice('Deck ' + raw(focus.deck) + ' chargé, mais BPM/tonalité insuffisants pour préparer NEXT avant PLAY.');
      }
      return 'loaded';
    }
    S.noTrack = true;
    if (!S.decks.some((d) => d.loaded)) desk.forgetScene();
    if (previousFocus && (previousFocus.status === 'confirmed' || previousFocus.status === 'manual')) {
      suggest.hold();
      suggest.finishTask('Recommandations conservées en attente');
    }
    if (S.current) S.current = Object.assign({}, S.current, { inactive: true });
    if (focus.status === 'transition') {
      desk.status('MIX EN COURS · ' + focus.reason + ' Choisis un deck de référence pour les suggestions.', 'warn');
      suggest.notice('Deux decks avancent : les propositions précédentes sont conservées. Choisis le sortant pour recalculer.');
    } else if (focus.status === 'ambiguous') {
      desk.status('Plusieurs decks chargés ; aucune lecture confirmée.', 'info');
      suggest.notice('Decks chargés sans lecture confirmée : dernières propositions conservées. Choisis la référence si nécessaire.');
    } else if (!S.decks.length && older.status === 'unconfirmed') {
      desk.status('Bridge connecté · morceau non encore confirmé.', 'info');
    } else {
      desk.status('Bridge connecté · ' + focus.reason, 'info');
    }
    return focus.status;
  }

  function resetQuality(S) {
    Object.assign(S, {
      qualityHold: null, playbackDoubt: null, lastProcessedStamp: '', lastCaptureQuality: '', lastUntrustedCaptureAt: 0,
      lastSafeCaptureAt: 0, lastSafeDeckProof: '', trustedRecoveryKeys: '', lastGlobalQualityAt: 0, lastGlobalQualityCause: '',
      pendingCapture: null, lastGoodDecksAt: 0, desktopReceivedAt: null,
    });
    endRecovery(S);
  }

  root.VexMoraLiveAccept = Object.freeze({
    TEXTS, performanceLine, qualityKey, deckKeySet, deckProof, accept, enterRecovery, resetQuality,
  });
})(typeof window !== 'undefined' ? window : globalThis);
