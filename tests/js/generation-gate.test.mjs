// The Quality Gate over small hand-made sets, its rank and its texts.
import test from 'node:test';
import assert from 'node:assert/strict';
import { generationContext, makeTrack } from './generation-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const recipe = (studio = {}) => ({
  studio: { direction: 'coherent', level: 'balanced', harmonic: 'soft', narrative: 'story', genreBridge: false, journey: false, ...studio },
  settings: { genGenre1: '', genGenre2: '', genGenre3: '' },
});
// Ten tracks of five minutes that chain perfectly.
const clean = () => Array.from({ length: 10 }, (_, i) => makeTrack(i, { setPlaySeconds: 300 }));
const edit = (list, at, fields) => list.map((t, i) => (i === at ? { ...t, ...fields } : t));

test('gate verdicts over small sets', () => {
  const { ctx, run } = generationContext();
  const cases = [
    { name: 'a clean set on target', list: clean(), target: 3000, label: 'VALIDÉ', hard: [], warnings: [] },
    { name: 'an empty list', list: [], target: 0, label: 'REFUSÉ', hard: ['set vide'] },
    { name: 'one track without target', list: clean().slice(0, 1), target: 0, label: 'À VÉRIFIER', hard: [], score: 100 },
    { name: 'a title twice', list: edit(clean(), 3, { artist: 'Artist 1', name: 'Title 1' }), target: 3000, label: 'REFUSÉ', hard: ['doublon de piste en position 4'] },
    { name: 'a key clash', list: edit(clean(), 1, { key: '3B' }), target: 3000, label: 'REFUSÉ',
      hard: ['transition DJ incompatible 1 → 2', 'transition DJ incompatible 2 → 3'] },
    { name: 'a lost imposed track', list: clean(), target: 3000, locked: { 0: makeTrack(99) }, label: 'REFUSÉ', hard: ['titre imposé perdu en position 1'] },
    { name: 'six minutes short of 66 min', list: [...clean(), makeTrack(10, { setPlaySeconds: 300 }), makeTrack(11, { setPlaySeconds: 300 })],
      target: 3960, label: 'À VÉRIFIER', hard: [], warnings: ['durée à 6 min de la cible'] },
    { name: 'a missing genre', list: edit(clean(), 9, { genre: '' }), target: 3000, label: 'REFUSÉ', hard: ['transition DJ incompatible 9 → 10'] },
    { name: 'an immediate version', list: edit(clean(), 5, { artist: 'Artist 4', name: 'Title 4 (Extended Mix)' }), target: 3000,
      label: 'À VÉRIFIER', hard: [], warnings: ['1 variante(s) du même titre trop proche(s)', '1 retour(s) artiste immédiat(s)'] },
  ];
  for (const c of cases) {
    Object.assign(ctx, { list: c.list, r: recipe(), locked: c.locked || {} });
    const g = plain(run(`vmSetQualityGateV14562(list, r, ${c.target}, locked)`));
    assert.equal(g.label, c.label, c.name);
    assert.deepEqual(g.hard, c.hard, c.name);
    if (c.warnings) assert.deepEqual(g.warnings, c.warnings, c.name);
    if (c.score !== undefined) assert.equal(g.score, c.score, c.name);
    if (c.hard.length) assert.ok(g.score <= 70, `${c.name}: a hard fault costs 30`);
  }
});

test('the duration term, the missing-data evidence and the rank', () => {
  const { ctx, run } = generationContext();
  // 90 minutes of tracks against a 96-minute target: 360 s off.
  ctx.list = Array.from({ length: 18 }, (_, i) => makeTrack(i, { setPlaySeconds: 300 }));
  ctx.r = recipe();
  const g = run('vmSetQualityGateV14562(list, r, 5760, {})');
  assert.equal(g.durationTolerance, 346);
  assert.equal(g.durationDiff, 360);
  assert.equal(g.score, Math.round(100 - Math.min(24, (360 / 5760) * 220)));
  assert.equal(g.label, 'À VÉRIFIER');

  ctx.list = edit(clean(), 4, { key: '' });
  ctx.r = recipe({ direction: 'free', harmonic: 'soft' });
  const noKey = plain(run('vmSetQualityGateV14562(list, r, 0, {})'));
  assert.equal(noKey.evidence.knownPairs, 7);
  assert.equal(noKey.evidence.missing.key, 1);
  assert.deepEqual([noKey.coherence.average, noKey.coherence.worst], [null, null]);
  assert.equal(noKey.pass, false, 'incomplete evidence never passes');
  ctx.noKey = noKey;
  assert.equal(run('vmQualityRankV14562(noKey)'), 50000 + noKey.score * 100);
  assert.equal(run('vmQualityRankV14562(null)'), -99999);

  ctx.list = edit(clean(), 2, { energy: 0 });
  const evidence = plain(run('vmQualityEvidenceV218(list)'));
  assert.deepEqual(evidence.energy, { metadata: 9, measured: 0, estimated: 1 });
  assert.equal(evidence.complete, true, 'an estimated energy does not spoil the evidence');
});

test('thresholds follow the construction', () => {
  const { ctx, run } = generationContext();
  // A steady climb with mode changes and 3 BPM steps: every transition in the low seventies.
  ctx.list = [10, 32, 54, 76, 98].map((energy, i) => makeTrack(i, { energy, bpm: i % 2 ? 129 : 126, key: i % 2 ? '8B' : '8A', setPlaySeconds: 300 }));
  for (const [studio, label] of [
    [{ level: 'easy' }, 'À VÉRIFIER'],
    [{ level: 'balanced' }, 'VALIDÉ'],
    [{ direction: 'free' }, 'VALIDÉ'],
  ]) {
    ctx.r = recipe(studio);
    const g = plain(run('vmSetQualityGateV14562(list, r, 0, {})'));
    assert.ok(g.coherence.worst >= 68 && g.coherence.average < 76, `premise: ${g.coherence.worst}/${g.coherence.average}`);
    assert.deepEqual(g.hard, [], JSON.stringify(studio));
    assert.equal(g.label, label, JSON.stringify(studio));
  }
});

test('quality summary in the interface language and the gate text', () => {
  const { ctx, run } = generationContext();
  ctx.list = clean();
  ctx.r = recipe();
  ctx.g = run('vmSetQualityGateV14562(list, r, 3000, {})');
  const fr = plain(run("vmQualitySummaryV218(g, 'fluid', 0.2)"));
  assert.equal(fr.compliance, 'Conformité · Quality Gate 100/100 · VALIDÉ');
  assert.equal(fr.transitions, 'Transitions calculées : moyenne / minimum 93 / 93 /100');
  assert.match(fr.evidence, /^Métadonnées BPM \+ tonalité : transitions renseignées 9\/9 · /);
  assert.equal(fr.diversity, 'Titres différents des autres propositions (minimum) 20 % · Propositions proches : les alternatives fiables sont limitées.');
  assert.match(fr.profile, /^Fluide/);
  for (const [locale, word] of [['en', 'VALIDATED'], ['zh-CN', '已通过'], ['de', 'VALIDATED']]) {
    ctx.VexMoraI18n = { getLocale: () => locale };
    assert.ok(run('vmQualitySummaryV218(g)').compliance.endsWith(word), locale);
  }
  delete ctx.VexMoraI18n;
  const text = run('vmQualityGateTextV14562(g)');
  assert.ok(text.startsWith('Conformité · Quality Gate 100/100 · VALIDÉ · Conformité des contraintes'));
  assert.ok(text.endsWith(' · 50 / 50 min'));
  assert.equal(run('vmQualityGateTextV14562(null)'), 'Quality Gate indisponible');
});
