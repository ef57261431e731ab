/* Home and library presentation of the preparation screens. Home: a heading,
   three action cards and the two latest saved sets, built once inside the
   older dashboard; the heading and the generate button then become the home
   hero, the other two buttons a secondary row. Loaded by the post-boot chain. */
(function (root) {
  'use strict';
  if (root.VexMoraPreparationVisual) return;
  const doc = root.document;
  const byId = (id) => doc.getElementById(id);
  const core = () => root.VexMoraBridge || null;
  const say = (key, params) => (root.VexMoraI18n ? String(root.VexMoraI18n.t(key, params)) : key);

  function el(tag, cls, text) {
    const node = doc.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = String(text);
    return node;
  }

  function go(page, view) {
    root.__vm37UserNavigated = true;
    const product = root.VexMoraProductUX;
    if (product && typeof product.navigate === 'function') product.navigate(page, view);
    else if (core()) core().navigate(page);
  }

  const state = () => (core() && core().state) || {};
  const isItem = (x) => x && typeof x === 'object';
  const list = (value) => (Array.isArray(value) ? value.filter(isItem) : []);
  // Counted without copying: the library may hold 100,000 tracks.
  const count = (value) => (Array.isArray(value) ? value.reduce((n, x) => (isItem(x) ? n + 1 : n), 0) : 0);

  const ACTIONS = [
    { id: 'import', title: 'look.prep.importTitle', text: 'look.prep.importText', button: 'look.prep.importButton',
      run: () => {
        go('import');
        setTimeout(() => { const input = byId('xmlInput'); if (input) input.click(); }, 40);
      } },
    { id: 'generate', title: 'look.prep.generateTitle', text: 'look.prep.generateText', button: 'look.prep.generateButton', primary: true,
      run: () => go('generator') },
    { id: 'resume', title: 'look.prep.resumeTitle', text: 'look.prep.resumeText', button: 'look.prep.resumeButton',
      run: () => go(list(state().generated).length ? 'set' : 'saved') },
  ];

  function actionCard(action) {
    const card = el('article', 'card vm-prep-card');
    card.setAttribute('data-vm-prep-action', action.id);
    const button = el('button', 'btn vm-prep-button' + (action.primary ? ' primary' : ''), say(action.button));
    button.type = 'button';
    button.setAttribute('data-vm-prep-action', action.id);
    button.addEventListener('click', action.run);
    card.append(el('h3', '', say(action.title)), el('p', 'small', say(action.text)), button);
    return card;
  }

  function setFacts(set) {
    const tracks = list(set.tracks);
    const genres = [];
    for (const t of tracks) {
      const g = String(t.genre || '').trim();
      if (g && !genres.includes(g) && genres.length < 2) genres.push(g);
    }
    const bpms = tracks.map((t) => Number(t.bpm)).filter((b) => b > 0 && Number.isFinite(b));
    const range = bpms.length ? Math.round(Math.min(...bpms)) + '–' + Math.round(Math.max(...bpms)) + ' BPM' : '';
    return [say('look.prep.tracks', { n: tracks.length }), genres.join(', '), range].filter(Boolean).join(' · ');
  }

  function paintRecent() {
    const panel = byId('vmPrepRecent');
    if (!panel) return;
    panel.replaceChildren(el('h3', '', say('look.prep.recentTitle')));
    const sets = list(state().saved).slice(0, 2);
    if (!sets.length) panel.appendChild(el('p', 'small', say('look.prep.recentNone')));
    for (const set of sets) {
      const row = el('div', 'vm-prep-recentRow');
      const first = list(set.tracks)[0];
      const look = root.VexMoraLook;
      const url = first && look && typeof look.trackArtwork === 'function' ? look.trackArtwork(first) : '';
      const cover = el('span', 'vm-prep-recentCover');
      if (url) {
        const img = el('img');
        img.alt = '';
        img.src = url;
        cover.appendChild(img);
      }
      const text = el('div', 'vm-prep-recentText');
      text.append(el('b', '', String(set.name || '').trim() || say('look.prep.unnamed')), el('small', '', setFacts(set)));
      const open = el('button', 'btn small', say('look.prep.open'));
      open.type = 'button';
      open.addEventListener('click', () => {
        go('saved');
        const load = Array.from(doc.querySelectorAll('#savedList [data-loadset]')).find((b) => b.getAttribute('data-loadset') === String(set.id));
        if (load) load.click();
      });
      row.append(cover, text, open);
      panel.appendChild(row);
    }
  }

  function paintOverview() {
    const s = state();
    const tracks = byId('vm37OverviewTracks');
    const sets = byId('vm37OverviewSets');
    if (tracks) tracks.textContent = String(count(s.tracks));
    if (sets) sets.textContent = String(count(s.saved));
  }

  function buildHome(home) {
    const block = el('section', 'vm-prep-home');
    block.id = 'vmPrepHome';
    const heading = el('div', 'vm-prep-heading');
    heading.append(el('h2', '', say('look.prep.homeTitle')), el('p', '', say('look.prep.homeText')));
    const cards = el('div', 'vm-prep-cards');
    for (const action of ACTIONS) cards.appendChild(actionCard(action));
    const recent = el('div', 'card vm-prep-recent');
    recent.id = 'vmPrepRecent';
    block.append(el('p', 'vm-prep-eyebrow', say('look.prep.eyebrow')), heading, cards, recent);
    (home.querySelector('.vm37-dashboard') || home).appendChild(block);
    return block;
  }

  // The look's hero: the heading and the generate button lifted into one band at
  // the top of home, the two other buttons in a secondary row.
  function composeHero(home, block) {
    const hero = el('div', 'vm59-hero');
    const heading = block.querySelector('.vm-prep-heading');
    heading.firstChild.id = 'vm59HomeTitle';
    const launch = el('div', 'vm59-launch');
    const secondary = el('div', 'vm59-secondary-actions');
    for (const button of block.querySelectorAll('.vm-prep-button')) {
      (button.classList.contains('primary') ? launch : secondary).appendChild(button);
    }
    hero.append(block.querySelector('.vm-prep-eyebrow'), heading, el('p', 'vm59-proof', say('look.prep.proof')),
      el('span', 'vm59-scene-tag', say('look.prep.sceneTag')), launch, secondary);
    home.insertBefore(hero, home.firstChild);
  }

  function install() {
    const home = byId('home');
    if (!home || byId('vmPrepHome')) return;
    composeHero(home, buildHome(home));
    paintOverview();
    paintRecent();
    const refresh = () => {
      paintOverview();
      paintRecent();
    };
    // An import announces its library several times in one task: one refresh after them.
    let soon = null;
    const refreshSoon = () => {
      if (soon) return;
      soon = setTimeout(() => {
        soon = null;
        refresh();
      }, 0);
    };
    root.addEventListener('vexmora:library-updated', refreshSoon);
    root.addEventListener('vexmora:navigation', (event) => {
      if (event.detail && event.detail.id === 'home') refresh();
    });
  }

  root.VexMoraPreparationVisual = { install, paintRecent };
  if (doc) install();
})(window);
