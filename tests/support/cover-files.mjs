// Small audio files with an embedded 2x1 PNG cover, built byte by byte.
export const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR42mP8z8DwnwEJMDIAAC0bAf+X1bg7AAAAAElFTkSuQmCC', 'base64');

const be = (n, width) => { const b = Buffer.alloc(width); b.writeUIntBE(n, 0, width); return b; };
const synchsafe = (n) => Buffer.from([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f]);
const atom = (type, ...body) => { const b = Buffer.concat(body); return Buffer.concat([be(b.length + 8, 4), Buffer.from(type), b]); };

export function mp3(picture = PNG) {
  const body = Buffer.concat([Buffer.from('\0image/png\0\x03\0', 'latin1'), picture]);
  const frame = Buffer.concat([Buffer.from('APIC'), be(body.length, 4), Buffer.alloc(2), body]);
  return Buffer.concat([Buffer.from('ID3\x03\0\0', 'latin1'), synchsafe(frame.length), frame, Buffer.alloc(4096)]);
}

export function m4a(picture = PNG) {
  return Buffer.concat([atom('ftyp', Buffer.from('M4A 0000')), atom('moov', atom('udta', atom('meta',
    Buffer.alloc(4), atom('ilst', atom('covr', atom('data', be(14, 4), Buffer.alloc(4), picture))))))]);
}

export function flac(picture = PNG) {
  const block = Buffer.concat([be(3, 4), be(9, 4), Buffer.from('image/png'), be(0, 4), be(2, 4), be(1, 4), be(24, 4),
    be(0, 4), be(picture.length, 4), picture]);
  return Buffer.concat([Buffer.from('fLaC'), Buffer.from([0x86]), be(block.length, 3), block]);
}
