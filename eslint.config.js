// ESLint for the interface: every name a page script uses must be defined, so
// a misspelt or missing optional call fails the run instead of staying off.
import globals from 'globals';

// Globals a page script may use besides the browser's: what each area's modules
// publish on the window. A new module adds its global under its area.
const PUBLISHED = {
  shell: ['VexMoraCamelot', 'VexMoraHash', 'VexMoraFreeze'],
  core: [],
  library: ['VexMoraLibrary'],
  sets: ['VexMoraEligibility'],
  prep: [],
  live: ['VexMoraLiveModel', 'VexMoraLiveTruth', 'VexMoraLiveDirection', 'VexMoraLiveNext', 'VexMoraLiveScreen', 'VexMoraLive'],
  settings: [],
  help: [],
  coach: ['VexMoraCoachCommon', 'VexMoraLiveCoach', 'VexMoraTransitionCycle', 'VexMoraPerformancePhase', 'VexMoraCoachClock', 'VexMoraNextTargetSync', 'VexMoraCoachTransfer',
    'VexMoraCoachTexts', 'VexMoraCoachEngine', 'VexMoraCoachControl'],
};

const published = Object.fromEntries(Object.values(PUBLISHED).flat().map((name) => [name, 'readonly']));

export default [
  {
    files: ['web/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: { ...globals.browser, ...published },
    },
    rules: { 'no-undef': 'error', 'no-redeclare': 'error' },
  },
  {
    // The models also load as CommonJS modules.
    files: ['web/library/vm-library.js', 'web/sets/vm-generator-eligibility.js', 'web/live/live-model.js', 'web/live/vm-live-truth.js'],
    languageOptions: { globals: { module: 'readonly', require: 'readonly' } },
  },
  {
    // The coach models load as CommonJS modules too.
    files: ['web/coach/live-coach*.js', 'web/coach/live-transition-cycle.js', 'web/coach/live-performance-phase.js', 'web/coach/live-next-target-sync.js'],
    languageOptions: { globals: { module: 'readonly' } },
  },
  {
    // The companion covers and waves load as a CommonJS module too.
    files: ['web/live/vexmora-v4040-media.js'],
    languageOptions: { globals: { module: 'readonly' } },
  },
  {
    // The Dazivaver UZEZ window's texts and request model load as CommonJS modules too.
    files: ['web/live/vm-companion-next.js', 'web/live/live-float.js'],
    languageOptions: { globals: { module: 'readonly' } },
  },
];
