// A small rekordbox collection of one genre for the end-to-end tests (keys
// around 8A, tempos 122–130, titles "Song N"; `totalTime` and `location` give
// each track's length in seconds and its location), and its import.
import fs from 'node:fs';
import path from 'node:path';

const KEYS = ['8A', '9A', '8B', '7A', '9B', '10A', '7B', '6A'];

export function writeClubCollection(folder, count, { totalTime, location }) {
  const rows = Array.from({ length: count }, (_, i) =>
    `<TRACK TrackID="${i + 1}" Name="Song ${i + 1}" Artist="Artist ${i % 40}" Genre="Tech House" AverageBpm="${(122 + (i % 9)).toFixed(2)}"`
    + ` Tonality="${KEYS[i % KEYS.length]}" TotalTime="${totalTime(i)}" Location="${location(i)}"/>`);
  const file = path.join(folder, 'club.xml');
  fs.writeFileSync(file, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${count}">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
  return file;
}

// Imports a collection file through the import page's file field and waits for the end of the import.
export async function importCollection(main, file) {
  await main.evaluate(`VexMoraBridge.navigate('import')`);
  const { DOM } = main.client;
  const { root } = await DOM.getDocument({ depth: 0 });
  const { nodeId } = await DOM.querySelector({ nodeId: root.nodeId, selector: '#xmlInput' });
  await DOM.setFileInputFiles({ nodeId, files: [file] });
  await main.waitFor(`/\\b(done|error)\\b/.test(document.getElementById('activityOverlay').className)`, { timeout: 60000 });
}
