/* The music-folder client of the desktop program: the settings panel, choosing
   and confirming a folder, restoring the saved one at start, rescans, extra
   folders, the host's pending checks, the access errors and the diagnostic. */
(function (root) {
  'use strict';
  const doc = root.document;
  const host = root.__QUARNEL__;
  const bridge = root.VexMoraBridge;
  const I = root.VexMoraI18n;
  const hooks = root.VexMoraNativeHooks;
  if (!doc || !root.VEXMORA_DESKTOP || !host?.core?.invoke || !bridge || !I || !hooks) return;

  const LOCALES = ['fr', 'en', 'es', 'it', 'zh-CN'];
  const PHASES = {
    authorized: ['Dossier autorisé', 'Folder authorized', 'Carpeta autorizada', 'Cartella autorizzata', '文件夹已授权'],
    scan: ['Recherche des fichiers', 'Scanning files', 'Buscando archivos', 'Ricerca dei file', '正在扫描文件'],
    index: ['Indexation', 'Indexing', 'Indexación', 'Indicizzazione', '正在索引'],
    ready: ['Prêt', 'Ready', 'Listo', 'Pronto', '就绪'],
    offline: ['Disque déconnecté', 'Drive disconnected', 'Disco desconectado', 'Disco scollegato', '磁盘已断开'],
    error: ['Erreur du dossier', 'Folder error', 'Error de la carpeta', 'Errore della cartella', '文件夹错误'],
    choose: ['Choix du dossier', 'Choose folder', 'Elegir carpeta', 'Scelta della cartella', '选择文件夹'],
    confirm: ['Confirmation attendue', 'Awaiting confirmation', 'Esperando confirmación', 'In attesa di conferma', '等待确认'],
    waiting: ['En attente de vérification', 'Awaiting verification', 'Esperando verificación', 'In attesa di verifica', '等待验证'],
  };
  const INDEX_TEXTS = [
    ['Bibliothèque restaurée — fichiers connus disponibles', 'Library restored — known files available', 'Biblioteca restaurada — archivos conocidos disponibles', 'Libreria ripristinata — file noti disponibili', '曲库已恢复 — 已知文件可用'],
    ['Restauration de l’index enregistré', 'Restoring saved index', 'Restaurando el índice guardado', 'Ripristino dell’indice salvato', '正在恢复已保存的索引'],
    ['Recherche complète des fichiers', 'Full file search', 'Búsqueda completa de archivos', 'Ricerca completa dei file', '完整搜索文件'],
    ['Parcourir à nouveau tout le dossier autorisé ? Cette recherche peut être longue. Aucun fichier musical ne sera modifié.', 'Search the entire authorized folder again? This may take a while. No music file will be changed.', '¿Recorrer de nuevo toda la carpeta autorizada? Esta búsqueda puede tardar. No se modificará ningún archivo de música.', 'Esplorare di nuovo tutta la cartella autorizzata? La ricerca può richiedere tempo. Nessun file musicale verrà modificato.', '要重新搜索整个已授权的文件夹吗？这可能需要一些时间。不会更改任何音乐文件。'],
    ['Les fichiers connus sont restaurés au démarrage. Leur accès est vérifié à la demande.', 'Known files are restored at startup. Access is checked on demand.', 'Los archivos conocidos se restauran al iniciar. Su acceso se verifica bajo demanda.', 'I file noti vengono ripristinati all’avvio. Il loro accesso viene verificato su richiesta.', '已知文件在启动时恢复。访问权限按需检查。'],
    ['Vérifications ciblées en cours', 'Targeted checks in progress', 'Verificaciones específicas en curso', 'Verifiche mirate in corso', '正在进行定向检查'],
  ];
  const WORDS = {
    diagnostic: ['Exporter le diagnostic du disque', 'Export disk diagnostic', 'Exportar el diagnóstico del disco', 'Esporta la diagnostica del disco', '导出磁盘诊断'],
    readErrors: ['Erreurs de lecture Windows', 'Windows read errors', 'Errores de lectura de Windows', 'Errori di lettura Windows', 'Windows 读取错误'],
    excluded: ['Dossiers système exclus', 'Excluded system directories', 'Carpetas del sistema excluidas', 'Cartelle di sistema escluse', '已排除的系统文件夹'],
    readNote: ['Les chemins en erreur sont ignorés temporairement. Aucun fichier ni disque réparé. Reconnecter le dossier autorise un nouvel essai.', 'Failed paths are temporarily skipped. No file or drive was repaired. Reconnect the folder to retry.', 'Las rutas con error se omiten temporalmente. No se ha reparado ningún archivo ni disco. Volver a conectar la carpeta permite un nuevo intento.', 'I percorsi in errore vengono ignorati temporaneamente. Nessun file o disco è stato riparato. Ricollegare la cartella consente un nuovo tentativo.', '出错的路径会被暂时跳过。没有修复任何文件或磁盘。重新连接文件夹即可重试。'],
    history: ['Historique des chemins en erreur', 'Path error history', 'Historial de rutas con error', 'Cronologia dei percorsi in errore', '出错路径历史'],
    extraTitle: ['Autres disques ou dossiers de ta musique', 'Other drives or folders of your music', 'Otros discos o carpetas de tu música', 'Altri dischi o cartelle della tua musica', '音乐所在的其他磁盘或文件夹'],
    unplugged: ['débranché', 'unplugged', 'desconectado', 'scollegato', '未连接'],
    remove: ['Retirer', 'Remove', 'Quitar', 'Rimuovi', '移除'],
    addExtra: ['Ajouter un disque ou un dossier', 'Add a drive or folder', 'Añadir un disco o una carpeta', 'Aggiungi un disco o una cartella', '添加磁盘或文件夹'],
    verifyTitle: ['Vérifier mes fichiers locaux', 'Check my local files', 'Verificar mis archivos locales', 'Verifica i miei file locali', '检查我的本地文件'],
    verifyDetail: ['Comparaison XML avec l’index Windows existant', 'Comparing the XML with the existing Windows index', 'Comparación del XML con el índice de Windows existente', 'Confronto dell’XML con l’indice Windows esistente', '正在将 XML 与现有 Windows 索引比较'],
    verifyNoIndex: ['Index Windows indisponible · reconnectez le dossier dans Réglages', 'Windows index unavailable · reconnect the folder in Settings', 'Índice de Windows no disponible · vuelve a conectar la carpeta en Ajustes', 'Indice Windows non disponibile · ricollega la cartella in Impostazioni', 'Windows 索引不可用 · 请在设置中重新连接文件夹'],
  };
  const JOURNAL_KEY = 'vexmora:stu8:diagnostic:v1';
  const JOURNAL_SIZE = 40;
  const RESTORE_BLOCK_MS = 30000;
  const PENDING_RETRY_MS = 2000;
  const CHECKS_QUIET_MS = 100;
  const BOOT_STEP_MS = 100;
  const BOOT_TRIES = 120;
  const CHANGED = 'FOLDER_CHANGED_DURING_RESTORE';

  // ---- model: texts, keys and the journal ------------------------------------

  function lang() {
    const locale = String(I.getLocale?.() || 'fr');
    const at = LOCALES.indexOf(locale);
    if (at >= 0) return at;
    return locale.startsWith('zh') ? 4 : 1;
  }
  const word = (name) => WORDS[name][lang()];
  const indexText = (n) => INDEX_TEXTS[n][lang()];
  const rootKey = (path) => String(path ?? '').replace(/\\/g, '/').replace(/\/$/, '').toLowerCase();
  const errorText = (error) => String(error && typeof error === 'object' && 'message' in error ? error.message : error ?? '');
  const now = () => Date.now();

  function phaseText(phase, progress) {
    const p = progress || {};
    if (phase === 'restored') return `${indexText(0)} · ${p.files ?? 0}`;
    if (phase === 'restore') return indexText(1);
    if (phase === 'checks') return indexText(5);
    const base = (PHASES[phase] || PHASES.authorized)[lang()];
    if (phase === 'scan') return `${base} · ${p.files ?? 0} / ${p.visited ?? 0}`;
    if (phase === 'index') return `${base} · ${p.indexed ?? 0} / ${p.total ?? 0}`;
    if (phase === 'waiting') return `${base} · ${p.pendingChecks ?? 0}`;
    if (phase === 'ready') return `${base} · ${p.files ?? 0}`;
    return base;
  }

  function readJournal() {
    try {
      const list = JSON.parse(root.localStorage.getItem(JOURNAL_KEY) || '[]');
      return Array.isArray(list) ? list.filter((e) => e && typeof e === 'object').slice(-(JOURNAL_SIZE - 1)) : [];
    } catch (error) {
      return [];
    }
  }

  const journal = readJournal();

  function note(event, detail) {
    journal.push({ at: new Date().toISOString(), version: 'STU21', event, ...detail });
    journal.splice(0, Math.max(0, journal.length - JOURNAL_SIZE));
    try { root.localStorage.setItem(JOURNAL_KEY, JSON.stringify(journal)); } catch (error) { /* a full storage keeps the page's copy */ }
  }

  // ---- state ----------------------------------------------------------------

  const st = {
    last: { configured: false, connected: false, root: null, state: 'none' },
    phase: 'authorized',
    busy: false,
    lastError: null,
    progress: null,
    durations: {},
    workingRoot: null,
    restoreTask: null,
    restoreFailed: false,
    failedRoot: null,
    retryAfter: 0,
    pendingRetryAt: 0,
    pendingCompletion: false,
    fileAccess: null,
    excludedDirectories: 0,
    waitingPaths: [],
    extraRoots: [],
    preflight: null,
    earlyScan: null,
    accessRead: null,
    checksTimer: null,
    verifying: null,
    artwork: null,
    indexWarning: null,
    startedAt: now(),
  };
  const ui = {};

  const invoke = (cmd, args) => Promise.resolve().then(() => host.core.invoke(cmd, args));
  const elapsed = (since) => Math.round(performance.now() - since);
  const t = (key, params) => I.t(key, params);

  // ---- painting -------------------------------------------------------------

  function show(el, text) {
    if (el) I.text(el, I.raw(String(text)));
  }

  function paintState() {
    const configured = st.last.configured;
    if (ui.choose) {
      I.keyText(ui.choose, configured ? 'wx.folder.change' : 'wx.folder.choose');
      ui.choose.disabled = st.busy;
      ui.rescan.disabled = st.busy || !configured;
      ui.disconnect.disabled = st.busy || !configured;
      if (ui.addExtra) ui.addExtra.disabled = st.busy;
      show(ui.root, st.last.root || '—');
      if (st.busy) show(ui.warnings, indexText(4));
    }
    const line = phaseText(st.phase, st.progress) + (st.lastError ? ` · ${st.lastError}` : '');
    for (const el of [ui.status, doc.getElementById('vmNativeLibraryStatus')]) {
      if (!el) continue;
      el.setAttribute('data-phase', st.phase);
      show(el, line);
    }
  }

  function paintMetrics() {
    if (!ui.metrics) return;
    const s = hooks.stats();
    I.keyText(ui.metrics, 'wx.folder.metrics', { files: s.files, matched: s.matched + s.knownMatched, missing: s.missing, unchecked: s.unchecked });
    const partial = s.truncated || s.unreadable > 0 || s.pendingChecks > 0;
    const head = partial ? t('wx.folder.partial') : indexText(4);
    show(ui.warnings, st.indexWarning ? `${head} · ${st.indexWarning}` : head);
  }

  function paintArtwork() {
    const d = st.artwork || {};
    if (ui.artwork) {
      I.keyText(ui.artwork, 'wx.folder.artwork', {
        found: d.found ?? 0, missing: d.missing ?? 0, errors: d.errors ?? 0, unsupported: d.unsupported ?? 0, unlinked: d.unlinked ?? 0,
      });
    }
  }

  function paintExtra() {
    if (!ui.extraList) return;
    show(ui.extraTitle, word('extraTitle'));
    ui.extraList.replaceChildren(...st.extraRoots.map((extra) => {
      const row = doc.createElement('li');
      const path = doc.createElement('span');
      show(path, extra.connected ? extra.path : `${extra.path} · ${word('unplugged')}`);
      const remove = plainButton(() => word('remove'), () => removeExtra(extra.path));
      remove.disabled = st.busy;
      row.append(path, remove);
      return row;
    }));
    show(ui.addExtra, word('addExtra'));
  }

  function paintReadErrors() {
    const box = ui.readErrors;
    if (!box) return;
    const report = st.fileAccess || {};
    const issues = Array.isArray(report.issues) ? report.issues : [];
    const open = issues.filter((i) => !(i.lastAccessSucceededMs > i.lastAttemptMs)).length;
    box.hidden = !issues.length && !st.excludedDirectories && !st.waitingPaths.length && !report.diagnosticUnavailable;
    show(ui.readSummary, `${word('readErrors')} · ${open} | ${word('excluded')} · ${st.excludedDirectories}`);
    show(ui.readNote, word('readNote'));
    show(ui.readHistoryTitle, word('history'));
    ui.readHistory.textContent = JSON.stringify({
      issues, waitingPaths: st.waitingPaths, omittedIssues: report.omittedIssues ?? 0, diagnosticUnavailable: report.diagnosticUnavailable ?? null,
    }, null, 2);
  }

  function paintLabels() {
    show(ui.rescan, indexText(2));
    show(ui.diagnostic, word('diagnostic'));
    for (const el of [ui.rescan, ui.diagnostic]) el?.setAttribute('aria-label', el.textContent);
    paintState();
    paintMetrics();
    paintArtwork();
    paintExtra();
    paintReadErrors();
  }

  function repaint() {
    paintState();
    paintMetrics();
    paintExtra();
    paintReadErrors();
  }

  // ---- the access report ----------------------------------------------------

  function refreshAccessDiagnostic() {
    if (st.accessRead) return st.accessRead;
    st.accessRead = invoke('native_file_access_diagnostic').then((report) => {
      st.fileAccess = report && typeof report === 'object' ? report : {};
    }, (error) => {
      st.fileAccess = { ...(st.fileAccess || {}), diagnosticUnavailable: errorText(error) };
    }).then(() => {
      st.accessRead = null;
      paintReadErrors();
      return st.fileAccess;
    });
    return st.accessRead;
  }

  // ---- installing a report --------------------------------------------------

  async function installScan(report) {
    st.excludedDirectories = Number(report?.excludedDirectories) || 0;
    st.waitingPaths = Array.isArray(report?.waitingPaths) ? report.waitingPaths.slice(0, 20) : [];
    refreshAccessDiagnostic();
    const total = Array.isArray(report?.files) ? report.files.length : 0;
    st.phase = 'index';
    st.progress = { indexed: 0, total };
    paintState();
    const stats = await hooks.connect(report, {
      background: true,
      onProgress: (p) => { st.progress = p; paintState(); },
      onTiming: (timing) => Object.assign(st.durations, timing),
    });
    Object.assign(st.durations, {
      [report.restored ? 'nativeRestoreMs' : 'scanMs']: Number(report.elapsedMs) || 0,
      cacheHit: report.cacheHit === true,
      restored: report.restored === true,
      enumeratedDirectories: Number(report.enumeratedDirectories) || 0,
      completedChecks: Number(report.completedChecks) || 0,
      indexWarning: report.indexWarning ?? null,
    });
    st.indexWarning = report.indexWarning || null;
    st.progress = { files: stats.files, pendingChecks: stats.pendingChecks };
    st.phase = stats.pendingChecks > 0 ? 'waiting' : report.restored ? 'restored' : 'ready';
    paintMetrics();
    return stats;
  }

  function sameRoot(report, expected) {
    if (!report || rootKey(report.root) !== rootKey(expected)) throw new Error(CHANGED);
    return report;
  }

  function markConnected(rootPath, files) {
    st.last = { configured: true, connected: true, root: rootPath, state: files > 0 ? 'connected' : 'empty' };
  }

  function refreshDragHandles() {
    try { root.VexMoraLive?.refreshDragHandles?.(); } catch (error) { /* the LIVE desk repaints on its own */ }
  }

  // ---- restore of the saved folder --------------------------------------------

  function takeEarlyScan(rootPath) {
    const early = st.earlyScan;
    st.earlyScan = null;
    return early && rootKey(early.root) === rootKey(rootPath) ? early.promise : null;
  }

  function restoreSavedFolder(status) {
    if (!status?.connected || !status.root) return Promise.resolve();
    if (st.restoreTask) return st.restoreTask;
    const key = rootKey(status.root);
    const native = hooks.index;
    const here = !!native?.ready && native.available !== false && rootKey(native.root) === key;
    if (here && !native.pendingChecks) return Promise.resolve();
    if (here && now() < st.pendingRetryAt) return Promise.resolve();
    if (st.restoreFailed && st.failedRoot === key && now() < st.retryAfter) return Promise.resolve();
    st.restoreTask = runRestore(status).finally(() => { st.restoreTask = null; });
    return st.restoreTask;
  }

  async function runRestore(status) {
    const started = performance.now();
    st.busy = true;
    st.phase = 'restore';
    paintState();
    note('restore-start', { root: status.root });
    try {
      const early = takeEarlyScan(status.root);
      const report = sameRoot(await (early || invoke('native_restore_music_index')), status.root);
      const stats = await installScan(report);
      if (stats.pendingChecks > 0) {
        st.pendingRetryAt = now() + PENDING_RETRY_MS;
        st.pendingCompletion = true;
      }
      markConnected(report.root, stats.files);
      st.restoreFailed = false;
      st.lastError = null;
      st.durations.restoreMs = elapsed(started);
      if (st.durations.startupToReadyMs === undefined) st.durations.startupToReadyMs = now() - st.startedAt;
      note('restore-ready', { files: stats.files, matched: stats.matched, durations: { ...st.durations } });
      refreshDragHandles();
    } catch (error) {
      st.lastError = errorText(error);
      st.restoreFailed = true;
      st.failedRoot = rootKey(status.root);
      st.retryAfter = now() + RESTORE_BLOCK_MS;
      hooks.setAvailability(false);
      st.phase = 'error';
      note('restore-failed', { code: st.lastError === CHANGED ? CHANGED : 'SCAN_OR_INDEX_FAILED', error: st.lastError });
    } finally {
      st.busy = false;
      repaint();
      refreshAccessDiagnostic();
      resumeDueChecks();
    }
  }

  // ---- probe --------------------------------------------------------------------

  async function probe() {
    if (st.busy) return;
    try {
      const preflight = st.preflight;
      st.preflight = null;
      const status = (preflight && await preflight) || await invoke('native_probe_music_folder');
      const changed = status.state !== st.last.state || status.connected !== st.last.connected;
      if (changed || st.restoreFailed) note('probe', { state: status.state, connected: status.connected });
      if (!status.connected) {
        st.restoreFailed = false;
        st.lastError = status.state === 'offline' || status.state === 'none' ? null : (status.state || 'FOLDER_UNAVAILABLE');
        st.phase = status.state === 'offline' || status.state === 'none' ? 'offline' : 'error';
        st.last = { configured: !!status.configured, connected: false, root: status.root ?? null, state: status.state || 'none' };
        hooks.setAvailability(false);
        repaint();
        refreshAccessDiagnostic();
        return;
      }
      const sameFolder = st.last.connected && rootKey(st.last.root) === rootKey(status.root);
      if (!st.last.connected) {
        st.restoreFailed = false;
        st.retryAfter = 0;
        st.lastError = null;
      }
      if (!sameFolder) st.last = { configured: true, connected: true, root: status.root, state: status.state || 'connected' };
      paintState();
      await restoreSavedFolder(status);
    } catch (error) {
      st.lastError = errorText(error);
      hooks.setAvailability(false);
      st.phase = 'error';
      note('probe-failed', { error: st.lastError });
      repaint();
    }
  }

  // ---- pending checks ---------------------------------------------------------

  function onChecksReady(event) {
    const payload = event?.payload ?? event;
    const key = rootKey(payload?.root);
    if (key !== rootKey(st.workingRoot) && key !== rootKey(st.last.root)) return;
    st.pendingCompletion = true;
    clearTimeout(st.checksTimer);
    st.checksTimer = setTimeout(() => { st.checksTimer = null; resumeDueChecks(); }, CHECKS_QUIET_MS);
  }

  function resumeDueChecks() {
    if (!st.pendingCompletion || st.busy || st.checksTimer) return;
    if (st.pendingRetryAt > now()) {
      st.checksTimer = setTimeout(() => { st.checksTimer = null; resumeDueChecks(); }, st.pendingRetryAt - now());
      return;
    }
    st.pendingCompletion = false;
    if (!st.last.connected || !(hooks.index?.pendingChecks > 0)) return;
    resumeChecks();
  }

  async function resumeChecks() {
    st.busy = true;
    st.phase = 'checks';
    paintState();
    try {
      const report = sameRoot(await invoke('native_resume_music_checks'), st.last.root);
      await installScan(report);
      paintMetrics();
    } catch (error) {
      st.lastError = errorText(error);
      st.phase = 'error';
    } finally {
      st.busy = false;
      repaint();
      resumeDueChecks();
    }
  }

  // ---- scan progress ----------------------------------------------------------

  function onScanProgress(event) {
    const payload = event?.payload ?? event;
    if (!payload) return;
    if (st.phase === 'restore') st.phase = 'scan';
    if (st.phase !== 'scan') return;
    const known = st.workingRoot || st.last.root;
    if (known && rootKey(payload.root) !== rootKey(known)) return;
    st.progress = { files: Number(payload.files) || 0, visited: Number(payload.visited) || 0 };
    paintState();
    const line = doc.getElementById('vm617FolderStatus');
    if (line && root.VexMoraFolderFeedback?.isOpen?.()) show(line, phaseText('scan', st.progress));
  }

  // ---- connecting a report after the DJ's action ----------------------------

  async function connectReport(report) {
    const stats = await installScan(report);
    markConnected(report.root, stats.files);
    st.lastError = null;
    repaint();
    root.dispatchEvent(new root.CustomEvent('vexmora:file-access-retry'));
    try { await host.event?.emit?.('vexmora-music-folder-updated', { connected: true }); } catch (error) { /* other windows refresh on their next probe */ }
    refreshDragHandles();
    bridge.finishActivity(I.ref('wx.folder.connected'), 'done', 1600);
    return stats;
  }

  function failAction(error) {
    st.lastError = errorText(error);
    st.phase = 'error';
    bridge.failActivity(I.ref('wx.error', { error: st.lastError }));
  }

  // ---- choosing a folder --------------------------------------------------------

  async function pick() {
    if (st.busy) return;
    const feedback = root.VexMoraFolderFeedback;
    st.busy = true;
    st.phase = 'choose';
    paintState();
    let token = null;
    const startedAt = performance.now();
    try {
      await root.VexMoraSafety.paint('wx.folder.header');
      if (!feedback || typeof feedback.checking !== 'function') throw new Error('FOLDER_FEEDBACK_TIMEOUT');
      await feedback.ready;
      const chooserAt = performance.now();
      const folder = await invoke('native_select_music_directory', { title: t('wx.folder.header') });
      st.durations.chooserMs = elapsed(chooserAt);
      if (!folder) {
        feedback.close();
        bridge.finishActivity(I.ref('action.cancel'), 'done', 1000);
        return;
      }
      st.workingRoot = String(folder);
      const paintAt = performance.now();
      await feedback.checking(st.workingRoot);
      st.durations.feedbackPaintMs = elapsed(paintAt);
      st.phase = 'scan';
      paintState();
      const prepareAt = performance.now();
      const preparation = await invoke('native_prepare_music_folder', { root: st.workingRoot, feedback: true });
      st.durations.prepareMs = elapsed(prepareAt);
      token = preparation?.token ?? null;
      st.phase = 'confirm';
      paintState();
      const confirmed = await feedback.review(preparation);
      if (!confirmed) {
        const cancelled = token;
        token = null;
        await invoke('native_cancel_music_folder', { token: cancelled }).catch(() => null);
        bridge.finishActivity(I.ref('action.cancel'), 'done', 1000);
        return;
      }
      await root.VexMoraSafety.paint('wx.folder.header');
      const confirmAt = performance.now();
      const committed = token;
      token = null;
      const report = await invoke('native_commit_music_folder', { token: committed });
      st.durations.confirmMs = elapsed(confirmAt);
      await connectReport(report);
    } catch (error) {
      if (token) invoke('native_cancel_music_folder', { token }).catch(() => null);
      failAction(error);
      feedback?.error?.(st.lastError);
    } finally {
      st.busy = false;
      st.workingRoot = null;
      if (st.phase === 'choose' || st.phase === 'confirm') {
        st.phase = hooks.isAvailable() ? 'ready' : st.last.connected ? 'authorized' : 'offline';
      }
      st.durations.selectionMs = elapsed(startedAt);
      note('selection-finished', { durations: { ...st.durations } });
      repaint();
      resumeDueChecks();
    }
  }

  // ---- rescans and extra folders ----------------------------------------------

  async function rescanWith(force) {
    st.busy = true;
    st.phase = 'scan';
    st.progress = { files: 0, visited: 0 };
    paintState();
    try {
      await root.VexMoraSafety.paint('wx.folder.header');
      const report = await invoke('native_scan_music_folder', { force });
      await connectReport(report);
    } catch (error) {
      if (force) hooks.setAvailability(false);
      failAction(error);
    } finally {
      st.busy = false;
      repaint();
      resumeDueChecks();
    }
  }

  async function scan() {
    if (st.busy || !st.last.configured) return;
    const ok = await root.VexMoraSafety.ask({
      title: indexText(2), body: indexText(3), name: st.last.root || '', confirmKey: 'wx.folder.reconnect',
    });
    if (ok && !st.busy) await rescanWith(true);
  }

  function takeExtraRoots(settings) {
    const list = Array.isArray(settings?.extraRoots) ? settings.extraRoots : [];
    st.extraRoots = list.map((e) => ({ path: String(e?.path ?? ''), connected: e?.connected === true })).filter((e) => e.path);
    paintExtra();
  }

  async function loadExtraRoots() {
    try { takeExtraRoots(await invoke('native_get_music_folder')); } catch (error) { /* the box stays as it was */ }
  }

  async function addExtra() {
    if (st.busy) return;
    let folder;
    try {
      folder = await invoke('native_select_music_directory', { title: word('addExtra') });
      if (!folder) return;
      takeExtraRoots(await invoke('native_add_music_folder', { root: String(folder) }));
    } catch (error) {
      bridge.showToast(I.ref('wx.error', { error: errorText(error) }), 'bad');
      return;
    }
    if (st.last.connected && !st.busy) await rescanWith(false);
  }

  async function removeExtra(path) {
    if (st.busy) return;
    try {
      takeExtraRoots(await invoke('native_remove_music_folder', { root: String(path) }));
    } catch (error) {
      bridge.showToast(I.ref('wx.error', { error: errorText(error) }), 'bad');
      return;
    }
    if (st.last.connected && !st.busy) await rescanWith(false);
  }

  // ---- forgetting and verifying -----------------------------------------------

  async function disconnect() {
    if (st.busy || !st.last.configured) return;
    const ok = await root.VexMoraSafety.ask({
      titleKey: 'wx.folder.disconnect', bodyKey: 'wx.folder.forgetBody', name: st.last.root || '', confirmKey: 'wx.folder.disconnect',
    });
    if (!ok) return;
    try {
      await invoke('native_clear_music_folder');
    } catch (error) {
      bridge.showToast(I.ref('wx.error', { error: errorText(error) }), 'bad');
      return;
    }
    hooks.disconnect();
    st.last = { configured: false, connected: false, root: null, state: 'none' };
    st.phase = 'authorized';
    st.lastError = null;
    st.progress = null;
    repaint();
  }

  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function verify() {
    if (st.verifying) return st.verifying;
    st.verifying = (async () => {
      bridge.showActivity(word('verifyTitle'), word('verifyDetail'), 0);
      try {
        await pause(30);
        if (st.restoreTask) await st.restoreTask;
        if (!hooks.isAvailable()) await probe();
        await pause(30);
        if (!hooks.isAvailable()) throw new Error(word('verifyNoIndex'));
        const result = await hooks.verifyFiles();
        st.durations.verifyMs = result.elapsedMs;
        note('verify-ready-index', {
          files: result.files, matched: result.path, knownMatched: result.known,
          unassociated: result.name + result.ambiguous + Math.max(0, result.unchecked - result.known),
          missing: result.notfound, elapsedMs: result.elapsedMs,
        });
        bridge.finishActivity(word('verifyTitle'), 'done', 1500);
        paintMetrics();
        return result;
      } catch (error) {
        bridge.failActivity(I.ref('wx.error', { error: errorText(error) }));
        return null;
      } finally {
        st.verifying = null;
      }
    })();
    return st.verifying;
  }

  // ---- diagnostic -------------------------------------------------------------

  function diagnostic() {
    const s = hooks.stats();
    return {
      version: 'STU21.8.7.1',
      fileAccess: st.fileAccess,
      excludedDirectories: st.excludedDirectories,
      configured: st.last.configured,
      nativeState: st.last.state,
      phase: st.phase,
      lastError: st.lastError,
      progress: st.progress,
      durations: { ...st.durations },
      indexReady: s.connected,
      indexPresent: !!hooks.index,
      restoring: !!st.restoreTask,
      files: s.files,
      retainedFiles: s.retainedFiles,
      pendingChecks: s.pendingChecks,
      waitingPaths: st.waitingPaths,
      matched: s.matched,
      knownMatched: s.knownMatched,
      missing: s.missing,
      unchecked: s.unchecked,
      journal: journal.slice(),
    };
  }

  async function exportDiagnostic() {
    await refreshAccessDiagnostic();
    const text = JSON.stringify(diagnostic(), null, 2);
    return root.VexMoraExports?.save?.('Quarnel-diagnostic.json', text, 'application/json');
  }

  // ---- the panel ----------------------------------------------------------------

  function plainButton(label, fn) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = 'btn';
    b.setAttribute('data-vm-safe-managed', '');
    show(b, label());
    b.addEventListener('click', fn);
    return b;
  }

  function element(tag, id, cls) {
    const el = doc.createElement(tag);
    if (id) el.id = id;
    if (cls) el.className = cls;
    return el;
  }

  function buildPanel() {
    const safety = root.VexMoraSafety;
    const panel = element('section', 'vmNativePanel', 'vm14616-panel');
    const title = element('h3');
    I.keyText(title, 'wx.folder.header');
    ui.root = element('p', 'vmNativeRoot', 'vm14616-root');
    ui.status = element('p', 'vmNativeStatus', 'vm14616-status');
    ui.status.setAttribute('aria-live', 'polite');
    const actions = element('div', null, 'vm14616-panel-actions');
    ui.choose = safety.button('wx.folder.choose', () => pick(), 'btn primary');
    ui.choose.id = 'vmNativeChoose';
    ui.rescan = plainButton(() => indexText(2), () => scan());
    ui.rescan.id = 'vmNativeRescan';
    ui.disconnect = safety.button('wx.folder.disconnect', () => disconnect(), 'btn');
    ui.disconnect.id = 'vmNativeDisconnect';
    ui.diagnostic = plainButton(() => word('diagnostic'), () => exportDiagnostic());
    ui.diagnostic.id = 'vmNativeDiagnostic';
    actions.append(ui.choose, ui.rescan, ui.disconnect, ui.diagnostic);
    const extra = element('div', 'vmNativeExtra', 'vm14616-extra');
    ui.extraTitle = element('h4');
    ui.extraList = element('ul');
    ui.addExtra = plainButton(() => word('addExtra'), () => addExtra());
    ui.addExtra.id = 'vmNativeAddExtra';
    extra.append(ui.extraTitle, ui.extraList, ui.addExtra);
    ui.metrics = element('p', 'vmNativeMetrics', 'small');
    ui.warnings = element('p', 'vmNativeWarnings', 'small muted');
    const noteLine = element('p', null, 'small muted');
    I.keyText(noteLine, 'ui.3d960f2bf5e8');
    ui.artwork = element('p', 'vmArtworkStatus', 'small');
    ui.readErrors = element('details', 'vmNativeReadErrors', 'vm14616-read-errors');
    ui.readSummary = element('summary');
    ui.readNote = element('p', null, 'small');
    ui.readHistoryTitle = element('h4');
    ui.readHistory = element('pre', null, 'vm14616-read-history');
    ui.readErrors.append(ui.readSummary, ui.readNote, ui.readHistoryTitle, ui.readHistory);
    panel.append(title, ui.root, ui.status, actions, extra, ui.metrics, ui.warnings, noteLine, ui.artwork, ui.readErrors);
    const page = doc.getElementById('settings') || doc.getElementById('vmProductSettingsData');
    page.prepend(panel);
  }

  function takeOverLibraryCheck() {
    const label = doc.getElementById('audioFolderLabel') || doc.getElementById('audioFolderInput');
    if (label) label.hidden = true;
    const button = doc.getElementById('verifyAuthorizedFiles');
    if (button) {
      button.hidden = false;
      button.setAttribute('data-vm-safe-managed', '');
      button.addEventListener('click', () => verify());
    }
    const line = doc.getElementById('vmNativeLibraryStatus');
    if (line) line.hidden = false;
  }

  function onArtworkMetrics(event) {
    const previous = st.artwork?.errors ?? 0;
    st.artwork = event?.detail || {};
    paintArtwork();
    if ((st.artwork.errors ?? 0) > previous) refreshAccessDiagnostic();
  }

  const api = {
    pick, scan, disconnect, probe, verify, diagnostic, refreshAccessDiagnostic, addExtra, removeExtra,
    extraRoots: () => st.extraRoots.map((e) => ({ ...e })),
    report: () => hooks.stats(),
  };

  // ---- start ----------------------------------------------------------------

  let booting = false;

  function bootReady() {
    return !!root.VexMoraSafety && !!root.VexMoraProductUX && typeof root.VexMoraFolderFeedback?.checking === 'function'
      && !!doc.getElementById('vmProductSettingsData');
  }

  async function boot() {
    if (booting || doc.getElementById('vmNativePanel')) return;
    booting = true;
    for (let i = 0; i < BOOT_TRIES && !bootReady(); i += 1) await pause(BOOT_STEP_MS);
    if (!bootReady() || doc.getElementById('vmNativePanel')) return;
    buildPanel();
    root.VexMoraNativeFiles = api;
    takeOverLibraryCheck();
    root.addEventListener('vexmora:artwork-metrics', onArtworkMetrics);
    root.addEventListener('vexmora:language-changed', paintLabels);
    root.addEventListener('focus', () => probe());
    await loadExtraRoots();
    paintLabels();
    await probe();
  }

  function preflight() {
    const started = performance.now();
    st.preflight = invoke('native_probe_music_folder').then((status) => {
      st.durations.probeMs = elapsed(started);
      if (status?.connected && status.root) {
        st.phase = 'restore';
        paintState();
        const scanAt = performance.now();
        const promise = invoke('native_restore_music_index');
        promise.then(() => { st.durations.scanRequestMs = elapsed(scanAt); }, () => {});
        st.earlyScan = { root: status.root, promise };
      }
      return status;
    });
    st.preflight.catch(() => {});
  }

  note('startup', {});
  preflight();
  host.event?.listen?.('vexmora-music-scan-progress', onScanProgress);
  host.event?.listen?.('vexmora-music-checks-ready', onChecksReady);
  root.addEventListener('vexmora:product-lifecycle-ready', () => boot());
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', () => boot(), { once: true });
  else boot();
})(window);
