// The one rule for which addresses a cover may be loaded from, shared by every window.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const { VexMoraCoverAddress: C } = loadServed(createContext(), 'vm-cover-address.js');

test('cover addresses pass trimmed, in any case, only from the safe schemes', () => {
  const cases = [
    [' https://coverartarchive.org/a.jpg ', 'https://coverartarchive.org/a.jpg'],
    ['HTTP://x/y.png', 'HTTP://x/y.png'],
    ['ASSET://localhost/c.jpg', 'ASSET://localhost/c.jpg'],
    ['quarnel-file://localhost/%2Fmusic%2Fa.jpg', 'quarnel-file://localhost/%2Fmusic%2Fa.jpg'],
    ['quarnel-filex://localhost/c.jpg', ''],
    ['quarnel-file:/music/c.jpg', ''],
    ['blob:quarnel://app/1234', 'blob:quarnel://app/1234'],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['DATA:IMAGE/WEBP;BASE64,AAAA', 'DATA:IMAGE/WEBP;BASE64,AAAA'],
    // Inline SVG and unencoded data can carry markup.
    ['data:image/svg+xml;base64,AAAA', ''],
    ['data:image/svg+xml,<svg onload="x()"/>', ''],
    ['data:image/png,AAAA', ''],
    ['data:text/html,<script>', ''],
    ['javascript:alert(1)', ''],
    ['file:///etc/passwd', ''],
    ['//covers.example/a.jpg', ''],
    ['', ''],
    [null, ''],
    [42, ''],
  ];
  for (const [url, expected] of cases) assert.equal(C.safe(url), expected, String(url));
});
