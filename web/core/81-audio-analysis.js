// One pass of local audio analysis over the library: each local file decoded
// at 11025 Hz by the page's offline decoder, measured in a worker, its results
// written on the track and stored with the library. One bad file never stops
// the pass; a stop ends it at the next step.

const AUDIO_PASS_TEXTS = {
  idle: ['ui.a9f8151a43b9', 'Sélectionne ton dossier musical, puis lance l’analyse. Aucun fichier audio n’est envoyé.'],
  nothingNew: ['ui.0ef27ab1e99d', 'Aucun nouveau fichier associé à analyser · Analyses existantes conservées : {preserved} · Références non associées · pas nécessairement absentes : {unassociated}'],
  taskTitle: ['ui.46e7254aba58', 'Analyse audio locale'],
  taskDetail: ['ui.4875d357956e', '{n} fichiers à examiner · bouton Arrêter disponible'],
  unsupported: ['ui.aaf521dcf6e8', 'Analyse audio non prise en charge par ce navigateur.'],
  decoding: ['ui.c1ad48d7f83a', '{i} / {n} · {title} · décodage'],
  measuring: ['ui.b49413e18367', '{i} / {n} · {title} · structure et impact DJ'],
  tooBig: ['ui.479c78c94cd0', 'Fichier supérieur à 100 Mo'],
  tooLong: ['ui.7c8ae909428d', 'Fichier de plus de 20 minutes'],
  tooShort: ['ui.b2543613578f', 'Fichier trop court pour une analyse'],
  silent: ['ui.0b4ea3ccd440', 'Signal silencieux ou trop faible pour une estimation fiable.'],
  workerFault: ['ui.6803e91d2f05', 'Échec du calcul audio'],
  stopped: ['ui.735841af77bf', 'Analyse arrêtée'],
  issue: ['ui.45e7e77f0215', '{artist} — {title} : {error}'],
  doneStopped: ['ui.7025c7a105c1', 'Analyse arrêtée : {done} nouveaux profils DJ, {current} déjà à jour, {failed} échecs, {unassociated} fichiers non reliés (dont {missing} absents confirmés et {ambiguous} ambigus) · {preserved} analyses conservées. Régénère ton set pour exploiter les rôles.'],
  doneFinished: ['ui.9c22110b3e88', 'Analyse V2 terminée : {done} nouveaux profils DJ, {current} déjà à jour, {failed} échecs, {unassociated} fichiers non reliés (dont {missing} absents confirmés et {ambiguous} ambigus) · {preserved} analyses conservées. Régénère ton set pour exploiter les rôles.'],
  passFailed: ['ui.78bd76ac6269', 'Analyse impossible : {message}'],
  stopAsked: ['ui.9670ee1fe6c4', 'Arrêt demandé… Le décodage en cours peut devoir se terminer.'],
};
const audioPassText = textTable(AUDIO_PASS_TEXTS);

// Errors the pass raises with a text of its own keep that text as a reference.
class AudioPassError extends Error {
  constructor(text) {
    super(plainText(text));
    this.text = text;
  }
}

const AUDIO_RATE = 11025;
const AUDIO_MAX_BYTES = 104857600;
const AUDIO_MAX_SECONDS = 1200;
const AUDIO_MIN_SECONDS = 2;
const AUDIO_STORE_EVERY = 10;

const AA = {
  busy: false, cancel: false, worker: null, reject: null, status: audioPassText('idle'), issues: [],
  feedbackPhase: 'idle', feedbackRun: 0, preserved: 0, unassociated: 0, missing: 0, ambiguous: 0,
};

// Tracks measured by this version keep their results; the others, version-1
// analyses included, are measured again so that they gain the DJ indices.
function audioPreserved(t) {
  return Number(t?.audioAnalysisVersion) >= VEXMORA_AUDIO_V22.version;
}

function audioFingerprint(file, track) {
  return [file.name, file.size, file.lastModified, track.location || ''].join('|');
}

// The queue and the counts, built at once from the library as it is now.
function audioQueue(nativeReader) {
  const queue = [];
  const counts = { preserved: 0, unassociated: 0, missing: 0, ambiguous: 0 };
  const browserFile = coreService('localAudioMatch');
  const nativeStatus = nativeReader ? coreService('nativeAudioStatus') : null;
  for (const track of S.tracks) {
    if (trackSource(track).type !== 'local') continue;
    if (audioPreserved(track)) {
      counts.preserved += 1;
      continue;
    }
    let file = browserFile ? browserFile(track) : null;
    if (!file && nativeStatus) {
      const native = nativeStatus(track) || {};
      if (native.status === 'missing') counts.missing += 1;
      if (native.status === 'ambiguous') counts.ambiguous += 1;
      if (native.entry && (native.status === 'found' || native.known)) file = nativeReader(native.entry, track);
    }
    if (file) queue.push({ track, file });
    else counts.unassociated += 1;
  }
  return { queue, counts };
}

