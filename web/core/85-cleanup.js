// The duplicate cleanup: the window that chooses entries among duplicate
// groups under the keeping rules, its checked, checkpointed and saved apply,
// and the one undo of the last cleanup.

const CLEAN_TEXTS = {
  mismatch: ['removal.clean.mismatch', 'Suppression bloquée : la sélection, l’aperçu et le plan de retrait ne correspondent plus. Réactualise l’aperçu.'],
  changedAfterConfirm: ['removal.clean.changedAfterConfirm', 'Suppression annulée : la sélection ou la bibliothèque a changé depuis la confirmation.'],
  title: ['removal.clean.title', 'Suppression des doublons'],
  checkpointing: ['removal.checkpointing', 'Création d’un point de récupération…'],
  checkpointFailed: ['removal.checkpointFailed', 'Suppression annulée : impossible de créer le checkpoint de récupération.'],
  preparing: ['removal.clean.preparing', 'Checkpoint créé · préparation des suppressions…'],
  planChanged: ['removal.clean.planChanged', 'Suppression interrompue : plan modifié après la sauvegarde de récupération. Aucun morceau retiré.'],
  saving: ['removal.saving', 'Enregistrement obligatoire avant validation…'],
  saveFailed: ['removal.clean.saveFailed', 'Suppression annulée : la sauvegarde n’a pas pu être confirmée. Les doublons ont été restaurés.'],
  recount: ['removal.clean.recount', 'Recalcul du rapport après suppression…'],
  done: ['removal.clean.done', '{n} entrée(s) retirées · bibliothèque et rapport de doublons actualisés · checkpoint + annulation disponibles'],
  aborted: ['removal.aborted', 'Suppression annulée/interrompue : {error}'],
  undoTitle: ['removal.clean.undoTitle', 'Annulation du nettoyage'],
  undoRestoring: ['removal.clean.undoRestoring', 'Restauration des entrées à leur position d’origine…'],
  undoSaving: ['removal.clean.undoSaving', 'Enregistrement et actualisation…'],
  undoFailed: ['removal.clean.undoFailed', 'Annulation impossible : {error}'],
  undone: ['removal.clean.undone', '{n} entrée(s) restaurée(s) à leur position d’origine · enregistré'],
};
const cleanText = textTable(CLEAN_TEXTS);
const CLEAN_PAGE_SIZE = 50;
const STRONG_CONFIRM_FROM = 500;

for (const [field, value] of Object.entries({
  cleanGroups: null, cleanEntrySelection: new Set(), cleanEntryNotice: '', cleanPlanError: '', cleanPreviewIds: [],
  cleanApplying: false, cleanIndividualId: '', cleanPage: 0, cleanRemovePage: 0, cleanKeepPage: 0,
})) {
  if (!(field in S)) S[field] = value;
}
const openCleanFolds = { remove: false, keep: false };

function cleanContext() {
  return cleanupContext(S.cleanGroups || []);
}

function cleanupPlan() {
  return planCleanup(cleanContext(), S.cleanEntrySelection).ids;
}

function chooseCleanEntry(id, on) {
  const tentative = new Set(S.cleanEntrySelection);
  if (on) tentative.add(String(id));
  else tentative.delete(String(id));
  const plan = planCleanup(cleanContext(), tentative);
  if (plan.error) {
    S.cleanEntryNotice = plan.error;
    return false;
  }
  S.cleanEntrySelection = tentative;
  S.cleanEntryNotice = '';
  return true;
}

function prepareCleanup(index, skipScan, individualId) {
  S.cleanIndividualId = individualId ? String(individualId) : '';
  if (!skipScan) scanDuplicates();
  const group = index == null ? null : S.dupes[index];
  S.cleanGroups = index == null ? S.dupes.slice() : group ? [group] : [];
  S.cleanEntrySelection = new Set();
  S.cleanEntryNotice = '';
  if (S.cleanIndividualId) chooseCleanEntry(S.cleanIndividualId, true);
  S.cleanPage = 0;
  S.cleanRemovePage = 0;
  S.cleanKeepPage = 0;
  drawCleanup();
  byId('cleanupPreview')?.scrollIntoView?.({ block: 'nearest' });
}

function closeCleanup() {
  S.cleanGroups = null;
  S.cleanEntrySelection = new Set();
  S.cleanPreviewIds = [];
  byId('cleanupPreview')?.replaceChildren();
}

function cleanButton(id, label, onClick) {
  const button = textEl('button', label, 'btn small');
  button.type = 'button';
  if (id) button.id = id;
  button.onclick = onClick;
  return button;
}

