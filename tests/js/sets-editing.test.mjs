// The current set's records and edits: the evening cleaning, moves under
// locks, planned times, the replacement chooser's score, the audit and the
// passage details.
import test from 'node:test';
import assert from 'node:assert/strict';
import { setsContext, makeTrack, setForm } from './sets-context.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));
const FORM = { genBpmMin: '', genBpmMax: '', genDuration: 0, genCount: 8, genEnergyStart: 45, genEnergyEnd: 82, genMode: 'smart',
  genGenre1: '', genGenre2: '', genGenre3: '', genSeed: '' };

function withSet(tracks, state = {}) {
  const engine = setsContext({ tracks, generated: structuredClone(tracks), ...state });
  setForm(engine.form, FORM);
  return engine;
}

test('an evening is cleaned field by field from any value', () => {
  const { run } = setsContext();
  const empty = { date: '', venue: '', notes: '', feedback: '', played: false, rating: 0 };
  const long = 'x'.repeat(5000);
  const cases = [
    ['nothing', undefined, empty],
    ['not an object', 'soirée', empty],
    ['30-character date', { date: '2026-12-31T23:59:59.000Z-extra' }, { ...empty, date: '2026-12-31' }],
    ['texts cut, non-texts emptied', { venue: long, notes: 12, feedback: ['a'] }, { ...empty, venue: 'x'.repeat(4000) }],
    ['played only when exactly true', { played: 'true' }, empty],
    ['played', { played: true }, { ...empty, played: true }],
    ['rating 4.5', { rating: 4.5 }, empty],
    ['rating 7', { rating: 7 }, empty],
    ['rating "3"', { rating: '3' }, { ...empty, rating: 3 }],
    ['rating ""', { rating: '' }, empty],
    ['rating 5', { rating: 5 }, { ...empty, rating: 5 }],
  ];
  for (const [name, value, want] of cases) {
    const got = plain(run(`cleanEvent(${JSON.stringify(value) ?? 'undefined'})`));
    assert.deepEqual(got, want, name);
    assert.deepEqual(Object.keys(got), Object.keys(empty), `${name}: field order`);
  }
});

test('a move never crosses a locked position, and bad positions are refused silently', () => {
  const tracks = Array.from({ length: 6 }, (_, i) => makeTrack(i));
  const crossed = 'Déverrouille les positions traversées avant de déplacer ce titre.';
  const cases = [
    [1, 2, true, ['t0', 't2', 't1', 't3', 't4', 't5'], null],
    [4, 5, true, ['t0', 't1', 't2', 't3', 't5', 't4'], null],
    [1, 4, false, null, crossed],
    [4, 1, false, null, crossed],
    [3, 2, false, null, crossed],
    [0, 5, false, null, crossed],
    [2, 2, false, null, null],
    ['"1"', 2, false, null, null],
    [2.5, 1, false, null, null],
    [-1, 1, false, null, null],
    [5, 6, false, null, null],
  ];
  for (const [from, to, moved, order, message] of cases) {
    const engine = withSet(tracks);
    const { run } = engine;
    run('S.locks = { 3: S.generated[3] }; S.generationReport = "8 pistes"');
    assert.equal(run(`moveSetTrack(${from}, ${to})`), moved, `${from} → ${to}`);
    const ids = plain(run('S.generated.map((t) => t.id)'));
    assert.deepEqual(ids, order || tracks.map((t) => t.id), `${from} → ${to}: order`);
    assert.equal(run('S.locks[3] === S.generated[3] && S.generated[3].id === "t3"'), true, 'the lock stays on its object');
    assert.deepEqual(engine.toasts(), message ? [[message, 'bad']] : [], `${from} → ${to}: message`);
    assert.equal(run('S.generationReport').startsWith('Bilan initial (set modifié depuis) :\n8 pistes'), moved, `${from} → ${to}: report`);
  }
});

test('planned times: refusals name the track length, accepted values store seconds on a copy', () => {
  const fourMinutes = 'Durée positive, au maximum 4:00.';
  const cases = [
    ['2.5', 240, 150, null],
    ['5', 240, undefined, fourMinutes],
    ['0.05', 240, undefined, fourMinutes],
    ['abc', 240, undefined, fourMinutes],
    ['-1', 240, undefined, fourMinutes],
    ['1e9', 240, undefined, fourMinutes],
    [',', 240, undefined, fourMinutes],
    [',', 0, undefined, 'Durée positive, au maximum la durée du morceau.'],
    ['12', 0, 720, null],
    ['', 240, undefined, null],
  ];
  for (const [input, duration, stored, message] of cases) {
    const t = makeTrack(1, { duration, setPlaySeconds: 99 });
    const engine = withSet([t, makeTrack(2)]);
    const { run } = engine;
    run('S.locks = { 0: S.generated[0] }');
    const before = run('S.generated[0]');
    run(`setPlannedTime(0, ${JSON.stringify(input)})`);
    assert.deepEqual(engine.toasts(), message ? [[message, 'bad']] : [], input);
    if (message) {
      assert.equal(run('S.generated[0]'), before, `${input}: nothing changed`);
      assert.equal(run('S.generated[0].setPlaySeconds'), 99);
    } else {
      assert.notEqual(run('S.generated[0]'), before, `${input}: a copy is put in place`);
      assert.equal(run('S.generated[0].setPlaySeconds'), stored, input);
      assert.equal(run('S.locks[0] === S.generated[0]'), true, `${input}: the lock follows the copy`);
    }
  }
});