function decodeAudio(context, bytes) {
  return new Promise((resolve, reject) => {
    const pending = context.decodeAudioData(bytes, resolve, reject);
    if (pending && typeof pending.then === 'function') pending.then(resolve, reject);
  });
}

async function readAudioFile(file) {
  if (Number(file.size) > AUDIO_MAX_BYTES) throw new AudioPassError(audioPassText('tooBig'));
  const bytes = await file.arrayBuffer();
  // The index's size may be stale: the bytes actually read decide too.
  if (bytes.byteLength > AUDIO_MAX_BYTES) throw new AudioPassError(audioPassText('tooBig'));
  return bytes;
}

// The worker's texts are the measuring function's French ones.
function measureFailure(text) {
  return new AudioPassError(text === AUDIO_PASS_TEXTS.silent[1] ? audioPassText('silent') : rawText(text));
}

function measureInWorker(samples) {
  return new Promise((resolve, reject) => {
    const source = `self.onmessage = (event) => { let answer; try { answer = (${vmMeasureAudio.toString()})`
      + '(event.data.samples, event.data.rate); } catch (error) { answer = { error: String(error && error.message || error) }; }'
      + ' self.postMessage(answer); };';
    const address = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    let worker;
    try {
      worker = new Worker(address);
    } finally {
      URL.revokeObjectURL(address);
    }
    const end = () => {
      worker.terminate();
      if (AA.worker === worker) {
        AA.worker = null;
        AA.reject = null;
      }
    };
    AA.worker = worker;
    AA.reject = (error) => { end(); reject(error); };
    worker.onmessage = (event) => {
      end();
      const answer = event.data || {};
      if (answer.error) reject(measureFailure(answer.error));
      else resolve(answer);
    };
    worker.onerror = () => { end(); reject(new AudioPassError(audioPassText('workerFault'))); };
    worker.postMessage({ samples, rate: AUDIO_RATE }, [samples.buffer]);
  });
}

function writeAudioResult(track, fingerprint, m) {
  track.audioAnalysisVersion = VEXMORA_AUDIO_V22.version;
  track.audioFingerprint = fingerprint;
  track.audioAnalyzedAt = Date.now();
  track.audioDuration = m.duration;
  track.audioBpm = m.bpm;
  track.audioBpmConfidence = m.bpmConfidence;
  track.audioKey = m.key ? normalizeKey(m.key) : '';
  track.audioKeyConfidence = m.keyConfidence;
  track.audioIntensity = m.intensity;
  track.audioDynamic = m.dynamic;
  track.audioBass = m.bass;
  track.audioCentroid = m.centroid;
  track.audioSections = m.sections.slice(0, 12);
  track.audioTransientDensity = m.transientDensity;
  track.audioPulseStrength = m.pulseStrength;
  track.audioContrast = m.contrast;
  track.audioDrive = m.drive;
  track.audioBuild = m.build;
  track.audioImpact = m.impact;
  track.audioBreath = m.breath;
  track.audioPeakPosition = m.peakPosition;
  track.audioDJEnergy = m.djEnergy;
  track.audioRoleConfidence = m.roleConfidence;
}

function audioStep(text, params) {
  AA.status = audioPassText(text, params);
  renderAudioAnalysis();
}

function audioFeedback() {
  return globalThis.VexMoraFeedback || null;
}

// Measures one queued file; answers "done", "current" or "dropped".
async function analyseOne(context, item, i, n) {
  const { track, file } = item;
  const title = rawText(track.name || '');
  audioStep('decoding', { i, n, title });
  audioFeedback()?.progress('audio', AA.status, Math.round((100 * i) / n));
  await new Promise((resolve) => setTimeout(resolve, 20));
  const fingerprint = audioFingerprint(file, track);
  if (vmAudioV2Measured(track) && track.audioFingerprint === fingerprint) return 'current';
  const decoded = await decodeAudio(context, await readAudioFile(file));
  if (AA.cancel) return 'dropped';
  if (decoded.duration > AUDIO_MAX_SECONDS) throw new AudioPassError(audioPassText('tooLong'));
  if (decoded.duration < AUDIO_MIN_SECONDS) throw new AudioPassError(audioPassText('tooShort'));
  const samples = new Float32Array(decoded.getChannelData(0));
  audioStep('measuring', { i, n, title });
  const measured = await measureInWorker(samples);
  if (AA.cancel || S.tracks.indexOf(track) < 0) return 'dropped';
  writeAudioResult(track, fingerprint, measured);
  return 'done';
}

