// Importing rekordbox XML collections: every file is read first, then one
// merge and one save serve them all. Any failure leaves the library as it was.

const VM_IMPORT_TITLE = 'Import XML Rekordbox';
const VM_MERGE_YIELD_EVERY = 900;
const VM_MERGE_SLICE_MS = 12;

function vmNormImportLocationV1414(location) {
  let text = String(location ?? '').trim();
  try {
    text = decodeURIComponent(text);
  } catch (err) {
    // a location that is not valid percent-encoding is compared as written
  }
  return text.replace(/^file:\/\/localhost\/?/i, '').replace(/\\/g, '/').replace(/\/+$/, '').toLowerCase();
}

function vmImportKeys(t) {
  const rb = String(t.rekordboxId ?? '').trim();
  if (!rb) return { loc: '', sig: '' };
  const loc = vmNormImportLocationV1414(t.location);
  return { loc: loc ? rb + '|' + loc : '', sig: rb + '|' + sig(t) };
}

function vmRegisterImportKey(map, key, pos) {
  if (!key) return;
  const held = map.get(key);
  if (held === undefined) map.set(key, pos);
  else if (held !== pos) map.set(key, -1);
}

function vmRegisterImportTrack(maps, t, pos, extraId) {
  for (const id of [t.id, extraId]) if (id && !maps.exact.has(id)) maps.exact.set(id, pos);
  const keys = vmImportKeys(t);
  vmRegisterImportKey(maps.rbLoc, keys.loc, pos);
  vmRegisterImportKey(maps.rbSig, keys.sig, pos);
}

function vmImportMapsV1414(list) {
  const maps = { exact: new Map(), rbLoc: new Map(), rbSig: new Map() };
  list.forEach((t, i) => vmRegisterImportTrack(maps, t, i));
  return maps;
}

function vmResolveImportMatchV1414(t, maps) {
  if (t.id && maps.exact.has(t.id)) return { index: maps.exact.get(t.id), kind: 'exact' };
  const keys = vmImportKeys(t);
  const byLoc = keys.loc ? maps.rbLoc.get(keys.loc) : undefined;
  if (byLoc !== undefined && byLoc !== -1) return { index: byLoc, kind: 'rekordbox-location' };
  const bySig = keys.sig ? maps.rbSig.get(keys.sig) : undefined;
  if (bySig !== undefined && bySig !== -1) return { index: bySig, kind: 'rekordbox-signature' };
  return { index: -1, kind: 'new' };
}

// Stored values survive incoming empty texts and zeros; anything else from
// the newer XML wins. Library-only fields are kept.
function vmMergeImportedTrack(stored, incoming) {
  const out = { ...stored };
  for (const [k, v] of Object.entries(incoming)) if (v !== '' && v !== 0) out[k] = v;
  return out;
}

// The same maps, built with pauses so that a large library keeps the page painting.
async function vmImportMapsInSteps(list) {
  const maps = { exact: new Map(), rbLoc: new Map(), rbSig: new Map() };
  for (let i = 0; i < list.length; i++) {
    vmRegisterImportTrack(maps, list[i], i);
    if (i > 0 && i % VM_MERGE_YIELD_EVERY === 0) await yieldUI();
  }
  return maps;
}

// Detected here, between the merge's pauses, each merged track's source is
// only looked up by the library repaint that follows the merge.
function vmWarmTrackSource(t) {
  if (typeof trackSource === 'function') trackSource(t);
}

async function vmMergeXMLTracksV1414(current, incoming, onProgress) {
  const merged = current.slice();
  const maps = await vmImportMapsInSteps(merged);
  const stats = { read: incoming.length, added: 0, updated: 0, renamedMatched: 0 };
  for (let i = 0; i < incoming.length; i++) {
    const t = incoming[i];
    const match = vmResolveImportMatchV1414(t, maps);
    if (match.index >= 0) {
      const stored = merged[match.index];
      const next = vmMergeImportedTrack(stored, t);
      if (match.kind !== 'exact' && stored.id) {
        next.id = stored.id;
        stats.renamedMatched++;
      }
      stats.updated++;
      merged[match.index] = next;
      vmRegisterImportTrack(maps, next, match.index, t.id);
      vmWarmTrackSource(next);
    } else {
      merged.push(t);
      stats.added++;
      vmRegisterImportTrack(maps, t, merged.length - 1);
      vmWarmTrackSource(t);
    }
    if (i > 0 && i % VM_MERGE_YIELD_EVERY === 0) {
      if (onProgress) onProgress(i, incoming.length, stats);
      await yieldUI();
    }
  }
  if (onProgress) onProgress(incoming.length, incoming.length, stats);
  return { tracks: merged, stats };
}

