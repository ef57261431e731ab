// The transition score: one number 0–100 for how well track b can follow track
// a, from harmony, tempo, energy continuity, genre, timbre and phrasing aids,
// with the reasons and warnings that explain it.

const HARMONIC_SUBSCORES = Object.freeze({ exact: 100, smooth: 94, mode: 84, unknown: 56, clash: 22 });
const MAX_TRANSITION_REASONS = 4;
const MAX_TRANSITION_WARNINGS = 6;

function hasUsableCue(t) {
  const cues = t?.cuePoints;
  if (!Array.isArray(cues)) return false;
  for (const c of cues) if (c && typeof c.start === 'number' && Number.isFinite(c.start) && c.start >= 0) return true;
  return false;
}

const foldedArtist = memoByRawText((artist) => normText(artist));

function tempoSubscore(bpmGap) {
  return vmClamp(100 - 11 * bpmGap, 10, 100);
}

function energySubscore(energyGap) {
  return vmClamp(100 - 2.1 * energyGap, 8, 100);
}

// The measures and sub-scores of a pair; texts are written only when asked for.
function transitionParts(a, b) {
  const relation = keyRel(a?.key, b?.key);
  const d = bpmDist(a?.bpm, b?.bpm);
  const pa = vmAudioProfile(a);
  const pb = vmAudioProfile(b);
  const e = Math.abs(energyWithProfile(a, pa) - energyWithProfile(b, pb));
  const sameFamily = genericGenre(a?.genre) === genericGenre(b?.genre);
  // Only a pair across families needs the word comparison.
  const similarity = sameFamily ? null : genreSim(a?.genre, b?.genre);
  const measured = audioMeasured(a) && audioMeasured(b);
  const cued = hasUsableCue(a) && hasUsableCue(b);

  const harmonic = HARMONIC_SUBSCORES[relation];
  const tempo = tempoSubscore(d);
  const energyScore = energySubscore(e);
  const genre = sameFamily ? 92 : similarity > 0.5 ? 78 : 48;
  const audio = measured ? vmClamp(88 + audioDistance(a, b, pa, pb), 25, 96) : 62;
  const phrase = cued ? 84 : 60;
  let total = 0.27 * harmonic + 0.25 * tempo + 0.17 * energyScore + 0.16 * genre + 0.10 * audio + 0.05 * phrase;
  const artist = foldedArtist(a?.artist);
  if (artist && artist === foldedArtist(b?.artist)) total -= 5;
  return {
    score: Math.round(vmClamp(total, 0, 100)),
    harmonic, tempo, energy: energyScore, genre, audio, phrase,
    relation, bpmDelta: d, energyDelta: e, sameFamily, similarity, cued,
  };
}

function transitionTexts(parts, a, b) {
  const { relation, bpmDelta: d, energyDelta: e } = parts;
  const reasons = [];
  const warnings = [];
  if (relation === 'exact' || relation === 'smooth') reasons.push('tonalités compatibles');
  else if (relation === 'mode') reasons.push('changement de mode contrôlé');
  else if (relation === 'unknown') warnings.push('tonalité à vérifier');
  else warnings.push('risque harmonique');
  if (d <= 2) reasons.push('tempo très proche');
  else if (d > 5) warnings.push(`écart tempo ${d.toFixed(1)} BPM`);
  if (e <= 10) reasons.push('énergie continue');
  else if (e > 24) warnings.push('rupture d’énergie');
  if (parts.sameFamily) reasons.push('famille musicale cohérente');
  else if (parts.similarity < 0.5) warnings.push('pont de genre à préparer');
  if (a?.djVocals === 'vocal' && b?.djVocals === 'vocal') warnings.push('deux titres vocaux successifs');
  if (!parts.cued) warnings.push('phrases à contrôler à l’écoute');
  return { reasons: reasons.slice(0, MAX_TRANSITION_REASONS), warnings: warnings.slice(0, MAX_TRANSITION_WARNINGS) };
}

function vmTransitionAnalysis(a, b) {
  const parts = transitionParts(a, b);
  const { reasons, warnings } = transitionTexts(parts, a, b);
  return {
    score: parts.score, harmonic: parts.harmonic, tempo: parts.tempo, energy: parts.energy, genre: parts.genre,
    audio: parts.audio, phrase: parts.phrase, relation: parts.relation, bpmDelta: parts.bpmDelta,
    energyDelta: parts.energyDelta, reasons, warnings,
  };
}

function transition(a, b) {
  return transitionParts(a, b).score;
}

// The most a pair can score from its keys, tempos and energies, every other
// part at its best: a cheap bound that lets a search skip pairs below a floor.
function transitionBound(harmonic, bpmGap, energyGap) {
  const total = 0.27 * harmonic + 0.25 * tempoSubscore(bpmGap) + 0.17 * energySubscore(energyGap) + 0.16 * 92 + 0.10 * 96 + 0.05 * 84;
  return Math.round(vmClamp(total, 0, 100));
}

function harmonicSubscore(keyA, keyB) {
  return HARMONIC_SUBSCORES[keyRel(keyA, keyB)];
}

function transitionCeiling(a, b) {
  return transitionBound(harmonicSubscore(a?.key, b?.key), bpmDist(a?.bpm, b?.bpm), Math.abs(energy(a) - energy(b)));
}
