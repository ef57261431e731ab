// A stand-in for the rekordbox bridge service, for tests only. It speaks the
// protocol the host relies on over raw sockets, so that a scenario can make it
// misbehave in ways a real HTTP server would not.
//
// Environment: QUARNEL_TEST_BRIDGE_PORT (else the configured port),
// VEXMORA_BRIDGE_OWNER (answered as `lifecycleOwner`), QUARNEL_BRIDGE_SCENARIO
// (a JSON file of scenario keys). POST /__stand-in/scenario?key=value merges more keys
// (a JSON body too); those requests are not logged.
//
// Scenario keys:
//   owner: "own" (default) | "none" | "other"
//   ping: "ok" | "404" | "wrong-tag" | "wrong-service" | "wrong-version" | "patch-version"
//         | "oversize" | "slow" | "drip" | "hold"
//   listen: false (never listens) | listenDelayMs, dieAfterMs, ignoreStop
//   framing: "length" | "chunked" | "close"; nowPlayingBytes (exact body size);
//   lieLength (declares more than it sends);
//   nowPlaying: "deep" (nested thousands deep) | "text" (not JSON) | "garbage" (not HTTP)
//               | "no-blank" (no end of the head) | "hold" (never answers)
//   decks: [{deck, title, artist, bpm, key, elapsed, duration, playing, loop: [from, to], tap}] (elapsed runs
//          while playing, from the moment the decks were set: posting a new elapsed is a jump; a loop wraps
//          between its bounds; a CUE tap moves the deck for one capture without the counter advancing)
//   performance: fields merged into every capture's performance (stale, captureUncertain, identityPending,
//                identityPendingDecks, scanError, captureState, scanMetrics…); emptyTree: true answers no decks;
//   stamp: "future" | "old" | "repeat" (the last stamp again); nowPlaying: "fail" answers 503 (an outage)
//   captureStatus: 200 | 503; capture: "ok" | "refused" | "conflict"
'use strict';

const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');

const config = JSON.parse(fs.readFileSync(path.join(__dirname, '../../../config/app.json'), 'utf8')).bridge;
const port = Number(process.env.QUARNEL_TEST_BRIDGE_PORT) || config.port;
const token = process.env.VEXMORA_BRIDGE_OWNER || '';
const startedAt = Date.now();

const scenario = Object.assign(
  { owner: 'own', ping: 'ok', framing: 'length', captureStatus: 200, capture: 'ok', ignoreStop: false },
  process.env.QUARNEL_BRIDGE_SCENARIO ? JSON.parse(fs.readFileSync(process.env.QUARNEL_BRIDGE_SCENARIO, 'utf8')) : {},
);
let paused = false;
let decksSetAt = startedAt;
let lastStamp = new Date(startedAt).toISOString();

const log = (line) => process.stdout.write(`${line}\n`);
const REASONS = { 200: 'OK', 404: 'Not Found', 409: 'Conflict', 503: 'Service Unavailable' };

function owner() {
  if (scenario.owner === 'none') return undefined;
  if (scenario.owner === 'other') return 'another-instance';
  return token;
}

function pingBody() {
  const version = scenario.ping === 'patch-version' ? `${config.version}.7` : scenario.ping === 'wrong-version' ? '0.1' : config.version;
  const body = {
    ok: true,
    version,
    service: scenario.ping === 'wrong-service' ? `another-service-${version}` : config.serviceIdentity + version,
    performance: { captureSafety: { protocol: scenario.ping === 'wrong-tag' ? 'other-tag' : config.captureProtocol } },
    lifecycleOwner: owner(),
  };
  if (scenario.scanError) body.performance.scanError = scenario.scanError;
  if (scenario.ping === 'oversize') body.padding = 'x'.repeat(9000);
  return body;
}

