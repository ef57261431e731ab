// The Dazivaver UZEZ window on LIVE and coach snapshots sent through the broker:
// how many proposals it lists, the target request and its answers, the wheel's
// reference deck, the short reasons, the prepared hint and the events it sends.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { createBroker, openSite, pauseClock } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const COMMANDS = {
  native_companion_get_pinned: () => ({ pinned: false }),
  native_live_window_layout: () => null,
  native_open_live_coach_window: () => null,
  native_live_window_snap: () => null,
  native_drag_local_track: () => null,
};

const deck = (n, extra = {}) => ({
  deck: n, loaded: true, playing: false, advanced: false, title: `Track ${n}`, artist: `Artist ${n}`, bpm: 124, key: '8A',
  elapsedSeconds: 0, remainingSeconds: 300, ...extra,
});
const suggestion = (i, extra = {}) => ({
  id: `s${i}`, name: `Idea ${i}`, artist: `Maker ${i}`, bpm: 124, key: '8A', energy: 60, score: 90 - i * 5, genre: 'House',
  source: 'Dossier musical', sourceKind: 'local', dragPath: `/music/idea-${i}.mp3`, ...extra,
});
const eight = Array.from({ length: 8 }, (_, i) => suggestion(i + 1));

async function open({ locale, storage } = {}) {
  const broker = createBroker();
  const page = await site.page('live-float.html', { host: { label: 'live-float', commands: COMMANDS }, broker, locale, storage, viewport: { width: 430, height: 760 } });
  await page.clock.install();
  await page.reload();
  await page.waitForFunction(() => window.VexMoraLiveFloatPage);
  await pauseClock(page);
  let live = 0;
  let coach = 0;
  const session = { live: null, coach: null };
  const h = {
    page,
    broker,
    now: () => page.evaluate(() => Date.now()),
    live: async (extra = {}) => {
      const at = await h.now();
      session.live = session.live || `live-${at - 60000}-float`;
      live += 1;
      const p = {
        liveSessionId: session.live, liveSequence: live, stamp: at, scannedAt: new Date(at - 150).toISOString(),
        connected: true, bridgeReachable: true, recovering: false, captureStale: false, performance: { stale: false },
        focusStatus: 'confirmed', focusDeck: 1, current: { deck: 1, title: 'Track 1', artist: 'Artist 1', confirmed: true },
        prepared: null, direction: { direction: 'hold', styleTarget: '' }, styleOptions: [],
        decks: [deck(1, { playing: true, advanced: true, elapsedSeconds: 60, remainingSeconds: 240 }), deck(2)],
        suggestions: [], next: [], playedCount: 0, history: [], ...extra,
      };
      await broker.send('vexmora-live-update', p, { from: 'main' });
      return p;
    },
    coach: async (extra = {}) => {
      const at = await h.now();
      session.coach = extra.serviceSessionId || session.coach || `service-${at - 30000}-engine`;
      coach += 1;
      const p = { serviceSessionId: session.coach, snapshotSequence: coach, clockReceivedAt: at, connected: true, bridgeReachable: true, clockState: { phase: 'waiting' }, ...extra };
      await broker.send('vexmora-live-coach-snapshot', p, { from: 'live-service' });
      return p;
    },
    ack: (r, status, extra = {}) => broker.send('vexmora-live-coach-control-ack', {
      serviceSessionId: r.serviceSessionId, clientId: r.clientId, requestId: r.requestId, type: r.type, value: r.value, status, ...extra,
    }, { from: 'live-service' }),
    sent: (name) => broker.sent.filter((e) => e.name === name && e.sender === 'live-float').map((e) => e.payload),
    cards: (host = 'proposals') => page.evaluate((id) => [...document.querySelectorAll(`#${id} .cn-card`)].map((c) => c.dataset.id), host),
    notice: () => page.evaluate(() => { const n = document.getElementById('notice'); return [n.dataset.state, n.textContent]; }),
    prepare: (id) => page.click(`#proposals .cn-card[data-id="${id}"] .cn-prepare`),
    run: (ms) => page.clock.runFor(ms),
  };
  return h;
}

