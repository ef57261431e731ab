// The host's music index on the page: built from a scan report, it tells for
// every local track whether its file is found, relocated, missing, ambiguous or
// unchecked. A track is declared missing only by a complete, confirmed listing.

const NATIVE_STEP = 500;
const NATIVE_GROWTH_LIMIT = 70000;
const NATIVE_EXAMPLES = 35;

const NATIVE_DETAIL = {
  unavailable: 'Dossier Windows temporairement non vérifié. Index précédent conservé.',
  excluded: 'VEXMORA_SYSTEM_DIRECTORY_EXCLUDED',
  knownExact: 'Fichier connu de l’index enregistré ; accès Windows vérifié à la demande.',
  unverified: 'Entrée conservée de l’index précédent, non vérifiée par ce scan partiel.',
  exact: 'Chemin absolu Rekordbox confirmé dans le dossier Windows.',
  knownMoved: 'Association connue de l’index enregistré ; accès Windows non encore vérifié.',
  byName: 'Piste reliée : un seul fichier porte ce nom dans tes dossiers.',
  byPath: 'Piste relocalisée par correspondance unique de dossier et de nom.',
  ambiguous: 'Plusieurs fichiers partagent ce chemin relatif : association manuelle nécessaire.',
  missing: 'Fichier absent du dossier Windows sélectionné. Aucun fichier supprimé.',
  outside: 'Fichier hors du dossier Windows sélectionné ou non vérifiable. Sa disponibilité n’est pas garantie pour une nouvelle sélection.',
  checked: 'Accès natif vérifié à la demande.',
};

const pathKey = (path) => normalizeFilePath(path).toLowerCase();

function hostInvoke() {
  const host = globalThis.__QUARNEL__;
  return host && host.core && typeof host.core.invoke === 'function' ? (cmd, args) => host.core.invoke(cmd, args) : null;
}

function failureText(error) {
  return String(error && typeof error === 'object' && 'message' in error ? error.message : error ?? '');
}

function isLocal(track) {
  return !!track && trackSource(track).type === 'local';
}

function nativeReadyIndex() {
  return P.native && P.native.ready ? P.native : null;
}

function nativeUsable() {
  const native = nativeReadyIndex();
  return !!native && native.available !== false;
}

function nativeComplete(native) {
  return !native.knownOnly && !native.truncated && !native.unreadable && !native.pendingChecks;
}

// The lower-cased keys of an entry with both paths outside the system folders, else null.
function entryKeys(entry) {
  if (!entry || typeof entry.absolutePath !== 'string' || typeof entry.relativePath !== 'string') return null;
  const absolute = pathKey(entry.absolutePath);
  const relative = pathKey(entry.relativePath);
  if (!absolute || !relative || excludedNormalPath(absolute) || excludedNormalPath(relative)) return null;
  return { absolute, relative };
}

// One index entry under its relative key, its absolute key and its suffixes.
function addNativeEntry(native, entry, keys) {
  if (!native.files.has(keys.relative)) indexNormalPath(native.index, keys.relative);
  native.files.set(keys.relative, entry);
  native.byAbsolute.set(keys.absolute, entry);
  native.absoluteOf.set(entry, keys.absolute);
}

function indexProgress(options, indexed, total) {
  options.onProgress?.({ indexed, total });
  if (!options.background && typeof setActivity === 'function') {
    setActivity('Dossier Windows', `Indexation : ${indexed} / ${total} fichiers`, 45 + (50 * indexed) / Math.max(1, total));
  }
}

function newNativeIndex(report, root) {
  return {
    ready: true,
    available: true,
    root,
    rootKey: pathKey(root),
    files: new Map(),
    byAbsolute: new Map(),
    index: emptyFolderIndex(),
    unverified: new Set(),
    knownOnly: report.restored === true,
    access: new Map(),
    absoluteOf: new WeakMap(),
    truncated: report.truncated === true,
    unreadable: Number(report.unreadable) || 0,
    pendingChecks: Number(report.pendingChecks) || 0,
  };
}