// The merge over the tracks `keeps` leaves, reusing the lookups `maps` of the
// whole list: one pass, the same result as the merge over the kept tracks.
// A removed track that made a lookup ambiguous could change that result, so
// then the kept tracks are merged the long way.
async function vmMergeResolvedV1414(current, incoming, maps, keeps) {
  const ambiguous = (key, map) => !!key && map.get(key) === -1;
  for (const t of current) {
    if (keeps(t)) continue;
    const keys = vmImportKeys(t);
    if (ambiguous(keys.loc, maps.rbLoc) || ambiguous(keys.sig, maps.rbSig)) return vmMergeXMLTracksV1414(current.filter(keeps), incoming);
  }
  const merged = new Map();
  const added = [];
  let sliceStart = performance.now();
  for (let i = 0; i < incoming.length; i++) {
    const t = incoming[i];
    const at = vmResolveImportMatchV1414(t, maps).index;
    if (at >= 0 && !keeps(current[at])) return vmMergeXMLTracksV1414(current.filter(keeps), incoming);
    if (at < 0) {
      added.push(t);
    } else {
      const stored = merged.get(at) || current[at];
      const next = vmMergeImportedTrack(stored, t);
      if (stored.id) next.id = stored.id;
      merged.set(at, next);
    }
    if (performance.now() - sliceStart >= VM_MERGE_SLICE_MS) {
      await nextTask();
      sliceStart = performance.now();
    }
  }
  const tracks = [];
  for (let i = 0; i < current.length; i++) if (keeps(current[i])) tracks.push(merged.get(i) || current[i]);
  return { tracks: tracks.concat(added), stats: { read: incoming.length, added: added.length, updated: incoming.length - added.length } };
}

// Content answers are cached per track object; a new library starts with an
// empty cache. The source cache checks each track's source fields on lookup,
// so the tracks a merge keeps as they were keep their answers.
function vmResetTrackCaches() {
  if (typeof VEXMORA_V32 === 'undefined' || !VEXMORA_V32) return;
  VEXMORA_V32.contentCache = new WeakMap();
}

function vmRebuildLibraryViews() {
  vmResetTrackCaches();
  coreService('scanDuplicates')?.();
  refreshAll();
}

async function merge(incoming) {
  const before = S.tracks;
  const progress = incoming.length
    ? (done, total) => setActivity(VM_IMPORT_TITLE, `Fusion sécurisée · ${done} / ${total} pistes`, 78 + Math.round((10 * done) / total))
    : null;
  const result = await vmMergeXMLTracksV1414(before, incoming, progress);
  S.tracks = result.tracks;
  vmResetTrackCaches();
  let stored = false;
  try {
    stored = await save();
  } catch (err) {
    stored = false;
  }
  merge.lastStats = result.stats;
  if (!stored) {
    S.tracks = before;
    vmRebuildLibraryViews();
    return false;
  }
  const maps = await vmImportMapsInSteps(S.tracks);
  const ids = [];
  for (let i = 0; i < incoming.length; i++) {
    const m = vmResolveImportMatchV1414(incoming[i], maps);
    ids.push(m.index >= 0 ? S.tracks[m.index].id : incoming[i].id);
    if (i > 0 && i % VM_MERGE_YIELD_EVERY === 0) await yieldUI();
  }
  const names = window.VexMoraUXPendingXMLNames;
  announce('vexmora:xml-import-committed', { name: Array.isArray(names) ? names.join(', ') : '', ids });
  window.VexMoraUXPendingXMLNames = null;
  await vmWarmLibraryFigures();
  refreshShown();
  return true;
}

// The library-wide figures a repaint reads, the genre filter's list and the
// filtered list, worked out in slices (figures still current are kept): after
// an import once the commit's listeners have run (their saves start a new
// content cache), so the one repaint after it finds them current, and soon
// after the start for a stored library.
async function vmWarmLibraryFigures() {
  await coreService('currentDuplicatesInSlices')?.();
  await libraryContentCounts.warm();
  await librarySourceCounts.warm();
  await VexMoraLibrary.warmGenreIndex?.(S.tracks, runInSlices);
  await refreshDualSources();
  await nextTask();
  renderGenreControl();
  await globalThis.VexMoraLibraryScreen?.browser?.warmFigures?.(runInSlices);
  await warmFilteredLibrary();
}

function vmRecordImportTime(started) {
  if (typeof VEXMORA_V32 !== 'undefined' && VEXMORA_V32) VEXMORA_V32.lastImportMs = Math.round(performance.now() - started);
}

function vmImportReport(kind, head, lines) {
  const box = byId('importReport');
  if (!box) return;
  const div = vmElement('div', null, { className: kind === 'good' ? 'okbox' : 'warnbox' });
  div.append(vmElement('b', head), ...lines.map((line) => vmElement('div', line)));
  box.replaceChildren(div);
}

