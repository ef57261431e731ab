// The library answers as the modules reach them.

// Model tests load the library files without the interface core, hence the test.
if (typeof VexMoraBridge !== 'undefined') {
  Object.assign(VexMoraBridge, {
    trackSource: (track) => trackSource(track),
    filteredTracks: (filters) => filterLibrary(filters),
    normText: (value) => normText(value),
  });
}
