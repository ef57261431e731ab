// Read-only judgements of a set in hand: the audit of the whole list and the
// tracks that could link two neighbours.

const AUDIT_WEAK_FIT = 45;
const BRIDGE_OPTION_LIMIT = 8;

// A generated set is judged against what produced it, any other against the current settings.
function auditSettings() {
  if (S.lastRecipe) {
    const recipe = normalizeRecipe(S.lastRecipe);
    return { c: recipe.studio, selectors: recipeSelectors(recipe.settings) };
  }
  return { c: normalizeStudio(S.studio), selectors: selectedGenGenres() };
}

function pairIssues(a, b, p) {
  const where = `Positions ${p} → ${p + 1} : `;
  const issues = [];
  if (keyRel(a?.key, b?.key) === 'clash') issues.push(where + 'tonalités éloignées.');
  if (bpmDist(a?.bpm, b?.bpm) > 5) issues.push(where + 'écart supérieur à 5 BPM.');
  const gap = Math.abs(energy(b) - energy(a));
  if (gap > 18) issues.push(where + `variation d’énergie importante (${roundHalfUp(gap)} points).`);
  const score = transition(a, b);
  if (score < 60) issues.push(where + `transition faible (${score}/100), à préparer à l’écoute.`);
  return issues;
}

function setAudit(list) {
  const tracks = Array.isArray(list) ? list.filter(Boolean) : [];
  const { c, selectors } = auditSettings();
  const coherence = vmSetCoherenceStatsV1416(tracks);
  const endpoints = vmEndpointRoleStatsV1421(tracks, c);
  const versions = vmTrackVersionStatsV1420(tracks, c);
  const artists = vmArtistRotationStatsV1417(tracks, c, preset());
  const genres = vmGenreArcStatsV1419(tracks, selectors, c);
  const arc = vmEnergyArcStatsV1418(tracks, c);
  const issues = [];
  if (endpoints.start !== null && endpoints.start < AUDIT_WEAK_FIT) issues.push(`Ouverture : rôle audio peu adapté (${roundHalfUp(endpoints.start)}/100).`);
  if (endpoints.end !== null && endpoints.end < AUDIT_WEAK_FIT) issues.push(`Final : rôle audio peu adapté (${roundHalfUp(endpoints.end)}/100).`);
  for (const pair of versions.pairs) issues.push(`Positions ${pair.from + 1} et ${pair.to + 1} : deux versions du même titre sont proches.`);
  for (let i = 1; i < tracks.length; i += 1) issues.push(...pairIssues(tracks[i - 1], tracks[i], i));
  return {
    average: coherence.average,
    worst: coherence.worst,
    worstIndex: coherence.worstIndex,
    energyMax: coherence.energyMax,
    bpmMax: coherence.bpmMax,
    unknown: tracks.filter((t) => !knownBpm(t) || !knownKey(t)).length,
    endpointKnown: endpoints.known,
    openerFit: endpoints.start,
    closerFit: endpoints.end,
    endpointWeak: endpoints.weak,
    endpointEnabled: endpoints.enabled,
    versionClose: versions.close,
    versionImmediate: versions.immediate,
    versionWindow: vmTrackVersionWindowV1420(c),
    artistClose: artists.close,
    artistImmediate: artists.immediate,
    artistWindow: vmArtistRotationWindowV1417(c),
    genreArcEnabled: genres.enabled,
    genreReversals: genres.reversals,
    genreMismatch: genres.mismatch,
    energyWhiplash: arc.whiplash,
    energyDeviation: arc.targetDeviation,
    energyChecked: c.direction !== 'free',
    issues: [...new Set(issues)],
  };
}

function bridgeOptions(i) {
  const a = S.generated[i];
  const b = S.generated[i + 1];
  if (!Number.isInteger(i) || !a || !b) return [];
  const c = normalizeStudio(S.studio);
  const inSet = new Set(S.generated.map(sig));
  const options = [];
  for (const t of studioPool(S.tracks, c)) {
    if (inSet.has(sig(t)) || !validHarmony(a, t) || !validHarmony(t, b)) continue;
    if (!constructionPair(a, t, c) || !constructionPair(t, b, c)) continue;
    options.push({ track: t, left: transition(a, t), right: transition(t, b) });
  }
  // Array sort is stable: equal weaker sides keep the pool's order.
  options.sort((x, y) => Math.min(y.left, y.right) - Math.min(x.left, x.right));
  return options.slice(0, BRIDGE_OPTION_LIMIT);
}
