// The post-boot presentation chain and the workspace router in chromium:
// load order up to "vexmora:workspace-ready", a chain that stops on a failed
// load, view redirects, return targets of the back buttons and the home
// page's shortcut buttons.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const CHAIN = [
  'vexmora-focus-workspace.css', 'vexmora-preparation-visual.js', 'vexmora-focus-workspace.js',
  'vexmora-product-workspace.css', 'vexmora-product-live.js', 'vexmora-product-workspace.js', 'vm-set-sheet.js',
  'vexmora-windows-ux-r1461_6.css', 'vexmora-micro-ux-r1461_7.css',
  'vexmora-safe-actions-r1461_6.js', 'vexmora-windows-ux-r1461_6.js', 'vexmora-lifecycle-r1461_6.js',
  'vexmora-manual-r1461_6.js', 'vexmora-micro-ux-r1461_7.js', 'vm-set-menu.js',
];

// Records when the chain ends; the library model stands in when the page does not load it.
function recordChain() {
  window.__requested = [];
  addEventListener('vexmora:workspace-ready', () => { window.__workspaceReady = (window.__workspaceReady || 0) + 1; });
  document.addEventListener('DOMContentLoaded', () => { if (!window.VexMoraLibrary) window.VexMoraLibrary = {}; });
}

async function workspacePage({ block } = {}) {
  const context = await site.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript(recordChain);
  const requested = [];
  await context.route('**/*', (route) => {
    const name = new URL(route.request().url()).pathname.slice(1);
    requested.push(name);
    if (block && name === block) return route.abort();
    return route.continue();
  });
  const tab = await site.page('index.html', { context });
  tab.requested = requested;
  await waitForCoreReady(tab);
  return tab;
}

const active = (tab) => tab.evaluate(() => document.querySelector('.wrap > .section.active')?.id);

test('the chain loads its files in order and ends with one "vexmora:workspace-ready"', async () => {
  const tab = await workspacePage();
  await tab.waitForFunction(() => window.__workspaceReady === 1);
  const order = tab.requested.filter((name) => CHAIN.includes(name));
  assert.deepEqual(order, CHAIN);
  const marks = await tab.evaluate(() => ({
    ui: document.body.getAttribute('data-vm-ui'),
    work: document.body.getAttribute('data-vm-work-ux'),
    product: document.body.getAttribute('data-vm-product-ux'),
    focus: document.body.classList.contains('vm59-focus'),
    router: typeof window.VexMoraProductUX?.navigate,
    lastSheet: [...document.querySelectorAll('link[rel="stylesheet"]')].at(-1).getAttribute('href'),
  }));
  assert.deepEqual(marks, { ui: 'r14.61-focus-dj', work: 'r14.61.4', product: 'r14.61.6', focus: true, router: 'function', lastSheet: 'vm-look.css' });
  assert.deepEqual(tab.errors.filter((e) => /vexmora-(focus|product)|vm-look/.test(e.stack || '')), []);
});

test('a chain file that fails to load stops the chain before "vexmora:workspace-ready"', async () => {
  const tab = await workspacePage({ block: 'vexmora-lifecycle-r1461_6.js' });
  await tab.waitForFunction(() => document.body.getAttribute('data-vm-product-ux'));
  const deadline = Date.now() + 15000;
  while (!tab.warnings.some((w) => w.startsWith('[VexMora] Presentation chain stopped'))) {
    assert.ok(Date.now() < deadline, 'the chain reports where it stopped');
    await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
  }
  assert.ok(tab.warnings.includes('[VexMora] Presentation chain stopped: vexmora-lifecycle-r1461_6.js did not load.'), tab.warnings.join('\n'));
  assert.equal(await tab.evaluate(() => window.__workspaceReady || 0), 0);
  assert.ok(!tab.requested.includes('vexmora-manual-r1461_6.js'), 'later scripts are not loaded');
});

test('the data view of the settings opens the data and backups page', async () => {
  const tab = await workspacePage();
  await tab.waitForFunction(() => window.__workspaceReady === 1);
  await tab.evaluate(() => window.VexMoraProductUX.navigate('settings41', 'data'));
  assert.equal(await active(tab), 'settings');
  assert.equal(await tab.evaluate(() => !!document.querySelector('#settings #settingsStorage')), true, 'the arranged data page');
});

test('back buttons return to the page shown before, else to the parent module', async () => {
  const tab = await workspacePage();
  await tab.waitForFunction(() => window.__workspaceReady === 1);
  const back = (page) => tab.evaluate((id) => document.querySelector(`#${id} > .vm-p-back button`).click(), page);
  const navigate = (page, view) => tab.evaluate(([id, v]) => window.VexMoraProductUX.navigate(id, v), [page, view]);
  assert.equal(await tab.textContent('#diag > .vm-p-back button'), 'Revenir au module');

  await navigate('prep');
  await navigate('diag');
  await back('diag');
  assert.equal(await active(tab), 'prep');
  await back('prep');
  assert.equal(await active(tab), 'diag', 'after A → B and back, A leads to B');

  await tab.evaluate(() => {
    window.VexMoraWorkUX.views.library = { select: (v) => { window.__libraryView = v; return v; }, current: () => 'tools' };
  });
  await navigate('library');
  await navigate('insights');
  await back('insights');
  assert.equal(await active(tab), 'library');
  assert.equal(await tab.evaluate(() => window.__libraryView ?? null), null, 'a library view is never restored');

  await back('lab');
  // The parent module "zove" is the library screen's wish view once the screen is mounted.
  assert.equal(await active(tab), 'library', 'a page never visited leads to its parent module');
  await tab.waitForFunction(() => window.VexMoraLibraryScreen.browser.state.wishMode === true);
});

