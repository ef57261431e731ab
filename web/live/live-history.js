/* What the LIVE desk remembers of a night: the history of track changes and
   the tracks played to the room, with the evidence that proves them, the
   handoff under way, the stored session record and the export document.
   Pure: the engine feeds it accepted captures and owns storage and drawing. */
(function (root) {
  'use strict';

  const Model = root.VexMoraLiveModel;
  const Direction = root.VexMoraLiveDirection;

  const MAX_PLAYED = 3000;
  const MAX_HISTORY = 50;
  const EVIDENCE_CAPTURES = 4;
  const PENDING_CAPTURES = 2;
  const HANDOFF_MAX_AGE_MS = 15 * 60 * 1000;
  const SCHEMA = 3;
  const STORAGE_KEY = 'vexmora_live_session_v403';

  const deckIdentity = (track) => Model.identity(track);
  const playedKey = (track) => Direction.identity(track);
  const validKey = (key) => typeof key === 'string' && key !== '' && key !== '|';
  const validIdentity = (id) => typeof id === 'string' && id !== '' && id !== '|';
  const deckOf = (track) => (track && Number.isInteger(track.deck) && track.deck >= 1 && track.deck <= 4 ? track.deck : null);
  const titleOf = (track) => String((track && (track.title || track.name)) || '');
  const finiteAt = (at, now) => (typeof at === 'number' && Number.isFinite(at) ? at : now);

  function create() {
    return {
      history: [],
      playedEntries: [],
      playedKeys: new Set(),
      resetIgnoredKeys: new Set(),
      playEvidence: new Map(),
      lastPlayedStamp: null,
      lastIdentity: '',
      lastConfirmed: null,
      historyPending: null,
      resumeHistory: null,
      first: true,
      matcher: null,
      matcherBasis: '',
    };
  }

  function recordPlayed(state, track, now) {
    const key = playedKey(track);
    if (!validKey(key) || state.playedKeys.has(key)) return false;
    state.playedKeys.add(key);
    state.playedEntries.unshift({ key, artist: String(track.artist || ''), title: titleOf(track), deck: deckOf(track), at: now });
    if (state.playedEntries.length > MAX_PLAYED) {
      for (const gone of state.playedEntries.splice(MAX_PLAYED)) state.playedKeys.delete(gone.key);
    }
    return true;
  }

  const loadedKeys = (decks) => new Set((decks || []).filter((d) => d && d.loaded).map(playedKey));

  // Movement alone does not prove the room heard a track: one moving deck over
  // four captures with distinct stamps does.
  function observePlayed(state, capture, decks, now) {
    const performance = (capture && capture.performance) || {};
    const stamp = capture && typeof capture.scannedAt === 'string' ? capture.scannedAt : null;
    if (performance.stale || (stamp !== null && stamp === state.lastPlayedStamp)) return false;
    if (stamp !== null) state.lastPlayedStamp = stamp;
    const loaded = loadedKeys(decks);
    for (const key of Array.from(state.resetIgnoredKeys)) if (!loaded.has(key)) state.resetIgnoredKeys.delete(key);
    const ignored = (key) => state.resetIgnoredKeys.has(key);
    if (!Array.isArray(capture && capture.decks)) {
      const older = capture && capture.nowPlaying;
      state.playEvidence.clear();
      if (older && older.status === 'confident' && older.track && !ignored(playedKey(older.track))) return recordPlayed(state, older.track, now);
      return false;
    }
    const moving = (decks || []).filter((d) => d && d.loaded && d.playing && !ignored(playedKey(d)));
    if (moving.length !== 1) {
      state.playEvidence.clear();
      return false;
    }
    const deck = moving[0];
    const key = playedKey(deck);
    const slot = deck.deck + '|' + key;
    const before = state.playEvidence.get(slot);
    state.playEvidence.clear();
    if (!validKey(key) || state.playedKeys.has(key)) return false;
    const count = before ? before.count + 1 : 1;
    if (count >= EVIDENCE_CAPTURES) return recordPlayed(state, deck, now);
    state.playEvidence.set(slot, { count, lastStamp: stamp });
    return false;
  }

  function appendHistory(state, track, now) {
    recordPlayed(state, track, now);
    const newest = state.history[0];
    if (newest && playedKey(newest) === playedKey(track)) return false;
    state.history.unshift({ artist: String(track.artist || ''), title: titleOf(track), deck: deckOf(track), at: now });
    if (state.history.length > MAX_HISTORY) state.history.length = MAX_HISTORY;
    return true;
  }

  function sessionTrack(track) {
    if (!track) return null;
    return {
      artist: String(track.artist || ''), title: titleOf(track), deck: deckOf(track),
      identifier: track.identifier !== undefined && track.identifier !== null && track.identifier !== '' ? String(track.identifier) : null,
      bpm: Number(track.bpm) || 0, key: String(track.key || ''),
    };
  }

  function confirm(state, id, track) {
    state.lastIdentity = id;
    state.lastConfirmed = sessionTrack(track);
    state.historyPending = null;
  }

  const plays = (decks, id, deck) => (decks || []).some((d) => d && d.loaded && d.playing && deckIdentity(d) === id && (deck === undefined || d.deck !== deck));

  // Returns {grew, save}: whether the history grew and whether the record changed.
  function markHistory(state, track, previousDecks, incomingDecks, capture, now) {
    const id = deckIdentity(track);
    if (!validIdentity(id)) return { grew: false, save: false };
    if (state.first || !state.lastIdentity) {
      const resume = state.resumeHistory;
      state.resumeHistory = null;
      state.first = false;
      confirm(state, id, track);
      let grew = false;
      if (resume && resume.to === id && resume.from !== id && resume.outgoing && deckIdentity(resume.outgoing) === resume.from) {
        grew = appendHistory(state, resume.outgoing, now);
      }
      return { grew, save: !!resume };
    }
    if (id === state.lastIdentity) {
      state.lastConfirmed = sessionTrack(track);
      const dropped = !!state.historyPending;
      state.historyPending = null;
      return { grew: false, save: dropped };
    }
    const performance = (capture && capture.performance) || {};
    const listed = Array.isArray(capture && capture.decks);
    const previous = state.lastIdentity;
    const deck = deckOf(track);
    const strong = !listed || (!performance.stale && plays(incomingDecks, id)
      && !plays(incomingDecks, previous)
      && (plays(previousDecks, previous, deck)
        || (incomingDecks || []).some((d) => d && d.loaded && d.deck !== deck && deckIdentity(d) === previous)));
    if (strong) {
      const grew = state.lastConfirmed ? appendHistory(state, state.lastConfirmed, now) : false;
      confirm(state, id, track);
      return { grew, save: true };
    }
    const stamp = capture && typeof capture.scannedAt === 'string' ? capture.scannedAt : null;
    const pending = state.historyPending;
    if (pending && pending.from === previous && pending.to === id) {
      if (stamp === null || stamp !== pending.lastStamp) {
        pending.count += 1;
        pending.lastStamp = stamp;
      }
      if (pending.count >= PENDING_CAPTURES) {
        const grew = state.lastConfirmed ? appendHistory(state, state.lastConfirmed, now) : false;
        confirm(state, id, track);
        return { grew, save: true };
      }
      return { grew: false, save: true };
    }
    startPending(state, id, stamp, now);
    return { grew: false, save: true };
  }

  function startPending(state, to, stamp, now) {
    state.historyPending = { from: state.lastIdentity, to, count: 1, lastStamp: stamp, startedAt: now };
  }

  // A new set: tracks loaded now stay ignored until unloaded and loaded again.
  function clear(state, decks) {
    state.resetIgnoredKeys = new Set(Array.from(loadedKeys(decks)).filter(validKey));
    state.history = [];
    state.historyPending = null;
    state.resumeHistory = null;
    state.playedEntries = [];
    state.playedKeys = new Set();
    state.playEvidence.clear();
  }

  function unmark(state, key) {
    if (!state.playedKeys.delete(key)) return false;
    state.playedEntries = state.playedEntries.filter((entry) => entry.key !== key);
    for (const slot of Array.from(state.playEvidence.keys())) if (slot.endsWith('|' + key)) state.playEvidence.delete(slot);
    return true;
  }

  // Connecting again makes the next confirmed capture the first.
  function stopped(state) {
    state.historyPending = null;
    state.resumeHistory = null;
    state.playEvidence.clear();
  }

  function matcher(state) {
    const newest = state.playedEntries[0];
    const basis = state.playedKeys.size + '|' + (newest ? newest.key : '');
    if (!state.matcher || state.matcherBasis !== basis) {
      state.matcher = Direction.playedMatcher(state.playedKeys);
      state.matcherBasis = basis;
    }
    return state.matcher;
  }

  // Played tracks and the tracks on the decks: neither is proposed again.
  function exclusions(state, decks) {
    const played = matcher(state);
    const loaded = Direction.playedMatcher(loadedKeys(decks));
    return (key) => played.has(key) || loaded.has(key);
  }

  // ---- the stored record ------------------------------------------------

  function record(state, now) {
    const handoff = state.historyPending && state.lastConfirmed
      ? Object.assign({}, state.historyPending, { outgoing: Object.assign({}, state.lastConfirmed) }) : null;
    return {
      schema: SCHEMA,
      history: state.history.slice(0, MAX_HISTORY),
      played: state.playedEntries.slice(0, MAX_PLAYED),
      handoff,
      savedAt: now,
    };
  }

  function historyEntry(raw, now) {
    if (!raw || typeof raw !== 'object' || typeof raw.title !== 'string') return null;
    return { artist: typeof raw.artist === 'string' ? raw.artist : '', title: raw.title, deck: deckOf(raw), at: finiteAt(raw.at, now) };
  }

  function restoredHandoff(raw, savedAt, now) {
    if (!raw || typeof raw !== 'object' || typeof savedAt !== 'number') return null;
    const age = now - savedAt;
    if (!(age >= 0 && age <= HANDOFF_MAX_AGE_MS)) return null;
    const { from, to } = raw;
    if (!validIdentity(from) || !validIdentity(to) || from === to) return null;
    const outgoing = raw.outgoing && typeof raw.outgoing === 'object' ? sessionTrack(raw.outgoing) : null;
    if (!outgoing || deckIdentity(outgoing) !== from) return null;
    const count = Number.isInteger(raw.count) && raw.count >= 1 ? raw.count : 1;
    return { from, to, count, lastStamp: typeof raw.lastStamp === 'string' ? raw.lastStamp : null, startedAt: finiteAt(raw.startedAt, now), outgoing };
  }

  // Reads schemas 1 to 3 into a fresh state; anything unreadable gives an empty one.
  function restore(text, now) {
    const state = create();
    const data = JSON.parse(text);
    if (!data || typeof data !== 'object' || ![1, 2, 3].includes(data.schema)) return state;
    const history = Array.isArray(data.history) ? data.history : [];
    for (const raw of history) {
      if (state.history.length >= MAX_HISTORY) break;
      const entry = historyEntry(raw, now);
      if (entry) state.history.push(entry);
    }
    const played = data.schema === 1 ? history : Array.isArray(data.played) ? data.played : [];
    for (const raw of played) {
      if (state.playedEntries.length >= MAX_PLAYED) break;
      const entry = historyEntry(raw, now);
      if (!entry) continue;
      const key = typeof raw.key === 'string' && validKey(raw.key) ? raw.key : playedKey(entry);
      if (!validKey(key) || state.playedKeys.has(key)) continue;
      state.playedKeys.add(key);
      state.playedEntries.push(Object.assign({ key }, entry));
    }
    if (data.schema === SCHEMA) state.resumeHistory = restoredHandoff(data.handoff, data.savedAt, now);
    return state;
  }

  function exportDocument(state, now) {
    const at = new Date(now);
    const text = JSON.stringify({
      format: 'vexmora-live-history',
      version: 2,
      exportedAt: at.toISOString(),
      history: state.history.slice(),
      played: state.playedEntries.slice(),
    }, null, 2);
    return { name: 'Quarnel-LIVE-historique-' + at.toISOString().slice(0, 10) + '.json', text, type: 'application/json' };
  }

  // ---- display texts ----------------------------------------------------

  const UNKNOWN_ARTISTS = new Set(['artiste inconnu', 'unknown artist', 'artista desconocido', 'artista sconosciuto', '未知艺术家']);

  function displayName(track) {
    const artist = String((track && track.artist) || '').trim();
    const title = titleOf(track);
    return artist && !UNKNOWN_ARTISTS.has(artist.toLowerCase()) ? artist + ' — ' + title : title;
  }

  function localTime(at) {
    return new Date(at).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  }

  root.VexMoraLiveHistory = Object.freeze({
    STORAGE_KEY, MAX_PLAYED, MAX_HISTORY,
    create, playedKey, recordPlayed, observePlayed, appendHistory, markHistory, startPending, clear, unmark, stopped,
    matcher, exclusions, record, restore, exportDocument, displayName, localTime,
  });
})(typeof window !== 'undefined' ? window : globalThis);
