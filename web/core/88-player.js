// The preview player's engine: one queue on the page's single audio element,
// the best reachable source for each entry, and its first bar. Streaming
// entries are never played here; the listen routing opens their site.

Object.assign(P, { url: '', pending: null, epoch: 0, diskNotified: false });

const PLAYER_NOTE = 'Le chemin XML est essayé directement. Si le navigateur le bloque, connecte le dossier pour cette session, sans envoi des fichiers. Les titres sans audio arrêtent l’enchaînement. Les liens streaming ouvrent leur plateforme ; aucun pilotage de Rekordbox.';
const PLAYER_IDLE = 'Clique sur Écouter : le chemin du XML sera utilisé pour les fichiers locaux.';
const NO_TRACK = 'Aucun morceau en lecture';
const NOTICE_MS = 6500;

function playerAudio() {
  return byId('mainAudio');
}

function playerStatus(text) {
  writeText(byId('playerStatus'), text);
}

function desktopPlayer() {
  return !!globalThis.VEXMORA_DESKTOP && typeof globalThis.__QUARNEL__?.core?.invoke === 'function';
}

// The local-file scheme's address of a path; paths that could climb out of a
// folder, name another machine or carry a NUL get none.
function localFileURL(path) {
  const text = String(path ?? '');
  if (!text || text.includes('\0') || /(^|[\\/])\.\.([\\/]|$)/.test(text)) return '';
  const windows = /^Win/i.test(String(globalThis.navigator?.platform ?? ''));
  if (!windows && /^[\\/]{2}/.test(text)) return '';
  if (!windows && !text.startsWith('/')) return '';
  return globalThis.VexMoraLocalFile?.url(text) || '';
}

// A local track's address on the local-file scheme (the file the host's index
// matched, else the XML path); never a page-wide file address.
function xmlAudioURL(track) {
  if (!track || trackSource(track).type !== 'local') return '';
  const native = nativeAudioMatch(track);
  return localFileURL(native?.absolutePath || locationPath(track.location));
}

function revokePlayerURL() {
  if (P.url) URL.revokeObjectURL(P.url);
  P.url = '';
}

function emptyAudio(audio) {
  if (!audio) return;
  audio.pause();
  audio.removeAttribute('src');
  audio.load();
}

// Whatever starts playing pauses what played before: one audio at a time.
function takeAudio(audio) {
  runHooks('leave:lab');
  if (S.audio && S.audio !== audio && typeof S.audio.pause === 'function') S.audio.pause();
  S.audio = audio;
}

function fileFailure(track) {
  const local = trackSource(track).type === 'local';
  openPlayerOptions();
  playerStatus(local
    ? 'Accès au chemin XML impossible : fichier déplacé, format non pris en charge ou blocage du navigateur. Ouvre Dossier musique pour autoriser le dossier ou choisir ce fichier.'
    : 'Extrait indisponible. Utilise le lien de la plateforme.');
}

function openPlayerOptions() {
  byId('persistentPlayer')?.classList.add('proPlayerOpen');
  const folder = byId('playerFolder');
  if (folder) folder.open = true;
}

// The host's verified file for a local track: {file} or {refused}; null when the host is absent.
async function verifiedFile(track) {
  if (!desktopPlayer() || trackSource(track).type !== 'local') return null;
  try {
    return { file: await nativeValidateTrack(track) };
  } catch (error) {
    return { refused: failureText(error) };
  }
}

// The address and status of an entry, in order of preference.
function entrySource(track, file, verified) {
  if (file) {
    P.url = URL.createObjectURL(file);
    return { url: P.url, status: `Fichier local · ${rawText(file.name)}` };
  }
  const fromHost = verified?.file?.absolutePath ? localFileURL(verified.file.absolutePath) : '';
  if (fromHost) return { url: fromHost, status: `Lecture depuis le dossier Windows · ${rawText(track.name ?? '')}` };
  const fromXml = xmlAudioURL(track);
  if (fromXml) {
    return nativeAudioMatch(track)
      ? { url: fromXml, status: `Lecture depuis le dossier Windows · ${rawText(track.name ?? '')}` }
      : { url: fromXml, status: `Lecture depuis le chemin XML · ${rawText(track.location ?? '')}` };
  }
  const extract = safeHTTP(track.previewUrl);
  return extract ? { url: extract, status: 'Extrait catalogue · durée limitée' } : null;
}

