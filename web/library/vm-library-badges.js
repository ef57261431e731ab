/* The audio analysis badge, with the track's estimated DJ structure, under a
   library row's title. The markup comes from the core, every value escaped. */
(function (root) {
  'use strict';
  const browser = root.VexMoraLibraryScreen?.browser;
  if (!browser || !root.document) return;
  browser.on('row', (tr, track) => {
    const markup = root.VexMoraBridge?.libraryTools?.audioAnalysisBadge?.(track);
    const title = markup ? tr.querySelector('.vm-lib-title') : null;
    if (title) title.insertAdjacentHTML('beforeend', markup);
  });
})(typeof window !== 'undefined' ? window : globalThis);
