/* The large three-band wave of the file loaded on a deck, computed in memory
   from the file itself: confirmed by the host, read through the local-file
   address, decoded by the page and reduced to 480 peaks per band. Nothing is
   written anywhere. One computation at a time; a failure waits five minutes. */
(function (root) {
  'use strict';

  const COLUMNS = 480;
  const STEP_SECONDS = 0.25;
  const KEPT = 6;
  const RETRY_MS = 300000;
  const MAX_BYTES = 200 * 1024 * 1024;
  const MAX_SECONDS = 900;
  const MAX_SAMPLES = 90000000;
  const EXTENSIONS = new Set(['mp3', 'wav', 'wave', 'aac', 'aif', 'aiff', 'flac', 'm4a', 'mp4', 'ogg']);
  const TEXT = Object.freeze({
    refused: 'Lecture refusée ({status})',
    tooLong: 'Fichier trop long',
    unavailable: 'Lecture audio indisponible',
    unlinked: 'Fichier non relié',
  });

  const fail = (message) => Object.assign(new Error(message), { deckWave: true });
  const isAbsolute = (path) => /^[a-z]:[\\/]/i.test(path) || path.startsWith('/');

  function extensionOf(path) {
    const name = String(path).split(/[\\/]/).pop();
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
  }

  // Each column the peak of its share of the values, at least one value per column.
  function peaks(values, columns) {
    const list = values || [];
    const n = list.length;
    const out = new Array(columns).fill(0);
    if (!n) return out;
    for (let c = 0; c < columns; c += 1) {
      const from = Math.min(n - 1, Math.floor((c * n) / columns));
      const to = Math.max(from + 1, Math.floor(((c + 1) * n) / columns));
      let top = 0;
      for (let i = from; i < to && i < n; i += 1) if (list[i] > top) top = list[i];
      out[c] = top;
    }
    return out;
  }

  function toBands(features, columns) {
    const f = features || {};
    const count = Number(columns) > 0 ? Math.floor(Number(columns)) : COLUMNS;
    return { low: peaks(f.bassEnvelope, count), mid: peaks(f.envelope, count), high: peaks(f.trebleEnvelope, count) };
  }

  // deps (all optional, the page's own by default): sourceOf, fileStatus,
  // localFile, validateEntry, url, read, audioContext, extract, now, schedule.
  function create(deps) {
    const d = deps || {};
    const bridge = () => root.VexMoraBridge || {};
    const sourceOf = d.sourceOf || ((t) => (typeof bridge().trackSource === 'function' ? bridge().trackSource(t) : null));
    const fileStatus = d.fileStatus || ((t) => (typeof bridge().nativeStatus === 'function' ? bridge().nativeStatus(t) : null));
    const localFile = d.localFile || ((file, t) => root.VexMoraLiveDirection.localFile(file, t));
    const validateEntry = d.validateEntry || ((entry) => {
      const hooks = root.VexMoraNativeHooks;
      return hooks && typeof hooks.validateEntry === 'function' ? hooks.validateEntry(entry) : entry;
    });
    const local = () => root.VexMoraLocalFile || null;
    const url = d.url || ((path) => (local() ? local().url(path) : ''));
    const read = d.read || ((address) => local().read(address));
    const audioContext = d.audioContext || (() => {
      const Context = root.AudioContext || root.webkitAudioContext;
      if (Context) {
        try { return new Context(); } catch { /* no output device: decode offline */ }
      }
      return root.OfflineAudioContext ? new root.OfflineAudioContext(1, 1, 44100) : null;
    });
    const extract = d.extract || ((buffer, step) => {
      const structure = root.VexMoraAudioStructure;
      return structure && typeof structure.extractFeaturesAsync === 'function' ? structure.extractFeaturesAsync(buffer, step) : null;
    });
    const now = d.now || (() => Date.now());
    const schedule = d.schedule || ((fn) => setTimeout(fn, 0));

    const kept = new Map();
    const failedAt = new Map();
    const queue = [];
    const listeners = new Set();
    let running = false;

    const idOf = (track) => (track && track.id !== undefined && track.id !== null && track.id !== '' ? String(track.id) : '');

    function fileFor(track) {
      if (!track) return null;
      const source = sourceOf(track);
      if (!source || source.type !== 'local') return null;
      const file = fileStatus(track);
      const checked = file ? localFile(file, track) : null;
      const entry = file && file.entry;
      if (!checked || !checked.usable || !entry) return null;
      const path = String(entry.absolutePath || '').trim();
      if (!path || !isAbsolute(path) || !EXTENSIONS.has(extensionOf(path))) return null;
      const bytes = Number(entry.bytes);
      if (Number.isFinite(bytes) && bytes > MAX_BYTES) return null;
      return entry;
    }

    function bands(track) {
      const id = idOf(track);
      return id ? kept.get(id) || null : null;
    }

    function ensure(track) {
      const id = idOf(track);
      if (!id || kept.has(id) || queue.some((job) => job.id === id)) return false;
      const failed = failedAt.get(id);
      if (failed !== undefined && now() - failed < RETRY_MS) return false;
      if (!fileFor(track)) return false;
      queue.push({ id, track });
      if (!running) next();
      return true;
    }

    function next() {
      const job = queue[0];
      if (!job) return;
      running = true;
      schedule(() => {
        compute(job.track).then((wave) => keep(job.id, wave), () => failedAt.set(job.id, now())).finally(() => {
          queue.shift();
          running = false;
          next();
        });
      });
    }

    function keep(id, wave) {
      kept.set(id, wave);
      failedAt.delete(id);
      while (kept.size > KEPT) kept.delete(kept.keys().next().value);
      for (const listener of listeners) {
        try { listener(id); } catch (error) { console.warn('[DeckWave] Ready listener failed', error); }
      }
    }

    async function decode(context, bytes) {
      return new Promise((resolve, reject) => {
        const pending = context.decodeAudioData(bytes, resolve, reject);
        if (pending && typeof pending.then === 'function') pending.then(resolve, reject);
      });
    }

    async function compute(track) {
      const entry = fileFor(track);
      if (!entry) throw fail(TEXT.unlinked);
      const confirmed = (await validateEntry(entry)) || entry;
      const address = url(confirmed.absolutePath || entry.absolutePath);
      if (!address) throw fail(TEXT.unavailable);
      // The audio device opens while the bytes arrive.
      const reading = read(address);
      const context = audioContext();
      if (!context) throw fail(TEXT.unavailable);
      try {
        const answer = await reading;
        if (!answer || !answer.ok) throw fail(TEXT.refused.replace('{status}', String(answer ? answer.status : 0)));
        const buffer = await decode(context, answer.response);
        if (buffer.duration > MAX_SECONDS || buffer.length * buffer.numberOfChannels > MAX_SAMPLES) throw fail(TEXT.tooLong);
        const features = await extract(buffer, STEP_SECONDS);
        if (!features) throw fail(TEXT.unavailable);
        return toBands(features, COLUMNS);
      } finally {
        // Closed, not waited for: the wave need not stand behind the device's release.
        if (typeof context.close === 'function') {
          try { Promise.resolve(context.close()).catch(() => {}); } catch { /* already closed */ }
        }
      }
    }

    function onReady(listener) {
      if (typeof listener !== 'function') return () => {};
      listeners.add(listener);
      return () => listeners.delete(listener);
    }

    return { ensure, bands, onReady, toBands, fileFor, compute };
  }

  const shared = create();
  const api = Object.freeze({
    COLUMNS, STEP_SECONDS, KEPT, RETRY_MS, MAX_BYTES, TEXT, create, toBands,
    ensure: shared.ensure, bands: shared.bands, onReady: shared.onReady, fileFor: shared.fileFor,
  });
  root.VexMoraDeckWave = api;
})(typeof window !== 'undefined' ? window : globalThis);