function pageCount(total) {
  return Math.max(1, Math.ceil(total / CLEAN_PAGE_SIZE));
}

function clampPage(value, total) {
  return Math.min(Math.max(0, Math.floor(Number(value)) || 0), pageCount(total) - 1);
}

function pagedSlice(list, page) {
  return list.slice(page * CLEAN_PAGE_SIZE, (page + 1) * CLEAN_PAGE_SIZE);
}

function cleanEntryLine(t) {
  return textEl('li', `${t.artist || '—'} — ${t.name || '—'} · ${t.id}`);
}

// A closed list of entries, paged by 50, that remembers whether it was opened.
function cleanFold(which, label, list, pageField) {
  const fold = document.createElement('details');
  fold.className = 'cleanFold';
  fold.open = openCleanFolds[which];
  fold.ontoggle = () => { openCleanFolds[which] = fold.open; };
  fold.appendChild(textEl('summary', dupeLabel(label, list.length)));
  S[pageField] = clampPage(S[pageField], list.length);
  const items = document.createElement('ul');
  items.append(...pagedSlice(list, S[pageField]).map(cleanEntryLine));
  const turn = (step) => () => { S[pageField] += step; drawCleanup(); };
  const previous = cleanButton('', dupeText('previous'), turn(-1));
  previous.disabled = S[pageField] === 0;
  const next = cleanButton('', dupeText('next'), turn(1));
  next.disabled = S[pageField] >= pageCount(list.length) - 1;
  fold.append(items, previous, ' ', next);
  return fold;
}

function cleanPaging(total) {
  const bar = vmElement('div', null, { className: 'cleanPaging row wraprow' });
  const first = total ? S.cleanPage * CLEAN_PAGE_SIZE + 1 : 0;
  const last = Math.min(total, (S.cleanPage + 1) * CLEAN_PAGE_SIZE);
  const select = vmElement('select', null, { className: 'input', id: 'cleanPageSelect' });
  const pages = pageCount(total);
  for (let p = 0; p < pages; p += 1) {
    const option = textEl('option', `${p + 1} / ${pages}`);
    option.value = String(p);
    select.appendChild(option);
  }
  select.value = String(S.cleanPage);
  select.onchange = () => { S.cleanPage = Number(select.value); drawCleanup(); };
  const previous = cleanButton('', dupeText('previous'), () => { S.cleanPage -= 1; drawCleanup(); });
  previous.disabled = S.cleanPage === 0;
  const next = cleanButton('', dupeText('next'), () => { S.cleanPage += 1; drawCleanup(); });
  next.disabled = S.cleanPage >= pages - 1;
  bar.append(textEl('span', `${dupeText('paging')} ${first}–${last} / ${total}`), select, previous, next);
  return bar;
}

function cleanRow(t, kept) {
  const id = String(t.id);
  const row = document.createElement('tr');
  row.dataset.id = id;
  const cell = document.createElement('td');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.setAttribute('data-clean-entry', id);
  box.checked = S.cleanEntrySelection.has(id);
  const keeping = kept.get(id);
  const label = dupeLabel(dupeText('boxLabel'), `${t.artist || ''} — ${t.name || ''} · ${id}`);
  box.setAttribute('aria-label', label);
  if (keeping && !box.checked) {
    box.disabled = true;
    box.title = keeping;
  } else {
    box.title = dupeText('boxLabel');
  }
  box.onchange = () => { chooseCleanEntry(id, box.checked); drawCleanup(); };
  cell.appendChild(box);
  const bpm = Number(t.bpm) > 0 ? String(Math.round(Number(t.bpm) * 10) / 10) : '—';
  const title = document.createElement('td');
  title.append(textEl('b', t.name || '—'), ' ', textEl('span', t.artist || '', 'muted'));
  row.append(cell, title, vmElement('td', trackSource(t).label), textEl('td', clockText(t.duration)), textEl('td', bpm),
    textEl('td', t.key || '—'), textEl('td', t.location || '—', 'dupeLocation'), textEl('td', id, 'muted'));
  return row;
}

function cleanTable(context, kept) {
  const table = vmElement('table', null, { className: 'dupeCompare cleanEntries' });
  const head = document.createElement('thead');
  head.appendChild(headerRow([dupeText('planned'), `${dupeText('name')} / ${dupeText('artist')}`, dupeText('source'),
    dupeText('duration'), dupeText('bpm'), dupeText('key'), dupeText('location'), dupeText('idColumn')]));
  const body = document.createElement('tbody');
  body.append(...pagedSlice(context.entries, S.cleanPage).map((t) => cleanRow(t, kept)));
  table.append(head, body);
  return table;
}

