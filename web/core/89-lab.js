// The audition lab: two local tracks played against each other with a manual
// offset. It never plays streaming tracks or remote extracts.

const LAB = { labA: null, labB: null, labFiles: { A: null, B: null }, labAudio: [], labURLs: [], labTimers: [] };
const LAB_SLOTS = ['A', 'B'];
const LAB_SEARCH_LIMIT = 30;
const LAB_ACAPELLA_LIMIT = 20;
const LAB_OFFSET_LIMIT = 30;
const LAB_ACAPELLA = /a ?capp?ella/i;

function labSlot(slot) {
  return slot === 'A' ? LAB.labA : slot === 'B' ? LAB.labB : null;
}

function labIsLocal(track) {
  return !!track && trackSource(track).type === 'local';
}

// The slot's own file, else the connected folder's file of its track.
function labPageFile(slot) {
  const track = labSlot(slot);
  return LAB.labFiles[slot] || (track ? localAudioMatch(track) : null);
}

function labHasSource(slot) {
  const track = labSlot(slot);
  return labIsLocal(track) && !!(labPageFile(slot) || nativeAudioMatch(track));
}

function labSnapshot() {
  return { a: LAB.labA, b: LAB.labB, sourceA: labHasSource('A'), sourceB: labHasSource('B') };
}

function labCompatibility() {
  const { labA: a, labB: b } = LAB;
  if (!a || !b) return null;
  const tagged = bpmNumber(a.bpm) && bpmNumber(b.bpm) && a.key && b.key;
  const bpm = bpmNumber(a.bpm) && bpmNumber(b.bpm) ? bpmDist(a.bpm, b.bpm) : null;
  return { score: tagged ? transition(a, b) : null, key: keyRel(a.key, b.key), bpm };
}

function labStatus(text) {
  writeText(byId('labStatus'), text);
}

function stopLab() {
  for (const timer of LAB.labTimers) clearTimeout(timer);
  LAB.labTimers = [];
  for (const audio of LAB.labAudio) {
    audio.pause();
    audio.removeAttribute('src');
    audio.load();
    audio.remove();
  }
  LAB.labAudio = [];
  for (const url of LAB.labURLs) URL.revokeObjectURL(url);
  LAB.labURLs = [];
  labStatus('Lecture arrêtée.');
}

function labVolume(slot) {
  const value = Number(byId(`labVolume${slot}`)?.value ?? 60);
  return Number.isFinite(value) ? Math.min(100, Math.max(0, value)) / 100 : 0.6;
}

// The address of a slot's audio; a verified host file comes in as `verified`.
function labAudioURL(slot, verified) {
  const file = labPageFile(slot);
  if (file) {
    const url = URL.createObjectURL(file);
    LAB.labURLs.push(url);
    return url;
  }
  const fromHost = verified?.absolutePath ? localFileURL(verified.absolutePath) : '';
  const url = fromHost || (nativeAudioMatch(labSlot(slot)) ? xmlAudioURL(labSlot(slot)) : '');
  if (!url) throw new Error(`Pour ${slot}, connecte le dossier musical ou sélectionne le fichier audio local correspondant. Aucun extrait distant ne sera utilisé.`);
  return url;
}

function createLabAudio(slot, verified) {
  const audio = document.createElement('audio');
  audio.controls = true;
  audio.preload = 'auto';
  audio.volume = labVolume(slot);
  audio.dataset.labSlot = slot;
  audio.src = labAudioURL(slot, verified);
  audio.addEventListener('error', () => labStatus(`Source audio ${slot} indisponible ou bloquée. Arrête puis choisis un autre fichier.`));
  byId(`labPlayer${slot}`)?.append(audio);
  LAB.labAudio.push(audio);
  return audio;
}

// Inside the host, a slot without a page file has its file verified first.
function labVerify(slot) {
  if (!desktopPlayer() || labPageFile(slot)) return Promise.resolve(null);
  return nativeValidateTrack(labSlot(slot));
}

function pauseCurrentAudio() {
  if (S.audio && typeof S.audio.pause === 'function') S.audio.pause();
}

function labStart(audio) {
  return Promise.resolve(audio.play()).catch(() => {
    labStatus('Lecture bloquée : utilise les commandes audio visibles ou choisis un fichier local.');
  });
}

async function labAudition(slot) {
  stopLab();
  if (!labHasSource(slot) && !(labIsLocal(labSlot(slot)) && desktopPlayer())) return false;
  pauseCurrentAudio();
  try {
    const verified = await labVerify(slot);
    const audio = createLabAudio(slot, verified);
    S.audio = audio;
    await audio.play();
    return true;
  } catch (error) {
    stopLab();
    showToast(failureText(error), 'bad', 6500);
    return false;
  }
}

