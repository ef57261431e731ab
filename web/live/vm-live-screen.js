/* The LIVE screen: its markup and the view models the engine paints from (the
   bridge light, the cabin with its two decks and Camelot wheel, the setlist).
   Nothing here touches the page at load, so every model runs without one. */
(function (root) {
  'use strict';

  const CAPTURE_REASONS = Object.freeze({
    'capture-timeouts': 'délais dépassés répétés',
    'capture-failures': 'échecs de capture répétés',
    'slow-captures': 'captures durablement lentes',
    'unverified-capture': 'preuves de capture insuffisantes depuis plus de 20 s',
    'memory-budget': 'budget mémoire de précaution atteint',
  });
  const SETLIST_LABELS = Object.freeze({
    played: 'Joué', current: 'En cours', 'next-ready': 'Suivant · prêt sur le deck', next: 'Suivant', upcoming: '',
  });
  const COLORS = Object.freeze({ ok: '#4ac6a1', warning: '#e0a24a', doubt: '#e0a24a', paused: '#e36868', busy: '#deb76d', incoming: '#8fc2d8' });
  const SVG = 'http://www.w3.org/2000/svg';

  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  const esc = (value) => String(value ?? '').replace(/[&<>"']/g, (c) => ESCAPES[c]);
  const finite = (v) => typeof v === 'number' && Number.isFinite(v);
  const text = (v) => (v === undefined || v === null ? '' : String(v).trim());

  // ---- template -------------------------------------------------------------

  function deckCard(n) {
    const hidden = n > 2 ? ' hidden' : '';
    return `<article class="vm-live-deck" id="vmDeckCard${n}"${hidden}>
      <header><b class="vm-live-deck-no">DECK ${n}</b><span class="vm-live-deck-status" id="vmDeckStatus${n}">VIDE</span></header>
      <h4 class="vm-live-deck-title" id="vmDeckTitle${n}">Aucun morceau détecté</h4>
      <p class="vm-live-deck-artist" id="vmDeckArtist${n}"></p>
      <p class="vm-live-deck-source"><span class="vm-live-source-badge" id="vmDeckSource${n}">Source inconnue</span> <span id="vmDeckSourceInfo${n}"></span></p>
      <dl class="vm-live-deck-metrics">
        <div><dt>BPM</dt><dd id="vmDeckBpm${n}">—</dd></div>
        <div><dt>KEY</dt><dd id="vmDeckKey${n}">—</dd></div>
        <div><dt>▶</dt><dd id="vmDeckElapsed${n}">—</dd></div>
        <div><dt>◀</dt><dd id="vmDeckRemaining${n}">—</dd></div>
      </dl>
      <div class="vm-live-deck-bar"><span id="vmDeckProgress${n}"></span></div>
      <p class="vm-live-deck-match" id="vmDeckMatch${n}"></p>
    </article>`;
  }

  const options = (list) => list.map(([value, label, selected]) => `<option value="${value}"${selected ? ' selected' : ''}>${label}</option>`).join('');
  const manualOptions = options([['0', 'Automatique · lecture confirmée uniquement']].concat([1, 2, 3, 4].map((n) => [String(n), `Deck ${n} · manuel`])));
  const directions = options([['rise', 'Impulsion', true], ['hold', 'Continuité'], ['peak', 'Impact'], ['down', 'Respiration'], ['breath', 'Respiration profonde'], ['change', 'Pivot libre']]);
  const programming = options([['hybrid', 'Hybride · scène + improvisation', true], ['guided', 'Set guidé'], ['free', 'LIVE libre']]);
  const sources = options([['all', 'Toutes sources', true], ['local', 'Local uniquement'], ['streaming', 'Streaming uniquement']]);
  const styleFirst = '<option value="">Style actuel / libre</option>';
  const fullscreenIcon = '<span class="vm-live-fs-icon" aria-hidden="true"></span>';

  const template = `
  <div class="vm-live-head">
    <div class="vm-live-light" id="vmLiveBridgeLight" data-tone="off">
      <span class="vm-live-dot" aria-hidden="true"></span>
      <span><b id="vmLiveBridgeLightLabel">Bridge hors ligne</b><small id="vmLiveBridgeLightDetail">Connexion automatique à l’ouverture de LIVE</small></span>
    </div>
    <div class="vm-live-actions">
      <button type="button" class="btn accent" id="vmLiveConnect">Connecter Rekordbox</button>
      <button type="button" class="btn" id="vmLiveCapturePause" hidden>Suspendre la capture</button>
      <button type="button" class="btn" id="vmLiveCaptureResume" hidden>Reprendre la capture</button>
      <button type="button" class="btn" id="vmLiveFloating">Dazivaver UZEZ</button>
      <button type="button" class="btn" id="vmLiveOpenCoach">Mix Coach</button>
      <button type="button" class="btn" id="vmLiveHistoryToggle">Historique</button>
      <button type="button" class="btn vm-live-fs" id="vmLiveFullscreen" title="Plein écran" aria-pressed="false">${fullscreenIcon}<span class="vm-live-fs-glyph">⛶</span></button>
    </div>
  </div>
  <p class="vm-live-status" id="vmLiveStatus" role="status" aria-live="polite">En attente du Bridge local.</p>
  <div class="vm-live-cabine" id="vmLiveCabine"></div>
  <section class="vm-live-panel vm-live-next" id="vmLiveNextPanel">
    <p class="vm-live-kicker">POUR ENCHAÎNER</p>
    <h3>Quel morceau ensuite ?</h3>
    <div class="vm-live-intents" role="group">
      <button type="button" class="btn" data-vm-r7-intent="rise" aria-pressed="true">↗ IMPULSION</button>
      <button type="button" class="btn" data-vm-r7-intent="hold" aria-pressed="false">→ CONTINUITÉ</button>
      <button type="button" class="btn" data-vm-r7-intent="down" aria-pressed="false">↘ RESPIRATION</button>
      <label class="vm-live-pivot"><span>PIVOT STYLE</span>
        <select class="vm-live-style-select" id="vmR7StyleTarget">${styleFirst}</select></label>
    </div>
    <p class="vm-live-feedback" id="vmLiveIntentFeedback" role="status" hidden></p>
    <p class="vm-live-notice" id="vmLiveSuggestionNotice" role="status" aria-live="polite"></p>
    <div class="vm-live-suggestions" id="vmLiveSuggestions"><p class="vm-live-hint">Les suggestions apparaîtront après confirmation du premier morceau.</p></div>
    <button type="button" class="btn" id="vmR7ShowMore" hidden></button>
    <details class="vm-live-fold" id="vmLiveDirectionPanel">
      <summary>Direction avancée <span class="vm-live-badge" id="vmLiveDirectionSummary">Impulsion · 75/100 · Hybride · Toutes sources</span></summary>
      <div class="vm-live-panel-tools">
        <label>Direction <select id="vmLiveDirection">${directions}</select></label>
        <label>Énergie cible <input type="range" id="vmLiveTargetEnergy" min="1" max="100" step="1" value="75"> <b id="vmLiveEnergyLabel">75/100</b></label>
        <label>Programmation <select id="vmLiveProgramming">${programming}</select></label>
        <label>Sources <select id="vmLiveSourceFilter">${sources}</select></label>
        <label>Style <select class="vm-live-style-select" id="vmLiveStyleTarget">${styleFirst}</select></label>
      </div>
      <p class="vm-live-hint" id="vmLiveSceneSummary">Aucun set préparé : recommandations LIVE libres.</p>
    </details>
    <details class="vm-live-fold" id="vmLiveSelectionPanel">
      <summary>Ma sélection QUARNEL NEXT <span class="vm-live-badge" id="vmLiveNextCount">0</span></summary>
      <p class="vm-live-notice" id="vmLiveNextStatus" role="status" aria-live="polite">Prêt à recevoir tes suggestions.</p>
      <input type="text" class="vm-live-copy-field" id="vmLiveCopyFallback" readonly hidden aria-label="Recherche à copier">
      <ol class="vm-live-selection" id="vmLiveNextList"></ol>
      <div class="vm-live-actions">
        <button type="button" class="btn" id="vmLiveNextXML">Exporter QUARNEL NEXT en XML Rekordbox (local)</button>
        <button type="button" class="btn" id="vmLiveNextTXT">Exporter les recherches TXT</button>
        <button type="button" class="btn" id="vmLiveNextClear" data-vm-safe-managed>Vider la sélection</button>
      </div>
    </details>
  </section>
  <section class="vm-live-panel vm-live-setlist" id="vmLiveSetlist" hidden>
    <header class="vm-live-setlist-head">
      <div><p class="vm-live-kicker">SET CHARGÉ</p><h3>Ma setlist</h3></div>
      <span class="vm-live-badge" id="vmLiveSetlistCount">0 titres · 0 joués</span>
      <div class="vm-live-actions">
        <button type="button" class="btn" id="vmLiveSetlistAltBtn" aria-expanded="false">Alternatives</button>
        <button type="button" class="btn" id="vmLiveSetlistPlayed">Marquer la soirée jouée et sauvegarder</button>
        <button type="button" class="btn vm-live-fs" id="vmLiveSetlistFullscreen" title="Lecture en cabine (plein écran, Échap pour sortir)" aria-pressed="false">${fullscreenIcon}<span class="vm-live-fs-glyph">⛶</span> <span>Plein écran</span></button>
      </div>
    </header>
    <ol class="vm-live-setlist-list" id="vmLiveSetlistList"></ol>
    <div class="vm-live-setlist-alternatives" id="vmLiveSetlistAlternatives" hidden></div>
  </section>
  <details class="vm-live-panel vm-live-fold" id="vmLiveNowPanel">
    <summary>Détails du morceau en cours</summary>
    <h4 class="vm-live-now-title" id="vmLiveTitle">En attente d’un morceau confirmé</h4>
    <dl class="vm-live-facts">
      <div><dt>Deck</dt><dd id="vmLiveDeck">—</dd></div>
      <div><dt>BPM</dt><dd id="vmLiveBpm">—</dd></div>
      <div><dt>KEY</dt><dd id="vmLiveKey">—</dd></div>
      <div><dt>Lu à</dt><dd id="vmLiveReadAt">—</dd></div>
    </dl>
    <p class="vm-live-hint" id="vmLiveLibraryMatch">Aucun morceau confirmé</p>
    <p class="vm-live-hint" id="vmLiveCurrentSource">—</p>
  </details>
  <details class="vm-live-panel vm-live-fold" id="vmLiveDecksPanel">
    <summary>Platines Rekordbox</summary>
    <div class="vm-live-panel-tools">
      <label class="vm-live-check"><input type="checkbox" id="vmLiveFourDecks"> Afficher les decks 3 et 4</label>
      <label>Deck de référence <select id="vmLiveManualDeck">${manualOptions}</select></label>
    </div>
    <div class="vm-live-decks">${[1, 2, 3, 4].map(deckCard).join('')}</div>
    <p class="vm-live-focus" id="vmLiveFocusState">En attente du Bridge.</p>
  </details>
  <div class="vm-live-duo">
    <section class="vm-live-panel" id="vmLiveBridgePanel">
      <h3>Connexion Bridge</h3>
      <dl class="vm-live-facts">
        <div><dt>Version</dt><dd id="vmLiveBridgeVersion">Non vérifiée</dd></div>
        <div><dt>État</dt><dd id="vmLiveBridgeState">Non connecté</dd></div>
        <div><dt>Serato</dt><dd id="vmLiveSeratoState">Détection non effectuée</dd></div>
      </dl>
      <p id="vmLivePerformance">Mesure de latence en attente.</p>
      <p class="vm-live-hint">Endpoint fixe : 127.0.0.1:47831 · aucune donnée envoyée sur Internet.</p>
      <div class="vm-live-actions">
        <button type="button" class="btn" id="vmLiveCheck">Rafraîchir Bridge</button>
        <button type="button" class="btn" id="vmLiveStop">Arrêter LIVE</button>
        <button type="button" class="btn" id="vmLiveCheckSerato">Détecter Serato</button>
      </div>
    </section>
    <section class="vm-live-panel" id="vmLiveRawPanel">
      <h3>Diagnostic · Rekordbox brut</h3>
      <pre class="vm-live-raw" id="vmLiveRaw">Aucune réponse reçue.</pre>
      <p class="vm-live-hint">Routes du Bridge : <code data-i18n-ignore>/api/ping</code> · <code data-i18n-ignore>/api/diagnostics</code></p>
    </section>
  </div>
  <dialog class="vm-live-dialog" id="vmLiveHistoryDialog" aria-labelledby="vmLiveHistoryHeading">
    <h3 id="vmLiveHistoryHeading">Historique des changements</h3>
    <p id="vmLivePlayedCount">0 titre(s) confirmé(s) joué(s) · exclus des suggestions</p>
    <ul class="vm-live-played" id="vmLivePlayedList"></ul>
    <ol class="vm-live-history" id="vmLiveHistory"></ol>
    <div class="vm-live-actions">
      <button type="button" class="btn" id="vmLiveExportHistory">Exporter l'historique LIVE</button>
      <button type="button" class="btn" id="vmLiveClearHistory" data-vm-safe-managed>↺ Réinitialiser l’historique joué</button>
      <button type="button" class="btn accent" id="vmLiveHistoryClose">Fermer</button>
    </div>
  </dialog>`;

  // ---- bridge light ---------------------------------------------------------

  function bridgeLight(st) {
    const s = st || {};
    const light = (tone, label, detail, extra) => Object.assign({ tone, label, detail, connect: false, pause: false, resume: false }, extra);
    if (!s.connected && s.busy) return light('busy', 'Connexion à Rekordbox…', 'Démarrage du Bridge Quarnel', { connect: true });
    if (!s.connected) {
      return light('off', 'Bridge hors ligne', s.lastError ? 'Dernier essai : ' + s.lastError : 'Connexion automatique à l’ouverture de LIVE', { connect: true });
    }
    if (s.reachable === false) {
      const outage = finite(s.outageSeconds) && s.outageSeconds >= 0 ? ' · ' + Math.floor(s.outageSeconds) + ' s' : '';
      return light('warn', 'Bridge injoignable', 'Reconnexion automatique' + outage);
    }
    const safety = s.safety || {};
    if (safety.paused === true) {
      const reason = CAPTURE_REASONS[safety.reason];
      const detail = safety.reason === 'user' ? 'Suspendue à ta demande' : 'Suspendue pour protéger Rekordbox' + (reason ? ' · ' + reason : '');
      return light('paused', 'Capture en pause', detail, { resume: !s.captureBusy });
    }
    const pause = { pause: !s.captureBusy };
    if (s.recovering || s.stale) return light('doubt', 'Capture à vérifier', s.recovering ? 'Attente d’une capture fraîche' : 'Dernière capture périmée', pause);
    if (safety.awaitingFreshCapture === true) return light('doubt', 'Bridge connecté', 'Attente d’une nouvelle preuve de lecture', pause);
    const deck = finite(s.focusDeck) && s.focusDeck > 0 ? ' · deck ' + s.focusDeck : '';
    let detail = 'En attente d’un morceau';
    if (s.focusStatus === 'confirmed') detail = 'Lecture confirmée' + deck;
    else if (s.focusStatus === 'transition') detail = 'Mix en cours · deux decks en lecture';
    else if (s.focusStatus === 'manual') detail = 'Référence manuelle' + deck;
    else if (s.loaded) detail = 'Deck chargé · lecture non confirmée';
    return light('ok', 'Bridge connecté', detail, pause);
  }

  function say(node, french) {
    if (!node) return;
    const I = root.VexMoraI18n;
    if (I && typeof I.text === 'function') I.text(node, french);
    else node.textContent = french;
  }

  function renderLight(document, light, busy) {
    const byId = (id) => document.getElementById(id);
    const node = byId('vmLiveBridgeLight');
    if (node) node.setAttribute('data-tone', light.tone);
    say(byId('vmLiveBridgeLightLabel'), light.label);
    say(byId('vmLiveBridgeLightDetail'), light.detail);
    const connect = byId('vmLiveConnect');
    if (connect) {
      connect.hidden = !light.connect;
      connect.disabled = light.tone === 'busy' || !!busy;
    }
    const pause = byId('vmLiveCapturePause');
    if (pause) pause.hidden = !light.pause;
    const resume = byId('vmLiveCaptureResume');
    if (resume) resume.hidden = !light.resume;
  }

  // ---- cabin model ----------------------------------------------------------

  function energy(track) {
    if (!track || typeof track !== 'object') return null;
    const own = Number(track.energy);
    if (Number.isFinite(own) && own > 0 && own <= 100) return own;
    const profile = track.audioProfile;
    if (profile && Number(profile.confidence) >= 0.35 && Number(profile.energy) > 0) return Math.min(100, Number(profile.energy));
    const analysed = Number(track.audioDJEnergy);
    if (track.audioAnalyzedAt && Number.isFinite(analysed) && analysed > 0) return Math.min(100, analysed);
    return null;
  }

  const titleOf = (t) => text(t && (t.title || t.name));
  const sameTrack = (a, b) => !!a && !!b && text(a.artist).toLowerCase() === text(b.artist).toLowerCase() && titleOf(a).toLowerCase() === titleOf(b).toLowerCase();
  const decksOf = (state) => (Array.isArray(state && state.decks) ? state.decks.filter((d) => d && typeof d === 'object') : []);
  const withTitle = (d) => !!d && d.loaded !== false && !!titleOf(d);

  function referenceOf(state) {
    const s = state || {};
    const focus = s.focus || {};
    const confirmed = !!s.connected && !!s.current && !s.current.inactive && (focus.status === 'confirmed' || focus.status === 'manual');
    let track = null;
    if (confirmed) track = s.current;
    else if (focus.status === 'loaded' && focus.track) track = focus.track;
    else track = s.current || null;
    return { confirmed, track, deck: track ? Number(track.deck) || Number(focus.deck) || 0 : 0 };
  }

  function pickIncoming(state) {
    const decks = decksOf(state);
    const ref = referenceOf(state);
    const prepared = decks.find((d) => d.deck === Number(state && state.preparedDeck) && withTitle(d));
    let incoming = prepared || null;
    if (!incoming) {
      const others = decks.filter((d) => withTitle(d) && d.deck !== ref.deck);
      incoming = others.length === 1 ? others[0] : null;
    }
    if (incoming && ref.track && incoming.deck === ref.deck && sameTrack(incoming, ref.track)) return null;
    return incoming;
  }

  function coverOf(live, library, state) {
    const own = text(live && live.artworkUrl);
    if (own) return own;
    const isLogo = state && typeof state.isLogo === 'function' ? state.isLogo : () => false;
    const kept = text(library && library.artworkUrl);
    if (kept && !isLogo(library)) return kept;
    const generic = state && typeof state.genericCover === 'function' ? state.genericCover(library || live) : '';
    return text(generic);
  }

  function card(live, state, fields) {
    const library = live && state && typeof state.library === 'function' ? state.library(live) : null;
    const merged = Object.assign({}, library || {}, live || {});
    for (const name of ['artist', 'bpm', 'key', 'genre']) {
      if ((merged[name] === undefined || merged[name] === null || merged[name] === '') && library) merged[name] = library[name];
    }
    const bpm = Number(merged.bpm);
    return Object.assign({
      present: !!live,
      title: live ? titleOf(merged) || 'Titre sans nom' : '',
      artist: text(merged.artist),
      deck: live ? Number(live.deck) || 0 : 0,
      bpm: Number.isFinite(bpm) && bpm > 0 ? bpm : null,
      key: text(merged.key),
      energy: energy(library) ?? energy(live),
      artworkUrl: live ? coverOf(live, library, state) : '',
      genre: text(merged.genre),
      libraryId: library && library.id !== undefined ? library.id : null,
    }, fields);
  }

  function emptyCard(side, deck, connected) {
    return { present: false, tag: 'VIDE', status: connected ? 'Aucun morceau chargé' : 'Bridge hors ligne', title: '', artist: '', deck,
      bpm: null, key: '', energy: null, artworkUrl: '', genre: '', libraryId: null, side, isReference: false, onAir: false };
  }

  function referenceStatus(state, ref) {
    const s = state || {};
    const focus = s.focus || {};
    const deck = ref.deck ? ' · deck ' + ref.deck : '';
    if (!s.connected) return 'Bridge hors ligne';
    if (focus.status === 'transition') return 'Mix en cours · choisis un deck de référence';
    if (ref.confirmed) return (focus.status === 'manual' ? 'Deck choisi à la main' : 'Lecture confirmée') + deck;
    if (s.current && s.current.inactive && ref.track === s.current) return 'Dernier morceau confirmé · non actif';
    if (focus.status === 'loaded') return 'Deck chargé · lecture non confirmée';
    if (focus.status === 'ambiguous') return 'Plusieurs decks chargés · aucune lecture confirmée';
    return 'Aucune lecture confirmée';
  }

  function cabineModel(state) {
    const s = state || {};
    const focus = s.focus || {};
    const connected = !!s.connected;
    const ref = referenceOf(s);
    const decks = decksOf(s);
    let tag = 'DECK DE RÉFÉRENCE';
    if (ref.track) tag = ref.confirmed ? (focus.status === 'manual' ? 'RÉFÉRENCE MANUELLE' : 'ON AIR') : 'RÉFÉRENCE DE PRÉPARATION';
    const reference = ref.track ? card(Object.assign({}, ref.track, { deck: ref.deck }), s, { tag, status: referenceStatus(s, ref) }) : null;
    const liveIncoming = pickIncoming(s);
    let incoming = null;
    if (liveIncoming) {
      const moving = liveIncoming.playing || liveIncoming.advanced;
      const kind = liveIncoming.deck === Number(s.preparedDeck) ? 'Morceau préparé' : 'Deck chargé';
      incoming = card(liveIncoming, s, { tag: 'NEXT / DECK B', status: moving ? 'En lecture' : kind + ' · deck ' + liveIncoming.deck });
    }
    const pool = [];
    if (reference) pool.push(Object.assign({}, reference, { isReference: true, onAir: ref.confirmed }));
    if (incoming) pool.push(Object.assign({}, incoming, { tag: 'À VENIR', isReference: false, onAir: false }));
    const sides = { left: null, right: null };
    for (const [side, n] of [['left', 1], ['right', 2]]) {
      const own = pool.find((c) => c.deck === n);
      if (own) sides[side] = own;
      else {
        const loaded = decks.find((d) => d.deck === n && withTitle(d));
        if (loaded) sides[side] = card(loaded, s, { tag: 'CHARGÉ', status: loaded.playing || loaded.advanced ? 'En lecture' : 'Deck chargé', isReference: false, onAir: false });
      }
    }
    for (const other of pool.filter((c) => c.deck !== 1 && c.deck !== 2)) {
      if (!sides.left) sides.left = other;
      else if (!sides.right) sides.right = other;
    }
    const left = Object.assign({}, sides.left || emptyCard('left', 1, connected), { side: 'left' });
    const right = Object.assign({}, sides.right || emptyCard('right', 2, connected), { side: 'right' });
    let match = reference && incoming ? matchLight(reference, incoming) : null;
    if (!ref.confirmed && !match && left.present && right.present) match = matchLight(left, right);
    return { connected, playing: ref.confirmed, reference, incoming, match, left, right };
  }

  // ---- Camelot ----------------------------------------------------------------

  function camelot(key) {
    const m = /^\s*0?([1-9]|1[0-2])\s*([AB])\s*$/i.exec(String(key ?? ''));
    return m ? { n: Number(m[1]), letter: m[2].toUpperCase(), id: Number(m[1]) + m[2].toUpperCase() } : null;
  }

  function relation(a, b) {
    if (a.n === b.n) return a.letter === b.letter ? 'same' : 'relative';
    const apart = Math.abs(a.n - b.n);
    return a.letter === b.letter && (apart === 1 || apart === 11) ? 'adjacent' : 'other';
  }

  const RELATION_TEXT = { same: 'Même tonalité', adjacent: 'Tonalité voisine', relative: 'Tonalité relative', other: 'Tonalités éloignées' };

  function matchLight(reference, incoming) {
    if (!reference || !incoming) return null;
    const a = camelot(reference.key);
    const b = camelot(incoming.key);
    const bpmA = Number(reference.bpm);
    const bpmB = Number(incoming.bpm);
    if (!a || !b || !(bpmA > 0) || !(bpmB > 0)) return null;
    const rel = relation(a, b);
    const gap = (Math.abs(bpmB - bpmA) / bpmA) * 100;
    const rounded = Math.round(gap);
    const tone = rel !== 'other' && gap <= 6 ? 'ok' : 'warn';
    return {
      tone,
      relation: rel,
      bpmPercent: Math.round(gap * 10) / 10,
      label: tone === 'ok' ? 'Ça s’enchaîne bien' : 'Attention à l’enchaînement',
      detail: RELATION_TEXT[rel] + ' · ' + (rounded === 0 ? 'même BPM' : 'écart BPM ' + rounded + ' %'),
    };
  }

  function wheelSlots(referenceKey, incomingKey) {
    const reference = camelot(referenceKey);
    const incoming = camelot(incomingKey);
    const neighbours = [];
    if (reference) {
      const other = reference.letter === 'A' ? 'B' : 'A';
      const up = (reference.n % 12) + 1;
      const down = ((reference.n + 10) % 12) + 1;
      neighbours.push(reference.n + other, up + reference.letter, down + reference.letter);
    }
    return { reference: reference ? reference.id : null, incoming: incoming ? incoming.id : null, neighbours };
  }

  const CENTRE = 120;
  const point = (r, degrees) => {
    const a = (degrees * Math.PI) / 180;
    return [CENTRE + r * Math.sin(a), CENTRE - r * Math.cos(a)];
  };
  const fixed = (v) => v.toFixed(2);

  function segmentPath(n, inner, outer) {
    const from = n * 30 - 14;
    const to = n * 30 + 14;
    const [x1, y1] = point(outer, from);
    const [x2, y2] = point(outer, to);
    const [x3, y3] = point(inner, to);
    const [x4, y4] = point(inner, from);
    return `M${fixed(x1)} ${fixed(y1)}A${outer} ${outer} 0 0 1 ${fixed(x2)} ${fixed(y2)}L${fixed(x3)} ${fixed(y3)}A${inner} ${inner} 0 0 0 ${fixed(x4)} ${fixed(y4)}Z`;
  }

  const RINGS = { B: [82, 116], A: [46, 80] };

  function svgNode(document, tag, attrs) {
    const el = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attrs || {})) el.setAttribute(name, String(value));
    return el;
  }

  function bigWheel(document, referenceKey, incomingKey, match) {
    const slots = wheelSlots(referenceKey, incomingKey);
    const figure = document.createElement('figure');
    figure.className = 'vm-live-wheel';
    const svg = svgNode(document, 'svg', { viewBox: '0 0 240 240', class: 'vm-live-wheel-svg', role: 'img' });
    svg.setAttribute('aria-label', match ? match.label : 'Notation Camelot');
    for (const letter of ['B', 'A']) {
      const [inner, outer] = RINGS[letter];
      for (let n = 1; n <= 12; n += 1) {
        const id = n + letter;
        const classes = ['vm-live-seg'];
        if (id === slots.reference) classes.push('is-reference');
        else if (slots.neighbours.includes(id)) classes.push('is-neighbour');
        if (id === slots.incoming) classes.push('is-incoming');
        const seg = svgNode(document, 'path', { d: segmentPath(n, inner, outer), class: classes.join(' '), 'data-slot': id });
        if (id === slots.incoming && match) seg.setAttribute('data-tone', match.tone);
        svg.append(seg);
        const [x, y] = point((inner + outer) / 2, n * 30);
        const label = svgNode(document, 'text', { x: fixed(x), y: fixed(y + 3.5), class: 'vm-live-seg-label' });
        label.textContent = id;
        svg.append(label);
      }
    }
    if (slots.reference && slots.incoming && slots.reference !== slots.incoming) {
      const at = (id) => {
        const c = camelot(id);
        return point((RINGS[c.letter][0] + RINGS[c.letter][1]) / 2, c.n * 30);
      };
      const [x1, y1] = at(slots.reference);
      const [x2, y2] = at(slots.incoming);
      const arrow = svgNode(document, 'line', { x1: fixed(x1), y1: fixed(y1), x2: fixed(x2), y2: fixed(y2), class: 'vm-live-wheel-arrow' });
      if (match) arrow.setAttribute('data-tone', match.tone);
      svg.append(arrow, svgNode(document, 'circle', { cx: fixed(x2), cy: fixed(y2), r: 4, class: 'vm-live-wheel-arrow-end' }));
    }
    let centre = '—';
    if (slots.reference && slots.incoming) centre = slots.reference + ' → ' + slots.incoming;
    else if (slots.reference || slots.incoming) centre = slots.reference || slots.incoming;
    const keys = svgNode(document, 'text', { x: CENTRE, y: CENTRE + 2, class: 'vm-live-wheel-keys' });
    keys.textContent = centre;
    const name = svgNode(document, 'text', { x: CENTRE, y: CENTRE + 18, class: 'vm-live-wheel-name' });
    name.textContent = 'CAMELOT';
    svg.append(keys, name);
    const caption = document.createElement('figcaption');
    caption.className = 'vm-live-wheel-label';
    if (match) {
      caption.setAttribute('data-tone', match.tone);
      say(caption, match.label);
      const detail = document.createElement('small');
      say(detail, match.detail);
      caption.append(document.createElement('br'), detail);
    }
    figure.append(svg, caption);
    return figure;
  }

  // ---- cabin rendering ------------------------------------------------------------

  function element(document, tag, cls, french) {
    const el = document.createElement(tag);
    if (cls) el.className = cls;
    if (french !== undefined) say(el, french);
    return el;
  }

  function data(document, tag, cls, value) {
    const el = document.createElement(tag);
    if (cls) el.className = cls;
    el.setAttribute('data-i18n-ignore', '');
    el.textContent = value;
    return el;
  }

  function figureCell(document, label, value, cls) {
    const cell = element(document, 'div', 'vm-live-figure' + (cls ? ' ' + cls : ''));
    cell.append(element(document, 'small', '', label), data(document, 'b', '', value));
    return cell;
  }

  function emptyTitle(c) {
    if (c.isReference || c.tag === 'VIDE') return c.deck ? 'Charge un morceau sur le deck ' + c.deck : 'En attente du premier morceau';
    return 'En attente du morceau suivant';
  }

  function cabinCard(document, c) {
    const node = element(document, 'article', 'vm-live-cabin-card');
    node.setAttribute('data-side', c.side);
    node.setAttribute('data-deck', String(c.deck || ''));
    node.classList.toggle('is-on-air', !!c.onAir);
    node.classList.toggle('is-reference', !!c.isReference);
    node.classList.toggle('is-empty', !c.present);
    const cover = root.VexMoraCoverAddress.safe(c.artworkUrl);
    if (cover) {
      const blur = document.createElement('img');
      blur.className = 'vm-live-cabin-blur';
      blur.alt = '';
      blur.src = cover;
      node.append(blur);
    }
    const head = element(document, 'header', 'vm-live-cabin-head');
    head.append(data(document, 'b', '', 'DECK ' + (c.deck || (c.side === 'left' ? 1 : 2))), element(document, 'span', 'vm-live-cabin-tag', c.tag),
      element(document, 'small', 'vm-live-cabin-status', c.status));
    const art = element(document, 'div', 'vm-live-cabin-cover');
    if (cover) {
      const img = document.createElement('img');
      img.alt = '';
      img.src = cover;
      art.append(img);
    } else {
      art.append(element(document, 'span', '', c.present ? 'Aucune pochette disponible' : '—'));
    }
    const names = element(document, 'div', 'vm-live-cabin-names');
    if (c.present) {
      names.append(data(document, 'p', 'vm-live-cabin-artist', c.artist), data(document, 'h4', 'vm-live-cabin-title', c.title));
      names.title = [c.artist, c.title].filter(Boolean).join(' — ');
    } else {
      names.append(element(document, 'h4', 'vm-live-cabin-title', emptyTitle(c)));
    }
    const figures = element(document, 'div', 'vm-live-cabin-figures');
    const remaining = figureCell(document, 'RESTE', '—', 'vm-live-remaining');
    remaining.querySelector('b').setAttribute('data-vm-remaining', String(c.deck || ''));
    const meter = figureCell(document, 'ÉNERGIE', c.energy === null ? '—' : String(Math.round(c.energy)), 'vm-live-energy');
    const bar = element(document, 'span', 'vm-live-energy-meter');
    const fill = document.createElement('i');
    fill.style.width = (c.energy === null ? 0 : Math.max(0, Math.min(100, c.energy))) + '%';
    bar.append(fill);
    meter.append(bar);
    figures.append(figureCell(document, 'BPM', c.bpm === null ? '—' : (Math.round(c.bpm * 10) / 10).toFixed(1)), figureCell(document, 'TONALITÉ', c.key || '—'), remaining, meter);
    const wave = element(document, 'div', 'vm-live-wave');
    const canvas = document.createElement('canvas');
    canvas.width = 960;
    canvas.height = 120;
    canvas.className = 'vm-live-wave-canvas';
    canvas.setAttribute('data-vm-wave', c.side);
    canvas.setAttribute('data-deck', String(c.deck || ''));
    const time = data(document, 'p', 'vm-live-wave-time', '—   ·   -—');
    time.setAttribute('data-vm-wave-time', c.side);
    wave.append(canvas, time);
    node.append(head, art, names, figures, wave);
    return node;
  }

  function renderCabine(host, model, document) {
    if (!host || !model) return;
    const doc = document || host.ownerDocument;
    const keys = [model.left.key, model.right.key];
    let refKey = model.reference ? model.reference.key : '';
    let incKey = model.incoming ? model.incoming.key : '';
    if (!model.playing && !camelot(refKey) && (model.left.present || model.right.present)) {
      refKey = keys[0];
      incKey = keys[1];
    }
    const middle = element(doc, 'div', 'vm-live-cabin-middle');
    if (camelot(refKey) || camelot(incKey)) middle.append(bigWheel(doc, refKey, incKey, model.match));
    host.replaceChildren(cabinCard(doc, model.left), middle, cabinCard(doc, model.right));
  }

  // ---- setlist --------------------------------------------------------------------

  const defaultKey = (t) => text(t && t.artist).toLowerCase() + '|' + titleOf(t).toLowerCase();

  function setlistModel(scene, state) {
    const s = state || {};
    const list = scene && Array.isArray(scene.list) ? scene.list.filter(Boolean) : [];
    const keyOf = typeof s.keyOf === 'function' ? s.keyOf : defaultKey;
    const played = s.playedKeys && typeof s.playedKeys.has === 'function' ? s.playedKeys : new Set(Array.isArray(s.playedKeys) ? s.playedKeys : []);
    const active = !!(scene && scene.active);
    const plan = s.plan || null;
    let currentIndex = null;
    if (plan && plan.status === 'matched' && Number.isInteger(plan.index)) currentIndex = plan.index;
    else if (active && Number.isInteger(scene.index)) currentIndex = scene.index;
    if (currentIndex !== null && (currentIndex < 0 || currentIndex >= list.length)) currentIndex = null;
    const keys = list.map((t) => keyOf(t));
    let nextIndex = null;
    if (currentIndex !== null) nextIndex = currentIndex + 1 < list.length ? currentIndex + 1 : null;
    else {
      const first = keys.findIndex((k) => k === '|' || !played.has(k));
      nextIndex = first >= 0 ? first : null;
    }
    const preparedKey = s.preparedTrack ? keyOf(s.preparedTrack) : null;
    const rows = list.map((t, index) => {
      let status = 'upcoming';
      let deck = null;
      if (index === currentIndex) {
        status = 'current';
        deck = s.current && Number(s.current.deck) ? Number(s.current.deck) : null;
      } else if (index === nextIndex) {
        const ready = preparedKey !== null && preparedKey === keys[index] && Number(s.preparedDeck) > 0;
        status = ready ? 'next-ready' : 'next';
        if (ready) deck = Number(s.preparedDeck);
      } else if ((currentIndex !== null && index < currentIndex) || played.has(keys[index])) {
        status = 'played';
      }
      return { index, id: t.id ?? null, title: titleOf(t) || 'Titre sans nom', artist: text(t.artist), bpm: Number(t.bpm) > 0 ? Number(t.bpm) : null,
        key: text(t.key), status, deck };
    });
    return {
      visible: rows.length > 0,
      rows,
      total: rows.length,
      played: rows.filter((r) => r.status === 'played').length,
      currentIndex,
      nextIndex,
      source: active ? 'scene' : 'set',
    };
  }

  function setlistRowLabel(row) {
    if (!row) return null;
    if (row.status === 'next-ready') return { key: 'look.live.rowNextReady', params: { n: row.deck } };
    if (row.status === 'current') return row.deck ? { key: 'look.live.rowCurrentDeck', params: { n: row.deck } } : { key: 'look.live.rowCurrent', params: {} };
    if (row.status === 'next') return { key: 'look.live.rowNext', params: {} };
    if (row.status === 'played') return { key: 'look.live.rowPlayed', params: {} };
    return null;
  }

  function writeRef(node, ref) {
    const I = root.VexMoraI18n;
    if (I && typeof I.text === 'function' && typeof I.ref === 'function') I.text(node, I.ref(ref.key, ref.params));
    else node.textContent = ref.fallback || '';
  }

  function setlistRow(document, row) {
    const item = document.createElement('li');
    item.className = 'vm-live-setlist-row';
    item.setAttribute('data-status', row.status);
    if (row.status === 'current') item.setAttribute('aria-current', 'true');
    const facts = [row.artist, row.bpm ? String(Math.round(row.bpm * 10) / 10) + ' BPM' : '', row.key].filter(Boolean).join(' · ') || '—';
    const body = element(document, 'div', 'vm-live-setlist-body');
    body.append(data(document, 'b', 'vm-live-setlist-title', row.title), data(document, 'small', '', facts));
    item.append(data(document, 'span', 'vm-live-setlist-no', String(row.index + 1).padStart(2, '0')), body);
    const label = setlistRowLabel(row);
    if (label) {
      const tag = element(document, 'span', 'vm-live-setlist-label');
      writeRef(tag, Object.assign({ fallback: SETLIST_LABELS[row.status] }, label));
      item.append(tag);
    }
    return item;
  }

  function renderSetlist(document, model) {
    const panel = document.getElementById('vmLiveSetlist');
    if (!panel || !model) return;
    panel.hidden = !model.visible;
    panel.setAttribute('data-source', model.source);
    const count = document.getElementById('vmLiveSetlistCount');
    if (count) writeRef(count, { key: 'look.live.setlistCount', params: { n: model.total, played: model.played }, fallback: model.total + ' titres · ' + model.played + ' joués' });
    const list = document.getElementById('vmLiveSetlistList');
    if (list) list.replaceChildren(...model.rows.map((row) => setlistRow(document, row)));
  }

  function setlistAlternativesIndex(model) {
    if (!model || !model.total) return null;
    if (model.currentIndex !== null && model.currentIndex !== undefined) return model.currentIndex;
    if (model.nextIndex !== null && model.nextIndex !== undefined && model.nextIndex > 0) return model.nextIndex - 1;
    return 0;
  }

  // Each alternative is {track, transition, source}; `onAdd` receives the track.
  function renderSetlistAlternatives(document, alternatives, onAdd) {
    const host = document.getElementById('vmLiveSetlistAlternatives');
    if (!host) return;
    const list = Array.isArray(alternatives) ? alternatives.filter((a) => a && a.track) : [];
    const heading = element(document, 'h4', '', 'Alternatives après le morceau actuel');
    if (!list.length) {
      host.replaceChildren(heading, element(document, 'p', 'vm-live-hint', 'Aucune alternative disponible avec les fichiers locaux actuellement accessibles.'));
      return;
    }
    const items = list.map((alt) => {
      const item = element(document, 'li', 'vm-live-alt');
      const facts = [text(alt.track.artist), finite(Number(alt.transition)) ? Math.round(Number(alt.transition)) + '/100' : '', text(alt.source)].filter(Boolean).join(' · ');
      const body = element(document, 'div');
      body.append(data(document, 'b', '', titleOf(alt.track) || 'Titre sans nom'), data(document, 'small', '', facts));
      const add = element(document, 'button', 'btn small');
      add.type = 'button';
      writeRef(add, { key: 'look.live.altAdd', params: {}, fallback: 'Ajouter aux secours' });
      if (typeof onAdd === 'function') add.addEventListener('click', () => onAdd(alt.track));
      item.append(body, add);
      return item;
    });
    const ol = element(document, 'ol', 'vm-live-alt-list');
    ol.append(...items);
    host.replaceChildren(heading, ol);
  }

  root.VexMoraLiveScreen = Object.freeze({
    version: 2, template, CAPTURE_REASONS, SETLIST_LABELS, COLORS,
    bridgeLight, renderLight, pickIncoming, cabineModel, matchLight, renderCabine, bigWheel, wheelSlots,
    setlistModel, setlistRowLabel, renderSetlist, setlistAlternativesIndex, renderSetlistAlternatives, energy, esc, camelot,
  });
})(typeof window !== 'undefined' ? window : globalThis);
