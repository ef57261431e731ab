// The main window's frame in chromium: top menu by keyboard, Ctrl+K, the
// narrow rail kept across reloads, rail widths per window size, the task
// indicator and notices, menu commands, full screen and the dialogs.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

// A page as the user meets it: frame mounted and the presentation chain done.
async function mountedPage({ viewport, context, ...options } = {}) {
  const shared = context || await site.newContext({ viewport: viewport || { width: 1440, height: 900 } });
  await shared.addInitScript(() => {
    addEventListener('vexmora:workspace-ready', () => { window.__workspaceReady = true; });
  });
  const tab = await site.page('index.html', { ...options, context: shared });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraLook?.mounted === true && window.__workspaceReady === true);
  return tab;
}

// The library page's own controls taken out, for the menus' "not there yet" cases.
const withoutLibraryControls = (tab) => tab.evaluate(() => {
  for (const id of ['selectFilteredTracks', 'clearTrackSelection', 'undoLibraryDelete', 'search']) document.getElementById(id)?.remove();
});

const focused = (tab) => tab.evaluate(() => {
  const el = document.activeElement;
  return el ? (el.getAttribute('data-vm-look-menu') || el.getAttribute('data-vm-look-command') || el.id || el.tagName) : null;
});

test('F10 reaches the top menu, arrows walk it and Escape gives the focus back', async () => {
  const tab = await mountedPage();
  await tab.waitForFunction(() => !!document.getElementById('vmPlayerToggle'));
  await withoutLibraryControls(tab);
  await tab.keyboard.press('F10');
  assert.equal(await focused(tab), 'edit');
  await tab.keyboard.press('ArrowRight');
  assert.equal(await focused(tab), 'view', 'moves to the next trigger');
  assert.equal(await tab.$('#vmLookMenu'), null, 'no menu opens while none was open');
  await tab.keyboard.press('ArrowRight');
  assert.equal(await focused(tab), 'edit', 'wraps around');
  await tab.keyboard.press('ArrowDown');
  assert.equal(await tab.getAttribute('[data-vm-look-menu="edit"]', 'aria-expanded'), 'true');
  assert.equal(await focused(tab), 'selectFilteredTracks', 'the first enabled item takes the focus');
  const menuItems = () => tab.$$eval('#vmLookMenu [role="menuitem"]',
    (list) => list.map((b) => [b.getAttribute('data-vm-look-command'), b.getAttribute('aria-disabled'), b.getAttribute('data-vm-single-tip')]));
  const library = 'Arrive avec la liste des titres de la bibliothèque';
  assert.deepEqual(await menuItems(), [['selectFilteredTracks', 'true', library], ['clearTrackSelection', 'true', library],
    ['undoLibraryDelete', 'true', library], ['search', 'true', library]], 'without the library list its items wait for it and say so');
  await tab.keyboard.press('ArrowRight');
  assert.equal(await tab.getAttribute('[data-vm-look-menu="view"]', 'aria-expanded'), 'true', 'ArrowRight in a panel opens the next menu');
  assert.deepEqual(await menuItems(), [['vmPlayerToggle', null, 'Afficher ou masquer le lecteur']],
    'the player switch is live once the player is there');
  await tab.keyboard.press('Escape');
  assert.equal(await tab.$('#vmLookMenu'), null);
  assert.equal(await focused(tab), 'view');
  assert.equal(await tab.getAttribute('[data-vm-look-menu="view"]', 'aria-expanded'), 'false');
});