async function vmReadImportFiles(files) {
  const all = [];
  const errors = [];
  const n = files.length;
  for (let k = 0; k < n; k++) {
    const file = files[k];
    // File names are data: shown as written in every language.
    const name = rawText(file.name || 'rekordbox.xml');
    const p = 5 + Math.round((52 * k) / n);
    const s = Math.max(4, Math.round(52 / n));
    try {
      setActivity(VM_IMPORT_TITLE, `Lecture : ${name}`, p);
      const text = await readFileText(file);
      setActivity(VM_IMPORT_TITLE, `Analyse progressive : ${name}`, Math.min(62, p + 1));
      await yieldUI();
      const tracks = await vmParseXMLAsyncV32(text, file.name || 'rekordbox.xml', (done, total) => {
        setActivity(VM_IMPORT_TITLE, `Analyse ${name} · ${done} / ${total} pistes`, Math.min(62, p + Math.round((s * done) / total)));
      });
      if (!tracks.length) errors.push(`${name} : aucun morceau trouvé`);
      else all.push(...tracks);
    } catch (err) {
      errors.push(`${name} : ${(err && err.message) || err}`);
    }
    await yieldUI();
  }
  return { tracks: all, errors };
}

async function vmImportFiles(files) {
  const started = performance.now();
  showActivity(VM_IMPORT_TITLE, `Préparation transactionnelle de ${files.length} fichier(s)…`, 2);
  const read = await vmReadImportFiles(files);
  if (read.errors.length) {
    vmRecordImportTime(started);
    vmImportReport('bad', 'Aucune modification appliquée.', read.errors);
    // The errors are read again at each display, so a language switch also turns them.
    const errors = { toString: () => read.errors.map(plainText).join(' · ') };
    failActivity(coreText('ui.2219831b8cee', 'Import annulé avant modification : {errors}', { errors }));
    showToast('Import XML annulé · bibliothèque inchangée', 'bad', 5200);
    return false;
  }
  const total = read.tracks.length;
  setActivity(VM_IMPORT_TITLE, 'Création du point de récupération…', 66);
  await yieldUI();
  if (S.tracks.length && !(await vmCreateCheckpointV3(`Avant import XML Rekordbox · ${total} piste(s) lue(s)`))) {
    const msg = 'Import annulé : impossible de créer le checkpoint de récupération. La bibliothèque reste inchangée.';
    vmImportReport('bad', 'Aucune modification appliquée.', [msg]);
    failActivity(msg);
    showToast(msg, 'bad', 5200);
    return false;
  }
  setActivity(VM_IMPORT_TITLE, `Fusion de ${total} piste(s) · une seule validation finale…`, 74);
  await yieldUI();
  const stored = await merge(read.tracks);
  vmRecordImportTime(started);
  if (!stored) {
    const msg = 'Import annulé : la sauvegarde persistante n’a pas pu être confirmée. La bibliothèque précédente a été restaurée.';
    const reason = typeof PERSIST !== 'undefined' && PERSIST && PERSIST.error ? [PERSIST.error] : [];
    vmImportReport('bad', 'Aucune modification appliquée.', [msg, ...reason]);
    failActivity(msg);
    showToast('Import XML annulé · rollback effectué', 'bad', 5200);
    return false;
  }
  setActivity(VM_IMPORT_TITLE, 'Finalisation et contrôle des doublons…', 96);
  const st = merge.lastStats;
  let detail = `${st.added} ajoutée(s) · ${st.updated} mise(s) à jour`;
  if (st.renamedMatched) detail += ` · ${st.renamedMatched} reconnue(s) malgré renommage XML`;
  vmImportReport('good', `${total} piste(s) lue(s) et enregistrée(s).`, [detail + '.', 'Aucune piste absente du nouvel XML n’est supprimée automatiquement.']);
  await new Promise((resolve) => setTimeout(resolve, 100));
  finishActivity(`${total} piste(s) traitée(s) · ${detail}`, 'good', 1100);
  showToast(`Import XML confirmé · ${detail}`, 'good', 4800);
  go('library');
  return true;
}

// Starts the import and returns at once; the overlay and the report box tell the rest.
function readFiles(files) {
  const list = Array.from(files || []);
  if (!list.length) return null;
  return vmImportFiles(list).catch((err) => {
    failActivity('Import annulé : ' + ((err && err.message) || err));
    return false;
  });
}

// ---- Demo library ----

