/* Set folders: labels the user files saved sets under. A folder never changes
   a set; it lives in its own storage entry, shared by every window of the
   origin. The model half runs without a page. */
(function (root) {
  'use strict';
  if (root.VexMoraSetFolders) return;

  const KEY = 'vexmora:set-folders:v1';
  const ALL = '@all';
  const UNFILED = '@unfiled';
  const NAME_MAX = 60;
  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

  const WORDS = Object.freeze({
    fr: {
      title: 'Vos dossiers', unfiled: 'Non classés', all: 'Tous les sets', newFolder: 'Nouveau dossier', name: 'Nom du dossier', create: 'Créer', cancel: 'Annuler',
      back: 'Retour aux dossiers', moveTo: 'Ranger dans', sets: 'sets', duplicate: 'Ce nom existe déjà.', writeFailure: 'Impossible d’enregistrer les dossiers.',
      empty: 'Aucun set dans ce dossier.', set: 'set',
    },
    en: {
      title: 'Your folders', unfiled: 'Unfiled', all: 'All sets', newFolder: 'New folder', name: 'Folder name', create: 'Create', cancel: 'Cancel',
      back: 'Back to folders', moveTo: 'Move to', sets: 'sets', duplicate: 'This name already exists.', writeFailure: 'Unable to save folders.',
      empty: 'No sets in this folder.', set: 'set',
    },
    es: {
      title: 'Tus carpetas', unfiled: 'Sin clasificar', all: 'Todos los sets', newFolder: 'Nueva carpeta', name: 'Nombre', create: 'Crear', cancel: 'Cancelar',
      back: 'Volver a carpetas', moveTo: 'Mover a', sets: 'sets', duplicate: 'El nombre ya existe.', writeFailure: 'No se pueden guardar las carpetas.',
      empty: 'No hay sets en esta carpeta.', set: 'set',
    },
    it: {
      title: 'Le tue cartelle', unfiled: 'Non classificati', all: 'Tutti i set', newFolder: 'Nuova cartella', name: 'Nome', create: 'Crea', cancel: 'Annulla',
      back: 'Torna alle cartelle', moveTo: 'Sposta in', sets: 'set', duplicate: 'Nome già esistente.', writeFailure: 'Impossibile salvare le cartelle.',
      empty: 'Nessun set nella cartella.', set: 'set',
    },
    'zh-CN': {
      title: '曲目集文件夹', unfiled: '未分类', all: '全部曲目集', newFolder: '新建文件夹', name: '文件夹名称', create: '创建', cancel: '取消',
      back: '返回文件夹', moveTo: '移动到', sets: '曲目集', duplicate: '名称已存在。', writeFailure: '无法保存文件夹。',
      empty: '此文件夹暂无曲目集。', set: '曲目集',
    },
  });

  const words = (locale) => WORDS[locale] || WORDS.fr;
  const empty = () => ({ folders: [], assignments: {} });

  // A stored value is taken only whole; anything unreadable keeps what was held.
  function read(text, held) {
    const fallback = held || empty();
    if (typeof text !== 'string') return fallback;
    let value;
    try { value = JSON.parse(text); } catch (e) { return fallback; }
    if (!isObject(value) || !Array.isArray(value.folders) || !isObject(value.assignments)) return fallback;
    const folders = value.folders.filter((f) => isObject(f) && typeof f.id === 'string' && typeof f.name === 'string').map((f) => ({ id: f.id, name: f.name }));
    return { folders, assignments: { ...value.assignments } };
  }

  const folderIds = (data) => data.folders.map((f) => f.id);

  function folderFor(data, setId) {
    const id = data.assignments[String(setId)];
    return typeof id === 'string' && folderIds(data).includes(id) ? id : UNFILED;
  }

  // {error} or {data}; the names compare trimmed and lower-cased by the locale's rules.
  function withFolder(data, name, id, locale) {
    const clean = typeof name === 'string' ? name.trim() : '';
    if (!clean || clean.length > NAME_MAX) return { error: 'invalid' };
    const lower = (text) => { try { return text.toLocaleLowerCase(locale || undefined); } catch (e) { return text.toLowerCase(); } };
    if (data.folders.some((f) => lower(f.name.trim()) === lower(clean))) return { error: 'duplicate' };
    return { data: { folders: [...data.folders, { id, name: clean }], assignments: { ...data.assignments } } };
  }

  // The moved copy, or null when the target is neither "@unfiled" nor a folder.
  function moved(data, setId, target) {
    const assignments = { ...data.assignments };
    if (target === UNFILED) delete assignments[String(setId)];
    else if (folderIds(data).includes(target)) assignments[String(setId)] = target;
    else return null;
    return { folders: data.folders.slice(), assignments };
  }

  const model = Object.freeze({ KEY, ALL, UNFILED, NAME_MAX, WORDS, words, read, folderFor, withFolder, moved });

  // ---------------------------------------------------------------- page half

  const doc = root.document;
  if (!doc || typeof root.requestAnimationFrame !== 'function') {
    root.VexMoraSetFolders = Object.freeze({ model, refresh() {} });
    return;
  }

  const PANEL = 'vmUxPanel-saved-saved';
  let data = empty();
  let loaded = false;
  let status = '';
  let frame = 0;
  const listeners = [];

  const locale = () => (root.VexMoraI18n && typeof root.VexMoraI18n.getLocale === 'function' ? root.VexMoraI18n.getLocale() : 'fr');
  const say = () => words(locale());

  function load() {
    try { data = read(root.localStorage.getItem(KEY), data); } catch (e) { /* the storage is closed: keep what is held */ }
    loaded = true;
  }

  function write(next) {
    try {
      root.localStorage.setItem(KEY, JSON.stringify(next));
    } catch (e) {
      status = say().writeFailure;
      refresh();
      return false;
    }
    data = next;
    status = '';
    refresh();
    return true;
  }

  function refresh() {
    if (frame) return;
    frame = root.requestAnimationFrame(() => {
      frame = 0;
      const panel = doc.getElementById(PANEL);
      if (!panel || panel.hidden || panel.closest('.section:not(.active)')) return;
      for (const fn of listeners.slice()) fn();
    });
  }

  function move(setId, target) {
    if (!loaded) load();
    const next = moved(data, setId, target);
    return next ? write(next) : false;
  }

  // ---- the dialog

  function field(dialog) {
    return dialog.querySelector('#vmFolderName');
  }

  function dialogNode() {
    let dialog = doc.getElementById('vmFolderDialog');
    if (dialog) return dialog;
    dialog = doc.createElement('dialog');
    dialog.id = 'vmFolderDialog';
    dialog.className = 'vm-folder-dialog';
    dialog.setAttribute('data-i18n-ignore', '');
    const form = doc.createElement('form');
    form.method = 'dialog';
    const title = doc.createElement('h2');
    title.id = 'vmFolderDialogTitle';
    dialog.setAttribute('aria-labelledby', title.id);
    const label = doc.createElement('label');
    label.htmlFor = 'vmFolderName';
    const input = doc.createElement('input');
    input.id = 'vmFolderName';
    input.type = 'text';
    input.required = true;
    input.maxLength = NAME_MAX;
    input.autocomplete = 'off';
    const line = doc.createElement('p');
    line.className = 'vm-folder-status';
    line.setAttribute('role', 'status');
    const actions = doc.createElement('div');
    actions.className = 'vm-folder-actions';
    const cancel = doc.createElement('button');
    cancel.type = 'button';
    cancel.value = 'cancel';
    cancel.className = 'btn';
    cancel.setAttribute('data-vm-safe-managed', '');
    const create = doc.createElement('button');
    create.type = 'submit';
    create.className = 'btn primary';
    create.setAttribute('data-vm-safe-managed', '');
    actions.append(cancel, create);
    form.append(title, label, input, line, actions);
    dialog.appendChild(form);
    input.addEventListener('input', () => input.setCustomValidity(''));
    cancel.addEventListener('click', () => dialog.close());
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      submit(dialog);
    });
    doc.body.appendChild(dialog);
    return dialog;
  }

  function paintDialog(dialog) {
    const w = say();
    dialog.querySelector('h2').textContent = w.newFolder;
    dialog.querySelector('label').textContent = w.name;
    dialog.querySelector('.vm-folder-actions button[type="button"]').textContent = w.cancel;
    dialog.querySelector('.vm-folder-actions button[type="submit"]').textContent = w.create;
    dialog.querySelector('.vm-folder-status').textContent = status;
  }

  function submit(dialog) {
    const input = field(dialog);
    if (!input.value.trim()) return;
    if (!loaded) load();
    const result = withFolder(data, input.value, root.crypto.randomUUID(), locale());
    if (result.error === 'duplicate') {
      input.setCustomValidity(say().duplicate);
      input.reportValidity();
      return;
    }
    if (result.error) return;
    if (write(result.data)) dialog.close();
    else paintDialog(dialog);
  }

  // Opens the dialog with an empty name; `onClose` runs once it closes.
  function openDialog(onClose) {
    if (!loaded) load();
    const dialog = dialogNode();
    const input = field(dialog);
    input.value = '';
    input.setCustomValidity('');
    paintDialog(dialog);
    if (typeof onClose === 'function') dialog.addEventListener('close', () => onClose(), { once: true });
    if (!dialog.open) dialog.showModal();
    input.focus();
  }

  function current() {
    if (!loaded) load();
    return data;
  }

  for (const name of ['vexmora:sets-rendered', 'vexmora:language-changed']) root.addEventListener(name, refresh);
  for (const name of ['input', 'change']) {
    doc.addEventListener(name, (event) => {
      const panel = doc.getElementById(PANEL);
      const mine = event.target instanceof root.Element && event.target.closest('#vmMesSets');
      if (panel && !mine && event.target instanceof root.Node && panel.contains(event.target)) refresh();
    }, true);
  }
  root.addEventListener('storage', (event) => {
    if (event.key !== KEY && event.key !== null) return;
    load();
    refresh();
  });

  root.VexMoraSetFolders = Object.freeze({
    model,
    refresh,
    // Members the My sets screen runs its folder actions through.
    current,
    folderFor: (setId) => folderFor(current(), setId),
    move,
    openDialog,
    status: () => status,
    onRepaint: (fn) => { if (typeof fn === 'function') listeners.push(fn); },
  });
})(typeof window !== 'undefined' ? window : globalThis);
