/* What could come next after the reference track: the DJ's direction settings,
   the direction-aware score, the genre guard, diversity among near-equal rows,
   a list that does not jump at every capture, the pivot style options, the
   place of the reference in the prepared set and the matcher of tracks
   already played. Pure: the engine hands in the transition score, the track
   sources and the local-file status. */
(function (root) {
  'use strict';

  const DEFAULT = Object.freeze({ direction: 'rise', targetEnergy: 75, mode: 'hybrid', source: 'all', styleTarget: '' });
  const CHOICES = {
    direction: ['rise', 'hold', 'peak', 'down', 'breath', 'change'],
    mode: ['hybrid', 'free', 'guided'],
    source: ['all', 'local', 'streaming'],
  };
  const PRIMARY = Object.freeze(['rise', 'hold', 'down']);
  const NAMES = Object.freeze({
    rise: 'Impulsion', hold: 'Continuité', peak: 'Impact', down: 'Respiration', breath: 'Respiration profonde', change: 'Pivot libre',
  });
  const CAPITALS = Object.freeze({ rise: 'IMPULSION', hold: 'CONTINUITÉ', down: 'RESPIRATION' });
  const PLANNED_BONUS = Object.freeze({ guided: 32, hybrid: 18, free: 0 });
  const SYSTEM_FOLDERS = new Set(['$recycle.bin', 'system volume information', '$extend', '$rmmetadata', '$winreagent', 'recycler', 'recycled']);
  const UNAVAILABLE = new Set(['missing', 'ambiguous', 'inaccessible', 'unchecked']);
  const NO_ARTIST = new Set(['various artists', 'va', 'unknown artist', 'artiste inconnu']);

  const clamp = (n, lo, hi) => Math.min(hi, Math.max(lo, n));
  const num = (v) => {
    const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN;
    return Number.isFinite(n) ? n : 0;
  };
  const intIn = (v, lo, hi, fallback) => (Number.isInteger(v) && v >= lo ? Math.min(hi, v) : fallback);

  function settings(raw) {
    const input = raw && typeof raw === 'object' ? raw : {};
    const out = Object.assign({}, DEFAULT);
    for (const [key, allowed] of Object.entries(CHOICES)) if (allowed.includes(input[key])) out[key] = input[key];
    const energy = Number(input.targetEnergy);
    if (input.targetEnergy !== null && input.targetEnergy !== '' && Number.isFinite(energy)) {
      out.targetEnergy = clamp(Math.round(energy), 1, 100);
    }
    if (typeof input.styleTarget === 'string') out.styleTarget = input.styleTarget.trim().slice(0, 80);
    return out;
  }

  // ---- texts and identities ---------------------------------------------

  function stripMarks(value) {
    return String(value ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
  }

  function text(value) {
    return stripMarks(value).replace(/[^\p{L}\p{N}]+/gu, ' ').trim();
  }

  const titleOf = (t) => (t ? t.name || t.title || '' : '');

  // Libraries keep their track records: the key is remembered per record while its fields stay.
  const identities = new WeakMap();
  function identity(track) {
    if (!track) return '|';
    const artist = track.artist;
    const title = titleOf(track);
    const known = typeof track === 'object' ? identities.get(track) : null;
    if (known && known.artist === artist && known.title === title) return known.key;
    const key = text(artist) + '|' + text(title);
    if (typeof track === 'object') identities.set(track, { artist, title, key });
    return key;
  }

  const genreTexts = new Map();
  function genreText(genre) {
    const raw = String(genre ?? '');
    let out = genreTexts.get(raw);
    if (out === undefined) {
      out = text(raw);
      if (genreTexts.size > 4096) genreTexts.clear();
      genreTexts.set(raw, out);
    }
    return out;
  }

  function energy(track) {
    if (!track) return 50;
    for (const field of ['energy', 'audioIntensity']) {
      const n = num(track[field]);
      if (n > 0 && n <= 100) return Math.round(n);
    }
    const bpm = num(track.bpm) || 120;
    const genre = text(track.genre);
    let value = Math.round((bpm - 85) * 1.25);
    if (/hard|peak|techno|dnb|drum|bass/.test(genre)) value += 10;
    if (/deep|ambient|chill|downtempo/.test(genre)) value -= 10;
    return clamp(value, 15, 95);
  }

  const longWords = (value) => new Set(value.split(' ').filter((w) => w.length >= 4));

  function styleAffinity(target, genre) {
    const a = text(target);
    const b = text(genre);
    if (!a || !b) return 0;
    if (a === b) return 1;
    if ((a.includes(b) && b.length >= 4) || (b.includes(a) && a.length >= 4)) return 0.86;
    const other = longWords(b);
    let shared = 0;
    for (const word of longWords(a)) if (other.has(word)) shared += 1;
    return shared ? Math.min(0.72, 0.48 + 0.12 * shared) : 0;
  }

  // Per track record, while its artist and title stay: the list helpers read them for every ranking.
  const facts = new WeakMap();
  function factsOf(track) {
    if (!track || typeof track !== 'object') return { lead: leadOf(track), family: familyOf(track) };
    const artist = track.artist;
    const title = titleOf(track);
    let known = facts.get(track);
    if (!known || known.artist !== artist || known.title !== title) {
      known = { artist, title, lead: leadOf(track), family: null };
      facts.set(track, known);
    }
    if (known.family === null) known.family = familyOf(track, known.lead);
    return known;
  }

  const leadArtist = (track) => factsOf(track).lead;
  const trackFamilyKey = (track) => factsOf(track).family;

  function leadOf(track) {
    const artist = String((track && track.artist) || '');
    const cut = artist.split(/\s(?:feat\.?|ft\.?|featuring|vs\.?|x)\s|[,;&+]/i)[0];
    const lead = text(cut);
    return NO_ARTIST.has(lead) ? '' : lead;
  }

  const VERSION = /\b(?:remix|edit|mix|version|extended|radio|club|bootleg|rework|vip|instrumental|acapella|a cappella|intro|outro|remaster|remastered|original)\b/;
  const VIDEO = /\b(?:official video|official audio|lyrics video|lyrics|visualizer|out now|free download)\b/;
  const TRAILING_VERSION = /\s+(?:original mix|original|extended mix|extended|radio edit|radio mix|radio|club mix|club edit|club|instrumental|acapella|a cappella|bootleg|rework|remastered|remaster|vip mix|vip|intro|outro)\s*$/;
  const TRAILING_REMIX = /\s+(?:\S+\s+)?(?:remix|edit)\s*$/;
  const TRAILING_VIDEO = /\s+(?:official video|official audio|lyrics video|lyrics|visualizer|out now|free download)\s*$/;

  function canonicalTitle(track) {
    const raw = stripMarks(titleOf(track));
    let title = raw.replace(/[([]([^)\]]*)[)\]]/g, (whole, inner) => (VERSION.test(inner) || VIDEO.test(inner) ? ' ' : whole));
    const tail = /^(.*)(?:\s-\s|–|—|\||:)([^–—|:]*)$/.exec(title);
    if (tail && tail[1].trim() && (VERSION.test(tail[2]) || VIDEO.test(tail[2]))) title = tail[1];
    title = title.trim();
    for (let before = ''; before !== title;) {
      before = title;
      title = title.replace(TRAILING_VERSION, '').replace(TRAILING_REMIX, '').replace(TRAILING_VIDEO, '').trim();
    }
    return text(title) || text(raw);
  }

  function familyOf(track, knownLead) {
    const title = canonicalTitle(track);
    if (title.split(' ').filter(Boolean).length >= 3 || title.length >= 18) return title;
    const lead = knownLead === undefined ? leadOf(track) : knownLead;
    return lead ? lead + '|' + title : title;
  }

  // ---- the local file rule ----------------------------------------------

  const isAbsolute = (path) => /^[a-z]:[\\/]/i.test(path) || path.startsWith('\\\\') || path.startsWith('/');

  function decoded(value) {
    try {
      return decodeURIComponent(value);
    } catch {
      return value;
    }
  }

  function inSystemFolder(path) {
    let value = decoded(String(path ?? '')).replace(/\\/g, '/');
    if (/^file:\/\//i.test(value)) value = value.slice('file://'.length).replace(/^[^/]*/, '');
    return value.split('/').some((part) => SYSTEM_FOLDERS.has(part.replace(/[. ]+$/, '').toLowerCase()));
  }

  // Usable: "found", or "unchecked" but known to the restored folder index at a
  // safe absolute path. Only "found" is verified.
  function localFile(file, track) {
    const status = file && file.status;
    const path = String((file && file.entry && file.entry.absolutePath) || (file && file.path) || '').trim();
    if (status === 'found') return { usable: true, verified: true, path };
    const known = !!file && file.known === true && !!path && isAbsolute(path);
    if (status === 'unchecked' && known && !inSystemFolder(path) && !inSystemFolder(track && track.location)) {
      return { usable: true, verified: false, path };
    }
    return { usable: false, verified: false, path: '' };
  }

  function fileUnavailable(file, track) {
    return !!file && UNAVAILABLE.has(file.status) && !localFile(file, track).usable;
  }

  // ---- scores -----------------------------------------------------------

  function scoreTarget(base, from, candidate, rawSettings) {
    return scoreWith(base, energy(from), from && from.genre, candidate, energy(candidate), settings(rawSettings));
  }

  // The score with normalised settings and both energies known.
  function scoreWith(base, c, fromGenre, candidate, e, s) {
    let goal = s.targetEnergy;
    let bonus = 0;
    if (s.direction === 'rise') {
      goal = Math.max(goal, Math.min(100, c + 6));
      if (e < c - 2) bonus -= 13;
      else if (e > c + 2) bonus += 7;
    } else if (s.direction === 'hold') {
      goal = c;
    } else if (s.direction === 'peak') {
      goal = Math.max(goal, 88);
      if (e >= 88) bonus += 7;
    } else if (s.direction === 'down') {
      goal = Math.min(goal, Math.max(15, c - 8));
      if (e > c + 3) bonus -= 14;
    } else if (s.direction === 'breath') {
      goal = Math.min(goal, Math.max(28, c - 12));
      if (e > c + 3) bonus -= 18;
    } else if (s.direction === 'change') {
      const genre = genreText(candidate && candidate.genre);
      if (genre && genre !== genreText(fromGenre)) bonus += 8;
    }
    let styleFit = 0;
    if (s.styleTarget) {
      styleFit = styleAffinity(s.styleTarget, candidate && candidate.genre);
      if (styleFit >= 0.98) bonus += 30;
      else if (styleFit >= 0.72) bonus += 22;
      else if (styleFit >= 0.48) bonus += 12;
      else bonus -= 20;
    }
    const fit = clamp(100 - Math.abs(e - goal) * 1.8, 0, 100);
    return { rank: 0.72 * num(base) + 0.28 * fit + bonus, energy: e, energyFit: Math.round(fit), goal, styleFit, bonus };
  }

  function bpmCompatible(seedBpm, candidateBpm) {
    const s = num(seedBpm);
    const c = num(candidateBpm);
    if (!s || !c) return true;
    return Math.abs(s - c) <= 24 || Math.abs(2 * c - s) <= 16 || Math.abs(c / 2 - s) <= 16;
  }

  function tempoGap(a, b) {
    const x = num(a);
    const y = num(b);
    if (!x || !y) return 8;
    return Math.min(Math.abs(x - y), Math.abs(2 * x - y), Math.abs(x - 2 * y));
  }

  // ---- candidates and ranking -------------------------------------------

  function sourceOf(track, options) {
    const cache = options && options.sourceCache;
    if (cache && cache.has(track)) return cache.get(track);
    const read = options && typeof options.trackSource === 'function' ? options.trackSource(track) : null;
    const source = read && typeof read === 'object' ? read : { type: 'unknown', provider: '', label: '' };
    if (cache) cache.set(track, source);
    return source;
  }

  // Long passes below are generators of steps, so that a screen can run them
  // in slices between tasks; `drain` runs them in one go.
  const SLICE_EVERY = 256;
  const sliceDue = (i) => i % SLICE_EVERY === SLICE_EVERY - 1;

  function drain(steps) {
    let step = steps.next();
    while (!step.done) step = steps.next();
    return step.value;
  }

  function prepare(seed, tracks, options) {
    return drain(prepareSteps(seed, tracks, options));
  }

  function* prepareSteps(seed, tracks, options) {
    const opts = options || {};
    const list = Array.isArray(tracks) ? tracks : [];
    const seedKey = identity(seed);
    const seedId = opts.excludeId !== undefined ? opts.excludeId : seed && seed.id;
    const seedBpm = seed && seed.bpm;
    const out = [];
    for (let i = 0; i < list.length; i += 1) {
      if (sliceDue(i)) yield;
      const track = list[i];
      if (!track || track.missing === true || track.djExcluded) continue;
      if (seedId !== undefined && seedId !== null && track.id === seedId) continue;
      const key = identity(track);
      if (key === seedKey || !bpmCompatible(seedBpm, track.bpm)) continue;
      out.push({ track, key, source: sourceOf(track, opts), order: i, energy: energy(track) });
    }
    return out;
  }

  const ALLOW = Object.freeze({ status: 'allow', reason: '' });
  const REJECT = Object.freeze({ status: 'reject', reason: '' });
  const NO_POLICY = Object.freeze({ status: 'unverified', reason: 'Politique de genres non chargée' });

  function guardAnswer(answer) {
    if (answer === false) return REJECT;
    if (answer && typeof answer === 'object') return answer.status && typeof answer.reason === 'string' ? answer : { status: answer.status || 'allow', reason: answer.reason || '' };
    return ALLOW;
  }

  function genreDecision(seed, target, rawSettings, policy) {
    return decideGenre(seed, target, settings(rawSettings), policy);
  }

  function decideGenre(seed, target, s, policy) {
    if (s.styleTarget && styleAffinity(s.styleTarget, target && target.genre) >= 0.48) {
      return { status: 'allow', reason: 'Pivot style ciblé : ' + s.styleTarget };
    }
    if (typeof policy !== 'function') return NO_POLICY;
    return guardAnswer(policy(seed, target, s.direction));
  }

  const isExcluded = (excluded, key) => !!excluded && (typeof excluded === 'function' ? excluded(key) : excluded.has(key));

  function plannedOf(plan, entry) {
    const next = plan && plan.next;
    if (!next) return false;
    return (next.id !== undefined && next.id !== null && next.id === entry.track.id) || identity(next) === entry.key;
  }

  function compareRows(useStyle) {
    return (a, b) => (useStyle ? b.styleFit - a.styleFit : 0) || b.score - a.score || b.transition - a.transition;
  }

  // The best `limit` rows in ranking order without sorting every candidate:
  // a row enters only when it beats the current last; ties keep library order.
  function bestRows(limit, useStyle) {
    const rows = [];
    const better = (a, b) => (useStyle && a.styleFit !== b.styleFit ? a.styleFit > b.styleFit
      : a.score !== b.score ? a.score > b.score : a.transition > b.transition);
    return {
      rows,
      offer(row) {
        if (rows.length >= limit && !better(row, rows[rows.length - 1])) return;
        let at = rows.length;
        while (at > 0 && better(row, rows[at - 1])) at -= 1;
        rows.splice(at, 0, row);
        if (rows.length > limit) rows.pop();
      },
      wants(probe) {
        return rows.length < limit || better(probe, rows[rows.length - 1]);
      },
    };
  }

  // Steps shared by one direction and the three intents: the per-candidate
  // transition is given, so it can be reused across directions.
  function rankScored(seed, scored, rawSettings, options) {
    return drain(rankScoredSteps(seed, scored, rawSettings, options));
  }

  function* rankScoredSteps(seed, scored, rawSettings, options) {
    const s = settings(rawSettings);
    const opts = options || {};
    const guard = typeof opts.guard === 'function' ? (from, to) => guardAnswer(opts.guard(from, to, s)) : (from, to) => decideGenre(from, to, s, opts.policy);
    const limit = intIn(opts.limit, 1, 128, opts.defaultLimit || 8);
    const unavailable = typeof opts.fileUnavailable === 'function' ? opts.fileUnavailable : () => false;
    const useStyle = !!s.styleTarget;
    const strict = bestRows(limit, useStyle);
    const fallback = bestRows(limit, useStyle);
    const seedEnergy = energy(seed);
    const bonus = PLANNED_BONUS[s.mode];
    const probe = { styleFit: 0, score: 0, transition: 0 };
    let strictCount = 0;
    let fallbackCount = 0;
    let seen = 0;
    for (const { entry, transition } of opts.prefilteredFrom ? scored : kept(scored, s, opts)) {
      if (sliceDue(seen++)) yield;
      const decision = guard(seed, entry.track);
      if (decision.status === 'reject') continue;
      const unverified = decision.status === 'unverified';
      if (unverified && !opts.allowUnverified) continue;
      const target = scoreWith(transition, seedEnergy, seed && seed.genre, entry.track, entry.energy ?? energy(entry.track), s);
      const planned = plannedOf(opts.plan, entry);
      const score = Math.round(clamp(target.rank + (planned ? bonus : 0), 0, 100));
      const bucket = unverified ? fallback : strict;
      if (unverified) fallbackCount += 1;
      else strictCount += 1;
      probe.styleFit = target.styleFit;
      probe.score = score;
      probe.transition = transition;
      if (!bucket.wants(probe) || (entry.source.type === 'local' && unavailable(entry.track))) continue;
      bucket.offer({
        track: entry.track, score, transition, energy: target.energy, energyFit: target.energyFit, goal: target.goal, planned,
        source: entry.source, genreStatus: unverified ? 'unverified' : 'allow', genreReason: decision.reason, styleFit: target.styleFit,
      });
    }
    const rows = strict.rows.concat(fallback.rows).slice(0, limit);
    const preparedCount = opts.prefilteredFrom || scored.length;
    return { rows, summary: { strictAvailable: strictCount, fallbackAvailable: fallbackCount, preparedCount } };
  }

  // Candidates that no direction can keep are left out once for all intents.
  function kept(scored, s, opts) {
    return scored.filter(({ entry, transition }) => Number.isFinite(transition) && !isExcluded(opts.excluded, entry.key)
      && (s.source === 'all' || entry.source.type === s.source));
  }

  function transitionOf(options) {
    const score = options && options.transition;
    return typeof score === 'function' ? score : () => NaN;
  }

  function scoreAll(seed, prepared, options) {
    return drain(scoreAllSteps(seed, prepared, options));
  }

  function* scoreAllSteps(seed, prepared, options) {
    const score = transitionOf(options);
    const list = prepared || [];
    const out = [];
    for (let i = 0; i < list.length; i += 1) {
      if (sliceDue(i)) yield;
      out.push({ entry: list[i], transition: Number(score(seed, list[i].track)) });
    }
    return out;
  }

  function rankPrepared(seed, prepared, rawSettings, options) {
    return rankScored(seed, scoreAll(seed, prepared, options), rawSettings, options);
  }

  function rankPreparedIntents(seed, prepared, rawSettings, intents, options) {
    const wanted = PRIMARY.filter((d) => !Array.isArray(intents) || intents.includes(d));
    const scored = scoreAll(seed, prepared, options);
    const base = settings(rawSettings);
    const opts = Object.assign({ defaultLimit: 128 }, options);
    const usable = kept(scored, base, opts);
    opts.prefilteredFrom = scored.length;
    const out = {};
    for (const direction of wanted) out[direction] = rankScored(seed, usable, Object.assign({}, base, { direction }), opts);
    return out;
  }

  function rank(seed, tracks, rawSettings, options) {
    return rankPrepared(seed, prepare(seed, tracks, options), rawSettings, options);
  }

  // ---- diversity and stability ------------------------------------------

  const metric = (row) => (row && Number.isFinite(row.score) ? row.score : Number(row && row.transition) || 0);

  function diversifySuggestions(rows, options) {
    const list = Array.isArray(rows) ? rows : [];
    const opts = options || {};
    const limit = intIn(opts.limit, 1, 32, 10);
    const window = clamp(intIn(opts.window, 4, 24, 14), 4, 24);
    const best = list.length ? metric(list[0]) : 0;
    const floor = Math.max(0, best - window);
    const facts = list.map((row) => ({ row, lead: leadArtist(row.track), family: trackFamilyKey(row.track) }));
    const picked = [];
    const used = new Set();
    const perArtist = new Map();
    const families = new Set();
    const add = (fact, i) => {
      picked.push(fact);
      used.add(i);
      if (fact.lead) perArtist.set(fact.lead, (perArtist.get(fact.lead) || 0) + 1);
      families.add(fact.family);
    };
    const pass = (floorOnly, maxPerArtist) => {
      for (let i = 0; i < facts.length && picked.length < limit; i += 1) {
        const fact = facts[i];
        if (used.has(i) || (floorOnly && metric(fact.row) < floor) || families.has(fact.family)) continue;
        if (fact.lead && maxPerArtist && (perArtist.get(fact.lead) || 0) >= maxPerArtist) continue;
        const last = picked[picked.length - 1];
        if (last && fact.lead && last.lead === fact.lead && limit - picked.length > 1) continue;
        add(fact, i);
      }
    };
    for (const floorOnly of [true, false]) for (const maxPerArtist of [1, 2, 0]) pass(floorOnly, maxPerArtist);
    for (let i = 0; i < facts.length && picked.length < limit; i += 1) if (!used.has(i)) add(facts[i], i);
    const out = picked.map((fact) => fact.row);
    const diversified = out.some((row, i) => row !== list[i]);
    return {
      rows: out,
      summary: {
        uniqueArtists: new Set(picked.map((f) => f.lead).filter(Boolean)).size,
        uniqueFamilies: new Set(picked.map((f) => f.family)).size,
        qualityFloor: floor,
        bestScore: best,
        diversified,
      },
    };
  }

  function rowKey(row) {
    const track = row && row.track;
    if (track && track.id !== undefined && track.id !== null && track.id !== '') return 'id:' + track.id;
    return 'track:' + identity(track);
  }

  function stabilizeSuggestions(primary, ranked, previous, options) {
    const fresh = Array.isArray(primary) ? primary : [];
    const pool = Array.isArray(ranked) ? ranked : [];
    const before = Array.isArray(previous) ? previous : [];
    const opts = options || {};
    const limit = intIn(opts.limit, 1, 32, 10);
    const holdGap = intIn(opts.holdGap, 1, 8, 4);
    const window = clamp(intIn(opts.window, 4, 20, 12), 4, 20);
    const maxRank = Math.max(limit, intIn(opts.maxRank, 1, 64, 24));
    const top = pool.length ? metric(pool[0]) : 0;
    const summary = { retained: 0, limit, holdGap, qualityFloor: top - window };
    if (!before.length) return { rows: fresh.slice(0, limit), summary };
    const indexed = new Map();
    for (const row of pool.slice(0, maxRank)) if (!indexed.has(rowKey(row))) indexed.set(rowKey(row), row);
    const used = new Set();
    const rows = [];
    let next = 0;
    const challenger = () => {
      while (next < fresh.length && used.has(rowKey(fresh[next]))) next += 1;
      return next < fresh.length ? fresh[next] : null;
    };
    for (let i = 0; i < limit; i += 1) {
      const rival = challenger();
      const old = before[i];
      const kept = old ? indexed.get(rowKey(old)) : null;
      if (kept && !used.has(rowKey(kept)) && metric(kept) >= top - window && (!rival || metric(kept) >= metric(rival) - holdGap)) {
        rows.push(kept);
        used.add(rowKey(kept));
        summary.retained += 1;
      } else if (rival) {
        rows.push(rival);
        used.add(rowKey(rival));
      }
    }
    for (const row of fresh) {
      if (rows.length >= limit) break;
      if (!used.has(rowKey(row))) {
        rows.push(row);
        used.add(rowKey(row));
      }
    }
    return { rows, summary };
  }

  // ---- pivot styles -----------------------------------------------------

  function pivotBand(score) {
    if (score >= 82) return { band: 'high', icon: '🟢', label: 'Très favorable' };
    if (score >= 68) return { band: 'good', icon: '🟡', label: 'Favorable' };
    if (score >= 52) return { band: 'care', icon: '🟠', label: 'À préparer' };
    return { band: 'risk', icon: '🔴', label: 'Délicat' };
  }

  const mean = (list) => (list.length ? list.reduce((a, b) => a + b, 0) / list.length : 0);
  const depthOf = (n) => (n >= 8 ? 2 : n >= 4 ? 0 : n >= 2 ? -2 : -5);

  function pivotStyleOptions(seed, prepared, options) {
    const opts = options || {};
    const s = settings(opts.settings);
    const maxStyles = intIn(opts.maxStyles, 1, 32, 12);
    const sample = intIn(opts.sample, 1, 32, 7);
    const score = transitionOf(opts);
    const unavailable = typeof opts.fileUnavailable === 'function' ? opts.fileUnavailable : () => false;
    const groups = new Map();
    for (const entry of prepared || []) {
      if (s.source !== 'all' && entry.source.type !== s.source) continue;
      if (isExcluded(opts.excluded, entry.key)) continue;
      if (entry.source.type === 'local' && unavailable(entry.track)) continue;
      const genre = genreText(entry.track.genre);
      if (!genre) continue;
      if (!groups.has(genre)) groups.set(genre, { value: String(entry.track.genre).trim(), entries: [] });
      groups.get(genre).entries.push(entry);
    }
    const collator = new Intl.Collator('fr');
    const selected = genreText(s.styleTarget);
    const kept = Array.from(groups.entries())
      .sort((a, b) => b[1].entries.length - a[1].entries.length || collator.compare(a[0], b[0]))
      .slice(0, Math.max(maxStyles + 6, 18));
    if (selected && groups.has(selected) && !kept.some(([key]) => key === selected)) kept.push([selected, groups.get(selected)]);
    const seedEnergy = energy(seed);
    const rows = kept.map(([key, group]) => {
      const near = [];
      for (const entry of group.entries) {
        const distance = 3 * tempoGap(seed && seed.bpm, entry.track.bpm) + 0.35 * Math.abs((entry.energy ?? energy(entry.track)) - seedEnergy);
        if (near.length >= sample && distance >= near[near.length - 1].distance) continue;
        let at = near.length;
        while (at > 0 && distance < near[at - 1].distance) at -= 1;
        near.splice(at, 0, { entry, distance });
        if (near.length > sample) near.pop();
      }
      const scores = near.map(({ entry }) => clamp(Number(score(seed, entry.track)) || 0, 0, 100)).sort((a, b) => b - a);
      const compatibility = Math.round(clamp(0.5 * (scores[0] || 0) + 0.35 * mean(scores.slice(0, 3)) + 0.15 * mean(scores.slice(0, 5))
        + depthOf(group.entries.length), 0, 100));
      return Object.assign({ key, value: group.value, count: group.entries.length, compatibility, bestTransition: scores[0] || 0, sampled: near.length },
        pivotBand(compatibility));
    });
    rows.sort((a, b) => b.compatibility - a.compatibility || b.count - a.count || collator.compare(a.value, b.value));
    let out = rows.slice(0, maxStyles);
    if (selected) {
      const chosen = rows.find((row) => row.key === selected)
        || Object.assign({ key: selected, value: s.styleTarget, count: 0, compatibility: 0, bestTransition: 0, sampled: 0 },
          pivotBand(0), { label: 'Aucun titre disponible' });
      if (!out.includes(chosen)) out = [chosen].concat(out.slice(0, maxStyles - 1));
    }
    return out.map(({ key, ...row }) => row);
  }

  // ---- the prepared set and played tracks -------------------------------

  function planFor(scene, current) {
    const list = scene && Array.isArray(scene.list) ? scene.list : [];
    const active = !!(scene && scene.active);
    if (!list.length) return { status: 'no-set', index: -1, total: 0, next: null, active };
    const key = identity(current);
    const id = current && current.matchedId;
    const index = list.findIndex((item) => item && ((id !== undefined && id !== null && item.id === id) || (key !== '|' && identity(item) === key)));
    if (index < 0) return { status: 'unmatched', index: -1, total: list.length, next: null, active };
    return { status: 'matched', index, total: list.length, next: list[index + 1] || null, active };
  }

  function playedMatcher(keys) {
    const exact = new Set();
    const byTitle = new Map();
    for (const key of keys || []) {
      if (typeof key !== 'string' || !key || key === '|') continue;
      exact.add(key);
      const cut = key.indexOf('|');
      const title = key.slice(cut + 1);
      if (!byTitle.has(title)) byTitle.set(title, []);
      byTitle.get(title).push(key.slice(0, cut));
    }
    const wordsOf = (artist) => artist.split(' ').filter(Boolean);
    const covers = (a, b) => {
      if (!a || !b) return true;
      const [short, long] = wordsOf(a).length <= wordsOf(b).length ? [a, b] : [b, a];
      const words = new Set(wordsOf(long));
      return wordsOf(short).every((w) => words.has(w));
    };
    function has(key) {
      if (typeof key !== 'string') return false;
      if (exact.has(key)) return true;
      const cut = key.indexOf('|');
      const artists = byTitle.get(key.slice(cut + 1));
      if (!artists || !key.slice(cut + 1)) return false;
      const artist = key.slice(0, cut);
      return artists.some((other) => covers(artist, other));
    }
    return Object.freeze({ has, size: exact.size });
  }

  // ---- what goes well after a track (the library screen) ---------------

  function suggestAfter(seed, tracks, options) {
    return drain(suggestAfterSteps(seed, tracks, options));
  }

  // The same answer as `suggestAfter`, as steps to run in slices.
  function* suggestAfterSteps(seed, tracks, options) {
    const opts = options || {};
    const direction = CHOICES.direction.includes(opts.direction) ? opts.direction
      : opts.settings && CHOICES.direction.includes(opts.settings.direction) ? opts.settings.direction : 'hold';
    const s = Object.assign(settings(opts.settings), { direction });
    const prepared = yield* prepareSteps(seed, tracks, Object.assign({}, opts, { excludeId: seed && seed.id }));
    const rankOptions = Object.assign({}, opts, {
      plan: null, excluded: null, allowUnverified: true, limit: intIn(opts.pool, 1, 128, 96),
    });
    const scored = yield* scoreAllSteps(seed, prepared, rankOptions);
    const ranked = yield* rankScoredSteps(seed, scored, s, rankOptions);
    const diverse = diversifySuggestions(ranked.rows, { limit: opts.limit, window: 14 });
    return { rows: diverse.rows, summary: diverse.summary, direction, candidates: prepared.length, ranked: ranked.rows.length };
  }

  root.VexMoraLiveDirection = Object.freeze({
    DEFAULT, PRIMARY, NAMES, CAPITALS,
    settings, text, energy, identity, styleAffinity, leadArtist, canonicalTitle, trackFamilyKey,
    diversifySuggestions, stabilizeSuggestions, pivotBand, localFile, fileUnavailable, inSystemFolder, pivotStyleOptions, planFor,
    scoreTarget, bpmCompatible, prepare, rankPrepared, rankPreparedIntents, rank, genreDecision, suggestAfter, suggestAfterSteps, playedMatcher, rowKey,
  });
})(typeof window !== 'undefined' ? window : globalThis);
