// The confirmation layer in the page: destructive clicks, strong confirmation,
// the window.confirm scope, languages, and the activity overlay.
import test from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
test.before(async () => { site = await openSite(); });
test.after(async () => { await site?.close(); });

// A page with the safety layer and a few test buttons in the diagnostics section.
async function safetyPage(options = {}) {
  const tab = await site.page('index.html', options);
  await waitForCoreReady(tab);
  tab.nativeDialogs = [];
  tab.on('dialog', (d) => { tab.nativeDialogs.push(d.message()); d.dismiss(); });
  await tab.evaluate(() => {
    window.__runs = [];
    const add = (id, text, handler) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.id = id;
      b.textContent = text;
      b.addEventListener('click', handler || (() => window.__runs.push(id)));
      document.getElementById('diag').append(b);
      return b;
    };
    window.__addButton = add;
    add('removeSetX', 'Supprimer ce set', () => window.__runs.push(['removeSetX', window.confirm('again?')]));
    add('clearSearchBox', 'Effacer');
    add('confirmLibraryDelete', 'Retirer la sélection');
    add('forgetThing', 'Oublier ceci');
    const slow = add('slowDelete', 'Delete slowly', () => {});
    slow.onclick = async () => {
      await new Promise((r) => setTimeout(r, 300));
      window.__runs.push(['slowDelete', window.confirm('first?'), window.confirm('second?')]);
    };
    VexMoraBridge.navigate('diag');
  });
  // The presentation chain brings the layer in and lays the page out again;
  // hover and position checks wait for it to settle.
  await tab.waitForFunction(() => window.VexMoraSafety && document.querySelector('script[src$="vm-set-menu.js"]'), null, { timeout: 20000 })
    .catch(() => tab.addScriptTag({ url: '/vexmora-safe-actions-r1461_6.js' }));
  await stillAt(tab, '#removeSetX');
  return tab;
}

const runs = (tab) => tab.evaluate(() => window.__runs);

// Waits until an element has stopped moving (page transitions end).
const stillAt = (tab, selector) => tab.waitForFunction(async (sel) => {
  const where = () => JSON.stringify(document.querySelector(sel).getBoundingClientRect());
  const first = where();
  await new Promise((r) => setTimeout(r, 250));
  return first === where();
}, selector);

test('a destructive click is confirmed once; Enter never executes it', async () => {
  const tab = await safetyPage();
  await tab.click('#removeSetX');
  await tab.waitForSelector('#vm14616Confirm');
  assert.equal(await tab.textContent('#vm14616ConfirmTitle'), 'Confirmer : Supprimer ce set');
  assert.equal(await tab.textContent('#vm14616ConfirmExecute'), 'Retirer de Quarnel');
  await tab.focus('#vm14616ConfirmExecute');
  await tab.keyboard.press('Enter');
  assert.equal(await tab.isVisible('#vm14616Confirm'), true);
  assert.deepEqual(await runs(tab), []);
  await tab.click('#vm14616ConfirmExecute');
  await tab.waitForFunction(() => window.__runs.length === 1);
  assert.deepEqual(await runs(tab), [['removeSetX', true]]);
  assert.deepEqual(tab.nativeDialogs, [], 'the handler question was answered by the confirmation');
  assert.equal(await tab.evaluate(() => window.confirm('outside')), false);
  assert.deepEqual(tab.nativeDialogs, ['outside']);
});

test('Escape, the backdrop and a second click while open all refuse', async () => {
  const tab = await safetyPage();
  await tab.click('#forgetThing');
  await tab.waitForSelector('#vm14616Confirm');
  assert.equal(await tab.evaluate(() => VexMoraSafety.ask({ title: 'other' })), false);
  assert.equal(await tab.locator('dialog').count(), 1);
  await tab.keyboard.press('Escape');
  await tab.waitForSelector('#vm14616Confirm', { state: 'detached' });
  assert.deepEqual(await runs(tab), []);
  await tab.click('#clearSearchBox');
  assert.deepEqual(await runs(tab), ['clearSearchBox'], 'a search control is not intercepted');
});

