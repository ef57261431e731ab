// Pictures served as raster files are drawn as SVG: a source "name.webp.svg"
// is served as "name.webp", converted at staging with rsvg-convert and cwebp
// (an SVG served under a .webp name does not display).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const RASTER_SUFFIX = '.webp.svg';

export function rasterName(served) {
  return served.endsWith(RASTER_SUFFIX) ? served.slice(0, -'.svg'.length) : null;
}

export function svgToWebp(svg) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-raster-'));
  try {
    const png = path.join(dir, 'picture.png');
    const webp = path.join(dir, 'picture.webp');
    execFileSync('rsvg-convert', ['-f', 'png', '-o', png], { input: svg });
    execFileSync('cwebp', ['-quiet', '-q', '72', png, '-o', webp]);
    return fs.readFileSync(webp);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
