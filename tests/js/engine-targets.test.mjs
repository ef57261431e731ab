import test from 'node:test';
import assert from 'node:assert/strict';
import { engineContext } from './engine-context.mjs';

const { run } = engineContext();
const { vmPhaseAt, recipeTarget, journeyStage, directionEnergy, vmNarrativeOffset, directionScore, normalizeStudio } =
  run('({ vmPhaseAt, recipeTarget, journeyStage, directionEnergy, vmNarrativeOffset, directionScore, normalizeStudio })');
const close = (actual, want, label) => assert.equal(actual.toFixed(6), want.toFixed(6), label);
const recipe = (settings, extra = {}) => ({ studio: normalizeStudio(extra.studio || {}), settings, curve: extra.curve || [35, 50, 75, 90, 65] });

test('progress falls into its narrative phase', () => {
  const cases = [[0, 'intro'], [0.099, 'intro'], [0.1, 'groove'], [0.5, 'breath'], [0.49, 'impact'], [0.9, 'peak'],
    [0.91, 'finale'], [1, 'finale'], [1.3, 'finale'], ['abc', 'intro'], [-2, 'intro'], [undefined, 'intro']];
  for (const [p, want] of cases) assert.equal(vmPhaseAt(p).id, want, String(p));
});

test('the recipe curve gives the energy aimed at each progress', () => {
  const line = { genEnergyStart: '45', genEnergyEnd: '82' };
  const cases = [
    [{ ...line, genMode: 'smart' }, 0.5, 63.5], [{ ...line, genMode: 'wave' }, 0.125, 61.625],
    [{ ...line, genMode: 'wave' }, 0.375, 46.875], [{ ...line, genMode: 'wave' }, 0.25, 54.25],
    [{ ...line, genMode: 'down' }, 0.5, 26.5], [{ ...line, genMode: 'down' }, 1, 8],
    [{ ...line, genMode: 'balanced' }, 0.9, 63.5], [{ ...line, genMode: 'custom' }, 0.375, 62.5],
    [{ ...line, genMode: 'custom' }, 1, 65], [{ genEnergyStart: '0', genEnergyEnd: 'x', genMode: 'odd' }, 0, 45],
    [{ genEnergyStart: '90', genEnergyEnd: '10', genMode: 'down' }, 1, 10], [{ genEnergyStart: '20', genEnergyEnd: '90', genMode: 'down' }, 1, 1],
  ];
  for (const [settings, p, want] of cases) close(recipeTarget(recipe(settings), p).energy, want, `${settings.genMode} at ${p}`);
});

test('genre selectors split the set; a journey takes its stage energy and genre', () => {
  const two = recipe({ genGenre1: 'House', genGenre2: '', genGenre3: 'Techno' });
  assert.deepEqual([0, 0.49, 0.5, 1].map((p) => recipeTarget(two, p).genre), ['House', 'House', 'Techno', 'Techno']);
  assert.equal(recipeTarget(recipe({}), 0.5).genre, '');
  const journey = recipe({ genGenre1: 'House', genGenre2: 'Techno' },
    { studio: { journey: true, stage1: 2, stage2: 1, stage3: 1, energy1: 40, energy2: 75, energy3: 65 } });
  assert.deepEqual({ ...recipeTarget(journey, 0.49), phase: undefined }, { energy: 40, genre: 'House', phase: undefined });
  assert.deepEqual({ ...recipeTarget(journey, 0.6), phase: undefined }, { energy: 75, genre: 'Techno', phase: undefined });
  assert.equal(recipeTarget(journey, 0.9).genre, '');
  assert.equal(recipeTarget(journey, 0.6).phase.id, 'breath');
  const equal = normalizeStudio({});
  assert.deepEqual([0.3, 1 / 3, 0.6, 0.7, 1, 1.5].map((p) => journeyStage(equal, p)), [0, 1, 1, 2, 2, 2]);
});

test('construction directions shape the energy and the narrative adds its offsets', () => {
  const festival = normalizeStudio({ direction: 'festival', narrative: 'none' });
  const settings = { genEnergyStart: '60', genEnergyEnd: '95' };
  close(directionEnergy(festival, 0.5, 10, settings), 81);
  close(directionEnergy({ ...festival, narrative: 'story' }, 0.5, 10, settings), 72.2);
  close(directionEnergy(normalizeStudio({ narrative: 'linear' }), 0.5, 130, settings), 100);
  close(directionEnergy(normalizeStudio({ narrative: 'linear' }), 0.5, 63.2, settings), 63.2);
  close(directionEnergy(normalizeStudio({ direction: 'techno', narrative: 'none' }), 0.3, 0, settings), 70.5);
  close(directionEnergy(normalizeStudio({ direction: 'melodic', narrative: 'none' }), 0.6, 0, settings), 74);
  close(directionEnergy(normalizeStudio({ direction: 'melodic', narrative: 'none', journey: true }), 0.6, 50, settings), 50);
  const offsets = [
    [{ narrative: 'story' }, 15.2], [{ narrative: 'waves' }, 21.85], [{ narrative: 'story', direction: 'techno' }, 9.88],
    [{ narrative: 'story', direction: 'melodic' }, 12.92], [{ narrative: 'linear' }, 0], [{ narrative: 'none' }, 0],
  ];
  for (const [studio, want] of offsets) close(vmNarrativeOffset(normalizeStudio(studio), 0.8), want, JSON.stringify(studio));
  assert.equal(vmNarrativeOffset(null, 0.8), 0);
  assert.equal(vmNarrativeOffset({ narrative: '__proto__' }, 0.8), 0);
});

test('the direction score rewards the genre of the construction and smooth neighbours', () => {
  const melodic = { genre: 'Melodic House', bpm: 124 };
  const studio = (direction) => normalizeStudio({ direction });
  assert.equal(directionScore(melodic, null, studio('melodic')), 28);
  assert.equal(directionScore(melodic, null, studio('techno')), -28);
  assert.equal(directionScore({ genre: 'Big Room' }, null, studio('festival')), 24);
  assert.equal(directionScore({ genre: 'House' }, null, studio('festival')), 0);
  assert.equal(directionScore(melodic, { genre: 'Trap', energy: 99, djMood: 'dark' }, studio('free')), 0);
  // Same folded genre +24, energies 60 and 70 (−9), moods differ (−14), both vocal (−12).
  const prev = { genre: 'melodic  house', energy: 60, djMood: 'dark', djVocals: 'vocal' };
  const next = { genre: 'Melodic House', energy: 70, djMood: 'euphoric', djVocals: 'vocal' };
  close(directionScore(next, prev, studio('coherent')), 24 - 9 - 14 - 12);
  close(directionScore(next, prev, studio('festival')), 0 + 24 - 3.5 - 14 - 12);
  // Related genres +16 × 0.65, equal moods +12.
  close(directionScore({ genre: 'Tech House', energy: 50, djMood: 'deep' }, { genre: 'Deep House', energy: 50, djMood: 'deep' },
    studio('coherent')), 10.4 + 12);
  close(directionScore({}, {}, studio('coherent')), 24);
});
