// The preparation page's times and texts, and the pure parts of the printed
// road map and of the road-map window.
import test from 'node:test';
import assert from 'node:assert/strict';
import { setsContext, makeTrack } from './sets-context.mjs';
import { createContext, evaluate, loadServed } from '../support/web-vm.mjs';

function prepPage(tracks, state = {}) {
  const engine = setsContext({ generated: tracks, ...state });
  for (const id of ['prepTitle', 'prepEvent', 'prepNotes', 'prepMain', 'prepTotal', 'prepBackup', 'playlistName']) {
    engine.form.set(id, { id, value: '', textContent: '', innerHTML: '' });
  }
  engine.form.get('playlistName').value = 'Samedi';
  engine.run('renderPrep()');
  const text = (id) => engine.form.get(id).textContent;
  const html = (id) => engine.form.get(id).innerHTML;
  return { ...engine, text, html };
}

function lengths(seconds, fields = []) {
  return seconds.map((s, i) => makeTrack(i + 1, { duration: s, ...fields[i] }));
}

test('rows are timed by the set clock from the start of the set', () => {
  const cases = [
    ['overlap of 45 s after the first', lengths([360, 300, 420]),
      ['0:00 → 6:00', '6:00 → 10:15', '10:15 → 16:30'], '3 titres · 16:30 prévus'],
    ['own play time, then the 30 s floor', lengths([0, 20], [{ setPlaySeconds: 90 }]),
      ['0:00 → 1:30', '1:30 → 2:00'], '2 titres · 2:00 prévus'],
    ['over an hour', lengths([3000, 770]), ['0:00 → 50:00', '50:00 → 1:02:05'], '2 titres · 1:02:05 prévus'],
    ['empty set', [], [], '0 titres · 0:00 prévus'],
  ];
  for (const [name, tracks, spans, total] of cases) {
    const page = prepPage(tracks);
    for (const span of spans) assert.ok(page.html('prepMain').includes(`${span} · énergie`), `${name}: ${span}`);
    assert.equal(page.text('prepTotal'), total, name);
  }
  assert.match(prepPage([]).html('prepMain'), /class="empty">Génère ou charge un set/);
});

test('the evening line reads a day at noon as a long date and keeps any other text', () => {
  const { run } = setsContext();
  const cases = [
    [{ date: '2026-12-31', venue: 'Rex Club' }, 'fr', '31 décembre 2026 · Rex Club'],
    [{ date: '2026-01-01' }, 'en', 'January 1, 2026'],
    [{ date: '31/12', venue: '' }, 'fr', '31/12'],
    [{ date: '', venue: 'Rex Club' }, 'fr', 'Rex Club'],
    [{ date: '2026-13-45' }, 'fr', '2026-13-45'],
    [{}, 'fr', ''],
  ];
  for (const [event, locale, want] of cases) {
    assert.equal(run(`eveningLine(${JSON.stringify(event)}, ${JSON.stringify(locale)})`), want, JSON.stringify(event));
  }
});

test('each row but the last carries its passage; outside text stays text; ticks and notes', () => {
  const tracks = lengths([300, 300, 300], [{ name: '<b>Bold</b>', personalNote: 'Loop the\nbreak', setDJ: 'Ana' }]);
  const page = prepPage(tracks, { played: { t2: true }, event: { notes: '' } });
  const rows = page.html('prepMain').split('<div class="track prepTrack').slice(1);
  assert.equal(rows.length, 3);
  assert.ok(rows[0].includes('&lt;b&gt;Bold&lt;/b&gt;') && !rows[0].includes('<b>Bold'), 'a name is never markup');
  assert.ok(rows[0].includes('· Ana</p>') && rows[0].includes('<p class="prepNote">Loop the\nbreak</p>'));
  for (const row of rows.slice(0, 2)) assert.match(row, /Transition suivante : \d+\/100<\/p><div class="cueAssistance">/);
  assert.ok(!rows[2].includes('Transition suivante') && !rows[2].includes('cueAssistance'), 'the last row has no passage');
  assert.ok(rows[1].startsWith(' played"') && rows[1].includes('data-prep-played="t2" checked'));
  assert.ok(!rows[0].includes(' checked'));
  assert.equal(page.text('prepNotes'), 'Aucune consigne pour cette soirée.');
  assert.equal(page.text('prepTitle'), 'Samedi');
  assert.match(page.html('prepBackup'), /Ajoute quelques alternatives/);
});

