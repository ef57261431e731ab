// Covers written by independent tools (eyeD3, node-id3, metaflac) read by the real
// program: the picture it answers is, byte for byte, the best one music-metadata
// finds in the same file.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import NodeID3 from 'node-id3';
import { parseFile } from 'music-metadata';
import { makeHome } from '../support/e2e.mjs';
import { invoke } from '../support/host-calls.mjs';
import { launchWithMusicFolder, makeMusicFolder } from '../support/music-folder-app.mjs';

const png = (seed) => Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), Buffer.alloc(64, seed)]);
const jpeg = (seed) => Buffer.concat([Buffer.from('ffd8ffe0', 'hex'), Buffer.alloc(2000, seed)]);

// A few silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz).
const mp3Frames = () => Buffer.concat(Array.from({ length: 20 }, () =>
  Buffer.concat([Buffer.from('fffb9000', 'hex'), Buffer.alloc(413)])));

function wav() {
  const samples = Buffer.alloc(44100 * 2);
  const head = Buffer.alloc(44);
  head.write('RIFF', 0); head.writeUInt32LE(36 + samples.length, 4); head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16); head.writeUInt16LE(1, 20); head.writeUInt16LE(1, 22); head.writeUInt32LE(44100, 24);
  head.writeUInt32LE(88200, 28); head.writeUInt16LE(2, 32); head.writeUInt16LE(16, 34); head.write('data', 36);
  head.writeUInt32LE(samples.length, 40);
  return Buffer.concat([head, samples]);
}

const hasTool = (name) => { try { execFileSync('which', [name]); return true; } catch { return false; } };
const tools = hasTool('eyeD3') && hasTool('metaflac') && hasTool('flac');

describe('covers written by other tools', { skip: !tools && 'eyeD3, flac and metaflac are not installed' }, () => {
  const home = makeHome();
  const music = makeMusicFolder('quarnel-tool-covers-');
  const file = (name) => path.join(music, name);
  let app;
  let main;

  before(async () => {
    const images = { back: jpeg(1), front: png(2), artist: jpeg(3), other: png(4), band: jpeg(5) };
    for (const [name, bytes] of Object.entries(images)) fs.writeFileSync(file(name + (bytes[0] === 0xff ? '.jpg' : '.png')), bytes);
    for (const [name, version] of [['v23.mp3', '2.3'], ['v24.mp3', '2.4']]) {
      fs.writeFileSync(file(name), mp3Frames());
      execFileSync('eyeD3', ['-Q', '--to-v' + version, '--add-image', `${file('back.jpg')}:BACK_COVER:back`,
        '--add-image', `${file('front.png')}:FRONT_COVER:front`, file(name)]);
    }
    fs.writeFileSync(file('other.mp3'), mp3Frames());
    execFileSync('eyeD3', ['-Q', '--to-v2.3', '--add-image', `${file('other.png')}:OTHER:o`,
      '--add-image', `${file('artist.jpg')}:ARTIST:a`, file('other.mp3')]);
    fs.writeFileSync(file('node-id3.mp3'), mp3Frames());
    NodeID3.write({ title: 'x', image: { mime: 'image/jpeg', type: { id: 8 }, description: 'artist', imageBuffer: images.band } },
      file('node-id3.mp3'));
    fs.writeFileSync(file('tone.wav'), wav());
    execFileSync('flac', ['-s', '-f', '-o', file('tone.flac'), file('tone.wav')]);
    execFileSync('metaflac', [`--import-picture-from=4|image/jpeg||1x1x24|${file('back.jpg')}`, file('tone.flac')]);
    execFileSync('metaflac', [`--import-picture-from=3|image/png||1x1x24|${file('front.png')}`, file('tone.flac')]);
    ({ app, main } = await launchWithMusicFolder({ home, music }));
  });
  after(async () => {
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(music, { recursive: true, force: true });
  });

  test('the host answers the picture music-metadata ranks first', async () => {
    const expected = { 'v23.mp3': 'Cover (front)', 'v24.mp3': 'Cover (front)', 'other.mp3': 'Other',
      'node-id3.mp3': 'Artist/performer', 'tone.flac': 'Cover (front)' };
    for (const [name, type] of Object.entries(expected)) {
      const answer = await main.evaluate(invoke('native_extract_local_artwork', { absolutePath: file(name) }));
      assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer.value)}`);
      const hostBytes = Buffer.from(answer.value.dataUrl.split(',')[1], 'base64');
      const { common } = await parseFile(file(name));
      const same = (common.picture || []).find((p) => Buffer.from(p.data).equals(hostBytes));
      assert.ok(same, `${name}: the host's picture is one music-metadata reads`);
      assert.equal(same.type, type, name);
      assert.equal(answer.value.mimeType, hostBytes[0] === 0xff ? 'image/jpeg' : 'image/png');
    }
  });
});
