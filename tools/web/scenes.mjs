// The mood photos behind drawn covers: our own SVG scenes rendered to raster
// files at build time (rsvg-convert, then cwebp for the .webp names), since an
// SVG served under a raster name does not display.
import { svgToRaster } from './raster.mjs';

const W = 480;
const H = 480;

// A seeded generator so every build draws the same pictures.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

const sky = (id, top, bottom) => `<linearGradient id="${id}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${top}"/><stop offset="1" stop-color="${bottom}"/></linearGradient>`;

function beams(rnd, colour, count) {
  let out = '';
  for (let i = 0; i < count; i++) {
    const x = 40 + rnd() * (W - 80);
    const spread = 40 + rnd() * 90;
    out += `<polygon points="${x},0 ${x - spread},${H} ${x + spread},${H}" fill="${colour}" opacity="${(0.08 + rnd() * 0.12).toFixed(2)}"/>`;
  }
  return out;
}

function crowd(rnd, y, colour) {
  let out = '';
  for (let x = -10; x < W + 20; x += 14 + rnd() * 10) {
    const r = 10 + rnd() * 6;
    const top = y - rnd() * 18;
    out += `<circle cx="${x.toFixed(1)}" cy="${top.toFixed(1)}" r="${r.toFixed(1)}" fill="${colour}"/>`;
    out += `<rect x="${(x - r).toFixed(1)}" y="${top.toFixed(1)}" width="${(2 * r).toFixed(1)}" height="${H - top}" rx="${r.toFixed(1)}" fill="${colour}"/>`;
    if (rnd() < 0.25) out += `<rect x="${(x + r * 0.4).toFixed(1)}" y="${(top - 60).toFixed(1)}" width="6" height="60" rx="3" fill="${colour}" transform="rotate(${(rnd() * 30 - 15).toFixed(1)} ${x} ${top})"/>`;
  }
  return out;
}

function decks(y, colour, light) {
  const desk = `<rect x="60" y="${y}" width="${W - 120}" height="90" rx="10" fill="${colour}"/>`;
  const platter = (cx) => `<circle cx="${cx}" cy="${y + 42}" r="34" fill="#0b0b10" stroke="${light}" stroke-width="3"/><circle cx="${cx}" cy="${y + 42}" r="6" fill="${light}"/>`;
  let faders = '';
  for (let i = 0; i < 4; i++) faders += `<rect x="${214 + i * 14}" y="${y + 16}" width="6" height="52" rx="3" fill="${light}" opacity="0.7"/>`;
  return desk + platter(130) + platter(W - 130) + faders;
}

function stars(rnd, count) {
  let out = '';
  for (let i = 0; i < count; i++) out += `<circle cx="${(rnd() * W).toFixed(1)}" cy="${(rnd() * H * 0.5).toFixed(1)}" r="${(rnd() * 1.8 + 0.4).toFixed(1)}" fill="#fff" opacity="${(0.3 + rnd() * 0.6).toFixed(2)}"/>`;
  return out;
}

function shelves(rnd, colour) {
  let out = '';
  for (let row = 0; row < 4; row++) {
    for (let x = 30; x < W - 30; x += 10 + rnd() * 8) {
      const h = 40 + rnd() * 30;
      out += `<rect x="${x.toFixed(1)}" y="${(70 + row * 80 + (70 - h)).toFixed(1)}" width="7" height="${h.toFixed(1)}" fill="${colour}" opacity="${(0.4 + rnd() * 0.5).toFixed(2)}"/>`;
    }
  }
  return out;
}

// name -> [served name, seed, top colour, bottom colour, motif]
const SCENES = [
  ['vexmora-set-scenes/underground.webp', 11, '#120814', '#2a0f2e', 'club'],
  ['vexmora-set-scenes/club-night.webp', 12, '#0d0b2b', '#5a1a6e', 'club'],
  ['vexmora-set-scenes/dj-booth.webp', 13, '#101522', '#2b3b5c', 'booth'],
  ['vexmora-set-scenes/music-room.webp', 14, '#1d1208', '#6a4220', 'room'],
  ['vexmora-set-scenes/wide-festival.webp', 15, '#ff9a4a', '#5c1f4a', 'festival'],
  ['vexmora-set-scenes/library-club.webp', 16, '#0f1a1a', '#24504c', 'room'],
  ['vexmora-set-scenes/headphones.webp', 17, '#0b1020', '#3a2a6a', 'headphones'],
  ['vexmora-set-scenes/festival.webp', 18, '#1a0b3a', '#d0306a', 'festival'],
  ['vexmora-r1457_7-settings-cinematic.webp', 21, '#0a0f1a', '#1f3550', 'booth'],
  ['vexmora-r1457_7-live-cinematic.webp', 22, '#0a0410', '#6a0f3a', 'club'],
  ['vexmora-r1457_7-dashboard-cinematic.webp', 23, '#06142a', '#1a6aa0', 'festival'],
  ['vexmora-r1457_7-companion-cinematic.webp', 24, '#140a22', '#4a2a80', 'headphones'],
  ['vexmora-r1457_7-generator-cinematic.webp', 25, '#081a14', '#1f6a50', 'booth'],
  ['vexmora-r1457_7-library-cinematic.webp', 26, '#1a140a', '#54401f', 'room'],
  ['vexmora-stu16-scenes/festival-stage.png', 31, '#0a0630', '#ff4f8a', 'festival'],
  ['vexmora-stu16-scenes/studio-decks.png', 32, '#0c0c12', '#38384a', 'booth'],
];

export function sceneSvg(seed, top, bottom, motif) {
  const rnd = random(seed);
  let body = `<rect width="${W}" height="${H}" fill="url(#sky)"/>`;
  if (motif === 'club') body += beams(rnd, '#ff6ad5', 6) + beams(rnd, '#6ad5ff', 4) + crowd(rnd, 390, '#050308');
  if (motif === 'festival') body += stars(rnd, 60) + `<rect x="90" y="170" width="300" height="150" fill="#08060f"/><rect x="70" y="150" width="340" height="24" fill="#120e1e"/>` + beams(rnd, '#fff3a0', 7) + crowd(rnd, 400, '#040307');
  if (motif === 'booth') body += beams(rnd, '#7aa8ff', 3) + decks(250, '#0a0c14', '#8ab4ff') + crowd(rnd, 440, '#05060a');
  if (motif === 'room') body += shelves(rnd, '#f0c890') + `<rect x="0" y="400" width="${W}" height="80" fill="#0a0704"/>`;
  if (motif === 'headphones') body += stars(rnd, 30) + `<path d="M140 300 A100 110 0 0 1 340 300" fill="none" stroke="#e0d8ff" stroke-width="22" stroke-linecap="round"/><rect x="108" y="280" width="56" height="90" rx="24" fill="#e0d8ff"/><rect x="316" y="280" width="56" height="90" rx="24" fill="#e0d8ff"/>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}"><defs>${sky('sky', top, bottom)}</defs>${body}</svg>`;
}

// Served name -> raster bytes.
export function renderScenes() {
  const out = new Map();
  for (const [name, seed, top, bottom, motif] of SCENES) {
    out.set(name, svgToRaster(sceneSvg(seed, top, bottom, motif), name.endsWith('.webp')));
  }
  return out;
}
