// The updates model: version order and what the start does with the record
// left by an installation; outside a page nothing reaches a host.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, evaluate } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'vm-updates.js');
const updates = evaluate(ctx, 'VexMoraUpdates');

test('isNewer compares three numbers, then prefers a release to a pre-release', () => {
  const cases = [
    ['4.0.45', '4.0.44', true],
    ['4.0.44', '4.0.45', false],
    ['4.0.44', '4.0.44', false],
    ['4.0.44', '4.0.44-0', true],
    ['4.0.44-0', '4.0.44', false],
    ['4.0.44-1', '4.0.44-0', false],
    ['4.1', '4.0.44', true],
    ['4.0.44+7', '4.0.44', false],
    ['4.0.45+build-3', '4.0.44', true],
    ['4.0.10', '4.0.9', true],
    ['v4.0.45', '4.0.44', false],
    ['5.x.0', '4.9.9', true],
    ['4.0.44.9', '4.0.44', false],
    ['', '4.0.44', false],
    ['4.0.44', undefined, true],
  ];
  for (const [candidate, current, want] of cases) assert.equal(updates.isNewer(candidate, current), want, `${candidate} vs ${current}`);
});

test('afterRestart: notes for the running version, failed for another, none without a record, target or version', () => {
  const cases = [
    [{ from: '4.0.43', to: '4.0.44' }, '4.0.44', 'notes'],
    [{ from: '4.0.43', to: '4.0.45' }, '4.0.44', 'failed'],
    [{ to: '4.0.44-1' }, '4.0.44', 'failed'],
    [null, '4.0.44', 'none'],
    [{ from: '4.0.43' }, '4.0.44', 'none'],
    [{ to: '' }, '4.0.44', 'none'],
    [{ to: '4.0.44' }, '', 'none'],
    ['4.0.44', '4.0.44', 'none'],
  ];
  for (const [pending, current, want] of cases) assert.equal(updates.afterRestart(pending, current), want, JSON.stringify([pending, current]));
});

test('without a page the checks answer "unavailable" and the status is empty', async () => {
  assert.equal(updates.PENDING, 'quarnel.update.pending');
  assert.equal((await updates.check(true)).state, 'unavailable');
  assert.equal((await updates.checkAndTell()).state, 'unavailable');
  assert.equal(updates.statusText({ state: 'uptodate', version: '4.0.44' }), '');
  assert.equal(evaluate(ctx, 'typeof VexMoraUpdates.browser'), 'undefined');
});
