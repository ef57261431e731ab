/* Small interaction refinements of the screens, loaded by the presentation chain.
   Each concern below stands on its own. */

/* ---- The LIVE help menu: the "?" before the full-screen button of the LIVE header. */
(function (root) {
  'use strict';
  const doc = root.document;
  const I = root.VexMoraI18n;
  const router = root.VexMoraProductUX;
  const safety = root.VexMoraSafety;
  // The LIVE header must already hold its full-screen button; without it, or
  // without the services the menu needs, the shell finds no menu to close.
  if (!doc || !I || !router || !safety || typeof safety.button !== 'function') return;
  const fullscreen = doc.getElementById('vmLiveFullscreen');
  if (!fullscreen || doc.getElementById('vm617Help')) return;

  const LANGS = ['fr', 'en', 'es', 'it', 'zh-CN'];
  const GROUPS = [
    ['Démarrer', 'Start', 'Empezar', 'Iniziare', '开始'],
    ['Apprendre', 'Learn', 'Aprender', 'Imparare', '学习'],
    ['Assistance', 'Support', 'Asistencia', 'Assistenza', '支持'],
  ];
  // [entry texts], [subtitle texts], icon, action
  const ENTRIES = [
    [['Guide de démarrage', 'Getting started', 'Guía de inicio', 'Guida introduttiva', '入门指南'],
      ['Importer, préparer, écouter', 'Import, prepare, listen', 'Importar, preparar, escuchar', 'Importare, preparare, ascoltare', '导入、准备、试听'], 'page', 1],
    [['Configuration de la bibliothèque', 'Library setup', 'Configuración de la biblioteca', 'Configurazione della libreria', '曲库设置'],
      ['Dossier local et collection XML', 'Local folder and XML collection', 'Carpeta local y colección XML', 'Cartella locale e collezione XML', '本地文件夹和 XML 曲库'], 'folder', 3],
    [['Premiers pas en LIVE', 'First steps in LIVE', 'Primeros pasos en LIVE', 'Primi passi in LIVE', 'LIVE 入门'],
      ['Rekordbox, Bridge et deux assistants', 'Rekordbox, Bridge and two assistants', 'Rekordbox, Bridge y dos asistentes', 'Rekordbox, Bridge e due assistenti', 'Rekordbox、Bridge 和两个助手'], 'play', 31],
    [['Manuel utilisateur illustré', 'Illustrated user manual', 'Manual de usuario ilustrado', 'Manuale utente illustrato', '图文用户手册'],
      ['Procédures et captures agrandissables', 'Steps and zoomable screenshots', 'Procedimientos y capturas ampliables', 'Procedure e schermate ingrandibili', '操作步骤和可放大的截图'], 'book', null],
    [['Raccourcis clavier', 'Keyboard shortcuts', 'Atajos de teclado', 'Scorciatoie da tastiera', '键盘快捷键'],
      ['Menus, recherche et navigation', 'Menus, search and navigation', 'Menús, búsqueda y navegación', 'Menu, ricerca e navigazione', '菜单、搜索和导航'], 'keyboard', 33],
    [['Tutoriels DJ', 'DJ tutorials', 'Tutoriales DJ', 'Tutorial DJ', 'DJ 教程'],
      ['Transitions, NEXT et Mix Coach', 'Transitions, NEXT and Mix Coach', 'Transiciones, NEXT y Mix Coach', 'Transizioni, NEXT e Mix Coach', '过渡、NEXT 和 Mix Coach'], 'screen', 30],
    [['Dépannage', 'Troubleshooting', 'Solución de problemas', 'Risoluzione dei problemi', '故障排除'],
      ['Disque, lecture et détection LIVE', 'Drive, playback and LIVE detection', 'Disco, reproducción y detección LIVE', 'Disco, riproduzione e rilevamento LIVE', '磁盘、播放和 LIVE 检测'], 'wrench', 27],
    [['Diagnostics', 'Diagnostics', 'Diagnóstico', 'Diagnostica', '诊断'],
      ['Ouvrir les contrôles existants', 'Open existing checks', 'Abrir las comprobaciones existentes', 'Apri i controlli esistenti', '打开现有检查'], 'pulse', 'diag'],
    [['À propos de Quarnel', 'About Quarnel', 'Acerca de Quarnel', 'Informazioni su Quarnel', '关于 Quarnel'],
      ['Version de l’application', 'Application version', 'Versión de la aplicación', 'Versione dell’applicazione', '应用版本'], 'info', 'about'],
  ];
  const ICONS = {
    page: 'M7 3h7l4 4v14H7z M14 3v4h4',
    folder: 'M3 7h6l2 2h10v10H3z',
    play: 'M8 5l11 7-11 7z',
    book: 'M12 6c-2-1.5-5-2-8-2v14c3 0 6 .5 8 2 2-1.5 5-2 8-2V4c-3 0-6 .5-8 2z M12 6v14',
    keyboard: 'M3 7h18v10H3z M7 11h1 M11 11h1 M15 11h1 M8 14h8',
    screen: 'M3 5h18v11H3z M9 20h6 M12 16v4',
    wrench: 'M14 6a4 4 0 0 0 5 5l-8 8-3-3 8-8a4 4 0 0 1-2-2z',
    pulse: 'M3 12h4l2-5 4 10 2-5h6',
    info: 'M12 3a9 9 0 1 0 0 18 9 9 0 1 0 0-18z M12 11v6 M12 7.5v.5',
  };
  const SVG = 'http://www.w3.org/2000/svg';
  const GAP_PX = 7;

  const state = { menu: null, button: null, open: false, origin: null, placed: '', following: false };

  function lang() {
    const index = LANGS.indexOf(I.getLocale());
    return index < 0 ? 0 : index;
  }

  function icon(name) {
    const svg = doc.createElementNS(SVG, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('width', '24');
    svg.setAttribute('height', '24');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('class', 'vm617-help-icon');
    const path = doc.createElementNS(SVG, 'path');
    path.setAttribute('d', ICONS[name]);
    svg.appendChild(path);
    return svg;
  }

  function buildMenu() {
    const menu = doc.createElement('div');
    menu.id = 'vm617HelpMenu';
    menu.className = 'vm617-help-menu vm21-help';
    menu.setAttribute('role', 'menu');
    menu.hidden = true;
    GROUPS.forEach((group, g) => {
      const section = doc.createElement('section');
      section.className = 'vm617-help-group';
      const heading = doc.createElement('h3');
      heading.setAttribute('data-vm21-group', String(g));
      section.appendChild(heading);
      for (let i = g * 3; i < g * 3 + 3; i += 1) {
        const item = doc.createElement('button');
        item.type = 'button';
        item.setAttribute('role', 'menuitem');
        item.setAttribute('data-vm21-help', String(i));
        item.setAttribute('data-vm-safe-managed', '1');
        const words = doc.createElement('span');
        words.className = 'vm617-help-words';
        const title = doc.createElement('strong');
        const subtitle = doc.createElement('small');
        words.append(title, subtitle);
        item.append(icon(ENTRIES[i][2]), words);
        item.addEventListener('click', () => run(i));
        section.appendChild(item);
      }
      menu.appendChild(section);
    });
    menu.addEventListener('keydown', onMenuKey);
    doc.body.appendChild(menu);
    return menu;
  }

  function translate() {
    const l = lang();
    state.menu.querySelectorAll('[data-vm21-group]').forEach((heading) => {
      heading.textContent = GROUPS[Number(heading.getAttribute('data-vm21-group'))][l];
    });
    state.menu.querySelectorAll('[data-vm21-help]').forEach((item) => {
      const [titles, subtitles] = ENTRIES[Number(item.getAttribute('data-vm21-help'))];
      item.querySelector('strong').textContent = titles[l];
      item.querySelector('small').textContent = subtitles[l];
      item.setAttribute('aria-label', titles[l]);
    });
  }

  // The classic preview bar sits along the bottom: the menu stops above it. The
  // player's own bar hides the first one once it is mounted.
  function playerTop() {
    for (const bar of [doc.querySelector('[data-vm-player-form="classic"]'), doc.getElementById('persistentPlayer')]) {
      if (!bar) continue;
      const mode = bar.getAttribute('data-vm-player-mode');
      if (mode && mode !== 'classic') continue;
      const box = bar.getBoundingClientRect();
      if (bar.getClientRects().length && box.height > 0) return box.top;
    }
    return null;
  }

  function place() {
    const box = state.button.getBoundingClientRect();
    const width = root.innerWidth;
    const height = root.innerHeight;
    const top = playerTop();
    const limit = top === null ? height : top;
    const at = {
      position: 'fixed',
      top: `${Math.round(box.bottom + GAP_PX)}px`,
      right: `${Math.max(10, width - box.right)}px`,
      maxHeight: `${Math.max(180, Math.min(height - 14, limit) - box.bottom - 16)}px`,
    };
    const key = JSON.stringify(at);
    if (key === state.placed) return;
    state.placed = key;
    Object.assign(state.menu.style, at);
  }

  // The button may move while the menu is open (the screen still laying out, a
  // scroll, the player appearing): the menu follows it frame by frame.
  function follow() {
    state.following = state.open;
    if (!state.open) return;
    place();
    root.requestAnimationFrame(follow);
  }

  const items = () => Array.from(state.menu.querySelectorAll('[role="menuitem"]'));

  function show() {
    place();
    state.menu.hidden = false;
    state.open = true;
    state.button.setAttribute('aria-expanded', 'true');
    items()[0].focus();
    if (!state.following) root.requestAnimationFrame(follow);
    state.following = true;
  }

  function hide(refocus) {
    if (!state.open) return;
    state.menu.hidden = true;
    state.open = false;
    state.button.setAttribute('aria-expanded', 'false');
    if (refocus && state.origin && typeof state.origin.focus === 'function') state.origin.focus();
  }

  function toggle() {
    state.origin = state.button;
    if (state.open) hide(true);
    else show();
  }

  function onMenuKey(event) {
    const list = items();
    const at = list.indexOf(doc.activeElement);
    let next = null;
    if (event.key === 'Escape') {
      event.preventDefault();
      hide(true);
      return;
    }
    if (event.key === 'ArrowDown') next = list[(at + 1) % list.length];
    else if (event.key === 'ArrowUp') next = list[(at - 1 + list.length) % list.length];
    else if (event.key === 'Home') next = list[0];
    else if (event.key === 'End') next = list[list.length - 1];
    if (!next) return;
    event.preventDefault();
    next.focus();
  }

  function chapter(n) {
    hide(false);
    router.navigate('manual');
    const search = doc.getElementById('manualSearch') || doc.getElementById('vm14616ManualSearch');
    if (search) {
      search.value = '';
      search.dispatchEvent(new Event('input', { bubbles: true }));
    }
    const target = doc.getElementById(n === null || n === undefined ? 'manualTop' : `vm14616ManualChapter${n}`);
    if (!target) return;
    target.hidden = false;
    const fold = target.querySelector('details');
    if (fold) fold.open = true;
    target.tabIndex = -1;
    target.focus({ preventScroll: true });
    target.scrollIntoView({ block: 'start' });
  }

  const versionLine = (version) => (version ? `Quarnel · ${version}` : 'Quarnel');

  function paintVersion(node) {
    const version = root.VexMoraVersion;
    let known = '';
    try { known = version?.value?.() || ''; } catch (error) { known = ''; }
    node.textContent = versionLine(known);
    // Opened before the host answered: the line follows once the version is read.
    if (!known && version?.ready) version.ready.then((value) => { node.textContent = versionLine(value); }, () => {});
  }

  function about() {
    hide(false);
    doc.getElementById('vm617HelpInfo')?.remove();
    const dialog = doc.createElement('dialog');
    dialog.id = 'vm617HelpInfo';
    dialog.className = 'vm617-dialog';
    dialog.setAttribute('aria-labelledby', 'vm617HelpInfoTitle');
    const title = doc.createElement('h2');
    title.id = 'vm617HelpInfoTitle';
    I.keyText(title, 'micro.help.about');
    const version = doc.createElement('p');
    version.className = 'vm617-version';
    paintVersion(version);
    const close = safety.button('action.close', () => dialog.close(), 'btn primary');
    dialog.append(title, version, close);
    // Escape, the cross and the button all end here.
    dialog.addEventListener('close', () => {
      dialog.remove();
      state.button.focus();
    });
    doc.body.appendChild(dialog);
    dialog.showModal();
    close.focus();
  }

  function run(index) {
    const action = ENTRIES[index][3];
    if (action === 'diag') {
      hide(false);
      router.navigate('diag');
    } else if (action === 'about') {
      about();
    } else {
      chapter(action);
    }
  }

  function install() {
    const button = safety.button('micro.help.tooltip', toggle, 'btn vm617-help-button');
    button.id = 'vm617Help';
    button.textContent = '?';
    I.keyAttr(button, 'title', 'micro.help.tooltip');
    button.setAttribute('aria-haspopup', 'menu');
    button.setAttribute('aria-controls', 'vm617HelpMenu');
    button.setAttribute('aria-expanded', 'false');
    fullscreen.before(button);
    state.button = button;
    state.menu = buildMenu();
    translate();
    root.addEventListener('vexmora:language-changed', translate);
    root.addEventListener('vexmora:navigation', () => hide(false));
    doc.addEventListener('click', (event) => {
      if (state.open && !state.menu.contains(event.target) && !button.contains(event.target)) hide(false);
    });
    try { root.VexMoraVersion?.paint?.(); } catch (error) { /* the version marks are optional */ }
    doc.body.dataset.vmMicroUX = 'r14.61.7.1';
  }

  install();
  root.VexMoraHelp21 = {
    open(owner) {
      state.origin = owner && typeof owner.focus === 'function' ? owner : state.button;
      if (!state.open) show();
    },
    close: () => hide(false),
    chapter,
  };
})(window);

/* ---- The folder connection dialog: each stage of a music-folder preparation,
   painted before the host is told it may go on. */
(function (root) {
  'use strict';
  const doc = root.document;
  const I = root.VexMoraI18n;
  const safety = root.VexMoraSafety;
  if (!doc || !I || !root.VexMoraProductUX || !safety || root.VexMoraFolderFeedback) return;

  const ACK_PREFIX = 'vexmora-folder-painted-';
  const PROGRESS_STAGES = { checking: 'micro.folder.checking', analysing: 'micro.folder.analysing' };
  const state = { dialog: null, path: null, status: null, actions: null, review: null, origin: null };

  function paintWait() {
    const frame = () => new Promise((resolve) => root.requestAnimationFrame(() => resolve()));
    return frame().then(frame).then(() => new Promise((resolve) => root.setTimeout(resolve, 0)));
  }

  function onCancelRequest(event) {
    const stage = state.dialog?.getAttribute('data-stage');
    event.preventDefault();
    if (state.review || stage === 'error') close();
  }

  function onKey(event) {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    const first = state.actions?.firstElementChild;
    if (state.review && first && doc.activeElement === first) close();
  }

  function open(folder) {
    if (!state.dialog) {
      state.origin = doc.activeElement;
      const dialog = doc.createElement('dialog');
      dialog.id = 'vm617FolderFeedback';
      dialog.className = 'vm617-dialog vm617-folder-dialog';
      dialog.setAttribute('aria-labelledby', 'vm617FolderTitle');
      const title = doc.createElement('h2');
      title.id = 'vm617FolderTitle';
      I.keyText(title, 'micro.folder.title');
      state.path = doc.createElement('p');
      state.path.className = 'vm617-folder-path';
      const selected = doc.createElement('p');
      selected.className = 'vm617-folder-selected';
      I.keyText(selected, 'micro.folder.selected');
      state.status = doc.createElement('p');
      state.status.id = 'vm617FolderStatus';
      state.status.setAttribute('aria-live', 'polite');
      state.actions = doc.createElement('div');
      state.actions.className = 'vm617-dialog-actions';
      dialog.append(title, state.path, selected, state.status, state.actions);
      dialog.addEventListener('cancel', onCancelRequest);
      dialog.addEventListener('keydown', onKey);
      doc.body.appendChild(dialog);
      dialog.showModal();
      state.dialog = dialog;
    }
    if (folder !== undefined && folder !== null) I.text(state.path, I.raw(String(folder)));
    return state.dialog;
  }

  function stage(name, key, params) {
    state.dialog.setAttribute('data-stage', name);
    state.actions.replaceChildren();
    I.keyText(state.status, key, params);
  }

  function close() {
    const dialog = state.dialog;
    if (!dialog) return;
    const review = state.review;
    state.dialog = null;
    state.review = null;
    if (dialog.open) dialog.close();
    dialog.remove();
    if (review) review(false);
    const origin = state.origin;
    state.origin = null;
    if (origin && origin.isConnected && typeof origin.focus === 'function') origin.focus();
  }

  async function checking(folder) {
    open(folder);
    stage('checking', 'micro.folder.checking');
    await paintWait();
  }

  function review(preparation) {
    open(preparation?.root);
    if (state.review) state.review(false);
    const files = Number(preparation?.files) || 0;
    if (files > 0) stage('ready', 'micro.folder.ready', { n: files });
    else stage('empty', 'micro.folder.empty');
    return new Promise((resolve) => {
      state.review = resolve;
      const cancel = safety.button('product.sets.cancel', close, 'btn');
      state.actions.append(cancel);
      if (files > 0) {
        const confirm = safety.button('wx.folder.confirm', () => {
          state.review = null;
          close();
          resolve(true);
        }, 'btn primary');
        confirm.id = 'vm617FolderConfirm';
        state.actions.append(confirm);
      }
      cancel.focus();
    });
  }

  function errorKey(text) {
    if (text.includes('FOLDER_OFFLINE')) return 'micro.folder.offline';
    if (text.includes('FOLDER_FEEDBACK_TIMEOUT')) return 'micro.folder.paintFailure';
    return 'micro.folder.inaccessible';
  }

  function error(failure) {
    const text = String(failure && typeof failure === 'object' && 'message' in failure ? failure.message : failure ?? '');
    open();
    if (state.review) {
      state.review(false);
      state.review = null;
    }
    stage('error', errorKey(text));
    const done = safety.button('action.close', close, 'btn primary');
    state.actions.append(done);
    done.focus();
  }

  // The host waits for this acknowledgement before the long listing starts.
  async function onProgress(event) {
    const payload = event && event.payload !== undefined ? event.payload : event;
    const key = PROGRESS_STAGES[payload?.stage];
    const ack = String(payload?.ack ?? '');
    if (!key || !ack.startsWith(ACK_PREFIX)) return;
    try {
      const dialog = open(payload.root);
      stage(payload.stage, key);
      await paintWait();
      if (state.dialog === dialog) await root.__QUARNEL__.event.emit(ack, {});
    } catch (failure) {
      error(failure);
    }
  }

  const host = root.__QUARNEL__;
  const ready = host && host.event && typeof host.event.listen === 'function'
    ? Promise.resolve(host.event.listen('vexmora-folder-progress', onProgress)).then(() => undefined)
    : Promise.resolve();

  root.VexMoraFolderFeedback = { checking, review, close, error, ready, isOpen: () => !!state.dialog };
})(window);
