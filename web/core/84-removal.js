// What both removals share: the preflight of the ids, the removal entries, the
// single-pass removal and restore, and the rules that keep referenced entries
// and one copy of every duplicate group.

const REMOVAL_TEXTS = {
  collisions: ['removal.preflight.collisions', 'Opération bloquée : {n} identifiant(s) de piste ne sont pas uniques. Lance le contrôle d’intégrité avant de supprimer.'],
  missing: ['removal.preflight.missing', 'Opération bloquée : la bibliothèque a changé depuis l’aperçu. Recommence la sélection.'],
  empty: ['removal.preflight.empty', 'Opération bloquée : aucune piste valide à retirer.'],
};
const removalText = textTable(REMOVAL_TEXTS);

function preflightRemoval(ids, tracks = S.tracks) {
  const wanted = [...new Set([...(ids || [])].map((id) => String(id)))];
  const counts = new Map(wanted.map((id) => [id, 0]));
  for (const t of tracks) {
    const id = String(t?.id);
    if (counts.has(id)) counts.set(id, counts.get(id) + 1);
  }
  const missing = wanted.filter((id) => counts.get(id) === 0);
  const collisions = wanted.filter((id) => counts.get(id) > 1);
  return { ok: wanted.length > 0 && !missing.length && !collisions.length, ids: wanted, count: wanted.length, missing, collisions };
}

function preflightMessage(result) {
  if (result.collisions.length) return removalText('collisions', { n: result.collisions.length });
  if (result.missing.length) return removalText('missing');
  return removalText('empty');
}

function removalEntries(idSet, tracks = S.tracks) {
  const entries = [];
  tracks.forEach((track, index) => {
    if (idSet.has(String(track?.id))) entries.push({ track, index });
  });
  return entries;
}

// In place, one pass; answers how many entries left.
function removeFromLibrary(idSet, tracks = S.tracks) {
  let kept = 0;
  for (let i = 0; i < tracks.length; i += 1) {
    if (!idSet.has(String(tracks[i]?.id))) tracks[kept++] = tracks[i];
  }
  const removed = tracks.length - kept;
  tracks.length = kept;
  return removed;
}

// Entries go back in ascending index order, each at its index clamped to the
// library as it grows, merged in one pass; ids already present are skipped.
function restoreEntries(entries, tracks = S.tracks) {
  const present = new Set(tracks.map((t) => String(t?.id)));
  const usable = [];
  (entries || []).forEach((entry, position) => {
    const bare = entry && !('track' in entry) && entry.id != null;
    const track = bare ? entry : entry?.track;
    if (!track || track.id == null || track.id === '') return;
    const index = bare ? tracks.length + position : Number(entry.index);
    usable.push({ track, index: Number.isFinite(index) ? index : tracks.length + position });
  });
  usable.sort((a, b) => a.index - b.index);
  const merged = [];
  let next = 0;
  let inserted = 0;
  for (const { track, index } of usable) {
    const id = String(track.id);
    if (present.has(id)) continue;
    const target = Math.min(Math.max(0, index), merged.length + tracks.length - next);
    while (merged.length < target) merged.push(tracks[next++]);
    merged.push(track);
    present.add(id);
    inserted += 1;
  }
  while (next < tracks.length) merged.push(tracks[next++]);
  for (let i = 0; i < merged.length; i += 1) tracks[i] = merged[i];
  tracks.length = merged.length;
  return inserted;
}

// Selection ids may be numbers or texts; they are compared as text.
function dropFromSelection(idSet) {
  for (const id of [...S.librarySelection]) if (idSet.has(String(id))) S.librarySelection.delete(id);
}

function recipeReferenceIds(recipe) {
  if (!recipe || typeof recipe !== 'object') return [];
  const a = recipe.anchors || {};
  return [a.start, a.peak, a.end, ...(Array.isArray(recipe.studio?.required) ? recipe.studio.required : []), recipe.settings?.genSeed];
}

