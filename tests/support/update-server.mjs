// A stand-in update server over HTTPS on 127.0.0.1, for tests only, with a
// throwaway authority (tests/support/cover-services.mjs) and packages signed in the
// test by Debian's minisign, whose keys live only in the server's temporary folder.
//   GET /updates/latest.json   the manifest set by `offer(...)`, or 204 / another status
//   GET /packages/NAME          a package, framed as its offer says:
//       "length" (Content-Length), "chunked" (no length), "drop" (half, then the
//       connection is cut), "hold" (all but the last piece until `release()`),
//       "hold-half" (with its length, the second half only after `release()`)
//
//   const server = await startUpdateServer();
//   server.offer({ version: '4.0.45', package: bytes, framing: 'chunked' });
//   env: QUARNEL_TEST_UPDATE_ENDPOINT = server.endpoint, QUARNEL_TEST_UPDATE_PUBKEY = server.pubkey,
//        SSL_CERT_FILE = server.caFile
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { throwawayCertificate } from './cover-services.mjs';
import { freePort } from './e2e.mjs';
import { ROOT } from './web-vm.mjs';

const PIECE = 64 * 1024;

export const platformKey = 'linux-x86_64';

// A package that is its own installer (the Linux kind): a shell script that writes
// its arguments, its own BLAKE2b-512 digest and how many stop lines the stand-in
// bridge had logged when it started to `marker`; `padding` bytes follow its exit.
export function installerPackage(marker, { bridgeLog = '/dev/null', padding = 0, interpreter = '/bin/sh' } = {}) {
  const script = `#!${interpreter}
{
  printf 'args:%s\\n' "$*"
  printf 'digest:%s\\n' "$(b2sum "$0" | cut -d' ' -f1)"
  printf 'bridge-stops:%s\\n' "$(grep -c '^STOP ' '${bridgeLog}' 2>/dev/null || echo 0)"
} > '${marker}.part' && mv '${marker}.part' '${marker}'
exit 0
`;
  return Buffer.concat([Buffer.from(script), Buffer.alloc(padding, 0x23)]);
}

export function blake2b512(file) {
  return execFileSync('b2sum', [file], { encoding: 'utf8' }).split(' ')[0];
}

// The test settings of a run that checks and installs from this server with the stand-in bridge;
// the package downloads into the run's own home.
export async function updateRunEnv(server, home) {
  return {
    QUARNEL_TEST_BRIDGE_PORT: String(await freePort()),
    QUARNEL_TEST_RESOURCE_FOLDER: path.join(ROOT, 'tests/support'),
    QUARNEL_TEST_UPDATE_ENDPOINT: server.endpoint,
    QUARNEL_TEST_UPDATE_PUBKEY: server.pubkey,
    SSL_CERT_FILE: server.caFile,
    TMPDIR: home,
  };
}

export async function startUpdateServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-update-server-'));
  const tls = throwawayCertificate(dir);
  const minisign = (...args) => execFileSync('minisign', args, { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
  minisign('-G', '-W', '-p', 'main.pub', '-s', 'main.key');
  minisign('-G', '-W', '-p', 'other.pub', '-s', 'other.key');
  const pubkey = fs.readFileSync(path.join(dir, 'main.pub')).toString('base64');

  const packages = new Map();
  const log = [];
  let manifest = { status: 204 };
  let releaseHeld = () => {};
  let sequence = 0;

  // Signs `bytes` as minisign does; `comment` is the trusted comment, `key` "main" or "other".
  function sign(name, bytes, { comment, key = 'main', legacy = false }) {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    minisign('-S', ...(legacy ? ['-l'] : []), '-s', `${key}.key`, '-m', name, '-t', comment);
    return { file, signature: fs.readFileSync(`${file}.minisig`).toString('base64') };
  }

  const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    log.push({ at: Date.now(), path: req.url, headers: req.headers });
    if (req.url === '/updates/latest.json') {
      if (manifest.status !== 200) {
        res.writeHead(manifest.status);
        res.end(manifest.body ?? '');
        return;
      }
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(manifest.body);
      return;
    }
    const found = packages.get(req.url);
    if (!found) {
      res.writeHead(404);
      res.end();
      return;
    }
    const { bytes, framing } = found;
    res.writeHead(200, framing === 'chunked' || framing === 'hold' ? {} : { 'Content-Length': bytes.length });
    const end = framing === 'drop' ? Math.floor(bytes.length / 2) : bytes.length;
    const held = framing === 'hold' || framing === 'hold-half';
    const last = { hold: Math.max(0, bytes.length - 1), 'hold-half': Math.floor(bytes.length / 2) }[framing] ?? end;
    let at = 0;
    const pump = () => {
      while (at < last) {
        const next = Math.min(last, at + PIECE);
        const more = res.write(bytes.subarray(at, next));
        at = next;
        if (!more) return res.once('drain', pump);
      }
      if (framing === 'drop') return res.socket.destroy();
      if (held) {
        releaseHeld = () => res.end(bytes.subarray(last));
        return undefined;
      }
      return res.end();
    };
    pump();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `https://127.0.0.1:${server.address().port}`;

  return {
    dir,
    pubkey,
    caFile: tls.caFile,
    spki: tls.spki,
    endpoint: `${origin}/updates/latest.json`,
    log,
    // Offers `package` as `version`; the trusted comment names `signedVersion` (the
    // version by default). Answers the package's file and its address.
    offer({ version, package: bytes, framing = 'length', signedVersion = version, key = 'main', legacy = false,
      notes = 'Corrections et nouveautés', pubDate = '2026-12-20T09:05:00.120+02:00' }) {
      const name = `quarnel-${version}-${++sequence}.run`;
      const { file, signature } = sign(name, bytes, { comment: `timestamp:1 file:${name} version:${signedVersion}`, key, legacy });
      const url = `${origin}/packages/${name}`;
      packages.set(`/packages/${name}`, { bytes, framing });
      manifest = { status: 200, body: JSON.stringify({ version, notes, pub_date: pubDate, platforms: { [platformKey]: { url, signature } } }) };
      return { file, url };
    },
    answer(status, body) { manifest = { status, body }; },
    release() { releaseHeld(); },
    close() {
      server.closeAllConnections?.();
      server.close();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
