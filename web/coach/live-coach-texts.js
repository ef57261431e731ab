/* The eighteen coach texts of one render, in French; the page translates them.
   Titles and artists are handed over as data so the page never translates them.
   Pure: no page access. */
(function (root) {
  'use strict';

  const { known, titleOf, mmss } = root.VexMoraCoachCommon;

  const FIELDS = Object.freeze(['quality', 'outDeck', 'outSong', 'outMeta', 'inDeck', 'inSong', 'inMeta', 'route', 'planQuality',
    'countLabel', 'count', 'countContext', 'launchAt', 'launch', 'bass', 'finish', 'action', 'warnings']);

  // A text made of French parts and data parts: {parts: [{text} | {data}]}.
  const data = (value) => ({ data: String(value ?? '') });
  const song = (track) => {
    const title = titleOf(track);
    const artist = String((track && track.artist) || '').trim();
    return artist ? [data(artist), ' — ', data(title)] : [data(title)];
  };
  const meta = (track) => {
    if (!track) return 'BPM — · tonalité —';
    const bpm = Number(track.bpm);
    const key = String(track.key || '').trim();
    return [known(bpm) && bpm > 0 && track.bpm !== null && track.bpm !== '' ? `${Math.round(bpm * 10) / 10} BPM` : 'BPM —', ' · ',
      key ? data(key) : 'tonalité —'];
  };

  function readiness(s) {
    if (s.mixing) return 'Mix en cours : pas de nouvelle analyse ni de nouveau calcul avant le prochain morceau.';
    if (!s.hasAudio) return 'Module audio absent : installe aussi web/live-audio-structure.js.';
    if (!s.hasTiming) return 'Module de transition absent : installe aussi web/live-transition-timing.js.';
    if (!s.outgoing) return s.status === 'finished' ? 'Morceau précédent terminé : attends le nouveau titre confirmé.'
      : 'Identifie le morceau sortant (choisis ton deck si les deux jouent).';
    if (!s.outgoingAnalysis) return 'Analyse et associe le fichier du morceau sortant.';
    if (!s.upcoming) return 'Sélectionne le morceau suivant via « Préparer » ou NEXT.';
    if (!s.incomingAnalysis) return 'Analyse et associe le fichier du morceau entrant.';
    const advicePlan = s.advicePlan;
    if (advicePlan && advicePlan.status !== 'ready') return advicePlan.message || 'Repères insuffisants pour ce mix.';
    return 'Deux fichiers analysés · plan de transition disponible.';
  }

  function quality(s) {
    if (s.status === 'mixing') return 'MIX EN COURS';
    if (s.status === 'prepare-reference') return 'ENTRANT IDENTIFIÉ';
    if (s.upcoming && !s.incomingLoaded) return 'NEXT À CHARGER';
    if (s.provisional) return 'RÉFÉRENCE À VÉRIFIER';
    if (s.plan) {
      if (s.plan.status === 'metadata') return 'PLAN BPM · ESTIMÉ';
      return s.plan.gridReady === true ? 'PLAN AUDIO · GRILLE VÉRIFIÉE' : 'PLAN AUDIO · À CALER';
    }
    return { ready: 'CONSEIL · ESTIMÉ', waiting: 'CAPTURE ANCIENNE', 'choose-incoming': 'CHOIX ENTRANT', prepare: 'PRÉPARATION' }[s.status]
      || 'CHOIX DJ REQUIS';
  }

  function planQuality(s) {
    const plan = s.plan;
    if (!plan) {
      if (s.status === 'mixing') return 'MIX EN COURS';
      if (s.upcoming && !s.incomingLoaded) return 'NEXT NON CHARGÉ';
      if (s.status === 'waiting') return 'CAPTURE ANCIENNE';
      if (!s.outgoing) return 'RÉFÉRENCE REQUISE';
      if (!s.upcoming) return 'CIBLE REQUISE';
      if (!s.outgoingAnalysis || !s.incomingAnalysis) return 'ANALYSE REQUISE';
      return 'À VÉRIFIER';
    }
    const parts = [];
    if (plan.transitionLabel && known(plan.transitionScore)) parts.push(`TRANSITION ${plan.transitionLabel} · ${plan.transitionScore}/100 · `);
    if (plan.status === 'metadata') parts.push('ESTIMATION BPM · SANS ANALYSE AUDIO');
    else if (plan.gridReady === true) {
      parts.push(plan.xmlCorroborated === true ? 'GRILLES XML + AUDIO CORROBORÉES · TEMPS ESTIMÉ'
        : s.countdown !== null ? 'GRILLES VÉRIFIÉES · LIVE ESTIMÉ' : 'GRILLES VÉRIFIÉES · LIVE SUSPENDU');
    } else parts.push('REPÈRES AUDIO · GRILLES À VÉRIFIER');
    if (plan.riskLabel) parts.push(' · ', plan.riskLabel);
    return parts;
  }

  function countLabel(s) {
    if (s.status === 'mixing') return 'TRANSITION EN COURS';
    if (s.upcoming && !s.incomingLoaded) return 'CHARGE LE MORCEAU SUR UN DECK';
    if (s.incomingLoaded) return `LANCER LE DECK ${s.incomingDeck} DANS`;
    return s.upcoming ? 'LANCER LE PROCHAIN MORCEAU DANS' : 'LANCER LE SUIVANT DANS';
  }

  function countContext(s) {
    if (s.plan) {
      if (s.countdown === null) {
        return 'Compte à rebours suspendu : deck sortant non confirmé en lecture ou capture trop ancienne. Le timecode reste indicatif.';
      }
      return s.plan.status === 'metadata' ? 'ESTIMATION BPM · premier temps à vérifier à l’oreille.'
        : 'Capture du Bridge interpolée · repère musical à confirmer.';
    }
    if (s.status === 'mixing') {
      return 'Deux decks sont en lecture : charge le prochain morceau sur le deck libéré. Le chrono repartira pour le nouveau mix.';
    }
    if (s.upcoming && !s.incomingLoaded) {
      return 'Suggestion préparée : charge le morceau sur un deck Rekordbox. Le compteur démarrera après confirmation du Bridge.';
    }
    if (!s.connected) return 'Décompte suspendu : Bridge déconnecté.';
    if (s.status === 'waiting') return 'Décompte suspendu : en attente d’une nouvelle capture du Bridge.';
    return readiness(s);
  }

  function warnings(s) {
    const plan = s.plan;
    if (plan) {
      const list = (Array.isArray(plan.warnings) ? plan.warnings : []).filter((w) => typeof w === 'string' && w);
      const parts = [];
      if (plan.cueSummary) parts.push(plan.cueSummary, ' · ');
      list.forEach((w, i) => parts.push(...(i ? [' · '] : []), w));
      if (list.length) parts.push(' · ');
      if (plan.note) parts.push(plan.note);
      return parts;
    }
    if (s.status === 'mixing') {
      return 'Deux lectures confirmées par les compteurs. Le Coach attend qu’un deck soit libéré ; cela ne prouve pas les niveaux audio réellement entendus.';
    }
    if (s.upcoming && !s.incomingLoaded) {
      return 'Aucun compteur avant confirmation du chargement par le Bridge. Une sélection dans NEXT sert uniquement à préparer le prochain morceau.';
    }
    if (s.status === 'finished') return 'Ancien chronomètre arrêté. Un nouveau titre en lecture confirmée réarme le Coach.';
    return 'Aucun temps affiché sans fichiers correspondants ; la précision dépend des grilles vérifiées et des captures du Bridge.';
  }

  function action(plan) {
    const primary = plan && plan.action;
    if (!primary || !primary.label) return '';
    return ['CORRECTION CONSEILLÉE · ', primary.label, ...(primary.detail ? [' — ', primary.detail] : [])];
  }

  const label = (plan, field, seconds) => (plan && plan[field] ? plan[field] : plan && known(plan[seconds]) ? mmss(plan[seconds]) : '—');

  // `s` is the render's situation; see the engine's `situation`.
  function build(s) {
    const plan = s.plan;
    const out = s.outgoing;
    const texts = {
      quality: quality(s),
      outDeck: out ? `· DECK ${out.deck}${s.provisional ? ' · à confirmer' : ''}` : '· Deck à confirmer',
      outSong: out ? song(out) : s.status === 'mixing' ? 'Ancien lancement effectué · sortie en cours'
        : s.status === 'waiting' ? 'Capture Rekordbox ancienne' : 'Aucune référence confirmée',
      outMeta: meta(out),
      inDeck: s.incomingLoaded ? `· DECK ${s.incomingDeck}` : s.upcoming ? ['· ', s.targetSource || 'NEXT'] : '· NEXT / suggestion',
      inSong: s.upcoming ? song(s.upcoming) : s.status === 'mixing' ? 'Charge un nouveau morceau pour le prochain mix' : 'Prochain morceau à choisir',
      inMeta: meta(s.upcoming),
      route: s.route || 'Sélection DJ requise',
      planQuality: planQuality(s),
      countLabel: countLabel(s),
      count: plan ? (s.countdown === null ? '—' : mmss(s.countdown)) : s.status === 'mixing' ? 'MIX EN COURS' : '—',
      countContext: countContext(s),
      launchAt: plan && plan.launchLabel ? plan.launchLabel : '—',
      launch: plan && plan.launchLabel ? plan.launchLabel : '—',
      bass: plan && plan.bassSwapLabel ? plan.bassSwapLabel : '—',
      finish: plan && plan.finishLabel ? plan.finishLabel : '—',
      action: action(plan),
      warnings: warnings(s),
    };
    const clock = s.clock;
    if (clock && clock.phase === 'mixing') {
      const held = clock.plan || {};
      const bassLeft = known(clock.bassSeconds) && clock.bassSeconds > 0;
      const pause = clock.active ? '' : '❚❚ ';
      Object.assign(texts, {
        quality: 'MIX EN COURS · CHRONO ENTRANT',
        countLabel: bassLeft ? 'BASS SWAP DANS' : 'FIN DE TRANSITION DANS',
        count: [pause, mmss(bassLeft ? clock.bassSeconds : clock.finishSeconds)],
        countContext: clock.reason || 'Le timecode entrant continue le décompte après arrêt du sortant.',
        bass: label(held, 'bassSwapLabel', 'bassSwapAtSeconds'),
        finish: label(held, 'finishLabel', 'finishAtSeconds'),
      });
      if (s.clockOutgoing && s.clockIncoming) {
        Object.assign(texts, {
          route: `D${s.clockOutgoing.deck} → D${s.clockIncoming.deck} · TRANSITION EN COURS`,
          outDeck: `· DECK ${s.clockOutgoing.deck} · ANCIEN SORTANT`,
          outSong: song(s.clockOutgoing),
          inDeck: `· DECK ${s.clockIncoming.deck} · ENTRANT CONFIRMÉ`,
          inSong: song(s.clockIncoming),
        });
      }
    }
    return texts;
  }

  // The alternative windows of a plan, as parts.
  function alternatives(plan) {
    const list = plan && Array.isArray(plan.alternatives) ? plan.alternatives.filter((a) => a && typeof a === 'object') : [];
    const parts = [];
    for (const alt of list) {
      parts.push(alt.label || alt.basisLabel || 'Autre proposition');
      parts.push(alt.launchLabel || '—', ' · ', known(alt.bars) ? String(alt.bars) : '?', ' mesures');
      if (alt.transitionLabel && known(alt.transitionScore)) parts.push(alt.transitionLabel, ' ', `${alt.transitionScore}/100 · `);
      else if (alt.riskLabel) parts.push(alt.riskLabel, ' · ');
      parts.push(alt.detail || 'Alternative indicative, à confirmer à l’oreille.');
    }
    return parts;
  }

  // Joins the parts of a text untranslated (used without a text system).
  const plain = (value) => (Array.isArray(value) ? value : [value]).map((p) => (p && typeof p === 'object' ? p.data : String(p ?? ''))).join('');

  const api = Object.freeze({ FIELDS, build, alternatives, plain, readiness });
  root.VexMoraCoachTexts = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
