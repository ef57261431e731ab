// With navigation timing turned on, the core's renderers are timed under
// "core." + their name and the timer can read the library paint cache.

function presentationCacheState() {
  const cached = presentation.library;
  const names = ['tracks', 'trackCount', 'revision', 'locale', 'nativeIndex', 'folderCheck', 'saved', 'savedCount', 'generated', 'rows', 'filters', 'inputs'];
  const key = libraryKey();
  return {
    revision: presentation.revision,
    differs: cached ? names.filter((name, i) => !Object.is(cached.key[i], key[i])) : 'not-painted',
    nodeShown: !!cached && cached.node === libraryNode(),
  };
}

function installNavigationTiming() {
  const timing = navigationTimer();
  if (!timing) return;
  timing.cache = presentationCacheState;
  const wrap = (name, fn) => timing.wrap('core.' + name, fn);
  inspectTrackContent = wrap('inspectTrackContent', inspectTrackContent);
  filterLibrary = wrap('filterLibrary', filterLibrary);
  renderLibrary = wrap('renderLibrary', renderLibrary);
  renderQuality = wrap('renderQuality', renderQuality);
  refreshAll = wrap('refreshAll', refreshAll);
}

installNavigationTiming();
