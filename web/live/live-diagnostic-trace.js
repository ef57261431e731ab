/* The passive trace a LIVE window keeps, on the user's request only, of the
   packets it received and the coach timers it showed: enough to diagnose
   timing and capture problems after a night, with no title, artist, path or
   raw identity in it. Identities become keyed pseudonyms whose key is a random
   salt renewed by every reset; the trace stays in the page's memory and is
   handed over only to the main window's collection. The model runs without a
   page (`create`); loading the script attaches one trace to the companion code
   and wires it to the other windows. */
(function (root) {
  'use strict';

  const SCHEMA = 'STU21.9.4-passive';
  const MAX_ENTRIES = 256;
  const COLLECT_MS = 700;
  const REQUEST_ID_MAX = 128;
  const PSEUDONYM_CACHE = 4096;
  const COMPONENTS = ['cockpit', 'service', 'coach', 'next'];
  const COMPANIONS = ['service', 'coach', 'next'];
  const EVENTS = Object.freeze({
    control: 'vexmora-live-diagnostic-control',
    request: 'vexmora-live-diagnostic-request',
    response: 'vexmora-live-diagnostic-response',
    state: 'vexmora-live-diagnostic-state',
  });
  const ROUTINE = new Set(['start', 'success', 'cached-capture', 'accepted', 'publish', 'received']);
  const ERRORS = new Set(['http-error', 'timeout', 'read-error']);
  const ROUTES = new Set(['ping', 'now-playing']);
  const LATENCIES = ['durationMs', 'captureDurationMs', 'pendingForMs', 'lastSuccessAgeMs', 'captureAgeMs'];
  const TIMERS = ['Launch', 'Bass', 'Finish'];
  const CODE = /^[a-z][a-z0-9-]{0,50}$/;
  const VERSION = /^\d+\.\d+\.\d+$/;
  const TIMEOUT = /timed out|time out|timeout|etimedout/i;

  // ---- keyed pseudonyms: SipHash-2-4 on 64-bit words kept as two 32-bit halves ----

  const IV = [0x736f6d65, 0x70736575, 0x646f7261, 0x6e646f6d, 0x6c796765, 0x6e657261, 0x74656462, 0x79746573];

  // v holds v0..v3 as [hi, lo] pairs: v[0] v[1] = v0, v[2] v[3] = v1, ...
  function add(v, a, b) {
    const lo = v[a + 1] + v[b + 1];
    v[a] = (v[a] + v[b] + (lo > 0xffffffff ? 1 : 0)) >>> 0;
    v[a + 1] = lo >>> 0;
  }

  function rotl(v, a, n) {
    const hi = v[a];
    const lo = v[a + 1];
    if (n === 32) {
      v[a] = lo;
      v[a + 1] = hi;
      return;
    }
    v[a] = ((hi << n) | (lo >>> (32 - n))) >>> 0;
    v[a + 1] = ((lo << n) | (hi >>> (32 - n))) >>> 0;
  }

  function xor(v, a, b) {
    v[a] = (v[a] ^ v[b]) >>> 0;
    v[a + 1] = (v[a + 1] ^ v[b + 1]) >>> 0;
  }

  function round(v) {
    add(v, 0, 2); rotl(v, 2, 13); xor(v, 2, 0); rotl(v, 0, 32);
    add(v, 4, 6); rotl(v, 6, 16); xor(v, 6, 4);
    add(v, 0, 6); rotl(v, 6, 21); xor(v, 6, 0);
    add(v, 4, 2); rotl(v, 2, 17); xor(v, 2, 4); rotl(v, 4, 32);
  }

  const word = (bytes, at) => (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;

  function absorb(v, hi, lo) {
    v[6] = (v[6] ^ hi) >>> 0;
    v[7] = (v[7] ^ lo) >>> 0;
    round(v);
    round(v);
    v[0] = (v[0] ^ hi) >>> 0;
    v[1] = (v[1] ^ lo) >>> 0;
  }

  // key: 16 bytes; answers the 64-bit result as [hi, lo].
  function sipHash24(key, bytes) {
    const k0lo = word(key, 0);
    const k0hi = word(key, 4);
    const k1lo = word(key, 8);
    const k1hi = word(key, 12);
    const v = [
      (IV[0] ^ k0hi) >>> 0, (IV[1] ^ k0lo) >>> 0, (IV[2] ^ k1hi) >>> 0, (IV[3] ^ k1lo) >>> 0,
      (IV[4] ^ k0hi) >>> 0, (IV[5] ^ k0lo) >>> 0, (IV[6] ^ k1hi) >>> 0, (IV[7] ^ k1lo) >>> 0,
    ];
    const length = bytes.length;
    const whole = length - (length % 8);
    for (let at = 0; at < whole; at += 8) absorb(v, word(bytes, at + 4), word(bytes, at));
    const tail = new Uint8Array(8);
    tail.set(bytes.subarray(whole));
    tail[7] = length & 0xff;
    absorb(v, word(tail, 4), word(tail, 0));
    v[5] = (v[5] ^ 0xff) >>> 0;
    for (let i = 0; i < 4; i += 1) round(v);
    return [(v[0] ^ v[2] ^ v[4] ^ v[6]) >>> 0, (v[1] ^ v[3] ^ v[5] ^ v[7]) >>> 0];
  }

  const encoder = new TextEncoder();
  const hex8 = (n) => n.toString(16).padStart(8, '0');

  // ---- field rules --------------------------------------------------------------

  const obj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  const flag = (v) => (typeof v === 'boolean' ? v : null);
  const present = (v) => v !== undefined && v !== null && v !== '';

  function code(v) {
    if (!present(v)) return null;
    return typeof v === 'string' && CODE.test(v) ? v : 'other';
  }

  function date(v) {
    if (typeof v === 'number') return num(v);
    if (typeof v !== 'string' || !v) return null;
    return num(Date.parse(v));
  }

  const deckList = (list) => (Array.isArray(list) ? list.filter((n) => Number.isInteger(n) && n >= 1 && n <= 4) : []);

  // perf's value wins over the metrics' one when it is there.
  function either(perf, metrics, name) {
    return present(perf[name]) ? perf[name] : metrics[name];
  }

  function componentOf(pathname) {
    const page = String(pathname || '').split('/').pop();
    if (page === 'live-service.html') return 'service';
    if (page === 'live-coach-window.html') return 'coach';
    if (page === 'live-float.html') return 'next';
    return 'cockpit';
  }

  // ---- one window's trace ------------------------------------------------------------

  function create(env = {}) {
    const clock = typeof env.now === 'function' ? env.now : () => Date.now();
    const randomFill = typeof env.random === 'function' ? env.random : (bytes) => root.crypto.getRandomValues(bytes);
    let on = false;
    let salt = null;
    let generation = 0;
    let t = fresh();

    function fresh() {
      return {
        entries: [], firstError: null, open: new Map(), lastKey: new Map(), lastTimer: null,
        evictedEntries: 0, evictedObservations: 0, lastEvictedAt: null, observedFirstAt: null, observedLastAt: null,
        names: new Map(),
      };
    }

    function newSalt() {
      salt = new Uint8Array(16);
      randomFill(salt);
    }

    function pseudonym(value) {
      if (!present(value)) return null;
      const text = String(value);
      let known = t.names.get(text);
      if (known === undefined) {
        known = hex8(sipHash24(salt, encoder.encode(text))[1]);
        if (t.names.size >= PSEUDONYM_CACHE) t.names.clear();
        t.names.set(text, known);
      }
      return known;
    }

    function motionOf(m) {
      if (!obj(m)) return null;
      const evidence = obj(m.marginEvidence) ? {
        kind: code(m.marginEvidence.kind), firstAt: num(m.marginEvidence.firstAt), lastAt: num(m.marginEvidence.lastAt), samples: num(m.marginEvidence.samples),
      } : null;
      return {
        kind: code(m.kind), suspended: m.suspended === true, loopConfirmed: false, returnCount: num(m.returnCount), ceilingSeconds: num(m.ceilingSeconds),
        recovered: m.recovered === true, measurementRecovered: m.measurementRecovered === true, recoveryMarginSeconds: num(m.recoveryMarginSeconds),
        segmentRecovered: m.segmentRecovered === true, segmentOriginAt: num(m.segmentOriginAt), segmentCeilingSeconds: num(m.segmentCeilingSeconds),
        marginEvidence: evidence,
      };
    }

    function decksOf(list) {
      if (!Array.isArray(list)) return [];
      return list.slice(0, 4).filter(obj).map((d) => ({
        deck: num(d.deck),
        identity: pseudonym([d.deck, d.artist, d.title].map((v) => String(v ?? '')).join('|')),
        loaded: d.loaded === true, moving: d.advanced === true,
        elapsed: num(d.elapsedSeconds), elapsedDelta: num(d.elapsedDelta), motion: motionOf(d.motion),
      }));
    }

    function holdOf(h) {
      if (!obj(h)) return null;
      return { cause: code(h.cause), global: h.global === true, decks: deckList(h.decks), originalCaptureAt: num(h.originalCaptureAt) };
    }

    // The fields every entry carries, read from the packet it is about.
    function common(packet, at) {
      const p = obj(packet) ? packet : {};
      const perf = obj(p.performance) ? p.performance : {};
      const metrics = obj(perf.scanMetrics) ? perf.scanMetrics : {};
      const transport = obj(p.transport) ? p.transport : {};
      const error = either(perf, metrics, 'scanError');
      const version = present(p.bridgeVersion) ? p.bridgeVersion : p.version;
      return {
        at, count: 1, firstAt: at, lastAt: at, firstCaptureAt: null, lastCaptureAt: null,
        firstSequence: null, lastSequence: null, firstRevision: null, lastRevision: null, latencies: {},
        originalCaptureAt: date(p.scannedAt),
        captureStartedAt: date(metrics.lastScanStartedAt),
        captureCompletedAt: date(metrics.lastScanCompletedAt),
        captureDurationMs: num(either(perf, metrics, 'lastScanMs')),
        capturePending: flag(either(perf, metrics, 'scanPending')),
        pendingForMs: num(either(perf, metrics, 'scanPendingForMs')),
        lastSuccessAgeMs: num(metrics.lastSuccessfulAgeMs),
        captureState: code(either(perf, metrics, 'captureState')),
        captureUncertain: flag(either(perf, metrics, 'captureUncertain')),
        uncertainForMs: num(either(perf, metrics, 'uncertainForMs')),
        identityState: code(either(perf, metrics, 'identityState')),
        identityPending: flag(either(perf, metrics, 'identityPending')),
        bridgeVersion: typeof version === 'string' && VERSION.test(version) ? version : null,
        captureError: present(error),
        captureTimeout: present(error) && TIMEOUT.test(String(error)),
        nativeRequestedAt: num(transport.nativeRequestedAt),
        nativeReceivedAt: num(transport.nativeReceivedAt),
        desktopReceivedAt: num(p.desktopReceivedAt),
        serviceReceivedAt: num(p.clockReceivedAt),
        qualityHold: holdOf(p.qualityHold),
        recovering: p.recovering === true,
        recoveryCause: code(p.recoveryCause),
        focusStatus: code(p.focusStatus),
        scanFailures: num(either(perf, metrics, 'scanFailures')),
        identityPendingDecks: deckList(either(perf, metrics, 'identityPendingDecks')),
        decks: decksOf(p.decks),
      };
    }

    function finish(entry, sequence, revision) {
      entry.firstCaptureAt = entry.originalCaptureAt;
      entry.lastCaptureAt = entry.originalCaptureAt;
      entry.firstSequence = sequence;
      entry.lastSequence = sequence;
      entry.firstRevision = revision;
      entry.lastRevision = revision;
      for (const field of LATENCIES) {
        const value = entry[field];
        if (value !== null && value !== undefined) entry.latencies[field] = { first: value, last: value, min: value, max: value, count: 1, firstAt: entry.at, lastAt: entry.at };
      }
      return entry;
    }

    function semanticKey(e) {
      const decks = e.decks.map((d) => ({
        deck: d.deck, identity: d.identity, loaded: d.loaded, moving: d.moving,
        motion: d.motion ? { kind: d.motion.suspended ? d.motion.kind : null, suspended: d.motion.suspended, recovered: d.motion.recovered, measurementRecovered: d.motion.measurementRecovered } : null,
      }));
      return JSON.stringify([e.session, e.service, e.plan ?? null, e.phase ?? null, e.reason, e.route ?? null, e.recovering, e.recoveryCause, e.focusStatus,
        e.captureState, e.captureError, e.captureTimeout, e.captureUncertain, e.identityPending, e.identityPendingDecks, e.scanFailures,
        e.timebase ?? null, decks, e.values ? e.values.map((v) => v.reached) : null]);
    }

    function merge(into, e) {
      const keep = { at: into.at, count: into.count + 1, firstAt: into.firstAt, firstCaptureAt: into.firstCaptureAt, firstSequence: into.firstSequence, firstRevision: into.firstRevision, latencies: into.latencies };
      Object.assign(into, e, keep);
      for (const field of LATENCIES) {
        const value = e[field];
        if (value === null || value === undefined) continue;
        const s = into.latencies[field];
        if (!s) {
          into.latencies[field] = { first: value, last: value, min: value, max: value, count: 1, firstAt: e.at, lastAt: e.at };
          continue;
        }
        s.last = value;
        s.min = Math.min(s.min, value);
        s.max = Math.max(s.max, value);
        s.count += 1;
        s.lastAt = e.at;
      }
    }

    function evict() {
      const at = t.entries[0] === t.firstError && t.entries.length > 1 ? 1 : 0;
      const [gone] = t.entries.splice(at, 1);
      t.evictedEntries += 1;
      t.evictedObservations += gone.count;
      t.lastEvictedAt = gone.lastAt;
      for (const [slot, entry] of t.open) if (entry === gone) t.open.delete(slot);
    }

    function store(e, routine) {
      if (t.observedFirstAt === null) t.observedFirstAt = e.at;
      t.observedLastAt = e.at;
      const slot = [e.kind, e.stage ?? '', e.reason ?? '', e.route ?? ''].join('|');
      const key = semanticKey(e);
      const last = t.lastKey.get(slot);
      t.lastKey.set(slot, key);
      if (!routine || (last !== undefined && last !== key)) t.open.clear();
      const open = routine ? t.open.get(slot) : null;
      if (open) {
        merge(open, e);
        return;
      }
      t.entries.push(e);
      if (routine) t.open.set(slot, e);
      if (!t.firstError && (ERRORS.has(e.reason) || e.captureError)) t.firstError = e;
      while (t.entries.length > MAX_ENTRIES) evict();
    }

    function event(stage, reason, packet, extra) {
      if (!on) return;
      const x = obj(extra) ? extra : {};
      const p = obj(packet) ? packet : {};
      const e = common(p, clock());
      Object.assign(e, {
        kind: 'transport', stage: code(stage), reason: code(reason), route: ROUTES.has(x.route) ? x.route : null,
        session: pseudonym(p.liveSessionId), service: pseudonym(p.serviceSessionId),
        sequence: num(p.liveSequence), revision: num(p.snapshotSequence),
        httpStatus: num(x.httpStatus), durationMs: num(x.durationMs), captureAgeMs: num(x.captureAgeMs),
      });
      store(finish(e, e.sequence, e.revision), ROUTINE.has(e.reason));
    }

    function timebaseOf(p) {
      const tb = p.clockTimebase;
      if (!obj(tb)) return null;
      const suspended = obj(p.clockState) && p.clockState.suspended === true;
      return {
        deck: num(tb.deck), role: code(tb.role), identity: pseudonym(tb.identity), confirmed: p.clockPlaybackConfirmed === true,
        reason: suspended ? 'suspended-temporal-owner' : code(tb.reason),
      };
    }

    function record(snapshot, view, now, age) {
      if (!on) return;
      const p = obj(snapshot) ? snapshot : {};
      const v = obj(view) ? view : {};
      const at = num(now) ?? clock();
      const captureAge = num(p.bridgeCaptureAgeMs) !== null && num(age) !== null ? Math.round(p.bridgeCaptureAgeMs + age) : null;
      const e = common(p, at);
      Object.assign(e, {
        kind: 'timer', phase: code(v.phase), reason: code(v.reason), globalState: code(p.focusStatus),
        service: pseudonym(p.serviceSessionId), revision: num(p.snapshotSequence),
        session: pseudonym(p.liveSessionId), sequence: num(p.liveSequence), plan: pseudonym(p.clockIdentity),
        captureAgeMs: captureAge, timebase: timebaseOf(p),
        values: TIMERS.map((name) => {
          const timer = obj(v[name]) ? v[name] : {};
          const remaining = num(timer.remainingSeconds);
          return { remaining: remaining === null ? null : Math.ceil(remaining), reached: timer.done === true };
        }),
      });
      // A projection that only repeats the previous one is not kept.
      const same = Object.assign({}, e, { at: 0, firstAt: 0, lastAt: 0, captureAgeMs: captureAge === null ? null : Math.floor(captureAge / 1000) });
      const signature = JSON.stringify(same);
      if (signature === t.lastTimer) return;
      t.lastTimer = signature;
      store(finish(e, e.sequence, e.revision), true);
    }

    function enable(wanted = true) {
      if (!salt) newSalt();
      on = wanted === true;
    }

    function reset() {
      t = fresh();
      newSalt();
      generation += 1;
    }

    function coverage() {
      const list = t.entries;
      let firstAt = null;
      let lastAt = null;
      let observations = 0;
      let recentFromAt = null;
      for (const e of list) {
        if (firstAt === null || e.firstAt < firstAt) firstAt = e.firstAt;
        if (lastAt === null || e.lastAt > lastAt) lastAt = e.lastAt;
        observations += e.count;
        const recent = t.lastEvictedAt === null || e.firstAt > t.lastEvictedAt;
        if (recent && (recentFromAt === null || e.firstAt < recentFromAt)) recentFromAt = e.firstAt;
      }
      return {
        firstAt, lastAt, coveredMs: firstAt === null ? 0 : lastAt - firstAt, observations, entries: list.length,
        observedFirstAt: t.observedFirstAt, observedLastAt: t.observedLastAt,
        observedSpanMs: t.observedFirstAt === null ? 0 : t.observedLastAt - t.observedFirstAt,
        evictedEntries: t.evictedEntries, evictedObservations: t.evictedObservations, hasGaps: t.evictedEntries > 0, recentFromAt,
      };
    }

    const snapshot = () => JSON.parse(JSON.stringify(t.entries));

    return {
      enable, reset, event, record, snapshot, coverage,
      enabled: () => on,
      generation: () => generation,
    };
  }

  // ---- across windows -------------------------------------------------------------------

  // events: {emit(name, payload), listen(name, handler) → unlisten}; own: the window's label.
  function connect(trace, { component, events, own = null, now = () => Date.now(), wait = (ms) => new Promise((r) => setTimeout(r, ms)) }) {
    const usable = !!events && typeof events.emit === 'function' && typeof events.listen === 'function';
    const emit = (name, payload) => {
      if (!usable) return;
      try {
        Promise.resolve(events.emit(name, payload)).catch(() => {});
      } catch {
        // A window that cannot be told is listed as missing by the collection.
      }
    };
    const listen = (name, handler) => {
      if (!usable) return Promise.resolve(() => {});
      try {
        return Promise.resolve(events.listen(name, handler)).catch(() => () => {});
      } catch {
        return Promise.resolve(() => {});
      }
    };
    // The host relays an event to its sender too: what this window said it has already done.
    const heard = (handler) => (event) => {
      if (!event || (own && event.windowLabel === own)) return;
      try {
        handler(event.payload);
      } catch {
        // A bad packet changes nothing.
      }
    };
    const part = () => ({ enabled: trace.enabled(), coverage: trace.coverage(), entries: trace.snapshot() });

    function obeyControl(c) {
      if (!obj(c) || (present(c.target) && c.target !== component)) return;
      if (c.reset === true) trace.reset();
      if (typeof c.enabled === 'boolean') trace.enable(c.enabled);
    }

    function answerRequest(r) {
      if (!obj(r) || typeof r.requestId !== 'string' || !r.requestId || r.requestId.length > REQUEST_ID_MAX) return;
      emit(EVENTS.response, Object.assign({ requestId: r.requestId, component }, part()));
    }

    function welcome(s) {
      if (component !== 'cockpit' || !trace.enabled() || !obj(s) || !COMPANIONS.includes(s.component)) return;
      emit(EVENTS.control, { target: s.component, enabled: true });
    }

    async function start() {
      await listen(EVENTS.control, heard(obeyControl));
      await listen(EVENTS.request, heard(answerRequest));
      await listen(EVENTS.state, heard(welcome));
      if (component !== 'cockpit') emit(EVENTS.state, { component });
    }

    function setAll(on) {
      trace.enable(on);
      emit(EVENTS.control, { enabled: on === true });
    }

    function resetAll() {
      trace.reset();
      emit(EVENTS.control, { reset: true });
    }

    async function collectAll() {
      const collected = { schema: SCHEMA, at: now(), components: { [component]: part() }, missing: [] };
      if (usable) {
        const requestId = now() + '-' + Math.random().toString(36).slice(2, 10);
        const unlisten = await listen(EVENTS.response, heard((a) => {
          if (!obj(a) || a.requestId !== requestId || !COMPONENTS.includes(a.component) || a.component === component) return;
          if (!Array.isArray(a.entries) || a.entries.length > MAX_ENTRIES) return;
          collected.components[a.component] = { enabled: a.enabled === true, coverage: obj(a.coverage) ? a.coverage : null, entries: a.entries };
        }));
        emit(EVENTS.request, { requestId });
        await wait(COLLECT_MS);
        try {
          if (typeof unlisten === 'function') await unlisten();
        } catch {
          // The collection is over either way.
        }
      }
      collected.missing = COMPONENTS.filter((name) => !collected.components[name]);
      return collected;
    }

    return { start, setAll, resetAll, collectAll };
  }

  function install() {
    const UI = root.VexMoraCompanionUI;
    if (!UI || typeof UI.attachDiagnostic !== 'function' || !root.crypto || typeof root.crypto.getRandomValues !== 'function') return null;
    const host = root.__QUARNEL__ || null;
    const trace = create();
    const links = connect(trace, {
      component: componentOf(root.location && root.location.pathname),
      events: host && host.event,
      own: host && host.window ? host.window.label : null,
    });
    const diagnostic = Object.freeze({
      enable: trace.enable, reset: trace.reset, event: trace.event, record: trace.record, snapshot: trace.snapshot, coverage: trace.coverage,
      enabled: trace.enabled, generation: trace.generation,
      setAll: links.setAll, resetAll: links.resetAll, collectAll: links.collectAll,
    });
    UI.attachDiagnostic(diagnostic);
    links.start();
    return diagnostic;
  }

  root.VexMoraLiveDiagnostic = Object.freeze({ SCHEMA, EVENTS, MAX_ENTRIES, COLLECT_MS, create, connect, componentOf, sipHash24 });
  install();
})(typeof window !== 'undefined' ? window : globalThis);
