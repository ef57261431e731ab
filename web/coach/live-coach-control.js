/* Control requests of the companion windows: correlation, replay and time-window
   checks, then the setting or target change, each answered by one
   acknowledgement. Pure: works on the engine of live-coach-engine.js. */
(function (root) {
  'use strict';

  const MAX_CLIENTS = 32;
  const CLIENT_SILENCE_MS = 10000;
  const MAX_REQUESTS = 64;
  const MAX_WINDOW_MS = 10000;
  const HEALTH_SAMPLE_MS = 4500;
  const MODES = ['auto', 'phrase-phrase', 'groove-groove', 'drop-drop', 'break-drop', 'outro'];

  const obj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const finite = (v) => typeof v === 'number' && Number.isFinite(v);
  const deckNumber = (v) => Number.isInteger(v) && v >= 0 && v <= 4;
  const text = (v, min, max) => typeof v === 'string' && v.length >= min && v.length <= max;

  const VALID = {
    recoveryKeep: (v) => v === 'keep',
    recoveryBridge: (v) => text(v, 0, 2048),
    target: (v) => text(v, 1, 512),
    mode: (v) => MODES.includes(v),
    phrase: (v) => v === 8 || v === 16 || v === 32,
    reference: deckNumber,
    incoming: deckNumber,
    master: deckNumber,
  };

  function create(engine) {
    const { state } = engine;
    const clients = new Map();
    const now = () => engine.now();

    // Live health for controls: '' when healthy, else the acknowledgement status.
    function health() {
      const p = state.last;
      if (!p || p.connected !== true || p.bridgeReachable === false) return 'disconnected';
      const t = now();
      if (!engine.captureKnown(p) || p.recovering || p.captureStale || (p.performance && p.performance.stale)) return 'expired';
      return t - engine.sampleTime(p) >= HEALTH_SAMPLE_MS ? 'expired' : '';
    }

    function answer(record, status, reason) {
      const r = record.request;
      const ack = {
        serviceSessionId: state.serviceSessionId, clientId: r.clientId, requestId: r.requestId, type: r.type, value: r.value,
        status, reason, at: now(),
      };
      record.ack = ack;
      state.coachLastAck = ack;
      engine.emit('vexmora-live-coach-control-ack', ack).catch(() => {});
      return ack;
    }

    const waiting = () => {
      const list = [];
      for (const client of clients.values()) for (const record of client.results.values()) if (record.ack && record.ack.status === 'waiting') list.push(record);
      return list;
    };

    function expire() {
      const t = now();
      for (const record of waiting()) if (t >= record.request.expiresAt) answer(record, 'expired', 'confirmation-timeout');
    }

    const raise = (id) => { state.controlId = Math.max(state.controlId, id); };
    const rerender = () => { if (state.last) engine.render(state.last, true); };

    function dropPlansAndRender() {
      engine.dropPlans();
      rerender();
    }

    function findTrack(id, allowMissing) {
      const p = state.last || {};
      const rows = [...(Array.isArray(p.suggestions) ? p.suggestions : []), ...(Array.isArray(p.next) ? p.next : [])];
      return rows.find((t) => obj(t) && String(t.id ?? '') === id && t.played !== true && (allowMissing || t.missing !== true)) || null;
    }

    function applyRoute(value, record) {
      let pair;
      try {
        pair = JSON.parse(value);
      } catch (error) {
        return answer(record, 'refused', 'invalid-route');
      }
      const published = state.published && state.published.recovery;
      const options = state.lastRecoveryOptions;
      const idOf = (v) => (v === null || v === undefined ? '' : String(v));
      if (!Array.isArray(pair) || pair.length !== 2 || !published || !published.bridge || !published.destination || !options || !options.bridge) {
        return answer(record, 'refused', 'route-unavailable');
      }
      if (idOf(pair[0]) !== idOf(published.bridge.id) || idOf(pair[1]) !== idOf(published.destination.id)) return answer(record, 'refused', 'route-unavailable');
      engine.prepareBridge(options.bridge.track, options.destination);
      return answer(record, 'accepted', 'coach-route-selected-not-loaded');
    }

    function apply(request, record) {
      const { type, value, requestId } = request;
      if (type === 'master') {
        const p = state.last;
        if (value !== 0 && !(Array.isArray(p.decks) && p.decks.some((d) => obj(d) && d.loaded === true && Number(d.deck) === value))) {
          return answer(record, 'refused', 'deck-unavailable');
        }
        state.manualMaster = value;
        raise(requestId);
        rerender();
        return answer(record, 'accepted', 'dj-master-declared-not-verified');
      }
      if (type === 'recoveryKeep') {
        state.recoveryRoute = null;
        return answer(record, 'accepted', 'coach-route-retained');
      }
      if (type === 'recoveryBridge') return applyRoute(value, record);
      if (type === 'target') {
        const track = findTrack(value, false);
        if (!track) return answer(record, 'refused', 'target-unavailable');
        engine.chooseTarget(track, '');
        raise(requestId);
        return answer(record, 'accepted', 'coach-target-selected-not-loaded');
      }
      if (type === 'reference') {
        const ack = answer(record, 'waiting', 'main-reference-pending');
        engine.emit('vexmora-live-command', { action: 'deck', value }).catch(() => {
          if (record.ack === ack) answer(record, 'refused', 'setting-failed');
        });
        return ack;
      }
      if (type === 'mode') state.transitionMode = value;
      else if (type === 'phrase') state.phraseBars = value;
      else if (type === 'incoming') {
        state.incomingDeck = value;
        if (value) {
          state.selectedTarget = null;
          state.selectedTargetOrigin = '';
        }
      }
      raise(requestId);
      dropPlansAndRender();
      return answer(record, 'accepted', 'service-setting-applied');
    }

    function clientFor(id, record, t) {
      let client = clients.get(id);
      if (!client) {
        for (const [key, c] of clients) if (t - c.seen > CLIENT_SILENCE_MS) clients.delete(key);
        if (clients.size >= MAX_CLIENTS) return null;
        client = { highest: 0, results: new Map(), seen: t };
        clients.set(id, client);
      }
      client.seen = t;
      return client;
    }

    function handle(packet) {
      if (!obj(packet)) return null;
      expire();
      const t = now();
      const request = { clientId: packet.clientId, requestId: packet.requestId, type: packet.type, value: packet.value, sentAt: packet.sentAt, expiresAt: packet.expiresAt };
      const loose = { request, ack: null };
      if (!text(request.clientId, 1, 128) || !Number.isSafeInteger(request.requestId) || request.requestId <= 0) return answer(loose, 'refused', 'invalid-correlation');
      if (packet.serviceSessionId !== state.serviceSessionId) return answer(loose, 'refused', 'service-lifetime');
      const client = clientFor(request.clientId, loose, t);
      if (!client) return answer(loose, 'refused', 'client-capacity');
      const held = client.results.get(request.requestId);
      if (held) {
        if (held.request.type !== request.type || JSON.stringify(held.request.value) !== JSON.stringify(request.value)) return answer(loose, 'refused', 'request-id-reused');
        if (held.ack) engine.emit('vexmora-live-coach-control-ack', held.ack).catch(() => {});
        return held.ack;
      }
      if (request.requestId <= client.highest) return answer(loose, 'refused', 'out-of-order');
      const record = { request, ack: null };
      client.highest = request.requestId;
      client.results.set(request.requestId, record);
      if (client.results.size > MAX_REQUESTS) {
        for (const [id, r] of client.results) {
          if (r !== record && !(r.ack && r.ack.status === 'waiting')) {
            client.results.delete(id);
            break;
          }
        }
      }
      const { sentAt, expiresAt } = request;
      if (!finite(sentAt) || sentAt <= 0 || sentAt > t || !finite(expiresAt) || expiresAt <= sentAt || expiresAt - sentAt > MAX_WINDOW_MS) {
        return answer(record, 'refused', 'invalid-time-window');
      }
      if (t >= expiresAt) return answer(record, 'expired', 'command-expired');
      const valid = VALID[request.type];
      if (!valid || !valid(request.value)) return answer(record, 'refused', 'invalid-setting');
      const live = health();
      if (live) return answer(record, live, 'live-unavailable');
      for (const other of client.results.values()) {
        if (other !== record && other.request.type === request.type && other.ack && other.ack.status === 'waiting') answer(other, 'refused', 'superseded');
      }
      try {
        return apply(request, record);
      } catch (error) {
        return answer(record, 'refused', 'setting-failed');
      }
    }

    // A packet was accepted: settle the waiting reference requests.
    function accepted(p) {
      expire();
      const t = now();
      const live = health();
      for (const record of waiting()) {
        if (record.request.type !== 'reference') continue;
        if (live) answer(record, live, 'live-unavailable');
        else if (Number(p.manualDeck) === record.request.value && finite(p.stamp) && p.stamp >= record.request.sentAt && p.stamp <= t) {
          raise(record.request.requestId);
          answer(record, 'accepted', 'main-reference-confirmed');
        }
      }
    }

    // The form without acknowledgement, sent by the main window's drag module only.
    function unacknowledged(packet) {
      const p = state.last;
      const { type, value } = packet;
      if (type === 'target' && p) {
        const track = findTrack(String(value ?? ''), true);
        if (track) engine.chooseTarget(track, '');
      } else if (type === 'recoveryKeep') state.recoveryRoute = null;
      else if (type === 'recoveryBridge' && obj(value) && p) {
        const bridge = findTrack(String(value.bridgeId ?? ''), true);
        const destination = findTrack(String(value.destinationId ?? ''), true);
        if (bridge && destination) engine.prepareBridge(bridge, destination);
      } else if (type === 'reference') engine.emit('vexmora-live-command', { action: 'deck', value: finite(value) ? value : 0 }).catch(() => {});
      else if (type === 'incoming') {
        state.incomingDeck = deckNumber(value) ? value : 0;
        if (state.incomingDeck) {
          state.selectedTarget = null;
          state.selectedTargetOrigin = '';
          engine.dropPlans();
        }
        rerender();
      } else if (type === 'mode' || type === 'phrase') {
        if (finite(packet.requestId)) raise(packet.requestId);
        if (type === 'mode') state.transitionMode = typeof value === 'string' && value ? value : 'auto';
        else state.phraseBars = [8, 16, 32].includes(value) ? value : 16;
        dropPlansAndRender();
      } else if (type === 'master') {
        state.manualMaster = deckNumber(value) ? value : 0;
        rerender();
      }
    }

    // A relayed control event; the unacknowledged form counts only from the main window.
    function receive(packet, windowLabel) {
      if (!obj(packet)) return null;
      if (packet.clientId === undefined || packet.clientId === null) {
        if (windowLabel === 'main') unacknowledged(packet);
        return null;
      }
      return handle(packet);
    }

    return { receive, handle, accepted, expire, health, clients };
  }

  const api = Object.freeze({ create });
  root.VexMoraCoachControl = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
