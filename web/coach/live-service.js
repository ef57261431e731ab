/* Page script of the hidden engine window: wires the coach's audio side and the
   advice engine to the host. Every LIVE snapshot becomes one coach advice and
   maybe one coach snapshot; control requests of the companion windows are
   answered here. */
(function (root) {
  'use strict';
  const host = root.__QUARNEL__;
  if (!host || !host.core || typeof host.core.invoke !== 'function' || !host.event || typeof host.event.listen !== 'function') return;
  const events = host.event;
  const invoke = (cmd, args) => Promise.resolve().then(() => host.core.invoke(cmd, args));
  const emit = (name, payload) => Promise.resolve().then(() => events.emit(name, payload));
  const listen = (name, handler) => events.listen(name, handler).catch(() => {});
  const obj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

  // The coach's audio side: music folder, local-file reads, folder updates.
  const files = root.VexMoraLocalFile;
  const library = root.VexMoraLocalLibrary;
  const structure = root.VexMoraAudioStructure;
  const audioModel = root.VexMoraCoachAudio;
  const audio = files && library && structure && audioModel ? audioModel.create({
    invoke,
    read: (absolutePath) => files.read(files.url(absolutePath)),
    library,
    structure,
    xml: () => root.VexMoraRekordboxXml || null,
    onChange: () => root.dispatchEvent(new CustomEvent('vexmora-coach-audio-changed')),
  }) : null;

  // Texts go through the text system; titles and artists stay as they are.
  const i18n = root.VexMoraI18n;
  const texts = root.VexMoraCoachTexts;
  const written = (value) => (Array.isArray(value) ? value : [value])
    .map((part) => (part && typeof part === 'object' ? (i18n ? i18n.raw(part.data) : part.data) : String(part ?? ''))).join('');
  const shown = (value) => (i18n ? i18n.message(written(value)) : texts.plain(value));

  const engineModel = root.VexMoraCoachEngine;
  const controlModel = root.VexMoraCoachControl;
  if (!engineModel || !controlModel || !texts || !root.VexMoraCoachCommon) {
    root.VexMoraLiveService = Object.freeze({ audio });
    return;
  }
  const companion = root.VexMoraCompanionUI || null;
  const engine = engineModel.create({
    now: () => Date.now(),
    emit,
    schedule: (fn, ms) => setTimeout(fn, ms),
    cancel: (id) => clearTimeout(id),
    analysisFor: (track, deck) => (audio ? audio.analysisFor(track, deck) : null),
    requestAudio: (pair) => { if (audio) audio.request(pair); },
    xml: () => root.VexMoraRekordboxXml || null,
    hasAudio: !!structure,
    show: (list, alternatives) => ({ texts: list.map(shown), alternatives: alternatives.map(shown).join('') }),
    published: (snapshot) => { root.VexMoraCompanionLastSnapshot = snapshot; },
    modules: {
      coach: root.VexMoraLiveCoach, timing: root.VexMoraTransitionTiming, cycle: root.VexMoraTransitionCycle, clock: root.VexMoraCoachClock,
      sync: root.VexMoraNextTargetSync, transfer: root.VexMoraCoachTransfer, phase: root.VexMoraPerformancePhase, truth: root.VexMoraLiveTruth,
      companion, texts,
    },
  });
  const control = controlModel.create(engine);
  const order = companion && typeof companion.ordered === 'function' ? companion.ordered() : null;
  let coachOpen = false;
  let visibilityChanges = 0;

  function accept(packet) {
    if (!obj(packet) || (order && !order(packet))) return;
    if (companion && companion.diagnostic.enabled()) companion.diagnostic.event('service', 'received', packet);
    engine.state.last = packet;
    engine.state.lastPayloadAt = Date.now();
    control.accepted(packet);
    engine.render(packet, false);
  }

  const republish = () => {
    if (engine.state.published) emit('vexmora-live-coach-snapshot', engine.state.published).catch(() => {});
  };

  async function start() {
    invoke('native_live_window_get_pinned').catch(() => {});
    if (audio) {
      listen('vexmora-music-folder-updated', () => audio.folderUpdated());
      audio.start();
    }
    setInterval(() => control.expire(), 300);
    await listen('vexmora-live-coach-state-request', republish);
    await listen('vexmora-live-coach-window-control', (event) => control.receive(event && event.payload, event && event.windowLabel));
    await listen('vexmora-live-coach-ready', () => {
      coachOpen = true;
      republish();
      if (engine.state.last) engine.render(engine.state.last, true);
    });
    await listen('vexmora-live-coach-visibility', (event) => {
      if (typeof (event && event.payload) !== 'boolean') return;
      visibilityChanges += 1;
      coachOpen = event.payload;
    });
    const asked = visibilityChanges;
    invoke('native_live_coach_window_is_open').then((open) => {
      if (typeof open === 'boolean' && asked === visibilityChanges) coachOpen = open;
    }).catch(() => {});
    await listen('vexmora-live-update', (event) => accept(event && event.payload));
    emit('vexmora-live-ready', { window: 'live-service' }).catch(() => {});
  }

  root.VexMoraLiveService = Object.freeze({ audio, engine, control, coachOpen: () => coachOpen });
  start();
})(typeof window !== 'undefined' ? window : globalThis);
