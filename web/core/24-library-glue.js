// The library model decides folding, filtering and counting for every screen;
// the core hands it the answers only the core knows.

function normText(value) {
  return VexMoraLibrary.normText(value);
}

// The list of the current filters worked out in slices ahead of the repaint
// that follows an import; it serves that one read if the library and the
// filters are still the same.
let warmedFilterList = null;

async function warmFilteredLibrary() {
  const key = { mark: libraryMark(), filters: VexMoraLibrary.serialize() };
  const list = await runInSlices(VexMoraLibrary.filterTracksSteps(S.tracks, VexMoraLibrary.filters()));
  warmedFilterList = { key, list };
}

function filterLibrary(filters) {
  const warmed = warmedFilterList;
  warmedFilterList = null;
  if (!filters && warmed && sameLibrary(warmed.key.mark) && warmed.key.filters === VexMoraLibrary.serialize()) return warmed.list;
  return VexMoraLibrary.filterTracks(S.tracks, filters ?? VexMoraLibrary.filters());
}

// The native file index and its per-track status belong to the music-folder
// concern; until it is loaded every track reads as not connected.
function nativeIndexReady() {
  return !!coreService('nativeAudioStatus') && !!playerState()?.native?.ready;
}

function trackNativeStatus(track) {
  return coreService('nativeAudioStatus')?.(track) ?? { status: 'unknown' };
}

VexMoraLibrary.configure({
  trackSource: (track) => trackSource(track),
  nativeStatus: (track) => trackNativeStatus(track),
  folderCheck: () => S.folderCheck,
  duplicates: () => S.dupes,
  hasDualSource: (track) => hasDualSource(track),
  fileCheck: (track) => fileCheck(track),
});
