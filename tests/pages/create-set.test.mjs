// The create-a-set screen on the booted main page with a fake host: moved
// controls that keep working, the legacy redirects and tabs, the empty-set
// messages, set rows and strips, queued card choices, a cancelled print and
// the styled drop-down lists.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const WATCH = `window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + (e.blockedURI || e.sample)));`;

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function screen(options = {}) {
  const tab = await site.page(options.page || 'core-unwrapped.html', { host: { commands: {} }, init: WATCH, viewport: options.viewport, routes: options.routes });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraCreateSet?.browser?.mounted, null, { timeout: options.mountTimeout || 20000 });
  await tab.evaluate(() => {
    const keys = ['8A', '9A', '8B', '7A', '9B', '10A'];
    const tracks = Array.from({ length: 60 }, (_, i) => ({ id: `t${i}`, name: `Song ${i}`, artist: `Artist ${i % 20}`, genre: 'Tech House',
      bpm: 122 + (i % 7), key: keys[i % 6], energy: 40 + (i * 7) % 50, duration: 300, location: `https://www.beatport.com/track/x/${i}` }));
    VexMoraBridge.libraryTools.applySnapshot({ tracks });
    VexMoraBridge.navigate('generator');
  });
  return tab;
}

const toast = (tab) => tab.evaluate(() => document.getElementById('toast').textContent);

test('moved controls work from their cards; set and saved redirect to one screen with its tab', async () => {
  const tab = await screen();
  assert.deepEqual(await tab.evaluate(() => ['generateBtn', 'saveSetBtn', 'playlistName', 'variantPanel', 'setList', 'savedList']
    .map((id) => document.getElementById(id).closest('.vm-gen-card')?.id)),
  ['vmGenSettings', 'vmGenDetail', 'vmGenDetail', 'vmGenProposals', 'vmGenDetail', 'vmGenSaved']);
  assert.equal(await tab.textContent('#generateBtn'), '✦ Créer mes 3 propositions');
  // The visible settings still drive the generator from their new places.
  await tab.fill('#vmGenFields #briefDuration', '45');
  await tab.dispatchEvent('#briefDuration', 'change');
  assert.equal(await tab.inputValue('#genDuration'), '45');

  // With no set the two actions only explain.
  await tab.click('#vmGenLive');
  assert.equal(await toast(tab), 'Choisis d’abord une proposition ou ouvre un set enregistré.');
  await tab.evaluate(() => { document.getElementById('toast').textContent = ''; });
  await tab.click('#vmGenPrint');
  assert.equal(await toast(tab), 'Choisis d’abord une proposition ou ouvre un set enregistré.');
  assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active').id), 'generator');

  await tab.click('#generateBtn');
  await tab.waitForFunction(() => VexMoraBridge.state.generated.length > 0, null, { timeout: 20000 });
  // The name ideas live under the chosen set's head and replace the generator's automatic name.
  await tab.waitForFunction(() => /^Tech House · /.test(document.getElementById('playlistName').value));
  assert.equal(await tab.evaluate(() => document.querySelectorAll('#vmGenDetailHead .vm-names .vm-names-idea').length), 3);
  await tab.fill('#playlistName', 'Friday warm-up');
  await tab.click('#vmGenDetailActions #saveSetBtn');
  await tab.waitForFunction(() => VexMoraBridge.state.saved.length === 1);
  assert.equal(await tab.evaluate(() => VexMoraBridge.state.saved[0].name), 'Friday warm-up');

  for (const [page, tabName, shown] of [['saved', 'saved', 'vmGenSaved'], ['set', 'new', 'vmGenNewPanel']]) {
    await tab.evaluate((p) => VexMoraBridge.navigate(p), page);
    await tab.waitForFunction((t) => document.getElementById('generator').getAttribute('data-vm-gen-tab') === t, tabName);
    assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active').id), 'generator');
    assert.equal(await tab.isVisible(`#${shown}`), true, shown);
  }
  assert.equal(await tab.isHidden('#vmGenSaved'), true);
  assert.deepEqual(await tab.evaluate(() => window.__violations), []);
  assert.deepEqual(tab.errors, []);
});

// Paints the core's rows for the set with its own markup, the scores of the
// first two passages replaced by the given figures.
async function paintRows(tab, count, scores, locks = {}) {
  await tab.evaluate(([n, s, l]) => {
    S.generated = S.tracks.slice(0, n).map((t) => ({ ...t }));
    S.generated[0].setPlaySeconds = 179.7;
    S.locks = l;
    let markup = setMarkup(S.generated);
    let k = 0;
    markup = markup.replace(/<span class="badge setScore">\d+\/100<\/span>/g, (m) => (k < s.length ? `<span class="badge setScore">${s[k++]}/100</span>` : m));
    document.getElementById('setList').innerHTML = markup;
  }, [count, scores, locks]);
  await tab.waitForFunction(() => document.querySelector('#setList > [data-vm13-row] .vm-gen-why'));
}

