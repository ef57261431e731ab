/* The LIVE desk's engine in the main window: connects to the bridge through
   the host, polls "now-playing", turns each capture into decks with one
   playback truth, interpolates the clocks for the display and stops cleanly.
   It owns all state, storage, events and host calls of the desk. */
(function (root) {
  'use strict';

  const POLL_MS = 480;
  const TRUSTED_AGE_MS = 6500;
  const MAX_ADDED_S = 6.5;
  const MOUNT_RETRY_MS = 300;
  const MOUNT_RETRIES = 120;
  const PING_TRIES = 20;
  const PING_WAIT_MS = 600;
  const CONNECT_TASK = 'vexmora-live-connect';
  const COACH_WAKE_MS = 5000;
  const KEYS = Object.freeze({
    showDecks34: 'vexmora_live_show_decks34_v404',
    direction: 'vexmora_live_direction_v407',
  });
  const NEW_SET_QUESTION = 'Démarrer un nouveau set ? L’historique des morceaux joués sera effacé. QUARNEL NEXT est conservée.';
  const REAUTHORISED = 'Titre réautorisé. Si sa platine est encore en lecture, il sera de nouveau exclu lors d’une nouvelle capture.';
  const NOW_HOLD_MS = 7000;
  const TRANSIENT_FOCUS = ['retained', 'waiting', 'loaded', 'ambiguous'];

  const doc = root.document;
  const Model = root.VexMoraLiveModel;
  const Truth = root.VexMoraLiveTruth;
  const Bridge = root.VexMoraBridge;
  const Direction = root.VexMoraLiveDirection;
  const Screen = root.VexMoraLiveScreen;
  const Next = root.VexMoraLiveNext;
  const NextDesk = root.VexMoraLiveNextDesk;
  const Snapshot = root.VexMoraLiveSnapshot;
  const History = root.VexMoraLiveHistory;
  const Accept = root.VexMoraLiveAccept;
  const Suggest = root.VexMoraLiveSuggest;
  const Paint = root.VexMoraLivePaint;
  const I = root.VexMoraI18n;
  const settings = root.VexMoraHostSettings && root.VexMoraHostSettings.bridge;
  const ENDPOINT = '127.0.0.1:' + (settings ? settings.port : '');
  const desktop = root.__QUARNEL__;
  const host = desktop && desktop.core && typeof desktop.core.invoke === 'function' ? desktop.core : null;
  if (!doc || !Model || !Truth || !Bridge || !Direction || !Screen || !Next || !NextDesk || !Snapshot || !History || !Accept || !Suggest || !Paint || !I || !settings || !host) {
    console.warn('[LIVE] Prerequisites unavailable');
    return;
  }

  const S = {
    connected: false,
    bridgeReachable: false,
    busy: false,
    pause: false,
    timer: null,
    ping: null,
    lastResult: null,
    lastError: '',
    lastUpdated: 0,
    decks: [],
    focus: null,
    current: null,
    preparedTrack: null,
    preparedDeck: 0,
    preparedAt: 0,
    manualDeck: 0,
    showExtra: false,
    noTrack: false,
    recovering: false,
    recoveryCause: null,
    bridgeLostAt: 0,
    serato: null,
    captureBusy: false,
    playbackDoubt: null,
    direction: Direction.settings(null),
    performanceLine: '',
    showAlternatives: false,
  };
  Accept.resetQuality(S);
  let H = History.create();
  let epoch = 0;
  let lastStop = Promise.resolve();
  let observer = null;
  let section = null;
  let library = { tracks: null, length: -1, first: null, last: null, index: null };
  const paint = Paint.create({ document: doc, i18n: I, screen: Screen });
  const nowShown = { key: null, activeAt: 0, bpm: null, musicalKey: '' };
  let setlistSignature = null;

  // ---- small helpers ------------------------------------------------------

  const byId = (id) => doc.getElementById(id);
  const raw = (value) => I.raw(String(value ?? ''));
  const messageOf = (error) => (typeof error === 'string' ? error : (error && error.message) || String(error));
  const failure = (french) => new Error(I.message(french));
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const invoke = (command, args) => host.invoke(command, args);
  const feedback = () => root.VexMoraFeedback || null;

  function say(id, french) {
    const node = byId(id);
    if (node) I.text(node, french);
    return node;
  }

  function setStatus(french, tone) {
    const node = say('vmLiveStatus', french);
    if (node) node.setAttribute('data-tone', tone || 'info');
  }

  // The hidden engine window is asked for without waiting, then asked for its state; its failure is not ours.
  function ensureLiveService() {
    coach.wokenAt = Date.now();
    try {
      Promise.resolve(invoke('native_ensure_live_service'))
        .then(() => emit('vexmora-live-coach-state-request', { window: 'main-live' }), () => {});
    } catch {
      // Same as a refusal.
    }
  }

  function emit(name, payload, failed) {
    const fail = typeof failed === 'function' ? failed : () => {};
    try {
      const result = desktop.event && desktop.event.emit(name, payload);
      if (result && typeof result.catch === 'function') result.catch(fail);
    } catch (error) {
      // Hand-shake emits are best effort.
      fail(error);
    }
  }

  function clock(seconds) {
    if (typeof seconds !== 'number' || !Number.isFinite(seconds)) return '—';
    const whole = Math.max(0, Math.floor(seconds));
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
  }

  function stampOf(capture) {
    const at = capture && typeof capture.scannedAt === 'string' ? Date.parse(capture.scannedAt) : NaN;
    return Number.isFinite(at) ? at : null;
  }

  const captureStale = () => !!(S.lastResult && S.lastResult.performance && S.lastResult.performance.stale);

  function capturePaused() {
    const capture = S.lastResult;
    if (!capture) return false;
    const safety = capture.performance && capture.performance.captureSafety;
    return capture.captureState === 'paused' || !!(safety && safety.paused === true);
  }

  // ---- host reads ---------------------------------------------------------

  // Bridge reads are traced when the user started the passive trace.
  function readRoute(route) {
    const traced = root.VexMoraLiveTraceDesk;
    return traced ? traced.roundtrip(route, () => readBridge(route)) : readBridge(route);
  }

  async function readBridge(route) {
    const requestedAt = Date.now();
    const reply = await invoke('native_bridge_read', { route });
    if (!reply || reply.ok !== true) throw new Error(reply && reply.error ? String(reply.error) : I.message('Réponse Bridge invalide'));
    const data = reply.data && typeof reply.data === 'object' ? Object.assign({}, reply.data) : {};
    data.transport = { nativeRequestedAt: requestedAt, nativeReceivedAt: Date.now() };
    return data;
  }

  async function tryPing() {
    try {
      return { ok: true, data: await readRoute('ping') };
    } catch (error) {
      return { ok: false, error };
    }
  }

  async function bundleStatus() {
    try {
      return await invoke('native_bridge_bundle_status');
    } catch {
      return null;
    }
  }

  // The host may be starting the bridge at this very moment: wait for it, then ask for it.
  async function pingWithRecovery() {
    const first = await tryPing();
    if (first.ok) return first.data;
    let status = await bundleStatus();
    if (!status || status.bundled === false) throw first.error;
    for (let i = 0; i < PING_TRIES && status && status.starting; i += 1) {
      await wait(PING_WAIT_MS);
      const again = await tryPing();
      if (again.ok) return again.data;
      status = await bundleStatus();
    }
    const before = await tryPing();
    if (before.ok) return before.data;
    try {
      await invoke('native_bridge_ensure');
    } catch (error) {
      if (!messageOf(error).includes('déjà en cours')) throw error;
    }
    for (let i = 0; i < PING_TRIES; i += 1) {
      const again = await tryPing();
      if (again.ok) return again.data;
      await wait(PING_WAIT_MS);
    }
    throw failure('Bridge V' + raw(settings.version) + ' non joignable après reprise. Consulte le diagnostic et le journal du Bridge.');
  }

  function versionMatches(version, prefix) {
    return !!prefix && (version === prefix || version.startsWith(prefix + '.'));
  }

  // The same three values the host checks; an older family skips only the identity check.
  function acceptPing(ping) {
    const answer = ping && typeof ping === 'object' ? ping : {};
    const version = String(answer.version ?? answer.bridgeVersion ?? '');
    const current = settings.version;
    const isCurrent = versionMatches(version, current);
    const older = !isCurrent && (settings.olderFamilies || []).some((prefix) => versionMatches(version, String(prefix)));
    if (!isCurrent && !older) throw failure('Service local inattendu sur le port 47831 : Bridge V' + raw(current) + ' requis.');
    if (isCurrent && (answer.ok !== true || answer.service !== settings.serviceIdentity + version)) {
      throw failure('Identité du Bridge V' + raw(current) + ' non confirmée sur le port 47831.');
    }
    const safety = answer.performance && answer.performance.captureSafety;
    if (!safety || safety.protocol !== settings.captureProtocol) {
      throw failure('Bridge sécurisé ' + raw(settings.captureProtocol) + ' requis : arrêter l’ancien lanceur Bridge avant de relancer Quarnel.');
    }
    return version;
  }

  // ---- tracking state -----------------------------------------------------

  function resetTracking() {
    S.current = null;
    S.lastUpdated = 0;
    S.lastResult = null;
    S.noTrack = false;
    S.decks = [];
    S.focus = null;
    S.preparedTrack = null;
    S.preparedDeck = 0;
    S.preparedAt = 0;
    Accept.resetQuality(S);
    observer = null;
  }

  function libraryTracks() {
    return Array.isArray(Bridge.state && Bridge.state.tracks) ? Bridge.state.tracks : [];
  }

  // A new track list drops every suggestion cache built on the old one.
  function libraryIndex() {
    const tracks = libraryTracks();
    const first = tracks.length ? tracks[0].id : null;
    const last = tracks.length ? tracks[tracks.length - 1].id : null;
    if (library.tracks !== tracks || library.length !== tracks.length || library.first !== first || library.last !== last) {
      const known = library.tracks !== null;
      library = { tracks, length: tracks.length, first, last, index: Model.buildIndex(tracks), byId: null };
      if (known && suggest) suggest.reset();
    }
    return library.index;
  }

  function findTrack(id) {
    libraryIndex();
    if (!library.byId) library.byId = new Map(library.tracks.map((t) => [t && t.id, t]));
    return library.byId.get(id) || null;
  }

  function matchOf(track) {
    const found = Model.match(libraryIndex(), track);
    return { kind: found.kind, matchedId: found.track ? found.track.id : null };
  }

  // The reference the suggestions follow: the confirmed or manual track, else the loaded prepared one.
  function suggestionReference() {
    if (S.recovering) return null;
    if (S.current && S.focus && (S.focus.status === 'confirmed' || S.focus.status === 'manual')) return S.current;
    if (S.focus && S.focus.status === 'loaded' && S.focus.track) return Object.assign({}, S.focus.track, matchOf(S.focus.track));
    return null;
  }

  function truthChanged() {
    try {
      root.dispatchEvent(new CustomEvent('vexmora:live-truth-updated', { detail: { preparedDeck: S.preparedDeck } }));
    } catch (error) {
      console.warn('[LIVE] Truth listener failed', error);
    }
  }

  // ---- history and played tracks -----------------------------------------

  function saveHistory() {
    try {
      root.localStorage.setItem(History.STORAGE_KEY, JSON.stringify(History.record(H, Date.now())));
    } catch (error) {
      console.warn('[LIVE] history persistence', error);
    }
  }

  function loadHistory() {
    try {
      const text = root.localStorage.getItem(History.STORAGE_KEY);
      H = text ? History.restore(text, Date.now()) : History.create();
    } catch (error) {
      console.warn('[LIVE] history restoration', error);
      H = History.create();
    }
  }

  function observePlayed(capture, decks, now) {
    if (!History.observePlayed(H, capture, decks, now)) return false;
    saveHistory();
    drawHistory();
    return true;
  }

  function markHistory(track, previous, incoming, capture) {
    const pendingBefore = JSON.stringify(H.historyPending);
    const result = History.markHistory(H, track, previous, incoming, capture, Date.now());
    if (result.save || pendingBefore !== JSON.stringify(H.historyPending)) saveHistory();
    return result.grew;
  }

  // After an outage a new confirmed track starts a pending handoff from the last one.
  function pendingHandoff(track) {
    const id = Model.identity(track);
    if (!H.lastIdentity || id === H.lastIdentity || id === '|') return;
    History.startPending(H, id, null, Date.now());
    saveHistory();
  }

  function startNewSet() {
    History.clear(H, S.decks);
    suggest.reset();
    saveHistory();
    drawHistory();
    recompute();
    publish();
  }

  async function clearPlayedHistory(options) {
    if (!(options && options.confirmed)) {
      const safety = root.VexMoraSafety;
      const ok = safety && typeof safety.ask === 'function'
        ? await safety.ask({ titleKey: 'live.history.newSet.title', bodyKey: 'live.history.newSet', confirmKey: 'live.history.clear' })
        : root.confirm(I.message(NEW_SET_QUESTION));
      if (!ok) return false;
    }
    startNewSet();
    return true;
  }

  function unmarkPlayed(key) {
    if (!History.unmark(H, key)) return false;
    saveHistory();
    drawHistory();
    recompute();
    say('vmLiveNextStatus', REAUTHORISED);
    return true;
  }

  async function exportHistory() {
    const exports = root.VexMoraExports;
    if (!exports || typeof exports.save !== 'function') {
      setStatus('Export indisponible : relance Quarnel.', 'warn');
      return { saved: false };
    }
    const file = History.exportDocument(H, Date.now());
    return exports.save(file.name, file.text, file.type);
  }

  // ---- suggestions --------------------------------------------------------

  function recompute() {
    const reference = suggestionReference();
    if (reference) return suggest.compute(reference, { fresh: true });
    suggest.clearRows();
    return Promise.resolve(false);
  }

  function policy() {
    const xml = root.VexMoraRekordboxXml;
    if (!xml || typeof xml.suggestionStatus !== 'function') return null;
    return (from, to, direction) => xml.suggestionStatus(from, to, null, direction);
  }

  function fileStatus(track) {
    return typeof Bridge.nativeStatus === 'function' ? Bridge.nativeStatus(track) : null;
  }

  function exclusionKey() {
    const newest = H.playedEntries[0];
    const loaded = S.decks.filter((d) => d.loaded).map((d) => History.playedKey(d)).sort().join(';');
    return H.playedKeys.size + '|' + (newest ? newest.key : '') + '|' + loaded;
  }

  let exclusionCache = { key: null, fn: null };
  function exclusions() {
    const key = exclusionKey();
    if (exclusionCache.key !== key) exclusionCache = { key, fn: History.exclusions(H, S.decks) };
    return exclusionCache.fn;
  }

  const suggest = Suggest.create({
    raw,
    tr: (text) => I.message(text),
    settings: () => S.direction,
    storeSetting: (key, value) => storeDirection(key, value),
    tracks: libraryTracks,
    findTrack,
    transition: (a, b) => Bridge.transitionScore(a, b),
    trackSource: (track) => (typeof Bridge.trackSource === 'function' ? Bridge.trackSource(track) : null),
    fileStatus,
    policy,
    scene: () => (typeof Bridge.getSceneSnapshot === 'function' ? Bridge.getSceneSnapshot() : null),
    exclusions,
    exclusionKey,
    now: () => (root.performance && typeof root.performance.now === 'function' ? root.performance.now() : Date.now()),
    yieldToPage: () => wait(0),
    feedback,
    drawList: (rows, meta) => drawSuggestions(rows, meta),
    drawNotice: (text, intoList) => drawSuggestionNotice(text, intoList),
    drawStyles: (options) => drawStyleOptions(options),
    drawFeedback: (fb) => drawIntentFeedback(fb),
    drawDirection: () => drawDirection(),
    publish: () => publish(),
  });

  const next = NextDesk.create({
    tracks: libraryTracks,
    sourceOf: (track) => (typeof Bridge.trackSource === 'function' ? Bridge.trackSource(track) : null),
    fileStatus,
    played,
    publish: () => publish(),
    dragNode: (track) => dragNode(track, null),
  });

  // The drag handle or hint of a card (the LIVE drag module is optional).
  function dragNode(track, card) {
    const drag = root.VexMoraLiveDrag;
    if (!drag || typeof drag.element !== 'function') return null;
    return drag.element(track, {
      sourceOf: (t) => (typeof Bridge.trackSource === 'function' ? Bridge.trackSource(t) : null),
      fileStatus,
      core: host,
      notice: (french, tone) => next.notice(french, tone === 'good' || tone === 'info'),
      copy: (t) => next.copySearch(t, false),
    }, card);
  }

  // ---- capture acceptance -----------------------------------------------

  const desk = {
    now: () => Date.now(),
    performance: (line) => {
      S.performanceLine = line;
      if (line) say('vmLivePerformance', line);
    },
    showRaw: (text) => {
      const node = byId('vmLiveRaw');
      if (!node) return;
      node.setAttribute('data-i18n-ignore', '');
      node.textContent = text;
    },
    observe: (capture, decks, now) => {
      if (!observer) observer = Truth.create();
      return observer.observe(capture, decks, now);
    },
    resetTruth: () => { observer = null; },
    match: matchOf,
    markHistory,
    observePlayed,
    pendingHandoff,
    draw: () => drawAll(),
    drawDecks: () => drawDecks(),
    drawHistory: () => drawHistory(),
    forgetScene: () => suggest.forgetScene(),
    status: (text, tone) => setStatus(text, tone),
    sharedText: (key, fallback) => {
      const shared = root.VexMoraCompanionUI && root.VexMoraCompanionUI.texts;
      return (shared && shared[key]) || fallback;
    },
    suggest,
  };

  function accept(capture, force) {
    const resuming = !!S.bridgeLostAt;
    const outcome = Accept.accept(S, capture, force, desk);
    if (root.VexMoraLiveTraceDesk) root.VexMoraLiveTraceDesk.capture(outcome, resuming, S, capture);
    if (outcome !== 'invalid' && outcome !== 'capture-time-invalid' && outcome !== 'capture-reorder' && outcome !== 'cached-repeat') publish();
    return outcome;
  }

  // ---- the snapshot for the other windows and their commands ----------------

  const session = { id: Snapshot.sessionId(Date.now(), Math.random()), sequence: 0, truth: null };
  const coach = { snapshot: null, at: 0, wokenAt: 0 };

  function played(track) {
    return !!track && History.matcher(H).has(History.playedKey(track));
  }

  function dragPath(track) {
    const file = fileStatus(track);
    const source = typeof Bridge.trackSource === 'function' ? Bridge.trackSource(track) : null;
    if (!file || !source || source.type !== 'local') return null;
    const checked = Direction.localFile(file, track);
    return checked.usable && checked.path ? checked.path : null;
  }

  function snapshot() {
    const v = suggest.view();
    session.sequence += 1;
    return Snapshot.build({
      S, sessionId: session.id, sequence: session.sequence, now: Date.now(),
      suggestions: suggest.shown(), styleOptions: v.styleOptions, intentFeedback: v.feedback, scene: v.scenePlan,
      provisional: v.provisional, updating: !!v.updating, reference: suggestionReference(),
      nextRows: next.rows(), playedCount: H.playedKeys.size, history: H.history,
      match: (d) => Model.match(libraryIndex(), d), findTrack,
      sourceOf: (track) => (typeof Bridge.trackSource === 'function' ? Bridge.trackSource(track) : null),
      deckSource: (d) => Next.sourceForDeck(libraryIndex(), d, Bridge.trackSource).label,
      dragPath, played,
    });
  }

  function publish() {
    const signature = Snapshot.truthSignature(S, Model.identity);
    if (signature !== session.truth) {
      session.truth = signature;
      truthChanged();
    }
    try {
      root.dispatchEvent(new CustomEvent('vexmora:live-desk-updated'));
    } catch (error) {
      console.warn('[LIVE] Desk listener failed', error);
    }
    if (!desktop.event || typeof desktop.event.emit !== 'function') return;
    const traced = root.VexMoraLiveTraceDesk;
    try {
      const packet = snapshot();
      if (traced) traced.published(packet);
      emit('vexmora-live-update', packet, traced ? () => traced.ipcError(packet) : null);
    } catch (error) {
      console.warn('[LIVE] Snapshot not sent', error);
    }
  }

  // The hidden engine window is woken when it has gone quiet while the desk is connected.
  function wakeCoach() {
    const now = Date.now();
    if (!S.connected || now - coach.at < COACH_WAKE_MS || now - coach.wokenAt < COACH_WAKE_MS) return;
    ensureLiveService();
  }

  const obey = Snapshot.commands({
    config: (key, value) => changeDirection(key, value),
    deck: (n) => {
      chooseDeck(n);
      if (!S.lastResult) publish();
    },
    showExtra: (on) => setShowExtra(on),
    resetHistory: () => startNewSet(),
    addNext: (id) => {
      const track = findTrack(id);
      return track ? next.add(track) : false;
    },
    removeNext: (id, fingerprint) => next.remove(id, fingerprint),
    connect: () => connect(),
    stop: () => stop(),
    refresh: () => (S.connected ? poll() : connect()),
  });

  async function listenWindows() {
    const events = desktop.event;
    if (!events || typeof events.listen !== 'function') return;
    const hear = (name, handler) => Promise.resolve(events.listen(name, handler)).catch(() => {});
    await hear('vexmora-live-ready', () => publish());
    await hear('vexmora-live-coach-snapshot', (event) => {
      coach.snapshot = event ? event.payload : null;
      coach.at = Date.now();
      paintClocks();
    });
    await hear('vexmora-live-command', (event) => {
      try {
        obey(event ? event.payload : null, event ? event.windowLabel : null);
      } catch (error) {
        console.warn('[LIVE] Command failed', error);
      }
    });
    emit('vexmora-live-coach-state-request', { window: 'main-live' });
  }

  async function openWindow(command, success, failurePrefix) {
    try {
      await invoke(command);
      if (success) setStatus(success, 'good');
    } catch (error) {
      setStatus(failurePrefix + raw(messageOf(error)), 'warn');
      return;
    }
    publish();
  }

  // ---- connection ---------------------------------------------------------

  // Once an attempt found no bridge installed and none answering, the attempts made on
  // their own (opening the page) stay out of the top bar until one is found again; the
  // user's own attempts always report their failure there.
  let noBridgeKnown = false;
  const noBridge = (status) => !!status && status.bundled === false && status.ready !== true;

  async function connect({ automatic = false } = {}) {
    if (!section || S.busy || S.connected) return;
    epoch += 1;
    const mine = epoch;
    S.busy = true;
    const tasks = automatic && noBridgeKnown ? null : feedback();
    let status = null;
    if (tasks) tasks.begin(CONNECT_TASK, 'Connexion Rekordbox LIVE', 'Vérification du Bridge sur ' + ENDPOINT + '…');
    drawBridge();
    try {
      await lastStop;
      if (mine !== epoch) return;
      status = await invoke('native_bridge_bundle_status');
      if (!status || status.enabled !== true) await invoke('native_bridge_lifecycle', { enabled: true, confirmed: true });
      if (mine !== epoch) return;
      const ping = await pingWithRecovery();
      if (mine !== epoch) return;
      acceptPing(ping);
      S.ping = ping;
      S.connected = true;
      noBridgeKnown = false;
      ensureLiveService();
      S.bridgeReachable = true;
      S.pause = false;
      S.lastError = '';
      resetTracking();
      H.first = true;
      if (tasks) tasks.finish(CONNECT_TASK, 'Bridge accessible · synchronisation démarrée', 'good');
      setStatus('Bridge accessible · synchronisation démarrée', 'good');
      S.busy = false;
      drawAll();
      poll();
      startTimer();
    } catch (error) {
      if (mine !== epoch) return;
      S.bridgeReachable = false;
      S.lastError = messageOf(error);
      noBridgeKnown = noBridge(status);
      setStatus('Bridge local non disponible : ' + raw(S.lastError) + '. Vérifie le diagnostic Bridge.', 'warn');
      if (tasks) tasks.finish(CONNECT_TASK, 'Échec : Bridge indisponible', 'bad');
    } finally {
      if (mine === epoch && S.busy && !S.connected) {
        S.busy = false;
        drawBridge();
      }
    }
  }

  async function poll() {
    if (!S.connected || S.busy) return;
    const mine = epoch;
    S.busy = true;
    drawRefresh();
    try {
      const capture = await readRoute('now-playing');
      if (mine !== epoch) return;
      S.bridgeReachable = true;
      S.lastError = '';
      accept(capture, false);
      drawBridge();
    } catch (error) {
      if (mine !== epoch) return;
      S.bridgeReachable = false;
      Accept.enterRecovery(S, error, desk);
      setStatus('Bridge inaccessible : ' + raw(S.lastError) + ' · chronos LIVE suspendus.', 'warn');
      publish();
    } finally {
      if (mine === epoch) {
        S.busy = false;
        drawRefresh();
      }
    }
  }

  function tick() {
    paintClocks();
    poll();
  }

  function startTimer() {
    if (S.timer === null) S.timer = setInterval(tick, POLL_MS);
  }

  function stopTimer() {
    if (S.timer !== null) clearInterval(S.timer);
    S.timer = null;
  }

  function stop() {
    epoch += 1;
    observer = null;
    stopTimer();
    S.connected = false;
    S.busy = false;
    S.bridgeReachable = false;
    S.pause = true;
    if (S.current) S.current = Object.assign({}, S.current, { inactive: true });
    S.decks = [];
    S.focus = null;
    Accept.resetQuality(S);
    History.stopped(H);
    saveHistory();
    suggest.hold();
    drawAll();
    setStatus('Synchronisation arrêtée. Aucun morceau n’est actuellement suivi.', 'info');
    lastStop = Promise.resolve()
      .then(() => invoke('native_bridge_lifecycle', { enabled: false, confirmed: false }))
      .then(() => undefined, (error) => {
        S.lastError = messageOf(error);
        setStatus(raw(S.lastError), 'warn');
      });
    return lastStop;
  }

  async function captureCommand(action) {
    if (S.captureBusy || (action !== 'pause' && action !== 'resume')) return;
    S.captureBusy = true;
    drawBridge();
    try {
      const reply = await invoke('native_bridge_capture', { action });
      if (!reply || !reply.ok) throw new Error(reply && reply.error ? String(reply.error) : I.message('Commande non confirmée'));
      const safety = reply.data && reply.data.captureSafety;
      if (safety && S.lastResult) {
        S.lastResult = Object.assign({}, S.lastResult, { performance: Object.assign({}, S.lastResult.performance, { captureSafety: safety }) });
      }
      setStatus(action === 'pause' ? 'Capture LIVE suspendue à votre demande' : 'Capture LIVE autorisée', 'good');
      if (S.connected) poll();
    } catch (error) {
      setStatus(raw(messageOf(error)), 'warn');
    } finally {
      S.captureBusy = false;
      drawBridge();
    }
  }

  async function check() {
    try {
      S.serato = await invoke('native_detect_serato');
    } catch (error) {
      S.serato = { detected: false, error: messageOf(error) };
    }
    drawSerato();
  }

  function storeDirection(key, value) {
    S.direction = Direction.settings(Object.assign({}, S.direction, { [key]: value }));
    try {
      root.localStorage.setItem(KEYS.direction, JSON.stringify(S.direction));
    } catch {
      // Storage refused: the setting holds for this session.
    }
  }

  // The three primary intents switch like tabs; every other setting recomputes.
  function changeDirection(key, value) {
    if (key === 'direction' && Direction.PRIMARY.includes(value)) return suggest.switchIntent(value, suggestionReference());
    if (key === 'direction') return suggest.switchIntent(Direction.settings({ direction: value }).direction, suggestionReference());
    return suggest.changeSetting(key, value, suggestionReference());
  }

  // ---- interpolated clocks (display only) -------------------------------

  function interpolated(deck, now) {
    if (!deck || !deck.loaded || !deck.advanced) return deck;
    if (!S.connected || !S.bridgeReachable || S.recovering || captureStale()) return deck;
    const stamp = stampOf(S.lastResult);
    const sample = stamp !== null && stamp > 0 ? stamp : S.lastUpdated || now;
    const age = now - sample;
    if (age < 0 || age > TRUSTED_AGE_MS) return deck;
    const added = Math.min(MAX_ADDED_S, age / 1000);
    return Object.assign({}, deck, {
      elapsedSeconds: deck.elapsedSeconds === null ? null : deck.elapsedSeconds + added,
      remainingSeconds: deck.remainingSeconds === null ? null : Math.max(0, deck.remainingSeconds - added),
    });
  }

  function cardClocks(deck, shown) {
    const n = deck.deck;
    const elapsed = byId('vmDeckElapsed' + n);
    const remaining = byId('vmDeckRemaining' + n);
    const bar = byId('vmDeckProgress' + n);
    if (elapsed) elapsed.textContent = clock(shown.elapsedSeconds);
    if (remaining) remaining.textContent = shown.remainingSeconds === null || shown.remainingSeconds === undefined ? '—' : '-' + clock(shown.remainingSeconds);
    const total = (shown.elapsedSeconds || 0) + (shown.remainingSeconds || 0);
    if (bar) bar.style.width = total > 0 ? Math.min(100, (100 * (shown.elapsedSeconds || 0)) / total).toFixed(1) + '%' : '0%';
  }

  // The two cabin waves: the deck under each side, its library track and the coach's mix zone.
  function waveItems(now, view) {
    return ['left', 'right'].map((side) => {
      const canvas = doc.querySelector('[data-vm-wave="' + side + '"]');
      const n = canvas ? Number(canvas.getAttribute('data-deck')) : 0;
      const deck = S.decks.find((d) => d.deck === n) || null;
      const shown = deck ? interpolated(deck, now) : null;
      const track = shown && shown.loaded ? libraryTrackOf(shown) : null;
      const coachDeck = coach.snapshot ? Number(coach.snapshot.referenceDeck) : 0;
      const zone = shown && coachDeck === n ? paint.mixZone(shown, view) : null;
      return { side, deck: shown, track, library: track, libraryId: track ? track.id : null, zone };
    });
  }

  // One clock tick: the deck cards' times, the cabin's waves and figures, the coach timers.
  function paintClocks() {
    const now = Date.now();
    wakeCoach();
    for (const deck of S.decks) cardClocks(deck, interpolated(deck, now));
    const view = paint.coachView(coach, now);
    paint.paintTimers(view);
    return paint.paintWaves(waveItems(now, view));
  }

  // ---- drawing ------------------------------------------------------------

  function drawRefresh() {
    const button = byId('vmLiveCheck');
    if (button) button.disabled = S.busy;
  }

  const outageSeconds = () => (S.bridgeLostAt ? Math.max(0, Math.floor((Date.now() - S.bridgeLostAt) / 1000)) : null);

  function lightState() {
    const performance = S.lastResult && S.lastResult.performance;
    const safety = S.connected && performance && performance.captureSafety ? Object.assign({}, performance.captureSafety) : {};
    if (S.connected && capturePaused()) safety.paused = true;
    return {
      connected: S.connected, busy: S.busy, reachable: S.bridgeReachable, recovering: S.recovering, stale: captureStale(),
      lastError: S.lastError ? raw(S.lastError) : '', safety, captureBusy: S.captureBusy,
      focusStatus: S.focus ? S.focus.status : null, focusDeck: S.focus && S.focus.deck ? S.focus.deck : (S.current ? S.current.deck : null),
      loaded: S.decks.some((d) => d.loaded), outageSeconds: outageSeconds(),
    };
  }

  function captureStateText() {
    if (S.recovering) return 'reprise · attente d’une capture fraîche';
    if (captureStale()) return 'capture périmée';
    const status = S.focus && S.focus.status;
    if (status === 'confirmed' || status === 'manual') return 'lecture confirmée';
    if (status === 'transition') return 'mix en cours · référence inconnue';
    if (S.decks.some((d) => d.loaded)) return 'deck chargé · lecture non confirmée';
    return 'capture en attente';
  }

  function bridgeStateText(light, st) {
    if (st.safety.paused) return light.label + ' · ' + light.detail;
    if (S.connected && S.bridgeReachable) return 'Bridge joignable · ' + captureStateText();
    if (S.connected) {
      const outage = outageSeconds();
      return 'Bridge inaccessible · chronos suspendus · reprise automatique' + (outage === null ? '' : ' · ' + raw(outage) + ' s');
    }
    if (S.lastError) return 'Déconnecté : ' + raw(S.lastError);
    return 'Non connecté';
  }

  function drawBridge() {
    const st = lightState();
    const light = Screen.bridgeLight(st);
    Screen.renderLight(doc, light, S.busy && !S.connected);
    for (const id of ['vmLiveCapturePause', 'vmLiveCaptureResume']) {
      const node = byId(id);
      if (node) node.disabled = S.captureBusy;
    }
    const stopButton = byId('vmLiveStop');
    if (stopButton) stopButton.disabled = !S.connected;
    say('vmLiveBridgeVersion', S.ping ? 'V' + raw(S.ping.version ?? S.ping.bridgeVersion ?? '') : 'Non vérifiée');
    say('vmLiveBridgeState', bridgeStateText(light, st));
    const transport = S.lastResult && S.lastResult.transport;
    if (transport && S.connected && !S.performanceLine) {
      say('vmLivePerformance', 'Dernière lecture du Bridge : ' + raw(Math.max(0, transport.nativeReceivedAt - transport.nativeRequestedAt)) + ' ms');
    }
    drawRefresh();
  }

  function drawSerato() {
    let text = 'Détection non effectuée';
    if (S.serato && S.serato.error) text = 'Détection Serato indisponible : ' + raw(S.serato.error);
    else if (S.serato && S.serato.detected) text = 'Application Serato détectée · synchronisation des titres non disponible';
    else if (S.serato) text = 'Serato non détecté · synchronisation des titres non disponible';
    say('vmLiveSeratoState', text);
  }

  function labelSnapshot() {
    return {
      connected: S.connected,
      bridgeReachable: S.bridgeReachable,
      captureStale: captureStale(),
      scannedAt: S.lastResult && S.lastResult.scannedAt,
      recoveryCause: S.recoveryCause,
      playbackDoubt: S.playbackDoubt,
    };
  }

  function libraryTrackOf(live) {
    const found = live ? Model.match(libraryIndex(), live) : null;
    return found && found.kind === 'exact' && found.track ? found.track : null;
  }

  function matchText(deck) {
    if (!deck || !deck.loaded) return '';
    const found = Model.match(libraryIndex(), deck);
    if (found.kind === 'exact') return 'Bibliothèque Quarnel : correspondance unique';
    if (found.kind === 'ambiguous') return 'Bibliothèque : correspondance ambiguë';
    return 'Rekordbox LIVE · pas de correspondance locale';
  }

  function deckStatus(deck) {
    if (!deck || !deck.loaded) return ['VIDE', ''];
    if (S.recovering) return ['DERNIÈRE CAPTURE · EN ATTENTE', 'waiting'];
    if (deck.playing) return ['LECTURE CONFIRMÉE', 'ok'];
    return ['CHARGÉ · LECTURE NON CONFIRMÉE', ''];
  }

  function drawDeck(n, snapshot, now) {
    const card = byId('vmDeckCard' + n);
    if (!card) return;
    card.hidden = n > 2 && !S.showExtra;
    const deck = S.decks.find((d) => d.deck === n) || null;
    card.setAttribute('data-state', Truth.label(snapshot, deck, now - (S.lastUpdated || now), now));
    card.classList.toggle('is-reference', !!(S.focus && S.focus.deck === n));
    const loaded = !!(deck && deck.loaded);
    card.classList.toggle('moving', loaded && !!deck.playing);
    const [status, tone] = deckStatus(deck);
    const statusNode = say('vmDeckStatus' + n, status);
    if (statusNode) statusNode.setAttribute('data-tone', tone);
    say('vmDeckTitle' + n, loaded && deck.title ? raw(deck.title) : 'Aucun morceau détecté');
    let artist = '—';
    if (loaded) artist = deck.artist ? raw(deck.artist) : 'Artiste non renseigné';
    say('vmDeckArtist' + n, artist);
    say('vmDeckBpm' + n, loaded && deck.bpm ? raw(Number(deck.bpm).toFixed(1)) : '—');
    say('vmDeckKey' + n, loaded && deck.key ? raw(deck.key) : '—');
    say('vmDeckMatch' + n, matchText(deck));
    const source = loaded ? Next.sourceForDeck(libraryIndex(), deck, Bridge.trackSource) : null;
    const badge = say('vmDeckSource' + n, source ? source.label : 'Source inconnue');
    if (badge) {
      badge.className = 'vm-live-source-badge' + (source ? ' is-' + source.kind : '');
      badge.title = source ? I.message(source.detail) : '';
    }
    say('vmDeckSourceInfo' + n, '');
    if (!loaded) {
      for (const part of ['Elapsed', 'Remaining']) say('vmDeck' + part + n, '—');
      const bar = byId('vmDeckProgress' + n);
      if (bar) bar.style.width = '0%';
    }
  }

  function focusText() {
    if (S.recovering) return 'Synchronisation en attente : dernières pistes conservées, états non confirmés.';
    if (S.focus && S.focus.reason) return S.focus.reason;
    return 'En attente du Bridge.';
  }

  function drawDecks() {
    const now = Date.now();
    const snapshot = labelSnapshot();
    for (let n = 1; n <= 4; n += 1) drawDeck(n, snapshot, now);
    const focusNode = say('vmLiveFocusState', focusText());
    if (focusNode) focusNode.setAttribute('data-status', S.focus ? S.focus.status : 'waiting');
    drawNow(now);
    drawCabine();
    paintClocks();
  }

  // ---- current track, prepared banner, cabin, setlist ---------------------

  const nameOf = (track) => raw(History.displayName(track));
  const musicalFacts = (track) => (Number(track.bpm) > 0 ? ' · ' + raw(Math.round(Number(track.bpm) * 10) / 10) + ' BPM' : '') + (track.key ? ' · ' + raw(track.key) : '');

  // A current track dropped only by a passing focus change still reads as active for a while.
  function heldActive(now) {
    const current = S.current;
    if (!current) return false;
    const key = Model.identity(current) + '#' + current.deck;
    if (key !== nowShown.key) Object.assign(nowShown, { key, activeAt: 0, bpm: null, musicalKey: '' });
    if (Number(current.bpm) > 0) nowShown.bpm = Number(current.bpm);
    if (current.key) nowShown.musicalKey = String(current.key);
    if (!current.inactive) {
      nowShown.activeAt = now;
      return true;
    }
    const status = S.focus ? S.focus.status : 'waiting';
    return TRANSIENT_FOCUS.includes(status) && nowShown.activeAt > 0 && now - nowShown.activeAt < NOW_HOLD_MS;
  }

  function loadedDecks() {
    return S.decks.filter((d) => d.loaded && d.title);
  }

  function nowLines(active) {
    const f = S.focus || { status: 'waiting' };
    const current = S.current;
    if (f.status === 'transition') return { title: 'Mix en cours · choisis un deck de référence', track: null };
    if (active) return { title: nameOf(current), track: current, kind: 'current' };
    if (f.status === 'loaded' && f.track) return { title: 'DECK CHARGÉ · LECTURE NON CONFIRMÉE · ' + nameOf(f.track), track: f.track, kind: 'loaded' };
    if (f.status === 'ambiguous') return { title: 'DECKS CHARGÉS · AUCUNE LECTURE CONFIRMÉE', track: null, kind: 'ambiguous' };
    if (current) {
      const prefix = current.inactive && f.status !== 'manual' ? 'Dernier morceau confirmé (non actif) · ' : '';
      return { title: prefix + nameOf(current), track: current, kind: 'current' };
    }
    return { title: 'En attente d’un morceau confirmé', track: null };
  }

  function libraryLine(lines) {
    if (lines.kind === 'ambiguous') {
      const decks = loadedDecks().map((d) => 'Deck ' + raw(d.deck) + ' · ' + nameOf(d) + musicalFacts(d));
      return decks.length ? decks.join('  |  ') : 'Plusieurs decks chargés';
    }
    if (!lines.track) return 'Aucun morceau confirmé';
    const kind = lines.kind === 'loaded' ? Model.match(libraryIndex(), lines.track).kind : lines.track.matchKind;
    if (lines.kind === 'loaded') {
      if (kind === 'exact') return 'Deck chargé · correspondance unique dans la bibliothèque';
      if (kind === 'ambiguous') return 'Deck chargé · plusieurs correspondances bibliothèque';
      return 'Deck chargé détecté par Rekordbox · lecture non confirmée';
    }
    if (kind === 'exact') return 'Correspondance unique dans la bibliothèque';
    if (kind === 'ambiguous') return 'Plusieurs correspondances — association bloquée';
    return 'Rekordbox LIVE · absent de la bibliothèque';
  }

  function sourceLine(lines) {
    if (lines.kind === 'ambiguous') return 'Choisis Deck 1 / 2 / 3 / 4 comme référence pour préparer NEXT ou une transition, sans déclarer ce deck ON AIR.';
    if (!lines.track) return '—';
    const label = Next.sourceForDeck(libraryIndex(), Object.assign({ loaded: true }, lines.track), Bridge.trackSource).label;
    return label + (lines.kind === 'loaded' ? ' · deck chargé, pas encore en lecture' : ' · indication bibliothèque, non confirmée par le Bridge');
  }

  function preparedBanner() {
    let banner = byId('vmLivePreparedBanner');
    if (banner) return banner;
    const panel = byId('vmLiveNowPanel');
    if (!panel) return null;
    banner = doc.createElement('p');
    banner.id = 'vmLivePreparedBanner';
    banner.className = 'vm-live-prepared';
    banner.hidden = true;
    const summary = panel.querySelector('summary');
    if (summary) summary.after(banner);
    else panel.prepend(banner);
    return banner;
  }

  function drawNow(now) {
    const active = heldActive(now);
    const lines = nowLines(active);
    say('vmLiveTitle', lines.title);
    const track = lines.track;
    say('vmLiveDeck', track && track.deck ? 'Deck ' + raw(track.deck) : '—');
    const held = track && track === S.current;
    const bpm = Number(track && track.bpm) > 0 ? Number(track.bpm) : held ? nowShown.bpm : null;
    const key = (track && track.key) || (held ? nowShown.musicalKey : '');
    say('vmLiveBpm', bpm ? raw(bpm.toFixed(1)) : '—');
    say('vmLiveKey', key ? raw(key) : '—');
    say('vmLiveLibraryMatch', libraryLine(lines));
    say('vmLiveCurrentSource', sourceLine(lines));
    const stamp = stampOf(S.lastResult);
    say('vmLiveReadAt', stamp ? raw(History.localTime(stamp)) : '—');
    const banner = preparedBanner();
    if (!banner) return;
    const prepared = S.preparedTrack && S.decks.find((d) => d.deck === S.preparedDeck && d.loaded) ? S.preparedTrack : null;
    const same = prepared && S.current && S.current.deck === S.preparedDeck && Model.identity(S.current) === Model.identity(prepared);
    banner.hidden = !prepared || !!same;
    if (!banner.hidden) {
      I.text(banner, 'ENTRANT PRÉPARÉ · Deck ' + raw(S.preparedDeck) + ' · ' + nameOf(prepared) + musicalFacts(prepared) + ' · LECTURE NON CONFIRMÉE');
    }
  }

  // A generic cover takes tens of ms to draw: it is drawn in steps of later tasks and the
  // cabin is drawn again when covers are ready.
  function genericCover(track) {
    const generic = root.VexMoraGenericCover;
    if (!track || !generic || typeof generic.forTrackLater !== 'function') return '';
    try {
      return generic.forTrackLater(track) || '';
    } catch {
      return '';
    }
  }

  function cabinState() {
    const generic = root.VexMoraGenericCover;
    const current = S.current && S.focus && S.focus.status === 'manual' ? Object.assign({}, S.current, { inactive: false }) : S.current;
    return {
      connected: S.connected, current, focus: S.focus, decks: S.decks, preparedDeck: S.preparedDeck,
      library: libraryTrackOf,
      isLogo: (t) => !!(generic && typeof generic.isLogo === 'function' && generic.isLogo(t)),
      genericCover,
    };
  }

  // Covers of the two cards and of decks 1 and 2 are asked for; an arriving one redraws the cabin.
  function askCovers() {
    const lazy = root.VexMoraArtworkLazy;
    if (!lazy || typeof lazy.ensure !== 'function') return;
    for (const deck of S.decks.filter((d) => d.loaded && (d.deck === 1 || d.deck === 2 || d.deck === S.preparedDeck || (S.focus && d.deck === S.focus.deck)))) {
      const track = libraryTrackOf(deck);
      if (track) lazy.ensure(track);
    }
  }

  function drawCabine() {
    let model;
    try {
      model = Screen.cabineModel(cabinState());
    } catch (error) {
      console.warn('[LIVE] Cabin model failed', error);
      return;
    }
    askCovers();
    paint.paintCabine(model);
  }

  function setlistState() {
    const plan = suggest.view().scenePlan;
    return { plan, current: S.current, preparedTrack: S.preparedTrack, preparedDeck: S.preparedDeck, playedKeys: H.playedKeys, keyOf: History.playedKey };
  }

  function sceneSnapshot() {
    try {
      return typeof Bridge.getSceneSnapshot === 'function' ? Bridge.getSceneSnapshot() : null;
    } catch {
      return null;
    }
  }

  function refreshSetlist() {
    const model = Screen.setlistModel(sceneSnapshot(), setlistState());
    const signature = JSON.stringify(model);
    const played = byId('vmLiveSetlistPlayed');
    if (played) played.hidden = typeof Bridge.markEventPlayed !== 'function';
    if (signature === setlistSignature) return model;
    setlistSignature = signature;
    Screen.renderSetlist(doc, model);
    if (S.showAlternatives) drawAlternatives(model);
    return model;
  }

  function drawAlternatives(model) {
    const index = Screen.setlistAlternativesIndex(model);
    let list = [];
    try {
      list = index !== null && typeof Bridge.sceneAlternatives === 'function' ? Bridge.sceneAlternatives(index) || [] : [];
    } catch (error) {
      console.warn('[LIVE] Alternatives failed', error);
    }
    const alternatives = list.map((alt) => {
      const source = typeof Bridge.trackSource === 'function' ? Bridge.trackSource(alt.track) : null;
      return Object.assign({}, alt, { source: source && source.label ? I.message(source.label) : '' });
    });
    Screen.renderSetlistAlternatives(doc, alternatives, (track) => {
      if (typeof Bridge.addPlanB === 'function') Bridge.addPlanB(track);
    });
  }

  function toggleAlternatives() {
    S.showAlternatives = !S.showAlternatives;
    const host = byId('vmLiveSetlistAlternatives');
    if (host) host.hidden = !S.showAlternatives;
    const toggle = byId('vmLiveSetlistAltBtn');
    if (toggle) toggle.setAttribute('aria-expanded', S.showAlternatives ? 'true' : 'false');
    if (S.showAlternatives) drawAlternatives(Screen.setlistModel(sceneSnapshot(), setlistState()));
  }

  function drawAll() {
    if (!section) return;
    drawBridge();
    drawDecks();
    drawSerato();
    drawDirection();
    refreshSetlist();
  }

  // ---- suggestions and history on the page -------------------------------

  const cardActions = {
    displayName: (track) => History.displayName(track),
    prepare: (row) => {
      if (typeof Bridge.setSeed !== 'function' || !row.track || row.track.id === undefined) return;
      Bridge.setSeed(row.track.id);
    },
    copy: (row) => next.copySearch(row.track, true),
    addNext: (row) => next.add(row.track),
    drag: (card, row) => dragNode(row.track, card),
  };

  function drawSuggestions(rows, meta) {
    paint.paintSuggestions(rows, meta, cardActions);
  }

  function drawSuggestionNotice(text, intoList) {
    say('vmLiveSuggestionNotice', text);
    const list = byId('vmLiveSuggestions');
    if (intoList && list && text) {
      const note = doc.createElement('p');
      note.className = 'vm-live-hint';
      I.text(note, text);
      list.replaceChildren(note);
    }
  }

  function drawStyleOptions(options) {
    for (const select of doc.querySelectorAll('.vm-live-style-select')) {
      const first = doc.createElement('option');
      first.value = '';
      I.text(first, 'Style actuel / libre');
      const items = options.map((option) => {
        const node = doc.createElement('option');
        node.value = option.value;
        node.textContent = option.text;
        node.title = option.title;
        node.setAttribute('data-i18n-ignore', '');
        return node;
      });
      select.replaceChildren(first, ...items);
      select.value = S.direction.styleTarget;
    }
  }

  function drawIntentFeedback(fb) {
    const node = say('vmLiveIntentFeedback', fb ? fb.message : '');
    if (!node) return;
    node.hidden = !(fb && fb.message);
    node.setAttribute('data-tone', fb ? fb.tone : '');
  }

  function drawDirection() {
    const s = S.direction;
    const controls = { vmLiveDirection: s.direction, vmLiveTargetEnergy: String(s.targetEnergy), vmLiveProgramming: s.mode, vmLiveSourceFilter: s.source };
    for (const [id, value] of Object.entries(controls)) {
      const node = byId(id);
      if (node && node !== doc.activeElement) node.value = value;
    }
    drawIntents();
    say('vmLiveEnergyLabel', raw(s.targetEnergy) + '/100');
    say('vmLiveDirectionSummary', suggest.summaryText());
    say('vmLiveSceneSummary', suggest.sceneText());
  }

  // The intent buttons follow the direction selector.
  function drawIntents() {
    const select = byId('vmLiveDirection');
    const value = (select && select.value) || S.direction.direction || 'rise';
    for (const button of doc.querySelectorAll('[data-vm-r7-intent]')) {
      button.setAttribute('aria-pressed', button.getAttribute('data-vm-r7-intent') === value ? 'true' : 'false');
    }
  }

  function playedRow(entry) {
    const row = doc.createElement('li');
    const label = doc.createElement('span');
    label.setAttribute('data-i18n-ignore', '');
    label.textContent = History.displayName(entry);
    const deck = doc.createElement('span');
    if (entry.deck) deck.textContent = ' · ' + I.message('Deck ' + raw(entry.deck));
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'btn small';
    button.setAttribute('data-vm-safe-managed', '');
    I.text(button, 'Réautoriser');
    button.title = I.message('Utile si cette piste était seulement pré-écoutée. Ne réautorise pas pendant que son compteur avance.');
    button.addEventListener('click', () => unmarkPlayed(entry.key));
    row.append(label, deck, button);
    return row;
  }

  function historyRow(entry) {
    const row = doc.createElement('li');
    const time = doc.createElement('time');
    time.textContent = History.localTime(entry.at);
    const label = doc.createElement('span');
    label.setAttribute('data-i18n-ignore', '');
    label.textContent = ' · ' + History.displayName(entry);
    const deck = doc.createElement('span');
    if (entry.deck) deck.textContent = ' · ' + I.message('Deck ' + raw(entry.deck));
    row.append(time, label, deck);
    return row;
  }

  // Drawn wherever the page has the history nodes (the desk panel, the history dialog).
  function drawHistory() {
    say('vmLivePlayedCount', raw(H.playedKeys.size) + ' titre(s) confirmé(s) joué(s) · exclus des suggestions');
    const played = byId('vmLivePlayedList');
    if (played) played.replaceChildren(...H.playedEntries.slice(0, 20).map(playedRow));
    const list = byId('vmLiveHistory');
    if (!list) return;
    if (!H.history.length) {
      const empty = doc.createElement('li');
      I.text(empty, 'Aucun changement de morceau enregistré dans cette session.');
      list.replaceChildren(empty);
    } else {
      list.replaceChildren(...H.history.map(historyRow));
    }
  }

  // ---- mounting and events ---------------------------------------------

  function readStored(key) {
    try {
      return root.localStorage.getItem(key);
    } catch {
      return null;
    }
  }

  function storedDirection() {
    try {
      return Direction.settings(JSON.parse(readStored(KEYS.direction) || 'null'));
    } catch {
      return Direction.settings(null);
    }
  }

  function on(id, type, handler) {
    const node = byId(id);
    if (node) node.addEventListener(type, handler);
  }

  function bindControls() {
    on('vmLiveConnect', 'click', () => { connect(); });
    on('vmLiveCheck', 'click', () => { if (S.connected) poll(); else connect(); });
    on('vmLiveStop', 'click', () => { stop(); });
    on('vmLiveCheckSerato', 'click', () => { check(); });
    on('vmLiveCapturePause', 'click', () => { captureCommand('pause'); });
    on('vmLiveCaptureResume', 'click', () => { captureCommand('resume'); });
    on('vmLiveManualDeck', 'change', (event) => { chooseDeck(Number(event.target.value)); });
    on('vmLiveFourDecks', 'change', (event) => { setShowExtra(!!event.target.checked); });
    on('vmLiveFloating', 'click', () => {
      openWindow('native_open_live_window', 'Cockpit LIVE ouvert · « Toujours devant » activé par défaut ; décoche si la fenêtre masque la zone de dépôt.',
        'Fenêtre flottante indisponible : ');
    });
    on('vmLiveOpenCoach', 'click', () => { openWindow('native_open_live_coach_window', '', ''); });
    on('vmLiveHistoryToggle', 'click', () => {
      drawHistory();
      paint.openHistory();
    });
    on('vmLiveHistoryClose', 'click', () => { paint.closeHistory(); });
    on('vmLiveFullscreen', 'click', () => { paint.toggleFullscreen('live'); });
    on('vmLiveSetlistFullscreen', 'click', () => { paint.toggleFullscreen('vmLiveSetlist'); });
    on('vmLiveSetlistAltBtn', 'click', () => { toggleAlternatives(); });
    on('vmLiveSetlistPlayed', 'click', () => { if (typeof Bridge.markEventPlayed === 'function') Bridge.markEventPlayed(); });
    doc.addEventListener('fullscreenchange', () => paint.reflectFullscreen());
    on('vmLiveNextClear', 'click', () => { next.clear(); });
    on('vmLiveNextXML', 'click', () => { next.exportXml(); });
    on('vmLiveNextTXT', 'click', () => { next.exportSearches(); });
    // An intent sets the direction selector and lets its change do the rest.
    for (const button of doc.querySelectorAll('[data-vm-r7-intent]')) {
      button.addEventListener('click', () => {
        const select = byId('vmLiveDirection');
        if (!select) return;
        select.value = button.getAttribute('data-vm-r7-intent');
        select.dispatchEvent(new Event('change'));
      });
    }
    on('vmLiveDirection', 'change', (event) => {
      drawIntents();
      changeDirection('direction', event.target.value);
    });
    on('vmLiveTargetEnergy', 'input', (event) => { say('vmLiveEnergyLabel', raw(event.target.value) + '/100'); });
    on('vmLiveTargetEnergy', 'change', (event) => { changeDirection('targetEnergy', event.target.value); });
    on('vmLiveProgramming', 'change', (event) => { changeDirection('mode', event.target.value); });
    on('vmLiveSourceFilter', 'change', (event) => { changeDirection('source', event.target.value); });
    for (const select of doc.querySelectorAll('.vm-live-style-select')) {
      select.addEventListener('change', () => { changeDirection('styleTarget', select.value); });
    }
    on('vmR7ShowMore', 'click', () => { paint.toggleShowMore(); });
    on('vmLiveClearHistory', 'click', () => {
      paint.closeHistory();
      clearPlayedHistory();
    });
    on('vmLiveExportHistory', 'click', () => { exportHistory(); });
  }

  // The reference selector: back to automatic forgets a manual current track; the last capture is replayed.
  function chooseDeck(n) {
    const deck = Number.isInteger(n) && n >= 0 && n <= 4 ? n : 0;
    if (deck === 0 && S.manualDeck && S.focus && S.focus.status === 'manual') S.current = null;
    S.manualDeck = deck;
    const select = byId('vmLiveManualDeck');
    if (select && select.value !== String(deck)) select.value = String(deck);
    if (S.lastResult) accept(S.lastResult, true);
    else drawDecks();
  }

  function setShowExtra(on) {
    S.showExtra = on;
    const four = byId('vmLiveFourDecks');
    if (four) four.checked = on;
    try {
      root.localStorage.setItem(KEYS.showDecks34, on ? '1' : '0');
    } catch {
      // Storage refused: the choice holds for this session.
    }
    drawDecks();
    publish();
  }

  const liveActive = () => !!section && section.classList.contains('active');

  function mount() {
    const wrap = doc.querySelector('.wrap');
    if (!wrap) return false;
    const existing = byId('live');
    if (existing && byId('vmLiveConnect')) return true;
    // The page header (full screen, help) is the main window's own: it stays above the desk.
    const header = existing ? existing.querySelector('#vmLiveHeader') : null;
    section = existing || doc.createElement('section');
    if (!existing) {
      section.id = 'live';
      section.className = 'section';
      section.hidden = true;
      section.setAttribute('aria-hidden', 'true');
      const settingsSection = byId('settings');
      if (settingsSection && settingsSection.parentNode === wrap) wrap.insertBefore(section, settingsSection);
      else wrap.appendChild(section);
    }
    section.classList.add('vm-live');
    I.html(section, Screen.template);
    if (header) section.insertBefore(header, section.firstChild);
    // The page header's own full-screen button stands for the screen's.
    const ownButton = header && header.querySelector('#vmLiveFullscreen');
    const copy = section.querySelector('.vm-live-head #vmLiveFullscreen');
    if (ownButton && copy) copy.remove();
    bindControls();
    S.showExtra = readStored(KEYS.showDecks34) === '1';
    const four = byId('vmLiveFourDecks');
    if (four) four.checked = S.showExtra;
    S.direction = storedDirection();
    loadHistory();
    next.load();
    drawAll();
    drawHistory();
    listenWindows();
    if (liveActive()) connect({ automatic: true });
    return true;
  }

  function resynchronise() {
    if (S.pause) return;
    if (S.connected && S.timer === null) startTimer();
    paintClocks();
  }

  function listen() {
    root.addEventListener('vexmora:navigation', (event) => {
      const id = event && event.detail && event.detail.id;
      if (id === 'live' && section && !S.connected && !S.busy) connect({ automatic: true });
      if (id === 'live') publish();
      resynchronise();
    });
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'visible' && section) publish();
      if (doc.visibilityState !== 'visible' || !S.connected || S.pause) return;
      resynchronise();
      poll();
    });
    const deckWave = root.VexMoraDeckWave;
    if (deckWave && typeof deckWave.onReady === 'function') {
      deckWave.onReady(() => {
        paint.forgetWaves();
        paintClocks();
      });
    }
    // The waves take the accent's colours.
    root.addEventListener('vexmora:accent-changed', () => {
      paint.forgetWaves();
      paintClocks();
    });
    root.addEventListener('vexmora:artwork-updated', () => {
      drawAll();
      publish();
    });
    root.addEventListener('vexmora:generic-covers-ready', () => {
      drawCabine();
      paintClocks();
    });
    root.addEventListener('vexmora:language-changed', () => {
      drawAll();
      drawHistory();
      next.draw();
      drawSuggestions(suggest.shown(), { provisional: suggest.view().provisional, empty: '' });
    });
    root.addEventListener('pagehide', stopTimer);
    root.addEventListener('beforeunload', stopTimer);
  }

  function tryMount() {
    let tries = 0;
    const attempt = () => {
      let done = false;
      try {
        done = mount();
      } catch (error) {
        console.warn('[LIVE] Menu mount failed', error);
        return;
      }
      if (done) return;
      if (tries >= MOUNT_RETRIES) {
        console.warn('[LIVE] Menu mount failed');
        return;
      }
      tries += 1;
      setTimeout(attempt, MOUNT_RETRY_MS);
    };
    attempt();
  }

  // ---- published view ---------------------------------------------------

  const copyList = (list) => (Array.isArray(list) ? list.map((item) => Object.assign({}, item)) : []);

  function suggestionsView() {
    const v = suggest.view();
    return {
      suggestions: v.suggestions, styleOptions: v.styleOptions, scenePlan: v.scenePlan, intentFeedback: v.feedback,
      suggestionNotice: v.notice, suggestionsProvisional: v.provisional,
    };
  }

  function view() {
    return {
      connected: S.connected,
      bridgeReachable: S.bridgeReachable,
      captureStale: captureStale(),
      current: S.current ? Object.assign({}, S.current) : null,
      preparedTrack: S.preparedTrack ? Object.assign({}, S.preparedTrack) : null,
      preparedDeck: S.preparedDeck,
      history: H.history.map((entry) => Object.assign({}, entry)),
      played: H.playedEntries.slice(0, 3000).map((entry) => Object.assign({}, entry)),
      playedCount: H.playedKeys.size,
      historyPending: H.historyPending ? Object.assign({}, H.historyPending) : null,
      qualityHold: S.qualityHold ? Object.assign({}, S.qualityHold) : null,
      performanceLine: S.performanceLine,
      lastError: S.lastError,
      decks: copyList(S.decks),
      focus: S.focus ? Object.assign({}, S.focus) : null,
      showExtra: S.showExtra,
      recovering: S.recovering,
      recoveryCause: S.recoveryCause,
      bridgeLostAt: S.bridgeLostAt,
      playbackDoubt: S.playbackDoubt,
      nextEntries: copyList(next.entries()),
      ...suggestionsView(),
      direction: Object.assign({}, S.direction),
      serato: S.serato ? Object.assign({}, S.serato) : null,
    };
  }

  // Read both as a value (VexMoraLive.state.connected) and as a call (VexMoraLive.state()).
  function stateView() {
    const read = () => view();
    return Object.freeze(Object.assign(read, view()));
  }

  root.VexMoraLive = Object.freeze({
    connect,
    captureCommand,
    stop,
    check,
    changeDirection,
    clearPlayedHistory,
    unmarkPlayed,
    exportHistory,
    addNext: (track) => next.add(track),
    refreshDragHandles: () => {
      next.draw();
      drawSuggestions(suggest.shown(), { provisional: suggest.view().provisional, empty: '' });
    },
    // One clock tick's repaint (cards, waves, timers); `full` redraws both waves. Answers how many waves it drew.
    repaint: (full) => {
      if (full) paint.forgetWaves();
      return paintClocks();
    },
    get state() { return stateView(); },
  });

  listen();
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', tryMount);
  else tryMount();
})(typeof window !== 'undefined' ? window : globalThis);
