import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed, evaluate } from '../support/web-vm.mjs';
import { engineContext } from './engine-context.mjs';

const SOURCES = {
  local: { type: 'local', provider: '', label: 'Local' },
  spotify: { type: 'streaming', provider: 'spotify', label: 'Streaming · Spotify' },
  soundcloud: { type: 'streaming', provider: 'soundcloud', label: 'streaming ·  SoundCloud' },
  stream: { type: 'streaming', provider: 'unknown', label: '' },
  unknown: { type: 'unknown', provider: '', label: '' },
};

// The served module alone, with hooks reading plain fields of the fixture tracks.
function eligibility(hooks = {}) {
  const ctx = loadServed(createContext(), 'vm-library.js', 'vm-generator-eligibility.js');
  const module = evaluate(ctx, 'VexMoraEligibility');
  module.configure({
    trackSource: (t) => SOURCES[t.src || 'local'],
    blocked: (t) => t.blocked === true,
    preparation: (t) => (t.missing ? { allowed: false, state: 'missing', detail: '' } : { allowed: true, state: 'found', detail: '' }),
    ...hooks,
  });
  return module;
}

let serial = 0;
function track(genre, bpm, extra = {}) {
  serial += 1;
  return { id: `t${serial}`, name: `Title ${serial}`, artist: `Artist ${serial}`, genre, bpm, year: 2005, duration: 300, ...extra };
}
const plain = (v) => JSON.parse(JSON.stringify(v));
const steps = (ev) => plain(ev.steps).map((s) => [s.id, s.removed, s.remaining]);
const manual = (studio = {}) => ({ briefTempo: 'manual', ...studio });

test('an empty library evaluates to nothing and blocks nothing', () => {
  const E = eligibility();
  for (const list of [[], null, 'nope']) {
    const ev = E.evaluate(list, { genres: ['House'], studio: manual() });
    assert.equal(ev.total, 0);
    assert.deepEqual(plain(ev.counts), { genre: 0, tempo: 0, eligible: 0, distinct: 0, available: 0 });
    assert.equal(ev.blocking, null);
    assert.equal(E.blockingMessage(ev, 'fr'), '');
    assert.ok(ev.steps.every((s) => s.removed === 0 && s.remaining === 0));
  }
});

test('every stage removes its tracks and shows the count left after it', () => {
  const E = eligibility({ constructionTrack: (t) => t.bpm > 0 });
  const first = track('House', 124);
  const library = [
    first, { ...first, id: 'copy' }, track('House', 126), track('Techno', 130), track('House', 128, { blocked: true }),
    track('house ', 125, { src: 'spotify' }), track('House', 127, { year: 1995 }), track('House', 126, { duration: 1800 }),
    track('House', 126, { missing: true }), track('House', 150), track('House', 0),
  ];
  const ev = E.evaluate(library, {
    genres: ['House', '', 'House'], preset: 'peak', studio: manual({ source: 'local', decade: '2000', maxTrackMinutes: 20 }),
    bpm: { min: '118 BPM', max: '135' },
  });
  assert.deepEqual(steps(ev), [
    ['genre', 1, 10], ['content', 1, 9], ['source', 1, 8], ['epoch', 1, 7], ['duration', 1, 6], ['availability', 1, 5],
    ['bpm', 1, 4], ['construction', 1, 3], ['duplicates', 1, 2],
  ]);
  assert.deepEqual(plain(ev.steps).map((s) => s.label), ['Genre choisi', 'Contenu et préférences', 'Source (local)', 'Époque (2000)',
    'Durée maximale par titre (20 min)', 'Disponibilité locale pour préparation', 'Bornes BPM 118–135',
    'Métadonnées requises pour cette construction', 'Doublons de titre / artiste']);
  assert.deepEqual(plain(ev.counts), { genre: 10, tempo: 9, eligible: 4, distinct: 3, available: 2 });
  assert.deepEqual([...ev.unique].map((t) => t.id), [first.id, library[2].id]);
  assert.equal(ev.candidates.length, 9);
  assert.deepEqual(plain(ev.bounds), { min: 118, max: 135, auto: false });
  assert.deepEqual(plain(ev.genreBounds), { min: 124, max: 150 });
  assert.equal(ev.blocking, null);
  assert.deepEqual(plain(ev.audit), {
    source: 1, epoch: 1, duration: 1, unknownSource: 0, unknownYear: 0, unknownDuration: 0,
    offline: 0, knownUnchecked: 0, missing: 1, ambiguous: 0, inaccessible: 0, unassociated: 0,
  });
  // Usable counts ignore the genre selection and the tempo bounds.
  assert.deepEqual(plain(ev.families), [{ name: 'House', usable: 5, total: 10 }, { name: 'Techno', usable: 1, total: 1 }]);
  assert.deepEqual(plain(ev.genres).map((g) => [g.name, g.usable, g.total]), [['House', 5, 10], ['Techno', 1, 1]]);
  assert.deepEqual(plain(ev.selection), ['House']);
});

