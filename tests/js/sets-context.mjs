// The set screens' core files over the engine's page-like context: the
// helpers of the core are loaded for real, the page and storage stay recorded.
import { generationContext, makeTrack, setForm } from './generation-context.mjs';
import { loadCore } from '../support/web-vm.mjs';

export { makeTrack, setForm };

export function setsContext(state = {}) {
  const engine = generationContext(state);
  const { ctx } = engine;
  const kept = { byId: ctx.byId, save: ctx.save, showToast: ctx.showToast, uid: ctx.uid, runHooks: ctx.runHooks, go: ctx.go, confirm: ctx.confirm };
  loadCore(ctx, (n) => n === '10-helpers.js');
  Object.assign(ctx, kept);
  loadCore(ctx, (n) => /^6[1-9]-/.test(n));
  engine.toasts = () => engine.calls.filter((c) => c[0] === 'toast').map((c) => c.slice(1, 3));
  return engine;
}
