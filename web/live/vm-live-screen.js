/* The LIVE screen's markup: the header light and actions, the status line,
   the rekordbox deck cards, the connection and raw diagnostic panels. The
   engine fills the ids; nothing here touches the page at load. */
(function (root) {
  'use strict';

  function deckCard(n) {
    const hidden = n > 2 ? ' hidden' : '';
    return `<article class="vm-live-deck" id="vmDeckCard${n}"${hidden}>
      <header><b class="vm-live-deck-no">DECK ${n}</b><span class="vm-live-deck-status" id="vmDeckStatus${n}">VIDE</span></header>
      <h4 class="vm-live-deck-title" id="vmDeckTitle${n}">Aucun morceau détecté</h4>
      <p class="vm-live-deck-artist" id="vmDeckArtist${n}"></p>
      <p class="vm-live-deck-source"><span id="vmDeckSource${n}">Source inconnue</span> <span id="vmDeckSourceInfo${n}"></span></p>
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

  const manualOptions = [1, 2, 3, 4].map((n) => `<option value="${n}">Deck ${n} · manuel</option>`).join('');

  const template = `
  <div class="vm-live-head">
    <div class="vm-live-light" id="vmLiveBridgeLight" data-tone="off">
      <span class="vm-live-dot" aria-hidden="true"></span>
      <span><b id="vmLiveBridgeLightLabel">Bridge hors ligne</b><small id="vmLiveBridgeLightDetail">Connexion automatique à l’ouverture de LIVE</small></span>
    </div>
    <div class="vm-live-actions">
      <button type="button" class="btn accent" id="vmLiveConnect">Connecter Rekordbox</button>
      <button type="button" class="btn" id="vmLiveOpenFloat">Dazivaver UZEZ</button>
      <button type="button" class="btn" id="vmLiveOpenCoach">Mix Coach</button>
      <button type="button" class="btn" id="vmLiveCapturePause" hidden>Suspendre la capture</button>
      <button type="button" class="btn" id="vmLiveCaptureResume" hidden>Reprendre la capture</button>
    </div>
  </div>
  <p class="vm-live-status" id="vmLiveStatus" role="status" aria-live="polite">En attente du Bridge local.</p>
  <section class="vm-live-panel" id="vmLiveDecksPanel">
    <h3>Platines Rekordbox</h3>
    <div class="vm-live-panel-tools">
      <label class="vm-live-check"><input type="checkbox" id="vmLiveFourDecks"> Afficher les decks 3 et 4</label>
      <select id="vmLiveManualDeck" aria-label="Deck de référence"><option value="0">Automatique · lecture confirmée uniquement</option>${manualOptions}</select>
    </div>
    <div class="vm-live-decks">${[1, 2, 3, 4].map(deckCard).join('')}</div>
    <p class="vm-live-focus" id="vmLiveFocusState">En attente du Bridge.</p>
  </section>
  <section class="vm-live-panel" id="vmLiveNextPanel">
    <h3>Suggestions NEXT</h3>
    <div class="vm-live-intents" role="group" aria-label="Direction musicale">
      <button type="button" class="btn" data-live-intent="rise" aria-pressed="false">IMPULSION</button>
      <button type="button" class="btn" data-live-intent="hold" aria-pressed="false">CONTINUITÉ</button>
      <button type="button" class="btn" data-live-intent="down" aria-pressed="false">RESPIRATION</button>
      <select id="vmLiveDirectionOther" aria-label="Autre direction">
        <option value="">Autre direction…</option>
        <option value="peak">Impact</option>
        <option value="breath">Respiration profonde</option>
        <option value="change">Pivot libre</option>
      </select>
    </div>
    <p class="vm-live-feedback" id="vmLiveIntentFeedback" role="status"></p>
    <div class="vm-live-panel-tools">
      <label>Énergie cible <input type="number" id="vmLiveTargetEnergy" min="1" max="100" step="1" value="75"></label>
      <select id="vmLiveMode" aria-label="Mode"><option value="hybrid">Hybride</option><option value="guided">Set guidé</option><option value="free">LIVE libre</option></select>
      <select id="vmLiveSource" aria-label="Source"><option value="all">Toutes sources</option><option value="local">Local</option><option value="streaming">Streaming</option></select>
      <select class="vm-live-style-select" id="vmLiveStyleTarget" aria-label="PIVOT STYLE"><option value="">Style actuel / libre</option></select>
    </div>
    <p class="vm-live-hint" id="vmLiveDirectionSummary"></p>
    <p class="vm-live-hint" id="vmLiveSceneLine"></p>
    <p class="vm-live-notice" id="vmLiveSuggestNotice" role="status" aria-live="polite"></p>
    <div class="vm-live-suggestions" id="vmLiveSuggestions"></div>
    <button type="button" class="btn" id="vmLiveSuggestionsMore" hidden>Afficher plus</button>
  </section>
  <section class="vm-live-panel" id="vmLiveSelectionPanel">
    <h3>QUARNEL NEXT</h3>
    <p id="vmLiveSelectionCount">0 sélectionné(s) · conservés pendant le mix</p>
    <p class="vm-live-notice" id="vmLiveNextStatus" role="status" aria-live="polite"></p>
    <ol class="vm-live-selection" id="vmLiveSelectionList"></ol>
    <input type="text" class="vm-live-copy-field" id="vmLiveNextCopyField" readonly hidden aria-label="Recherche à copier">
    <div class="vm-live-actions">
      <button type="button" class="btn" id="vmLiveSelectionXml">Exporter QUARNEL NEXT en XML Rekordbox (local)</button>
      <button type="button" class="btn" id="vmLiveSelectionTxt">Exporter les recherches TXT</button>
      <button type="button" class="btn" id="vmLiveSelectionClear" data-vm-safe-managed>Vider la sélection</button>
    </div>
  </section>
  <section class="vm-live-panel" id="vmLiveHistoryPanel">
    <h3>Historique LIVE</h3>
    <p id="vmLivePlayedCount">0 titre(s) confirmé(s) joué(s) · exclus des suggestions</p>
    <ul class="vm-live-played" id="vmLivePlayedList"></ul>
    <ol class="vm-live-history" id="vmLiveHistoryList"></ol>
    <div class="vm-live-actions">
      <button type="button" class="btn" id="vmLiveResetPlayedHistory" data-vm-safe-managed>↺ Réinitialiser l’historique joué</button>
      <button type="button" class="btn" id="vmLiveExportHistory">Exporter l'historique LIVE</button>
    </div>
  </section>
  <div class="vm-live-duo">
    <section class="vm-live-panel" id="vmLiveBridgePanel">
      <h3>Connexion Bridge</h3>
      <dl class="vm-live-facts">
        <div><dt>Version</dt><dd id="vmLiveBridgeVersion">Non vérifiée</dd></div>
        <div><dt>État</dt><dd id="vmLiveBridgeState">Non connecté</dd></div>
        <div><dt>Serato</dt><dd id="vmLiveSeratoState">Détection non effectuée</dd></div>
      </dl>
      <p id="vmLivePerformance">Mesure de latence en attente.</p>
      <p class="vm-live-hint" id="vmLiveCaptureLine"></p>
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
  </div>`;

  root.VexMoraLiveScreen = Object.freeze({ version: 2, template });
})(typeof window !== 'undefined' ? window : globalThis);