function decksNow() {
  const decks = scenario.decks || [
    { deck: 1, title: 'Midnight Drive', artist: 'Kiko Lane', bpm: 124, key: '8A', elapsed: 30, duration: 360, playing: true },
    { deck: 2, title: 'Harbour Lights', artist: 'Mara Veldt', bpm: 124, key: '9A', elapsed: 0, duration: 330, playing: false },
  ];
  const seconds = (Date.now() - decksSetAt) / 1000;
  return decks.map((d) => {
    const running = d.playing && !paused && !d.tap;
    let elapsed = d.elapsed + (running ? seconds : 0);
    if (running && Array.isArray(d.loop) && elapsed > d.loop[1]) elapsed = d.loop[0] + ((elapsed - d.loop[0]) % (d.loop[1] - d.loop[0]));
    elapsed = Math.min(d.duration, elapsed);
    const moving = Boolean((d.playing || d.tap) && !paused);
    return {
      deck: d.deck, loaded: true, title: d.title, artist: d.artist, bpm: d.bpm, key: d.key,
      elapsedSeconds: elapsed, remainingSeconds: d.duration - elapsed,
      advanced: moving, elapsedDelta: moving ? 0.25 : 0,
      syncMaster: d.deck === 1, syncMasterSource: 'uia-deck-bound', candidateConfidence: 1,
      detection: 'uia-deck-bound', identityRetained: false, motion: null, trackId: `standin-${d.deck}`,
    };
  });
}

function nowPlayingText() {
  if (scenario.nowPlaying === 'deep') return '['.repeat(5000) + ']'.repeat(5000);
  const now = Date.now();
  const stamps = { future: new Date(now + 60000).toISOString(), old: new Date(now - 3600000).toISOString(), repeat: lastStamp };
  const scannedAt = stamps[scenario.stamp] || new Date(now).toISOString();
  if (!scenario.stamp) lastStamp = scannedAt;
  const capture = {
    ok: true,
    scannedAt,
    captureState: paused ? 'paused' : 'confirmed',
    syncMasterDeck: 1, syncMasterIdentityVerified: true, syncMasterDetection: 'uia-deck-bound', syncMasterVerified: true,
    performance: Object.assign({ stale: false, captureUncertain: false, identityPending: false, identityPendingDecks: [], lastScanMs: 35, ageMs: 120,
      captureSafety: { protocol: config.captureProtocol } }, scenario.performance || {}),
    decks: scenario.emptyTree ? [] : decksNow(),
  };
  if (scenario.scanError) capture.performance.scanError = scenario.scanError;
  let text = JSON.stringify(capture);
  if (scenario.nowPlayingBytes) {
    capture.padding = '';
    text = JSON.stringify(capture);
    capture.padding = ' '.repeat(Math.max(0, scenario.nowPlayingBytes - Buffer.byteLength(text)));
    text = JSON.stringify(capture);
  }
  return text;
}

function send(socket, status, text) {
  const body = Buffer.from(text, 'utf8');
  const head = [`HTTP/1.1 ${status} ${REASONS[status] || 'Status'}`, 'Content-Type: application/json', 'Connection: close'];
  if (scenario.framing === 'chunked') {
    socket.write(`${head.concat('Transfer-Encoding: chunked').join('\r\n')}\r\n\r\n`);
    for (let at = 0; at < body.length; at += 4096) {
      const piece = body.subarray(at, at + 4096);
      socket.write(`${piece.length.toString(16)}\r\n`);
      socket.write(piece);
      socket.write('\r\n');
    }
    socket.end('0\r\n\r\n');
    return;
  }
  if (scenario.framing === 'length') head.push(`Content-Length: ${body.length + (scenario.lieLength || 0)}`);
  socket.write(`${head.join('\r\n')}\r\n\r\n`);
  socket.end(body);
}

function answerPing(socket) {
  const kind = scenario.ping;
  if (kind === 'hold') return;
  if (kind === '404') return send(socket, 404, JSON.stringify({ ok: false, error: 'not found' }));
  const text = `HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n${JSON.stringify(pingBody())}`;
  if (kind === 'slow') return setTimeout(() => socket.end(text), 1000);
  if (kind === 'drip') {
    let at = 0;
    const timer = setInterval(() => {
      if (socket.destroyed || at >= text.length) return clearInterval(timer), socket.end();
      socket.write(text[at++]);
    }, scenario.dripMs || 600);
    socket.on('close', () => clearInterval(timer));
    return;
  }
  socket.end(text);
}

