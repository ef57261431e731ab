// Track energy and the audio profile of an analysed track: DJ roles, the fit of
// a track to a narrative phase, and how far two tracks sound apart. Computed
// afresh from the track's fields on every call.

const VEXMORA_AUDIO_V22 = Object.freeze({
  version: 2,
  roleLabels: Object.freeze({
    opener: 'Ouverture', groove: 'Groove', build: 'Build', impact: 'Impact',
    breath: 'Respiration', peak: 'Peak', closer: 'Final',
  }),
  phaseRoles: Object.freeze({
    intro: ['opener', 'groove'], groove: ['groove', 'build'], rise: ['build', 'groove'],
    impact: ['impact', 'peak'], breath: ['breath', 'opener'], rebuild: ['build', 'groove'],
    peak: ['peak', 'impact'], finale: ['closer', 'impact'],
  }),
});
const AUDIO_ROLES = Object.keys(VEXMORA_AUDIO_V22.roleLabels);

// A stored measurement as a number; missing, blank or non-numeric values are NaN.
function audioNumber(value) {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim()) return Number(value);
  return NaN;
}

// A stored measurement when it is a finite number, else undefined (so `??` picks the formula).
function audioStored(value) {
  const n = audioNumber(value);
  return Number.isFinite(n) ? n : undefined;
}

function audioMeasured(t) {
  return !!t && Number(t.audioAnalysisVersion) >= 1
    && Number.isFinite(audioNumber(t.audioIntensity)) && Number(t.audioDuration) > 0;
}

function vmAudioV2Measured(t) {
  return !!t && Number(t.audioAnalysisVersion) >= 2
    && Number(t.audioDuration) > 0 && Number.isFinite(audioNumber(t.audioDJEnergy));
}

function vmNormSectionsV22(t) {
  const raw = Array.isArray(t?.audioSections) ? t.audioSections : [];
  const count = Math.min(12, raw.length);
  const values = new Array(count);
  let top = 0.000001;
  for (let i = 0; i < count; i += 1) {
    const n = audioNumber(raw[i]);
    values[i] = Number.isFinite(n) && n > 0 ? n : 0;
    if (values[i] > top) top = values[i];
  }
  for (let i = 0; i < count; i += 1) values[i] /= top;
  return values;
}

function sectionMean(values, from, to) {
  const start = Math.max(0, from);
  const end = Math.min(values.length, to);
  if (end <= start) return 0;
  let sum = 0;
  for (let i = start; i < end; i += 1) sum += values[i];
  return sum / (end - start);
}

function sectionShape(s) {
  const n = s.length;
  let peakAt = 0;
  let up = 0;
  let down = 0;
  for (let i = 1; i < n; i += 1) {
    if (s[i] > s[peakAt]) peakAt = i;
    up = Math.max(up, s[i] - s[i - 1]);
    down = Math.max(down, s[i - 1] - s[i]);
  }
  const avg = sectionMean(s, 0, n);
  let squares = 0;
  for (let i = 0; i < n; i += 1) squares += (s[i] - avg) ** 2;
  return {
    first: sectionMean(s, 0, 3), middle: sectionMean(s, 4, 8), last: sectionMean(s, n - 3, n),
    peakIndex: n ? peakAt / Math.max(1, n - 1) : 0.5, up, down, spread: n ? Math.sqrt(squares / n) : 0,
  };
}

function roleScores(E, drive, contrast, build, impact, breath, shape) {
  const scores = {
    opener: (100 - E) * 0.34 + (100 - drive) * 0.18 + build * 0.24 + (1 - shape.first) * 24,
    groove: drive * 0.5 + (100 - contrast) * 0.2 + (100 - Math.abs(E - 60)) * 0.3,
    build: build * 0.62 + drive * 0.18 + contrast * 0.2,
    impact: impact * 0.68 + E * 0.2 + drive * 0.12,
    breath: breath * 0.7 + (100 - E) * 0.18 + (100 - drive) * 0.12,
    peak: E * 0.37 + drive * 0.32 + impact * 0.31,
    closer: (shape.last < shape.first ? 70 : 35) * 0.35
      + (100 - Math.abs(shape.peakIndex - 0.75) * 100) * 0.2 + impact * 0.2 + E * 0.25,
  };
  for (const role of AUDIO_ROLES) scores[role] = vmClamp(scores[role], 0, 100);
  return scores;
}

