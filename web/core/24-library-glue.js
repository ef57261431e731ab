// The library model decides folding, filtering and counting for every screen;
// the core hands it the answers only the core knows.

function normText(value) {
  return VexMoraLibrary.normText(value);
}

function filterLibrary(filters) {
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
