// Whether a track may enter a set: the strict gate for hand additions and
// alternatives, and the looser preparation gate of the generator, which also
// trusts files the stored native index knows but has not re-checked yet.

const LOCAL_FOUND_DETAIL = 'Fichier local relié et lisible par Quarnel.';
const NATIVE_UNCHECKED_DETAIL = 'Fichier local non vérifié dans le dossier Windows connecté.';
const FOLDER_MISSING_DETAIL = 'Fichier absent du dossier musique connecté.';
const FOLDER_UNCONFIRMED_DETAIL = 'Fichier local non relié de façon certaine dans le dossier musique connecté.';
const PRESENCE_UNCHECKED_DETAIL = 'Présence locale non vérifiée.';
const KNOWN_UNCHECKED_DETAIL = 'Entrée persistée ; accès natif à revérifier avant lecture ou export.';

function localSetState(allowed, state, detail) {
  return { allowed, state, detail: detail || '' };
}

// The neighbours of the music-file subsystem, read only when they are there.
function nativeIndex() {
  return playerState()?.native || null;
}

function nativeReady() {
  return !!nativeIndex()?.ready && !!coreService('nativeAudioStatus');
}

function isLocalTrack(t) {
  return trackSource(t).type === 'local';
}

function connectedAudio(t) {
  return !!coreService('localAudioMatch')?.(t);
}

function browserFolderOpen() {
  const files = playerState()?.files;
  return (files?.size ?? files?.length ?? 0) > 0;
}

function browserFolderMatch(location) {
  return coreService('folderPathMatch')?.(location) ?? null;
}

function inSystemFolder(path) {
  return !!path && !!coreService('nativeExcludedPath')?.(path);
}

function vmLocalSetState(t) {
  if (!isLocalTrack(t)) return localSetState(true, 'nonlocal', '');
  if (connectedAudio(t)) return localSetState(true, 'found', LOCAL_FOUND_DETAIL);
  if (nativeReady()) {
    const native = coreService('nativeAudioStatus')(t) || {};
    if (native.status === 'found') return localSetState(true, 'found', native.detail);
    if (native.status === 'missing') return localSetState(false, 'missing', native.detail);
    if (native.status === 'ambiguous') return localSetState(false, 'unconfirmed', native.detail);
    return localSetState(false, 'unchecked', native.detail || NATIVE_UNCHECKED_DETAIL);
  }
  if (browserFolderOpen()) {
    const match = browserFolderMatch(String(t?.location ?? ''));
    return match?.status === 'notfound'
      ? localSetState(false, 'missing', FOLDER_MISSING_DETAIL)
      : localSetState(false, 'unconfirmed', FOLDER_UNCONFIRMED_DETAIL);
  }
  // A library never compared with a folder has no comparison result.
  const check = (S.folderCheck && fileCheck(t)) || {};
  if (check.status === 'notfound') return localSetState(false, 'missing', check.detail);
  return localSetState(true, check.status || 'unchecked', check.detail || PRESENCE_UNCHECKED_DETAIL);
}

function vmTrackAllowedInSet(t) {
  return !!t && vmLocalSetState(t).allowed;
}

function vmGeneratorPreparationStatus(t) {
  if (!t) return localSetState(false, 'invalid', '');
  const strict = vmLocalSetState(t);
  const index = nativeIndex();
  if (strict.allowed || !isLocalTrack(t) || !nativeReady() || index.available === false) return strict;
  const native = coreService('nativeAudioStatus')(t) || {};
  const absolute = String(native.entry?.absolutePath ?? '');
  if (native.status === 'unchecked' && native.known === true && absolute.trim()
    && !inSystemFolder(String(t.location ?? '')) && !inSystemFolder(absolute)) {
    return localSetState(true, 'known-unchecked', KNOWN_UNCHECKED_DETAIL);
  }
  return strict;
}

function vmTrackAllowedForPreparation(t) {
  return !!t && vmGeneratorPreparationStatus(t).allowed;
}

function vmUnavailableLocalCount(list) {
  return (Array.isArray(list) ? list : []).filter((t) => !vmTrackAllowedInSet(t)).length;
}

// The end of an edit of the current set, when the set editing concern is loaded.
function finishSetEdit() {
  const commitSetEdit = coreService('commitSetEdit');
  if (commitSetEdit) commitSetEdit();
  else save();
}

function appendToSet(tracks) {
  if (refuseSetEditDuringGeneration()) return 0;
  const list = Array.isArray(tracks) ? tracks.filter(Boolean) : [];
  const refused = list.filter((t) => !vmTrackAllowedInSet(t)).length;
  if (refused) {
    showToast(`${refused} fichier(s) local(aux) introuvable(s) ignoré(s). Reconnecte le bon dossier pour les rendre disponibles.`, 'bad', 6500);
  }
  const present = new Set(S.generated.map(sig));
  let added = 0;
  for (const t of list) {
    if (!vmTrackAllowedInSet(t) || present.has(sig(t))) continue;
    present.add(sig(t));
    S.generated.push(structuredClone(t));
    added += 1;
  }
  if (added) finishSetEdit();
  showToast(`${added} morceau(x) ajouté(s) ; titres déjà présents ignorés.`, added ? 'good' : 'bad');
  return added;
}

function addPlanB(t) {
  if (!t || refuseSetEditDuringGeneration()) return false;
  if (!vmTrackAllowedInSet(t)) {
    showToast('Ce fichier local est introuvable : il ne peut pas être ajouté aux secours.', 'bad');
    return false;
  }
  if (!Array.isArray(S.planB)) S.planB = [];
  if (S.planB.some((p) => p && String(p.id) === String(t.id))) return false;
  S.planB.push(JSON.parse(JSON.stringify(t)));
  save();
  showToast('Morceau ajouté aux titres de secours', 'good');
  if (S.view === 'prep') runHooks('render:prep');
  return true;
}

function contentBlocked(t) {
  return coreService('inspectTrackContent')?.(t)?.blocked === true;
}

function sceneAlternativeCandidates(list, index) {
  const set = Array.isArray(list) ? list : [];
  const current = set[index];
  if (!current) return [];
  const inSet = new Set(set.map(sig));
  const base = energy(current);
  const rows = [];
  for (const t of S.tracks) {
    if (!t || inSet.has(sig(t)) || t.djExcluded || contentBlocked(t) || !vmTrackAllowedInSet(t)) continue;
    const score = transition(current, t);
    // A rising energy is rewarded, a falling one is not penalised.
    rows.push({ track: t, score: score + 0.2 * Math.max(0, energy(t) - base), transition: score });
  }
  rows.sort((a, b) => b.score - a.score);
  return rows.slice(0, 5);
}

if (typeof VexMoraBridge !== 'undefined') {
  VexMoraBridge.sceneAlternatives = (index) => sceneAlternativeCandidates(S.generated, index)
    .map((row) => ({ track: row.track, transition: row.transition }));
}