test('proposals: 5 in the normal view, 3 in compact, "Voir plus" shows the 8 carried, compact folds back; played and missing never listed', async () => {
  const h = await open();
  const played = suggestion(9, { played: true });
  const missing = suggestion(10, { missing: true });
  await h.live({ suggestions: [played, missing, ...eight] });
  assert.deepEqual(await h.cards(), ['s1', 's2', 's3', 's4', 's5']);
  assert.deepEqual(await h.page.evaluate(() => document.querySelector('.cn-rank').textContent), '01');
  await h.page.click('#more');
  assert.deepEqual(await h.cards(), eight.map((s) => s.id));
  assert.equal(await h.page.textContent('#more'), 'Réduire');
  await h.page.click('#compact');
  assert.deepEqual(await h.cards(), ['s1', 's2', 's3']);
  assert.equal(await h.page.textContent('#more'), 'Voir plus');
  await h.live({ suggestions: eight.slice(0, 2) });
  assert.equal(await h.page.isHidden('#more'), true, 'nothing more to show');
  await h.live({ suggestions: [] });
  assert.equal(await h.page.textContent('#proposals'), 'Aucune proposition disponible pour cette référence.');
  assert.deepEqual(h.page.errors, []);
});

test('a saved NEXT row that is missing stays listed with "Préparer" disabled; the fold hides when NEXT is empty', async () => {
  const h = await open();
  await h.live({ next: [{ id: 'n1', fingerprint: 'f1', name: 'Lost One', artist: 'Gone', missing: true }, suggestion(2, { id: 'n2', fingerprint: 'f2' })] });
  assert.equal(await h.page.isVisible('#nextFold'), true);
  assert.deepEqual(await h.cards('nextList'), ['n1', 'n2']);
  const prepare = await h.page.evaluate(() => [...document.querySelectorAll('#nextList .cn-prepare')].map((b) => b.disabled));
  assert.deepEqual(prepare, [true, false]);
  assert.equal(await h.page.textContent('#nextList .cn-card[data-id="n2"] .cn-next'), 'Retirer de NEXT');
  await h.live({ next: [] });
  assert.equal(await h.page.isHidden('#nextFold'), true);
});

test('"Préparer" before any coach snapshot says "Bridge déconnecté" and sends nothing', async () => {
  const h = await open();
  await h.live({ suggestions: eight });
  await h.prepare('s2');
  assert.deepEqual(await h.notice(), ['disconnected', 'Bridge déconnecté']);
  assert.deepEqual(h.sent('vexmora-live-coach-window-control'), []);
  assert.equal(await h.page.getAttribute('.cn-card[data-id="s2"] .cn-prepare', 'aria-pressed'), 'true', 'the card is still the chosen one');
});

test('target request: its shape, a "waiting" answer changes nothing, no final answer expires after 4000 ms, a refusal, an acceptance, answers for others ignored', async () => {
  const h = await open();
  await h.live({ suggestions: eight });
  const coach = await h.coach();
  await h.prepare('s1');
  const [first] = h.sent('vexmora-live-coach-window-control');
  assert.deepEqual(Object.keys(first), ['type', 'value', 'clientId', 'serviceSessionId', 'requestId', 'sentAt', 'expiresAt']);
  assert.deepEqual([first.type, first.value, first.serviceSessionId, first.requestId, first.expiresAt - first.sentAt], ['target', 's1', coach.serviceSessionId, 1, 4000]);
  assert.match(first.clientId, /^next-\d+-[a-z0-9]+$/);
  assert.deepEqual(await h.notice(), ['waiting', 'En attente du LIVE']);
  await h.ack(first, 'waiting');
  assert.deepEqual(await h.notice(), ['waiting', 'En attente du LIVE']);
  // Keep the data fresh while the answer never comes.
  for (let i = 0; i < 4; i += 1) {
    await h.run(1000);
    await h.live({ suggestions: eight });
  }
  await h.run(600);
  assert.deepEqual(await h.notice(), ['expired', 'Capture ancienne · repères suspendus']);

  await h.prepare('s2');
  const second = h.sent('vexmora-live-coach-window-control').at(-1);
  assert.equal(second.requestId, 2);
  for (const wrong of [{ clientId: 'next-1-other' }, { requestId: 1 }, { value: 's3' }, { serviceSessionId: 'service-1700000000000-x' }, { type: 'phrase' }]) {
    await h.ack({ ...second, ...wrong }, 'accepted');
    assert.deepEqual(await h.notice(), ['waiting', 'En attente du LIVE'], JSON.stringify(wrong));
  }
  await h.ack(second, 'refused');
  assert.deepEqual(await h.notice(), ['refused', 'Repère non disponible']);

  await h.prepare('s3');
  const third = h.sent('vexmora-live-coach-window-control').at(-1);
  // The answer may also ride on a coach snapshot.
  await h.coach({ controlAck: { serviceSessionId: third.serviceSessionId, clientId: third.clientId, requestId: third.requestId, type: 'target', value: 's3', status: 'accepted' } });
  assert.deepEqual(await h.notice(), ['accepted', 'Cible préparée dans Mix Coach']);
  assert.deepEqual(h.page.errors, []);
});

