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

// `compute()` once per library state. `steps`, a generator function of the
// same value, lets `warm()` work it out in slices ahead of the next read.
function memoOnLibrary(compute, steps) {
  let mark = null;
  let value;
  const read = () => {
    if (!sameLibrary(mark)) {
      value = compute();
      mark = libraryMark();
    }
    return value;
  };
  read.current = () => sameLibrary(mark);
  read.warm = async () => {
    if (sameLibrary(mark) || !steps) return;
    const started = libraryMark();
    const result = await runInSlices(steps());
    // A library changed during the slices is worked out again by the next read.
    if (sameLibrary(started)) {
      value = result;
      mark = started;
    }
  };
  return read;
}

// From this size a library's walks are worked out in slices, after the rows
// and counts a repaint draws first.
const LIBRARY_SLICED_FROM = 5000;

// Draws what reads `memo` now when its value is current or the library small;
// else once the value is worked out in slices, so that a repaint after a save
// of a big library is not held up counting it again.
function drawWithMemo(memo, draw) {
  if (memo.current() || (S.tracks || []).length < LIBRARY_SLICED_FROM) {
    draw();
    return;
  }
  memo.warm().then(draw);
}

// For an edit in place that redraws before it is saved.
function libraryEdited() {
  LIBRARY_MEMO.generation += 1;
}

if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  window.addEventListener('vexmora:library-updated', libraryEdited);
}
