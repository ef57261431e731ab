import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const L = loadServed(createContext(), 'vm-library.js').VexMoraLibrary;
const plain = (value) => JSON.parse(JSON.stringify(value));
const tracks = (...specs) => specs.map(([genre, bpm, extra], i) => ({ id: 't' + i, name: 'Track ' + i, artist: 'Artist ' + i, genre, bpm, ...extra }));
const ids = (list) => list.map((t) => t.id);

test('genre keys fold spelling differences into one genre', () => {
  const same = [['Hybrid Techno', 'HybridTechno'], ["80's", '80s'], ['Techno ', 'techno'], ['R’n’B', 'rnb'], ['Électro', 'electro'], ['Drum & Bass', 'drum and bass']];
  for (const [a, b] of same) assert.equal(L.genreKey(a), L.genreKey(b), `${a} / ${b}`);
  assert.notEqual(L.genreKey('Techno'), L.genreKey('Melodic Techno'));
  assert.equal(L.genreKey(null), '');
  assert.equal(L.normText('  Beyoncé & JAY-Z!! '), 'beyonce and jay z');
});

test('genres are filed into families by the first matching rule', () => {
  const cases = [
    ['Bass House', 'Bass Music'], ['Afro House', 'House'], ['Melodic Techno', 'Techno'], ['OUT NOW', 'Other'], ['', 'Other'],
    ['Drum & Bass', 'Drum & Bass'], ['Jungle', 'Drum & Bass'], ['Hardstyle', 'Hard Dance'], ['Dance', 'Electronic / EDM'],
    ['HardDance', 'Electronic / EDM'], ['Psytrance', 'Trance'], ['Nu Disco', 'Disco'], ['Hip-Hop', 'Hip-Hop / Rap'],
    ['R&B', 'R&B / Soul / Funk'], ['RnB', 'R&B / Soul / Funk'], ['Reggaeton', 'Latin'], ['Dub', 'Reggae / Dancehall'],
    ['Lo-Fi', 'Ambient / Chill'], ['Indie Rock', 'Rock / Indie'], ['Electropop', 'Pop'], ['Amapiano', 'Afro / Amapiano'],
    ['UK Garage', 'Bass Music'], [null, 'Other'],
  ];
  for (const [genre, family] of cases) assert.equal(L.genreFamily(genre), family, String(genre));
  assert.deepEqual(plain(L.FAMILY_ORDER).at(-1), 'Other');
  assert.equal(L.FAMILY_ORDER.length, 17);
});

test('family values and labels in five languages', () => {
  assert.equal(L.familyFromValue(L.familyValue('House')), 'House');
  assert.equal(L.familyFromValue('family: Techno '), 'Techno');
  assert.equal(L.familyFromValue('family:Polka'), '');
  assert.equal(L.familyFromValue('House'), '');
  const cases = [['fr', 'Autres', 'Toute la famille House'], ['en', 'Other', 'Whole House family'], ['es', 'Otros', 'Toda la familia House'],
    ['it', 'Altri', 'Tutta la famiglia House'], ['zh-CN', '其他', 'House（全部）'], ['ZH-tw', '其他', 'House（全部）'],
    ['en-GB', 'Other', 'Whole House family'], ['de', 'Autres', 'Toute la famille House']];
  for (const [lang, other, whole] of cases) {
    assert.equal(L.familyLabel('Other', lang), other, lang);
    assert.equal(L.familyAllLabel('House', lang), whole, lang);
    assert.equal(L.familyLabel('House', lang), 'House');
  }
  assert.equal(L.familyLabel('Other'), 'Autres');
});

