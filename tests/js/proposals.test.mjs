// The three proposals against a scripted generation entry: the options of
// every search, the phases, the retries, the staleness checks and the diversity rules.
import test from 'node:test';
import assert from 'node:assert/strict';
import { setsContext, makeTrack } from './sets-context.mjs';

const tracks = (from, n) => Array.from({ length: n }, (_, i) => makeTrack(from + i));
const gate = (fields = {}) => ({ pass: true, score: 80, label: 'VALIDÉ', coherence: { average: 70, worst: 50 }, warnings: [], ...fields });

// A page context whose generation entry answers from `script` (one function per call) and records each call.
function scripted(script, library = tracks(0, 120)) {
  const engine = setsContext({ tracks: library });
  const { ctx, run } = engine;
  const calls = [];
  const phases = [];
  ctx.generate = async (preserve, options) => {
    const at = calls.length;
    calls.push({ preserve, ...options, avoid: options.avoid ? [...options.avoid].sort() : undefined });
    const answer = await script[at](options, ctx);
    if (answer instanceof Error) {
      if (options.preview) throw answer;
      run('VM_GENERATION').lastError = answer.message;
      return undefined;
    }
    return answer;
  };
  ctx.renderComparisonStatus = () => {
    const p = JSON.parse(run('JSON.stringify(VMPLUS)'));
    phases.push(p.mainBusy ? 'main' : p.phase + (p.retry ? '+retry' : ''));
  };
  return { ...engine, requests: calls, phases };
}

const main = (list) => (options, ctx) => ({ tracks: list, recipe: {}, basis: ctx.variantBasis() });
const found = (list, quality = gate()) => () => ({ variant: 'x', tracks: list, quality, lockedPositions: [], repairs: 0 });

test('diversity over signatures, and the choice between a proposal and its deeper alternative', () => {
  const { run } = setsContext();
  const forty = tracks(0, 40);
  const diversity = (a, b) => run(`vmSetDiversityV14562(${JSON.stringify(a)}, ${JSON.stringify(b)})`);
  assert.equal(diversity(forty, forty), 0);
  assert.equal(diversity(forty, [...forty.slice(0, 30), ...tracks(100, 10)]), 0.25);
  assert.equal(diversity([], []), 1);
  // The same title under another id is the same track.
  assert.equal(diversity([makeTrack(1)], [{ ...makeTrack(1), id: 'other' }]), 0);

  const before = { name: 'before', diversity: 0.1, quality: gate() };
  const after = (diversity, quality) => ({ name: 'after', diversity, quality });
  const cases = [
    ['no alternative', before, null, 'before'],
    ['no proposal', null, after(0.1, gate()), 'after'],
    ['a missing gate result', { ...before, quality: undefined }, after(0.9, gate()), 'before'],
    ['an alternative that does not pass', before, after(0.9, gate({ pass: false })), 'before'],
    ['a lower worst transition', before, after(0.9, gate({ coherence: { average: 70, worst: 49 } })), 'before'],
    ['an unknown worst transition', before, after(0.9, gate({ coherence: { average: 70 } })), 'before'],
    ['a lower average', before, after(0.9, gate({ coherence: { average: 69, worst: 50 } })), 'before'],
    ['a lower score', before, after(0.9, gate({ score: 79 })), 'before'],
    ['unknown figures on both sides', { ...before, quality: gate({ coherence: {} }) }, after(0.9, gate({ coherence: {} })), 'after'],
    ['a higher diversity', before, after(0.2, gate()), 'after'],
    ['a tie', before, after(0.1, gate()), 'before'],
  ];
  for (const [name, a, b, want] of cases) {
    assert.equal(run(`vmPreferDiverseV218(${JSON.stringify(a)}, ${JSON.stringify(b)})`).name, want, name);
  }
});

test('one request: the main set, then fluid, a too similar progressive searched again deeper, and an intense found after a failure', async () => {
  const mainSet = tracks(0, 40);
  const fluid = tracks(200, 40);
  const close = [...fluid.slice(0, 30), ...tracks(300, 10)];
  const apart = tracks(400, 40);
  const engine = scripted([
    main(mainSet),
    found(fluid),
    found(close),
    found(apart),
    () => new Error('Quality Gate refusé : trop court.'),
    found(tracks(500, 40), gate({ pass: false, reviewable: true })),
  ]);
  const { run, requests: calls, phases } = engine;
  await run('generateUnifiedSet()');
  const [mainCall, ...searches] = calls;
  assert.deepEqual([mainCall.preserve, mainCall.preview], [false, undefined]);
  const options = searches.map((c) => [c.variant, c.exactCount, c.avoidPenalty, c.searchBudgetMs, c.qualityDepth ?? '', c.preview, c.comparison]);
  assert.deepEqual(options, [
    ['fluid', 40, 58, 14000, '', true, true],
    ['progressive', 40, 58, 14000, '', true, true],
    ['progressive', 40, 92, 20000, 'deep', true, true],
    ['intense', 40, 58, 14000, '', true, true],
    ['intense', 40, 35, 22000, 'deep', true, true],
  ]);
  // The first proposal avoids nothing (not even the main set); later ones avoid the kept proposals.
  const sigs = (list) => list.map((t) => run(`sig(${JSON.stringify(t)})`)).sort();
  assert.deepEqual(searches[0].avoid, []);
  assert.deepEqual(searches[1].avoid, sigs(fluid));
  assert.deepEqual(searches[3].avoid, [...sigs([...fluid, ...apart])].sort());
  const p = JSON.parse(run('JSON.stringify(VMPLUS)'));
  assert.deepEqual(p.variants.map((v) => v.tracks[0].id), ['t200', 't400', 't500']);
  assert.equal(p.variants[0].diversity, undefined);
  assert.equal(p.variants[1].diversity, 1);
  assert.deepEqual([p.phase, p.busy, p.mainBusy, p.completed, p.active, p.stale, p.mainCount], ['ready', false, false, 3, '', false, 40]);
  assert.deepEqual(phases.filter((x, i) => x !== phases[i - 1]), ['main', 'queued', 'running', 'running+retry', 'running', 'running+retry', 'ready']);
  // The reviewable intense proposal is listed but not counted as validated.
  assert.deepEqual(engine.toasts().at(-1), ['2 / 3 propositions validées par Quality Gate', 'bad']);
  const activity = engine.calls.filter((c) => c[0] === 'setActivity').map((c) => c.slice(2).join(' @ '));
  assert.deepEqual(activity, ['1 / 3 · Fluide · Quality First @ 5', '2 / 3 · Progressive · Quality First @ 35',
    'Progressive · diversité insuffisante, seconde recherche… @ 42', '3 / 3 · Intense · Quality First @ 65']);
});