test('deleting 500 selected tracks needs the checkbox, 499 do not', async () => {
  const tab = await safetyPage();
  for (const [n, strong] of [[499, false], [500, true]]) {
    await tab.evaluate((count) => {
      VexMoraBridge.state.librarySelection = new Set(Array.from({ length: count }, (_, i) => 't' + i));
    }, n);
    await tab.click('#confirmLibraryDelete');
    await tab.waitForSelector('#vm14616Confirm');
    assert.equal(await tab.locator('#vm14616ConfirmStrong').count(), strong ? 1 : 0, `${n} tracks`);
    assert.equal(await tab.isDisabled('#vm14616ConfirmExecute'), strong);
    assert.equal(await tab.textContent('#vm14616ConfirmExecute'), `Retirer ${n} éléments de Quarnel`);
    if (strong) {
      await tab.check('#vm14616ConfirmStrong');
      assert.equal(await tab.isDisabled('#vm14616ConfirmExecute'), false);
    }
    await tab.keyboard.press('Escape');
    await tab.waitForSelector('#vm14616Confirm', { state: 'detached' });
  }
});

test('the dialog speaks the chosen language', async () => {
  const tab = await safetyPage({ locale: 'en' });
  await tab.evaluate(() => VexMoraI18n.setLocale('en'));
  await tab.click('#removeSetX');
  await tab.waitForSelector('#vm14616Confirm');
  assert.match(await tab.textContent('#vm14616ConfirmTitle'), /^Confirm: /);
  assert.equal(await tab.textContent('#vm14616ConfirmExecute'), 'Remove from Quarnel');
  assert.match(await tab.textContent('#vm14616Confirm'), /Original audio files, the Rekordbox XML and the source folders will not be deleted\./);
});

test('a confirmation answers one question of its own action only', async () => {
  const tab = await safetyPage();
  await tab.click('#slowDelete');
  await tab.click('#vm14616ConfirmExecute');
  // While the slow action still runs, another destructive action asks for itself.
  await tab.evaluate(() => document.getElementById('forgetThing').click());
  await tab.waitForSelector('#vm14616Confirm');
  await tab.keyboard.press('Escape');
  await tab.waitForFunction(() => window.__runs.length === 1);
  assert.deepEqual(await runs(tab), [['slowDelete', true, false]]);
  assert.deepEqual(tab.nativeDialogs, ['second?']);
});

test('the activity overlay shows percent and seconds, and a quick restart keeps it open', async () => {
  const tab = await safetyPage();
  await tab.evaluate(() => VexMoraBridge.showActivity('Travail', 'Étape', 140));
  assert.equal(await tab.textContent('#activityPercent'), '100%');
  await tab.evaluate(() => VexMoraBridge.setActivityProgress('x'));
  assert.equal(await tab.textContent('#activityPercent'), '0%');
  await tab.waitForFunction(() => document.getElementById('activityElapsed').textContent === '1 s', null, { timeout: 3000 });
  // A page timer set after the closing one runs after it: by then the restart has held the overlay open.
  await tab.evaluate(() => new Promise((resolve) => {
    VexMoraBridge.finishActivity('Fini', 'good', 40);
    VexMoraBridge.showActivity('Encore');
    setTimeout(resolve, 41);
  }));
  assert.equal(await tab.getAttribute('#activityOverlay', 'class'), 'activityOverlay');
  await tab.evaluate(() => VexMoraBridge.failActivity());
  assert.match(await tab.getAttribute('#activityOverlay', 'class'), /error/);
  assert.equal(await tab.textContent('#activityDetail'), 'Une erreur est survenue');
  await tab.waitForFunction(() => document.getElementById('activityOverlay').classList.contains('hidden'), null, { timeout: 3000 });
});

