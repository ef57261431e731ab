// The engine as the modules outside the core reach it.

if (typeof VexMoraBridge !== 'undefined') {
  Object.assign(VexMoraBridge, {
    transitionScore: (a, b) => transition(a, b),
    trackEnergy: (t) => energy(t),
    setSeed: (id) => setSeed(id),
  });
}
