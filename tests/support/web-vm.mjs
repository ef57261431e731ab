// Runs the served interface scripts in a node:vm context, the way a page runs
// them: each file as a classic script sharing one global object.
//
//   const ctx = createContext({ ...freshIndexedDB() });   // globals added or overridden
//   loadServed(ctx, 'vexmora-i18n.js');                     // served files by served name
//   loadCore(ctx, (name) => name < '20');                   // core sources, internals reachable
//   evaluate(ctx, 'S.tracks.length');
//
// The global object is an EventTarget (window events reach their listeners,
// CustomEvent is there), with in-memory localStorage and sessionStorage and
// no document. freshIndexedDB() gives an empty fake-indexeddb of its own.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { coreSourceFiles } from '../../tools/web/core.mjs';
import { sourceOf } from '../../tools/web/stage.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const WEB = path.join(ROOT, 'web');

function memoryStorage() {
  const data = new Map();
  return {
    get length() { return data.size; },
    key: (i) => [...data.keys()][i] ?? null,
    getItem: (k) => (data.has(String(k)) ? data.get(String(k)) : null),
    setItem: (k, v) => { data.set(String(k), String(v)); },
    removeItem: (k) => { data.delete(String(k)); },
    clear: () => data.clear(),
  };
}

// A page-like global object without a document. `globals` adds or overrides names.
export function createContext(globals = {}) {
  const events = new EventTarget();
  const sandbox = {
    console, setTimeout, clearTimeout, setInterval, clearInterval, queueMicrotask,
    structuredClone, TextEncoder, TextDecoder, URL, URLSearchParams, AbortController,
    performance, crypto: globalThis.crypto, Intl, Promise, Event, CustomEvent, EventTarget,
    localStorage: memoryStorage(), sessionStorage: memoryStorage(),
    addEventListener: events.addEventListener.bind(events),
    removeEventListener: events.removeEventListener.bind(events),
    dispatchEvent: events.dispatchEvent.bind(events),
    ...globals,
  };
  sandbox.window = sandbox;
  sandbox.self = sandbox;
  sandbox.globalThis = sandbox;
  return vm.createContext(sandbox);
}

// An empty IndexedDB of its own for one context.
export function freshIndexedDB() {
  return { indexedDB: new IDBFactory(), IDBKeyRange };
}

// The source file behind a served name, wherever its area folder keeps it.
export function servedSource(name) {
  return sourceOf(WEB, name);
}

export function runFile(context, file) {
  vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
  return context;
}

// Loads served files by their served names ("vm-library.js", ...), in order.
export function loadServed(context, ...names) {
  for (const name of names) runFile(context, servedSource(name));
  return context;
}

// Loads the core sources unwrapped, so tests reach what the closed scope keeps
// to itself. `only` picks files by name (a predicate) when a test needs a part.
export function loadCore(context, only = () => true) {
  const files = coreSourceFiles(path.join(WEB, 'core')).filter((f) => only(path.basename(f)));
  if (!context.VexMoraCamelot) runFile(context, servedSource('vm-camelot.js'));
  if (!context.VexMoraHash) runFile(context, servedSource('vm-hash.js'));
  const source = files.map((f) => fs.readFileSync(f, 'utf8')).join('\n');
  vm.runInContext(source, context, { filename: 'core' });
  return context;
}

export function evaluate(context, expression) {
  return vm.runInContext(expression, context);
}

// Waits for a condition of a running test, failing after `timeout` ms. The
// timeout only turns a hang into a message: a busy machine may take long.
export async function until(condition, { timeout = 120000, what = 'the condition' } = {}) {
  const deadline = Date.now() + timeout;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
}