test('replacement options: construction rules filter, the score mixes both sides, energy gap and studio terms', () => {
  const base = { genre: 'Tech House', bpm: 126, key: '8A', energy: 60 };
  const set = [makeTrack(0, base), makeTrack(1, base), makeTrack(2, { ...base, key: '9A', bpm: 127 })];
  const library = [...set,
    makeTrack(10, { ...base, energy: 50 }),
    makeTrack(11, { ...base, energy: 64 }),
    makeTrack(12, { ...base, name: 'Title 1', artist: 'Artist 1', id: 'other-id' }),
    makeTrack(13, { ...base, key: '3A' }),
    makeTrack(14, { ...base, bpm: 150 }),
    makeTrack(15, { ...base, energy: 64, favorite: true }),
  ];
  const engine = withSet(library.slice(0, 3), { tracks: library, studio: { favorites: true } });
  const options = plain(engine.run('replacementOptions(1)'));
  assert.deepEqual(options.map((o) => o.track.id), ['t15', 't11', 't10'], 'the favourite leads, then the smaller energy gap');
  for (const o of options) {
    const gap = Math.abs(o.track.energy - 60);
    const favourite = o.track.favorite ? 14 : 0;
    assert.ok(Math.abs(o.score - ((o.before + o.after) / 2 - gap * 0.15 + favourite)) < 1e-9, `${o.track.id}: score`);
  }
  const first = plain(engine.run('replacementOptions(0)'));
  assert.ok(first.every((o) => o.before === null && typeof o.after === 'number'));
  assert.ok(first.every((o) => Math.abs(o.score - (o.after - Math.abs(o.track.energy - 60) * 0.15 + (o.track.favorite ? 14 : 0))) < 1e-9),
    'at position 0 only the transition to the next counts');
});

test('the audit reports each problem of a passage and skips a one-track list', () => {
  const smooth = { genre: 'Tech House', bpm: 126, key: '8A', energy: 50 };
  const list = [makeTrack(0, smooth), makeTrack(1, { ...smooth, key: '9A' }),
    makeTrack(2, { ...smooth, key: '9A' }), makeTrack(3, { ...smooth, key: '3B', bpm: 133, energy: 70 })];
  const engine = setsContext({ tracks: list, generated: list });
  const report = plain(engine.run(`setAudit(S.generated)`));
  assert.deepEqual(report.issues, [
    'Positions 3 → 4 : tonalités éloignées.',
    'Positions 3 → 4 : écart supérieur à 5 BPM.',
    'Positions 3 → 4 : variation d’énergie importante (20 points).',
    `Positions 3 → 4 : transition faible (${engine.run('transition(S.generated[2], S.generated[3])')}/100), à préparer à l’écoute.`,
  ]);
  assert.ok(report.worst < 60 && report.worstIndex === 2);
  const one = plain(engine.run(`setAudit([{ id: 'x', name: 'x' }])`));
  assert.equal(one.average, null);
  assert.equal(one.worst, null);
  assert.deepEqual(one.issues, []);
  assert.equal(one.unknown, 1, 'a track with neither tempo nor key counts once');
  assert.equal(engine.run('auditSentence(setAudit([S.generated[0]]))'), 'Ajoute au moins deux morceaux.');
});

test('the audit judges a generated set against its recipe, not the settings changed since', () => {
  const list = Array.from({ length: 4 }, (_, i) => makeTrack(i, { artist: 'Same Artist' }));
  const engine = setsContext({ tracks: list, generated: list, studio: { direction: 'free' } });
  engine.run(`S.lastRecipe = normalizeRecipe({ studio: { direction: 'coherent' } })`);
  assert.equal(engine.run('setAudit(S.generated).artistClose'), 3, 'judged against the recipe');
  assert.match(engine.run('auditSentence(setAudit(S.generated))'), / · rotation artistes : 3 retour\(s\) proche\(s\), dont 3 immédiat\(s\) · courbe énergie : fluide\.$/);
  engine.run('S.lastRecipe = null');
  assert.equal(engine.run('setAudit(S.generated).artistClose'), 0, 'no recipe: the current free settings');
  assert.doesNotMatch(engine.run('auditSentence(setAudit(S.generated))'), /courbe énergie/);
});

