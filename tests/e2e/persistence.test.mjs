// The real program keeps the library, the sets and the language across a
// restart, and shows its start-up texts in the five languages (screenshots of
// the home page are kept beside the build).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchQuarnel, makeHome, quarnelBinary, quitAsUser as quit } from '../support/e2e.mjs';

const shots = path.join(path.dirname(path.dirname(path.dirname(quarnelBinary()))), 'screenshots');
const CORE_READY = 'document.getElementById("vmBootSplash")?.getAttribute("aria-busy") === "false" || !document.getElementById("vmBootSplash")';

async function mainPage(app) {
  const main = await app.page({ label: 'main' });
  await main.waitFor(CORE_READY, { timeout: 30000 });
  return main;
}

test('data saved before a restart is there after it', async () => {
  const home = makeHome();
  try {
    let app = await launchQuarnel({ home });
    try {
      const main = await mainPage(app);
      const saved = await main.evaluate(`(() => {
        const bridge = window.VexMoraBridge;
        bridge.state.tracks = [{ id: 'e2e_1', name: 'Nuit Blanche', artist: 'Zoé' }, { id: 'e2e_2', name: 'Aube', artist: 'Zoé' }];
        bridge.state.saved = [{ id: 'set_1', name: 'Warm-up du vendredi', tracks: [] }];
        window.VexMoraI18n.setLocale('it');
        return bridge.save();
      })()`);
      assert.equal(saved, true);
      assert.match(await main.evaluate('document.getElementById("persistenceStatus").textContent'), /^Salvato in questo browser · 2 tracce · \d+ ms$/);
      await quit(app, main);
    } finally {
      await app.close();
    }

    app = await launchQuarnel({ home });
    try {
      const main = await mainPage(app);
      const seen = await main.evaluate(`({
        tracks: window.VexMoraBridge.state.tracks.map((t) => t.name),
        sets: window.VexMoraBridge.state.saved.map((s) => s.name),
        locale: window.VexMoraI18n.getLocale(),
        status: document.getElementById('persistenceStatus').textContent,
      })`);
      assert.deepEqual(seen, {
        tracks: ['Nuit Blanche', 'Aube'], sets: ['Warm-up du vendredi'], locale: 'it',
        status: '2 tracce ripristinate da questo browser',
      });
    } finally {
      await app.close();
    }
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test('the main page starts in each of the five languages', async () => {
  const app = await launchQuarnel();
  try {
    const main = await mainPage(app);
    const titles = {};
    for (const locale of ['fr', 'en', 'es', 'it', 'zh-CN']) {
      await main.evaluate(`localStorage.setItem('vexmora:language', ${JSON.stringify(locale)})`);
      await main.evaluate('delete window.__coreSeen; location.reload()');
      await main.waitFor(`document.documentElement.lang === ${JSON.stringify(locale)} && (${CORE_READY}) && document.readyState === 'complete'`, { timeout: 30000 });
      titles[locale] = await main.evaluate('document.getElementById("persistenceStatus").textContent');
      await main.screenshot(path.join(shots, `boot-home-${locale}.png`));
    }
    assert.deepEqual(titles, {
      fr: 'Aucune base enregistrée ici. Importe ton XML ou une sauvegarde JSON.',
      en: 'No library saved here. Import your XML or a JSON backup.',
      es: 'No hay ninguna biblioteca guardada aquí. Importa tu XML o una copia JSON.',
      it: 'Nessuna libreria salvata qui. Importa il tuo XML o un backup JSON.',
      'zh-CN': '这里没有保存的曲库。请导入你的 XML 或 JSON 备份。',
    });
  } finally {
    await app.close();
  }
});
