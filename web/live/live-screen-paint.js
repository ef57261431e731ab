/* Painting of the LIVE screen's moving parts: the cabin (rebuilt only when its
   model changes), the two deck waves (redrawn only when what they show
   changes), the coach timers band, the suggestion cards, the history dialog
   and the two full-screen buttons. The engine owns the state and calls in. */
(function (root) {
  'use strict';

  const WAVE_W = 960;
  const WAVE_H = 120;
  const FILE_COLUMNS = 240;
  const LIBRARY_COLUMNS = 96;
  const SHOWN_CARDS = 5;
  const MAX_CARDS = 10;
  const SOON_CARD_S = 30;
  const SOON_TIMER_S = 15;
  const ZONE_FILL = 'rgba(74,198,161,.22)';
  const ZONE_EDGE = '#4ac6a1';
  const ACCENT = '#e8833a';
  const TIMERS = [['Launch', 'launch'], ['Bass', 'bass'], ['Finish', 'finish']];

  const finite = (v) => typeof v === 'number' && Number.isFinite(v);

  function clock(seconds) {
    if (!finite(seconds)) return '—';
    const whole = Math.max(0, Math.round(seconds));
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
  }

  function writeText(el, value) {
    if (el && el.textContent !== value) el.textContent = value;
  }

  // The span of the coach's mix, in seconds of the track, or null.
  function mixZone(deck, view) {
    if (!deck || !view || !view.Finish || view.Finish.suspended || !finite(view.Finish.remainingSeconds)) return null;
    const elapsed = Number(deck.elapsedSeconds);
    const total = elapsed + Number(deck.remainingSeconds);
    if (!finite(elapsed) || !(total > 0)) return null;
    const launch = view.Launch && !view.Launch.suspended && !view.Launch.done && finite(view.Launch.remainingSeconds) ? view.Launch.remainingSeconds : 0;
    const start = Math.min(total, Math.max(0, elapsed + launch));
    const end = Math.min(total, Math.max(0, elapsed + view.Finish.remainingSeconds));
    return end > start ? { start, end } : null;
  }

  function waveSignature(item) {
    const d = item.deck;
    const total = d ? Number(d.elapsedSeconds) + Number(d.remainingSeconds) : NaN;
    const progress = total > 0 ? Math.round((400 * Number(d.elapsedSeconds)) / total) : -1;
    const zone = item.zone ? Math.round(item.zone.start) + '-' + Math.round(item.zone.end) : '';
    return [item.libraryId ?? '', d ? d.deck : '', d && d.loaded ? 'l' : '', progress, zone, item.source].join('|');
  }

  function neutralBand(ctx, progress, message) {
    const h = WAVE_H * 0.36;
    const y = (WAVE_H - h) / 2;
    ctx.fillStyle = 'rgba(255,255,255,.16)';
    ctx.fillRect(0, y, WAVE_W, h);
    if (progress !== null) {
      ctx.fillStyle = ACCENT;
      ctx.fillRect(0, y, WAVE_W * progress, h);
    }
    ctx.fillStyle = 'rgba(232,237,242,.8)';
    ctx.font = '600 20px sans-serif';
    ctx.textAlign = 'right';
    ctx.textBaseline = 'bottom';
    ctx.fillText(message, WAVE_W - 12, WAVE_H - 6);
  }

  function overlays(ctx, total, elapsed, zone) {
    if (!(total > 0)) return;
    const x = (t) => (WAVE_W * Math.min(total, Math.max(0, t))) / total;
    if (zone) {
      ctx.fillStyle = ZONE_FILL;
      ctx.fillRect(x(zone.start), 0, x(zone.end) - x(zone.start), WAVE_H);
      ctx.fillStyle = ZONE_EDGE;
      ctx.fillRect(x(zone.start), 0, 2, WAVE_H);
      ctx.fillRect(x(zone.end) - 2, 0, 2, WAVE_H);
    }
    ctx.fillStyle = 'rgba(255,255,255,.55)';
    ctx.font = '600 16px sans-serif';
    ctx.textAlign = 'left';
    ctx.textBaseline = 'top';
    for (let minute = 1; minute * 60 < total; minute += 1) {
      const at = x(minute * 60);
      ctx.fillRect(at, 0, 1, 10);
      ctx.fillText(String(minute), at + 3, 2);
    }
    if (finite(elapsed)) {
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(Math.max(0, x(elapsed) - 1.5), 0, 3, WAVE_H);
    }
  }

  function create(deps) {
    const doc = deps.document;
    const I = deps.i18n;
    const byId = (id) => doc.getElementById(id);
    const say = (node, french) => { if (node) I.text(node, french); };
    const ui = () => root.VexMoraCompanionUI || null;
    const state = { cabine: null, waves: new Map(), timers: { memory: {}, band: null }, showAll: false, rows: [], fullscreen: false };

    // ---- cabin ---------------------------------------------------------------

    function paintCabine(model) {
      const host = byId('vmLiveCabine');
      if (!host) return false;
      const signature = JSON.stringify(model);
      if (signature === state.cabine && host.firstChild) return false;
      state.cabine = signature;
      deps.screen.renderCabine(host, model, doc);
      state.waves.clear();
      host.setAttribute('data-connected', model.connected ? 'true' : 'false');
      return true;
    }

    // ---- waves ---------------------------------------------------------------

    function waveInput(item) {
      const deckWave = root.VexMoraDeckWave;
      if (deckWave && typeof deckWave.bands === 'function' && item.track) {
        const bands = deckWave.bands(item.track);
        if (bands) return { input: bands, columns: FILE_COLUMNS, source: 'file' };
      }
      const waveform = root.VexMoraWaveform;
      const library = waveform && item.library ? waveform.fromTrack(item.library) : null;
      if (library) return { input: library, columns: LIBRARY_COLUMNS, source: 'library' };
      return { input: null, columns: 0, source: 'none' };
    }

    function drawWave(canvas, item, wave) {
      const ctx = typeof canvas.getContext === 'function' ? canvas.getContext('2d') : null;
      if (!ctx) return;
      const d = item.deck;
      const total = d ? Number(d.elapsedSeconds) + Number(d.remainingSeconds) : NaN;
      const progress = total > 0 ? Math.min(1, Math.max(0, Number(d.elapsedSeconds) / total)) : null;
      if (wave.input) {
        root.VexMoraWaveform.draw(ctx, wave.input, { columns: wave.columns, progress });
      } else {
        ctx.clearRect(0, 0, WAVE_W, WAVE_H);
        if (d && d.loaded) {
          const deckWave = root.VexMoraDeckWave;
          if (deckWave && typeof deckWave.ensure === 'function' && item.track) deckWave.ensure(item.track);
          neutralBand(ctx, progress, I.message('Onde pas encore calculée'));
        }
      }
      overlays(ctx, total, d ? Number(d.elapsedSeconds) : NaN, item.zone);
    }

    // items: {side, deck (interpolated), track, library, libraryId, zone}
    function paintWaves(items) {
      let drawn = 0;
      for (const item of items) {
        const canvas = doc.querySelector('[data-vm-wave="' + item.side + '"]');
        if (!canvas) continue;
        const wave = waveInput(item);
        const signature = waveSignature(Object.assign({ source: wave.source }, item));
        if (state.waves.get(item.side) !== signature) {
          state.waves.set(item.side, signature);
          drawWave(canvas, item, wave);
          drawn += 1;
        }
        const d = item.deck;
        const line = doc.querySelector('[data-vm-wave-time="' + item.side + '"]');
        writeText(line, d && d.loaded ? clock(d.elapsedSeconds) + '   ·   -' + clock(d.remainingSeconds) : '—   ·   -—');
        const figure = canvas.closest('.vm-live-cabin-card');
        const big = figure ? figure.querySelector('[data-vm-remaining]') : null;
        if (big) {
          const remaining = d && d.loaded && finite(d.remainingSeconds) ? d.remainingSeconds : null;
          writeText(big, remaining === null ? '—' : '-' + clock(remaining));
          big.classList.toggle('soon', remaining !== null && remaining <= SOON_CARD_S);
        }
      }
      return drawn;
    }

    const forgetWaves = () => state.waves.clear();

    // ---- coach timers ----------------------------------------------------------

    function timersBand() {
      if (state.timers.band && state.timers.band.isConnected) return state.timers.band;
      const cabin = byId('vmLiveCabine');
      if (!cabin || !cabin.parentNode) return null;
      const band = doc.createElement('section');
      band.className = 'vm-live-timers';
      band.id = 'vmLiveCoachTimers';
      const cells = doc.createElement('div');
      cells.className = 'vm-live-timer-cells';
      for (const [name, label] of TIMERS) {
        const cell = doc.createElement('div');
        cell.className = 'vm-live-timer';
        cell.setAttribute('data-timer', name);
        const small = doc.createElement('small');
        small.setAttribute('data-timer-label', label);
        const value = doc.createElement('b');
        value.textContent = '—';
        cell.append(small, value);
        cells.append(cell);
      }
      const note = doc.createElement('p');
      note.className = 'vm-live-timer-note';
      band.append(cells, note);
      cabin.parentNode.insertBefore(band, cabin.nextSibling);
      state.timers.band = band;
      return band;
    }

    // The stage view of the last coach snapshot, or null without one.
    function coachView(coach, now) {
      const shared = ui();
      if (!coach || !coach.snapshot || !shared) return null;
      return shared.holdLoop(shared.stages(coach.snapshot, coach.at, now), coach.snapshot, state.timers.memory, now);
    }

    function paintTimers(view) {
      const band = timersBand();
      if (!band) return;
      const shared = ui();
      let current = null;
      for (const [name, label] of TIMERS) {
        const cell = band.querySelector('[data-timer="' + name + '"]');
        const labelNode = cell.querySelector('[data-timer-label]');
        writeText(labelNode, shared ? shared.t(label) : label);
        const timer = view && view[name];
        const missing = !timer || timer.suspended || !finite(timer.remainingSeconds);
        let shown = '—';
        if (!missing && timer.done) shown = '✓';
        else if (!missing) shown = clock(timer.remainingSeconds);
        writeText(cell.querySelector('b'), shown);
        const isCurrent = current === null && !missing && !timer.done;
        if (isCurrent) current = name;
        cell.classList.toggle('now', isCurrent);
        cell.classList.toggle('soon', isCurrent && timer.remainingSeconds <= SOON_TIMER_S);
        cell.classList.toggle('dim', !!timer && (timer.done || !!timer.held));
      }
      const note = band.querySelector('.vm-live-timer-note');
      if (view && view.note) writeText(note, String(view.note));
      else say(note, 'Mix Coach : en attente de deux decks chargés');
    }

    // ---- suggestion cards ----------------------------------------------------------

    function button(cls, french) {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = cls;
      if (french) say(b, french);
      return b;
    }

    function suggestionCard(row, index, actions) {
      const track = row.track || {};
      const card = doc.createElement('article');
      card.className = 'vm-live-suggestion';
      card.setAttribute('data-status', row.genreStatus || 'allow');
      card.setAttribute('data-rank', String(index + 1));
      card.dataset.vmTrackId = String(track.id ?? '');
      card.dataset.vmArtist = String(track.artist ?? '');
      card.dataset.vmTitle = String(track.title || track.name || '');
      card.dataset.vmSource = String((row.source && (row.source.type || row.source.label)) || '');
      card.dataset.vmLocation = String(track.location ?? '');
      const rank = doc.createElement('b');
      rank.className = 'vm-live-suggestion-rank';
      rank.textContent = String(index + 1).padStart(2, '0');
      const body = doc.createElement('div');
      body.className = 'vm-live-suggestion-body';
      const title = doc.createElement('h4');
      title.setAttribute('data-i18n-ignore', '');
      title.textContent = actions.displayName(track);
      const facts = doc.createElement('p');
      const bpm = Number(track.bpm) > 0 ? String(Math.round(Number(track.bpm) * 10) / 10) : '—';
      const energyText = finite(Number(row.energy)) ? String(Math.round(Number(row.energy))) : '—';
      I.text(facts, I.raw(bpm) + ' BPM · ' + I.raw(track.key || '—') + ' · énergie ' + I.raw(energyText) + '/100');
      const details = doc.createElement('details');
      details.className = 'vm-live-suggestion-more';
      const summary = doc.createElement('summary');
      say(summary, 'Pourquoi / actions');
      const why = doc.createElement('p');
      const parts = ['Transition ' + I.raw(Math.round(Number(row.transition) || 0)) + '/100', I.raw((row.source && row.source.label) || '')];
      if (row.planned) parts.push('prévu dans le set');
      if (row.genreStatus === 'unverified') parts.push('genre à vérifier');
      I.text(why, parts.filter((p) => p && p !== I.raw('')).join(' · '));
      const tools = doc.createElement('div');
      tools.className = 'vm-live-actions';
      const drag = actions.drag(card, row);
      if (drag) tools.append(drag);
      const copy = button('btn small', 'Copier Rekordbox');
      copy.addEventListener('click', () => actions.copy(row));
      const add = button('btn small vm-live-add-next');
      add.textContent = '＋ NEXT';
      add.setAttribute('data-i18n-ignore', '');
      add.addEventListener('click', () => actions.addNext(row));
      tools.append(copy, add);
      details.append(summary, why, tools);
      body.append(title, facts, details);
      const score = doc.createElement('b');
      score.className = 'vm-live-suggestion-score';
      score.textContent = Math.round(Number(row.score) || 0) + '%';
      score.title = I.message('Compatibilité estimée · à valider à l’écoute');
      const prepare = button('btn small accent vm-live-prepare', 'PRÉPARER');
      prepare.addEventListener('click', () => actions.prepare(row));
      card.append(rank, body, score, prepare);
      return card;
    }

    function applyShowMore() {
      const cards = Array.from(doc.querySelectorAll('#vmLiveSuggestions .vm-live-suggestion'));
      cards.forEach((card, i) => { card.hidden = i >= SHOWN_CARDS && !state.showAll; });
      const more = byId('vmR7ShowMore');
      if (!more) return;
      more.hidden = cards.length <= SHOWN_CARDS;
      say(more, state.showAll ? 'Réduire au Top 5 ↑' : 'Voir les ' + I.raw(Math.min(MAX_CARDS, cards.length)) + ' propositions ↓');
    }

    function paintSuggestions(rows, meta, actions) {
      const list = byId('vmLiveSuggestions');
      if (!list) return;
      list.setAttribute('data-provisional', meta.provisional ? 'true' : 'false');
      list.replaceChildren(...rows.slice(0, MAX_CARDS).map((row, i) => suggestionCard(row, i, actions)));
      if (!rows.length && meta.empty) {
        const empty = doc.createElement('p');
        empty.className = 'vm-live-hint';
        say(empty, meta.empty);
        list.append(empty);
      }
      applyShowMore();
    }

    function toggleShowMore() {
      state.showAll = !state.showAll;
      applyShowMore();
    }

    // ---- history dialog and full screen --------------------------------------------

    function openHistory() {
      const dialog = byId('vmLiveHistoryDialog');
      if (!dialog) return;
      if (typeof dialog.showModal === 'function') {
        if (!dialog.open) dialog.showModal();
      } else {
        dialog.setAttribute('open', '');
      }
    }

    function closeHistory() {
      const dialog = byId('vmLiveHistoryDialog');
      if (!dialog) return;
      if (typeof dialog.close === 'function' && dialog.open) dialog.close();
      else dialog.removeAttribute('open');
    }

    function reflectFullscreen() {
      const active = doc.fullscreenElement || null;
      for (const [id, target] of [['vmLiveFullscreen', 'live'], ['vmLiveSetlistFullscreen', 'vmLiveSetlist']]) {
        const node = byId(id);
        if (node) node.setAttribute('aria-pressed', active && active.id === target ? 'true' : 'false');
      }
    }

    function toggleFullscreen(targetId) {
      const target = byId(targetId);
      if (!target) return Promise.resolve(false);
      const exit = doc.fullscreenElement && typeof doc.exitFullscreen === 'function' ? doc.exitFullscreen() : Promise.resolve();
      if (doc.fullscreenElement === target) return Promise.resolve(exit).then(() => false, () => false);
      return Promise.resolve(exit).then(() => (typeof target.requestFullscreen === 'function' ? target.requestFullscreen() : null))
        .then(() => true, () => false);
    }

    return {
      paintCabine, paintWaves, forgetWaves, coachView, paintTimers, paintSuggestions, toggleShowMore,
      openHistory, closeHistory, reflectFullscreen, toggleFullscreen, mixZone,
    };
  }

  root.VexMoraLivePaint = Object.freeze({ create, mixZone, waveSignature, clock });
})(typeof window !== 'undefined' ? window : globalThis);
