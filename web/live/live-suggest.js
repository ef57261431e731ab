/* The engine side of the NEXT suggestions: when to compute, the caches of
   prepared candidates and of the three precomputed intents, the pool and the
   shown rows, the notices and the intent feedback. Rankings come from
   VexMoraLiveDirection; everything outside (library, scores, exclusions,
   drawing, feedback task) is handed in by the engine. */
(function (root) {
  'use strict';

  const D = root.VexMoraLiveDirection;
  const Model = root.VexMoraLiveModel;

  const SHOWN = 10;
  const POOL = 96;
  const INTENT_LIMIT = 128;
  const TASK = 'vexmora-live-suggest';
  const TEXTS = Object.freeze({
    thinLive: 'BPM et tonalité LIVE insuffisants pour des recommandations fiables.',
    quick: 'Actualisation rapide des propositions…',
    task: 'LIVE · Direction musicale',
    taskDetail: 'Classement du cache Zezared…',
    none: 'Aucun morceau exploitable avec les filtres actuels. Choisis un « PIVOT STYLE » ou vérifie le filtre Local / Streaming.',
    allPlayed: 'Aucun nouveau morceau disponible : les titres déjà joués sont exclus. Vérifie ton filtre ou réinitialise l’historique pour un nouveau set.',
    failed: 'Erreur de recommandation',
  });
  const MODES = Object.freeze({ hybrid: 'Hybride', guided: 'Set guidé', free: 'LIVE libre' });
  const SOURCES = Object.freeze({ all: 'Toutes sources', local: 'Local', streaming: 'Streaming' });

  const identityText = { raw: (v) => String(v ?? ''), tr: (v) => v };

  // A composite line is translated piece by piece; data stays as it is.
  function summaryText(settings, words) {
    const { raw, tr } = words || identityText;
    const s = D.settings(settings);
    const parts = [tr(D.NAMES[s.direction]), tr('Énergie cible ' + raw(s.targetEnergy) + '/100')];
    if (s.styleTarget) parts.push(tr('Pivot ' + raw(s.styleTarget)));
    parts.push(tr(MODES[s.mode]), tr(SOURCES[s.source]));
    return parts.join(' · ');
  }

  function sceneText(settings, plan, raw) {
    if (D.settings(settings).mode === 'free') return 'LIVE libre : suggestions indépendantes du set préparé.';
    if (!plan || plan.status === 'no-set') return 'Aucun set préparé : recommandations LIVE libres.';
    if (plan.status === 'unmatched') return 'Improvisation hors du set : parcours initial conservé.';
    if (!plan.next) return 'Dernier morceau du set préparé : suggestions libres.';
    return 'Morceau ' + (plan.index + 1) + ' / ' + plan.total + ' reconnu · prochain titre prévu : ' + raw(plan.next.artist || '') + ' — '
      + raw(plan.next.name || plan.next.title || '') + '.';
  }

  function styleOptionText(option, words) {
    const { tr } = words || identityText;
    const tail = option.count ? option.count + ' ' + tr(option.count > 1 ? 'titres' : 'titre') : tr(option.label);
    return { text: option.icon + ' ' + option.value + ' · ' + option.compatibility + '% · ' + tail, title: tr(option.label || 'Compatibilité') + ' · ' + option.compatibility + '%' };
  }

  // Compares two lists as the intent feedback reads them.
  function intentTone(before, after, sameIntent) {
    const ids = (rows) => rows.map((r) => D.rowKey(r));
    const facts = (rows) => rows.map((r) => [D.rowKey(r), Math.round(r.score), Math.round(r.transition), Math.round(r.energy)].join(':'));
    if (sameIntent) return 'steady-same';
    if (!after.length) return 'empty';
    if (ids(before).join(',') === ids(after).join(',') && facts(before).join(',') === facts(after).join(',')) return 'steady';
    if (ids(before).slice().sort().join(',') === ids(after).slice().sort().join(',')) return 'recalibrated';
    return 'updated';
  }

  function intentMessage(direction, tone, count, words) {
    const { raw } = words || identityText;
    const name = D.NAMES[direction] || direction;
    if (tone === 'steady-same') return '✓ ' + name + ' déjà active · ' + raw(count) + (count > 1 ? ' propositions prêtes.' : ' proposition prête.');
    if (tone === 'empty') return '⚠ ' + name + ' appliquée · aucune alternative fiable avec les filtres actuels.';
    if (tone === 'recalibrated') return '✓ ' + name + ' appliquée · mêmes candidats, priorité recalibrée.';
    if (tone === 'steady') return '✓ ' + name + ' appliquée · ces candidats restent les plus adaptés.';
    return '✓ ' + name + ' appliquée · nouvelles propositions.';
  }

  function create(deps) {
    const raw = deps.raw || identityText.raw;
    const tr = deps.tr || identityText.tr;
    const words = { raw, tr };
    const st = {
      token: 0, inFlight: '', served: '', stability: '',
      prepared: null, intents: null, previousTop: {}, styles: null,
      pool: [], shown: [], drawnSignature: '', provisional: false, plan: null, notice: '', feedback: null, sources: new WeakMap(),
      lastSummary: null,
    };

    const settings = () => D.settings(deps.settings());
    const excludedFn = () => deps.exclusions();
    const unavailable = (track) => D.fileUnavailable(deps.fileStatus(track), track);

    function requestKey(reference) {
      return Model.identity(reference) + '|' + (reference && reference.matchedId !== null && reference.matchedId !== undefined ? reference.matchedId : 'bridge')
        + '|' + JSON.stringify(settings());
    }

    function seedOf(reference) {
      const library = reference && reference.matchedId !== null && reference.matchedId !== undefined ? deps.findTrack(reference.matchedId) : null;
      if (library) {
        const seed = Object.assign({}, library);
        if (Number(reference.bpm)) seed.bpm = Number(reference.bpm);
        if (reference.key) seed.key = reference.key;
        return seed;
      }
      if (!reference || !Number(reference.bpm) || !String(reference.key || '').trim()) return null;
      return { id: 'bridge-live', artist: reference.artist || '', name: reference.title || '', title: reference.title || '', bpm: Number(reference.bpm), key: reference.key, genre: '', energy: 0 };
    }

    function notice(text) {
      st.notice = text ? tr(text) : '';
      deps.drawNotice(st.notice, !st.shown.length && !st.pool.length);
    }

    function visible() {
      const excluded = excludedFn();
      const rows = [];
      for (const row of st.pool) {
        if (rows.length >= SHOWN) break;
        if (!excluded(D.identity(row.track))) rows.push(row);
      }
      return rows;
    }

    function redraw() {
      const rows = visible();
      const signature = rows.map((r) => D.rowKey(r) + ':' + Math.round(r.score)).join(',') + '#' + rows.length + (st.provisional ? 'p' : '');
      if (signature === st.drawnSignature) return false;
      st.drawnSignature = signature;
      st.shown = rows;
      deps.drawList(rows, { provisional: st.provisional, empty: st.pool.length ? TEXTS.allPlayed : '' });
      deps.publish();
      return true;
    }

    function candidatesFor(seed) {
      const tracks = deps.tracks();
      const key = [D.identity(seed), seed.bpm, seed.key, seed.genre, seed.energy, tracks.length,
        tracks.length ? tracks[0] && tracks[0].id : '', tracks.length ? tracks[tracks.length - 1] && tracks[tracks.length - 1].id : ''].join('¦');
      if (!st.prepared || st.prepared.key !== key) {
        st.prepared = { key, seed, list: D.prepare(seed, tracks, { trackSource: deps.trackSource, sourceCache: st.sources }) };
        st.intents = null;
      }
      return st.prepared;
    }

    function rankOptions(extra) {
      return Object.assign({
        transition: deps.transition, excluded: excludedFn(), plan: st.plan, allowUnverified: true, fileUnavailable: unavailable,
        policy: deps.policy(),
      }, extra);
    }

    function refreshStyles(prepared) {
      const s = settings();
      const basis = prepared.key + '|' + s.source + '|' + s.styleTarget + '|' + deps.exclusionKey();
      if (st.styles && st.styles.basis === basis) return;
      const rows = D.pivotStyleOptions(prepared.seed, prepared.list, { settings: s, transition: deps.transition, excluded: excludedFn(), fileUnavailable: unavailable });
      const signature = rows.map((r) => [r.value, r.count, r.compatibility, r.band].join(':')).join('|');
      const changed = !st.styles || st.styles.signature !== signature;
      st.styles = { basis, rows, signature };
      if (changed) deps.drawStyles(rows.map((row) => Object.assign({}, row, styleOptionText(row, words))));
    }

    function finishList(ranked, previous) {
      const available = ranked.slice(0, POOL);
      const diverse = D.diversifySuggestions(available, { limit: SHOWN, window: 14 });
      const stable = previous ? D.stabilizeSuggestions(diverse.rows, available, previous, { limit: SHOWN, holdGap: 4, window: 12, maxRank: 24 })
        : { rows: diverse.rows, summary: { retained: 0 } };
      const first = new Set(stable.rows.map((r) => D.rowKey(r)));
      return { rows: stable.rows.concat(available.filter((r) => !first.has(D.rowKey(r)))), diverse: diverse.summary, stable: stable.summary };
    }

    function intentKey(prepared) {
      const s = settings();
      const plan = st.plan || {};
      const next = plan.next || {};
      return [prepared.key, deps.exclusionKey(), s.targetEnergy, s.mode, s.source, s.styleTarget, plan.status, next.id, D.identity(next)].join('¦');
    }

    function buildIntents(prepared) {
      const key = intentKey(prepared);
      if (st.intents && st.intents.key === key) return st.intents;
      const pools = D.rankPreparedIntents(prepared.seed, prepared.list, settings(), D.PRIMARY, rankOptions({ limit: INTENT_LIMIT }));
      const ready = {};
      for (const direction of D.PRIMARY) {
        const done = finishList(pools[direction].rows, st.previousTop[direction] || null);
        done.fallback = pools[direction].summary.fallbackAvailable;
        ready[direction] = done;
        st.previousTop[direction] = done.rows.slice(0, SHOWN);
      }
      st.intents = { key, ready };
      return st.intents;
    }

    function resultNotice(result, primary, ms) {
      const rows = result.rows.slice(0, SHOWN);
      const fallback = rows.filter((r) => r.genreStatus === 'unverified').length;
      const parts = [fallback ? tr(raw(fallback) + ' proposition(s) de secours avec genre à vérifier') : tr(raw(rows.length) + ' proposition(s) prêtes')];
      if (rows.length > 1) {
        parts.push(tr(raw(result.diverse.uniqueArtists) + ' artiste(s)'), tr(raw(result.diverse.uniqueFamilies) + ' titre(s) distinct(s)'));
      }
      if (result.stable.retained > 1) parts.push(tr(raw(result.stable.retained) + ' maintenue(s)'));
      parts.push(primary ? tr('pré-calculées · instantané') : raw(ms) + ' ms');
      return parts.join(' · ');
    }

    function usePool(result, primary, ms) {
      st.pool = result.rows;
      st.lastSummary = result;
      st.drawnSignature = '';
      redraw();
      if (!st.pool.length) notice(TEXTS.none);
      else notice(resultNotice(result, primary, ms));
    }

    async function compute(reference, options) {
      const opts = options || {};
      const key = requestKey(reference);
      if (opts.fresh) st.served = '';
      if (key === st.inFlight || key === st.served) return false;
      st.token += 1;
      const mine = st.token;
      st.inFlight = key;
      const started = deps.now();
      const feedback = deps.feedback();
      try {
        const seed = seedOf(reference);
        if (!seed) {
          st.pool = [];
          st.drawnSignature = '';
          redraw();
          notice(TEXTS.thinLive);
          st.inFlight = '';
          return false;
        }
        st.plan = D.planFor(deps.scene(), reference);
        deps.drawDirection();
        notice(TEXTS.quick);
        if (feedback) feedback.begin(TASK, TEXTS.task, TEXTS.taskDetail);
        const prepared = candidatesFor(seed);
        refreshStyles(prepared);
        const s = settings();
        let result;
        const primary = D.PRIMARY.includes(s.direction);
        if (primary) {
          result = buildIntents(prepared).ready[s.direction];
        } else {
          await deps.yieldToPage();
          if (mine !== st.token) return false;
          const ranked = D.rankPrepared(seed, prepared.list, s, rankOptions({ limit: POOL })).rows;
          const same = key === st.stability;
          result = finishList(ranked, same ? st.shown : null);
          result.fallback = 0;
        }
        if (mine !== st.token) return false;
        st.stability = key;
        st.served = key;
        st.inFlight = '';
        st.provisional = false;
        const ms = Math.round(deps.now() - started);
        usePool(result, primary, ms);
        if (feedback) feedback.finish(TASK, raw(st.shown.length) + ' proposition(s) · ' + raw(ms) + ' ms', 'good');
        return true;
      } catch (error) {
        if (mine !== st.token) return false;
        st.inFlight = '';
        st.provisional = true;
        st.drawnSignature = '';
        redraw();
        notice('Calcul interrompu : ' + raw((error && error.message) || error) + '. Dernières propositions conservées.');
        if (feedback) feedback.finish(TASK, TEXTS.failed, 'bad');
        return false;
      }
    }

    // A click on a primary intent never computes when that intent is ready.
    function switchIntent(direction, reference) {
      const before = st.shown.slice();
      const sameIntent = settings().direction === direction;
      deps.storeSetting('direction', direction);
      const ready = st.intents && st.prepared && st.intents.key === intentKey(st.prepared) ? st.intents.ready[direction] : null;
      if (D.PRIMARY.includes(direction) && ready && reference) {
        st.served = requestKey(reference);
        st.stability = st.served;
        usePool(ready, true, 0);
        const tone = intentTone(before, st.shown, sameIntent);
        setFeedback(direction, intentMessage(direction, tone, st.shown.length, words), tone === 'steady-same' ? 'steady' : tone);
        deps.drawDirection();
        return 'instant';
      }
      if (D.PRIMARY.includes(direction)) setFeedback(direction, '✓ ' + D.NAMES[direction] + ' appliquée · préparation initiale des propositions…', 'updated');
      deps.drawDirection();
      if (!reference) {
        clearRows();
        return 'no-reference';
      }
      return compute(reference, {}).then(() => {
        if (!D.PRIMARY.includes(direction)) {
          const tone = intentTone(before, st.shown, sameIntent);
          setFeedback(direction, intentMessage(direction, tone, st.shown.length, words), tone === 'steady-same' ? 'steady' : tone);
        }
        return 'computed';
      });
    }

    function setFeedback(direction, message, tone) {
      // Published in the current language; drawn from the French so a language change redraws it.
      st.feedback = { direction, message: tr(message), tone, stamp: Date.now() };
      deps.drawFeedback(Object.assign({}, st.feedback, { message }));
      deps.publish();
    }

    // Any other setting drops the intent pools and recomputes from the reference.
    function changeSetting(key, value, reference) {
      deps.storeSetting(key, value);
      if (key !== 'direction') st.intents = null;
      deps.drawDirection();
      if (!reference) {
        clearRows();
        return Promise.resolve(false);
      }
      return compute(reference, {});
    }

    function clearRows() {
      st.token += 1;
      st.inFlight = '';
      st.served = '';
      st.pool = [];
      st.shown = [];
      st.drawnSignature = '';
      deps.publish();
    }

    // Cancels the computation in flight and freezes the shown rows.
    function hold() {
      st.token += 1;
      st.inFlight = '';
      provisional();
    }

    function provisional() {
      if (st.provisional) return;
      st.provisional = true;
      st.drawnSignature = '';
      if (st.shown.length) redraw();
    }

    function final() {
      st.provisional = false;
    }

    function empty(text) {
      st.pool = [];
      st.drawnSignature = '';
      redraw();
      notice(text);
    }

    // A new set or another track list: nothing cached survives.
    function reset() {
      st.token += 1;
      Object.assign(st, { inFlight: '', served: '', stability: '', prepared: null, intents: null, previousTop: {}, styles: null, pool: [], drawnSignature: '' });
      st.sources = new WeakMap();
    }

    function forgetScene() {
      st.plan = null;
    }

    function view() {
      return {
        suggestions: st.shown.slice(0, 8).map((r) => Object.assign({}, r, { track: Object.assign({}, r.track) })),
        styleOptions: st.styles ? st.styles.rows.slice() : [],
        scenePlan: st.plan ? Object.assign({}, st.plan) : null,
        feedback: st.feedback ? Object.assign({}, st.feedback) : null,
        notice: st.notice,
        provisional: st.provisional,
        updating: !!st.inFlight,
      };
    }

    return {
      compute, switchIntent, changeSetting, hold, provisional, final, empty, reset, redraw, notice, forgetScene, view, clearRows,
      served: (reference) => requestKey(reference) === st.served,
      hasPool: () => st.pool.length > 0,
      shownCount: () => st.shown.length,
      poolSize: () => st.pool.length,
      shown: () => st.shown.slice(),
      plan: () => st.plan,
      finishTask: (text) => {
        const feedback = deps.feedback();
        if (feedback) feedback.finish(TASK, text, 'good');
      },
      summaryText: () => summaryText(settings(), words),
      sceneText: () => sceneText(settings(), st.plan, raw),
    };
  }

  root.VexMoraLiveSuggest = Object.freeze({ TEXTS, create, summaryText, sceneText, intentTone, intentMessage, styleOptionText });
})(typeof window !== 'undefined' ? window : globalThis);
