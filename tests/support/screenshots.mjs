// Screenshots of a page of the real program in each language and window size,
// named "<name>-<locale>-<width>x<height>.png" in the build's screenshot folder.
import fs from 'node:fs';
import path from 'node:path';
import { screenshotFolder } from './e2e.mjs';

export const SIZES = [[1440, 900], [980, 650]];

// `prepare` runs before each shot, once the size and language are in place (a scroll,
// a wait for a paint). The page is left at its own size, in French.
export async function screenshotLocales(page, name, { locales = ['fr', 'en'], sizes = SIZES, prepare } = {}) {
  const folder = screenshotFolder();
  fs.mkdirSync(folder, { recursive: true });
  for (const locale of locales) {
    await page.evaluate(`window.VexMoraI18n.setLocale(${JSON.stringify(locale)})`);
    for (const [width, height] of sizes) {
      await page.client.Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: 1, mobile: false });
      await page.waitFor(`innerWidth === ${width} && document.documentElement.lang === ${JSON.stringify(locale)}`);
      if (prepare) await prepare();
      await page.screenshot(path.join(folder, `${name}-${locale}-${width}x${height}.png`));
    }
  }
  await page.client.Emulation.clearDeviceMetricsOverride();
  await page.evaluate('window.VexMoraI18n.setLocale("fr")');
}
