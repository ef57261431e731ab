/* Whether a track may be dragged out as a file onto a rekordbox deck, and the
   drag itself: the host performs the operating system's drag, this page only
   asks for it while the button is held. The check is pure and runs in node;
   the handle needs a page. */
(function (root) {
  'use strict';

  const EXTENSIONS = new Set(['mp3', 'wav', 'wave', 'flac', 'm4a', 'aac', 'ogg', 'oga', 'opus', 'aif', 'aiff', 'aifc', 'mp4']);
  const TEXT = Object.freeze({
    noTrack: 'Morceau non retrouvé après réimport de la bibliothèque.',
    streaming: 'Streaming : utilise la recherche dans Rekordbox. Aucun fichier audio à transférer.',
    notLocal: 'Source non certifiée locale : recherche manuelle uniquement.',
    ambiguous: 'Plusieurs fichiers possibles : glisser-déposer désactivé.',
    missing: 'Fichier absent du dossier musical.',
    unverified: 'Connecte et analyse ton dossier musical Windows pour vérifier le fichier.',
    path: 'Chemin local Windows vérifié absent ou disque réseau non pris en charge.',
    format: 'Format audio non pris en charge par le module local.',
    ok: 'Fichier trouvé dans le dossier musical. Maintiens le bouton et dépose-le sur une platine Rekordbox.',
    desktopOnly: 'Disponible uniquement dans Quarnel pour Windows.',
    handle: '⠿ Glisser vers un deck',
    handleName: 'Glisser ce fichier local vers une platine Rekordbox',
    copyStays: ' Le bouton Copier reste disponible si Rekordbox refuse le dépôt.',
    card: 'Glisse la carte sur un deck de Rekordbox',
    started: 'Maintiens le clic et dépose le fichier sur le deck choisi dans Rekordbox. Aucune lecture ne sera déclenchée par Quarnel.',
    ended: 'Glissement terminé : vérifie que Rekordbox a accepté le fichier et qu’il est chargé sur le bon deck.',
    failed: 'Glisser-déposer natif impossible : {message}. Utilise Copier pour Rekordbox.',
  });
  const DRAGGING = 'dragging';

  const windowsHost = () => /^win/i.test(String((root.navigator && root.navigator.platform) || ''));

  // A path the host can drag: a drive path on Windows, an absolute POSIX path
  // elsewhere; never a URL, a share or a bare file name.
  function localPath(path, windows) {
    const text = String(path || '');
    if (windows) return /^[a-z]:[\\/]/i.test(text);
    return text.startsWith('/') && !text.startsWith('//');
  }

  function extensionOf(path) {
    const name = String(path).split(/[\\/]/).pop();
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
  }

  // The local file rule of the desk; without it only a verified file counts.
  function usableFile(file, track) {
    const direction = root.VexMoraLiveDirection;
    if (direction && typeof direction.localFile === 'function') return direction.localFile(file, track);
    const path = String((file && file.entry && file.entry.absolutePath) || '').trim();
    return file && file.status === 'found' ? { usable: true, path } : { usable: false, path: '' };
  }

  const refuse = (reason) => ({ ok: false, reason });

  // {ok, path (when ok), reason}. `options.windows` overrides the host's kind.
  function status(track, sourceFn, nativeFn, options) {
    if (!track) return refuse(TEXT.noTrack);
    const source = typeof sourceFn === 'function' ? sourceFn(track) : null;
    const type = source && source.type;
    if (type === 'streaming') return refuse(TEXT.streaming);
    if (type !== 'local') return refuse(TEXT.notLocal);
    const file = typeof nativeFn === 'function' ? nativeFn(track) : null;
    const checked = usableFile(file, track);
    if (!checked.usable) {
      const state = file && file.status;
      return refuse(state === 'ambiguous' ? TEXT.ambiguous : state === 'missing' ? TEXT.missing : TEXT.unverified);
    }
    const windows = options && typeof options.windows === 'boolean' ? options.windows : windowsHost();
    if (!localPath(checked.path, windows)) return refuse(TEXT.path);
    if (!EXTENSIONS.has(extensionOf(checked.path))) return refuse(TEXT.format);
    return { ok: true, path: checked.path, reason: TEXT.ok };
  }

  function startNative(core, path) {
    if (!core || typeof core.invoke !== 'function') return Promise.reject(new Error(TEXT.desktopOnly));
    try {
      return Promise.resolve(core.invoke('native_drag_local_track', { absolutePath: String(path) }));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  // ---- the handle on a page -----------------------------------------------

  let busy = false;

  const I = () => root.VexMoraI18n;
  const raw = (value) => (I() ? I().raw(String(value ?? '')) : String(value ?? ''));
  const messageOf = (error) => String((error && error.message) || error || '');

  function setText(node, french) {
    if (I()) I().text(node, french);
    else node.textContent = french;
  }

  function setAttr(node, name, french) {
    if (I()) I().attr(node, name, french);
    else node.setAttribute(name, french);
  }

  // deps: {sourceOf, fileStatus, core, notice(french, tone), copy(track)}
  async function begin(event, handle, track, deps) {
    if (event && typeof event.preventDefault === 'function') event.preventDefault();
    if (busy) return false;
    const check = status(track, deps.sourceOf, deps.fileStatus);
    if (!check.ok) {
      deps.notice(check.reason, 'warn');
      return false;
    }
    busy = true;
    handle.classList.add(DRAGGING);
    deps.notice(TEXT.started, 'info');
    try {
      await startNative(deps.core, check.path);
      deps.notice(TEXT.ended, 'good');
      return true;
    } catch (error) {
      deps.notice(TEXT.failed.replace('{message}', raw(messageOf(error))), 'warn');
      return false;
    } finally {
      handle.classList.remove(DRAGGING);
      busy = false;
    }
  }

  // The handle for a track that passes the check, the hint for one that fails
  // and is not streaming, else null. With `card`, the whole card drags too.
  function element(track, deps, card) {
    const doc = root.document;
    const check = status(track, deps.sourceOf, deps.fileStatus);
    if (!check.ok) {
      const source = typeof deps.sourceOf === 'function' && track ? deps.sourceOf(track) : null;
      if (source && source.type === 'streaming') return null;
      const hint = doc.createElement('small');
      hint.className = 'vm-live-drag-hint';
      // The arrow is drawn by the style sheet, so the reason stays one catalogue text.
      setText(hint, check.reason);
      return hint;
    }
    const handle = doc.createElement('span');
    handle.className = 'vm-live-drag vm-r10-drag-slot';
    handle.setAttribute('role', 'button');
    handle.setAttribute('tabindex', '0');
    handle.setAttribute('draggable', 'true');
    setAttr(handle, 'aria-label', TEXT.handleName);
    setAttr(handle, 'title', check.reason + TEXT.copyStays);
    setText(handle, TEXT.handle);
    const start = (event) => begin(event, handle, track, deps);
    handle.addEventListener('dragstart', (event) => {
      event.stopPropagation();
      start(event);
    });
    // The native drag needs a real pointer: the keyboard copies the search instead.
    handle.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      deps.copy(track);
    });
    if (card) {
      card.setAttribute('draggable', 'true');
      setAttr(card, 'title', TEXT.card);
      card.addEventListener('dragstart', start);
    }
    return handle;
  }

  function attach(container, track, deps, card) {
    const node = element(track, deps, card);
    if (node) container.appendChild(node);
    return node;
  }

  const api = Object.freeze({ TEXT, EXTENSIONS, status, startNative, element, attach, begin, localPath, get busy() { return busy; } });
  root.VexMoraLiveDrag = api;
})(typeof window !== 'undefined' ? window : globalThis);
