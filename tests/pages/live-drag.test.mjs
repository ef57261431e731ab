// Drag to rekordbox on the LIVE page with a fake host: the handle of a local
// card, a drag the host refuses that still hands the card to the coach, the
// keyboard copy, and the streaming copy panel of NEXT rows.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';
import { DESK_ROUTES, bridgeInit, deskHost } from '../support/live-page-host.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const INIT = `
window.__sent = [];
window.__QUARNEL_RELAY__ = (name, payload, target) => { window.__sent.push({ name, payload, target }); return Promise.resolve(); };
${bridgeInit(`
  capture() {
    return { ok: true, scannedAt: new Date().toISOString(), captureState: 'confirmed', performance: {}, decks: [
      { deck: 1, title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, key: '8A', elapsedSeconds: 30, remainingSeconds: 300, advanced: true, elapsedDelta: 0.5 },
      { deck: 2, title: 'Harbour Lights', artist: 'Mara Veldt', bpm: 126, key: '9A', elapsedSeconds: 0, remainingSeconds: 330 } ] };
  },`)}`;
const HOST = deskHost({
  // The host checks the file again and refuses it after a moment.
  native_drag_local_track: () => new Promise((resolve, reject) => setTimeout(() => reject('Fichier local introuvable : reconnecte ton dossier musical.'), 400)),
});
const LIBRARY = [['a', 'Midnight Drive', 'Kiko Lane', 124, '8A'], ['b', 'Far Away', 'Noor', 125, '9A'], ['c', 'Low Tide', 'Ansa', 123, '8A'],
  ['d', 'Glass', 'Perl', 126, '7A'], ['e', 'Rooftop', 'Odo', 124, '8B']]
  .map(([id, name, artist, bpm, key], i) => ({ id, name, artist, bpm, key, energy: 55 + i, genre: 'House', location: 'file://localhost/music/' + id + '.mp3' }))
  .concat([
    { id: 's1', name: 'Cloud Song', artist: 'Sky Fox', bpm: 124, key: '8A', genre: 'House', location: 'https://soundcloud.com/sky-fox/cloud-song' },
    { id: 's2', name: '', artist: '', bpm: 124, key: '8A', genre: 'House', location: 'https://soundcloud.com/unknown/42' },
  ]);

async function livePage(init = '') {
  const tab = await site.page('index.html', { host: HOST, init: INIT + init, routes: DESK_ROUTES });
  await waitForCoreReady(tab);
  await tab.waitForFunction(() => window.VexMoraLive && document.getElementById('vmLiveConnect') && window.VexMoraR1455SmartDrag, null, { timeout: 15000 });
  await tab.evaluate((tracks) => {
    window.VexMoraBridge.state.tracks = tracks;
    // Local files are found in the music folder, except "e" whose file is gone.
    window.VexMoraBridge.nativeStatus = (t) => (String(t.location).startsWith('file:')
      ? (t.id === 'e' ? { status: 'missing', known: true } : { status: 'found', known: true, entry: { absolutePath: '/music/' + t.id + '.mp3', bytes: window.__bytes?.[t.id] ?? 1000 } })
      : { status: 'unconnected', known: false });
  }, LIBRARY);
  await tab.click('[data-go="live"]');
  await tab.waitForFunction(() => document.querySelectorAll('#vmLiveSuggestions .vm-live-suggestion').length >= 3, null, { timeout: 20000 });
  return tab;
}

test('a local card drags through the host; a refused drag still hands the card to the coach once its mark is gone', async () => {
  const tab = await livePage();
  const card = '#vmLiveSuggestions .vm-live-suggestion[data-vm-track-id="b"]';
  const handle = await tab.evaluate((sel) => {
    const node = document.querySelector(sel + ' .vm-live-drag');
    return { text: node.textContent, role: node.getAttribute('role'), name: node.getAttribute('aria-label'), tab: node.tabIndex,
      // The look layer moves single tooltips into its own attribute.
      title: node.title || node.dataset.vmSingleTip,
      card: document.querySelector(sel).getAttribute('draggable'), cardTitle: document.querySelector(sel).title };
  }, card);
  assert.deepEqual(handle, {
    text: '⠿ Glisser vers un deck', role: 'button', name: 'Glisser ce fichier local vers une platine Rekordbox', tab: 0,
    title: 'Fichier trouvé dans le dossier musical. Maintiens le bouton et dépose-le sur une platine Rekordbox. Le bouton Copier reste disponible si Rekordbox refuse le dépôt.',
    card: 'true', cardTitle: 'Glisse la carte sur un deck de Rekordbox',
  });

  const cancelled = await tab.evaluate((sel) => {
    const event = new DragEvent('dragstart', { bubbles: true, cancelable: true });
    document.querySelector(sel + ' .vm-live-drag').dispatchEvent(event);
    return event.defaultPrevented;
  }, card);
  assert.equal(cancelled, true, 'the web view drag is cancelled');
  assert.equal(await tab.evaluate((sel) => document.querySelector(sel + ' .vm-live-drag').classList.contains('dragging'), card), true);
  assert.match(await tab.textContent('#vmLiveNextStatus'), /^Maintiens le clic/);
  // A second drag meanwhile asks the host nothing.
  await tab.evaluate((sel) => document.querySelector(sel).dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true })), card);
  await tab.waitForFunction((sel) => !document.querySelector(sel + ' .vm-live-drag').classList.contains('dragging'), card, { timeout: 5000 });
  const after = await tab.evaluate(() => ({
    drags: window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_drag_local_track').map((c) => c.args),
    sent: window.__sent.filter((e) => e.name === 'vexmora-live-coach-window-control'),
    record: JSON.parse(localStorage.getItem('vexmora:r1455:auto-target')),
    status: document.getElementById('vmLiveNextStatus').textContent,
  }));
  assert.deepEqual(after.drags, [{ absolutePath: '/music/b.mp3' }]);
  assert.deepEqual(after.sent, [{ name: 'vexmora-live-coach-window-control', payload: { type: 'target', value: 'b', source: 'r1455-drag' }, target: 'live-service' }]);
  assert.deepEqual([after.record.id, after.record.artist, after.record.title], ['b', 'Noor', 'Far Away']);
  assert.equal(after.status, 'Glisser-déposer natif impossible : Fichier local introuvable : reconnecte ton dossier musical.. Utilise Copier pour Rekordbox.');
  // Prepared once for this drag, not again when the 2600 ms fallback comes.
  await tab.waitForTimeout(2800);
  assert.equal(await tab.evaluate(() => window.__sent.filter((e) => e.name === 'vexmora-live-coach-window-control').length), 1);

  // The keyboard copies the search instead of dragging.
  await tab.evaluate((sel) => { document.querySelector(sel + ' details').open = true; }, card);
  await tab.focus(card + ' .vm-live-drag');
  await tab.keyboard.press('Enter');
  await tab.waitForFunction(() => /^(Recherche copiée|Copie automatique non disponible)/.test(document.getElementById('vmLiveNextStatus').textContent));
  assert.equal(await tab.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_drag_local_track').length), 1);
  assert.deepEqual(tab.errors, []);
});

test('NEXT rows: a missing file shows its hint; streaming rows get the copy button first, unless they have no artist and no title; the panel copies again and closes', async () => {
  const tab = await livePage();
  await tab.evaluate((tracks) => { for (const t of tracks) window.VexMoraLive.addNext(t); }, LIBRARY.filter((t) => t.id.startsWith('s') || t.id === 'e'));
  await tab.waitForFunction(() => document.querySelectorAll('#vmLiveNextList .vm-live-next-row').length === 3 && document.querySelector('.vm-r1455-copy'));
  await tab.evaluate(() => { document.getElementById('vmLiveNextList').closest('details').open = true; });
  const rows = await tab.evaluate(() => [...document.querySelectorAll('#vmLiveNextList .vm-live-next-row')].map((row) => {
    const first = row.querySelector('.vm-live-next-actions').firstElementChild;
    return { id: row.dataset.vmTrackId, first: first.textContent, provider: first.dataset.vmProvider || null, drag: !!row.querySelector('.vm-live-drag, .vm-live-drag-hint') };
  }));
  assert.deepEqual(rows, [
    { id: 'e', first: 'Fichier absent du dossier musical.', provider: null, drag: true },
    { id: 's1', first: '☁ Copier pour Rekordbox', provider: 'SoundCloud', drag: false },
    { id: 's2', first: 'Copier titre', provider: null, drag: false },
  ]);
  await tab.click('#vmLiveNextList [data-vm-track-id="s1"] .vm-r1455-copy');
  await tab.waitForSelector('.vm-r1455-panel');
  const panel = await tab.evaluate(() => {
    const box = document.querySelector('.vm-r1455-panel');
    return { kicker: box.querySelector('header small').textContent, title: box.querySelector('header strong').textContent, query: box.querySelector('input').value,
      state: box.querySelector('.vm-r1455-state').textContent, steps: [...box.querySelectorAll('li')].length, buttons: [...box.querySelectorAll('.vm-r1455-actions button')].map((b) => b.textContent) };
  });
  assert.deepEqual({ ...panel, state: undefined }, { kicker: 'STREAMING · SoundCloud', title: 'Streaming prêt pour Rekordbox', query: 'Sky Fox - Cloud Song', state: undefined, steps: 3, buttons: ['RECOPIER', 'FERMER'] });
  assert.ok(['✓ Copié dans le presse-papiers', '⚠ Copie automatique impossible · sélectionne le texte puis Ctrl+C'].includes(panel.state), panel.state);
  const sent = await tab.evaluate(() => window.__sent.filter((e) => e.name === 'vexmora-live-coach-window-control').map((e) => e.payload));
  assert.deepEqual(sent, [{ type: 'target', value: 's1', source: 'r1455-drag' }]);
  // A second copy replaces the panel; FERMER closes it.
  await tab.click('#vmLiveNextList [data-vm-track-id="s1"] .vm-r1455-copy');
  await tab.waitForFunction(() => document.querySelectorAll('.vm-r1455-panel').length === 1 && window.__sent.length >= 2);
  await tab.click('.vm-r1455-panel .vm-r1455-actions button:last-child');
  assert.equal(await tab.evaluate(() => document.querySelectorAll('.vm-r1455-panel').length), 0);
  assert.deepEqual(tab.errors, []);
});

test('the playing deck\'s file: over 200 MiB never read; a failed wave not asked again however often the cabin repaints', async () => {
  // Deck 1 plays "a"; its file first weighs 250 MiB.
  const tab = await livePage('window.__bytes = { a: 250 * 1024 * 1024 };');
  const checks = () => tab.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_check_music_file').length);
  const repaint = (times) => tab.evaluate(async (n) => {
    for (let i = 0; i < n; i += 1) {
      window.VexMoraLive.repaint(true);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return true;
  }, times);
  await tab.waitForFunction(() => window.VexMoraLive.state.current?.title === 'Midnight Drive', null, { timeout: 15000 });
  await repaint(20);
  assert.equal(await checks(), 0, 'a 250 MiB file is not read');
  assert.equal(await tab.evaluate(() => window.VexMoraDeckWave.bands(window.VexMoraBridge.state.tracks[0])), null);
  // The same file at 1000 bytes: the host's check fails (this fake host has none), once.
  await tab.evaluate(() => { window.__bytes.a = 1000; });
  await repaint(30);
  assert.equal(await checks(), 1);
  assert.deepEqual(tab.errors, []);
});
