/* Deck model: turns a bridge capture into at most four deck records, reads the
   older single-track form, picks the prepared deck and matches a live track
   against the library. Pure: no page access. */
(function (root) {
  'use strict';

  const MAX_DECKS = 4;
  const STOPPED = new Set(['stopped', 'offline', 'idle', 'no-track', 'no_track']);
  const VERIFIED_SOURCES = new Set(['uia-deck-bound', 'visual-calibrated']);
  const NOT_LOADED = /^not loaded\.?$/i;
  const TWO_PARTS = /^(.+?)\s[-–—]\s(.+)$/;
  const MAX_TIME = 86400;

  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const present = (v) => v !== undefined && v !== null && v !== '';

  // The first of the alternative names that holds a value.
  function pick(obj, names) {
    if (!isObject(obj)) return undefined;
    for (const name of names) if (present(obj[name])) return obj[name];
    return undefined;
  }

  function text(v, max) {
    if (!present(v) || typeof v === 'object') return '';
    const s = String(v).trim();
    return max ? s.slice(0, max) : s;
  }

  function num(v) {
    if (typeof v === 'number') return v;
    if (typeof v === 'string' && v.trim() !== '') return Number(v);
    return NaN;
  }

  function bpmOf(v) {
    const n = num(v);
    return Number.isFinite(n) && n >= 40 && n <= 250 ? n : 0;
  }

  function timeOf(v) {
    if (!present(v)) return null;
    const n = num(v);
    return Number.isFinite(n) && n >= 0 && n <= MAX_TIME ? n : 0;
  }

  function deckNumber(v) {
    const n = num(v);
    return Number.isInteger(n) && n >= 1 && n <= MAX_DECKS ? n : 0;
  }

  // Captures repeat the same titles every 480 ms: remember the last few forms.
  const normMemo = new Map();
  function norm(value) {
    if (!present(value)) return '';
    const key = String(value);
    let out = normMemo.get(key);
    if (out !== undefined) return out;
    out = normalise(key);
    if (normMemo.size >= 1024) normMemo.clear();
    normMemo.set(key, out);
    return out;
  }

  function normalise(value) {
    return value.trim().normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
      .replace(/&/g, ' and ')
      .replace(/\bfeaturing\b/g, 'feat')
      .replace(/\b(?:feat|ft)\.(?=[\p{L}\p{N}])/gu, 'feat ')
      .replace(/[^\p{L}\p{N}]+/gu, ' ')
      .trim();
  }

  function identity(track) {
    if (!track) return '|';
    const base = norm(track.artist) + '|' + norm(track.title);
    return present(track.identifier) ? base + '|' + track.identifier : base;
  }

  // ---- older single-track form ------------------------------------------

  const ITEM_NAMES = ['confirmedTrack', 'lastConfirmed', 'nowPlaying', 'now_playing', 'currentTrack', 'current', 'track', 'playing'];

  function merged(item) {
    return isObject(item.track) ? Object.assign({}, item, item.track) : item;
  }

  function activeDeckItem(level) {
    const active = pick(level, ['activeDeck']);
    if (!present(active) || !Array.isArray(level.decks)) return null;
    const deck = level.decks.find((d) => isObject(d) && [d.deck, d.id, d.number].some((v) => present(v) && String(v) === String(active)));
    if (!deck) return null;
    const item = merged(deck);
    return isObject(deck.track) || present(pick(item, ['title', 'name', 'trackTitle'])) ? item : null;
  }

  function chooseItem(levels) {
    for (const level of levels) {
      for (const name of ITEM_NAMES) {
        if (isObject(level[name])) return { item: activeDeckItem(level) || merged(level[name]), parent: level };
      }
    }
    for (const level of levels) {
      if (!Array.isArray(level.decks)) continue;
      const deck = level.decks.find((d) => isObject(d) && (d.confirmed === true || d.isConfirmed === true || d.status === 'confirmed'));
      if (deck) return { item: merged(deck), parent: level };
    }
    for (const level of levels) {
      if (present(pick(level, ['title', 'name', 'trackTitle']))) return { item: level, parent: level };
    }
    return null;
  }

  function parseBridge(payload) {
    if (!isObject(payload)) return { status: 'no-track', track: null };
    const data = isObject(payload.data) ? payload.data : {};
    const levels = [payload, data];
    if (payload.confirmed === false || data.confirmed === false) return { status: 'unconfirmed', track: null };
    const state = text(pick(payload, ['status', 'state']) ?? pick(data, ['status', 'state'])).toLowerCase();
    if (STOPPED.has(state) || payload.playing === false || data.playing === false) return { status: 'stopped', track: null };

    const chosen = chooseItem(levels);
    if (!chosen) return { status: 'no-track', track: null };
    const { item, parent } = chosen;
    if (item.confirmed === false || item.isConfirmed === false || item.status === 'candidate' || item.status === 'unconfirmed') {
      return { status: 'unconfirmed', track: null };
    }
    let artist = text(pick(item, ['artist', 'artistName', 'artist_name', 'creator']) ?? pick(parent, ['artist', 'artistName']));
    let title = text(pick(item, ['title', 'name', 'trackTitle', 'track_name']));
    if (!artist) {
      const parts = TWO_PARTS.exec(title);
      if (parts && !TWO_PARTS.test(parts[2])) {
        artist = parts[1].trim();
        title = parts[2].trim();
      }
    }
    if (!title) return { status: 'no-track', track: null };
    const deck = pick(item, ['deck', 'deckNumber', 'deck_id', 'deckId'])
      ?? pick(payload, ['activeDeck', 'active_deck']) ?? pick(parent, ['activeDeck', 'active_deck']);
    return {
      status: 'playing',
      track: {
        artist: artist.slice(0, 300),
        title: title.slice(0, 500),
        deck: text(deck, 32),
        bpm: bpmOf(pick(item, ['bpm', 'tempo', 'effectiveBpm', 'liveBpm']) ?? pick(parent, ['bpm', 'tempo'])),
        key: text(pick(item, ['key', 'musicalKey', 'camelot', 'tonality']) ?? pick(parent, ['key', 'musicalKey', 'camelot', 'tonality']), 50),
        identifier: text(pick(item, ['trackId', 'rekordboxId', 'filePath']), 400),
      },
    };
  }

  // ---- decks --------------------------------------------------------------

  function motionOf(m) {
    if (!isObject(m)) return null;
    const flag = (v) => v === true;
    const count = (v) => (Number.isFinite(num(v)) ? num(v) : 0);
    const value = (v) => (Number.isFinite(num(v)) ? num(v) : null);
    const evidence = isObject(m.marginEvidence) ? {
      kind: text(m.marginEvidence.kind),
      firstAt: value(m.marginEvidence.firstAt),
      lastAt: value(m.marginEvidence.lastAt),
      samples: count(m.marginEvidence.samples),
    } : null;
    return {
      kind: text(m.kind),
      suspended: flag(m.suspended),
      loopConfirmed: false,
      returnCount: count(m.returnCount),
      ceilingSeconds: value(m.ceilingSeconds),
      recovered: flag(m.recovered),
      measurementRecovered: flag(m.measurementRecovered),
      segmentAdvances: count(m.segmentAdvances),
      discontinuityAt: value(m.discontinuityAt),
      recoveryMarginSeconds: value(m.recoveryMarginSeconds),
      segmentRecovered: flag(m.segmentRecovered),
      segmentOriginAt: value(m.segmentOriginAt),
      segmentCeilingSeconds: value(m.segmentCeilingSeconds),
      marginEvidence: evidence,
      observedAt: value(m.observedAt),
    };
  }

  function titleAndArtist(entry) {
    const track = isObject(entry.track) ? entry.track : {};
    let title = text(pick(entry, ['title', 'name', 'trackTitle']) ?? track.title);
    let artist = text(pick(entry, ['artist', 'artistName']) ?? track.artist);
    if (!title) {
      const rawTitle = text(entry.rawTitle);
      const parts = rawTitle.split(/\s[-–—]\s/);
      if (parts.length > 1) {
        if (!artist) artist = parts[0].trim();
        title = parts.slice(1).join(' - ').trim();
      } else {
        title = rawTitle;
      }
    }
    return { title, artist };
  }

  function deckRecord(entry, number, stale) {
    const { title, artist } = titleAndArtist(entry);
    const loaded = entry.loaded !== false && !!title && !NOT_LOADED.test(title);
    const delta = num(entry.elapsedDelta);
    const confidence = num(entry.candidateConfidence);
    return {
      deck: number,
      loaded,
      title: loaded ? title : '',
      artist: loaded ? artist : '',
      bpm: bpmOf(entry.bpm),
      key: text(entry.key),
      elapsedSeconds: timeOf(entry.elapsedSeconds),
      remainingSeconds: timeOf(entry.remainingSeconds),
      advanced: !stale && entry.advanced === true,
      elapsedDelta: Number.isFinite(delta) ? delta : null,
      motion: motionOf(entry.motion),
      syncMaster: false,
      syncMasterSource: text(entry.syncMasterSource),
      syncMasterCandidate: false,
      matchStatus: 'unknown',
      confidence: Number.isFinite(confidence) && confidence >= 0 && confidence <= 1 ? confidence : 0,
      detection: text(entry.detection),
      identityRetained: entry.identityRetained === true,
      raw: entry,
    };
  }

  function parseDecks(payload) {
    if (!isObject(payload)) return [];
    const level = Array.isArray(payload.decks) ? payload : isObject(payload.data) && Array.isArray(payload.data.decks) ? payload.data : null;
    if (!level) return [];
    const performance = isObject(level.performance) ? level.performance : isObject(payload.performance) ? payload.performance : {};
    const stale = !!performance.stale;
    const detection = level.syncMasterDetection;
    const explicit = !stale && level.syncMasterIdentityVerified === true && VERIFIED_SOURCES.has(detection);
    let master = explicit ? deckNumber(level.syncMasterDeck) : 0;
    const candidate = !stale && detection === 'uia-known-deck-unverified' ? deckNumber(level.syncMasterCandidateDeck) : 0;

    const byDeck = new Map();
    for (const entry of level.decks) {
      if (byDeck.size === MAX_DECKS) break;
      if (!isObject(entry)) continue;
      const number = deckNumber(pick(entry, ['deck', 'number', 'deckNumber', 'id']));
      if (!number || byDeck.has(number)) continue;
      byDeck.set(number, deckRecord(entry, number, stale));
      if (explicit && !master && entry.syncMaster === true && VERIFIED_SOURCES.has(entry.syncMasterSource)) master = number;
    }
    const decks = [...byDeck.values()].sort((a, b) => a.deck - b.deck);
    const verified = master && level.syncMasterVerified === true ? byDeck.get(master) : null;
    if (verified) verified.syncMaster = true;
    else if (candidate && byDeck.has(candidate)) byDeck.get(candidate).syncMasterCandidate = true;
    return decks;
  }

  // ---- prepared deck ------------------------------------------------------

  function resolvePrepared(decks, previousDecks, priorPrepared) {
    const loaded = (decks || []).filter((d) => d && d.loaded);
    const before = new Map((previousDecks || []).map((d) => [d.deck, d]));
    const changed = loaded.filter((d) => {
      const prev = before.get(d.deck);
      return !prev || !prev.loaded || identity(prev) !== identity(d);
    });
    if (changed.length === 1) return changed[0];
    if (priorPrepared) {
      const kept = loaded.find((d) => d.deck === priorPrepared.deck && identity(d) === identity(priorPrepared));
      if (kept) return kept;
    }
    return loaded.length === 1 ? loaded[0] : null;
  }

  // ---- library match ------------------------------------------------------

  function addTo(map, key, track) {
    const list = map.get(key);
    if (list) list.push(track);
    else map.set(key, [track]);
  }

  function buildIndex(tracks) {
    const both = new Map();
    const titles = new Map();
    for (const track of tracks || []) {
      if (!track) continue;
      const title = norm(present(track.name) ? track.name : track.title);
      if (!title) continue;
      const artist = norm(track.artist);
      if (artist) addTo(both, artist + '|' + title, track);
      addTo(titles, title, track);
    }
    return { both, titles, count: (tracks || []).length };
  }

  function match(index, live) {
    if (!index || !live) return { kind: 'none', track: null, count: 0 };
    const title = norm(live.title);
    const artist = norm(live.artist);
    const rows = (artist ? index.both.get(artist + '|' + title) : index.titles.get(title)) || [];
    if (!title || !rows.length) return { kind: 'none', track: null, count: 0 };
    if (rows.length > 1) return { kind: 'ambiguous', track: null, count: rows.length };
    return { kind: 'exact', track: rows[0], count: 1 };
  }

  const api = Object.freeze({ parseBridge, parseDecks, resolvePrepared, identity, buildIndex, match, norm });
  root.VexMoraLiveModel = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
