/* The coach engine: turns each LIVE snapshot into one coach advice (reference
   deck, next track, transition plan, clock and countdown, texts) and assembles
   the coach snapshot. Control requests live in live-coach-control.js, the
   texts in live-coach-texts.js. Pure: the page hands in the clock, the event
   emitter, the analyses and the text system. */
(function (root) {
  'use strict';

  const { known, fold, titleOf, identity: deckIdentity } = root.VexMoraCoachCommon;

  const LIVE_PACKET_MS = 7000;
  const LIVE_SAMPLE_MS = 9500;
  const COUNTDOWN_SAMPLE_MS = 8500;
  const EXTRAPOLATE_MAX_S = 7.5;
  const END_REMAINING_S = 1.5;
  const ROUTE_MAX_MS = 30 * 60 * 1000;
  const TEMPO_GAP = 0.025;
  const PUBLISH_MS = 450;
  const ENVELOPE_MAX = 220;
  const MODES = Object.freeze(['auto', 'break-drop', 'groove-groove', 'drop-drop', 'phrase-phrase', 'outro']);
  const FOCUS_RETAIN = ['transition', 'ambiguous', 'loaded', 'retained'];

  const obj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const rows = (v) => (Array.isArray(v) ? v.filter(obj) : []);
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  const trackId = (t) => `${fold(t && t.artist)}|${fold(titleOf(t))}`;
  // Audio identity of a track: folded artist and title; none without a title.
  const audioIdentity = (t) => (obj(t) && fold(titleOf(t)) ? trackId(t) : '');
  const copy = (v) => (obj(v) ? JSON.parse(JSON.stringify(v)) : null);

  function dateOf(value) {
    if (known(value)) return value;
    if (typeof value === 'string' && value) {
      const t = Date.parse(value);
      return Number.isFinite(t) ? t : NaN;
    }
    return NaN;
  }

  // Sample time of a packet: its scan time, else now minus the capture age, else its arrival.
  function sampleTime(p, now, acceptedAt) {
    const scanned = dateOf(p && p.scannedAt);
    if (Number.isFinite(scanned) && scanned > 0) return Math.min(scanned, now);
    const age = num(p && p.performance && p.performance.ageMs);
    if (age !== null && age >= 0) return now - age;
    return acceptedAt;
  }

  function captureKnown(p, now) {
    const scanned = dateOf(p && p.scannedAt);
    const age = num(p && p.performance && p.performance.ageMs);
    return (Number.isFinite(scanned) && scanned > 0 && scanned <= now) || (age !== null && age >= 0);
  }

  function cueOf(track, xml) {
    let list = Array.isArray(track && track.cues) ? track.cues : Array.isArray(track && track.cuePoints) ? track.cuePoints : null;
    if (!list && xml && typeof xml.cuesOf === 'function') {
      try { list = xml.cuesOf(track); } catch (error) { list = null; }
    }
    const out = [];
    for (const c of rows(list)) {
      const seconds = num(c.seconds) !== null ? c.seconds : num(c.start);
      if (seconds === null || seconds < 0) continue;
      const n = num(c.num) !== null ? c.num : -1;
      out.push({ seconds, name: String(c.name ?? '').slice(0, 100), num: n, kind: c.kind ? String(c.kind) : n >= 0 ? 'hotcue' : 'memory' });
      if (out.length >= 64) break;
    }
    return out;
  }

  const advances = (d) => !!d && d.loaded === true && d.advanced === true;

  function create(env) {
    const m = env.modules || {};
    const now = () => env.now();
    const emit = (name, payload) => {
      try { return Promise.resolve(env.emit(name, payload)); } catch (error) { return Promise.reject(error); }
    };
    const clock = m.clock ? m.clock.create() : null;
    const cycle = m.cycle ? m.cycle.create() : null;
    const mix = m.cycle ? m.cycle.createMixSession() : null;

    const state = {
      last: null, lastPayloadAt: 0, serviceSessionId: `service-${now()}-${Math.random().toString(36).slice(2, 10) || '0'}`,
      coachLastAck: null, snapshotSequence: 0, controlId: 0, incomingDeck: 0, phraseBars: 16, transitionMode: 'auto',
      manualMaster: 0, lastMasterEvidence: '', selectedTarget: null, selectedTargetOrigin: '', recoveryRoute: null,
      lastRecoveryOptions: null, published: null, lastCoachSnapshotAt: 0, lastPublishedControlId: 0, lastPublishedPhase: 'waiting',
      pendingTimer: null,
    };
    const caches = { locked: null, metadata: null, previews: null, lastReference: null, mixFrame: null, mixLifecycle: null, targetSignature: '' };

    function invalidateTargetPlan() {
      caches.locked = null;
      caches.metadata = null;
      caches.previews = null;
    }

    const analysisFor = (track, deck) => {
      if (!obj(track) || typeof env.analysisFor !== 'function') return null;
      const id = audioIdentity(track);
      const valid = (a) => obj(a) && a.fileConfirmed === true && (!a.trackIdentity || a.trackIdentity === id);
      const byDeck = deck ? env.analysisFor(track, deck) : null;
      if (valid(byDeck)) return byDeck;
      const byId = env.analysisFor(track);
      return valid(byId) ? byId : null;
    };
    const xml = () => (typeof env.xml === 'function' ? env.xml() : null);

    function clockValid(p, t) {
      const age = t - sampleTime(p, t, state.lastPayloadAt);
      return !!p && p.connected === true && !p.recovering && !(p.performance && p.performance.stale)
        && state.lastPayloadAt > 0 && t - state.lastPayloadAt < LIVE_PACKET_MS && age < LIVE_SAMPLE_MS;
    }

    // ---- target selection -------------------------------------------------------

    function syncTarget(p, t) {
      const route = state.recoveryRoute;
      if (route && t - route.createdAt > ROUTE_MAX_MS) state.recoveryRoute = null;
      else if (route) {
        const bridgeOn = (obj(p.current) && audioIdentity(p.current) === route.bridgeIdentity)
          || rows(p.decks).some((d) => advances(d) && audioIdentity(d) === route.bridgeIdentity);
        if (bridgeOn) {
          const dest = route.destination;
          state.recoveryRoute = null;
          if (dest && dest.played !== true && audioIdentity(dest) !== route.bridgeIdentity) {
            state.selectedTarget = copy(dest);
            state.selectedTargetOrigin = 'bridge-destination';
            invalidateTargetPlan();
          }
        }
      }
      if (state.selectedTarget && m.sync) {
        const r = m.sync.reconcile(state.selectedTarget, state.selectedTargetOrigin, p);
        state.selectedTarget = r.target;
        state.selectedTargetOrigin = r.target ? r.origin : '';
      }
      const eff = m.sync ? m.sync.effective(p, state.selectedTarget) : state.selectedTarget;
      const sig = m.sync ? m.sync.signature(eff) : JSON.stringify(eff);
      if (sig !== caches.targetSignature) {
        caches.targetSignature = sig;
        invalidateTargetPlan();
      }
      return eff;
    }

    function chooseTarget(track, origin) {
      if (origin !== 'recovery-bridge' && origin !== 'bridge-destination') state.recoveryRoute = null;
      state.selectedTarget = copy(track);
      state.selectedTargetOrigin = origin || (m.sync ? m.sync.inferOrigin(state.last, track) : '') || 'explicit';
      state.incomingDeck = 0;
      invalidateTargetPlan();
      if (state.last) render(state.last, true);
    }

    function prepareBridge(bridge, destination) {
      state.recoveryRoute = { bridgeIdentity: audioIdentity(bridge), destination: copy(destination), createdAt: now() };
      chooseTarget(bridge, 'recovery-bridge');
    }

    // ---- advice -----------------------------------------------------------------

    function workingDecks(p, t) {
      const age = Math.max(0, t - sampleTime(p, t, state.lastPayloadAt));
      const valid = clockValid(p, t);
      const advance = Math.min(EXTRAPOLATE_MAX_S, age / 1000);
      return rows(p.decks).filter((d) => known(Number(d.deck))).map((d) => {
        if (!valid || !advances(d) || num(d.elapsedSeconds) === null) return { ...d };
        const remaining = num(d.remainingSeconds);
        return { ...d, elapsedSeconds: d.elapsedSeconds + advance, remainingSeconds: remaining === null ? remaining : Math.max(0, remaining - advance) };
      });
    }

    function staleOf(p, t) {
      const age = t - sampleTime(p, t, state.lastPayloadAt);
      return p.connected !== true || !!p.recovering || !!(p.performance && p.performance.stale)
        || t - state.lastPayloadAt >= LIVE_PACKET_MS || age >= LIVE_SAMPLE_MS;
    }

    function lifecycleFor(p, decks, stale) {
      const current = clock ? clock.current() : { phase: 'waiting' };
      let held = false;
      if (current.phase === 'mixing' && !stale) {
        const inc = decks.find((d) => d.loaded === true && current.incoming && deckIdentity(d) === current.incoming.id);
        held = !inc || !advances(inc) || !!(inc.motion && inc.motion.suspended === true);
      }
      if (!mix) return { phase: 'waiting', reference: null, retired: [], active: [] };
      if ((caches.mixFrame === p || held) && caches.mixLifecycle) return caches.mixLifecycle;
      let shown = decks;
      if (current.phase === 'armed' && !clock.canTransfer({ connected: p.connected === true, now: now(), receivedAt: sampleTime(p, now(), state.lastPayloadAt), decks: rows(p.decks) })) {
        const inc = current.incoming;
        shown = decks.map((d) => (inc && Number(d.deck) === Number(inc.deck) ? { ...d, advanced: false, elapsedSeconds: null } : d));
      }
      const life = mix.update(shown, !stale && p.connected === true);
      caches.mixFrame = p;
      caches.mixLifecycle = life;
      return life;
    }

    function coachFor(p, eff) {
      const t = now();
      let decks = workingDecks(p, t);
      const stale = staleOf(p, t);
      const life = lifecycleFor(p, decks, stale);
      const retiredNow = Array.isArray(life.retired) && life.retired.length > 0;
      const isRetired = (d) => !!mix && mix.retired(d);
      decks = decks.filter((d) => !isRetired(d));
      if (state.incomingDeck && !decks.some((d) => d.loaded === true && Number(d.deck) === state.incomingDeck)) state.incomingDeck = 0;
      if (state.selectedTarget && rows(p.decks).some((d) => isRetired(d) && m.coach && m.coach.sameTrack(d, state.selectedTarget))) {
        state.selectedTarget = null;
        state.selectedTargetOrigin = '';
        invalidateTargetPlan();
      }
      if (retiredNow) {
        const manual = rows(p.decks).find((d) => Number(d.deck) === Number(p.manualDeck) && isRetired(d));
        if (manual && Number(p.manualDeck) > 0) emit('vexmora-live-command', { action: 'deck', value: 0 }).catch(() => {});
        const lr = caches.lastReference;
        if (lr && rows(p.decks).some((d) => Number(d.deck) === lr.deck && isRetired(d) && fold(titleOf(d)) === fold(lr.title))) caches.lastReference = null;
        invalidateTargetPlan();
      }
      const base = { decks, stale, life, mixDecks: [], postMixIncomingSolo: false, mixInProgress: false, reference: null, referenceStatus: '' };
      const current = clock ? clock.current() : { phase: 'waiting' };
      const master = m.coach ? m.coach.masterState(decks, stale) : { state: 'stale', label: '' };
      if (current.phase === 'mixing') {
        const solo = life.phase === 'ready' && !!life.reference && current.incoming
          && Number(life.reference.deck) === Number(current.incoming.deck) && deckIdentity(life.reference) === current.incoming.id;
        return { ...base, advice: { status: 'mixing', route: 'MIX EN COURS · CHRONO ENTRANT', master, from: null, to: null, plan: null }, mixInProgress: true, postMixIncomingSolo: solo, mixDecks: life.active };
      }
      if (life.phase === 'mixing') {
        invalidateTargetPlan();
        return { ...base, advice: { status: 'mixing', route: 'MIX EN COURS · CHARGE LE PROCHAIN', master, from: null, to: null, plan: null }, mixInProgress: true, mixDecks: life.active };
      }
      if (life.phase === 'finished') return { ...base, advice: { status: 'finished', route: 'EN ATTENTE · NOUVEAU MORCEAU', master, from: null, to: null, plan: null } };

      // Reference deck.
      const loaded = (n) => decks.find((d) => d.loaded === true && Number(d.deck) === Number(n)) || null;
      let ref = null;
      let refStatus = '';
      if (life.phase === 'ready' && life.reference) {
        ref = loaded(life.reference.deck);
        refStatus = 'confirmed';
      }
      if (!stale) {
        const manual = Number(p.manualDeck) > 0 ? loaded(p.manualDeck) : null;
        if (manual && !retiredNow && (life.phase !== 'ready' || advances(manual))) {
          ref = manual;
          refStatus = 'manual';
        }
        if (!ref && ['confirmed', 'manual', 'retained'].includes(p.focusStatus)) {
          ref = loaded(p.focusDeck);
          refStatus = ref ? p.focusStatus : '';
        }
        if (ref) caches.lastReference = { deck: Number(ref.deck), title: titleOf(ref), artist: String(ref.artist || '') };
        const lr = caches.lastReference;
        if (!ref && lr && FOCUS_RETAIN.includes(p.focusStatus)) {
          const d = loaded(lr.deck);
          if (d && m.coach && m.coach.sameTrack(d, lr)) {
            ref = d;
            refStatus = 'retained';
          } else if (!d) caches.lastReference = null;
        }
        if (!ref && obj(p.current) && Number(p.current.deck) > 0) {
          const d = loaded(p.current.deck);
          if (d && m.coach && m.coach.sameTrack(d, p.current)) {
            ref = d;
            refStatus = p.current.confirmed ? 'confirmed' : 'retained';
          }
        }
      }
      if (cycle) {
        const raw = ref ? rows(p.decks).find((d) => Number(d.deck) === Number(ref.deck)) : null;
        const guard = cycle.update(raw || null, null, !stale && p.connected === true);
        if (guard.blocked) return { ...base, advice: { status: 'finished', route: 'EN ATTENTE · NOUVEAU MORCEAU', master, from: null, to: null, plan: null } };
      }
      let incomingDeck = state.incomingDeck;
      if (!incomingDeck && obj(p.prepared) && Number(p.prepared.deck) > 0) {
        const n = Number(p.prepared.deck);
        const holder = decks.find((d) => d.loaded === true && Number(d.deck) === n && m.coach && m.coach.sameTrack(d, p.prepared)) || loaded(n);
        if (holder && (!ref || Number(holder.deck) !== Number(ref.deck))) incomingDeck = n;
      }
      const input = {
        decks, focusDeck: ref ? ref.deck : 0, focusStatus: ref ? refStatus : '', incomingDeck, selectedTarget: state.selectedTarget,
        transitionMode: state.transitionMode, next: p.next, scene: p.scene, phraseBars: state.phraseBars, direction: p.direction,
        suggestions: p.suggestions, outgoingCues: ref ? cueOf(ref, xml()) : [], referenceAnalysis: ref ? analysisFor(ref, ref.deck) : null,
        recovering: stale, timing: m.timing,
      };
      let advice = m.coach ? m.coach.evaluate(input) : { status: 'waiting', master, from: null, to: null, plan: null };
      if (m.coach && advice.to && advice.status !== 'waiting') {
        const onDeck = advice.actual === true ? advice.to.deck : undefined;
        advice = m.coach.evaluate({ ...input, incomingAnalysis: analysisFor(advice.to, onDeck), incomingCues: cueOf(advice.to, xml()) });
      }
      return { ...base, advice, reference: ref, referenceStatus: refStatus, eff };
    }

    // ---- plans --------------------------------------------------------------------

    const jsonOf = (v) => JSON.stringify(v ?? null);

    function lockKey(out, inc) {
      return [audioIdentity(out), out.deck, audioIdentity(inc), inc.deck || 0, state.phraseBars, state.transitionMode,
        (state.last && state.last.direction && state.last.direction.direction) || '', jsonOf(cueOf(out, xml())), jsonOf(cueOf(inc, xml())),
        jsonOf(out.beatgrid), !!analysisFor(out, out.deck), !!analysisFor(inc, inc.deck)].join('|');
    }

    // A locked plan the outgoing deck has played past (a seek forward, or no mix through
    // its whole window) is planned again: kept, all its stages would read as reached.
    function spent(plan, out, advice) {
      if (advice.status === 'mixing' || (clock && clock.current().phase === 'mixing')) return false;
      const elapsed = num(out.elapsedSeconds);
      const finish = num(plan.finishAtSeconds);
      return elapsed !== null && finish !== null && elapsed > finish;
    }

    function metadataFor(out, inc, mode) {
      try {
        return m.timing.metadataPlan({ from: out, to: inc, phraseBars: state.phraseBars, mode,
          outgoingCues: cueOf(out, xml()), incomingCues: cueOf(inc, xml()), outgoingGrid: out.beatgrid ?? [], incomingGrid: inc.beatgrid ?? [] });
      } catch (error) {
        return null;
      }
    }

    function metadataFallback(p, out, inc) {
      if (!m.timing || p.connected !== true || p.recovering) return null;
      const key = [audioIdentity(out), audioIdentity(inc), out.deck, inc.deck, state.phraseBars, state.transitionMode,
        jsonOf(cueOf(out, xml())), jsonOf(cueOf(inc, xml())), jsonOf(out.beatgrid), out.bpm, inc.bpm,
        (num(out.elapsedSeconds) ?? 0) + (num(out.remainingSeconds) ?? 0)].join('|');
      const cached = caches.metadata;
      if (cached && cached.key === key && num(out.elapsedSeconds) !== null && out.elapsedSeconds <= cached.plan.launchAtSeconds + 2) return cached.plan;
      const plan = metadataFor(out, inc, state.transitionMode);
      if (!obj(plan) || plan.status !== 'metadata') return null;
      caches.metadata = { key, plan };
      return plan;
    }

    function liveCountdown(p, plan, out, inc, refStatus, t) {
      if (!plan || num(plan.launchAtSeconds) === null || !inc || !out) return null;
      if (p.connected !== true || p.recovering || refStatus === 'retained' || !advances(out) || num(out.elapsedSeconds) === null || !state.lastPayloadAt) return null;
      const age = t - sampleTime(p, t, state.lastPayloadAt);
      if (age < 0 || age > COUNTDOWN_SAMPLE_MS) return null;
      const warnings = Array.isArray(plan.warnings) ? plan.warnings.join(' ') : '';
      if (plan.status === 'ready' && plan.gridReady !== true && /BPM de lecture diffère|durée annoncée par Rekordbox diffère/.test(warnings)) return null;
      if (plan.status !== 'metadata') {
        const gap = (deck) => {
          const a = analysisFor(deck, deck.deck);
          const tempo = a && num(Number(a.bpm));
          const bpm = num(Number(deck.bpm));
          return tempo && bpm !== null && Math.abs(bpm - tempo) > TEMPO_GAP * tempo;
        };
        if (gap(out) || gap(inc)) return null;
      }
      return Math.max(0, plan.launchAtSeconds - out.elapsedSeconds);
    }

    function previews(out, inc, upcoming, plan) {
      if (!inc || !out || !upcoming || !m.timing) return {};
      const duration = (num(out.elapsedSeconds) ?? 0) + (num(out.remainingSeconds) ?? 0);
      const key = [audioIdentity(out), audioIdentity(inc), out.bpm, inc.bpm, Math.round(duration / 2), state.phraseBars,
        jsonOf(cueOf(out, xml())), jsonOf(cueOf(inc, xml())), jsonOf(out.beatgrid), jsonOf(inc.beatgrid), Math.floor((num(out.elapsedSeconds) ?? 0) / 5)].join('|');
      if (!caches.previews || caches.previews.key !== key) {
        const options = {};
        for (const mode of MODES) {
          const r = metadataFor(out, inc, mode);
          if (obj(r) && num(r.launchAtSeconds) !== null) options[mode] = modePreview(mode, r, true);
        }
        caches.previews = { key, options };
      }
      const result = { ...caches.previews.options };
      if (plan && num(plan.launchAtSeconds) !== null) {
        result[state.transitionMode] = modePreview(state.transitionMode, { ...plan, basisLabel: plan.basisLabel || 'Plan musical' }, plan.gridReady !== true);
      }
      return result;
    }

    const modePreview = (mode, r, estimate) => ({
      mode, launchAtSeconds: r.launchAtSeconds, bassSwapAtSeconds: num(r.bassSwapAtSeconds), finishAtSeconds: num(r.finishAtSeconds),
      launchLabel: r.launchLabel || '', bassSwapLabel: r.bassSwapLabel || '', finishLabel: r.finishLabel || '', basisLabel: r.basisLabel || '', estimate,
    });

    // ---- render -------------------------------------------------------------------

    function render(p, local) {
      if (!obj(p)) return null;
      const eff = syncTarget(p, now());
      const advice = renderCoach(p, eff);
      if (typeof env.requestAudio === 'function' && advice) {
        try { env.requestAudio({ outgoing: advice.from || null, incoming: advice.to || null }); } catch (error) { /* the audio side is optional */ }
      }
      return advice;
    }

    function resetAll() {
      if (clock) clock.clear();
      if (cycle) cycle.reset();
      if (mix) mix.reset();
      invalidateTargetPlan();
      caches.lastReference = null;
      caches.mixFrame = null;
      caches.mixLifecycle = null;
    }

    function renderCoach(p, eff) {
      const t = now();
      if (p.connected === true && !p.recovering && p.performance && p.performance.captureState === 'confirmed-empty' && !rows(p.decks).some((d) => d.loaded === true)) resetAll();
      const r = coachFor(p, eff);
      let advice = r.advice;
      const master = advice.master || { state: 'stale', label: '' };
      state.lastMasterEvidence = master.label || '';
      const out = advice.from || null;
      const inc = advice.to || null;
      const incLoaded = !!inc && advice.actual === true;
      let plan = incLoaded && advice.plan && advice.plan.status === 'ready' ? advice.plan : null;
      if (out && incLoaded && advice.status !== 'finished') {
        const key = lockKey(out, inc);
        if (caches.locked && caches.locked.key === key && !spent(caches.locked.plan, out, advice)) plan = caches.locked.plan;
        else {
          if (!plan) plan = metadataFallback(p, out, inc);
          caches.locked = plan && num(plan.launchAtSeconds) !== null ? { key, plan } : null;
        }
      }
      if (advice.status === 'finished') {
        caches.locked = null;
        if (clock && clock.current().phase !== 'mixing') clock.clear();
      }
      if (plan && num(plan.finishAtSeconds) !== null && out && advances(out) && num(out.elapsedSeconds) !== null) {
        const raw = rows(p.decks).find((d) => Number(d.deck) === Number(out.deck));
        if (raw && advances(raw) && m.coach.sameTrack(raw, out) && num(raw.remainingSeconds) !== null && raw.remainingSeconds <= END_REMAINING_S) {
          if (cycle) cycle.finished();
          advice = { ...advice, status: 'finished', route: 'EN ATTENTE · NOUVEAU MORCEAU', plan: null };
          plan = null;
        }
      }
      if (clock && incLoaded && out && plan && advice.status !== 'finished') {
        clock.arm({ plan, outgoing: out, incoming: inc, mode: state.transitionMode, phraseBars: state.phraseBars });
      }
      let clockState = { phase: 'waiting', active: false };
      let held = clock ? clock.current() : { phase: 'waiting' };
      if (clock) {
        clockState = clock.update({
          connected: clockValid(p, t), now: t, receivedAt: sampleTime(p, t, state.lastPayloadAt), decks: rows(p.decks),
          mixing: advice.status === 'mixing',
          singleIncomingConfirmed: r.postMixIncomingSolo || (advice.status === 'ready' && !!held.incoming && !!out && Number(held.incoming.deck) === Number(out.deck)),
          retired: advice.status === 'finished' || (!!held.outgoing && !!mix && rows(p.decks).some((d) => Number(d.deck) === Number(held.outgoing.deck) && mix.retired(d))),
        });
        held = clock.current();
      }
      const countdown = advice.status === 'mixing' ? null : liveCountdown(p, plan, out, incLoaded ? inc : null, r.referenceStatus, t);
      if (master.state !== 'stale' && state.manualMaster && p.connected === true && rows(p.decks).some((d) => Number(d.deck) === state.manualMaster)) {
        state.lastMasterEvidence = `SYNC MASTER · DECK ${state.manualMaster} · DÉCLARÉ`;
      }
      const upcoming = inc || (!out && advice.status !== 'waiting' ? eff || null : null);
      const mixing = clockState.phase === 'mixing';
      const situation = {
        status: advice.status, plan, advicePlan: advice.plan || null, outgoing: out, upcoming, incomingLoaded: incLoaded,
        incomingDeck: incLoaded ? inc.deck : 0, provisional: r.referenceStatus === 'retained', route: advice.route || '',
        targetSource: advice.targetSource || '', countdown, connected: p.connected === true, clock: clockState,
        clockOutgoing: mixing && held.outgoing ? held.outgoing : null, clockIncoming: mixing && held.incoming ? held.incoming : null,
        mixing: advice.status === 'mixing' || mixing, hasAudio: !!env.hasAudio, hasTiming: !!m.timing,
        outgoingAnalysis: out ? analysisFor(out, out.deck) : null, incomingAnalysis: inc ? analysisFor(inc, incLoaded ? inc.deck : undefined) : null,
      };
      const texts = m.texts.build(situation);
      const phaseState = m.phase ? m.phase.evaluate({
        track: out, analysis: out ? analysisFor(out, out.deck) : null, mixing: mixing || advice.status === 'mixing',
        bassDone: !!clockState.bassDone, finishDone: !!clockState.finishDone, incomingReady: !!upcoming,
      }) : null;
      state.lastRecoveryOptions = plan && m.timing && typeof m.timing.recoveryOptions === 'function' && inc
        ? m.timing.recoveryOptions({ plan, outgoing: out, incoming: inc, identity: audioIdentity,
          suggestions: rows(p.suggestions).map((s) => ({ track: s, score: s.score, played: s.played === true })) }) : null;
      publish(assemble(p, { advice, plan, clockState, held, r, texts, out, inc, incLoaded, upcoming, phaseState, t }));
      return advice;
    }

    // ---- assembly ------------------------------------------------------------------

    function envelope(deck) {
      const a = analysisFor(deck, deck.deck);
      const values = a && Array.isArray(a.envelope) ? a.envelope.filter((v) => known(v)) : [];
      const k = Math.max(1, Math.ceil(values.length / 200));
      return values.filter((_, i) => i % k === 0).slice(0, ENVELOPE_MAX);
    }

    function deckEntry(d, moved) {
      const waveform = envelope(d);
      const sections = Array.isArray(d.audioSections) ? d.audioSections.slice(0, 24) : [];
      const text = (v) => (v === null || v === undefined ? '' : String(v));
      return {
        deck: Number(d.deck), loaded: d.loaded === true, advanced: d.advanced === true, playing: d.playing === true, motion: obj(d.motion) ? d.motion : null,
        elapsedDelta: num(d.elapsedDelta), title: text(titleOf(d)), artist: text(d.artist), bpm: num(Number(d.bpm)) !== null && d.bpm !== null && d.bpm !== '' ? Number(d.bpm) : null,
        key: text(d.key), artworkUrl: text(d.artworkUrl), audioSections: sections, waveform,
        waveformSource: waveform.length ? 'audio-analysis' : sections.length ? 'library-energy' : 'fallback',
        elapsedSeconds: num(moved ? moved.elapsedSeconds : d.elapsedSeconds), remainingSeconds: num(moved ? moved.remainingSeconds : d.remainingSeconds),
        syncMaster: d.syncMaster === true, syncMasterSource: text(d.syncMasterSource), syncMasterCandidate: d.syncMasterCandidate === true,
      };
    }

    function transfer(track, p) {
      if (!m.transfer || !obj(track)) return null;
      const x = xml();
      return m.transfer.record(track, p, x && typeof x.lookup === 'function' ? { lookup: x.lookup, index: x.index || null } : null);
    }

    function recoveryView(options, p) {
      if (!obj(options)) return null;
      const option = (o) => (o && o.track ? { ...transfer(o.track, p), compatibility: num(o.score) } : null);
      const bridge = options.bridge ? {
        ...option(options.bridge), firstScore: options.bridge.firstScore ?? null, secondScore: options.bridge.secondScore ?? null,
        firstRiskLabel: options.bridge.firstRiskLabel ?? '', secondRiskLabel: options.bridge.secondRiskLabel ?? '',
        firstReason: options.bridge.firstReason ?? '', secondReason: options.bridge.secondReason ?? '',
      } : null;
      return { keep: option(options.keep), alternative: option(options.alternative), bridge, destination: transfer(options.destination, p),
        directScore: num(options.directScore), recommendation: options.recommendation || null };
    }

    function assemble(p, a) {
      const numbered = rows(p.decks).filter((d) => known(Number(d.deck)));
      const { advice, plan, clockState, held, r, texts, out, inc, incLoaded, upcoming, phaseState, t } = a;
      const mixing = clockState.phase === 'mixing';
      const inForce = mixing ? clockState.plan || held.plan || null : plan;
      const retired = numbered.filter((d) => mix && mix.retired(d));
      const moved = new Map(r.decks.map((d) => [Number(d.deck), d]));
      const cueCount = (track) => (track ? cueOf(track, xml()).length : 0);
      const sampledAt = sampleTime(p, t, state.lastPayloadAt);
      const outgoingPlaying = !!out && advances(out) && r.referenceStatus !== 'retained' && clockValid(p, t);
      const owner = held && held.timebaseOwner ? held.timebaseOwner : null;
      const armedOrMixing = clockState.phase === 'armed' || mixing;
      const proof = linearProof(p, owner, clockState, t);
      const ownerEntry = owner && Array.isArray(proof.decks) ? proof.decks.find((d) => d && d.timebaseOwner === true && Number(d.deck) === Number(owner.deck)) : null;
      const truth = !!ownerEntry && ownerEntry.linear === true;
      const shown = m.texts.FIELDS.map((f) => texts[f]);
      const translated = env.show(shown, m.texts.alternatives(plan));
      const s = {
        mode: typeof p.mode === 'string' && p.mode ? p.mode : 'legacy-bridge',
        connected: p.connected === true,
        bridgeReachable: p.bridgeReachable !== false,
        focusStatus: p.focusStatus ?? '',
        current: obj(p.current) ? p.current : null,
        captureStale: !!((p.performance && p.performance.stale) || p.captureStale),
        recovering: !!p.recovering,
        recoveryCause: p.recoveryCause ?? null,
        qualityHold: obj(p.qualityHold) ? p.qualityHold : null,
        prepared: copy(p.prepared),
        controlId: state.controlId,
        estimate: !!inForce && inForce.gridReady !== true,
        manualDeck: Number(p.manualDeck) || 0,
        incomingDeck: state.incomingDeck,
        phraseBars: state.phraseBars,
        manualMaster: state.manualMaster,
        masterEvidence: state.lastMasterEvidence || 'MASTER non vérifié',
        decks: numbered.filter((d) => !(mix && mix.retired(d))).map((d) => deckEntry(d, moved.get(Number(d.deck)))),
        retiredDecks: retired.map((d) => Number(d.deck)),
        referenceDeck: mixing && held.outgoing ? Number(held.outgoing.deck) : out ? Number(out.deck) : null,
        incomingSelectedDeck: mixing && held.incoming ? Number(held.incoming.deck) : incLoaded ? Number(inc.deck) : null,
        cueSummary: inForce && inForce.cueSummary ? inForce.cueSummary : `Repères Rekordbox : ${cueCount(out)} sortant / ${cueCount(inc)} entrant.`,
      };
      m.texts.FIELDS.forEach((f, i) => { s[f] = translated.texts[i]; });
      Object.assign(s, {
        serviceSessionId: state.serviceSessionId,
        snapshotSequence: ++state.snapshotSequence,
        controlAck: state.coachLastAck,
        mainStamp: num(p.stamp),
        liveSessionId: p.liveSessionId ?? null,
        liveSequence: num(p.liveSequence),
        incomingConfirmed: mixing || incLoaded,
        clockIdentity: mixing && held.outgoing && held.incoming ? `${held.outgoing.id}#${held.incoming.id}#${JSON.stringify(inForce)}` : null,
      });
      if (armedOrMixing && owner) {
        s.clockTimebase = owner;
        s.clockPlaybackConfirmed = !!truth;
      }
      Object.assign(s, {
        incomingTransfer: mixing || advice.status === 'mixing' ? null : transfer(upcoming, p),
        coachSuggestions: rows(p.suggestions).filter((x) => x.played !== true && !rows(p.decks).some((d) => d.loaded === true && m.coach && m.coach.sameTrack(d, x)))
          .slice(0, 4).map((x) => transfer(x, p)).filter(Boolean),
        transitionMode: state.transitionMode,
        mixInProgress: mixing || advice.status === 'mixing',
        alternatives: translated.alternatives,
        outgoingElapsedSeconds: out ? num(out.elapsedSeconds) : null,
        outgoingPlaying: owner && owner.role === 'outgoing' && armedOrMixing ? !!truth : outgoingPlaying,
        previewModes: incLoaded ? previews(out, inc, upcoming, plan) : {},
        clockState,
        performancePhase: phaseState || null,
        clockReceivedAt: t,
        bridgeCapturedAt: sampledAt,
        bridgeCaptureAgeMs: Math.max(0, t - sampledAt),
        scannedAt: p.scannedAt ?? null,
        performance: obj(p.performance) ? p.performance : null,
        transport: p.transport ?? null,
        desktopReceivedAt: p.desktopReceivedAt ?? null,
        timebaseOwner: owner,
        linearProof: proof,
        playbackDoubt: obj(p.playbackDoubt) ? p.playbackDoubt : null,
        currentDeckContent: numbered.map((d) => ({ deck: Number(d.deck), title: titleOf(d), artist: String(d.artist || ''), loaded: d.loaded === true })),
        planOutgoingIdentity: held.plan && held.outgoing ? { deck: held.outgoing.deck, id: held.outgoing.id, title: held.outgoing.title || '', artist: held.outgoing.artist || '' } : null,
        captureTimestampKnown: captureKnown(p, t),
        recovery: recoveryView(state.lastRecoveryOptions, p),
      });
      return s;
    }

    // The clock names its owner by the coach's track identity; the proof keys decks its own way.
    function proofOwner(p, owner) {
      if (!obj(owner) || typeof m.truth.identity !== 'function') return owner;
      const d = rows(p.decks).find((x) => obj(x) && Number(x.deck) === Number(owner.deck) && deckIdentity(x) === owner.identity);
      return { ...owner, identity: d ? m.truth.identity(d) : '' };
    }

    function linearProof(p, owner, clockState, t) {
      if (m.truth && typeof m.truth.linearProof === 'function') {
        try { return m.truth.linearProof(p, proofOwner(p, owner), clockState, t) || {}; } catch (error) { return {}; }
      }
      return {};
    }

    // ---- publication ---------------------------------------------------------------

    const SAFETY = ['connected', 'bridgeReachable', 'captureStale', 'recovering', 'outgoingPlaying', 'clockPlaybackConfirmed', 'clockIdentity'];
    const flags = (s) => ['active', 'provisional', 'suspended'].map((f) => !!(s.clockState && s.clockState[f])).join();
    const suspendedVerdict = (s, at) => (m.companion && typeof m.companion.stages === 'function' ? !!m.companion.stages(s, at, at).suspended : false);
    // Counters and times move on every render; without anything else changed a dropped snapshot may stay dropped.
    const VOLATILE = new Set(['snapshotSequence', 'clockReceivedAt', 'bridgeCapturedAt', 'bridgeCaptureAgeMs', 'mainStamp', 'liveSequence', 'scannedAt',
      'performance', 'transport', 'desktopReceivedAt', 'controlAck', 'outgoingElapsedSeconds', 'decks', 'clockState', 'linearProof', 'performancePhase', 'count']);
    const lasting = (s) => JSON.stringify(Object.keys(s).filter((k) => !VOLATILE.has(k)).map((k) => [k, s[k]]));

    function safetyChanged(prev, s, t) {
      if (!prev) return true;
      if (SAFETY.some((k) => JSON.stringify(prev[k]) !== JSON.stringify(s[k]))) return true;
      if (flags(prev) !== flags(s)) return true;
      return suspendedVerdict(prev, prev.clockReceivedAt) !== suspendedVerdict(s, t);
    }

    function send(s, t) {
      state.published = s;
      state.lastCoachSnapshotAt = t;
      state.lastPublishedControlId = s.controlId;
      state.lastPublishedPhase = s.clockState.phase || 'waiting';
      emit('vexmora-live-coach-snapshot', s).catch(() => {});
      if (typeof env.published === 'function') env.published(s);
      if (m.companion && typeof m.companion.stages === 'function') {
        let view = null;
        try { view = m.companion.stages(s, t, t); } catch (error) { view = null; }
        if (view) emit('vexmora-coach-visual-stages', view).catch(() => {});
      }
    }

    function publish(s) {
      const t = s.clockReceivedAt;
      const prev = state.published;
      const priority = !prev || s.controlId !== state.lastPublishedControlId || (s.clockState.phase || 'waiting') !== state.lastPublishedPhase || safetyChanged(prev, s, t);
      clearPending();
      if (!priority && t - state.lastCoachSnapshotAt < PUBLISH_MS) {
        if (lasting(s) !== lasting(prev)) {
          state.pendingTimer = env.schedule(() => {
            state.pendingTimer = null;
            if (state.published === prev) send(s, now());
          }, PUBLISH_MS - (t - state.lastCoachSnapshotAt));
        }
        return false;
      }
      send(s, t);
      return true;
    }

    function clearPending() {
      if (state.pendingTimer !== null) env.cancel(state.pendingTimer);
      state.pendingTimer = null;
    }

    return {
      state, caches, render, renderCoach, coachFor, chooseTarget, prepareBridge, invalidateTargetPlan, sampleTime: (p) => sampleTime(p, now(), state.lastPayloadAt),
      captureKnown: (p) => captureKnown(p, now()), audioIdentity, emit, now, dropPlans: invalidateTargetPlan,
    };
  }

  const api = Object.freeze({ create, cueOf, sampleTime, audioIdentity, MODES });
  root.VexMoraCoachEngine = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