test('menu panel items move with the arrows among enabled items, Home and End included', async () => {
  const tab = await mountedPage();
  await withoutLibraryControls(tab);
  await tab.evaluate(() => {
    for (const id of ['selectFilteredTracks', 'clearTrackSelection']) {
      const b = document.createElement('button');
      b.id = id;
      document.getElementById('library').appendChild(b);
    }
    const undo = document.createElement('button');
    undo.id = 'undoLibraryDelete';
    undo.disabled = true;
    document.getElementById('library').appendChild(undo);
  });
  await tab.click('[data-vm-look-menu="edit"]');
  assert.equal(await focused(tab), 'selectFilteredTracks');
  await tab.keyboard.press('ArrowDown');
  assert.equal(await focused(tab), 'clearTrackSelection');
  await tab.keyboard.press('ArrowDown');
  assert.equal(await focused(tab), 'search', 'the disabled undo item is skipped');
  await tab.keyboard.press('ArrowDown');
  assert.equal(await focused(tab), 'selectFilteredTracks', 'wraps to the first');
  await tab.keyboard.press('End');
  assert.equal(await focused(tab), 'search');
  await tab.keyboard.press('Home');
  assert.equal(await focused(tab), 'selectFilteredTracks');
  await tab.click('[data-vm-look-menu="edit"]');
  assert.equal(await tab.$('#vmLookMenu'), null, 'clicking the open trigger closes its menu');
});

test('a menu item whose screen is missing says why when chosen, and goes live when its control arrives', async () => {
  const tab = await mountedPage({ locale: 'en' });
  // The player's own switch is taken away, so that the item waits for one.
  await tab.waitForFunction(() => !!document.getElementById('vmPlayerToggle'));
  await tab.evaluate(() => document.getElementById('vmPlayerToggle').remove());
  await tab.click('[data-vm-look-menu="view"]');
  // Marked unavailable, it still takes the click so that it can answer.
  await tab.click('[data-vm-look-command="vmPlayerToggle"]', { force: true });
  await tab.waitForFunction(() => document.getElementById('vmLookTask').textContent.includes('Comes with the preview player'));
  await tab.evaluate(() => {
    const toggle = document.createElement('button');
    toggle.id = 'vmPlayerToggle';
    toggle.addEventListener('click', () => { window.__toggled = (window.__toggled || 0) + 1; });
    document.body.appendChild(toggle);
  });
  await tab.click('[data-vm-look-menu="view"]');
  assert.equal(await tab.getAttribute('[data-vm-look-command="vmPlayerToggle"]', 'aria-disabled'), null);
  await tab.click('[data-vm-look-command="vmPlayerToggle"]');
  assert.equal(await tab.evaluate(() => window.__toggled), 1);
});

test('a menu command from another page shows its page first and clicks its button there', async () => {
  const tab = await mountedPage();
  await withoutLibraryControls(tab);
  await tab.evaluate(() => {
    const b = document.createElement('button');
    b.id = 'clearTrackSelection';
    b.addEventListener('click', () => { window.__clicked = document.querySelector('.wrap > .section.active')?.id; });
    document.getElementById('library').appendChild(b);
    // The selection bar disables its own button while nothing is selected; this one stands for an enabled control.
    Object.defineProperty(b, 'disabled', { get: () => false, set: () => {} });
  });
  await tab.click('[data-vm-look-menu="edit"]');
  await tab.click('[data-vm-look-command="clearTrackSelection"]');
  await tab.waitForFunction(() => window.__clicked);
  assert.equal(await tab.evaluate(() => window.__clicked), 'library');
});

test('Ctrl+K from any page shows the library with the search field focused', async () => {
  const tab = await mountedPage();
  await tab.evaluate(() => {
    if (!document.getElementById('search')) {
      const field = document.createElement('input');
      field.id = 'search';
      document.getElementById('library').appendChild(field);
    }
    window.VexMoraBridge.navigate('diag');
  });
  await tab.keyboard.press('Control+k');
  assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active')?.id), 'library');
  assert.equal(await tab.evaluate(() => document.activeElement?.id), 'search');
  await tab.waitForFunction(() => document.querySelector('[data-vm-look-nav="library"]').classList.contains('active'));
  assert.equal(await tab.getAttribute('[data-vm-look-nav="library"]', 'aria-current'), 'page');
  assert.equal(await tab.getAttribute('[data-vm-look-nav="home"]', 'aria-current'), null);
});

