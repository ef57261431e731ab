/* Small display helpers shared by the workspace screens. Every text goes
   through the text system; values that are data stay untranslated. */
(function (root) {
  'use strict';
  if (root.VexMoraProductLive) return;

  const i18n = () => root.VexMoraI18n || null;
  const doc = () => root.document;

  function writeKey(node, key, params) {
    const I = i18n();
    if (I && typeof I.keyText === 'function') I.keyText(node, key, params);
    else node.textContent = key;
  }
  function keyValue(key, params) {
    const I = i18n();
    return I && typeof I.t === 'function' ? I.t(key, params) : key;
  }

  function el(tag, cls, key, params) {
    const node = doc().createElement(tag);
    if (cls) node.className = cls;
    if (key) writeKey(node, key, params);
    return node;
  }

  function raw(tag, cls, value) {
    const node = doc().createElement(tag);
    if (cls) node.className = cls;
    node.setAttribute('data-i18n-ignore', '');
    node.textContent = value === null || value === undefined ? '—' : String(value);
    return node;
  }

  function btn(key, fn, cls) {
    const node = doc().createElement('button');
    node.type = 'button';
    node.className = cls || 'btn';
    node.setAttribute('data-vm-safe-managed', '1');
    writeKey(node, key);
    const text = keyValue(key);
    node.title = text;
    node.setAttribute('aria-label', text);
    if (typeof fn === 'function') node.addEventListener('click', fn);
    return node;
  }

  function metric(key, value) {
    const block = doc().createElement('div');
    block.className = 'vm-p-metric';
    const name = key === 'BPM' ? raw('span', 'vm-p-metric-label', 'BPM') : el('span', 'vm-p-metric-label', key);
    const strong = raw('b', 'vm-p-metric-value', value);
    block.append(name, strong);
    return block;
  }

  const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;

  // The profile is the engine's (reached through the core bridge when it offers
  // it); a profile already carried by the track stands in otherwise.
  function audioProfile(track) {
    const bridge = root.VexMoraBridge;
    if (bridge && typeof bridge.audioProfile === 'function') {
      try { return bridge.audioProfile(track) || null; } catch (e) { return null; }
    }
    return track.audioProfile && typeof track.audioProfile === 'object' ? track.audioProfile : null;
  }

  function energy(track) {
    if (!track) return null;
    const own = track.energy;
    if (typeof own === 'number' && own > 0 && own <= 100) return own;
    const profile = audioProfile(track);
    if (profile && typeof profile.confidence === 'number' && profile.confidence >= 0.35 && positive(profile.energy)) return profile.energy;
    if (track.audioAnalysisVersion >= 1 && positive(track.audioDuration) && positive(track.audioDJEnergy)) return track.audioDJEnergy;
    return null;
  }

  function clock(seconds) {
    if (seconds === null || seconds === undefined || typeof seconds !== 'number' || Number.isNaN(seconds)) return '—';
    const whole = Math.floor(Math.max(0, seconds));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  }

  function track(t) {
    if (!t) return '—';
    const title = t.name || t.title || '—';
    return t.artist ? `${t.artist} — ${title}` : title;
  }

  root.VexMoraProductLive = Object.freeze({ el, raw, btn, metric, energy, clock, track });
})(typeof window !== 'undefined' ? window : globalThis);
