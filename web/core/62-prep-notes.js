// Preparation advice for two neighbouring tracks: the cue note of a passage,
// the reason line of a replacement, the window a linking track would need and
// the card shown when the library holds none.

const CUES_SHOWN = 6;
const CAMELOT_WHEEL = Array.from({ length: 24 }, (_, i) => `${(i >> 1) + 1}${i % 2 ? 'B' : 'A'}`);

function positiveBpm(t) {
  const n = Number(t?.bpm);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

function cueLine(t) {
  const cues = cleanCues(t?.cuePoints);
  if (!cues.length) return 'aucun repère importé';
  let line = cues.slice(0, CUES_SHOWN).map((cue) => `${dataText(cue.name)} ${clock(cue.start)}`).join(' · ');
  if (cues.length > CUES_SHOWN) line += ` · ${cues.length} repères au total`;
  return line;
}

function barLine(t) {
  const pieces = [];
  const segments = cleanGrid(t?.beatGrid).length;
  if (segments) pieces.push(`<span>${segments} segment(s) de grille XML.</span> `);
  const bpm = positiveBpm(t);
  if (bpm) {
    pieces.push(`<span>À ${dataText(t.bpm)} BPM : 16 mesures en 4/4 ≈ ${(64 * 60 / bpm).toFixed(1)} s ; 32 mesures ≈ ${(128 * 60 / bpm).toFixed(1)} s.</span> `);
  }
  pieces.push('<span>Durées indicatives, aucun drop détecté automatiquement.</span>');
  return pieces.join('');
}

function cueAssistance(a, b) {
  const parts = [a, b].map((t) => `<p>${dataText(t?.name)} : <span>${cueLine(t)}</span></p><p class="small">${barLine(t)}</p>`);
  return `<div class="cueAssistance"><strong>Repères de préparation</strong>${parts.join('')}</div>`;
}

function swapReason(current, candidate) {
  const gap = Math.abs(energy(candidate) - energy(current));
  const timbre = audioMeasured(current) && audioMeasured(candidate) ? 'timbre mesuré pris en compte' : 'timbre non mesuré';
  return `Intensité : ${gap} points d’écart · ${timbre}`;
}

function bridgeSpec(a, b) {
  const jump = constructionJump(normalizeStudio(S.studio));
  const ba = positiveBpm(a);
  const bb = positiveBpm(b);
  const keys = CAMELOT_WHEEL.filter((key) => validHarmony(a, { key }) && validHarmony({ key }, b));
  return {
    min: Math.max(ba - jump, bb - jump),
    max: Math.min(ba + jump, bb + jump),
    keys,
    known: ba > 0 && bb > 0 && knownKey(a) && knownKey(b),
  };
}

function genreOrMark(t) {
  const genre = String(t?.genre ?? '').trim();
  return `<span data-i18n-ignore>${genre ? dataText(genre) : '?'}</span>`;
}

function missingBridgeCard(a, b) {
  const spec = bridgeSpec(a, b);
  let advice;
  if (!spec.known) advice = 'Complète les BPM et tonalités pour calculer une liaison.';
  else if (spec.min <= spec.max && spec.keys.length) {
    advice = `Rechercher entre ${spec.min.toFixed(1)} et ${spec.max.toFixed(1)} BPM · tonalités ${spec.keys.join(', ')}.`;
  } else advice = 'Un seul morceau ne suffit pas avec ces contraintes de tempo et de tonalité. Prévoir plusieurs étapes ou revoir le passage.';
  return '<div class="warnbox"><strong>Il manque un morceau de liaison</strong>'
    + `<p>${advice}</p>`
    + `<p><span>Direction :</span> ${genreOrMark(a)} → ${genreOrMark(b)}. <span>Vérifier aussi la continuité du style à l’écoute.</span></p>`
    + '<p class="small">Aucune piste fictive ne sera ajoutée ni exportée.</p>'
    + '<button type="button" class="btn" id="bridgeDiscover" data-vm-safe-managed>Chercher dans Découverte</button></div>';
}
