// rekordbox XML and M3U8 playlists of a set, a smart folder or the library.

const NO_SET_TO_EXPORT = ['ui.ba0c3630f69f', 'Aucun set à exporter'];
const ATTRIBUTE_NAME = /^[A-Za-z_][A-Za-z0-9_.-]*$/;
// Every character XML 1.0 forbids (the reader's own rule); a track text holding one would make the file unreadable.
const XML_FORBIDDEN_ALL = new RegExp(XML_FORBIDDEN.source, 'g');
const LINE_BREAK = /\r\n|[\r\n]/g;
const SAFE_FILE_RUN = /[^a-zA-Z0-9_\-\u00C0-\u00D6\u00D8-\u00DE\u00E0-\u00FF\u0178]+/g;
// Attributes the writer sets itself: a source field of the same name would repeat one.
const WRITTEN_ATTRIBUTES = new Set(['TrackID', 'Name', 'Artist', 'Album', 'Genre', 'AverageBpm', 'Tonality', 'TotalTime', 'Year', 'Location', 'Comments', 'PlayCount']);

// Most values need no change: one test spares the three passes below.
const PLAIN_ATTRIBUTE = /^[^&<>"'\u0000-\u001F\uD800-\uDFFF\uFFFE\uFFFF]*$/;

function xattr(value) {
  const text = value === undefined || value === null ? '' : String(value);
  return PLAIN_ATTRIBUTE.test(text) ? text : xesc(text).replace(XML_FORBIDDEN_ALL, '');
}

function xnum(value) {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '0';
}

function attrs(pairs) {
  let out = '';
  for (const [name, value] of pairs) out += ` ${name}="${value}"`;
  return out;
}

// A source field may only carry a plain attribute name: never a reserved "xml…"
// name, never one the writer already wrote.
function writableSourceField(name) {
  return ATTRIBUTE_NAME.test(name) && !/^xml/i.test(name) && !WRITTEN_ATTRIBUTES.has(name);
}

function sourceFieldsXML(track) {
  const fields = isPlainObject(track.xmlSourceFields) ? track.xmlSourceFields : {};
  const names = Object.keys(fields).filter(writableSourceField);
  if (!names.length) return track.sourceHint ? attrs([['StreamingService', xattr(track.sourceHint)]]) : '';
  return attrs(names.map((name) => [name, xattr(fields[name])]));
}

function trackXMLDetails(track) {
  let out = '';
  for (const cue of cleanCues(track.cuePoints)) {
    const pairs = [['Name', xattr(cue.name)], ['Type', xnum(cue.type)], ['Num', xnum(cue.num)], ['Start', xnum(cue.start)]];
    if (cue.end !== null) pairs.push(['End', xnum(cue.end)]);
    out += `<POSITION_MARK${attrs(pairs)}/>`;
  }
  for (const entry of cleanGrid(track.beatGrid)) {
    out += `<TEMPO${attrs([['Inizio', xnum(entry.start)], ['Bpm', xnum(entry.bpm)], ['Metro', xattr(entry.meter)], ['Battito', xnum(entry.beat)]])}/>`;
  }
  return out;
}

function collectionTrackXML(track, position) {
  const pairs = [
    ['TrackID', String(position)],
    ['Name', xattr(track.name)],
    ['Artist', xattr(track.artist)],
    ['Album', xattr(track.album)],
    ['Genre', xattr(track.genre)],
    ['AverageBpm', xnum(track.bpm)],
    ['Tonality', xattr(track.key)],
    ['TotalTime', xnum(track.duration)],
    ['Year', xnum(track.year)],
    ['Location', xattr(track.location)],
    ['Comments', xattr(track.comments)],
  ];
  const playCount = readPlayCount(track.playCount);
  const count = playCount === null ? '' : attrs([['PlayCount', String(playCount)]]);
  return `<TRACK${attrs(pairs)}${sourceFieldsXML(track)}${count}>${trackXMLDetails(track)}</TRACK>`;
}

function rekordboxXML(tracks, playlistName) {
  const n = tracks.length;
  const lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<DJ_PLAYLISTS Version="1.0.0">', `<COLLECTION Entries="${n}">`];
  for (let i = 0; i < n; i += 1) lines.push(collectionTrackXML(tracks[i], i + 1));
  lines.push('</COLLECTION>', '<PLAYLISTS>', '<NODE Name="ROOT" Type="0" Count="1">');
  lines.push(`<NODE Name="${xattr(playlistName)}" Type="1" KeyType="0" Entries="${n}">`);
  for (let i = 1; i <= n; i += 1) lines.push(`<TRACK Key="${i}"/>`);
  lines.push('</NODE>', '</NODE>', '</PLAYLISTS>', '</DJ_PLAYLISTS>');
  return lines.join('\n');
}

function m3uText(value) {
  return String(value ?? '').replace(LINE_BREAK, ' ');
}

function m3uPlaylist(tracks) {
  const lines = ['#EXTM3U'];
  for (const track of tracks) {
    const seconds = typeof track.duration === 'number' && Number.isFinite(track.duration) ? Math.round(track.duration) : 0;
    const label = m3uText(track.artist) + ' - ' + m3uText(track.name);
    lines.push(`#EXTINF:${seconds},${label}`, track.location ? m3uText(track.location) : label);
  }
  return lines.join('\n');
}

function safeFile(text) {
  const safe = String(text || 'VexMora_Set').replace(SAFE_FILE_RUN, '_').replace(/^_+|_+$/g, '');
  return safe || 'VexMora_Set';
}

function nothingToExport(tracks) {
  if (Array.isArray(tracks) && tracks.length) return false;
  showToast(coreText(NO_SET_TO_EXPORT[0], NO_SET_TO_EXPORT[1]), 'bad');
  return true;
}

function exportXML(tracks, name) {
  if (nothingToExport(tracks)) return undefined;
  const playlist = name || 'Mon set';
  return download(safeFile(playlist) + '.xml', rekordboxXML(tracks, playlist), 'application/xml');
}

function exportM3U(tracks, name) {
  if (nothingToExport(tracks)) return undefined;
  return download(safeFile(name || 'VexMora_Set') + '.m3u8', m3uPlaylist(tracks), 'audio/x-mpegurl');
}

function exportLibraryXML() {
  return exportXML(S.tracks, 'VexMora_Library_Checked');
}

function currentSetName() {
  return byId('playlistName')?.value || '';
}

// Delegated: the set, saved-set and smart-folder screens draw their buttons later.
function exportFromClick(target) {
  if (target.closest('#exportXmlBtn')) return exportXML(S.generated, currentSetName());
  if (target.closest('#exportM3uBtn')) return exportM3U(S.generated, currentSetName());
  if (target.closest('#exportCleanBtn')) return exportLibraryXML();
  const saved = target.closest('[data-exportset]');
  if (saved) {
    const set = S.saved.find((s) => s.id === saved.dataset.exportset);
    return exportXML(set?.tracks, set?.name);
  }
  const crateButton = target.closest('[data-crate-export]');
  if (crateButton) {
    const crate = S.suite.crates.find((c) => c.id === crateButton.dataset.crateExport);
    return crate ? exportXML(filterLibrary(crate.filters), crate.name) : exportXML([], '');
  }
  return undefined;
}

onCore('bind', () => {
  document.addEventListener('click', (event) => {
    if (event.target?.closest) exportFromClick(event.target);
  });
});