// An offset in seconds within ±30, or null; anything that is not a number reads as 0.
function labOffset(raw) {
  const n = Number(String(raw ?? '').trim().replace(',', '.'));
  const value = Number.isFinite(n) ? n : 0;
  return Math.abs(value) > LAB_OFFSET_LIMIT ? null : value;
}

async function startLab() {
  stopLab();
  if (!labIsLocal(LAB.labA) || !labIsLocal(LAB.labB)) {
    labStatus('Choisis deux morceaux locaux. Le Mashup ne lit pas les titres streaming.');
    return false;
  }
  pauseCurrentAudio();
  try {
    const [verifiedA, verifiedB] = await Promise.all(LAB_SLOTS.map(labVerify));
    const a = createLabAudio('A', verifiedA);
    const b = createLabAudio('B', verifiedB);
    const offset = labOffset(byId('labOffset')?.value);
    if (offset === null) throw new Error('Décalage entre −30 et +30 secondes.');
    const [first, second] = offset < 0 ? [b, a] : [a, b];
    S.audio = first;
    labStart(first);
    if (offset === 0) labStart(second);
    else LAB.labTimers.push(setTimeout(() => labStart(second), Math.abs(offset) * 1000));
    labStatus('Préécoute manuelle · ajuste les volumes et le décalage. Aucun calage automatique des temps ni séparation de voix.');
    return true;
  } catch (error) {
    stopLab();
    labStatus(failureText(error));
    showToast(failureText(error), 'bad', 6500);
    return false;
  }
}

function labChoose(slot, id) {
  const track = findTrack(id);
  if (!LAB_SLOTS.includes(slot) || !labIsLocal(track)) return false;
  stopLab();
  if (slot === 'A') LAB.labA = track;
  else LAB.labB = track;
  LAB.labFiles[slot] = null;
  const input = byId(`labFile${slot}`);
  if (input) input.value = '';
  renderLab();
  return true;
}

function labAppendPair() {
  const { labA: a, labB: b } = LAB;
  if (!a || !b || String(a.id) === String(b.id)) return false;
  return appendToSet([a, b]);
}

function labSearch(query) {
  if (!String(query ?? '').trim()) return [];
  return filterLibrary({ rawSearch: String(query) }).filter(labIsLocal).slice(0, LAB_SEARCH_LIMIT);
}

function labAcapellas() {
  const a = LAB.labA;
  if (!a) return null;
  return S.tracks.filter((t) => t !== a && labIsLocal(t) && (LAB_ACAPELLA.test(String(t.name ?? '')) || LAB_ACAPELLA.test(String(t.genre ?? '')))
    && validHarmony(a, t) && (!bpmNumber(a.bpm) || !bpmNumber(t.bpm) || bpmDist(a.bpm, t.bpm) <= 4)).slice(0, LAB_ACAPELLA_LIMIT);
}

// ---- page -------------------------------------------------------------------

function labTrackLine(t) {
  return `${esc(t.artist ?? '')} — ${esc(t.name ?? '')}`;
}

function renderLabResults(slot) {
  const box = byId(`labResults${slot}`);
  if (!box) return;
  box.innerHTML = labSearch(byId(`labSearch${slot}`)?.value)
    .map((t) => `<div class="labResult"><button type="button" class="btn small" data-lab-choose="${slot}" data-lab-id="${esc(String(t.id))}" data-vm-safe-managed>${labTrackLine(t)} · ${sourceBadge(t)}</button> ${listenAnywhere(t)}</div>`)
    .join('');
}

function renderLab() {
  for (const slot of LAB_SLOTS) {
    const line = byId(`labTrack${slot}`);
    const t = labSlot(slot);
    if (line) line.innerHTML = t ? `${labTrackLine(t)} ${listenAnywhere(t)}` : esc(plainText('Aucun morceau sélectionné'));
  }
  const c = labCompatibility();
  writeText(byId('labCompat'), c
    ? `${c.score ?? transition(LAB.labA, LAB.labB)}/100 · ${c.key} · ΔBPM ${bpmDist(LAB.labA.bpm, LAB.labB.bpm).toFixed(1)}. La compatibilité des tags ne garantit pas la synchronisation rythmique.`
    : 'Choisis un instrumental et un vocal, ou deux morceaux à comparer.');
  announce('vexmora:lab-updated', labSnapshot());
}

