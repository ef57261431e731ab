// The set engine with its generation entry in a page-like context: the
// engine's own context plus the activity overlay and the set page, recorded.
// The clock stands still: the search's wall-clock deadline would otherwise cut
// it short on a busy machine, and a fixed library must give a fixed set.
import { engineContext } from './engine-context.mjs';

export function generationContext(state = {}) {
  const engine = engineContext({ generated: [], locks: {}, saved: [], planB: [], event: {}, played: {},
    suite: { crates: [], links: [], wishlist: [] }, ...state });
  const { ctx, calls } = engine;
  Object.assign(ctx, {
    showToast: (text, tone, duration) => calls.push(['toast', text, tone, ...(duration ? [duration] : [])]),
    VEXMORA_V32: { sourceCache: new WeakMap(), contentCache: new WeakMap() },
    showActivity: (...a) => calls.push(['showActivity', ...a]),
    setActivity: (...a) => calls.push(['setActivity', ...a]),
    finishActivity: (...a) => calls.push(['finishActivity', ...a]),
    failActivity: (...a) => calls.push(['failActivity', ...a]),
  });
  engine.run('Date.now = () => 1767225600000');
  return engine;
}

// A track with everything the engine reads; `n` keeps ids and titles apart.
export function makeTrack(n, fields = {}) {
  return {
    id: `t${n}`, name: `Title ${n}`, artist: `Artist ${n}`, genre: 'Tech House', bpm: 126, key: '8A',
    energy: 60, duration: 300, location: `https://www.beatport.com/track/x/${n}`, ...fields,
  };
}

// The generator form as strings, the way the page holds it.
export function setForm(form, values) {
  for (const [id, value] of Object.entries(values)) form.get(id).value = String(value);
}
