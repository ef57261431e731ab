// The main page's markup lists every page as flat panels; once at start-up they
// are regrouped into steps and folds. Existing elements are moved, never
// rebuilt, so every later module finds them under their usual ids. An element
// that is not in the markup is skipped and named in one console line.
// Core hooks run from here: "exact-genre-search" (query, result row) on typing in
// the genre search, "genre-family-pickers" (genre panel) and, last,
// "arrangement" for the blocks that later concerns add to the arranged pages.

function routeButton(page, label) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'btn';
  button.setAttribute('data-route', page);
  writeText(button, label);
  button.addEventListener('click', () => go(page));
  return button;
}

function foldBlock(title, node) {
  const fold = document.createElement('details');
  fold.className = 'disclosure proFold';
  const summary = document.createElement('summary');
  writeText(summary, title);
  fold.appendChild(summary);
  if (node) {
    if (node.parentNode) node.parentNode.insertBefore(fold, node);
    fold.appendChild(node);
  }
  return fold;
}

function arrangementElement(tag, className, id) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (id) node.id = id;
  return node;
}

// The panel of a page that holds the given element (the page's direct child).
function panelHolding(page, node) {
  let at = node;
  while (at && at.parentElement && at.parentElement !== page) at = at.parentElement;
  return at && at.parentElement === page ? at : null;
}

function arrangeDataPage(need) {
  const wrap = need(document.querySelector('.wrap'), '.wrap');
  if (!wrap) return;
  let page = byId('settings');
  if (!page) {
    page = arrangementElement('section', 'section', 'settings');
    wrap.appendChild(page);
  }
  const intro = arrangementElement('div', 'panel');
  const heading = arrangementElement('h2');
  writeText(heading, 'Données et sauvegardes');
  const note = arrangementElement('p', 'small');
  writeText(note, 'Conserve ta collection, tes réglages DJ et tes sets. Les sauvegardes, imports et tests de migration sont regroupés ici.');
  const storage = arrangementElement('div', '', 'settingsStorage');
  intro.append(heading, note, storage);
  const transfers = arrangementElement('div', '', 'settingsTransfers');
  const checks = arrangementElement('div', 'panel', 'settingsChecks');
  const checksHeading = arrangementElement('h3');
  writeText(checksHeading, 'Application');
  checks.appendChild(checksHeading);
  page.append(intro, transfers, checks);

  const persistence = need(document.querySelector('.persistencePanel'), '.persistencePanel');
  if (persistence) {
    const details = need(persistence.querySelector('.storageDetails'), '.storageDetails');
    if (details) storage.appendChild(details);
    persistence.classList.add('proStatus');
  }
  const density = need(document.querySelector('.densityControl'), '.densityControl');
  if (density) checks.appendChild(density);
  checks.append(routeButton('diag', 'Diagnostic'), routeButton('home', 'Guide de démarrage'));
}

function arrangeIntentionStep(need) {
  const studio = need(byId('generatorStudio'), '#generatorStudio');
  if (!studio) return;
  const heading = need(studio.querySelector('h2, h3'), '#generatorStudio heading');
  if (heading) writeText(heading, '1. L’intention du set');
  const note = need(studio.querySelector('p.small, p.note, p'), '#generatorStudio note');
  if (note) writeText(note, coreText('ui.8095562c17fa', 'Choisis la durée et l’évolution de l’énergie. Les morceaux locaux et streaming restent disponibles.'));
  const profiles = need(studio.querySelector('.profileToolbar'), '.profileToolbar');
  if (profiles) foldBlock('Mes profils DJ', profiles);
  const quick = need(byId('studioQuick'), '#studioQuick');
  const advanced = need(byId('studioAdvanced'), '#studioAdvanced');
  if (quick && quick.parentElement) quick.parentElement.classList.add('proMode');
  if (quick) writeText(quick, coreText('ui.02bfce7c84f2', 'Essentiel'));
  if (advanced) writeText(advanced, coreText('ui.c62b5523ca47', 'Tous les réglages'));
}