test('the peak preset keeps techno only when no genre is chosen', () => {
  const families = { House: 'electronic', Techno: 'techno', 'Hard Techno': 'hard-techno' };
  const E = eligibility({ rekordboxFamily: (g) => families[g] || 'unknown' });
  const houses = Array.from({ length: 12 }, () => track('House', 124));
  const ev = E.evaluate(houses, { preset: 'peak', presetName: 'Peak-Time Techno', studio: manual() });
  assert.deepEqual(steps(ev).slice(0, 2), [['genre', 0, 12], ['preset', 12, 0]]);
  assert.equal(ev.steps[1].label, 'Style « Peak-Time Techno » (techno uniquement)');
  assert.deepEqual(plain(ev.blocking), { id: 'preset', label: ev.steps[1].label, removed: 12, index: 1 });
  assert.equal(E.blockingMessage(ev, 'fr'), 'Tes 12 titres : aucun n’est techno, et le style « Peak-Time Techno » ne garde que la techno. '
    + 'Choisis un autre style ou un genre techno.');
  const one = E.evaluate([track('House', 124)], { preset: 'peak', presetName: 'Peak-Time Techno', studio: manual() });
  assert.equal(E.blockingMessage(one, 'en'), 'Your track is not techno, and the “Peak-Time Techno” style keeps techno only. '
    + 'Pick another style or a techno genre.');

  const mixed = [track('Techno', 132), track('Hard Techno', 145), track('', 130), track('House', 124)];
  assert.deepEqual([...E.evaluate(mixed, { preset: 'peak', studio: manual() }).eligible].map((t) => t.genre), ['Techno', 'Hard Techno']);
  assert.ok(!E.evaluate(mixed, { genres: ['House'], preset: 'peak', studio: manual() }).steps.some((s) => s.id === 'preset'));
  assert.equal(eligibility().evaluate(mixed, { preset: 'peak', studio: manual() }).eligible.length, 4);
});

test('the source stage names the platforms it removed and the source that would keep them', () => {
  const E = eligibility();
  const cases = [
    { source: 'local', srcs: ['spotify', 'soundcloud', 'spotify'], platforms: [['Spotify', 2], ['SoundCloud', 1]], alt: 'streaming',
      fr: 'Tes 3 titres sont sur Spotify et SoundCloud, ta source est « local ». Mets la source sur « all » ou sur « streaming ».' },
    { source: 'local', srcs: ['spotify', 'spotify'], platforms: [['Spotify', 2]], alt: 'spotify' },
    { source: 'beatport', srcs: ['local', 'spotify'], platforms: [['Local', 1], ['Spotify', 1]], alt: null,
      fr: 'Tes 2 titres sont sur Local et Spotify, ta source est « beatport ». Mets la source sur « all ».' },
    { source: 'spotify', srcs: ['local'], platforms: [['Local', 1]], alt: 'local',
      fr: 'Ton titre est sur Local, ta source est « spotify ». Mets la source sur « all » ou sur « local ».' },
    { source: 'local', srcs: ['stream', 'unknown'], platforms: [['unknown', 2]], alt: null },
    { source: 'streaming', srcs: ['local', 'local', 'local'], platforms: [['Local', 3]], alt: 'local',
      zh: '你的 3 首曲目都在 Local 上，你的来源是“streaming”。请把来源设为“all”或“local”。' },
  ];
  for (const c of cases) {
    const ev = E.evaluate(c.srcs.map((src) => track('House', 124, { src })), { studio: manual({ source: c.source }) });
    assert.deepEqual(plain(ev.platforms).map((p) => [p.name, p.count]), c.platforms, c.source);
    assert.equal(ev.sourceAlternative, c.alt, c.source);
    assert.equal(ev.blocking.id, 'source');
    if (c.fr) assert.equal(E.blockingMessage(ev, 'fr'), c.fr);
    if (c.zh) assert.equal(E.blockingMessage(ev, 'zh-TW'), c.zh);
  }
});