// One-id groups for every id something refers to, then one group per
// signature of a remembered link.
function referenceGroups(tracks = S.tracks) {
  const present = new Set(tracks.map((t) => String(t?.id)));
  const named = [
    S.anchors?.start, S.anchors?.peak, S.anchors?.end,
    ...(Array.isArray(S.studio?.required) ? S.studio.required : []),
    byId('genSeed')?.value,
    ...recipeReferenceIds(S.lastRecipe),
    ...(S.generatorProfiles || []).flatMap((p) => recipeReferenceIds(p?.recipe)),
    ...(S.saved || []).flatMap((set) => recipeReferenceIds(set?.recipe)),
    ...Object.values(S.locks || {}).map((t) => t?.id),
  ];
  const groups = [];
  const seen = new Set();
  for (const value of named) {
    if (value == null || value === '') continue;
    const id = String(value);
    if (present.has(id) && !seen.has(id)) {
      seen.add(id);
      groups.push([id]);
    }
  }
  const signatures = new Set();
  for (const link of S.suite?.links || []) {
    if (link?.from) signatures.add(link.from);
    if (link?.to) signatures.add(link.to);
  }
  if (signatures.size) {
    const bySig = new Map([...signatures].map((s) => [s, []]));
    for (const t of tracks) bySig.get(sig(t))?.push(String(t.id));
    for (const ids of bySig.values()) if (ids.length) groups.push([...new Set(ids)]);
  }
  return groups;
}

// Distinct ids still in the library, in library order.
function presentGroup(ids, position) {
  return [...new Set(ids.map((id) => String(id)))].filter((id) => position.has(id))
    .sort((a, b) => position.get(a) - position.get(b));
}

// The cleaned ids, their entries and the rule groups of a cleanup of `cleanGroups`.
function cleanupContext(cleanGroups, tracks = S.tracks) {
  const position = new Map();
  tracks.forEach((t, i) => { if (!position.has(String(t?.id))) position.set(String(t?.id), i); });
  const present = new Set(position.keys());
  const cleaned = new Set((cleanGroups || []).flatMap((g) => (g?.tracks || []).map((t) => String(t?.id))));
  const entries = tracks.filter((t) => cleaned.has(String(t?.id)));
  const references = referenceGroups(tracks).map((ids) => presentGroup(ids, position)).filter((g) => g.length);
  const duplicateIds = [...(S.dupes || []), ...(cleanGroups || [])].map((g) => (g?.tracks || []).map((t) => t?.id));
  const rules = references.concat(duplicateIds.map((ids) => presentGroup(ids, position)).filter((g) => g.length));
  return { cleaned, present, entries, references, rules };
}

function entirelyChosen(group, chosen) {
  return group.length > 0 && group.every((id) => chosen.has(id));
}

// {ids (a Set), error}: the choice itself when it breaks no rule, else nothing.
function planCleanup(context, choice) {
  const chosen = new Set([...choice].map((id) => String(id)));
  const changed = dupeText('changed');
  let error = '';
  if ([...chosen].some((id) => !context.cleaned.has(id) || !context.present.has(id))) error = changed;
  if (context.references.some((g) => entirelyChosen(g, chosen))) error = dupeText('protectedReference');
  else if (context.rules.some((g) => entirelyChosen(g, chosen))) error = dupeText('ruleOnePerGroup');
  if (chosen.size && !preflightRemoval(chosen).ok) error = changed;
  return { ids: error ? new Set() : chosen, error };
}

// id → the text of the rule that keeps it; the reference text wins.
function protectedEntries(context, choice) {
  const kept = new Map();
  const mark = (groups, text) => {
    for (const g of groups) {
      const open = g.filter((id) => !choice.has(id));
      if (open.length === 1) kept.set(open[0], text);
    }
  };
  mark(context.rules, dupeText('ruleOnePerGroup'));
  mark(context.references, dupeText('protectedReference'));
  return kept;
}

// Every cleaned entry, less the first id of each group that would go whole.
function selectAllChoice(context) {
  const choice = new Set(context.entries.map((t) => String(t.id)));
  for (const g of context.rules) if (entirelyChosen(g, choice)) choice.delete(g[0]);
  return choice;
}

function sortedIds(ids) {
  return [...ids].map((id) => String(id)).sort();
}

function sameIds(a, b) {
  return a.length === b.length && a.every((id, i) => id === b[i]);
}
