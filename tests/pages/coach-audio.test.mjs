// The coach's audio analysis in chromium on generated WAV, FLAC and OGG files:
// a quiet intro, a loud part, an 8 s break and a loud part again.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openSite } from '../support/pages.mjs';
import { SHORT_LAYOUT, pulses, writeTrack } from '../support/structure-audio.mjs';

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-coach-audio-'));
const NAMES = ['Pulse.wav', 'Pulse.flac', 'Pulse.ogg'];
let site;

before(async () => {
  const samples = pulses(124, SHORT_LAYOUT);
  const extra = {};
  for (const name of NAMES) extra[`/fixture/${name}`] = { type: 'application/octet-stream', body: fs.readFileSync(writeTrack(folder, name, samples)) };
  extra['/fixture/Cut.wav'] = { type: 'application/octet-stream', body: fs.readFileSync(path.join(folder, 'Pulse.wav')).subarray(0, 200000) };
  extra['/fixture/Noise.wav'] = { type: 'application/octet-stream', body: Buffer.from('not audio at all'.repeat(100)) };
  site = await openSite({ extra });
});
after(async () => {
  await site?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

const analyse = (name) => `(async () => {
  const bytes = await new Promise((resolve) => { const x = new XMLHttpRequest(); x.open('GET', '/fixture/${name}'); x.responseType = 'arraybuffer'; x.onload = () => resolve(x.response); x.send(); });
  const file = new File([bytes], ${JSON.stringify(name)});
  try {
    const r = await VexMoraAudioStructure.analyzeFile(file, 124, 0);
    return { markers: r.markers.map((m) => [m.kind, m.seconds]), duration: r.durationSeconds, bass: r.featureSummary.bassEnergy, confidence: r.confidence };
  } catch (error) { return { error: error.message }; }
})()`;

test('WAV, FLAC and OGG files give the intro, break and drop of their structure', async () => {
  const page = await site.page('live-service.html');
  for (const name of NAMES) {
    const result = await page.evaluate(analyse(name));
    assert.ok(!result.error, `${name}: ${result.error}`);
    assert.ok(Math.abs(result.duration - 64) < 0.2, `${name} lasts ${result.duration}`);
    const at = (kind) => result.markers.find(([k]) => k === kind)?.[1];
    assert.ok(at('intro') >= 5 && at('intro') <= 9, `${name} intro at ${at('intro')} (smoothed over ±2 s)`);
    assert.ok(Math.abs(at('break') - 30) <= 2.5, `${name} break at ${at('break')}`);
    assert.ok(Math.abs(at('drop') - 38) <= 2.5, `${name} drop at ${at('drop')}`);
    assert.equal(result.confidence, 'exploratory');
  }
});

test('a file cut short is refused for its length and bytes that are not audio fail to decode', async () => {
  const page = await site.page('live-service.html');
  assert.deepEqual(await page.evaluate(analyse('Cut.wav')), { error: 'Fichier de moins de 10 secondes : durée insuffisante.' });
  assert.match((await page.evaluate(analyse('Noise.wav'))).error, /^Décodage impossible/);
});