test('epoch, length and tempo filters, with the messages of the stage that empties the pool', () => {
  const E = eligibility();
  const epoch = E.evaluate([track('House', 124, { year: 2000 }), track('House', 124, { year: 0 }), track('House', 124, { year: 1999 })],
    { studio: manual({ decade: '1990' }) });
  assert.deepEqual([...epoch.eligible].map((t) => t.year), [1999]);
  const none = E.evaluate([track('House', 124, { year: 2000 }), track('House', 124, { year: 'x' })], { studio: manual({ decade: '1990' }) });
  assert.equal(E.blockingMessage(none, 'fr'), 'Tes 2 titres ne sont pas de l’époque « 1990 ». Mets l’époque sur « all ».');
  assert.equal(E.evaluate(none.candidates, { studio: manual({ decade: 'all' }) }).eligible.length, 2);

  const lengths = [track('House', 124, { duration: 21 * 60 }), track('House', 124, { duration: 0 }), track('House', 124, { audioDuration: 600, duration: 2000 })];
  assert.deepEqual([...E.evaluate(lengths, { studio: manual({ maxTrackMinutes: 20 }) }).eligible], [lengths[1], lengths[2]]);
  const long = E.evaluate([lengths[0]], { studio: manual({ maxTrackMinutes: 20 }) });
  assert.equal(E.blockingMessage(long, 'en'), 'Your track exceeds 20 min. Raise the maximum length per track (0 = all).');

  const tempos = [track('House', 140.26), track('House', 0), track('House', 150)];
  const auto = E.evaluate(tempos, { studio: { briefTempo: 'auto' }, bpm: { min: '118', max: '135' } });
  assert.deepEqual(plain(auto.bounds), { min: 140.26, max: 150, auto: true });
  assert.equal(auto.eligible.length, 3);
  const bounded = E.evaluate(tempos, { studio: manual(), bpm: { min: '118', max: '135' } });
  assert.deepEqual([...bounded.eligible], [tempos[1]]);
  const out = E.evaluate([tempos[0], tempos[2]], { genres: ['House'], studio: manual(), bpm: { min: '118', max: '135' } });
  assert.equal(E.blockingMessage(out, 'fr'), 'Tes 2 House sont hors de 118–135 BPM (ils vont de 140.3 à 150 BPM). Adapte les bornes BPM.');
  const single = E.evaluate([tempos[0]], { studio: manual(), bpm: { min: 'abc', max: '0' } });
  assert.deepEqual(plain(single.bounds), { min: 0, max: 999, auto: false });
  const one = E.evaluate([tempos[0]], { studio: manual(), bpm: { min: '118', max: '135' } });
  assert.equal(E.blockingMessage(one, 'fr'), 'Ton titre est hors de 118–135 BPM (il est à 140.3 BPM). Adapte les bornes BPM.');
});

test('genre, content and construction messages', () => {
  const labels = { harmonic: 'Harmonie', direction: 'Construction du set' };
  const E = eligibility({
    constructionTrack: () => false,
    settingLabel(key, value) { return arguments.length < 2 ? labels[key] : `<${value}>`; },
    subgenrePref: (g) => (g === 'Minimal' ? 'avoid' : ''),
  });
  const noGenre = E.evaluate([track('House', 124)], { genres: ['exact:Trance'], studio: manual() });
  assert.equal(E.blockingMessage(noGenre, 'fr'), 'Aucun titre de ta bibliothèque n’est dans le genre « Trance ». '
    + 'Choisis un autre genre ou « Tous les genres ».');
  const avoided = E.evaluate([track('Minimal', 124), track('Minimal', 125, { djExcluded: true })], { studio: manual() });
  assert.equal(avoided.blocking.id, 'content');
  assert.equal(E.blockingMessage(avoided, 'it'), 'I tuoi 2 brani sono tutti esclusi, bloccati o in un sottogenere evitato. '
    + 'Controlla le esclusioni e i sottogeneri evitati.');
  const strict = E.evaluate([track('House', 124)], { studio: manual({ direction: 'techno' }) });
  assert.equal(E.blockingMessage(strict, 'fr'), 'Ton titre n’a pas la tonalité ou le BPM requis pour cette construction. '
    + 'Complète ces données ou mets « Construction du set » sur « <free> ».');
  const free = E.evaluate([track('House', 124), track('House', 124)], { studio: manual({ direction: 'free' }) });
  assert.equal(E.blockingMessage(free, 'pt-BR'), 'Tes 2 titres n’ont pas la tonalité ou le BPM requis pour cette construction. '
    + 'Complète ces données ou mets « Harmonie » sur « <soft> ».');
  assert.equal(E.blockingMessage(free, 'EN-us').startsWith('Your 2 tracks lack'), true);
  E.configure({ locale: () => 'es' });
  assert.equal(E.blockingMessage(free).startsWith('Tus 2 temas no tienen'), true);
});

