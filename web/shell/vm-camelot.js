// The one reader of Camelot codes, shared by the set engine and the LIVE pages,
// so every window agrees on what a key is: "08A" and "8 A" are 8A, "13A" is no key.
(function (root) {
  'use strict';

  const CODE = /^(\d{1,2})\s*([AB])$/i;

  // A wheel position 1–12 with its letter, or null.
  function parts(text) {
    const match = CODE.exec(String(text ?? '').trim());
    if (!match) return null;
    const num = Number(match[1]);
    if (num < 1 || num > 12) return null;
    return { num, letter: match[2].toUpperCase() };
  }

  root.VexMoraCamelot = Object.freeze({ parts });
})(typeof window !== 'undefined' ? window : globalThis);
