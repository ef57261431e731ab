/* A read-only index of a rekordbox XML export: cues and beat grids per track,
   the beat-grid check, the genre-family policy of the suggestions and the file
   lookup of the mix coach. Pure: nothing here touches the page or storage. */
(function (root) {
  'use strict';

  const MAX_CHARS = 90000000;
  const MAX_TRACKS = 100000;
  const MAX_CUES = 64;
  const MAX_GRID = 100;
  const MAX_CUE_NAME = 100;
  const PLAIN_DOCTYPE = /<!DOCTYPE\s+[^\s[>]+(?:\s+(?:SYSTEM\s+(?:"[^"]*"|'[^']*')|PUBLIC\s+(?:"[^"]*"|'[^']*')\s+(?:"[^"]*"|'[^']*')))?\s*>/y;

  const present = (value) => value !== undefined && value !== null && String(value).trim() !== '';
  const text = (value) => (present(value) ? String(value) : '');
  const num = (value) => (present(value) && Number.isFinite(Number(value)) ? Number(value) : null);

  // Most exports are plain ASCII: decomposition is only needed beyond it.
  const ASCII = /^[\x00-\x7f]*$/;
  function norm(value) {
    const plain = text(value);
    const folded = ASCII.test(plain) ? plain : plain.normalize('NFKD').replace(/[\u0300-\u036f]/g, '');
    return folded.toLowerCase().replace(/[^a-z0-9]+/g, ' ').trim();
  }

  const titleOf = (track) => (track ? (present(track.title) ? track.title : track.name) : '');
  const identity = (track) => norm(track && track.artist) + '|' + norm(titleOf(track));

  function decoded(value) {
    try {
      return decodeURIComponent(value);
    } catch {
      return value;
    }
  }

  // The file path of a Location URI, '' for anything that is not a local file.
  function pathOf(location) {
    const value = text(location).trim();
    if (!/^file:\/\//i.test(value)) return '';
    let path = decoded(value).replace(/^file:\/\/(localhost)?/i, '').replace(/\\/g, '/');
    if (/^\/*v\d+\/catalog\/tracks\//i.test(path)) return '';
    path = path.replace(/^\/+(?=[A-Za-z]:)/, '').replace(/\/+$/, '');
    return path;
  }

  // ---- reading -------------------------------------------------------------

  // Where a DOCTYPE would stand in the prolog, or -1.
  function doctypeStart(source) {
    let i = source.charCodeAt(0) === 0xfeff ? 1 : 0;
    for (;;) {
      while (i < source.length && source.charCodeAt(i) <= 32) i += 1;
      const close = source.startsWith('<?', i) ? '?>' : source.startsWith('<!--', i) ? '-->' : '';
      if (!close) return source.startsWith('<!DOCTYPE', i) ? i : -1;
      const end = source.indexOf(close, i + 2);
      if (end < 0) return -1;
      i = end + close.length;
    }
  }

  // An internal subset can only declare entities (expansion bombs, outside files).
  function declaresEntities(source) {
    const at = doctypeStart(source);
    if (at < 0) return false;
    PLAIN_DOCTYPE.lastIndex = at;
    return !PLAIN_DOCTYPE.test(source);
  }

  function childrenNamed(element, name, limit, pick) {
    const out = [];
    for (let child = element.firstChild; child && out.length < limit; child = child.nextSibling) {
      if (child.nodeType !== 1 || child.tagName !== name) continue;
      const value = pick(child);
      if (value) out.push(value);
    }
    return out;
  }

  function markOf(el) {
    const start = num(el.getAttribute('Start'));
    if (start === null || start < 0) return null;
    const n = num(el.getAttribute('Num'));
    return { start, name: text(el.getAttribute('Name')), num: n === null ? -1 : n, type: text(el.getAttribute('Type')) };
  }

  function tempoOf(el) {
    const start = num(el.getAttribute('Inizio'));
    const bpm = num(el.getAttribute('Bpm'));
    if (start === null || start < 0 || bpm === null || bpm < 60 || bpm > 220) return null;
    return { start, bpm, beat: num(el.getAttribute('Battito')), meter: text(el.getAttribute('Metro')) };
  }

  function parse(source) {
    if (typeof root.DOMParser !== 'function') throw new Error('Analyse XML indisponible dans cette WebView.');
    const input = String(source ?? '');
    if (input.length > MAX_CHARS) throw new Error('Export XML trop volumineux (> 90 Mo).');
    if (declaresEntities(input)) throw new Error('Export Rekordbox XML mal formé.');
    const doc = new root.DOMParser().parseFromString(input, 'application/xml');
    if (!doc || !doc.documentElement || doc.getElementsByTagName('parsererror').length) throw new Error('Export Rekordbox XML mal formé.');
    const elements = doc.getElementsByTagName('TRACK');
    if (elements.length > MAX_TRACKS) throw new Error('Plus de 100 000 pistes : export XML trop volumineux.');
    const records = [];
    for (let i = 0; i < elements.length; i += 1) {
      const el = elements[i];
      if (!el.hasAttribute('Name')) continue;
      records.push({
        id: text(el.getAttribute('TrackID')), title: text(el.getAttribute('Name')), artist: text(el.getAttribute('Artist')),
        genre: text(el.getAttribute('Genre')), location: text(el.getAttribute('Location')), duration: el.getAttribute('TotalTime'),
        bpm: el.getAttribute('AverageBpm'), key: text(el.getAttribute('Tonality')), kind: text(el.getAttribute('Kind')),
        cues: childrenNamed(el, 'POSITION_MARK', MAX_CUES, markOf),
        beatgrid: childrenNamed(el, 'TEMPO', MAX_GRID, tempoOf),
      });
    }
    return fromRecords(records);
  }

  function cleanCues(list) {
    const out = [];
    for (const cue of Array.isArray(list) ? list : []) {
      if (out.length >= MAX_CUES) break;
      const start = num(cue && (cue.start ?? cue.seconds));
      if (start === null || start < 0) continue;
      const n = num(cue.num);
      const number = n === null ? -1 : n;
      out.push({ seconds: start, start, name: text(cue.name).slice(0, MAX_CUE_NAME), num: number, type: text(cue.type), kind: number >= 0 ? 'hotcue' : 'memory' });
    }
    return out;
  }

  function cleanGrid(list) {
    const out = [];
    for (const entry of Array.isArray(list) ? list : []) {
      if (out.length >= MAX_GRID) break;
      const start = num(entry && entry.start);
      const bpm = num(entry && entry.bpm);
      if (start === null || start < 0 || bpm === null || bpm <= 0) continue;
      out.push({ start, bpm, beat: num(entry.beat), meter: text(entry.meter) });
    }
    return out;
  }

  function addTo(map, key, record) {
    const list = map.get(key);
    if (list) list.push(record);
    else map.set(key, [record]);
  }

  function fromRecords(list) {
    const records = [];
    const byId = new Map();
    const byTitle = new Map();
    for (const raw of Array.isArray(list) ? list : []) {
      const titleKey = raw ? norm(titleOf(raw)) : '';
      if (!titleKey) continue;
      const duration = num(raw.duration);
      const bpm = num(raw.bpm);
      const record = {
        id: text(raw.id), title: text(titleOf(raw)), artist: text(raw.artist), genre: text(raw.genre),
        location: pathOf(raw.location), rawLocation: text(raw.location), duration: duration !== null && duration > 0 ? duration : null,
        bpm: bpm !== null && bpm > 0 ? bpm : null, key: text(raw.key), kind: text(raw.kind),
        cues: cleanCues(raw.cues), beatgrid: cleanGrid(raw.beatgrid),
      };
      records.push(record);
      addTo(byId, norm(record.artist) + '|' + titleKey, record);
      addTo(byTitle, titleKey, record);
    }
    return { records, byId, byTitle };
  }

  // ---- lookup --------------------------------------------------------------

  function closeTempo(a, b) {
    const x = num(a);
    const y = num(b);
    if (!x || !y || x <= 0 || y <= 0) return true;
    return Math.abs(x - y) < 0.035 * Math.max(x, y);
  }

  function lookup(track, index) {
    if (!track || !index || !index.byId) return { status: 'absent', record: null, records: [] };
    let records = index.byId.get(identity(track)) || [];
    if (!records.length && text(track.artist).includes('\uFFFD')) {
      const same = index.byTitle.get(norm(titleOf(track))) || [];
      if (same.length === 1 && closeTempo(same[0].bpm, track.bpm)) records = same;
    }
    if (!records.length) return { status: 'absent', record: null, records: [] };
    if (records.length > 1) return { status: 'multiple', record: null, records: records.slice() };
    return { status: 'unique', record: records[0], records: records.slice() };
  }

  const cuesOf = (track, index) => {
    const found = lookup(track, index);
    return found.record ? found.record.cues.slice() : [];
  };
  const beatgridOf = (track, index) => {
    const found = lookup(track, index);
    return found.record ? found.record.beatgrid.slice() : [];
  };

  function circular(a, b, period) {
    const d = Math.abs(a - b) % period;
    return Math.min(d, period - d);
  }

  function checkGrid(track, index, analysis) {
    const grid = beatgridOf(track, index);
    if (!grid.length) return { status: 'unavailable', reason: 'XML sans grille pour cette version du morceau.' };
    const first = grid[0];
    const deckBpm = num(track && track.bpm) || first.bpm;
    if (deckBpm < 60 || deckBpm > 220 || Math.abs(deckBpm - first.bpm) > 0.025 * first.bpm) {
      return { status: 'inconsistent', reason: 'BPM du deck différent de la grille XML.' };
    }
    const phase = analysis && analysis.estimatedBeatPhase;
    const offset = phase ? num(phase.offsetSeconds) : null;
    const confidence = phase ? num(phase.confidence) : null;
    if (offset === null || confidence === null || confidence < 0.48) {
      return { status: 'unverified', reason: 'Grille XML disponible, mais la phase de battement audio n’est pas assez sûre.' };
    }
    const beat = 60 / deckBpm;
    const a = ((first.start % beat) + beat) % beat;
    const b = ((offset % beat) + beat) % beat;
    if (circular(a, b, beat) > Math.min(0.08, 0.19 * beat)) return { status: 'mismatch', reason: 'La phase audio et la grille XML divergent.' };
    if (first.beat !== 1) return { status: 'unverified', reason: 'Premier temps de mesure absent dans le XML : contrôle DJ nécessaire.' };
    if (grid.some((entry) => entry.meter !== '4/4')) {
      return { status: 'unverified', reason: 'Signature rythmique différente de 4/4 : confirmation DJ nécessaire.' };
    }
    if (grid.length > 1 && grid.some((entry) => Math.abs(entry.bpm - first.bpm) > 0.012 * first.bpm)) {
      return { status: 'unverified', reason: 'Grille à tempo variable : validation manuelle avant chrono calé.' };
    }
    return {
      status: 'corroborated', offsetSeconds: first.start, confidence,
      reason: 'Battements audio cohérents avec la grille XML ; placement des phrases non garanti.',
    };
  }

  // ---- genre families and the transition policy ----------------------------

  const FAMILIES = [
    ['hard-techno', /hard ?techno|industrial ?techno|schranz|hardgroove|hard ?tek|hardtek|rave ?techno/],
    ['hard-dance', /hardstyle|rawstyle|hardcore|gabber|uptempo|frenchcore|hard dance/],
    ['techno', /techno|acid|peak time|minimal rave/],
    ['non-club', /chanson|variete|french pop|dance pop|singer songwriter|folk|ballad|rock|indie|jazz|soul|rnb|hip hop|rap|classical|world|musique francaise|pop/],
    ['electronic', /house|edm|electro|trance|psytrance|big room|dance|dnb|drum and bass|dubstep|breaks|garage/],
  ];

  function family(genre) {
    const g = norm(genre);
    if (!g) return 'unknown';
    const found = FAMILIES.find(([, pattern]) => pattern.test(g));
    return found ? found[0] : 'unknown';
  }

  function effectiveMeta(track, index) {
    const found = index ? lookup(track, index) : { status: 'absent', record: null };
    const xmlGenre = found.record ? text(found.record.genre) : '';
    const own = text(track && (present(track.genre) ? track.genre : track.style));
    let genre = '';
    let source = 'inconnu';
    if (xmlGenre) {
      genre = xmlGenre;
      source = 'Rekordbox XML';
    } else if (own) {
      genre = own;
      source = 'bibliothèque Quarnel';
    }
    const conflict = !!xmlGenre && !!own && family(xmlGenre) !== family(own);
    return { genre, source, family: family(genre), status: found.status, record: found.record, conflict };
  }

  const rising = (intention) => intention === 'rise' || intention === 'peak';
  const easing = (intention) => intention === 'down' || intention === 'breath';

  function policy(from, to, intention) {
    if (intention === 'change') return ['allow', 'Changement d’ambiance demandé explicitement'];
    if (from === 'unknown') return ['unverified', 'Genre du morceau sortant non vérifié : continuité non calculable'];
    if (to === 'unknown') return ['unverified', 'Genre entrant non vérifié : non proposé automatiquement'];
    if (from === to) return ['allow', 'Même famille musicale documentée'];
    if (from === 'hard-techno') return [to === 'techno' && easing(intention) ? 'unverified' : 'reject', 'Hard Techno : progression vers une autre famille à confirmer'];
    if (from === 'techno' && to === 'hard-techno') return [rising(intention) ? 'allow' : 'unverified', 'Transition Techno → Hard Techno selon direction musicale'];
    if (from === 'electronic' && to === 'techno') return [rising(intention) ? 'unverified' : 'reject', 'Passage électronique → Techno à confirmer'];
    if (from === 'hard-dance' && to === 'hard-techno') return ['unverified', 'Hard Dance → Hard Techno : changement de sous-genre à confirmer'];
    if (from === 'techno' && to === 'electronic' && easing(intention)) return ['unverified', 'Passage Techno → électronique : changement de sous-genre à confirmer'];
    return ['reject', 'Familles incompatibles sans changement d’ambiance explicite (' + from + ' → ' + to + ')'];
  }

  function suggestionStatus(fromTrack, toTrack, index, intention) {
    const from = effectiveMeta(fromTrack, index).family;
    const to = effectiveMeta(toTrack, index).family;
    const [status, reason] = policy(from, to, intention);
    return { status, reason, from, to };
  }

  // ---- the file of a track in an authorised folder catalogue -----------------

  function fileFor(track, index, catalog) {
    if (!Array.isArray(catalog) || !catalog.length) return null;
    const found = lookup(track, index);
    if (found.status === 'absent') return null;
    for (const record of found.records) {
      const xml = norm(record.location);
      if (!xml) continue;
      const hits = catalog.filter((file) => {
        const rel = norm(file && file.path);
        return !!rel && xml.endsWith(' ' + rel);
      });
      if (hits.length === 1) return { status: 'found', record: hits[0], xml: record, source: 'rekordbox-location' };
      if (hits.length > 1) return { status: 'ambiguous', candidates: [...new Set(hits)], xml: record, source: 'rekordbox-location' };
    }
    if (!found.record) return null;
    const last = norm(found.record.location.split('/').pop());
    if (!last) return null;
    const named = catalog.filter((file) => norm(file && file.name) === last);
    if (named.length === 1) return { status: 'found', record: named[0], xml: found.record, source: 'rekordbox-filename-moved' };
    if (named.length > 1) return { status: 'ambiguous', candidates: [...new Set(named)], xml: found.record, source: 'rekordbox-filename-moved' };
    return null;
  }

  root.VexMoraRekordboxXml = Object.freeze({
    MAX_CUES, MAX_GRID,
    cuesOf, beatgridOf, checkGrid, norm, pathOf, identity, fromRecords, parse, lookup, family, effectiveMeta, suggestionStatus, fileFor,
    cleanCues, cleanGrid,
  });
})(typeof window !== 'undefined' ? window : globalThis);
