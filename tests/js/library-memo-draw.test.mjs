// A block that reads a library-wide memo: drawn at once while its value is
// current or the library small, else after the value is worked out in slices,
// without a count in one task.
import test from 'node:test';
import assert from 'node:assert/strict';
import { libraryContext } from './library-support.mjs';

const { get } = libraryContext();
const S = get('S');

function countingMemo() {
  const calls = { compute: 0, steps: 0 };
  const memo = get('memoOnLibrary')(() => { calls.compute += 1; return S.tracks.length; }, function* steps() {
    calls.steps += 1;
    for (let i = 0; i < S.tracks.length; i += 500) yield;
    return S.tracks.length;
  });
  return { memo, calls };
}

test('drawn at once when the value is current or the library small, after slices when a big one is stale', async () => {
  const cases = [
    ['small library, stale', 200, false, { sync: true, compute: 1, steps: 0 }],
    ['big library, current', 8000, true, { sync: true, compute: 0, steps: 0 }],
    ['big library, stale', 8000, false, { sync: false, compute: 0, steps: 1 }],
  ];
  for (const [name, size, current, want] of cases) {
    S.tracks = Array.from({ length: size }, (_, i) => ({ id: 't' + i }));
    const { memo, calls } = countingMemo();
    if (current) { memo(); calls.compute = 0; }
    const drawn = [];
    get('drawWithMemo')(memo, () => drawn.push(memo()));
    const sync = drawn.length === 1;
    await new Promise((resolve) => setTimeout(resolve, 50));
    assert.deepEqual({ sync, drawn, compute: calls.compute, steps: calls.steps }, { sync: want.sync, drawn: [size], compute: want.compute, steps: want.steps }, name);
  }
});
