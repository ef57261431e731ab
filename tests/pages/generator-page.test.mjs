// The generator page on the served main page with a fake host: one
// eligibility evaluation per paint, profiles, the diagnostic, the check of the
// set's files through the host, the "?" tips and the page's content policy.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

const LOOK = 'window.VexMoraLook = { mounted: false, replaces: () => false };';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

const fixtureTracks = () => {
  const keys = ['8A', '9A', '8B', '7A', '9B', '10A'];
  const genres = ['Tech House', 'Afro House', 'Melodic Techno'];
  return Array.from({ length: 90 }, (_, i) => ({ id: `t${i}`, name: `Song ${i}`, artist: `Artist ${i % 20}`, genre: genres[i % 3],
    bpm: 120 + (i % 9), key: keys[i % 6], energy: 40 + (i * 7) % 50, duration: 300, location: `https://www.beatport.com/track/x/${i}` }));
};

async function generatorPage(options = {}) {
  const tab = await site.page('core-unwrapped.html', { routes: { 'vm-look.js': LOOK }, ...options });
  await waitForCoreReady(tab);
  await tab.evaluate((tracks) => {
    S.tracks = tracks;
    invalidatePresentation();
    go('generator');
  }, fixtureTracks());
  return tab;
}

const reveal = (tab, selector) => tab.evaluate((sel) => {
  for (let at = document.querySelector(sel); at; at = at.parentElement) if (at.tagName === 'DETAILS') at.open = true;
}, selector);
const toast = (tab) => tab.evaluate(() => document.getElementById('toast').textContent);

test('one change of the brief repaints the page on one evaluation; a notebook exclusion reaches the count', async () => {
  const tab = await generatorPage();
  const evaluations = () => tab.evaluate(() => window.__evaluations);
  await tab.evaluate(() => {
    window.__evaluations = 0;
    const evaluate = VexMoraEligibility.evaluate;
    VexMoraEligibility.evaluate = (...args) => { window.__evaluations += 1; return evaluate(...args); };
  });
  await tab.fill('#briefDuration', '60');
  await tab.dispatchEvent('#briefDuration', 'change');
  assert.equal(await evaluations(), 1);
  assert.equal(await tab.inputValue('#genDuration'), '60');
  assert.match(await tab.textContent('#studioSummary'), /· 60 min ·/);
  await tab.evaluate(() => { byId('preparationDiagnostic').open = true; });
  await tab.waitForFunction(() => window.__evaluations === 2);
  assert.match(await tab.textContent('#preparationDiagnosticBody'), /^90 titres utilisables sur 90 entrées\./);
  await tab.selectOption('#briefEnergy', '75,35');
  assert.equal(await evaluations(), 3, 'the open diagnostic shares the evaluation of the paint');
  assert.deepEqual(await tab.evaluate(() => ['genEnergyStart', 'genEnergyEnd', 'genMode'].map((id) => byId(id).value)), ['75', '35', 'down']);

  await tab.fill('#briefDuration', '721');
  await tab.dispatchEvent('#briefDuration', 'change');
  assert.equal(await toast(tab), 'Choisis une durée de 0 à 720 minutes. 0 = durée libre.');
  assert.equal(await tab.inputValue('#briefDuration'), '60', 'the refused value is painted back');

  const before = Number(await tab.textContent('#genGenreCount'));
  await tab.evaluate(async () => {
    const box = document.createElement('div');
    box.id = 'trackNotebook';
    document.body.appendChild(box);
    openNotebook('t4');
    document.querySelector('[data-track-mark="djExcluded"]').checked = true;
    await saveNotebook('t4');
    go('home');
    go('generator');
  });
  assert.equal(Number(await tab.textContent('#genGenreCount')), before - 1);
});

