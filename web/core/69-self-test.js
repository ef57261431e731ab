// The self-test on a built-in three-track collection and the boxes that the
// diagnostics and the self-test append. The sample is never put in place of
// the library: no save, timer or failing check can write it over the DJ's data.

const AUTOTEST_XML = `<?xml version="1.0" encoding="UTF-8"?>
<DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="3">
<TRACK TrackID="1" Name="Autotest Sunrise" Artist="Quarnel Lab" Genre="Techno" AverageBpm="128.00" Tonality="8A" TotalTime="360" Location="file://localhost/Music/autotest-sunrise.mp3"/>
<TRACK TrackID="2" Name="Autotest Sunrise" Artist="Quarnel Lab" Genre="Techno" AverageBpm="128.00" Tonality="8A" TotalTime="360" Location="file://localhost/Music/autotest-sunrise-copy.mp3"/>
<TRACK TrackID="3" Name="Autotest Horizon" Artist="Quarnel Lab" Genre="Techno" AverageBpm="127.00" Tonality="9A" TotalTime="330" Location="file://localhost/Music/autotest-horizon.mp3"/>
</COLLECTION></DJ_PLAYLISTS>`;

const SELF_TEST_TEXTS = {
  passed: ['ui.6c4a6b2ab541', 'AUTOTEST RÉUSSI'],
  failed: ['ui.92020488f8da', 'AUTOTEST ÉCHOUÉ'],
  passedStatus: ['ui.314bd5f80d6b', 'Autotest réussi : XML + doublons + transitions + Camelot + sources + contenu OK'],
  failedStatus: ['ui.6513e2476dee', 'Autotest échoué : {error}'],
  parser: ['ui.542add2d4216', 'parseur : {n} piste'],
  badScore: ['ui.81e32efd2fc1', 'score invalide'],
  badCamelot: ['ui.2b2ff5e0a478', 'normalisation Camelot incorrecte'],
  badRelation: ['ui.1ed151ceccb8', 'relation harmonique incorrecte'],
  badSource: ['ui.02d8e1081622', 'source locale non reconnue'],
  badContent: ['ui.8eb91903720b', 'contenu pack non bloqué'],
  badDupes: ['ui.f9fe97cad54e', 'doublons non détectés'],
  score: ['ui.696bcdaa9a0f', 'Score test : {n}/100'],
  sampleTracks: ['ui.c2270daec257', 'XML test : {n} pistes'],
  sampleGroups: ['ui.4642461dfe5b', 'Doublons test : {n} groupe(s)'],
  v2Passed: ['ui.73a9a388d102', 'TESTS V2 RÉUSSIS'],
  v2Failed: ['ui.de5f3132947a', 'TESTS V2 ÉCHOUÉS : {error}'],
  v2Score: ['ui.ed37a2950bc8', 'score de transition détaillé trop bas'],
  v2Genre: ['ui.8be1850334f4', 'verdict de genre indisponible'],
  v34Passed: ['ui.9bdb5f7d908a', 'TEST V3.4 RÉUSSI'],
  v34Failed: ['ui.6c28a1171640', 'TEST V3.4 ÉCHOUÉ'],
  v34Counts: ['ui.54e0205f6c48', 'manifeste : {tracks} piste(s), {sets} set(s)'],
};

const selfTestText = textTable(SELF_TEST_TEXTS);

function expect(condition, failure) {
  if (!condition) throw new Error(plainText(failure));
}

// Every check of the base test, on the sample alone.
function baseSelfTest() {
  const sample = parseXML(AUTOTEST_XML, 'autotest.xml');
  expect(sample.length === 3, selfTestText('parser', { n: sample.length }));
  const score = transition(sample[0], sample[2]);
  expect(Number.isFinite(score) && score >= 0 && score <= 100, selfTestText('badScore'));
  expect(normalizeKey('A minor') === '8A', selfTestText('badCamelot'));
  expect(keyRel('8A', '9A') === 'smooth', selfTestText('badRelation'));
  expect(trackSource(sample[0]).type === 'local', selfTestText('badSource'));
  expect(inspectTrackContent({ name: 'Techno Sample Pack Vol 3', location: '' }).blocked, selfTestText('badContent'));
  const groups = duplicateGroupsOf(sample);
  expect(groups.length >= 1, selfTestText('badDupes'));
  return { score, tracks: sample.length, groups: groups.length };
}

function headingBox(good, heading, lines = []) {
  const box = diagBoxElement(good, []);
  box.appendChild(vmElement('b', heading));
  for (const line of lines) box.appendChild(vmElement('div', line));
  return box;
}

function runBaseBox(target) {
  let box;
  try {
    const result = baseSelfTest();
    box = headingBox(true, selfTestText('passed'), [
      selfTestText('sampleTracks', { n: result.tracks }),
      selfTestText('sampleGroups', { n: result.groups }),
      selfTestText('score', { n: Math.round(result.score) }),
    ]);
    showToast(selfTestText('passedStatus'), 'good');
  } catch (error) {
    box = headingBox(false, selfTestText('failed'), [rawText(errorMessage(error))]);
    showToast(selfTestText('failedStatus', { error: liveText(errorMessage(error)) }), 'bad');
  }
  box.dataset.selfTest = 'base';
  target?.replaceChildren(box);
  scanDuplicates();
}

function setEngineBox(target) {
  const a = { id: 'st-a', name: 'Test A', artist: 'Lab', genre: 'Techno', bpm: 128, key: '8A', duration: 360, energy: 70 };
  const b = { id: 'st-b', name: 'Test B', artist: 'Lab', genre: 'Techno', bpm: 128, key: '9A', duration: 360, energy: 72 };
  let box;
  try {
    expect(vmTransitionAnalysis(a, b).score >= 60, selfTestText('v2Score'));
    expect(typeof matchesGenGenre(a, 'Techno') === 'boolean', selfTestText('v2Genre'));
    box = headingBox(true, selfTestText('v2Passed'));
  } catch (error) {
    box = headingBox(false, selfTestText('v2Failed', { error: liveText(errorMessage(error)) }));
  }
  target.appendChild(box);
}

function backupBox(target) {
  const counts = vmBackupCountsV34(snapshotData());
  const good = counts.tracks === S.tracks.length && counts.savedSets === S.saved.length;
  target.appendChild(headingBox(good, selfTestText(good ? 'v34Passed' : 'v34Failed'), [
    selfTestText('v34Counts', { tracks: counts.tracks, sets: counts.savedSets }),
  ]));
}

function selfTest() {
  const target = byId('diagBox');
  runBaseBox(target);
  if (target) runHooks('self-test', target);
  const rows = stabilityBox(target);
  if (target) backupBox(target);
  return rows;
}

onCore('self-test', setEngineBox);
