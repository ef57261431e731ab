/* Coach advice: for one LIVE situation, which deck goes out, which track
   comes in, how many bars the mix should take and which plan applies.
   Everything here is advice; nothing commands a deck. Pure: no page access. */
(function (root) {
  'use strict';

  const { known, fold, titleOf, sameSong, mmss } = root.VexMoraCoachCommon;

  const HARMONY = Object.freeze({
    same: 'Même tonalité',
    relative: 'Relative majeure/mineure',
    adjacent: 'Camelot adjacent',
    distant: 'Écart harmonique : vérifier à l’oreille',
    unknown: 'Harmonie à vérifier',
  });
  const WARN_PROVISIONAL = 'Deux decks jouent : le morceau sortant doit être confirmé avant d’utiliser le décompte.';
  const WARN_NOT_LINEAR = 'Deck sortant à l’arrêt ou lecture non confirmée : décompte LIVE désactivé.';
  const FAST_TEMPO_GAP = 0.065;
  const CLOSE_TEMPO_GAP = 0.018;
  const REFERENCE_STATUSES = ['confirmed', 'manual', 'retained'];

  // Camelot codes only, as the set engine reads them: "04A" is 4A, "13A" and musical names are no key.
  const CAMELOT_CODE = /^(\d{1,2})([AB])$/;
  function camelot(key) {
    const text = String(key ?? '').trim().toUpperCase();
    const match = CAMELOT_CODE.exec(text);
    if (!match) return null;
    const n = Number(match[1]);
    return n >= 1 && n <= 12 ? { n, m: match[2] } : null;
  }

  function harmony(a, b) {
    const x = camelot(a);
    const y = camelot(b);
    let kind = 'unknown';
    if (x && y) {
      const apart = Math.min(Math.abs(x.n - y.n), 12 - Math.abs(x.n - y.n));
      if (x.n === y.n) kind = x.m === y.m ? 'same' : 'relative';
      else kind = x.m === y.m && apart === 1 ? 'adjacent' : 'distant';
    }
    return { kind, label: HARMONY[kind] };
  }

  const time = (seconds) => mmss(seconds, Math.ceil);

  // Loaded decks with a deck number; anything else in a snapshot's list is ignored.
  const loadedDecks = (decks) => (Array.isArray(decks) ? decks : [])
    .filter((d) => d && typeof d === 'object' && d.loaded === true && Number.isInteger(Number(d.deck)) && Number(d.deck) > 0);

  function masterState(decks, recovering) {
    if (recovering) return { status: 'stale', deck: null, label: 'MASTER non actualisé', detail: 'Capture en reprise : le SYNC MASTER n’est pas relu.' };
    const loaded = loadedDecks(decks);
    const masters = loaded.filter((d) => d.syncMaster === true);
    if (masters.length === 1) return { status: 'verified', deck: masters[0].deck, label: `SYNC MASTER · DECK ${masters[0].deck}`, detail: 'SYNC MASTER vérifié par le Bridge ; ce n’est pas le deck audible.' };
    if (masters.length > 1) return { status: 'ambiguous', deck: null, label: 'SYNC MASTER · CONTRADICTOIRE', detail: 'Plusieurs decks se déclarent SYNC MASTER.' };
    const candidates = loaded.filter((d) => d.syncMasterCandidate === true);
    if (candidates.length === 1) return { status: 'candidate', deck: candidates[0].deck, label: `SYNC MASTER ? · DECK ${candidates[0].deck}`, detail: 'SYNC MASTER probable, non vérifié.' };
    if (candidates.length > 1) return { status: 'ambiguous', deck: null, label: 'SYNC MASTER · NON CONFIRMÉ', detail: 'Plusieurs decks candidats au SYNC MASTER.' };
    return { status: 'unknown', deck: null, label: 'SYNC MASTER · INCONNU', detail: 'Aucun SYNC MASTER signalé par le Bridge.' };
  }

  function nextPhrase(seconds, bpm, beatOffset, bars) {
    if (!known(seconds) || !known(bpm) || bpm < 60 || bpm > 220 || !known(beatOffset) || beatOffset < 0 || beatOffset > 60) return null;
    const length = known(bars) && bars > 0 ? bars : 16;
    const phrase = (4 * length * 60) / bpm;
    const n = Math.max(0, Math.ceil((seconds - beatOffset + 0.0001) / phrase));
    let target = beatOffset + n * phrase;
    while (target <= seconds + 0.05) target += phrase;
    return { atSeconds: target, inSeconds: target - seconds, bars: length, bpm, estimated: true };
  }

  function sameTrack(a, b) {
    return sameSong(a, b);
  }

  const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);
  const usable = (track) => !!track && track.played !== true && !!titleOf(track);

  // A copy of a track that is not on a deck, with the fields the advice shows.
  function trackRecord(track) {
    return {
      title: titleOf(track), artist: String(track.artist ?? ''), bpm: track.bpm ?? null, key: track.key ?? '',
      energy: track.energy ?? null, djVocals: track.djVocals ?? track.vocals ?? '', genre: track.genre ?? '',
    };
  }

  function pickPlanned(input, reference) {
    const choice = input.selectedTarget;
    if (usable(choice)) return { track: choice, source: 'CHOIX DJ', sameAsOutgoing: !!reference && sameTrack(choice, reference) };
    const firstOf = (rows) => rows.find((t) => usable(t) && !(reference && sameTrack(t, reference)));
    const fromNext = firstOf(list(input.next));
    if (fromNext) return { track: fromNext, source: 'QUARNEL NEXT', sameAsOutgoing: false };
    const scene = input.scene;
    const mode = input.direction && input.direction.mode;
    if (scene && scene.status === 'matched' && mode !== 'free' && scene.next && typeof scene.next === 'object') {
      const prepared = firstOf([scene.next]);
      if (prepared) return { track: prepared, source: 'SET PRÉPARÉ', sameAsOutgoing: false };
    }
    return null;
  }

  // Loaded, advancing, a position of at least 0 and no position return held by the deck model.
  function advancesLinearly(deck) {
    const truth = root.VexMoraLiveTruth;
    const advancing = truth ? truth.linearAdvancing(deck) : !!deck && deck.advanced === true;
    return advancing && deck.loaded === true && known(deck.elapsedSeconds) && deck.elapsedSeconds >= 0
      && !(deck.motion && deck.motion.suspended === true);
  }

  const number = (v) => (known(Number(v)) && v !== null && v !== '' ? Number(v) : null);
  const bpmText = (v) => String(Math.round(v * 10) / 10);

  function tempoText(from, to) {
    const a = number(from && from.bpm);
    const b = number(to && to.bpm);
    if (!(a > 0) || !(b > 0)) return 'BPM à vérifier';
    return `${bpmText(a)} → ${bpmText(b)} BPM · écart ${(Math.round((Math.abs(a - b) / a) * 1000) / 10).toFixed(1)} %`;
  }

  function energyText(from, to) {
    const a = number(from && from.energy);
    const b = number(to && to.energy);
    if (a === null || b === null) return 'Énergie à vérifier';
    return `Énergie ${Math.round(a)} → ${Math.round(b)}`;
  }

  function advisoryBars(from, to, harmonyKind) {
    const a = number(from && from.bpm);
    const b = number(to && to.bpm);
    const delta = a > 0 && b > 0 ? Math.abs(a - b) / a : null;
    if ((delta !== null && delta > FAST_TEMPO_GAP) || harmonyKind === 'distant') return 8;
    return delta !== null && delta < CLOSE_TEMPO_GAP ? 32 : 16;
  }

  function analysisFor(analysis, deck) {
    if (!analysis || typeof analysis !== 'object') return false;
    if (analysis.deck !== null && analysis.deck !== undefined && Number(analysis.deck) !== Number(deck.deck)) return false;
    const title = fold(analysis.trackTitle ?? analysis.title);
    return !title || title === fold(titleOf(deck));
  }

  const durationOf = (deck) => {
    if (known(deck.durationSeconds)) return deck.durationSeconds;
    if (known(deck.elapsedSeconds) && known(deck.remainingSeconds)) return deck.elapsedSeconds + deck.remainingSeconds;
    return known(deck.duration) ? deck.duration : null;
  };

  function plannedTransition(input, reference, incoming, provisional) {
    const timing = input.timing || root.VexMoraTransitionTiming;
    const out = input.referenceAnalysis;
    const inc = input.incomingAnalysis;
    if (!timing || typeof timing.timingPlan !== 'function' || !out || !inc) return null;
    let plan;
    try {
      plan = timing.timingPlan({
        from: { ...reference, durationSeconds: durationOf(reference) },
        to: { ...incoming, durationSeconds: durationOf(incoming) },
        outgoingAnalysis: out, incomingAnalysis: inc,
        phraseBars: input.phraseBars, mode: input.transitionMode || 'auto',
        outgoingCues: input.outgoingCues ?? reference.cues ?? [], incomingCues: input.incomingCues ?? incoming.cues ?? [],
        outgoingGrid: reference.beatgrid ?? [], incomingGrid: incoming.beatgrid ?? [],
        direction: input.direction && input.direction.direction,
      });
    } catch (error) {
      return null;
    }
    if (!plan || typeof plan !== 'object') return null;
    if (plan.status !== 'ready') return plan;
    const warning = provisional ? WARN_PROVISIONAL : (advancesLinearly(reference) ? null : WARN_NOT_LINEAR);
    if (!warning) return plan;
    const others = Array.isArray(plan.warnings) ? plan.warnings.filter((w) => w !== warning) : [];
    return { ...plan, countdownSeconds: null, countdownLabel: '—', warnings: [warning, ...others] };
  }

  function evaluate(input) {
    const given = input && typeof input === 'object' ? input : {};
    const decks = loadedDecks(given.decks);
    const advice = {
      status: 'waiting', master: masterState(decks, given.recovering), from: null, to: null, actual: false,
      referenceProvisional: false, route: '', targetLabel: '', targetSource: '', bars: null,
      harmony: harmony(null, null), tempo: '', energy: '', secondsUntilPhrase: null, plan: null, approximate: true,
    };
    if (given.recovering) return advice;

    const focusDeck = Number(given.focusDeck);
    const reference = REFERENCE_STATUSES.includes(given.focusStatus) ? decks.find((d) => Number(d.deck) === focusDeck) || null : null;
    advice.from = reference;
    advice.referenceProvisional = !!reference && given.focusStatus === 'retained';
    const chooseIncoming = (to, source) => Object.assign(advice, { status: 'choose-incoming', to: to || null, targetSource: source || '' });

    let incoming = null;
    let planned = null;
    let source = '';
    const chosenDeck = Number(given.incomingDeck);
    if (chosenDeck > 0) {
      incoming = decks.find((d) => Number(d.deck) === chosenDeck) || null;
      if (!incoming) return chooseIncoming(null, '');
      source = 'CHOIX DECK';
    } else {
      planned = pickPlanned(given, reference);
      if (planned && planned.sameAsOutgoing) return chooseIncoming(trackRecord(planned.track), planned.source);
      if (planned) {
        const carriers = decks.filter((d) => d !== reference && sameTrack(d, planned.track));
        if (carriers.length > 1) return chooseIncoming(trackRecord(planned.track), planned.source);
        if (carriers.length === 1) incoming = carriers[0];
        source = planned.source;
      }
    }
    if (incoming && reference && Number(incoming.deck) === Number(reference.deck)) return chooseIncoming(null, source);

    if (!reference) {
      if (!incoming && !planned) return Object.assign(advice, { status: 'choose' });
      const deckSource = chosenDeck > 0 ? `DECK ${incoming.deck}` : source;
      return Object.assign(advice, {
        status: 'prepare-reference', to: incoming || trackRecord(planned.track), actual: !!incoming,
        targetSource: deckSource, route: `SORTANT ? → ${incoming ? `D${incoming.deck}` : source}`,
      });
    }

    if (!incoming && !planned) {
      const others = decks.filter((d) => Number(d.deck) !== Number(reference.deck));
      if (others.length > 1) return chooseIncoming(null, '');
      if (others.length === 1) {
        incoming = others[0];
        source = 'DECK UNIQUE';
      } else {
        const suggestion = list(given.suggestions).find((t) => usable(t) && !sameTrack(t, reference));
        if (!suggestion) return Object.assign(advice, { status: 'prepare' });
        planned = { track: suggestion, source: 'SUGGESTION' };
        source = 'SUGGESTION';
      }
    }

    const to = incoming || trackRecord(planned.track);
    const fit = harmony(reference.key, to.key);
    Object.assign(advice, {
      status: 'ready', to, actual: !!incoming, harmony: fit, bars: advisoryBars(reference, to, fit.kind),
      targetLabel: incoming ? `DECK ${incoming.deck}` : source, targetSource: source,
      route: `D${reference.deck} → ${incoming ? `D${incoming.deck}` : source}`,
      tempo: tempoText(reference, to), energy: energyText(reference, to),
    });

    const analysis = given.referenceAnalysis;
    if (analysisFor(analysis, reference) && analysis.gridCalibrated === true && known(reference.elapsedSeconds)) {
      const bars = [8, 16, 32].includes(Number(given.phraseBars)) ? Number(given.phraseBars) : 16;
      const phrase = nextPhrase(reference.elapsedSeconds, number(analysis.bpm), number(analysis.beatOffsetSeconds), bars);
      if (phrase) advice.secondsUntilPhrase = phrase.inSeconds;
    }
    if (incoming) advice.plan = plannedTransition(given, reference, incoming, advice.referenceProvisional);
    return advice;
  }

  const api = Object.freeze({ camelot, harmony, time, masterState, nextPhrase, sameTrack, evaluate, HARMONY });
  root.VexMoraLiveCoach = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
