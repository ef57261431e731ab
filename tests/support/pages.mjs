// Page tests: the web folder staged once per run (as the program serves it),
// served on 127.0.0.1 by a tiny http server that answers unknown paths with
// index.html like the page table, and opened in Debian's chromium through
// playwright-core. A fake host object can stand in for window.__QUARNEL__.
//
//   const site = await openSite();                   // stage + serve + launch, once per file
//   const page = await site.page('index.html', { host: { commands: { native_x: (args) => 1 } } });
//   ...
//   await site.close();
//
// `openSite({ args })` adds chromium switches (e.g. trusting a stand-in's test key).
//
// "core-unwrapped.html" is the main page with its core sources as one plain
// script (no closed scope, no content security policy), so a test reaches the
// core's internals (S, go, onCore, PERSIST...) from page.evaluate.
//
// Fake host: `host.commands` maps a command name to a function run in the page
// written as arrow or `function` expressions (their source is sent over, so
// they must not close over test variables; pass
// data through `host.data`, readable as `this.data` inside it). Every call is
// recorded in window.__QUARNEL_CALLS__ ([{cmd, args}]). Events emitted by the
// page or by `emitToPage` reach the listeners registered with event.listen.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import { stage } from '../../tools/web/stage.mjs';
import { CORE_MARKER, coreSource } from '../../tools/web/core.mjs';
import { ROOT, WEB, servedSource } from './web-vm.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.txt': 'text/plain; charset=utf-8',
  '.md': 'text/plain; charset=utf-8',
  '.woff2': 'font/woff2',
};

export function chromiumPath() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (error) {
      // try the next name
    }
  }
  throw new Error('chromium not found on PATH (install the Debian package "chromium")');
}

let staged = null;

// Stages the web folder into a temporary folder, once per process.
export function stagedWeb() {
  if (!staged) {
    staged = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-pages-'));
    stage(WEB, staged);
    process.on('exit', () => fs.rmSync(staged, { recursive: true, force: true }));
  }
  return staged;
}

function resolveServed(root, urlPath) {
  let rel = decodeURIComponent(urlPath.split('?')[0]).replace(/\/+$/, '').replace(/^\/+/, '');
  if (!rel) rel = 'index.html';
  const candidates = [rel, rel + '.html', rel + '/index.html', 'index.html'];
  for (const candidate of candidates) {
    const full = path.resolve(root, candidate);
    if (!full.startsWith(root + path.sep)) continue;
    if (fs.existsSync(full) && fs.statSync(full).isFile()) return full;
  }
  return path.join(root, 'index.html');
}

// Serves a folder on 127.0.0.1; `extra` maps a path to {type, body} for test-only files.
export function serve(root, extra = {}) {
  const server = http.createServer((req, res) => {
    const urlPath = (req.url || '/').split('?')[0];
    if (extra[urlPath]) {
      res.writeHead(200, { 'content-type': extra[urlPath].type || 'text/plain', 'cache-control': 'no-store' });
      res.end(extra[urlPath].body);
      return;
    }
    let file;
    try {
      file = resolveServed(root, urlPath);
    } catch (error) {
      file = path.join(root, 'index.html');
    }
    res.writeHead(200, {
      'content-type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'cache-control': 'no-store',
    });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ origin: `http://127.0.0.1:${port}`, close: () => new Promise((done) => server.close(done)) });
    });
  });
}

