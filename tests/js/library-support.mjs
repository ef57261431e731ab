// Loads the library model and the core's library files into one node:vm
// context with a DOM parser, as the main page has them.
import { createContext, loadServed, loadCore, evaluate } from '../support/web-vm.mjs';
import { DOMParser } from '../support/xml-dom.mjs';

export function libraryContext(globals = {}) {
  const ctx = loadServed(createContext({ DOMParser, ...globals }), 'vm-library.js');
  loadCore(ctx, (name) => /^(10|11|17|2\d)-/.test(name));
  return { ctx, get: (name) => evaluate(ctx, name) };
}

export function trackXml(attrs, children = '') {
  const text = Object.entries(attrs).map(([k, v]) => `${k}="${String(v).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;')}"`).join(' ');
  return `<TRACK ${text}>${children}</TRACK>`;
}

export function collectionXml(tracks) {
  return `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${tracks.length}">${tracks.join('')}</COLLECTION></DJ_PLAYLISTS>`;
}