test('the narrow rail is kept across reloads', async () => {
  const tab = await mountedPage({ viewport: { width: 1920, height: 1080 } });
  const railWidth = () => tab.evaluate(() => document.getElementById('vmLookRail').getBoundingClientRect().width);
  assert.equal(await railWidth(), 232);
  assert.equal(await tab.getAttribute('#vmLookCompact', 'aria-expanded'), 'true');
  await tab.click('#vmLookCompact');
  assert.equal(await tab.evaluate(() => localStorage.getItem('vexmora:look:compact')), '1');
  await tab.reload();
  await tab.waitForFunction(() => window.VexMoraLook?.mounted === true);
  assert.equal(await tab.evaluate(() => document.body.classList.contains('vm-look-compact')), true);
  await tab.waitForFunction(() => document.getElementById('vmLookRail').getBoundingClientRect().width === 72);
  assert.equal(await tab.getAttribute('#vmLookCompact', 'aria-label'), 'Agrandir le menu');
  assert.equal(await tab.getAttribute('#vmLookCompact', 'aria-expanded'), 'false');
  await tab.click('#vmLookCompact');
  assert.equal(await tab.evaluate(() => localStorage.getItem('vexmora:look:compact')), '0');
  await tab.waitForFunction(() => document.getElementById('vmLookRail').getBoundingClientRect().width === 232);
});

test('the rail adapts to the window size', async () => {
  const cases = [
    [1280, 720, null, 76, false],
    [980, 650, null, 76, false],
    [1000, 1000, null, 72, true],
    [1280, 1000, null, 232, true],
    [1920, 1080, null, 232, true],
    [1280, 720, '1', 72, true],
    [1920, 1080, '1', 72, true],
  ];
  for (const [width, height, compact, rail, toggle] of cases) {
    const storage = compact ? { 'vexmora:look:compact': compact } : undefined;
    // Reduced motion switches the width transitions off, so sizes read final.
    const context = await site.newContext({ viewport: { width, height }, reducedMotion: 'reduce' });
    const tab = await mountedPage({ context, storage });
    const seen = await tab.evaluate(() => {
      const toggleBox = document.getElementById('vmLookCompact').getBoundingClientRect();
      const label = document.querySelector('.vm-look-nav-label');
      return {
        rail: document.getElementById('vmLookRail').getBoundingClientRect().width,
        toggle: toggleBox.width > 0,
        labels: getComputedStyle(label).display !== 'none',
        margin: parseFloat(getComputedStyle(document.querySelector('.wrap')).marginLeft),
      };
    });
    const label = `${width}x${height}${compact ? ' narrow' : ''}`;
    assert.equal(seen.rail, rail, label);
    assert.equal(seen.toggle, toggle, `${label} toggle`);
    assert.equal(seen.labels, rail === 232, `${label} labels`);
    assert.equal(seen.margin, rail, `${label} page area follows the rail`);
    await context.close();
  }
});

