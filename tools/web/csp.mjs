// Every served page carries its content security policy as a <meta> element:
// custom-scheme replies cannot carry headers. Inline scripts are allowed by
// the hashes of their exact text.
import crypto from 'node:crypto';

export const LOCAL_FILE_SCHEME = 'quarnel-file';

function inlineScriptHashes(html) {
  const hashes = [];
  const re = /<script\b([^>]*)>([\s\S]*?)<\/script>/gi;
  let match;
  while ((match = re.exec(html))) {
    if (/\bsrc\s*=/i.test(match[1])) continue;
    if (!match[2]) continue;
    hashes.push(`'sha256-${crypto.createHash('sha256').update(match[2], 'utf8').digest('base64')}'`);
  }
  return hashes;
}

export function policyFor(html) {
  const scripts = ["'self'", ...inlineScriptHashes(html)].join(' ');
  return [
    "default-src 'self'",
    `script-src ${scripts}`,
    "style-src 'self'",
    `img-src 'self' ${LOCAL_FILE_SCHEME}: data: blob: https:`,
    `media-src 'self' ${LOCAL_FILE_SCHEME}: blob:`,
    `connect-src 'self' ${LOCAL_FILE_SCHEME}:`,
    "font-src 'self' data:",
    "worker-src 'self' blob:",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

export function writePolicy(html) {
  const meta = `<meta http-equiv="Content-Security-Policy" content="${policyFor(html)}">`;
  const head = html.match(/<head\b[^>]*>/i);
  if (!head) throw new Error('page without <head>: cannot write its content security policy');
  const at = head.index + head[0].length;
  return html.slice(0, at) + '\n' + meta + html.slice(at);
}
