// The library selection's bar and the bulk delete: a frozen preview, its
// checked, checkpointed and saved removal, and the one undo of the last delete.

const BULK_TEXTS = {
  selected: ['removal.bulk.selected', '{count} morceau(x) sélectionné(s) · {inFilter} dans les résultats filtrés'],
  selectedOutside: ['removal.bulk.selectedOutside', '{count} morceau(x) sélectionné(s) · {inFilter} dans les résultats filtrés · {outside} hors filtre'],
  none: ['removal.bulk.none', 'Aucun morceau sélectionné · {n} résultat(s)'],
  deleteCount: ['removal.bulk.deleteCount', 'Supprimer la sélection ({count})'],
  deleteNone: ['removal.bulk.delete', 'Supprimer la sélection'],
  previewTitle: ['removal.bulk.previewTitle', 'Confirmer le retrait de {n} morceau(x)'],
  previewHidden: ['removal.bulk.previewHidden', '{hidden} morceau(x) sont hors du filtre actuel.'],
  previewFrozen: ['removal.bulk.previewFrozen', 'La liste ci-dessous est figée pour cette confirmation. Seules les entrées de la bibliothèque Quarnel seront retirées ; les fichiers audio, plateformes et sets existants sont conservés.'],
  previewList: ['removal.bulk.previewList', 'Aperçu :'],
  unknownArtist: ['removal.bulk.unknownArtist', 'Artiste inconnu'],
  untitled: ['removal.bulk.untitled', 'Sans titre'],
  confirm: ['removal.bulk.confirm', 'Confirmer : retirer {n} morceau(x)'],
  cancel: ['removal.bulk.cancel', 'Annuler'],
  selectionChanged: ['removal.bulk.selectionChanged', 'Opération bloquée : la sélection à confirmer a changé. Recommence la suppression.'],
  title: ['removal.bulk.title', 'Retrait de la bibliothèque'],
  preparing: ['removal.bulk.preparing', 'Préparation sécurisée de {n} entrée(s)…'],
  updating: ['removal.bulk.updating', 'Checkpoint créé · mise à jour de la collection…'],
  saveFailed: ['removal.bulk.saveFailed', 'Suppression annulée : la sauvegarde n’a pas pu être confirmée. La bibliothèque a été restaurée.'],
  recount: ['removal.bulk.recount', 'Recalcul des doublons et actualisation…'],
  done: ['removal.bulk.done', '{n} morceau(x) retiré(s) · bibliothèque : {before} → {after} morceau(x). Enregistré · checkpoint disponible · annulation possible.'],
  refreshError: ['removal.bulk.refreshError', 'Erreur pendant l’actualisation : {error}'],
  undoTitle: ['removal.bulk.undoTitle', 'Annulation du retrait'],
  undoRestoring: ['removal.bulk.undoRestoring', 'Restauration des pistes à leur position d’origine…'],
  undoSaving: ['removal.bulk.undoSaving', 'Recalcul et enregistrement…'],
  undoneSaved: ['removal.bulk.undoneSaved', '{n} entrée(s) restaurée(s) à leur position d’origine · {total} morceaux dans la bibliothèque. Enregistré.'],
  undoneUnsaved: ['removal.bulk.undoneUnsaved', '{n} entrée(s) restaurée(s) à leur position d’origine · {total} morceaux dans la bibliothèque. Stockage non confirmé : exporte une sauvegarde JSON.'],
  undoError: ['removal.bulk.undoError', 'Erreur de restauration : {error}'],
};
const bulkText = textTable(BULK_TEXTS);
const BULK_PREVIEW_SHOWN = 5;
const BULK_BUTTONS = ['selectFilteredTracks', 'clearTrackSelection', 'deleteSelectedTracks', 'undoLibraryDelete'];

function selectedIdTexts() {
  return new Set([...S.librarySelection].map((id) => String(id)));
}

function renderLibrarySelection(filtered) {
  pruneLibrarySelection();
  const list = Array.isArray(filtered) ? filtered : filterLibrary();
  const selected = selectedIdTexts();
  const count = selected.size;
  const inFilter = count ? list.reduce((n, t) => n + (selected.has(String(t?.id)) ? 1 : 0), 0) : 0;
  const outside = count - inFilter;
  let status = bulkText('none', { n: list.length });
  if (count) status = bulkText(outside > 0 ? 'selectedOutside' : 'selected', { count, inFilter, outside });
  writeText(byId('librarySelectionStatus'), status);
  const busy = S.libraryDeleteBusy;
  const remove = byId('deleteSelectedTracks');
  if (remove) {
    writeText(remove, count ? bulkText('deleteCount', { count }) : bulkText('deleteNone'));
    remove.disabled = !count || busy;
  }
  const clear = byId('clearTrackSelection');
  if (clear) clear.disabled = !count;
  const all = byId('selectFilteredTracks');
  if (all) all.disabled = !list.length;
  const undo = byId('undoLibraryDelete');
  if (undo) undo.disabled = !(Array.isArray(S.libraryUndo) && S.libraryUndo.length) || busy;
  for (const box of byId('libraryList')?.querySelectorAll('input[data-track-select]') || []) {
    box.checked = selected.has(box.getAttribute('data-track-select'));
  }
}