export function launchArgs() {
  const args = ['--disable-gpu', '--disable-dev-shm-usage'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

// Runs in the page before any of its scripts: the fake desktop host.
function installFakeHost({ label, data, version }, handlers) {
  const listeners = new Map();
  const calls = [];
  const context = { data };
  // Like the host's relay, every listener learns the sender's window label (null for host events).
  const deliver = (name, payload, windowLabel = null) => {
    for (const handler of listeners.get(name) || []) {
      try { handler({ event: name, payload, windowLabel }); } catch (error) { console.error(error); }
    }
  };
  const relay = (name, payload, target) => {
    if (typeof window.__QUARNEL_RELAY__ === 'function') return window.__QUARNEL_RELAY__(name, payload ?? null, target ?? null);
    if (!target || target === label) deliver(name, payload, label);
    return Promise.resolve();
  };
  window.__QUARNEL_CALLS__ = calls;
  window.__QUARNEL_DELIVER__ = deliver;
  window.__QUARNEL__ = {
    core: {
      invoke(cmd, args) {
        calls.push({ cmd, args: args ?? null });
        const handler = handlers[cmd];
        if (!handler) return Promise.reject(`NOT_IMPLEMENTED: ${cmd}`);
        try {
          return Promise.resolve(handler.call(context, args ?? {}));
        } catch (error) {
          return Promise.reject(typeof error === 'string' ? error : String(error?.message || error));
        }
      },
      convertFileSrc: (p) => 'quarnel-file://localhost/' + encodeURIComponent(p),
    },
    event: {
      listen(name, handler) {
        if (!listeners.has(name)) listeners.set(name, new Set());
        listeners.get(name).add(handler);
        return Promise.resolve(() => listeners.get(name)?.delete(handler));
      },
      emit(name, payload) { return relay(name, payload, null); },
      emitTo(target, name, payload) { return relay(name, payload, target); },
    },
    app: { getVersion: () => Promise.resolve(version), getName: () => Promise.resolve('Quarnel') },
    window: {
      label,
      isFullscreen: () => Promise.resolve(false),
      setFullscreen: () => Promise.resolve(),
      close: () => Promise.resolve(),
    },
  };
}

// The handlers are written into the script's source (no eval: the page's policy forbids it).
function fakeHostScript(host) {
  const settings = { label: host.label || 'main', data: host.data ?? null, version: host.version || '4.0.44' };
  const handlers = Object.entries(host.commands || {})
    .map(([cmd, fn]) => `${JSON.stringify(cmd)}: (${fn.toString()})`).join(',\n');
  return `(${installFakeHost.toString()})(${JSON.stringify(settings)}, {${handlers}});`;
}

function unwrappedCorePage() {
  const source = fs.readFileSync(servedSource('index.html'), 'utf8');
  const script = `<script>\n${coreSource(path.join(WEB, 'core'))}\n</script>`;
  return source.replace(CORE_MARKER, () => script);
}

const WELCOME_PUT_OFF = "try { sessionStorage.setItem('vexmora:r14616:later', '1'); } catch (e) { /* no storage */ }";

export async function openSite(options = {}) {
  const root = stagedWeb();
  const extra = { '/core-unwrapped.html': { type: TYPES['.html'], body: unwrappedCorePage() }, ...options.extra };
  const server = await serve(root, extra);
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: [...launchArgs(), ...(options.args || [])] });
  const contexts = [];

  // `routes` maps a served name to a replacement text (typed by its extension), or to null to
  // answer it as a missing file is answered (with index.html).
  // Unless `firstLaunch` is set, the session has already put off the welcome of an empty library,
  // so its full-window screen does not cover the page under test.
  async function page(name = 'index.html', { host, query = '', storage, locale, viewport, routes, init, context: shared, broker, firstLaunch } = {}) {
    const context = shared || (await browser.newContext({ viewport: viewport || { width: 1440, height: 900 } }));
    if (!shared) contexts.push(context);
    const tab = await context.newPage();
    tab.errors = [];
    tab.warnings = [];
    tab.requests = [];
    tab.on('pageerror', (error) => tab.errors.push(error));
    tab.on('console', (msg) => { if (msg.type() === 'warning') tab.warnings.push(msg.text()); });
    tab.on('request', (request) => tab.requests.push(new URL(request.url()).pathname.slice(1)));
    for (const [served, body] of Object.entries(routes || {})) {
      await tab.route(`${server.origin}/${served}`, (route) => route.fulfill(body === null
        ? { contentType: TYPES['.html'], body: fs.readFileSync(path.join(root, 'index.html')) }
        : { contentType: TYPES[path.extname(served)] || TYPES['.js'], body }));
    }
    if (!firstLaunch) await tab.addInitScript({ content: WELCOME_PUT_OFF });
    if (init) await tab.addInitScript({ content: init });
    if (host) await tab.addInitScript({ content: fakeHostScript(host) });
    if (broker) await broker.join(tab, (host && host.label) || 'main');
    if (storage || locale) {
      await tab.addInitScript(({ storage: items, locale: lang }) => {
        if (sessionStorage.getItem('__seeded')) return;
        sessionStorage.setItem('__seeded', '1');
        for (const [key, value] of Object.entries(items || {})) localStorage.setItem(key, value);
        if (lang) localStorage.setItem('vexmora:language', lang);
      }, { storage: storage || null, locale: locale || null });
    }
    await tab.goto(`${server.origin}/${name}${query ? '?' + query : ''}`);
    return tab;
  }

  return {
    origin: server.origin,
    root,
    browser,
    page,
    newContext: async (opts) => {
      const context = await browser.newContext(opts || { viewport: { width: 1440, height: 900 } });
      contexts.push(context);
      return context;
    },
    emitToPage: (tab, name, payload) => tab.evaluate(([n, p]) => window.__QUARNEL_DELIVER__(n, p), [name, payload]),
    async close() {
      for (const context of contexts) await context.close().catch(() => {});
      await browser.close();
      await server.close();
    },
  };
}

