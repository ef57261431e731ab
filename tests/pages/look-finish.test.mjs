// The frame's finish in chromium: the accent colour followed by every page,
// the close crosses, the page titles and the LIVE help menu.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const FIXTURE = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<dialog id="plain"><p>Texte</p><button type="button" class="primary">OK</button></dialog>
<dialog id="hasX"><button type="button"> ✕ </button></dialog>
<dialog id="refusing"><p>Garde-moi</p></dialog>
<div id="welcome" role="dialog"><div class="vm-welcome-card"><button type="button" class="btn vm-welcome-ghost">Passer</button><button type="button" class="btn primary">Commencer</button></div></div>
<div id="later" role="dialog"><button type="button" class="btn">Importer</button><button type="button" class="btn">Plus tard</button></div>
<div id="bare" role="dialog"><p>Rien à cliquer</p><button type="button" class="btn close-session">Terminer la session</button></div>
<dialog id="outer" open><div id="inner" role="dialog"><button type="button">Annuler</button></div></dialog>
<script src="/vm-croix.js"></script></body></html>`;

let site;
before(async () => { site = await openSite({ extra: { '/croix.html': { type: 'text/html; charset=utf-8', body: FIXTURE } } }); });
after(async () => { await site?.close(); });

const WATCH_POLICY = `window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + (e.blockedURI || e.sample)));
addEventListener('vexmora:workspace-ready', () => { window.__workspaceReady = true; });`;

async function mountedPage(options = {}) {
  const tab = await site.page('index.html', { host: {}, init: WATCH_POLICY, ...options });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraLook?.mounted === true && window.__workspaceReady === true);
  return tab;
}

const heading = (tab) => tab.evaluate(() => [document.getElementById('workspaceTitle').textContent, document.getElementById('workspaceSubtitle').textContent]);

test('crosses: who gets one, where it goes and what it closes', async () => {
  const tab = await site.page('croix.html');
  await tab.waitForFunction(() => window.VexMoraCroix);
  const model = await tab.evaluate(() => {
    const C = window.VexMoraCroix;
    const el = (id) => document.getElementById(id);
    return {
      hasCross: ['plain', 'hasX'].map((id) => C.hasCross(el(id))),
      exits: ['welcome', 'later', 'bare', 'inner'].map((id) => C.exitButton(el(id))?.textContent ?? null),
      wantsClosedDialog: C.wants(el('plain')),
      wantsNested: C.wants(el('inner')),
      wantsPanel: C.wants(el('later')),
      hostOfWelcome: C.host(el('welcome')).classList.contains('vm-welcome-card'),
      hostOfLater: C.host(el('later')).id,
      noWindow: C.closeWindow(null),
    };
  });
  assert.deepEqual(model, {
    hasCross: [false, true],
    // "close-session" names another action, not the panel's exit.
    exits: ['Passer', 'Plus tard', null, 'Annuler'],
    wantsClosedDialog: false,
    wantsNested: false,
    wantsPanel: true,
    hostOfWelcome: true,
    hostOfLater: 'later',
    noWindow: false,
  });

  await tab.evaluate(() => {
    document.getElementById('refusing').addEventListener('cancel', (event) => event.preventDefault());
    for (const id of ['plain', 'hasX', 'refusing']) document.getElementById(id).show();
    window.__clicked = [];
    document.getElementById('later').addEventListener('click', (event) => window.__clicked.push(event.target.textContent));
  });
  await tab.waitForFunction(() => document.querySelector('#refusing .vm-x'));
  const placed = await tab.evaluate(() => ({
    crosses: Object.fromEntries(['plain', 'hasX', 'refusing', 'welcome', 'later', 'bare', 'outer', 'inner']
      .map((id) => [id, document.getElementById(id).querySelectorAll(':scope .vm-x').length])),
    onCard: !!document.querySelector('#welcome > .vm-welcome-card > .vm-x'),
    label: document.querySelector('#plain .vm-x').getAttribute('aria-label'),
    relative: document.querySelector('.vm-welcome-card').style.position,
  }));
  assert.deepEqual(placed, {
    crosses: { plain: 1, hasX: 0, refusing: 1, welcome: 1, later: 1, bare: 1, outer: 1, inner: 0 },
    onCard: true, label: 'Fermer', relative: 'relative',
  });

  // The fixture has no style sheet, so the open windows overlap: click in the page.
  await tab.evaluate(() => ['refusing', 'plain', 'later', 'bare'].forEach((id) => document.querySelector(`#${id} .vm-x`).click()));
  const closed = await tab.evaluate(() => ({
    refusingOpen: document.getElementById('refusing').open,
    plainOpen: document.getElementById('plain').open,
    clicked: window.__clicked,
    bareHidden: document.getElementById('bare').hidden,
  }));
  assert.deepEqual(closed, { refusingOpen: true, plainOpen: false, clicked: ['Plus tard'], bareHidden: true });

  // Shown again, a dialog keeps its one cross.
  await tab.evaluate(() => document.getElementById('plain').show());
  await tab.waitForFunction(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))));
  assert.equal(await tab.evaluate(() => document.querySelectorAll('#plain .vm-x').length), 1);
});