test('linking tracks: harmonic with both neighbours, never a title already in the set, ranked by the weaker side', () => {
  const a = makeTrack(0, { key: '8A', bpm: 126 });
  const b = makeTrack(1, { key: '9A', bpm: 126 });
  const library = [a, b, makeTrack(2, { key: '8A' }), makeTrack(3, { key: '9A' }), makeTrack(4, { key: '3A' }),
    makeTrack(5, { key: '8A', name: 'Title 0', artist: 'Artist 0', id: 'again' }), makeTrack(6, { key: '10A' })];
  const engine = setsContext({ tracks: library, generated: [a, b] });
  const options = plain(engine.run('bridgeOptions(0)'));
  assert.deepEqual(options.map((o) => o.track.id).sort(), ['t2', 't3']);
  const weaker = options.map((o) => Math.min(o.left, o.right));
  assert.deepEqual(weaker, [...weaker].sort((x, y) => y - x));
  assert.deepEqual(plain(engine.run('bridgeOptions(1)')), [], 'the last position has no gap after it');
});

// The words of markup, as the page shows them.
const words = (html) => html.replace(/<(?!\/?p\b)[^>]+>/g, '');

test('preparation notes: cue lists, bar lengths, clocks, the linking window and the reason line', () => {
  const ctxRun = setsContext({ studio: { direction: 'coherent', level: 'balanced' } }).run;
  const run = (code) => { const out = ctxRun(code); return typeof out === 'string' ? words(out) : out; };
  const cues = (n) => JSON.stringify(Array.from({ length: n }, (_, i) => ({ start: 10 * i, name: `C${i}` })));
  const seven = run(`cueAssistance({ name: 'A', cuePoints: ${cues(7)} }, { name: 'B', cuePoints: ${cues(6)} })`);
  assert.match(seven, /<p>A : C0 0:00 · C1 0:10 · C2 0:20 · C3 0:30 · C4 0:40 · C5 0:50 · 7 repères au total<\/p>/);
  assert.match(seven, /<p>B : C0 0:00 · C1 0:10 · C2 0:20 · C3 0:30 · C4 0:40 · C5 0:50<\/p>/);
  const bars = run(`cueAssistance({ name: 'A', bpm: 128, cuePoints: [{ start: 75.4, name: 'Drop' }] }, { name: 'B', bpm: 125, cuePoints: [{ start: 3600 }] })`);
  assert.match(bars, /A : Drop 1:15</);
  assert.match(bars, /B : Repère 1:00:00</);
  assert.match(bars, /À 128 BPM : 16 mesures en 4\/4 ≈ 30\.0 s ; 32 mesures ≈ 60\.0 s\. /);
  assert.match(bars, /À 125 BPM : 16 mesures en 4\/4 ≈ 30\.7 s ; 32 mesures ≈ 61\.4 s\. /);
  const bare = run(`cueAssistance({ name: 'A', bpm: 0 }, { name: 'B', beatGrid: [{ start: 0, bpm: 120 }, { start: 2, bpm: 120 }] })`);
  assert.match(bare, /A : aucun repère importé<\/p><p class="small">Durées indicatives, aucun drop détecté automatiquement\.<\/p>/);
  assert.match(bare, /2 segment\(s\) de grille XML\. Durées indicatives/);

  assert.deepEqual(plain(run(`bridgeSpec({ bpm: 128, key: '8A' }, { bpm: 124, key: '9A' })`)), { min: 123, max: 129, keys: ['8A', '9A'], known: true });
  assert.match(run(`missingBridgeCard({ bpm: 128, key: '8A', genre: 'Techno' }, { bpm: 124, key: '9A' })`),
    /<p>Rechercher entre 123\.0 et 129\.0 BPM · tonalités 8A, 9A\.<\/p><p>Direction : Techno → \?\. Vérifier/);
  assert.match(ctxRun(`missingBridgeCard({ genre: 'Techno' }, {})`), /<span data-i18n-ignore>Techno<\/span>/, 'genres are never translated');
  assert.match(run(`missingBridgeCard({ bpm: 128, key: '8A' }, { bpm: 140, key: '8A' })`), /Un seul morceau ne suffit pas/);
  assert.equal(run(`bridgeSpec({ bpm: 128, key: 'H' }, { bpm: 128, key: '8A' }).known`), false);
  assert.match(run(`missingBridgeCard({ bpm: 128, key: 'H' }, { bpm: 128, key: '8A' })`), /Complète les BPM et tonalités/);
  assert.equal(run(`swapReason({ energy: 70 }, { energy: 64 })`), 'Intensité : 6 points d’écart · timbre non mesuré');
});

