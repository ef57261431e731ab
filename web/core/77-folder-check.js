// The library page's folder comparison and, outside the desktop host, a folder
// chosen in the browser (remembered as a directory handle when the page allows).

const BROWSER_AUDIO = /\.(?:mp3|wav|wave|flac|m4a|aac|ogg|oga|opus|aif|aiff|mp4)$/i;
const BROWSER_FOLDER_LIMIT = 60000;
const HANDLE_DB = 'vexmora_folder_handles_v1';
const HANDLE_STORE = 'handles';
const HANDLE_KEY = 'music';

function relativeFilePath(file) {
  return normalizeFilePath(file?.webkitRelativePath || file?.relativePath || file?.name || '');
}

// The library page's report of the last comparison.
function folderReportCounts() {
  const counts = { path: 0, name: 0, ambiguous: 0, notfound: 0, unchecked: 0, excluded: 0 };
  for (const track of S.tracks) {
    const status = fileCheck(track).status;
    if (status in counts) counts[status] += 1;
    else counts.unchecked += 1;
  }
  return counts;
}

function renderFolderReport() {
  const box = byId('folderReport');
  if (!box) return;
  const check = S.folderCheck;
  if (!check) {
    writeText(box, coreText('ui.b4f5c33f8fc4', 'Aucun dossier vérifié. « Non retrouvé » signifie absent du dossier choisi, pas forcément de ton ordinateur.'));
    return;
  }
  const counts = folderReportCounts();
  writeText(box, coreText('wx.folder.report', 'Dossier : {roots} · {count} fichiers sélectionnés · {time}. {path} chemin(s) correspondant(s), {name} nom(s) à confirmer, {ambiguous} ambigu(s), {notfound} non retrouvé(s), {unchecked} non vérifié(s). Streaming et sources inconnues : {excluded} hors comparaison. Vérification valable pour cette session.', {
    ...counts, roots: rawText((check.roots || []).join(', ')), count: check.count, time: rawText(check.time || ''),
  }));
}

onCore('render:library', renderFolderReport);

function folderActivity(title, detail, percent) {
  if (typeof setActivity === 'function') setActivity(title, detail, percent);
}

// Compares every local track once per distinct location with the chosen files.
async function checkAudioFolder(files) {
  const input = byId('audioFolderInput');
  if (input) input.disabled = true;
  try {
    const list = Array.from(files || []);
    showActivity('Vérification des fichiers', 'Indexation des noms dans le dossier choisi…', 3);
    const index = emptyFolderIndex();
    const roots = new Set();
    for (let i = 0; i < list.length; i += 1) {
      const relative = relativeFilePath(list[i]);
      indexFolderPath(index, relative);
      roots.add(relative.includes('/') ? relative.split('/')[0] : 'Fichiers sélectionnés');
      if ((i + 1) % NATIVE_STEP === 0) {
        folderActivity('', `${i + 1} / ${list.length} fichiers indexés`, 3 + (45 * (i + 1)) / list.length);
        await nextTask();
      }
    }
    const results = new Map();
    const tracks = S.tracks.filter((t) => trackSource(t).type === 'local');
    for (let i = 0; i < tracks.length; i += 1) {
      const location = String(tracks[i].location ?? '');
      if (!results.has(location)) results.set(location, matchFolderPath(location, index));
      if ((i + 1) % NATIVE_STEP === 0) {
        folderActivity('Comparaison des chemins XML', `${i + 1} / ${tracks.length}`, 50 + (48 * (i + 1)) / tracks.length);
        await nextTask();
      }
    }
    S.folderCheck = { results, count: list.length, roots: [...roots], time: new Date().toLocaleString(), native: false };
    renderLibrary();
    finishActivity('Vérification terminée. Les morceaux streaming restent disponibles.', 'done', 1400);
  } catch (error) {
    finishActivity(`Vérification impossible : ${failureText(error)}`, 'bad', 3000);
  } finally {
    if (input) {
      input.disabled = false;
      input.value = '';
    }
  }
}

// The least of the player's folder connection: the file map, its index and the count.
async function connectAudioFiles(files) {
  P.files = new Map();
  P.manual = new Map();
  P.index = emptyFolderIndex();
  const list = Array.from(files || []);
  for (let i = 0; i < list.length; i += 1) {
    const file = list[i];
    if (BROWSER_AUDIO.test(String(file?.name ?? '')) || /^audio\//.test(String(file?.type ?? ''))) {
      const relative = relativeFilePath(file);
      P.files.set(relative, file);
      indexFolderPath(P.index, relative);
    }
    if ((i + 1) % NATIVE_STEP === 0) await nextTask();
  }
  coreService('updateListenButtons')?.();
  const matched = S.tracks.filter((t) => localAudioMatch(t)).length;
  coreService('playerStatus')?.(`${P.files.size} fichiers audio · ${matched} morceaux reliés`);
  return { files: P.files.size, matched };
}

