/* The NEXT selection of the LIVE desk, empty until tracks are added. */
(function (root) {
  'use strict';

  const empty = () => ({ entries: [] });

  root.VexMoraLiveNext = Object.freeze({ empty, load: () => empty() });
})(typeof window !== 'undefined' ? window : globalThis);