test('genres: families, exact search, a stored genre gone from the library, and names with markup shown as text', async () => {
  const tab = await generatorPage();
  await tab.evaluate(() => {
    S.tracks[0].genre = '<img src=x onerror="window.__pwned=1">';
    invalidatePresentation();
    setGenreField('genGenre2', 'exact:Vaporwave');
    repaintGenerator('generator');
  });
  assert.match(await tab.evaluate(() => [...byId('genGenre2').options].map((o) => o.textContent).join('|')), /Vaporwave · absent de la collection/);
  await tab.selectOption('#genFamily1', 'House');
  assert.equal(await tab.inputValue('#genGenre1'), 'House');
  const options = await tab.evaluate(() => [...byId('genGenre1').options].map((o) => o.value));
  assert.deepEqual(options.slice(0, 4), ['', 'House', 'exact:Afro House', 'exact:Tech House']);
  await reveal(tab, '#exactGenreSearch');
  await tab.fill('#exactGenreSearch', 'techno');
  await tab.click('#exactGenreResults [data-exact-genre]');
  assert.equal(await tab.inputValue('#genGenre1'), 'exact:Melodic Techno');
  assert.equal(await tab.textContent('#genGenreCount'), '30');
  assert.equal(await toast(tab), 'Genre précis : Melodic Techno. Le set utilisera uniquement ce genre.');
  assert.equal(await tab.evaluate(() => window.__pwned), undefined);
});

test('profiles are replaced by their folded name; the 101st is refused; limits of required tracks', async () => {
  const tab = await generatorPage();
  await reveal(tab, '#profileName');
  await tab.fill('#profileName', 'Techno Club');
  await tab.click('#saveProfile');
  await tab.evaluate(() => { byId('genDuration').value = '45'; });
  tab.once('dialog', (dialog) => { tab.lastDialog = dialog.message(); dialog.accept(); });
  await tab.fill('#profileName', '  techno   club ');
  await tab.click('#saveProfile');
  await tab.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Profil enregistré'));
  assert.equal(tab.lastDialog, 'Remplacer les réglages du profil « Techno Club » ?');
  assert.deepEqual(await tab.evaluate(() => S.generatorProfiles.map((p) => [p.name, p.recipe.settings.genDuration])), [['techno   club', '45']]);
  await tab.evaluate(() => {
    for (let i = 0; i < 99; i++) S.generatorProfiles.push({ id: `p${i}`, name: `P${i}`, recipe: captureRecipe() });
  });
  await tab.fill('#profileName', 'One more');
  await tab.click('#saveProfile');
  assert.equal(await toast(tab), 'Maximum 100 profils.');

  await tab.evaluate(() => { S.studio = { ...normalizeStudio(S.studio), required: Array.from({ length: 30 }, (_, i) => `t${i}`) }; });
  await tab.click('#studioAdvanced');
  await reveal(tab, '#requiredSearch');
  await tab.fill('#requiredSearch', 'Song 50');
  await tab.click('#requiredResults [data-add-required]');
  assert.equal(await toast(tab), 'Maximum 30 titres obligatoires.');
  await tab.evaluate(() => { S.studio = { ...S.studio, required: ['gone'] }; renderRequiredTracks(); });
  assert.match(await tab.textContent('#requiredList'), /Titre absent : gone/);
});

test('studio numbers are refused unless whole and in range', async () => {
  const tab = await generatorPage();
  await tab.click('#studioAdvanced');
  await reveal(tab, '#studio-hitRatio');
  for (const raw of ['3.5', '1e3', '101', '']) {
    await tab.fill('#studio-hitRatio', raw);
    await tab.dispatchEvent('#studio-hitRatio', 'change');
    assert.equal(await toast(tab), 'Valeur attendue entre -1 et 100.', raw);
    assert.equal(await tab.inputValue('#studio-hitRatio'), '-1', `${raw} is painted back`);
  }
  await tab.fill('#studio-maxTrackMinutes', '2.5');
  await tab.dispatchEvent('#studio-maxTrackMinutes', 'change');
  assert.equal(await toast(tab), 'Choisis un nombre entier de 0 à 1440.');
  await tab.fill('#studio-maxTrackMinutes', '0');
  await tab.dispatchEvent('#studio-maxTrackMinutes', 'change');
  assert.equal(await tab.textContent('#durationAudit'), 'Tous les fichiers sont autorisés, y compris les longs mixes.');
});

