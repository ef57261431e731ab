// The preview player's models: the form preference, the free area of a moved
// form, the listening links, the routing and the play decision.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import vm from 'node:vm';
import { hostSettingsScript } from '../../tools/web/stage.mjs';
import { ROOT, createContext, evaluate, loadCore, loadServed } from '../support/web-vm.mjs';

function withSettings(globals = {}) {
  const ctx = createContext(globals);
  vm.runInContext(hostSettingsScript(path.join(ROOT, 'config/app.json')), ctx);
  return ctx;
}

const player = evaluate(loadServed(createContext(), 'vm-player.js'), 'VexMoraPlayer');

test('the stored form preference keeps only version 1, a known mode and a clamped finite position', () => {
  const cases = [
    ['{"version":1,"mode":"mini","position":{"x":0.25,"y":0.5},"extra":1}', { version: 1, mode: 'mini', position: { x: 0.25, y: 0.5 } }],
    ['{"version":2,"mode":"mini","position":{"x":0.2,"y":0.2}}', { version: 1, mode: 'classic', position: null }],
    ['{"version":1,"mode":"big"}', { version: 1, mode: 'classic', position: null }],
    ['{"version":1,"mode":"floating","position":{"x":1.7,"y":-3}}', { version: 1, mode: 'floating', position: { x: 1, y: 0 } }],
    ['{"version":1,"mode":"floating","position":{"x":"0.5","y":0.5}}', { version: 1, mode: 'floating', position: null }],
    ['{"version":1,"mode":"floating","position":{"x":null,"y":0.5}}', { version: 1, mode: 'floating', position: null }],
    ['not json', { version: 1, mode: 'classic', position: null }],
    [null, { version: 1, mode: 'classic', position: null }],
  ];
  for (const [raw, want] of cases) assert.deepEqual(JSON.parse(JSON.stringify(player.parsePreference(raw))), want, String(raw));
  assert.deepEqual(JSON.parse(player.serializePreference('floating', { x: 2, y: 0.3 })), { version: 1, mode: 'floating', position: { x: 1, y: 0.3 } });
  assert.equal(player.parsePreference(player.serializePreference('mini', null)).mode, 'mini');
});

test('clock reads missing and negative times as a dash', () => {
  for (const [seconds, want] of [[null, '—:—'], [undefined, '—:—'], [-1, '—:—'], [Number.NaN, '—:—'], [0, '0:00'], [65.9, '1:05'], [3601, '60:01']]) {
    assert.equal(player.clock(seconds), want, String(seconds));
  }
});

test('a dragged form is clamped to the free area and stored as fractions of it', () => {
  const area = player.freeArea({ width: 1440, height: 900 }, { width: 380, height: 160 });
  assert.deepEqual({ ...area }, { left: 12, top: 52, right: 1048, bottom: 728 });
  assert.deepEqual({ ...player.toFractions(area, -50, 2000) }, { x: 0, y: 1 });
  assert.deepEqual({ ...player.toFractions(area, 530, 390) }, { x: 0.5, y: 0.5 });
  const tight = player.freeArea({ width: 300, height: 100 }, { width: 380, height: 160 });
  assert.deepEqual({ ...tight }, { left: 12, top: 52, right: 12, bottom: 52 });
  assert.deepEqual({ ...player.toFractions(tight, 400, 400) }, { x: 1, y: 1 }, 'an area without width or height reads as 1');
  assert.deepEqual({ ...player.toPixels(area, { x: 1, y: 0 }) }, { x: 1048, y: 52 });
});

// ---- listening links (core) ----

function linkContext() {
  const ctx = withSettings();
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (name) => /^(10|11|17|18|2\d|41|66)-/.test(name));
  return (code) => evaluate(ctx, code);
}

test('a streaming track links to its own address on its provider, else to a search there', () => {
  const run = linkContext();
  const link = (track) => JSON.parse(run(`JSON.stringify(listenLink(${JSON.stringify(track)}))`));
  const cases = [
    [{ artist: 'Ana', name: 'Rise', location: 'https://open.spotify.com/track/abc' }, { url: 'https://open.spotify.com/track/abc', label: 'Ouvrir sur Spotify' }],
    [{ artist: 'Ana', name: 'Rise', sourceHint: 'Spotify' }, { url: 'https://open.spotify.com/search/Ana%20Rise', label: 'Rechercher sur Spotify' }],
    [{ artist: 'Ana', name: 'Rise', sourceHint: 'TIDAL streaming', location: 'https://example.org/x' }, { url: 'https://listen.tidal.com/search?q=Ana%20Rise', label: 'Rechercher sur TIDAL' }],
    [{ artist: 'Ana', name: 'Rise', location: 'https://music.amazon.de/albums/1' }, { url: 'https://music.amazon.de/albums/1', label: 'Ouvrir sur Amazon Music' }],
    [{ artist: 'Ana', name: 'Rise', location: 'https://music.amazon.co.uk/albums/1' }, { url: 'https://music.amazon.co.uk/albums/1', label: 'Ouvrir sur Amazon Music' }],
    [{ artist: 'Ana', name: 'Rise', location: 'https://music.amazon.fr/albums/1' }, { url: 'https://music.amazon.fr/albums/1', label: 'Ouvrir sur Amazon Music' }],
    [{ artist: 'Ana', name: 'Rise', sourceHint: 'Amazon Music' }, { url: 'https://music.amazon.com/search/Ana%20Rise', label: 'Rechercher sur Amazon Music' }],
    [{ artist: 'A&B', name: 'Où?', sourceHint: 'SoundCloud' }, { url: 'https://soundcloud.com/search/sounds?q=A%26B%20O%C3%B9%3F', label: 'Rechercher sur SoundCloud' }],
    [{ artist: 'Ana', name: 'Rise', location: 'file://localhost/Music/rise.mp3' }, null],
    [{ artist: 'Ana', name: 'Rise' }, null],
  ];
  for (const [track, want] of cases) assert.deepEqual(link(track), want, JSON.stringify(track));
});