test('a new engine session drops the pending request as disconnected', async () => {
  const h = await open();
  await h.live({ suggestions: eight });
  const first = await h.coach();
  await h.prepare('s1');
  const later = Number(first.serviceSessionId.split('-')[1]) + 5000;
  await h.coach({ serviceSessionId: `service-${later}-again` });
  assert.deepEqual(await h.notice(), ['disconnected', 'Bridge déconnecté']);
  const r = h.sent('vexmora-live-coach-window-control').at(-1);
  await h.ack(r, 'accepted');
  assert.deepEqual(await h.notice(), ['disconnected', 'Bridge déconnecté'], 'the old request is gone');
});

test('stale, future and reordered snapshots are not drawn; a stale feed disables "Préparer"', async () => {
  const h = await open();
  const first = await h.live({ suggestions: eight.slice(0, 2) });
  const at = await h.now();
  await h.broker.send('vexmora-live-update', { ...first, liveSequence: 1, stamp: at, suggestions: eight }, { from: 'main' });
  await h.broker.send('vexmora-live-update', { ...first, liveSequence: 9, stamp: at + 60000, suggestions: eight }, { from: 'main' });
  assert.deepEqual(await h.cards(), ['s1', 's2']);
  await h.run(7000);
  assert.equal(await h.page.textContent('#detect'), 'Lecture momentanément non vérifiable');
  assert.deepEqual(await h.page.evaluate(() => [...document.querySelectorAll('#proposals .cn-prepare')].map((b) => b.disabled)), [true, true]);
});

test('the wheel: deck 2 alone on air is the reference, deck 1 the incoming; no keys, no wheel', async () => {
  const h = await open();
  await h.live({ current: { deck: 2, title: 'Track 2', artist: 'Artist 2', confirmed: true }, focusDeck: 2,
    decks: [deck(1, { key: '5A' }), deck(2, { key: '04A', playing: true, advanced: true })] });
  const wheel = () => h.page.evaluate(() => ({
    reference: document.querySelector('#wheel .is-reference')?.dataset.slot ?? null,
    incoming: document.querySelector('#wheel .is-incoming')?.dataset.slot ?? null,
    badges: [...document.querySelectorAll('.cn-deck .cn-badge')].map((b) => b.textContent),
  }));
  assert.deepEqual(await wheel(), { reference: '4A', incoming: '5A', badges: ['Chargé', 'ON AIR'] });
  await h.live({ decks: [deck(1, { key: '' }), deck(2, { key: '13A', playing: true })] });
  assert.deepEqual(await wheel(), { reference: null, incoming: null, badges: ['Chargé', 'ON AIR'] });
  assert.equal(await h.page.evaluate(() => document.getElementById('wheel').children.length), 0);
});

