// The pieces the generation spreads over tasks: the sort in steps gives the
// one-go sort, a caller's own slice clock decides the pauses, and the planned
// lengths worked out once give the bounds and counts the search relies on.
import test from 'node:test';
import assert from 'node:assert/strict';
import { engineContext } from './engine-context.mjs';
import { makeTrack } from './generation-context.mjs';

const { run, ctx } = engineContext();

test('the sort in steps gives what Array.prototype.sort gives, ties kept in order', () => {
  // Scores with many ties, so only a stable merge keeps the original order among equals.
  const rows = (n) => Array.from({ length: n }, (_, i) => ({ score: (i * 7919) % 13, id: i }));
  const byScore = (a, b) => b.score - a.score;
  for (const [n, runLength] of [[0, 4], [1, 4], [4, 4], [5, 4], [17, 4], [64, 8], [1000, 7], [3000, 1024]]) {
    ctx.given = rows(n);
    ctx.compare = byScore;
    ctx.runLength = runLength;
    const stepped = run('(() => { const steps = sortSteps(given, compare, runLength); let s = steps.next(), pauses = 0; while (!s.done) { pauses += 1; s = steps.next(); } return { list: s.value, pauses }; })()');
    const whole = [...ctx.given].sort(byScore);
    assert.deepEqual(Array.from(stepped.list, (r) => r.id), whole.map((r) => r.id), `${n} rows in runs of ${runLength}`);
    assert.deepEqual(Array.from(ctx.given, (r) => r.id), rows(n).map((r) => r.id), 'the given list is left as it was');
    if (n > 2 * runLength) assert.ok(stepped.pauses >= Math.floor(n / runLength), `${n} rows: ${stepped.pauses} pauses`);
  }
});

test('work in slices pauses by the caller\'s own slice clock when it keeps one', async () => {
  const cases = [
    // [slice clock, slice length, pauses expected for three yields]
    [null, 1e9, 0],
    [() => -Infinity, 1e9, 3],
    [() => Infinity, 0, 0],
  ];
  for (const [clock, sliceMs, expected] of cases) {
    let pauses = 0;
    ctx.pause = () => { pauses += 1; return Promise.resolve(); };
    ctx.clock = clock;
    ctx.sliceMs = sliceMs;
    const value = await run('runInSlices((function* () { yield; yield; yield; return "done"; })(), pause, sliceMs, clock)');
    assert.equal(value, 'done');
    assert.equal(pauses, expected, `${clock} / ${sliceMs} ms`);
  }
});

test('the planned lengths give the longest sums and the mean over distinct tracks', () => {
  // Two tracks share a signature (same artist and title): the later one stands for both.
  const pool = [
    makeTrack(1, { duration: 200 }), makeTrack(2, { duration: 400 }), makeTrack(3, { duration: 1000 }),
    makeTrack(4, { duration: 30 }), makeTrack(5, { name: 'Title 2', artist: 'Artist 2', duration: 600 }),
  ];
  ctx.pool = pool;
  const lengths = run('runToEnd(setLengthSteps(pool, {}))');
  assert.equal(lengths.count, 4);
  // Longer length: the first place has no mix overlap; past 720 s a file is planned at 360 s.
  const longest = [600, 360, 200, 30];
  for (let n = 0; n <= 5; n++) {
    ctx.n = n;
    assert.equal(run('longestSum(runToEnd(setLengthSteps(pool, {})), n)'), longest.slice(0, n).reduce((a, b) => a + b, 0), `n = ${n}`);
  }
  // Later places: 45 s of overlap off each, at least 30 s.
  assert.equal(run('meanLength(runToEnd(setLengthSteps(pool, {})), 300)'), (155 + 555 + 360 + 30) / 4);
  assert.equal(run('meanLength(runToEnd(setLengthSteps([], {})), 300)'), 300);
});
