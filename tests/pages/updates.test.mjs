// The updates screen in chromium against a stubbed host: the start with a
// record left by an installation, the first check and its once-per-page offer,
// the manual check that always answers, and an installation with its progress.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSite, waitForCoreReady, ROOT } from '../support/pages.mjs';

const PENDING = 'quarnel.update.pending';
const SHOTS = path.join(ROOT, 'build', 'screenshots', 'updates');
const NOTES = '<img src=x onerror="window.__owned=1"><b>Mixeur</b> plus rapide\n- Pochettes en ligne';

// The check answers window.__check (else the host data); the install waits for the test.
const HOST = {
  data: { available: true, current: '4.0.44', version: '4.0.45', notes: NOTES, date: '2026-12-20 9:05:00.12 +02:00:00' },
  commands: {
    native_update_check: function () {
      if (window.__checkError) throw window.__checkError;
      return window.__check || this.data;
    },
    native_update_install: function () {
      return new Promise((resolve, reject) => { window.__install = { resolve, reject }; });
    },
  },
};

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function mainPage(options = {}) {
  const context = options.clock ? await site.newContext({ viewport: options.viewport || { width: 1440, height: 900 } }) : undefined;
  if (context) await context.clock.install();
  const tab = await site.page('index.html', { host: HOST, context, ...options });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => !!window.VexMoraUpdates && document.readyState === 'complete');
  return tab;
}

const dialogs = (tab) => tab.evaluate(() => [...document.querySelectorAll('dialog.vm-update-dialog')].map((d) => ({
  open: d.open,
  title: d.querySelector('h2').textContent,
  notes: d.querySelector('.vm-update-notes')?.textContent ?? null,
  markup: d.querySelectorAll('.vm-update-notes *').length,
  status: d.querySelector('.vm-update-status')?.textContent ?? null,
  buttons: [...d.querySelectorAll('.vm-update-actions button')].map((b) => [b.textContent, b.disabled]),
})));
const checks = (tab) => tab.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_update_check').length);
const stored = (tab) => tab.evaluate((key) => localStorage.getItem(key), PENDING);

test('a record for the running version shows its notes once; any other record is dropped silently', async () => {
  const cases = [
    [{ from: '4.0.43', to: '4.0.44', notes: NOTES, at: 1 }, 'Quarnel 4.0.44 est installé', null],
    [{ from: '4.0.44', to: '4.0.45', notes: 'x', at: 1 }, null, null],
    ['{not json', null, '{not json'],
  ];
  for (const [record, title, left] of cases) {
    const tab = await mainPage({ storage: { [PENDING]: typeof record === 'string' ? record : JSON.stringify(record) } });
    if (title) await tab.waitForSelector('dialog.vm-update-dialog[open]');
    else await tab.waitForTimeout(300);
    const shown = await dialogs(tab);
    assert.deepEqual(shown.map((d) => d.title), title ? [title] : [], JSON.stringify(record));
    if (title) {
      assert.equal(shown[0].notes, NOTES.trim());
      assert.equal(shown[0].markup, 0);
      assert.deepEqual(shown[0].buttons, [['Compris', false]]);
      await tab.click('dialog.vm-update-dialog .btn.primary');
      assert.deepEqual(await dialogs(tab), []);
    }
    assert.equal(await stored(tab), left);
    await tab.reload();
    await tab.waitForFunction(() => !!window.VexMoraUpdates && document.readyState === 'complete');
    await tab.waitForTimeout(300);
    assert.deepEqual(await dialogs(tab), [], 'nothing shown again after a reload');
    assert.equal(await tab.evaluate(() => window.__owned), undefined);
    await tab.close();
  }
});

// Notes on the page clock when the first check is armed.
const ARMED = `const arm = window.setTimeout;
window.setTimeout = function (fn, ms, ...rest) { if (ms === 6000) window.__armedAt = Date.now(); return arm.call(this, fn, ms, ...rest); };`;

