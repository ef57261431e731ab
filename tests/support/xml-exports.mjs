// The library writers loaded in a node:vm context with saves and toasts kept,
// and xmllint as an XML reader independent of the code under test.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { createContext, evaluate, loadCore, loadServed } from './web-vm.mjs';

// A context whose `saves` and `toasts` hold what the writers saved and showed.
export function exportCore() {
  const ctx = createContext();
  loadServed(ctx, 'vm-library.js');
  loadCore(ctx, (n) => /^[123]/.test(n));
  ctx.saves = [];
  ctx.toasts = [];
  ctx.VexMoraExports = { save: (name, text, type) => { ctx.saves.push({ name, text, type }); return Promise.resolve({ saved: true }); } };
  evaluate(ctx, 'showToast = (message, type) => toasts.push([String(message), type])');
  return ctx;
}

// Without `xpath`, checks that `xml` is well formed (throws if not); with it,
// returns what the XPath expression gives.
export function xmllint(xml, xpath) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-xml-'));
  const file = path.join(dir, 'out.xml');
  fs.writeFileSync(file, xml);
  try {
    return execFileSync('xmllint', xpath ? ['--xpath', xpath, file] : ['--noout', file], { stdio: ['ignore', 'pipe', 'pipe'] }).toString().replace(/\n$/, '');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
