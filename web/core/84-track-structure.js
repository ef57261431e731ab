// Where the DJ landmarks of a track probably lie, from its named cues and its
// measured section curve, on the 8-bar phrase grid. Computed on every call;
// the estimate changes nothing in the track.

const STRUCTURE_MIN_GAP_SECONDS = 2;
const STRUCTURE_HIGH = 0.58;

function structureNumber(value) {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

function structurePhraseTempo(t) {
  return positiveSeconds(t?.bpm) || positiveSeconds(t?.audioBpm) || 120;
}

function structureDuration(t) {
  return positiveSeconds(t?.audioDuration) || positiveSeconds(t?.duration);
}

function vmPhraseSecondsV3(t, bars) {
  return Math.max(1, (structureNumber(bars) * 4 * 60) / structurePhraseTempo(t));
}

function vmSnapPhraseV3(t, seconds, bars = 8) {
  const phrase = vmPhraseSecondsV3(t, bars);
  const snapped = Math.floor(structureNumber(seconds) / phrase + 0.5) * phrase;
  const duration = structureDuration(t);
  return duration > 0 ? Math.min(Math.max(0, duration - 1), Math.max(0, snapped)) : snapped;
}

// The loudest of the first twelve sections is 1.
function structureCurve(t) {
  if (!Array.isArray(t?.audioSections)) return [];
  const raw = t.audioSections.slice(0, 12).map((v) => Math.max(0, structureNumber(v)));
  const top = Math.max(0.000001, ...raw);
  return raw.map((v) => v / top);
}

const STRUCTURE_CUE_RULES = [
  [['drop', 'peak', 'main'], 'drop', 0.98],
  [['break'], 'break', 0.98],
  [['build', 'rise'], 'build', 0.96],
  [['outro', 'mix out', 'exit'], 'outro', 0.98],
  [['intro', 'mix in'], 'intro', 0.98],
];

function structureCueType(name) {
  const text = normText(name);
  return STRUCTURE_CUE_RULES.find(([words]) => words.some((w) => text.includes(w))) || null;
}

function curveMarkers(curve, duration, add) {
  const n = curve.length;
  const step = duration / n;
  const peak = curve.indexOf(Math.max(...curve));
  let rise = -9, riseAt = 1, fall = -9, fallAt = 1;
  for (let i = 1; i < n; i += 1) {
    const d = curve[i] - curve[i - 1];
    if (d > rise) { rise = d; riseAt = i; }
    if (-d > fall) { fall = -d; fallAt = i; }
  }
  let high = 2;
  for (let i = 1; i <= 4 && i < n; i += 1) if (curve[i] >= STRUCTURE_HIGH) { high = i; break; }
  const up = Math.max(0, rise), down = Math.max(0, fall);
  add('intro', high * step, 'Fin intro estimée', 0.58);
  add('build', Math.max(0, riseAt - 1) * step, 'Build estimé', Math.min(0.86, 0.48 + up * 0.42));
  add('drop', riseAt * step, 'Drop estimé', Math.min(0.9, 0.5 + up * 0.5));
  add('break', Math.max(1, fallAt) * step, 'Break / respiration estimé', Math.min(0.82, 0.42 + down * 0.45));
  add('peak', (peak + 0.15) * step, 'Peak estimé', 0.7);
  let outro = Math.max(Math.floor(0.7 * n), peak + 1);
  for (let i = Math.max(peak + 1, Math.floor(0.65 * n)); i < n; i += 1) if (curve[i] < STRUCTURE_HIGH) { outro = i; break; }
  add('outro', outro * step, 'Outro estimée', 0.58);
  let second = 0.18, secondAt = -1;
  for (let i = riseAt + 2; i < n; i += 1) {
    const d = curve[i] - curve[i - 1];
    if (d > second) { second = d; secondAt = i; }
  }
  if (secondAt >= 0) add('drop2', secondAt * step, 'Second impact estimé', Math.min(0.8, 0.45 + second * 0.45));
}

const STRUCTURE_BEST = { introEnd: 'intro', build: 'build', drop: 'drop', breakdown: 'break', peak: 'peak', outro: 'outro', drop2: 'drop2' };

function vmStructureV3(t) {
  const duration = structureDuration(t);
  const result = { confidence: 0, markers: [], source: 'durée inconnue' };
  for (const name of Object.keys(STRUCTURE_BEST)) result[name] = null;
  if (!duration) return result;
  const quantise = positiveSeconds(t?.bpm) || positiveSeconds(t?.audioBpm);
  const markers = result.markers;
  const add = (type, time, label, confidence) => {
    let at = Math.min(Math.max(0, duration - 1), Math.max(0, structureNumber(time)));
    if (quantise > 0) at = vmSnapPhraseV3(t, at, 8);
    if (markers.some((m) => m.type === type && Math.abs(m.time - at) < STRUCTURE_MIN_GAP_SECONDS)) return;
    markers.push({ type, time: at, label, confidence });
  };
  const cues = cleanCues(t?.cuePoints);
  for (const cue of cues) {
    const rule = structureCueType(cue.name);
    if (rule) add(rule[1], cue.start, cue.name, rule[2]);
  }
  const curve = structureCurve(t);
  if (curve.length) curveMarkers(curve, duration, add);
  markers.sort((a, b) => a.time - b.time);
  for (const [name, type] of Object.entries(STRUCTURE_BEST)) {
    for (const m of markers) if (m.type === type && (!result[name] || m.confidence > result[name].confidence)) result[name] = m;
  }
  const role = positiveSeconds(t?.audioRoleConfidence) || 0.3;
  result.confidence = curve.length ? Math.min(0.88, 0.5 + role * 0.35) : cues.length ? 0.55 : 0;
  result.source = curve.length ? 'Audio Intelligence + grille de phrases' : 'Hot Cues / durée';
  return result;
}

function vmStructureSummaryV3(t) {
  const { markers } = vmStructureV3(t);
  if (!markers.length) return 'Structure non estimée';
  return markers.slice(0, 7).map((m) => `${m.label} ${clock(m.time)}`).join(' · ');
}

// The badge's block; the cue names inside are outside text and go through esc.
function structureBadgeBlock(t) {
  const estimate = vmStructureV3(t);
  if (!estimate.markers.length) return '';
  return '<div class="vmStructureBlock"><strong>Structure DJ estimée</strong><p>' + esc(vmStructureSummaryV3(t))
    + '</p><p class="small">Confiance structurelle ≈ ' + Math.round(100 * estimate.confidence)
    + ' %. Les repères sont quantifiés sur des phrases de 8 mesures et restent à confirmer à l’écoute.</p></div>';
}
