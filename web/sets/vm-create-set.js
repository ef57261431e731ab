/* "Créer un set": one screen built from the generator, set and saved pages.
   The core's controls are moved into four cards (same ids, same listeners),
   never re-created. The model half runs without a page. */
(function (root) {
  'use strict';
  if (root.VexMoraCreateSet) return;

  const freeze = root.VexMoraFreeze.deep;

  // ---------------------------------------------------------------- model half

  const SCENE_DIR = 'vexmora-set-scenes/';
  const VARIANTS = freeze([
    { id: 'fluid', key: 'look.gen.variant.fluid', label: 'Fluide', scene: SCENE_DIR + 'clubnight.webp' },
    { id: 'progressive', key: 'look.gen.variant.progressive', label: 'Progressive', scene: SCENE_DIR + 'djbooth.webp' },
    { id: 'intense', key: 'look.gen.variant.intense', label: 'Intense', scene: SCENE_DIR + 'festivalwide.webp' },
  ]);
  const SCENE_NAMES = ['clubnight', 'djbooth', 'festivalwide', 'headphones', 'libraryclub', 'musicroom', 'underground'];
  const COVER_SCENES = freeze(SCENE_NAMES.map((name) => SCENE_DIR + name + '.webp'));
  const HERO_SCENE = SCENE_DIR + 'festival.webp';
  const VISIBLE_SETTINGS = freeze([
    { id: 'briefGenre', key: 'look.gen.field.genre', label: 'Genre' },
    { id: 'briefDuration', key: 'look.gen.field.duration', label: 'Durée (minutes)' },
    { id: 'briefSources', key: 'look.gen.field.sources', label: 'Musique disponible' },
    { id: 'briefAutoTempo', key: 'look.gen.field.tempo', label: 'Tempo', extra: ['genBpmMin', 'genBpmMax'] },
  ]);
  const START_FROM_TRACK = freeze(['anchor-start', 'genSeed']);
  const BLOCKS = freeze(['settings', 'proposals', 'detail', 'saved']);
  const LEGACY_PAGES = freeze({ set: 'detail', saved: 'saved' });
  const VIEW_BLOCKS = freeze({ new: 'settings', criteria: 'settings', generation: 'settings', comparison: 'proposals', result: 'detail', sets: 'saved' });

  // The same id always gets the same scene.
  function coverScene(id) {
    const text = id === null || id === undefined ? '' : String(id);
    let n = 0;
    for (let i = 0; i < text.length; i += 1) n = (Math.imul(n, 31) + text.charCodeAt(i)) >>> 0;
    return COVER_SCENES[n % COVER_SCENES.length];
  }

  function blockForView(view) {
    return Object.prototype.hasOwnProperty.call(VIEW_BLOCKS, view) ? VIEW_BLOCKS[view] : 'settings';
  }

  function roadmapPlan(fromPage) {
    return { print: 'prep', back: fromPage ? String(fromPage) : 'generator' };
  }

  const model = {
    version: 1, VARIANTS, COVER_SCENES, HERO_SCENE, VISIBLE_SETTINGS, START_FROM_TRACK, BLOCKS, LEGACY_PAGES,
    coverScene, blockForView, roadmapPlan,
  };

  // ---------------------------------------------------------------- browser half

  function browserPart(doc) {
    const POLL_MS = 50;
    const MAX_POLLS = 400;
    const SAVED_POLLS = 300;
    const AVOID_MAX = 160;
    const CLICK_MEMORY_MS = 60000;
    const PRINT_DELAY_MS = 150;
    const PRINT_LIMIT_MS = 120000;
    const st = { mounted: false, cards: {}, printing: false, tab: 'new', page: '', wasOnPage: false, clickY: 0, clickAt: 0, nodes: {} };

    const byId = (id) => doc.getElementById(id);
    const I = () => root.VexMoraI18n || null;
    const B = () => root.VexMoraBridge || null;
    const look = () => root.VexMoraLook || null;

    function make(tag, className, attrs) {
      const el = doc.createElement(tag);
      if (className) el.className = className;
      for (const [name, value] of Object.entries(attrs || {})) el.setAttribute(name, value);
      return el;
    }
    function say(el, key, french, params) {
      const runtime = I();
      if (runtime && typeof runtime.text === 'function' && typeof runtime.ref === 'function') runtime.text(el, runtime.ref(key, params));
      else el.textContent = french.replace(/\{(\w+)\}/g, (m, p) => (params && params[p] != null ? String(params[p]) : ''));
      return el;
    }
    function sayAttr(el, name, key, french) {
      const runtime = I();
      if (runtime && typeof runtime.keyAttr === 'function') runtime.keyAttr(el, name, key);
      else el.setAttribute(name, french);
      return el;
    }
    function phrase(key, french, params) {
      const runtime = I();
      let value = '';
      try { value = runtime && typeof runtime.t === 'function' ? runtime.t(key, params) : ''; } catch (e) { value = ''; }
      if (value && value !== key) return value;
      return french.replace(/\{(\w+)\}/g, (m, p) => (params && params[p] != null ? String(params[p]) : ''));
    }
    function button(id, className, key, french) {
      const el = make('button', className, { type: 'button', 'data-vm-safe-managed': '1' });
      if (id) el.id = id;
      return say(el, key, french);
    }
    function toast(key, french, kind) {
      const bridge = B();
      if (bridge && typeof bridge.showToast === 'function') bridge.showToast(phrase(key, french), kind);
    }
    const soft = (fn) => { try { return fn(); } catch (e) { return undefined; } };
    const setTracks = () => (B() && Array.isArray(B().state?.generated) ? B().state.generated : []);

    // A card: eyebrow, title, note, then its body.
    function card(id, block, texts) {
      const el = make('section', 'vm-gen-card', { 'data-vm-gen-block': block });
      el.id = id;
      const head = make('div', 'vm-gen-card-head');
      head.append(say(make('p', 'vm-gen-eyebrow'), texts[0][0], texts[0][1]), say(make('h2', 'vm-gen-title'), texts[1][0], texts[1][1]),
        say(make('p', 'vm-gen-note small'), texts[2][0], texts[2][1]));
      el.appendChild(head);
      st.cards[block] = el;
      return el;
    }

    function hide(el) {
      if (el && el.nodeType === 1) el.classList.add('vm-gen-hidden');
    }
    function wrapperOf(control) {
      return control.closest('.genField, .briefField, .studioField') || control.parentElement;
    }

    // ---- settings card

    function fieldsRow() {
      const row = make('div', 'vm-gen-fields');
      row.id = 'vmGenFields';
      for (const entry of VISIBLE_SETTINGS) {
        const control = byId(entry.id);
        if (!control) continue;
        const box = make('div', 'vm-gen-field', { 'data-vm-gen-field': entry.id });
        box.appendChild(say(make('span', 'vm-gen-field-label'), entry.key, entry.label));
        if (control.type === 'checkbox') {
          const label = control.closest('label') || control;
          if (entry.extra) {
            const grid = make('div', 'vm-gen-tempo');
            for (const id of entry.extra) {
              const extra = byId(id);
              if (extra) grid.appendChild(wrapperOf(extra));
            }
            box.appendChild(grid);
          }
          box.appendChild(label);
          label.classList.add('vm-gen-tempo-auto');
        } else {
          const wrap = wrapperOf(control);
          wrap.classList.add('vm-gen-field-own');
          box.appendChild(wrap);
        }
        row.appendChild(box);
      }
      return row;
    }

    function actionsRow() {
      const row = make('div', 'vm-gen-actions');
      row.id = 'vmGenActions';
      const count = byId('genGenreCount');
      const hint = byId('genGenreHint');
      const block = make('div', 'vm-gen-eligible');
      block.appendChild(say(make('span', 'vm-gen-eligible-label'), 'look.gen.eligible', 'Pistes éligibles'));
      if (count) block.appendChild(count);
      if (hint) block.appendChild(hint);
      row.appendChild(block);
      const generate = byId('generateBtn');
      if (generate) {
        say(generate, 'look.gen.create', '✦ Créer mes 3 propositions');
        row.appendChild(generate);
      }
      return row;
    }

    function avoidBox() {
      const box = make('div', 'vm-gen-sub');
      box.id = 'vmGenAvoid';
      box.appendChild(say(make('h3', 'vm-gen-subtitle'), 'look.gen.avoid', 'Artistes écartés'));
      box.appendChild(say(make('p', 'small'), 'look.gen.avoidNote', 'Leurs titres ne seront jamais proposés. Sépare les noms par des virgules.'));
      const input = make('input', 'input', { type: 'text', maxlength: String(AVOID_MAX), 'data-i18n-ignore': '' });
      input.id = 'vmGenAvoidInput';
      sayAttr(input, 'placeholder', 'look.gen.avoidPlaceholder', 'Ex. : Artiste 1, Artiste 2');
      input.addEventListener('change', () => storeAvoid(input.value));
      box.appendChild(input);
      st.nodes.avoid = input;
      return box;
    }

    function storeAvoid(raw) {
      const bridge = B();
      if (!bridge || !bridge.state) return;
      const value = String(raw ?? '').slice(0, AVOID_MAX);
      const studio = bridge.state.studio || {};
      if (studio.avoidArtists === value) return;
      bridge.state.studio = Object.assign({}, studio, { avoidArtists: value });
      soft(() => root.VexMoraEligibility && root.VexMoraEligibility.invalidate());
      soft(() => bridge.save());
    }

    function showAvoid() {
      const input = st.nodes.avoid;
      if (!input || doc.activeElement === input) return;
      input.value = String(B()?.state?.studio?.avoidArtists ?? '');
    }

    function moreBox() {
      const more = make('details', 'vm-gen-more');
      more.id = 'vmGenMore';
      more.appendChild(say(make('summary'), 'look.gen.more', 'Plus de réglages'));
      const start = make('div', 'vm-gen-sub');
      start.id = 'vmGenStart';
      start.appendChild(say(make('h3', 'vm-gen-subtitle'), 'look.gen.start', 'Partir d’un titre'));
      start.appendChild(say(make('p', 'small'), 'look.gen.startNote', 'Impose un départ, un moment fort ou un final. Le set se construit autour.'));
      for (const id of START_FROM_TRACK) {
        const control = byId(id);
        if (control) start.appendChild(id === 'genSeed' ? hideIn(wrapperOf(control)) : control);
      }
      const anchors = byId('anchorsPanel');
      if (anchors) {
        anchors.classList.add('vm-gen-always');
        start.appendChild(anchors);
      }
      const rest = make('div', 'vm-gen-rest');
      rest.id = 'vmGenRest';
      more.append(start, avoidBox(), rest);
      more.addEventListener('toggle', showAvoid);
      st.nodes.rest = rest;
      return more;
    }
    function hideIn(el) {
      hide(el);
      return el;
    }

    function settingsCard() {
      const brief = byId('simpleBrief');
      if (!brief) return null;
      const el = card('vmGenSettings', 'settings', [['look.gen.eyebrow.settings', 'RÉGLAGES'], ['look.gen.settingsTitle', 'Quel set veux-tu préparer ?'],
        ['look.gen.settingsNote', 'Quatre réglages suffisent. Le reste est dans « Plus de réglages ».']]);
      st.nodes.fields = fieldsRow();
      el.append(st.nodes.fields, actionsRow(), moreBox());
      return el;
    }

    // ---- proposals, detail and saved cards

    function proposalsCard() {
      const panel = byId('variantPanel');
      if (!panel) return null;
      const el = card('vmGenProposals', 'proposals', [['look.gen.eyebrow.proposals', 'PROPOSITIONS'], ['look.gen.proposalsTitle', 'Mes 3 propositions'],
        ['look.gen.proposalsNote', 'Fluide, Progressive ou Intense : mêmes réglages, trois constructions. Choisis celle qui te parle.']]);
      el.appendChild(panel);
      return el;
    }

    // An embedded page is no longer one of the router's sections: always shown.
    function embed(page) {
      page.classList.add('vm-gen-embedded', 'active');
      page.hidden = false;
      page.removeAttribute('aria-hidden');
    }

    function emptyPanel(el) {
      return el && !el.textContent.trim() && !el.querySelector('input, button, select, textarea');
    }

    function detailCard() {
      const set = byId('set');
      const list = byId('setList');
      const name = byId('playlistName');
      if (!set || !list || !name) return null;
      const el = card('vmGenDetail', 'detail', [['look.gen.eyebrow.detail', 'LE SET CHOISI'], ['look.gen.detailTitle', 'Mon set'],
        ['look.gen.detailNote', 'Écoute, réordonne, puis enregistre, exporte ou joue en LIVE.']]);
      const head = make('div', 'vm-gen-detail-head');
      head.id = 'vmGenDetailHead';
      const nameBox = make('label', 'vm-gen-name');
      const nameFrom = name.parentElement;
      nameBox.appendChild(say(make('span', 'vm-gen-field-label'), 'look.gen.setName', 'Nom du set'));
      nameBox.appendChild(name);
      head.appendChild(nameBox);
      soft(() => root.VexMoraSetNames?.mountCreate?.(head));
      const actions = make('div', 'vm-gen-detail-actions');
      actions.id = 'vmGenDetailActions';
      const print = button('vmGenPrint', 'btn', 'look.gen.roadmap', 'Feuille de route');
      sayAttr(print, 'title', 'look.gen.printTip', 'Imprimer la feuille de route');
      print.addEventListener('click', () => printRoadmap('generator'));
      const live = button('vmGenLive', 'btn primary vm-gen-accent', 'look.gen.live', 'Jouer en LIVE');
      live.addEventListener('click', () => playLive());
      st.nodes.print = print;
      st.nodes.live = live;
      actions.append(exportMenu(), print, live);
      const report = byId('generationReport');
      const editPanel = byId('setEditPanel');
      const others = Array.from(set.children);
      embed(set);
      const main = make('div', 'vm-gen-set-main');
      main.append(head, actions);
      if (report) main.appendChild(report);
      main.appendChild(list);
      if (editPanel) main.appendChild(editPanel);
      const setMore = make('details', 'vm-gen-more vm-gen-set-more');
      setMore.id = 'vmGenSetMore';
      setMore.appendChild(say(make('summary'), 'look.gen.setMore', 'Plus d’options du set'));
      for (const child of others) if (child !== list && child !== editPanel && child.isConnected && child.parentElement === set) setMore.appendChild(child);
      main.appendChild(setMore);
      const wheel = make('aside', 'vm-gen-wheel');
      wheel.id = 'vmGenWheel';
      const body = make('div', 'vm-gen-detail-body');
      body.append(main, wheel);
      set.appendChild(body);
      el.appendChild(set);
      if (nameFrom && emptyPanel(nameFrom)) nameFrom.remove();
      st.nodes.actions = actions;
      refreshActions();
      return el;
    }

    function exportMenu() {
      const menu = make('details', 'vm-gen-export');
      menu.id = 'vmGenExport';
      menu.appendChild(say(make('summary', 'btn'), 'look.gen.exportMenu', 'Exporter (Rekordbox, M3U)'));
      const items = make('div', 'vm-gen-export-menu');
      items.id = 'vmGenExportMenu';
      menu.appendChild(items);
      items.addEventListener('click', (event) => { if (event.target.closest('button')) menu.open = false; });
      doc.addEventListener('pointerdown', (event) => { if (menu.open && !menu.contains(event.target)) menu.open = false; }, true);
      st.nodes.exportMenu = items;
      return menu;
    }

    // The core may repaint its own action row: bring the save button and exports back.
    function refreshActions() {
      const actions = st.nodes.actions;
      if (!actions) return;
      const items = st.nodes.exportMenu;
      [['exportXmlBtn', 'look.gen.exportXml', 'Rekordbox (XML)'], ['exportM3uBtn', 'look.gen.exportM3u', 'Playlist M3U8']].forEach(([id, key, french]) => {
        const el = byId(id);
        if (!el) return;
        if (el.parentElement !== items) items.appendChild(el);
        if (!el.hasAttribute('data-vm-gen-named')) {
          el.setAttribute('data-vm-gen-named', '1');
          say(el, key, french);
        }
      });
      const save = byId('saveSetBtn');
      if (save && save.parentElement !== actions) actions.insertBefore(save, st.nodes.live);
      else if (save && save.nextSibling !== st.nodes.live) actions.insertBefore(save, st.nodes.live);
    }

    function savedCard() {
      const saved = byId('saved');
      const panel = byId('vmUxPanel-saved-saved');
      if (!saved || !panel) return null;
      const el = card('vmGenSaved', 'saved', [['look.gen.eyebrow.saved', 'MES SETS'], ['look.gen.savedTitle', 'Mes sets enregistrés'],
        ['look.gen.savedNote', 'Tes sets et tes dossiers, tels que tu les as rangés. Ouvre un set pour le retrouver ci-dessus.']]);
      const exports = byId('vmUxSetsExports');
      embed(saved);
      panel.hidden = false;
      panel.classList.remove('vm-gen-hidden');
      if (exports) panel.appendChild(exports);
      el.appendChild(saved);
      return el;
    }

    // ---- tidy and one option in one place

    const DUPLICATES = [
      '#generator .genreChipBar', '#generator .djPresetGrid', '#generator .studioModes', '#generator .generatorActions',
      '#buildVariants', '#simpleBrief > h2', '#simpleBrief > p.small', '#preparationDiagnostic', '#poolAudit details.disclosure',
      '#briefContext', '#briefStyle', '#briefEnergy', '#briefAdvanced', '#genDuration', '#generator .genreGrid', '#generator .genreGridCaption',
      '#generator .exactGenreBox', '#studio-source',
    ];

    function tidySettings() {
      const generator = byId('generator');
      if (!generator) return;
      generator.querySelectorAll('[data-go="prep"], [data-go="lab"], #openPrep').forEach(hide);
      const coverage = byId('studioCoverage');
      if (coverage) hide(coverage.closest('details') || coverage);
      const eventPanel = generator.querySelector('.eventPanel');
      if (eventPanel) {
        const fold = eventPanel.closest('details') || eventPanel;
        const copy = byId('saveSetCopy');
        if (copy && fold.contains(copy)) fold.parentElement.insertBefore(copy, fold);
        hide(fold);
      }
      for (const selector of DUPLICATES) {
        generator.querySelectorAll(selector).forEach((el) => {
          if (el.id === 'generateBtn' || el.contains(byId('generateBtn'))) return;
          hide(el.matches('select, input') ? wrapperOf(el) : el);
        });
      }
      const studioMode = B()?.state?.studio?.mode;
      if (studioMode && studioMode !== 'advanced') {
        const advanced = Array.from(generator.querySelectorAll('.studioModes button')).find((b) => /avanc|advanced/i.test(b.textContent) || b.dataset.mode === 'advanced');
        if (advanced) advanced.click();
      }
    }

    function b2bSwitch() {
      const box = byId('studio-b2b');
      if (!box || !st.nodes.fields) return;
      const group = box.closest('details') || box.closest('.studioGroup');
      const tile = make('div', 'vm-gen-field vm-gen-b2b', { 'data-vm-gen-field': 'b2b' });
      tile.id = 'vmGenB2B';
      tile.appendChild(say(make('span', 'vm-gen-field-label'), 'look.gen.b2b', 'Set à deux'));
      const label = make('label', 'vm-gen-switch');
      label.appendChild(box);
      label.appendChild(say(make('span'), 'look.gen.b2bText', 'B2B : deux DJ'));
      tile.appendChild(label);
      st.nodes.fields.appendChild(tile);
      st.nodes.fields.classList.add('vm-gen-fields-five');
      const detail = make('div', 'vm-gen-b2b-detail');
      detail.id = 'vmGenB2BDetail';
      for (const id of ['studio-dj1', 'studio-djGenre1', 'studio-dj2', 'studio-djGenre2', 'studio-rotation']) {
        const control = byId(id);
        if (control) detail.appendChild(wrapperOf(control));
      }
      st.nodes.fields.after(detail);
      const sync = () => { detail.hidden = !box.checked; };
      box.addEventListener('change', sync);
      sync();
      if (group) hide(group);
    }

    // ---- layout

    function buildLayout() {
      const generator = byId('generator');
      if (!generator || byId('vmGenSettings')) return false;
      const settings = settingsCard();
      const proposals = proposalsCard();
      const detail = detailCard();
      if (!settings || !proposals || !detail) return false;
      const saved = savedCard();
      const rest = st.nodes.rest;
      const banner = generator.querySelector('.setFromTrackBanner');
      if (banner) hide(banner);
      for (const child of Array.from(generator.children)) {
        if (child.classList.contains('proEligibility') || child.classList.contains('vm-ux-tabs') || child.classList.contains('workspaceTabs')) hide(child);
        rest.appendChild(child);
      }
      const panel = make('div', 'vm-gen-panel');
      panel.id = 'vmGenNewPanel';
      panel.append(settings, proposals, detail);
      generator.appendChild(panel);
      b2bSwitch();
      tidySettings();
      if (saved) generator.appendChild(saved);
      showTab('new');
      soft(() => I() && I().bind(generator));
      return true;
    }

    function heroTexts() {
      const hero = byId('vmLookHero');
      if (!hero || byId('vmGenHero')) return;
      const box = make('div', 'vm-gen-hero');
      box.id = 'vmGenHero';
      box.append(say(make('p', 'vm-gen-hero-eyebrow'), 'look.gen.heroEyebrow', 'Générateur'), say(make('h1', 'vm-gen-hero-title'), 'look.gen.heroTitle', 'Créer un set'),
        say(make('p', 'vm-gen-hero-sub'), 'look.gen.heroSub', '3 propositions à chaque fois · tonalités, BPM et énergie vérifiés'));
      hero.appendChild(box);
    }

    // ---- navigation

    function showTab(tab) {
      st.tab = tab;
      const panel = byId('vmGenNewPanel');
      const saved = byId('vmGenSaved');
      if (panel) panel.hidden = tab !== 'new';
      if (saved) saved.hidden = tab !== 'saved';
      const generator = byId('generator');
      if (generator) generator.setAttribute('data-vm-gen-tab', tab);
      soft(() => look()?.browser?.sync());
    }

    function selectTab(tab) {
      const wanted = tab === 'saved' ? 'saved' : 'new';
      const generator = byId('generator');
      if (wanted === st.tab && generator && generator.getAttribute('data-vm-gen-tab') === wanted) return;
      if (wanted === 'saved') refreshSaved();
      showTab(wanted);
    }

    function scrollTo(block) {
      selectTab(block === 'saved' ? 'saved' : 'new');
      if (block === 'settings' || !st.cards[block]) {
        root.scrollTo({ top: 0, behavior: 'smooth' });
        return;
      }
      st.cards[block].scrollIntoView({ block: 'start', behavior: 'smooth' });
    }

    function openLegacy(page) {
      const block = LEGACY_PAGES[page];
      if (!block) return;
      if (block === 'saved') refreshSaved();
      if (block === 'detail' && st.wasOnPage) {
        if (Date.now() - st.clickAt < CLICK_MEMORY_MS) {
          const y = st.clickY;
          root.setTimeout(() => root.scrollTo(root.scrollX, y), 0);
        }
        selectTab('new');
        return;
      }
      scrollTo(block);
    }

    function refreshSaved() {
      soft(() => B()?.renderSaved());
      soft(() => root.VexMoraSetFolders?.refresh?.());
      savedCovers();
    }

    function refreshSet() {
      refreshActions();
      const list = byId('setList');
      const rows = list ? list.querySelectorAll(':scope > [data-set-row]').length : 0;
      if (rows !== setTracks().length) soft(() => B()?.renderSet());
    }

    function onNavigation(event) {
      const page = String(event?.detail?.id ?? '');
      byId('vmLookHero')?.classList.toggle('vm-gen-hero-on', page === 'generator');
      if (page !== 'generator') {
        st.wasOnPage = false;
        st.page = page;
        return;
      }
      st.wasOnPage = st.page === 'generator';
      st.page = page;
      refreshSet();
      refreshSaved();
      showAvoid();
      tidySettings();
    }

    // A set card still showing the header scene gets its own scene instead.
    function savedCovers() {
      const saved = byId('vmGenSaved');
      if (!saved) return;
      saved.querySelectorAll('[data-set-id] img, [data-saved-id] img').forEach((img) => {
        const owner = img.closest('[data-set-id], [data-saved-id]');
        if (!String(img.getAttribute('src') || '').includes('festival')) return;
        img.src = coverScene(owner.getAttribute('data-set-id') || owner.getAttribute('data-saved-id'));
      });
    }

    function navigate(route, view) {
      const ux = root.VexMoraProductUX;
      if (ux && typeof ux.navigate === 'function') return ux.navigate(route, view);
      return B()?.navigate(route);
    }

    function playLive() {
      if (!setTracks().length) {
        toast('look.gen.noSet', 'Choisis d’abord une proposition ou ouvre un set enregistré.', 'bad');
        return false;
      }
      navigate('live');
      return true;
    }

    // The print mark always ends: after printing, when printing throws, or after a limit.
    function printRoadmap(from) {
      if (!setTracks().length) {
        toast('look.gen.noSet', 'Choisis d’abord une proposition ou ouvre un set enregistré.', 'bad');
        return false;
      }
      if (st.printing) return false;
      const plan = roadmapPlan(from === 'sets' ? 'sets' : 'generator');
      const windowed = soft(() => root.VexMoraRoadmapWindow?.browser?.open());
      if (windowed) {
        if (plan.back === 'sets') backToSheet();
        return true;
      }
      st.printing = true;
      let done = false;
      let limit = 0;
      const finish = () => {
        if (done) return;
        done = true;
        root.clearTimeout(limit);
        root.removeEventListener('afterprint', finish);
        st.printing = false;
        if (plan.back === 'sets') backToSheet();
        else {
          B()?.navigate('generator');
          scrollTo('detail');
        }
      };
      root.addEventListener('afterprint', finish);
      limit = root.setTimeout(finish, PRINT_LIMIT_MS);
      B()?.navigate(plan.print);
      root.setTimeout(() => {
        try { root.print(); } catch (e) { finish(); }
      }, PRINT_DELAY_MS);
      return true;
    }

    function backToSheet() {
      B()?.navigate('generator');
      selectTab('saved');
      root.setTimeout(() => {
        const sheet = byId('vmProductSetDetail');
        if (sheet && sheet.offsetParent) sheet.scrollIntoView({ block: 'start' });
      }, 60);
    }

    // ---- mounting

    function ready() {
      return !!(byId('simpleBrief') && byId('variantPanel') && byId('proSelectionBar'));
    }

    function mount() {
      if (st.mounted) return true;
      const lk = look();
      if (!B() || !lk || !lk.mounted || !byId('generator')) return false;
      if (!soft(() => lk.replaces('create-set-screen'))) return false;
      const shownBefore = String(B().state?.view || '');
      if (!buildLayout()) return false;
      heroTexts();
      const ux = root.VexMoraWorkUX;
      if (ux && ux.views) {
        ux.views.generator = { select: (view) => { scrollTo(blockForView(view)); return view; }, current: () => null };
      }
      doc.body.classList.add('vm-gen-on');
      root.addEventListener('vexmora:navigation', onNavigation);
      root.addEventListener('vexmora:sets-rendered', savedCovers);
      byId('generator').addEventListener('pointerdown', () => { st.clickY = root.scrollY; st.clickAt = Date.now(); }, true);
      st.mounted = true;
      browser.mounted = true;
      const presentation = root.VexMoraCreateSetPresentation;
      soft(() => presentation && presentation.browser && presentation.browser.install());
      // A set or saved page open before mounting now lives inside this screen.
      if (LEGACY_PAGES[shownBefore]) {
        B().navigate('generator');
        openLegacy(shownBefore);
      }
      const active = doc.querySelector('.wrap > .section.active');
      st.page = active ? active.id : '';
      byId('vmLookHero')?.classList.toggle('vm-gen-hero-on', st.page === 'generator');
      if (st.page === 'generator') {
        refreshSet();
        refreshSaved();
      }
      showAvoid();
      return true;
    }

    function install() {
      let polls = 0;
      const tick = () => {
        polls += 1;
        const savedReady = !!byId('vmUxPanel-saved-saved') || polls >= SAVED_POLLS;
        if (ready() && savedReady && mount()) return;
        if (polls < MAX_POLLS && !st.mounted) root.setTimeout(tick, POLL_MS);
      };
      if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', tick, { once: true });
      else tick();
    }

    const browser = { install, mount, openLegacy, scrollTo, selectTab, playLive, printRoadmap, state: st, mounted: false };
    return browser;
  }

  const api = Object.assign({}, model);
  if (typeof window !== 'undefined' && typeof document !== 'undefined') api.browser = browserPart(document);
  root.VexMoraCreateSet = api;
  if (api.browser) api.browser.install();
})(typeof window !== 'undefined' ? window : globalThis);