const VM_DEMO_TRACKS = [
  ['Move Your Body', 'Lorvane Keel', 'TECH HOUSE', 126, '8A'],
  ['Afterglow', 'Essa Marrow', 'TECH HOUSE', 127, '8A'],
  ['Pressure', 'Tessvan', 'TECH HOUSE', 128, '9A'],
  ['Sunrise Tool', 'Brennit', 'HOUSE', 126, '8B'],
  ['Midnight Call', 'Quorra Vey', 'MELODIC TECHNO', 128, '9A'],
  ['Pulse Driver', 'Halvex', 'TECHNO', 130, '9A'],
  ['Redline', 'Stack Ninefold', 'TECHNO', 132, '10A'],
  ['Deep Motion', 'Ombrel', 'DEEP HOUSE', 123, '7A'],
  ['Blue Room', 'Ilva Strand', 'DEEP HOUSE', 124, '8A'],
  ['Higher State', 'Corrik', 'HOUSE', 125, '9B'],
  ['Vocal Heat', 'Sennet Oru', 'TECH HOUSE', 127, '8B'],
  ['Basement 909', 'Grindwell Unit', 'TECHNO', 131, '10A'],
  ['Move Your Body', 'Lorvane Keel', 'TECH HOUSE', 126, '8A'],
];

function vmDemoTracks() {
  return VM_DEMO_TRACKS.map(([name, artist, genre, bpm, key], n) => ({
    id: 'demo_' + n, rekordboxId: String(n + 1), name, artist, album: '', genre, bpm, key,
    location: n === 12 ? 'file://duplicate/move-your-body.mp3' : `file://demo/${n}.mp3`,
    xmlSourceFields: {}, sourceHint: '', trackKind: '', bitrateKbps: 0, duration: 300, year: 2026, rating: 0,
    comments: '', playCount: null, cuePoints: [], beatGrid: [], source: 'Démo', energy: 0,
    catalogGenre: '', previewUrl: '', catalogUrl: '', artworkUrl: '', catalogChecked: 0, catalogConfidence: 0,
  }));
}

// The demo replaces what the user has, so it is confirmed and a checkpoint
// is taken first, like any other replacement of the library.
async function vmConfirmDemoReplace() {
  if (!vmHasPersistedData()) return true;
  const safety = window.VexMoraSafety;
  if (safety && typeof safety.ask === 'function') {
    return safety.ask({
      titleKey: 'wx.confirm.action', params: { action: 'Charger la démo', n: S.tracks.length + S.saved.length },
      bodyKey: 'wx.confirm.replaceBody', confirmKey: 'wx.confirm.replace', strong: true,
    });
  }
  return window.confirm('Charger la démo remplace la bibliothèque et le set courant. Continuer ?');
}

async function demo() {
  const fromWelcome = window.VexMoraWelcomeDemo === true;
  if (!(await vmConfirmDemoReplace())) return false;
  if (vmHasPersistedData() && !(await vmCreateCheckpointV3('Avant chargement de la démo'))) {
    showToast('Démo non chargée : impossible de créer le checkpoint de récupération. La bibliothèque reste inchangée.', 'bad', 5200);
    return false;
  }
  coreService('clearPlayer')?.();
  vmResetLibraryRuntime();
  S.studio = typeof normalizeStudio === 'function' ? normalizeStudio({}) : {};
  S.lastRecipe = null;
  S.generationReport = '';
  S.anchors = { start: '', peak: '', end: '' };
  coreService('resetSetDraft')?.();
  S.generated = [];
  S.locks = {};
  S.tracks = vmDemoTracks();
  coreService('scanDuplicates')?.();
  const stored = await save();
  refreshAll();
  announce('vexmora:library-updated', {});
  if (fromWelcome) window.VexMoraWelcomeDemo = false;
  else go('quality');
  showToast('Démo chargée : 13 pistes, dont un doublon de test', stored ? 'good' : 'bad');
  return stored;
}

// ---- Controls of the import page ----

function vmBindImportControls() {
  const input = byId('xmlInput');
  if (input) {
    input.addEventListener('change', () => {
      readFiles(input.files);
      input.value = '';
    });
  }
  const zone = byId('drop');
  if (zone) {
    zone.addEventListener('dragover', (e) => e.preventDefault());
    zone.addEventListener('drop', (e) => {
      e.preventDefault();
      readFiles(e.dataTransfer && e.dataTransfer.files);
    });
  }
  for (const id of ['homeImport', 'libImport']) {
    const b = byId(id);
    if (b) b.addEventListener('click', () => {
      go('import');
      setTimeout(() => { const x = byId('xmlInput'); if (x) x.click(); }, 50);
    });
  }
  for (const id of ['demoBtn', 'demoBtn2', 'generatorDemo']) {
    const b = byId(id);
    if (b) b.addEventListener('click', () => demo());
  }
  const clear = byId('clearBtn');
  if (clear) clear.onclick = () => clearLocalData();
}

onCore('bind', vmBindImportControls);