// Relays events between several pages of one test as the host does: each event
// reaches every joined page (or the one targeted) with the sender's label.
//   const broker = createBroker();
//   const a = await site.page('live-float.html', { host: { label: 'live-float' }, broker });
export function createBroker() {
  const tabs = new Map();
  const sent = [];
  async function relay(sender, name, payload, target) {
    sent.push({ sender, name, payload, target });
    const receivers = target ? [[target, tabs.get(target)]] : [...tabs];
    await Promise.all(receivers.filter(([, tab]) => tab).map(([, tab]) => tab
      .evaluate(([n, p, from]) => window.__QUARNEL_DELIVER__ && window.__QUARNEL_DELIVER__(n, p, from), [name, payload, sender])
      .catch(() => {})));
  }
  return {
    sent,
    async join(tab, label) {
      tabs.set(label, tab);
      await tab.exposeFunction('__QUARNEL_RELAY__', (name, payload, target) => relay(label, name, payload, target));
    },
    // An event from the host itself (no sender label) or from a page that is not open.
    send: (name, payload, { from = null, target = null } = {}) => relay(from, name, payload, target),
  };
}

// An installed clock keeps following real time until it is paused: paused a
// second ahead, it only moves when the test runs it, so time lost to a busy
// machine between two steps does not count.
export async function pauseClock(tab) {
  await tab.clock.pauseAt(await tab.evaluate(() => Date.now() + 1000));
}

// Waits until the main page's splash has finished (ready or error form).
export function waitForCoreReady(tab, timeout = 15000) {
  return tab.waitForFunction(() => {
    const splash = document.getElementById('vmBootSplash');
    return !splash || splash.getAttribute('aria-busy') === 'false';
  }, null, { timeout });
}

export { ROOT };

// In the unwrapped core page: the library save and the recovery checkpoint
// replaced by fakes that answer `window.__stores.saveOk` / `.checkpointOk`
// and count their calls (the checkpoint labels are kept).
export function installFakeStores(tab) {
  return tab.evaluate(() => {
    window.__stores = { saveOk: true, checkpointOk: true, saves: 0, checkpoints: [] };
    window.save = async () => { window.__stores.saves += 1; return window.__stores.saveOk; };
    window.vmCreateCheckpointV3 = async (label) => { window.__stores.checkpoints.push(label); return window.__stores.checkpointOk; };
  });
}
