// The task list fed by the artwork scan and the audio analysis in the page.
import test from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
test.before(async () => { site = await openSite(); });
test.after(async () => { await site?.close(); });

test('artwork scan runs become one task; a newer run replaces an older one', async () => {
  const tab = await site.page('index.html');
  await waitForCoreReady(tab);
  const result = await tab.evaluate(() => {
    const notices = [];
    addEventListener('vexmora:task-notice', (e) => notices.push(e.detail));
    const metrics = (detail) => dispatchEvent(new CustomEvent('vexmora:artwork-metrics', {
      detail: { fullLibrary: true, active: true, state: 'running', scannedTracks: 1, totalTracks: 4, processed: 1, eligible: 2, found: 0, errors: 0, ...detail },
    }));
    const tasks = () => VexMoraFeedback.tasks().map((t) => [t.key, t.runId, t.detail]);
    metrics({ runId: 2 });
    const first = tasks();
    metrics({ runId: 1 });
    const afterOlder = tasks();
    metrics({ runId: 3, state: 'preparing' });
    const afterNewer = tasks();
    metrics({ runId: 3, state: 'completed', active: false, errors: 2 });
    metrics({ runId: 3 });
    return { first, afterOlder, afterNewer, end: tasks(), notices };
  });
  assert.deepEqual(result.first, [['r531-artwork-library', 2, '1 / 4 Pistes inspectées · 1 / 2 Fichiers locaux traités · 0 Pochettes trouvées']]);
  assert.deepEqual(result.afterOlder, result.first);
  assert.equal(result.afterNewer[0][1], 3);
  assert.deepEqual(result.end, [], 'a closed run never comes back');
  assert.deepEqual(result.notices.map((n) => [n.text, n.bad]), [
    ['Analyse des pochettes · Annulée', false],
    ['Analyse des pochettes · Terminée', true],
  ]);
});

test('the audio analysis status line drives the "audio" task and the start button', async () => {
  const tab = await site.page('index.html');
  await waitForCoreReady(tab);
  const result = await tab.evaluate(async () => {
    const snap = { active: true, state: 'running' };
    window.VexMoraNativeHooks = { analysisSnapshot: () => snap, cancelAnalysis: () => { window.__cancelled = true; } };
    // The analysis panel's own button and status line, painted at start.
    const start = document.getElementById('analysisStart');
    const status = document.getElementById('analysisStatus');
    const settle = () => new Promise((r) => setTimeout(r, 20));
    await settle();
    status.textContent = '3 / 10 fichiers analysés';
    await settle();
    const running = VexMoraFeedback.tasks().map((t) => [t.key, t.detail, t.percent]);
    const busy = [start.classList.contains('vm-r532-analysis-running'), start.getAttribute('aria-busy')];
    VexMoraFeedback.stop('audio');
    snap.active = false;
    snap.state = 'completed';
    status.textContent = 'Analyse terminée';
    await settle();
    return { running, busy, cancelled: window.__cancelled, end: VexMoraFeedback.tasks().length,
      after: [start.classList.contains('vm-r532-analysis-running'), start.getAttribute('aria-busy')] };
  });
  assert.deepEqual(result.running, [['audio', '3 / 10 fichiers analysés', null]]);
  assert.deepEqual(result.busy, [true, 'true']);
  assert.equal(result.cancelled, true);
  assert.equal(result.end, 0);
  assert.deepEqual(result.after, [false, null]);
});