test('the genre index labels and files a genre by its majority', () => {
  const list = tracks(...Array(5).fill(['Tech House']), ...Array(2).fill(['tech house']), ['deep house'], ['Deep House'],
    ...Array(3).fill(['HardDance']), ['Hard Dance'], ['Melodic Techno'], ['Techno'], [''], ['  ']);
  const index = L.genreIndex(list);
  assert.equal(index.get('techhouse').label, 'Tech House');
  assert.equal(index.get('techhouse').count, 7);
  assert.equal(index.get('deephouse').label, 'Deep House');
  const hard = index.get('harddance');
  assert.deepEqual([hard.label, hard.count, hard.family], ['HardDance', 4, 'Electronic / EDM']);
  assert.equal(index.size, 5);
  assert.deepEqual(ids(L.filterTracks(list, { genreFilter: 'family:Electronic / EDM' })), ['t9', 't10', 't11', 't12']);
  assert.deepEqual(ids(L.filterTracks(list, { genreFilter: 'family:Hard Dance' })), []);
  assert.deepEqual(ids(L.filterTracks(list, { genreFilter: 'Techno' })), ['t14']);
  assert.deepEqual(ids(L.filterTracks(list, { genreFilter: 'techno ' })), ['t14']);
  assert.deepEqual(plain(L.genreOptions(list).map((o) => o.label)), ['Deep House', 'HardDance', 'Melodic Techno', 'Tech House', 'Techno']);
  assert.deepEqual(plain(L.genreTree(list).map((g) => [g.family, g.count])), [['House', 9], ['Techno', 2], ['Electronic / EDM', 4]]);
  assert.equal(L.genreLabel('TECH HOUSE', list), 'Tech House');
  assert.equal(L.genreLabel(' Polka  Beat ', list), 'Polka Beat');
  list[13].genre = 'Acid House';
  assert.equal(L.genreIndex(list).get('acidhouse').family, 'House');
});

test('the genre index built in slices is the one-task index, and a genre changed meanwhile is not missed', async () => {
  const genres = ['Tech House', 'tech house', 'Deep House', 'HardDance', 'Melodic Techno', '', 'Techno'];
  const list = tracks(...Array.from({ length: 700 }, (_, i) => [genres[i % genres.length]]));
  const whole = plain([...L.genreIndex(list.slice())]);
  const pauses = [];
  // A runner that pauses every 100 steps, as the core's slice runner does between tasks.
  const run = async (steps) => {
    let step = steps.next();
    for (let n = 1; !step.done; n++) {
      if (n % 100 === 0) { pauses.push(n); await null; }
      step = steps.next();
    }
    return step.value;
  };
  await L.warmGenreIndex(list, run);
  assert.ok(pauses.length >= 7);
  assert.deepEqual(plain([...L.genreIndex(list)]), whole);
  const changed = list.slice();
  const warming = L.warmGenreIndex(changed, run);
  changed[0] = { ...changed[0], genre: 'Acid House' };
  await warming;
  assert.equal(L.genreIndex(changed).get('acidhouse').count, 1, 'the index of the list as it is now');
});

test('the filter walked in steps keeps what the one-task filter keeps', () => {
  const list = tracks(...Array.from({ length: 900 }, (_, i) => [['House', 'Techno', 'Deep House', ''][i % 4], 100 + (i % 50)]));
  for (const given of [{}, { bpmFilter: '126-130' }, { genreFilter: 'Techno' }, { columns: { bpm: { min: 120, max: 128 } } }, { rawSearch: 'zzz' }]) {
    const steps = L.filterTracksSteps(list, given);
    let step = steps.next();
    let pauses = 0;
    for (; !step.done; step = steps.next()) pauses += 1;
    assert.ok(pauses >= 3, 'it yields on a long list');
    assert.deepEqual(plain(ids(step.value)), plain(ids(L.filterTracks(list, given))), JSON.stringify(given));
  }
});

test('tempo intervals, codes, labels and bands', () => {
  const intervals = [
    ['126-135', { min: 126, max: 136 }], ['150-', { min: 150, max: null }], ['140+', { min: 140, max: null }],
    ['lt100', { min: null, max: 100 }], [' 115-124 ', { min: 115, max: 125 }], ['-100', { min: null, max: 100 }],
    ['122.5-128', { min: 122.5, max: 128 }], ['fast', null], ['-', null], ['', null], [null, null], ['130-120', null],
    [{ min: 130, max: 120 }, null], [{ min: '', max: '' }, null], [{ min: -5, max: 100 }, { min: null, max: 100 }],
    [{ min: '120', max: 'x' }, { min: 120, max: null }], ['12 - 30', null],
  ];
  for (const [value, want] of intervals) assert.deepEqual(plain(L.bpmInterval(value)), want, JSON.stringify(value));
  for (const [value, code, label] of [['126-130', '126-130', '126–130'], ['lt100', '-100', '< 100'], ['150-', '150-', '≥ 150'],
    ['126-135', '126-136', '126–136'], ['-90', '-90', '< 90'], ['160-', '160-', '≥ 160'], ['x', '', '']]) {
    assert.deepEqual([L.bpmCode(value), L.bpmLabel(value)], [code, label], String(value));
  }
  for (const [bpm, band] of [[126, '126-130'], [125.99, '122-126'], [99, '-100'], [150, '150-'], [0, null], ['', null], [-4, null]]) {
    assert.equal(L.bpmBand(bpm)?.id ?? null, band, String(bpm));
  }
  assert.equal(L.inBpmInterval(0, null), true);
  assert.equal(L.inBpmInterval(0, '-100'), false);
});

