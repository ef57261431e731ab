// A rekordbox XML export near the reader's limits, built inside the page that
// reads it (the text never crosses the DevTools wire). The function is
// self-contained: its source is handed to the page as it stands.
export function rekordboxExport(tracks, marks, tempos, pad) {
  const parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<DJ_PLAYLISTS Version="1.0.0">\n<COLLECTION Entries="' + tracks + '">\n'];
  const filler = 'x'.repeat(pad);
  for (let i = 0; i < tracks; i += 1) {
    const bpm = (118 + (i % 20)).toFixed(2);
    let inner = '';
    for (let m = 0; m < marks; m += 1) inner += '<POSITION_MARK Name="Cue ' + m + '" Type="0" Start="' + (m * 7.5).toFixed(3) + '" Num="' + (m < 8 ? m : -1) + '"/>\n';
    for (let t = 0; t < tempos; t += 1) inner += '<TEMPO Inizio="' + (t * 3.75).toFixed(3) + '" Bpm="' + bpm + '" Metro="4/4" Battito="' + ((t % 4) + 1) + '"/>\n';
    parts.push('<TRACK TrackID="' + (i + 1) + '" Name="Track ' + i + ' ' + filler + '" Artist="Artist ' + (i % 997) + '" Genre="Techno" Kind="MP3 File" TotalTime="'
      + (240 + (i % 200)) + '" AverageBpm="' + bpm + '" Tonality="' + ((i % 12) + 1) + 'A" Location="file://localhost/C:/Music/Artist%20' + (i % 997)
      + '/Track%20' + i + '.mp3"' + (inner ? '>\n' + inner + '</TRACK>\n' : '/>\n'));
  }
  parts.push('</COLLECTION>\n<PLAYLISTS><NODE Type="0" Name="ROOT" Count="0"></NODE></PLAYLISTS>\n</DJ_PLAYLISTS>\n');
  return parts.join('');
}
