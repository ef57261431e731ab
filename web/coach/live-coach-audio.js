/* The engine's audio side: which music folder the coach reads, the automatic
   matching of the outgoing and incoming tracks to their local files, their
   analysis through the cache, the duration check and the beat-grid cross-check
   that make a CoachAnalysis. One file is analysed at a time; a change of folder
   cancels a running pass through the revision number. */
(function (root) {
  'use strict';

  const CANCELLED = 'VEXMORA_AUTO_ANALYSIS_CANCELLED';
  const NATIVE_LABEL = 'Dossier musical Windows';
  const MATCH_SOURCE = 'auto-unique-local';
  const MATCH_QUALITY = 'Nom unique dans le dossier choisi ; version non garantie sans contrôle de durée';
  const NO_GRID = 'Grille XML absente : repères indicatifs';

  const isObject = (v) => !!v && typeof v === 'object';
  const tempo = (v) => {
    const n = Number(v);
    return v !== null && v !== '' && Number.isFinite(n) && n >= 60 && n <= 220 ? n : null;
  };
  const messageOf = (error) => String((error && error.message) || error || '');

  // A gap above max(5 s, 2 %) means another version of the track.
  function durationDiffers(known, analysed) {
    if (!(known > 0) || !(analysed > 0)) return false;
    return Math.abs(known - analysed) > Math.max(5, 0.02 * known);
  }

  // deps: invoke(cmd, args), read(absolutePath) → {ok, status, response},
  //       library, structure, xml() → VexMoraRekordboxXml or null,
  //       onChange(), journal(event, detail)
  function create(deps) {
    const lib = deps.library;
    const state = {
      catalog: null, label: '', source: '', revision: 0, statuses: new Map(), choices: new Map(),
      byIdentity: new Map(), byDeck: new Map(), running: false, pending: false, signature: '', lastPair: null,
      retired: new Set(), xmlIndex: null,
    };
    const changed = () => { try { deps.onChange?.(); } catch (error) { /* a listener fails alone */ } };
    const journal = (event, detail) => { try { deps.journal?.(event, detail || {}); } catch (error) { /* best effort */ } };
    const xml = () => (typeof deps.xml === 'function' ? deps.xml() : null);

    function nativeFile(absolutePath, name, size, lastModified) {
      return {
        name, size, lastModified,
        async arrayBuffer() {
          const answer = await deps.read(absolutePath);
          if (!answer || !answer.ok) {
            throw new Error(`Lecture audio Desktop refusée (${answer ? answer.status : 0}). Vérifie ton dossier musical Windows.`);
          }
          return answer.response;
        },
      };
    }

    function install(catalog, label, source) {
      state.catalog = catalog;
      state.label = catalog ? label : '';
      state.source = catalog ? source : '';
      state.statuses.clear();
      state.choices.clear();
      state.signature = '';
      state.revision += 1;
      changed();
      if (catalog && state.lastPair) request(state.lastPair);
    }

    async function hostCatalog() {
      const folder = await deps.invoke('native_get_music_folder');
      if (!folder || !folder.connected) return null;
      const report = await deps.invoke('native_scan_music_folder');
      const files = isObject(report) && Array.isArray(report.files) ? report.files : [];
      const entries = [];
      for (const f of files) {
        if (!isObject(f) || !f.absolutePath || !f.relativePath) continue;
        const name = String(f.relativePath).split('/').pop();
        entries.push({
          name, path: String(f.relativePath), size: Number(f.bytes) || 0, lastModified: Number(f.modifiedMs) || 0,
          file: nativeFile(String(f.absolutePath), name, Number(f.bytes) || 0, Number(f.modifiedMs) || 0),
        });
      }
      const catalog = lib.catalog(entries);
      return { catalog, label: (report && report.root) || folder.root || NATIVE_LABEL, connected: true };
    }

    // The folder granted earlier in a browser picker, used only when still readable.
    async function storedCatalog() {
      const stored = await lib.dbGet('prefs', 'music-directory');
      const handle = isObject(stored) ? stored.handle : null;
      if (!handle || typeof handle.queryPermission !== 'function') return null;
      if ((await handle.queryPermission({ mode: 'read' })) !== 'granted') return null;
      return { catalog: await lib.scan(handle), label: stored.name || handle.name || 'Musique' };
    }

    async function chooseFolder(atStart) {
      let host = null;
      try { host = await hostCatalog(); } catch (error) { journal('coach-folder-failed', { error: messageOf(error) }); }
      if (host && host.catalog.records.length) {
        install(host.catalog, host.label, 'native');
        return;
      }
      if (host) return;
      if (atStart) {
        try {
          const web = await storedCatalog();
          if (web) install(web.catalog, web.label, 'web');
        } catch (error) {
          journal('coach-folder-failed', { error: messageOf(error) });
        }
        return;
      }
      if (state.catalog) install(null, '', '');
    }

    async function restoreXmlIndex() {
      const module = xml();
      const records = await lib.dbGet('prefs', 'rekordbox-xml-tracks');
      if (!module || typeof module.fromRecords !== 'function' || !Array.isArray(records)) return;
      try { state.xmlIndex = module.fromRecords(records); } catch (error) { state.xmlIndex = null; }
    }

    async function start() {
      await restoreXmlIndex();
      await chooseFolder(true);
    }

    // ---- matching ------------------------------------------------------------

    function pairOf(pair) {
      const out = [];
      const p = isObject(pair) ? pair : {};
      const outgoing = isObject(p.outgoing) && isObject(p.outgoing.track) ? p.outgoing : null;
      const incoming = isObject(p.incoming) && isObject(p.incoming.track) ? p.incoming : null;
      if (outgoing) out.push({ ...outgoing, role: 'sortant', identity: lib.identity(outgoing.track) });
      if (incoming) {
        const id = lib.identity(incoming.track);
        if (!outgoing || id !== out[0].identity) out.push({ ...incoming, role: 'entrant', identity: id });
      }
      return out;
    }

    const signatureOf = (entries) => [state.revision, ...entries.map((e) => `${e.role}:${e.identity}`)].join('|');

    // Called after every render of the advice with its outgoing and incoming tracks.
    function request(pair) {
      state.lastPair = pair;
      if (!state.catalog) return Promise.resolve();
      const entries = pairOf(pair);
      const signature = signatureOf(entries);
      if (state.running) {
        if (signature !== state.signature) state.pending = true;
        return Promise.resolve();
      }
      return pass(entries, signature);
    }

    async function pass(entries, signature) {
      state.running = true;
      state.signature = signature;
      const revision = state.revision;
      try {
        for (const entry of entries) {
          if (state.revision !== revision) break;
          const id = entry.identity;
          if (!id || id === '|' || state.byIdentity.has(id) || state.statuses.has(id) || state.retired.has(id)) continue;
          await matchOne(entry, revision);
        }
      } finally {
        state.running = false;
        if (state.pending) {
          state.pending = false;
          await request(state.lastPair);
        }
      }
    }

    function lookupFile(track, id) {
      const chosen = state.choices.get(id);
      if (chosen) return { status: 'found', record: chosen };
      const module = xml();
      if (module && typeof module.fileFor === 'function' && state.xmlIndex) {
        const viaXml = module.fileFor(track, state.xmlIndex, state.catalog);
        if (viaXml && (viaXml.status === 'found' || viaXml.status === 'ambiguous')) return viaXml;
      }
      return lib.find(track, state.catalog);
    }

    function setStatus(id, status) {
      state.statuses.set(id, status);
      changed();
    }

    async function matchOne(entry, revision) {
      const { track, identity: id } = entry;
      const found = lookupFile(track, id);
      if (found.status === 'ambiguous') {
        setStatus(id, { state: 'ambiguous', text: 'Plusieurs fichiers possibles : choisis le bon.', candidates: found.candidates || [] });
        return;
      }
      if (found.status !== 'found') {
        setStatus(id, { state: 'missing', text: 'Fichier local introuvable dans le dossier du coach.', candidates: [] });
        return;
      }
      try {
        await analyse(entry, found.record, revision);
      } catch (error) {
        if (messageOf(error) === CANCELLED) {
          state.statuses.delete(id);
          changed();
          return;
        }
        setStatus(id, { state: 'error', text: messageOf(error), candidates: [] });
      }
    }

    async function fileOf(record) {
      if (record.file) return record.file;
      if (record.handle && typeof record.handle.getFile === 'function') return record.handle.getFile();
      return null;
    }

    async function analyse(entry, record, revision) {
      const { track, identity: id } = entry;
      const bpm = tempo(track.bpm);
      const file = await fileOf(record);
      const refused = deps.structure.preflightFile(file, bpm);
      if (refused) throw new Error(refused);
      const key = lib.cacheKey(record, file, bpm);
      let compact = await lib.dbGet('structures', key);
      if (!isObject(compact) || !Array.isArray(compact.markers)) {
        const stale = () => state.revision !== revision || state.retired.has(id);
        setStatus(id, { state: 'working', text: 'Analyse locale en cours…', progress: 0, candidates: [] });
        const result = await deps.structure.analyzeFile(file, bpm, 0, (progress) => {
          if (stale()) throw new Error(CANCELLED);
          const status = state.statuses.get(id);
          if (status && status.state === 'working') status.progress = progress;
        });
        if (stale()) throw new Error(CANCELLED);
        compact = lib.compactAnalysis(result);
        if (!(await lib.dbSet('structures', key, compact))) journal('coach-cache-skipped', { key });
      }
      const known = lib.durationOf(track);
      if (durationDiffers(known, compact.durationSeconds)) {
        setStatus(id, { state: 'ambiguous', text: 'Durée du fichier différente de Rekordbox : vérifie la version.', candidates: [record] });
        return;
      }
      const grid = gridCheck(track, compact);
      const analysis = {
        deck: entry.deck ?? null, trackIdentity: id, trackTitle: String(track.title || track.name || ''),
        trackArtist: String(track.artist || ''), role: entry.role, bpm,
        beatOffsetSeconds: grid.corroborated ? grid.offsetSeconds : 0, gridCalibrated: grid.corroborated,
        gridValidation: grid.corroborated ? 'xml-audio-crosscheck' : 'manual-required', gridAudioChecked: grid.checked,
        gridEvidence: grid.reason, estimatedBeatPhase: compact.estimatedBeatPhase || null, markers: compact.markers,
        durationSeconds: compact.durationSeconds, fileConfirmed: true, filename: compact.filename || record.name,
        matchSource: MATCH_SOURCE, matchQuality: MATCH_QUALITY, envelope: compact.envelope,
        bassEnvelope: compact.bassEnvelope, trebleEnvelope: compact.trebleEnvelope, featureSummary: compact.featureSummary,
        djVocals: String(track.djVocals || track.vocals || ''), stepSeconds: compact.stepSeconds || 0.125,
      };
      state.byIdentity.set(id, analysis);
      if (entry.deck !== undefined && entry.deck !== null) state.byDeck.set(`${entry.deck}|${id}`, analysis);
      setStatus(id, { state: 'done', text: 'Analyse locale prête.', candidates: [] });
    }

    function gridCheck(track, compact) {
      const module = xml();
      const none = { corroborated: false, checked: false, offsetSeconds: 0, reason: NO_GRID };
      if (!module || typeof module.checkGrid !== 'function') return none;
      let index = state.xmlIndex;
      const unique = index && typeof module.lookup === 'function' && (module.lookup(track, index) || {}).status === 'unique';
      const ownGrid = track.beatgrid || track.beatGrid;
      if (!unique && Array.isArray(ownGrid) && ownGrid.length && typeof module.fromRecords === 'function') {
        index = module.fromRecords([{ title: track.title, artist: track.artist, bpm: track.bpm, beatgrid: ownGrid, cues: track.cues }]);
      } else if (!unique) return none;
      const result = module.checkGrid(track, index, compact) || {};
      return {
        corroborated: result.status === 'corroborated', checked: true,
        offsetSeconds: Number(result.offsetSeconds) || 0, reason: result.reason || NO_GRID,
      };
    }

    return {
      start,
      folderUpdated: () => chooseFolder(false),
      request,
      choose(track, record) {
        const id = lib.identity(track);
        state.choices.set(id, record);
        state.statuses.delete(id);
        state.byIdentity.delete(id);
      },
      retire: (track) => state.retired.add(lib.identity(track)),
      setXmlIndex(index) { state.xmlIndex = index || null; },
      analysisFor(track, deckNumber) {
        const id = lib.identity(track);
        return (deckNumber !== undefined && state.byDeck.get(`${deckNumber}|${id}`)) || state.byIdentity.get(id) || null;
      },
      statusOf: (track) => state.statuses.get(lib.identity(track)) || null,
      folder: () => ({ label: state.label, source: state.source, revision: state.revision, files: state.catalog ? state.catalog.records.length : 0 }),
      idle: () => !state.running && !state.pending,
    };
  }

  root.VexMoraCoachAudio = Object.freeze({ create, durationDiffers, CANCELLED });
})(typeof window !== 'undefined' ? window : globalThis);
