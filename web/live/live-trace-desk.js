/* The LIVE desk's side of the passive trace: what each bridge read and each
   capture became ("native-roundtrip" and "desktop" entries), and the three
   buttons under the raw capture panel that start or stop the trace in every
   LIVE window, save what all of them kept and clear it. Nothing is recorded
   until the user starts the trace. */
(function (root) {
  'use strict';

  const FILE = 'Quarnel-coach-passif.json';
  const HTTP_STATUS = /HTTP (\d{3})\b/;
  const TIMEOUT = /timed out|time out|timeout|etimedout/i;

  const diagnostic = () => {
    const ui = root.VexMoraCompanionUI;
    return ui && ui.diagnostic && typeof ui.diagnostic.event === 'function' ? ui.diagnostic : null;
  };
  const recording = () => {
    const d = diagnostic();
    return d && d.enabled() ? d : null;
  };
  const messageOf = (error) => (typeof error === 'string' ? error : (error && error.message) || String(error));

  // A failed bridge read: the host words its failures as sentences.
  function failure(error) {
    const text = messageOf(error);
    const http = HTTP_STATUS.exec(text);
    if (http) return { reason: 'http-error', httpStatus: Number(http[1]) };
    return { reason: TIMEOUT.test(text) ? 'timeout' : 'read-error', httpStatus: null };
  }

  // One bridge read, traced from its start to its answer.
  async function roundtrip(route, read) {
    const d = recording();
    if (!d) return read();
    const startedAt = Date.now();
    d.event('native-roundtrip', 'start', null, { route });
    try {
      const data = await read();
      const t = data && data.transport;
      const durationMs = t ? t.nativeReceivedAt - t.nativeRequestedAt : Date.now() - startedAt;
      d.event('native-roundtrip', 'success', data, { route, durationMs, captureAgeMs: captureAge(data) });
      return data;
    } catch (error) {
      const { reason, httpStatus } = failure(error);
      d.event('native-roundtrip', reason, null, { route, httpStatus, durationMs: Date.now() - startedAt });
      throw error;
    }
  }

  function captureAge(capture) {
    const at = capture && typeof capture.scannedAt === 'string' ? Date.parse(capture.scannedAt) : NaN;
    return Number.isFinite(at) ? Math.max(0, Date.now() - at) : null;
  }

  // What one capture became on the desk (the acceptance outcome, and whether recovery was under way).
  function captureReason(outcome, resuming, S) {
    if (outcome === 'capture-time-invalid' || outcome === 'capture-reorder') return outcome;
    if (outcome === 'cached-repeat') return 'cached-capture';
    if (outcome === 'invalid') return null;
    if (!resuming) return 'accepted';
    if (!S.bridgeLostAt) return 'recovered';
    if (outcome === 'outage-hold') return 'outage-hold';
    const cause = S.qualityHold && S.qualityHold.cause;
    return cause === 'identity-pending' ? 'recovery-identity-pending' : 'recovery-capture-rejected';
  }

  function capture(outcome, resuming, S, raw) {
    const d = recording();
    const reason = d ? captureReason(outcome, resuming, S) : null;
    if (!reason) return;
    const kept = reason !== 'capture-time-invalid' && reason !== 'capture-reorder';
    d.event('desktop', reason, Object.assign({}, raw, {
      decks: kept ? S.decks : raw.decks, qualityHold: S.qualityHold, recovering: S.recovering, recoveryCause: S.recoveryCause,
      focusStatus: S.focus ? S.focus.status : null, desktopReceivedAt: S.desktopReceivedAt,
    }), { captureAgeMs: captureAge(raw) });
  }

  function published(snapshot) {
    const d = recording();
    if (d) d.event('desktop', 'publish', snapshot);
  }

  function ipcError(snapshot) {
    const d = recording();
    if (d) d.event('desktop', 'ipc-error', snapshot);
  }

  // ---- the three buttons ---------------------------------------------------------

  const doc = () => root.document || null;
  const byId = (id) => (doc() ? doc().getElementById(id) : null);

  function label(el, name) {
    const I = root.VexMoraI18n;
    if (I && typeof I.keyText === 'function') I.keyText(el, 'companion.' + name);
    else el.textContent = root.VexMoraCompanionUI.t(name);
  }

  function draw() {
    const d = diagnostic();
    const toggle = byId('vmLiveTraceToggle');
    if (!d || !toggle) return;
    let name = 'traceStart';
    if (d.enabled()) name = 'traceStop';
    else if (d.coverage().entries > 0) name = 'traceResume';
    label(toggle, name);
    toggle.setAttribute('aria-pressed', d.enabled() ? 'true' : 'false');
    label(byId('vmLiveTraceSave'), 'traceSave');
    label(byId('vmLiveTraceReset'), 'traceReset');
    label(byId('vmLiveTraceMemory'), 'traceMemory');
  }

  async function save() {
    const d = diagnostic();
    const exports = root.VexMoraExports;
    const button = byId('vmLiveTraceSave');
    if (!d || !exports || typeof exports.save !== 'function') return { saved: false };
    if (button) button.disabled = true;
    try {
      const trace = await d.collectAll();
      return await exports.save(FILE, JSON.stringify(trace, null, 2), 'application/json');
    } finally {
      if (button) button.disabled = false;
    }
  }

  async function clear() {
    const d = diagnostic();
    if (!d) return false;
    const safety = root.VexMoraSafety;
    const ok = safety && typeof safety.ask === 'function'
      ? await safety.ask({ titleKey: 'companion.traceReset', bodyKey: 'companion.traceResetPrompt', confirmKey: 'companion.traceReset' })
      : root.confirm(root.VexMoraCompanionUI.t('traceResetPrompt'));
    if (!ok) return false;
    d.resetAll();
    draw();
    return true;
  }

  function button(id) {
    const el = doc().createElement('button');
    el.type = 'button';
    el.className = 'btn';
    el.id = id;
    return el;
  }

  function mount() {
    const panel = byId('vmLiveRawPanel');
    const d = diagnostic();
    if (!panel || !byId('vmLiveRaw') || !d || typeof d.collectAll !== 'function') return false;
    if (byId('vmLiveTraceTools')) return true;
    const tools = doc().createElement('div');
    tools.className = 'vm-live-actions vm-live-trace';
    tools.id = 'vmLiveTraceTools';
    const toggle = button('vmLiveTraceToggle');
    const saveButton = button('vmLiveTraceSave');
    const reset = button('vmLiveTraceReset');
    // The reset asks its own question.
    reset.setAttribute('data-vm-safe-managed', '');
    toggle.addEventListener('click', () => {
      d.setAll(!d.enabled());
      draw();
    });
    saveButton.addEventListener('click', () => { save().catch(() => {}); });
    reset.addEventListener('click', () => { clear(); });
    tools.append(toggle, saveButton, reset);
    const hint = doc().createElement('p');
    hint.className = 'vm-live-hint';
    hint.id = 'vmLiveTraceMemory';
    panel.append(tools, hint);
    draw();
    return true;
  }

  root.VexMoraLiveTraceDesk = Object.freeze({ FILE, failure, captureReason, roundtrip, capture, published, ipcError, mount, save, clear });

  if (doc()) {
    // The desk may mount after this script: look again when it speaks.
    const attempt = () => {
      if (!mount()) return;
      root.removeEventListener('vexmora:live-desk-updated', attempt);
      root.removeEventListener('vexmora:navigation', attempt);
    };
    root.addEventListener('vexmora:live-desk-updated', attempt);
    root.addEventListener('vexmora:navigation', attempt);
    root.addEventListener('vexmora:language-changed', draw);
    if (doc().readyState === 'loading') doc().addEventListener('DOMContentLoaded', attempt);
    else attempt();
  }
})(typeof window !== 'undefined' ? window : globalThis);
