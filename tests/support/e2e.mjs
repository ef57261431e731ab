// Starts the real program offscreen and drives its pages over the Chrome
// DevTools protocol. Every wait is bounded; close() kills the whole process group.
//
//   const app = await launchQuarnel();
//   const main = await app.page({ label: 'main' });
//   await main.evaluate('__QUARNEL__.app.getVersion()');
//   await app.close();
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import CDP from 'chrome-remote-interface';
import { ROOT } from './web-vm.mjs';

const HOST = '127.0.0.1';

export function quarnelBinary() {
  const buildDir = path.resolve(ROOT, process.env.QUARNEL_BUILD_DIR || 'build');
  return path.join(buildDir, 'src/shell/quarnel');
}

// Where the end-to-end tests leave their screenshots: beside the build's program folder.
export function screenshotFolder() {
  return path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns something truthy; throws after `timeout` ms.
export async function waitFor(probe, { timeout = 15000, interval = 50, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
    }
    await sleep(interval);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, HOST, () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A fresh home with the folders the program and Qt look in.
export function makeHome() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-e2e-'));
}

function homeEnv(home) {
  const runtime = path.join(home, '.runtime');
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  return {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_STATE_HOME: path.join(home, '.local/state'),
    XDG_RUNTIME_DIR: runtime,
  };
}

function matcherFor(matcher) {
  if (typeof matcher === 'function') return matcher;
  if (matcher instanceof RegExp) return (target) => matcher.test(target.url);
  if (typeof matcher === 'string') return (target) => target.url.includes(matcher);
  return () => true;
}

async function evaluateIn(client, expression, { awaitPromise = true, timeout = 15000 } = {}) {
  const evaluation = client.Runtime.evaluate({ expression, awaitPromise, returnByValue: true });
  let timer;
  const expiry = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`evaluate timed out after ${timeout} ms: ${expression.slice(0, 120)}`)), timeout);
  });
  try {
    const { result, exceptionDetails } = await Promise.race([evaluation, expiry]);
    if (exceptionDetails) {
      const thrown = exceptionDetails.exception;
      const message = thrown?.type === 'string' ? thrown.value : thrown?.description ?? exceptionDetails.text;
      const error = new Error(message);
      error.thrown = thrown?.value;
      throw error;
    }
    return result.value;
  } finally {
    clearTimeout(timer);
  }
}

// Fonts loaded and every finite animation or transition ended: what a screenshot should show.
const PAINT_SETTLED = `document.fonts.status === 'loaded' && document.getAnimations()
  .every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity)`;

function wrapPage(client, target) {
  return {
    target,
    client,
    evaluate: (expression, options) => evaluateIn(client, expression, options),
    // Polls an expression in the page until it is truthy.
    waitFor: (expression, options = {}) =>
      waitFor(() => evaluateIn(client, expression, { timeout: 5000 }), { what: expression, ...options }),
    async screenshot(file) {
      await waitFor(() => evaluateIn(client, PAINT_SETTLED, { timeout: 5000 }), { what: 'the page to settle before a screenshot' });
      const { data } = await client.Page.captureScreenshot({ format: 'png' });
      fs.mkdirSync(path.dirname(path.resolve(file)), { recursive: true });
      fs.writeFileSync(file, Buffer.from(data, 'base64'));
      return file;
    },
  };
}

// The program's native dialogs answered from a script file (see the README's test setting):
// `answer(...)` appends answers, taken in order; `requests()` lists what the program asked,
// `opened()` what it handed to the opener.
function scriptedDialogs(home, answers) {
  const script = path.join(home, 'dialog-script.json');
  const requestsFile = `${script}.requests`;
  const queued = [...answers];
  fs.writeFileSync(script, JSON.stringify(queued));
  fs.rmSync(requestsFile, { force: true });
  fs.rmSync(`${script}.opened`, { force: true });
  return {
    script,
    answer(...more) {
      queued.push(...more);
      fs.writeFileSync(script, JSON.stringify(queued));
    },
    requests: () => jsonLines(requestsFile),
    // What the recording opener was asked to open, under the same setting.
    opened: () => jsonLines(`${script}.opened`),
  };
}

