/* Transition timing and scoring: candidate windows from the DJ's cues and from
   local audio markers, the outro plan, the tempo-only estimate, the risk and
   quality of every window, corrective actions and the keep / replace / bridge
   choice. Pure: no page, no storage. Times are seconds on the outgoing file's
   timeline unless named "incoming". */
(function (root) {
  'use strict';

  const EPS = 0.00001;
  const MAX_CUES = 64;
  const MAX_CUE_OPTIONS = 12;
  const MAX_AUDIO_OPTIONS = 5;
  const MISMATCH = 0.065;
  const CUE_BASIS = 'rekordbox-cues';

  // ---- small numeric helpers -------------------------------------------------

  function num(v) {
    if (typeof v === 'number') return Number.isFinite(v) ? v : null;
    if (typeof v === 'string' && v.trim() !== '') {
      const n = Number(v);
      return Number.isFinite(n) ? n : null;
    }
    return null;
  }
  const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
  const r2 = (v) => Math.round(v * 100) / 100;
  const r2n = (v) => (num(v) === null ? null : r2(v));
  const tempo = (v) => {
    const n = num(v);
    return n !== null && n >= 60 && n <= 220 ? n : null;
  };
  const barOf = (bpm) => 240 / bpm;
  const isObject = (v) => !!v && typeof v === 'object';
  const unique = (list) => list.filter((v, i) => list.indexOf(v) === i);
  const phraseOf = (p) => ([8, 16, 32].includes(Number(p.phraseBars)) ? Number(p.phraseBars) : 16);
  const modeOf = (p) => (typeof p.mode === 'string' && p.mode ? p.mode : 'auto');
  const confirmed = (a) => isObject(a) && a.fileConfirmed === true;
  const bothConfirmed = (p) => confirmed(p.outgoingAnalysis) && confirmed(p.incomingAnalysis);
  const deck = (v) => (isObject(v) ? v : {});
  const elapsedOf = (p) => num(deck(p.from).elapsedSeconds);

  function fold(text) {
    return String(text ?? '').normalize('NFKD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
  }

  function fmt(seconds) {
    const n = num(seconds);
    if (n === null) return '—';
    const total = Math.max(0, Math.round(n));
    return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, '0')}`;
  }

  function gridLine(seconds, bpm, offset, bars, up) {
    const s = num(seconds);
    const b = num(bpm);
    const o = num(offset);
    const n = num(bars);
    if (s === null || b === null || b <= 0 || o === null || n === null || n <= 0) return null;
    const len = n * barOf(b);
    const k = up ? Math.max(0, Math.ceil((s - EPS - o) / len)) : Math.floor((s + EPS - o) / len);
    if (k < 0) return null;
    return r2(o + k * len);
  }
  const alignedAtOrAfter = (seconds, bpm, offset, bars) => gridLine(seconds, bpm, offset, bars, true);
  const alignedAtOrBefore = (seconds, bpm, offset, bars) => gridLine(seconds, bpm, offset, bars, false);

  function markersOf(analysis, kind, min) {
    const list = isObject(analysis) && Array.isArray(analysis.markers) ? analysis.markers : [];
    return list
      .filter((m) => isObject(m) && m.kind === kind && num(m.seconds) !== null && m.seconds >= 0 && (num(m.confidence) ?? 0) >= min)
      .sort((a, b) => a.seconds - b.seconds);
  }

  // Mean of a band (values held within 0..1) from start to end seconds, or null.
  function bandMean(values, step, start, end) {
    if (!Array.isArray(values) || !values.length || !(step > 0) || num(start) === null) return null;
    const from = Math.max(0, Math.floor(start / step));
    const to = Math.max(from + 1, Math.ceil(end / step));
    let sum = 0;
    let count = 0;
    for (let i = from; i < to && i < values.length; i += 1) {
      const v = num(values[i]);
      if (v === null) continue;
      sum += clamp(v, 0, 1);
      count += 1;
    }
    return count ? sum / count : null;
  }
  const stepOf = (a) => (isObject(a) && num(a.stepSeconds) > 0 ? a.stepSeconds : 0.125);

  // ---- cues --------------------------------------------------------------------

  const ROLE_WORDS = [
    ['outro', /(^|[^a-z0-9])(mix ?out|sortie|outro|exit)(?![a-z0-9])/],
    ['intro', /(^|[^a-z0-9])(mix ?in|entree|entry|intro|start)(?![a-z0-9])/],
    ['break', /(^|[^a-z0-9])(break|breakdown|pause)(?![a-z0-9])/],
    ['drop', /(^|[^a-z0-9])(drop|impact|kick ?in)(?![a-z0-9])/],
    ['groove', /(^|[^a-z0-9])(groove|loop|percu|rhythm|rythme)(?![a-z0-9])/],
    ['build', /(^|[^a-z0-9])(build|buildup|build.up|montee|pre.drop)(?![a-z0-9])/],
    ['phrase', /(^|[^a-z0-9])(phrase|16 ?bar|32 ?bar)(?![a-z0-9])/],
  ];

  function isHotCue(cue) {
    if (cue.kind) return fold(cue.kind) === 'hotcue';
    return num(cue.num) !== null && cue.num >= 0;
  }

  // The role a cue's name gives it: the word that comes first in the name wins.
  function cueRole(cue) {
    const c = deck(cue);
    const name = fold(c.name);
    if (!name) return isHotCue(c) ? null : 'unknown';
    let best = null;
    for (const [role, pattern] of ROLE_WORDS) {
      const match = pattern.exec(name);
      if (!match) continue;
      const at = match.index + match[1].length;
      if (!best || at < best.at) best = { role, at };
    }
    return best ? best.role : 'unknown';
  }

  function cleanedCues(raw) {
    if (!Array.isArray(raw)) return [];
    const out = [];
    for (const cue of raw) {
      if (!isObject(cue)) continue;
      const seconds = num(cue.seconds) ?? num(cue.start);
      if (seconds === null || seconds < 0) continue;
      const n = num(cue.num);
      const number = n === null ? -1 : Math.trunc(n);
      const kind = typeof cue.kind === 'string' && cue.kind ? cue.kind : number >= 0 ? 'hotcue' : 'memory';
      const clean = { seconds, name: String(cue.name ?? '').trim().slice(0, 100), kind, num: number };
      clean.role = cueRole(clean);
      out.push(clean);
    }
    return out.sort((a, b) => a.seconds - b.seconds).slice(0, MAX_CUES);
  }

  function cueName(cue) {
    const c = deck(cue);
    const base = isHotCue(c) ? `Hot Cue ${'ABCDEFGH'[clamp(Math.trunc(num(c.num) ?? 0), 0, 7)]}` : 'Memory Cue';
    return c.name ? `${base} « ${c.name} »` : base;
  }

  const CUE_SCENARIOS = [
    { mode: 'break-drop', label: 'Break → drop', out: ['break'], in: ['drop'], launch: ['build', 'intro'] },
    { mode: 'groove-groove', label: 'Groove → groove', out: ['groove'], in: ['groove'], launch: ['intro', 'groove'] },
    { mode: 'drop-drop', label: 'Drop → drop contrôlé', out: ['drop'], in: ['drop'], launch: ['build', 'intro'] },
    { mode: 'phrase-phrase', label: 'Phrase → phrase', out: ['phrase'], in: ['phrase', 'intro'], launch: ['intro', 'phrase'] },
    { mode: 'outro', label: 'Outro → intro', out: ['outro'], in: ['intro'], launch: ['intro'] },
  ];
  const CUE_WARNING = 'Repères personnels Rekordbox reconnus, structure déduite des NOMS de cues : contrôle au casque nécessaire.';

  function outgoingOffset(p) {
    const a = p.outgoingAnalysis;
    if (isObject(a) && num(a.beatOffsetSeconds) !== null) return a.beatOffsetSeconds;
    const grid = Array.isArray(p.outgoingGrid) ? p.outgoingGrid : [];
    return (isObject(grid[0]) && num(grid[0].start)) ?? 0;
  }

  function cueTransitionOptions(p) {
    const q = deck(p);
    const from = deck(q.from);
    const to = deck(q.to);
    const outA = deck(q.outgoingAnalysis);
    const inA = deck(q.incomingAnalysis);
    const fb = tempo(from.bpm) ?? tempo(outA.bpm);
    const tb = tempo(to.bpm) ?? tempo(inA.bpm);
    const elapsed = num(from.elapsedSeconds) ?? 0;
    const remaining = num(from.remainingSeconds);
    const duration = num(outA.durationSeconds) ?? (remaining !== null && remaining >= 0 ? elapsed + remaining : num(from.durationSeconds));
    const outCues = cleanedCues(q.outgoingCues);
    const inCues = cleanedCues(q.incomingCues);
    if (!fb || !tb || !(duration > 0) || !outCues.length || !inCues.length) return [];
    const bar = barOf(fb);
    const scale = tb / fb;
    const offset = outgoingOffset(q);
    const gridReady = confirmed(q.outgoingAnalysis) && confirmed(q.incomingAnalysis) && outA.gridCalibrated === true && inA.gridCalibrated === true;
    const options = [];
    for (const s of CUE_SCENARIOS) {
      const counts = s.mode === 'drop-drop' ? [8] : unique([phraseOf(q), 8, 16, 32]);
      for (const oc of outCues.filter((c) => s.out.includes(c.role))) {
        for (const ic of inCues.filter((c) => s.in.includes(c.role))) {
          const launchers = inCues.filter((c) => s.launch.includes(c.role) && c.seconds <= ic.seconds);
          const lc = launchers.length ? launchers[launchers.length - 1] : ic;
          for (const bars of counts) {
            const ideal = oc.seconds - (ic.seconds - lc.seconds) * scale;
            const aligned = alignedAtOrAfter(Math.max(elapsed + 1.5, ideal), fb, offset, 8);
            const launch = aligned !== null && Math.abs(aligned - ideal) <= 2 * bar ? aligned : ideal;
            if (launch <= elapsed + 1 || launch + bars * bar > duration - 1 || lc.seconds > ic.seconds) continue;
            const target = launch + (ic.seconds - lc.seconds) * scale;
            const finish = launch + bars * bar;
            const bass = clamp(target, launch + 2 * bar, finish - 2 * bar);
            const hot = [oc, ic].filter(isHotCue).length;
            const summary = `${cueName(oc)} (sortant) → ${cueName(ic)} (entrant), déclencher depuis ${cueName(lc)} à ${fmt(lc.seconds)}.`;
            options.push({
              mode: s.mode, label: s.label, bars, score: r2(0.8 + 0.03 * hot), basis: CUE_BASIS,
              basisLabel: `${s.label} · repères DJ`, confidence: null,
              launchAtSeconds: r2(launch), bassSwapAtSeconds: r2(bass), finishAtSeconds: r2(finish),
              incomingLaunchAtSeconds: r2(lc.seconds),
              incomingBassAtSeconds: r2(lc.seconds + (bass - launch) / scale),
              incomingFinishAtSeconds: r2(lc.seconds + (finish - launch) / scale),
              actualOverlapBars: bars, launchLabel: fmt(launch), bassSwapLabel: fmt(bass), finishLabel: fmt(finish),
              detail: summary, cueSummary: summary, incomingCue: cueName(ic), outgoingCue: cueName(oc), gridReady,
              warnings: [gridReady ? CUE_WARNING : `${CUE_WARNING} Grilles non corroborées.`],
              note: 'Lancer manuellement depuis le Hot Cue indiqué : Quarnel ne déclenche aucun deck.',
            });
          }
        }
      }
    }
    return options.sort((a, b) => b.score - a.score || a.launchAtSeconds - b.launchAtSeconds).slice(0, MAX_CUE_OPTIONS);
  }

  // ---- audio options -------------------------------------------------------------

  const DIRECTION_MODES = {
    peak: ['break-drop', 'drop-drop'], rise: ['break-drop', 'groove-groove'],
    hold: ['groove-groove', 'phrase-phrase'], change: ['break-drop', 'phrase-phrase'],
  };

  function meanEnergy8(analysis, t) {
    const env = analysis.envelope;
    const step = stepOf(analysis);
    const from = Math.floor(t / step);
    const count = Math.floor(8 / step);
    let sum = 0;
    let n = 0;
    for (let i = from; i < from + count && i < env.length; i += 1) {
      const v = num(env[i]);
      if (v === null) continue;
      sum += v;
      n += 1;
    }
    return n ? sum / n : 0;
  }

  function transitionOptions(p) {
    const q = deck(p);
    if (!bothConfirmed(q)) return [];
    const outA = q.outgoingAnalysis;
    const inA = q.incomingAnalysis;
    const fb = tempo(outA.bpm);
    const tb = tempo(inA.bpm);
    const outDur = num(outA.durationSeconds);
    const inDur = num(inA.durationSeconds);
    if (!fb || !tb || !(outDur > 0) || !(inDur > 0)) return [];
    const bar = barOf(fb);
    const inBar = barOf(tb);
    const earliest = (elapsedOf(q) ?? 0) + Math.max(2, bar);
    const mismatch = Math.abs(tb - fb) / fb > MISMATCH;
    const preferred = mismatch ? Math.min(phraseOf(q), 8) : phraseOf(q);
    const calibrated = outA.gridCalibrated === true && inA.gridCalibrated === true && num(outA.beatOffsetSeconds) !== null && num(inA.beatOffsetSeconds) !== null;
    const offset = num(outA.beatOffsetSeconds) ?? 0;
    const ratio = tb / fb;
    const suits = DIRECTION_MODES[q.direction] || [];
    const seen = new Set();
    const options = [];

    function add(mode, label, anchor, point, bars, sourceConf, detail) {
      if (bars < 4) return;
      const overlap = bars * bar;
      const ideal = anchor - point * ratio;
      if (ideal < earliest - 1 || ideal > outDur - 4 * bar) return;
      const launch = alignedAtOrAfter(Math.max(earliest, ideal), fb, offset, 8);
      if (launch === null || Math.abs(launch - ideal) > Math.max(8 * bar, 0.75 * overlap) || launch + overlap > outDur - 1) return;
      const target = anchor + (launch - ideal);
      const finish = launch + overlap;
      const marker = (target - launch) / ratio;
      if (marker < 0 || marker > inDur - 2 * inBar || overlap / ratio > inDur - 1) return;
      const key = `${mode}|${Math.round(launch)}|${bars}`;
      if (seen.has(key)) return;
      seen.add(key);
      const bass = clamp(target, launch + 2 * bar, finish - 2 * bar);
      const conf = clamp(sourceConf, 0, 0.85);
      const bonus = suits.includes(mode) ? 0.1 : 0;
      const score = r2(conf + bonus - Math.abs(bars - preferred) / 24 - (mismatch && bars > 8 ? 0.25 : 0));
      const warnings = [];
      if (!calibrated) warnings.push('Grilles non confirmées : repères estimés.');
      if (mismatch) warnings.push('Écart BPM : transition courte ou adjustment manuel nécessaire.');
      options.push({
        mode, label, bars, score, basis: mode, basisLabel: label, confidence: Math.round(conf * 100),
        launchAtSeconds: r2(launch), bassSwapAtSeconds: r2(bass), finishAtSeconds: r2(finish),
        incomingLaunchAtSeconds: 0, incomingMarkerAtSeconds: r2(marker),
        incomingBassAtSeconds: r2((bass - launch) / ratio), incomingFinishAtSeconds: r2(overlap / ratio),
        actualOverlapBars: bars, launchLabel: fmt(launch), bassSwapLabel: fmt(bass), finishLabel: fmt(finish),
        detail, gridReady: calibrated,
        precision: calibrated ? 'grilles confirmées · repères issus de l’analyse locale' : 'repères estimés · grilles à vérifier',
        warnings, note: 'Proposition fondée sur des marqueurs audio estimés, sans accès au MASTER ni automatisation PLAY.',
      });
    }

    const inDrops = markersOf(inA, 'drop', 0.45);
    for (const br of markersOf(outA, 'break', 0.42)) {
      for (const dr of inDrops.filter((m) => m.seconds <= 75)) {
        for (const bars of [8, 16]) {
          add('break-drop', 'Break → drop', br.seconds, dr.seconds, bars, Math.min(br.confidence, dr.confidence),
            'Faire coïncider le break du sortant et le drop entrant, après écoute.');
        }
      }
    }
    for (const od of markersOf(outA, 'drop', 0.45)) {
      for (const dr of inDrops.filter((m) => m.seconds <= 55)) {
        add('drop-drop', 'Drop → drop contrôlé', od.seconds, dr.seconds, 8, Math.min(od.confidence, dr.confidence) * 0.9,
          'Privilégie un cut, un effet ou une superposition très courte ; risque de clash.');
      }
    }
    if (Array.isArray(outA.envelope) && outA.envelope.length > 32 && Array.isArray(inA.envelope) && inA.envelope.length > 32) {
      const points = [];
      for (let t = 0; t < Math.min(0.65 * inDur, 96) && points.length < 3; t += 8 * inBar) {
        if (meanEnergy8(inA, t) > 0.33) points.push(t);
      }
      const first = alignedAtOrAfter(earliest + 16 * bar, fb, offset, 8);
      for (let t = first; t !== null && t < outDur - 16 * bar; t += 8 * bar) {
        if (meanEnergy8(outA, t) < 0.3) continue;
        for (const point of points) {
          for (const bars of [8, 16, 32]) {
            add('groove-groove', 'Groove → groove', t, point, bars, 0.57,
              'Deux passages rythmiques compatibles en énergie ; écouter les basses et mélodies.');
          }
        }
      }
    }
    if (calibrated) {
      const first = alignedAtOrAfter(earliest + 16 * bar, fb, offset, 8);
      for (let t = first; t !== null && t < outDur - 8 * bar; t += 8 * bar) {
        for (const bars of [8, 16]) {
          add('phrase-phrase', 'Phrase → phrase', t, 0, bars, 0.38,
            'Alignement métrique estimé : ce n’est pas une identification de phrase musicale.');
        }
      }
    }
    return options.sort((a, b) => b.score - a.score || a.launchAtSeconds - b.launchAtSeconds).slice(0, MAX_AUDIO_OPTIONS);
  }

  // ---- risk ----------------------------------------------------------------------

  function harmonyOf(a, b) {
    const reader = root.VexMoraCamelot;
    const x = reader ? reader.parts(a) : null;
    const y = reader ? reader.parts(b) : null;
    if (!x || !y) return 'unknown';
    if (x.num === y.num) return x.letter === y.letter ? 'same' : 'relative';
    const apart = Math.abs(x.num - y.num);
    return x.letter === y.letter && (apart === 1 || apart === 11) ? 'adjacent' : 'distant';
  }

  const SUNG = new Set(['vocal', 'vocals', 'chante', 'voix', 'sung']);
  const NOT_SUNG = new Set(['instrumental', 'no vocal', 'sans voix']);
  function vocalFlag(track, analysis) {
    for (const source of [track, analysis]) {
      if (!isObject(source)) continue;
      const raw = source.djVocals || source.vocals;
      const text = fold(raw);
      if (SUNG.has(text)) return true;
      if (NOT_SUNG.has(text)) return false;
    }
    return null;
  }

  const longnessOf = (bars) => (bars >= 32 ? 1 : bars >= 16 ? 0.55 : bars > 8 ? 0.3 : 0);

  function clashOf(p, option, bars) {
    const o = deck(option);
    const outA = p.outgoingAnalysis;
    const inA = p.incomingAnalysis;
    const launch = num(o.launchAtSeconds);
    let outBass = null;
    let inBass = null;
    if (launch !== null) {
      const bass = num(o.bassSwapAtSeconds);
      const finish = num(o.finishAtSeconds);
      let end = launch + 12;
      if (bass !== null && bass > launch) end = bass;
      else if (finish !== null && finish > launch) end = launch + 0.55 * (finish - launch);
      const len = Math.max(2, end - launch);
      const inLaunch = num(o.incomingLaunchAtSeconds) ?? 0;
      if (isObject(outA)) outBass = bandMean(outA.bassEnvelope, stepOf(outA), launch, launch + len);
      if (isObject(inA)) inBass = bandMean(inA.bassEnvelope, stepOf(inA), inLaunch, inLaunch + len);
    }
    const windowed = outBass !== null && inBass !== null;
    const summary = (a) => (isObject(a) && isObject(a.featureSummary) && num(a.featureSummary.bassEnergy) !== null ? a.featureSummary.bassEnergy / 100 : null);
    if (outBass === null) outBass = summary(outA);
    if (inBass === null) inBass = summary(inA);
    const bassClash = outBass !== null && inBass !== null && outBass >= 0.52 && inBass >= 0.52;
    const vocalClash = vocalFlag(p.from, outA) === true && vocalFlag(p.to, inA) === true;
    let penalty = 0;
    const warnings = [];
    if (bassClash) {
      const table = windowed ? [0.18, 0.11, 0.035] : [0.08, 0.05, 0.015];
      penalty += bars >= 32 ? table[0] : bars >= 16 ? table[1] : table[2];
      warnings.push(windowed
        ? 'Graves denses des deux côtés dans la fenêtre : évite de superposer les basses, échange-les tôt.'
        : 'Deux morceaux globalement riches en graves : confirme le bass swap au casque.');
    }
    if (vocalClash) {
      penalty += bars >= 32 ? 0.16 : bars >= 16 ? 0.1 : 0.04;
      warnings.push('Deux titres marqués chantés : évite un long chevauchement des voix.');
    }
    return { penalty, warnings, bassClash, vocalClash, windowed, outBass, inBass };
  }

  function transitionRisk(p, option) {
    const q = deck(p);
    const o = deck(option);
    const from = deck(q.from);
    const to = deck(q.to);
    const fb = num(from.bpm) > 0 ? from.bpm : num(deck(q.outgoingAnalysis).bpm);
    const tb = num(to.bpm) > 0 ? to.bpm : num(deck(q.incomingAnalysis).bpm);
    const tempoDelta = fb > 0 && tb > 0 ? Math.abs(fb - tb) / fb : null;
    const harmony = harmonyOf(from.key, to.key);
    const energyDelta = num(from.energy) > 0 && num(to.energy) > 0 ? Math.abs(from.energy - to.energy) : null;
    const bars = num(o.bars) ?? 0;
    const longness = longnessOf(bars);
    const warnings = [];
    let penalty = 0;
    if (tempoDelta !== null && tempoDelta > MISMATCH) {
      if (bars > 8) {
        penalty += 0.17 + 0.2 * longness;
        warnings.push('Écart BPM important : Quarnel privilégie une transition courte.');
      } else penalty += 0.02;
    }
    if (harmony === 'distant') {
      if (bars > 8) {
        penalty += 0.1 + 0.2 * longness;
        warnings.push('Tonalités éloignées : évite un long chevauchement mélodique.');
      } else penalty += 0.025;
    } else if (harmony === 'unknown' && bars >= 32) {
      penalty += 0.04;
      warnings.push('Tonalité inconnue : 32 mesures restent à confirmer à l’oreille.');
    }
    if (energyDelta !== null && energyDelta >= 28) {
      if (bars > 16) {
        penalty += 0.08 + 0.1 * longness;
        warnings.push('Écart d’énergie important : recouvrement long dépriorisé.');
      } else if (bars > 8) penalty += 0.035;
    }
    const clash = clashOf(q, o, bars);
    penalty += clash.penalty;
    for (const w of clash.warnings) if (!warnings.includes(w)) warnings.push(w);
    penalty = r2(clamp(penalty, 0, 0.78));
    const level = penalty >= 0.28 ? 'high' : penalty >= 0.1 ? 'medium' : 'low';
    return {
      penalty, level, label: { high: 'RISQUE ÉLEVÉ', medium: 'RISQUE MODÉRÉ', low: 'RISQUE FAIBLE' }[level],
      harmony, tempoDelta, energyDelta, bassClash: clash.bassClash, vocalClash: clash.vocalClash,
      bassWindowConfirmed: clash.windowed, outgoingBass: clash.outBass, incomingBass: clash.inBass,
      clashPenalty: r2(clash.penalty), warnings,
    };
  }

  // ---- exit and entry windows ------------------------------------------------------

  const EXIT = {
    weights: { 'drop-drop': 0.35, 'groove-groove': 0.55, 'phrase-phrase': 0.82, 'break-drop': 0.95 },
    bass: [[0.3, 0.07], [0.4, 0.045], [0.5, 0.02]], bassHigh: [[0.74, -0.07], [0.64, -0.04]],
    energy: [0.36, 0.018], energyHigh: [0.82, -0.015],
    support: (kind, mode) => (kind === 'outro' ? 0.075 : kind === 'break' && mode === 'break-drop' ? 0.05 : kind === 'break' && mode === 'phrase-phrase' ? 0.025 : 0),
    reachBars: 8,
    labels: ['SORTIE TRÈS PROPRE', 'SORTIE PROPRE', 'SORTIE CORRECTE', 'SORTIE CHARGÉE', 'SORTIE À CONFIRMER'],
  };
  const ENTRY = {
    weights: { 'drop-drop': 0.25, 'groove-groove': 0.72, 'break-drop': 0.88, 'phrase-phrase': 0.95 },
    bass: [[0.3, 0.065], [0.4, 0.04], [0.5, 0.015]], bassHigh: [[0.76, -0.075], [0.65, -0.045]],
    energy: [0.34, 0.015], energyHigh: [0.86, -0.015],
    support: (kind, mode) => (kind === 'intro' ? 0.075 : kind === 'break' && mode === 'groove-groove' ? 0.028
      : kind === 'build' && mode === 'break-drop' ? 0.022 : kind === 'break' && mode === 'phrase-phrase' ? 0.018 : 0),
    reachBars: 6,
    labels: ['ENTRÉE TRÈS PROPRE', 'ENTRÉE PROPRE', 'ENTRÉE CORRECTE', 'ENTRÉE CHARGÉE', 'ENTRÉE À CONFIRMER'],
  };

  function windowScore(side, analysis, option, start, span, bar) {
    const mode = option.mode;
    const a = deck(analysis);
    const step = stepOf(a);
    const bass = bandMean(a.bassEnvelope, step, start, start + span);
    const energy = bandMean(a.envelope, step, start, start + span);
    let bassAdj = 0;
    if (bass !== null) {
      const low = side.bass.find(([limit]) => bass <= limit);
      const high = side.bassHigh.find(([limit]) => bass >= limit);
      bassAdj = low ? low[1] : high ? high[1] : 0;
    }
    let energyAdj = 0;
    if (energy !== null) energyAdj = energy <= side.energy[0] ? side.energy[1] : energy >= side.energyHigh[0] ? side.energyHigh[1] : 0;
    const reach = side.reachBars * bar;
    let support = 0;
    let role = null;
    for (const m of Array.isArray(a.markers) ? a.markers : []) {
      if (!isObject(m) || num(m.seconds) === null) continue;
      const distance = Math.abs(m.seconds - start);
      const bonus = side.support(m.kind, mode);
      if (!bonus || distance > reach) continue;
      const value = bonus * clamp(num(m.confidence) ?? 0, 0, 1) * (1 - distance / reach);
      if (value > support) {
        support = value;
        role = m.kind;
      }
    }
    let adjustment = (bassAdj + energyAdj) * (side.weights[mode] ?? 1) + support;
    if (option.basis === CUE_BASIS) adjustment = Math.max(-0.025, adjustment);
    adjustment = r2(clamp(adjustment, -0.08, 0.11));
    let quality = null;
    if (bass !== null) quality = clamp(Math.round((1 - bass) * 88 + (energy !== null ? (1 - energy) * 8 : 0) + support * 100), 0, 100);
    else if (support > 0) quality = clamp(Math.round(64 + support * 180), 0, 100);
    return { adjustment, quality, label: windowLabel(side, quality), bass, energy, roleSupport: Math.round(support * 1000) / 1000, role };
  }

  function windowLabel(side, quality) {
    if (quality === null) return side.labels[4];
    return quality >= 78 ? side.labels[0] : quality >= 64 ? side.labels[1] : quality >= 50 ? side.labels[2] : side.labels[3];
  }
  const unsure = (side) => ({ adjustment: 0, quality: null, label: side.labels[4], bass: null, energy: null, roleSupport: 0, role: null });

  function exitWindow(p, option) {
    const q = deck(p);
    const o = deck(option);
    const bpm = num(deck(q.from).bpm) > 0 ? q.from.bpm : num(deck(q.outgoingAnalysis).bpm);
    const launch = num(o.launchAtSeconds);
    if (!(bpm > 0) || launch === null) return unsure(EXIT);
    const bar = barOf(bpm);
    const bass = num(o.bassSwapAtSeconds);
    const end = bass !== null && bass > launch ? bass : num(o.finishAtSeconds) ?? launch;
    let span = Math.min(end - launch, 8 * bar);
    if (span <= bar) span = Math.max(2 * bar, 4);
    return windowScore(EXIT, q.outgoingAnalysis, o, launch, span, bar);
  }

  function entryWindow(p, option) {
    const q = deck(p);
    const o = deck(option);
    const bpm = num(deck(q.to).bpm) > 0 ? q.to.bpm : num(deck(q.incomingAnalysis).bpm);
    const start = num(o.incomingLaunchAtSeconds) ?? 0;
    if (!(bpm > 0)) return { ...unsure(ENTRY), startSeconds: start };
    const bar = barOf(bpm);
    const marker = num(o.incomingMarkerAtSeconds);
    let span = marker !== null && marker > start ? Math.min(marker - start, 8 * bar) : 8 * bar;
    if (span <= bar) span = Math.max(2 * bar, 4);
    const duration = num(deck(q.incomingAnalysis).durationSeconds);
    if (duration !== null) span = Math.max(1, Math.min(span, duration - start));
    return { ...windowScore(ENTRY, q.incomingAnalysis, o, start, span, bar), startSeconds: start };
  }

  // ---- quality and actions ---------------------------------------------------------

  function baseOf(option) {
    if (num(option.baseScore) !== null) return option.baseScore;
    if (num(option.score) !== null) return option.score;
    if ('confidence' in option) return clamp((num(option.confidence) ?? 0) / 100, 0.3, 0.9);
    return 0.4;
  }

  function transitionQuality(p, option, risk, exit, entry) {
    const q = deck(p);
    const o = deck(option);
    const rk = risk || transitionRisk(q, o);
    const ex = exit || exitWindow(q, o);
    const en = entry || entryWindow(q, o);
    const cue = o.basis === CUE_BASIS;
    let structure = clamp(Math.round(35 + baseOf(o) * 70), 40, 98);
    if (cue) structure = Math.max(88, structure);
    const safety = clamp(Math.round(100 - rk.penalty * 110), 15, 100);
    let weighted = 0.3 * structure + 0.38 * safety;
    let weights = 0.68;
    for (const w of [ex.quality, en.quality]) {
      if (w === null || w === undefined) continue;
      weighted += 0.16 * w;
      weights += 0.16;
    }
    let score = clamp(Math.round(weighted / weights), 0, 100);
    const both = bothConfirmed(q);
    const fast = rk.tempoDelta !== null && rk.tempoDelta > MISMATCH;
    const caps = [];
    if (!both) caps.push(cue ? 74 : 64);
    if (rk.level === 'high') caps.push(57);
    if (rk.bassClash && rk.vocalClash) caps.push(54);
    if (rk.harmony === 'distant' && fast) caps.push(54);
    const exq = ex.quality ?? null;
    const enq = en.quality ?? null;
    if ((exq !== null && exq < 35) || (enq !== null && enq < 35)) caps.push(64);
    if (exq !== null && enq !== null && exq < 45 && enq < 45) caps.push(55);
    for (const cap of caps) score = Math.min(score, cap);
    const label = score >= 86 ? 'EXCELLENTE' : score >= 72 ? 'BONNE' : score >= 58 ? 'À PRÉPARER' : 'RISQUÉE';
    const reasons = [];
    if (rk.bassClash && rk.vocalClash) reasons.push('Graves + voix à surveiller');
    else if (rk.bassClash) reasons.push('Graves denses');
    else if (rk.vocalClash) reasons.push('Chevauchement vocal');
    if (fast) reasons.push('Écart BPM important');
    if (rk.harmony === 'distant') reasons.push('Tonalités éloignées');
    if (rk.energyDelta !== null && rk.energyDelta >= 28) reasons.push('Écart d’énergie important');
    if (exq !== null && exq < 50) reasons.push('Sortie chargée');
    if (enq !== null && enq < 50) reasons.push('Entrée chargée');
    if (reasons.length < 2 && exq !== null && enq !== null && exq >= 70 && enq >= 70) reasons.push('Sortie + entrée propres');
    if (reasons.length < 2 && rk.level === 'low') reasons.push('Risque musical faible');
    if (reasons.length < 2 && cue) reasons.push('Repères DJ explicites');
    if (!reasons.length) reasons.push(both ? 'Transition à confirmer au casque' : 'Données partielles · contrôle casque');
    return { score, label, reasons: reasons.slice(0, 2), structureScore: structure, safetyScore: safety };
  }

  const ACTIONS = {
    analysis: ['ANALYSER LES DEUX FICHIERS', 'Le score est plafonné tant que les deux analyses locales ne sont pas confirmées.', 'analysis'],
    track: ['CHANGER DE PISTE', 'Trop de compromis se cumulent pour garantir une transition propre ; choisis une alternative du Zezared.', 'track'],
    vocalLong: ['RACCOURCIR À 8 MESURES', 'Réduis le recouvrement et fais entrer la nouvelle voix après la sortie de l’ancienne.', 'vocal'],
    vocalShort: ['ÉVITER LE CHEVAUCHEMENT VOCAL', 'Coupe ou baisse la voix sortante avant d’ouvrir la voix entrante.', 'vocal'],
    bass: ['BASS SWAP PLUS TÔT', 'Échange les graves dans la première moitié du mix et évite de laisser les deux basses ensemble.', 'bass'],
    shorten: ['RACCOURCIR À 8 MESURES', 'Privilégie un passage court/percussif : le long chevauchement augmente le risque BPM ou harmonique.', 'shorten'],
    window: ['CHANGER DE FENÊTRE', 'Essaie une autre fenêtre proposée : la zone de sortie actuelle est trop chargée.', 'window'],
    entry: ['CHANGER LE POINT D’ENTRÉE', 'Utilise une intro ou un Hot Cue plus aéré si disponible.', 'entry'],
    energy: ['RÉDUIRE LE RECOUVREMENT', 'Fais le bass swap plus tôt et limite la superposition pour absorber l’écart d’énergie.', 'energy'],
    headphones: ['PRÉPARER AU CASQUE', 'La transition reste exploitable mais demande une vérification manuelle du calage et de la phrase.', 'headphones'],
  };
  const action = ([label, detail, type]) => ({ label, detail, type });

  function transitionActions(p, option, risk, exit, entry, quality) {
    const q = deck(p);
    const o = deck(option);
    const rk = risk || transitionRisk(q, o);
    const ex = exit || exitWindow(q, o);
    const en = entry || entryWindow(q, o);
    const qu = quality || transitionQuality(q, o, rk, ex, en);
    if (num(qu.score) === null || qu.score >= 72) return [];
    if (!bothConfirmed(q)) return [action(ACTIONS.analysis)];
    const bars = num(o.bars) ?? 0;
    const delta = rk.tempoDelta ?? 0;
    const chosen = [];
    const take = (key, when) => {
      if (when && !chosen.some((a) => a[0] === ACTIONS[key][0])) chosen.push(ACTIONS[key]);
    };
    take('track', qu.score < 45 || delta > 0.1 || (rk.harmony === 'distant' && delta > MISMATCH && rk.level === 'high'));
    take('vocalLong', rk.vocalClash && bars > 8);
    take('vocalShort', rk.vocalClash && bars <= 8);
    take('bass', rk.bassClash);
    take('shorten', (delta > MISMATCH || rk.harmony === 'distant') && bars > 8);
    take('window', ex.quality !== null && ex.quality !== undefined && ex.quality < 50);
    take('entry', en.quality !== null && en.quality !== undefined && en.quality < 50);
    take('energy', rk.energyDelta !== null && rk.energyDelta >= 28);
    take('headphones', !chosen.length);
    return chosen.slice(0, 2).map(action);
  }

  function scoreFields(quality, actions) {
    const first = actions[0];
    return {
      transitionScore: quality.score, transitionLabel: quality.label, transitionReasons: quality.reasons,
      transitionStructureScore: quality.structureScore, transitionSafetyScore: quality.safetyScore,
      transitionActions: actions, transitionAction: first ? first.label : '',
      transitionActionDetail: first ? first.detail : '', transitionActionType: first ? first.type : '',
    };
  }

  function rankTransitionOptions(p, options) {
    const q = deck(p);
    const ranked = (Array.isArray(options) ? options : []).filter(isObject).map((option) => {
      const risk = transitionRisk(q, option);
      const exit = exitWindow(q, option);
      const entry = entryWindow(q, option);
      const warnings = unique([...(Array.isArray(option.warnings) ? option.warnings : []), ...risk.warnings]);
      if (exit.quality !== null && exit.quality < 45 && !warnings.some((w) => /sortie charg/i.test(w))) {
        warnings.push('Zone de sortie chargée : Quarnel préfère une autre phrase si elle est musicalement équivalente.');
      }
      if (entry.quality !== null && entry.quality < 45 && !warnings.some((w) => /entrée charg/i.test(w))) {
        warnings.push('Zone d’entrée chargée : Quarnel préfère un départ entrant plus aéré si une alternative comparable existe.');
      }
      const base = num(option.score) ?? baseOf(option);
      const scored = { ...option, baseScore: base };
      const quality = transitionQuality(q, scored, risk, exit, entry);
      const actions = transitionActions(q, scored, risk, exit, entry, quality);
      return {
        ...scored, score: r2(base - risk.penalty + exit.adjustment + entry.adjustment), warnings,
        riskPenalty: risk.penalty, riskLevel: risk.level, riskLabel: risk.label, harmonyRisk: risk.harmony,
        tempoRiskDelta: risk.tempoDelta, energyRiskDelta: risk.energyDelta, bassClash: risk.bassClash,
        vocalClash: risk.vocalClash, bassWindowConfirmed: risk.bassWindowConfirmed, clashPenalty: risk.clashPenalty,
        exitWindowScore: exit.quality, exitWindowLabel: exit.label, exitWindowAdjustment: exit.adjustment,
        exitBassDensity: exit.bass, exitRoleSupport: exit.roleSupport, exitRole: exit.role,
        entryWindowScore: entry.quality, entryWindowLabel: entry.label, entryWindowAdjustment: entry.adjustment,
        entryBassDensity: entry.bass, entryRoleSupport: entry.roleSupport, entryRole: entry.role,
        entryStartSeconds: entry.startSeconds, ...scoreFields(quality, actions),
      };
    });
    return ranked.sort((a, b) => b.score - a.score
      || (b.exitWindowScore ?? 0) - (a.exitWindowScore ?? 0)
      || (b.entryWindowScore ?? 0) - (a.entryWindowScore ?? 0)
      || a.riskPenalty - b.riskPenalty
      || (num(a.bars) ?? 99) - (num(b.bars) ?? 99)
      || (num(a.launchAtSeconds) ?? 0) - (num(b.launchAtSeconds) ?? 0));
  }

  function annotate(p, plan) {
    const risk = transitionRisk(p, plan);
    const exit = exitWindow(p, plan);
    const entry = entryWindow(p, plan);
    const quality = transitionQuality(p, plan, risk, exit, entry);
    const out = { ...plan, ...scoreFields(quality, transitionActions(p, plan, risk, exit, entry, quality)) };
    if (!('exitWindowScore' in plan)) Object.assign(out, { exitWindowScore: exit.quality, exitWindowLabel: exit.label });
    if (!('entryWindowScore' in plan)) Object.assign(out, { entryWindowScore: entry.quality, entryWindowLabel: entry.label });
    return out;
  }

  // ---- outro plan ------------------------------------------------------------------

  const refusal = (status, message) => ({ status, message });
  const validationOf = (p) => (deck(p.outgoingAnalysis).gridValidation === 'xml-audio-crosscheck'
    && deck(p.incomingAnalysis).gridValidation === 'xml-audio-crosscheck' ? 'xml-audio-crosscheck' : 'manual');

  function countdown(launch, elapsed, ready) {
    if (!ready || elapsed === null) return { countdownSeconds: null, countdownLabel: '—' };
    const seconds = r2(launch - elapsed);
    return { countdownSeconds: seconds, countdownLabel: seconds > 0 ? fmt(seconds) : 'MAINTENANT / DÉPASSÉ' };
  }

  // The outro plan with what the plan choice also needs: the live mismatches.
  function outroPlan(p) {
    const q = deck(p);
    const none = { plan: null, liveMismatch: false, durationMismatch: false, mismatchWarnings: [] };
    if (!bothConfirmed(q)) {
      return { ...none, plan: refusal('needs-two-files', 'Analyse et confirme les fichiers du morceau sortant et du morceau entrant pour préparer leurs deux structures.') };
    }
    const outA = q.outgoingAnalysis;
    const inA = q.incomingAnalysis;
    const from = deck(q.from);
    const to = deck(q.to);
    const duration = num(outA.durationSeconds);
    const inDuration = num(inA.durationSeconds);
    if (duration === null || duration < 20 || inDuration === null || inDuration < 20) {
      return { ...none, plan: refusal('insufficient', 'Durée manquante ou trop courte : aucun timecode de transition calculé.') };
    }
    const fb = tempo(outA.bpm);
    const tb = tempo(inA.bpm);
    if (!fb || !tb) return { ...none, plan: refusal('insufficient', 'BPM valide obligatoire pour les deux pistes (60 à 220).') };
    const bar = barOf(fb);
    const inBar = barOf(tb);
    const tempoRisk = Math.abs(tb - fb) > MISMATCH * fb;
    const bars = tempoRisk ? Math.min(phraseOf(q), 8) : phraseOf(q);
    const phrase = bars * bar;
    const confirmedGrid = outA.gridCalibrated === true && inA.gridCalibrated === true && num(outA.beatOffsetSeconds) !== null && num(inA.beatOffsetSeconds) !== null;
    const drift = (deckBpm, analysed) => num(deckBpm) > 0 && Math.abs(deckBpm - analysed) / analysed > 0.025;
    const liveMismatch = drift(from.bpm, fb) || drift(to.bpm, tb);
    const elapsed = num(from.elapsedSeconds);
    const remaining = num(from.remainingSeconds);
    const durationMismatch = elapsed !== null && remaining !== null && remaining >= 0 && Math.abs(elapsed + remaining - duration) > 4;
    const mismatchWarnings = [];
    if (liveMismatch) mismatchWarnings.push('Le BPM de lecture diffère du BPM analysé : repères du fichier non synchronisés avec Rekordbox.');
    if (durationMismatch) mismatchWarnings.push('La durée annoncée par Rekordbox diffère du fichier : vérifie qu’il s’agit de la même version.');
    const base = { liveMismatch, durationMismatch, mismatchWarnings };
    const gridReady = confirmedGrid && !liveMismatch && !durationMismatch;
    const futureStart = elapsed !== null ? elapsed + 1.5 : 0;
    const intro = markersOf(inA, 'intro', 0.36).find((m) => m.seconds >= 2 * inBar && m.seconds <= 2 * bars * inBar) || null;
    const overlap = phrase;
    const minTail = Math.min(overlap, 8 * bar);
    const fits = (m) => m.seconds >= futureStart && m.seconds + minTail < duration - 1;
    let anchor = markersOf(outA, 'outro', 0.44).find(fits) || null;
    let basis = anchor ? 'outro' : 'end';
    if (!anchor && ['rise', 'peak', 'change'].includes(q.direction)) {
      anchor = markersOf(outA, 'break', 0.58).find(fits) || null;
      if (anchor) basis = 'break';
    }
    const ideal = anchor ? anchor.seconds : duration - overlap;
    if (!(ideal > 0)) return { ...base, plan: refusal('insufficient', 'Morceau sortant trop court pour ce recouvrement.') };
    const lead = gridReady ? clamp(inA.beatOffsetSeconds, 0, 15) * (tb / fb) : 0;
    const offset = num(outA.beatOffsetSeconds) ?? 0;
    const line = alignedAtOrAfter(Math.max(futureStart + lead, ideal + lead), fb, offset, 8);
    if (line === null) return { ...base, plan: refusal('insufficient', 'Grille BPM inutilisable.') };
    let launch = line - lead;
    if (gridReady && launch - ideal > 4 * bar && launch - 8 * bar >= futureStart) launch -= 8 * bar;
    if (duration - launch < minTail) {
      const next = alignedAtOrAfter(futureStart + lead, fb, offset, 8);
      launch = next === null ? duration : next - lead;
      basis = 'remaining';
      anchor = null;
      if (duration - launch < 8 * bar - 1) {
        return { ...base, plan: refusal('too-late', 'La fenêtre de mix analysée est passée ou il reste trop peu de musique ; prépare une transition courte à l’oreille.') };
      }
    }
    const actual = Math.min(overlap, duration - launch - 1);
    if (actual < 4 * bar) return { ...base, plan: refusal('too-late', 'Il reste trop peu de matière audio pour proposer une transition structurée.') };
    const introToBass = intro ? intro.seconds * (tb / fb) : Math.min(8 * bar, 0.55 * actual);
    let bass = launch + clamp(introToBass, Math.min(4 * bar, 0.3 * actual), Math.max(4 * bar, 0.8 * actual));
    const finish = launch + actual;
    if (bass > finish - 2 * bar) bass = launch + Math.max(2 * bar, 0.5 * actual);
    const warnings = [];
    if (actual + 1 < phrase) warnings.push(`Outro trop court : recouvrement réduit à environ ${Math.round(actual / bar)} mesures (au lieu de ${bars}).`);
    if (!confirmedGrid) warnings.push('Les grilles des deux pistes doivent être vérifiées pour fiabiliser les temps.');
    if (tempoRisk) warnings.push('Écart de tempo important : coupe courte conseillée, sans promesse de beatmatch.');
    warnings.push(...mismatchWarnings);
    if (basis === 'end' || basis === 'remaining') warnings.push('Aucun outro fiable détecté : point de sortie déduit de la durée, à confirmer à l’oreille.');
    if (!intro) warnings.push('Fin d’intro entrante non détectée : bass swap basé sur la phrase choisie.');
    if (lead > 0) warnings.push(`Départ avancé de ${lead.toFixed(2)} s pour aligner le premier temps confirmé du morceau entrant.`);
    const validation = validationOf(q);
    const plan = {
      status: 'ready', mode: 'outro', label: 'Outro → intro',
      launchAtSeconds: r2(launch), bassSwapAtSeconds: r2(bass), finishAtSeconds: r2(finish),
      launchLabel: fmt(launch), bassSwapLabel: fmt(bass), finishLabel: fmt(finish),
      incomingLaunchAtSeconds: 0, incomingBassAtSeconds: r2(bass - launch), incomingFinishAtSeconds: r2(finish - launch),
      bars, actualOverlapBars: r2(actual / bar), basis,
      basisLabel: { outro: 'début d’outro probable', break: 'break probable', remaining: 'prochaine phrase encore disponible', end: 'fin du fichier sortant' }[basis],
      gridReady, gridValidation: validation,
      precision: !gridReady ? 'horaires estimés · calage à vérifier'
        : validation === 'xml-audio-crosscheck' ? 'grilles XML corroborées avec audio · phrase à vérifier' : 'grille déclarée vérifiée par le DJ · horloge Bridge estimée',
      confidence: anchor ? Math.round(anchor.confidence * 100) : null,
      estimatedIntro: intro ? r2(intro.seconds) : null, warnings,
      ...countdown(launch, elapsed, gridReady),
      note: 'Timecodes rapportés au fichier sortant. Aucune lecture du canal master ni commande PLAY / EQ.',
    };
    return { ...base, plan };
  }

  // ---- plan choice -----------------------------------------------------------------

  function timingPlan(p) {
    const q = deck(p);
    const mode = modeOf(q);
    const outro = outroPlan(q);
    const ranked = rankTransitionOptions(q, [...cueTransitionOptions(q), ...transitionOptions(q)]);
    const ready = outro.plan.status === 'ready';
    const elapsed = elapsedOf(q);
    if (mode === 'outro' && ready && !ranked.some((o) => o.mode === 'outro')) {
      return { ...annotate(q, outro.plan), alternatives: ranked.slice(0, 3) };
    }
    if (!ready) {
      if (!ranked.length) return outro.plan;
      const chosen = (mode !== 'auto' && ranked.find((o) => o.mode === mode)) || ranked[0];
      return {
        ...chosen, status: 'ready', gridValidation: validationOf(q), countdownSeconds: null, countdownLabel: '—',
        alternatives: ranked.filter((o) => o !== chosen),
      };
    }
    const chosen = mode !== 'auto'
      ? ranked.find((o) => o.mode === mode)
      : ranked.find((o) => o.score >= 0.43 && o.launchAtSeconds >= (elapsed ?? 0) + 1.5 - EPS);
    if (!chosen) {
      if (mode !== 'auto' && mode !== 'outro') {
        return {
          status: 'unsupported-mode', alternatives: ranked,
          message: 'Aucun repère audio ou Hot Cue fiable pour cette transition. Un horaire BPM peut être proposé séparément comme hypothèse, sans localiser réellement le break/drop.',
        };
      }
      return { ...annotate(q, outro.plan), alternatives: ranked };
    }
    const gridReady = chosen.gridReady === true && !outro.liveMismatch && !outro.durationMismatch;
    const o = outro.plan;
    const outroAlternative = {
      mode: 'outro', label: 'Outro → intro (alternative)', launchLabel: o.launchLabel, bassSwapLabel: o.bassSwapLabel,
      finishLabel: o.finishLabel, bars: o.bars, confidence: o.confidence,
    };
    return {
      ...chosen, status: 'ready', gridReady, gridValidation: validationOf(q),
      ...countdown(chosen.launchAtSeconds, elapsed, gridReady),
      alternatives: [...ranked.filter((x) => x !== chosen).slice(0, 2), outroAlternative].slice(0, 3),
      warnings: unique([...(chosen.warnings || []), ...outro.mismatchWarnings]),
    };
  }

  // ---- tempo-only estimate -----------------------------------------------------------

  const HORIZON = { auto: 16, 'groove-groove': 8, 'phrase-phrase': 16, 'break-drop': 24, 'drop-drop': 0, outro: 0 };
  const META_LABELS = {
    auto: 'prochaine phrase BPM estimée', 'groove-groove': 'groove possible · fenêtre BPM NON identifiée',
    'phrase-phrase': 'phrase métrique estimée', 'break-drop': 'break → drop demandé · aucun break/drop repéré',
    'drop-drop': 'drop → drop demandé · impacts non localisés', outro: 'fin de morceau · estimation BPM',
  };

  function metadataPlan(p) {
    const q = deck(p);
    const mode = modeOf(q);
    const from = deck(q.from);
    const fb = tempo(from.bpm);
    const tb = tempo(deck(q.to).bpm);
    const elapsed = num(from.elapsedSeconds);
    const remaining = num(from.remainingSeconds);
    const duration = elapsed !== null && remaining !== null && remaining >= 0 ? elapsed + remaining : num(from.durationSeconds);
    if (!fb || !tb || duration === null || duration < 45) {
      return refusal('insufficient', 'BPM et durée Rekordbox nécessaires pour un décompte indicatif.');
    }
    const bar = barOf(fb);
    const differ = Math.abs(tb - fb) / fb > MISMATCH;
    const bars = differ ? 8 : phraseOf(q);
    const overlap = bars * bar;
    const earliest = elapsed !== null ? elapsed + Math.max(3, 2 * bar) : 0;
    const cueOptions = cueTransitionOptions(q);
    const rankedCues = rankTransitionOptions(q, cueOptions);
    const cue = mode === 'auto' ? rankedCues[0] : rankedCues.find((o) => o.mode === mode);
    if (cue) {
      return {
        ...cue, status: 'metadata', gridReady: false, precision: 'Hot Cues / Memory Cues Rekordbox non corroborés par audio',
        alternatives: rankedCues.filter((o) => o !== cue).slice(0, 3),
      };
    }
    const horizon = HORIZON[mode] ?? 16;
    const desired = mode === 'outro' ? duration - overlap : earliest + horizon * bar;
    const grid = Array.isArray(q.outgoingGrid) ? q.outgoingGrid : [];
    const offset = isObject(grid[0]) && Number(grid[0].beat) === 1 ? num(grid[0].start) ?? 0 : 0;
    const launch = alignedAtOrAfter(Math.max(earliest, desired), fb, offset, 8);
    if (launch === null || launch + 4 * bar > duration - 1) {
      return refusal('too-late', `Fenêtre de ${mode} indisponible à ce stade du morceau. Sélectionne une autre transition ou effectue un changement court à l’oreille.`);
    }
    const actual = Math.min(overlap, duration - launch - 1);
    if (actual < 4 * bar) return refusal('too-late', 'Plus assez de piste pour proposer un recouvrement.');
    const bass = launch + Math.min(mode === 'drop-drop' ? 2 * bar : 8 * bar, 0.5 * actual);
    const finish = launch + actual;
    const labels = unique(cueOptions.map((o) => o.label));
    const warnings = ['ATTENTION : horaire BPM provisoire sans écoute audio, ni break ni drop détectés. Vérifie la phrase et le point de lancement au casque.'];
    if (differ) warnings.push('Écart tempo important : transition limitée à 8 mesures.');
    if (mode !== 'outro') warnings.push('Le mode sélectionné change le compte à rebours, mais nécessite des cues nommés ou l’analyse locale pour identifier sa vraie fenêtre.');
    return annotate(q, {
      status: 'metadata', mode, label: META_LABELS[mode] || META_LABELS.auto, basis: 'metadata', basisLabel: META_LABELS[mode] || META_LABELS.auto,
      launchAtSeconds: r2(launch), bassSwapAtSeconds: r2(bass), finishAtSeconds: r2(finish),
      launchLabel: fmt(launch), bassSwapLabel: fmt(bass), finishLabel: fmt(finish),
      incomingLaunchAtSeconds: 0, incomingBassAtSeconds: r2(bass - launch), bars, actualOverlapBars: r2(actual / bar),
      confidence: null, gridReady: false,
      cueSummary: labels.length ? `Autres fenêtres identifiées à partir de tes cues : ${labels.join(', ')}`
        : 'Aucun couple de cues nommés suffisamment explicites pour identifier cette transition.',
      precision: 'HYPOTHÈSE TEMPO / GRILLE XML : événement musical non identifié', warnings,
      note: 'L’hypothèse musicale est distincte d’une transition vérifiée. Quarnel ne commande aucun deck.',
      alternatives: [],
    });
  }

  // ---- bridge and recovery ---------------------------------------------------------

  function leg(a, b) {
    if (!isObject(a) || !isObject(b)) return { score: null, risk: null, riskLabel: 'RISQUE INCONNU', reason: 'Données insuffisantes.' };
    const risk = transitionRisk({ from: a, to: b }, { bars: 16 });
    let score = clamp(Math.round(100 - risk.penalty * 125), 0, 100);
    const reader = root.VexMoraCamelot;
    const known = [
      num(a.bpm) > 0 && num(b.bpm) > 0,
      !!reader && !!reader.parts(a.key) && !!reader.parts(b.key),
      num(a.energy) > 0 && num(b.energy) > 0,
    ].filter(Boolean).length;
    if (known < 2) score = Math.min(score, 68);
    const delta = risk.tempoDelta ?? 0;
    let reason = 'BPM, tonalité et énergie compatibles.';
    if (risk.bassClash && risk.vocalClash) reason = 'Graves + voix à surveiller.';
    else if (delta > 0.1) reason = 'Écart BPM important.';
    else if (risk.harmony === 'distant' && delta > MISMATCH) reason = 'BPM + tonalité éloignés.';
    else if (risk.bassClash) reason = 'Graves denses des deux côtés.';
    else if (risk.vocalClash) reason = 'Chevauchement vocal à éviter.';
    else if (risk.harmony === 'distant') reason = 'Tonalités éloignées.';
    else if (risk.energyDelta !== null && risk.energyDelta >= 28) reason = 'Écart d’énergie à surveiller.';
    else if (delta > MISMATCH) reason = 'Écart BPM à surveiller.';
    const riskLabel = { high: 'RISQUE ÉLEVÉ', medium: 'RISQUE MODÉRÉ', low: 'FAIBLE RISQUE' }[risk.level];
    return { score, risk, riskLabel, reason };
  }

  function transitionBridgeScore(from, bridge, target, firstScore) {
    const one = leg(from, bridge);
    const two = leg(bridge, target);
    const given = num(firstScore);
    const first = given !== null ? clamp(Math.round(given), 0, 100) : one.score;
    const second = two.score;
    const result = {
      score: null, firstScore: first, secondScore: second, label: 'PASSERELLE À CONFIRMER', risk: two.risk,
      firstRisk: one.risk, secondRisk: two.risk, firstRiskLabel: one.riskLabel, secondRiskLabel: two.riskLabel,
      firstReason: one.reason, secondReason: two.reason,
    };
    if (first === null || second === null) return result;
    const score = Math.round(0.72 * Math.min(first, second) + 0.28 * ((first + second) / 2));
    result.score = score;
    result.label = score >= 82 ? 'PASSERELLE TRÈS FAVORABLE' : score >= 70 ? 'PASSERELLE FAVORABLE' : score >= 60 ? 'PASSERELLE POSSIBLE' : 'PASSERELLE FAIBLE';
    return result;
  }

  const points = (v) => (num(v) === null ? null : clamp(Math.round(v), 0, 100));
  const signed = (gain) => `${gain >= 0 ? '+' : ''}${gain} pt${Math.abs(gain) > 1 ? 's' : ''}`;

  function transitionRecoveryDecision(directScore, alternative, bridge) {
    const direct = points(directScore) ?? 0;
    const altScore = isObject(alternative) ? points(alternative.score) : null;
    const bridgeScore = isObject(bridge) ? points(bridge.score) : null;
    const choices = [{ type: 'keep', label: 'GARDER', score: direct, utility: direct }];
    if (altScore !== null) choices.push({ type: 'alternative', label: 'REMPLACER', score: altScore, utility: altScore - 1 });
    if (bridgeScore !== null) choices.push({ type: 'bridge', label: 'PASSERELLE', score: bridgeScore, utility: bridgeScore - 4 });
    let best = choices[0];
    for (const c of choices.slice(1)) if (c.utility > best.utility || (c.utility === best.utility && c.score > best.score)) best = c;
    if (direct >= 58 && ((best.type === 'alternative' && best.score - direct < 5) || (best.type === 'bridge' && best.score - direct < 7))) best = choices[0];
    const gain = best.score - direct;
    let reason;
    if (best.type === 'alternative') reason = `Meilleure compatibilité directe · ${signed(gain)} vs garder.`;
    else if (best.type === 'bridge') {
      const legs = [points(bridge.firstScore), points(bridge.secondScore)].filter((v) => v !== null);
      const weak = legs.length ? Math.min(...legs) : bridgeScore;
      reason = `Deux étapes plus équilibrées · maillon faible ${weak}% · ${signed(gain)} vs garder.`;
    } else if (direct < 58) reason = 'Aucune alternative ne gagne assez de sécurité pour justifier le changement.';
    else if (direct < 72) reason = 'Transition exploitable avec la correction du Coach ; les alternatives ne gagnent pas assez.';
    else reason = 'Transition actuelle à conserver.';
    return { type: best.type, label: best.label, score: best.score, directScore: direct, gain, reason };
  }

  // The keep / replace / bridge offer for a weak planned transition. `suggestions`
  // are {track, score, played}; `identity` names a track.
  function recoveryOptions({ plan, outgoing, incoming, suggestions, identity }) {
    const direct = isObject(plan) ? num(plan.transitionScore) : null;
    if (direct === null || direct >= 72 || !isObject(incoming)) return null;
    const id = typeof identity === 'function' ? identity : (t) => `${fold(t.artist)}|${fold(t.title)}`;
    const skip = new Set([id(incoming), isObject(outgoing) ? id(outgoing) : null]);
    const candidates = (Array.isArray(suggestions) ? suggestions : [])
      .filter((s) => isObject(s) && isObject(s.track) && !s.played && !skip.has(id(s.track)));
    if (!candidates.length) return null;
    const scoreOf = (s) => points(s.score);
    const altCandidate = candidates.find((s) => (scoreOf(s) ?? -1) >= 68) || null;
    const alternative = altCandidate ? { track: altCandidate.track, score: scoreOf(altCandidate) } : null;
    const bestBridge = (list) => {
      let best = null;
      for (const s of list) {
        const b = transitionBridgeScore(isObject(outgoing) ? outgoing : {}, s.track, incoming, s.score);
        if (b.score === null || b.score < 64 || b.secondScore < 58) continue;
        if (!best || b.score > best.score) best = { ...b, track: s.track };
      }
      return best;
    };
    let bridge = bestBridge(candidates);
    if (bridge && alternative && bridge.track === alternative.track && candidates.length >= 2) {
      bridge = bestBridge(candidates.filter((s) => s !== altCandidate)) || bridge;
    }
    if (bridge && direct >= 58 && bridge.score < Math.max(64, direct + 4)) bridge = null;
    if (!alternative && !bridge) return null;
    const bridgeOut = bridge && {
      track: bridge.track, score: bridge.score, firstScore: bridge.firstScore, secondScore: bridge.secondScore,
      label: bridge.label || 'PASSERELLE', firstRiskLabel: bridge.firstRiskLabel, secondRiskLabel: bridge.secondRiskLabel,
      firstReason: bridge.firstReason, secondReason: bridge.secondReason,
    };
    return {
      keep: { track: incoming, score: points(direct) }, alternative, bridge: bridgeOut || null, destination: incoming,
      directScore: points(direct), recommendation: transitionRecoveryDecision(direct, alternative, bridgeOut),
    };
  }

  root.VexMoraTransitionTiming = Object.freeze({
    cueRole, cleanedCues, cueName, cueTransitionOptions, transitionOptions, timingPlan, metadataPlan,
    alignedAtOrAfter, alignedAtOrBefore, fmt,
    transitionRisk, exitWindow, entryWindow, transitionQuality, transitionActions, rankTransitionOptions,
    transitionBridgeScore, transitionRecoveryDecision, recoveryOptions,
  });
})(typeof window !== 'undefined' ? window : globalThis);