test('the task indicator shows the last task, then notices between tasks', async () => {
  const tab = await mountedPage();
  await tab.evaluate(() => {
    window.__stopped = [];
    window.__tasks = [];
    window.VexMoraFeedback = {
      tasks: () => window.__tasks,
      stop: (key) => window.__stopped.push(key),
      display: (text) => String(text).toUpperCase(),
    };
  });
  const indicator = () => tab.evaluate(() => {
    const box = document.getElementById('vmLookTask');
    return {
      hidden: box.hidden,
      state: box.getAttribute('data-state'),
      text: box.querySelector('.vm-look-task-text').textContent,
      percent: box.querySelector('.vm-look-task-percent').textContent,
      stop: !box.querySelector('.vm-look-task-stop').hidden,
      notice: box.classList.contains('vm-notice'),
      bad: box.classList.contains('vm-bad'),
    };
  });
  assert.equal((await indicator()).hidden, true);
  await tab.evaluate(() => {
    window.__tasks = [{ key: 'a', title: 'lecture', percent: 12, state: 'running', canStop: false },
      { key: 'b', title: 'analyse', percent: 140.4, state: 'waiting', canStop: true }];
    window.dispatchEvent(new CustomEvent('vexmora:tasks-changed'));
  });
  assert.deepEqual(await indicator(), { hidden: false, state: 'waiting', text: 'ANALYSE · 2 tâches en cours', percent: '100%', stop: true, notice: false, bad: false });
  await tab.click('#vmLookTask .vm-look-task-stop');
  assert.deepEqual(await tab.evaluate(() => window.__stopped), ['b']);
  await tab.evaluate(() => window.dispatchEvent(new CustomEvent('vexmora:task-notice', { detail: { text: 'Export refusé', bad: true, duration: 50 } })));
  assert.equal((await indicator()).notice, false, 'a running task keeps the indicator');
  const postedAt = await tab.evaluate(() => {
    window.__tasks = [];
    window.dispatchEvent(new CustomEvent('vexmora:task-notice', { detail: { text: 'Export refusé', bad: true, duration: 50 } }));
    return performance.now();
  });
  assert.deepEqual(await indicator(), { hidden: false, state: 'notice', text: 'Export refusé', percent: '', stop: false, notice: true, bad: true });
  const hiddenAt = await tab.evaluate(() => new Promise((resolve) => {
    const box = document.getElementById('vmLookTask');
    new MutationObserver(() => { if (box.hidden) resolve(performance.now()); }).observe(box, { attributes: true });
  }));
  assert.ok(hiddenAt - postedAt >= 950, `a 50 ms notice lasts one second, not ${Math.round(hiddenAt - postedAt)} ms`);
});

test('a notice still on screen follows a language change', async () => {
  const tab = await mountedPage();
  await tab.evaluate(() => window.dispatchEvent(new CustomEvent('vexmora:task-notice', { detail: { text: 'Échec : Bridge indisponible', bad: true, duration: 60000 } })));
  const shown = () => tab.evaluate(() => document.querySelector('#vmLookTask .vm-look-task-text').textContent);
  assert.equal(await shown(), 'Échec : Bridge indisponible');
  await tab.evaluate(() => window.VexMoraI18n.setLocale('en'));
  assert.equal(await shown(), 'Failed: Bridge unavailable');
});

test('full screen goes through the host window when it grants it, else through the document', async () => {
  const tab = await mountedPage({ host: { commands: {} } });
  await tab.evaluate(() => {
    window.__fullscreen = false;
    window.__QUARNEL__.window.isFullscreen = () => Promise.resolve(window.__fullscreen);
    window.__QUARNEL__.window.setFullscreen = (on) => { window.__fullscreen = on; return Promise.resolve(); };
  });
  await tab.keyboard.press('F11');
  await tab.waitForFunction(() => document.getElementById('vmLookFullscreen').getAttribute('aria-pressed') === 'true');
  assert.equal(await tab.evaluate(() => window.__fullscreen), true);
  assert.equal(await tab.textContent('#vmLookFullscreen'), '⛶ Quitter le plein écran');
  // The page's tooltip layer may take the title over as its own tooltip.
  assert.equal(await tab.evaluate(() => {
    const b = document.getElementById('vmLookFullscreen');
    return b.getAttribute('title') || b.getAttribute('data-vm-single-tip');
  }), 'Quitter le plein écran (F11)');
  await tab.click('#vmLookFullscreen');
  await tab.waitForFunction(() => document.getElementById('vmLookFullscreen').getAttribute('aria-pressed') === 'false');
  assert.equal(await tab.evaluate(() => document.fullscreenElement), null, 'the document was not asked');

  await tab.evaluate(() => {
    window.__QUARNEL__.window.setFullscreen = () => Promise.reject(new Error('Command window.set_fullscreen not allowed by ACL'));
    window.__asked = 0;
    document.documentElement.requestFullscreen = () => { window.__asked += 1; return Promise.resolve(); };
  });
  await tab.keyboard.press('F11');
  await tab.waitForFunction(() => window.__asked === 1);
});

