// Local stand-ins for the online cover services, over HTTPS on 127.0.0.1 with a
// throwaway authority made by openssl in a temporary folder (never installed):
//   - the MusicBrainz recording search "/ws/2/recording" in JSON, answering the
//     recorded body of each query, or a scenario ("503-once", "503-always",
//     "404", "slow", "oversized", "bad-utf8");
//   - the Cover Art Archive "/release/{id}/front-500", redirecting to "/image/{id}":
//     an id starting with "pixel" gives a 1 x 1 PNG, "stall" never answers,
//     "missing" 404, any other a 300 x 300 PNG.
// Each request is logged with the time its connection opened, its path, query and headers.
//
//   const services = await startCoverServices({ recordings: { 'recording:"x"': body } });
//   services.host            "127.0.0.1:PORT"
//   services.caFile          for SSL_CERT_FILE (the host process)
//   services.spki            for --ignore-certificate-errors-spki-list= (the web view)
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

function crc32(buf) {
  let c = ~0;
  for (const byte of buf) {
    c ^= byte;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(4);
  head.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type), data]);
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(body));
  return Buffer.concat([head, body, tail]);
}

// A plain RGB PNG of one colour per row band.
export function png(width, height, rgb = [200, 60, 120]) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) row.set([rgb[0], (rgb[1] + y) & 255, (rgb[2] + x) & 255], 1 + x * 3);
    rows.push(row);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}

// A CA and a server certificate for 127.0.0.1 and the services' public names.
export function throwawayCertificate(dir) {
  const run = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
  run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Quarnel test authority');
  run('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1');
  fs.writeFileSync(path.join(dir, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:musicbrainz.org,DNS:coverartarchive.org\n');
  run('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'server.pem', '-days', '2', '-extfile', 'ext.cnf');
  const key = fs.readFileSync(path.join(dir, 'server.key'));
  const cert = fs.readFileSync(path.join(dir, 'server.pem'));
  const spkiDer = crypto.createPublicKey(key).export({ type: 'spki', format: 'der' });
  return { key, cert, caFile: path.join(dir, 'ca.pem'), spki: crypto.createHash('sha256').update(spkiDer).digest('base64') };
}

export async function startCoverServices({ recordings = {}, slowMs = 15000 } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-cover-services-'));
  const tls = throwawayCertificate(dir);
  const log = [];
  const seen = new Map();
  const good = png(300, 300);
  const pixel = png(1, 1);
  const stalled = new Set();

  const search = (query, res) => {
    const times = (seen.get(query) || 0) + 1;
    seen.set(query, times);
    const json = (status, body) => {
      res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
      res.end(body);
    };
    if (query === '503-once') return times === 1 ? json(503, '{"error":"busy"}') : json(200, '{"recordings":[],"second":true}');
    if (query === '503-always') return json(503, '{"error":"busy"}');
    if (query === '404') return json(404, '{"error":"secret body"}');
    if (query === 'bad-utf8') return json(200, Buffer.from([0x7b, 0x22, 0x61, 0x22, 0x3a, 0x22, 0xff, 0x22, 0x7d]));
    if (query === 'oversized') return json(200, Buffer.alloc(9 << 20, 0x20));
    if (query === 'slow') {
      stalled.add(res);
      return setTimeout(() => json(200, '{"recordings":[]}'), slowMs);
    }
    return json(200, recordings[query] ?? '{"recordings":[]}');
  };

  const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    const url = new URL(req.url, 'https://stand-in');
    log.push({ at: connectedAt.get(req.socket.remotePort) ?? Date.now(), path: url.pathname, search: url.search, headers: req.headers });
    if (url.pathname === '/ws/2/recording') return search(url.searchParams.get('query') || '', res);
    const release = url.pathname.match(/^\/release\/([^/]+)\/front-500$/);
    if (release) {
      if (release[1].startsWith('missing')) {
        res.writeHead(404, { 'Content-Type': 'text/html' });
        return res.end('<html>not found</html>');
      }
      res.writeHead(307, { Location: '/image/' + release[1] });
      return res.end();
    }
    const image = url.pathname.match(/^\/image\/([^/]+)$/);
    if (image) {
      if (image[1].startsWith('stall')) return stalled.add(res);
      res.writeHead(200, { 'Content-Type': 'image/png' });
      return res.end(image[1].startsWith('pixel') ? pixel : good);
    }
    res.writeHead(404);
    res.end();
  });
  // A request counts as arrived when its connection opens, before the TLS handshake.
  const connectedAt = new Map();
  server.on('connection', (socket) => connectedAt.set(socket.remotePort, Date.now()));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    host: `127.0.0.1:${port}`,
    port,
    caFile: tls.caFile,
    spki: tls.spki,
    log,
    async close() {
      for (const res of stalled) res.destroy();
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(resolve));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
