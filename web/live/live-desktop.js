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
  const RAW_LIMIT = 8000;
  const CONNECT_TASK = 'vexmora-live-connect';
  const KEYS = Object.freeze({
    showDecks34: 'vexmora_live_show_decks34_v404',
    direction: 'vexmora_live_direction_v407',
  });
  const DECK_LABELS = Object.freeze({
    playing: 'EN LECTURE',
    loaded: 'CHARGÉ',
    waiting: 'VIDE',
    disconnected: 'HORS LIGNE',
    unconfirmed: 'NON CONFIRMÉ',
    captureError: 'ERREUR DE CAPTURE',
    captureUncertain: 'CAPTURE INCERTAINE',
    identityChecking: 'IDENTITÉ EN VÉRIFICATION',
  });

  const doc = root.document;
  const Model = root.VexMoraLiveModel;
  const Truth = root.VexMoraLiveTruth;
  const Bridge = root.VexMoraBridge;
  const Direction = root.VexMoraLiveDirection;
  const Screen = root.VexMoraLiveScreen;
  const Next = root.VexMoraLiveNext;
  const I = root.VexMoraI18n;
  const settings = root.VexMoraHostSettings && root.VexMoraHostSettings.bridge;
  const ENDPOINT = '127.0.0.1:' + (settings ? settings.port : '');
  const desktop = root.__QUARNEL__;
  const host = desktop && desktop.core && typeof desktop.core.invoke === 'function' ? desktop.core : null;
  if (!doc || !Model || !Truth || !Bridge || !Direction || !Screen || !Next || !I || !settings || !host) {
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
    next: Next.empty(),
  };
  let epoch = 0;
  let lastStop = Promise.resolve();
  let observer = null;
  let section = null;
  let library = { tracks: null, length: -1, first: null, last: null, index: null };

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

  // The hidden engine window is asked for without waiting; its failure is not ours.
  function ensureLiveService() {
    try {
      Promise.resolve(invoke('native_ensure_live_service')).catch(() => {});
    } catch {
      // Same as a refusal.
    }
  }

  function emit(name, payload) {
    try {
      const result = desktop.event && desktop.event.emit(name, payload);
      if (result && typeof result.catch === 'function') result.catch(() => {});
    } catch {
      // Hand-shake emits are best effort.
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

  async function readRoute(route) {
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

  function clearRecovery() {
    S.recovering = false;
    S.recoveryCause = null;
    S.bridgeLostAt = 0;
    S.playbackDoubt = null;
  }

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
    clearRecovery();
    observer = null;
  }

  function libraryIndex() {
    const tracks = Array.isArray(Bridge.state && Bridge.state.tracks) ? Bridge.state.tracks : [];
    const first = tracks.length ? tracks[0].id : null;
    const last = tracks.length ? tracks[tracks.length - 1].id : null;
    if (library.tracks !== tracks || library.length !== tracks.length || library.first !== first || library.last !== last) {
      library = { tracks, length: tracks.length, first, last, index: Model.buildIndex(tracks) };
    }
    return library.index;
  }

  function referenceTrack(focus) {
    if (!focus || (focus.status !== 'confirmed' && focus.status !== 'manual') || !focus.track) return null;
    const found = Model.match(libraryIndex(), focus.track);
    return Object.assign({}, focus.track, {
      matchKind: found.kind,
      matchedId: found.track ? found.track.id : null,
      inactive: false,
      confirmed: focus.status === 'confirmed',
    });
  }

  function decide() {
    S.focus = Truth.focus(S.decks, S.manualDeck);
    S.current = referenceTrack(S.focus);
    S.noTrack = !S.current;
  }

  // Drops what cannot be trusted, then parses, observes and decides once.
  function acceptCapture(capture, now) {
    if (!capture || typeof capture !== 'object') return false;
    const stamp = stampOf(capture);
    if (capture.scannedAt !== undefined && capture.scannedAt !== null && stamp === null) return false;
    if (stamp !== null && (stamp > now || stamp < S.lastUpdated)) return false;
    const wasRecovering = S.recovering;
    S.lastResult = capture;
    S.lastUpdated = stamp ?? now;
    if (!observer) observer = Truth.create();
    const previous = S.decks;
    const seen = observer.observe(capture, Model.parseDecks(capture), now);
    S.decks = seen.decks;
    S.playbackDoubt = seen.doubt;
    S.recovering = false;
    S.recoveryCause = seen.doubt;
    const prepared = Model.resolvePrepared(S.decks, previous, S.preparedTrack);
    if ((prepared && prepared.deck) !== S.preparedDeck || Model.identity(prepared) !== Model.identity(S.preparedTrack)) S.preparedAt = now;
    S.preparedTrack = prepared;
    S.preparedDeck = prepared ? prepared.deck : 0;
    decide();
    if (wasRecovering) setStatus('Bridge accessible · synchronisation démarrée', 'good');
    try {
      root.dispatchEvent(new CustomEvent('vexmora:live-truth-updated', { detail: { preparedDeck: S.preparedDeck } }));
    } catch (error) {
      console.warn('[LIVE] Truth listener failed', error);
    }
    return true;
  }

  function enterRecovery(error) {
    S.lastError = messageOf(error);
    if (!S.bridgeLostAt) {
      S.bridgeLostAt = Date.now();
      observer = null;
    }
    S.recovering = true;
    S.recoveryCause = 'outage-hold';
  }

  // ---- connection ---------------------------------------------------------

  async function connect() {
    if (!section || S.busy || S.connected) return;
    epoch += 1;
    const mine = epoch;
    S.busy = true;
    const tasks = feedback();
    if (tasks) tasks.begin(CONNECT_TASK, 'Connexion Rekordbox LIVE', 'Vérification du Bridge sur ' + ENDPOINT + '…');
    drawBridge();
    try {
      await lastStop;
      if (mine !== epoch) return;
      const status = await invoke('native_bridge_bundle_status');
      if (!status || status.enabled !== true) await invoke('native_bridge_lifecycle', { enabled: true, confirmed: true });
      if (mine !== epoch) return;
      const ping = await pingWithRecovery();
      if (mine !== epoch) return;
      acceptPing(ping);
      S.ping = ping;
      S.connected = true;
      ensureLiveService();
      emit('vexmora-live-coach-state-request', { window: 'main-live' });
      S.bridgeReachable = true;
      S.pause = false;
      S.lastError = '';
      resetTracking();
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
      acceptCapture(capture, Date.now());
      if (!S.recovering) S.bridgeLostAt = 0;
      drawAll();
    } catch (error) {
      if (mine !== epoch) return;
      S.bridgeReachable = false;
      enterRecovery(error);
      setStatus('Bridge inaccessible : ' + raw(S.lastError) + ' · chronos LIVE suspendus.', 'warn');
      drawAll();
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
    clearRecovery();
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

  function changeDirection(key, value) {
    S.direction = Direction.settings(Object.assign({}, S.direction, { [key]: value }));
    try {
      root.localStorage.setItem(KEYS.direction, JSON.stringify(S.direction));
    } catch {
      // Storage refused: the setting holds for this session.
    }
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

  function paintClocks() {
    const now = Date.now();
    for (const deck of S.decks) {
      const shown = interpolated(deck, now);
      const elapsed = byId('vmDeckElapsed' + deck.deck);
      const remaining = byId('vmDeckRemaining' + deck.deck);
      const bar = byId('vmDeckProgress' + deck.deck);
      if (elapsed) elapsed.textContent = clock(shown.elapsedSeconds);
      if (remaining) remaining.textContent = shown.remainingSeconds === null ? '—' : '-' + clock(shown.remainingSeconds);
      const total = (shown.elapsedSeconds || 0) + (shown.remainingSeconds || 0);
      if (bar) bar.style.width = total > 0 ? Math.min(100, (100 * (shown.elapsedSeconds || 0)) / total).toFixed(1) + '%' : '0%';
    }
  }

  // ---- drawing ------------------------------------------------------------

  function drawRefresh() {
    const button = byId('vmLiveCheck');
    if (button) button.disabled = S.busy;
  }

  function lightModel() {
    if (S.busy && !S.connected) return ['busy', 'Connexion au Bridge…', 'Vérification du Bridge sur ' + ENDPOINT + '…'];
    if (S.connected && !S.bridgeReachable) return ['warn', 'Bridge injoignable', 'Reprise automatique en cours'];
    if (S.connected && capturePaused()) return ['paused', 'Capture suspendue', 'Rekordbox n’est plus lu'];
    if (S.connected) return ['ok', 'Bridge connecté', 'Lecture toutes les 480 ms'];
    return ['off', 'Bridge hors ligne', 'Connexion automatique à l’ouverture de LIVE'];
  }

  function drawBridge() {
    const [tone, label, detail] = lightModel();
    const light = byId('vmLiveBridgeLight');
    if (light) light.setAttribute('data-tone', tone);
    say('vmLiveBridgeLightLabel', label);
    say('vmLiveBridgeLightDetail', detail);
    const connectButton = byId('vmLiveConnect');
    if (connectButton) {
      connectButton.hidden = S.connected;
      connectButton.disabled = S.busy && !S.connected;
    }
    const paused = capturePaused();
    const pause = byId('vmLiveCapturePause');
    const resume = byId('vmLiveCaptureResume');
    if (pause) {
      pause.hidden = !S.connected || paused;
      pause.disabled = S.captureBusy;
    }
    if (resume) {
      resume.hidden = !S.connected || !paused;
      resume.disabled = S.captureBusy;
    }
    say('vmLiveBridgeVersion', S.ping ? 'V' + raw(S.ping.version ?? S.ping.bridgeVersion ?? '') : 'Non vérifiée');
    let state = 'Non connecté';
    if (S.connected) state = S.bridgeReachable ? 'Connecté' : 'Injoignable · reprise en cours';
    else if (S.busy) state = 'Connexion en cours…';
    say('vmLiveBridgeState', state);
    const transport = S.lastResult && S.lastResult.transport;
    if (transport && S.connected) {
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

  function matchText(deck) {
    if (!deck || !deck.loaded) return '';
    const found = Model.match(libraryIndex(), deck);
    if (found.kind === 'exact') return 'Dans la bibliothèque';
    if (found.kind === 'ambiguous') return raw(found.count) + ' morceaux possibles dans la bibliothèque';
    return 'Absent de la bibliothèque';
  }

  function drawDeck(n, snapshot, now) {
    const card = byId('vmDeckCard' + n);
    if (!card) return;
    card.hidden = n > 2 && !S.showExtra;
    const deck = S.decks.find((d) => d.deck === n) || null;
    const label = Truth.label(snapshot, deck, now - (S.lastUpdated || now), now);
    card.setAttribute('data-state', label);
    card.classList.toggle('is-reference', !!(S.focus && S.focus.deck === n));
    say('vmDeckStatus' + n, DECK_LABELS[label] || DECK_LABELS.waiting);
    const loaded = !!(deck && deck.loaded);
    say('vmDeckTitle' + n, loaded ? raw(deck.title) : 'Aucun morceau détecté');
    say('vmDeckArtist' + n, loaded && deck.artist ? raw(deck.artist) : '');
    say('vmDeckBpm' + n, loaded && deck.bpm ? raw(deck.bpm.toFixed(1)) : '—');
    say('vmDeckKey' + n, loaded && deck.key ? raw(deck.key) : '—');
    say('vmDeckMatch' + n, matchText(deck));
    const matched = loaded ? Model.match(libraryIndex(), deck) : null;
    const source = matched && matched.track && typeof Bridge.trackSource === 'function' ? Bridge.trackSource(matched.track) : null;
    say('vmDeckSource' + n, source && source.label ? raw(source.label) : 'Source inconnue');
    if (!loaded) {
      for (const part of ['Elapsed', 'Remaining']) say('vmDeck' + part + n, '—');
      const bar = byId('vmDeckProgress' + n);
      if (bar) bar.style.width = '0%';
    }
  }

  function focusText() {
    if (!S.connected) return 'En attente du Bridge.';
    if (!S.focus) return 'En attente de la première capture.';
    if (S.focus.status === 'transition') {
      return raw(S.decks.filter((d) => d.playing).length) + ' decks en lecture : transition ou lecture simultanée. Aucun ON AIR déduit automatiquement.';
    }
    return S.focus.reason;
  }

  function drawDecks() {
    const now = Date.now();
    const snapshot = labelSnapshot();
    for (let n = 1; n <= 4; n += 1) drawDeck(n, snapshot, now);
    const focusNode = say('vmLiveFocusState', focusText());
    if (focusNode) focusNode.setAttribute('data-status', S.focus ? S.focus.status : 'waiting');
    paintClocks();
  }

  function drawRaw() {
    const node = byId('vmLiveRaw');
    if (!node || !S.lastResult) return;
    node.setAttribute('data-i18n-ignore', '');
    const shown = Object.assign({}, S.lastResult);
    delete shown.transport;
    const text = JSON.stringify(shown, null, 2);
    node.textContent = text.length > RAW_LIMIT ? text.slice(0, RAW_LIMIT) + '\n…' : text;
  }

  function drawAll() {
    if (!section) return;
    drawBridge();
    drawDecks();
    drawSerato();
    drawRaw();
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
    on('vmLiveManualDeck', 'change', (event) => {
      const n = Number(event.target.value);
      S.manualDeck = Number.isInteger(n) && n >= 0 && n <= 4 ? n : 0;
      decide();
      drawDecks();
    });
    on('vmLiveFourDecks', 'change', (event) => {
      S.showExtra = !!event.target.checked;
      try {
        root.localStorage.setItem(KEYS.showDecks34, S.showExtra ? '1' : '0');
      } catch {
        // Storage refused: the choice holds for this session.
      }
      drawDecks();
    });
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
    bindControls();
    S.showExtra = readStored(KEYS.showDecks34) === '1';
    const four = byId('vmLiveFourDecks');
    if (four) four.checked = S.showExtra;
    S.direction = storedDirection();
    S.next = Next.load();
    drawAll();
    if (liveActive()) connect();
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
      if (id === 'live' && section && !S.connected && !S.busy) connect();
      resynchronise();
    });
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState !== 'visible' || !S.connected || S.pause) return;
      resynchronise();
      poll();
    });
    root.addEventListener('vexmora:artwork-updated', () => drawAll());
    root.addEventListener('vexmora:language-changed', () => drawAll());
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

  function view() {
    return {
      connected: S.connected,
      bridgeReachable: S.bridgeReachable,
      captureStale: captureStale(),
      current: S.current ? Object.assign({}, S.current) : null,
      preparedTrack: S.preparedTrack ? Object.assign({}, S.preparedTrack) : null,
      preparedDeck: S.preparedDeck,
      history: [],
      played: [],
      playedCount: 0,
      lastError: S.lastError,
      decks: copyList(S.decks),
      focus: S.focus ? Object.assign({}, S.focus) : null,
      showExtra: S.showExtra,
      recovering: S.recovering,
      recoveryCause: S.recoveryCause,
      bridgeLostAt: S.bridgeLostAt,
      playbackDoubt: S.playbackDoubt,
      nextEntries: copyList(S.next.entries),
      suggestions: [],
      direction: Object.assign({}, S.direction),
      styleOptions: [],
      scenePlan: null,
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
    get state() { return stateView(); },
  });

  listen();
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', tryMount);
  else tryMount();
})(typeof window !== 'undefined' ? window : globalThis);