test('the pool audit: the demonstration notice, the tempo adaptation, and an empty library', async () => {
  const tab = await generatorPage();
  const audit = () => tab.evaluate(() => ({
    demo: byId('poolDemoNotice').hidden ? '' : byId('poolDemoNotice').textContent,
    adapt: byId('adaptGenreTempo').hidden ? '' : byId('adaptGenreTempo').textContent,
    line: byId('poolAuditLine').textContent, hint: byId('genGenreHint').textContent,
  }));
  await tab.evaluate(() => {
    S.tracks = S.tracks.slice(0, 12).map((t, i) => ({ ...t, id: `demo_${i}`, source: 'Démo' }));
    S.studio = { ...normalizeStudio(S.studio), briefTempo: 'manual' };
    byId('genBpmMin').value = '124';
    byId('genBpmMax').value = '135';
    invalidatePresentation();
    repaintGenerator('generator');
  });
  let seen = await audit();
  assert.equal(seen.demo, 'Collection de démonstration : 12 titres seulement. Importe ton XML pour générer avec ta vraie bibliothèque.');
  assert.equal(seen.adapt, 'Utiliser les BPM de ce genre (120–128)');
  assert.equal(seen.line, '12 titres dans le genre → 5 dans les BPM → 5 après les autres filtres · 5 titres distincts.');
  await tab.click('#adaptGenreTempo');
  assert.deepEqual(await tab.evaluate(() => [byId('genBpmMin').value, byId('genBpmMax').value]), ['120', '128']);
  seen = await audit();
  assert.equal(seen.adapt, '', 'nothing left to adapt');
  await tab.evaluate(() => { S.tracks.push({ id: 'mine', name: 'Mine', artist: 'Me', genre: 'Tech House', bpm: 124, key: '8A' }); invalidatePresentation(); repaintGenerator('generator'); });
  assert.equal((await audit()).demo, '', 'one imported track hides the notice');
  await tab.evaluate(() => { S.tracks = []; invalidatePresentation(); repaintGenerator('generator'); });
  seen = await audit();
  assert.deepEqual([seen.hint, await tab.textContent('#genGenreCount')], ['Importe une bibliothèque pour commencer.', '0']);
});

test('the diagnostic warns once about an imposed track gone from the library, also required', async () => {
  const tab = await generatorPage();
  await tab.evaluate(() => {
    S.anchors = { start: 'gone', peak: 't3', end: '' };
    S.studio = { ...normalizeStudio(S.studio), required: ['gone'], bpmStart: 200 };
    byId('genDuration').value = '900';
  });
  const result = await tab.evaluate(() => vmWithGeneratorPaint(() => preparationDiagnostic()));
  const gone = result.warnings.filter((w) => w === 'Un titre imposé est absent de la bibliothèque.');
  assert.equal(gone.length, 1);
  assert.ok(result.warnings.includes('Les BPM de départ ou d’arrivée sont hors des bornes.'));
  assert.ok(result.warnings.some((w) => w.startsWith('Durée disponible au mieux : ')), result.warnings.join('\n'));
  assert.equal(result.warnings.length, new Set(result.warnings).size);
  assert.equal(result.available, 90);
  await tab.evaluate(() => { byId('genDuration').value = '0'; });
  const free = await tab.evaluate(() => vmWithGeneratorPaint(() => preparationDiagnostic()));
  assert.ok(!free.warnings.some((w) => w.startsWith('Durée disponible')), 'a free duration never warns about capacity');
});

