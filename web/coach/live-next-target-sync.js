/* Keeps the DJ's chosen incoming track in step with the LIVE desk: refreshed
   from NEXT, the suggestions or the decks, dropped once played or removed
   from NEXT, otherwise kept as chosen. Pure: reads a LIVE snapshot only. */
(function (root) {
  'use strict';

  const { fold, sameSong } = root.VexMoraCoachCommon;

  const rows = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);
  const titled = (track) => !!track && !!String(track.title || track.name || '').trim();
  const heading = (track) => String(track.title || track.name || '').trim();

  function key(track) {
    if (!track || typeof track !== 'object') return '';
    const own = String(track.fingerprint || track.id || '').trim().toLowerCase();
    if (own) return own;
    const title = fold(heading(track));
    return title ? `${fold(track.artist)}|${title}` : '';
  }

  function sameTrack(a, b) {
    if (!a || !b) return false;
    const ka = key(a);
    return (!!ka && ka === key(b)) || sameSong(a, b);
  }

  const firstLive = (list) => rows(list).find((t) => t.played !== true && titled(t)) || null;
  const findIn = (list, target) => rows(list).find((t) => sameTrack(t, target)) || null;

  function inferOrigin(snapshot, target) {
    const snap = snapshot && typeof snapshot === 'object' ? snapshot : {};
    if (findIn(snap.next, target)) return 'next';
    if (findIn(snap.suggestions, target)) return 'suggestion';
    return 'explicit';
  }

  function reconcile(target, origin, snapshot) {
    if (!target || typeof target !== 'object') return { target: null, origin: '', changed: false, reason: 'none' };
    const snap = snapshot && typeof snapshot === 'object' ? snapshot : {};
    const source = typeof origin === 'string' && origin ? origin : inferOrigin(snap, target);
    const inNext = findIn(snap.next, target);
    const inSuggestions = findIn(snap.suggestions, target);
    const onDeck = findIn(rows(snap.decks).filter((d) => d.loaded === true), target);
    const refreshed = (entry, nextOrigin, reason) => {
      const copy = { ...target, ...entry };
      return { target: copy, origin: nextOrigin, changed: JSON.stringify(copy) !== JSON.stringify(target), reason };
    };
    if (target.played === true || (inNext && inNext.played === true) || (inSuggestions && inSuggestions.played === true)) {
      return { target: null, origin: '', changed: true, reason: 'played' };
    }
    if (source === 'next') {
      if (inNext) return refreshed(inNext, 'next', 'next-refresh');
      if (onDeck) return refreshed(onDeck, 'next', 'loaded-on-deck');
      return { target: null, origin: '', changed: true, reason: 'removed-from-next' };
    }
    const entry = inSuggestions || inNext;
    if (entry) return refreshed(entry, source === 'explicit' ? inferOrigin(snap, entry) : source, 'selection-refresh');
    if (onDeck) return refreshed(onDeck, source, 'loaded-on-deck');
    return { target, origin: source || 'explicit', changed: false, reason: 'explicit-retained' };
  }

  function effective(snapshot, target) {
    if (target && typeof target === 'object' && target.played !== true && titled(target)) return target;
    return firstLive(snapshot && snapshot.next);
  }

  function signature(track) {
    if (!track || typeof track !== 'object') return '';
    return JSON.stringify([
      key(track), fold(track.artist), fold(heading(track)), Number(track.bpm) || 0, String(track.key ?? ''),
      Number(track.energy) || 0, track.played === true, track.dragPath ?? null, String(track.source ?? ''),
    ]);
  }

  const api = Object.freeze({ key, sameTrack, firstLive, inferOrigin, reconcile, effective, signature });
  root.VexMoraNextTargetSync = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
