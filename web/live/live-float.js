/* The Dazivaver UZEZ window: what the main window's LIVE snapshot and the engine
   window's coach snapshot say, beside rekordbox. It ranks nothing and reads no
   bridge; every change goes back as an event. The target request and the
   order checks (`create`) run without a page; `page` paints them. */
(function (root) {
  'use strict';

  const UI = root.VexMoraCompanionUI;
  const NEXT = root.VexMoraCompanionNext;

  const EXPIRY_MS = 4000;
  const HEALTH_MS = 500;
  const PREPARED_MS = 4500;
  const SOON_S = 15;
  const OUTCOMES = ['accepted', 'refused', 'expired', 'disconnected'];
  const NOTICE = { accepted: 'floatTargetAccepted', waiting: 'waiting', expired: 'stale', disconnected: 'disconnected' };
  // A recovering feed already reads "stale" in the health status.
  const RECOVERY = ['stale', 'disconnected'];
  const TIMERS = [['Launch', 'launch'], ['Bass', 'bass'], ['Finish', 'finish']];

  const obj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const finite = (v) => typeof v === 'number' && Number.isFinite(v);
  const text = (v) => (v === undefined || v === null ? '' : String(v).trim());

  // ---- window state and the target request (no page needed) -------------------

  function create(env) {
    const now = () => env.now();
    const random = env.random || Math.random;
    const s = {
      last: null, received: 0, reference: null, expanded: false, selected: '', seq: 0,
      coachSnap: null, coachAt: 0, coachHold: {}, service: null, pending: null, requestId: 0,
      clientId: 'next-' + now() + '-' + (random().toString(36).slice(2, 10) || '0'),
      outcome: null,
      liveOrder: UI.ordered(),
      coachOrder: UI.ordered('serviceSessionId', 'snapshotSequence', 'clockReceivedAt'),
    };

    const show = (status) => {
      s.outcome = status;
      if (env.showOutcome) env.showOutcome(status);
    };
    const drop = (status) => {
      s.pending = null;
      show(status);
    };

    function acceptLive(p) {
      if (!obj(p) || !s.liveOrder(p)) return false;
      s.last = p;
      s.received = now();
      return true;
    }

    function targetAck(a) {
      const r = s.pending;
      if (!r || !obj(a) || a.clientId !== r.clientId || a.requestId !== r.requestId || a.serviceSessionId !== r.serviceSessionId
        || a.type !== 'target' || a.value !== r.value) return false;
      if (now() > r.expiresAt) drop('expired');
      else if (OUTCOMES.includes(a.status)) drop(a.status);
      return true;
    }

    function acceptCoach(p) {
      if (!obj(p) || !s.coachOrder(p)) return false;
      if (s.pending && p.serviceSessionId !== s.service) drop('disconnected');
      s.coachSnap = p;
      s.coachAt = now();
      s.service = p.serviceSessionId ?? null;
      if (obj(p.controlAck)) targetAck(p.controlAck);
      return true;
    }

    function prepareTarget(id) {
      s.selected = text(id);
      if (!s.service) {
        show('disconnected');
        return null;
      }
      s.requestId += 1;
      const at = now();
      const r = { type: 'target', value: s.selected, clientId: s.clientId, serviceSessionId: s.service, requestId: s.requestId, sentAt: at, expiresAt: at + EXPIRY_MS };
      s.pending = r;
      show('waiting');
      const fail = () => { if (s.pending === r) drop('disconnected'); };
      try {
        Promise.resolve(env.emit('vexmora-live-coach-window-control', r)).catch(fail);
      } catch {
        fail();
      }
      return r;
    }

    // The data's age counts from the later of its arrival and its capture.
    function age() {
      const at = now();
      let value = at - s.received;
      const scanned = s.last ? Date.parse(s.last.scannedAt) : NaN;
      if (Number.isFinite(scanned)) value = Math.max(value, at - scanned);
      return value;
    }

    function health() {
      if (s.pending && now() > s.pending.expiresAt) drop('expired');
      const a = age();
      const status = UI.state(s.last, a);
      if (s.pending && status === 'disconnected') drop('disconnected');
      if (s.pending && status === 'stale') drop('expired');
      return { status, age: a, usable: !['waiting', 'disconnected', 'stale'].includes(status) };
    }

    function config(key, value) {
      s.seq += 1;
      return env.emit('vexmora-live-command', { action: 'config', key, value, sentAt: now(), seq: s.seq });
    }

    return { state: s, acceptLive, acceptCoach, prepareTarget, targetAck, health, age, config };
  }

  // ---- what the page shows (pure) ---------------------------------------------------

  // The feed's state as the trace sees it; null while nothing it follows changed.
  function traceChange(previous, status, p, generation) {
    const kind = !RECOVERY.includes(status) && p && p.focusStatus === 'transition' ? 'transition' : status;
    const hold = p && obj(p.qualityHold) ? p.qualityHold : null;
    const key = JSON.stringify([generation, kind, p ? p.recoveryCause ?? null : null, hold ? hold.cause : null, hold ? hold.decks : null]);
    if (previous && previous.key === key) return null;
    const reason = previous && RECOVERY.includes(previous.kind) && !RECOVERY.includes(kind) ? 'recovered' : kind;
    return { key, kind, reason };
  }

  const holdsTrack = (d) => !!d && d.loaded === true && !!text(d.title || d.name);
  const onAir = (d) => holdsTrack(d) && (d.playing === true || d.advanced === true);
  const deckOf = (p, n) => (p && Array.isArray(p.decks) ? p.decks.find((d) => obj(d) && Number(d.deck) === Number(n)) : null) || null;

  // The only deck on air leads; else deck 1 when it holds a track, else deck 2.
  function wheelDecks(p) {
    const one = deckOf(p, 1);
    const two = deckOf(p, 2);
    let reference;
    if (onAir(one) !== onAir(two)) reference = onAir(one) ? one : two;
    else reference = holdsTrack(one) ? one : two;
    const other = reference === one ? two : one;
    return { reference: holdsTrack(reference) ? reference : null, incoming: holdsTrack(other) ? other : null };
  }

  const unavailable = (track) => !track || track.played === true || track.missing === true || !text(track.id);
  const proposals = (p) => (p && Array.isArray(p.suggestions) ? p.suggestions : []).filter((x) => obj(x) && x.played !== true && x.missing !== true);

  function shownCount(expanded, compact) {
    if (expanded) return 10;
    return compact ? 3 : 5;
  }

  function facts(track, t, shown = (v) => v) {
    if (!track) return '';
    const parts = [];
    const add = (label, value) => { if (value !== '' && value !== null && value !== undefined) parts.push(label + ' ' + value); };
    const bpm = Number(track.bpm);
    if (bpm > 0) add('BPM', String(Math.round(bpm * 10) / 10));
    add('Camelot', text(track.key));
    if (finite(track.energy)) add(t('energy'), Math.round(track.energy));
    if (finite(track.score)) add(t('score'), Math.round(track.score) + '/100');
    add(t('genre'), text(track.genre));
    const kind = text(track.sourceKind);
    const named = [kind === 'local' || kind === 'streaming' ? t(kind) : '', text(track.provider), shown(text(track.source))];
    const unique = named.filter((v, i) => v && named.indexOf(v) === i);
    if (unique.length) add(t('source'), unique.join(' · '));
    return parts.join(' · ');
  }

  // ---- the page ---------------------------------------------------------------------

  function page() {
    const doc = root.document;
    const host = root.__QUARNEL__ || null;
    const events = host && host.event;
    const Truth = root.VexMoraLiveTruth;
    const Screen = root.VexMoraLiveScreen;
    const Media = root.VexMoraMediaV4040;
    const Transfer = root.VexMoraCoachTransfer;
    const { $, write, assign } = UI;
    const t = (name) => UI.t(name);
    const sig = {};
    const changed = (name, value) => {
      const next = JSON.stringify(value);
      if (sig[name] === next) return false;
      sig[name] = next;
      return true;
    };
    const locale = () => (root.VexMoraI18n && typeof root.VexMoraI18n.getLocale === 'function' ? root.VexMoraI18n.getLocale() : 'fr');
    const shown = (value) => {
      const I = root.VexMoraI18n;
      return I && typeof I.message === 'function' ? I.message(String(value ?? '')) : String(value ?? '');
    };
    const say = (el, french) => write(el, shown(french));

    function showOutcome(status) {
      const el = $('notice');
      if (!el) return;
      write(el, t(NOTICE[status] || 'unavailable'));
      if (el.dataset.state !== status) el.dataset.state = status;
    }

    const emit = (event, payload) => {
      if (!events || typeof events.emit !== 'function') return Promise.reject(new Error(t('waiting')));
      return Promise.resolve(events.emit(event, payload));
    };
    const model = create({ now: () => Date.now(), emit, showOutcome });
    const s = model.state;
    let health = { status: 'waiting', age: Infinity, usable: false };
    let traced = null;

    const compact = () => doc.body.classList.contains('compact');

    function choose(id) {
      model.prepareTarget(id);
      drawProposals();
    }

    // ---- deck cards and the wheel ----

    function deckCard(n, d) {
      const card = doc.createElement('article');
      card.className = 'cn-deck';
      card.id = 'deck' + n;
      const has = holdsTrack(d);
      const badge = onAir(d) ? 'floatOnAir' : has ? 'floatLoaded' : 'floatEmpty';
      card.dataset.state = onAir(d) ? 'on-air' : has ? 'loaded' : 'empty';
      const head = doc.createElement('header');
      head.append(UI.node('b', 'cn-deck-name', 'DECK ' + n), UI.node('span', 'cn-badge', t(badge)));
      const cover = UI.node('div', 'cn-cover');
      cover.append(UI.node('span', 'vm40-cover-fallback', String(n)));
      if (Media) Media.applyCover(cover, d || {}, n === 1 ? 'out' : 'in');
      const title = UI.node('b', 'cn-deck-title', has ? text(d.title || d.name) : '—');
      title.title = has ? [text(d.artist), text(d.title || d.name)].filter(Boolean).join(' — ') : '';
      const artist = UI.node('span', 'cn-deck-artist', has ? text(d.artist) || '—' : '—');
      const bpm = has && Number(d.bpm) > 0 ? String(Math.round(Number(d.bpm) * 10) / 10) : '—';
      const key = has && text(d.key) ? text(d.key) : '—';
      const line = UI.node('span', 'cn-deck-line', bpm + ' BPM · ' + key);
      const figures = UI.node('div', 'cn-figures');
      const figure = (label, value, id) => {
        const cell = UI.node('span', 'cn-figure');
        const b = UI.node('b', '', value);
        if (id) b.id = id;
        cell.append(UI.node('small', '', label), b);
        return cell;
      };
      figures.append(figure('BPM', bpm), figure(t('floatKey'), key), figure(t('floatLeft'), has ? NEXT.remaining(d) : '—', 'deckLeft' + n));
      for (const el of [title, artist, line]) el.setAttribute('data-i18n-ignore', '');
      card.append(head, cover, title, artist, line, figures);
      return card;
    }

    function drawDecks(p) {
      const one = deckOf(p, 1);
      const two = deckOf(p, 2);
      const shape = (d) => (d ? [d.loaded, d.playing, d.advanced, d.title, d.name, d.artist, d.bpm, d.key, d.artworkUrl] : null);
      if (!changed('decks', [shape(one), shape(two), locale()])) return;
      const { reference, incoming } = wheelDecks(p);
      const wheel = $('wheel');
      const refKey = reference ? text(reference.key) : '';
      const incKey = incoming ? text(incoming.key) : '';
      const match = reference && incoming && Screen ? Screen.matchLight(reference, incoming) : null;
      wheel.replaceChildren();
      wheel.dataset.reference = reference ? String(reference.deck) : '';
      if (Screen && (NEXT.camelot(refKey) || NEXT.camelot(incKey))) wheel.append(Screen.bigWheel(doc, refKey, incKey, match));
      $('deck1').replaceWith(deckCard(1, one));
      $('deck2').replaceWith(deckCard(2, two));
    }

    // ---- the now line ----

    function nowTrack(p) {
      const track = p && (p.current || p.prepared);
      if (!track) return { track: null, deck: deckOf(p, p && p.focusDeck) };
      return { track, deck: deckOf(p, track.deck) || deckOf(p, p.focusDeck) };
    }

    function drawNow(p) {
      const { track, deck } = nowTrack(p);
      s.reference = deck ? { key: text(deck.key), bpm: deck.bpm } : null;
      const number = track && track.deck ? track.deck : deck ? deck.deck : null;
      if (changed('now', [track && [track.title, track.artist, track.deck], deck && [deck.deck, deck.bpm, deck.key, deck.energy, deck.genre, deck.artworkUrl], locale()])) {
        write($('nowDeck'), number ? 'D' + number : '—');
        write($('nowTitle'), track && text(track.title) ? text(track.title) : t('waiting'));
        write($('nowArtist'), track && text(track.artist) ? text(track.artist) : '—');
        write($('nowFacts'), facts(Object.assign({}, deck || {}, track ? { genre: track.genre || (deck && deck.genre) } : {}), t, shown));
        const cover = $('nowCover');
        const url = deck ? root.VexMoraCoverAddress.safe(deck.artworkUrl) : '';
        cover.hidden = !url;
        if (url) Media.applyCover(cover, deck, 'out');
      }
      NEXT.paintNow(doc, deck);
    }

    // ---- intents, pivot, feedback ----

    function drawIntents(p) {
      const direction = p && p.direction ? p.direction.direction : '';
      for (const button of doc.querySelectorAll('[data-intent]')) {
        const pressed = String(button.dataset.intent === direction);
        if (button.getAttribute('aria-pressed') !== pressed) button.setAttribute('aria-pressed', pressed);
      }
    }

    const styleRow = (row) => (obj(row) ? row : { value: text(row) });

    function drawPivot(p) {
      const rows = (p && Array.isArray(p.styleOptions) ? p.styleOptions : []).map(styleRow);
      const target = p && p.direction ? text(p.direction.styleTarget) : '';
      if (!changed('pivot', [rows, target, locale()])) return;
      const select = $('pivot');
      const first = UI.node('option', '', t('floatCurrentStyle'));
      first.value = '';
      const options = rows.map((row) => {
        const value = text(row.value || row.name);
        const count = finite(row.count) ? row.count + ' ' + t(row.count === 1 ? 'styleTrack' : 'styleTracks') : '';
        const label = [text(row.icon), value, finite(row.compatibility) ? Math.round(row.compatibility) + '%' : '', count, shown(row.label)]
          .filter(Boolean).join(' · ');
        const option = UI.node('option', '', label);
        option.value = value;
        return option;
      });
      select.replaceChildren(first, ...options);
      select.value = target;
    }

    function drawFeedback(p) {
      const feedback = p && obj(p.intentFeedback) ? p.intentFeedback : null;
      const target = p && p.direction ? text(p.direction.styleTarget) : '';
      const row = target && p && Array.isArray(p.styleOptions) ? p.styleOptions.map(styleRow).find((r) => text(r.value || r.name) === target) : null;
      const status = health.status === 'stale' || health.status === 'disconnected' ? health.status : '';
      if (!changed('feedback', [feedback && [feedback.message, feedback.tone], p && p.lastError, row, status, locale()])) return;
      const line = $('feedback');
      write(line, feedback ? shown(feedback.message) : '');
      line.dataset.tone = feedback ? text(feedback.tone) : '';
      line.hidden = !feedback;
      const error = $('lastError');
      write(error, p ? text(p.lastError) : '');
      error.hidden = !(p && text(p.lastError));
      const evidence = row ? [shown(row.label), finite(row.bestTransition) ? t('score') + ' ' + Math.round(row.bestTransition) + '/100' : '', status ? t(status) : '']
        .filter(Boolean).join(' · ') : '';
      write($('pivotEvidence'), evidence);
      $('pivotEvidence').hidden = !evidence;
    }

    // ---- proposal cards ----

    // A NEXT row's local file (checked by the main window) goes through the LIVE drag module's handle.
    function nextHandle(actions, track, transfer, onPrepare) {
      const Drag = root.VexMoraLiveDrag;
      if (!Drag || typeof Drag.element !== 'function' || transfer.kind !== 'local' || !transfer.path) {
        return UI.transferActions(actions, transfer, onPrepare, { drag: NEXT.t('look.companion.drag') });
      }
      const handle = Drag.element(track, {
        sourceOf: () => ({ type: 'local' }),
        fileStatus: () => ({ status: 'found', entry: { absolutePath: transfer.path } }),
        core: host && host.core,
        notice: (french) => say($('notice'), french),
        copy: () => UI.showStreamingCopyPanel(transfer, onPrepare),
      });
      if (!handle) return null;
      handle.addEventListener('dragstart', onPrepare);
      actions.append(handle);
      return handle;
    }

    function proposalCard(track, rank, saved) {
      const card = UI.node('article', 'cn-card');
      const id = text(track.id);
      card.dataset.id = id;
      const off = unavailable(track);
      if (off) card.classList.add('is-unavailable');
      const head = UI.node('div', 'cn-card-head');
      head.append(UI.node('b', 'cn-rank', String(rank).padStart(2, '0')));
      const names = UI.node('div', 'cn-names');
      const title = UI.node('b', 'cn-title', text(track.name || track.title) || '—');
      const artist = UI.node('span', 'cn-artist', text(track.artist));
      names.append(title, artist);
      head.append(names);
      if (finite(track.score)) {
        const score = UI.node('span', 'cn-score', Math.round(track.score) + ' %');
        score.dataset.band = NEXT.scoreBand(track.score);
        head.append(score);
      }
      const bpm = Number(track.bpm);
      const line = UI.node('p', 'cn-line', [bpm > 0 ? Math.round(bpm * 10) / 10 + ' BPM' : '', text(track.key),
        finite(track.energy) ? NEXT.t('look.companion.energy') + ' ' + Math.round(track.energy) : '', text(track.genre)].filter(Boolean).join(' · '));
      if (text(track.genreReason)) line.title = text(track.genreReason);
      const why = UI.node('p', 'cn-reason', NEXT.reason(s.reference, track));
      for (const el of [title, artist, line]) el.setAttribute('data-i18n-ignore', '');
      const actions = UI.node('div', 'cn-actions');
      const prepare = UI.node('button', 'btn cn-prepare', t('prepare'));
      prepare.type = 'button';
      prepare.dataset.prepare = id;
      prepare.setAttribute('aria-pressed', String(!!id && s.selected === id));
      prepare.disabled = off || !health.usable;
      prepare.addEventListener('click', () => choose(id));
      actions.append(prepare);
      if (!off && Transfer) {
        const transfer = Object.assign({ id }, Transfer.resolve(track));
        const onPrepare = () => choose(id);
        const handle = saved ? nextHandle(actions, track, transfer, onPrepare) : UI.transferActions(actions, transfer, onPrepare, { drag: NEXT.t('look.companion.drag') });
        if (handle) {
          handle.classList.add('cn-transfer');
          handle.disabled = !health.usable;
        }
        UI.makeCardDraggable(card, transfer, onPrepare, () => health.usable);
      }
      const source = text(track.sourceKind);
      actions.append(UI.node('small', 'cn-source', source === 'local' || source === 'streaming' ? t(source) : shown(text(track.source))));
      const more = UI.node('details', 'cn-more');
      const summary = UI.node('summary', '', '⋯');
      summary.setAttribute('aria-label', t('explain'));
      const explain = UI.node('p', 'cn-explain', text(track.genreReason) || t('explain'));
      const toggle = UI.node('button', 'btn cn-next', t(saved ? 'removeNext' : 'floatAddNext'));
      toggle.type = 'button';
      const result = UI.node('p', 'cn-result');
      result.setAttribute('role', 'status');
      toggle.disabled = saved ? !id && !text(track.fingerprint) : !id;
      toggle.addEventListener('click', () => {
        const payload = { action: saved ? 'removeNext' : 'addNext', id, fingerprint: text(track.fingerprint) };
        emit('vexmora-live-command', payload).then(() => write(result, t('floatRequestSent')), (error) => write(result, error && error.message ? error.message : String(error)));
      });
      more.append(summary, explain, toggle, result);
      card.append(head, line, why, actions, more);
      return card;
    }

    function drawProposals() {
      const p = s.last;
      const all = proposals(p);
      const list = all.slice(0, shownCount(s.expanded, compact()));
      if (changed('proposals', [list, s.selected, s.reference, health.usable, s.expanded, compact(), locale()])) {
        const host = $('proposals');
        if (!list.length) host.replaceChildren(UI.node('p', 'cn-empty', t('floatNoProposal')));
        else host.replaceChildren(...list.map((track, i) => proposalCard(track, i + 1, false)));
        const more = $('more');
        more.hidden = !s.expanded && all.length <= list.length;
        write(more, t(s.expanded ? 'floatSeeLess' : 'floatSeeMore'));
      }
      const rows = p && Array.isArray(p.next) ? p.next.filter(obj) : [];
      if (changed('next', [rows, s.selected, s.reference, health.usable, locale()])) {
        $('nextFold').hidden = !rows.length;
        write($('nextCount'), String(rows.length));
        $('nextList').replaceChildren(...rows.map((track, i) => proposalCard(track, i + 1, true)));
      }
    }

    // ---- timers, prepared hint, detection line ----

    function drawTimers() {
      let view = null;
      try {
        if (s.coachSnap) view = UI.holdLoop(UI.stages(s.coachSnap, s.coachAt), s.coachSnap, s.coachHold);
      } catch {
        view = null;
      }
      let current = false;
      for (const [name, id] of TIMERS) {
        const timer = view && view[name];
        const cell = $('timer' + name);
        const running = !!timer && !timer.suspended && !timer.done;
        let value = '—';
        if (timer && timer.done && !timer.suspended) value = '✓';
        else if (timer && finite(timer.remainingSeconds) && (!timer.suspended || timer.held || timer.gap)) value = timer.done ? '✓' : UI.fmt(Math.round(timer.remainingSeconds));
        write($(id + 'Value'), value);
        const isCurrent = running && !current;
        if (isCurrent) current = true;
        cell.classList.toggle('now', isCurrent);
        cell.classList.toggle('soon', isCurrent && timer.remainingSeconds <= SOON_S);
        cell.classList.toggle('reached', !!timer && timer.done);
        cell.classList.toggle('held', !!timer && (timer.held || timer.gap));
      }
      write($('timerNote'), view ? view.note : '');
    }

    function drawHealth() {
      const p = s.last;
      health = model.health();
      const { track } = nowTrack(p);
      const deck = track ? deckOf(p, track.deck) : null;
      const label = deck && Truth && typeof Truth.label === 'function' ? Truth.label(p, deck, health.age) : health.status;
      const detect = $('detect');
      write(detect, t(label));
      if (detect.dataset.state !== label) detect.dataset.state = label;
      const prepared = UI.preparedDeck(p);
      const scanned = p ? Date.parse(p.scannedAt) : NaN;
      const hint = $('preparedHint');
      const showHint = prepared !== null && health.usable && health.age < PREPARED_MS && Number.isFinite(scanned) && scanned <= Date.now();
      if (showHint) write(hint, t('preparedTruth') + ' · D' + prepared + ' · ' + [text(p.prepared.artist), text(p.prepared.title)].filter(Boolean).join(' — '));
      assign(hint, 'hidden', !showHint);
      for (const n of [1, 2]) write($('deckLeft' + n), holdsTrack(deckOf(p, n)) ? NEXT.remaining(deckOf(p, n)) : '—');
      assign($('provisional'), 'hidden', !(p && p.suggestionsProvisional));
      for (const button of doc.querySelectorAll('.cn-card .cn-prepare, .cn-card .cn-transfer')) {
        const card = button.closest('.cn-card');
        assign(button, 'disabled', !health.usable || card.classList.contains('is-unavailable'));
      }
      for (const card of doc.querySelectorAll('.cn-card[draggable]')) assign(card, 'draggable', health.usable);
      for (const card of doc.querySelectorAll('.cn-card')) card.classList.toggle('is-off', !health.usable);
      drawTimers();
      trace(p);
    }

    function trace(p) {
      const diagnostic = UI.diagnostic;
      if (!diagnostic || typeof diagnostic.event !== 'function' || typeof diagnostic.enabled !== 'function' || !diagnostic.enabled()) return;
      const generation = typeof diagnostic.generation === 'function' ? diagnostic.generation() : 0;
      const change = traceChange(traced, health.status, p, generation);
      if (!change) return;
      traced = change;
      diagnostic.event('next-state', change.reason, p ? { liveSessionId: p.liveSessionId, liveSequence: p.liveSequence, stamp: p.stamp } : null);
    }

    function draw(p, fromEvent) {
      if (fromEvent && !model.acceptLive(p)) return;
      const last = s.last;
      if (!last) return;
      drawDecks(last);
      drawHealth();
      drawNow(last);
      write($('playedCount'), NEXT.playedText(last.playedCount));
      NEXT.renderHistory(doc, last.history);
      drawIntents(last);
      drawPivot(last);
      drawFeedback(last);
      drawProposals();
    }

    // ---- wiring ----

    function restoreHistoryFold() {
      const fold = $('history');
      try {
        fold.open = root.localStorage.getItem(NEXT.HISTORY_OPEN_KEY) !== '0';
      } catch {
        fold.open = true;
      }
      fold.addEventListener('toggle', () => {
        try { root.localStorage.setItem(NEXT.HISTORY_OPEN_KEY, fold.open ? '1' : '0'); } catch { /* the fold holds for this page */ }
      });
    }

    function wire() {
      $('more').addEventListener('click', () => {
        s.expanded = !s.expanded;
        drawProposals();
      });
      $('pivot').addEventListener('change', (event) => { model.config('styleTarget', event.target.value).catch(() => {}); });
      for (const button of doc.querySelectorAll('[data-intent]')) {
        button.addEventListener('click', () => { model.config('direction', button.dataset.intent).catch(() => {}); });
      }
      const quiet = (command, args) => () => { UI.invoke(command, args).catch(() => {}); };
      $('openCoach').addEventListener('click', quiet('native_open_live_coach_window'));
      $('snapLeft').addEventListener('click', quiet('native_live_window_snap', { side: 'left' }));
      $('snapRight').addEventListener('click', quiet('native_live_window_snap', { side: 'right' }));
      $('minimize').addEventListener('click', quiet('native_live_window_minimize'));
      $('clearHistory').addEventListener('click', () => {
        if (!root.confirm(NEXT.t('look.companion.clearConfirm'))) return;
        const result = $('historyResult');
        emit('vexmora-live-command', { action: 'resetHistory' })
          .then(() => write(result, t('floatHistoryRequested')), (error) => write(result, error && error.message ? error.message : String(error)));
      });
    }

    function redrawAll() {
      for (const key of Object.keys(sig)) delete sig[key];
      NEXT.translate(doc);
      if (s.outcome) showOutcome(s.outcome);
      if (s.last) draw(s.last, false);
      else drawHealth();
    }

    async function init() {
      UI.chrome('live-float');
      NEXT.translate(doc);
      restoreHistoryFold();
      wire();
      if (events && typeof events.listen === 'function') {
        await Promise.all([
          events.listen('vexmora-live-update', (event) => draw(event && event.payload, true)),
          events.listen('vexmora-live-coach-snapshot', (event) => { if (model.acceptCoach(event && event.payload)) drawTimers(); }),
          events.listen('vexmora-live-coach-control-ack', (event) => { model.targetAck(event && event.payload); }),
        ]).catch(() => {});
        await UI.emit('vexmora-live-ready', { window: 'live-float' });
        await UI.emit('vexmora-live-coach-state-request', { window: 'live-float' });
      }
      drawHealth();
      setInterval(drawHealth, HEALTH_MS);
      root.addEventListener('vexmora:language-changed', redrawAll);
      root.addEventListener('vexmora:compact-changed', () => {
        s.expanded = false;
        redrawAll();
      });
      root.VexMoraLiveFloatPage = Object.freeze({ model, draw });
    }

    init();
  }

  const api = Object.freeze({ create, wheelDecks, shownCount, proposals, facts, traceChange, version: 1 });
  root.VexMoraLiveFloat = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
  if (root.document && root.document.getElementById('proposals') && UI && NEXT) page();
})(typeof window !== 'undefined' ? window : globalThis);
