/* The presentation block of the library snapshot: kept as stored, with the
   per-set presentation data of the set sheet written into it at every
   snapshot and handed back to the sheet after every restore. */
(function (root) {
  'use strict';
  if (root.VexMoraLifecycle) return;
  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  let stored = {};

  function snapshot() {
    const block = { ...stored };
    const product = root.VexMoraProductUX;
    if (product && typeof product.snapshotPresentation === 'function') block.presentation = product.snapshotPresentation();
    return block;
  }

  // A block saved before the presentation existed leaves the local copy alone.
  function restore(block) {
    stored = isObject(block) ? { ...block } : {};
    const product = root.VexMoraProductUX;
    if ('presentation' in stored && product && typeof product.restorePresentation === 'function') product.restorePresentation(stored.presentation);
  }

  root.VexMoraLifecycle = Object.freeze({ snapshot, restore });
  restore(root.VexMoraUXStored);
})(typeof window !== 'undefined' ? window : globalThis);
