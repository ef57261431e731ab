/* The coach's local library: an index of the audio files of the folder the
   coach may read, finding a track's file by name and path hint, and a small
   IndexedDB database with the folder preference and a cache of compact
   analyses. It never uploads audio and never reads a folder nobody granted. */
(function (root) {
  'use strict';

  const AUDIO = /\.(mp3|wav|flac|m4a|aac|ogg)$/i;
  const MAX_FILES = 80000;
  const DB_NAME = 'vexmora-coach-audio-v1';
  const STORES = ['prefs', 'structures'];
  const MAX_CANDIDATES = 10;
  const COMPACT_VALUES = 200;

  const isObject = (v) => !!v && typeof v === 'object';
  const text = (v) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

  // Folds a text for matching; "and", "et" and "vs" go only in lower case.
  function norm(value) {
    return text(value)
      .normalize('NFKD')
      .replace(/[\u0300-\u036f]/g, '')
      .replace(/(^|[^A-Za-z0-9])(?:and|et|vs)(?=[^A-Za-z0-9]|$)/g, '$1 ')
      .replace(/[^A-Za-z0-9]+/g, ' ')
      .toLowerCase()
      .replace(/\s+/g, ' ')
      .trim();
  }

  const titleOf = (track) => text(track.name) || text(track.title);

  function identity(track) {
    const t = isObject(track) ? track : {};
    return `${norm(t.artist)}|${norm(titleOf(t))}`;
  }

  function durationOf(track) {
    const t = isObject(track) ? track : {};
    for (const field of ['durationSeconds', 'totalTime', 'lengthSeconds']) {
      const v = Number(t[field]);
      if (t[field] !== null && t[field] !== '' && Number.isFinite(v) && v >= 10) return v > 10 ? v : null;
    }
    const elapsed = Number(t.elapsedSeconds);
    const remaining = Number(t.remainingSeconds);
    if (t.elapsedSeconds !== null && t.remainingSeconds !== null && Number.isFinite(elapsed) && Number.isFinite(remaining) && elapsed >= 0 && remaining >= 0) {
      const total = elapsed + remaining;
      return total > 10 ? total : null;
    }
    return null;
  }

  function trackKeys(track) {
    const t = isObject(track) ? track : {};
    const title = norm(t.title || t.name);
    if (!title) return [];
    const artist = norm(t.artist);
    if (!artist) return [title];
    return [`${artist} ${title}`, title, `${title} ${artist}`].filter((k, i, all) => all.indexOf(k) === i);
  }

  function pathHint(track) {
    const t = isObject(track) ? track : {};
    const raw = text(t.dragPath) || text(t.filePath) || text(t.location) || text(t.path);
    if (!raw) return '';
    let value = raw;
    try { value = decodeURIComponent(raw); } catch (error) { /* keep the raw text */ }
    return value.replace(/^file:\/\/localhost\//i, '').replace(/^file:\/\//i, '');
  }

  const baseName = (path) => path.split('/').pop().replace(AUDIO, '');

  function tooMany(limit) {
    return new Error(`Plus de ${limit} fichiers audio : choisis un sous-dossier musical plutôt que tout le disque.`);
  }

  // entries: {name, path, file?, handle?, size, lastModified}
  function catalog(files) {
    const records = [];
    const index = new Map();
    const seen = new Set();
    for (const entry of Array.isArray(files) ? files : []) {
      if (!isObject(entry)) continue;
      const name = text(entry.name);
      if (!AUDIO.test(name)) continue;
      const path = (text(entry.path) || name).replace(/\\/g, '/');
      if (seen.has(path)) continue;
      seen.add(path);
      if (records.length >= MAX_FILES) throw tooMany(MAX_FILES);
      const record = {
        name, path, normalizedPath: norm(path), file: entry.file || null, handle: entry.handle || null,
        size: Number(entry.size) || 0, lastModified: Number(entry.lastModified) || 0,
      };
      records.push(record);
      const key = norm(baseName(path));
      if (!index.has(key)) index.set(key, []);
      index.get(key).push(record);
    }
    return { records, index };
  }

  // The files of a folder picked in a compatible <input webkitdirectory>.
  function fromFolderFiles(files) {
    return catalog(Array.from(files || [], (file) => ({
      name: file.name, path: file.webkitRelativePath || file.name, file, size: file.size, lastModified: file.lastModified,
    })));
  }

  function find(track, cat) {
    const keys = trackKeys(track);
    if (!keys.length) return { status: 'no-track' };
    if (!cat || !Array.isArray(cat.records) || !cat.records.length) return { status: 'no-library' };
    const scores = new Map();
    const give = (record, score) => {
      if ((scores.get(record) || 0) < score) scores.set(record, score);
    };
    keys.forEach((key, i) => {
      for (const record of cat.index.get(key) || []) give(record, i === 0 ? 100 : 96);
    });
    const hint = norm(pathHint(track));
    if (hint) {
      for (const record of cat.records) {
        if (record.normalizedPath && (hint === record.normalizedPath || hint.endsWith(` ${record.normalizedPath}`))) give(record, 130);
      }
    }
    if (!scores.size) return { status: 'not-found' };
    const top = Math.max(...scores.values());
    const best = [...scores].filter(([, score]) => score === top).map(([record]) => record);
    if (best.length > 1) return { status: 'ambiguous', candidates: best.slice(0, MAX_CANDIDATES), total: best.length };
    return { status: 'found', record: best[0], score: top };
  }

  const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

  // Breadth-first walk of a granted directory handle.
  async function scan(directory, onProgress) {
    if (!directory || typeof directory.values !== 'function') {
      throw new Error('Ce sélecteur de dossiers n’est pas disponible : utilise « Sélectionner un dossier » (mode compatible).');
    }
    const report = typeof onProgress === 'function' ? onProgress : () => {};
    const queue = [{ handle: directory, prefix: '' }];
    const files = [];
    let entries = 0;
    while (queue.length) {
      const { handle, prefix } = queue.shift();
      for await (const entry of handle.values()) {
        entries += 1;
        if (entry.kind === 'directory') queue.push({ handle: entry, prefix: `${prefix}${entry.name}/` });
        else if (entry.kind === 'file' && AUDIO.test(entry.name)) {
          if (files.length >= MAX_FILES) throw new Error(`Plus de ${MAX_FILES} fichiers audio. Choisis un dossier plus ciblé.`);
          files.push({ name: entry.name, path: `${prefix}${entry.name}`, handle: entry });
        }
        if (entries % 280 === 0) {
          report({ files: files.length, folders: queue.length });
          await yieldToPage();
        }
      }
      report({ files: files.length, folders: queue.length });
    }
    return catalog(files);
  }

  // ---- database ----------------------------------------------------------------

  let opening = null;

  function open() {
    if (opening) return opening;
    opening = new Promise((resolve) => {
      let request;
      try {
        if (!root.indexedDB) {
          resolve(null);
          return;
        }
        request = root.indexedDB.open(DB_NAME, 1);
      } catch (error) {
        resolve(null);
        return;
      }
      request.onupgradeneeded = () => {
        for (const store of STORES) if (!request.result.objectStoreNames.contains(store)) request.result.createObjectStore(store);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
    return opening;
  }

  async function dbGet(store, key) {
    const db = await open();
    if (!db) return null;
    return new Promise((resolve) => {
      try {
        const request = db.transaction(store, 'readonly').objectStore(store).get(key);
        request.onsuccess = () => resolve(request.result === undefined ? null : request.result);
        request.onerror = () => resolve(null);
      } catch (error) {
        resolve(null);
      }
    });
  }

  async function dbSet(store, key, value) {
    const db = await open();
    if (!db) return false;
    return new Promise((resolve) => {
      try {
        const tx = db.transaction(store, 'readwrite');
        tx.objectStore(store).put(value, key);
        tx.oncomplete = () => resolve(true);
        tx.onerror = () => resolve(false);
        tx.onabort = () => resolve(false);
      } catch (error) {
        resolve(false);
      }
    });
  }

  async function closeForReset() {
    const pending = opening;
    opening = null;
    const db = pending ? await pending : null;
    if (db) db.close();
  }

  function cacheKey(record, file, bpm) {
    const r = isObject(record) ? record : {};
    const f = isObject(file) ? file : {};
    const size = Number(f.size ?? r.size) || 0;
    const modified = Number(f.lastModified ?? r.lastModified) || 0;
    return `${r.path || r.name || ''}|${size}|${modified}|${(Number(bpm) || 0).toFixed(3)}`;
  }

  // What the cache keeps: every k-th band value, never audio samples.
  function compactAnalysis(result) {
    const r = isObject(result) ? result : {};
    const envelope = Array.isArray(r.envelope) ? r.envelope : [];
    const k = Math.max(1, Math.ceil(envelope.length / COMPACT_VALUES));
    const every = (list) => (Array.isArray(list) ? list.filter((_, i) => i % k === 0) : []);
    return {
      filename: r.filename || 'Fichier audio', durationSeconds: r.durationSeconds, markers: Array.isArray(r.markers) ? r.markers : [],
      estimatedBeatPhase: r.estimatedBeatPhase || null, featureSummary: r.featureSummary || null,
      stepSeconds: (Number(r.stepSeconds) || 0.125) * k,
      envelope: every(envelope), bassEnvelope: every(r.bassEnvelope), trebleEnvelope: every(r.trebleEnvelope),
    };
  }

  root.VexMoraLocalLibrary = Object.freeze({
    closeForReset, norm, identity, durationOf, trackKeys, pathHint, catalog, find, scan, fromFolderFiles,
    dbGet, dbSet, cacheKey, compactAnalysis, AUDIO, MAX_FILES,
  });
})(typeof window !== 'undefined' ? window : globalThis);
