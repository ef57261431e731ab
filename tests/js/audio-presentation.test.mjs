import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadCore, loadServed, evaluate } from '../support/web-vm.mjs';

const ctx = createContext({ ...{ document: undefined } });
loadServed(ctx, 'vm-cover-address.js', 'vm-library.js', 'vm-generator-eligibility.js', 'vexmora-premium-stu151.js');
loadCore(ctx);
const core = evaluate(ctx, '({ audioAnalysisBadge, audioSelfTest, AUDIO_SELF_TEST_TRACK, plainText })');
const results = evaluate(ctx, 'VexMoraAudioResults');
const row = evaluate(ctx, 'VexMoraDJRow');

test('the badge of the worked example reads its profile, sections and estimates', () => {
  const t = { ...core.AUDIO_SELF_TEST_TRACK, audioBpm: 126, audioBpmConfidence: 0.634, audioKey: '8A' };
  const badge = core.audioAnalysisBadge(t);
  assert.match(badge, /<summary>Audio Intelligence · énergie DJ 78\/100 · rôle Impact<\/summary>/);
  assert.ok(badge.includes('Signal : intensité 72/100 · drive 74/100 · contraste 52/100 · impact 79/100 · respiration 36/100.'));
  assert.ok(badge.includes('Rythme : pulsation 76/100 · densité de transitoires 61/100 · pic vers 55 % du morceau. Confiance du profil : 82 %.'));
  assert.ok(badge.includes('BPM audio indicatif : 126 BPM (indice 63 %) · tonalité audio indicative : 8A. Le BPM'));
  const heights = [...badge.matchAll(/vmAudioBar(\d+)"/g)].map((m) => Number(m[1]));
  assert.deepEqual(heights, [13, 16, 20, 24, 30, 38, 44, 34, 28, 36, 42, 32], '2 to 44 px, relative to the largest');
  assert.ok(core.audioAnalysisBadge({ ...t, audioBpm: 0, audioKey: '' }).includes('indéterminé · tonalité audio indicative : indéterminée.'));
  assert.equal(core.audioAnalysisBadge({ name: 'unmeasured' }), '');
});

test('stored fields holding markup or broken sections stay inert in the badge', () => {
  const t = { ...core.AUDIO_SELF_TEST_TRACK, audioKey: '<img src=x onerror=alert(1)>', audioSections: [NaN, -3, '<b>', 0.5, null] };
  const badge = core.audioAnalysisBadge(t);
  assert.ok(!badge.includes('<img') && badge.includes('&lt;img src=x onerror=alert(1)&gt;'));
  const heights = [...badge.matchAll(/vmAudioBar(\d+)"/g)].map((m) => Number(m[1]));
  assert.deepEqual(heights, [2, 2, 2, 44, 2], 'NaN, negative and non-numeric sections count as 0');
});

test('the self-test profiles its synthetic track and reports each failure', () => {
  const ok = core.audioSelfTest();
  assert.deepEqual({ ok: ok.ok, role: core.plainText(ok.role), energy: ok.energy, rise: ok.rise, peak: ok.peak },
    { ok: true, role: 'Impact', energy: 78, rise: 67, peak: 77 });
  const weak = core.audioSelfTest({ ...core.AUDIO_SELF_TEST_TRACK, audioDJEnergy: 40 });
  assert.equal(core.plainText(weak.error), 'profil audio V2 invalide');
  assert.equal(core.plainText(core.audioSelfTest({ audioAnalysisVersion: 2 }).error), 'profil audio V2 invalide');
});

test('artwork shown in the results table: web, blob, asset and raster data addresses only', () => {
  const cases = [
    [' https://img.example/a.jpg ', 'https://img.example/a.jpg'], ['http://x/a.png', 'http://x/a.png'], ['blob:abc', 'blob:abc'],
    ['asset://localhost/a.jpg', 'asset://localhost/a.jpg'], ['data:image/PNG;base64,AAAA', 'data:image/PNG;base64,AAAA'],
    ['data:image/svg+xml;base64,AAAA', ''], ['file:///C:/a.jpg', ''], ['javascript:alert(1)', ''], ['', ''], [null, ''],
  ];
  for (const [url, want] of cases) assert.equal(row.artworkURL({ artworkUrl: url }), want, String(url));
});

test('results: newest analyses first, rows as text, search on artist and title', () => {
  const tracks = [
    { id: 1, name: 'Old', artist: 'A', audioAnalysisVersion: 2, audioDuration: 10, audioIntensity: 50, audioAnalyzedAt: 1 },
    { id: 2, name: 'New', artist: 'B', audioAnalysisVersion: 1, audioDuration: 10, audioIntensity: 60, audioAnalyzedAt: 5, audioBpm: 127.6, audioDynamic: 9.26, audioKey: '8A' },
    { id: 3, name: 'None', artist: 'C' },
    { id: 4, name: 'Zero length', audioAnalysisVersion: 2, audioDuration: 0, audioIntensity: 60 },
  ];
  const { shown, total } = results.resultTracks(tracks);
  assert.equal(total, 2);
  assert.deepEqual(shown.map((t) => t.id), [2, 1]);
  const r = results.rowOf(shown[0]);
  assert.deepEqual({ ...r }, { id: '2', title: 'New', artist: 'B', bpm: '128', key: '8A', intensity: 60, dynamic: '9.3 dB', artwork: '' });
  assert.equal(results.rowOf(shown[1]).bpm, '—');
  const cases = [['', true], ['new', true], ['  b ', true], ['NE', true], ['zz', false]];
  for (const [q, want] of cases) assert.equal(results.rowMatches(r, q), want, q);
});
