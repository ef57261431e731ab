/* What the coach modules share: track names folded the one way the coach
   compares them, the deck identity of the transition cycle, the mix session
   and the clock, and the m:ss time text. Pure: no page access. */
(function (root) {
  'use strict';

  const known = (v) => typeof v === 'number' && Number.isFinite(v);

  // Every render folds the same few names many times: remembered, emptied whole when full.
  const folded = new Map();
  function fold(value) {
    const text = String(value ?? '');
    let answer = folded.get(text);
    if (answer !== undefined) return answer;
    answer = text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().replace(/[^a-z0-9]+/g, ' ').trim();
    if (folded.size >= 4096) folded.clear();
    folded.set(text, answer);
    return answer;
  }

  const titleOf = (track) => String((track && (track.title || track.name)) || '').trim();

  // "deck|artist|title" folded; a deck without a title has none.
  function identity(track) {
    if (!track || typeof track !== 'object') return '';
    const title = fold(titleOf(track));
    if (!title) return '';
    const deck = known(Number(track.deck)) ? Number(track.deck) : 0;
    return `${deck}|${fold(track.artist)}|${title}`;
  }

  // Same folded title, and equal folded artists or one of them unknown.
  function sameSong(a, b) {
    if (!a || !b) return false;
    const title = fold(titleOf(a));
    if (!title || title !== fold(titleOf(b))) return false;
    const artistA = fold(a.artist);
    const artistB = fold(b.artist);
    return !artistA || !artistB || artistA === artistB;
  }

  const sameDeckSong = (a, b) => !!a && !!b && Number(a.deck) === Number(b.deck) && sameSong(a, b);

  // Minutes ":" two-digit seconds after rounding (Math.round or Math.ceil); "—" when missing.
  function mmss(seconds, rounding = Math.round) {
    if (!known(seconds)) return '—';
    const whole = Math.max(0, rounding(seconds));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  }

  const api = Object.freeze({ known, fold, titleOf, identity, sameSong, sameDeckSong, mmss });
  root.VexMoraCoachCommon = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