// A partial listing keeps what the previous index of the same folder knew, unverified.
function carryOver(next, previous) {
  if (!previous?.ready || previous.rootKey !== next.rootKey) return;
  for (const entry of previous.files.values()) {
    const keys = entryKeys(entry);
    if (!keys || next.files.has(keys.relative) || next.byAbsolute.has(keys.absolute)) continue;
    addNativeEntry(next, entry, keys);
    next.unverified.add(keys.absolute);
  }
}

function dropNativeFolderCheck() {
  if (S.folderCheck?.native) S.folderCheck = null;
}

function repaintAfterIndex() {
  coreService('updateListenButtons')?.();
  coreService('renderSet')?.();
  if (hasHooks('render:generator')) runHooks('render:generator');
  if (S.view !== 'library') return false;
  renderLibrary();
  return true;
}

async function nativeInstallScan(report, options = {}) {
  const started = performance.now();
  if (!report || typeof report !== 'object' || !report.root || !Array.isArray(report.files) || report.rootReadable === false) {
    throw new Error('WINDOWS_INDEX_INVALID_SCAN');
  }
  const entries = report.files;
  const total = entries.length;
  indexProgress(options, 0, total);
  const next = newNativeIndex(report, String(report.root));
  for (let i = 0; i < total; i += 1) {
    const keys = entryKeys(entries[i]);
    if (keys) addNativeEntry(next, entries[i], keys);
    if ((i + 1) % NATIVE_STEP === 0) {
      indexProgress(options, i + 1, total);
      await nextTask();
    }
  }
  if (next.truncated || next.unreadable || next.pendingChecks) carryOver(next, P.native);
  const indexBuildMs = performance.now() - started;
  dropNativeFolderCheck();
  P.native = next;
  indexProgress(options, total, total);
  const refreshStarted = performance.now();
  const libraryRefreshed = repaintAfterIndex();
  const uiRefreshMs = performance.now() - refreshStarted;
  const statsStarted = performance.now();
  const stats = await nativeStatsInSteps();
  options.onTiming?.({
    indexBuildMs: Math.round(indexBuildMs),
    libraryRefreshed,
    libraryRefreshMs: libraryRefreshed ? Math.round(uiRefreshMs) : 0,
    uiRefreshMs: Math.round(uiRefreshMs),
    xmlAssociationMs: Math.round(performance.now() - statsStarted),
    installMs: Math.round(performance.now() - started),
  });
  return stats;
}

function entryKey(native, entry) {
  return native.absoluteOf.get(entry) ?? pathKey(entry.absolutePath);
}

function accessOf(native, entry) {
  return native.access.size ? native.access.get(entryKey(native, entry)) || null : null;
}

function unverifiedEntry(native, entry) {
  return native.unverified.size > 0 && native.unverified.has(entryKey(native, entry));
}

function matchedEntry(native, match) {
  return match.match ? native.files.get(match.match) || null : null;
}

function nativeAudioStatus(track) {
  const native = nativeReadyIndex();
  if (!native || !isLocal(track)) return { status: 'unconnected', detail: '' };
  if (native.available === false) return { status: 'unchecked', detail: NATIVE_DETAIL.unavailable };
  const location = String(track.location ?? '');
  const absolute = pathKey(location);
  if (excludedNormalPath(absolute)) return { status: 'unchecked', detail: NATIVE_DETAIL.excluded };
  const checked = native.access.size ? native.access.get(absolute) : null;
  if (checked) return { relocated: false, known: false, ...checked };
  const exact = native.byAbsolute.get(absolute);
  if (exact) {
    if (native.knownOnly) return { status: 'unchecked', known: true, relocated: false, entry: exact, detail: NATIVE_DETAIL.knownExact };
    if (native.unverified.size && native.unverified.has(absolute)) return { status: 'unchecked', known: false, relocated: false, entry: exact, detail: NATIVE_DETAIL.unverified };
    return { status: 'found', known: false, relocated: false, entry: exact, detail: NATIVE_DETAIL.exact };
  }
  const match = matchNormalPath(absolute, native.index);
  const entry = matchedEntry(native, match);
  if ((match.status === 'path' || match.status === 'name') && entry) {
    const onDemand = accessOf(native, entry);
    if (onDemand) return { known: false, ...onDemand, relocated: onDemand.status === 'found' };
    if (native.knownOnly) return { status: 'unchecked', known: true, relocated: true, entry, detail: NATIVE_DETAIL.knownMoved };
    if (unverifiedEntry(native, entry)) return { status: 'unchecked', known: false, relocated: false, entry, detail: NATIVE_DETAIL.unverified };
    return { status: 'found', known: false, relocated: true, entry, detail: match.status === 'name' ? NATIVE_DETAIL.byName : NATIVE_DETAIL.byPath };
  }
  if (match.status === 'ambiguous') return { status: 'ambiguous', known: false, relocated: false, detail: NATIVE_DETAIL.ambiguous };
  const underRoot = absolute === native.rootKey || absolute.startsWith(native.rootKey + '/');
  // The host's listing never holds a file of another extension: its absence proves nothing.
  if (underRoot && nativeComplete(native) && hostListsExtension(location)) {
    return { status: 'missing', known: false, relocated: false, detail: NATIVE_DETAIL.missing };
  }
  return { status: 'unchecked', known: false, relocated: false, detail: NATIVE_DETAIL.outside };
}

