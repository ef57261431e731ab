/* The figures and presentation data of saved sets, without a page: the
   per-set metadata map (pin, status, last change), a set's figures (SetStats)
   and the drawing of its energy progression. */
(function (root) {
  'use strict';
  if (root.VexMoraSetSheetModel) return;

  const META_KEY = 'vexmora:r14615:set-metadata';
  const STATUSES = ['draft', 'ready', 'played', 'archived'];
  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

  function readMetadata(text) {
    if (typeof text !== 'string') return {};
    try {
      const value = JSON.parse(text);
      return isObject(value) ? value : {};
    } catch (e) {
      return {};
    }
  }

  function statusOf(entry) {
    if (!isObject(entry) || !STATUSES.includes(entry.status)) return '';
    if (entry.status === 'draft' && entry.statusSource !== 'manual') return '';
    return entry.status;
  }

  const entryOf = (map, id) => (isObject(map) && isObject(map[String(id)]) ? map[String(id)] : {});
  const isFavorite = (map, id) => entryOf(map, id).favorite === true;

  function withField(map, id, key, value, now) {
    const entry = { ...entryOf(map, id), [key]: value };
    if (key === 'status') entry.statusSource = 'manual';
    entry.updatedAt = now;
    return { ...(isObject(map) ? map : {}), [String(id)]: entry };
  }

  // ---- figures

  const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;
  const round1 = (v) => (v === null || v === undefined ? null : Math.round(v * 10) / 10);

  function plannedSeconds(tracks) {
    return tracks.reduce((sum, t, i) => {
      if (positive(t.setPlaySeconds)) return sum + t.setPlaySeconds;
      const length = [t.audioDuration, t.duration].find(positive) || 300;
      return sum + Math.max(30, length - (i > 0 ? 45 : 0));
    }, 0);
  }

  const GATE_PATTERN = /quality\s+gate\s*:?\s*(\d+(?:\.\d+)?)\s*\/\s*100/i;
  function reportQuality(report) {
    const match = typeof report === 'string' ? GATE_PATTERN.exec(report) : null;
    return match ? Number(match[1]) : null;
  }

  const MODES = [['safe', 'melodic', 'balanced'], ['pro', 'club', 'smart'], ['creative', 'open', 'wave']];
  function modeOf(set) {
    const recipe = isObject(set.recipe) ? set.recipe : {};
    const settings = isObject(recipe.settings) ? recipe.settings : {};
    const found = MODES.find(([, preset, curve]) => recipe.djPreset === preset && settings.genMode === curve);
    if (found) return found[0];
    const word = typeof set.generationReport === 'string' ? /\b(safe|pro|creative)\b/i.exec(set.generationReport) : null;
    return word ? word[1].toLowerCase() : '';
  }

  function ranked(values) {
    const counts = new Map();
    for (const v of values) if (v) counts.set(v, (counts.get(v) || 0) + 1);
    return [...counts.entries()].sort((a, b) => b[1] - a[1]).map(([v]) => v);
  }

  // `energy` and `transition` are the page's rules (known energy, transition score).
  function stats(set, energy, transition) {
    const source = isObject(set) ? set : {};
    const tracks = (Array.isArray(source.tracks) ? source.tracks : []).filter(isObject);
    const bpms = tracks.map((t) => Number(t.bpm)).filter(positive);
    const energies = tracks.map(energy).filter((e) => e !== null);
    const quality = isObject(source.quality) && typeof source.quality.score === 'number' ? source.quality.score : reportQuality(source.generationReport);
    const transitions = [];
    for (let i = 1; i < tracks.length; i += 1) transitions.push(transition(tracks[i - 1], tracks[i]));
    return {
      tracks,
      count: tracks.length,
      duration: plannedSeconds(tracks),
      bpmMin: bpms.length ? Math.min(...bpms) : null,
      bpmMax: bpms.length ? Math.max(...bpms) : null,
      bpmAvg: bpms.length ? round1(bpms.reduce((a, b) => a + b, 0) / bpms.length) : null,
      energy: energies.length ? round1(energies.reduce((a, b) => a + b, 0) / energies.length) : null,
      peak: energies.length ? Math.max(...energies) : null,
      genres: ranked(tracks.map((t) => (typeof t.genre === 'string' ? t.genre.trim() : ''))),
      keys: ranked(tracks.map((t) => (typeof t.key === 'string' ? t.key.trim() : ''))).slice(0, 3),
      mode: modeOf(source),
      quality,
      transitions,
      warnings: isObject(source.quality) && Array.isArray(source.quality.warnings) ? source.quality.warnings.slice() : [],
    };
  }

  // Points of the 280 x 52 drawing, split into pieces at unknown energies.
  function progression(energies) {
    const n = energies.length;
    const pieces = [];
    let piece = null;
    energies.forEach((e, i) => {
      if (e === null || e === undefined) {
        piece = null;
        return;
      }
      const point = { x: Math.round((4 + i * 272 / Math.max(1, n - 1)) * 100) / 100, y: Math.round((48 - e * 0.44) * 100) / 100 };
      if (!piece) pieces.push(piece = []);
      piece.push(point);
    });
    return { pieces, known: energies.filter((e) => e !== null && e !== undefined).length, total: n };
  }

  root.VexMoraSetSheetModel = Object.freeze({
    META_KEY, STATUSES, readMetadata, statusOf, entryOf, isFavorite, withField, plannedSeconds, reportQuality, modeOf, stats, progression, round1,
  });
})(typeof window !== 'undefined' ? window : globalThis);