function audioOfflineContext() {
  const Offline = globalThis.OfflineAudioContext || globalThis.webkitOfflineAudioContext;
  if (!Offline) throw new AudioPassError(audioPassText('unsupported'));
  return new Offline(1, 1, AUDIO_RATE);
}

function audioFailureText(error) {
  return error instanceof AudioPassError ? error.text : rawText(errorMessage(error));
}

function finishAudioPass(outcome) {
  AA.feedbackPhase = AA.cancel ? 'cancelled' : outcome.failed || outcome.passFailed ? 'error' : 'completed';
  AA.reject?.(new AudioPassError(audioPassText('stopped')));
  AA.busy = false;
  refreshAll();
  renderAudioAnalysis();
  const kind = AA.feedbackPhase === 'cancelled' ? 'cancelled' : AA.feedbackPhase === 'error' ? 'bad' : 'good';
  audioFeedback()?.finish('audio', AA.status, kind);
  showToast(AA.status, outcome.failed || outcome.passFailed ? 'bad' : 'good', 8000);
}

async function runAudioPass(nativeReader) {
  const { queue, counts } = audioQueue(nativeReader);
  Object.assign(AA, counts);
  if (!queue.length) {
    AA.feedbackPhase = 'completed';
    AA.status = audioPassText('nothingNew', counts);
    renderAudioAnalysis();
    return;
  }
  Object.assign(AA, { busy: true, cancel: false, issues: [], feedbackPhase: 'running' });
  AA.feedbackRun += 1;
  audioFeedback()?.begin('audio', audioPassText('taskTitle'), audioPassText('taskDetail', { n: queue.length }),
    { state: 'running', cancel: cancelAudioAnalysisV2182 });
  const outcome = { done: 0, current: 0, failed: 0, passFailed: false };
  try {
    let context = audioOfflineContext();
    for (let i = 0; i < queue.length && !AA.cancel; i += 1) {
      const item = queue[i];
      try {
        const result = await analyseOne(context, item, i + 1, queue.length);
        if (result === 'current') outcome.current += 1;
        if (result === 'done') {
          outcome.done += 1;
          if (outcome.done % AUDIO_STORE_EVERY === 0) save();
        }
      } catch (error) {
        if (AA.cancel) break;
        outcome.failed += 1;
        AA.issues.push(audioPassText('issue', {
          artist: rawText(item.track.artist || ''), title: rawText(item.track.name || ''), error: audioFailureText(error),
        }));
      }
    }
    context = null;
    if (outcome.done % AUDIO_STORE_EVERY !== 0) save();
    AA.status = audioPassText(AA.cancel ? 'doneStopped' : 'doneFinished', {
      done: outcome.done, current: outcome.current, failed: outcome.failed, unassociated: AA.unassociated,
      missing: AA.missing, ambiguous: AA.ambiguous, preserved: AA.preserved,
    });
  } catch (error) {
    outcome.passFailed = true;
    AA.status = audioPassText('passFailed', { message: audioFailureText(error) });
  }
  finishAudioPass(outcome);
}

function runLocalAnalysis() {
  if (AA.busy) return Promise.resolve();
  return runAudioPass(null);
}

function cancelAudioAnalysisV2182() {
  if (!AA.busy) return;
  AA.cancel = true;
  AA.reject?.(new AudioPassError(audioPassText('stopped')));
  AA.status = audioPassText('stopAsked');
  renderAudioAnalysis();
}

function audioAnalysisSnapshot() {
  return {
    active: AA.busy,
    state: AA.busy && AA.cancel ? 'cancelled' : AA.feedbackPhase,
    status: plainText(AA.status),
    runId: AA.feedbackRun,
    unassociated: AA.unassociated,
    missing: AA.missing,
    ambiguous: AA.ambiguous,
    preserved: AA.preserved,
  };
}

// The hand-over of the music-folder client: a native pass, the pass's state and its short texts.
const nativeAudioHooks = {
  runAnalysisWithNative: (readerFor) => (AA.busy ? Promise.resolve() : runAudioPass(readerFor)),
  analysisBusy: () => AA.busy,
  analysisSnapshot: audioAnalysisSnapshot,
  cancelAnalysis: cancelAudioAnalysisV2182,
  text: (key, params) => (Object.hasOwn(AUDIO_PASS_TEXTS, key) ? plainText(audioPassText(key, params)) : ''),
};
// The music index publishes its hooks in an earlier core file: the members are
// merged into that object, never put in its place.
globalThis.VexMoraNativeHooks = Object.assign(globalThis.VexMoraNativeHooks || {}, nativeAudioHooks);