test('excluded songs, avoided artists and duplicated signatures', () => {
  const E = eligibility();
  assert.deepEqual([...E.avoidedArtists('Dj Xé, dj xe ;\nOther,,  ')], ['dj xe', 'other']);
  const names = E.avoidedArtists('DJ XÉ');
  assert.equal(E.artistAvoided({ artist: 'dj xe & Friend' }, names), true);
  assert.equal(E.artistAvoided({ artist: 'DJ Xavier' }, names), false);
  assert.equal(E.artistAvoided({ artist: 'DJ Xavier' }, []), false);

  const song = track('House', 124, { artist: 'Same', name: 'Song' });
  const versions = [song, { ...song, id: 'v2', djExcluded: true }, { ...song, id: 'v3' }, track('House', 124, { artist: 'DJ Xe & Friend' })];
  const ev = E.evaluate(versions, { studio: manual({ avoidArtists: 'dj xé' }) });
  assert.equal(ev.steps[1].removed, 4);
  const copies = E.evaluate([song, { ...song, id: 'v3' }], { studio: manual() });
  assert.deepEqual([copies.counts.eligible, copies.counts.distinct, copies.counts.available], [2, 1, 1]);
  assert.equal(copies.blocking, null);

  E.configure({ library: () => versions });
  assert.deepEqual([...E.pool([song, versions[3], track('House', 124, { src: 'spotify' })], { avoidArtists: 'dj xe', source: 'local' })], []);
  assert.equal(E.pool([track('House', 124)], {}).length, 1);
});

test('genres are filed by the spelling most of the library uses', () => {
  const E = eligibility();
  const library = [track('Melodic Techno', 124), track('melodic techno', 125), track('Melodic  Techno', 126), track('Deep House', 120)];
  assert.deepEqual(plain(E.genreInfo('MELODIC TECHNO', library)), { key: 'melodictechno', label: 'Melodic Techno', family: 'Techno', count: 3 });
  assert.deepEqual(plain(E.genreInfo('  Nu   Disco ', library)), { key: 'nudisco', label: 'Nu Disco', family: 'Disco', count: 0 });
  assert.equal(E.familyOf(undefined, library), 'Other');
  assert.equal(E.matchesGenre(library[1], 'exact:Melodic Techno', library), true);
  assert.equal(E.matchesGenre(library[3], 'Techno', library), false);
  assert.equal(E.matchesGenre(library[3], '', library), true);
  assert.equal(E.selectorLabel('exact:melodic techno', library), 'Melodic Techno');
  assert.equal(E.selectorLabel('House', library), 'House');
  assert.deepEqual([...E.STEPS], ['genre', 'preset', 'content', 'source', 'epoch', 'duration', 'availability', 'bpm', 'construction', 'duplicates']);
});

test('the module refuses to load without the library model', () => {
  assert.throws(() => loadServed(createContext(), 'vm-generator-eligibility.js'),
    { message: 'vm-generator-eligibility.js : vm-library.js doit être chargé avant.' });
});