function cleanStatus(chosen, planned, kept, notice) {
  const parts = [dupeLabel(dupeText('chosen'), chosen), dupeLabel(dupeText('planned'), planned), dupeLabel(dupeText('keptEntries'), kept)];
  if (notice) parts.push(notice);
  return parts.join(' · ');
}

function drawCleanup() {
  const box = byId('cleanupPreview');
  if (!box) return;
  if (!S.cleanGroups) {
    box.replaceChildren();
    return;
  }
  const context = cleanContext();
  const plan = planCleanup(context, S.cleanEntrySelection);
  S.cleanPlanError = plan.error;
  S.cleanPreviewIds = sortedIds(plan.ids);
  const kept = protectedEntries(context, S.cleanEntrySelection);
  const planned = context.entries.filter((t) => plan.ids.has(String(t.id)));
  const keptList = context.entries.filter((t) => !plan.ids.has(String(t.id)));
  S.cleanPage = clampPage(S.cleanPage, context.entries.length);
  const windowBox = vmElement('div', null, { className: 'cleanupWindow', id: 'cleanupWindow' });
  const selectAll = cleanButton('selectAllCleanup', dupeText('selectAll'), () => {
    S.cleanEntrySelection = selectAllChoice(cleanContext());
    S.cleanEntryNotice = '';
    drawCleanup();
  });
  const selectNone = cleanButton('selectNoneCleanup', dupeText('deselectAll'), () => {
    S.cleanEntrySelection = new Set();
    S.cleanEntryNotice = '';
    drawCleanup();
  });
  const status = textEl('span', cleanStatus(S.cleanEntrySelection.size, plan.ids.size, keptList.length, plan.error || S.cleanEntryNotice), 'cleanStatus');
  status.id = 'cleanupStatus';
  status.setAttribute('role', 'status');
  const apply = cleanButton('applyCleanup', `${dupeText('apply')} · ${plan.ids.size}`, () => applyCleanup());
  apply.className = 'btn small danger';
  apply.disabled = !plan.ids.size || !!plan.error || S.cleanApplying;
  const actions = vmElement('div', null, { className: 'row wraprow cleanActions' });
  actions.append(selectAll, selectNone, apply, cleanButton('cancelCleanup', dupeText('close'), closeCleanup));
  windowBox.append(
    textEl('h4', dupeText('cleanTitle')), textEl('p', dupeText('scopeNote'), 'muted'), actions, status,
    textEl('p', dupeText('selectAllNote'), 'small muted'),
    cleanFold('remove', dupeText('plannedRemovals'), planned, 'cleanRemovePage'),
    cleanFold('keep', dupeText('keptEntries'), keptList, 'cleanKeepPage'),
    cleanPaging(context.entries.length), cleanTable(context, kept),
  );
  box.replaceChildren(windowBox);
}

// The plan now, the ids last shown and a fresh preflight all name `expected`.
function samePlan(expected) {
  const current = sortedIds(cleanupPlan());
  if (!sameIds(current, expected) || !sameIds(sortedIds(S.cleanPreviewIds || []), expected)) return false;
  const check = preflightRemoval(current);
  return check.ok && check.count === expected.length;
}

function confirmRemoval(n) {
  const title = dupeText('confirmTitleBefore') + n + dupeText('confirmTitleAfter');
  const body = dupeText('confirmBodyBefore') + n + dupeText('confirmBodyAfter');
  const safety = globalThis.VexMoraSafety;
  if (safety && typeof safety.ask === 'function') {
    return safety.ask({
      scope: 'duplicates', title, body, params: { n },
      confirmKey: n > 1 ? 'wx.confirm.removeMany' : 'wx.confirm.remove', strong: n >= STRONG_CONFIRM_FROM,
    });
  }
  return Promise.resolve(window.confirm(`${title}\n\n${body}`));
}

function reportFailure(text) {
  failActivity(text);
  showToast(text, 'bad', 6500);
}

function setUndoCleanButton() {
  const button = byId('undoCleanBtn');
  if (button) button.disabled = !(Array.isArray(S.undoClean) && S.undoClean.length) || S.cleanApplying;
}

function redrawAfterRemoval() {
  scanDuplicates();
  renderLibrary();
  renderQuality();
}

function announceLibraryChange(kind, ids) {
  announce('vexmora:library-updated', { kind, ids });
}