test('play buttons name their source in order of precedence', () => {
  const run = linkContext();
  run(`globalThis.localAudioMatch = (t) => t.id === 'page' ? {}: null; globalThis.nativeAudioMatch = (t) => t.id === 'native' ? {} : null;`);
  const label = (track) => run(`(() => { const r = listenRoute(${JSON.stringify(track)}); return r ? r.label : null; })()`);
  const cases = [
    [{ id: 'site', name: 'x', location: 'https://open.spotify.com/track/1' }, '▶ Écouter · sur le site'],
    [{ id: 'page', name: 'x', location: 'file://localhost/Music/a.mp3' }, '▶ Écouter · fichier local'],
    [{ id: 'native', name: 'x', location: 'file://localhost/Music/a.mp3' }, '▶ Écouter · dossier Windows'],
    [{ id: 'xml', name: 'x', location: 'file://localhost/Music/a.mp3' }, '▶ Écouter · chemin XML'],
    [{ id: 'extract', name: 'x', previewUrl: 'https://cdn.example/p.mp3' }, '▶ Écouter · extrait'],
    [{ id: 'none', name: 'x', previewUrl: 'javascript:alert(1)' }, null],
  ];
  for (const [track, want] of cases) assert.equal(label(track), want, track.id);
});

// ---- routing ----

function routing(bridge) {
  const ctx = withSettings({ VexMoraBridge: bridge });
  loadServed(ctx, 'vm-listen.js');
  return evaluate(ctx, 'VexMoraListen');
}

const sourceByKind = (t) => ({ type: t.kind, provider: t.provider || '' });

test('links written in pages are handed to the host only on the listening sites and SoundCloud', () => {
  const listen = routing({});
  const cases = [
    ['https://soundcloud.com/dj/set', 'native_open_soundcloud'],
    ['https://m.soundcloud.com/dj/set', 'native_open_soundcloud'],
    ['http://soundcloud.com/dj/set', null],
    ['https://open.spotify.com/track/1', 'native_open_listening_link'],
    ['http://www.beatport.com/track/x/1', 'native_open_listening_link'],
    ['https://music.amazon.co.uk/albums/1', 'native_open_listening_link'],
    ['https://notspotify.com/track/1', null],
    ['https://spotify.com.evil.example/', null],
    ['https://example.org/', null],
    ['javascript:alert(1)', null],
    ['not an address', null],
  ];
  for (const [address, command] of cases) {
    const site = listen.linkRequest(address);
    assert.equal(site ? site.command : null, command, address);
  }
  assert.deepEqual({ ...listen.linkRequest('https://soundcloud.com/dj/set').args }, { artist: '', title: '', url: 'https://soundcloud.com/dj/set' });
  assert.equal(listen.LISTENING_SITES.length, 10);
});

test('a SoundCloud track always goes through the SoundCloud command with its artist and title', () => {
  const bridge = {
    trackSource: sourceByKind,
    listeningLink: () => ({ url: 'https://soundcloud.com/search/sounds?q=Ana%20Rise', label: 'Rechercher sur SoundCloud' }),
  };
  const listen = routing(bridge);
  const site = listen.siteRequest({ kind: 'streaming', provider: 'soundcloud', artist: 'Ana', name: 'Rise' });
  assert.equal(site.command, 'native_open_soundcloud');
  assert.deepEqual({ ...site.args }, { artist: 'Ana', title: 'Rise', url: 'https://soundcloud.com/search/sounds?q=Ana%20Rise' });
  const other = listen.siteRequest({ kind: 'streaming', provider: 'spotify', artist: 'Ana', name: 'Rise' });
  assert.equal(other.command, 'native_open_listening_link');
  assert.equal(listen.siteRequest({ kind: 'local' }), null);
});

test('listen opens streaming entries on their site and hands the rest to the player', () => {
  const started = [];
  const bridge = {
    trackSource: sourceByKind,
    listeningLink: (t) => (t.kind === 'streaming' ? { url: 'https://open.spotify.com/track/1', label: '' } : null),
    startListening: (queue, position) => started.push(position),
  };
  const listen = routing(bridge);
  const queue = [{ kind: 'local' }, { kind: 'streaming', provider: 'spotify' }];
  assert.equal(listen.listen(queue, 0), 'player');
  assert.deepEqual(started, [0]);
  assert.equal(listen.listen(queue, 1), 'site');
  assert.deepEqual(started, [0], 'the player is not touched for a site');
});

