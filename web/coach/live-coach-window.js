/* The Mix Coach window: presents the engine window's coach snapshots, sends the
   DJ's setting changes as control requests and follows each one until the
   engine confirms it. It never drives rekordbox (no PLAY, no EQ). The request
   and order logic (`create`) runs without a page; the rest paints it. */
(function (root) {
  'use strict';

  const UI = root.VexMoraCompanionUI;
  const Truth = root.VexMoraLiveTruth;
  const Media = root.VexMoraMediaV4040;

  const EXPIRY_MS = 4000;
  const FILED_MAX = 64;
  const USABLE_MS = 4500;
  const USABLE_STATES = ['playing', 'loaded', 'manual', 'unconfirmed'];
  const TICK_MS = 100;
  const TOP_NEXT_KEY = 'vexmora:stu21:coach:top-next-open';
  const TERMINAL = new Set(['expired', 'refused', 'disconnected', 'superseded']);
  const HOLDING = ['mode', 'phrase', 'reference', 'incoming'];
  const FIELD = { mode: 'transitionMode', phrase: 'phraseBars', reference: 'manualDeck', incoming: 'incomingDeck', master: 'manualMaster' };
  const NOTICE = {
    waiting: 'coachWaiting', accepted: 'coachAccepted', refused: 'coachRefused', expired: 'coachExpired',
    disconnected: 'coachDisconnected', preview: 'coachPreview', next: 'coachNextMix',
  };

  const obj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const finite = (v) => typeof v === 'number' && Number.isFinite(v);
  const has = (v) => v !== undefined && v !== null;
  const disconnected = (p) => !p || p.connected !== true || p.bridgeReachable === false;
  const mixingOf = (p) => !!p && ((p.clockState && p.clockState.phase === 'mixing') || p.mixInProgress === true);
  const deckOf = (p, n) => (p && Array.isArray(p.decks) ? p.decks.find((d) => obj(d) && Number(d.deck) === Number(n)) : null) || null;

  function planIdentity(p) {
    if (!p) return '';
    if (p.clockIdentity) return String(p.clockIdentity);
    const c = p.current || {};
    const inc = deckOf(p, p.incomingSelectedDeck) || {};
    const tb = p.clockTimebase || {};
    return JSON.stringify([c.deck ?? null, c.title ?? '', c.artist ?? '', p.incomingSelectedDeck ?? null, inc.loaded === true, inc.title ?? '', inc.artist ?? '', tb.identity ?? '']);
  }

  // ---- requests and snapshot order (no page needed) ------------------------------

  function create(env) {
    const now = () => env.now();
    const trace = (reason, packet) => { if (env.trace) env.trace(reason, packet); return reason; };
    const s = {
      clientId: 'coach-' + now() + '-' + (Math.random().toString(36).slice(2, 10) || '0'),
      last: null, received: 0, session: null, control: 0, requestId: 0,
      pending: {}, requests: new Map(), latest: null,
      mainSession: null, lastMainStamp: 0, receiptSequence: 0,
      mainOrder: UI.ordered(),
      coachOrder: UI.ordered('serviceSessionId', 'receiptSequence', 'clockReceivedAt'),
    };

    const show = (r, status, reason) => {
      r.status = status;
      if (reason !== undefined) r.reason = reason ?? '';
      if (r === s.latest && status !== 'superseded' && env.showStatus) env.showStatus(r);
    };
    const pendingList = () => Object.values(s.pending);
    const endAll = (status) => {
      for (const r of pendingList()) if (!TERMINAL.has(r.status)) show(r, status);
      s.pending = {};
    };

    function file(r) {
      s.requests.set(r.requestId, r);
      const kept = new Set(pendingList());
      if (s.requests.size - kept.size <= FILED_MAX) return;
      for (const [id, old] of s.requests) {
        if (old !== r && !kept.has(old)) { s.requests.delete(id); return; }
      }
    }

    function send(type, value) {
      const at = now();
      const lastControl = s.last && Number.isSafeInteger(s.last.controlId) ? s.last.controlId : 0;
      s.requestId = Math.max(s.requestId + 1, lastControl + 1, at);
      const r = {
        type, value, clientId: s.clientId, serviceSessionId: s.session, requestId: s.requestId, sentAt: at, expiresAt: at + EXPIRY_MS,
        status: 'waiting', reason: '', acknowledged: false, source: null, sourceReceived: 0, sourceIdentity: '',
      };
      s.latest = r;
      file(r);
      if (disconnected(s.last)) {
        show(r, 'disconnected');
        return r;
      }
      const before = s.pending[type];
      if (before && before !== r) show(before, 'superseded');
      r.source = s.last;
      r.sourceReceived = s.received;
      r.sourceIdentity = planIdentity(s.last);
      s.pending[type] = r;
      show(r, 'waiting');
      if (env.refresh) env.refresh();
      const packet = { type, value, clientId: r.clientId, serviceSessionId: r.serviceSessionId, requestId: r.requestId, sentAt: r.sentAt, expiresAt: r.expiresAt };
      const fail = () => {
        if (!TERMINAL.has(r.status) && !r.acknowledged) {
          if (s.pending[type] === r) delete s.pending[type];
          show(r, 'disconnected');
          if (env.refresh) env.refresh();
        }
      };
      try {
        Promise.resolve(env.emit(packet)).catch(fail);
      } catch {
        fail();
      }
      return r;
    }

    const answers = (a, r) => obj(a) && a.requestId === r.requestId && a.clientId === r.clientId && a.type === r.type && a.value === r.value
      && a.serviceSessionId === r.serviceSessionId;

    function acknowledgement(a) {
      if (!obj(a)) return false;
      const r = s.requests.get(a.requestId);
      if (!r || TERMINAL.has(r.status) || r.acknowledged || !answers(a, r) || a.serviceSessionId !== s.session) return false;
      if (now() > r.expiresAt) {
        show(r, 'expired');
        return true;
      }
      if (disconnected(s.last)) {
        if (s.pending[r.type] === r) delete s.pending[r.type];
        show(r, 'disconnected');
        return true;
      }
      if (a.status === 'accepted') {
        r.acknowledged = true;
        show(r, 'accepted', a.reason);
        resolve(s.last);
      } else if (a.status === 'refused' || a.status === 'expired' || a.status === 'disconnected') {
        show(r, a.status, a.reason);
      }
      return true;
    }

    function resolve(p) {
      const at = now();
      for (const r of pendingList()) {
        if (!TERMINAL.has(r.status) && !r.acknowledged && at > r.expiresAt) show(r, 'expired');
        if (TERMINAL.has(r.status)) {
          if (p && finite(p.clockReceivedAt) && p.clockReceivedAt > r.sentAt) delete s.pending[r.type];
          continue;
        }
        if (!p) continue;
        const field = FIELD[r.type];
        const shows = !field || p[field] === r.value;
        const ackd = (obj(p.controlAck) && p.controlAck.status === 'accepted' && answers(p.controlAck, r) && p.controlAck.serviceSessionId === s.session)
          || r.acknowledged || (!field ? false : !p.serviceSessionId && !r.serviceSessionId && p.controlId === r.requestId);
        const inTime = finite(p.clockReceivedAt) && p.clockReceivedAt >= r.sentAt;
        if (shows && ackd && inTime) {
          delete s.pending[r.type];
          show(r, 'accepted');
        }
      }
    }

    function expire() {
      let at = null;
      for (const type in s.pending) {
        const r = s.pending[type];
        if (at === null) at = now();
        if (!TERMINAL.has(r.status) && !r.acknowledged && at > r.expiresAt) show(r, 'expired');
      }
    }

    const refuse = (reason) => ({ accepted: false, reason });

    // The checks a coach snapshot passes before it is shown.
    function admit(p) {
      const at = now();
      const last = s.last;
      const sameSession = !!last && p.serviceSessionId === last.serviceSessionId;
      const seq = p.snapshotSequence;
      if (has(seq) && !(Number.isSafeInteger(seq) && seq >= 0)) return refuse('invalid-snapshot-sequence');
      if (!has(seq) && sameSession && has(last.snapshotSequence)) return refuse('snapshot-downgrade');
      const newMain = has(p.liveSessionId) && p.liveSessionId !== s.mainSession;
      if (finite(p.mainStamp) && (p.mainStamp > at || p.mainStamp < (newMain ? 0 : s.lastMainStamp))) return refuse('invalid-parent-time');
      const c = p.clockReceivedAt;
      if (!finite(c) || c <= 0 || c > at) {
        if (p.serviceSessionId !== s.session) return refuse('invalid-service-time');
        if (last && has(seq) && has(last.snapshotSequence) && seq < last.snapshotSequence) return refuse('snapshot-reorder');
        if (last) s.last = Object.assign({}, last, { clockReceivedAt: undefined });
        if (env.refresh) env.refresh();
        return refuse('invalid-clock-time');
      }
      if (sameSession) {
        if (has(seq) && has(last.snapshotSequence) && seq <= last.snapshotSequence) return refuse(seq === last.snapshotSequence ? 'duplicate-snapshot' : 'snapshot-reorder');
        if (finite(last.clockReceivedAt) && last.clockReceivedAt <= at && c < last.clockReceivedAt) return refuse('clock-reorder');
        if (finite(p.controlId) && finite(last.controlId) && p.controlId < last.controlId) return refuse('control-reorder');
      }
      if (has(p.liveSessionId) && !s.mainOrder({ liveSessionId: p.liveSessionId, liveSequence: p.liveSequence, stamp: p.mainStamp }, true)) return refuse('main-order');
      const receipt = { serviceSessionId: p.serviceSessionId, clockReceivedAt: c };
      if (has(p.serviceSessionId)) receipt.receiptSequence = (s.receiptSequence += 1);
      if (!s.coachOrder(receipt)) return refuse('coach-order');
      return { accepted: true };
    }

    function draw(p, fromEvent = true) {
      if (!obj(p)) return refuse(trace('invalid-snapshot', null));
      if (fromEvent) {
        const verdict = admit(p);
        if (!verdict.accepted) {
          trace(verdict.reason, p);
          return verdict;
        }
        if (has(p.serviceSessionId) && p.serviceSessionId !== s.session) {
          if (s.session !== null) endAll('disconnected');
          s.session = p.serviceSessionId;
          s.last = null;
        }
        if (has(p.liveSessionId) && p.liveSessionId !== s.mainSession) {
          s.mainSession = p.liveSessionId;
          s.lastMainStamp = 0;
        }
        if (finite(p.mainStamp)) s.lastMainStamp = p.mainStamp;
        s.received = now();
      }
      s.last = p;
      if (finite(p.controlId)) s.control = Math.max(s.control, p.controlId);
      if (disconnected(p)) endAll('disconnected');
      resolve(p);
      return { accepted: true };
    }

    // A main-window snapshot only ever suspends: the engine's next snapshot restores.
    function live(p) {
      if (!s.last || !obj(p) || !s.mainOrder(p)) return false;
      if (p.liveSessionId === s.last.liveSessionId && p.liveSequence === s.last.liveSequence) return false;
      if (has(p.liveSessionId) && p.liveSessionId !== s.mainSession) {
        s.mainSession = p.liveSessionId;
        s.lastMainStamp = 0;
      }
      if (finite(p.stamp)) {
        if (p.stamp < s.lastMainStamp || p.stamp > now()) return false;
        s.lastMainStamp = p.stamp;
      }
      const broken = Truth.linearBroken(p, s.last.linearProof || null);
      if (broken || !has(p.liveSequence)) {
        const cs = s.last.clockState || {};
        s.last = Object.assign({}, s.last, {
          connected: p.connected === true, bridgeReachable: p.bridgeReachable !== false, focusStatus: p.focusStatus ?? s.last.focusStatus,
          current: obj(p.current) ? p.current : null, recovering: !!p.recovering,
          captureStale: !!(p.captureStale || (p.performance && p.performance.stale)),
          linearProof: null, outgoingPlaying: false, clockPlaybackConfirmed: false,
          clockState: Object.assign({}, cs, { active: false, suspended: true }),
        });
      }
      if (disconnected(s.last)) endAll('disconnected');
      return true;
    }

    const pendingOf = (type) => s.pending[type] || null;

    // Which snapshot the timers show and from when.
    function presentation() {
      const last = s.last;
      if (!last || mixingOf(last) || !HOLDING.some(pendingOf)) return { snapshot: last, at: s.received, preview: false };
      const mode = pendingOf('mode');
      const cs = last.clockState || {};
      if (mode && !['phrase', 'reference', 'incoming'].some(pendingOf) && !TERMINAL.has(mode.status) && mode.source
        && mode.sourceIdentity === planIdentity(last) && cs.active && !cs.provisional && !cs.suspended) {
        const source = mode.source;
        const preview = obj(source.previewModes) ? source.previewModes[mode.value] : null;
        const elapsed = source.outgoingElapsedSeconds;
        if (preview && finite(preview.launchAtSeconds) && finite(elapsed)) {
          const left = (v) => (finite(v) ? v - elapsed : null);
          const snapshot = Object.assign({}, source, {
            connected: last.connected, bridgeReachable: last.bridgeReachable, focusStatus: last.focusStatus, current: last.current,
            recovering: last.recovering, captureStale: last.captureStale, outgoingPlaying: last.outgoingPlaying, incomingConfirmed: last.incomingConfirmed,
            estimate: true,
            clockState: Object.assign({}, source.clockState || {}, {
              phase: 'armed', active: true, provisional: false, suspended: false,
              launchSeconds: left(preview.launchAtSeconds), bassSeconds: left(preview.bassSwapAtSeconds), finishSeconds: left(preview.finishAtSeconds),
            }),
          });
          return { snapshot, at: mode.sourceReceived, preview: true };
        }
      }
      const held = Object.assign({}, last, { clockState: Object.assign({}, cs, { phase: 'waiting', active: false }) });
      return { snapshot: held, at: s.received, preview: false };
    }

    return { state: s, send, acknowledgement, resolve, expire, draw, live, presentation, pendingOf, planIdentity };
  }

  // ---- texts -----------------------------------------------------------------------

  // The refresh asks for the same few texts ten times a second: keep them per language.
  const texts = { locale: null, cache: new Map() };
  function t(name) {
    const I = root.VexMoraI18n;
    const locale = I && typeof I.getLocale === 'function' ? I.getLocale() : 'fr';
    if (texts.locale !== locale) {
      texts.locale = locale;
      texts.cache.clear();
    }
    let text = texts.cache.get(name);
    if (text === undefined) {
      text = UI.t(name);
      texts.cache.set(name, text);
    }
    return text;
  }
  const shownText = (value) => {
    const I = root.VexMoraI18n;
    const text = String(value ?? '');
    return I && typeof I.message === 'function' ? I.message(text) : text;
  };
  const joined = (parts, sep = ' · ') => parts.filter((v) => has(v) && String(v).trim() !== '').join(sep);
  const pct = (v) => (finite(v) ? Math.round(v) + '%' : '');

  function phraseLine(bpm) {
    if (!finite(bpm) || bpm <= 0) return t('unavailable');
    return [8, 16, 32].map((n) => n + ' ' + t('bars') + ' ≈ ' + UI.fmt((n * 4 * 60) / bpm)).join(' · ');
  }

  function compatLine(out, inc) {
    const parts = [];
    if (out && inc && out.key && inc.key) parts.push(out.key + ' → ' + inc.key);
    if (out && inc && finite(out.bpm) && finite(inc.bpm) && out.bpm > 0 && inc.bpm > 0) parts.push('Δ ' + Math.abs(out.bpm - inc.bpm).toFixed(1) + ' BPM');
    return parts.join(' · ');
  }

  function noticeText(r, last) {
    let text = t(NOTICE[r.status] || 'coachWaiting');
    if (mixingOf(last) && (r.type === 'mode' || r.type === 'phrase')) text += ' ' + t('coachNextMix');
    return text;
  }

  // ---- the page --------------------------------------------------------------------

  function page() {
    // Every id of the page stays the same element for the page's lifetime.
    const found = new Map();
    const $ = (id) => {
      let el = found.get(id);
      if (!el) {
        el = UI.$(id);
        if (el) found.set(id, el);
      }
      return el;
    };
    // The refresh runs ten times a second: each element remembers the text node this page
    // left in it and its text, so an unchanged text costs one read. The first write
    // replaces the markup's node, which the text system would translate again over it.
    const written = new Map();
    const write = (el, value) => {
      if (!el) return;
      const next = value === undefined || value === null ? '' : String(value);
      const only = el.firstChild;
      const kept = written.get(el);
      if (kept && only === kept.node && kept.text === next) return;
      if (kept && only && only.nodeType === 3 && !only.nextSibling) only.data = next;
      else el.textContent = next;
      written.set(el, { node: el.firstChild, text: next });
    };
    const doc = root.document;
    const host = root.__QUARNEL__;
    const events = host && host.event;
    const sig = {};
    // How many times the cards and the next tracks were rebuilt: their buttons and badges follow the gate.
    const built = { cards: 0, suggestions: 0 };
    const gates = { ok: null, suggestions: -1, cards: -1 };
    const changed = (name, value) => {
      const text = typeof value === 'string' ? value : JSON.stringify(value);
      if (sig[name] === text) return false;
      sig[name] = text;
      return true;
    };
    // Flags and data fields only this page sets: the last value set is remembered, so an
    // unchanged one costs no read of the element.
    const flags = new WeakMap();
    const flagsOf = (el) => {
      let kept = flags.get(el);
      if (!kept) flags.set(el, (kept = {}));
      return kept;
    };
    const setFlag = (el, name, on) => {
      if (!el) return;
      const kept = flagsOf(el);
      if (kept[name] === on) return;
      kept[name] = on;
      if (el[name] !== on) el[name] = on;
    };
    const setHidden = (el, hidden) => setFlag(el, 'hidden', hidden);
    const setData = (el, name, value) => {
      if (!el) return;
      const kept = flagsOf(el);
      const data = kept.data || (kept.data = {});
      const text = String(value);
      if (data[name] === text) return;
      data[name] = text;
      if (el.dataset[name] !== text) el.dataset[name] = text;
    };

    const coach = create({
      now: () => Date.now(),
      emit: (packet) => {
        if (!events || typeof events.emit !== 'function') throw new Error('no events');
        return events.emit('vexmora-live-coach-window-control', packet);
      },
      trace: (reason, packet) => UI.diagnostic.event('coach', reason, packet),
      showStatus: (r) => showStatus(r),
      refresh: () => tick(),
    });
    const s = coach.state;

    function showStatus(r) {
      const el = $('notice');
      if (!el || !r) return;
      write(el, noticeText(r, s.last));
      setData(el, 'state', r.status);
      setData(el, 'requestId', r.requestId);
    }

    // Deck selectors: "Automatique" then Deck 1-4.
    function fillDecks(select) {
      select.textContent = '';
      for (let n = 0; n <= 4; n += 1) {
        const option = UI.node('option', '', n ? 'Deck ' + n : t('auto'));
        option.value = String(n);
        select.appendChild(option);
      }
    }

    function age() {
      const at = Date.now();
      const p = s.last;
      if (!p) return Infinity;
      return Math.max(0, at - s.received, finite(p.clockReceivedAt) ? at - p.clockReceivedAt : 0);
    }

    function usable(p, a) {
      if (!p) return false;
      const st = UI.state(p, a);
      const c = p.bridgeCaptureAgeMs;
      return USABLE_STATES.includes(st) && a < USABLE_MS && p.captureTimestampKnown !== false
        && finite(c) && c >= 0 && c + a < USABLE_MS && p.recovering !== true;
    }

    // ---- advice, context, suggestions ---------------------------------------------

    function prepare(id) {
      if (id) coach.send('target', String(id));
    }

    function renderAdvice(p) {
      const recovery = p && obj(p.recovery) ? p.recovery : null;
      const phase = p && obj(p.performancePhase) ? p.performancePhase : null;
      const transfer = p && obj(p.incomingTransfer) ? p.incomingTransfer : null;
      if (!changed('advice', [p && p.action, recovery, phase, transfer, root.VexMoraI18n && root.VexMoraI18n.getLocale()])) return;
      write($('action'), shownText(p && p.action));
      const phaseEl = $('phase');
      setHidden(phaseEl, !phase);
      if (phase) {
        const next = obj(phase.next) ? joined([shownText(phase.next.label), finite(phase.next.etaSeconds) ? UI.fmt(phase.next.etaSeconds) : '', shownText(phase.next.advice)]) : '';
        write(phaseEl, joined([shownText(phase.label), shownText(phase.action), next]));
      }
      setHidden($('recovery'), !recovery);
      if (recovery) {
        const rec = recovery.recommendation || {};
        write($('recoveryEvidence'), joined([shownText(rec.label), shownText(rec.reason), pct(recovery.directScore)]));
        const choice = (id, label, option) => {
          const button = $(id);
          setHidden(button, !option);
          if (option) write(button, joined([t(label), pct(option.compatibility)]));
        };
        choice('recoveryKeep', 'keep', recovery.keep);
        choice('recoveryReplace', 'coachReplace', recovery.alternative);
        choice('recoveryBridge', 'coachBridge', recovery.bridge);
        const b = recovery.bridge;
        write($('bridgeLegs'), b ? joined([
          'A → B · ' + pct(b.firstScore), shownText(b.firstRiskLabel), shownText(b.firstReason),
          'B → C · ' + pct(b.secondScore), shownText(b.secondRiskLabel), shownText(b.secondReason),
        ]) : '');
      }
      const box = $('transfer');
      setHidden(box, !transfer);
      const actions = $('transferActions');
      actions.textContent = '';
      if (transfer) {
        write($('transferName'), joined([transfer.artist, transfer.name || transfer.search], ' — '));
        UI.transferActions(actions, transfer, prepare);
      }
    }

    function masterBadges(d, p, prepared) {
      const out = [];
      if (p.manualMaster && Number(p.manualMaster) === d.deck) out.push(t('coachMasterDj'));
      else if (d.syncMaster) out.push(t('coachMasterBridge'));
      else if (d.syncMasterCandidate) out.push(t('coachMasterUnknown'));
      if (prepared === d.deck && !mixingOf(p)) out.push(t('coachPreparedHint'));
      return out;
    }

    function renderContext(p) {
      const decks = (p && Array.isArray(p.decks) ? p.decks : []).filter((d) => obj(d) && d.loaded === true && d.deck >= 1 && d.deck <= 4);
      const prepared = p ? UI.preparedDeck(p) : null;
      const wrap = $('deckCards');
      setHidden(wrap, !decks.length);
      const master = $('master');
      for (const option of master.options) {
        const n = Number(option.value);
        const off = n > 0 && !decks.some((d) => d.deck === n);
        if (option.disabled !== off) option.disabled = off;
      }
      const shape = decks.map((d) => [d.deck, d.title, d.artist, d.bpm, d.key, d.advanced, d.syncMaster, d.syncMasterCandidate, d.artworkUrl, d.waveform]);
      if (changed('cards', [shape, p && p.manualMaster, prepared, p && p.clockState && p.clockState.phase, root.VexMoraI18n && root.VexMoraI18n.getLocale()])) {
        wrap.textContent = '';
        built.cards += 1;
        sig.waves = {};
        for (const d of decks) {
          const card = UI.node('article', 'mc-card');
          card.dataset.deck = String(d.deck);
          const cover = UI.node('div', 'mc-cover');
          cover.appendChild(UI.node('span', 'vm40-cover-fallback', '♪'));
          Media.applyCover(cover, d);
          const text = UI.node('div', 'mc-card-text');
          const title = UI.node('b', 'mc-card-title', 'D' + d.deck + ' · ' + (d.title || '—'));
          title.title = d.title || '';
          text.append(title, UI.node('span', 'mc-card-artist', d.artist || '—'),
            UI.node('span', 'mc-card-facts', joined([finite(d.bpm) && d.bpm > 0 ? d.bpm.toFixed(1) : '', d.key])));
          const badges = UI.node('div', 'mc-badges');
          for (const label of masterBadges(d, p, prepared)) badges.appendChild(UI.node('span', 'mc-badge', label));
          text.appendChild(badges);
          const wave = UI.node('div', 'mc-wave');
          card.append(cover, text, wave);
          wrap.appendChild(card);
        }
      }
      for (const d of decks) {
        const card = wrap.querySelector('[data-deck="' + d.deck + '"]');
        if (!card) continue;
        const key = JSON.stringify([d.elapsedSeconds, d.remainingSeconds, d.waveform]);
        if (sig.waves[d.deck] === key) continue;
        sig.waves[d.deck] = key;
        const drawn = Media.renderWave(card.querySelector('.mc-wave'), d, d.deck === p.referenceDeck ? 'out' : 'in');
        card.dataset.position = drawn && finite(d.elapsedSeconds) ? 'known' : 'unknown';
      }
    }

    function renderSuggestions(p) {
      const list = (p && Array.isArray(p.coachSuggestions) ? p.coachSuggestions : []).filter((x) => obj(x) && x.played !== true).slice(0, 3);
      if (!changed('suggestions', [list, root.VexMoraI18n && root.VexMoraI18n.getLocale()])) return;
      const wrap = $('suggestions');
      wrap.textContent = '';
      built.suggestions += 1;
      for (const x of list) {
        const card = UI.node('article', 'mc-suggestion');
        const title = UI.node('b', 'mc-suggestion-title', x.name || '—');
        title.title = x.name || '';
        const facts = joined([finite(x.bpm) && x.bpm > 0 ? x.bpm.toFixed(1) + ' BPM' : '', x.key, x.genre, x.provider || x.source,
          finite(x.energy) ? t('energy') + ' ' + Math.round(x.energy) : '', finite(x.score) ? t('coachCompat') + ' ' + Math.round(x.score) + '/100' : '']);
        const button = UI.node('button', 'btn mc-prepare', t('prepare'));
        button.type = 'button';
        button.disabled = !x.id;
        button.dataset.id = x.id || '';
        button.addEventListener('click', () => prepare(x.id));
        const actions = UI.node('div', 'mc-suggestion-actions');
        actions.appendChild(button);
        UI.transferActions(actions, x, prepare);
        card.append(title, UI.node('span', 'mc-suggestion-artist', x.artist || '—'), UI.node('span', 'mc-suggestion-facts', facts), actions);
        UI.makeCardDraggable(card, x, prepare, () => sig.usable === 'true');
        wrap.appendChild(card);
      }
    }

    // ---- drawing a coach snapshot ---------------------------------------------------

    function selectors(p) {
      const set = (id, type, value) => {
        const el = $(id);
        if (el && !coach.pendingOf(type) && el.value !== String(value)) el.value = String(value);
      };
      set('phrase', 'phrase', p.phraseBars ?? 16);
      set('mode', 'mode', p.transitionMode || 'auto');
      set('reference', 'reference', p.manualDeck || 0);
      set('incoming', 'incoming', p.incomingDeck || 0);
      set('master', 'master', p.manualMaster || 0);
    }

    function paint() {
      const p = s.last;
      if (!p) return;
      renderAdvice(p);
      renderContext(p);
      renderSuggestions(p);
      for (const name of ['outDeck', 'outSong', 'outMeta', 'inDeck', 'inSong', 'inMeta', 'route', 'warnings']) {
        const el = $(name);
        if (el) write(el, p[name] || '—');
      }
      UI.assign($('outSong'), 'title', p.outSong || '');
      UI.assign($('inSong'), 'title', p.inSong || '');
      write($('cues'), p.cueSummary || t('unavailable'));
      selectors(p);
      const out = deckOf(p, p.referenceDeck);
      const inc = deckOf(p, p.incomingSelectedDeck);
      write($('phraseLengths'), phraseLine(out && out.bpm));
      write($('compat'), compatLine(out, inc));
    }

    function onCoach(event) {
      const p = event && event.payload;
      const verdict = coach.draw(p, true);
      if (verdict.accepted) paint();
      tick();
    }

    function onAck(event) {
      if (coach.acknowledgement(event && event.payload)) tick();
    }

    function onLive(event) {
      if (event && event.windowLabel && event.windowLabel !== 'main') return;
      if (coach.live(event && event.payload)) tick();
    }

    // ---- the 100 ms refresh -----------------------------------------------------------

    const TIMER_CELLS = [['launch', 'Launch'], ['bass', 'Bass'], ['finish', 'Finish']].map(([prefix, name]) => ({
      name, cell: $('timer' + name), value: $(prefix + 'Value'), status: $(prefix + 'Status'),
    }));

    // Minutes:seconds texts, made once per whole second shown.
    const clocks = new Map();
    function clock(seconds) {
      if (!finite(seconds) || seconds < 0) return '—';
      const whole = Math.floor(seconds);
      let text = clocks.get(whole);
      if (text === undefined) {
        if (clocks.size >= 7200) clocks.clear();
        text = UI.fmt(whole);
        clocks.set(whole, text);
      }
      return text;
    }

    // A text made of parts is joined only when a part changed.
    const joinedParts = new WeakMap();
    function writeParts(el, parts) {
      const last = joinedParts.get(el);
      if (!last || !sameParts(last.parts, parts)) joinedParts.set(el, { parts, text: parts.join('') });
      write(el, joinedParts.get(el).text);
    }
    function sameParts(a, b) {
      if (a.length !== b.length) return false;
      for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
      return true;
    }

    function timer({ name, cell, value, status }, view, preview) {
      const tm = view && view[name];
      const reached = !!tm && !tm.suspended && tm.done;
      write(value, !tm || tm.remainingSeconds === null ? '—' : reached ? '✓' : clock(tm.remainingSeconds));
      if (cell && flagsOf(cell).reached !== reached) {
        flagsOf(cell).reached = reached;
        cell.classList.toggle('reached', reached);
      }
      const text = tm ? tm.status : '';
      if (preview && tm && !tm.suspended && !reached) writeParts(status, [t('coachPreview'), ' · ', text]);
      else write(status, text);
    }

    function deckSide(side, deck, p, a, ok, texts) {
      const state = side === 'out' ? E.outState : E.inState;
      const caption = side === 'out' ? E.outCaption : E.inCaption;
      let label = deck ? t(Truth.label(p, deck, a, Date.now())) : '';
      if (!deck && side === 'in') label = p && p.prepared && p.prepared.title ? t('loaded') : t('waiting');
      write(state, label || t('waiting'));
      const confirmed = ok && deck && label === t('playing');
      const given = texts[side === 'out' ? 'outDeck' : 'inDeck'];
      const own = typeof given === 'string' ? given : '';
      // The coach's own caption continues the side's name ("· DECK 1").
      if (confirmed && own && own.startsWith('·')) writeParts(caption, [t(side === 'out' ? 'outgoing' : 'incoming'), ' ', own]);
      else writeParts(caption, confirmed && own ? [own] : deck ? ['DECK ', deck.deck] : ['—']);
    }

    // The engine writes its MASTER evidence in French: translated once per text and language.
    const evidence = { source: undefined, text: '' };
    function evidenceText(source) {
      if (source !== evidence.source) {
        evidence.source = source;
        evidence.text = source ? shownText(source) : '';
      }
      return evidence.text;
    }

    // What the refresh reads of a snapshot that does not move with the clock, kept per snapshot.
    const frames = new WeakMap();
    function frameOf(p) {
      let frame = frames.get(p);
      if (!frame) {
        const prepared = UI.preparedDeck(p);
        frame = {
          prepared, mixing: mixingOf(p),
          nextTracks: Array.isArray(p.coachSuggestions) && p.coachSuggestions.some((x) => obj(x) && x.played !== true),
          outDeck: deckOf(p, p.referenceDeck), inDeck: deckOf(p, p.incomingSelectedDeck ?? prepared),
        };
        frames.set(p, frame);
      }
      return frame;
    }

    // The refresh's own elements, looked up once.
    const E = {};
    for (const id of ['mixing', 'status', 'advice', 'master', 'topNext', 'masterEvidence', 'preparedHint', 'basis', 'position',
      'outCaption', 'outSong', 'outState', 'inCaption', 'inState']) E[id] = $(id);

    function tick() {
      coach.expire();
      const p = s.last;
      const pres = coach.presentation();
      const view = UI.stages(pres.snapshot, pres.at);
      const valid = !view.suspended;
      const a = age();
      const mixing = valid && view.phase === 'mixing';
      setHidden(E.mixing, !mixing);
      const status = UI.coachStatus(p, view, a);
      write(E.status, t(status));
      setData(E.status, 'state', status);
      const ok = usable(p, a);
      sig.usable = String(ok);
      setHidden(E.advice, !ok);
      setFlag(E.master, 'disabled', !ok);
      const frame = p ? frameOf(p) : null;
      setHidden(E.topNext, !ok || !frame || !frame.nextTracks);
      if (gates.ok !== ok || gates.suggestions !== built.suggestions || gates.cards !== built.cards) {
        Object.assign(gates, { ok, suggestions: built.suggestions, cards: built.cards });
        for (const button of doc.querySelectorAll('#suggestions button')) {
          const off = !ok || (button.classList.contains('mc-prepare') && !button.dataset.id);
          if (button.disabled !== off) button.disabled = off;
        }
        for (const badge of doc.querySelectorAll('.mc-badges')) setHidden(badge, !ok);
      }
      if (!p) write(E.masterEvidence, t('waiting'));
      else writeParts(E.masterEvidence, [evidenceText(p.masterEvidence) || t('coachMasterUnknown'), ok ? '' : ' · ', ok ? '' : t(status)]);
      const prepared = frame ? frame.prepared : null;
      const hint = E.preparedHint;
      const showHint = ok && prepared !== null && !frame.mixing;
      setHidden(hint, !showHint);
      if (showHint) write(hint, t('coachPreparedHint') + ' · D' + prepared + ' · ' + joined([p.prepared.artist, p.prepared.title], ' — '));
      const preview = pres.preview && valid;
      for (const cell of TIMER_CELLS) timer(cell, view, preview);
      if (preview) writeParts(E.basis, [t('coachPreview'), ' · ', view.note]);
      else write(E.basis, view.note);
      const elapsed = p && finite(p.outgoingElapsedSeconds) && valid ? p.outgoingElapsedSeconds + a / 1000 : null;
      writeParts(E.position, [t('coachPosition'), ' · ', clock(elapsed)]);
      if (p) sides(p, a, ok, frame);
    }

    function sides(p, a, ok, frame) {
      const plan = p.planOutgoingIdentity;
      const texts = { outDeck: p.outDeck, inDeck: p.inDeck };
      if (frame.mixing && obj(plan)) {
        write(E.outCaption, t('coachPlanOutgoing') + ' · D' + plan.deck);
        write(E.outSong, joined([plan.artist, plan.title], ' — ') || '—');
        write(E.outState, t('coachPlanOutgoing'));
      } else {
        deckSide('out', frame.outDeck, p, a, ok, texts);
      }
      deckSide('in', frame.inDeck, p, a, ok, texts);
    }

    function wire() {
      for (const id of ['reference', 'incoming', 'master']) fillDecks($(id));
      const on = (id, type, read) => $(id).addEventListener('change', (event) => coach.send(type, read(event.target.value)));
      on('phrase', 'phrase', Number);
      on('mode', 'mode', String);
      on('reference', 'reference', Number);
      on('incoming', 'incoming', Number);
      on('master', 'master', Number);
      $('recoveryKeep').addEventListener('click', () => coach.send('recoveryKeep', 'keep'));
      $('recoveryReplace').addEventListener('click', () => {
        const alt = s.last && s.last.recovery && s.last.recovery.alternative;
        if (alt && alt.id) coach.send('target', String(alt.id));
      });
      $('recoveryBridge').addEventListener('click', () => {
        const r = s.last && s.last.recovery;
        if (r && r.bridge) coach.send('recoveryBridge', JSON.stringify([String(r.bridge.id ?? ''), String((r.destination && r.destination.id) ?? '')]));
      });
      const fold = $('topNext');
      try {
        fold.open = root.localStorage.getItem(TOP_NEXT_KEY) !== '0';
      } catch {
        fold.open = true;
      }
      fold.addEventListener('toggle', () => {
        try { root.localStorage.setItem(TOP_NEXT_KEY, fold.open ? '1' : '0'); } catch { /* the fold holds for this page */ }
      });
    }

    async function init() {
      UI.chrome('live-coach');
      wire();
      root.addEventListener('vexmora:language-changed', () => {
        for (const id of ['reference', 'incoming', 'master']) {
          const select = $(id);
          const value = select.value;
          fillDecks(select);
          select.value = value;
        }
        for (const key of Object.keys(sig)) if (key !== 'waves') delete sig[key];
        gates.ok = null;
        evidence.source = undefined;
        if (s.last) {
          coach.draw(s.last, false);
          paint();
        }
        if (s.latest) showStatus(s.latest);
        tick();
      });
      if (events && typeof events.listen === 'function') {
        await Promise.all([
          events.listen('vexmora-live-coach-snapshot', onCoach),
          events.listen('vexmora-live-coach-control-ack', onAck),
          events.listen('vexmora-live-update', onLive),
        ]).catch(() => {});
        await UI.emit('vexmora-live-coach-ready', { window: 'live-coach' });
        await UI.emit('vexmora-live-ready', { window: 'live-coach' });
      }
      tick();
      setInterval(tick, TICK_MS);
      root.VexMoraMixCoachPage = Object.freeze({ coach, tick });
    }

    init();
  }

  const api = Object.freeze({ create, planIdentity, phraseLine, compatLine, noticeText, TOP_NEXT_KEY, version: 1 });
  root.VexMoraMixCoach = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
  if (root.document && root.document.getElementById('notice') && UI && Truth && Media) page();
})(typeof window !== 'undefined' ? window : globalThis);
