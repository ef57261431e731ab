/* Audio structure of a local file: energy, bass and treble envelopes, transient
   strength, a tentative beat phase and tentative markers (end of intro, break,
   drop, start of outro). The markers are estimates from local energy, never a
   claim of the real musical sections. Decoding needs the page's audio context;
   everything else is pure. */
(function (root) {
  'use strict';

  const MAX_LOCAL_MB = 200;
  const STEP = 0.125;
  const CUTOFF_HZ = 180;
  const SAMPLES_PER_FRAME = 6000;
  const MAX_SECONDS = 900;
  const MAX_SAMPLES = 90000000;
  const EXTENSIONS = /\.(mp3|wav|m4a|aac|flac|ogg)$/i;
  const NOTES = 'Estimation fondée sur l’énergie locale (RMS) et ses variations ; ne garantit pas les vraies sections musicales.';
  const LABELS = { intro: 'Fin intro', break: 'Break', drop: 'Drop', outro: 'Début outro' };

  const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
  const round = (v, d) => Math.round(v * 10 ** d) / 10 ** d;
  const finite = (v) => typeof v === 'number' && Number.isFinite(v);
  const fail = (message) => Object.assign(new Error(message), { coachMessage: message });

  function meanOf(values, from, to) {
    const a = Math.max(0, Math.floor(from));
    const b = Math.min(values.length, Math.floor(to));
    let sum = 0;
    for (let i = a; i < b; i += 1) sum += values[i];
    return b > a ? sum / (b - a) : 0;
  }

  function channelsOf(buffer) {
    const count = buffer.numberOfChannels || (Array.isArray(buffer.channels) ? buffer.channels.length : 0);
    const list = [];
    for (let c = 0; c < count; c += 1) list.push(buffer.getChannelData ? buffer.getChannelData(c) : buffer.channels[c]);
    return list;
  }

  // Frame-by-frame band meter; `run(frames)` advances and tells whether all are read.
  // Each channel goes through a 180 Hz low-pass (low += alpha * (x - low)); the
  // sums of squares of the samples, their low and their high parts give the
  // three envelopes. Two samples per turn, the second's low part taken straight
  // from the state before the first, so the processor need not wait on one
  // sample to start the next: the same filter, only rounded differently.
  function meter(buffer, stepSeconds) {
    const rate = buffer.sampleRate;
    const channels = channelsOf(buffer);
    const length = buffer.length ?? (channels[0] ? channels[0].length : 0);
    const size = Math.max(1, Math.round(stepSeconds * rate));
    const total = Math.ceil(length / size);
    const stride = Math.max(1, Math.floor(size / SAMPLES_PER_FRAME));
    const alpha = 1 - Math.exp((-2 * Math.PI * CUTOFF_HZ * stride) / rate);
    const state = new Float64Array(channels.length);
    const full = new Float64Array(total);
    const bass = new Float64Array(total);
    const treble = new Float64Array(total);
    const beta = 1 - alpha;
    const beta2 = beta * beta;
    const alphaBeta = alpha * beta;
    let frame = 0;
    return {
      total,
      get done() { return frame; },
      run(frames) {
        const end = Math.min(total, frame + frames);
        for (; frame < end; frame += 1) {
          const start = frame * size;
          const stop = Math.min(length, start + size);
          let sx = 0;
          let sl = 0;
          let sh = 0;
          let tx = 0;
          let tl = 0;
          let th = 0;
          for (let c = 0; c < channels.length; c += 1) {
            const data = channels[c];
            let low = state[c];
            let i = start;
            for (const last = stop - stride; i < last; i += 2 * stride) {
              const x0 = data[i];
              const x1 = data[i + stride];
              const low0 = beta * low + alpha * x0;
              low = beta2 * low + (alphaBeta * x0 + alpha * x1);
              const high0 = x0 - low0;
              const high1 = x1 - low;
              sx += x0 * x0;
              sl += low0 * low0;
              sh += high0 * high0;
              tx += x1 * x1;
              tl += low * low;
              th += high1 * high1;
            }
            for (; i < stop; i += stride) {
              const x = data[i];
              low = beta * low + alpha * x;
              const high = x - low;
              sx += x * x;
              sl += low * low;
              sh += high * high;
            }
            state[c] = low;
          }
          const n = stop > start ? channels.length * Math.ceil((stop - start) / stride) : 0;
          full[frame] = n ? Math.sqrt((sx + tx) / n) : 0;
          bass[frame] = n ? Math.sqrt((sl + tl) / n) : 0;
          treble[frame] = n ? Math.sqrt((sh + th) / n) : 0;
        }
        return frame >= total;
      },
      finish() {
        if (frame < total) throw fail('Analyse PCM incomplète.');
        const envelope = normalise(full);
        const bassEnvelope = normalise(bass);
        return { envelope, bassEnvelope, trebleEnvelope: normalise(treble), transients: transientsOf(envelope, bassEnvelope, stepSeconds), stepSeconds };
      },
    };
  }

  function normalise(values) {
    let peak = 0.0000001;
    for (const v of values) if (v > peak) peak = v;
    return Array.from(values, (v) => clamp(v / peak, 0, 1));
  }

  function transientsOf(env, bass, step) {
    const back = Math.round(0.35 / step);
    const out = new Array(env.length).fill(0);
    let top = 0;
    for (let j = 0; j < env.length; j += 1) {
      const from = Math.max(0, j - back);
      const to = j === 0 ? 1 : j;
      const before = meanOf(env, from, to);
      const bassBefore = meanOf(bass, from, to);
      const t = 0.55 * Math.max(0, env[j] - before) + 0.45 * Math.max(0, bass[j] - bassBefore);
      out[j] = t;
      if (t > top) top = t;
    }
    return top > 0 ? out.map((t) => t / top) : out;
  }

  function extractFeatures(buffer, stepSeconds) {
    const m = meter(buffer, stepSeconds || STEP);
    while (!m.run(200)) { /* 200 frames at a time */ }
    return m.finish();
  }

  // A message task, not a timer: nested zero timers are held back 4 ms each.
  // One channel serves every pause of an extraction.
  function pauser() {
    if (typeof root.MessageChannel !== 'function') return { pause: () => new Promise((resolve) => setTimeout(resolve, 0)), close() {} };
    const channel = new root.MessageChannel();
    let wake = null;
    channel.port1.onmessage = () => wake();
    return {
      pause: () => new Promise((resolve) => {
        wake = resolve;
        channel.port2.postMessage(0);
      }),
      close: () => channel.port1.close(),
    };
  }

  const clock = () => (root.performance && typeof root.performance.now === 'function' ? root.performance.now() : Date.now());

  // Progress every 48 frames; the page gets its turn once a slice has run 8 ms.
  async function extractFeaturesAsync(buffer, stepSeconds, onProgress) {
    const report = typeof onProgress === 'function' ? onProgress : () => {};
    const m = meter(buffer, stepSeconds || STEP);
    const page = pauser();
    try {
      let slice = clock();
      while (!m.run(48)) {
        report(Math.round(18 + (72 * m.done) / m.total));
        if (clock() - slice >= 8) {
          await page.pause();
          slice = clock();
        }
      }
    } finally {
      page.close();
    }
    report(92);
    return m.finish();
  }

  function extractEnvelope(buffer, stepSeconds) {
    return extractFeatures(buffer, stepSeconds || 0.5).envelope;
  }

  // ---- markers ---------------------------------------------------------------

  function median(values) {
    if (!values.length) return 0;
    const sorted = [...values].sort((a, b) => a - b);
    const mid = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  }

  function smooth(values, radius) {
    const prefix = new Float64Array(values.length + 1);
    for (let i = 0; i < values.length; i += 1) prefix[i + 1] = prefix[i] + values[i];
    return values.map((_, i) => {
      const a = Math.max(0, i - radius);
      const b = Math.min(values.length, i + radius + 1);
      return (prefix[b] - prefix[a]) / (b - a);
    });
  }

  function contrastRuns(s, threshold, minRun) {
    const n = s.length;
    const from = Math.floor(0.1 * n);
    const to = Math.floor(0.89 * n);
    const runs = [];
    let start = -1;
    for (let i = from; i <= to; i += 1) {
      const low = i < to && s[i] < threshold;
      if (low && start < 0) start = i;
      if (!low && start >= 0) {
        runs.push([start, i]);
        start = -1;
      }
    }
    const found = [];
    for (const [a, b] of runs) {
      const len = b - a;
      if (len < minRun) continue;
      const own = meanOf(s, a, b);
      const prev = meanOf(s, a - 2 * len, a);
      const next = meanOf(s, b, b + 2 * len);
      if (prev > 1.32 * own && next > 1.32 * own && prev > 0.8 * threshold && next > 0.9 * threshold) {
        found.push({ start: a, end: b, contrast: Math.min(prev, next) / Math.max(0.02, own) });
      }
    }
    return found.sort((x, y) => y.contrast - x.contrast).slice(0, 3).sort((x, y) => x.start - y.start);
  }

  function analyzeEnvelope(envelope, stepSeconds, bpm, beatOffsetSeconds) {
    const values = (Array.isArray(envelope) || ArrayBuffer.isView(envelope) ? Array.from(envelope) : [])
      .map((v) => (finite(v) ? clamp(v, 0, 1) : 0));
    const step = finite(stepSeconds) && stepSeconds > 0 ? stepSeconds : 0.5;
    const n = values.length;
    if (n < 25 || n * step < 10) throw fail('Durée audio insuffisante pour estimer la structure.');
    const beat = finite(bpm) && bpm > 0 ? 60 / bpm : null;
    const phrase = beat !== null && beat >= 0.2 && beat <= 1.2 ? 32 * beat : 16;
    const radius = Math.min(Math.max(4, Math.round(Math.min(phrase / 8, 3) / step)), 50);
    const s = smooth(values, radius);
    const global = median(s.filter((v) => v > 0.01));
    const mid = meanOf(s, 0.2 * n, 0.8 * n);
    const threshold = Math.max(0.06, 0.58 * mid, 0.6 * global);
    const minRun = Math.max(5, Math.round(Math.min(phrase / 3, 5) / step));
    const markers = [];
    const mark = (kind, index, confidence) => markers.push({ kind, label: LABELS[kind], seconds: round(index * step, 2), confidence: round(confidence, 2) });

    for (const run of contrastRuns(s, threshold, minRun)) {
      const c = clamp(0.32 + 0.13 * Math.log2(run.contrast), 0.32, 0.78);
      mark('break', run.start, c);
      mark('drop', run.end, Math.min(0.82, c + 0.04));
    }

    const opening = meanOf(s, 0, Math.max(minRun, Math.round(0.08 * n)));
    const body = meanOf(s, 0.18 * n, 0.6 * n);
    if (opening > 0 && body > 1.35 * opening) {
      const level = Math.min(0.83 * body, 1.55 * opening);
      let end = -1;
      for (let i = minRun; i < n; i += 1) {
        if (s[i] > level) {
          end = i;
          break;
        }
      }
      if (end >= 0 && end < 0.32 * n) mark('intro', end, clamp(0.3 + 0.14 * (body / opening - 1), 0.3, 0.67));
    }

    const ending = meanOf(s, 0.9 * n, n);
    const earlier = meanOf(s, 0.58 * n, 0.83 * n);
    if (earlier > 0 && ending < 0.76 * earlier) {
      const from = Math.floor(0.77 * n);
      let start = from;
      for (let i = from; i < n; i += 1) {
        if (meanOf(s, i, i + minRun) < 0.76 * earlier) {
          start = i;
          break;
        }
      }
      mark('outro', start, clamp(0.3 + 0.25 * (1 - ending / earlier), 0.3, 0.7));
    }

    const duration = round(n * step, 2);
    const kept = markers.filter((m) => m.seconds >= 0 && m.seconds < duration).sort((a, b) => a.seconds - b.seconds);
    return {
      durationSeconds: duration, stepSeconds: step, bpm: finite(bpm) && bpm > 0 ? bpm : null,
      beatOffsetSeconds: finite(beatOffsetSeconds) ? beatOffsetSeconds : 0, medianEnergy: round(global, 3),
      envelope: values, markers: kept, phraseSeconds: phrase,
      confidence: kept.length ? 'exploratory' : 'insufficient', notes: NOTES,
    };
  }

  function estimateBeatPhase(transients, stepSeconds, bpm) {
    const list = Array.isArray(transients) || ArrayBuffer.isView(transients) ? transients : [];
    if (list.length < 32 || !(stepSeconds > 0) || !(bpm > 0)) return null;
    const beat = 60 / bpm;
    if (beat < 0.25 || beat > 1) return null;
    let x = 0;
    let y = 0;
    let total = 0;
    let votes = 0;
    for (let i = 2; i < list.length; i += 1) {
      const strength = list[i];
      if (!(strength >= 0.2)) continue;
      const angle = (2 * Math.PI * ((i * stepSeconds) % beat)) / beat;
      x += strength * Math.cos(angle);
      y += strength * Math.sin(angle);
      total += strength;
      votes += 1;
    }
    if (votes < 5 || !total) return null;
    const concentration = Math.hypot(x, y) / total;
    if (concentration < 0.24) return null;
    let angle = Math.atan2(y, x);
    if (angle < 0) angle += 2 * Math.PI;
    return {
      offsetSeconds: round(((angle / (2 * Math.PI)) * beat) % beat, 3),
      confidence: round(Math.min(0.7, 0.6 * concentration), 2),
      note: 'Phase de battement approximative : ne permet pas de déduire le premier temps musical. Vérification manuelle obligatoire.',
    };
  }

  // ---- files -----------------------------------------------------------------

  // The first failed check's message, or null when the file may be analysed.
  function preflightFile(file, bpm) {
    if (!file || typeof file !== 'object' || typeof file.arrayBuffer !== 'function' || typeof file.name !== 'string') {
      return 'Sélectionne un fichier audio MP3 ou WAV local (pas un lien de streaming).';
    }
    if (!EXTENSIONS.test(file.name)) return 'Format non reconnu. Essaie un MP3 ou WAV local non protégé.';
    if (!(file.size > 0)) return 'Fichier vide ou inaccessible : choisis un fichier présent sur ce PC.';
    if (file.size > MAX_LOCAL_MB * 1024 * 1024) {
      return `Fichier de plus de ${MAX_LOCAL_MB} Mo : utilise une version MP3 locale autorisée pour éviter un manque de mémoire.`;
    }
    if (!(finite(Number(bpm)) && bpm >= 60 && bpm <= 220)) {
      return 'BPM manquant ou invalide (60 à 220) : utilise la valeur indiquée par Rekordbox pour le morceau choisi.';
    }
    return null;
  }

  function audioContext() {
    const Ctor = root.AudioContext || root.webkitAudioContext;
    if (Ctor) {
      try { return new Ctor(); } catch (error) { /* no output device: decode offline */ }
    }
    return root.OfflineAudioContext ? new root.OfflineAudioContext(1, 1, 44100) : null;
  }

  const memoryFailure = (error) => !!error && (error.name === 'RangeError' || /memory|quota|allocation/i.test(`${error.name} ${error.message}`));

  function refineDrops(markers, transients, step) {
    for (const m of markers) {
      if (m.kind !== 'drop') continue;
      const at = Math.round(m.seconds / step);
      let best = -1;
      for (let i = Math.max(0, at - 8); i <= Math.min(transients.length - 1, at + 8); i += 1) {
        if (best < 0 || transients[i] > transients[best]) best = i;
      }
      if (best >= 0 && transients[best] > 0.38) m.seconds = round(best * step, 3);
    }
    return markers.sort((a, b) => a.seconds - b.seconds);
  }

  async function analyzeFile(file, bpm, beatOffsetSeconds, onProgress) {
    const report = typeof onProgress === 'function' ? onProgress : () => {};
    const refused = preflightFile(file, bpm);
    if (refused) throw fail(refused);
    const context = audioContext();
    if (!context) throw fail('Décodage audio non pris en charge par cette fenêtre. Ouvre Quarnel Desktop et vérifie Windows WebView2.');
    try {
      report(3);
      let bytes;
      try { bytes = await file.arrayBuffer(); } catch (error) {
        if (memoryFailure(error)) throw fail('Mémoire insuffisante : utilise une version MP3 locale plus légère.');
        throw error;
      }
      report(10);
      let buffer;
      try {
        buffer = await new Promise((resolve, reject) => {
          const pending = context.decodeAudioData(bytes, resolve, reject);
          if (pending && typeof pending.then === 'function') pending.then(resolve, reject);
        });
      } catch (error) {
        throw fail(memoryFailure(error) ? 'Mémoire insuffisante : utilise une version MP3 locale plus légère.'
          : 'Décodage impossible par Windows WebView2 : essaie un MP3/WAV local non protégé, de la même version.');
      }
      bytes = null;
      report(18);
      if (buffer.duration > MAX_SECONDS) throw fail('Fichier de plus de 15 minutes : analyse un titre plus court.');
      if (buffer.length * buffer.numberOfChannels > MAX_SAMPLES) {
        throw fail('Fichier décodé trop lourd pour une analyse fiable. Utilise un MP3 local de la même version.');
      }
      if (buffer.duration < 10) throw fail('Fichier de moins de 10 secondes : durée insuffisante.');
      const features = await extractFeaturesAsync(buffer, STEP, report);
      const structure = analyzeEnvelope(features.envelope, STEP, Number(bpm), beatOffsetSeconds);
      structure.markers = refineDrops(structure.markers, features.transients, STEP);
      const bassMean = features.bassEnvelope.reduce((sum, v) => sum + v, 0) / (features.bassEnvelope.length || 1);
      const result = {
        ...structure,
        estimatedBeatPhase: estimateBeatPhase(features.transients, STEP, Number(bpm)),
        bassEnvelope: features.bassEnvelope, trebleEnvelope: features.trebleEnvelope,
        filename: file.name || 'Fichier audio', sampleRate: buffer.sampleRate,
        featureSummary: { bassEnergy: Math.round(bassMean * 100), transientResolutionSeconds: STEP },
      };
      report(100);
      return result;
    } finally {
      if (typeof context.close === 'function') {
        try { await context.close(); } catch (error) { /* already closed */ }
      }
    }
  }

  root.VexMoraAudioStructure = Object.freeze({
    analyzeEnvelope, extractEnvelope, extractFeatures, extractFeaturesAsync, estimateBeatPhase,
    preflightFile, analyzeFile, MAX_LOCAL_MB,
  });
})(typeof window !== 'undefined' ? window : globalThis);
