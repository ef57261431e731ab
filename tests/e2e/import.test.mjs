// The real program: a collection imported through the file input shows its
// progress, changes the library counts and is still there after a restart;
// a failed import changes nothing.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome } from '../support/e2e.mjs';

const home = makeHome();
const files = path.join(home, 'xml');
fs.mkdirSync(files);

function writeCollection(name, count) {
  const rows = Array.from({ length: count }, (_, i) =>
    `<TRACK TrackID="${i + 1}" Name="Song ${i + 1}" Artist="Artist ${i % 5}" AverageBpm="124.00" Tonality="8A" Location="file://localhost/Music/${i + 1}.mp3"/>`);
  const file = path.join(files, name);
  fs.writeFileSync(file, `<?xml version="1.0" encoding="UTF-8"?><DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="${count}">${rows.join('')}</COLLECTION></DJ_PLAYLISTS>`);
  return file;
}

const ready = `(() => { const s = document.getElementById('vmBootSplash'); return !s || s.getAttribute('aria-busy') === 'false'; })()`;
const ended = `/\\b(done|error)\\b/.test(document.getElementById('activityOverlay').className)`;

async function openMain() {
  const app = await launchQuarnel({ home });
  const main = await app.page({ label: 'main' });
  await main.waitFor(ready, { timeout: 30000 });
  return { app, main };
}

async function chooseFiles(main, paths) {
  await main.evaluate(`(() => {
    window.__seen = [];
    const percent = document.getElementById('activityPercent');
    new MutationObserver(() => window.__seen.push(percent.textContent)).observe(percent, { childList: true, characterData: true, subtree: true });
    VexMoraBridge.navigate('import');
    return true;
  })()`);
  const { DOM } = main.client;
  const { root } = await DOM.getDocument({ depth: 0 });
  const { nodeId } = await DOM.querySelector({ nodeId: root.nodeId, selector: '#xmlInput' });
  await DOM.setFileInputFiles({ nodeId, files: paths });
  await main.waitFor(ended, { timeout: 60000 });
}

after(() => fs.rmSync(home, { recursive: true, force: true }));

test('an imported collection persists across a restart; a failed one changes nothing', async () => {
  let { app, main } = await openMain();
  try {
    assert.equal(await main.evaluate('VexMoraBridge.state.tracks.length'), 0);
    await chooseFiles(main, [writeCollection('club.xml', 1200)]);
    assert.equal(await main.evaluate('VexMoraBridge.state.tracks.length'), 1200);
    const seen = await main.evaluate('window.__seen.map((p) => parseInt(p, 10))');
    assert.ok(new Set(seen).size >= 5 && seen.includes(100), `progress seen: ${seen}`);
    assert.match(await main.evaluate(`document.getElementById('activityDetail').textContent`), /1200 ajoutée\(s\)/);
    if (process.env.QUARNEL_SHOTS) await main.screenshot(path.join(process.env.QUARNEL_SHOTS, 'after-import.png'));

    const before = await main.evaluate('JSON.stringify(VexMoraBridge.state.tracks)');
    const broken = path.join(files, 'broken.xml');
    fs.writeFileSync(broken, '<DJ_PLAYLISTS><COLLECTION>');
    await chooseFiles(main, [writeCollection('more.xml', 10), broken]);
    assert.equal(await main.evaluate('JSON.stringify(VexMoraBridge.state.tracks)'), before);
    assert.match(await main.evaluate(`document.getElementById('importReport').textContent`), /broken\.xml : /);
    await main.waitFor(`document.getElementById('persistenceStatus').className.includes('saved')`, { timeout: 15000 });
  } finally {
    await app.close();
  }
  ({ app, main } = await openMain());
  try {
    assert.equal(await main.evaluate('VexMoraBridge.state.tracks.length'), 1200);
    assert.equal(await main.evaluate('VexMoraBridge.state.tracks[0].id'), 'club.xml::1');
  } finally {
    await app.close();
  }
});
