import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bucketCount, pageKeyHash, perfectHash } from '../../tools/web/page_table.mjs';

// Every key must land alone in the slot its bucket's seed points at, for any table size.
test('perfect hash places every key alone in its slot for tables of 1 to 300 keys', () => {
  for (let n = 1; n <= 300; n++) {
    const keys = Array.from({ length: n }, (_, i) => `/dir-${i % 7}/file-${i}.js`);
    const { slots, seeds } = perfectHash(keys);
    assert.equal(seeds.length, bucketCount(n));
    assert.deepEqual([...slots].sort(), [...keys].sort());
    for (const key of keys) {
      const seed = seeds[pageKeyHash(key, 0) % seeds.length];
      assert.equal(slots[pageKeyHash(key, seed) % n], key, `${key} in a table of ${n}`);
    }
  }
});
