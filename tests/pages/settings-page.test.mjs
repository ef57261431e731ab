// The settings page in chromium: the overview and its readings, the blocks with
// the moved LIVE controls, the sources view with its statuses and proxies, and
// the organiser screen's plan outside the desktop.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function settingsPage(options = {}) {
  const tab = await site.page('index.html', options);
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => !!document.getElementById('vmSettingsOverview') && !!window.VexMoraWorkUX?.views?.settings41);
  return tab;
}

test('probe', async () => {
  const tab = await settingsPage();
  await tab.evaluate(() => window.VexMoraProductUX.navigate('settings41'));
  await tab.waitForTimeout(800);
  await tab.screenshot({ path: '/tmp/i47/probe.png' });
  console.log(await tab.evaluate(() => ({
    view: document.getElementById('settings41').getAttribute('data-vm-ux-view'),
    rows: [...document.querySelectorAll('.vm-settings-row')].map((r) => r.textContent),
    moved: document.querySelector('[data-vm-settings-block="bridge"] .vm-settings-block-body')?.getAttribute('data-vm-settings-live-moved'),
    kids: [...document.getElementById('settings41').children].map((c) => c.tagName + '#' + c.id + '.' + c.className),
    above: [...document.querySelector('.wrap').children].slice(0, 6).map((c) => c.tagName + '#' + c.id + '.' + c.className + ':' + getComputedStyle(c).display + ':' + c.getBoundingClientRect().height),
    panels: [...document.querySelectorAll('.vm-ux-settings-panel')].map((p) => p.id + '<' + p.parentElement.parentElement?.getAttribute('data-vm-settings-block')),
  })));
  console.log(tab.errors, tab.warnings.slice(0, 5));
});
