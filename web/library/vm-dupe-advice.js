// Advice on which version of a duplicate to keep. It only advises: a badge on
// the advised row of every duplicate comparison table, nothing selected or moved.
(function (root) {
  'use strict';

  const FORMAT_WORDS = /\b(wav|wave|aiff|aif|flac|alac|mp3|m4a|aac|ogg)\b/;
  const LOSSLESS = new Set(['wav', 'wave', 'aiff', 'aif', 'flac', 'alac']);
  const STREAMING = /^(?:file:\/\/localhost\/(?:soundcloud:|\/v4\/catalog\/)|https?:|soundcloud:|beatport:|tidal:|spotify:)/i;
  const REFRESH_MS = 60;
  const BADGE_CLASS = 'vmDupeAdvice';

  function plain(text) {
    return String(text ?? '').toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  }

  function format(track) {
    const word = FORMAT_WORDS.exec(plain(track?.trackKind))?.[1];
    if (word) return word === 'wave' ? 'wav' : word;
    const bare = String(track?.location ?? '').split(/[?#]/)[0];
    return (/\.([a-z0-9]{2,5})$/i.exec(bare)?.[1] || '').toLowerCase();
  }

  function isStreaming(track) {
    return STREAMING.test(String(track?.location ?? ''));
  }

  function kbps(track) {
    for (const value of [track?.bitrateKbps, track?.bitrate]) {
      const n = Number(value);
      if (Number.isFinite(n) && n > 0) return n;
    }
    return 0;
  }

  function versionScore(track) {
    const f = format(track);
    const rate = kbps(track);
    let quality = rate;
    if (isStreaming(track)) quality = 0;
    else if (LOSSLESS.has(f)) quality = 10000;
    return { extended: /\bextended\b/i.test(String(track?.name ?? '')) ? 1 : 0, quality, format: f, kbps: rate };
  }

  function pick(tracks) {
    if (!Array.isArray(tracks) || tracks.length < 2) return null;
    // Array sort is stable, so equals keep the order they were given in.
    const ranked = tracks.map((track) => ({ track, score: versionScore(track) }))
      .sort((a, b) => b.score.extended - a.score.extended || b.score.quality - a.score.quality);
    const [first, second] = ranked;
    if (first.score.extended === second.score.extended && first.score.quality === second.score.quality) return null;
    let reason = 'bitrate';
    if (first.score.extended > second.score.extended) reason = 'extended';
    else if (LOSSLESS.has(first.score.format)) reason = 'lossless';
    return { id: String(first.track.id ?? ''), reasons: [reason], format: first.score.format, kbps: first.score.kbps };
  }

  const BADGE_TEXTS = {
    extended: ['ui.ecc25eb5c360', 'Conseillé : version Extended'],
    quality: ['ui.cea6cf34ad1e', 'Conseillé : meilleure qualité'],
  };

  // The badge as its catalogued text and the detail that follows it.
  function badgeParts(advice) {
    if (advice.reasons[0] === 'extended') return { text: BADGE_TEXTS.extended, detail: '' };
    const detail = advice.reasons[0] === 'lossless' ? advice.format.toUpperCase() : `${advice.kbps} kbps`;
    return { text: BADGE_TEXTS.quality, detail: ` (${detail})` };
  }

  // ---- browser part ---------------------------------------------------------

  function trackById() {
    const tracks = root.VexMoraBridge?.state?.tracks || [];
    const map = new Map();
    for (const t of tracks) if (t) map.set(String(t.id), t);
    return map;
  }

  function writeBadge(badge, advice) {
    const { text, detail } = badgeParts(advice);
    const label = document.createElement('span');
    const runtime = root.VexMoraI18n;
    if (runtime && typeof runtime.keyText === 'function') runtime.keyText(label, text[0]);
    else label.textContent = text[1];
    badge.append(label, detail);
  }

  function decorate(table, byId) {
    for (const old of table.querySelectorAll('.' + BADGE_CLASS)) old.remove();
    const rows = Array.from(table.querySelectorAll('tr[data-id]'));
    const tracks = rows.map((row) => byId.get(row.dataset.id)).filter(Boolean);
    const advice = pick(tracks);
    if (!advice) return;
    const row = rows.find((r) => r.dataset.id === advice.id);
    const cell = row?.querySelector('td');
    if (!cell) return;
    const badge = document.createElement('span');
    badge.className = BADGE_CLASS;
    writeBadge(badge, advice);
    cell.appendChild(badge);
  }

  function scan() {
    if (typeof document === 'undefined') return;
    const byId = trackById();
    for (const table of document.querySelectorAll('table.dupeCompare')) decorate(table, byId);
  }

  function isBadge(node) {
    return node.nodeType === 1 && !!node.closest?.('.' + BADGE_CLASS);
  }

  // Changes that only add or drop advice badges never schedule another pass.
  function onlyBadges(mutations) {
    return mutations.every((m) => isBadge(m.target) || [...m.addedNodes, ...m.removedNodes].every((n) => n.nodeType === 1 && n.classList.contains(BADGE_CLASS)));
  }

  let timer = null;
  let observer = null;

  function install() {
    if (typeof document === 'undefined' || observer) return;
    scan();
    observer = new MutationObserver((mutations) => {
      if (onlyBadges(mutations)) return;
      clearTimeout(timer);
      timer = setTimeout(scan, REFRESH_MS);
    });
    observer.observe(document.getElementById('qualityDupesPanel') || document.body, { childList: true, subtree: true });
  }

  root.VexMoraDupeAdvice = Object.freeze({ version: 1, versionScore, pick, format, badgeParts, browser: Object.freeze({ install, scan }) });
  if (typeof document !== 'undefined') {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install);
    else install();
  }
})(typeof window !== 'undefined' ? window : globalThis);