// The music-index services as the music-folder client provides them, over the fake host's command.
function installMusicIndex(tab, files) {
  return tab.evaluate((known) => {
    const status = new Map(known.map((path) => [path, 'unchecked']));
    const native = { ready: true, available: true };
    provideCore('playerState', () => ({ native, files: [] }));
    provideCore('nativeAudioStatus', (t) => {
      const path = String(t.location);
      if (!status.has(path)) return { status: 'missing', detail: '' };
      return { status: status.get(path), known: true, entry: { absolutePath: path }, detail: '' };
    });
    provideCore('nativeValidateTrack', (t) => window.__QUARNEL__.core.invoke('native_check_music_file', { absolutePath: String(t.location) })
      .then((entry) => { status.set(t.location, 'found'); return entry; }, (error) => {
        const text = String(error);
        status.set(t.location, text.startsWith('AUDIO_MISSING') ? 'missing' : text.startsWith('AUDIO_INACCESSIBLE') ? 'inaccessible' : 'unchecked');
        throw error;
      }));
    S.tracks = known.map((path, i) => ({ id: `f${i}`, name: `File ${i}`, artist: 'Local', genre: 'Tech House', bpm: 124, key: '8A', location: path }))
      .concat([{ id: 's1', name: 'Stream', artist: 'Web', genre: 'Tech House', bpm: 124, key: '8A', location: 'https://www.beatport.com/track/x/1' }]);
    S.generated = structuredClone(S.tracks);
    window.__checks = () => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_check_music_file').map((c) => c.args.absolutePath);
  }, files);
}

const checkHost = {
  commands: {
    native_check_music_file: (args) => {
      if (args.absolutePath.endsWith('gone.mp3')) throw 'AUDIO_MISSING: absent';
      if (args.absolutePath.endsWith('locked.mp3')) throw 'AUDIO_INACCESSIBLE: refused';
      return { absolutePath: args.absolutePath, size: 10 };
    },
  },
};

test('the set file check asks each known file once and warns only about those really unusable', async () => {
  const tab = await generatorPage({ host: checkHost });
  await installMusicIndex(tab, ['/music/gone.mp3', '/music/ok.mp3', '/music/locked.mp3']);
  await tab.evaluate(() => { coreService('renderSet')(); vmCheckSetFilesNow(S.generated); });
  await tab.waitForFunction(() => document.querySelector('#setList .setAvailabilityWarning'));
  await tab.waitForTimeout(100);
  assert.deepEqual(await tab.evaluate(() => window.__checks()), ['/music/gone.mp3', '/music/ok.mp3', '/music/locked.mp3'],
    'one run, one call per file, never the streaming track');
  assert.match(await tab.textContent('#setList .setAvailabilityWarning strong'), /^2 fichier\(s\) local\(aux\) de ce set/);
  await tab.evaluate(() => coreService('renderSet')());
  assert.equal((await tab.evaluate(() => window.__checks())).length, 3, 'answered files are not asked again');
});

test('a host answering with an error ends the check with a bounded number of calls and a count', async () => {
  const tab = await generatorPage({ host: { commands: {} } });
  const files = Array.from({ length: 150 }, (_, i) => `/music/f${i}.mp3`);
  await installMusicIndex(tab, files);
  await tab.evaluate(() => coreService('renderSet')());
  await tab.waitForFunction(() => document.querySelector('#setList .setAvailabilityWarning'));
  await tab.waitForTimeout(200);
  assert.equal((await tab.evaluate(() => window.__checks())).length, 150);
  assert.match(await tab.textContent('#setList .setAvailabilityWarning strong'), /^150 fichier/);
});

