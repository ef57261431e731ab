// What the DJ already knows about transitions and tracks: remembered good
// links, and the learning record (bad transitions, learned roles and three
// lists kept for other tools), both keyed by track signatures.

const VEXMORA_V3 = { runtimeErrors: 0, runtimeLog: [] };
const LEARNING_ROLES = new Set(['opener', 'groove', 'build', 'impact', 'breath', 'peak', 'closer']);
const LEARNING_ROWS = 5000;
const LEARNING_TEXT_LIMIT = 800;

function emptyLearning() {
  return { badTransitions: [], entries: [], roles: [], strategy: { 8: 0, 16: 0, 32: 0 }, ratings: [] };
}

function learningText(value) {
  return typeof value === 'string' && value.length < LEARNING_TEXT_LIMIT;
}

function learningNumber(value, fallback) {
  const n = Number(value);
  return Number.isFinite(n) ? n : fallback;
}

function learningRows(list, valid, rebuild) {
  return (Array.isArray(list) ? list : []).filter((row) => row && valid(row)).slice(-LEARNING_ROWS).map(rebuild);
}

const pairRow = (row) => learningText(row.from) && learningText(row.to);
const sigRow = (row) => learningText(row.sig);

function vmCleanLearningV3(v) {
  const input = v && typeof v === 'object' ? v : {};
  const strategy = {};
  for (const bars of [8, 16, 32]) strategy[bars] = Math.max(0, learningNumber(input.strategy?.[bars], 0));
  return {
    badTransitions: learningRows(input.badTransitions, pairRow, (row) => ({
      from: row.from, to: row.to, count: vmClamp(learningNumber(row.count, 1) || 1, 1, 99),
    })),
    entries: learningRows(input.entries, sigRow, (row) => ({ sig: row.sig, time: vmClamp(learningNumber(row.time, 0), 0, 7200) })),
    roles: learningRows(input.roles, (row) => sigRow(row) && LEARNING_ROLES.has(row.role), (row) => ({ sig: row.sig, role: row.role })),
    strategy,
    ratings: learningRows(input.ratings, pairRow, (row) => ({
      from: row.from, to: row.to,
      good: Math.max(0, learningNumber(row.good, 0)), bad: Math.max(0, learningNumber(row.bad, 0)),
    })),
  };
}

// The cleaned record and its lookup tables, kept while the state holds that
// very record: a generation cleans once and every lookup reuses the result.
let learningCache = null;

function learningIndex(record) {
  const bad = new Map();
  for (const row of record.badTransitions) {
    const key = row.from + '\u0000' + row.to;
    if (!bad.has(key)) bad.set(key, row.count);
  }
  const roles = new Map();
  for (const row of record.roles) if (!roles.has(row.sig)) roles.set(row.sig, row.role);
  return { record, bad, roles };
}

function vmLearningV3() {
  S.djLearning = vmCleanLearningV3(S.djLearning);
  learningCache = learningIndex(S.djLearning);
  return S.djLearning;
}

function learningLookups() {
  if (!learningCache || learningCache.record !== S.djLearning) vmLearningV3();
  return learningCache;
}

function vmPairKeyV3(a, b) {
  return { from: sig(a), to: sig(b) };
}

function vmBadTransitionV3(a, b) {
  if (!a || !b) return 0;
  const count = learningLookups().bad.get(sig(a) + '\u0000' + sig(b));
  if (count === undefined) return 0;
  return Number(count) > 0 ? count : 1;
}

function vmLearnedRoleV3(t) {
  return (t && learningLookups().roles.get(sig(t))) || '';
}

// Remembered links, indexed while the suite keeps the same list.
let linkCache = { list: null, keys: new Set() };

function rememberedLink(a, b) {
  const list = S.suite?.links;
  if (!Array.isArray(list)) return false;
  if (linkCache.list !== list || linkCache.size !== list.length) {
    linkCache = { list, size: list.length, keys: new Set(list.filter((l) => l && typeof l.from === 'string' && typeof l.to === 'string').map((l) => l.from + '\u0000' + l.to)) };
  }
  return linkCache.keys.has(sig(a) + '\u0000' + sig(b));
}

function linkBonus(a, b) {
  if (!a || !b) return 0;
  const bonus = rememberedLink(a, b) ? 16 : 0;
  const n = vmBadTransitionV3(a, b);
  return n > 0 ? bonus - Math.min(34, 18 + 4 * n) : bonus;
}

// A learned role outweighs the role measured from the audio.
function vmApplyLearnedRole(t, profile) {
  if (!profile || !learningLookups().roles.size) return profile;
  const role = vmLearnedRoleV3(t);
  if (!role) return profile;
  return {
    ...profile,
    role,
    roles: { ...profile.roles, [role]: Math.max(96, profile.roles[role] ?? 0) },
    confidence: Math.max(0.96, profile.confidence),
  };
}

if (!('djLearning' in S)) S.djLearning = emptyLearning();

function restoreLearning(d) {
  S.djLearning = vmCleanLearningV3(d?.djLearning);
}

function snapshotLearning(data) {
  data.djLearning = vmCleanLearningV3(S.djLearning);
}

if (typeof onCore === 'function') {
  onCore('restore', restoreLearning);
  onCore('snapshot', snapshotLearning);
}