test('numeric column filters include both bounds while bands exclude the upper one', () => {
  const list = tracks(['House', 128], ['House', 126], ['House', 0], ['House', 119]);
  assert.deepEqual(ids(L.filterTracks(list, { columns: { bpm: { min: 120, max: 128 } } })), ['t0', 't1', 't2']);
  assert.deepEqual(ids(L.filterTracks(list, { columns: { bpm: { min: 120, max: 128, includeMissing: false } } })), ['t0', 't1']);
  assert.deepEqual(ids(L.filterTracks(list, { bpmFilter: '122-126' })), []);
  assert.deepEqual(ids(L.filterTracks(list, { bpmFilter: '126-130' })), ['t0', 't1']);
  assert.deepEqual(ids(L.filterTracks(list, { columns: { genre: { values: ['house'] }, bpm: { min: 125 } } })), ['t0', 't1', 't2']);
  const dropped = L.normalizeFilters({ columns: { bpm: { min: 130, max: 120 }, energy: {}, key: { kind: 'odd', values: ['8A'] }, x: 'y' } });
  assert.equal(dropped.columns.size, 0);
  assert.equal(L.isEmpty(dropped), true);
});

test('matching uses the core hooks for sources, duplicates, files and artwork', () => {
  const list = tracks(['House', 124, { location: 'L', favorite: true }], ['Techno', 132, { location: 'S1', personalNote: 'peak' }],
    ['Techno', 130, { location: 'S2', artworkUrl: ' HTTPS://x/a.jpg' }], ['Pop', 100, { location: 'U', artist: 'Zed', name: '99 Luftballons' }]);
  const types = { L: ['local', ''], S1: ['streaming', 'spotify'], S2: ['streaming', 'tidal'], U: ['unknown', ''] };
  const groups = [{ tracks: [list[1], list[2]] }];
  L.configure({
    trackSource: (t) => ({ type: types[t.location][0], provider: types[t.location][1] }),
    duplicates: () => groups,
    nativeStatus: (t) => ({ status: t.location === 'L' ? 'missing' : 'found' }),
    fileCheck: (t) => ({ status: t.location === 'S2' ? 'name' : 'path' }),
    notAFunction: 3,
  });
  const cases = [
    [{ sourceFilter: 'streaming' }, ['t1', 't2']], [{ sourceFilter: 'provider:tidal' }, ['t2']], [{ sourceFilter: 'local' }, ['t0']],
    [{ dataFilter: 'duplicates' }, ['t1', 't2']], [{ dataFilter: 'missing' }, ['t0']], [{ personalFilter: 'favorites' }, ['t0']],
    [{ personalFilter: 'notes' }, ['t1']], [{ personalFilter: 'ambiguous' }, ['t2']], [{ artworkFilter: 'with' }, ['t2']],
    [{ artworkFilter: 'without', genreFilter: 'family:Techno' }, ['t1']], [{ search: 'PEAK' }, ['t1']], [{ search: 'luftballons zed' }, []],
    [{ search: 'zed 99' }, ['t3']], [{ letters: ['z'] }, ['t3']], [{ letters: new Set(['#']), letterAxis: 'name' }, ['t3']],
    [{ letters: 'Z' }, ['t0', 't1', 't2', 't3']], [{ personalFilter: 'bogus', dataFilter: 'bogus' }, ['t0', 't1', 't2', 't3']],
  ];
  for (const [set, want] of cases) assert.deepEqual(ids(L.filterTracks(list, set)), want, JSON.stringify(set));
  assert.equal(L.columnValue(list[0], 'status'), 'missing');
  assert.equal(L.columnValue(list[3], 'provider'), L.EMPTY);
  const counts = L.columnCounts(list, { sourceFilter: 'streaming', columns: { provider: { values: ['spotify'] } } }, 'provider');
  assert.deepEqual(plain([...counts]), [['spotify', 1], ['tidal', 1]]);
  // Counted in one pass, each column still leaves out its own filter and keeps the others'.
  const both = { columns: { provider: { values: ['spotify', L.EMPTY] }, status: { values: ['missing'] } } };
  const each = L.columnCountsEach(list, both, ['provider', 'status']);
  for (const column of ['provider', 'status']) {
    const others = { columns: Object.fromEntries(Object.entries(both.columns).filter(([id]) => id !== column)) };
    const want = new Map();
    for (const t of L.filterTracks(list, others)) want.set(L.columnValue(t, column), (want.get(L.columnValue(t, column)) || 0) + 1);
    assert.deepEqual(plain([...each[column]].sort()), plain([...want].sort()), column);
  }
  assert.equal(L.matches(undefined, {}), false);
  list[1].personalNote = '';
  assert.deepEqual(ids(L.filterTracks(list, { search: 'peak' })), []);
  L.configure({ trackSource: () => ({ type: 'unknown', provider: '' }), duplicates: () => [], nativeStatus: () => ({ status: 'unknown' }), fileCheck: () => ({ status: 'unchecked' }) });
});