test('the shortcuts dialog lists the shortcuts and closes with Escape; the about box names the covers', async () => {
  const tab = await mountedPage();
  await tab.evaluate(() => window.VexMoraLook.browser.openShortcuts());
  const rows = await tab.$$eval('dialog.vm-look-dialog dt', (list) => list.map((dt) => dt.textContent));
  assert.deepEqual(rows, ['/', 'Ctrl + K', 'F10', 'F', 'F11', 'Échap']);
  assert.equal(await tab.evaluate(() => document.activeElement.textContent), 'Fermer');
  await tab.keyboard.press('Escape');
  assert.equal(await tab.$('dialog.vm-look-dialog'), null);
  await tab.evaluate(() => window.VexMoraLook.browser.openAbout());
  assert.match(await tab.textContent('dialog.vm-look-dialog'), /Pochettes : Cover Art Archive \/ MusicBrainz/);
  await tab.click('dialog.vm-look-dialog .vm-look-dialog-close');
  assert.equal(await tab.$('dialog.vm-look-dialog'), null);
});

test('"f" on the LIVE page clicks its full-screen button, except in a field or under a dialog', async () => {
  const tab = await mountedPage();
  await tab.evaluate(() => {
    window.__live = 0;
    const live = document.getElementById('live');
    document.getElementById('vmLiveFullscreen').addEventListener('click', () => { window.__live += 1; });
    const field = document.createElement('input');
    field.id = 'liveField';
    live.append(field);
    window.VexMoraBridge.navigate('live');
    document.body.focus();
  });
  await tab.keyboard.press('f');
  assert.equal(await tab.evaluate(() => window.__live), 1);
  await tab.focus('#liveField');
  await tab.keyboard.press('f');
  assert.equal(await tab.inputValue('#liveField'), 'f', 'typed into the field');
  await tab.evaluate(() => { document.activeElement.blur(); window.VexMoraLook.browser.openShortcuts(); });
  await tab.keyboard.press('f');
  assert.equal(await tab.evaluate(() => window.__live), 1);
});

test('the rail theme, header and module follow the page shown, and the settings entry opens the overview', async () => {
  const tab = await mountedPage();
  const marks = () => tab.evaluate(() => ['data-vm-look-theme', 'data-vm-look-module', 'data-vm-look-page'].map((n) => document.body.getAttribute(n)));
  assert.deepEqual(await marks(), ['home', 'home', 'home']);
  await tab.click('[data-vm-look-nav="live"]');
  await tab.waitForFunction(() => document.body.getAttribute('data-vm-look-theme') === 'live');
  assert.deepEqual(await marks(), ['live', 'live', 'live']);
  assert.equal(await tab.getAttribute('#vmLookHero', 'data-vm-look-hero'), 'live');
  const calls = await tab.evaluate(() => {
    const seen = [];
    window.VexMoraProductUX = { navigate: (id, view) => { seen.push([id, view ?? null]); } };
    document.querySelector('[data-vm-look-nav="settings"]').click();
    document.querySelector('[data-vm-look-nav="sources"]').click();
    document.querySelector('[data-vm-look-nav="saved"]').click();
    delete window.VexMoraProductUX;
    return seen;
  });
  assert.deepEqual(calls, [['settings41', 'overview'], ['settings41', 'sources'], ['generator', 'sets']]);
});

