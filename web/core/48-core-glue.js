// Where the engine joins the rest of the core: the modules outside it, the
// stored snapshot and the generator's repaint key.

// The library track of an id (seed, anchors, required tracks), compared as text.
function findTrack(id) {
  if (id === undefined || id === null) return null;
  const wanted = String(id);
  return S.tracks.find((t) => t && String(t.id) === wanted) || null;
}

if (typeof VexMoraBridge !== 'undefined') {
  Object.assign(VexMoraBridge, {
    transitionScore: (a, b) => transition(a, b),
    bpmDist: (a, b) => bpmDist(a, b),
    keyRel: (a, b) => keyRel(a, b),
    validHarmony: (a, b) => validHarmony(a, b),
    trackEnergy: (t) => energy(t),
    setSeed: (id) => setSeed(id),
  });
}

// Stored settings, recipes and profiles are read tolerantly, field by field.
function restoreEngineState(d) {
  S.studio = normalizeStudio(d?.studio);
  S.generatorProfiles = normalizeProfiles(d?.generatorProfiles);
  S.lastRecipe = d?.lastRecipe && typeof d.lastRecipe === 'object' ? normalizeRecipe(d.lastRecipe) : null;
  S.djPreset = isDjPresetId(d?.djPreset) ? d.djPreset : 'club';
  S.subPrefs = normalizeSubPrefs(d?.subPrefs);
}

function snapshotEngineState(data) {
  S.studio = normalizeStudio(S.studio);
  data.studio = S.studio;
}

if (typeof onCore === 'function') {
  onCore('restore', restoreEngineState);
  onCore('snapshot', snapshotEngineState);
  onCore('recipe', () => captureRecipe());
}
