import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

function load(globals = {}) {
  const ctx = loadServed(createContext(globals), 'vexmora-v4041r55-smart-drag.js');
  return { ctx, Smart: ctx.VexMoraR1455SmartDrag };
}

test('streaming cards and their provider, from the source label and the location', () => {
  const { Smart } = load();
  const cases = [
    [{ source: 'Local', location: 'file://localhost/music/a.mp3' }, false, 'Streaming'],
    [{ source: 'Streaming · SoundCloud', location: '' }, true, 'SoundCloud'],
    [{ source: 'Beatsource', location: '' }, true, 'Beatsource'],
    [{ source: 'Beatport LINK', location: '' }, true, 'Beatport'],
    [{ source: '', location: 'https://music.apple.com/fr/album/x' }, true, 'Apple Music'],
    [{ source: 'apple music', location: '' }, true, 'Apple Music'],
    [{ source: 'Apple', location: '' }, true, 'Streaming'],
    [{ source: 'TIDAL', location: '' }, true, 'TIDAL'],
    [{ source: '', location: 'deezer://track/1' }, true, 'Deezer'],
    [{ source: 'Amazon', location: '' }, true, 'Amazon Music'],
    [{ source: 'Streaming / distant', location: '' }, true, 'Streaming'],
  ];
  for (const [card, streaming, provider] of cases) {
    assert.equal(Smart.isStreaming(card), streaming, JSON.stringify(card));
    if (streaming) assert.equal(Smart.providerOf(card), provider, JSON.stringify(card));
  }
});

test('the copy query joins artist and title, collapses blanks and keeps 220 characters', () => {
  const { Smart } = load();
  for (const [card, query] of [
    [{ artist: '  Kiko   Lane ', title: 'Midnight\n Drive' }, 'Kiko Lane - Midnight Drive'],
    [{ artist: '', title: 'Only Title' }, 'Only Title'],
    [{ artist: 'Only Artist', title: '   ' }, 'Only Artist'],
    [{ artist: '', title: '' }, ''],
    [{ artist: 'A'.repeat(150), title: 'B'.repeat(150) }, ('A'.repeat(150) + ' - ' + 'B'.repeat(150)).slice(0, 220)],
  ]) assert.equal(Smart.clipboardQuery(card), query);
});

test('preparing stores the hand-over record and sends the target to the engine window only', () => {
  const sent = [];
  const event = { emitTo: (target, name, payload) => { sent.push([target, name, payload]); return Promise.resolve(); }, emit: () => assert.fail('not to every window') };
  const { ctx, Smart } = load({ __QUARNEL__: { event } });
  const before = Date.now();
  assert.equal(Smart.prepare({ id: '42', artist: 'Kiko Lane', title: 'Midnight Drive' }), true);
  const record = JSON.parse(ctx.localStorage.getItem(Smart.TARGET_KEY));
  assert.deepEqual(Object.keys(record), ['id', 'artist', 'title', 'at']);
  assert.equal(record.id, '42');
  assert.ok(record.at >= before);
  assert.deepEqual(JSON.parse(JSON.stringify(sent)), [['live-service', 'vexmora-live-coach-window-control', { type: 'target', value: '42', source: 'r1455-drag' }]]);
  assert.equal(Smart.prepare({ artist: 'No id' }), false);
  assert.equal(sent.length, 1);
});