test('the first check comes 6 s after start and offers a version once per page; a manual check offers it again', async () => {
  const tab = await mainPage({ clock: true, init: ARMED });
  // Paused from when the check was armed: a start slowed by a busy machine adds no time of its own.
  await tab.waitForFunction(() => window.__armedAt !== undefined);
  await tab.clock.pauseAt(await tab.evaluate(() => window.__armedAt + 5000));
  assert.equal(await checks(tab), 0);
  await tab.clock.runFor(1100);
  await tab.waitForSelector('dialog.vm-update-dialog[open]');
  const [offer] = await dialogs(tab);
  assert.equal(offer.title, 'Nouvelle version de Quarnel : 4.0.45');
  assert.equal(offer.notes, NOTES.trim());
  assert.equal(offer.markup, 0);
  assert.deepEqual(offer.buttons, [['Plus tard', false], ['Mettre à jour', false]]);
  assert.equal(await tab.evaluate(() => document.querySelector('.vm-update-intro').textContent), 'Tu utilises la version 4.0.44. Voici ce qui change :');
  await tab.click('dialog.vm-update-dialog .btn:not(.primary)');
  assert.deepEqual(await dialogs(tab), []);

  assert.deepEqual(await tab.evaluate(() => window.VexMoraUpdates.check(false)), { state: 'available', version: '4.0.45' });
  assert.deepEqual(await dialogs(tab), [], 'an automatic check offers a version once');
  assert.deepEqual(await tab.evaluate(() => window.VexMoraUpdates.checkAndTell()), { state: 'available', version: '4.0.45' });
  assert.deepEqual((await dialogs(tab)).map((d) => d.title), ['Nouvelle version de Quarnel : 4.0.45'], 'the offer and no status dialog');
  assert.equal(await tab.evaluate(() => window.__owned), undefined);
  assert.deepEqual(tab.errors, []);
});

test('the manual check always answers: up to date, a version not really newer, a failure', async () => {
  const tab = await mainPage();
  const cases = [
    [{ available: false, current: '4.0.44', version: null, notes: null, date: null }, null, { state: 'uptodate', version: '4.0.44' }, 'Quarnel est à jour (version 4.0.44).'],
    [{ available: true, current: '4.0.44', version: '4.0.44+7', notes: 'n', date: null }, null, { state: 'uptodate', version: '4.0.44' }, 'Quarnel est à jour (version 4.0.44).'],
    [{ available: true, current: '4.0.44-0', version: '4.0.44-1', notes: 'n', date: null }, null, { state: 'uptodate', version: '4.0.44-0' }, 'Quarnel est à jour (version 4.0.44-0).'],
    [null, 'manifeste illisible', { state: 'error', error: 'manifeste illisible' }, 'La vérification des mises à jour a échoué (manifeste illisible).'],
  ];
  for (const [answer, failure, result, line] of cases) {
    await tab.evaluate(([a, f]) => { window.__check = a; window.__checkError = f; }, [answer, failure]);
    assert.deepEqual(await tab.evaluate(() => window.VexMoraUpdates.checkAndTell()), result);
    const shown = await dialogs(tab);
    assert.deepEqual(shown.map((d) => [d.title, d.status, d.buttons]), [['Mises à jour', line, [['Fermer', false]]]]);
    assert.equal(await tab.evaluate((r) => window.VexMoraUpdates.statusText(r), result), line);
    await tab.click('dialog.vm-update-dialog .btn.primary');
    assert.deepEqual(await dialogs(tab), []);
  }

  const bare = await site.page('index.html');
  await waitForCoreReady(bare);
  await bare.waitForFunction(() => !!window.VexMoraUpdates);
  assert.deepEqual(await bare.evaluate(() => window.VexMoraUpdates.checkAndTell()), { state: 'unavailable' });
  assert.deepEqual((await dialogs(bare)).map((d) => d.status), ['Les mises à jour se vérifient dans l’application de bureau.']);
  assert.deepEqual(tab.errors, []);
});

async function offerInstall(tab) {
  await tab.evaluate(() => window.VexMoraUpdates.checkAndTell());
  await tab.click('dialog.vm-update-dialog .btn.primary');
  await tab.waitForFunction(() => !!window.__install);
}
const progress = (tab) => tab.evaluate(() => ({
  hidden: document.querySelector('.vm-update-bar').hidden,
  width: document.querySelector('.vm-update-fill').style.width,
  status: document.querySelector('.vm-update-status').textContent,
}));
const emit = (tab, downloaded, total) => site.emitToPage(tab, 'vm-update-progress', { downloaded, total });