test('home shortcut buttons open their page and view instead of their own handler', async () => {
  const tab = await workspacePage();
  await tab.waitForFunction(() => window.__workspaceReady === 1);
  const cases = [
    ['<div class="vm59-hero"><button class="vm-prep-button primary">Créer un set</button></div>', '.vm-prep-button', ['generator', 'new']],
    ['<button data-go="quality">Doublons</button>', 'button', ['quality', 'duplicates']],
    ['<div class="vm37-zove-grid"><button data-vm37-go="zove">a</button><button data-vm37-go="zove" id="second">b</button></div>', '#second', ['zove', 'wishlist']],
    ['<div class="vm37-zove-grid"><button data-vm37-go="zove" id="first">a</button><button>b</button></div>', '#first', ['zove', 'discover']],
    ['<button data-vm59-route="coach">coach</button>', 'button', ['live', 'companion']],
    ['<button id="vm36Compact">compact</button>', 'button', ['live', 'companion']],
    ['<button data-vm41-open="analysis41">analyse</button>', 'button', ['analysis41', null]],
  ];
  for (const [markup, selector, expected] of cases) {
    const seen = await tab.evaluate(([html, sel]) => {
      const home = document.getElementById('home');
      const box = document.createElement('div');
      box.innerHTML = html;
      home.appendChild(box);
      const target = box.querySelector(sel);
      window.__ownHandler = false;
      target.addEventListener('click', () => { window.__ownHandler = true; });
      const calls = [];
      const router = window.VexMoraProductUX;
      const original = router.navigate;
      router.navigate = (id, view) => { calls.push([id, view ?? null]); };
      target.click();
      router.navigate = original;
      box.remove();
      return { calls, own: window.__ownHandler };
    }, [markup, selector]);
    assert.deepEqual(seen, { calls: [expected], own: false }, markup);
  }
  const untouched = await tab.evaluate(() => {
    const b = document.createElement('button');
    b.setAttribute('data-go', 'library');
    let own = false;
    b.addEventListener('click', () => { own = true; });
    document.getElementById('home').appendChild(b);
    b.click();
    b.remove();
    return own;
  });
  assert.equal(untouched, true, 'other routes keep their own handler');
});

test('the tab strip helper selects by click and arrows and registers the page view', async () => {
  const tab = await workspacePage();
  await tab.waitForFunction(() => window.__workspaceReady === 1);
  const seen = await tab.evaluate(() => {
    const section = document.getElementById('discover');
    const panels = ['a', 'b', 'c'].map((id) => {
      const p = document.createElement('div');
      p.textContent = id;
      section.appendChild(p);
      return p;
    });
    window.__selected = [];
    const record = window.VexMoraWorkUX.tabs(section, [
      { id: 'discover', key: 'ux.navigation.context', panel: panels[0] },
      { id: 'search', key: 'ux.navigation.context', panel: panels[1] },
      { id: 'wishlist', key: 'ux.navigation.context', panel: panels[2] },
    ], (id) => window.__selected.push(id));
    const quiet = record.select('search', false);
    const unknown = record.select('nowhere');
    return {
      registered: window.VexMoraWorkUX.views.discover === record,
      first: section.firstElementChild === record.nav,
      quiet, unknown: unknown ?? null,
      view: section.getAttribute('data-vm-ux-view'),
      hidden: panels.map((p) => p.hidden),
      selected: [...record.nav.children].map((t) => t.getAttribute('aria-selected')),
      panelIds: panels.map((p) => p.id),
      labelled: panels[1].getAttribute('aria-labelledby'),
      calls: window.__selected.slice(),
    };
  });
  assert.deepEqual(seen, {
    registered: true, first: true, quiet: 'search', unknown: null, view: 'search',
    hidden: [true, false, true], selected: ['false', 'true', 'false'],
    panelIds: ['vmUxPanel-discover-discover', 'vmUxPanel-discover-search', 'vmUxPanel-discover-wishlist'],
    labelled: 'vmUxTab-discover-search', calls: [],
  });
  await tab.evaluate(() => window.VexMoraBridge.navigate('discover'));
  await tab.focus('#vmUxTab-discover-search');
  await tab.keyboard.press('ArrowRight');
  await tab.keyboard.press('ArrowRight');
  assert.equal(await tab.evaluate(() => document.activeElement.id), 'vmUxTab-discover-discover', 'wraps around');
  await tab.keyboard.press('End');
  assert.deepEqual(await tab.evaluate(() => [window.__selected, document.getElementById('discover').getAttribute('data-vm-ux-view')]),
    [['wishlist', 'discover', 'wishlist'], 'wishlist']);
  await tab.evaluate(() => window.VexMoraProductUX.navigate('discover', 'search'));
  assert.equal(await tab.evaluate(() => document.getElementById('discover').getAttribute('data-vm-ux-view')), 'search', 'navigate selects a registered view');
});

test('the duplicates view opens the cleanup: prepared empty for an empty library, else by its button', async () => {
  const tab = await workspacePage();
  await tab.waitForFunction(() => window.__workspaceReady === 1);
  const seen = await tab.evaluate(() => {
    const calls = [];
    const bridge = window.VexMoraBridge;
    bridge.prepareCleanup = (plan, silent) => calls.push(['prepare', plan, silent]);
    const auto = document.getElementById('autoCleanDupesBtn');
    auto.click = () => calls.push(['auto']);
    const tracks = bridge.state.tracks;
    bridge.state.tracks = [];
    window.VexMoraProductUX.navigate('quality', 'duplicates');
    bridge.state.tracks = [{ id: 'a' }, { id: 'b' }];
    window.VexMoraProductUX.navigate('quality', 'duplicates');
    bridge.state.tracks = tracks;
    return calls;
  });
  assert.deepEqual(seen, [['prepare', null, true], ['auto']]);
});
