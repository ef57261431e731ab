// The one short text hash of the interface: 32-bit FNV-1a over UTF-16 code units,
// as an unsigned integer. Backup checksums, library signatures and the decorative
// colours of covers all rely on it giving the same value everywhere.
(function (root) {
  'use strict';

  function fnv1a32(text) {
    const value = String(text);
    let hash = 2166136261;
    for (let i = 0; i < value.length; i += 1) {
      hash ^= value.charCodeAt(i);
      hash = Math.imul(hash, 16777619) >>> 0;
    }
    return hash >>> 0;
  }

  root.VexMoraHash = Object.freeze({ fnv1a32 });
})(typeof window !== 'undefined' ? window : globalThis);