function selectFilteredTracks() {
  for (const t of filterLibrary()) if (t && t.id != null) S.librarySelection.add(t.id);
  renderLibrarySelection();
}

function clearTrackSelection() {
  S.librarySelection.clear();
  renderLibrarySelection();
}

function deletePreviewBox() {
  let box = byId('libraryDeletePreview');
  if (box) return box;
  const bar = byId('librarySelectionStatus')?.closest('.libraryBulkBar');
  const list = byId('libraryList');
  if (!bar && !list) return null;
  box = vmElement('div', null, { id: 'libraryDeletePreview', className: 'libraryDeletePreview panel' });
  box.hidden = true;
  if (bar) bar.after(box);
  else list.before(box);
  return box;
}

function deleteResultLine(text) {
  let line = byId('libraryDeleteResult');
  if (!line) {
    const anchor = byId('libraryDeletePreview') || deletePreviewBox();
    if (!anchor) return;
    line = vmElement('p', null, { id: 'libraryDeleteResult', className: 'small' });
    line.setAttribute('role', 'status');
    anchor.after(line);
  }
  writeText(line, text ?? '');
}

function hideDeletePreview() {
  const box = byId('libraryDeletePreview');
  if (!box) return;
  box.hidden = true;
  box.replaceChildren();
}

function dropPendingDeletion() {
  S.libraryDeletePending = null;
  hideDeletePreview();
}

function previewLine(ids) {
  const entries = removalEntries(ids).slice(0, BULK_PREVIEW_SHOWN + 1);
  const names = entries.slice(0, BULK_PREVIEW_SHOWN)
    .map(({ track }) => `${plainText(track.artist || bulkText('unknownArtist'))} — ${plainText(track.name || bulkText('untitled'))}`);
  return names.join(' · ') + (ids.size > BULK_PREVIEW_SHOWN ? ' · …' : '');
}

function drawDeletePreview(pending) {
  const box = deletePreviewBox();
  if (!box) return;
  const filtered = new Set(filterLibrary().map((t) => String(t?.id)));
  const hidden = pending.ids.filter((id) => !filtered.has(id)).length;
  const ids = new Set(pending.ids);
  const parts = [vmElement('h4', bulkText('previewTitle', { n: pending.count }))];
  if (hidden) parts.push(vmElement('p', bulkText('previewHidden', { hidden }), { className: 'small' }));
  parts.push(vmElement('p', bulkText('previewFrozen'), { className: 'small muted' }));
  const list = vmElement('p', null, { className: 'small libraryDeleteNames' });
  list.append(vmElement('b', bulkText('previewList')), ' ', textEl('span', previewLine(ids)));
  const confirm = vmCoreButton('confirmLibraryDelete', bulkText('confirm', { n: pending.count }), () => confirmLibraryDeletion());
  confirm.classList.add('danger');
  const cancel = vmCoreButton('cancelLibraryDelete', bulkText('cancel'), () => cancelLibraryDeletion());
  const actions = vmElement('div', null, { className: 'row wraprow' });
  actions.append(confirm, cancel);
  parts.push(list, actions);
  box.replaceChildren(...parts);
  box.hidden = false;
  confirm.focus();
}

function deleteLibrarySelection() {
  if (S.libraryDeleteBusy) return;
  pruneLibrarySelection();
  if (!S.librarySelection.size) {
    renderLibrarySelection();
    return;
  }
  const check = preflightRemoval(S.librarySelection);
  if (!check.ok) {
    showToast(preflightMessage(check), 'bad', 6500);
    return;
  }
  S.libraryDeletePending = { ids: check.ids, count: check.count, libraryLength: S.tracks.length, createdAt: Date.now() };
  drawDeletePreview(S.libraryDeletePending);
}

function cancelLibraryDeletion() {
  if (S.libraryDeleteBusy) return;
  dropPendingDeletion();
}

function setBulkBusy(busy) {
  for (const id of BULK_BUTTONS.concat(['confirmLibraryDelete', 'cancelLibraryDelete'])) {
    const button = byId(id);
    if (button) button.disabled = busy;
  }
  byId('libraryList')?.setAttribute('aria-busy', busy ? 'true' : 'false');
}