test('set rows: figures, strips at 84 and 85, arrows around a lock and one heading per paint', async () => {
  const tab = await screen();
  await paintRows(tab, 10, [84, 85], { 4: true });
  const facts = await tab.evaluate(() => {
    const list = document.getElementById('setList');
    const rows = [...list.querySelectorAll(':scope > [data-set-row]')];
    const arrows = (i) => [...rows[i].querySelectorAll('.vm13-reorder [data-move]')].map((b) => b.disabled);
    return {
      heads: list.querySelectorAll(':scope > .vm13-list-head').length,
      headText: list.querySelector('.vm13-list-title').textContent,
      strips: [...list.querySelectorAll('.vm13-transition-score')].slice(0, 2).map((s) => s.className),
      stripCount: list.querySelectorAll(':scope > .vm13-transition').length,
      duration: [...rows[0].querySelectorAll('.vm13-figure')].map((f) => f.textContent)[3],
      arrows: [3, 4, 5].map(arrows),
      order: [...rows[1].querySelector('.vm13-actions').children].map((el) => el.className || el.tagName),
      why: rows[1].querySelector('.vm-gen-why').textContent,
      other: rows[1].querySelector('[data-replace]').textContent,
    };
  });
  assert.equal(facts.heads, 1);
  assert.equal(facts.headText, 'Liste des morceaux (10)');
  assert.deepEqual(facts.strips, ['vm13-transition-score medium', 'vm13-transition-score good']);
  assert.equal(facts.stripCount, 9, 'the last row has no strip');
  assert.equal(facts.duration, 'DURÉE2:59');
  assert.deepEqual(facts.arrows, [[false, true], [true, true], [true, false]]);
  assert.equal(facts.why, '+1 tonalité · +1 BPM84/100');
  assert.equal(facts.other, 'Autre');
  assert.equal(facts.order[0], 'vm13-reorder');
  assert.deepEqual(facts.order.slice(-3), ['btn setLock', 'btn', 'vm13-track-menu'], 'lock, replace, then the menu');

  // A move repaints the whole list: every row is decorated once, one heading again.
  await tab.click('#setList > [data-set-row="0"] .vm13-reorder [data-move="1"]', { force: true });
  await tab.waitForFunction(() => S.generated[1].id === 't0');
  await tab.waitForFunction(() => document.querySelectorAll('#setList > [data-vm13-row]').length === 10);
  assert.deepEqual(await tab.evaluate(() => [document.querySelectorAll('#setList > .vm13-list-head').length,
    document.querySelectorAll('#setList .vm13-track-head').length]), [1, 10]);
  assert.deepEqual(tab.errors, []);
});

test('a cover address with quotes or parentheses stays one background image', async () => {
  const tab = await screen();
  const style = await tab.evaluate(() => {
    S.tracks[0].artworkUrl = 'https://example.test/a"b);color:red;(\\x.jpg';
    S.generated = [S.tracks[0], S.tracks[1]];
    renderSet();
    return new Promise((resolve) => setTimeout(() => {
      const cover = document.querySelector('#setList > [data-set-row="0"] .vm13-cover');
      resolve([cover.style.backgroundImage, cover.style.color, cover.getAttribute('style')]);
    }, 50));
  });
  assert.match(style[0], /^url\("https:\/\/example\.test\/a\\"b\);color:red;\(\\\\x\.jpg"\)$/);
  assert.equal(style[1], '', 'no declaration escaped the url()');
});

test('choosing by card: picks and highlights; a queued choice is dropped when a new run replaced the cards', async () => {
  const tab = await screen();
  await tab.evaluate(() => {
    const gate = { pass: true, score: 84, label: 'VALIDÉ', coherence: { average: 72, worst: 55 }, warnings: [] };
    const proposal = (variant, from) => ({ variant, tracks: structuredClone(S.tracks.slice(from, from + 10)), recipe: captureRecipe(), lockedPositions: [], quality: gate, repairs: 0 });
    window.__proposal = proposal;
    Object.assign(VMPLUS, { basis: variantBasis(), phase: 'ready', completed: 3, variants: [proposal('fluid', 0), proposal('progressive', 10), proposal('intense', 20)] });
    renderVariants();
  });
  await tab.waitForFunction(() => document.querySelectorAll('#variantResults .vm-gen-vhead').length === 3);
  assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('.vm-gen-vhead .vm-gen-pill')].map((p) => p.textContent)),
    ['Qualité 84/100', 'Qualité 84/100', 'Qualité 84/100']);
  const before = await tab.evaluate(() => {
    document.getElementById('vmGenProposals').scrollIntoView({ block: 'start' });
    return window.scrollY;
  });
  await tab.click('#variantResults > .panel:nth-of-type(2) .vm-gen-vname');
  await tab.waitForFunction(() => S.generated[0]?.name === 'Song 10');
  await tab.waitForFunction(() => document.querySelector('#variantResults > .panel.vm-gen-vpicked h3')?.textContent === 'Progressive');
  assert.ok(Math.abs((await tab.evaluate(() => window.scrollY)) - before) < 200, 'the page stays on the cards');
  assert.equal(await tab.textContent('#vmGenDetailHead > .vm-gen-picked'), 'Proposition Progressive');

  // The third card is busy, the press is queued; a new run replaces the cards meanwhile.
  await tab.evaluate(() => { document.querySelectorAll('[data-use-variant]').forEach((b) => { b.disabled = true; }); });
  await tab.click('#variantResults > .panel:nth-of-type(3) .vm-gen-vname');
  await tab.evaluate(() => {
    VMPLUS.variants = [__proposal('fluid', 30), __proposal('progressive', 40), __proposal('intense', 50)];
    renderVariants();
  });
  await tab.waitForTimeout(1200);
  assert.equal(await tab.evaluate(() => S.generated[0].name), 'Song 10', 'no proposal the DJ did not click');

  // Queued on the same cards, the press lands once the button is enabled again.
  await tab.evaluate(() => { document.querySelectorAll('[data-use-variant]').forEach((b) => { b.disabled = true; }); });
  await tab.click('#variantResults > .panel:nth-of-type(3) .vm-gen-vname');
  await tab.waitForTimeout(600);
  await tab.evaluate(() => { document.querySelectorAll('[data-use-variant]').forEach((b) => { b.disabled = false; }); });
  await tab.waitForFunction(() => S.generated[0]?.name === 'Song 50', null, { timeout: 5000 });
  assert.deepEqual(tab.errors, []);
});