test('against the music index itself, three known files answered missing, verified and refused leave a warning of 2', async () => {
  const tab = await generatorPage({ host: { commands: { native_check_music_file: (args) => {
    if (args.absolutePath.endsWith('locked.mp3')) throw 'AUDIO_INACCESSIBLE: refused';
    return args.absolutePath.endsWith('gone.mp3') ? { state: 'missing', error: 'AUDIO_MISSING: absent' }
      : { state: 'verified', file: { absolutePath: args.absolutePath, relativePath: args.absolutePath.slice(7), size: 10 } };
  } } } });
  await tab.evaluate(async () => {
    const paths = ['/music/gone.mp3', '/music/ok.mp3', '/music/locked.mp3'];
    await VexMoraNativeHooks.connect({ root: '/music', restored: true, files: paths.map((p) => ({ absolutePath: p, relativePath: p.slice(7), size: 10 })) });
    S.tracks = paths.map((p, i) => ({ id: `f${i}`, name: `File ${i}`, artist: 'Local', genre: 'Tech House', bpm: 124, key: '8A', location: p }));
    S.generated = structuredClone(S.tracks);
    window.__QUARNEL_CALLS__.length = 0;
    coreService('renderSet')();
  });
  await tab.waitForFunction(() => document.querySelector('#setList .setAvailabilityWarning'));
  await tab.waitForTimeout(100);
  assert.equal(await tab.evaluate(() => window.__QUARNEL_CALLS__.filter((c) => c.cmd === 'native_check_music_file').length), 3);
  assert.match(await tab.textContent('#setList .setAvailabilityWarning strong'), /^2 fichier\(s\)/);
});

test('a folder connected in the browser names the set files it lacks for 8 s', async () => {
  const tab = await generatorPage();
  await tab.evaluate(() => {
    provideCore('playerState', () => ({ native: null, files: [{ name: 'other.mp3' }] }));
    provideCore('folderPathMatch', () => ({ status: 'notfound' }));
    S.generated = [{ id: 'f1', name: 'File', artist: 'Local', genre: 'Tech House', bpm: 124, key: '8A', location: '/music/a.mp3' }];
    runHooks('browser-folder-connected', { files: 1, matched: 0 });
  });
  assert.equal(await toast(tab), '1 fichier(s) du set actuel sont introuvables dans le dossier connecté. Les prochaines générations les excluent.');
});

test('outside the desktop host no file is checked and unchecked files are not counted', async () => {
  const tab = await generatorPage();
  await installMusicIndex(tab, ['/music/gone.mp3']);
  await tab.evaluate(() => { window.__QUARNEL_CALLS__ = []; coreService('renderSet')(); });
  await tab.waitForTimeout(100);
  assert.deepEqual(await tab.evaluate(() => window.__checks()), []);
  assert.equal(await tab.locator('#setList .setAvailabilityWarning').count(), 0);
});

test('every help tip stands by its setting; the tip does not tick its box; the start-up error stays', async () => {
  const tab = await generatorPage();
  const tips = await tab.evaluate(() => VM_HELP_V23.filter(([id]) => byId(id)).map(([id, text]) => {
    const label = document.querySelector(`label[for="${id}"]`) || byId(id).closest('label');
    return label?.querySelector('.paramHelp')?.getAttribute('data-tip') === text;
  }));
  assert.equal(tips.length, 41);
  assert.ok(tips.every(Boolean));
  assert.equal(await tab.locator('#profileDjExplainer').count(), 1);
  await tab.click('#studioAdvanced');
  await reveal(tab, '#studio-chronology');
  const box = tab.locator('#studio-chronology');
  const before = await box.isChecked();
  await tab.locator('label[for="studio-chronology"] .paramHelp').click();
  assert.equal(await box.isChecked(), before);
  await tab.evaluate(() => {
    engineMark('ERREUR', false);
    vmInstallV23();
  });
  assert.equal(await tab.textContent('#engine'), 'ERREUR');
});

// The core's generator page as it stands without the create-a-set screen, which hides duplicate controls.
test('using the served page raises no content security policy violation', async () => {
  const tab = await site.page('index.html', {
    routes: { 'vm-create-set.js': '' },
    init: "window.__csp = []; document.addEventListener('securitypolicyviolation', (e) => window.__csp.push(e.violatedDirective));",
  });
  await waitForCoreReady(tab);
  await tab.click('[data-go="generator"]');
  await tab.click('#studioAdvanced');
  await tab.evaluate(() => { for (const d of document.querySelectorAll('#generator details')) d.open = true; });
  await tab.selectOption('#briefEnergy', '60,95');
  await tab.locator('#energyPoint2').fill('90');
  await tab.waitForTimeout(200);
  assert.equal(await tab.inputValue('#genMode'), 'custom');
  assert.deepEqual(await tab.evaluate(() => window.__csp), []);
  assert.deepEqual(tab.errors.map(String), []);
});

