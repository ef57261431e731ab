// The three proposals: after the main set, three alternative sets with the
// same filters, imposed tracks and count but other ranking priorities. Each
// belongs to one state of the criteria and library (its basis) and goes stale
// when that state changes.

const VARIANT_PROFILES = Object.freeze(['fluid', 'progressive', 'intense']);
const VARIANT_NAMES = Object.freeze({ fluid: 'Fluide', progressive: 'Progressive', intense: 'Intense' });
const MIN_DIVERSITY = 0.28;
const NO_QUALITY_SET = 'Aucun set de qualité trouvé.';
const EMPTY_LIBRARY_FOR_COMPARISON = 'Importe ta bibliothèque avant de comparer des sets.';
// The track fields a proposal depends on, in the basis's order.
const BASIS_TRACK_FIELDS = Object.freeze(['id', 'name', 'artist', 'genre', 'bpm', 'key', 'duration',
  'djExcluded', 'djContentApproved', 'energy', 'audioIntensity']);

const VMPLUS = {
  variants: [], basis: '', busy: false, mainBusy: false, phase: 'idle', stale: false, completed: 0,
  active: '', retry: false, mainCount: null, countBasis: '', error: '',
  // One source for the main generation's last failure: the generation entry's own.
  get lastGenerateError() { return VM_GENERATION.lastError; },
  set lastGenerateError(value) { VM_GENERATION.lastError = value; },
};

// Each run's list gets a new number, so a card of an earlier list is recognised.
let vmVariantRun = 0;

// The library's part of the basis, kept until the list, its length or its revision changes.
const libraryBasis = { tracks: null, length: -1, revision: -1, text: '' };

function libraryRevision() {
  return typeof presentation !== 'undefined' ? presentation.revision : 0;
}

// The text of JSON.stringify(tracks.map(basis fields)), one step per track.
function* basisTextSteps(tracks) {
  const rows = [];
  for (let i = 0; i < tracks.length; i++) {
    const t = tracks[i];
    rows.push(i in tracks ? JSON.stringify(BASIS_TRACK_FIELDS.map((field) => t?.[field])) : 'null');
    yield;
  }
  return `[${rows.join(',')}]`;
}

function cachedBasisText(tracks, revision) {
  const c = libraryBasis;
  return c.tracks === tracks && c.length === tracks.length && c.revision === revision ? c.text : null;
}

function keepBasisText(tracks, revision, text) {
  // A library changed while its text was being made keeps no cache.
  if (S.tracks === tracks && libraryRevision() === revision) Object.assign(libraryBasis, { tracks, length: tracks.length, revision, text });
  return text;
}

function libraryBasisText() {
  const tracks = S.tracks || [];
  const revision = libraryRevision();
  const cached = cachedBasisText(tracks, revision);
  if (cached !== null) return cached;
  return keepBasisText(tracks, revision, runToEnd(basisTextSteps(tracks)));
}

// The same, made in slices between yields for a big library.
async function libraryBasisTextInSlices() {
  const tracks = S.tracks || [];
  const revision = libraryRevision();
  const cached = cachedBasisText(tracks, revision);
  if (cached !== null) return cached;
  return keepBasisText(tracks, revision, await runInSlices(basisTextSteps(tracks)));
}

// In-place edits of track fields (notebook, bulk edits) call this: the next check rebuilds the basis.
function noteTrackEdit() {
  libraryBasis.tracks = null;
  if (VMPLUS.basis) renderComparisonStatus(true);
}

// The same text as JSON.stringify({recipe, tracks}), with the library part cached.
function variantBasis() {
  return `{"recipe":${JSON.stringify(captureRecipe())},"tracks":${libraryBasisText()}}`;
}

async function variantBasisInSlices() {
  const recipe = JSON.stringify(captureRecipe());
  return `{"recipe":${recipe},"tracks":${await libraryBasisTextInSlices()}}`;
}

function comparisonIsStale() {
  if (VMPLUS.basis && VMPLUS.basis !== variantBasis()) VMPLUS.stale = true;
  return VMPLUS.stale;
}

function vmSetDiversityV14562(a, b) {
  const left = new Set((a || []).map(sig));
  const right = new Set((b || []).map(sig));
  if (!left.size && !right.size) return 1;
  let common = 0;
  for (const s of left) if (right.has(s)) common += 1;
  return 1 - common / Math.max(left.size, right.size, 1);
}

function smallestDiversity(tracks, previous) {
  if (!previous.length) return undefined;
  return Math.min(...previous.map((p) => vmSetDiversityV14562(tracks, p.tracks)));
}

function knownNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

// True when b's figure is lower than a's, or unknown while a's is known.
function figureDrops(a, b) {
  if (!knownNumber(a)) return false;
  return !knownNumber(b) || b < a;
}

function vmPreferDiverseV218(before, after) {
  if (!after) return before;
  if (!before) return after;
  const q0 = before.quality;
  const q1 = after.quality;
  if (!q0 || !q1 || !q1.pass) return before;
  if (figureDrops(q0.coherence?.worst, q1.coherence?.worst)) return before;
  if (figureDrops(q0.coherence?.average, q1.coherence?.average)) return before;
  if (Number(q1.score) < Number(q0.score)) return before;
  return Number(after.diversity) > Number(before.diversity) ? after : before;
}

function searchOptions(profile, avoid, extra) {
  return {
    preview: true, comparison: true, exactCount: VMPLUS.mainCount, variant: profile,
    avoid: new Set(avoid), avoidPenalty: 58, searchBudgetMs: 14000, ...extra,
  };
}