test('a cancelled print clears its mark so the road map can be asked again', async () => {
  // No separate road-map window here: the print path of a plain browser.
  const tab = await screen({ routes: { 'vm-roadmap-window.js': '' } });
  await tab.evaluate(() => {
    S.generated = S.tracks.slice(0, 5);
    window.__prints = 0;
    window.print = () => { window.__prints += 1; throw new Error('cancelled'); };
  });
  await tab.click('#vmGenPrint');
  await tab.waitForFunction(() => window.__prints === 1);
  await tab.waitForFunction(() => !VexMoraCreateSet.browser.state.printing);
  assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active').id), 'generator');
  await tab.evaluate(() => { window.print = () => { window.__prints += 1; setTimeout(() => window.dispatchEvent(new Event('afterprint')), 20); }; });
  await tab.click('#vmGenPrint');
  await tab.waitForFunction(() => window.__prints === 2 && !VexMoraCreateSet.browser.state.printing);
  assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active').id), 'generator');
  assert.deepEqual(tab.errors, []);
});

test('styled lists: the keyboard opens, moves and picks; near the bottom they open upward', async () => {
  const tab = await screen();
  await tab.evaluate(() => { window.__changes = 0; document.getElementById('briefSources').addEventListener('change', () => { window.__changes += 1; }); });
  await tab.focus('#briefSources');
  await tab.keyboard.press('Enter');
  assert.equal(await tab.evaluate(() => VexMoraSelect.browser.isOpen()), true);
  assert.equal(await tab.getAttribute('#briefSources', 'aria-expanded'), 'true');
  const start = await tab.evaluate(() => document.getElementById('briefSources').value);
  await tab.keyboard.press('End');
  await tab.keyboard.press('Enter');
  assert.equal(await tab.evaluate(() => VexMoraSelect.browser.isOpen()), false);
  const picked = await tab.evaluate(() => document.getElementById('briefSources').value);
  assert.notEqual(picked, start);
  assert.equal(await tab.evaluate(() => window.__changes), 1);
  assert.equal(await tab.evaluate(() => document.activeElement.id), 'briefSources');
  await tab.keyboard.press('Alt+ArrowDown');
  await tab.keyboard.press('Escape');
  assert.equal(await tab.evaluate(() => VexMoraSelect.browser.isOpen()), false);

  // A control near the bottom of the window opens upward.
  const placed = await tab.evaluate(() => {
    const control = document.getElementById('briefSources');
    control.getBoundingClientRect = () => ({ top: innerHeight - 60, bottom: innerHeight - 30, left: 300, right: 500, width: 200, height: 30 });
    VexMoraSelect.browser.open(control);
    const list = document.querySelector('.vm-select-list');
    const box = list.getBoundingClientRect();
    return [list.classList.contains('vm-select-up'), Math.round(box.bottom) <= innerHeight - 60 - 6 + 1];
  });
  assert.deepEqual(placed, [true, true]);
  await tab.mouse.click(5, 5);
  assert.equal(await tab.evaluate(() => VexMoraSelect.browser.isOpen()), false);
  assert.deepEqual(tab.errors, []);
});

test('without the saved-sets panel the screen still mounts, without its saved card', async () => {
  const tab = await screen({ page: 'index.html', routes: { 'vexmora-focus-workspace.js': '' }, mountTimeout: 25000 });
  assert.deepEqual(await tab.evaluate(() => [!!document.getElementById('vmGenSettings'), !!document.getElementById('vmGenSaved')]), [true, false]);
});