test('passage details: tempo gap and intensity warnings at their thresholds', () => {
  const { run } = setsContext();
  const details = (a, b) => run(`transitionDetails(${JSON.stringify(a)}, ${JSON.stringify(b)}, 0)`);
  const tempo = details({ name: 'a', bpm: 124, key: '8A', energy: 50 }, { name: 'b', bpm: 128, key: '8A', energy: 50 });
  assert.match(tempo, /Tempo réel : 4\.0 BPM d’écart · intensité \+0 points\./);
  assert.match(tempo, /Écart de tempo à préparer/);
  assert.doesNotMatch(details({ name: 'a', bpm: 124, key: '8A' }, { name: 'b', bpm: 127, key: '8A' }), /Écart de tempo/);
  assert.match(details({ name: 'a', bpm: 124, energy: 40 }, { name: 'b', bpm: 124, energy: 59 }), /intensité \+19 points\.[\s\S]*Variation importante d’intensité\./);
  assert.doesNotMatch(details({ name: 'a', bpm: 124, energy: 40 }, { name: 'b', bpm: 124, energy: 58 }), /Variation importante/);
  const unknown = details({ name: 'a' }, { name: 'b' });
  assert.match(unknown, /Tempo réel : inconnu/);
  assert.match(unknown, /Tempo non comparable : BPM manquant\./);
  assert.match(unknown, /À vérifier à l’écoute : harmonie non confirmée\./);
  assert.equal(run(`transitionDetails({ name: 'a' }, undefined, 0)`), '');
});

test('backup tracks are kept once per id, another version of one title included', () => {
  const engine = setsContext({ planB: [] });
  const { run } = engine;
  engine.ctx.a = makeTrack(1);
  engine.ctx.version = makeTrack(1, { id: 'v2' });
  assert.equal(run('addPlanB(a)'), true);
  assert.equal(run('addPlanB(a)'), false);
  assert.equal(run('addPlanB(version)'), true, 'same title, other id');
  assert.deepEqual(plain(run('S.planB.map((t) => t.id)')), ['t1', 'v2']);
  assert.equal(run('S.planB[0] === a'), false, 'a copy is kept');
  assert.deepEqual(engine.toasts(), Array(2).fill(['Morceau ajouté aux titres de secours', 'good']));
});

test('the version chooser offers other ids of the same title, never a local file known to be missing', () => {
  const current = makeTrack(1);
  const library = [current, makeTrack(1, { id: 'stream' }), makeTrack(1, { id: 'gone', location: '/music/gone.mp3' }),
    makeTrack(1, { id: 'here', location: '/music/here.mp3' }), makeTrack(2)];
  const engine = setsContext({ tracks: library, generated: [current] });
  engine.ctx.S.folderCheck = { results: { '/music/gone.mp3': { status: 'notfound', detail: 'absent' }, '/music/here.mp3': { status: 'found', detail: 'ok' } } };
  assert.deepEqual(plain(engine.run('versionOptions(S.generated[0]).map((o) => o.track.id)')), ['stream', 'here']);
});

test('no edit goes through while a generation runs', () => {
  const tracks = Array.from({ length: 4 }, (_, i) => makeTrack(i, { duration: 300 }));
  const busy = ['Génération en cours : le set actuel ne peut pas être modifié.', 'bad'];
  const edits = ['moveSetTrack(0, 1)', 'toggleLock(1)', 'setPlannedTime(0, "2")', 'insertBridge(0, { id: "x", name: "x", artist: "x" })',
    'toggleTransition(0)', 'addPlanB(S.tracks[0])', `openSavedSet('s')`];
  for (const edit of edits) {
    const engine = withSet(tracks, { saved: [{ id: 's', name: 's', tracks: [makeTrack(9)] }] });
    const before = JSON.stringify(engine.run('[S.generated, S.locks, S.planB, S.suite.links]'));
    engine.run('VM_GENERATION.running = true');
    engine.run(edit);
    assert.equal(JSON.stringify(engine.run('[S.generated, S.locks, S.planB, S.suite.links]')), before, edit);
    assert.deepEqual(engine.toasts()[0], busy, edit);
  }
});

test('a restored set holding entries that are not tracks still paints, with one row per entry', () => {
  const { run } = setsContext();
  const markup = run('setMarkup([null, { name: "a", bpm: 124, key: "8A" }, 5])');
  assert.equal(markup.match(/data-set-row="/g).length, 3);
  assert.match(markup, /<strong>a<\/strong>/);
});
