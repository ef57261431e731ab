// Guards over the arc of a set: weakest transition, artist and version
// repeats, energy reversals, genre order and the roles of the first and last
// tracks. Each guard gives a penalty for one candidate appended to a partial
// set and statistics over a finished list, from the same rules.

function finiteOr(value, fallback) {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function vmTransitionFloorV1416(c) {
  if (!c || c.direction === 'free') return 0;
  if (c.level === 'easy') return 70;
  if (c.level === 'open') return 54;
  return c.direction === 'festival' ? 58 : 62;
}

function vmSetCoherenceStatsV1416(list) {
  const tracks = Array.isArray(list) ? list : [];
  let sum = 0;
  let worst = null;
  let worstIndex = -1;
  let bpmMax = 0;
  let energyMax = 0;
  for (let i = 1; i < tracks.length; i += 1) {
    const score = transition(tracks[i - 1], tracks[i]);
    sum += score;
    if (worst === null || score < worst) {
      worst = score;
      worstIndex = i - 1;
    }
    bpmMax = Math.max(bpmMax, bpmDist(tracks[i - 1]?.bpm, tracks[i]?.bpm));
    energyMax = Math.max(energyMax, Math.abs(energy(tracks[i]) - energy(tracks[i - 1])));
  }
  const count = Math.max(0, tracks.length - 1);
  return { average: count ? roundHalfUp(sum / count) : null, worst, worstIndex, bpmMax, energyMax, count };
}

function vmBeamQualityV1416(path) {
  const worst = finiteOr(path?.worstTransition, 100);
  const average = path?.transitionCount ? path.transitionSum / path.transitionCount : 100;
  return { worst, average };
}

// Artists ------------------------------------------------------------------

const ARTIST_SEPARATOR = /\s+(?:feat\.?|ft\.?|featuring|vs\.?|x)\s+|[,;&+]/i;
const NO_LEAD_ARTISTS = new Set(['various artists', 'va', 'unknown artist', 'artiste inconnu']);

// Blanks collapsed first: the separator pattern would rescan long runs of them.
const leadArtistOf = memoByRawText((raw) => {
  const text = raw.trim().replace(/\s+/g, ' ');
  if (!text) return '';
  const first = text.split(ARTIST_SEPARATOR)[0];
  const lead = normText(first.trim() ? first : text);
  return !lead || NO_LEAD_ARTISTS.has(lead) ? '' : lead;
});

function vmLeadArtistV1417(t) {
  return leadArtistOf(t?.artist);
}

function vmArtistRotationWindowV1417(c) {
  if (c?.direction === 'free') return 0;
  if (c?.direction === 'techno') return 3;
  if (c?.direction === 'festival' || c?.level === 'open') return 5;
  return 4;
}

// The smallest distance back (1..window) at which `same` holds, 0 when none.
function lookBack(list, window, same) {
  const tracks = Array.isArray(list) ? list : [];
  const reach = Math.min(window, tracks.length);
  for (let d = 1; d <= reach; d += 1) if (same(tracks[tracks.length - d])) return d;
  return 0;
}

function vmArtistRepeatDistanceV1417(list, t, window) {
  const lead = vmLeadArtistV1417(t);
  if (!lead || !window) return 0;
  return lookBack(list, window, (other) => vmLeadArtistV1417(other) === lead);
}

const ARTIST_FACTORS = [0, 3, 2, 1.45];

function artistPenaltyAt(distance, style) {
  if (!distance) return 0;
  const base = Math.max(8, Number(style?.artistPenalty) || 18);
  return roundHalfUp(base * (ARTIST_FACTORS[distance] ?? 1));
}

function vmArtistRotationPenaltyV1417(list, t, c, style) {
  return artistPenaltyAt(vmArtistRepeatDistanceV1417(list, t, vmArtistRotationWindowV1417(c)), style);
}

// Each track checked against the tracks before it.
function repeatStats(list, window, distanceOf, penaltyOf, pairOf) {
  const stats = { window, close: 0, immediate: 0, penalty: 0, minGap: 0 };
  const tracks = Array.isArray(list) ? list : [];
  if (!window) return stats;
  for (let i = 1; i < tracks.length; i += 1) {
    const before = tracks.slice(Math.max(0, i - window), i);
    const d = distanceOf(before, tracks[i]);
    if (!d) continue;
    stats.close += 1;
    if (d === 1) stats.immediate += 1;
    stats.minGap = stats.minGap ? Math.min(stats.minGap, d) : d;
    stats.penalty += penaltyOf(d);
    pairOf?.(i - d, i);
  }
  return stats;
}

function vmArtistRotationStatsV1417(list, c, style) {
  const window = vmArtistRotationWindowV1417(c);
  return repeatStats(list, window, (before, t) => vmArtistRepeatDistanceV1417(before, t, window),
    (d) => artistPenaltyAt(d, style));
}

// Energy ---------------------------------------------------------------------

function vmEnergyWhiplashPenaltyV1418(list, t, targetEnergy, c) {
  const tracks = Array.isArray(list) ? list : [];
  if (!c || c.direction === 'free' || tracks.length < 2) return 0;
  const a = tracks[tracks.length - 2];
  const b = tracks[tracks.length - 1];
  const d1 = energy(b) - energy(a);
  const d2 = energy(t) - energy(b);
  if (Math.abs(d1) < 8 || Math.abs(d2) < 8 || d1 * d2 >= 0) return 0;
  const ta = a?.setTargetEnergy;
  const tb = b?.setTargetEnergy;
  const tc = targetEnergy;
  if ([ta, tb, tc].every((v) => typeof v === 'number' && Number.isFinite(v))
    && Math.abs(tb - ta) >= 4 && Math.abs(tc - tb) >= 4 && (tb - ta) * (tc - tb) < 0) return 0;
  const severity = Math.min(Math.abs(d1), Math.abs(d2)) - 7;
  const m = c.direction === 'festival' ? 0.55 : c.direction === 'melodic' ? 0.7 : 0.9;
  return Math.max(0, roundHalfUp(severity * m));
}

function vmEnergyArcStatsV1418(list, c) {
  const tracks = Array.isArray(list) ? list : [];
  const stats = { whiplash: 0, largeJumps: 0, maxJump: 0, targetDeviation: 0, penalty: 0 };
  let deviation = 0;
  let targeted = 0;
  for (let i = 0; i < tracks.length; i += 1) {
    const t = tracks[i];
    const e = energy(t);
    const target = finiteOr(t?.setTargetEnergy, null);
    if (target !== null) {
      deviation += Math.abs(e - target);
      targeted += 1;
    }
    if (i >= 1) {
      const jump = Math.abs(e - energy(tracks[i - 1]));
      stats.maxJump = Math.max(stats.maxJump, jump);
      if (jump > 18) stats.largeJumps += 1;
    }
    if (i >= 2) {
      const penalty = vmEnergyWhiplashPenaltyV1418(tracks.slice(i - 2, i), t, target ?? e, c);
      if (penalty) {
        stats.whiplash += 1;
        stats.penalty += penalty;
      }
    }
  }
  stats.maxJump = roundHalfUp(stats.maxJump);
  stats.targetDeviation = targeted ? roundHalfUp(deviation / targeted) : 0;
  return stats;
}

// Genre order ------------------------------------------------------------------

function vmGenreArcIndexV1419(t, selectors, expected) {
  let best = -1;
  const list = Array.isArray(selectors) ? selectors : [];
  const hasExpected = typeof expected === 'number' && expected >= 0;
  for (let i = 0; i < list.length; i += 1) {
    if (!matchesGenGenre(t, list[i])) continue;
    if (!hasExpected) return i;
    if (best < 0 || Math.abs(i - expected) < Math.abs(best - expected)) best = i;
  }
  return best;
}

function genreArcOn(selectors, c) {
  return !!c && c.direction !== 'free' && !c.journey && Array.isArray(selectors) && selectors.length >= 2;
}

function vmGenreArcPenaltyV1419(list, t, selectors, aimed, c) {
  if (!genreArcOn(selectors, c)) return 0;
  const expected = selectors.indexOf(aimed);
  const current = vmGenreArcIndexV1419(t, selectors, expected);
  if (current < 0) return 0;
  const tracks = Array.isArray(list) ? list : [];
  const previous = tracks.length ? vmGenreArcIndexV1419(tracks[tracks.length - 1], selectors, current) : -1;
  let penalty = 0;
  if (previous >= 0 && current < previous) penalty += 28 * (previous - current);
  if (previous >= 0 && current > previous + 1) penalty += 10 * (current - previous - 1);
  if (expected >= 0 && current !== expected) penalty += 7 * Math.abs(current - expected);
  return penalty;
}

function vmGenreArcStatsV1419(list, selectors, c) {
  const stats = { enabled: false, reversals: 0, skips: 0, mismatch: 0, penalty: 0 };
  if (!genreArcOn(selectors, c)) return stats;
  stats.enabled = true;
  const tracks = Array.isArray(list) ? list : [];
  const n = tracks.length;
  let previous = -1;
  for (let i = 0; i < n; i += 1) {
    const progress = n <= 1 ? 0 : i / (n - 1);
    const expected = Math.min(selectors.length - 1, Math.floor(progress * selectors.length));
    const index = vmGenreArcIndexV1419(tracks[i], selectors, expected);
    if (index < 0) continue;
    if (previous >= 0 && index < previous) stats.reversals += 1;
    if (previous >= 0 && index > previous + 1) stats.skips += 1;
    if (index !== expected) stats.mismatch += 1;
    stats.penalty += vmGenreArcPenaltyV1419(tracks.slice(0, i), tracks[i], selectors, selectors[expected], c);
    previous = index;
  }
  return stats;
}

// Versions of one title ----------------------------------------------------------

const VERSION_WORDS = '(?:remix|edit|mix|version|extended|radio|club|bootleg|rework|vip|instrumental|acapella|a\\s+cappella|intro|outro|remaster(?:ed)?|original)';
const PUBLISHING_WORDS = '(?:official\\s+(?:video|audio)|lyrics?(?:\\s+video)?|visualizer|out\\s+now|free\\s+download)';
const VERSION_WORD = new RegExp(VERSION_WORDS, 'i');
const PUBLISHING_WORD = new RegExp(PUBLISHING_WORDS, 'i');
const VERSION_SEGMENT = new RegExp(`\\s*[-–—|:]\\s*[^-–—|:]*${VERSION_WORDS}[^-–—|:]*$`, 'i');
const TRAILING_VERSION = /\s+(?:original(?:\s+mix)?|extended(?:\s+mix)?|radio(?:\s+edit|\s+mix)?|club(?:\s+mix|\s+edit)?|instrumental|acapella|a\s+cappella|bootleg|rework|remaster(?:ed)?|vip(?:\s+mix)?|intro|outro)\s*$/i;
const TRAILING_PUBLISHING = new RegExp(`\\s*(?:[-–—|:]\\s*)?${PUBLISHING_WORDS}\\s*$`, 'i');
const REMIX_TAIL_CHARS = /[a-z0-9 ._'’-]/;

function isOpener(c) { return c === '(' || c === '['; }
function isCloser(c) { return c === ')' || c === ']'; }

// Bracketed parts holding a word, each replaced (with the blanks around it) by
// one blank. A part runs from an opener to the first closer after it; of the
// openers before one closer only the first can match first, and when its part
// holds no word the shorter parts inside it hold none either, so every
// character is looked at a bounded number of times.
function removeBracketed(text, word) {
  let out = '';
  let from = 0;
  let i = 0;
  while (i < text.length) {
    if (!isOpener(text[i])) { i += 1; continue; }
    let close = i + 1;
    while (close < text.length && !isCloser(text[close])) close += 1;
    if (close >= text.length) break;
    if (!word.test(text.slice(i + 1, close))) { i = close + 1; continue; }
    let start = i;
    while (start > from && /\s/.test(text[start - 1])) start -= 1;
    let end = close + 1;
    while (end < text.length && /\s/.test(text[end])) end += 1;
    out += text.slice(from, start) + ' ';
    from = end;
    i = end;
  }
  return out + text.slice(from);
}

// A trailing "<words> remix" or "<words> edit": from the leftmost blank of the
// run of name characters before the word (white space already collapsed).
function removeRemixTail(text) {
  const body = text.replace(/\s+$/, '');
  const tail = body.slice(-6);
  const match = /\s(?:remix|edit)$/i.exec(tail);
  if (!match) return text;
  const space = body.length - tail.length + match.index;
  let start = space;
  for (let i = space - 1; i >= 0 && REMIX_TAIL_CHARS.test(text[i]); i -= 1) if (text[i] === ' ') start = i;
  return text.slice(0, start) + ' ';
}

function stripAccents(text) {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

// White space is collapsed first so that no pattern can backtrack over long
// runs of blanks; the folded result is the same.
const canonicalTitleOf = memoByRawText((raw) => {
  const name = raw.trim();
  if (!name) return '';
  let text = stripAccents(name.toLowerCase()).replace(/\s+/g, ' ');
  text = removeBracketed(text, VERSION_WORD);
  text = removeBracketed(text, PUBLISHING_WORD);
  text = text.replace(VERSION_SEGMENT, ' ');
  text = text.replace(TRAILING_VERSION, ' ');
  text = removeRemixTail(text);
  text = text.replace(TRAILING_PUBLISHING, ' ');
  return normText(text) || normText(name);
});

function vmCanonicalTitleV1420(t) {
  return canonicalTitleOf(t?.name);
}

function vmSameTrackFamilyV1420(a, b) {
  const title = vmCanonicalTitleV1420(a);
  if (!title || title !== vmCanonicalTitleV1420(b)) return false;
  if (title.split(' ').length >= 3 || title.length >= 18) return true;
  const lead = vmLeadArtistV1417(a);
  return !!lead && lead === vmLeadArtistV1417(b);
}

function vmTrackVersionWindowV1420(c) {
  if (c?.direction === 'free') return 0;
  return c?.direction === 'techno' ? 6 : 8;
}

function vmTrackVersionDistanceV1420(list, t, window) {
  if (!window || !vmCanonicalTitleV1420(t)) return 0;
  return lookBack(list, window, (other) => vmSameTrackFamilyV1420(other, t));
}

function versionPenaltyAt(d) {
  if (!d) return 0;
  if (d === 1) return 96;
  if (d <= 3) return 68;
  return d <= 5 ? 42 : 24;
}

function vmTrackVersionPenaltyV1420(list, t, c) {
  return versionPenaltyAt(vmTrackVersionDistanceV1420(list, t, vmTrackVersionWindowV1420(c)));
}

function vmTrackVersionStatsV1420(list, c) {
  const window = vmTrackVersionWindowV1420(c);
  const pairs = [];
  const stats = repeatStats(list, window, (before, t) => vmTrackVersionDistanceV1420(before, t, window), versionPenaltyAt,
    (from, to) => pairs.push({ from, to, title: vmCanonicalTitleV1420(list[to]) }));
  return { ...stats, pairs };
}

// Opening and closing roles --------------------------------------------------------

function vmEndpointRoleEnabledV1421(c) {
  return !!c && c.direction !== 'free' && c.narrative !== 'none';
}

function vmEndpointRoleFitV1421(t, phaseId) {
  const phase = VM_PHASES.find((p) => p.id === phaseId);
  if (!phase || !audioMeasured(t)) return null;
  const fit = vmRoleFit(t, phase);
  return Number.isFinite(fit) ? vmClamp(fit, 0, 100) : null;
}

function vmEndpointRolePenaltyV1421(t, pos, limit, c) {
  if (!vmEndpointRoleEnabledV1421(c) || limit < 2) return 0;
  const phase = pos === 0 ? 'intro' : pos === limit - 1 ? 'finale' : '';
  const fit = phase ? vmEndpointRoleFitV1421(t, phase) : null;
  if (fit === null || fit >= 55) return 0;
  return Math.min(34, (55 - fit) * 0.7);
}

function vmEndpointRoleStatsV1421(list, c) {
  const tracks = Array.isArray(list) ? list : [];
  if (tracks.length < 2 || !vmEndpointRoleEnabledV1421(c)) {
    return { enabled: false, start: null, end: null, known: 0, weak: 0, quality: 0 };
  }
  const start = vmEndpointRoleFitV1421(tracks[0], 'intro');
  const end = vmEndpointRoleFitV1421(tracks[tracks.length - 1], 'finale');
  const stats = { enabled: true, start, end, known: 0, weak: 0, quality: 0 };
  for (const fit of [start, end]) {
    if (fit === null) continue;
    stats.known += 1;
    stats.quality += fit - 50;
    if (fit < 45) stats.weak += 1;
  }
  stats.quality = Math.round(stats.quality * 10) / 10;
  return stats;
}
