// Deep freezing of the modules' constant tables, so no caller can change a
// table another screen reads.
(function (root) {
  'use strict';

  function deep(value) {
    if (value && typeof value === 'object' && !Object.isFrozen(value)) {
      Object.values(value).forEach(deep);
      Object.freeze(value);
    }
    return value;
  }

  root.VexMoraFreeze = Object.freeze({ deep });
})(typeof window !== 'undefined' ? window : globalThis);