test('installing writes the record, shows the percentage from events with a total, and a failure puts everything back', async () => {
  const tab = await mainPage();
  const before = await tab.evaluate(() => Date.now());
  await offerInstall(tab);
  assert.deepEqual((await dialogs(tab))[0].buttons, [['Plus tard', true], ['Mettre à jour', true]]);
  assert.deepEqual(await progress(tab), { hidden: false, width: '', status: 'Téléchargement…' });
  const record = JSON.parse(await stored(tab));
  assert.deepEqual({ ...record, at: undefined }, { from: '4.0.44', to: '4.0.45', notes: NOTES, at: undefined });
  assert.ok(record.at >= before);

  const steps = [
    [4096, null, '', 'Téléchargement…'],
    [512, 2048, '25%', 'Téléchargement… 25 %'],
    [1023, 0, '25%', 'Téléchargement… 25 %'],
    [1365, 2048, '67%', 'Téléchargement… 67 %'],
    [4096, 2048, '100%', 'Téléchargement… 100 %'],
  ];
  for (const [downloaded, total, width, status] of steps) {
    await emit(tab, downloaded, total);
    assert.deepEqual(await progress(tab), { hidden: false, width, status }, `${downloaded}/${total}`);
  }
  await tab.keyboard.press('Escape');
  assert.equal((await dialogs(tab)).length, 1, 'the offer stays open while installing');

  await tab.evaluate(() => window.__install.reject('la signature ne correspond pas'));
  await tab.waitForFunction(() => !document.querySelector('.vm-update-actions .btn').disabled);
  assert.deepEqual(await progress(tab), { hidden: true, width: '100%', status: 'La mise à jour n’a pas pu se faire (la signature ne correspond pas). Rien n’a été changé.' });
  assert.equal(await stored(tab), null);
  assert.equal(await tab.evaluate(() => window.VexMoraUpdates.browser.busy()), false);
  await emit(tab, 1, 2);
  assert.equal((await progress(tab)).width, '100%', 'the failed attempt no longer listens');

  await tab.evaluate(() => { window.__install = null; });
  await tab.click('dialog.vm-update-dialog .btn.primary');
  await tab.waitForFunction(() => !!window.__install);
  await tab.evaluate(() => window.__install.resolve(null));
  await tab.waitForFunction(() => document.querySelector('.vm-update-status').textContent.startsWith('Installation'));
  assert.equal(JSON.parse(await stored(tab)).to, '4.0.45', 'the record waits for the next start');
  assert.deepEqual(tab.errors, []);
});

const SHOT_NOTES = 'Mixeur plus rapide pendant le LIVE.\nLes pochettes manquantes se retrouvent en ligne.\nLe lecteur lit les fichiers MP3 et Ogg.';

test('screenshots of the offer while it downloads and of the notes after a restart, in French and English, at two sizes', async () => {
  fs.mkdirSync(SHOTS, { recursive: true });
  for (const locale of ['fr', 'en']) {
    for (const viewport of [{ width: 1440, height: 900 }, { width: 980, height: 650 }]) {
      const tab = await mainPage({ locale, viewport });
      await tab.evaluate((notes) => { window.__check = { available: true, current: '4.0.44', version: '4.0.45', date: null, notes }; }, SHOT_NOTES);
      await offerInstall(tab);
      await emit(tab, 31457280, 73400320);
      const shown = await progress(tab);
      assert.equal(shown.width, '43%');
      assert.equal(shown.status, locale === 'fr' ? 'Téléchargement… 43 %' : 'Downloading… 43%');
      await tab.waitForFunction(() => Math.abs(document.querySelector('.vm-update-fill').getBoundingClientRect().width
        - 0.43 * document.querySelector('.vm-update-bar').getBoundingClientRect().width) < 2);
      await tab.screenshot({ path: path.join(SHOTS, `update-offer-${locale}-${viewport.width}x${viewport.height}.png`) });
      await tab.close();
      const done = await mainPage({ locale, viewport, storage: { [PENDING]: JSON.stringify({ from: '4.0.43', to: '4.0.44', notes: SHOT_NOTES, at: 1 }) } });
      await done.waitForSelector('dialog.vm-update-dialog[open]');
      assert.equal((await dialogs(done))[0].title, locale === 'fr' ? 'Quarnel 4.0.44 est installé' : 'Quarnel 4.0.44 is installed');
      await done.screenshot({ path: path.join(SHOTS, `update-done-${locale}-${viewport.width}x${viewport.height}.png`) });
      await done.close();
    }
  }
});
