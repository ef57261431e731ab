// A temporary music folder already chosen in a fresh home, and the real program
// started on it: the set-up of the tests that read files of the music folder.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchQuarnel } from './e2e.mjs';

// A new empty folder under the system's temporary folder, by its real path
// (the host compares resolved paths).
export function makeMusicFolder(prefix = 'quarnel-music-') {
  return fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), prefix)));
}

// Writes the stored choice of `root` as the music folder of `home`.
export function chooseMusicFolder(home, root) {
  const settings = path.join(home, '.local/share/com.vexmora.pro');
  fs.mkdirSync(settings, { recursive: true });
  fs.writeFileSync(path.join(settings, 'selected_music_folder.json'), JSON.stringify({ schema: 1, root }));
}

// Chooses `music` in `home`, starts the program and returns it with its main page.
export async function launchWithMusicFolder({ home, music, ...options }) {
  chooseMusicFolder(home, music);
  const app = await launchQuarnel({ home, ...options });
  const main = await app.page({ label: 'main' });
  return { app, main };
}