test('each route lights the rail entry that leads to it', async () => {
  const tab = await mountedPage();
  const lit = () => tab.evaluate(() => [...document.querySelectorAll('#vmLookRail [data-vm-look-nav].active')]
    .map((b) => b.getAttribute('data-vm-look-nav')));
  // [how the page is reached, entry clicked or page routed to, entry lit]
  const cases = [
    ['click', 'sources', 'sources'],
    ['click', 'sort', 'sort'],
    ['click', 'settings', 'settings'],
    ['click', 'saved', 'saved'],
    ['click', 'generator', 'generator'],
    ['click', 'library', 'library'],
    ['click', 'live', 'live'],
    ['click', 'home', 'home'],
    ['route', 'import', 'library'],
    ['route', 'quality', 'library'],
    ['route', 'diag', 'settings'],
    ['route', 'prep', 'generator'],
    ['click', 'sources', 'sources'],
    ['route', 'settings41', 'settings'],
  ];
  for (const [how, target, want] of cases) {
    await tab.evaluate(([how, target]) => {
      if (how === 'click') document.querySelector(`[data-vm-look-nav="${target}"]`).click();
      else window.VexMoraProductUX.navigate(target);
    }, [how, target]);
    await tab.waitForFunction((want) => document.querySelector(`#vmLookRail [data-vm-look-nav="${want}"]`)?.classList.contains('active'), want, { timeout: 5000 })
      .catch(() => { /* the assertion below names the entry lit instead */ });
    assert.deepEqual(await lit(), [want], `${how} ${target}`);
  }
});

test('a rail tooltip sits beside its entry and covers no other entry, at both window sizes', async () => {
  for (const viewport of [{ width: 1440, height: 900 }, { width: 980, height: 650 }]) {
    const tab = await mountedPage({ viewport });
    for (const id of ['saved', 'home', 'settings']) {
      await tab.mouse.move(0, 0);
      await tab.waitForFunction(() => document.querySelector('.vm14616-tooltip')?.hidden !== false);
      await tab.hover(`[data-vm-look-nav="${id}"]`);
      await tab.waitForFunction(() => document.querySelector('.vm14616-tooltip')?.hidden === false);
      const faults = await tab.evaluate((id) => {
        const box = (el) => el.getBoundingClientRect();
        const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        const tip = box(document.querySelector('.vm14616-tooltip'));
        const entry = box(document.querySelector(`[data-vm-look-nav="${id}"]`));
        const found = [...document.querySelectorAll('#vmLookRail [data-vm-look-nav]')]
          .filter((b) => b.getAttribute('data-vm-look-nav') !== id && overlap(tip, box(b)))
          .map((b) => `covers ${b.getAttribute('data-vm-look-nav')}`);
        if (tip.left < entry.right || tip.bottom < entry.top || tip.top > entry.bottom) found.push('not beside its entry');
        return found;
      }, id);
      assert.deepEqual(faults, [], `${id} at ${viewport.width} x ${viewport.height}`);
    }
    await tab.close();
  }
});

test('rail, menus and tooltips follow the language, also when it changes', async () => {
  const tab = await mountedPage({ locale: 'en' });
  const texts = () => tab.evaluate(() => ({
    rail: [...document.querySelectorAll('#vmLookRail .vm-look-nav-label')].map((n) => n.textContent),
    menus: [...document.querySelectorAll('[data-vm-look-menu]')].map((n) => n.textContent),
    title: (({ title, dataset }) => title || dataset.vmSingleTip)(document.querySelector('[data-vm-look-nav="sources"]')),
    fullscreen: document.getElementById('vmLookFullscreen').textContent,
  }));
  await tab.waitForFunction(() => document.querySelector('[data-vm-look-nav="home"] .vm-look-nav-label').textContent === 'Home');
  assert.deepEqual(await texts(), {
    rail: ['Home', 'My sources', 'Library', 'Organise', 'Create a set', 'My sets', 'LIVE', 'Settings'],
    menus: ['Edit', 'View'],
    title: 'My sources',
    fullscreen: '⛶ Full screen',
  });
  await tab.evaluate(() => window.VexMoraI18n.setLocale('zh-CN', true));
  await tab.waitForFunction(() => document.querySelector('[data-vm-look-nav="home"] .vm-look-nav-label').textContent === '首页');
  const zh = await texts();
  assert.deepEqual(zh.menus, ['编辑', '视图']);
  assert.equal(zh.fullscreen, '⛶ 全屏');
  await tab.click('[data-vm-look-menu="edit"]');
  assert.equal(await tab.textContent('[data-vm-look-command="search"] .vm-look-menu-label'), '在曲库中搜索');
});

