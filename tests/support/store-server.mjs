// A stand-in for the outside music store, over HTTPS on 127.0.0.1 with a
// throwaway authority (never installed): "/music?query=…" answers a small
// results page and logs the query; anything else is 404. Pointed at by the
// program's QUARNEL_TEST_STORE_HOST, and fetched by the recording opener.
//
//   const store = await startStoreServer();
//   store.host        "127.0.0.1:PORT"
//   store.caFile      the authority to trust when fetching from it
//   store.queries()   the queries asked, in order (null for "/music" without one)
//   await store.close();
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { throwawayCertificate } from './cover-services.mjs';

const escapeHtml = (text) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

export async function startStoreServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-store-'));
  const tls = throwawayCertificate(dir);
  const asked = [];
  const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    const url = new URL(req.url, 'https://store.invalid');
    if (req.method !== 'GET' || url.pathname !== '/music') {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    const query = url.searchParams.get('query');
    asked.push(query);
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><title>Store</title><h1>Results for ${escapeHtml(query ?? '')}</h1>`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    host: `127.0.0.1:${server.address().port}`,
    caFile: tls.caFile,
    queries: () => asked.slice(),
    close: () => new Promise((resolve) => {
      server.close(() => {
        fs.rmSync(dir, { recursive: true, force: true });
        resolve();
      });
      server.closeAllConnections();
    }),
  };
}

// The folder to put first on the program's PATH so that its opener's
// "xdg-open" is the recording one, with what that opener reads from the
// environment: its log file, and the store it fetches from.
export const RECORDING_OPENER = path.join(path.dirname(new URL(import.meta.url).pathname), 'recording-opener');

export function recordingOpenerEnv(logFile, store) {
  return {
    PATH: `${RECORDING_OPENER}${path.delimiter}${process.env.PATH}`,
    RECORDING_OPENER_LOG: logFile,
    ...(store ? { RECORDING_OPENER_FETCH_HOST: store.host, RECORDING_OPENER_CA: store.caFile } : {}),
  };
}

// The opener's log: one {url, status} per address (status only for fetched ones).
export function openedAddresses(logFile) {
  if (!fs.existsSync(logFile)) return [];
  return fs.readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}
