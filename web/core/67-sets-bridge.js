// The set screens as the modules loaded after the core reach them.

if (typeof VexMoraBridge !== 'undefined') {
  Object.assign(VexMoraBridge, {
    renderSet: () => renderSet(),
    renderSaved: () => renderSaved(),
    addPlanB: (t) => addPlanB(t),
    markEventPlayed: () => markEventPlayed(),
    cleanEvent: (v) => cleanEvent(v),
  });
}
