// The router: one page section shown at a time, legacy pages sent to the
// screens that replaced them, and the presentation cache that lets a page be
// shown again without rebuilding it.

function lookReplaces(name) {
  const look = globalThis.VexMoraLook;
  try {
    return !!(look && typeof look.replaces === 'function' && look.replaces(name));
  } catch (error) {
    return false;
  }
}

function mountedScreen(name) {
  const browser = globalThis[name]?.browser;
  return browser && browser.mounted ? browser : null;
}

const LEGACY_REDIRECTS = [
  { guard: 'library-legacy-pages', ids: ['import', 'quality', 'advisor', 'zove', 'analysis41'], to: 'library', screen: 'VexMoraLibraryScreen' },
  { guard: 'create-set-legacy-pages', ids: ['set', 'saved'], to: 'generator', screen: 'VexMoraCreateSet' },
];

function redirectedPage(id) {
  for (const rule of LEGACY_REDIRECTS) {
    if (!rule.ids.includes(id) || !lookReplaces(rule.guard)) continue;
    const screen = mountedScreen(rule.screen);
    if (!screen) continue;
    setTimeout(() => { if (typeof screen.openLegacy === 'function') screen.openLegacy(id); }, 0);
    return rule.to;
  }
  if (id === 'stage' && lookReplaces('live-stage-page') && globalThis.VexMoraLive) return 'live';
  return id;
}

function pageSections() {
  const wrap = typeof document === 'undefined' ? null : document.querySelector('.wrap');
  return wrap ? Array.from(wrap.children).filter((el) => el.classList.contains('section')) : [];
}

function navigationTimer() {
  const diagnostics = globalThis.VexMoraNavigationDiagnostics;
  return diagnostics && diagnostics.enabled === true ? diagnostics : null;
}

// Page renders; the library goes through the presentation cache.
const PAGE_RENDERS = {
  library: () => renderLibrary({ navigation: true }),
  generator: () => vmRenderGeneratorNavigation(),
  diag: () => diagnostics(),
};

function renderPage(id) {
  if (PAGE_RENDERS[id]) PAGE_RENDERS[id]();
  else runHooks('render:' + id);
}

function go(id) {
  const target = redirectedPage(String(id));
  const timer = navigationTimer();
  const token = timer ? timer.begin(target) : null;
  globalThis.__vmR2RouteIntent = id;
  const sections = pageSections();
  const section = sections.find((el) => el.id === target);
  if (!section) return false;
  announce('vexmora:navigation-start', { from: S.view, id: target });
  for (const el of sections) {
    const shown = el === section;
    el.classList.toggle('active', shown);
    el.hidden = !shown;
    el.setAttribute('aria-hidden', shown ? 'false' : 'true');
  }
  for (const button of document.querySelectorAll('nav [data-go]')) {
    button.className = button.dataset.go === target ? 'btn accent' : 'btn';
  }
  if (S.view === 'lab' && target !== 'lab') runHooks('leave:lab');
  S.view = target;
  if (timer) timer.activated(token);
  runHooks('navigated', target);
  renderPage(target);
  announce('vexmora:navigation', { id: target });
  if (typeof window.scrollTo === 'function') window.scrollTo(0, 0);
  if (timer) timer.complete(token);
  afterPageShown(target);
  return true;
}

function nextFrame(fn) {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(fn);
  else setTimeout(fn, 16);
}

function afterPageShown(id) {
  if (id === 'library') nextFrame(() => runHooks('render:performance'));
  if (id === 'quality') nextFrame(() => runHooks('render:quality'));
}

// ---- presentation cache ---------------------------------------------------

const presentation = { revision: 0, library: null, generatorKey: null };

function invalidatePresentation() {
  presentation.revision += 1;
  presentation.library = null;
  presentation.generatorKey = null;
}

function pageInputs(sectionId, skip) {
  const section = byId(sectionId);
  if (!section) return '[]';
  const rows = [];
  for (const el of section.querySelectorAll('input, select')) {
    if (skip(el)) continue;
    rows.push([el.id, el.value, el.checked === true]);
  }
  return JSON.stringify(rows);
}

function libraryFilterState() {
  const library = globalThis.VexMoraLibrary;
  try {
    return library && typeof library.serialize === 'function' ? JSON.stringify(library.serialize()) : '';
  } catch (error) {
    return '';
  }
}

function presentationKey(inputs) {
  return [
    S.tracks, S.tracks.length, presentation.revision, globalThis.VexMoraI18n?.getLocale?.() ?? 'fr',
    globalThis.VexMoraNativeHooks?.index ?? null, S.folderCheck, S.saved, S.saved.length, S.generated,
    VEXMORA_V32.libraryRows ?? 0, libraryFilterState(), inputs,
  ];
}

function sameKey(a, b) {
  return !!a && !!b && a.length === b.length && a.every((member, i) => Object.is(member, b[i]));
}

function libraryKey() {
  return presentationKey(pageInputs('library', (el) => el.id === 'selectVisibleTracks' || el.hasAttribute('data-track-select')));
}

function libraryNode() {
  const list = byId('libraryList');
  return list ? list.querySelector('table') || list.firstElementChild : null;
}

function renderLibrary(options) {
  const key = libraryKey();
  const cached = presentation.library;
  // No table at all (nothing drawn in the list) is still the same page: the
  // cached node only tells that nobody replaced what was drawn.
  if (options?.navigation && cached && sameKey(cached.key, key) && cached.node === libraryNode()) return false;
  const started = performance.now();
  runHooks('render:library', options);
  VEXMORA_V32.lastRenderMs = Math.round(performance.now() - started);
  presentation.library = { key, node: libraryNode() };
  return true;
}

function generatorKey() {
  return presentationKey(JSON.stringify(runHooks('recipe')));
}

function vmRenderGeneratorNavigation() {
  const key = generatorKey();
  if (sameKey(presentation.generatorKey, key)) return false;
  runHooks('render:generator');
  presentation.generatorKey = key;
  return true;
}

function installPresentationCache() {
  for (const name of ['vexmora:library-updated', 'vexmora:audio-results-rendered', 'vexmora:language-changed', 'vexmora:set-save-finished']) {
    window.addEventListener(name, invalidatePresentation);
  }
}

// ---- whole refresh ----------------------------------------------------------

function scheduleIdleRender(page, deadline, render) {
  if (page === 'library') presentation.library = null;
  const run = () => { if (S.view === page) render(); };
  if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: deadline });
  else setTimeout(run, deadline);
}

function refreshAll() {
  runHooks('refresh');
  if (VEXMORA_V32.booting) {
    runHooks('render:kpis');
    scheduleIdleRender('library', 900, () => renderLibrary());
    scheduleIdleRender('quality', 1200, () => runHooks('render:quality'));
  } else {
    renderLibrary();
    runHooks('render:quality');
  }
  runHooks('render:performance');
}

// After the whole library was replaced: the page shown is drawn now; the
// library list, when hidden, is only marked stale and drawn when next opened.
function refreshShown() {
  if (VEXMORA_V32.booting || S.view === 'library') {
    refreshAll();
    return;
  }
  runHooks('refresh');
  presentation.library = null;
  runHooks('render:quality');
  runHooks('render:performance');
}