async function playQueuePosition(position, automatic) {
  if (!Number.isInteger(position) || position < 0 || position >= P.queue.length) return false;
  const epoch = ++P.epoch;
  const audio = playerAudio();
  emptyAudio(audio);
  revokePlayerURL();
  P.pos = position;
  P.track = P.queue[position];
  P.pending = null;
  renderPlayer();
  const track = P.track;
  const file = localAudioMatch(track);
  const verified = file ? null : await verifiedFile(track);
  if (epoch !== P.epoch) return false;
  if (verified?.refused) {
    playerStatus(`Accès Windows non confirmé : ${rawText(verified.refused)}`);
    return false;
  }
  const source = entrySource(track, file, verified);
  if (!source || !audio) {
    playerStatus('Lecture arrêtée : aucun audio disponible. Utilise le lien de la plateforme.');
    return false;
  }
  takeAudio(audio);
  playerStatus(source.status);
  audio.src = source.url;
  audio.dataset.vmAutomatic = automatic ? 'true' : 'false';
  try {
    await audio.play();
  } catch (error) {
    if (epoch !== P.epoch) return false;
    if (error?.name === 'NotAllowedError') playerStatus('Appuie sur ▶ dans le lecteur pour autoriser la lecture.');
    else if (error?.name !== 'AbortError') fileFailure(track);
    return false;
  }
  return epoch === P.epoch;
}

function startListening(queue, position) {
  P.queue = Array.isArray(queue) ? queue.slice() : [];
  return playQueuePosition(Number(position), false);
}

function stepPlayer(step, automatic) {
  const listen = globalThis.VexMoraListen;
  const next = listen ? listen.nextForPlayer(P.queue, P.pos, step, trackSource) : -1;
  if (next < 0) {
    showToast('Aucun autre titre local dans ce sens de la liste.', 'warn', NOTICE_MS);
    return false;
  }
  if (Math.abs(next - P.pos) > 1) showToast('Streaming sauté : lecture du titre local le plus proche.', 'warn', NOTICE_MS);
  playQueuePosition(next, automatic);
  return true;
}

function clearPlayer() {
  P.epoch += 1;
  emptyAudio(playerAudio());
  revokePlayerURL();
  P.queue = [];
  P.pos = -1;
  P.track = null;
  P.pending = null;
  renderPlayer();
  playerStatus(PLAYER_IDLE);
}

function playerSnapshot() {
  const audio = playerAudio();
  return { track: P.track, queue: P.queue.slice(), pos: P.pos, paused: !audio || audio.paused };
}

// ---- first bar ------------------------------------------------------------

function playerElement(tag, attributes, text) {
  const el = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) el.setAttribute(name, value);
  if (text !== undefined) writeText(el, text);
  return el;
}

function buildPersistentPlayer() {
  if (typeof document === 'undefined' || byId('persistentPlayer')) return;
  const bar = playerElement('section', { id: 'persistentPlayer', class: 'persistentPlayer noPrint', 'aria-label': 'Lecteur' });
  const line = playerElement('div', { class: 'playerLine' });
  const audio = playerElement('audio', { id: 'mainAudio', controls: '', preload: 'metadata' });
  const chain = playerElement('label', { class: 'checkLine' });
  chain.append(playerElement('input', { id: 'playerAuto', type: 'checkbox' }), ' ', playerElement('span', {}, 'Enchaîner les titres'));
  line.append(
    playerElement('strong', { id: 'playerTitle', 'data-i18n-ignore': '' }, NO_TRACK),
    playerElement('span', { id: 'playerPos', class: 'small' }),
    playerElement('button', { type: 'button', id: 'playerPrev', class: 'btn small', 'aria-label': 'Précédent' }, '←'),
    playerElement('button', { type: 'button', id: 'playerNext', class: 'btn small', 'aria-label': 'Suivant' }, '→'),
    audio, chain, playerElement('span', { id: 'playerSite' }));
  const folder = playerElement('details', { id: 'playerFolder', class: 'playerFolder' });
  folder.append(
    playerElement('summary', {}, 'Dossier musique et options d’écoute'),
    playerElement('button', { type: 'button', id: 'playerConnect', class: 'btn small' }, 'Connecter mon dossier musique'),
    playerElement('button', { type: 'button', id: 'playerPickFile', class: 'btn small' }, 'Choisir le fichier de ce titre'),
    playerElement('button', { type: 'button', id: 'playerDisconnect', class: 'btn small' }, 'Déconnecter'),
    playerElement('input', { type: 'file', id: 'playerFolderInput', webkitdirectory: '', multiple: '', hidden: '' }),
    playerElement('input', { type: 'file', id: 'playerFileInput', accept: 'audio/*', hidden: '' }),
    playerElement('p', { class: 'small' }, PLAYER_NOTE));
  bar.append(line, folder, playerElement('p', { id: 'playerStatus', class: 'small', role: 'status' }, PLAYER_IDLE));
  const toast = byId('toast');
  if (toast) toast.before(bar);
  else document.body.append(bar);
  S.audio = audio;
}