test('short reasons against the playing deck on the cards', async () => {
  const h = await open();
  await h.live({ suggestions: [suggestion(1, { key: '9A', bpm: 127.4 }), suggestion(2, { key: '08a', bpm: 123.6 })] });
  assert.deepEqual(await h.page.evaluate(() => [...document.querySelectorAll('#proposals .cn-reason')].map((r) => r.textContent)),
    ['Clé voisine · +3 BPM', 'Même clé · même BPM']);
});

test('the prepared hint shows for a prepared deck of a fresh capture, never for a capture dated in the future', async () => {
  const h = await open();
  const prepared = { deck: 2, title: 'Track 2', artist: 'Artist 2', bpm: 124, key: '8A', confirmed: false };
  await h.live({ prepared });
  assert.equal(await h.page.textContent('#preparedHint'), 'Deck préparé · non joué · D2 · Artist 2 — Track 2');
  assert.equal(await h.page.isVisible('#preparedHint'), true);
  const at = await h.now();
  await h.live({ prepared, scannedAt: new Date(at + 60000).toISOString() });
  assert.equal(await h.page.isHidden('#preparedHint'), true);
});

test('events sent back: config with sentAt and seq, NEXT requests, the history reset only after the confirmation; host buttons', async () => {
  const h = await open();
  await h.live({ suggestions: eight, styleOptions: [{ value: 'Techno', icon: '🟢', compatibility: 84.4, count: 3, label: 'Très favorable', bestTransition: 91 }] });
  await h.page.click('[data-intent="rise"]');
  await h.page.selectOption('#pivot', 'Techno');
  const configs = h.sent('vexmora-live-command').filter((c) => c.action === 'config');
  assert.deepEqual(configs.map((c) => [c.key, c.value, c.seq]), [['direction', 'rise', 1], ['styleTarget', 'Techno', 2]]);
  assert.ok(configs.every((c) => Number.isFinite(c.sentAt)));
  assert.equal(await h.page.evaluate(() => document.querySelector('#pivot option[value="Techno"]').textContent), '🟢 · Techno · 84% · 3 titres du style · Très favorable');

  await h.page.click('.cn-card[data-id="s1"] .cn-more summary');
  await h.page.click('.cn-card[data-id="s1"] .cn-next');
  await h.page.waitForFunction(() => document.querySelector('.cn-card[data-id="s1"] .cn-result').textContent !== '');
  assert.equal(await h.page.textContent('.cn-card[data-id="s1"] .cn-result'), 'Demande envoyée · mise à jour par la fenêtre principale.');

  const answers = [false, true];
  h.page.on('dialog', (dialog) => (answers.shift() ? dialog.accept() : dialog.dismiss()));
  await h.page.click('#clearHistory');
  await h.page.click('#clearHistory');
  await h.page.waitForFunction(() => document.getElementById('historyResult').textContent !== '');
  const commands = h.sent('vexmora-live-command').filter((c) => c.action !== 'config');
  assert.deepEqual(commands, [{ action: 'addNext', id: 's1', fingerprint: '' }, { action: 'resetHistory' }]);

  await h.page.click('#windowFold summary');
  await h.page.click('#snapRight');
  await h.page.click('#openCoach');
  const calls = await h.page.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => /snap|open_live_coach/.test(c.cmd)));
  assert.deepEqual(calls, [{ cmd: 'native_live_window_snap', args: { side: 'right' } }, { cmd: 'native_open_live_coach_window', args: null }]);
  await h.page.click('#minimize');
  await h.page.waitForFunction(() => document.getElementById('notice').textContent !== '');
  assert.match(await h.page.textContent('#notice'), /native_live_window_minimize/, 'a refused host button says so');
});

