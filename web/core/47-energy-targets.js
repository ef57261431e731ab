// What the search aims at for a position of the set: the energy of the
// recipe's curve, the genre selector of the moment and the narrative phase, and
// the direction term added to each candidate for the chosen construction.

function vmClamp(n, a, b) {
  return Math.max(a, Math.min(b, n));
}

const VM_PHASES = Object.freeze([
  { id: 'intro', label: 'Intro', from: 0, to: 0.10, offset: -9, brief: 'installer la couleur du set' },
  { id: 'groove', label: 'Installation du groove', from: 0.10, to: 0.24, offset: -2, brief: 'stabiliser le groove' },
  { id: 'rise', label: 'Montée', from: 0.24, to: 0.39, offset: 7, brief: 'augmenter progressivement la tension' },
  { id: 'impact', label: 'Premier impact', from: 0.39, to: 0.50, offset: 17, brief: 'livrer un premier moment fort' },
  { id: 'breath', label: 'Respiration', from: 0.50, to: 0.61, offset: -11, brief: 'redonner de l’espace après l’impact' },
  { id: 'rebuild', label: 'Reconstruction', from: 0.61, to: 0.76, offset: 4, brief: 'reconstruire la tension' },
  { id: 'peak', label: 'Peak', from: 0.76, to: 0.91, offset: 19, brief: 'tenir le point culminant' },
  { id: 'finale', label: 'Final', from: 0.91, to: 1.01, offset: -5, brief: 'terminer avec une vraie résolution' },
].map((phase) => Object.freeze(phase)));

// Fractions of the way from the start energy to the end energy at progress 0, 0.2 … 1.
const DIRECTION_SHAPES = Object.freeze({
  festival: [0, 0.65, 0.3, 0.9, 0.55, 1],
  techno: [0, 0.2, 0.4, 0.6, 0.8, 1],
  melodic: [0, 0.25, 0.65, 0.4, 0.9, 1],
});

function progressValue(progress) {
  const p = Number(progress);
  return Number.isFinite(p) ? vmClamp(p, 0, 1) : 0;
}

function vmPhaseAt(progress) {
  const p = progressValue(progress);
  return VM_PHASES.find((phase) => phase.from <= p && p < phase.to) || VM_PHASES[VM_PHASES.length - 1];
}

function journeyStage(studio, progress) {
  const weights = [studio?.stage1, studio?.stage2, studio?.stage3].map((w) => {
    const n = Number(w);
    return Number.isFinite(n) && n > 0 ? n : 1;
  });
  const sum = weights[0] + weights[1] + weights[2];
  const p = Number(progress) || 0;
  let end = 0;
  for (let i = 0; i < 2; i += 1) {
    end += weights[i] / sum;
    if (p < end) return i;
  }
  return 2;
}

// Piecewise straight line through evenly spaced points at x in [0, points − 1].
function interpolatePoints(points, x) {
  const i = Math.min(points.length - 2, Math.max(0, Math.floor(x)));
  return points[i] + (points[i + 1] - points[i]) * (x - i);
}

function formEnergy(value, fallback) {
  const n = Number(value);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
}

function curveEnergy(settings, curve, p) {
  const a = formEnergy(settings?.genEnergyStart, 45);
  const b = formEnergy(settings?.genEnergyEnd, 82);
  const line = a + (b - a) * p;
  switch (settings?.genMode) {
    case 'balanced': return (a + b) / 2;
    case 'wave': return line + 12 * Math.sin(4 * Math.PI * p);
    case 'down': return a - Math.abs(b - a) * p;
    case 'custom': return interpolatePoints(Array.isArray(curve) && curve.length === 5 ? curve : DEFAULT_CURVE, 4 * p);
    default: return line;
  }
}

function recipeGenres(settings) {
  return [settings?.genGenre1, settings?.genGenre2, settings?.genGenre3].filter((g) => typeof g === 'string' && g);
}

function recipeTarget(recipe, progress) {
  const p = progressValue(progress);
  const studio = recipe?.studio || {};
  const settings = recipe?.settings || {};
  const phase = vmPhaseAt(p);
  if (studio.journey) {
    const stage = journeyStage(studio, p);
    const genre = settings[`genGenre${stage + 1}`];
    return { energy: Number(studio[`energy${stage + 1}`]) || 0, genre: typeof genre === 'string' ? genre : '', phase };
  }
  const genres = recipeGenres(settings);
  return {
    energy: vmClamp(curveEnergy(settings, recipe?.curve, p), 1, 100),
    genre: genres.length ? genres[Math.min(genres.length - 1, Math.floor(p * genres.length))] : '',
    phase,
  };
}

const NARRATIVE_FACTORS = Object.freeze({ waves: 1.15, story: 0.8 });
const DIRECTION_NARRATIVE_FACTORS = Object.freeze({ techno: 0.65, melodic: 0.85 });

function vmNarrativeOffset(studio, progress) {
  if (!studio || !Object.hasOwn(NARRATIVE_FACTORS, studio.narrative)) return 0;
  const factor = NARRATIVE_FACTORS[studio.narrative];
  const damping = Object.hasOwn(DIRECTION_NARRATIVE_FACTORS, studio.direction) ? DIRECTION_NARRATIVE_FACTORS[studio.direction] : 1;
  return vmPhaseAt(progress).offset * factor * damping;
}

function directionEnergy(studio, progress, base, settings) {
  const p = progressValue(progress);
  const direction = studio?.direction;
  let shaped = Number(base) || 0;
  if (!studio?.journey && direction !== 'coherent' && direction !== 'free') {
    const shape = DIRECTION_SHAPES[direction === 'festival' || direction === 'techno' ? direction : 'melodic'];
    const a = Number(settings?.genEnergyStart) || 0;
    const b = Number(settings?.genEnergyEnd) || 0;
    shaped = interpolatePoints(shape.map((f) => a + (b - a) * f), 5 * p);
  }
  return vmClamp(shaped + vmNarrativeOffset(studio, p), 1, 100);
}

const DIRECTION_GENRE_WORDS = Object.freeze({
  techno: { words: ['techno', 'acid', 'hypnotic'], hit: 28, miss: -28 },
  melodic: { words: ['melodic', 'progressive'], hit: 28, miss: -28 },
  festival: { words: ['big room', 'future rave', 'electro', 'progressive', 'dance', 'edm'], hit: 24, miss: 0 },
});

function directionScore(track, prev, studio) {
  const direction = studio?.direction;
  if (direction === 'free') return 0;
  let score = 0;
  const rule = Object.hasOwn(DIRECTION_GENRE_WORDS, direction) ? DIRECTION_GENRE_WORDS[direction] : null;
  if (rule) {
    const genre = String(track?.genre ?? '').toLowerCase();
    score += rule.words.some((w) => genre.includes(w)) ? rule.hit : rule.miss;
  }
  if (prev) {
    score += audioSimilarity(prev, track);
    score += normText(prev.genre) === normText(track?.genre) ? 24 : 16 * genreSim(prev.genre, track?.genre);
    score -= Math.abs(energy(prev) - energy(track)) * (direction === 'festival' ? 0.35 : 0.9);
    if (prev.djMood && track?.djMood) score += prev.djMood === track.djMood ? 12 : -14;
    if (prev.djVocals === 'vocal' && track?.djVocals === 'vocal') score -= 12;
  }
  return score;
}