// One search; a failure comes back as {error} so that the run decides what follows.
async function searchProposal(options, previous) {
  try {
    const found = await generate(false, options);
    found.diversity = smallestDiversity(found.tracks, previous);
    return { found };
  } catch (error) {
    return { error };
  }
}

// One profile: a search, a deeper one when too close to the earlier proposals, one more after a failure.
// Gives null when the comparison went stale on the way.
async function buildProposal(profile, k, avoid, previous) {
  const label = VARIANT_NAMES[profile];
  VMPLUS.phase = 'running';
  VMPLUS.active = profile;
  VMPLUS.retry = false;
  renderComparisonStatus();
  setActivity('Trois propositions', `${k + 1} / 3 · ${label} · Quality First`, 5 + 30 * k);
  const first = await searchProposal(searchOptions(profile, avoid), previous);
  if (comparisonIsStale()) return null;
  let candidate = first.found || null;
  let failure = first.error || null;
  if (candidate && previous.length && candidate.diversity < MIN_DIVERSITY) {
    VMPLUS.retry = true;
    renderComparisonStatus();
    setActivity('Trois propositions', `${label} · diversité insuffisante, seconde recherche…`, 12 + 30 * k);
    const deeper = await searchProposal(searchOptions(profile, avoid, { qualityDepth: 'deep', avoidPenalty: 92, searchBudgetMs: 20000 }), previous);
    if (deeper.found) candidate = vmPreferDiverseV218(candidate, deeper.found);
    else failure = deeper.error;
  }
  if (failure) {
    if (comparisonIsStale()) return null;
    if (!candidate) {
      VMPLUS.retry = true;
      renderComparisonStatus();
      const again = await searchProposal(searchOptions(profile, avoid, { qualityDepth: 'deep', avoidPenalty: 35, searchBudgetMs: 22000 }), previous);
      candidate = again.found || null;
      if (again.error) failure = again.error;
    }
  }
  if (comparisonIsStale()) return null;
  return candidate || { variant: profile, error: failure?.message || NO_QUALITY_SET };
}

function startComparison(request) {
  const basis = request.basis || variantBasis();
  if (Number.isInteger(request.exactCount)) VMPLUS.mainCount = request.exactCount;
  else if (basis !== VMPLUS.countBasis) VMPLUS.mainCount = null;
  Object.assign(VMPLUS, {
    busy: true, basis, countBasis: basis, variants: [], stale: false, completed: 0, active: '', retry: false, phase: 'queued',
  });
  vmVariantRun += 1;
  hideGenerationActivity();
  renderVariants();
}

function finalNotice() {
  VMPLUS.phase = 'ready';
  const reliable = VMPLUS.variants.filter((v) => !v.error && v.quality?.pass).length;
  if (reliable === 3) showToast('Comparaison prête · 3 propositions contrôlées par Quality Gate', 'good');
  else showToast(`${reliable} / 3 propositions validées par Quality Gate`, 'bad');
}

async function runComparison() {
  const avoid = new Set();
  const previous = [];
  await new Promise((resolve) => setTimeout(resolve, 30));
  for (let k = 0; k < VARIANT_PROFILES.length; k += 1) {
    if (comparisonIsStale()) return;
    const entry = await buildProposal(VARIANT_PROFILES[k], k, avoid, previous);
    if (!entry) return;
    VMPLUS.variants.push(entry);
    if (!entry.error) {
      previous.push(entry);
      for (const t of entry.tracks) avoid.add(sig(t));
    }
    VMPLUS.completed = k + 1;
    renderVariants();
    await yieldUI();
  }
  finalNotice();
}

async function buildVariants(request) {
  const given = request && request.automatic === true ? request : {};
  if (VMPLUS.busy || VMPLUS.mainBusy || VM_GENERATION.running) return;
  if (!given.automatic) coreService('prepareSimpleBrief')?.();
  if (!S.tracks.length) {
    showToast(EMPTY_LIBRARY_FOR_COMPARISON, 'bad');
    return;
  }
  startComparison(given);
  try {
    await runComparison();
  } catch (error) {
    VMPLUS.phase = 'error';
    VMPLUS.error = error?.message || String(error);
    showToast(VMPLUS.error, 'bad');
  } finally {
    VMPLUS.busy = false;
    VMPLUS.active = '';
    VMPLUS.retry = false;
    if (VMPLUS.stale) VMPLUS.phase = 'stale';
    renderVariants();
  }
}

async function generateUnifiedSet() {
  if (VMPLUS.busy || VMPLUS.mainBusy || VM_GENERATION.running) return;
  VMPLUS.mainBusy = true;
  VMPLUS.phase = 'main';
  VMPLUS.error = '';
  VMPLUS.lastGenerateError = '';
  renderComparisonStatus();
  try {
    let main;
    try {
      main = await generate(false, {});
    } finally {
      VMPLUS.mainBusy = false;
    }
    if (!main) {
      VMPLUS.phase = 'error';
      VMPLUS.error = VMPLUS.lastGenerateError || '';
      return;
    }
    if (main.basis !== variantBasis()) {
      VMPLUS.stale = true;
      VMPLUS.phase = 'stale';
      return;
    }
    await buildVariants({ automatic: true, basis: main.basis, exactCount: main.tracks.length });
  } finally {
    VMPLUS.mainBusy = false;
    renderComparisonStatus();
  }
}

provideCore('proposalsBasis', variantBasisInSlices);
provideCore('proposalsBusy', () => VMPLUS.busy);
provideCore('noteTrackEdit', noteTrackEdit);
