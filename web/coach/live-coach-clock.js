/* The three-stage transition clock (launch, bass swap, finish). It arms on a
   plan, counts on the outgoing deck until the overlap is real, then hands its
   timebase to the incoming deck and keeps counting there after the outgoing
   deck stops. Positions come only from the LIVE decks; a position that cannot
   be proved suspends the counts instead of guessing. Pure: no page access. */
(function (root) {
  'use strict';

  const { known, identity } = root.VexMoraCoachCommon;

  const PREDICT_MAX_S = 8.5;
  const AHEAD_MAX_S = 0.8;
  const HOLD_TOLERANCE_S = 1.8;
  const VERIFIED_MS = 7500;
  const MAX_STALLS = 2;
  const GREW_S = 0.35;
  const FRESH_MS = 8500;
  const COAST_MS = 7500;
  const PROVISIONAL_MS = 3000;
  const FROZEN_MS = 11000;
  const RELEASE_MS = 4000;

  const TEXT = Object.freeze({
    replaced: 'Morceau de la transition remplacé.',
    retired: 'Ancien sortant retiré avant le lancement.',
    coastOmitted: 'Capture momentanément absente · horloge locale sur entrant précédemment confirmé.',
    coastStale: 'Pont momentanément indisponible · poursuite locale limitée à 7,5 s.',
    uncertain: 'Lecture momentanément incertaine · dernier plan conservé',
    unconfirmed: 'Deck entrant ou sortant non confirmé.',
    frozen: 'Capture ancienne : compteurs gelés',
    unavailable: 'Bridge indisponible : compteurs suspendus.',
    discontinuity: 'Position entrante discontinue : compteurs suspendus, plan conservé.',
    noIncomingTime: 'Timecode du morceau entrant indisponible : plan conservé.',
    released: 'Trois étapes terminées ; morceau sortant écarté.',
    noTime: 'Timecode confirmé indisponible.',
    mixing: 'Deux lectures confirmées · continuité sur le timecode entrant.',
    finishReached: 'Fin théorique atteinte : vérifie les faders, puis charge NEXT.',
    notRunning: 'Lecture entrante non confirmée : décompte suspendu, plan conservé.',
    armed: 'Decks chargés · lancement estimé.',
    held: 'Position du deck en retour, boucle ou saut : compteurs suspendus.',
  });

  const validPlan = (plan) => !!plan && known(plan.launchAtSeconds) && known(plan.bassSwapAtSeconds) && known(plan.finishAtSeconds)
    && plan.launchAtSeconds < plan.bassSwapAtSeconds && plan.bassSwapAtSeconds < plan.finishAtSeconds;
  const advances = (deck) => !!deck && deck.advanced === true;
  const suspendedMotion = (deck) => !!(deck && deck.motion && deck.motion.suspended === true);
  const side = (deck) => ({ deck: Number(deck.deck), id: identity(deck), title: String(deck.title ?? ''), artist: String(deck.artist ?? '') });
  const round2 = (v) => Math.round(v * 100) / 100;
  const jumpStep = (seconds) => Math.max(HOLD_TOLERANCE_S, Math.min(3.0, 0.45 * seconds));

  function newReader() {
    return { value: null, localAt: null, captureAt: null, pending: null, confirmations: 0, verifiedAt: null, stalls: 0, invalid: false, launchAt: null };
  }

  const verifiedRecently = (reader, now) => reader.verifiedAt !== null && now - reader.verifiedAt < VERIFIED_MS && reader.stalls < MAX_STALLS;

  function rebase(reader, raw, frame) {
    reader.value = raw;
    reader.localAt = frame.now;
    reader.captureAt = frame.receivedAt;
    reader.pending = null;
  }

  // One deck position: interpolated between captures, never backwards, and a
  // jump believed only once a second capture confirms it.
  function read(reader, deck, frame, incomingSide, mixing) {
    const raw = deck ? deck.elapsedSeconds : NaN;
    const rawOk = known(raw) && raw >= 0;
    if (reader.value === null) {
      if (!rawOk || !known(frame.receivedAt)) return null;
      rebase(reader, raw, frame);
      if (incomingSide && advances(deck)) reader.verifiedAt = frame.now;
      return raw;
    }
    if (!rawOk || !known(frame.receivedAt) || !(frame.receivedAt > reader.captureAt)) return reader.value;
    const since = (frame.receivedAt - reader.captureAt) / 1000;
    const moving = frame.connected && (advances(deck) || (incomingSide && verifiedRecently(reader, frame.now)));
    const predicted = reader.value + (moving ? Math.min(PREDICT_MAX_S, since) : 0);
    if (Math.abs(raw - predicted) > jumpStep(since)) {
      if (incomingSide) reader.invalid = true;
      if (incomingSide && mixing) return reader.value;
      const pending = reader.pending;
      if (pending && Math.abs(raw - pending.raw) <= Math.max(1.4, (frame.receivedAt - pending.received) / 1000 + 0.4)) {
        rebase(reader, raw, frame);
        reader.confirmations += 1;
        reader.invalid = false;
        if (incomingSide) {
          reader.verifiedAt = advances(deck) ? frame.now : null;
          reader.stalls = 0;
        }
        return raw;
      }
      reader.pending = { raw, received: frame.receivedAt };
      return reader.value;
    }
    const value = Math.max(reader.value, Math.min(raw, predicted + AHEAD_MAX_S));
    if (incomingSide) {
      if (advances(deck) || value - reader.value >= GREW_S) {
        reader.verifiedAt = frame.now;
        reader.stalls = 0;
      } else {
        reader.stalls += 1;
      }
    }
    reader.invalid = false;
    rebase(reader, value, frame);
    return value;
  }

  function estimateOf(reader, live, now) {
    if (reader.value === null) return null;
    const since = Math.max(0, (now - reader.captureAt) / 1000);
    return reader.value + (live ? Math.min(PREDICT_MAX_S, since) : 0);
  }

  function create() {
    let plan = null;
    let planKey = '';
    let phase = 'waiting';
    let outgoing = null;
    let incoming = null;
    let outReader = newReader();
    let inReader = newReader();
    let realLaunch = null;
    let last = null;
    let lastAt = null;
    let finishCapture = null;
    let finishLocal = null;
    let hold = null;
    let incidents = { prepared: null, incoming: null, outgoing: null, recovered: null };
    let incomingSeen = false;
    let outgoingRead = false;

    function clear() {
      plan = null;
      planKey = '';
      phase = 'waiting';
      outgoing = null;
      incoming = null;
      outReader = newReader();
      inReader = newReader();
      realLaunch = null;
      last = null;
      lastAt = null;
      finishCapture = null;
      finishLocal = null;
      hold = null;
      incidents = { prepared: null, incoming: null, outgoing: null, recovered: null };
      incomingSeen = false;
      outgoingRead = false;
    }

    function arm(request) {
      const r = request && typeof request === 'object' ? request : {};
      const out = r.outgoing;
      const inc = r.incoming;
      if (!validPlan(r.plan) || !out || !inc || out.loaded !== true || inc.loaded !== true || !advances(out)) return false;
      if (Number(out.deck) === Number(inc.deck)) return false;
      const outId = identity(out);
      const inId = identity(inc);
      if (!outId || !inId || outId === inId) return false;
      if (phase === 'mixing') return false;
      const samePair = phase === 'armed' && outgoing.id === outId && incoming.id === inId;
      if (samePair && suspendedMotion(out)) return true;
      const times = [r.plan.launchAtSeconds, r.plan.bassSwapAtSeconds, r.plan.finishAtSeconds].join('/');
      const key = [outId, inId, r.mode, r.phraseBars, times].join('#');
      if (phase === 'armed' && key === planKey) return true;
      clear();
      plan = { ...r.plan };
      planKey = key;
      phase = 'armed';
      outgoing = side(out);
      incoming = side(inc);
      return true;
    }

    // The outgoing reader's position brought to now, else the deck's own value.
    const outgoingElapsed = (deck, frame) => (outReader.value !== null && known(frame.now)
      ? estimateOf(outReader, advances(deck), frame.now) : deck.elapsedSeconds);

    const deckOf = (frame, who) => (who ? frame.decks.find((d) => d.loaded === true && identity(d) === who.id) || null : null);

    function canTransfer(frameIn) {
      if (phase !== 'armed') return false;
      const frame = normalise(frameIn);
      const out = deckOf(frame, outgoing);
      const inc = deckOf(frame, incoming);
      if (inc && !incomingSeen && suspendedMotion(inc) && !advances(inc)) incidents.prepared = inc.motion.discontinuityAt ?? null;
      if (!advances(out) || !advances(inc)) return false;
      const outElapsed = outgoingElapsed(out, frame);
      if (!known(outElapsed) || outElapsed < plan.launchAtSeconds || !known(inc.elapsedSeconds)) return false;
      const outOk = !suspendedMotion(out) || (incidents.outgoing !== null && out.motion.discontinuityAt === incidents.outgoing);
      return outOk && !suspendedMotion(inc);
    }

    function normalise(frame) {
      const f = frame && typeof frame === 'object' ? frame : {};
      return {
        connected: f.connected === true,
        now: known(f.now) ? f.now : NaN,
        receivedAt: known(f.receivedAt) ? f.receivedAt : NaN,
        decks: Array.isArray(f.decks) ? f.decks.filter((d) => d && typeof d === 'object') : [],
        mixing: f.mixing === true,
        singleIncomingConfirmed: f.singleIncomingConfirmed === true,
        retired: f.retired === true,
        finished: f.finished === true,
        explicitPause: f.explicitPause === true,
      };
    }

    function base() {
      return {
        phase, active: false, provisional: false, suspended: false, suspensionCode: '',
        launchSeconds: last ? last.launchSeconds : null, bassSeconds: last ? last.bassSeconds : null, finishSeconds: last ? last.finishSeconds : null,
        launchDone: last ? last.launchDone : false, bassDone: last ? last.bassDone : false, finishDone: last ? last.finishDone : false,
        plan, realLaunchAt: realLaunch, reason: '',
      };
    }

    const suspended = (code, reason) => ({ ...base(), suspended: true, suspensionCode: code, reason });

    function finishedNow(reason) {
      const result = { ...base(), phase: 'finished', reason };
      clear();
      return result;
    }

    function keep(result, now) {
      last = result;
      lastAt = now;
      return result;
    }

    // The motion's segment ran past its measured ceiling plus margin: the deck came back on its own.
    function localReturn(deck) {
      const m = deck && deck.motion;
      if (!m || m.segmentRecovered !== true || !advances(deck) || !known(deck.elapsedSeconds)) return false;
      if (incidents.incoming !== null && known(m.segmentOriginAt) && m.segmentOriginAt < incidents.incoming) return false;
      return known(m.segmentCeilingSeconds) && deck.elapsedSeconds >= m.segmentCeilingSeconds + (known(m.recoveryMarginSeconds) ? m.recoveryMarginSeconds : 0);
    }

    function plausible(position, frame) {
      if (!hold || !known(position)) return false;
      const gone = Math.max(0, (frame.now - hold.at) / 1000);
      return position >= hold.held - HOLD_TOLERANCE_S && position <= hold.held + gone + jumpStep(gone);
    }

    function holdCheck(deck, reader, frame) {
      const motion = deck.motion || {};
      if (hold) {
        const recovered = (!suspendedMotion(deck) && motion.recovered !== false) || localReturn(deck);
        if (hold.id === identity(deck) && advances(deck) && recovered && plausible(deck.elapsedSeconds, frame)) {
          rebase(reader, deck.elapsedSeconds, frame);
          hold = null;
          return null;
        }
        return suspended(hold.code, TEXT.held);
      }
      if (!suspendedMotion(deck)) return null;
      const at = motion.discontinuityAt ?? null;
      const origin = phase === 'mixing' ? incidents.incoming : incidents.outgoing;
      if (at !== null && (at === origin || at === incidents.recovered)) return null;
      if (localReturn(deck)) {
        incidents.recovered = at;
        return null;
      }
      hold = { id: identity(deck), phase, held: reader.value ?? deck.elapsedSeconds, at: frame.now, code: String(motion.kind || '') };
      return suspended(hold.code, TEXT.held);
    }

    function coast(frame, omitted, age) {
      if (phase !== 'mixing' || !last || !last.active || !verifiedRecently(inReader, frame.now)) return null;
      if (!known(age) || age < 0 || age > COAST_MS || frame.explicitPause) return null;
      const dt = Math.max(0, (frame.now - lastAt) / 1000);
      const bass = round2(Math.max(0, last.bassSeconds - dt));
      const finish = round2(Math.max(0, last.finishSeconds - dt));
      return keep({
        ...base(), active: true, launchSeconds: 0, bassSeconds: bass, finishSeconds: finish,
        launchDone: true, bassDone: bass <= 0, finishDone: finish <= 0, reason: omitted ? TEXT.coastOmitted : TEXT.coastStale,
      }, frame.now);
    }

    function update(frameIn) {
      const frame = normalise(frameIn);
      if (!plan) return { ...base(), phase: 'waiting', plan: null };
      const listed = (n) => frame.decks.find((d) => Number(d.deck) === n) || null;

      const inSlot = listed(incoming.deck);
      if (inSlot && inSlot.loaded === true && identity(inSlot) !== incoming.id) return finishedNow(TEXT.replaced);
      if (phase === 'armed') {
        const outSlot = listed(outgoing.deck);
        const newer = known(frame.receivedAt) && (outReader.captureAt === null || frame.receivedAt > outReader.captureAt);
        if (outSlot && outSlot.loaded === true && identity(outSlot) !== outgoing.id) return finishedNow(TEXT.replaced);
        if (outSlot && outSlot.loaded !== true && frame.connected && newer) return finishedNow(TEXT.replaced);
        if (frame.finished || frame.retired) return finishedNow(TEXT.retired);
      }

      const age = frame.now - frame.receivedAt;
      const fresh = frame.connected && known(age) && age >= 0 && age <= FRESH_MS;
      const outDeck = deckOf(frame, outgoing);
      const inDeck = deckOf(frame, incoming);
      if (phase === 'armed' && outDeck && !outgoingRead) {
        // A position return the deck model saw before this clock armed is not a new incident.
        const m = outDeck.motion;
        if (m && m.suspended === true && Number(m.segmentAdvances) > 0 && known(m.discontinuityAt) && known(m.observedAt) && m.discontinuityAt < m.observedAt) {
          incidents.outgoing = m.discontinuityAt;
        }
      }
      if (phase === 'armed' && fresh && inDeck) {
        if (advances(inDeck)) incomingSeen = true;
        else if (!incomingSeen && suspendedMotion(inDeck)) incidents.prepared = inDeck.motion.discontinuityAt ?? null;
      }

      const timebaseDeck = phase === 'mixing' ? inDeck : outDeck;
      if (timebaseDeck && fresh) {
        const held = holdCheck(timebaseDeck, phase === 'mixing' ? inReader : outReader, frame);
        if (held) return held;
      }

      if (phase === 'mixing' && (!inDeck || !fresh)) {
        const coasted = coast(frame, !inDeck, age);
        if (coasted) return coasted;
      }
      if (!inDeck || (phase === 'armed' && !outDeck)) {
        if (last && known(frame.now) && frame.now - lastAt < PROVISIONAL_MS) return { ...last, provisional: true, reason: TEXT.uncertain };
        return suspended('', TEXT.unconfirmed);
      }

      if (phase === 'armed' && frame.mixing && fresh && canTransfer(frame)) {
        phase = 'mixing';
        const launchedAt = outgoingElapsed(outDeck, frame);
        realLaunch = round2(known(launchedAt) ? launchedAt : plan.launchAtSeconds);
        inReader = newReader();
        read(inReader, inDeck, frame, true, false);
        inReader.launchAt = inReader.value;
        incidents.incoming = incidents.prepared;
        last = null;
        lastAt = null;
      }

      if (!fresh) {
        if (last && known(age) && age <= FROZEN_MS) return { ...last, active: false, provisional: true, reason: TEXT.frozen };
        return suspended('', TEXT.unavailable);
      }

      let elapsed = null;
      let runs = false;
      if (phase === 'mixing') {
        const reading = read(inReader, inDeck, frame, true, true);
        if (inReader.invalid) return suspended('timebase-discontinuity', TEXT.discontinuity);
        if (inReader.launchAt === null && advances(inDeck) && reading !== null) inReader.launchAt = reading;
        runs = advances(inDeck) || verifiedRecently(inReader, frame.now);
        const estimate = estimateOf(inReader, runs, frame.now);
        if (estimate === null || inReader.launchAt === null) return suspended('', TEXT.noIncomingTime);
        elapsed = realLaunch + Math.max(0, estimate - inReader.launchAt);
        if (finishCapture !== null && frame.receivedAt > finishCapture
          && (frame.singleIncomingConfirmed || frame.now - finishLocal >= RELEASE_MS)) return finishedNow(TEXT.released);
      } else {
        read(outReader, outDeck, frame, false, false);
        outgoingRead = true;
        runs = advances(outDeck);
        elapsed = estimateOf(outReader, runs, frame.now);
      }
      if (!known(elapsed)) return suspended('', TEXT.noTime);

      const mixing = phase === 'mixing';
      const shift = mixing ? realLaunch - plan.launchAtSeconds : 0;
      let launch = mixing ? 0 : round2(Math.max(0, plan.launchAtSeconds - elapsed));
      let bass = round2(Math.max(0, plan.bassSwapAtSeconds + shift - elapsed));
      let finish = round2(Math.max(0, plan.finishAtSeconds + shift - elapsed));
      if (last && last.phase === phase && known(last.bassSeconds)) {
        if (!runs) [launch, bass, finish] = [last.launchSeconds, last.bassSeconds, last.finishSeconds];
        else [launch, bass, finish] = [Math.min(launch, last.launchSeconds), Math.min(bass, last.bassSeconds), Math.min(finish, last.finishSeconds)];
      }
      const finishDone = mixing && finish <= 0;
      let reason = TEXT.armed;
      if (mixing) reason = finishDone ? TEXT.finishReached : runs ? TEXT.mixing : TEXT.notRunning;
      if (finishDone && finishCapture === null) {
        finishCapture = frame.receivedAt;
        finishLocal = frame.now;
      }
      return keep({
        ...base(), active: runs, provisional: !runs, launchSeconds: launch, bassSeconds: bass, finishSeconds: finish,
        launchDone: mixing, bassDone: mixing && bass <= 0, finishDone, reason,
      }, frame.now);
    }

    function current() {
      let timebaseOwner = null;
      if (phase === 'mixing') timebaseOwner = { deck: incoming.deck, identity: incoming.id, role: 'incoming', reason: 'incoming-after-overlap' };
      else if (phase === 'armed') timebaseOwner = { deck: outgoing.deck, identity: outgoing.id, role: 'outgoing', reason: 'outgoing-before-launch' };
      return { phase, plan, outgoing, incoming, realLaunchAt: realLaunch, timebaseOwner };
    }

    return { arm, update, clear, canTransfer, current };
  }

  const api = Object.freeze({ create, identity });
  root.VexMoraCoachClock = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
