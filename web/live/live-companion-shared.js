/* What the four LIVE pages must show and check alike: the companion texts,
   the order filter of packets between windows, the health status, the
   projection of the coach's three timers, the companion window chrome and the
   hand-over actions towards rekordbox. No musical decision is made here. */
(function (root) {
  'use strict';

  const LANGS = { fr: 'fr', en: 'en', es: 'es', it: 'it', 'zh-CN': 'zh-CN' };
  const STALE_MS = 6500;
  const STAGE_VALID_MS = 4500;
  const LOOP_HOLD_MS = 120000;
  const GAP_HOLD_MS = 6000;
  const RETIRED_MAX = 128;
  const QUERY_MAX = 220;
  const POSITION_CODES = ['position-return', 'periodic-return', 'position-jump'];
  const GAP_REASONS = ['capture-stale', 'capture-unverified', 'deck-playback-unconfirmed', 'reference-unconfirmed',
    'identity-pending', 'capture-uncertain', 'capture-error', 'outage-hold'];
  const QUALITY_TEXT = { 'identity-pending': 'identityChecking', 'capture-error': 'captureError', 'capture-uncertain': 'captureUncertain', 'outage-hold': 'recoveringCapture' };
  const REASON_TEXT = {
    disconnected: 'disconnected', 'capture-unverified': 'clockCapture', 'capture-stale': 'stale', 'timebase-discontinuity': 'clockPosition',
    'plan-inactive': 'clockPlan', 'deck-playback-unconfirmed': 'clockPause', 'reference-unconfirmed': 'clockReference', 'timebase-identity-mismatch': 'clockReference',
    'position-return': 'positionReturn', 'periodic-return': 'periodicReturn', 'position-jump': 'positionJump',
  };
  const TIMERS = [['Launch', 'launchSeconds'], ['Bass', 'bassSeconds'], ['Finish', 'finishSeconds']];
  const LOOP_STATUS = 'Boucle en cours · chrono figé';
  const GAP_STATUS = 'Lecture à confirmer · chrono continu';

  const doc = () => root.document || null;
  const i18n = () => root.VexMoraI18n || null;
  const host = () => root.__QUARNEL__ || null;
  const finite = (v) => typeof v === 'number' && Number.isFinite(v);

  // ---- texts -----------------------------------------------------------------

  function language() {
    const I = i18n();
    const locale = I && typeof I.getLocale === 'function' ? I.getLocale() : 'fr';
    return LANGS[locale] || 'fr';
  }

  // The table lives in the catalogue under "companion.<name>" so its lint checks all five languages.
  // Refreshes ask for the same few texts ten times a second: those found are kept per language.
  const textMemo = { language: null, texts: new Map() };
  function t(name) {
    const I = i18n();
    if (!I || typeof I.resolve !== 'function') return String(name);
    const lang = language();
    if (textMemo.language !== lang) {
      textMemo.language = lang;
      textMemo.texts.clear();
    }
    const kept = textMemo.texts.get(name);
    if (kept !== undefined) return kept;
    const key = 'companion.' + name;
    const missing = I.resolve('companion.\u0000', 'fr');
    const french = I.resolve(key, 'fr');
    if (typeof french !== 'string' || french === missing) return String(name);
    const value = I.resolve(key, lang);
    const text = typeof value === 'string' && value.trim() ? value : french;
    textMemo.texts.set(name, text);
    return text;
  }

  // ---- page helpers -------------------------------------------------------------

  const $ = (id) => (doc() ? doc().getElementById(id) : null);

  function node(tag, cls, content) {
    const el = doc().createElement(tag);
    if (cls) el.className = cls;
    if (content !== undefined && content !== null) el.textContent = String(content);
    return el;
  }

  function fmt(seconds) {
    if (!finite(seconds) || seconds < 0) return '—';
    const whole = Math.floor(seconds);
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
  }

  function write(el, value) {
    if (!el) return;
    const next = value === undefined || value === null ? '' : String(value);
    if (el.textContent !== next) el.textContent = next;
  }

  function assign(target, key, value) {
    if (target && target[key] !== value) target[key] = value;
  }

  function notice(error) {
    const el = $('notice');
    if (el) write(el, error && error.message ? error.message : String(error));
  }

  async function invoke(command, args) {
    const core = host() && host().core;
    try {
      if (!core || typeof core.invoke !== 'function') throw new Error(t('waiting'));
      return await core.invoke(command, args);
    } catch (error) {
      notice(error);
      throw error;
    }
  }

  async function emit(event, payload) {
    try {
      const events = host() && host().event;
      if (!events || typeof events.emit !== 'function') throw new Error(t('waiting'));
      await events.emit(event, payload);
    } catch (error) {
      notice(error);
    }
  }

  // ---- the passive trace: off until the user starts it; its recorder attaches itself ---

  let diagnostic = Object.freeze({ enabled: () => false, generation: () => 0, event: () => {}, record: () => {} });

  function attachDiagnostic(trace) {
    if (trace && typeof trace.event === 'function' && typeof trace.record === 'function') diagnostic = trace;
  }

  // ---- health -----------------------------------------------------------------------

  function state(p, age) {
    if (!p) return 'waiting';
    if (p.connected !== true || p.bridgeReachable === false) return 'disconnected';
    if (age > STALE_MS || p.recovering || p.captureStale || (p.performance && p.performance.stale)) return 'stale';
    if (p.focusStatus === 'manual') return 'manual';
    if (p.focusStatus === 'confirmed' && p.current && p.current.confirmed !== false && p.current.inactive !== true) return 'playing';
    return p.focusStatus === 'retained' ? 'unconfirmed' : 'loaded';
  }

  const folded = (value) => String(value ?? '').trim().toLowerCase();

  function preparedDeck(p) {
    const prepared = p && p.prepared;
    if (!prepared || !folded(prepared.title)) return null;
    const found = (Array.isArray(p.decks) ? p.decks : []).find((d) => d && d.loaded && !d.playing
      && Number(d.deck) === Number(prepared.deck) && folded(d.title) === folded(prepared.title)
      && (!folded(d.artist) || !folded(prepared.artist) || folded(d.artist) === folded(prepared.artist)));
    return found ? found.deck : null;
  }

  // ---- packet order -------------------------------------------------------------------

  const EPOCH = /^(?:live|service)-([1-9]\d{9,15})-[A-Za-z0-9]+$/i;

  function epochOf(id) {
    const match = EPOCH.exec(String(id));
    return match ? Number(match[1]) : 0;
  }

  function ordered(sessionKey = 'liveSessionId', sequenceKey = 'liveSequence', stampKey = 'stamp') {
    const f = { session: null, sequence: 0, stamp: 0, highest: 0, retired: new Set(), sequenced: false };
    const filter = (p, allowDuplicate = false) => {
      const refuse = (reason) => {
        diagnostic.event('ordering', reason, p);
        return false;
      };
      if (!p || typeof p !== 'object' || Array.isArray(p)) return refuse('invalid-packet');
      const at = p[stampKey];
      const id = p[sessionKey];
      const n = p[sequenceKey];
      if (finite(at) && (at <= 0 || at > Date.now())) return refuse('invalid-time');
      const has = (v) => v !== undefined && v !== null;
      if (has(id) || has(n)) {
        if (typeof id !== 'string' || !id || id.length > 128 || !Number.isSafeInteger(n) || n <= 0 || !finite(at)) return refuse('invalid-revision');
        const epoch = epochOf(id);
        const current = id === f.session;
        if (epoch > at || (epoch && epoch < f.highest) || (f.highest && !epoch && !current) || f.retired.has(id)) return refuse('retired-session');
        if (!current && f.retired.size >= RETIRED_MAX && (!epoch || epoch <= f.highest)) return refuse('session-capacity');
        if (current && n === f.sequence) {
          if (allowDuplicate && at === f.stamp) return true;
          return refuse('duplicate-packet');
        }
        if (current && (n < f.sequence || at < f.stamp)) return refuse('sequence-reorder');
        if (!current) {
          if (at < f.stamp) return refuse('session-reorder');
          if (f.retired.size >= RETIRED_MAX) f.retired.clear();
          if (f.session !== null) f.retired.add(f.session);
          f.session = id;
          f.highest = Math.max(f.highest, epoch);
        }
        f.sequence = n;
        f.stamp = at;
        f.sequenced = true;
        return true;
      }
      if (f.sequenced) return refuse('revision-downgrade');
      if (finite(at) && at < f.stamp) return refuse('time-reorder');
      if (finite(at)) f.stamp = at;
      return true;
    };
    filter.state = () => ({ session: f.session, sequence: f.sequence, stamp: f.stamp, highest: f.highest, retired: f.retired.size });
    return filter;
  }

  // ---- stage projection ---------------------------------------------------------------

  function qualityCause(p) {
    return p.recoveryCause || (p.qualityHold && p.qualityHold.cause) || null;
  }

  const qualityText = (cause) => t(QUALITY_TEXT[cause] || 'unavailable');

  function stageReason(ctx) {
    const { p, validStamp, age, c, cKnown, status, playbackGiven, tb, mixing, cs, running, known, reference } = ctx;
    if (ctx.valid) return 'valid';
    if (!validStamp) return 'clock-stamp-invalid';
    if (status === 'disconnected') return 'disconnected';
    if (age >= STAGE_VALID_MS || (cKnown && c + age >= STAGE_VALID_MS)) return 'capture-stale';
    if (p.recoveryCause) return p.recoveryCause;
    const hold = p.qualityHold;
    const timebaseDeck = mixing ? tb && tb.deck : p.referenceDeck;
    if (!playbackGiven && hold && Array.isArray(hold.decks) && hold.decks.includes(timebaseDeck) && hold.cause) return hold.cause;
    if (status === 'stale') return 'capture-stale';
    if (p.captureTimestampKnown === false || !cKnown) return 'capture-unverified';
    if (c + age >= STAGE_VALID_MS) return 'capture-stale';
    if (POSITION_CODES.includes(cs.suspensionCode)) return cs.suspensionCode;
    if (mixing && p.clockPlaybackConfirmed !== undefined && p.clockPlaybackConfirmed !== null && !ctx.tbMatches) return 'timebase-identity-mismatch';
    if (!playbackGiven) return 'deck-playback-unconfirmed';
    if (!running && cs.suspensionCode === 'timebase-discontinuity') return 'timebase-discontinuity';
    if (!running) return 'plan-inactive';
    if (!known || !reference) return 'reference-unconfirmed';
    return 'unavailable';
  }

  function stageNote(ctx, reason) {
    const { p, age, c, cKnown } = ctx;
    if (ctx.valid) {
      const base = t(p.estimate === true ? 'estimate' : p.estimate === false ? 'verified' : 'unavailable');
      return p.qualityHold ? base + ' · ' + qualityText(p.qualityHold.cause) : base;
    }
    const old = age >= STAGE_VALID_MS || (cKnown && c + age >= STAGE_VALID_MS);
    const cause = qualityCause(p);
    if (!old && cause) return qualityText(cause);
    return t(REASON_TEXT[reason] || 'unavailable');
  }

  function stages(p, receivedAt, now = Date.now()) {
    const snapshot = p || {};
    const cs = snapshot.clockState || {};
    const s = snapshot.clockReceivedAt;
    const validStamp = finite(s) && s > 0 && s <= now;
    const age = validStamp ? Math.max(0, now - receivedAt, now - s) : Infinity;
    const c = snapshot.bridgeCaptureAgeMs;
    const cKnown = finite(c) && c >= 0;
    const mixing = cs.phase === 'mixing';
    const tb = snapshot.clockTimebase || null;
    const identity = String(snapshot.clockIdentity ?? '');
    const identityPart = identity.includes('#') ? identity.slice(identity.indexOf('#') + 1) : '';
    const tbMatches = !!tb && tb.role === 'incoming' && tb.deck === snapshot.incomingSelectedDeck && !!tb.identity && identityPart === String(tb.identity);
    const playbackGiven = mixing && snapshot.clockPlaybackConfirmed !== undefined && snapshot.clockPlaybackConfirmed !== null
      ? snapshot.clockPlaybackConfirmed === true && tbMatches : !!snapshot.outgoingPlaying;
    const status = state(p, age);
    const running = !!cs.active && !cs.provisional && !cs.suspended;
    const known = playbackGiven && !!snapshot.incomingConfirmed && running;
    const overlap = mixing && snapshot.clockPlaybackConfirmed === true && playbackGiven;
    const ownedOutgoing = !mixing && !!tb && tb.role === 'outgoing' && snapshot.clockPlaybackConfirmed === true && tb.deck === snapshot.referenceDeck;
    const reference = status === 'playing' || overlap || ownedOutgoing;
    const valid = validStamp && known && reference && status !== 'disconnected' && status !== 'stale' && age < STAGE_VALID_MS
      && snapshot.captureTimestampKnown !== false && cKnown && c + age < STAGE_VALID_MS;
    const ctx = { p: snapshot, validStamp, age, c, cKnown, status, playbackGiven, tb, tbMatches, mixing, cs, running, known, reference, valid };
    const reason = stageReason(ctx);
    const note = stageNote(ctx, reason);
    const view = {
      source: 'live-service',
      serviceSessionId: snapshot.serviceSessionId, snapshotSequence: snapshot.snapshotSequence, mainStamp: snapshot.mainStamp,
      liveSessionId: snapshot.liveSessionId, liveSequence: snapshot.liveSequence,
      frameToken: snapshot.clockIdentity || [snapshot.referenceDeck, snapshot.incomingSelectedDeck, snapshot.transitionMode, snapshot.phraseBars].map((v) => String(v ?? '')).join('|'),
      phase: cs.phase || 'waiting',
      suspended: !valid,
      note,
      projectedAt: now,
      clockReceivedAt: validStamp ? s : null,
      expiresAt: valid ? s + STAGE_VALID_MS - c : now,
      reason,
      Launch: null, Bass: null, Finish: null,
    };
    for (const [name, field] of TIMERS) {
      const value = cs[field];
      if (valid && finite(value)) {
        const seconds = value - age / 1000;
        const done = seconds <= 0;
        view[name] = { remainingSeconds: Math.max(0, seconds), done, suspended: false, status: done ? t('reached') : note };
      } else {
        view[name] = { remainingSeconds: null, done: false, suspended: true, status: note };
      }
    }
    if (diagnostic.enabled()) diagnostic.record(p, view, now, age);
    return view;
  }

  function holdLoop(view, p, memory, now = Date.now()) {
    const cs = (p && p.clockState) || {};
    const loop = POSITION_CODES.includes(cs.suspensionCode);
    let held = false;
    let gap = false;
    for (const [name] of TIMERS) {
      const timer = view[name];
      if (!timer) continue;
      if (!timer.suspended) {
        memory[name] = { remainingSeconds: timer.remainingSeconds, done: timer.done, frameToken: view.frameToken, at: now };
        continue;
      }
      const kept = memory[name];
      if (!kept || kept.frameToken !== view.frameToken) continue;
      const since = now - kept.at;
      if (loop && since < LOOP_HOLD_MS) {
        view[name] = Object.assign({}, timer, { remainingSeconds: kept.remainingSeconds, done: kept.done, held: true, status: LOOP_STATUS });
        held = true;
      } else if (!loop && GAP_REASONS.includes(view.reason) && since < GAP_HOLD_MS) {
        const remaining = Math.max(0, kept.remainingSeconds - since / 1000);
        view[name] = Object.assign({}, timer, { remainingSeconds: remaining, done: kept.done || remaining <= 0, gap: true, status: GAP_STATUS });
        gap = true;
      }
    }
    if (gap) view.note = 'Lecture à confirmer · chronos continus';
    else if (held) view.note = 'Boucle en cours · chronos figés';
    return view;
  }

  function coachStatus(p, view, age) {
    if (!p) return 'waiting';
    if (p.connected !== true || p.bridgeReachable === false) return 'disconnected';
    const v = view || {};
    if (age >= STAGE_VALID_MS || v.reason === 'capture-stale' || p.captureStale || (p.performance && p.performance.stale)) return 'stale';
    const cause = qualityCause(p);
    if (cause === 'capture-error') return 'captureError';
    if (cause === 'capture-uncertain') return 'captureUncertain';
    if (p.recovering || cause === 'outage-hold') return 'recoveringCapture';
    if (cause === 'identity-pending' && v.suspended) return 'identityChecking';
    if (v.suspended && v.phase !== 'waiting') return 'temporalSuspended';
    if (!v.suspended && v.phase === 'mixing') return 'overlap';
    if (!v.suspended && p.timebaseOwner && p.timebaseOwner.role === 'outgoing' && p.clockPlaybackConfirmed && p.focusStatus !== 'manual') return 'playing';
    return state(p, age);
  }

  // ---- window chrome -----------------------------------------------------------------

  function translate(page) {
    for (const el of page.querySelectorAll('[data-c]')) write(el, t(el.getAttribute('data-c')));
    for (const el of page.querySelectorAll('[data-c-title]')) assign(el, 'title', t(el.getAttribute('data-c-title')));
    for (const el of page.querySelectorAll('[data-c-label]')) {
      const label = t(el.getAttribute('data-c-label'));
      if (el.getAttribute('aria-label') !== label) el.setAttribute('aria-label', label);
    }
  }

  const compactKey = (label) => 'vexmora:stu21:' + label + ':compact';

  function readCompact(label) {
    try {
      return root.localStorage.getItem(compactKey(label)) === '1';
    } catch {
      return false;
    }
  }

  function layoutFor(label, compact) {
    if (label === 'live-coach') return ['native_live_coach_window_layout', compact ? 'compact' : 'standard'];
    return ['native_live_window_layout', compact ? 'companion-compact' : 'overlay'];
  }

  function chrome(label) {
    const page = doc();
    if (!page) return;
    translate(page);
    root.addEventListener('vexmora:language-changed', () => translate(page));
    const body = page.body;
    const compactBox = $('compact');
    const compact = readCompact(label);
    if (body) body.classList.toggle('compact', compact);
    if (compactBox) {
      compactBox.checked = compact;
      compactBox.addEventListener('change', () => {
        const on = !!compactBox.checked;
        if (body) body.classList.toggle('compact', on);
        try {
          root.localStorage.setItem(compactKey(label), on ? '1' : '0');
        } catch {
          // Storage refused: the mode holds for this page.
        }
        root.dispatchEvent(new Event('vexmora:compact-changed'));
        const [command, orientation] = layoutFor(label, on);
        invoke(command, { orientation }).catch(() => {});
      });
    }
    const pinBox = $('pin');
    if (pinBox) {
      invoke('native_companion_get_pinned', { label }).then((answer) => {
        const pinned = answer && typeof answer === 'object' ? answer.pinned : answer;
        pinBox.checked = pinned === true;
      }, () => {});
      pinBox.addEventListener('change', () => {
        const wanted = !!pinBox.checked;
        invoke('native_companion_pin', { label, enabled: wanted }).catch(() => { pinBox.checked = !wanted; });
      });
    }
    const cockpit = $('cockpit');
    if (cockpit) cockpit.addEventListener('click', () => { invoke('native_live_focus_main').catch(() => {}); });
  }

  // ---- hand-over actions ---------------------------------------------------------------

  function dragLocal(transfer, prepare) {
    if (!transfer || transfer.kind !== 'local' || !transfer.path) return;
    try {
      if (typeof prepare === 'function') prepare(transfer.id);
    } catch {
      // The hand-over goes on without the prepared target.
    }
    invoke('native_drag_local_track', { absolutePath: transfer.path }).catch(() => {});
  }

  function streamCopyQuery(transfer) {
    const x = transfer || {};
    const name = x.name || x.title || '';
    const base = x.search ? String(x.search) : [x.artist, name].filter((v) => String(v ?? '').trim()).join(' - ');
    return base.replace(/\s+[—–]\s+/g, ' - ').replace(/\s+/g, ' ').trim().slice(0, QUERY_MAX);
  }

  async function copyText(value) {
    const clipboard = root.navigator && root.navigator.clipboard;
    if (!clipboard || typeof clipboard.writeText !== 'function') throw new Error('clipboard');
    await clipboard.writeText(value);
  }

  function copyPanel() {
    let panel = $('streamCopyPanel');
    if (panel) return panel;
    panel = node('section', 'stream-copy-panel');
    panel.id = 'streamCopyPanel';
    const provider = node('b', 'stream-copy-provider');
    const query = node('input', 'stream-copy-query');
    query.readOnly = true;
    query.setAttribute('data-i18n-ignore', '');
    const hint = node('p', 'stream-copy-hint');
    const result = node('p', 'stream-copy-result');
    result.setAttribute('role', 'status');
    const retry = node('button', 'btn stream-copy-retry');
    retry.type = 'button';
    const close = node('button', 'btn stream-copy-close');
    close.type = 'button';
    close.addEventListener('click', () => { panel.hidden = true; });
    panel.append(provider, query, hint, result, retry, close);
    const main = doc().querySelector('main') || doc().body;
    main.appendChild(panel);
    return panel;
  }

  function showStreamingCopyPanel(transfer, prepare) {
    if (!transfer || !transfer.search && !transfer.name && !transfer.title) return null;
    const panel = copyPanel();
    const [provider, query, hint, result, retry, close] = panel.children;
    write(provider, transfer.provider || t('source'));
    query.value = streamCopyQuery(transfer);
    write(hint, t('collection'));
    write(retry, t('copy'));
    write(close, t('close'));
    panel.hidden = false;
    try {
      if (typeof prepare === 'function') prepare(transfer.id);
    } catch {
      // The copy goes on without the prepared target.
    }
    const attempt = () => copyText(query.value).then(() => write(result, t('copied')), () => {
      write(result, t('copyFailed'));
      query.focus();
      query.select();
    });
    retry.onclick = attempt;
    attempt();
    return panel;
  }

  function transferActions(hostEl, transfer, prepare, labels) {
    if (!hostEl || !transfer) return null;
    const names = labels || {};
    let button = null;
    if (transfer.kind === 'local' && transfer.path) {
      button = node('button', 'btn transfer-drag', names.drag || t('drag'));
      button.type = 'button';
      button.addEventListener('pointerdown', (event) => {
        if (event.isPrimary === false || event.button !== 0) return;
        event.preventDefault();
        dragLocal(transfer, prepare);
      });
    } else if (transfer.search) {
      button = node('button', 'btn transfer-copy', names.copy || t('copy'));
      button.type = 'button';
      button.addEventListener('click', () => showStreamingCopyPanel(transfer, prepare));
    }
    if (button) hostEl.appendChild(button);
    return button;
  }

  const NO_DRAG = 'button, input, select, details, a';

  function makeCardDraggable(card, transfer, prepare, allowed) {
    if (!card || !transfer || transfer.kind !== 'local' || !transfer.path) return false;
    card.draggable = true;
    card.addEventListener('dragstart', (event) => {
      const from = event.target && typeof event.target.closest === 'function' ? event.target.closest(NO_DRAG) : null;
      if (from && from !== card) return;
      if (typeof allowed === 'function' && !allowed(transfer)) return;
      event.preventDefault();
      dragLocal(transfer, prepare);
    });
    return true;
  }

  root.VexMoraCompanionUI = Object.freeze({
    t, $, node, fmt, write, assign, invoke, emit, state, coachStatus, preparedDeck, ordered, epochOf, stages, holdLoop, chrome,
    transferActions, makeCardDraggable, showStreamingCopyPanel, streamCopyQuery, compactKey,
    get diagnostic() { return diagnostic; },
    attachDiagnostic,
  });
})(typeof window !== 'undefined' ? window : globalThis);
