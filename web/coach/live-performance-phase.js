/* The performance phase of the outgoing track (entry, build, breath, peak,
   exit, or the transition itself) with a short forecast of the next one,
   from the deck position and the markers of the local analysis. Pure. */
(function (root) {
  'use strict';

  const { known, mmss } = root.VexMoraCoachCommon;

  const LABELS = Object.freeze({
    entry: 'ENTRÉE', build: 'CONSTRUCTION', breath: 'RESPIRATION', peak: 'PIC', exit: 'SORTIE', transition: 'TRANSITION EN COURS',
  });
  const MARKER_LEAD_S = 180;
  const ESTIMATE_LEAD_S = 90;

  const fmt = (seconds) => mmss(seconds);
  const score = (value) => Math.max(0, Math.min(100, Math.round(value)));
  const pick = (ready, yes, no) => (ready ? yes : no);

  function markersOf(analysis) {
    const raw = analysis && Array.isArray(analysis.markers) ? analysis.markers : [];
    return raw
      .filter((m) => m && typeof m.kind === 'string' && known(m.seconds))
      .map((m) => ({ kind: m.kind, seconds: m.seconds, c: known(m.confidence) ? Math.max(0, Math.min(1, m.confidence)) : 0.45 }))
      .sort((a, b) => a.seconds - b.seconds);
  }

  function transitionState(input) {
    let action = 'Suis le plan actif et prépare le bass swap au repère indiqué.';
    if (input.finishDone) action = 'Fin théorique atteinte : termine la sortie à l’oreille.';
    else if (input.bassDone) action = 'Repère Bass Swap atteint : vérifie le transfert des basses à l’oreille.';
    return {
      key: 'transition', label: LABELS.transition, confidence: 96, action,
      detail: 'Plan de transition déjà engagé · aucun nouveau plan ne doit remplacer le chrono actif.',
      source: 'Bridge + plan actif', next: null,
    };
  }

  function durationOf(track, analysis, elapsed) {
    if (analysis && known(analysis.durationSeconds) && analysis.durationSeconds > 0) return analysis.durationSeconds;
    for (const value of [track.durationSeconds, track.duration]) if (known(value) && value > 0) return value;
    return known(track.remainingSeconds) && track.remainingSeconds >= 0 ? elapsed + track.remainingSeconds : null;
  }

  function current(ctx) {
    const { elapsed, duration, remaining, markers, ready } = ctx;
    const state = (key, confidence, action, detail, source) => ({ key, label: LABELS[key], confidence: score(confidence), action, detail, source });
    const of = (kind) => markers.filter((m) => m.kind === kind);
    const position = duration ? (elapsed / duration) * 100 : null;
    const percent = position === null ? '' : String(Math.round(position));

    const outro = of('outro')[0];
    if (outro && elapsed >= outro.seconds - 3) {
      return state('exit', 62 + 34 * outro.c,
        pick(ready, 'NEXT est prêt : engage la transition au prochain repère propre.', 'Charge NEXT maintenant : la fenêtre de sortie est ouverte.'),
        `Outro probable depuis ${fmt(outro.seconds)} · morceau à ${fmt(elapsed)}.`, 'analyse locale · outro');
    }
    if (remaining !== null && duration && remaining <= Math.max(28, 0.12 * duration)) {
      return state('exit', 58,
        pick(ready, 'NEXT est prêt : prépare le lancement sur la prochaine phrase propre.', 'Charge NEXT maintenant : la fin du morceau approche.'),
        `Fin de morceau proche · ${fmt(remaining)} restantes.`, 'durée Rekordbox');
    }
    const intro = of('intro')[0];
    if (intro && elapsed <= intro.seconds + 2) {
      return state('entry', 60 + 32 * intro.c, 'Installe le groove et stabilise le morceau avant de forcer un nouveau mix.',
        `Fin d’intro probable vers ${fmt(intro.seconds)}.`, 'analyse locale · intro');
    }
    const lastBreak = of('break').filter((m) => m.seconds <= elapsed + 1.5).pop();
    const nextDrop = of('drop').find((m) => m.seconds > elapsed - 1.5);
    if (lastBreak && nextDrop && elapsed >= lastBreak.seconds - 2 && elapsed <= nextDrop.seconds + 2 && nextDrop.seconds - lastBreak.seconds <= 80) {
      return state('breath', 60 + 34 * Math.max(lastBreak.c, nextDrop.c),
        pick(ready, 'Fenêtre favorable : prépare ou engage la transition si NEXT est réellement prêt.', 'Fenêtre favorable : prépare NEXT maintenant.'),
        `Break probable ${fmt(lastBreak.seconds)} → drop ${fmt(nextDrop.seconds)}.`, 'analyse locale · break/drop');
    }
    const lastDrop = of('drop').filter((m) => m.seconds <= elapsed).pop();
    if (lastDrop && elapsed - lastDrop.seconds <= 32) {
      return state('peak', 58 + 34 * lastDrop.c,
        'Laisse vivre l’impact ; prépare la prochaine respiration ou sortie propre plutôt qu’un chevauchement immédiat.',
        `Drop probable à ${fmt(lastDrop.seconds)} · impact encore récent.`, 'analyse locale · drop');
    }
    if (position !== null && position <= 12) {
      return state('entry', 48, 'Installe le morceau et prépare la suite sans précipiter la transition.',
        `Début du morceau · position ${percent} %.`, 'progression temporelle');
    }
    if (position !== null && position >= 84) {
      return state('exit', 50,
        pick(ready, 'NEXT est prêt : surveille la prochaine fenêtre propre de sortie.', 'Charge NEXT : la dernière partie du morceau est engagée.'),
        `Dernière partie du morceau · position ${percent} %.`, 'progression temporelle');
    }
    return state('build', markers.length ? 60 : 46,
      pick(ready, 'Laisse monter la progression et garde NEXT prêt pour la prochaine respiration.', 'Laisse monter la progression et prépare NEXT.'),
      'Zone intermédiaire : aucun break/drop/outro suffisamment proche pour changer de phase. ',
      markers.length ? 'analyse locale' : 'progression temporelle');
  }

  function forecast(key, ctx) {
    const { elapsed, duration, markers, ready } = ctx;
    const of = (kind) => markers.filter((m) => m.kind === kind);
    const candidates = [];
    const add = (next, at, confidence, reason, source, advice, lead) => {
      if (!known(at) || at <= elapsed || at - elapsed < 1 || at - elapsed > lead) return;
      candidates.push({ key: next, label: LABELS[next], at, etaSeconds: Math.max(1, Math.round(at - elapsed)), confidence: score(confidence), reason, source, advice });
    };
    const firstAfter = (kind, from) => of(kind).find((m) => m.seconds > from);
    if (key === 'entry') {
      const intro = of('intro')[0];
      if (intro) {
        add('build', intro.seconds + 2, 58 + 34 * intro.c, 'Fin d’intro détectée.', 'analyse locale · intro',
          pick(ready, 'NEXT peut rester prêt, mais laisse le morceau s’installer.', 'Prépare NEXT sans précipiter le mix.'), MARKER_LEAD_S);
      } else if (duration) {
        add('build', 0.12 * duration, 42, 'Fin de zone d’entrée estimée.', 'progression temporelle', 'Laisse le groove se stabiliser.', ESTIMATE_LEAD_S);
      }
    } else if (key === 'breath') {
      const drop = firstAfter('drop', elapsed - 0.5);
      if (drop) add('peak', drop.seconds, 60 + 34 * drop.c, 'Drop à venir.', 'analyse locale · drop', 'Évite de lancer un nouveau mix juste avant l’impact.', MARKER_LEAD_S);
    } else if (key === 'peak') {
      const nextBreak = firstAfter('break', elapsed + 1);
      if (nextBreak) add('breath', nextBreak.seconds, 60 + 34 * nextBreak.c, 'Break à venir.', 'analyse locale · break', pick(ready, 'NEXT est prêt : vise cette respiration.', 'Prépare NEXT avant cette respiration.'), MARKER_LEAD_S);
      const outro = firstAfter('outro', elapsed);
      if (outro) add('exit', outro.seconds, 60 + 34 * outro.c, 'Outro à venir.', 'analyse locale · outro', pick(ready, 'NEXT est prêt : garde-le chargé pour la sortie.', 'Charge NEXT avant la sortie.'), MARKER_LEAD_S);
    } else if (key === 'build') {
      const nextBreak = firstAfter('break', elapsed);
      const drop = firstAfter('drop', elapsed);
      if (nextBreak) add('breath', nextBreak.seconds, 60 + 34 * nextBreak.c, 'Break à venir.', 'analyse locale · break', pick(ready, 'NEXT prêt : la respiration approche.', 'Prépare NEXT avant la respiration.'), MARKER_LEAD_S);
      else if (drop) add('peak', drop.seconds, 58 + 34 * drop.c, 'Drop à venir.', 'analyse locale · drop', 'Laisse monter : évite de couper juste avant le pic.', MARKER_LEAD_S);
      const outro = firstAfter('outro', elapsed);
      if (outro) add('exit', outro.seconds, 60 + 34 * outro.c, 'Outro à venir.', 'analyse locale · outro', pick(ready, 'NEXT est prêt : sortie prochaine.', 'Charge NEXT avant la sortie.'), MARKER_LEAD_S);
      if (!candidates.length && duration) add('exit', 0.84 * duration, 34, 'Dernière zone estimée du morceau.', 'progression temporelle', pick(ready, 'NEXT peut rester prêt.', 'Prépare NEXT.'), ESTIMATE_LEAD_S);
    }
    if (!candidates.length) return null;
    const { at, ...nearest } = candidates.reduce((best, c) => (c.at < best.at ? c : best));
    return nearest;
  }

  function evaluate(input) {
    const given = input && typeof input === 'object' ? input : {};
    if (given.mixing) return transitionState(given);
    const track = given.track && typeof given.track === 'object' ? given.track : null;
    if (!track || !known(track.elapsedSeconds) || track.elapsedSeconds < 0) return null;
    const elapsed = track.elapsedSeconds;
    const duration = durationOf(track, given.analysis, elapsed);
    const remaining = known(track.remainingSeconds) && track.remainingSeconds >= 0 ? track.remainingSeconds
      : duration ? Math.max(0, duration - elapsed) : null;
    const ctx = { elapsed, duration, remaining, markers: markersOf(given.analysis), ready: !!given.incomingReady };
    const phase = current(ctx);
    phase.next = phase.key === 'exit' ? null : forecast(phase.key, ctx);
    return phase;
  }

  const api = Object.freeze({ evaluate, fmt, LABELS });
  root.VexMoraPerformancePhase = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
