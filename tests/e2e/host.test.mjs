// The real program, offscreen: commands and framework operations from the main
// page, events between pages, the page security and the close guard.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, waitFor } from '../support/e2e.mjs';

// Settles a call in the page into { ok, value } so that rejections can be compared.
const settled = (call) => `(${call}).then((value) => ({ ok: true, value }), (error) => ({ ok: false, value: error }))`;
const invoke = (name, args = '{}') => settled(`__QUARNEL__.core.invoke(${JSON.stringify(name)}, ${args})`);

describe('the main window', () => {
  let app;
  let main;

  before(async () => {
    app = await launchQuarnel();
    main = await app.page({ label: 'main' });
  });
  after(() => app?.close());

  test('answers commands and framework reads', async () => {
    assert.deepEqual(await main.evaluate(invoke('native_close_cancelled')), { ok: true, value: null });
    assert.deepEqual(await main.evaluate(settled('__QUARNEL__.app.getVersion()')), { ok: true, value: '4.0.44' });
    assert.deepEqual(await main.evaluate(settled('__QUARNEL__.app.getName()')), { ok: true, value: 'Quarnel' });
  });

  test('rejects bad calls with their texts and runs nothing', async () => {
    const cases = [
      ['native_nope', '{}', 'Command native_nope not found'],
      ['NATIVE_CLOSE_CANCELLED', '{}', 'Command NATIVE_CLOSE_CANCELLED not found'],
      ['native_live_window_pin', '{ enabled: "yes" }',
        'invalid args `enabled` for command `native_live_window_pin`: invalid type: string "yes", expected a boolean'],
      ['native_check_music_file', '{}',
        'invalid args `absolutePath` for command `native_check_music_file`: ' +
        'command native_check_music_file missing required key absolutePath'],
      ['native_check_music_file', '7',
        'invalid args `absolutePath` for command `native_check_music_file`: invalid type: integer `7`, expected a map'],
      ['native_clear_music_folder', 'null',
        'invalid args `args` for command `native_clear_music_folder`: invalid type: null, expected a map'],
      ['native_check_music_file', 'new Uint8Array([1, 2, 3])',
        'invalid args `absolutePath` for command `native_check_music_file`: command native_check_music_file ' +
        'expected a value for key absolutePath but the IPC call used a bytes payload'],
      // Tens of megabytes cross the channel in pieces and are decoded like any other call.
      ['native_check_music_file', '{ absolutePath: 1, padding: "x".repeat(40 * 1024 * 1024) }',
        'invalid args `absolutePath` for command `native_check_music_file`: invalid type: integer `1`, expected a string'],
    ];
    for (const [name, args, text] of cases) {
      assert.deepEqual(await main.evaluate(invoke(name, args), { timeout: 60000 }), { ok: false, value: text }, name);
    }
    // Still answering after the large call.
    assert.deepEqual(await main.evaluate(invoke('native_close_cancelled')), { ok: true, value: null });
  });

  test('checks framework operations against the window grants', async () => {
    assert.deepEqual(await main.evaluate(settled('__QUARNEL__.window.close()')),
      { ok: false, value: 'Command window.close not allowed by ACL' });
    assert.deepEqual(await main.evaluate(settled('__QUARNEL__.window.isFullscreen()')), { ok: true, value: false });
    await main.evaluate('__QUARNEL__.window.setFullscreen(true)');
    assert.equal(await main.evaluate('__QUARNEL__.window.isFullscreen()'), true);
    await main.evaluate('__QUARNEL__.window.setFullscreen(false)');
    assert.equal(await main.evaluate('__QUARNEL__.window.isFullscreen()'), false);
    assert.equal(await main.evaluate('__QUARNEL__.window.label'), 'main');
  });

  test('relays events to listening pages until they stop listening', async () => {
    // Events are relayed in order: once a later marker arrives, the pings before it have too.
    const heard = await main.evaluate(`(async () => {
      const heard = [];
      const marks = [];
      const unlisten = await __QUARNEL__.event.listen('e2e-ping', (event) => heard.push(event));
      await __QUARNEL__.event.listen('e2e-mark', (event) => marks.push(event.payload));
      const mark = async (n) => {
        await __QUARNEL__.event.emitTo('main', 'e2e-mark', n);
        for (const deadline = Date.now() + 10000; !marks.includes(n) && Date.now() < deadline;) {
          await new Promise((resolve) => requestAnimationFrame(resolve));
        }
      };
      await __QUARNEL__.event.emit('e2e-ping', { n: 1 });
      await __QUARNEL__.event.emitTo('main', 'e2e-ping', [2]);
      await __QUARNEL__.event.emitTo('live-float', 'e2e-ping', 3);
      await mark(1);
      await unlisten();
      await __QUARNEL__.event.emit('e2e-ping', 4);
      await mark(2);
      return { marks, heard: heard.map(({ event, payload, windowLabel }) => ({ event, payload, windowLabel })) };
    })()`);
    assert.deepEqual(heard.marks, [1, 2]);
    assert.deepEqual(heard.heard, [
      { event: 'e2e-ping', payload: { n: 1 }, windowLabel: 'main' },
      { event: 'e2e-ping', payload: [2], windowLabel: 'main' },
    ]);
  });

  test('serves built-in pages with their content security policy and stays on them', async () => {
    const page = await main.evaluate(`new Promise((resolve) => {
      const x = new XMLHttpRequest();
      x.open('GET', '/index.html');
      x.onload = () => resolve({ status: x.status, type: x.getResponseHeader('content-type'), text: x.responseText });
      x.onerror = () => resolve(null);
      x.send();
    })`);
    assert.equal(page.status, 200);
    assert.match(page.type, /^text\/html/);
    assert.match(page.text, /<meta http-equiv="Content-Security-Policy" content="[^"]*script-src 'self'/);
    assert.match(await main.evaluate('location.href'), /^quarnel:\/\/app\//);

    await main.evaluate('location.href = "https://example.com/"; true');
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.match(await main.evaluate('location.href'), /^quarnel:\/\/app\//);
  });
});

describe('outside links', () => {
  test('go to the system browser with a new-window target or Ctrl; the page stays', async () => {
    const home = makeHome();
    const opened = path.join(home, 'opened.txt');
    const browser = path.join(home, 'browser.sh');
    fs.writeFileSync(browser, `#!/bin/sh\necho "$1" >> '${opened}'\n`, { mode: 0o755 });
    // No display and no desktop: the system opener falls back to $BROWSER.
    const app = await launchQuarnel({ home, env: { BROWSER: browser, DISPLAY: '', WAYLAND_DISPLAY: '', XDG_CURRENT_DESKTOP: '' } });
    try {
      const main = await app.page({ label: 'main' });
      const click = (href, { target = '', ctrlKey = false, altKey = false, handled = false } = {}) => main.evaluate(`(() => {
        const a = document.createElement('a');
        a.href = ${JSON.stringify(href)};
        a.target = ${JSON.stringify(target)};
        a.textContent = 'link';
        if (${handled}) a.addEventListener('click', (event) => event.preventDefault());
        document.body.append(a);
        a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ctrlKey: ${ctrlKey}, altKey: ${altKey} }));
        a.remove();
        return true;
      })()`);
      const openedLines = () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').trim().split('\n') : []);

      await click('https://example.com/a?b=1', { target: '_blank' });
      await click('mailto:dj@example.com', { ctrlKey: true });
      await waitFor(() => openedLines().length === 2, { what: 'the browser stand-in to be called twice' });
      // Neither a file: link, a plain outside link, one the page handled itself nor an Alt-click
      // leaves the page or reaches the system.
      await click('file:///etc/hostname', { target: '_blank' });
      await click('https://example.com/plain');
      await click('https://example.com/handled', { target: '_blank', handled: true });
      await click('https://example.com/alt', { target: '_blank', altKey: true });
      // A last link that does open marks the end of the clicks above.
      await click('https://example.com/last', { target: '_blank' });
      await waitFor(() => openedLines().includes('https://example.com/last'), { what: 'the last link to open' });
      assert.deepEqual(openedLines().sort(),
        ['https://example.com/a?b=1', 'https://example.com/last', 'mailto:dj@example.com']);
      assert.match(await main.evaluate('location.href'), /^quarnel:\/\/app\//);
    } finally {
      await app.close();
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
});

describe('closing the main window', () => {
  test('is refused and announced until the page confirms; then the program exits with 0', async () => {
    const app = await launchQuarnel();
    try {
      const main = await app.page({ label: 'main' });
      await main.evaluate(`(async () => {
        window.closeRequests = [];
        await __QUARNEL__.event.listen('vexmora-close-requested', (event) => window.closeRequests.push(event.payload));
      })()`);
      // A close request from outside the page, as the window's close button makes.
      await main.client.Page.close();
      await waitFor(() => main.evaluate('window.closeRequests.length === 1'), { what: 'the close announcement' });
      assert.deepEqual(await main.evaluate('window.closeRequests'), [null]);
      assert.deepEqual(await main.evaluate(invoke('native_close_prompt_shown')), { ok: true, value: null });

      main.evaluate('__QUARNEL__.core.invoke("native_confirm_close")').catch(() => {});
      const exit = await Promise.race([app.exitCode, new Promise((resolve) => setTimeout(resolve, 15000, 'running'))]);
      assert.deepEqual(exit, { code: 0, signal: null });
      assert.doesNotMatch(app.stderr, /Arrêt Bridge/);
    } finally {
      await app.close();
    }
  });
});

describe('page storage', () => {
  test('localStorage and IndexedDB survive a restart', async () => {
    const home = makeHome();
    try {
      const first = await launchQuarnel({ home });
      try {
        const main = await first.page({ label: 'main' });
        await main.evaluate(`(async () => {
          localStorage.setItem('vexmora:e2e', 'kept');
          await new Promise((resolve, reject) => {
            const open = indexedDB.open('vexmora_e2e', 1);
            open.onupgradeneeded = () => open.result.createObjectStore('s');
            open.onerror = () => reject(open.error);
            open.onsuccess = () => {
              const tx = open.result.transaction('s', 'readwrite');
              tx.objectStore('s').put({ sets: 3 }, 'current');
              tx.oncomplete = () => { open.result.close(); resolve(); };
              tx.onerror = () => reject(tx.error);
            };
          });
        })()`);
        main.evaluate('__QUARNEL__.core.invoke("native_confirm_close")').catch(() => {});
        assert.deepEqual(await first.exitCode, { code: 0, signal: null });
      } finally {
        await first.close();
      }

      const second = await launchQuarnel({ home });
      try {
        const main = await second.page({ label: 'main' });
        assert.deepEqual(await main.evaluate(`(async () => ({
          local: localStorage.getItem('vexmora:e2e'),
          indexed: await new Promise((resolve, reject) => {
            const open = indexedDB.open('vexmora_e2e', 1);
            open.onerror = () => reject(open.error);
            open.onsuccess = () => {
              const get = open.result.transaction('s').objectStore('s').get('current');
              get.onsuccess = () => resolve(get.result ?? null);
              get.onerror = () => reject(get.error);
            };
          }),
        }))()`), { local: 'kept', indexed: { sets: 3 } });
      } finally {
        await second.close();
      }
    } finally {
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
});