function nativeAudioMatch(track) {
  const status = nativeAudioStatus(track);
  return status.entry && (status.status === 'found' || status.known) ? status.entry : null;
}

function emptyNativeStats() {
  const native = nativeReadyIndex();
  return {
    connected: nativeUsable(),
    root: native?.root ?? null,
    files: native?.files.size ?? 0,
    retainedFiles: native?.unverified.size ?? 0,
    pendingChecks: native?.pendingChecks ?? 0,
    truncated: native?.truncated ?? false,
    unreadable: native?.unreadable ?? 0,
    matched: 0, knownMatched: 0, relocated: 0, missing: 0, ambiguous: 0, unchecked: 0,
    examples: [],
  };
}

function countTrack(stats, track) {
  if (!isLocal(track)) return;
  if (localAudioMatch(track)) {
    stats.matched += 1;
    return;
  }
  const native = nativeAudioStatus(track);
  if (native.known) {
    stats.knownMatched += 1;
    stats.unchecked += 1;
  } else if (native.status === 'found') {
    stats.matched += 1;
    if (native.relocated) stats.relocated += 1;
  } else if (native.status === 'missing') {
    stats.missing += 1;
    if (stats.examples.length < NATIVE_EXAMPLES) {
      stats.examples.push({ artist: String(track.artist ?? ''), name: String(track.name ?? ''), location: String(track.location ?? '') });
    }
  } else if (native.status === 'ambiguous') {
    stats.ambiguous += 1;
  } else {
    stats.unchecked += 1;
  }
}

function nativeStats() {
  const stats = emptyNativeStats();
  for (const track of S.tracks) countTrack(stats, track);
  return stats;
}

async function nativeStatsInSteps() {
  const stats = emptyNativeStats();
  const tracks = S.tracks;
  for (let i = 0; i < tracks.length; i += 1) {
    countTrack(stats, tracks[i]);
    if ((i + 1) % NATIVE_STEP === 0) await nextTask();
  }
  return stats;
}

function setNativeAvailability(available) {
  const native = nativeReadyIndex();
  if (!native) return;
  native.available = !!available;
  if (available) return;
  native.knownOnly = true;
  native.access = new Map();
  dropNativeFolderCheck();
}

function disconnectNative() {
  if (P.native && P.track && nativeAudioMatch(P.track)) coreService('clearPlayer')?.();
  P.native = null;
  dropNativeFolderCheck();
  repaintAfterIndex();
}

function recordAccess(entry, check) {
  const native = nativeReadyIndex();
  if (native) native.access.set(pathKey(entry.absolutePath), check);
}

