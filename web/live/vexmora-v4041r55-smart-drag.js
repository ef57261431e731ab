/* The main window's cards that carry a track: a drag or a streaming copy hands
   the track to the mix coach as its next target, and a streaming card gets the
   copy for rekordbox's collection search with a small help panel. */
(function (root) {
  'use strict';

  const TARGET_KEY = 'vexmora:r1455:auto-target';
  const CONTROL_EVENT = 'vexmora-live-coach-window-control';
  const ENGINE_WINDOW = 'live-service';
  const DRAG_WAIT_MS = 2600;
  const QUERY_MAX = 220;
  const STREAMING_WORDS = ['stream', 'soundcloud', 'beatport', 'beatsource', 'spotify', 'tidal', 'apple', 'deezer', 'amazon'];
  const PROVIDERS = [
    ['soundcloud', 'SoundCloud'], ['beatport', 'Beatport'], ['beatsource', 'Beatsource'], ['spotify', 'Spotify'],
    ['tidal', 'TIDAL'], ['apple music', 'Apple Music'], ['music.apple.com', 'Apple Music'], ['deezer', 'Deezer'], ['amazon', 'Amazon Music'],
  ];
  const TEXT = Object.freeze({
    copyButton: '☁ Copier pour Rekordbox',
    copyName: 'Préparer ce morceau streaming et copier sa recherche pour Rekordbox',
    copyTip: 'Clique : Quarnel prépare ce titre, copie Artiste - Titre et affiche une petite aide pour Rekordbox.',
    prepared: '✓ {name} · préparé automatiquement.',
    noQuery: 'Copie Rekordbox impossible : artiste/titre manquant.',
    kicker: 'STREAMING · {provider}',
    title: 'Streaming prêt pour Rekordbox',
    copied: '✓ Copié dans le presse-papiers',
    notCopied: '⚠ Copie automatique impossible · sélectionne le texte puis Ctrl+C',
    recopyFailed: '⚠ Copie impossible · sélectionne le texte puis Ctrl+C',
    steps: ['Dans Rekordbox, ouvre ta Collection.', 'Clique dans la recherche de la Collection puis Ctrl+V.', 'Charge le bon résultat sur un deck.'],
    recopy: 'RECOPIER',
    close: 'FERMER',
    closeName: 'Fermer',
    copiedNotice: '✓ {query} · copié pour la Collection Rekordbox.',
    manualNotice: 'Titre préparé · copie manuelle disponible dans la petite fenêtre Rekordbox.',
  });

  // ---- pure parts -------------------------------------------------------------

  const lower = (card) => (String(card.source || '') + ' ' + String(card.location || '')).toLowerCase();

  function isStreaming(card) {
    const text = lower(card);
    return STREAMING_WORDS.some((word) => text.includes(word));
  }

  function providerOf(card) {
    const text = lower(card);
    const found = PROVIDERS.find(([needle]) => text.includes(needle));
    return found ? found[1] : 'Streaming';
  }

  // Artist and title joined by " - ", blanks collapsed, at most 220 characters.
  function clipboardQuery(card) {
    const parts = [card && card.artist, card && card.title].map((v) => String(v ?? '').replace(/\s+/g, ' ').trim()).filter(Boolean);
    return parts.join(' - ').slice(0, QUERY_MAX).trim();
  }

  function metaOf(node) {
    const set = node.dataset || {};
    return { id: String(set.vmTrackId || ''), artist: String(set.vmArtist || ''), title: String(set.vmTitle || ''), source: String(set.vmSource || ''), location: String(set.vmLocation || '') };
  }

  // ---- the page -------------------------------------------------------------

  const doc = root.document;
  const I = () => root.VexMoraI18n;
  const raw = (value) => (I() ? I().raw(String(value ?? '')) : String(value ?? ''));
  const wired = new WeakSet();
  // A card waiting for its drag to end: a second drag start meanwhile is the same gesture.
  const armed = new WeakSet();
  let panel = null;
  let scanQueued = false;

  function setText(node, french) {
    if (I()) I().text(node, french);
    else node.textContent = french;
    return node;
  }

  function setAttr(node, name, french) {
    if (I()) I().attr(node, name, french);
    else node.setAttribute(name, french);
  }

  // The page's feedback line, else the NEXT status, else the LIVE status.
  function notice(french, tone) {
    const bridge = root.VexMoraBridge;
    if (bridge && typeof bridge.showToast === 'function') {
      bridge.showToast(I() ? I().message(french) : french, tone === 'warn' ? 'bad' : 'good');
      return;
    }
    if (!doc) return;
    const line = doc.getElementById('vmLiveNextStatus') || doc.getElementById('vmLiveStatus');
    if (!line) return;
    setText(line, french);
    line.setAttribute('data-tone', tone || 'good');
  }

  function emitTarget(id) {
    const events = root.__QUARNEL__ && root.__QUARNEL__.event;
    if (!events) return;
    const payload = { type: 'target', value: id, source: 'r1455-drag' };
    try {
      const sent = typeof events.emitTo === 'function' ? events.emitTo(ENGINE_WINDOW, CONTROL_EVENT, payload) : events.emit(CONTROL_EVENT, payload);
      if (sent && typeof sent.catch === 'function') sent.catch(() => {});
    } catch {
      // The engine window may be closed; the record stays for later.
    }
  }

  // The card's track becomes the coach's next target.
  function prepare(card) {
    const meta = card && card.nodeType === 1 ? metaOf(card) : card || {};
    if (!meta.id) return false;
    const record = { id: meta.id, artist: meta.artist, title: meta.title, at: Date.now() };
    try {
      root.localStorage.setItem(TARGET_KEY, JSON.stringify(record));
    } catch {
      // Storage is full or off: the hand-over itself still goes out.
    }
    emitTarget(meta.id);
    const name = (meta.artist ? raw(meta.artist) + ' — ' : '') + raw(meta.title);
    notice(TEXT.prepared.replace('{name}', name), 'good');
    return true;
  }

  // The NEXT desk's copy: the clipboard, else the browser's copy command.
  async function copyText(text) {
    const value = String(text ?? '');
    const desk = root.VexMoraLiveNextDesk;
    if (!value || !desk || typeof desk.copyText !== 'function') return false;
    return desk.copyText(value);
  }

  function closePanel() {
    if (panel) panel.remove();
    panel = null;
  }

  function showPanel(query, provider, copied) {
    closePanel();
    const box = doc.createElement('aside');
    box.className = 'vm-r1455-panel';
    box.setAttribute('role', 'dialog');
    const head = doc.createElement('header');
    const kicker = setText(doc.createElement('small'), TEXT.kicker.replace('{provider}', raw(provider)));
    const title = setText(doc.createElement('strong'), TEXT.title);
    const cross = doc.createElement('button');
    cross.type = 'button';
    cross.className = 'vm-r1455-x';
    cross.textContent = '×';
    setAttr(cross, 'aria-label', TEXT.closeName);
    cross.addEventListener('click', closePanel);
    head.append(kicker, title, cross);
    const state = doc.createElement('p');
    state.className = 'vm-r1455-state';
    state.setAttribute('role', 'status');
    const field = doc.createElement('input');
    field.type = 'text';
    field.readOnly = true;
    field.value = query;
    field.className = 'vm-r1455-query';
    field.setAttribute('data-i18n-ignore', '');
    field.addEventListener('click', () => field.select());
    const steps = doc.createElement('ol');
    for (const step of TEXT.steps) steps.appendChild(setText(doc.createElement('li'), step));
    const actions = doc.createElement('div');
    actions.className = 'vm-r1455-actions';
    const again = setText(doc.createElement('button'), TEXT.recopy);
    again.type = 'button';
    again.className = 'btn small accent';
    const close = setText(doc.createElement('button'), TEXT.close);
    close.type = 'button';
    close.className = 'btn small';
    close.addEventListener('click', closePanel);
    actions.append(again, close);
    box.append(head, state, field, steps, actions);
    doc.body.appendChild(box);
    panel = box;
    const mark = (ok, failedText) => {
      setText(state, ok ? TEXT.copied : failedText);
      state.setAttribute('data-tone', ok ? 'good' : 'warn');
      if (!ok) field.select();
    };
    mark(copied, TEXT.notCopied);
    again.addEventListener('click', async () => mark(await copyText(query), TEXT.recopyFailed));
    return box;
  }

  async function handoffStreaming(card) {
    const meta = card && card.nodeType === 1 ? metaOf(card) : card || {};
    const query = clipboardQuery(meta);
    if (!query) {
      notice(TEXT.noQuery, 'warn');
      return false;
    }
    prepare(meta);
    const copied = await copyText(query);
    showPanel(query, providerOf(meta), copied);
    notice(copied ? TEXT.copiedNotice.replace('{query}', raw(query)) : TEXT.manualNotice, copied ? 'good' : 'warn');
    return copied;
  }

  function actionsOf(card) {
    return card.querySelector('.vm-live-actions, .vm-live-next-actions, .vm-lib-actions') || card;
  }

  function copyButton(card, meta) {
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'btn small vm-r1455-copy';
    button.setAttribute('draggable', 'false');
    button.dataset.vmProvider = providerOf(meta);
    setText(button, TEXT.copyButton);
    setAttr(button, 'aria-label', TEXT.copyName);
    setAttr(button, 'title', TEXT.copyTip);
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      handoffStreaming(card);
    });
    const actions = actionsOf(card);
    actions.insertBefore(button, actions.firstChild);
  }

  // Prepared once per drag: when the handle loses its mark, or after 2600 ms.
  function arm(card) {
    if (armed.has(card)) return;
    armed.add(card);
    const handle = card.querySelector('.vm-r10-drag-slot');
    let done = false;
    let watcher = null;
    const finish = () => {
      if (done) return;
      done = true;
      armed.delete(card);
      if (watcher) watcher.disconnect();
      clearTimeout(timer);
      prepare(card);
    };
    const timer = setTimeout(finish, DRAG_WAIT_MS);
    if (handle && typeof root.MutationObserver === 'function') {
      watcher = new root.MutationObserver(() => {
        if (!handle.classList.contains('dragging')) finish();
      });
      watcher.observe(handle, { attributes: true, attributeFilter: ['class'] });
    }
  }

  function wire(card) {
    if (wired.has(card)) return;
    wired.add(card);
    const meta = metaOf(card);
    if (!meta.id) return;
    // A card that already carries a drag handle holds a verified local file, whatever its name says.
    if (isStreaming(meta) && !card.querySelector('.vm-r10-drag-slot')) {
      if (meta.artist || meta.title) copyButton(card, meta);
      return;
    }
    // Capture: armed before the handle's own listener marks it.
    card.addEventListener('dragstart', (event) => {
      if (card.getAttribute('draggable') === 'true' || (event.target && event.target.closest && event.target.closest('.vm-r10-drag-slot'))) arm(card);
    }, true);
  }

  function wireWithin(node) {
    if (node.nodeType !== 1) return 0;
    const cards = node.matches('[data-vm-track-id]') ? [node] : [];
    cards.push(...node.querySelectorAll('[data-vm-track-id]'));
    let count = 0;
    for (const card of cards) {
      if (!wired.has(card)) count += 1;
      wire(card);
    }
    return count;
  }

  // Every card of the page; answers how many were new.
  function scan() {
    return doc && doc.body ? wireWithin(doc.body) : 0;
  }

  // Page changes are gathered and their added nodes looked at once per turn.
  const added = new Set();
  function queueAdded(records) {
    for (const record of records) for (const node of record.addedNodes) if (node.nodeType === 1) added.add(node);
    if (scanQueued || !added.size) return;
    scanQueued = true;
    setTimeout(() => {
      scanQueued = false;
      const nodes = [...added];
      added.clear();
      for (const node of nodes) if (node.isConnected) wireWithin(node);
    }, 0);
  }

  function start() {
    scan();
    if (typeof root.MutationObserver === 'function') new root.MutationObserver(queueAdded).observe(doc.body, { childList: true, subtree: true });
  }

  const api = Object.freeze({ TARGET_KEY, PROVIDERS, TEXT, isStreaming, providerOf, clipboardQuery, copyText, handoffStreaming, prepare, scan });
  root.VexMoraR1455SmartDrag = api;
  if (doc && doc.body) start();
  else if (doc) doc.addEventListener('DOMContentLoaded', start);
})(typeof window !== 'undefined' ? window : globalThis);