test('every search failing gives three failed entries; a failed main set leaves the earlier proposals', async () => {
  const fail = (text) => () => new Error(text);
  const engine = scripted([main(tracks(0, 3)), fail('a'), fail(''), fail('c'), fail('d'), fail('e'), fail(''), fail('Refusé. Le set précédent est conservé.')],
    tracks(0, 3));
  const { run } = engine;
  await run('generateUnifiedSet()');
  // The retry's error is the one kept; one without a message gets the general text.
  assert.deepEqual(JSON.parse(run('JSON.stringify(VMPLUS.variants)')), [
    { variant: 'fluid', error: 'Aucun set de qualité trouvé.' },
    { variant: 'progressive', error: 'd' },
    { variant: 'intense', error: 'Aucun set de qualité trouvé.' },
  ]);
  assert.deepEqual(engine.toasts().at(-1), ['0 / 3 propositions validées par Quality Gate', 'bad']);
  const listed = run('VMPLUS.variants');
  await run('generateUnifiedSet()');
  assert.deepEqual([run('VMPLUS.phase'), run('VMPLUS.error')], ['error', 'Refusé. Le set précédent est conservé.']);
  assert.equal(run('VMPLUS.variants'), listed);
});

test('a setting changed while a search waits stops the run as stale after that search', async () => {
  let release;
  const waiting = new Promise((resolve) => { release = resolve; });
  const engine = scripted([main(tracks(0, 20)), found(tracks(200, 20)), async (o, ctx) => { await waiting; return found(tracks(300, 20))(); }]);
  const { run, requests: calls } = engine;
  const done = run('generateUnifiedSet()');
  while (calls.length < 3) await new Promise((r) => setTimeout(r, 5));
  await run('generateUnifiedSet()');
  await run('buildVariants({ type: "click" })');
  run('S.avoidRepeats = true');
  release();
  await done;
  assert.equal(calls.length, 3, 'no search after the stale one, and the second click did nothing');
  assert.deepEqual([run('VMPLUS.phase'), run('VMPLUS.stale'), run('VMPLUS.busy'), run('VMPLUS.variants.length')], ['stale', true, false, 1]);
});

test('a manual run reuses the main count only while the criteria are unchanged, and an empty library is refused', async () => {
  const list = tracks(0, 20);
  const engine = scripted([main(list), found(list), found(tracks(100, 20)), found(tracks(200, 20)),
    found(list), found(tracks(100, 20)), found(tracks(200, 20)),
    found(list), found(tracks(100, 20)), found(tracks(200, 20))]);
  const { run, requests: calls } = engine;
  await run('generateUnifiedSet()');
  await run('buildVariants({ type: "click" })');
  assert.equal(calls[4].exactCount, 20);
  run('S.avoidRepeats = true');
  await run('buildVariants({ type: "click" })');
  assert.deepEqual(calls.slice(7).map((c) => c.exactCount), [null, null, null]);
  run('S.tracks = []');
  await run('buildVariants()');
  assert.equal(calls.length, 10);
  assert.deepEqual(engine.toasts().at(-1), ['Importe ta bibliothèque avant de comparer des sets.', 'bad']);
});

test('a notebook energy edit makes the comparison stale, whether the library basis was cached or not', async () => {
  for (const warm of [true, false]) {
    const engine = scripted([main(tracks(0, 10)), found(tracks(0, 10)), found(tracks(20, 10)), found(tracks(40, 10))], tracks(0, 60));
    const { ctx, run, form } = engine;
    ctx.renderLibrary = () => {};
    form.set('notebookEnergy', { value: '88' });
    await run('generateUnifiedSet()');
    if (warm) assert.equal(run('comparisonIsStale()'), false);
    await run('saveNotebook("t5")');
    assert.equal(run('S.tracks[5].energy'), 88);
    assert.equal(run('comparisonIsStale()'), true, warm ? 'cached basis' : 'cold basis');
  }
});
