// Library-wide figures (counts, dual-source groups) depend only on the tracks:
// a search or a filter redraws the page without changing them. They are read back
// while the library is the same list, of the same length, in the same edit
// generation (a save or a new library starts a new content cache) and no
// "vexmora:library-updated" came since.

const LIBRARY_MEMO = { generation: 0 };

function libraryMark() {
  return [S.tracks, S.tracks.length, VEXMORA_V32.contentCache, LIBRARY_MEMO.generation];
}

function sameLibrary(mark) {
  return !!mark && libraryMark().every((member, i) => member === mark[i]);
}

// `compute()` once per library state.
function memoOnLibrary(compute) {
  let mark = null;
  let value;
  return () => {
    if (!sameLibrary(mark)) {
      value = compute();
      mark = libraryMark();
    }
    return value;
  };
}

// For an edit in place that redraws before it is saved.
function libraryEdited() {
  LIBRARY_MEMO.generation += 1;
}

if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  window.addEventListener('vexmora:library-updated', libraryEdited);
}
