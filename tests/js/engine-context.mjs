// The set engine's core files and served modules in a page-like context, with
// a generator form of plain objects and a record of what the core was asked to do.
import { createContext, loadCore, loadServed, evaluate } from '../support/web-vm.mjs';

function fakeForm(ids) {
  const controls = new Map();
  for (const id of ids) {
    const select = id.startsWith('genGenre') || id === 'genSeed' || id === 'genMode' || id === 'profileSelect';
    controls.set(id, {
      id, tagName: select ? 'SELECT' : 'INPUT', value: '', options: [],
      appendChild(option) { this.options.push(option); },
      replaceChildren() { this.options = []; },
      focus() { this.focused = true; },
    });
  }
  return controls;
}

export function engineContext(state = {}) {
  const form = fakeForm(['genGenre1', 'genGenre2', 'genGenre3', 'genBpmMin', 'genBpmMax', 'genDuration', 'genCount',
    'genEnergyStart', 'genEnergyEnd', 'genMode', 'genSeed', 'profileSelect', 'profileName']);
  const calls = [];
  let confirmAnswer = true;
  let saveAnswer = true;
  let ids = 0;
  const services = {};
  const ctx = createContext({
    S: { tracks: [], subPrefs: {}, djPreset: 'club', studio: {}, curve: [35, 50, 75, 90, 65],
      anchors: { start: '', peak: '', end: '' }, avoidRepeats: false, generatorProfiles: [], ...state },
    byId: (id) => form.get(id) || null,
    document: { createElement: (tag) => ({ tagName: tag.toUpperCase(), value: '', textContent: '', setAttribute() {} }) },
    save: () => { calls.push(['save']); return Promise.resolve(saveAnswer); },
    showToast: (text, tone) => calls.push(['toast', text, tone]),
    go: (page) => calls.push(['go', page]),
    confirm: (text) => { calls.push(['confirm', text]); return confirmAnswer; },
    uid: () => `vm_1_${(ids += 1)}`,
    runHooks: (point) => { calls.push([point]); return []; },
    VEXMORA_V32: { sourceCache: new WeakMap(), contentCache: new WeakMap() },
    coreService: (name) => services[name] || null,
    provideCore: (name, fn) => { services[name] = fn; },
    playerState: () => services.playerState?.() ?? null,
  });
  loadServed(ctx, 'vm-library.js', 'vm-generator-eligibility.js');
  loadCore(ctx, (n) => n === '17-next-task.js' || n.startsWith('2') || n.startsWith('4') || n.startsWith('5'));
  if (evaluate(ctx, 'typeof normText') === 'undefined') ctx.normText = evaluate(ctx, 'VexMoraLibrary.normText');
  return {
    ctx, form, calls, services, run: (code) => evaluate(ctx, code),
    answer(confirmValue, saveValue = true) { confirmAnswer = confirmValue; saveAnswer = saveValue; },
  };
}