function answerNowPlaying(socket) {
  const kind = scenario.nowPlaying;
  if (kind === 'hold') return;
  if (kind === 'garbage') return socket.end('SSH-2.0-OpenSSH_9.2\r\n\r\n');
  if (kind === 'no-blank') return socket.end('HTTP/1.1 200 OK\r\nContent-Length: 2\r\n{}');
  if (kind === 'text') return send(socket, 200, 'decks: none');
  if (kind === 'fail') return send(socket, 503, JSON.stringify({ ok: false, error: 'rekordbox capture unavailable' }));
  send(socket, 200, nowPlayingText());
}

function answerCapture(socket, action) {
  if (scenario.capture === 'refused') return send(socket, 200, JSON.stringify({ ok: false, error: 'capture busy' }));
  if (scenario.capture === 'conflict') return send(socket, 409, JSON.stringify({ ok: true }));
  paused = action === 'pause';
  send(socket, 200, JSON.stringify({ ok: true, captureSafety: { protocol: config.captureProtocol, paused } }));
}

function route(socket, method, target, body) {
  if (method === 'POST' && target.startsWith('/__stand-in/scenario')) {
    const query = new URLSearchParams(target.split('?')[1] || '');
    for (const [key, value] of query) scenario[key] = /^-?\d+$/.test(value) ? Number(value) : value;
    const posted = JSON.parse(body || '{}');
    if (posted.decks) decksSetAt = Date.now();
    Object.assign(scenario, posted);
    // Plain framing whatever the scenario says.
    return socket.end('HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\n{"ok":true}');
  }
  log(`REQUEST ${method} ${target}`);
  if (method === 'GET' && target === '/api/ping') return answerPing(socket);
  if (method === 'GET' && target === '/api/now-playing') return answerNowPlaying(socket);
  if (method === 'GET' && target === '/api/capture/status') {
    if (scenario.captureStatus === 503) return send(socket, 503, JSON.stringify({ ok: false, error: 'warming up' }));
    return send(socket, 200, JSON.stringify({ ok: true, paused, captureSafety: { protocol: config.captureProtocol } }));
  }
  if (method === 'POST' && target === '/api/capture/pause') return answerCapture(socket, 'pause');
  if (method === 'POST' && target === '/api/capture/resume') return answerCapture(socket, 'resume');
  send(socket, 404, JSON.stringify({ ok: false, error: 'no such route' }));
}

function serve(socket) {
  let data = Buffer.alloc(0);
  socket.on('error', () => {});
  socket.on('data', (chunk) => {
    data = Buffer.concat([data, chunk]);
    const end = data.indexOf('\r\n\r\n');
    if (end < 0) return;
    const head = data.subarray(0, end).toString('latin1').split('\r\n');
    const [method, target] = head[0].split(' ');
    const lengthLine = head.find((line) => /^content-length:/i.test(line));
    const length = lengthLine ? Number(lengthLine.split(':')[1]) : 0;
    if (data.length < end + 4 + length) return;
    socket.removeAllListeners('data');
    route(socket, method, target, data.subarray(end + 4, end + 4 + length).toString('utf8'));
  });
}

function listen() {
  const server = net.createServer(serve);
  server.on('error', (error) => {
    log(`LISTEN-FAILED ${error.code}`);
    process.exit(2);
  });
  server.listen(port, '127.0.0.1', () => log(`LISTENING ${port}`));
}

if (scenario.listen !== false) setTimeout(listen, scenario.listenDelayMs || 0);
if (scenario.dieAfterMs) setTimeout(() => process.exit(3), scenario.dieAfterMs);

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => {
  input += chunk;
  let newline;
  while ((newline = input.indexOf('\n')) >= 0) {
    const line = input.slice(0, newline);
    input = input.slice(newline + 1);
    const stop = /^VEXMORA_SHUTDOWN (.*)$/.exec(line);
    if (!stop) continue;
    if (stop[1] !== token) {
      log(`STOP-OTHER ${stop[1]}`);
    } else if (scenario.ignoreStop) {
      log(`STOP-IGNORED ${stop[1]}`);
    } else {
      log(`STOP ${stop[1]}`);
      process.exit(0);
    }
  }
});
process.stdin.on('end', () => {
  if (scenario.ignoreStop) return;
  log('INPUT-ENDED');
  process.exit(0);
});