test('the core feeds the module its library, criteria and translated setting labels', () => {
  const spotify = { id: 's', name: 'A', artist: 'B', genre: 'House', bpm: 124, location: 'spotify:track:1' };
  const { run, form, ctx } = engineContext({ tracks: [spotify], studio: { source: 'beatport' }, djPreset: 'melodic', view: 'generator' });
  // Source detection and the availability gate read page state this context does not load.
  run('VexMoraEligibility').configure({
    trackSource: (t) => SOURCES[t === spotify ? 'spotify' : 'local'],
    preparation: () => ({ allowed: true, state: 'nonlocal', detail: '' }),
  });
  form.get('genGenre1').value = 'House';
  form.get('genGenre3').value = 'House';
  form.get('genBpmMin').value = '100';
  const criteria = plain(run('vmGeneratorCriteria()'));
  assert.deepEqual([criteria.genres, criteria.preset, criteria.presetName, criteria.bpm], [['House'], 'melodic', 'Melodic Cinematic', { min: '100', max: '' }]);
  const ev = run('vmGeneratorEvaluation()');
  assert.equal(run('VexMoraEligibility').blockingMessage(ev, 'fr'),
    'Ton titre House est sur Spotify, ta source est « Beatport ». Mets la source sur « Local + streaming » ou sur « Spotify ».');
  assert.equal(run('eligibleGeneratorTracks()').length, 0);
  assert.equal(run("genGenreLabel('exact:house')"), 'House (précis)');
  assert.equal(run("genGenreLabel('House')"), 'House (famille)');
  assert.equal(run("genericGenre('Deep House')"), 'House');

  // Paints of one redraw share an evaluation until something it depends on changes.
  const shared = run('vmWithGeneratorPaint(() => [vmGeneratorEvaluation(), vmGeneratorEvaluation()])');
  assert.equal(shared[0], shared[1]);
  const changed = run("vmWithGeneratorPaint(() => { const a = vmGeneratorEvaluation(); byId('genCount').value = '12'; return [a, vmGeneratorEvaluation()]; })");
  assert.notEqual(changed[0], changed[1]);
  assert.notEqual(run('vmGeneratorEvaluation()'), run('vmGeneratorEvaluation()'));
  ctx.S.view = 'home';
  assert.equal(run('vmWithGeneratorPaint(() => 1)'), undefined);
});

test('sub-genre preferences cycle by the library label of the genre', () => {
  const library = [
    { id: 'a', name: 'A', artist: 'X', genre: 'Deep House' }, { id: 'b', name: 'B', artist: 'X', genre: 'deep house' },
    { id: 'c', name: 'C', artist: 'X', genre: 'Techno' }, { id: 'd', name: 'D', artist: 'X', genre: 'Tech House' },
    { id: 'e', name: 'E', artist: 'X', genre: '' },
  ];
  const { run, ctx, form, calls } = engineContext({ tracks: library });
  assert.deepEqual(['deep HOUSE', 'deep HOUSE', 'deep HOUSE'].map((g) => run('cycleSubgenre')(g)), ['prefer', 'avoid', '']);
  assert.deepEqual(plain(ctx.S.subPrefs), {});
  run('cycleSubgenre')('Deep House');
  assert.deepEqual(plain(ctx.S.subPrefs), { 'deep house': 'prefer' });
  assert.equal(run('subgenrePref')('DEEP HOUSE'), 'prefer');
  assert.equal(calls.filter((c) => c[0] === 'save').length, 4);
  form.get('genGenre1').value = 'House';
  assert.deepEqual(plain(run('selectedSubgenreGroups()')).map((r) => [r.family, r.genre, r.count]), [['House', 'Deep House', 2], ['House', 'Tech House', 1]]);
  form.get('genGenre1').value = '';
  assert.deepEqual(plain(run('selectedSubgenreGroups()')).map((r) => r.genre), ['Deep House', 'Tech House', 'Techno']);
});

test('bad tracks are evaluated without an exception and every count stays a number', () => {
  const long = 'x'.repeat(10000);
  const E = eligibility({ trackSource: (t) => (t.src ? SOURCES[t.src] : undefined) });
  const bad = [null, undefined, {}, { bpm: 999 }, { bpm: 0, genre: '' }, { bpm: 'fast', duration: 'long', year: 'soon' },
    { name: long, artist: long, genre: long, bpm: 128 }, { name: long, artist: long, genre: long, bpm: 128 }, { src: 'spotify' }];
  for (const studio of [manual(), { briefTempo: 'auto', source: 'local', decade: '1990', maxTrackMinutes: 1, avoidArtists: long }]) {
    const ev = E.evaluate(bad, { genres: ['', long, `exact:${long}`], preset: 'peak', studio, bpm: { min: long, max: null } });
    assert.equal(ev.total, bad.length);
    for (const step of ev.steps) assert.ok(Number.isInteger(step.removed) && Number.isInteger(step.remaining), step.id);
    for (const value of Object.values(ev.counts)) assert.ok(Number.isInteger(value));
    assert.ok(typeof E.blockingMessage(ev, 'fr') === 'string');
  }
  // Tracks without artist and title share one signature, as do the two long copies.
  const open = E.evaluate(bad, { studio: manual() });
  assert.deepEqual([open.counts.eligible, open.counts.distinct, open.counts.available], [7, 2, 2]);
});