function vmAudioProfile(t) {
  if (!audioMeasured(t)) return undefined;
  const s = vmNormSectionsV22(t);
  const shape = sectionShape(s);
  const intensity = audioStored(t.audioIntensity) ?? 0;
  const bass = audioStored(t.audioBass) ?? 0;
  const dynamic = audioStored(t.audioDynamic) ?? 0;
  const contrast = audioStored(t.audioContrast) ?? vmClamp(260 * shape.spread, 0, 100);
  const drive = audioStored(t.audioDrive)
    ?? vmClamp(bass * 90 + (100 - Math.min(100, dynamic * 2)) * 0.2 + intensity * 0.45, 0, 100);
  const build = audioStored(t.audioBuild)
    ?? vmClamp(shape.up * 150 + Math.max(0, shape.last - shape.first) * 70, 0, 100);
  const impact = audioStored(t.audioImpact) ?? vmClamp(shape.up * 110 + drive * 0.45 + contrast * 0.25, 0, 100);
  const breath = audioStored(t.audioBreath)
    ?? vmClamp((100 - drive) * 0.48 + dynamic * 1.1 + shape.down * 70, 0, 100);
  const E = audioStored(t.audioDJEnergy)
    ?? vmClamp(intensity * 0.35 + drive * 0.35 + contrast * 0.15 + impact * 0.15, 1, 100);
  const confidence = vmAudioV2Measured(t) ? vmClamp(audioStored(t.audioRoleConfidence) || 0.82, 0, 1) : 0.42;
  const roles = roleScores(E, drive, contrast, build, impact, breath, shape);
  let role = AUDIO_ROLES[0];
  for (const id of AUDIO_ROLES) if (roles[id] > roles[role]) role = id;
  const profile = {
    energy: vmClamp(E, 1, 100),
    drive: vmClamp(drive, 0, 100),
    contrast: vmClamp(contrast, 0, 100),
    build: vmClamp(build, 0, 100),
    impact: vmClamp(impact, 0, 100),
    breath: vmClamp(breath, 0, 100),
    peakPosition: audioStored(t.audioPeakPosition) ?? shape.peakIndex,
    transients: vmClamp(audioStored(t.audioTransientDensity) ?? 0, 0, 100),
    pulse: vmClamp(audioStored(t.audioPulseStrength) ?? 0, 0, 100),
    role,
    roles,
    confidence,
    sections: s,
    middle: shape.middle,
    last: shape.last,
  };
  // A role the DJ taught the engine outweighs the measured one.
  return typeof vmApplyLearnedRole === 'function' ? vmApplyLearnedRole(t, profile) : profile;
}

function vmRoleFit(t, phase) {
  const profile = phase ? vmAudioProfile(t) : undefined;
  if (!profile) return 50;
  const roles = VEXMORA_AUDIO_V22.phaseRoles;
  const wanted = Object.hasOwn(roles, phase.id) ? roles[phase.id] : ['groove'];
  const first = profile.roles[wanted[0]];
  const second = wanted[1] ? profile.roles[wanted[1]] * 0.92 : 0;
  return vmClamp(Math.max(first, second), 0, 100);
}

function vmRoleText(t) {
  const profile = vmAudioProfile(t);
  if (!profile) return '';
  return VEXMORA_AUDIO_V22.roleLabels[profile.role] || profile.role;
}

const LOUD_GENRE_WORDS = ['hard', 'peak', 'techno', 'dnb', 'drum', 'bass'];
const SOFT_GENRE_WORDS = ['deep', 'ambient', 'chill', 'downtempo'];

// Points a genre text adds to the tempo estimate: +10 for loud words, −10 for soft ones, both may apply.
const genreEnergyShift = memoByRawText((genre) => {
  const text = genre.toLowerCase();
  return (LOUD_GENRE_WORDS.some((w) => text.includes(w)) ? 10 : 0) - (SOFT_GENRE_WORDS.some((w) => text.includes(w)) ? 10 : 0);
});

// Without the DJ's value or a measurement: a guess from tempo and genre words.
function estimatedEnergy(t) {
  const bpm = Number(t?.bpm);
  const b = Number.isFinite(bpm) && bpm !== 0 ? bpm : 120;
  return vmClamp(Math.round((b - 85) * 1.25) + genreEnergyShift(t?.genre), 15, 95);
}

// The energy of a track whose profile (or its absence) is already known.
function energyWithProfile(t, profile) {
  const own = Number(t?.energy);
  if (own > 0 && Number.isFinite(own)) return own;
  if (profile && profile.confidence >= 0.35) return Math.round(profile.energy);
  if (audioMeasured(t)) return vmClamp(audioNumber(t.audioIntensity), 1, 100);
  return estimatedEnergy(t);
}

function energy(t) {
  const own = Number(t?.energy);
  if (own > 0 && Number.isFinite(own)) return own;
  return energyWithProfile(t, vmAudioProfile(t));
}

// A missing measurement on either side adds no distance for that measure.
function measureGap(a, b) {
  const gap = Math.abs(audioNumber(a) - audioNumber(b));
  return Number.isFinite(gap) ? gap : 0;
}

// The distance of two measured tracks, given their profiles.
function audioDistance(a, b, pa, pb) {
  let distance = Math.min(18, measureGap(a.audioBass, b.audioBass) * 24)
    + Math.min(18, measureGap(a.audioCentroid, b.audioCentroid) / 150)
    + Math.min(12, measureGap(a.audioDynamic, b.audioDynamic) * 0.5);
  if (pa && pb) {
    distance += Math.min(10, Math.abs(pa.drive - pb.drive) * 0.08)
      + Math.min(8, Math.abs(pa.contrast - pb.contrast) * 0.06);
  }
  return distance ? -distance : 0;
}

function audioSimilarity(a, b) {
  if (!audioMeasured(a) || !audioMeasured(b)) return 0;
  return audioDistance(a, b, vmAudioProfile(a), vmAudioProfile(b));
}
