/* Pure rules of the NEXT selection: fingerprints, the source of a deck, safe
   file URIs, the export check, the rekordbox XML writer and the stored
   selection. The engine owns the selection itself and its display. */
(function (root) {
  'use strict';

  const STORAGE_KEY = 'vexmora_live_next_v405';
  const MAX_ADD = 60;
  const MAX_KEPT = 80;
  const PLAYLIST = 'QUARNEL NEXT';
  const PRODUCT = '<PRODUCT Name="Quarnel" Version="4.0.44" Company="Quarnel"/>';

  const present = (value) => value !== undefined && value !== null && String(value).trim() !== '';
  const text = (value) => (present(value) ? String(value) : '');

  function norm(value) {
    const model = root.VexMoraLiveModel;
    if (model && typeof model.norm === 'function') return model.norm(value);
    return text(value).trim().normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().replace(/[^\p{L}\p{N}]+/gu, ' ').trim();
  }

  const nameOf = (track) => text(track && (present(track.name) ? track.name : track.title));

  // Characters XML 1.0 refuses: one of them makes rekordbox reject the whole file.
  const NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' };

  function escXML(value) {
    return String(value ?? '').replace(NOT_XML, '').replace(/[&<>"']/g, (c) => ESCAPES[c]);
  }

  function searchText(track, full) {
    const name = nameOf(track).trim();
    const artist = text(track && track.artist).trim();
    return full && artist ? (artist + ' ' + name).trim() : name;
  }

  function fingerprint(track) {
    return norm(track && track.artist) + '|' + norm(nameOf(track)) + '|' + norm(track && track.location);
  }

  // Library tracks that carry the live track's artist and title (title alone without an artist).
  function trackRows(index, live) {
    if (!index || !live) return [];
    const title = norm(live.title);
    if (!title) return [];
    const artist = norm(live.artist);
    return ((artist ? index.both.get(artist + '|' + title) : index.titles.get(title)) || []).slice();
  }

  const EMPTY = { kind: 'empty', label: 'Aucune piste', detail: 'Aucune piste chargée.' };
  const ABSENT = {
    kind: 'unknown', label: 'Source inconnue',
    detail: 'Titre absent de la bibliothèque Quarnel ; Rekordbox ne transmet pas la source par le Bridge.',
  };

  function sourceForDeck(index, live, sourceOf) {
    if (!live || live.loaded === false || !present(live.title)) return Object.assign({}, EMPTY);
    const rows = trackRows(index, live);
    if (!rows.length) return Object.assign({}, ABSENT);
    const sources = rows.map((track) => (typeof sourceOf === 'function' && sourceOf(track)) || { type: 'unknown' });
    const types = new Set(sources.map((s) => s.type || 'unknown'));
    if (types.size > 1) {
      return { kind: 'mixed', label: 'Local / streaming ?', detail: 'Plusieurs entrées de sources différentes : impossible de prouver quelle version est chargée.' };
    }
    const type = [...types][0];
    if (type === 'local') {
      return {
        kind: 'local', label: 'Local · XML',
        detail: rows.length > 1 ? 'Plusieurs entrées locales de mêmes métadonnées ; source inférée depuis le XML.'
          : 'Source locale indiquée par le XML ; le Bridge ne confirme pas le chemin du fichier.',
      };
    }
    if (type !== 'streaming') {
      return { kind: 'unknown', label: 'Source inconnue · XML', detail: 'Métadonnées présentes, mais le XML ne permet pas d’identifier la provenance.' };
    }
    const providers = new Set(sources.map((s) => text(s.provider)));
    const provider = [...providers][0];
    if (providers.size !== 1 || !provider || provider === 'unknown') {
      return { kind: 'streaming', label: 'Streaming · à vérifier', detail: 'Streaming indiqué par la bibliothèque, plateforme non certaine.' };
    }
    const label = rows.length === 1 && present(sources[0].label) ? sources[0].label : 'Streaming · ' + provider;
    return { kind: 'streaming', label, detail: 'Plateforme déduite du XML Quarnel, non confirmée directement par Rekordbox.' };
  }

  function decodeSegment(segment) {
    try {
      return decodeURIComponent(segment);
    } catch {
      return null;
    }
  }

  const DRIVE = /^[A-Za-z]:$/;

  function encodePath(segments) {
    return segments.map((segment) => {
      if (!segment || DRIVE.test(segment)) return segment;
      const decoded = decodeSegment(segment);
      return encodeURIComponent(decoded === null ? segment : decoded);
    }).join('/');
  }

  // A location rekordbox can open from an imported XML, or '' when there is none.
  function safeLocalURI(location) {
    const value = text(location).trim();
    if (!value) return '';
    if (/^file:\/\//i.test(value)) {
      const rest = value.slice('file://'.length);
      const slash = rest.indexOf('/');
      const host = slash < 0 ? rest : rest.slice(0, slash);
      const path = slash < 0 ? '' : rest.slice(slash);
      if (host && host.toLowerCase() !== 'localhost') return '';
      if (!path || path === '/' || /^\/v4\/catalog\//i.test(path)) return '';
      return 'file://localhost' + encodePath(path.split('/'));
    }
    if (/^[A-Za-z]:[\\/]/.test(value)) {
      const parts = value.replace(/\\/g, '/').split('/');
      return 'file://localhost/' + parts[0] + '/' + parts.slice(1).map((s) => (s ? encodeURIComponent(s) : s)).join('/');
    }
    if (value.startsWith('/') && !value.startsWith('//')) {
      return 'file://localhost' + value.split('/').map((s) => (s ? encodeURIComponent(s) : s)).join('/');
    }
    return '';
  }

  const UNUSABLE = { missing: 'Fichier local introuvable', ambiguous: 'Plusieurs fichiers locaux possibles' };

  function localFile(file, track) {
    const direction = root.VexMoraLiveDirection;
    return direction && typeof direction.localFile === 'function' ? direction.localFile(file, track) : { usable: file && file.status === 'found', verified: false, path: '' };
  }

  function exportAssessment(track, sourceOf, statusOf) {
    if (!track) return { ok: false, reason: 'Morceau non retrouvé dans la bibliothèque Quarnel' };
    const source = (typeof sourceOf === 'function' && sourceOf(track)) || { type: 'unknown' };
    if (source.type !== 'local') {
      return { ok: false, reason: source.type === 'streaming' ? 'Streaming : recherche manuelle dans Rekordbox' : 'Source non identifiée' };
    }
    const file = typeof statusOf === 'function' ? statusOf(track) : null;
    const own = safeLocalURI(track.location);
    let uri = own;
    let verified = false;
    if (file && file.status !== 'unconnected') {
      const checked = localFile(file, track);
      if (!checked.usable) return { ok: false, reason: UNUSABLE[file.status] || 'Fichier local non vérifié dans le dossier Windows' };
      verified = checked.verified;
      uri = safeLocalURI(checked.path) || own;
    }
    if (!uri) return { ok: false, reason: 'Chemin local absent ou inutilisable dans un XML Rekordbox' };
    return { ok: true, uri, verified, relocated: uri !== own };
  }

  function attributes(pairs) {
    return pairs.map(([name, value]) => name + '="' + escXML(value) + '"').join(' ');
  }

  const positive = (value) => typeof value === 'number' && Number.isFinite(value) && value > 0;

  function trackLine(entry, n) {
    const track = entry.track;
    const bpm = Number(track.bpm);
    const duration = Number(track.duration);
    return '<TRACK ' + attributes([
      ['TrackID', n], ['Name', nameOf(track)], ['Artist', text(track.artist)], ['Album', text(track.album)],
      ['Genre', text(track.genre)], ['AverageBpm', positive(bpm) ? bpm : 0], ['Tonality', text(track.key)],
      ['TotalTime', positive(duration) ? Math.round(duration) : 0], ['Location', entry.uri],
    ]) + '/>';
  }

  function buildRekordboxXML(tracks, sourceOf, statusOf, playlistName) {
    const exported = [];
    const skipped = [];
    for (const track of tracks || []) {
      const check = exportAssessment(track, sourceOf, statusOf);
      if (check.ok) exported.push({ track, uri: check.uri, verified: check.verified });
      else skipped.push({ track: track || null, reason: check.reason });
    }
    if (!exported.length) return { xml: '', exported, skipped };
    const n = exported.length;
    const lines = [
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<DJ_PLAYLISTS Version="1.0.0">',
      PRODUCT,
      '<COLLECTION ' + attributes([['Entries', n]]) + '>',
      ...exported.map((entry, i) => trackLine(entry, i + 1)),
      '</COLLECTION>',
      '<PLAYLISTS>',
      '<NODE Name="ROOT" Type="0" Count="1">',
      '<NODE ' + attributes([['Name', text(playlistName) || PLAYLIST], ['Type', 1], ['KeyType', 0], ['Entries', n]]) + '>',
      ...exported.map((entry, i) => '<TRACK Key="' + (i + 1) + '"/>'),
      '</NODE>',
      '</NODE>',
      '</PLAYLISTS>',
      '</DJ_PLAYLISTS>',
    ];
    return { xml: lines.join('\n') + '\n', exported, skipped };
  }

  // Each saved entry finds its library track again: same id and fingerprint, else
  // the only track with that fingerprint; otherwise it stays, marked not found.
  function restoreNext(entries, tracks) {
    const list = Array.isArray(tracks) ? tracks.filter(Boolean) : [];
    const byId = new Map(list.map((t) => [String(t.id), t]));
    let prints = null;
    const byPrint = () => {
      if (prints) return prints;
      prints = new Map();
      for (const t of list) {
        const key = fingerprint(t);
        prints.set(key, (prints.get(key) || []).concat([t]));
      }
      return prints;
    };
    return (Array.isArray(entries) ? entries : []).map((entry) => {
      const same = byId.get(String(entry.id));
      if (same && fingerprint(same) === entry.fingerprint) return { entry, track: same };
      const candidates = byPrint().get(entry.fingerprint) || [];
      return { entry, track: candidates.length === 1 ? candidates[0] : null };
    });
  }

  // ---- the stored selection ------------------------------------------------

  const empty = () => ({ version: 1, entries: [] });

  function validEntry(entry) {
    return !!entry && typeof entry === 'object' && present(entry.fingerprint) && present(entry.id);
  }

  function cleanEntry(entry) {
    return {
      id: String(entry.id), fingerprint: String(entry.fingerprint), artist: text(entry.artist), name: text(entry.name),
      location: text(entry.location), addedAt: Number.isFinite(Number(entry.addedAt)) ? Number(entry.addedAt) : 0,
    };
  }

  function read(stored) {
    let data;
    try {
      data = typeof stored === 'string' ? JSON.parse(stored) : stored;
    } catch {
      return empty();
    }
    if (!data || typeof data !== 'object' || data.version !== 1 || !Array.isArray(data.entries)) return empty();
    return { version: 1, entries: data.entries.filter(validEntry).slice(0, MAX_KEPT).map(cleanEntry) };
  }

  const serialise = (selection) => JSON.stringify({ version: 1, entries: (selection.entries || []).slice(0, MAX_KEPT) });

  function load(storage) {
    try {
      const store = storage || root.localStorage;
      return read(store ? store.getItem(STORAGE_KEY) : null);
    } catch {
      return empty();
    }
  }

  // Throws when the storage refuses: the caller says the list was not saved.
  function store(selection, storage) {
    (storage || root.localStorage).setItem(STORAGE_KEY, serialise(selection));
  }

  // {selection, outcome "added" | "duplicate" | "full"}; the selection given is never changed.
  function add(selection, track, now) {
    const id = String(track.id);
    const print = fingerprint(track);
    if (selection.entries.some((e) => e.id === id && e.fingerprint === print)) return { selection, outcome: 'duplicate' };
    if (selection.entries.length >= MAX_ADD) return { selection, outcome: 'full' };
    const entry = { id, fingerprint: print, artist: text(track.artist), name: nameOf(track), location: text(track.location), addedAt: now };
    return { selection: { version: 1, entries: selection.entries.concat([entry]) }, outcome: 'added', entry };
  }

  function remove(selection, id, print) {
    const entries = selection.entries.filter((e) => !(e.id === String(id) && e.fingerprint === String(print)));
    return entries.length === selection.entries.length ? null : { version: 1, entries };
  }

  root.VexMoraLiveNext = Object.freeze({
    STORAGE_KEY, MAX_ADD, MAX_KEPT, PLAYLIST,
    norm, escXML, searchText, fingerprint, trackRows, sourceForDeck, safeLocalURI, exportAssessment, buildRekordboxXML, restoreNext,
    empty, read, serialise, load, store, add, remove,
  });
})(typeof window !== 'undefined' ? window : globalThis);