test('the chosen accent survives a reload and follows another page of the origin, without policy violations', async () => {
  const context = await site.newContext({ viewport: { width: 1440, height: 900 } });
  const tab = await mountedPage({ context });
  const accent = (page) => page.evaluate(() => [document.body.dataset.vmAccent, document.body.style.getPropertyValue('--vm-accent'),
    document.body.style.getPropertyValue('--vm-accent-rgb').trim()]);
  assert.deepEqual(await accent(tab), ['orange', '', '251, 146, 60']);

  await tab.evaluate(() => window.VexMoraProductUX.navigate('settings41', 'appearance'));
  await tab.waitForSelector('#vmAccentCard');
  assert.equal(await tab.evaluate(() => document.getElementById('vmAccentCard').previousElementSibling.classList.contains('vm60-language-card')), true);
  await tab.click('[data-vm-accent-pick="or"]');
  assert.deepEqual(await accent(tab), ['or', '#fbbf24', '251, 191, 36']);
  assert.deepEqual(await tab.$$eval('[data-vm-accent-pick]', (list) => list.map((b) => [b.dataset.vmAccentPick, b.getAttribute('aria-pressed')])),
    [['orange', 'false'], ['cyan', 'false'], ['violet', 'false'], ['rose', 'false'], ['vert', 'false'], ['or', 'true']]);
  assert.equal(await tab.textContent('#vmAccentStatus'), 'Couleur enregistrée · Or');

  await tab.reload();
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraLook?.mounted === true);
  assert.deepEqual(await accent(tab), ['or', '#fbbf24', '251, 191, 36']);

  const second = await context.newPage();
  await second.goto(`${site.origin}/croix.html`);
  await second.evaluate(() => localStorage.setItem('vexmora:accent', 'cyan'));
  await tab.waitForFunction(() => document.body.dataset.vmAccent === 'cyan');
  assert.deepEqual(await accent(tab), ['cyan', '#22d3ee', '34, 211, 238']);

  // The policy is checked from a page task, where it applies.
  await tab.evaluate(() => new Promise((resolve) => setTimeout(() => { window.VexMoraAccent.browser.choose('rose'); resolve(); }, 0)));
  assert.deepEqual(await tab.evaluate(() => window.__violations), []);
});

test('page titles: the router writes first, the page-change rule keeps its rows', async () => {
  const tab = await mountedPage();
  assert.deepEqual(await heading(tab), ['Dashboard', 'Vue globale de ta bibliothèque, tes sets et ton LIVE.']);
  const seen = await tab.evaluate(() => {
    const subtitle = document.getElementById('workspaceSubtitle');
    const writes = [];
    new MutationObserver((records) => {
      for (const record of records) for (const node of record.addedNodes) writes.push(node.textContent);
    }).observe(subtitle, { childList: true });
    window.VexMoraBridge.navigate('library');
    return new Promise((resolve) => setTimeout(() => resolve({ writes, last: subtitle.textContent }), 50));
  });
  assert.equal(seen.writes[0], 'Retrouve tes titres, leurs sources et tes notes DJ.');
  assert.equal(seen.last, 'Pochettes, profils audio, filtres et préparation de ta collection.');

  for (const [page, title] of [['generator', 'Créer un set Pro DJ'], ['diag', 'Diagnostic'], ['manual', 'Manuel d’utilisation'], ['live', 'LIVE Bridge']]) {
    await tab.evaluate((id) => window.VexMoraProductUX.navigate(id), page);
    await tab.waitForFunction((t) => document.getElementById('workspaceTitle').textContent === t, title);
  }
  // Shown again, the page changes no class; it still ends on its lasting row.
  await tab.evaluate(() => window.VexMoraProductUX.navigate('live'));
  await tab.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  assert.equal(await tab.textContent('#workspaceTitle'), 'LIVE Bridge');
  assert.equal(await tab.evaluate(() => document.querySelector('#vmLookHero #workspaceHeading.workspaceHeading') !== null), true,
    'the band holds the heading');
});