async function applyCleanup() {
  if (S.cleanApplying) return;
  const plan = cleanupPlan();
  // A plan that fell empty after being shown is a stale preview, not nothing to do.
  if (!plan.size && !(S.cleanPreviewIds || []).length) return;
  if (plan.size) {
    const check = preflightRemoval(plan);
    if (!check.ok) return reportFailure(preflightMessage(check));
  }
  const expected = sortedIds(plan);
  if (!plan.size || !samePlan(expected)) return reportFailure(cleanText('mismatch'));
  S.cleanApplying = true;
  const apply = byId('applyCleanup');
  if (apply) apply.disabled = true;
  setUndoCleanButton();
  let changed = null;
  let saved = false;
  try {
    if (!(await confirmRemoval(expected.length))) return;
    if (!samePlan(expected)) return reportFailure(cleanText('changedAfterConfirm'));
    const title = cleanText('title');
    showActivity(title, cleanText('checkpointing'), 2);
    await yieldUI();
    if (!(await vmCreateCheckpointV3(`Avant suppression de ${expected.length} doublon(s)`))) return reportFailure(cleanText('checkpointFailed'));
    setActivity(title, cleanText('preparing'), 8);
    await yieldUI();
    if (!samePlan(expected)) return reportFailure(cleanText('planChanged'));
    const ids = new Set(expected);
    const entries = removalEntries(ids);
    changed = { entries, seed: S.seedId, undo: S.undoClean };
    removeFromLibrary(ids);
    if (ids.has(String(S.seedId))) S.seedId = '';
    dropFromSelection(ids);
    dropPendingDeletion();
    closeCleanup();
    setActivity(title, cleanText('saving'), 60);
    await yieldUI();
    if (!(await save())) {
      rollbackCleanup(changed);
      changed = null;
      return reportFailure(cleanText('saveFailed'));
    }
    saved = true;
    S.undoClean = entries;
    setActivity(title, cleanText('recount'), 84);
    await yieldUI();
    redrawAfterRemoval();
    announceLibraryChange('removal', expected);
    const done = cleanText('done', { n: entries.length });
    finishActivity(done, 'good', 1050);
    showToast(done, 'good');
  } catch (error) {
    if (saved) {
      reportFailure(rawText(`${dupeText('removalRefreshFailed')} ${errorMessage(error)}`));
    } else {
      if (changed) rollbackCleanup(changed);
      reportFailure(cleanText('aborted', { error: rawText(errorMessage(error)) }));
    }
  } finally {
    S.cleanApplying = false;
    setUndoCleanButton();
    if (S.cleanGroups) drawCleanup();
  }
}

function rollbackCleanup(changed) {
  restoreEntries(changed.entries);
  S.seedId = changed.seed;
  S.undoClean = changed.undo;
  redrawAfterRemoval();
}

async function undoCleanup() {
  if (S.cleanApplying || !(Array.isArray(S.undoClean) && S.undoClean.length)) return;
  S.cleanApplying = true;
  setUndoCleanButton();
  const previous = { tracks: S.tracks, undo: S.undoClean };
  let saved = false;
  const title = cleanText('undoTitle');
  try {
    showActivity(title, cleanText('undoRestoring'), 10);
    await yieldUI();
    const copy = S.tracks.slice();
    const n = restoreEntries(S.undoClean, copy);
    S.tracks = copy;
    scanDuplicates();
    setActivity(title, cleanText('undoSaving'), 72);
    await yieldUI();
    if (!(await save())) {
      S.tracks = previous.tracks;
      S.undoClean = previous.undo;
      scanDuplicates();
      return reportFailure(cleanText('undoFailed', { error: 'SAVE_FAILED' }));
    }
    saved = true;
    S.undoClean = null;
    renderLibrary();
    renderQuality();
    announceLibraryChange('restore', previous.undo.map((e) => String(e.track?.id)));
    const done = cleanText('undone', { n });
    finishActivity(done, 'good', 950);
    showToast(done, 'good');
  } catch (error) {
    if (saved) {
      S.undoClean = null;
      reportFailure(rawText(`${dupeText('undoRefreshFailed')} ${errorMessage(error)}`));
    } else {
      S.tracks = previous.tracks;
      S.undoClean = previous.undo;
      reportFailure(cleanText('undoFailed', { error: rawText(errorMessage(error)) }));
    }
  } finally {
    S.cleanApplying = false;
    setUndoCleanButton();
  }
}

onCore('bind', () => {
  const undo = byId('undoCleanBtn');
  if (undo) undo.onclick = () => undoCleanup();
  setUndoCleanButton();
  window.addEventListener('vexmora:language-changed', () => { if (S.cleanGroups) drawCleanup(); });
});
provideCore('prepareCleanup', prepareCleanup);
