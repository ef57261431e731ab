// Measures one decoded mono signal: loudness, dynamics, pulse, tempo, spectrum,
// key, a twelve-section intensity curve and the DJ indices derived from them.
// The function is self-contained: the analysis runs its source text in a
// worker, so it may use nothing from the scope around it.

function vmMeasureAudio(x, r) {
  const SILENT = 'Signal silencieux ou trop faible pour une estimation fiable.';
  const MAJOR = [6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88];
  const MINOR = [6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17];
  const ROOTS = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];
  const WINDOW = 4096;
  const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
  const mean = (list) => (list.length ? list.reduce((s, v) => s + v, 0) / list.length : 0);
  const deviation = (list) => {
    const m = mean(list);
    return list.length ? Math.sqrt(list.reduce((s, v) => s + (v - m) ** 2, 0) / list.length) : 0;
  };

  function envelopeOf() {
    const h = Math.max(1, Math.round(r / 100));
    const e = new Float64Array(Math.ceil(n / h));
    let squares = 0;
    for (let j = 0; j < e.length; j += 1) {
      const end = Math.min(n, (j + 1) * h);
      let sum = 0;
      for (let i = j * h; i < end; i += 1) sum += x[i] * x[i];
      squares += sum;
      e[j] = Math.sqrt(sum / (end - j * h));
    }
    return { e, rms: Math.sqrt(squares / n) };
  }

  function dynamicOf(e) {
    const sorted = Float64Array.from(e).sort();
    const p10 = sorted[Math.floor(0.1 * sorted.length)];
    const p90 = sorted[Math.floor(0.9 * sorted.length)];
    return Math.min(60, 20 * Math.log10((p90 + 0.00001) / (p10 + 0.00001)));
  }

  function onsetsOf(e) {
    const o = new Float64Array(e.length);
    for (let j = 0; j < e.length; j += 1) {
      const previous = j > 0 && e[j - 1] ? e[j - 1] : e[j];
      o[j] = Math.max(0, e[j] - previous);
    }
    return o;
  }

  function transientDensityOf(o, seconds) {
    const list = Array.from(o);
    const limit = mean(list) + 1.5 * deviation(list);
    const count = list.filter((v) => v > limit).length;
    return clamp((count / seconds / 4) * 100, 0, 100);
  }

  function tempoOf(o) {
    let best = { bpm: 0, c: -Infinity };
    for (let T = 70; T <= 180; T += 1) {
      const L = Math.round(6000 / T);
      let cross = 0;
      let now = 0;
      let before = 0;
      for (let k = L; k < o.length; k += 1) {
        cross += o[k] * o[k - L];
        now += o[k] * o[k];
        before += o[k - L] * o[k - L];
      }
      const c = cross / (Math.sqrt(now * before) || 1);
      if (c > best.c) best = { bpm: T, c };
    }
    const c = Number.isFinite(best.c) ? best.c : 0;
    return { bpm: c < 0.12 ? 0 : best.bpm, confidence: c, pulse: clamp(((c - 0.08) / 0.35) * 100, 0, 100) };
  }

  function fftTables() {
    const bits = Math.log2(WINDOW);
    const reverse = new Uint16Array(WINDOW);
    for (let i = 0; i < WINDOW; i += 1) {
      let v = 0;
      for (let b = 0; b < bits; b += 1) v |= ((i >> b) & 1) << (bits - 1 - b);
      reverse[i] = v;
    }
    const cos = new Float64Array(WINDOW / 2);
    const sin = new Float64Array(WINDOW / 2);
    for (let i = 0; i < WINDOW / 2; i += 1) {
      cos[i] = Math.cos((2 * Math.PI * i) / WINDOW);
      sin[i] = -Math.sin((2 * Math.PI * i) / WINDOW);
    }
    const hann = new Float64Array(WINDOW);
    for (let k = 0; k < WINDOW; k += 1) hann[k] = 0.5 - 0.5 * Math.cos((2 * Math.PI * k) / (WINDOW - 1));
    return { reverse, cos, sin, hann };
  }

  // Radix-2, in place, on one window already in bit-reversed order.
  function fft(re, im, tables) {
    const { cos, sin } = tables;
    for (let size = 2; size <= WINDOW; size *= 2) {
      const half = size / 2;
      const step = WINDOW / size;
      for (let start = 0; start < WINDOW; start += size) {
        for (let k = 0; k < half; k += 1) {
          const wr = cos[k * step];
          const wi = sin[k * step];
          const a = start + k;
          const b = a + half;
          const tr = re[b] * wr - im[b] * wi;
          const ti = re[b] * wi + im[b] * wr;
          re[b] = re[a] - tr;
          im[b] = im[a] - ti;
          re[a] += tr;
          im[a] += ti;
        }
      }
    }
  }

  function spectrumOf() {
    const tables = fftTables();
    const re = new Float64Array(WINDOW);
    const im = new Float64Array(WINDOW);
    const chroma = new Float64Array(12);
    const hop = Math.max(WINDOW, Math.round(r / 2));
    // Each bin's pitch class, or -1 outside the key band: the same for every window.
    const pitchClass = new Int8Array(WINDOW / 2).fill(-1);
    for (let k = 1; k < WINDOW / 2; k += 1) {
      const f = (k * r) / WINDOW;
      if (f >= 65 && f <= 2100) pitchClass[k] = ((Math.round(69 + 12 * Math.log2(f / 440)) % 12) + 12) % 12;
    }
    // Per-bin sums over all windows; totals, centroid and bass share come from them.
    const power = new Float64Array(WINDOW / 2);
    const magnitude = new Float64Array(WINDOW / 2);
    const { reverse, hann } = tables;
    const starts = [];
    for (let start = 0; start + WINDOW <= n; start += hop) starts.push(start);
    // Two real windows share one complex transform: the first as the real
    // part, the second as the imaginary part, separated by symmetry after.
    for (let w = 0; w < starts.length; w += 2) {
      const a = starts[w];
      const b = w + 1 < starts.length ? starts[w + 1] : -1;
      for (let k = 0; k < WINDOW; k += 1) {
        re[reverse[k]] = x[a + k] * hann[k];
        im[reverse[k]] = b >= 0 ? x[b + k] * hann[k] : 0;
      }
      fft(re, im, tables);
      for (let k = 1; k < WINDOW / 2; k += 1) {
        const j = WINDOW - k;
        const ar = (re[k] + re[j]) / 2;
        const ai = (im[k] - im[j]) / 2;
        const pa = ar * ar + ai * ai;
        power[k] += pa;
        magnitude[k] += Math.sqrt(pa);
        if (b < 0) continue;
        const br = (im[k] + im[j]) / 2;
        const bi = (re[j] - re[k]) / 2;
        const pb = br * br + bi * bi;
        power[k] += pb;
        magnitude[k] += Math.sqrt(pb);
      }
    }
    let total = 0;
    let weighted = 0;
    let bass = 0;
    for (let k = 1; k < WINDOW / 2; k += 1) {
      const f = (k * r) / WINDOW;
      total += power[k];
      weighted += power[k] * f;
      if (f < 200) bass += power[k];
      if (pitchClass[k] >= 0) chroma[pitchClass[k]] += magnitude[k];
    }
    return { chroma, centroid: weighted / (total || 1), bass: bass / (total || 1) };
  }

  function pearson(values, profile, root) {
    const mv = mean(values);
    const mp = mean(profile);
    let cross = 0;
    let sv = 0;
    let sp = 0;
    for (let k = 0; k < 12; k += 1) {
      const v = values[(k + root) % 12] - mv;
      const p = profile[k] - mp;
      cross += v * p;
      sv += v * v;
      sp += p * p;
    }
    return cross / (Math.sqrt(sv * sp) || 1);
  }

  function keyOf(chroma) {
    const candidates = [];
    for (const [mode, profile] of [[' major', MAJOR], [' minor', MINOR]]) {
      for (let root = 0; root < 12; root += 1) candidates.push({ name: ROOTS[root] + mode, c: pearson(chroma, profile, root) });
    }
    candidates.sort((a, b) => b.c - a.c);
    const [best, second] = candidates;
    return {
      key: best.c > 0.35 ? best.name : '',
      confidence: Math.max(0, best.c) * Math.min(1, (best.c - second.c) * 5),
    };
  }

  function sectionsOf(e) {
    const sections = [];
    for (let q = 0; q < 12; q += 1) {
      const from = Math.floor((q * e.length) / 12);
      const to = Math.floor(((q + 1) * e.length) / 12);
      let sum = 0;
      for (let j = from; j < to; j += 1) sum += e[j] * e[j];
      sections.push(to > from ? Math.sqrt(sum / (to - from)) : 0);
    }
    return sections;
  }

  function shapeOf(sn) {
    let rise = 0;
    let drop = 0;
    let peak = 0;
    for (let q = 1; q < sn.length; q += 1) {
      rise = Math.max(rise, sn[q] - sn[q - 1]);
      drop = Math.max(drop, sn[q - 1] - sn[q]);
      if (sn[q] > sn[peak]) peak = q;
    }
    return { rise, drop, peakPosition: peak / 11, first: mean(sn.slice(0, 3)), last: mean(sn.slice(-3)) };
  }

  const n = x ? x.length : 0;
  try {
    if (!n || !(r > 0)) throw new Error(SILENT);
    const { e, rms } = envelopeOf();
    if (!(rms >= 0.0001)) throw new Error(SILENT);
    const duration = n / r;
    const dynamic = dynamicOf(e);
    const o = onsetsOf(e);
    const transientDensity = transientDensityOf(o, duration);
    const tempo = tempoOf(o);
    const spectrum = spectrumOf();
    const key = keyOf(spectrum.chroma);
    const sections = sectionsOf(e);
    const top = Math.max(...sections, 0.000001);
    const sn = sections.map((v) => v / top);
    const shape = shapeOf(sn);
    const contrast = clamp(260 * deviation(sn), 0, 100);
    const rmsDb = 20 * Math.log10(rms);
    const intensity = Math.round(clamp((rmsDb + 50) * 2, 1, 100));
    const pulse = tempo.pulse;
    const bassDrive = clamp((spectrum.bass / 0.45) * 100, 0, 100);
    const drive = clamp(0.42 * pulse + 0.28 * transientDensity + 0.2 * bassDrive + 0.1 * intensity, 0, 100);
    const build = clamp(150 * shape.rise + 60 * Math.max(0, shape.last - shape.first) + 0.14 * pulse, 0, 100);
    const impact = clamp(115 * shape.rise + 0.42 * drive + 0.25 * contrast + 0.1 * intensity, 0, 100);
    const breath = clamp(0.46 * (100 - drive) + 1.05 * dynamic + 65 * shape.drop, 0, 100);
    const djEnergy = clamp(0.22 * intensity + 0.38 * drive + 0.14 * contrast + 0.18 * impact + 0.08 * bassDrive, 1, 100);
    const roleConfidence = clamp(0.46 + (0.16 * contrast) / 100 + (0.16 * pulse) / 100
      + (0.12 * transientDensity) / 100 + 0.1 * Math.abs(shape.last - shape.first), 0.35, 0.92);
    return {
      duration, bpm: tempo.bpm, bpmConfidence: tempo.confidence, key: key.key, keyConfidence: key.confidence,
      intensity, rmsDb, dynamic, bass: spectrum.bass, centroid: spectrum.centroid, sections, transientDensity,
      pulseStrength: pulse, contrast, drive, build, impact, breath, peakPosition: shape.peakPosition, djEnergy,
      roleConfidence,
    };
  } catch (error) {
    return { error: String(error && error.message ? error.message : error) };
  }
}
