// The preparation page on the served main page, its inert copy for the
// road-map window, its print style, and the window page's sanitiser.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const VIOLATIONS = `window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + (e.blockedURI || e.sample)));`;
const HOSTILE = '<img src=x onerror="window.__pwned=1">Bad & "quoted"';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function prepPage({ notes = '', planB = 2 } = {}) {
  const tab = await site.page('index.html', { init: VIOLATIONS });
  await waitForCoreReady(tab);
  await tab.evaluate(({ hostile, eveningNotes, backups }) => {
    const track = (i, extra) => ({ id: `t${i}`, name: `Song ${i}`, artist: `Artist ${i}`, genre: 'Tech House', bpm: 124 + i,
      key: '8A', energy: 50 + i, duration: 330, location: `https://www.beatport.com/track/x/${i}`, ...extra });
    const S = VexMoraBridge.state;
    S.generated = [track(1, { name: hostile, personalNote: 'Filter the\nbass' }), track(2), track(3)];
    S.planB = Array.from({ length: backups }, (_, i) => track(10 + i));
    S.event = { date: '2026-12-31', venue: 'Rex', notes: eveningNotes };
    document.getElementById('playlistName').value = 'Nuit "A"';
    VexMoraBridge.navigate('library');
  }, { hostile: HOSTILE, eveningNotes: notes, backups: planB });
  return tab;
}

test('the copy for the window keeps the sheet and drops every control, script, style and action', async () => {
  const tab = await prepPage();
  const result = await tab.evaluate(() => {
    window.scrollTo(0, 0);
    const shot = VexMoraRoadmapWindow.browser.snapshot();
    const active = document.querySelector('.wrap > .section.active').id;
    const copy = document.createElement('div');
    copy.innerHTML = shot.html;
    const attrs = new Set();
    for (const el of copy.querySelectorAll('*')) for (const a of el.attributes) attrs.add(a.name.toLowerCase());
    return {
      active,
      title: shot.title,
      forbidden: copy.querySelectorAll('button, input, label, script, style, link, img, a, select, textarea').length,
      attrs: [...attrs].sort(),
      head: copy.querySelector('.vm-roadmap-head .vm-roadmap-title')?.textContent,
      when: copy.querySelector('.vm-roadmap-when')?.textContent,
      rows: copy.querySelectorAll('.prepTrack').length,
      cues: copy.querySelectorAll('.cueAssistance').length,
      note: copy.querySelector('.prepNote')?.textContent,
      backups: copy.querySelectorAll('#prepBackup .track').length,
      order: [...copy.firstElementChild.children].map((el) => el.id || el.className),
      sheet: copy.firstElementChild.className,
      pwned: window.__pwned === 1,
    };
  });
  assert.equal(result.active, 'library', 'the main window is back on its page');
  assert.equal(result.title, 'Nuit "A"');
  assert.equal(result.forbidden, 0);
  assert.deepEqual(result.attrs.filter((a) => !['class', 'id', 'aria-hidden', 'viewbox', 'd'].includes(a)), []);
  assert.equal(result.head, 'Nuit "A"');
  assert.equal(result.when, '31 décembre 2026 · Rex');
  assert.equal(result.rows, 3);
  assert.equal(result.cues, 2);
  assert.equal(result.note, 'Filter the\nbass', 'personal notes stay');
  assert.equal(result.backups, 2);
  assert.equal(result.sheet, 'vm-rw-sheet');
  assert.deepEqual(result.order, ['vmRoadmapHead', 'prepMain', 'panel'], 'the first panel, empty without notes, is removed');
  assert.equal(result.pwned, false);
  assert.deepEqual(await tab.evaluate(() => window.__violations), []);
});

test('an empty Plan B keeps its sentence; evening notes keep their panel', async () => {
  const tab = await prepPage({ notes: 'Pas de hard techno', planB: 0 });
  const copy = await tab.evaluate(() => VexMoraRoadmapWindow.browser.snapshot().html);
  assert.match(copy, /Ajoute quelques alternatives pour t’adapter au public\./);
  assert.match(copy, /<p id="prepNotes" class="prepNote">Pas de hard techno<\/p>/);
});

test('printed, the preparation page shows the header and rows only, rows kept whole', async () => {
  const tab = await prepPage();
  await tab.evaluate(() => { VexMoraBridge.navigate('prep'); window.dispatchEvent(new Event('beforeprint')); });
  await tab.emulateMedia({ media: 'print' });
  const seen = await tab.evaluate(() => {
    const shown = (el) => !!el && getComputedStyle(el).display !== 'none';
    return {
      header: shown(document.getElementById('vmRoadmapHead')),
      buttons: [...document.querySelectorAll('#prep .noPrint')].some(shown),
      nav: shown(document.querySelector('.coreNav')),
      notes: shown(document.getElementById('prepNotes')),
      total: shown(document.getElementById('prepTotal')),
      rowBreak: getComputedStyle(document.querySelector('#prep .prepTrack')).breakInside,
      rules: document.adoptedStyleSheets.map((s) => [...s.cssRules].map((r) => r.cssText).join('\n')).join('\n'),
    };
  });
  assert.equal(seen.header, true);
  assert.equal(seen.buttons, false);
  assert.equal(seen.nav, false);
  assert.equal(seen.notes, false, 'no evening notes: the paragraph is not printed');
  assert.equal(seen.total, false);
  assert.equal(seen.rowBreak, 'avoid');
  assert.match(seen.rules, /Nuit \\"A\\"/);

  // Printing another page takes the road-map rules away.
  await tab.emulateMedia({ media: 'screen' });
  const left = await tab.evaluate(() => {
    VexMoraBridge.navigate('library');
    return VexMoraRoadmapPrint.browser.prepare() || document.adoptedStyleSheets.length;
  });
  assert.equal(left, 0);
});