function renderAcapellas() {
  const box = byId('labAcapellas');
  const found = labAcapellas();
  if (!box) return;
  if (!found) {
    box.textContent = '';
    labStatus('Choisis le morceau A.');
    return;
  }
  box.innerHTML = found.length
    ? found.map((t) => `<div class="labResult"><button type="button" class="btn small" data-lab-choose="B" data-lab-id="${esc(String(t.id))}" data-vm-safe-managed>${labTrackLine(t)} · ${esc(t.key ?? '')} · ${bpmNumber(t.bpm) || '?'} BPM</button> ${listenAnywhere(t)}</div>`).join('')
    : esc(plainText('Aucun acapella compatible identifié dans les titres et genres.'));
}

function labSlotMarkup(slot) {
  return `<div class="panel labSlot" data-lab-slot="${slot}">
    <h3 class="labSlotTitle">Morceau ${slot}</h3>
    <label for="labSearch${slot}">Chercher dans la bibliothèque</label>
    <input id="labSearch${slot}" class="input" type="search" data-i18n-ignore>
    <div id="labResults${slot}" class="labResults"></div>
    <p id="labTrack${slot}" class="labTrack"></p>
    <label for="labFile${slot}">Fichier audio pour ce morceau (session)</label>
    <input id="labFile${slot}" type="file" accept="audio/*">
    <label for="labVolume${slot}">Volume ${slot}</label>
    <input id="labVolume${slot}" type="range" min="0" max="100" value="60">
    <div id="labPlayer${slot}" class="labPlayer"></div>
  </div>`;
}

function buildLab() {
  const page = byId('lab');
  if (!page || byId('labPanel')) return;
  page.insertAdjacentHTML('beforeend', `<div id="labPanel" class="labPanel">
    <h2>Préécoute et Mashup Lab</h2>
    <div class="labSlots">${labSlotMarkup('A')}${labSlotMarkup('B')}</div>
    <div class="panel labControls">
      <label for="labOffset">Décalage B par rapport à A · secondes</label>
      <input id="labOffset" class="input" type="number" min="-30" max="30" step="0.1" value="0">
      <button type="button" id="labStart" class="btn primary">Démarrer la préécoute</button>
      <button type="button" id="labStop" class="btn">Arrêter</button>
      <button type="button" id="labAcapella" class="btn">Chercher un acapella compatible</button>
      <p id="labCompat" class="small"></p>
      <p id="labStatus" class="small" role="status"></p>
      <div id="labAcapellas" class="labResults"></div>
    </div>
  </div>`);
  page.querySelectorAll('#labPanel h2, #labPanel h3, #labPanel label, #labPanel button').forEach((el) => writeText(el, el.textContent));
  for (const slot of LAB_SLOTS) {
    byId(`labSearch${slot}`).addEventListener('input', () => renderLabResults(slot));
    byId(`labVolume${slot}`).addEventListener('input', () => {
      for (const audio of LAB.labAudio) if (audio.dataset.labSlot === slot) audio.volume = labVolume(slot);
    });
    byId(`labFile${slot}`).addEventListener('change', (event) => {
      stopLab();
      LAB.labFiles[slot] = event.target.files?.[0] || null;
      labStatus(LAB.labFiles[slot] ? `Fichier ${slot} prêt pour cette session.` : `Aucun fichier ${slot}`);
      renderLab();
    });
  }
  page.addEventListener('click', (event) => {
    const pick = event.target.closest?.('[data-lab-choose]');
    if (pick) labChoose(pick.getAttribute('data-lab-choose'), pick.getAttribute('data-lab-id'));
  });
  byId('labStart').addEventListener('click', startLab);
  byId('labStop').addEventListener('click', stopLab);
  byId('labAcapella').addEventListener('click', renderAcapellas);
  renderLab();
}

function resetLab() {
  stopLab();
  LAB.labA = null;
  LAB.labB = null;
  LAB.labFiles = { A: null, B: null };
  if (byId('labPanel')) renderLab();
}

onCore('bind', () => {
  buildLab();
  if (typeof window !== 'undefined') window.addEventListener('pagehide', stopLab);
});
onCore('render:lab', renderLab);
onCore('leave:lab', () => { if (LAB.labAudio.length) stopLab(); });
onCore('reset-transient', resetLab);

if (typeof VexMoraBridge !== 'undefined') {
  VexMoraBridge.lab = {
    snapshot: () => labSnapshot(),
    audition: (slot) => labAudition(slot),
    isLocal: (track) => labIsLocal(track),
    choose: (slot, id) => labChoose(slot, id),
    compatibility: () => labCompatibility(),
    appendPair: () => labAppendPair(),
  };
}
