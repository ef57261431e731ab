/* How a track can reach rekordbox: an authorised local file the DJ drags onto
   a deck, a streaming reference or search pasted into rekordbox's collection
   search, or a plain search. It never makes up a file path and never takes a
   streaming catalogue identifier for an audio file. Pure. */
(function (root) {
  'use strict';

  const { fold, known } = root.VexMoraCoachCommon;

  const HINT = Object.freeze({
    none: 'Aucun morceau à transférer.',
    local: 'Fichier autorisé : glisser directement vers Rekordbox.',
    'streaming-reference': 'Référence streaming disponible. Quarnel prépare le titre et copie Artiste - Titre pour la recherche de la Collection Rekordbox ; seul le Bridge confirme le chargement réel.',
    'streaming-search': 'Streaming sans fichier local. Quarnel prépare le titre et copie Artiste - Titre ; colle ensuite dans la recherche de la Collection Rekordbox. Le Bridge confirme seul le chargement.',
    search: 'Aucun fichier local vérifié : rechercher ce titre dans Rekordbox.',
  });
  const MAX_REFERENCE = 2048;
  const UNSAFE = /[\u0000-\u001f<>"']/;
  const CATALOGUE = /^file:\/\/localhost\/{1,3}v\d+\/catalog\/tracks\/\d+(?:[?#][A-Za-z0-9=&_.%-]*)?$/i;
  const STREAM_HOSTS = ['beatport.com', 'soundcloud.com', 'tidal.com', 'open.spotify.com', 'music.apple.com'];
  const AUDIO_FILE = /\.(?:mp3|wav|wave|flac|m4a|aac|ogg|oga|opus|aif|aiff|mp4)$/i;
  const PROVIDERS = [
    ['soundcloud', 'soundcloud'], ['beatport', 'beatport'], ['beatsource', 'beatsource'], ['spotify', 'spotify'],
    ['tidal', 'tidal'], ['apple', 'applemusic'], ['deezer', 'deezer'], ['amazon', 'amazonmusic'],
  ];
  const STREAMING_WORDS = ['soundcloud', 'spotify', 'tidal', 'beatport', 'beatsource', 'apple music', 'streaming', 'deezer', 'amazon'];

  const textOf = (v) => (typeof v === 'string' ? v : '');

  // On a listed host, or one more label in front of it ("www.", "listen.").
  function streamHost(hostname) {
    const host = hostname.toLowerCase();
    return STREAM_HOSTS.some((h) => host === h || (host.endsWith('.' + h) && !host.slice(0, -h.length - 1).includes('.')));
  }

  function safeReference(text) {
    const value = textOf(text).trim();
    if (!value || value.length > MAX_REFERENCE || UNSAFE.test(value)) return '';
    if (CATALOGUE.test(value)) return value;
    if (!/^https:\/\//i.test(value) || /\s/.test(value)) return '';
    let url;
    try {
      url = new URL(value);
    } catch (error) {
      return '';
    }
    if (url.protocol !== 'https:' || !streamHost(url.hostname) || url.pathname.length < 2) return '';
    return value;
  }

  const matching = (a, b) => !!a && !!b && fold(a.artist) === fold(b.artist)
    && !!fold(a.name || a.title) && fold(a.name || a.title) === fold(b.name || b.title);

  function providerKey(track) {
    if (!track || typeof track !== 'object') return '';
    const text = ['source', 'provider', 'streamingProvider', 'rawLocation', 'location'].map((k) => textOf(track[k])).join(' ').toLowerCase();
    const found = PROVIDERS.find(([word]) => text.includes(word));
    return found ? found[1] : '';
  }

  function streaming(track) {
    const text = ['source', 'provider', 'streamingProvider'].map((k) => textOf(track[k])).join(' ').toLowerCase();
    return STREAMING_WORDS.some((word) => text.includes(word));
  }

  // A drive path ("D:\...", "D:/...") or an absolute POSIX path, naming an audio file.
  const localPath = (path) => (/^[A-Za-z]:[\\/]/.test(path) || /^\/[^/]/.test(path)) && AUDIO_FILE.test(path) && !/[\u0000-\u001f]/.test(path);

  function searchText(track) {
    return [textOf(track.artist).trim(), textOf(track.name || track.title).trim()].filter(Boolean).join(' — ');
  }

  function xmlReference(track, xml) {
    if (!xml || typeof xml.lookup !== 'function') return '';
    let found;
    try {
      found = xml.lookup(track, xml.index);
    } catch (error) {
      return '';
    }
    const record = found && found.status === 'unique' ? found.record : null;
    return record ? safeReference(record.rawLocation) : '';
  }

  function resolve(track, xml) {
    if (!track || typeof track !== 'object') return { kind: 'none', hint: HINT.none };
    const search = searchText(track);
    const reference = ['xmlReference', 'rawLocation', 'location'].map((k) => safeReference(track[k])).find(Boolean) || xmlReference(track, xml);
    const dragPath = textOf(track.dragPath).trim();
    if (!reference && localPath(dragPath)) return { kind: 'local', path: dragPath, search, hint: HINT.local };
    if (reference) return { kind: 'streaming-reference', reference, search, provider: providerKey(track), hint: HINT['streaming-reference'] };
    if (streaming(track)) return { kind: 'streaming-search', search, provider: providerKey(track), hint: HINT['streaming-search'] };
    return { kind: 'search', search, hint: HINT.search };
  }

  const numberOr = (v) => (known(Number(v)) && v !== null && v !== '' ? Number(v) : null);

  // The snapshot's record of a track: its live NEXT or suggestion entry when there is one.
  function record(track, snapshot, xml) {
    if (!track || typeof track !== 'object') return null;
    const snap = snapshot && typeof snapshot === 'object' ? snapshot : {};
    const live = (list) => (Array.isArray(list) ? list : []).find((e) => e && e.played !== true && matching(e, track));
    const entry = live(snap.next) || live(snap.suggestions) || track;
    const field = (k) => (entry[k] !== undefined && entry[k] !== null && entry[k] !== '' ? entry[k] : track[k]);
    const { provider, ...answer } = resolve({ ...track, ...entry }, xml);
    return {
      id: String(field('id') ?? ''), name: textOf(field('name') || field('title')), artist: textOf(field('artist')),
      source: textOf(field('source')), provider: provider || textOf(field('provider') || field('streamingProvider')), genre: textOf(field('genre')),
      bpm: numberOr(field('bpm')), key: textOf(field('key')), energy: numberOr(field('energy')), score: numberOr(field('score')),
      played: field('played') === true,
      ...answer,
    };
  }

  const api = Object.freeze({ resolve, safeReference, matching, providerKey, record, HINT });
  root.VexMoraCoachTransfer = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
