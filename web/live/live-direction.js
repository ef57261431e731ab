/* Direction settings of the LIVE desk: the defaults and their normaliser. */
(function (root) {
  'use strict';

  const DEFAULT = Object.freeze({ direction: 'rise', targetEnergy: 75, mode: 'hybrid', source: 'all', styleTarget: '' });
  const CHOICES = {
    direction: ['rise', 'hold', 'peak', 'down', 'breath', 'change'],
    mode: ['hybrid', 'free', 'guided'],
    source: ['all', 'local', 'streaming'],
  };

  function settings(raw) {
    const input = raw && typeof raw === 'object' ? raw : {};
    const out = Object.assign({}, DEFAULT);
    for (const [key, allowed] of Object.entries(CHOICES)) if (allowed.includes(input[key])) out[key] = input[key];
    const energy = Number(input.targetEnergy);
    if (input.targetEnergy !== null && input.targetEnergy !== '' && Number.isFinite(energy)) {
      out.targetEnergy = Math.min(100, Math.max(1, Math.round(energy)));
    }
    if (typeof input.styleTarget === 'string') out.styleTarget = input.styleTarget.trim().slice(0, 80);
    return out;
  }

  root.VexMoraLiveDirection = Object.freeze({ DEFAULT, settings });
})(typeof window !== 'undefined' ? window : globalThis);
