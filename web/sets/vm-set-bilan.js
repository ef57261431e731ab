/* The evening report of a saved set: date, venue, rating, played, notes before
   and feedback after. It writes the set's own evening record with the record's
   cleaning rule, mirrors it into the editor's draft for the loaded set and
   saves the library 400 ms after the last edit. */
(function (root) {
  'use strict';
  if (root.VexMoraSetBilan) return;

  // The set record's own rule, so nothing is written that the record would refuse.
  function clean(value) {
    const rule = root.VexMoraBridge && root.VexMoraBridge.cleanEvent;
    if (typeof rule !== 'function') throw new Error('The evening cleaning rule of the core is missing.');
    return rule(value === undefined || value === null ? {} : value);
  }

  const TEXT_KEYS = ['date', 'venue', 'notes', 'feedback'];
  const FIELDS = ['date', 'venue', 'notes', 'feedback', 'played', 'rating'];

  function update(state, id, key, value) {
    if (!state || !Array.isArray(state.saved)) return false;
    const wanted = String(id);
    const set = state.saved.find((s) => s && typeof s === 'object' && String(s.id) === wanted);
    if (!set) return false;
    const before = clean(set.event);
    const next = { ...before };
    if (key === 'played') next.played = value === true;
    else if (key === 'rating') next.rating = value;
    else if (TEXT_KEYS.includes(key)) next[key] = value === undefined || value === null ? '' : String(value);
    else return false;
    const cleaned = clean(next);
    if (FIELDS.every((f) => cleaned[f] === before[f])) return false;
    set.event = cleaned;
    if (String(state.loadedSetId ?? '') === wanted) state.event = { ...cleaned };
    return true;
  }

  const model = { clean, update };
  const doc = root.document;
  if (!doc) {
    root.VexMoraSetBilan = Object.freeze(model);
    return;
  }

  // ---- in a page

  const SAVE_DELAY_MS = 400;
  const LIMIT = 4000;
  const I18n = () => root.VexMoraI18n || null;
  const bridge = () => root.VexMoraBridge || null;
  function keyText(node, key, params) {
    const I = I18n();
    if (I && typeof I.keyText === 'function') I.keyText(node, key, params);
    else node.textContent = key;
  }
  function keyAttr(node, name, key, params) {
    const I = I18n();
    if (I && typeof I.keyAttr === 'function') I.keyAttr(node, name, key, params);
    else node.setAttribute(name, key);
  }

  // One pending save for the whole module; the status lines of every mounted block follow it.
  let timer = 0;
  function paintStatus(key, bad) {
    for (const line of doc.querySelectorAll('.vm-bilan-status')) {
      keyText(line, key);
      line.classList.toggle('bad', bad === true);
    }
  }
  function scheduleSave() {
    paintStatus('look.bilan.saving');
    root.clearTimeout(timer);
    timer = root.setTimeout(async () => {
      let ok = false;
      try { ok = (await bridge().save()) === true; } catch (e) { ok = false; }
      paintStatus(ok ? 'look.bilan.saved' : 'look.bilan.failed', !ok);
      root.dispatchEvent(new root.CustomEvent('vexmora:sets-rendered'));
    }, SAVE_DELAY_MS);
  }
  function edit(id, key, value) {
    if (update(bridge()?.state, id, key, value)) scheduleSave();
  }

  function labelled(key, control) {
    const label = doc.createElement('label');
    label.className = 'vm-bilan-field';
    const name = doc.createElement('span');
    keyText(name, key);
    label.append(name, control);
    return label;
  }

  function textField(tag, id, hint, value) {
    const node = doc.createElement(tag);
    if (tag === 'input') node.type = 'text';
    else node.rows = 3;
    node.id = id;
    node.maxLength = LIMIT;
    node.value = value;
    keyAttr(node, 'placeholder', hint);
    return node;
  }

  function stars(id, rating) {
    const group = doc.createElement('div');
    group.className = 'vm-bilan-stars';
    group.setAttribute('role', 'radiogroup');
    keyAttr(group, 'aria-label', 'look.bilan.rating');
    let current = rating;
    const buttons = [1, 2, 3, 4, 5].map((n) => {
      const star = doc.createElement('button');
      star.type = 'button';
      star.className = 'vm-bilan-star';
      star.setAttribute('role', 'radio');
      star.setAttribute('data-star', String(n));
      star.textContent = '★';
      keyAttr(star, 'aria-label', 'look.bilan.stars', { n });
      keyAttr(star, 'title', 'look.bilan.stars', { n });
      star.addEventListener('click', () => {
        current = current === n ? 0 : n;
        paint();
        edit(id, 'rating', current);
      });
      return star;
    });
    function paint() {
      buttons.forEach((b, i) => {
        b.classList.toggle('lit', i < current);
        b.setAttribute('aria-checked', i + 1 === current ? 'true' : 'false');
      });
    }
    paint();
    group.append(...buttons);
    return group;
  }

  function mount(sheet, set) {
    if (!sheet || !set || typeof sheet.querySelector !== 'function') return undefined;
    const id = String(set.id);
    const e = clean(set.event);
    sheet.querySelector('#vmSetBilan')?.remove();
    const block = doc.createElement('section');
    block.id = 'vmSetBilan';
    block.className = 'vm-bilan';
    block.setAttribute('data-set-id', id);

    const head = doc.createElement('div');
    head.className = 'vm-bilan-head';
    const title = doc.createElement('h3');
    keyText(title, 'look.bilan.title');
    const status = doc.createElement('span');
    status.className = 'vm-bilan-status small';
    const switchLabel = doc.createElement('label');
    switchLabel.className = 'vm-bilan-switch';
    const played = doc.createElement('input');
    played.type = 'checkbox';
    played.id = 'vmBilanPlayed';
    played.checked = e.played;
    const track = doc.createElement('span');
    track.className = 'vm-bilan-slider';
    track.setAttribute('aria-hidden', 'true');
    const playedText = doc.createElement('span');
    keyText(playedText, 'look.bilan.played');
    switchLabel.append(played, track, playedText);
    played.addEventListener('change', () => edit(id, 'played', played.checked === true));
    head.append(title, status, switchLabel);

    const row = doc.createElement('div');
    row.className = 'vm-bilan-row';
    const date = doc.createElement('input');
    date.type = 'date';
    date.id = 'vmBilanDate';
    date.value = /^\d{4}-\d{2}-\d{2}$/.test(e.date) ? e.date : '';
    date.addEventListener('change', () => edit(id, 'date', date.value));
    const venue = textField('input', 'vmBilanVenue', 'look.bilan.venueHint', e.venue);
    venue.addEventListener('input', () => edit(id, 'venue', venue.value));
    const rating = doc.createElement('div');
    rating.className = 'vm-bilan-field';
    const ratingName = doc.createElement('span');
    keyText(ratingName, 'look.bilan.rating');
    rating.append(ratingName, stars(id, e.rating));
    row.append(labelled('look.bilan.date', date), labelled('look.bilan.venue', venue), rating);

    const texts = doc.createElement('div');
    texts.className = 'vm-bilan-texts';
    const notes = textField('textarea', 'vmBilanNotes', 'look.bilan.notesHint', e.notes);
    notes.addEventListener('input', () => edit(id, 'notes', notes.value));
    const feedback = textField('textarea', 'vmBilanFeedback', 'look.bilan.feedbackHint', e.feedback);
    feedback.addEventListener('input', () => edit(id, 'feedback', feedback.value));
    texts.append(labelled('look.bilan.notes', notes), labelled('look.bilan.feedback', feedback));

    block.append(head, row, texts);
    const anchor = sheet.querySelector('.vm-sheet-energy') || sheet.querySelector('.vm-sheet-figures');
    if (anchor) anchor.after(block);
    else sheet.appendChild(block);
    return block;
  }

  root.VexMoraSetBilan = Object.freeze({ ...model, mount });
})(typeof window !== 'undefined' ? window : globalThis);