function jsonLines(file) {
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

const WELCOME_PUT_OFF = "try { sessionStorage.setItem('vexmora:r14616:later', '1'); } catch (e) { /* no storage */ }";

// Starts the program. `home` reuses a home folder (to test restarts); `env` adds variables;
// `dialogAnswers` switches the native dialogs to the scripted stand-in (app.dialogs). Unless
// `firstLaunch` is set, every page connected to has already put off the welcome of an empty library.
export async function launchQuarnel({
  env = {}, home, args = [], binary = quarnelBinary(), startTimeout = 30000, dialogAnswers, firstLaunch = false,
} = {}) {
  if (!fs.existsSync(binary)) throw new Error(`program not built: ${binary}`);
  const ownHome = !home;
  const homeDir = home ?? makeHome();
  const port = await freePort();
  const dialogs = dialogAnswers ? scriptedDialogs(homeDir, dialogAnswers) : null;
  const childEnv = {
    ...process.env,
    ...homeEnv(homeDir),
    QT_QPA_PLATFORM: 'offscreen',
    QTWEBENGINE_REMOTE_DEBUGGING: `${HOST}:${port}`,
    ...(dialogs ? { QUARNEL_TEST_DIALOG_SCRIPT: dialogs.script } : {}),
    // No run reaches the real update server: an update test gives its stand-in's address.
    QUARNEL_TEST_UPDATE_ENDPOINT: 'https://127.0.0.1:9/updates/latest.json',
    ...env,
  };
  if (process.getuid?.() === 0) childEnv.QTWEBENGINE_DISABLE_SANDBOX = '1';

  const child = spawn(binary, args, { env: childEnv, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  const output = { stdout: '', stderr: '' };
  child.stdout.on('data', (chunk) => { output.stdout += chunk; });
  child.stderr.on('data', (chunk) => { output.stderr += chunk; });
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve({ code, signal }));
    child.on('error', (error) => resolve({ code: null, signal: null, error }));
  });
  let hasExited = false;
  exited.then(() => { hasExited = true; });

  const clients = new Set();

  async function targets() {
    if (hasExited) throw new Error(`program exited early\n${output.stderr}`);
    return (await CDP.List({ host: HOST, port })).filter((target) => target.type === 'page');
  }

  async function waitForTarget(matcher, { timeout = startTimeout } = {}) {
    const matches = matcherFor(typeof matcher === 'object' && !(matcher instanceof RegExp) ? null : matcher);
    return waitFor(async () => (await targets()).find(matches), { timeout, what: `a page matching ${matcher}` });
  }

  async function connect(target) {
    const client = await CDP({ host: HOST, port, target });
    clients.add(client);
    client.on('disconnect', () => clients.delete(client));
    await client.Runtime.enable();
    await client.Page.enable();
    if (!firstLaunch) {
      await client.Page.addScriptToEvaluateOnNewDocument({ source: WELCOME_PUT_OFF });
      await client.Runtime.evaluate({ expression: WELCOME_PUT_OFF });
    }
    return client;
  }

  // Finds a page by URL part, RegExp, predicate on the target or { label }, once its
  // document has loaded (and, for a label, once the page interface knows it).
  async function page(matcher, { timeout = startTimeout } = {}) {
    const label = matcher && typeof matcher === 'object' && !(matcher instanceof RegExp) ? matcher.label : null;
    const deadline = Date.now() + timeout;
    const remaining = () => Math.max(1, deadline - Date.now());
    const labelExpr = 'document.readyState === "complete" && (window.__QUARNEL__?.window?.label ?? null)';
    if (label == null) {
      const target = await waitForTarget(matcher, { timeout });
      const client = await connect(target);
      await waitFor(() => evaluateIn(client, 'document.readyState === "complete"', { timeout: 5000 }),
        { timeout: remaining(), what: `${target.url} to load` });
      return wrapPage(client, target);
    }
    const tried = new Map();
    try {
      return await waitFor(async () => {
        for (const target of await targets()) {
          let client = tried.get(target.id);
          if (!client) {
            client = await connect(target);
            tried.set(target.id, client);
          }
          if ((await evaluateIn(client, labelExpr, { timeout: 5000 }).catch(() => null)) === label) {
            tried.delete(target.id);
            return wrapPage(client, target);
          }
        }
        return null;
      }, { timeout: remaining(), what: `the window "${label}"` });
    } finally {
      for (const client of tried.values()) await client.close().catch(() => {});
    }
  }

  async function close({ timeout = 5000 } = {}) {
    for (const client of clients) await client.close().catch(() => {});
    if (!hasExited) {
      try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
      const done = await Promise.race([exited, sleep(timeout).then(() => null)]);
      if (!done) {
        try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
        await exited;
      }
    }
    if (ownHome) fs.rmSync(homeDir, { recursive: true, force: true });
  }

  try {
    await waitFor(async () => (await targets()).length > 0, { timeout: startTimeout, what: 'the DevTools targets' });
  } catch (error) {
    await close();
    throw error;
  }

  return {
    pid: child.pid,
    port,
    home: homeDir,
    dialogs,
    get stdout() { return output.stdout; },
    get stderr() { return output.stderr; },
    exitCode: exited,
    targets,
    waitForTarget,
    page,
    close,
  };
}

// Closes the main window the way the user does (the close confirmed), so the
// web storage is written out before the process ends.
export async function quitAsUser(app, main) {
  await main.evaluate("__QUARNEL__.core.invoke('native_confirm_close')").catch(() => {});
  main.evaluate('__QUARNEL__.window.close()').catch(() => {});
  const exit = await Promise.race([app.exitCode, new Promise((resolve) => setTimeout(() => resolve(null), 15000))]);
  assert.deepEqual(exit, { code: 0, signal: null }, 'the program ends normally');
}
