// Page expressions that call the host and settle into { ok, value } either way,
// so a refusal is a value the test can compare instead of a thrown evaluation.
import assert from 'node:assert/strict';

export const settled = (call) => `(${call}).then((value) => ({ ok: true, value }), (error) => ({ ok: false, value: error }))`;
export const invoke = (name, args = {}) => settled(`__QUARNEL__.core.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})`);

// Calls the host from `page` and answers its value; a refusal fails the test with the host's text.
export async function hostValue(page, name, args) {
  const answer = await page.evaluate(invoke(name, args));
  assert.equal(answer.ok, true, `${name}: ${answer.value}`);
  return answer.value;
}