// The page painted after a generation reads an evaluation made beforehand in
// slices: it must say what a fresh paint says, and a library changed in between
// must not be painted from the older evaluation.
test('after a generation the page shows what a fresh paint shows; a library changed after priming is evaluated anew', async () => {
  const tab = await generatorPage();
  const texts = () => tab.evaluate(() => ['briefStatus', 'briefConstraints', 'studioSummary', 'studioCoverage', 'genGenreCount', 'poolAuditLine',
    'durationAudit', 'subgenrePrefs', 'genSeed'].map((id) => byId(id)?.textContent ?? null));
  // A file cap makes the long-file count part of the paint.
  await tab.evaluate(() => { S.studio = { ...normalizeStudio(S.studio), maxTrackMinutes: 5 }; });
  // The page shown with the new set is painted while the generation still holds its kept evaluation.
  const installed = await tab.evaluate(async () => {
    const running = [];
    const note = () => running.push(VM_GENERATION.running);
    window.addEventListener('vexmora:navigation', note);
    try {
      return !!(await generate(false, {})) && running;
    } finally {
      window.removeEventListener('vexmora:navigation', note);
    }
  });
  assert.deepEqual(installed, [true], 'a set was installed and its page shown before the generation ended');
  const painted = await texts();
  await tab.evaluate(() => { invalidatePresentation(); go('home'); go('generator'); });
  assert.deepEqual(painted, await texts());
  assert.match(painted[0], /^90 entrées dans ta sélection/);
  assert.match(painted[6], /^\d+ fichier\(s\) de la bibliothèque dépassent 5 min/);
  assert.ok(painted[7] && painted[8], 'the sub-genres and the start tracks are painted');
  const marks = await tab.evaluate(() => {
    const pool = VexMoraEligibility.evaluate(S.tracks, vmGeneratorCriteria()).eligible;
    const filled = (field) => pool.filter((t) => t[field]).length;
    return `ambiance ${filled('djMood')}, voix ${filled('djVocals')}, popularité ${filled('djFamiliarity')}`;
  });
  assert.ok(painted[3].includes(marks), `${painted[3]} / ${marks}`);

  const counted = await tab.evaluate(async () => {
    await coreService('primeGeneratorPaint')();
    S.tracks[0].djExcluded = true;
    invalidatePresentation();
    repaintGenerator('generator');
    vmDropPrimedEvaluation();
    return byId('briefStatus').textContent;
  });
  assert.match(counted, /^90 entrées dans ta sélection · 89 titres distincts/);
});

// A library change that lands between the priming and the install (covers
// found, say) must be primed again, not worked out whole in the install's task.
test('a library changed just before the install is primed again before the new set is painted', async () => {
  const tab = await generatorPage();
  const seen = await tab.evaluate(async () => {
    const prime = coreService('primeGeneratorPaint');
    let primes = 0;
    provideCore('primeGeneratorPaint', async () => {
      await prime();
      primes += 1;
      if (primes > 1) return;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { channel.port1.close(); invalidatePresentation(); };
      channel.port2.postMessage(null);
    });
    const primedAtInstall = [];
    const note = () => primedAtInstall.push(!!vmPrimedGeneratorEvaluation());
    window.addEventListener('vexmora:navigation', note);
    try {
      return { installed: !!(await generate(false, {})), primes, primedAtInstall };
    } finally {
      window.removeEventListener('vexmora:navigation', note);
      provideCore('primeGeneratorPaint', prime);
    }
  });
  assert.deepEqual(seen, { installed: true, primes: 2, primedAtInstall: [true] });
});