test('the task indicator follows the page task list and stops a task from its button', async () => {
  const tab = await mountedPage();
  await tab.waitForFunction(() => typeof window.VexMoraFeedback?.begin === 'function');
  await tab.evaluate(() => {
    window.__cancelled = 0;
    window.VexMoraFeedback.begin('scan', 'Analyse des fichiers', '', { cancel: () => { window.__cancelled += 1; } });
    window.VexMoraFeedback.progress('scan', 'lecture', 42);
  });
  await tab.waitForFunction(() => document.querySelector('#vmLookTask .vm-look-task-percent').textContent === '42%');
  assert.equal(await tab.textContent('#vmLookTask .vm-look-task-text'), 'Analyse des fichiers');
  assert.equal(await tab.isVisible('#vmLookTask .vm-look-task-stop'), true);
  await tab.click('#vmLookTask .vm-look-task-stop');
  await tab.waitForFunction(() => window.__cancelled === 1);
  await tab.evaluate(() => window.VexMoraFeedback.finish('scan', 'Analyse terminée', 'good'));
  await tab.waitForFunction(() => {
    const box = document.getElementById('vmLookTask');
    return box.hidden || box.getAttribute('data-state') === 'notice';
  });
});

test('a blocking activity overlay leaves the rail and the top bar on top and clickable', async () => {
  const tab = await mountedPage();
  const onTop = await tab.evaluate(() => {
    document.getElementById('activityOverlay').classList.remove('hidden');
    const hit = (el) => {
      const box = el.getBoundingClientRect();
      return el.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));
    };
    const page = document.querySelector('.wrap').getBoundingClientRect();
    return {
      rail: hit(document.querySelector('[data-vm-look-nav="library"]')),
      menu: hit(document.querySelector('[data-vm-look-menu="edit"]')),
      page: document.getElementById('activityOverlay').contains(document.elementFromPoint(page.left + 200, page.top + 300)),
    };
  });
  assert.deepEqual(onTop, { rail: true, menu: true, page: true });
});

test('an accent change recolours the accent mixes but not the page themes', async () => {
  const tab = await mountedPage();
  const colours = () => tab.evaluate(() => ({
    active: getComputedStyle(document.querySelector('[data-vm-look-nav="home"]')).backgroundColor,
    rail: getComputedStyle(document.getElementById('vmLookRail')).borderRightColor,
  }));
  const before = await colours();
  assert.equal(before.active, 'rgba(251, 146, 60, 0.16)');
  await tab.evaluate(() => {
    document.body.style.setProperty('--vm-accent', '#a855f7');
    window.dispatchEvent(new CustomEvent('vexmora:accent-changed'));
  });
  assert.deepEqual(await colours(), { active: 'rgba(168, 85, 247, 0.16)', rail: before.rail });
});

test('printing leaves the frame out', async () => {
  const tab = await mountedPage();
  await tab.emulateMedia({ media: 'print' });
  const shown = await tab.evaluate(() => ['vmLookTop', 'vmLookRail', 'vmLookBackdrop', 'vmLookHero']
    .map((id) => getComputedStyle(document.getElementById(id)).display));
  assert.deepEqual(shown, ['none', 'none', 'none', 'none']);
  await tab.waitForFunction(() => getComputedStyle(document.querySelector('.wrap')).marginLeft === '0px', null, { timeout: 2000 });
});
