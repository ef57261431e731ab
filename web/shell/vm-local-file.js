// Reads app and local-file addresses. fetch() fails on custom schemes in this
// engine; an asynchronous XMLHttpRequest works, Range requests included.
(function (root) {
  'use strict';

  const SCHEME = 'quarnel-file';

  // The address the host serves for a local path (granted folders only).
  function url(path) {
    const core = root.__QUARNEL__ && root.__QUARNEL__.core;
    return core && typeof core.convertFileSrc === 'function' ? core.convertFileSrc(String(path)) : '';
  }

  // Answers {ok, status, response}; a refused or failed request is not ok,
  // with the status the engine reports (0 when the host refused it).
  function read(address, options) {
    const o = options || {};
    return new Promise((resolve) => {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', address, true);
      xhr.responseType = o.responseType || 'arraybuffer';
      if (o.range) xhr.setRequestHeader('Range', `bytes=${o.range[0]}-${o.range[1] ?? ''}`);
      xhr.onload = () => resolve({ ok: xhr.status >= 200 && xhr.status < 300, status: xhr.status, response: xhr.response });
      xhr.onerror = () => resolve({ ok: false, status: xhr.status, response: null });
      xhr.onabort = xhr.onerror;
      xhr.send();
    });
  }

  root.VexMoraLocalFile = Object.freeze({ SCHEME, url, read });
})(typeof window !== 'undefined' ? window : globalThis);