test('a long action paints its progress before its work, and a set save closes it', async () => {
  const tab = await safetyPage();
  // The page's own save button makes way for the recording one.
  await tab.evaluate(() => document.getElementById('saveSetBtn')?.remove());
  await tab.evaluate(() => window.__addButton('saveSetBtn', 'Enregistrer le set', () => {
    window.__runs.push(['save', document.getElementById('activityOverlay').className, document.getElementById('activityPercent').textContent]);
  }));
  await tab.click('#saveSetBtn');
  await tab.waitForFunction(() => window.__runs.length === 1);
  assert.deepEqual(await runs(tab), [['save', 'activityOverlay', '2%']]);
  const row = await tab.evaluate(() => VexMoraUXMeasurements.at(-1));
  assert.equal(row.action, 'wx.progress.title');
  assert.ok(row.shownAt <= row.paintedAt && row.paintedAt <= row.workAt);
  await tab.evaluate(() => dispatchEvent(new CustomEvent('vexmora:set-save-finished', { detail: { ok: true } })));
  assert.match(await tab.getAttribute('#activityOverlay', 'class'), /done/);
});

test('a native title becomes the one custom tooltip and the accessible label', async () => {
  const tab = await safetyPage();
  await tab.evaluate(() => { window.__addButton('tipped', '⋯', () => {}).title = 'Ouvrir le rapport'; });
  await tab.waitForFunction(() => !document.getElementById('tipped').hasAttribute('title'));
  // A scroll hides the tip: bring the control into view before focusing it.
  await tab.evaluate(() => document.getElementById('tipped').scrollIntoView({ block: 'center' }));
  await stillAt(tab, '#tipped');
  assert.equal(await tab.getAttribute('#tipped', 'aria-label'), 'Ouvrir le rapport');
  // Any scroll hides the tip, and the diagnostics page may still lay itself out:
  // focus again until the tip has had its half second without one.
  const showTip = () => tab.waitForFunction(() => {
    const control = document.getElementById('tipped');
    if (document.activeElement === control && document.querySelector('.vm14616-tooltip:not([hidden])')) return true;
    control.blur();
    control.focus();
    return false;
  }, null, { polling: 1000, timeout: 15000 });
  await showTip();
  assert.equal(await tab.textContent('.vm14616-tooltip'), 'Ouvrir le rapport');
  const [control, tip] = await tab.evaluate(() => ['#tipped', '.vm14616-tooltip'].map((s) => document.querySelector(s).getBoundingClientRect().toJSON()));
  assert.equal(tip.left, control.left);
  assert.ok(Math.abs(tip.top - control.bottom - 8) < 1 || Math.abs(tip.bottom - (900 - 8)) < 1, 'under the control, or moved up inside the window');
  await tab.evaluate(() => document.getElementById('tipped').blur());
  await tab.waitForSelector('.vm14616-tooltip', { state: 'hidden' });
  // A tip shown in one language does not stay on screen in another.
  await showTip();
  await tab.evaluate(() => VexMoraI18n.setLocale('en'));
  await tab.waitForSelector('.vm14616-tooltip', { state: 'hidden', timeout: 2000 });
});

