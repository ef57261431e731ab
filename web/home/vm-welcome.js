/* First launch: a full-window screen in six steps that takes the place of the
   life cycle's welcome dialog and closes it through the dialog's own "later"
   button, so the same session memory applies. It re-implements nothing: the
   language, import, music folder and covers go through their own modules. */
(function (root) {
  'use strict';
  if (root.VexMoraWelcome) return;

  const STEPS = Object.freeze([
    ['language', 'look.welcome.step.language'], ['music', 'look.welcome.step.music'], ['check', 'look.welcome.step.check'],
    ['analysis', 'look.welcome.step.analysis'], ['covers', 'look.welcome.step.covers'], ['ready', 'look.welcome.step.ready'],
  ].map(([id, key]) => Object.freeze({ id, key })));
  const LANGS = Object.freeze([
    ['fr', 'Français'], ['en', 'English'], ['es', 'Español'], ['it', 'Italiano'], ['zh-CN', '中文'],
  ].map(([id, label]) => Object.freeze({ id, label })));

  // Blanks, hyphens, dashes, ellipses and points stand for "no folder".
  function folderPath(text) {
    const value = String(text === undefined || text === null ? '' : text).trim();
    return /^[\s\-\u2013\u2014\u2026.]*$/.test(value) ? '' : value;
  }

  function readiness(tracks) {
    const list = Array.isArray(tracks) ? tracks.filter((t) => t && typeof t === 'object') : [];
    let bpm = 0;
    let key = 0;
    let artwork = 0;
    let ready = 0;
    for (const t of list) {
      const hasBpm = Number(t.bpm) > 0;
      const hasKey = String(t.key || '').trim() !== '';
      if (hasBpm) bpm += 1;
      if (hasKey) key += 1;
      if (String(t.artworkUrl || '').trim() !== '') artwork += 1;
      if (hasBpm && hasKey) ready += 1;
    }
    return { total: list.length, bpm, key, artwork, ready, pct: list.length ? Math.round((ready / list.length) * 100) : 0 };
  }

  const model = { version: 1, STEPS, LANGS, readiness, folderPath };
  root.VexMoraWelcome = model;
  if (!root.document || typeof root.MutationObserver !== 'function') return;

  // ---------------------------------------------------------------- browser half

  const doc = root.document;
  const byId = (id) => doc.getElementById(id);
  const ui = { step: 0, rb: true, dir: false, sc: false, root: null, body: null, listeners: [] };
  const desktop = () => !!root.__QUARNEL__;
  const core = () => root.VexMoraBridge || null;
  const tracks = () => {
    const list = core() && core().state && core().state.tracks;
    return Array.isArray(list) ? list : [];
  };
  const locale = () => (root.VexMoraI18n ? root.VexMoraI18n.getLocale() : 'fr');
  const say = (key, params) => (root.VexMoraI18n ? String(root.VexMoraI18n.t(key, params)) : key);
  const number = (n) => Number(n).toLocaleString(locale());

  function el(tag, cls, text) {
    const node = doc.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }
  function button(cls, text, run) {
    const b = el('button', cls, text);
    b.type = 'button';
    b.addEventListener('click', run);
    return b;
  }
  function heading(titleKey, leadKey, params) {
    const frag = doc.createDocumentFragment();
    frag.appendChild(el('h2', 'vm-welcome-stepTitle', say(titleKey, params)));
    if (leadKey) frag.appendChild(el('p', 'vm-welcome-lead', say(leadKey, params)));
    return frag;
  }

  function lifecycleSource() {
    const life = root.VexMoraLifecycle;
    const snap = life && typeof life.snapshot === 'function' ? life.snapshot() : null;
    return snap && snap.source && typeof snap.source.name === 'string' ? snap.source : null;
  }

  // ---- steps

  function stepLanguage(body) {
    body.appendChild(heading('look.welcome.langTitle'));
    const row = el('div', 'vm-welcome-choices');
    const current = locale();
    for (const lang of LANGS) {
      const b = button('vm-welcome-choice', lang.label, () => {
        const select = byId('vm60Language');
        if (select) {
          select.value = lang.id;
          select.dispatchEvent(new Event('change', { bubbles: true }));
        } else if (root.VexMoraI18n) {
          root.VexMoraI18n.setLocale(lang.id);
        }
        setTimeout(render, 50);
      });
      b.setAttribute('lang', lang.id);
      b.setAttribute('aria-pressed', String(current === lang.id));
      row.appendChild(b);
    }
    body.appendChild(row);
  }

  function check(name, titleKey, textKey, disabledKey) {
    const disabled = !!disabledKey;
    const b = el('button', 'vm-welcome-check');
    b.type = 'button';
    b.setAttribute('role', 'checkbox');
    b.setAttribute('aria-checked', String(!!ui[name] && !disabled));
    b.setAttribute('data-vm-welcome-check', name);
    b.disabled = disabled;
    b.append(el('span', 'vm-welcome-tick', ui[name] && !disabled ? '✓' : ''), el('strong', '', say(titleKey)),
      el('small', '', say(disabled ? disabledKey : textKey)));
    b.addEventListener('click', () => {
      ui[name] = !ui[name];
      render();
    });
    return b;
  }

  function stepMusic(body) {
    body.appendChild(heading('look.welcome.musicTitle', 'look.welcome.musicLead'));
    const grid = el('div', 'vm-welcome-checks');
    grid.append(check('rb', 'look.welcome.rb', 'look.welcome.rbText'),
      check('dir', 'look.welcome.dir', 'look.welcome.dirText', desktop() ? '' : 'look.sources.folderDesktop'),
      check('sc', 'look.welcome.sc', 'look.welcome.scText'));
    body.appendChild(grid);
  }

  function sourceRow(kind, labelKey, value, done, action) {
    const row = el('div', 'vm-welcome-row');
    row.setAttribute('data-vm-welcome-row', kind);
    const text = el('div', 'vm-welcome-rowText');
    text.append(el('strong', '', say(labelKey)), el('span', '', value));
    if (done) text.appendChild(el('span', 'vm-welcome-ok', done));
    row.appendChild(text);
    if (action) row.appendChild(action);
    return row;
  }

  function clickDemo() {
    const demo = byId('demoBtn');
    if (!demo || tracks().length) return;
    root.VexMoraWelcomeDemo = true;
    try {
      demo.click();
    } finally {
      root.VexMoraWelcomeDemo = false;
    }
    setTimeout(render, 400);
  }

  function runImport(update) {
    const life = root.VexMoraLifecycle;
    if (life && typeof life.importSource === 'function') life.importSource(update);
  }

  function stepCheck(body) {
    const list = tracks();
    body.appendChild(heading(list.length ? 'look.welcome.foundTitle' : 'look.welcome.importTitle', 'look.welcome.foundLead'));
    if (ui.rb || !ui.dir) {
      const source = lifecycleSource();
      const name = source ? (source.name || 'XML') : say('look.sources.rbNone');
      const importButton = button('btn primary', say(source ? 'look.welcome.change' : 'wx.xml.import'), () => runImport(!!source));
      importButton.id = 'vmWelcomeImport';
      body.appendChild(sourceRow('rb', 'look.sources.rb', name, source ? '✓ ' + say('look.welcome.tracks', { n: number(source.ids.length) }) : '', importButton));
      if (!list.length && byId('demoBtn')) {
        const demo = button('vm-welcome-link', say('look.welcome.demo'), clickDemo);
        demo.id = 'vmWelcomeDemo';
        body.appendChild(demo);
      }
    }
    if (ui.dir && desktop()) {
      const path = folderPath(byId('vmNativeRoot') && byId('vmNativeRoot').textContent);
      const add = button('btn', say('look.welcome.addFolder'), () => {
        const choose = byId('vmNativeChoose');
        if (choose) choose.click();
      });
      body.appendChild(sourceRow('dir', 'look.sources.folder', path || say('look.sources.folderNone'), path ? '✓' : '', add));
    }
    if (ui.sc) {
      const n = list.filter((t) => /soundcloud/i.test(String(t.location || '') + ' ' + String(t.sourceHint || ''))).length;
      body.appendChild(sourceRow('sc', 'look.welcome.scRow', say(n ? 'look.welcome.scFound' : 'look.welcome.scNone'), n ? '✓ ' + say('look.welcome.tracks', { n: number(n) }) : ''));
    }
    if (!list.length) return;
    const life = root.VexMoraLifecycle;
    const sum = life && typeof life.summary === 'function' ? life.summary() : { local: 0, streaming: 0 };
    const parts = [say('look.welcome.total')];
    if (sum.local) parts.push(say('look.welcome.local', { n: number(sum.local) }));
    if (sum.streaming) parts.push(say('look.welcome.streaming', { n: number(sum.streaming) }));
    const dupes = (core().state.dupes || []).reduce((n, g) => n + (Array.isArray(g) ? g.length : Array.isArray(g && g.tracks) ? g.tracks.length : 0), 0);
    if (dupes) parts.push(say('look.welcome.dupes', { n: number(dupes) }));
    const total = el('div', 'vm-welcome-total');
    total.append(el('strong', '', number(list.length)), el('span', '', parts.join(' · ')));
    body.appendChild(total);
  }

  function ring(pct) {
    const ns = 'http://www.w3.org/2000/svg';
    const svg = doc.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', '0 0 220 220');
    svg.setAttribute('class', 'vm-welcome-ring');
    svg.setAttribute('aria-hidden', 'true');
    const length = 2 * Math.PI * 94;
    const circle = (cls) => {
      const c = doc.createElementNS(ns, 'circle');
      c.setAttribute('cx', '110');
      c.setAttribute('cy', '110');
      c.setAttribute('r', '94');
      c.setAttribute('class', cls);
      return c;
    };
    const arc = circle('vm-welcome-arc');
    arc.setAttribute('stroke-dasharray', ((pct / 100) * length).toFixed(2) + ' ' + length.toFixed(2));
    arc.setAttribute('transform', 'rotate(-90 110 110)');
    svg.append(circle('vm-welcome-track'), arc);
    return svg;
  }

  function stepAnalysis(body) {
    const r = readiness(tracks());
    body.appendChild(heading('look.welcome.analysisTitle', 'look.welcome.analysisSub'));
    const box = el('div', 'vm-welcome-analysis');
    const dial = el('div', 'vm-welcome-dial');
    const label = el('div', 'vm-welcome-dialText');
    label.append(el('strong', '', r.pct + ' %'), el('small', '', say('look.welcome.readyCount', { n: number(r.ready), total: number(r.total) })));
    dial.append(ring(r.pct), label);
    const counters = el('div', 'vm-welcome-counters');
    for (const [value, key] of [[r.bpm, 'look.welcome.cBpm'], [r.key, 'look.welcome.cKey'], [r.artwork, 'look.welcome.cArt'], [r.total - r.ready, 'look.welcome.cTodo']]) {
      const c = el('div', 'vm-welcome-counter');
      c.append(el('strong', '', number(value)), el('span', '', say(key)));
      counters.appendChild(c);
    }
    box.append(dial, counters);
    body.append(box, el('p', 'vm-welcome-hint', say('look.welcome.analysisHint')));
  }

  function stepCovers(body) {
    body.appendChild(heading('look.welcome.coversTitle', 'look.welcome.coversLead'));
    const auto = root.VexMoraArtworkAuto;
    const on = auto && typeof auto.enabled === 'function' ? auto.enabled() : true;
    const row = el('div', 'vm-welcome-options');
    for (const [value, title, text] of [[true, 'look.welcome.coversWeb', 'look.welcome.coversWebText'], [false, 'look.welcome.coversFiles', 'look.welcome.coversFilesText']]) {
      const b = button('vm-welcome-option', '', () => {
        if (auto && typeof auto.setEnabled === 'function') auto.setEnabled(value);
        render();
      });
      b.setAttribute('aria-pressed', String(on === value));
      b.append(el('strong', '', say(title)), el('small', '', say(text)));
      row.appendChild(b);
    }
    body.appendChild(row);
    const r = readiness(tracks());
    if (r.total) body.appendChild(el('p', 'vm-welcome-hint', say('look.welcome.coversHave', { n: number(r.artwork), missing: number(r.total - r.artwork) })));
  }

  const DESTINATIONS = [
    { key: 'look.welcome.firstSet', sub: 'look.welcome.firstSetSub', page: 'generator', view: 'new', picture: 'vexmora-set-scenes/festival.webp' },
    { key: 'look.welcome.firstSort', sub: 'look.welcome.firstSortSub', page: 'settings41', view: 'rangement', picture: 'vexmora-set-scenes/music-room.webp' },
    { key: 'look.welcome.firstLive', sub: 'look.welcome.firstLiveSub', page: 'live', picture: 'vexmora-set-scenes/club-night.webp' },
  ];

  function stepReady(body) {
    body.appendChild(heading('look.welcome.readyTitle', 'look.welcome.readyLead'));
    const r = readiness(tracks());
    const row = el('div', 'vm-welcome-destinations');
    for (const d of DESTINATIONS) {
      const b = button('vm-welcome-destination', '', () => finish(d.page, d.view));
      b.setAttribute('data-vm-welcome-page', d.page);
      const img = el('img');
      img.alt = '';
      img.src = d.picture;
      b.append(img, el('strong', '', say(d.key)), el('small', '', say(d.sub, { n: number(r.ready) })));
      row.appendChild(b);
    }
    body.appendChild(row);
  }

  const PAINT = [stepLanguage, stepMusic, stepCheck, stepAnalysis, stepCovers, stepReady];

  // ---- the screen

  function render() {
    if (!ui.root) return;
    const body = ui.body;
    body.replaceChildren();
    body.setAttribute('data-vm-welcome-step', STEPS[ui.step].id);
    PAINT[ui.step](body);
    ui.root.querySelectorAll('.vm-welcome-steps button').forEach((b, i) => {
      b.textContent = (i + 1) + ' · ' + say(STEPS[i].key);
      b.classList.toggle('vm-welcome-done', i < ui.step);
      if (i === ui.step) b.setAttribute('aria-current', 'step');
      else b.removeAttribute('aria-current');
    });
    ui.root.querySelector('.vm-welcome-heading').textContent = say('look.welcome.title');
    ui.root.querySelector('.vm-welcome-later').textContent = say('look.welcome.later');
    ui.root.querySelector('.vm-welcome-note').textContent = say('look.welcome.note');
    const back = byId('vmWelcomeBack');
    back.textContent = say('look.welcome.back');
    back.disabled = ui.step === 0;
    byId('vmWelcomeNext').textContent = say(ui.step === STEPS.length - 1 ? 'look.welcome.open' : 'look.welcome.next');
  }

  function go(index) {
    ui.step = Math.max(0, Math.min(STEPS.length - 1, Math.round(Number(index)) || 0));
    render();
  }

  function listen(name, fn) {
    root.addEventListener(name, fn);
    ui.listeners.push([name, fn]);
  }

  // The life cycle's dialog closes through its last button, which sets its session memory.
  function closeLifecycleDialog() {
    const dialog = byId('vm14616Welcome');
    if (!dialog) return;
    const buttons = dialog.querySelectorAll('button');
    if (buttons.length) buttons[buttons.length - 1].click();
  }

  function open() {
    if (ui.root) return false;
    Object.assign(ui, { step: 0, rb: true, dir: desktop(), sc: false });
    const screen = el('section', 'vm-welcome');
    screen.id = 'vmWelcome';
    screen.setAttribute('role', 'dialog');
    screen.setAttribute('aria-modal', 'true');
    screen.setAttribute('aria-labelledby', 'vmWelcomeTitle');
    const card = el('div', 'vm-welcome-card');
    card.tabIndex = -1;
    const head = el('header', 'vm-welcome-head');
    const title = el('h1', 'vm-welcome-heading');
    title.id = 'vmWelcomeTitle';
    head.append(el('span', 'vm-welcome-mark', 'Q'), title, button('btn vm-welcome-later', '', () => finish()));
    const steps = el('nav', 'vm-welcome-steps');
    STEPS.forEach((s, i) => steps.appendChild(button('vm-welcome-stepBtn', '', () => go(i))));
    const body = el('div', 'vm-welcome-body');
    body.id = 'vmWelcomeBody';
    const foot = el('footer', 'vm-welcome-foot');
    const back = button('btn', '', () => go(ui.step - 1));
    back.id = 'vmWelcomeBack';
    const next = button('btn primary', '', () => (ui.step === STEPS.length - 1 ? finish() : go(ui.step + 1)));
    next.id = 'vmWelcomeNext';
    foot.append(back, el('p', 'vm-welcome-note'), next);
    card.append(head, steps, body, foot);
    screen.appendChild(card);
    doc.body.appendChild(screen);
    doc.body.classList.add('vm-welcome-on');
    ui.root = screen;
    ui.body = body;
    closeLifecycleDialog();
    listen('vexmora:library-updated', render);
    listen('vexmora:language-changed', () => setTimeout(render, 0));
    render();
    card.focus();
    return true;
  }

  function finish(page, view) {
    if (!ui.root) return;
    ui.root.remove();
    ui.root = null;
    ui.body = null;
    doc.body.classList.remove('vm-welcome-on');
    for (const [name, fn] of ui.listeners.splice(0)) root.removeEventListener(name, fn);
    if (!page) return;
    const product = root.VexMoraProductUX;
    if (product && typeof product.navigate === 'function') product.navigate(page, view);
    else if (core()) core().navigate(page);
  }

  function watch(added) {
    if (added.id === 'vm14616Welcome') {
      if (ui.root) closeLifecycleDialog();
      else open();
    } else if (added.id === 'vm14616ImportSummary' && ui.root) {
      const closer = added.querySelector('button');
      if (typeof added.close === 'function' && added.open) added.close();
      added.remove();
      if (closer) closer.blur();
      render();
    }
  }

  let observer = null;
  function install() {
    if (observer) return;
    const start = () => {
      if (byId('vm14616Welcome')) open();
      observer = new root.MutationObserver((records) => {
        for (const record of records) for (const node of record.addedNodes) if (node.nodeType === 1) watch(node);
      });
      observer.observe(doc.body, { childList: true });
    };
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start);
    else start();
  }

  model.browser = { install, open, finish, go, render, isOpen: () => !!ui.root, state: ui };
  install();
})(typeof window !== 'undefined' ? window : globalThis);
