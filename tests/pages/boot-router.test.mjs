import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

// A look whose guards a test switches on through window.__guards.
const LOOK = `window.__guards = new Set();
window.VexMoraLook = { mounted: true, replaces: (name) => window.__guards.has(name) };`;

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function corePage() {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK } });
  await waitForCoreReady(tab);
  await tab.evaluate(() => {
    window.__events = [];
    for (const name of ['vexmora:navigation-start', 'vexmora:navigation']) {
      window.addEventListener(name, (e) => window.__events.push([name.slice(8), JSON.stringify(e.detail)]));
    }
  });
  return tab;
}

const shown = (tab) => tab.evaluate(() => [...document.querySelectorAll('.wrap > .section')]
  .filter((s) => !s.hidden && s.classList.contains('active') && s.getAttribute('aria-hidden') === 'false').map((s) => s.id));

test('the router shows one page, marks its button and announces the switch', async () => {
  const tab = await corePage();
  assert.equal(await tab.evaluate(() => go('library')), true);
  assert.deepEqual(await shown(tab), ['library']);
  assert.deepEqual(await tab.evaluate(() => window.__events), [
    ['navigation-start', '{"from":"home","id":"library"}'],
    ['navigation', '{"id":"library"}'],
  ]);
  assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('nav [data-go]')].filter((b) => b.className === 'btn accent').map((b) => b.dataset.go)), ['library']);
  assert.equal(await tab.evaluate(() => S.view), 'library');
  await tab.click('[data-go="diag"]');
  assert.deepEqual(await shown(tab), ['diag']);
  assert.equal(await tab.evaluate(() => window.__vmR2RouteIntent), 'diag');
});

test('an unknown page changes nothing and sends no event, but is kept as the route intent', async () => {
  const tab = await corePage();
  assert.equal(await tab.evaluate(() => go('nowhere')), false);
  assert.deepEqual(await shown(tab), ['home']);
  assert.deepEqual(await tab.evaluate(() => [window.__events.length, window.__vmR2RouteIntent, S.view]), [0, 'nowhere', 'home']);
});

test('legacy pages go to the screens that replaced them while the look says so', async () => {
  const tab = await corePage();
  const cases = [
    { guard: null, id: 'quality', want: 'quality', opened: [] },
    { guard: 'library-legacy-pages', id: 'quality', want: 'library', opened: ['library:quality'] },
    { guard: 'library-legacy-pages', id: 'analysis41', want: 'library', opened: ['library:analysis41'] },
    { guard: 'library-legacy-pages', id: 'quality', want: 'quality', opened: [], unmounted: true },
    { guard: 'create-set-legacy-pages', id: 'saved', want: 'generator', opened: ['create:saved'] },
    { guard: 'create-set-legacy-pages', id: 'prep', want: 'prep', opened: [] },
    { guard: 'live-stage-page', id: 'stage', want: 'live', opened: [] },
    { guard: 'live-stage-page', id: 'stage', want: 'stage', opened: [], noLive: true },
  ];
  for (const c of cases) {
    const result = await tab.evaluate(async ({ guard, id, unmounted, noLive }) => {
      const opened = [];
      window.__guards = new Set(guard ? [guard] : []);
      const screen = (name) => ({ browser: { mounted: !unmounted, openLegacy: (page) => opened.push(name + ':' + page) } });
      window.VexMoraLibraryScreen = screen('library');
      window.VexMoraCreateSet = screen('create');
      window.VexMoraLive = noLive ? undefined : {};
      go('home');
      const ok = go(id);
      const openedAtOnce = opened.length;
      await new Promise((r) => setTimeout(r, 10));
      return { ok, view: S.view, intent: window.__vmR2RouteIntent, openedAtOnce, opened };
    }, c);
    assert.deepEqual(result, { ok: true, view: c.want, intent: c.id, openedAtOnce: 0, opened: c.opened }, JSON.stringify(c));
    assert.deepEqual(await shown(tab), [c.want]);
  }
});

test('showing the library again with nothing changed does not rebuild it; a locale change does', async () => {
  const tab = await corePage();
  const renders = await tab.evaluate(() => {
    let count = 0;
    onCore('render:library', () => {
      count += 1;
      const table = document.createElement('table');
      byId('libraryList').replaceChildren(table);
    });
    const counts = [];
    go('library'); counts.push(count);
    go('home'); go('library'); counts.push(count);
    window.dispatchEvent(new CustomEvent('vexmora:language-changed', { detail: { locale: 'en' } }));
    go('home'); go('library'); counts.push(count);
    S.tracks = [{ id: 'new' }];
    go('home'); go('library'); counts.push(count);
    go('home'); go('library'); counts.push(count);
    byId('libraryList').replaceChildren();
    go('home'); go('library'); counts.push(count);
    return counts;
  });
  assert.deepEqual(renders, [1, 1, 2, 3, 3, 4]);
});

test('a library render that draws no table is reused too until something changes', async () => {
  const tab = await corePage();
  const renders = await tab.evaluate(() => {
    let count = 0;
    onCore('render:library', () => { count += 1; });
    byId('libraryList').replaceChildren();
    const counts = [];
    go('library'); counts.push(count);
    go('home'); go('library'); counts.push(count);
    S.tracks = [{ id: 'new' }];
    go('home'); go('library'); counts.push(count);
    // The core's own render now draws a table for the track: another node put in its place counts as a change.
    byId('libraryList').replaceChildren(document.createElement('table'));
    go('home'); go('library'); counts.push(count);
    return counts;
  });
  assert.deepEqual(renders, [1, 1, 2, 3]);
});
