// Locations against folders: one path normal form, one suffix index and one
// matching rule serve the host's music index and a folder chosen in the browser.

const FOLDER_SUFFIX_DEPTH = 12;
const SYSTEM_FOLDER_NAMES = new Set(['$recycle.bin', 'system volume information', '$extend', '$rmmetadata', '$winreagent', 'recycler', 'recycled']);
// The extensions the host's folder walk lists; a file with another one is never in its report.
const HOST_AUDIO_EXTENSION = /\.(?:mp3|wav|wave|flac|aiff|aif|aifc|m4a|mp4|aac|ogg|oga|opus)$/i;

function percentDecoded(text) {
  try { return decodeURIComponent(text); } catch (_) { return text; }
}

// Trimmed, percent-decoded, without "file://host", "/" separators, no empty or edge components.
function normalizeFilePath(value) {
  let text = String(value ?? '').trim();
  if (text.includes('%')) text = percentDecoded(text);
  if (/^file:\/\//i.test(text)) {
    const slash = text.indexOf('/', 7);
    text = slash < 0 ? '' : text.slice(slash);
  }
  if (text.includes('\\')) text = text.replace(/\\/g, '/');
  return text.replace(/\/{2,}/g, '/').replace(/^\/+|\/+$/g, '');
}

function pathComponents(normal) {
  return normal ? normal.split('/') : [];
}

function emptyFolderIndex() {
  return { suffix: new Map(), names: new Map() };
}

function countInto(map, key, path) {
  const known = map.get(key);
  if (known) known.count += 1;
  else map.set(key, { count: 1, path });
}

function indexFolderPath(index, path) {
  indexNormalPath(index, normalizeFilePath(path));
}

function indexNormalPath(index, normal) {
  const parts = pathComponents(normal);
  if (!parts.length) return;
  const depth = Math.min(FOLDER_SUFFIX_DEPTH, parts.length);
  let suffix = '';
  for (let k = 1; k <= depth; k += 1) {
    suffix = k === 1 ? parts[parts.length - 1] : parts[parts.length - k] + '/' + suffix;
    countInto(index.suffix, suffix, normal);
  }
  countInto(index.names, parts[parts.length - 1].toLowerCase(), normal);
}

function matchFolderPath(location, index) {
  return matchNormalPath(normalizeFilePath(location), index);
}

function matchNormalPath(normal, index) {
  const parts = pathComponents(normal);
  if (index && parts.length) {
    for (let k = Math.min(FOLDER_SUFFIX_DEPTH, parts.length); k >= 2; k -= 1) {
      const hit = index.suffix.get(parts.slice(parts.length - k).join('/'));
      if (!hit) continue;
      return hit.count === 1
        ? { status: 'path', match: hit.path, detail: `Chemin relatif correspondant dans le dossier choisi : ${hit.path}. Le contenu audio et le chemin absolu original ne sont pas vérifiés.` }
        : { status: 'ambiguous', match: null, detail: `${hit.count} fichiers partagent cette fin de chemin dans le dossier choisi.` };
    }
    const named = index.names.get(parts[parts.length - 1].toLowerCase());
    if (named) {
      return named.count === 1
        ? { status: 'name', match: named.path, detail: `Même nom de fichier : ${named.path}. Confirme qu’il s’agit du bon morceau ; son dossier diffère ou n’est pas précisé.` }
        : { status: 'ambiguous', match: null, detail: `${named.count} fichiers portent ce nom. Impossible de choisir automatiquement.` };
    }
  }
  return { status: 'notfound', match: null, detail: 'Aucune correspondance dans le dossier choisi. Le fichier peut être ailleurs ; aucune suppression n’est effectuée.' };
}

function nativeExcludedPath(path) {
  return excludedNormalPath(normalizeFilePath(path));
}

// Every system folder name holds "$", "recycle" or "system volume": most paths need no split.
function excludedNormalPath(normal) {
  const lower = normal.toLowerCase();
  if (!lower.includes('$') && !lower.includes('recycle') && !lower.includes('system volume')) return false;
  return pathComponents(lower).some((part) => SYSTEM_FOLDER_NAMES.has(part.replace(/[. ]+$/, '')));
}

function hostListsExtension(path) {
  return HOST_AUDIO_EXTENSION.test(normalizeFilePath(path));
}

// The key of hand-made file links: the normalised location, else the id.
function audioFileKey(track) {
  return normalizeFilePath(track?.location) || String(track?.id ?? '');
}

// The player's and index's state: browser files, their index, hand-linked
// files and the host's music index.
const P = {
  track: null,
  queue: [],
  pos: -1,
  files: new Map(),
  index: emptyFolderIndex(),
  manual: new Map(),
  native: null,
};

// A browser file for a local track: the hand-linked one, else a unique path match.
function localAudioMatch(track) {
  if (!track || trackSource(track).type !== 'local') return null;
  const manual = P.manual.get(audioFileKey(track));
  if (manual) return manual;
  if (!P.files.size) return null;
  const match = matchFolderPath(track.location, P.index);
  return match.status === 'path' ? P.files.get(match.match) || null : null;
}

provideCore('playerState', () => P);
provideCore('folderPathMatch', (location) => matchFolderPath(location, P.index));
provideCore('localAudioMatch', localAudioMatch);
provideCore('nativeExcludedPath', nativeExcludedPath);
provideCore('audioFileKey', audioFileKey);
