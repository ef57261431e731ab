// The diagnostics page's health check and version marks on the served main
// page with a fake host: only a ping of the expected identity reads
// "connecté", and the title carries the host's version (plain "Quarnel" without a host).
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function healthOf(ping) {
  const host = {
    version: '4.1.2',
    data: { ping },
    commands: {
      native_bridge_bundle_status: () => ({ bundled: true, ready: true, starting: false, error: '', logPath: '/tmp/bridge.log' }),
      native_bridge_read: function () { return this.data.ping; },
      native_live_coach_window_is_open: () => false,
    },
  };
  const tab = await site.page('index.html', { routes: { 'vm-look.js': LOOK }, host });
  await waitForCoreReady(tab);
  await tab.evaluate(() => VexMoraBridge.navigate('diag'));
  await tab.click('#vm41HealthRun');
  await tab.waitForFunction(() => /Coach flottant/.test(document.getElementById('vm41HealthResult').textContent), null, { timeout: 5000 });
  return { tab, lines: await tab.evaluate(() => [...document.querySelectorAll('#vm41HealthResult div')].map((d) => d.textContent)) };
}

test('the health check believes only the expected bridge identity', async () => {
  const good = { ok: true, data: { ok: true, version: '4.1.3', service: 'vexmora-rekordbox-bridge-v4.1.3' } };
  const cases = [
    // [name, answer, bridge line]
    ['the expected identity', good, 'Bridge : connecté · vexmora-rekordbox-bridge-v4.1.3'],
    ['another service name', { ok: true, data: { ...good.data, service: 'other-service-v4.1.3' } }, 'Bridge : réponse reçue, mais identité V4.1 non confirmée'],
    ['another version family', { ok: true, data: { ok: true, version: '4.10', service: 'vexmora-rekordbox-bridge-v4.10' } }, 'Bridge : réponse reçue, mais identité V4.1 non confirmée'],
    ['a markup answer', { ok: true, data: { ok: true, version: '4.1', service: '<img src=x onerror=alert(1)>' } }, 'Bridge : réponse reçue, mais identité V4.1 non confirmée'],
  ];
  for (const [name, answer, line] of cases) {
    const { tab, lines } = await healthOf(answer);
    assert.ok(lines.includes(line), `${name}: ${lines.join(' | ')}`);
    assert.equal(lines.some((l) => l.includes('connecté') && l !== line), false, name);
    assert.equal(await tab.evaluate(() => !!document.querySelector('#vm41HealthResult img')), false, name);
    assert.equal(await tab.title(), 'Quarnel · 4.1.2', name);
    await tab.close();
  }
});

test('without a host the title reads Quarnel and the health check says the bridge is checked by the desktop program', async () => {
  const tab = await site.page('index.html', { routes: { 'vm-look.js': LOOK } });
  await waitForCoreReady(tab);
  await tab.evaluate(() => VexMoraVersion.ready);
  assert.equal(await tab.title(), 'Quarnel');
  assert.equal(await tab.evaluate(() => VexMoraVersion.value()), '');
  await tab.evaluate(() => VexMoraBridge.navigate('diag'));
  await tab.click('#vm41HealthRun');
  await tab.waitForFunction(() => /LIVE partagé/.test(document.getElementById('vm41HealthResult').textContent), null, { timeout: 5000 });
  assert.match(await tab.textContent('#vm41HealthResult'), /Bridge : contrôle natif disponible dans Quarnel Desktop Windows\./);
  assert.equal(await tab.evaluate(() => typeof window.VexMoraNavigationDiagnostics), 'undefined');
});

test('navigation timing, when turned on, records each page switch and the core renderers it ran', async () => {
  const tab = await site.page('index.html', { routes: { 'vm-look.js': LOOK }, query: 'vmNavProfile=1' });
  await waitForCoreReady(tab);
  await tab.click('nav [data-go="library"]');
  await tab.waitForFunction(() => VexMoraNavigationDiagnostics.snapshot().rows.some((row) => row.id === 'library'), null, { timeout: 5000 });
  const seen = await tab.evaluate(() => {
    const snap = VexMoraNavigationDiagnostics.snapshot();
    const row = snap.rows.find((r) => r.id === 'library');
    return {
      target: row.target, visible: row.visible, ordered: row.started <= row.activated && row.activated <= row.visibleFrame && row.visibleFrame <= row.interactive,
      renders: row.renders > 0, named: snap.calls.some((c) => c.name === 'core.renderLibrary' && c.page === 'library'),
      cache: typeof VexMoraNavigationDiagnostics.cache().revision,
    };
  });
  assert.deepEqual(seen, { target: 'library', visible: true, ordered: true, renders: true, named: true, cache: 'number' });
});
