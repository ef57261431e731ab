// Several saved sets in one rekordbox XML: one playlist per set, each distinct
// track written once in the shared collection.

const MULTI_SETS_FILE = 'VexMora_Mes_Sets.xml';
const MULTI_SETS_TEXTS = textTable({
  none: ['exports.multi.none', 'Coche au moins un set.'],
  empty: ['saved.empty', 'Aucun set sauvegardé.'],
  tracks: ['exports.multi.tracks', '{n} titres'],
});

// Copies of one track that agree on these fields share one collection entry.
function multiFingerprint(track) {
  const t = isPlainObject(track) ? track : {};
  return JSON.stringify([t.id, t.location, t.name, t.artist, t.album, t.genre, t.bpm, t.key, t.duration, t.year, t.comments, t.xmlSourceFields]);
}

function buildMultiXML(sets) {
  const list = (Array.isArray(sets) ? sets : []).filter(isPlainObject);
  const keys = new Map();
  const entries = [];
  const playlists = list.map((set) => {
    const tracks = (Array.isArray(set.tracks) ? set.tracks : []).filter(isPlainObject);
    const refs = tracks.map((track) => {
      const print = multiFingerprint(track);
      if (!keys.has(print)) {
        keys.set(print, String(entries.length + 1));
        entries.push(track);
      }
      return `<TRACK Key="${keys.get(print)}"/>`;
    });
    return `<NODE Name="${xattr(set.name)}" Type="1" KeyType="0" Entries="${tracks.length}">${refs.join('')}</NODE>`;
  });
  const collection = entries.map((track, i) => collectionTrackXML(track, i + 1)).join('');
  return '<?xml version="1.0" encoding="UTF-8"?>\n'
    + `<DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${entries.length}">${collection}</COLLECTION>`
    + `<PLAYLISTS><NODE Name="ROOT" Type="0" Count="${list.length}">${playlists.join('')}</NODE></PLAYLISTS></DJ_PLAYLISTS>`;
}

function savedSetList() {
  return (Array.isArray(S.saved) ? S.saved : []).filter(isPlainObject);
}

function renderExportSets() {
  const host = byId('exportSetPicker');
  if (!host) return;
  const sets = savedSetList();
  if (!sets.length) {
    const line = document.createElement('p');
    line.className = 'small';
    writeText(line, MULTI_SETS_TEXTS('empty'));
    host.replaceChildren(line);
    return;
  }
  host.replaceChildren(...sets.map((set) => {
    const label = document.createElement('label');
    label.className = 'exportSetLine';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = true;
    box.setAttribute('data-export-multi', String(set.id));
    const name = document.createElement('span');
    writeText(name, rawText(typeof set.name === 'string' ? set.name : ''));
    const count = document.createElement('span');
    writeText(count, MULTI_SETS_TEXTS('tracks', { n: Array.isArray(set.tracks) ? set.tracks.length : 0 }));
    label.append(box, name, ' · ', count);
    return label;
  }));
}

function exportSelectedSets() {
  const chosen = new Set([...document.querySelectorAll('#exportSetPicker [data-export-multi]')]
    .filter((box) => box.checked).map((box) => box.getAttribute('data-export-multi')));
  const sets = savedSetList().filter((set) => chosen.has(String(set.id)));
  if (!sets.length) {
    showToast(MULTI_SETS_TEXTS('none'), 'bad');
    return undefined;
  }
  return download(MULTI_SETS_FILE, buildMultiXML(sets), 'application/xml');
}

provideCore('renderExportSets', renderExportSets);
onCore('bind', renderExportSets);
onCore('restore', renderExportSets);
Object.assign(VexMoraBridge, { buildMultiXML, renderExportSets, exportSelectedSets });