test('the LIVE help menu: languages, placement above the player, keyboard, closing and its actions', async () => {
  const italian = await mountedPage({ locale: 'it' });
  await italian.evaluate(() => window.VexMoraProductUX.navigate('live'));
  assert.equal(await italian.evaluate(() => document.getElementById('vm617Help').nextElementSibling.id), 'vmLiveFullscreen');
  await italian.click('#vm617Help');
  const headings = () => italian.$$eval('#vm617HelpMenu h3', (list) => list.map((h) => h.textContent));
  assert.deepEqual(await headings(), ['Iniziare', 'Imparare', 'Assistenza']);
  // The text system itself never reports German; a locale it might report one day reads in French.
  await italian.evaluate(() => {
    window.VexMoraI18n.getLocale = () => 'de';
    window.dispatchEvent(new CustomEvent('vexmora:language-changed', { detail: { locale: 'de' } }));
  });
  assert.deepEqual(await headings(), ['Démarrer', 'Apprendre', 'Assistance']);
  assert.equal(await italian.getAttribute('[data-vm21-help="8"]', 'aria-label'), 'À propos de Quarnel');

  const tab = await mountedPage({ viewport: { width: 980, height: 650 } });
  assert.equal(await tab.evaluate(() => document.body.dataset.vmMicroUX), 'r14.61.7.1');
  await tab.evaluate(() => {
    window.VexMoraProductUX.navigate('live');
    // A source on the page's audio brings up the classic player bar along the bottom.
    document.getElementById('mainAudio').src = URL.createObjectURL(new Blob([], { type: 'audio/wav' }));
  });
  await tab.waitForFunction(() => document.querySelector('[data-vm-player-form="classic"]')?.getClientRects().length > 0);
  await tab.click('#vm617Help');
  // The menu stops above the player bar and stays against its button, which may still move while the screen lays out.
  const placed = () => tab.waitForFunction(() => {
    const button = document.getElementById('vm617Help').getBoundingClientRect();
    const bar = document.querySelector('[data-vm-player-form="classic"]').getBoundingClientRect();
    const menu = document.getElementById('vm617HelpMenu').style;
    return parseFloat(menu.top) === Math.round(button.bottom + 7) && parseFloat(menu.maxHeight) === Math.max(180, bar.top - button.bottom - 16);
  });
  await placed();
  const box = await tab.evaluate(() => ({ expanded: document.getElementById('vm617Help').getAttribute('aria-expanded'),
    focus: document.activeElement.getAttribute('data-vm21-help') }));
  assert.deepEqual([box.expanded, box.focus], ['true', '0']);
  // A scroll moves the button under the open menu: the menu moves with it.
  const scrolled = await tab.evaluate(() => { window.scrollBy(0, 120); return window.scrollY; });
  assert.equal(scrolled, 120);
  await placed();
  for (const [key, focus] of [['ArrowUp', '8'], ['ArrowDown', '0'], ['End', '8'], ['Home', '0']]) {
    await tab.keyboard.press(key);
    assert.equal(await tab.evaluate(() => document.activeElement.getAttribute('data-vm21-help')), focus, key);
  }
  await tab.keyboard.press('Escape');
  assert.equal(await tab.evaluate(() => document.activeElement.id), 'vm617Help');

  // A rail navigation closes the menu and leaves the focus on the rail.
  await tab.click('#vm617Help');
  const rail = await tab.$('.vm-look-rail [data-go="library"], .vm-look-rail [data-vm-look-page="library"], .vm-look-rail button');
  await rail.click();
  const afterRail = await tab.evaluate(() => ({ hidden: document.getElementById('vm617HelpMenu').hidden,
    onRail: !!document.activeElement.closest('.vm-look-rail') }));
  assert.deepEqual(afterRail, { hidden: true, onRail: true });

  await tab.evaluate(() => window.VexMoraProductUX.navigate('live'));
  await tab.evaluate(() => { const s = document.getElementById('manualSearch'); s.value = 'xml'; s.addEventListener('input', () => { window.__cleared = s.value; }); });
  await tab.click('#vm617Help');
  await tab.click('[data-vm21-help="4"]');
  assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active').id), 'manual', 'Raccourcis clavier opens the manual');
  assert.equal(await tab.evaluate(() => window.__cleared), '');

  await tab.evaluate(() => window.VexMoraProductUX.navigate('live'));
  // The menu opens below its button: the button is brought near the top whatever scroll the manual left.
  await tab.evaluate(() => window.scrollTo(0, document.getElementById('vm617Help').getBoundingClientRect().top + window.scrollY - 40));
  await tab.click('#vm617Help');
  await tab.click('[data-vm21-help="8"]');
  await tab.waitForFunction(() => document.querySelector('#vm617HelpInfo .vm617-version')?.textContent === 'Quarnel · 4.0.44');
  // Crosses are added on the next frame.
  await tab.waitForFunction(() => document.querySelector('#vm617HelpInfo .vm-x'));
  assert.equal(await tab.evaluate(() => document.querySelectorAll('#vm617HelpInfo .vm-x').length), 1, 'the about box has its cross');
  await tab.keyboard.press('Escape');
  await tab.waitForFunction(() => !document.getElementById('vm617HelpInfo') && document.activeElement.id === 'vm617Help');
  assert.deepEqual(await tab.evaluate(() => window.__violations), []);
});

test('without the LIVE full-screen button the chain installs no help', async () => {
  const tab = await mountedPage({ init: `${WATCH_POLICY}
document.addEventListener('DOMContentLoaded', () => document.getElementById('vmLiveFullscreen')?.remove());` });
  assert.deepEqual(await tab.evaluate(() => [!!document.getElementById('vm617Help'), 'VexMoraHelp21' in window]), [false, false]);
  await tab.evaluate(() => window.VexMoraProductUX.navigate('library'));
  assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active').id), 'library', 'the shell navigates without the menu');
});
