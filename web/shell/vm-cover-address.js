// Which addresses a cover may be loaded from: web images, the page's own blobs,
// local files through the program's read-only scheme, the older asset scheme,
// and inline raster images. Inline SVG and unencoded data stay out: they can
// carry markup. Every window checks covers with this one rule.
(function (root) {
  'use strict';

  const SAFE = /^(?:https?:\/\/|blob:|asset:|quarnel-file:\/\/|data:image\/(?:png|jpeg|webp|gif|avif);base64,)/i;

  // The address trimmed when a cover may come from it, else "".
  function safe(url) {
    const text = typeof url === 'string' ? url.trim() : '';
    return SAFE.test(text) ? text : '';
  }

  root.VexMoraCoverAddress = Object.freeze({ safe });
})(typeof window !== 'undefined' ? window : globalThis);
