/* The LIVE desk seen from the other windows: the snapshot the main window
   broadcasts and the commands it accepts back. Pure: the engine hands in its
   state and the actions a command may trigger. */
(function (root) {
  'use strict';

  const LIMITS = Object.freeze({ suggestions: 8, next: 60, history: 50, sections: 24, wave: 96, styles: 13, cues: 64, grid: 100 });
  // Windows whose commands the desk obeys; the road-map window shows outside HTML and is not one of them.
  const COMMAND_SENDERS = Object.freeze(['live-float', 'live-coach', 'live-service']);
  const CONFIG_KEYS = Object.freeze(['direction', 'targetEnergy', 'mode', 'source', 'styleTarget']);

  const present = (value) => value !== undefined && value !== null && String(value).trim() !== '';
  const text = (value) => (present(value) ? String(value) : '');
  const finiteOr = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
  const list = (value) => (Array.isArray(value) ? value : []);

  function sessionId(now, random) {
    return 'live-' + now + '-' + Math.floor(random * 36 ** 8).toString(36);
  }

  // ---- per-track pieces ----------------------------------------------------

  const cuesOf = (track) => list(track && (track.cuePoints || track.cues)).slice(0, LIMITS.cues);
  const gridOf = (track) => list(track && (track.beatGrid || track.beatgrid)).slice(0, LIMITS.grid);
  const sectionsOf = (track) => list(track && track.audioSections).slice(0, LIMITS.sections);
  const vocalsOf = (track) => (track ? (track.djVocals ?? track.vocals ?? '') : '');

  function waveOf(track) {
    const wave = root.VexMoraWaveform;
    if (!track || !wave || typeof wave.fromTrack !== 'function') return null;
    try {
      const data = wave.fromTrack(track);
      if (!Array.isArray(data) || !data.length || !data.every((v) => typeof v === 'number' && Number.isFinite(v))) return null;
      return wave.resample(data, LIMITS.wave).map((v) => Math.round(v * 1000) / 1000);
    } catch {
      return null;
    }
  }

  function deckOf(d, ctx) {
    const matched = d.loaded ? ctx.match(d) : { kind: 'none', track: null };
    const track = matched.kind === 'exact' ? matched.track : null;
    const energy = track && typeof track.energy === 'number' && Number.isFinite(track.energy) ? track.energy : null;
    return {
      deck: d.deck,
      identity: null,
      loaded: !!d.loaded,
      loopActive: null,
      advanced: ctx.recovering ? false : !!d.advanced,
      playing: !!d.playing,
      motion: d.motion || null,
      elapsedDelta: finiteOr(d.elapsedDelta, null),
      title: text(d.title),
      artist: text(d.artist),
      bpm: d.bpm ?? null,
      key: text(d.key),
      energy,
      genre: text(track && track.genre),
      djVocals: vocalsOf(track),
      location: text(track && track.location),
      duration: track ? finiteOr(Number(track.duration), null) : null,
      artworkUrl: text(track && track.artworkUrl),
      audioSections: sectionsOf(track),
      waveform: waveOf(track),
      cues: cuesOf(track),
      beatgrid: gridOf(track),
      xmlMatch: d.loaded ? matched.kind : 'none',
      elapsedSeconds: d.elapsedSeconds ?? null,
      remainingSeconds: d.remainingSeconds ?? null,
      syncMaster: ctx.recovering ? false : !!d.syncMaster,
      syncMasterCandidate: ctx.recovering ? false : !!d.syncMasterCandidate,
      syncMasterSource: text(d.syncMasterSource),
      source: d.loaded ? text(ctx.deckSource(d)) || 'Source inconnue' : 'Vide',
    };
  }

  function trackFields(track, ctx) {
    const source = ctx.sourceOf(track) || {};
    return {
      genre: text(track.genre), djVocals: vocalsOf(track), location: text(track.location),
      rawLocation: text(track.rawLocation || track.location), duration: finiteOr(Number(track.duration), null),
      artworkUrl: text(track.artworkUrl), audioSections: sectionsOf(track), cues: cuesOf(track), beatgrid: gridOf(track),
      source: text(source.label) || text(source.type), dragPath: ctx.dragPath(track) || null, info: source,
    };
  }

  function suggestionOf(row, ctx) {
    const track = row.track || {};
    const f = trackFields(track, ctx);
    return {
      id: text(track.id), name: text(track.name || track.title), artist: track.unknownArtist ? '' : text(track.artist),
      bpm: track.bpm ?? null, key: text(track.key), energy: row.energy ?? null, score: row.score ?? 0, planned: !!row.planned,
      genreStatus: row.genreStatus === 'unverified' ? 'unverified' : 'allow', genreReason: text(row.genreReason),
      styleFit: finiteOr(row.styleFit, 0), genre: f.genre, djVocals: f.djVocals, location: f.location, rawLocation: f.rawLocation,
      duration: f.duration, artworkUrl: f.artworkUrl, audioSections: f.audioSections, cues: f.cues, beatgrid: f.beatgrid,
      source: f.source, sourceKind: ['local', 'streaming'].includes(f.info.type) ? f.info.type : 'unknown',
      provider: f.info.provider && f.info.provider !== 'unknown' ? String(f.info.provider) : '', dragPath: f.dragPath,
    };
  }

  function nextRowOf(row, ctx) {
    const entry = row.entry;
    const track = row.track;
    if (!track) {
      return { id: entry.id, fingerprint: entry.fingerprint, name: entry.name, artist: entry.artist, missing: true, played: !!ctx.played(entry), source: 'Entrée non retrouvée', dragPath: null };
    }
    const f = trackFields(track, ctx);
    return {
      id: entry.id, fingerprint: entry.fingerprint, name: text(track.name || track.title), artist: text(track.artist),
      bpm: track.bpm ?? null, key: text(track.key), energy: typeof track.energy === 'number' && Number.isFinite(track.energy) ? track.energy : null,
      genre: f.genre, djVocals: f.djVocals, location: f.location, rawLocation: f.rawLocation, duration: f.duration,
      artworkUrl: f.artworkUrl, audioSections: f.audioSections, cues: f.cues, beatgrid: f.beatgrid, source: f.source,
      dragPath: f.dragPath, missing: false, played: !!ctx.played(track),
    };
  }

  // ---- the snapshot ----------------------------------------------------------

  function referenceOf(track) {
    return track ? { artist: text(track.artist), title: text(track.title), deck: track.deck ?? null, confirmed: track.confirmed !== false } : null;
  }

  function currentOf(S, ctx) {
    const c = S.current;
    if (!c) return null;
    const kind = text(c.matchKind) || 'none';
    const exact = kind === 'exact' || kind === 'explicit-library';
    const track = exact && present(c.matchedId) ? ctx.findTrack(c.matchedId) : null;
    return {
      artist: text(c.artist), title: text(c.title), deck: c.deck ?? null, confirmed: c.confirmed !== false, inactive: !!c.inactive,
      genre: text(track && track.genre), location: text(track && track.location), xmlMatch: kind,
    };
  }

  function preparedOf(S) {
    const p = S.preparedTrack;
    if (!p) return null;
    const bpm = Number(p.bpm);
    return { artist: text(p.artist), title: text(p.title), deck: S.preparedDeck || p.deck || null, bpm: Number.isFinite(bpm) && bpm > 0 ? bpm : 0, key: text(p.key), confirmed: false };
  }

  // The JSON the receivers compare: the snapshot's fields in the documented order.
  function build(ctx) {
    const S = ctx.S;
    const capture = S.lastResult || null;
    const focus = S.focus;
    const shown = list(ctx.suggestions).slice(0, LIMITS.suggestions);
    const confirmed = focus && (focus.status === 'confirmed' || focus.status === 'manual');
    const deckCtx = Object.assign({ recovering: !!S.recovering }, ctx);
    return {
      liveSessionId: ctx.sessionId,
      liveSequence: ctx.sequence,
      mode: 'legacy-bridge',
      connected: !!S.connected,
      bridgeReachable: !!S.bridgeReachable,
      recovering: !!S.recovering,
      recoveryCause: S.recoveryCause || null,
      qualityHold: S.qualityHold ? {
        cause: S.qualityHold.cause, decks: list(S.qualityHold.decks).slice(), global: !!S.qualityHold.global, originalCaptureAt: S.qualityHold.originalCaptureAt ?? null,
      } : null,
      playbackDoubt: S.playbackDoubt || null,
      lastError: text(S.lastError),
      manualDeck: S.manualDeck || 0,
      showExtra: !!S.showExtra,
      focusStatus: focus ? focus.status : 'waiting',
      focusDeck: focus && focus.deck ? focus.deck : null,
      prepared: preparedOf(S),
      styleOptions: list(ctx.styleOptions).slice(0, LIMITS.styles),
      current: currentOf(S, ctx),
      direction: Object.assign({}, S.direction),
      intentFeedback: ctx.intentFeedback || null,
      scene: ctx.scene || null,
      performance: capture && capture.performance ? capture.performance : null,
      scannedAt: capture && typeof capture.scannedAt === 'string' ? capture.scannedAt : '',
      bridgeVersion: capture ? text(capture.version) : '',
      masterDiagnostic: capture ? capture.syncMasterDiagnostic || '' : '',
      visualCalibrationActive: !!(capture && capture.visualCalibrationActive),
      decks: list(S.decks).map((d) => deckOf(d, deckCtx)),
      suggestions: shown.map((row) => suggestionOf(row, ctx)),
      suggestionsProvisional: !!ctx.provisional || (shown.length > 0 && !confirmed),
      suggestionsUpdating: !!ctx.updating,
      suggestionReference: referenceOf(ctx.reference),
      next: list(ctx.nextRows).slice(0, LIMITS.next).map((row) => nextRowOf(row, ctx)),
      playedCount: ctx.playedCount || 0,
      history: list(ctx.history).slice(0, LIMITS.history).map((e) => ({ artist: text(e.artist), title: text(e.title), deck: e.deck ?? null, at: e.at ?? null })),
      stamp: ctx.now,
      transport: capture && capture.transport ? { nativeRequestedAt: capture.transport.nativeRequestedAt, nativeReceivedAt: capture.transport.nativeReceivedAt } : null,
      desktopReceivedAt: S.lastUpdated || null,
    };
  }

  // Changes when the playback truth the other windows act on changes.
  function truthSignature(S, identity) {
    const id = (track) => (track ? identity(track) : null);
    return JSON.stringify({
      current: S.current ? [id(S.current), S.current.deck ?? null, !!S.current.inactive] : null,
      prepared: S.preparedTrack ? [id(S.preparedTrack), S.preparedDeck || null] : null,
      focus: S.focus ? [S.focus.status, S.focus.deck ?? null] : null,
      decks: list(S.decks).map((d) => [d.deck, !!d.loaded, !!d.advanced, d.loaded ? identity(d) : null]),
    });
  }

  // ---- commands --------------------------------------------------------------

  // One per desk: remembers the last accepted config so older ones from any window are dropped.
  function commands(actions) {
    let lastConfig = null;
    const isConfigOlder = (sentAt, seq) => {
      if (!lastConfig) return false;
      if (sentAt < lastConfig.sentAt) return true;
      return sentAt === lastConfig.sentAt && !(finiteOr(seq, -Infinity) > lastConfig.seq);
    };
    const handlers = {
      config(p) {
        if (!CONFIG_KEYS.includes(p.key)) return false;
        if (typeof p.sentAt === 'number' && Number.isFinite(p.sentAt)) {
          if (isConfigOlder(p.sentAt, p.seq)) return false;
          lastConfig = { sentAt: p.sentAt, seq: finiteOr(p.seq, -Infinity) };
        }
        actions.config(p.key, p.value);
        return true;
      },
      deck(p) {
        if (!Number.isInteger(p.value) || p.value < 0 || p.value > 4) return false;
        actions.deck(p.value);
        return true;
      },
      showExtra(p) {
        if (typeof p.value !== 'boolean') return false;
        actions.showExtra(p.value);
        return true;
      },
      resetHistory: () => { actions.resetHistory(); return true; },
      addNext: (p) => present(p.id) && actions.addNext(String(p.id), p.fingerprint) !== false,
      removeNext: (p) => present(p.id) && present(p.fingerprint) && actions.removeNext(String(p.id), String(p.fingerprint)) !== false,
      connect: () => { actions.connect(); return true; },
      stop: () => { actions.stop(); return true; },
      refresh: () => { actions.refresh(); return true; },
    };
    // → true when the command was obeyed.
    return function handle(packet, sender) {
      if (!COMMAND_SENDERS.includes(sender)) return false;
      if (!packet || typeof packet !== 'object' || Array.isArray(packet)) return false;
      const handler = Object.prototype.hasOwnProperty.call(handlers, packet.action) ? handlers[packet.action] : null;
      return handler ? handler(packet) : false;
    };
  }

  root.VexMoraLiveSnapshot = Object.freeze({ LIMITS, COMMAND_SENDERS, sessionId, build, truthSignature, commands, waveOf });
})(typeof window !== 'undefined' ? window : globalThis);