test('energy, analysis state and audio statistics', () => {
  const measured = { audioAnalysisVersion: 2, audioIntensity: 0.5, audioDuration: 300 };
  for (const [track, want] of [[{ energy: 70 }, 70], [{ energy: 101, audioProfile: { confidence: 0.4, energy: 55 } }, 55],
    [{ audioProfile: { confidence: 0.3, energy: 55 }, ...measured, audioDJEnergy: 62 }, 62], [{ audioDJEnergy: 62 }, null], [{}, null]]) {
    assert.equal(L.knownEnergy(track), want, JSON.stringify(track));
  }
  assert.equal(L.measured({ ...measured, audioIntensity: '0.5' }), false);
  L.configure({ trackSource: (t) => ({ type: t.local ? 'local' : 'streaming', provider: '' }) });
  const stats = L.audioStats([{ local: true, ...measured, bpm: 124, key: '8A', energy: 20 }, { local: true, bpm: 150, key: '08A' },
    { bpm: 99, key: '12B', energy: 80 }, { key: '' }]);
  assert.deepEqual(plain(stats), {
    total: 4, local: 2, analyzed: 1, remaining: 1, percent: 50, bpm: 3, bpmBins: [1, 0, 1, 0, 1], keys: 3,
    camelot: [0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1], energies: 2, energyBins: [1, 0, 1], covered: 3,
  });
  L.configure({ trackSource: () => ({ type: 'unknown', provider: '' }) });
});

test('filter sets: normalising, smart-folder parts and serialising', () => {
  const long = 'x'.repeat(600);
  const set = L.normalizeFilters({ search: ' Daft  Punk ', genreFilter: ' Tech   House ', bpmFilter: '126-135', sourceFilter: ' local ',
    artworkFilter: 'with', letters: ['b', 'a'], columns: { bpm: { min: 120 }, key: { values: ['8B', '8A'] } } });
  assert.equal(L.normalizeFilters(set), set);
  assert.deepEqual([set.search, set.genreFilter, set.genreKey, set.sourceFilter], ['daft punk', 'Tech House', 'techhouse', 'local']);
  assert.equal(L.normalizeFilters({ genreFilter: 'family:Polka' }).genreFilter, '');
  assert.deepEqual(plain(L.crateFilters({ rawSearch: long, genreFilter: long, sourceFilter: long, bpmFilter: 'lt100', personalFilter: 'dual' })),
    { search: long.slice(0, 500), genreFilter: long.slice(0, 500), bpmFilter: { min: null, max: 100 }, sourceFilter: long.slice(0, 500), personalFilter: 'dual' });
  assert.deepEqual(JSON.parse(L.serialize(set)), {
    search: 'daft punk', genre: 'techhouse', family: '', bpm: { min: 126, max: 136 }, source: 'local', artwork: 'with', personal: '',
    data: '', letters: ['A', 'B'], axis: 'artist',
    columns: { bpm: { kind: 'range', min: 120, max: null, includeMissing: true }, key: { kind: 'values', values: ['8A', '8B'] } },
  });
  assert.equal(L.isEmpty({}), true);
  assert.equal(L.isEmpty({ letters: ['a'] }), false);
});
