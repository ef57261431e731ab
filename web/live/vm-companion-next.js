/* What the Dazivaver UZEZ window says about the next track: its texts with their
   French fallback, the short reason against the playing deck, the time left and
   progress of a deck, the history rows and the now line's wave. Everything but
   the three painters runs without a page. */
(function (root) {
  'use strict';

  const HISTORY_OPEN_KEY = 'vexmora:look7:companion-history-open';
  const HISTORY_MAX = 50;
  const WAVE_COLUMNS = 96;
  const WAVE_STEPS = 400;

  const FR = Object.freeze({
    'look.companion.kicker': 'Pour enchaîner',
    'look.companion.question': 'Quel morceau ensuite ?',
    'look.companion.remaining': 'Restant',
    'look.companion.played': '{count} titres joués',
    'look.companion.playedOne': '1 titre joué',
    'look.companion.playedNone': 'Aucun titre joué',
    'look.companion.drag': '⠿ Glisser vers un deck',
    'look.companion.history': 'Historique',
    'look.companion.historyHint': 'Le plus récent en haut · même liste que l’Historique de LIVE',
    'look.companion.historyEmpty': 'Aucun titre joué pour l’instant.',
    'look.companion.clearHistory': 'Effacer l’historique',
    'look.companion.clearConfirm': 'Effacer l’historique ? Il est aussi effacé dans LIVE (c’est la même liste). Les titres déjà joués pourront de nouveau être proposés. Ta sélection NEXT est conservée.',
    'look.companion.window': 'Fenêtre',
    'look.companion.sameKey': 'Même clé',
    'look.companion.adjacentKey': 'Clé voisine',
    'look.companion.relativeKey': 'Relative',
    'look.companion.energy': 'Énergie',
    'look.companion.sameBpm': 'même BPM',
    'look.companion.bpmGap': '{gap} BPM',
  });

  const finite = (v) => typeof v === 'number' && Number.isFinite(v);
  const number = (v) => (v === null || v === undefined || v === '' ? NaN : Number(v));

  function fill(text, params) {
    if (!params) return text;
    return text.replace(/\{(\w+)\}/g, (whole, name) => (params[name] === undefined || params[name] === null ? whole : String(params[name])));
  }

  // The catalogue's text for the current language, else the French one of the table.
  function t(key, params) {
    const I = root.VexMoraI18n;
    let text = null;
    if (I && typeof I.resolve === 'function' && typeof I.getLocale === 'function') {
      const value = I.resolve(key, I.getLocale());
      const missing = I.resolve('look.companion.\u0000', 'fr');
      if (typeof value === 'string' && value.trim() && value !== key && value !== missing) text = value;
    }
    if (text === null) text = Object.prototype.hasOwnProperty.call(FR, key) ? FR[key] : String(key);
    return fill(text, params);
  }

  function camelot(value) {
    const m = /^\s*0?([1-9]|1[0-2])\s*([AB])\s*$/i.exec(String(value ?? ''));
    return m ? { n: Number(m[1]), letter: m[2].toUpperCase() } : null;
  }

  function keyRelation(a, b) {
    const x = camelot(a);
    const y = camelot(b);
    if (!x || !y) return '';
    if (x.n === y.n) return t(x.letter === y.letter ? 'look.companion.sameKey' : 'look.companion.relativeKey');
    const apart = Math.abs(x.n - y.n);
    if (x.letter === y.letter && (apart === 1 || apart === 11)) return t('look.companion.adjacentKey');
    return t('look.companion.energy');
  }

  function bpmGap(reference, bpm) {
    const from = number(reference);
    const to = number(bpm);
    if (!(from > 0) || !(to > 0)) return '';
    const raw = to - from;
    const gap = Math.abs(raw) < 0.5 ? 0 : Math.round(raw);
    if (gap === 0) return t('look.companion.sameBpm');
    return t('look.companion.bpmGap', { gap: (gap > 0 ? '+' : '−') + Math.abs(gap) });
  }

  function reason(reference, track) {
    if (!reference || !track) return '';
    return [keyRelation(reference.key, track.key), bpmGap(reference.bpm, track.bpm)].filter(Boolean).join(' · ');
  }

  function clock(seconds) {
    const s = number(seconds);
    if (!finite(s) || s < 0) return '—';
    const whole = Math.floor(s);
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
  }

  function secondsLeft(deck) {
    if (!deck) return null;
    const left = number(deck.remainingSeconds);
    if (finite(left) && left >= 0) return left;
    const duration = number(deck.duration);
    const elapsed = number(deck.elapsedSeconds);
    return finite(duration) && finite(elapsed) && duration >= elapsed ? duration - elapsed : null;
  }

  function remaining(deck) {
    const left = secondsLeft(deck);
    return left === null ? '—' : '−' + clock(left);
  }

  function progress(deck) {
    const elapsed = number(deck && deck.elapsedSeconds);
    const left = secondsLeft(deck);
    if (!finite(elapsed) || elapsed < 0 || left === null || elapsed + left <= 0) return null;
    return Math.min(1, Math.max(0, elapsed / (elapsed + left)));
  }

  function timeOf(at) {
    const date = new Date(typeof at === 'number' ? at : String(at ?? ''));
    if (at === null || at === undefined || at === '' || !Number.isFinite(date.getTime())) return '—';
    return String(date.getHours()).padStart(2, '0') + ':' + String(date.getMinutes()).padStart(2, '0');
  }

  // Newest first as the desk keeps it; entries without a title are no plays.
  function historyRows(history) {
    const rows = [];
    for (const entry of Array.isArray(history) ? history : []) {
      if (rows.length >= HISTORY_MAX) break;
      const title = entry && String(entry.title ?? '').trim();
      if (!title) continue;
      const artist = String(entry.artist ?? '').trim();
      const deck = entry.deck === null || entry.deck === undefined || entry.deck === '' ? '—' : String(entry.deck);
      rows.push({ time: timeOf(entry.at), deck: 'D' + deck, title, artist, text: artist ? title + ' · ' + artist : title });
    }
    return rows;
  }

  function playedText(count) {
    const n = Math.max(0, Math.trunc(number(count)) || 0);
    if (n === 0) return t('look.companion.playedNone');
    if (n === 1) return t('look.companion.playedOne');
    return t('look.companion.played', { count: n });
  }

  function scoreBand(score) {
    const s = number(score);
    if (s >= 80) return 'good';
    if (s >= 60) return 'mid';
    return 'low';
  }

  // ---- painters -----------------------------------------------------------------

  function translate(document) {
    for (const el of document.querySelectorAll('[data-vmc]')) {
      const text = t(el.getAttribute('data-vmc'));
      if (el.textContent !== text) el.textContent = text;
    }
  }

  function historySignature(rows) {
    const I = root.VexMoraI18n;
    return JSON.stringify([I && typeof I.getLocale === 'function' ? I.getLocale() : 'fr', rows]);
  }

  function renderHistory(document, history) {
    const list = document.getElementById('historyList');
    const rows = historyRows(history);
    const signature = historySignature(rows);
    if (!list || list.dataset.signature === signature) return rows;
    list.dataset.signature = signature;
    const count = document.getElementById('historyCount');
    if (count) count.textContent = playedText(rows.length);
    const items = rows.map((row, i) => {
      const item = document.createElement('li');
      item.className = i === 0 ? 'cn-history-row is-last' : 'cn-history-row';
      item.setAttribute('data-i18n-ignore', '');
      const time = document.createElement('span');
      time.className = 'cn-history-time';
      time.textContent = row.time;
      const deck = document.createElement('b');
      deck.className = 'cn-history-deck';
      deck.textContent = row.deck;
      const title = document.createElement('span');
      title.className = 'cn-history-title';
      title.textContent = row.text;
      item.append(time, deck, title);
      return item;
    });
    if (!items.length) {
      const empty = document.createElement('li');
      empty.className = 'cn-history-empty';
      empty.textContent = t('look.companion.historyEmpty');
      items.push(empty);
    }
    list.replaceChildren(...items);
    return rows;
  }

  function waveData(deck) {
    const W = root.VexMoraWaveform;
    if (!deck || !W || typeof W.fromTrack !== 'function') return null;
    const data = W.fromTrack(deck);
    return data && (!Array.isArray(data) || data.length) ? data : null;
  }

  function paintNow(document, deck) {
    const left = document.getElementById('nowRemaining');
    if (left && left.textContent !== remaining(deck)) left.textContent = remaining(deck);
    const canvas = document.getElementById('nowWave');
    if (!canvas) return;
    const data = waveData(deck);
    if (canvas.hidden !== !data) canvas.hidden = !data;
    if (!data) {
      canvas.dataset.signature = '';
      return;
    }
    const p = progress(deck);
    const step = p === null ? -1 : Math.round(p * WAVE_STEPS);
    const signature = JSON.stringify([deck.deck, deck.title, deck.artist, step]);
    if (canvas.dataset.signature === signature) return;
    canvas.dataset.signature = signature;
    const ctx = typeof canvas.getContext === 'function' ? canvas.getContext('2d') : null;
    if (ctx) root.VexMoraWaveform.draw(ctx, data, { width: canvas.width, height: canvas.height, columns: WAVE_COLUMNS, progress: step < 0 ? null : step / WAVE_STEPS });
  }

  const api = Object.freeze({
    t, camelot, keyRelation, bpmGap, reason, clock, remaining, progress, historyRows, playedText, scoreBand,
    translate, renderHistory, paintNow, HISTORY_OPEN_KEY, version: 1, FR,
  });
  root.VexMoraCompanionNext = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
