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

// The SVG text drawn as PNG bytes, or as WebP bytes when `webp` is set.
export function svgToRaster(svg, webp) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-raster-'));
  try {
    const png = path.join(dir, 'picture.png');
    execFileSync('rsvg-convert', ['-f', 'png', '-o', png], { input: svg });
    if (!webp) return fs.readFileSync(png);
    const out = path.join(dir, 'picture.webp');
    execFileSync('cwebp', ['-quiet', '-q', '72', png, '-o', out]);
    return fs.readFileSync(out);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

export const svgToWebp = (svg) => svgToRaster(svg, true);