// ---- remembered directory handle ------------------------------------------

function openHandleStore() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(HANDLE_DB, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(HANDLE_STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function handleStore(mode, work) {
  try {
    const db = await openHandleStore();
    try {
      return await new Promise((resolve, reject) => {
        const request = work(db.transaction(HANDLE_STORE, mode).objectStore(HANDLE_STORE));
        request.onsuccess = () => resolve(request.result ?? null);
        request.onerror = () => reject(request.error);
      });
    } finally {
      db.close();
    }
  } catch (error) {
    return null;
  }
}

const storedFolderHandle = () => handleStore('readonly', (store) => store.get(HANDLE_KEY));
const rememberFolderHandle = (handle) => handleStore('readwrite', (store) => store.put(handle, HANDLE_KEY));
const forgetFolderHandle = () => handleStore('readwrite', (store) => store.delete(HANDLE_KEY));

function browserHandlesOffered() {
  return typeof globalThis.showDirectoryPicker === 'function' && typeof indexedDB !== 'undefined' && !globalThis.__QUARNEL__;
}

// Depth first, in listing order; the folder's own name starts every relative path.
async function collectHandleFiles(handle, prefix, out) {
  for await (const child of handle.values()) {
    const path = prefix + '/' + child.name;
    if (child.kind === 'directory') {
      await collectHandleFiles(child, path, out);
    } else if (BROWSER_AUDIO.test(child.name)) {
      if (out.length >= BROWSER_FOLDER_LIMIT) throw new Error(`Plus de ${BROWSER_FOLDER_LIMIT} fichiers : choisis un dossier plus précis.`);
      const file = await child.getFile();
      try { Object.defineProperty(file, 'relativePath', { value: path }); } catch (_) { /* a frozen file keeps its name */ }
      out.push(file);
    }
  }
  return out;
}

const folderHandleBusy = { running: null };

function connectFolderHandle(handle, restoring) {
  if (folderHandleBusy.running) return folderHandleBusy.running;
  folderHandleBusy.running = (async () => {
    showActivity(restoring ? 'Reconnexion au dossier musique' : 'Connexion au dossier musique', 'Lecture sécurisée du dossier autorisé…', 3);
    try {
      const files = await collectHandleFiles(handle, handle.name, []);
      const result = await connectAudioFiles(files);
      await rememberFolderHandle(handle);
      coreService('playerStatus')?.(`${result.files} fichiers audio accessibles depuis « ${handle.name} ». Autorisation mémorisée par ce navigateur.`);
      finishActivity('', 'done', 600);
      showToast(`Dossier « ${handle.name} » connecté et mémorisé.`, 'good', 6500);
      runHooks('browser-folder-connected', result);
      return result;
    } catch (error) {
      finishActivity(failureText(error), 'bad', 3000);
      throw error;
    } finally {
      folderHandleBusy.running = null;
    }
  })();
  return folderHandleBusy.running;
}

async function pickMusicFolderHandle() {
  let handle;
  try {
    handle = await globalThis.showDirectoryPicker({ id: 'vexmora-music', mode: 'read' });
  } catch (error) {
    if (error?.name === 'AbortError') return null;
    coreService('playerStatus')?.(`Connexion impossible : ${failureText(error)}`);
    showToast('Connexion au dossier impossible.', 'bad');
    return null;
  }
  try {
    return await connectFolderHandle(handle, false);
  } catch (error) {
    coreService('playerStatus')?.(`Connexion impossible : ${failureText(error)}`);
    showToast('Connexion au dossier impossible.', 'bad');
    return null;
  }
}

async function restoreFolderHandle() {
  if (!browserHandlesOffered()) return;
  try {
    const handle = await storedFolderHandle();
    if (!handle) return;
    const permission = typeof handle.queryPermission === 'function' ? await handle.queryPermission({ mode: 'read' }) : 'prompt';
    if (permission === 'granted') await connectFolderHandle(handle, true);
    else coreService('playerStatus')?.('Un dossier musique a été mémorisé. Clique sur « Reconnecter mon dossier » pour réautoriser son accès.');
  } catch (error) {
    // A folder that cannot be read again waits for the DJ's next choice.
  }
}

function disconnectBrowserFolder() {
  P.files = new Map();
  P.manual = new Map();
  P.index = emptyFolderIndex();
  coreService('updateListenButtons')?.();
  return forgetFolderHandle();
}

onCore('boot:folder-handle', restoreFolderHandle);
onCore('bind', () => {
  byId('audioFolderInput')?.addEventListener('change', (event) => checkAudioFolder(event.target.files));
});

provideCore('connectAudioFiles', connectAudioFiles);
provideCore('pickMusicFolderHandle', pickMusicFolderHandle);
provideCore('disconnectBrowserFolder', disconnectBrowserFolder);