test('a parameter help mark shows its bubble above it and a click toggles it alone', async () => {
  const tab = await safetyPage();
  await tab.evaluate(() => {
    const mark = document.createElement('span');
    mark.className = 'paramHelp';
    mark.id = 'helpMark';
    mark.tabIndex = 0;
    mark.textContent = '?';
    mark.dataset.tip = 'Tempo minimal du set';
    mark.style.cssText = 'position:fixed;left:300px;top:300px';
    document.getElementById('diag').append(mark);
    window.__clicks = 0;
    document.addEventListener('click', () => { window.__clicks += 1; });
  });
  await tab.evaluate(() => document.fonts.ready);
  await stillAt(tab, '#helpMark');
  await tab.hover('#helpMark');
  await tab.waitForSelector('#vmParamTooltipPortal[data-open="true"]');
  assert.equal(await tab.textContent('#vmParamTooltipPortal'), 'Tempo minimal du set');
  assert.equal(await tab.getAttribute('#helpMark', 'aria-describedby'), 'vmParamTooltipPortal');
  const [mark, bubble] = await tab.evaluate(() => ['helpMark', 'vmParamTooltipPortal'].map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
  assert.ok(Math.abs(bubble.bottom + 10 - mark.top) < 1, 'ten pixels above the mark');
  await tab.click('#helpMark');
  assert.equal(await tab.isHidden('#vmParamTooltipPortal'), true);
  assert.equal(await tab.evaluate(() => window.__clicks), 0, 'the click stays with the mark');
  await tab.click('#helpMark');
  assert.equal(await tab.isVisible('#vmParamTooltipPortal'), true);
  await tab.mouse.click(5, 890);
  assert.equal(await tab.isHidden('#vmParamTooltipPortal'), true);
  assert.equal(await tab.getAttribute('#helpMark', 'aria-describedby'), null);
});

test('restoring the latest checkpoint from the Reliability Guard asks once, strongly', async () => {
  const tab = await safetyPage();
  await tab.evaluate(async () => {
    VexMoraBridge.state.tracks = [{ id: 'keep', name: 'Kept', artist: 'A' }];
    VexMoraBridge.navigate('settings41');
  });
  // The guard lives in the settings page's backup block.
  await tab.waitForFunction(() => !!document.getElementById('v3ReliabilityGuard')?.closest('[data-vm-settings-block="backup"]'));
  await tab.evaluate(() => VexMoraSettings.browser.selectBlock('backup'));
  await tab.click('#v3CheckpointBtn');
  await tab.waitForFunction(() => document.getElementById('toast').textContent === 'Checkpoint créé.');
  await tab.evaluate(() => { VexMoraBridge.state.tracks = [{ id: 'other', name: 'Other', artist: 'B' }]; });
  await tab.click('#v3RestoreCheckpoint');
  await tab.waitForSelector('#vm14616ConfirmStrong');
  assert.equal(await tab.textContent('#vm14616ConfirmExecute'), 'Remplacer les données Quarnel');
  await tab.check('#vm14616ConfirmStrong');
  await tab.click('#vm14616ConfirmExecute');
  await tab.waitForFunction(() => document.getElementById('toast').textContent === 'Checkpoint restauré.');
  assert.deepEqual(await tab.evaluate(() => VexMoraBridge.state.tracks.map((t) => t.id)), ['keep']);
  assert.deepEqual(tab.nativeDialogs, []);
});

test('labels and tips follow a language change, keyed or taken from the text', async () => {
  const tab = await safetyPage();
  await tab.evaluate(() => {
    const keyed = VexMoraSafety.button('product.sets.cancel', () => {});
    keyed.id = 'keyedCancel';
    document.getElementById('diag').append(keyed);
    const plain = window.__addButton('plainCancel', '');
    VexMoraI18n.keyText(plain, 'product.sets.cancel');
  });
  const labels = () => tab.evaluate(() => {
    const keyed = document.getElementById('keyedCancel');
    const plain = document.getElementById('plainCancel');
    return [keyed, plain].map((b) => [b.getAttribute('aria-label'), b.getAttribute('data-vm-single-tip')]);
  });
  await tab.waitForFunction(() => document.getElementById('plainCancel').hasAttribute('data-vm-single-tip'));
  assert.deepEqual(await labels(), [['Annuler', 'Annuler'], ['Annuler', 'Annuler']]);
  await tab.evaluate(() => VexMoraI18n.setLocale('en'));
  await tab.waitForFunction(() => document.getElementById('plainCancel').getAttribute('data-vm-single-tip') === 'Cancel');
  assert.deepEqual(await labels(), [['Cancel', 'Cancel'], ['Cancel', 'Cancel']]);
});
