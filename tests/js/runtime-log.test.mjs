// The runtime error log: newest first, twenty rows, messages cut at 800 characters.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore } from '../support/web-vm.mjs';

test('window errors and rejections are logged, capped and cut', () => {
  const record = { runtimeErrors: 0, runtimeLog: [] };
  const ctx = createContext({ VEXMORA_V3: record });
  loadCore(ctx, (name) => name.startsWith('10-') || name === '16-runtime-log.js');
  const log = () => record;
  for (let i = 0; i < 21; i += 1) ctx.dispatchEvent(Object.assign(new ctx.Event('error'), { message: 'fault ' + i }));
  assert.equal(log().runtimeErrors, 21);
  assert.equal(log().runtimeLog.length, 20);
  assert.equal(log().runtimeLog[0].message, 'fault 20');
  assert.equal(log().runtimeLog[19].message, 'fault 1');
  ctx.dispatchEvent(Object.assign(new ctx.Event('error'), { message: '<b>' + 'x'.repeat(1024 * 1024) }));
  assert.equal(log().runtimeLog[0].message.length, 800);
  ctx.dispatchEvent(Object.assign(new ctx.Event('unhandledrejection'), { reason: new Error('lost') }));
  ctx.dispatchEvent(Object.assign(new ctx.Event('unhandledrejection'), { reason: undefined }));
  assert.deepEqual(log().runtimeLog.slice(0, 2).map((row) => [row.kind, row.message]), [['promise', 'Promesse rejetée'], ['promise', 'lost']]);
  ctx.dispatchEvent(new ctx.Event('error'));
  assert.deepEqual([log().runtimeLog[0].kind, log().runtimeLog[0].message], ['error', 'Erreur JavaScript']);
});
