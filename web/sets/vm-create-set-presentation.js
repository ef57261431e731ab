/* The lighter form of the create-a-set screen: proposal card heads, the
   current proposal's highlight, a why column on set rows and the Camelot
   wheel of the set's key route. Values are read from what the core painted;
   nothing is recomputed. The model half runs without a page. */
(function (root) {
  'use strict';
  if (root.VexMoraCreateSetPresentation) return;

  // ---------------------------------------------------------------- model half

  const WHEEL_COLOURS = Object.freeze({
    A: ['#7FD0F0', '#8FB8FF', '#A5B4FF', '#C3A5FF', '#D9A5FF', '#F4A5D8', '#F7A5B8', '#FFC48A', '#FFE27A', '#C8F07A', '#8EE6A0', '#7FE0D0'],
    B: ['#68AAC4', '#7596D1', '#8793D1', '#9F87D1', '#B187D1', '#C887B1', '#CA8796', '#D1A071', '#D1B964', '#A4C464', '#74BC83', '#68B7AA'],
  });
  const MINUS = '−';

  const parseKey = (value) => root.VexMoraCamelot.parts(value);
  const keyName = (k) => `${k.num}${k.letter}`;
  const step = (from, to) => ((to - from + 12) % 12);

  function neighbours(a, b) {
    if (!a || !b) return false;
    if (a.num === b.num) return true;
    return a.letter === b.letter && (step(a.num, b.num) === 1 || step(b.num, a.num) === 1);
  }

  const positive = (v) => { const n = Number(v); return Number.isFinite(n) && n > 0 ? n : 0; };

  // The short reason of a passage, as texts of the caller's language.
  function whyText(prev, track, say) {
    const t = say || ((key, french) => french);
    if (!prev) return t('look.gen.why.open', 'Ouverture du set');
    const parts = [];
    const a = String(prev.key ?? '').trim();
    const b = String(track?.key ?? '').trim();
    if (a && b) {
      const pa = parseKey(a);
      const pb = parseKey(b);
      if (a.toUpperCase() === b.toUpperCase()) parts.push(t('look.gen.why.sameKey', 'Même tonalité'));
      else if (pa && pb && pa.letter === pb.letter && step(pa.num, pb.num) === 1) parts.push(t('look.gen.why.keyUp', '+1 tonalité'));
      else if (pa && pb && pa.letter === pb.letter && step(pb.num, pa.num) === 1) parts.push(t('look.gen.why.keyDown', '−1 tonalité'));
      else if (pa && pb && pa.num === pb.num) parts.push(t('look.gen.why.mode', 'Passage mineur / majeur'));
      else parts.push(`${a} → ${b}`);
    }
    const x = positive(prev.bpm);
    const y = positive(track?.bpm);
    if (x && y) {
      const gap = Math.round((y - x) * 10) / 10;
      if (gap === 0) parts.push(t('look.gen.why.sameBpm', 'même BPM'));
      else parts.push(`${gap > 0 ? '+' : MINUS}${Math.abs(gap)} BPM`);
    }
    return parts.join(' · ');
  }

  // Route, jumps and path text of the wheel for a list of keys.
  function wheelPlan(keys) {
    const known = (keys || []).map(parseKey).filter(Boolean);
    if (known.length < 2) return null;
    const route = [];
    for (const k of known) if (!route.length || keyName(route[route.length - 1]) !== keyName(k)) route.push(k);
    let jumps = 0;
    for (let i = 1; i < route.length; i += 1) if (!neighbours(route[i - 1], route[i])) jumps += 1;
    const names = route.map(keyName);
    const path = names.length > 9 ? `${names.slice(0, 8).join(' → ')} → … → ${names[names.length - 1]}` : names.join(' → ');
    return { known, route, start: known[0], end: known[known.length - 1], jumps, path };
  }

  // The 300 × 60 curve of a proposal: energy when any is known, else BPM.
  function cardCurve(tracks) {
    const list = tracks || [];
    const useEnergy = list.some((t) => positive(t?.energy) > 0);
    const raw = list.map((t) => positive(useEnergy ? t?.energy : t?.bpm));
    const values = raw.filter((v, i) => i === 0 || v > 0);
    if (values.length < 2) return '0,30 300,30';
    const lo = Math.min(...values);
    const hi = Math.max(...values);
    const span = hi - lo || 1;
    return values.map((v, i) => `${Math.round(i * 300 / (values.length - 1))},${Math.round(54 - (v - lo) / span * 48)}`).join(' ');
  }

  // The ids a card's listening buttons carry (first member of their JSON value).
  function cardIds(values) {
    const ids = [];
    for (const value of values || []) {
      let parsed = null;
      try { parsed = JSON.parse(value); } catch (e) { parsed = null; }
      const id = Array.isArray(parsed) && parsed.length ? String(parsed[0] ?? '') : '';
      if (id && !ids.includes(id)) ids.push(id);
    }
    return ids;
  }

  const model = { WHEEL_COLOURS, neighbours, whyText, wheelPlan, cardCurve, cardIds };

  // ---------------------------------------------------------------- browser half

  function browserPart(doc) {
    const SVG = 'http://www.w3.org/2000/svg';
    const DEBOUNCE_MS = 60;
    const QUEUE_MS = 250;
    const QUEUE_TRIES = 40;
    const st = { installed: false, timers: {}, wheelSig: null, queued: null, passes: { cards: 0, rows: 0 }, spentMs: { cards: 0, rows: 0 } };
    const byId = (id) => doc.getElementById(id);
    const B = () => root.VexMoraBridge || null;
    const I = () => root.VexMoraI18n || null;
    const soft = (fn) => { try { return fn(); } catch (e) { return undefined; } };

    function phrase(key, french, params) {
      const runtime = I();
      const value = soft(() => runtime.t(key, params));
      if (value && value !== key) return value;
      return french.replace(/\{(\w+)\}/g, (m, p) => (params && params[p] != null ? String(params[p]) : ''));
    }
    function make(tag, className, text) {
      const el = doc.createElement(tag);
      if (className) el.className = className;
      if (text !== undefined) el.textContent = text;
      return el;
    }
    function svg(tag, attrs, text) {
      const el = doc.createElementNS(SVG, tag);
      for (const [k, v] of Object.entries(attrs || {})) el.setAttribute(k, String(v));
      if (text !== undefined) el.textContent = text;
      return el;
    }
    // Only the tracks the cards name: a big library is not indexed whole on every pass.
    const tracksById = (wanted) => {
      const map = new Map();
      if (!wanted.size) return map;
      for (const t of B()?.state?.tracks || []) {
        if (!t) continue;
        const id = String(t.id);
        if (wanted.has(id)) map.set(id, t);
      }
      return map;
    };
    const setTracks = () => B()?.state?.generated || [];
    const keyColor = (key) => soft(() => root.VexMoraLibraryScreen.keyColor(key)) || '#888';

    // One pending pass per kind; passes and their time are counted for the benchmark.
    function schedule(kind, fn) {
      if (st.timers[kind]) return;
      st.timers[kind] = root.setTimeout(() => {
        st.timers[kind] = 0;
        const start = root.performance ? root.performance.now() : 0;
        fn();
        if (root.performance) st.spentMs[kind] += root.performance.now() - start;
      }, DEBOUNCE_MS);
    }

    // ---- proposal cards

    const cards = () => Array.from(byId('variantResults')?.children || []).filter((el) => el.classList.contains('panel'));

    function cardFacts(el) {
      const values = Array.from(el.querySelectorAll('[data-every-audio], [data-listen-site]'))
        .map((b) => b.getAttribute('data-every-audio') ?? b.getAttribute('data-listen-site'));
      const ids = cardIds(values);
      const name = (el.querySelector('h3')?.textContent || '').trim();
      const bold = el.querySelector('p strong');
      const score = (/(\d{1,3})\/100/.exec(bold ? bold.textContent : '') || [])[1] || '';
      const meta = Array.from(el.querySelectorAll(':scope > p')).find((p) => !p.querySelector('strong') && /\d/.test(p.textContent));
      return { ids, name, score, meta: meta ? meta.textContent.trim() : '' };
    }

    function decorateCards() {
      st.passes.cards += 1;
      const shown = cards().map((el) => [el, cardFacts(el)]);
      const library = tracksById(new Set(shown.flatMap(([, facts]) => facts.ids)));
      for (const [el, facts] of shown) {
        const tracks = facts.ids.map((id) => library.get(id)).filter(Boolean);
        const look = root.VexMoraLook;
        const art = tracks.map((t) => (look && look.trackArtwork ? soft(() => look.trackArtwork(t)) : '') || '');
        const signature = [facts.ids.join('|'), facts.name, facts.score, facts.meta, art.filter(Boolean).length].join('#');
        el.setAttribute('data-vm-gen-ids', facts.ids.join('|'));
        if (el.getAttribute('data-vm-gen-sig') === signature) continue;
        el.setAttribute('data-vm-gen-sig', signature);
        const old = el.querySelector(':scope > .vm-gen-vhead');
        if (old) old.remove();
        if (!facts.ids.length) continue;
        el.prepend(cardHead(facts, tracks, art));
        el.classList.add('vm-gen-vcard');
      }
      highlight();
    }

    function cardHead(facts, tracks, art) {
      const head = make('div', 'vm-gen-vhead');
      head.setAttribute('data-i18n-ignore', '');
      const covers = make('div', 'vm-gen-vcovers');
      const order = tracks.map((t, i) => i).sort((a, b) => (art[b] ? 1 : 0) - (art[a] ? 1 : 0)).slice(0, 4);
      for (const i of order) {
        if (art[i]) {
          const img = make('img', 'vm-gen-vcover');
          img.loading = 'lazy';
          img.alt = '';
          img.src = art[i];
          covers.appendChild(img);
        } else {
          const tile = make('span', 'vm-gen-vcover vm-gen-vtile', '♪');
          tile.style.backgroundColor = keyColor(tracks[i].key);
          covers.appendChild(tile);
          soft(() => root.VexMoraArtworkLazy.ensure(tracks[i]));
        }
      }
      const line = make('div', 'vm-gen-vname');
      line.appendChild(make('strong', '', facts.name));
      if (facts.score) line.appendChild(make('span', 'vm-gen-pill', phrase('look.gen.quality', 'Qualité {score}/100', { score: facts.score })));
      const curve = svg('svg', { viewBox: '0 0 300 60', preserveAspectRatio: 'none', class: 'vm-gen-vcurve', 'aria-hidden': 'true' });
      curve.appendChild(svg('polyline', { points: cardCurve(tracks), fill: 'none' }));
      head.append(covers, line, curve, make('p', 'vm-gen-vmeta small', facts.meta));
      return head;
    }

    function highlight() {
      const current = setTracks().map((t) => String(t?.id ?? '')).join('|');
      const list = cards();
      const match = list.find((el) => el.getAttribute('data-vm-gen-ids') && el.getAttribute('data-vm-gen-ids') === current);
      if (match) list.forEach((el) => el.classList.toggle('vm-gen-vpicked', el === match));
      const head = byId('vmGenDetailHead');
      if (!head) return;
      let tag = head.querySelector(':scope > .vm-gen-picked');
      const name = match ? (match.querySelector('h3')?.textContent || '').trim() : '';
      if (!match && !(list.length && setTracks().length)) {
        if (tag) tag.remove();
        return;
      }
      if (!tag) {
        tag = make('p', 'vm-gen-picked');
        tag.setAttribute('data-i18n-ignore', '');
        head.prepend(tag);
      }
      tag.classList.toggle('vm-gen-muted', !match);
      tag.textContent = match ? phrase('look.gen.pickedSet', 'Proposition {name}', { name })
        : phrase('look.gen.pickedNone', 'Set de départ · choisis une des 3 propositions');
    }

    // A click on a card presses its "Utiliser ce set"; a busy button queues the
    // choice, which is kept only while the card at that place holds the same tracks.
    function onCardClick(event) {
      const el = event.target.closest('#variantResults > .panel');
      if (!el) return;
      const use = el.querySelector('[data-use-variant]');
      if (!use) return;
      if (event.target.closest('[data-use-variant]')) {
        cards().forEach((c) => c.classList.toggle('vm-gen-vpicked', c === el));
        return;
      }
      if (event.target.closest('button, a, details, summary, input, select, textarea, label')) return;
      const position = cards().indexOf(el);
      const ids = el.getAttribute('data-vm-gen-ids') || '';
      if (!use.disabled) {
        use.click();
        return;
      }
      queueChoice(position, ids);
    }

    function queueChoice(position, ids) {
      if (st.queued) root.clearInterval(st.queued.timer);
      const job = { position, ids, tries: 0, timer: 0 };
      job.timer = root.setInterval(() => {
        job.tries += 1;
        const el = cards()[position];
        const use = el && el.querySelector('[data-use-variant]');
        const same = el && (el.getAttribute('data-vm-gen-ids') || cardFacts(el).ids.join('|')) === ids;
        if (!same || job.tries >= QUEUE_TRIES) return stopQueue(job);
        if (use && !use.disabled) {
          stopQueue(job);
          use.click();
        }
        return undefined;
      }, QUEUE_MS);
      st.queued = job;
    }
    function stopQueue(job) {
      root.clearInterval(job.timer);
      if (st.queued === job) st.queued = null;
    }

    // ---- set rows

    function decorateRows() {
      st.passes.rows += 1;
      const list = byId('setList');
      const set = setTracks();
      if (list) {
        const strips = new Map();
        for (const strip of list.querySelectorAll(':scope > [data-vm13-transition]')) strips.set(strip.getAttribute('data-vm13-transition'), strip);
        const words = { other: phrase('look.gen.other', 'Autre'), otherTip: phrase('look.gen.otherTip', 'Remplacer par un autre titre') };
        for (const row of list.querySelectorAll(':scope > [data-set-row]')) {
          const i = Number(row.getAttribute('data-set-row'));
          if (!set[i]) continue;
          decorateRow(row, i, set, strips.get(String(i - 1)), words);
        }
      }
      drawWheel(false);
      highlight();
    }

    function decorateRow(row, i, set, transition, words) {
      const why = whyText(set[i - 1], set[i], phrase);
      const strip = transition ? transition.querySelector('.vm13-transition-score') : null;
      const score = strip ? strip.textContent.trim() : '';
      const other = words.other;
      const signature = [why, score, other].join('#');
      if (row.getAttribute('data-vm-gen-row') === signature) return;
      row.setAttribute('data-vm-gen-row', signature);
      const column = make('div', 'vm-gen-why');
      column.setAttribute('data-i18n-ignore', '');
      column.appendChild(make('span', 'vm-gen-why-text', why));
      if (/\d/.test(score)) {
        const kind = ['good', 'medium', 'attention'].find((k) => strip.classList.contains(k)) || '';
        const pill = make('span', `vm-gen-pill vm-gen-score ${kind}`, score);
        pill.title = phrase('look.gen.transitionScore', 'Transition {n}', { n: score.split('/')[0].trim() });
        column.appendChild(pill);
      }
      const previous = row.querySelector('.vm-gen-why');
      const actions = row.querySelector('.vm13-actions, .setActions');
      if (previous) previous.replaceWith(column);
      else if (actions) actions.before(column);
      else row.appendChild(column);
      menuEntry(row);
      const replace = row.querySelector('[data-replace]');
      if (replace) {
        if (!replace.hasAttribute('aria-label')) replace.setAttribute('aria-label', replace.textContent.trim());
        replace.textContent = other;
        replace.title = words.otherTip;
      }
    }

    function menuEntry(row) {
      const menu = row.querySelector('details.vm13-track-menu');
      const items = menu && menu.querySelector('.vm13-track-menu-items');
      const details = row.querySelector('details.vm13-track-edit');
      if (!items || !details || items.querySelector('.vm-gen-details-entry')) return;
      const entry = make('button', 'btn vm-gen-details-entry', phrase('look.gen.trackDetails', 'Détails du morceau'));
      entry.type = 'button';
      entry.setAttribute('data-vm-safe-managed', '1');
      entry.addEventListener('click', () => {
        details.open = !details.open;
        menu.open = false;
      });
      items.prepend(entry);
    }

    // ---- key wheel

    function sector(cx, cy, r0, r1, centre, width) {
      const rad = (d) => (d * Math.PI) / 180;
      const a0 = rad(centre - width / 2);
      const a1 = rad(centre + width / 2);
      const p = (r, a) => `${(cx + r * Math.cos(a)).toFixed(2)} ${(cy + r * Math.sin(a)).toFixed(2)}`;
      return `M ${p(r1, a0)} A ${r1} ${r1} 0 0 1 ${p(r1, a1)} L ${p(r0, a1)} A ${r0} ${r0} 0 0 0 ${p(r0, a0)} Z`;
    }

    function drawWheel(force) {
      const aside = byId('vmGenWheel');
      if (!aside) return;
      const keys = setTracks().map((t) => {
        const k = parseKey(t?.key);
        return k ? keyName(k) : '';
      });
      const signature = keys.join(',');
      if (!force && signature === st.wheelSig) return;
      st.wheelSig = signature;
      const plan = wheelPlan(keys);
      aside.hidden = !plan;
      aside.replaceChildren();
      if (!plan) return;
      aside.append(make('h3', 'vm-gen-wheel-title', phrase('look.gen.wheel.title', 'Trajet des tonalités')),
        make('p', 'vm-gen-wheel-sub small', phrase('look.gen.wheel.sub', 'notation Camelot')));
      const onRoute = new Set(plan.route.map(keyName));
      const startName = keyName(plan.start);
      const endName = keyName(plan.end);
      const drawing = svg('svg', { viewBox: '0 0 260 260', role: 'img', 'aria-label': phrase('look.gen.wheel.label', 'Roue des tonalités : trajet du set'), class: 'vm-gen-wheel-svg' });
      drawing.appendChild(svg('circle', { cx: 130, cy: 130, r: 127, class: 'vm-gen-wheel-bg' }));
      const rings = { B: [84, 124, 12], A: [44, 82, 11] };
      for (const letter of ['B', 'A']) {
        const [r0, r1, size] = rings[letter];
        for (let n = 1; n <= 12; n += 1) {
          const name = `${n}${letter}`;
          const centre = (n % 12) * 30 - 90;
          const cell = svg('path', { d: sector(130, 130, r0, r1, centre, 28), fill: WHEEL_COLOURS[letter][n - 1] });
          const here = { num: n, letter };
          const opacity = name === startName || name === endName || onRoute.has(name) ? 1 : (neighbours(here, plan.start) ? 0.72 : 0.2);
          cell.setAttribute('opacity', String(opacity));
          if (name === startName) cell.setAttribute('class', 'vm-gen-cell-start');
          else if (name === endName) cell.setAttribute('class', 'vm-gen-cell-end');
          drawing.appendChild(cell);
          const mid = (r0 + r1) / 2;
          const a = (centre * Math.PI) / 180;
          drawing.appendChild(svg('text', { x: (130 + mid * Math.cos(a)).toFixed(1), y: (130 + mid * Math.sin(a)).toFixed(1), 'font-size': size,
            'text-anchor': 'middle', 'dominant-baseline': 'central', class: 'vm-gen-cell-label', opacity: Math.max(opacity, 0.5) }, name));
        }
      }
      if (plan.route.length > 1) {
        const points = plan.route.map((k) => {
          const r = k.letter === 'A' ? 63 : 104;
          const a = (((k.num % 12) * 30 - 90) * Math.PI) / 180;
          return `${(130 + r * Math.cos(a)).toFixed(1)},${(130 + r * Math.sin(a)).toFixed(1)}`;
        });
        drawing.appendChild(svg('polyline', { points: points.join(' '), class: 'vm-gen-wheel-route', fill: 'none' }));
      }
      drawing.appendChild(svg('circle', { cx: 130, cy: 130, r: 40, class: 'vm-gen-wheel-hub' }));
      const centreText = startName === endName ? startName : `${startName}→${endName}`;
      drawing.appendChild(svg('text', { x: 130, y: 124, 'text-anchor': 'middle', class: 'vm-gen-hub-key', 'font-size': centreText.length > 4 ? 13 : 18 }, centreText));
      drawing.appendChild(svg('text', { x: 130, y: 144, 'text-anchor': 'middle', class: 'vm-gen-hub-count', 'font-size': 9 },
        phrase('look.gen.wheel.count', '{n} TITRES', { n: setTracks().length })));
      aside.appendChild(drawing);
      const legend = make('ul', 'vm-gen-wheel-legend small');
      [['start', 'look.gen.wheel.start', 'Départ du set'], ['near', 'look.gen.wheel.near', 'Cases voisines : mix sûr'], ['end', 'look.gen.wheel.end', 'Arrivée du set']]
        .forEach(([kind, key, french]) => legend.appendChild(make('li', `vm-gen-legend-${kind}`, phrase(key, french))));
      aside.appendChild(legend);
      const note = plan.jumps
        ? phrase('look.gen.wheel.noteJumps', 'Trajet : {path}. {jumps} passage(s) vont plus loin que les cases voisines : écoute-les avant la soirée.', { path: plan.path, jumps: plan.jumps })
        : phrase('look.gen.wheel.noteOk', 'Le set avance case par case sur la roue ({path}) : chaque passage reste harmonieux.', { path: plan.path });
      aside.appendChild(make('p', 'vm-gen-wheel-note small', note));
    }

    // ---- wiring

    function install() {
      if (st.installed) return;
      const grid = byId('variantResults');
      const list = byId('setList');
      if (!grid || !list) return;
      st.installed = true;
      const cardsLater = () => schedule('cards', decorateCards);
      new root.MutationObserver((changes) => {
        if (changes.some((c) => !Array.from(c.addedNodes).concat(Array.from(c.removedNodes)).every((n) => n.nodeType === 1 && n.classList.contains('vm-gen-vhead')))) cardsLater();
      }).observe(grid, { childList: true, subtree: true, characterData: true });
      new root.MutationObserver(() => schedule('rows', decorateRows)).observe(list, { childList: true });
      grid.addEventListener('click', onCardClick);
      root.addEventListener('vexmora:artwork-updated', cardsLater);
      root.addEventListener('vexmora:language-changed', () => {
        list.querySelectorAll('[data-vm-gen-row]').forEach((row) => row.removeAttribute('data-vm-gen-row'));
        schedule('rows', () => { decorateRows(); drawWheel(true); });
      });
      decorateCards();
      decorateRows();
    }

    return { install, decorateCards, decorateRows, drawWheel, state: st };
  }

  const api = Object.assign({}, model);
  if (typeof window !== 'undefined' && typeof document !== 'undefined') api.browser = browserPart(document);
  root.VexMoraCreateSetPresentation = api;
})(typeof window !== 'undefined' ? window : globalThis);