async function validateEntry(entry) {
  const invoke = hostInvoke();
  if (!invoke) return entry;
  let answer;
  try {
    answer = await invoke('native_check_music_file', { absolutePath: String(entry?.absolutePath ?? '') });
  } catch (error) {
    const text = failureText(error);
    recordAccess(entry, { status: 'unchecked', detail: text });
    throw new Error(text);
  }
  const failure = answer?.error || 'WINDOWS_FILE_ACCESS_FAILED';
  if (answer?.state !== 'verified' || !answer.file) {
    recordAccess(entry, { status: answer?.state === 'missing' ? 'missing' : 'inaccessible', detail: failure });
    throw new Error(failure);
  }
  recordAccess(entry, { status: 'found', entry: answer.file, detail: NATIVE_DETAIL.checked });
  const native = nativeReadyIndex();
  const keys = entryKeys(answer.file);
  if (native && keys && (native.byAbsolute.has(keys.absolute) || native.files.size < NATIVE_GROWTH_LIMIT)) {
    addNativeEntry(native, answer.file, keys);
  }
  return answer.file;
}

function nativeValidateTrack(track) {
  const entry = nativeAudioMatch(track) || { absolutePath: locationPath(track?.location), relativePath: '' };
  return validateEntry(entry);
}

function verifyProgress(done, total) {
  if (typeof setActivity === 'function') setActivity('Vérifier mes fichiers locaux', `${done} / ${total}`, (100 * done) / Math.max(1, total));
}

// A track the native rules leave unchecked may still have one file of its name.
function verifiedResult(track, counts) {
  if (!isLocal(track)) return { status: 'excluded', detail: '' };
  const native = nativeAudioStatus(track);
  if (native.known) counts.known += 1;
  if (native.status === 'found') return { status: 'path', detail: native.detail, relocated: !!native.relocated };
  if (native.status === 'missing') return { status: 'notfound', detail: native.detail };
  if (native.status === 'unchecked' && !native.known && native.detail !== NATIVE_DETAIL.excluded && native.detail !== NATIVE_DETAIL.unavailable) {
    const parts = pathComponents(pathKey(track.location));
    const named = parts.length ? P.native.index.names.get(parts[parts.length - 1]) : null;
    if (named?.count === 1) return { status: 'name', match: named.path, detail: NATIVE_DETAIL.byName };
  }
  return { status: native.status, detail: native.detail };
}

async function verifyFiles() {
  if (!nativeUsable()) throw new Error('WINDOWS_INDEX_NOT_READY');
  const started = performance.now();
  const tracks = S.tracks.slice();
  const results = new Map();
  const counts = { path: 0, name: 0, ambiguous: 0, notfound: 0, unchecked: 0, inaccessible: 0, excluded: 0, known: 0 };
  for (let i = 0; i < tracks.length; i += 1) {
    if (i % NATIVE_STEP === 0) {
      verifyProgress(i, tracks.length);
      await nextTask();
    }
    const result = verifiedResult(tracks[i], counts);
    counts[result.status] = (counts[result.status] || 0) + 1;
    if (result.status !== 'excluded') results.set(String(tracks[i].location ?? ''), result);
  }
  const native = P.native;
  S.folderCheck = { results, count: native.files.size, roots: [native.root], time: new Date().toLocaleString(), native: true };
  renderLibrary();
  return { ...counts, elapsedMs: Math.round(performance.now() - started), files: native.files.size };
}

const VexMoraNativeHooks = {
  connect: (report, options) => nativeInstallScan(report, options),
  isAvailable: () => nativeUsable(),
  setAvailability: (available) => setNativeAvailability(available),
  disconnect: () => disconnectNative(),
  stats: () => nativeStats(),
  verifyFiles: () => verifyFiles(),
  validateEntry: (entry) => validateEntry(entry),
  // The presentation cache compares this to know when the index was replaced.
  get index() { return P.native; },
};

if (typeof window !== 'undefined') window.VexMoraNativeHooks = VexMoraNativeHooks;

provideCore('nativeAudioStatus', nativeAudioStatus);
provideCore('nativeAudioMatch', nativeAudioMatch);
provideCore('nativeValidateTrack', nativeValidateTrack);

if (typeof VexMoraBridge !== 'undefined') {
  Object.assign(VexMoraBridge, {
    nativeStatus(track) {
      try {
        return nativeAudioStatus(track);
      } catch (error) {
        return { status: 'unconnected', known: false, relocated: false, detail: failureText(error) };
      }
    },
  });
}