function arrangeDirectionStep(need, panel) {
  const heading = arrangementElement('h3');
  writeText(heading, '2. La direction musicale');
  const box = arrangementElement('div', 'exactGenreBox');
  const label = arrangementElement('label');
  label.htmlFor = 'exactGenreSearch';
  writeText(label, 'Quel genre veux-tu jouer ?');
  const field = arrangementElement('input', 'input', 'exactGenreSearch');
  field.type = 'search';
  if (i18n()) i18n().attr(field, 'placeholder', 'Rechercher : Afro House, Tech House…');
  else field.placeholder = 'Rechercher : Afro House, Tech House…';
  const note = arrangementElement('p', 'small');
  writeText(note, 'Clique sur un genre pour tout le set, ou choisis plusieurs genres dans les listes ci-dessous. Les compteurs indiquent les titres du XML ; BPM et autres filtres peuvent réduire le nombre éligible.');
  const results = arrangementElement('div', 'row wraprow', 'exactGenreResults');
  box.append(label, field, note, results);
  panel.prepend(heading);
  heading.after(box);
  field.addEventListener('input', () => runHooks('exact-genre-search', field.value, results));
  foldBlock('Rechercher un genre par son nom', box);
  runHooks('genre-family-pickers', panel);

  const grid = need(byId('djPresetGrid'), '#djPresetGrid');
  const styleTitle = need(byId('djStyleTitle'), '#djStyleTitle');
  if (grid) {
    const block = arrangementElement('div', 'proPresetBlock');
    grid.parentNode.insertBefore(block, grid);
    const titleHolder = styleTitle ? styleTitle.parentElement : null;
    if (titleHolder && titleHolder !== grid.parentNode) {
      titleHolder.classList.remove('studioAdvancedOnly');
      block.appendChild(titleHolder);
    }
    grid.classList.remove('studioAdvancedOnly');
    block.appendChild(grid);
    foldBlock('Style de programmation DJ', block);
  }
  const stage = panel.querySelector('.stageLabel.studioAdvancedOnly');
  if (stage) stage.remove();
}

function arrangeGeneratorRest(need, page, panel) {
  const hero = need(page.querySelector('.generatorHero'), '.generatorHero');
  if (hero) {
    const intro = hero.querySelector('.generatorIntro');
    if (intro) intro.hidden = true;
    hero.className = 'proEligibility';
    page.appendChild(hero);
  }
  const advancedFields = need(byId('studioAdvancedFields'), '#studioAdvancedFields');
  if (advancedFields) page.appendChild(advancedFields);
  if (panel) {
    const legacy = arrangementElement('div', 'studioAdvancedOnly', 'proAdvancedLegacy');
    page.appendChild(legacy);
    const outer = [...panel.querySelectorAll('.studioAdvancedOnly')]
      .filter((node) => !node.parentElement.closest('.studioAdvancedOnly'));
    legacy.append(...outer);
    foldBlock('Tempo, courbe et titres imposés', legacy).classList.add('proLegacyFold');
  }
  const actions = need(panel && panel.querySelector('.generatorActions'), '.generatorActions');
  if (actions) {
    page.prepend(actions);
    const generate = need(byId('generateBtn'), '#generateBtn');
    if (generate) writeText(generate, coreText('ui.4837ca223b2e', '✦ Générer mon set Pro DJ'));
    const demo = byId('generatorDemo');
    if (demo) demo.hidden = true;
    actions.appendChild(routeButton('import', 'Importer ma collection XML'));
    const summary = need(byId('studioSummary'), '#studioSummary');
    if (summary) actions.appendChild(summary);
  }
  const coverage = need(byId('studioCoverage'), '#studioCoverage');
  if (coverage) foldBlock('Détail des critères actifs', coverage);
}

function arrangeGeneratorPage(need) {
  const page = need(byId('generator'), '#generator');
  if (!page) return;
  arrangeIntentionStep(need);
  const panel = need(page.querySelector('.genrePanel'), '.genrePanel');
  if (panel) arrangeDirectionStep(need, panel);
  arrangeGeneratorRest(need, page, panel);
}

function arrangeSetPage(need) {
  const page = need(byId('set'), '#set');
  if (!page) return;
  const row = arrangementElement('div', 'row wraprow proSetActions');
  if (page.firstElementChild) page.firstElementChild.after(row);
  else page.appendChild(row);
  for (const id of ['saveSetBtn', 'exportXmlBtn']) {
    const button = need(byId(id), `#${id}`);
    if (button) row.appendChild(button);
  }
  const more = foldBlock('Autres actions');
  const moreRow = arrangementElement('div', 'row wraprow');
  for (const id of ['exportM3uBtn', 'regenerateBtn', 'loadSetRecipe', 'newManualSet', 'auditSet', 'saveSetCopy']) {
    const button = need(byId(id), `#${id}`);
    if (button) moreRow.appendChild(button);
  }
  more.appendChild(moreRow);
  row.appendChild(more);
  const list = need(byId('setList'), '#setList');
  const edit = need(byId('setEditPanel'), '#setEditPanel');
  if (list) row.after(list);
  if (edit) (list || row).after(edit);
  const eventPanel = panelHolding(page, need(byId('eventDate'), '#eventDate'));
  if (eventPanel) foldBlock('Informations et bilan de la soirée', eventPanel);
  const curvePanel = panelHolding(page, need(byId('setCurve'), '#setCurve'));
  if (curvePanel) foldBlock('Courbe et bilan de génération', curvePanel);
  for (const child of [...page.children]) {
    if (child === list || child === edit) continue;
    if (!child.textContent.trim() && !child.querySelector('input, select, textarea, button')) child.remove();
  }
}