function renderPlayer() {
  const title = byId('playerTitle');
  if (!title) return;
  const t = P.track;
  writeText(title, t ? rawText(`${t.artist ?? ''} — ${t.name ?? ''}`) : NO_TRACK);
  const [pos, prev, next, site] = ['playerPos', 'playerPrev', 'playerNext', 'playerSite'].map(byId);
  if (!pos || !prev || !next || !site) return;
  pos.textContent = t ? `${P.pos + 1} / ${P.queue.length}` : '';
  prev.disabled = !t || P.pos <= 0;
  next.disabled = !t || P.pos >= P.queue.length - 1;
  site.textContent = '';
  const link = t ? listenLink(t) : null;
  if (link) {
    const a = playerElement('a', { class: 'listenSite', 'data-listen-site': '', href: link.url, target: '_blank', rel: 'noopener noreferrer' }, link.label);
    site.append(a);
  }
}

// ---- music folder and hand-linked files -----------------------------------

async function connectPlayerFolder(files) {
  clearPlayer();
  const list = Array.from(files || []);
  showActivity('Connexion au dossier musique', `0 / ${list.length} fichiers examinés`, 2);
  try {
    const result = await connectAudioFilesWithProgress(list);
    if (!result.files) {
      finishActivity('', 'done', 300);
      showToast('Aucun fichier audio trouvé dans ce dossier. Choisis ton dossier musique.', 'warn', NOTICE_MS);
      return result;
    }
    playerStatus(`${result.files} fichiers audio connectés · ${result.matched} morceaux reliés par chemin. Les noms seuls nécessitent un choix manuel. Reconnecte le dossier après actualisation.`);
    finishActivity('', 'done', 300);
    showToast(`${result.files} fichiers audio accessibles · ${result.matched} morceaux reliés. `
      + (result.matched ? 'Tu peux cliquer sur ▶ Écouter.' : 'Aucune correspondance automatique : choisis le fichier d’un titre dans le lecteur.'), 'good', NOTICE_MS);
    P.diskNotified = false;
    runHooks('browser-folder-connected', result);
    return result;
  } catch (error) {
    playerStatus(`Connexion impossible : ${rawText(failureText(error))}`);
    finishActivity(failureText(error), 'bad', 2000);
    showToast('Le dossier n’a pas pu être connecté. Réessaie en le sélectionnant.', 'bad', NOTICE_MS);
    return null;
  }
}

// The folder connection with the overlay moved every 500 files.
async function connectAudioFilesWithProgress(list) {
  const watch = setInterval(() => {
    setActivity('Connexion au dossier musique', `${P.files.size} / ${list.length} fichiers examinés`, 10 + (80 * P.files.size) / Math.max(1, list.length));
  }, 500);
  try {
    const result = await connectAudioFiles(list);
    setActivity('Connexion au dossier musique', 'Association aux chemins du XML…', 90);
    return result;
  } finally {
    clearInterval(watch);
  }
}