test('the player steps over streaming entries and keeps unknown ones', () => {
  const listen = routing({});
  const q = (...kinds) => kinds.map((kind) => ({ kind }));
  const cases = [
    [q('local', 'streaming', 'unknown'), 0, 1, 2],
    [q('local', 'streaming', 'streaming', 'local'), 0, 1, 3],
    [q('local', 'streaming', 'streaming', 'local'), 3, -1, 0],
    [q('local', 'local'), 1, 1, -1],
    [q('streaming', 'streaming'), 0, 1, -1],
    [q('streaming', 'local'), -1, 1, 1],
  ];
  for (const [queue, from, step, want] of cases) assert.equal(listen.nextForPlayer(queue, from, step, sourceByKind), want, `${from} ${step}`);
});

test('a click on the loaded track pauses or resumes it; another track or no source starts a new listen', () => {
  const state = evaluate(loadServed(createContext(), 'vm-play-state.js'), 'VexMoraPlayState');
  const cases = [
    [{ id: 1 }, { id: '1' }, { loaded: true, paused: false }, 'pause'],
    [{ id: 1 }, { id: '1' }, { loaded: true, paused: true }, 'resume'],
    [{ id: 1 }, { id: 2 }, { loaded: true, paused: false }, 'listen'],
    [{ id: 1 }, { id: 1 }, { loaded: false, paused: true }, 'listen'],
    [{ id: '' }, { id: '' }, { loaded: true, paused: false }, 'listen'],
    [null, { id: 1 }, { loaded: true, paused: false }, 'listen'],
    [{ id: null }, { id: null }, { loaded: true, paused: true }, 'listen'],
  ];
  for (const [current, target, audio, want] of cases) assert.equal(state.decide(current, target, audio), want, JSON.stringify([current, target, audio]));
  assert.equal(state.trackId({ id: 7 }), '7');
  assert.equal(state.trackId({}), '');
});

test('a local track reaches the audio element only through the local-file scheme', () => {
  const ctx = withSettings({
    navigator: { platform: 'Linux x86_64' },
    __QUARNEL__: { core: { convertFileSrc: (p) => 'quarnel-file://localhost/' + encodeURIComponent(p) } },
  });
  loadServed(ctx, 'vm-library.js', 'vm-local-file.js');
  loadCore(ctx, (name) => /^(10|11|17|18|2\d|41|66|7[5-7]|88)-/.test(name));
  const url = (location) => evaluate(ctx, `xmlAudioURL(${JSON.stringify({ id: 'x', name: 'x', location })})`);
  const cases = [
    ['file://localhost/home/dj/Music/a%20b.mp3', 'quarnel-file://localhost/%2Fhome%2Fdj%2FMusic%2Fa%20b.mp3'],
    ['/home/dj/Music/a.flac', 'quarnel-file://localhost/%2Fhome%2Fdj%2FMusic%2Fa.flac'],
    ['file://localhost/home/dj/a%00.mp3', ''],
    ['file://localhost/home/dj/../../etc/a.mp3', ''],
    ['file://otherhost/share/a.mp3', ''],
    ['\\\\server\\share\\a.mp3', ''],
    ['C:\\Music\\a.mp3', ''],
    ['https://open.spotify.com/track/1', ''],
  ];
  for (const [location, want] of cases) assert.equal(url(location), want, location);
});

test('lab candidates for B need a tempo and a Camelot key, rank by score and keep library order on ties', () => {
  const workflow = evaluate(loadServed(createContext(), 'vexmora-lab-workflow.js'), 'VexMoraLabWorkflow');
  const a = { id: 'a', bpm: 124, key: '8A' };
  const track = (id, bpm, key, kind = 'local') => ({ id, bpm, key, kind });
  const tracks = [a, track('13a', 124, '13A'), track('8c', 124, '8C'), track('none', 0, '8A'), track('stream', 124, '8A', 'streaming'),
    track('low', 124, '3B'), track('tie1', 124, '9A'), track('tie2', 124, '7A'), track('best', 124, '8A'), track('copy', 124, '8a')];
  const score = (x, y) => ({ best: 95, copy: 95, tie1: 80, tie2: 80, low: 10 }[y.id] ?? 50);
  const found = workflow.candidates(a, tracks, (t) => t.kind === 'local', score);
  assert.equal(found.state, 'ok');
  assert.deepEqual(found.list.map((c) => c.track.id), ['best', 'copy', 'tie1', 'tie2', 'low']);
  assert.equal(workflow.candidates(null, tracks, () => true, score).state, 'noA');
  assert.equal(workflow.candidates({ id: 'x', bpm: 0, key: '8A' }, tracks, () => true, score).state, 'incomplete');
  assert.equal(workflow.candidates(a, [a], () => true, score).state, 'none');
  assert.equal(workflow.text(20, 'en-GB'), 'Manual simultaneous audition');
  assert.equal(workflow.text(20, 'de'), 'Lecture simultanée manuelle', 'French outside the table');
});