function arrangeSavedPage(need) {
  const page = need(byId('saved'), '#saved');
  if (!page) return;
  const listPanel = panelHolding(page, need(byId('savedList'), '#savedList'));
  if (listPanel) page.prepend(listPanel);
  const transfers = byId('settingsTransfers');
  if (!transfers) return;
  const backup = byId('backupTransferPanel');
  if (backup) transfers.appendChild(backup);
  for (const child of [...page.children]) {
    if (child !== listPanel) transfers.appendChild(child);
  }
}

function arrangeLibraryPage(need) {
  const page = need(byId('library'), '#library');
  if (!page) return;
  const search = need(byId('search'), '#search');
  const main = search ? panelHolding(page, search) : null;
  if (main) {
    const tools = arrangementElement('details', 'disclosure', 'proLibraryTools');
    const summary = arrangementElement('summary');
    writeText(summary, coreText('ui.c5dfcd66ec09', 'Outils de bibliothèque'));
    tools.appendChild(summary);
    const toolbar = need(main.querySelector(':scope > .toolbar'), '.toolbar');
    if (toolbar) toolbar.after(tools);
    else main.prepend(tools);
    for (const fold of [...main.querySelectorAll(':scope > details')]) if (fold !== tools) tools.appendChild(fold);
    tools.appendChild(routeButton('quality', 'Doublons & qualité'));
    for (const note of [...main.querySelectorAll(':scope > p.small')]) tools.appendChild(note);
    const source = need(byId('sourceSummary'), '#sourceSummary');
    if (source) tools.appendChild(source);
    const selectAll = need(byId('selectFilteredTracks'), '#selectFilteredTracks');
    if (selectAll) {
      selectAll.classList.add('proSelectAll');
      tools.before(selectAll);
    }
  }
  for (const button of [...page.querySelectorAll('button')]) {
    if (button.textContent.includes('Enrichissement IA')) button.remove();
  }
  const status = need(byId('librarySelectionStatus'), '#librarySelectionStatus');
  const bar = status ? status.closest('.libraryBulkBar') : null;
  if (bar) {
    bar.id = 'proSelectionBar';
    const update = () => {
      const selected = S.librarySelection ? S.librarySelection.size : 0;
      const undo = Array.isArray(S.libraryUndo) ? S.libraryUndo.length : (S.libraryUndo ? 1 : 0);
      bar.hidden = selected === 0 && undo === 0;
    };
    new MutationObserver(update).observe(status, { childList: true, characterData: true, subtree: true });
    update();
  }
}

function arrangePlayer(need) {
  const player = need(byId('persistentPlayer'), '#persistentPlayer');
  if (!player) return;
  const line = need(player.querySelector('.playerLine'), '.playerLine');
  const toggle = arrangementElement('button', 'btn', 'proPlayerToggle');
  toggle.type = 'button';
  (line || player).appendChild(toggle);
  player.classList.add('proPlayer');
  const paint = () => {
    const open = player.classList.contains('proPlayerOpen');
    writeText(toggle, open ? 'Réduire' : coreText('ui.a5041861aaf0', 'Ouvrir le lecteur'));
    toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
  };
  const setOpen = (open) => {
    player.classList.toggle('proPlayerOpen', open);
    paint();
  };
  toggle.addEventListener('click', () => setOpen(!player.classList.contains('proPlayerOpen')));
  const audio = byId('mainAudio');
  if (audio) audio.addEventListener('play', () => setOpen(true));
  const title = byId('playerTitle');
  if (title) {
    new MutationObserver(() => {
      if (title.textContent.trim() === 'Aucun morceau en lecture') setOpen(false);
    }).observe(title, { childList: true, characterData: true, subtree: true });
  }
  paint();
}

function organizeProWorkspace() {
  const missing = [];
  const need = (node, name) => {
    if (!node) missing.push(name);
    return node;
  };
  // One page whose markup is not what the arrangement expects never stops the boot.
  const steps = [arrangeDataPage, arrangeGeneratorPage, arrangeSetPage, arrangeSavedPage, arrangeLibraryPage, arrangePlayer];
  for (const step of steps) {
    try {
      step(need);
    } catch (error) {
      console.warn(`[VexMora] Page arrangement: ${step.name} stopped: ${error && error.message}`);
    }
  }
  runHooks('arrangement');
  if (missing.length) console.warn(`[VexMora] Page arrangement: absent from the page, skipped: ${missing.join(', ')}`);
}

onCore('boot:organize', organizeProWorkspace);
