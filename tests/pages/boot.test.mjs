import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

// A look that mounts shortly after the page has parsed.
const LOOK = `window.VexMoraLook = { mounted: false, replaces: () => false };
document.addEventListener('DOMContentLoaded', () => setTimeout(() => { window.VexMoraLook.mounted = true; }, 30));`;
const CHAIN = {
  'vm-look.js': LOOK,
  'vexmora-focus-workspace.css': '',
  'vexmora-preparation-visual.js': "(window.__chain = window.__chain || []).push('preparation');",
  'vexmora-focus-workspace.js': "(window.__chain = window.__chain || []).push('focus');",
};

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const splash = (tab) => tab.evaluate(() => {
  const el = document.getElementById('vmBootSplash');
  const text = (id) => document.getElementById(id)?.textContent;
  return el && {
    busy: el.getAttribute('aria-busy'), error: el.classList.contains('vmBootError'),
    title: text('vmBootTitle'), detail: text('vmBootDetail'), step: text('vmBootStep'), percent: text('vmBootPercent'),
  };
});
const activePages = (tab) => tab.evaluate(() => [...document.querySelectorAll('.wrap > .section')].filter((s) => !s.hidden).map((s) => s.id));

const WATCH_POLICY = `window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + (e.blockedURI || e.sample)));`;

test('a first launch finishes the splash ready to import, then reveals the page and loads the presentation chain', async () => {
  const tab = await site.page('index.html', { routes: CHAIN, host: {}, init: WATCH_POLICY });
  await waitForCoreReady(tab);
  assert.deepEqual(await splash(tab), {
    busy: 'false', error: false, title: 'Quarnel est prêt',
    detail: 'Moteur opérationnel · prêt à importer ou générer', step: 'PRÊT', percent: '100%',
  });
  assert.deepEqual(await activePages(tab), ['home']);
  assert.equal(await tab.textContent('#engine'), 'V3.4 BACKUP & MIGRATION');
  assert.equal(await tab.textContent('#persistenceStatus'), 'Aucune base enregistrée ici. Importe ton XML ou une sauvegarde JSON.');
  // This look replaces no older layer, so home never mounts and the splash waits its 8 s for it.
  await tab.waitForFunction(() => !document.getElementById('vmBootSplash'), null, { timeout: 12000 });
  await tab.waitForFunction(() => window.__chain?.length === 2, null, { timeout: 5000 });
  assert.deepEqual(await tab.evaluate(() => window.__chain), ['preparation', 'focus']);
  const chain = tab.requests.filter((r) => /^vexmora-(focus-workspace|preparation-visual)/.test(r));
  assert.deepEqual(chain, ['vexmora-focus-workspace.css', 'vexmora-preparation-visual.js', 'vexmora-focus-workspace.js']);
  assert.deepEqual(await tab.evaluate(() => [window.VEXMORA_DESKTOP?.platform, document.documentElement.dataset.vexmoraDesktop]), ['quarnel-qt', 'true']);
  assert.deepEqual(tab.errors.map(String), []);
  assert.deepEqual(await tab.evaluate(() => window.__violations), [], 'nothing breaks the content security policy');
});

test('outside the desktop host no desktop marker is set', async () => {
  const tab = await site.page('index.html', { routes: CHAIN });
  await waitForCoreReady(tab);
  assert.deepEqual(await tab.evaluate(() => [typeof window.VEXMORA_DESKTOP, document.documentElement.hasAttribute('data-vexmora-desktop')]), ['undefined', false]);
});

test('when the look never mounts the splash turns to its error form and the chain is never loaded', async () => {
  const tab = await site.page('index.html', { routes: { ...CHAIN, 'vm-look.js': null } });
  await waitForCoreReady(tab);
  assert.equal((await splash(tab)).title, 'Quarnel est prêt', 'the core itself started');
  await tab.waitForFunction(() => document.getElementById('vmBootSplash')?.classList.contains('vmBootError'), null, { timeout: 45000 });
  assert.deepEqual(await splash(tab), {
    busy: 'false', error: true, title: 'Quarnel n’a pas pu démarrer', detail: 'Erreur au démarrage', step: 'ERREUR', percent: '100%',
  });
  assert.ok(tab.warnings.includes('[VexMora] Focus presentation deferred; core startup is not ready.'), tab.warnings.join('\n'));
  assert.deepEqual(tab.requests.filter((r) => r.startsWith('vexmora-focus-workspace')), []);
});

test('"autotest=1" ends on the diagnostics page with the self-test report', async () => {
  const tab = await site.page('index.html', { routes: CHAIN, query: 'autotest=1' });
  await waitForCoreReady(tab);
  assert.deepEqual(await activePages(tab), ['diag']);
  const report = await tab.evaluate(() => ({
    first: document.querySelector('#diagBox > .notice')?.textContent,
    qa: [...document.querySelectorAll('#diagBox [data-self-test="stability"] div')].map((d) => d.textContent),
    heading: document.querySelector('#diagBox [data-self-test="stability"] b')?.textContent,
  }));
  assert.match(report.first, /^AUTOTEST RÉUSSI/, 'the base test replaces the report');
  assert.match(report.heading, /^V3\.3 Stability QA : \d+\/\d+ tests réussis$/);
  assert.ok(report.qa.includes('✓ Persistance prête · mode de stockage IndexedDB'), report.qa.join('\n'));
  assert.ok(report.qa.includes('✓ Intégrité de la navigation · espaces de travail principaux présents'), report.qa.join('\n'));
});

test('a failing restore shows the start error on the status line, the diagnostics, the engine marker and the splash', async () => {
  const stored = JSON.stringify({ vexmoraStorageVersion: 1, savedAt: 5, data: { tracks: [], saved: [] } });
  const init = "window.VexMoraLifecycle = { restore() { throw new Error('bloc illisible'); } };";
  const tab = await site.page('index.html', { routes: CHAIN, storage: { vexmora_mobile_v2: stored }, init });
  await waitForCoreReady(tab);
  const seen = await tab.evaluate(() => ({
    engine: document.getElementById('engine').textContent,
    toast: document.getElementById('toast').textContent,
    toastClass: document.getElementById('toast').className,
    diag: document.querySelector('#diagBox .notice.warn')?.textContent,
  }));
  assert.deepEqual(seen, {
    engine: 'ERREUR', toast: 'Erreur au démarrage : bloc illisible', toastClass: 'status bad', diag: 'Erreur au démarrage : bloc illisible',
  });
  assert.deepEqual(await splash(tab), {
    busy: 'false', error: true, title: 'Quarnel n’a pas pu démarrer',
    detail: 'Consulte le diagnostic affiché dans Quarnel.', step: 'ERREUR', percent: '100%',
  });
  await tab.waitForTimeout(800);
  assert.ok(await tab.$('#vmBootSplash'), 'the error splash stays');
});