test('history newest first with its count; texts follow a language change', async () => {
  const h = await open({ storage: { 'vexmora:look7:companion-history-open': '0' } });
  assert.equal(await h.page.evaluate(() => document.getElementById('history').open), false);
  await h.live({ history: [{ title: 'Newest', artist: 'A', deck: 2, at: Date.UTC(2026, 0, 1, 21, 5) }, { title: '', artist: 'skip' }, { title: 'Older', artist: '', deck: 1, at: null }], playedCount: 2 });
  const rows = await h.page.evaluate(() => [...document.querySelectorAll('#historyList li')].map((li) => [li.className, li.querySelector('.cn-history-title').textContent]));
  assert.deepEqual(rows, [['cn-history-row is-last', 'Newest · A'], ['cn-history-row', 'Older']]);
  assert.equal(await h.page.textContent('#historyCount'), '2 titres joués');
  await h.page.evaluate(() => window.VexMoraI18n.setLocale('en'));
  assert.deepEqual(await h.page.evaluate(() => ['historyCount', 'playedCount', 'detect'].map((id) => document.getElementById(id).textContent)
    .concat(document.querySelector('[data-vmc="look.companion.kicker"]').textContent, document.querySelector('[data-c="openCoach"]').textContent)),
  ['2 tracks played', '2 tracks played', 'Confirmed playback', 'Up next', 'Open Mix Coach']);
});

test('coach timers: running values with the first one current and soon, kept through a short gap, "—" once the coach snapshot is old', async () => {
  const h = await open();
  await h.live();
  await h.coach({
    focusStatus: 'confirmed', current: { confirmed: true }, outgoingPlaying: true, incomingConfirmed: true, captureTimestampKnown: true, bridgeCaptureAgeMs: 100, estimate: true,
    clockState: { phase: 'preparing', active: true, launchSeconds: 12, bassSeconds: 44, finishSeconds: 76 },
  });
  const timers = () => h.page.evaluate(() => ['Launch', 'Bass', 'Finish'].map((n) => {
    const cell = document.getElementById('timer' + n);
    return [cell.querySelector('b').textContent, cell.classList.contains('now'), cell.classList.contains('soon')];
  }));
  assert.deepEqual(await timers(), [['0:12', true, true], ['0:44', false, false], ['1:16', false, false]]);
  assert.equal(await h.page.textContent('#timerNote'), 'Estimation BPM · phrase non vérifiée');
  // Past 4.5 s the capture is old; the last values keep counting, dimmed, for 6 s more.
  await h.run(5000);
  assert.deepEqual(await timers(), [['0:07', false, false], ['0:39', false, false], ['1:11', false, false]]);
  assert.equal(await h.page.textContent('#timerNote'), 'Lecture à confirmer · chronos continus');
  await h.run(6000);
  assert.deepEqual(await timers(), [['—', false, false], ['—', false, false], ['—', false, false]]);
  assert.equal(await h.page.textContent('#timerNote'), 'Capture ancienne · repères suspendus');
});

test('drags hand the file to the host and choose the target first: the LIVE drag handle on NEXT rows, the shared one on proposals', async () => {
  const h = await open();
  await h.live({ suggestions: [suggestion(1)], next: [suggestion(2, { id: 'n2', fingerprint: 'f2', dragPath: '/music/saved.flac' })] });
  await h.coach();
  const handle = '#nextList .cn-card[data-id="n2"] .vm-live-drag';
  assert.deepEqual(await h.page.evaluate((sel) => { const el = document.querySelector(sel); return [el.getAttribute('role'), el.getAttribute('aria-label'), el.textContent]; }, handle),
    ['button', 'Glisser ce fichier local vers une platine Rekordbox', '⠿ Glisser vers un deck']);
  await h.page.dispatchEvent(handle, 'dragstart');
  await h.page.dispatchEvent('#proposals .cn-card[data-id="s1"] .transfer-drag', 'pointerdown', { button: 0, isPrimary: true });
  await h.page.waitForFunction(() => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_drag_local_track').length === 2);
  const drags = await h.page.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_drag_local_track').map((c) => c.args.absolutePath));
  assert.deepEqual(drags, ['/music/saved.flac', '/music/idea-1.mp3']);
  assert.deepEqual(h.sent('vexmora-live-coach-window-control').map((r) => [r.value, r.requestId]), [['n2', 1], ['s1', 2]]);
  assert.deepEqual(h.page.errors, []);
});