function bulkFailure(text) {
  deleteResultLine(text);
  reportFailure(text);
}

async function confirmLibraryDeletion() {
  const pending = S.libraryDeletePending;
  if (S.libraryDeleteBusy || !pending) return;
  const check = preflightRemoval(pending.ids);
  if (!check.ok || check.count !== pending.count) {
    dropPendingDeletion();
    const text = check.ok ? bulkText('selectionChanged') : preflightMessage(check);
    deleteResultLine(text);
    showToast(text, 'bad', 6500);
    return;
  }
  const ids = new Set(check.ids);
  const entries = removalEntries(ids);
  if (!entries.length) {
    dropPendingDeletion();
    renderLibrary();
    return;
  }
  S.libraryDeleteBusy = true;
  const title = bulkText('title');
  const before = S.tracks.length;
  let changed = false;
  let saved = false;
  showActivity(title, cleanText('checkpointing'), 3);
  setBulkBusy(true);
  deleteResultLine(bulkText('preparing', { n: entries.length }));
  try {
    await yieldUI();
    if (!(await vmCreateCheckpointV3(`Avant retrait de ${entries.length} piste(s) de la bibliothèque`))) {
      return bulkFailure(cleanText('checkpointFailed'));
    }
    setActivity(title, bulkText('updating'), 34);
    removeFromLibrary(ids);
    changed = true;
    S.librarySelection.clear();
    S.libraryDeletePending = null;
    if (ids.has(String(S.seedId))) S.seedId = '';
    closeNotebook();
    closeCleanup();
    hideDeletePreview();
    setActivity(title, cleanText('saving'), 62);
    await yieldUI();
    if (!(await save())) {
      restoreEntries(entries);
      changed = false;
      S.libraryUndo = null;
      redrawAfterRemoval();
      return bulkFailure(bulkText('saveFailed'));
    }
    saved = true;
    S.libraryUndo = entries;
    setActivity(title, bulkText('recount'), 84);
    await yieldUI();
    redrawAfterRemoval();
    announceLibraryChange('removal', check.ids);
    const done = bulkText('done', { n: entries.length, before, after: S.tracks.length });
    deleteResultLine(done);
    finishActivity(done, 'good', 1300);
    showToast(done, 'good');
  } catch (error) {
    if (changed && !saved) {
      restoreEntries(entries);
      S.libraryUndo = null;
    }
    deleteResultLine(bulkText('refreshError', { error: rawText(errorMessage(error)) }));
    failActivity(cleanText('aborted', { error: rawText(errorMessage(error)) }));
  } finally {
    S.libraryDeleteBusy = false;
    setBulkBusy(false);
    renderLibrarySelection();
    if (!byId('confirmLibraryDelete')) byId('undoLibraryDelete')?.focus();
  }
}

async function undoLibraryDeletion() {
  const entries = S.libraryUndo;
  if (S.libraryDeleteBusy || !(Array.isArray(entries) && entries.length)) return;
  S.libraryDeleteBusy = true;
  const title = bulkText('undoTitle');
  setBulkBusy(true);
  try {
    showActivity(title, bulkText('undoRestoring'), 8);
    await yieldUI();
    const n = restoreEntries(entries);
    S.libraryUndo = null;
    dropPendingDeletion();
    setActivity(title, bulkText('undoSaving'), 68);
    scanDuplicates();
    renderLibrary();
    renderQuality();
    const ok = await save();
    announceLibraryChange('restore', entries.map((e) => String(e.track?.id)));
    const text = bulkText(ok ? 'undoneSaved' : 'undoneUnsaved', { n, total: S.tracks.length });
    if (ok) finishActivity(text, 'good', 1250);
    else failActivity(text);
    showToast(text, ok ? 'good' : 'bad', ok ? 1250 : 6500);
  } catch (error) {
    reportFailure(bulkText('undoError', { error: rawText(errorMessage(error)) }));
  } finally {
    S.libraryDeleteBusy = false;
    setBulkBusy(false);
    renderLibrarySelection();
  }
}

function bindLibrarySelection() {
  const actions = {
    selectFilteredTracks, clearTrackSelection, deleteSelectedTracks: deleteLibrarySelection, undoLibraryDelete: undoLibraryDeletion,
  };
  for (const [id, fn] of Object.entries(actions)) {
    const button = byId(id);
    if (button) button.onclick = () => fn();
  }
  globalThis.VexMoraLibraryScreen?.browser?.on?.('selection', () => renderLibrarySelection());
  renderLibrarySelection();
}

onCore('bind', bindLibrarySelection);
onCore('render:library-selection', (filtered) => renderLibrarySelection(filtered));