function choosePlayerFile() {
  const t = P.track;
  if (!t || trackSource(t).type !== 'local') {
    playerStatus('Sélectionne un morceau local pour lui associer un fichier.');
    return;
  }
  P.pending = t;
  playerStatus(`Choisis le fichier de « ${rawText(t.name ?? '')} ». Les correspondances par nom seul doivent être confirmées.`);
  byId('playerFileInput')?.click();
}

function linkPlayerFile(file) {
  const t = P.pending;
  if (!file || !t) return;
  P.manual.set(audioFileKey(t), file);
  P.pending = null;
  playerStatus(`Fichier relié : ${rawText(file.name)}. Lancement de la lecture…`);
  updateListenButtons();
  if (P.track === t) playQueuePosition(P.pos, false);
}

async function disconnectPlayerFolder() {
  clearPlayer();
  await disconnectBrowserFolder();
  playerStatus('Dossier déconnecté. Aucun fichier audio conservé dans les sauvegardes.');
}

function connectFromPlayer() {
  if (desktopPlayer() && globalThis.VexMoraNativeFiles?.pick) globalThis.VexMoraNativeFiles.pick();
  else byId('playerFolderInput')?.click();
}

// ---- audio element events -------------------------------------------------

function onPlayerEnded() {
  const chain = byId('playerAuto');
  if (chain?.checked && P.pos < P.queue.length - 1) {
    const listen = globalThis.VexMoraListen;
    if (listen && listen.nextForPlayer(P.queue, P.pos, 1, trackSource) >= 0) {
      stepPlayer(1, true);
      return;
    }
  }
  playerStatus('Écoute terminée.');
}

function onPlayerPlaying() {
  const audio = playerAudio();
  takeAudio(audio);
  if (!P.diskNotified && P.track && trackSource(P.track).type === 'local' && !String(audio.currentSrc).startsWith('http')) {
    P.diskNotified = true;
    showToast('Lecture locale confirmée : le fichier de ton disque est accessible.', 'good', NOTICE_MS);
  }
}

function onPlayerError() {
  const audio = playerAudio();
  if (!audio.getAttribute('src') || !P.track || audio.error?.code === MediaError.MEDIA_ERR_ABORTED) return;
  fileFailure(P.track);
}

// Another media element of the page that starts playing pauses the player.
function onOtherMedia(event) {
  const audio = playerAudio();
  if (event.target !== audio && event.target instanceof HTMLMediaElement && audio && !audio.paused) audio.pause();
}

// A page that brings its own bar keeps it; the controls it lacks are skipped.
function bindPlayer() {
  if (typeof document === 'undefined') return;
  buildPersistentPlayer();
  const audio = playerAudio();
  if (!audio) return;
  S.audio = S.audio || audio;
  audio.addEventListener('ended', onPlayerEnded);
  audio.addEventListener('playing', onPlayerPlaying);
  audio.addEventListener('error', onPlayerError);
  document.addEventListener('play', onOtherMedia, true);
  const on = (id, name, fn) => byId(id)?.addEventListener(name, fn);
  on('playerPrev', 'click', () => stepPlayer(-1, false));
  on('playerNext', 'click', () => stepPlayer(1, false));
  on('playerConnect', 'click', connectFromPlayer);
  on('playerPickFile', 'click', choosePlayerFile);
  on('playerDisconnect', 'click', disconnectPlayerFolder);
  on('playerFolderInput', 'change', (event) => connectPlayerFolder(event.target.files));
  on('playerFileInput', 'change', (event) => linkPlayerFile(event.target.files?.[0]));
  window.addEventListener('pagehide', clearPlayer);
  renderPlayer();
}

onCore('bind', bindPlayer);
onCore('reset-transient', clearPlayer);

provideCore('clearPlayer', clearPlayer);
provideCore('playerStatus', playerStatus);
provideCore('safeHTTP', safeHTTP);

if (typeof VexMoraBridge !== 'undefined') {
  Object.assign(VexMoraBridge, {
    playerSnapshot: () => playerSnapshot(),
    startListening: (queue, position) => startListening(queue, position),
    listeningLink: (track) => listenLink(track),
    safeHTTP: (value) => safeHTTP(value),
  });
  Object.assign(VexMoraBridge.libraryTools, { clearAudio: () => clearPlayer() });
}