// Hostile fragments handed straight to the window page by any window.
const FRAGMENTS = [
  ['script', '<script>window.__ran = 1</script><p>a</p>', 'script'],
  ['img onerror', '<img src=x onerror="window.__ran=1"><p>a</p>', 'img'],
  ['javascript link', '<a href="javascript:window.__ran=1" id="go">a</a>', 'a'],
  ['iframe', '<iframe srcdoc="<script>parent.__ran=1</script>"></iframe>', 'iframe'],
  ['svg foreignObject', '<svg><foreignObject><img src=x onerror="window.__ran=1"></foreignObject><path d="M0 0"></path></svg>', 'foreignObject'],
  ['style attribute', '<p style="color:red" onclick="window.__ran=1">a</p>', '[style], [onclick]'],
  ['style element', '<style>body{display:none}</style><p>a</p>', 'style'],
  ['form', '<form action="https://x"><input name="q"></form>', 'form, input'],
  ['button outside the bar', '<main><button data-vm-rw="print">p</button></main>', 'button'],
  ['bar button with onclick', '<div class="vm-rw-bar"><button data-vm-rw="close" onclick="window.__ran=1">c</button></div>', '[onclick]'],
  ['bar button of another action', '<div class="vm-rw-bar"><button data-vm-rw="delete">d</button></div>', 'button'],
];

test('the window page shows only the allow-list of what it receives', async () => {
  for (const [name, html, gone] of FRAGMENTS) {
    const tab = await site.page('roadmap-window.html', {
      init: VIOLATIONS,
      host: { label: 'roadmap', commands: { native_roadmap_content: () => '' } },
    });
    await tab.evaluate((text) => VexMoraRoadmapWindowPage.show(text), html);
    await tab.evaluate(() => document.getElementById('go')?.click());
    const seen = await tab.evaluate((selector) => ({
      left: document.querySelectorAll(`#vmRoadmapWindow :is(${selector})`).length,
      ran: window.__ran === 1,
    }), gone);
    assert.deepEqual(seen, { left: 0, ran: false }, name);
    await tab.close();
  }
  const tab = await site.page('roadmap-window.html', {
    host: { label: 'roadmap', commands: { native_roadmap_content: () => '<div class="vm-rw-bar" lang="en"><button class="vm-rw-btn" data-vm-rw="fullscreen" data-on="Exit" data-off="Full" onclick="x"><span>Full</span></button></div><main class="vm-rw-paper"><div class="vm-rw-sheet"><h1 class="vm-roadmap-title"> Nuit </h1></div></main>' } },
  });
  await tab.waitForFunction(() => document.querySelector('.vm-rw-bar'));
  assert.deepEqual(await tab.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.title,
    button: document.querySelector('[data-vm-rw="fullscreen"]').getAttributeNames().sort(),
  })), { lang: 'en', title: 'Quarnel · Nuit', button: ['aria-pressed', 'class', 'data-off', 'data-on', 'data-vm-rw'] });
  await tab.evaluate(() => VexMoraRoadmapWindowPage.fullscreen());
  assert.equal(await tab.textContent('[data-vm-rw="fullscreen"] span'), 'Exit');
});

test('outside the desktop host the window page waits', async () => {
  const tab = await site.page('roadmap-window.html');
  await tab.waitForLoadState('load');
  assert.equal(await tab.textContent('#vmRoadmapWindow'), 'Quarnel…');
});

test('a road map the host refuses shows its text as a bad notice and nothing is printed', async () => {
  const tab = await site.page('index.html', {
    init: 'window.print = () => { window.__printed = true; };',
    host: { label: 'main', commands: { native_open_roadmap_window: () => { throw 'Feuille de route trop volumineuse'; } } },
  });
  await waitForCoreReady(tab);
  await tab.evaluate(() => { window.VEXMORA_DESKTOP = window.VEXMORA_DESKTOP || {}; });
  assert.equal(await tab.evaluate(() => VexMoraRoadmapWindow.browser.open()), true);
  await tab.waitForFunction(() => document.getElementById('toast').textContent === 'Feuille de route trop volumineuse');
  assert.match(await tab.getAttribute('#toast', 'class'), /\bbad\b/);
  assert.equal(await tab.evaluate(() => window.__printed ?? false), false);
  assert.equal(await tab.evaluate(() => document.querySelector('.wrap > .section.active').id), 'home');
  assert.equal(await tab.evaluate(() => VexMoraRoadmapWindow.browser.available()), true);
});
