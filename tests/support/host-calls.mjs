// Page expressions that call the host and settle into { ok, value } either way,
// so a refusal is a value the test can compare instead of a thrown evaluation.
export const settled = (call) => `(${call}).then((value) => ({ ok: true, value }), (error) => ({ ok: false, value: error }))`;
export const invoke = (name, args = {}) => settled(`__QUARNEL__.core.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})`);