test('removing a backup saves the state and searches again', () => {
  const page = prepPage(lengths([300]), { planB: [makeTrack(7), makeTrack(8)] });
  assert.equal((page.html('prepBackup').match(/data-prep-remove=/g) || []).length, 2);
  let searched = null;
  page.ctx.renderPlanBResults = (q) => { searched = q; };
  page.form.set('planBSearch', { value: 'Art' });
  page.run('onPrepClick({ target: { closest: () => ({ getAttribute: () => "0" }) } })');
  assert.deepEqual(page.run('S.planB.map((t) => t.id)'), ['t8']);
  assert.ok(page.calls.some((c) => c[0] === 'save'), 'the state is saved');
  assert.equal(searched, 'Art');
});

function roadmapModules() {
  const ctx = createContext();
  loadServed(ctx, 'vm-roadmap-print.js', 'vm-roadmap-window.js');
  return {
    print: (expr) => evaluate(ctx, `VexMoraRoadmapPrint.${expr}`),
    win: (expr) => evaluate(ctx, `VexMoraRoadmapWindow.${expr}`),
  };
}

test('cssString makes one valid CSS string of any set name', () => {
  const { print } = roadmapModules();
  const cases = [
    ['Club "Nuit"', '"Club \\"Nuit\\""'],
    ['a\\b', '"a\\\\b"'],
    ['a\r\n\tb\fc', '"a b c"'],
    [null, '""'],
    ['x'.repeat(300), `"${'x'.repeat(120)}"`],
    // The cut falls inside the pair of the 60th backslash: the lone half goes.
    ['x'.repeat(59) + '\\'.repeat(40), `"${'x'.repeat(59)}${'\\'.repeat(60)}"`],
    ['x'.repeat(119) + '\\', `"${'x'.repeat(119)}"`],
    ['x'.repeat(118) + '\\', `"${'x'.repeat(118)}\\\\"`],
    ['x'.repeat(119) + '"', `"${'x'.repeat(119)}"`],
  ];
  for (const [value, want] of cases) assert.equal(print(`cssString(${JSON.stringify(value)})`), want, String(value));
});

test('page rules carry the kind, the set name and the page word, and leave the first page top empty', () => {
  const { print } = roadmapModules();
  const css = print('pageCss({ kind: "Road map", setName: "Sam \\"1\\"", page: "Page" })');
  assert.match(css, /@top-left \{ content: "Quarnel · Road map";[^}]*font-weight: 600/);
  assert.match(css, /@top-right \{ content: "Sam \\"1\\"";/);
  assert.match(css, /@bottom-right \{ content: "Page " counter\(page\) " \/ " counter\(pages\);/);
  assert.match(css, /@page :first \{ @top-left \{ content: ""; \} @top-right \{ content: ""; \} \}/);
  assert.match(css, /size: A4; margin: 16mm 14mm 16mm 14mm/);
  assert.match(print('pageCss({})'), /content: "Quarnel · Feuille de route"/);
});

test('the header model cleans its texts and falls back to the default title', () => {
  const { print } = roadmapModules();
  const cases = [
    [{ title: '  Sam\n\tedi ', when: ' 31 décembre  2026 ', total: '3 titres', notes: 'x' },
      { title: 'Sam edi', when: '31 décembre 2026', total: '3 titres', hasNotes: true }],
    [{ title: ' \n', fallbackTitle: 'Mon  set', notes: '  \n' }, { title: 'Mon set', when: '', total: '', hasNotes: false }],
    [{}, { title: '', when: '', total: '', hasNotes: false }],
  ];
  for (const [fields, want] of cases) {
    assert.deepEqual({ ...print(`headerModel(${JSON.stringify(fields)})`) }, want);
  }
});

test('window titles and kept attributes', () => {
  const { win } = roadmapModules();
  const cases = [
    ['Sam\tedi\nsoir', 'Sam edi soir'],
    ['\u0001\u007f', ''],
    [null, ''],
    ['a'.repeat(100), 'a'.repeat(80)],
    ['  été  ', 'été'],
  ];
  for (const [name, want] of cases) assert.equal(win(`windowTitle(${JSON.stringify(name)})`), want);
  const kept = ['class', 'ID', 'lang', 'dir', 'aria-hidden', 'viewBox', 'd'];
  const dropped = ['onclick', 'style', 'href', 'data-go', 'title', 'src', 'xlink:href', 'aria-label'];
  for (const name of kept) assert.equal(win(`keepAttribute(${JSON.stringify(name)})`), true, name);
  for (const name of dropped) assert.equal(win(`keepAttribute(${JSON.stringify(name)})`), false, name);
  const bar = win('page("<div class=\\"vm-rw-sheet\\"></div>", "en")');
  assert.match(bar, /^<div class="vm-rw-bar" lang="en">/);
  assert.match(bar, /data-vm-rw="fullscreen" data-on="Quitter le plein écran" data-off="Plein écran">⛶ <span>Plein écran<\/span>/);
  assert.match(bar, /<main class="vm-rw-paper"><div class="vm-rw-sheet"><\/div><\/main>$/);
});
