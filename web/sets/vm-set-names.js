/* Name ideas for a set: coherent names drawn from what the set holds (genres,
   length, moment, mood, energy arc, evening), offered under a name field that
   stays free. The model part runs without a page. */
(function (root) {
  'use strict';
  if (root.VexMoraSetNames) return;

  const WORDS = {
    fr: {
      context: { warmup: 'Warm-up', club: 'Club', peak: 'Peak time', closing: 'Closing', festival: 'Festival', bar: 'Apéro', wedding: 'Mariage' },
      mood: { euphoric: 'Euphorie', dark: 'Dark', deep: 'Deep', chill: 'Chill' },
      days: ['Dimanche', 'Lundi', 'Mardi', 'Mercredi', 'Jeudi', 'Vendredi', 'Samedi'],
      evening: '{d} soir',
      months: ['janv.', 'févr.', 'mars', 'avr.', 'mai', 'juin', 'juil.', 'août', 'sept.', 'oct.', 'nov.', 'déc.'],
      arc: { rises: 'Montée en puissance', falls: 'Descente en douceur', stays: 'Groove continu' },
      plain: 'Mon set',
      ofDate: 'Set du {d}',
      mix: 'Mix {g}',
      b2b: '{a} b2b {b}',
      hm: '{h} h {m}', h: '{h} h', m: '{m} min',
    },
    en: {
      context: { warmup: 'Warm-up', club: 'Club', peak: 'Peak time', closing: 'Closing', festival: 'Festival', bar: 'Lounge', wedding: 'Wedding' },
      mood: { euphoric: 'Euphoric', dark: 'Dark', deep: 'Deep', chill: 'Chill' },
      days: ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'],
      evening: '{d} night',
      months: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
      arc: { rises: 'Building up', falls: 'Smooth landing', stays: 'Steady groove' },
      plain: 'My set',
      ofDate: 'Set of {d}',
      mix: '{g} mix',
      b2b: '{a} b2b {b}',
      hm: '{h}h{m}', h: '{h}h', m: '{m} min',
    },
  };
  const IDEA_LIMIT = 60;
  const own = (table, id) => (Object.prototype.hasOwnProperty.call(table, id) ? table[id] : '');
  const words = (language) => (String(language || '').slice(0, 2).toLowerCase() === 'fr' ? WORDS.fr : WORDS.en);
  const fill = (pattern, values) => pattern.replace(/\{(\w)\}/g, (whole, name) => String(values[name]));
  const text = (value) => (typeof value === 'string' ? value : '');

  function cleanIdea(value) {
    const flat = text(value).replace(/\s+/g, ' ').trim();
    return flat.length > IDEA_LIMIT ? `${flat.slice(0, IDEA_LIMIT - 1).trim()}…` : flat;
  }

  function lengthPart(minutes, W) {
    let m = Math.round(Number(minutes));
    if (!Number.isFinite(m)) m = 0;
    if (m < 20) return '';
    m = Math.round(m / 15) * 15;
    const h = Math.floor(m / 60);
    const r = m % 60;
    if (!h) return fill(W.m, { m: r });
    if (!r) return fill(W.h, { h });
    return fill(W.hm, { h, m: String(r).padStart(2, '0') });
  }

  function dayParts(date, W) {
    const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text(date));
    if (!match) return { evening: '', short: '' };
    const day = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
    // A date that the calendar rolls over (month 13, day 45) is no date.
    if (day.getMonth() !== Number(match[2]) - 1 || day.getDate() !== Number(match[3])) return { evening: '', short: '' };
    return { evening: fill(W.evening, { d: W.days[day.getDay()] }), short: `${day.getDate()} ${W.months[day.getMonth()]}` };
  }

  function arcPart(start, end, W) {
    if (typeof start !== 'number' || typeof end !== 'number') return '';
    if (end - start >= 12) return W.arc.rises;
    if (start - end >= 12) return W.arc.falls;
    return W.arc.stays;
  }

  const joined = (...parts) => (parts.every((p) => p) ? parts.join(' · ') : '');

  function ideas(info, language) {
    const I = info && typeof info === 'object' ? info : {};
    const W = words(language);
    const genres = (Array.isArray(I.genres) ? I.genres : []).map(text).map((g) => g.trim()).filter(Boolean);
    const [g1 = '', g2 = ''] = genres;
    const ctx = own(W.context, I.context);
    const mood = own(W.mood, I.mood);
    const dur = lengthPart(I.minutes, W);
    const day = dayParts(I.date, W);
    const arc = arcPart(I.energyStart, I.energyEnd, W);
    const venue = cleanIdea(I.venue);
    const djs = Array.isArray(I.djs) ? I.djs.map(text).map((d) => d.trim()) : [];
    const pair = djs.length >= 2 && djs[0] && djs[1] ? fill(W.b2b, { a: djs[0], b: djs[1] }) : '';
    const candidates = [
      pair ? joined(pair, g1 || dur) : '',
      joined(venue, g1),
      joined(g1, ctx),
      joined(day.evening, g1),
      g1 && g2 ? `${g1} → ${g2}` : '',
      joined(mood, g1),
      joined(g1, dur),
      joined(arc, g1),
      joined(venue, day.short),
      g1 ? fill(W.mix, { g: g1 }) : '',
      joined(ctx, dur),
      joined(arc, dur),
      day.short ? fill(W.ofDate, { d: day.short }) : '',
      W.plain,
    ];
    const seen = new Set();
    const out = [];
    for (const candidate of candidates) {
      const idea = cleanIdea(candidate);
      const folded = idea.toLowerCase();
      if (!idea || seen.has(folded)) continue;
      seen.add(folded);
      out.push(idea);
    }
    return out;
  }

  function suggest(info, language, turn) {
    const all = ideas(info, language);
    if (all.length <= 3) return all;
    const start = ((Math.floor(Number(turn) || 0) * 3) % all.length + all.length) % all.length;
    return [0, 1, 2].map((k) => all[(start + k) % all.length]);
  }

  const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;
  function trackEnergy(t) {
    const e = t && t.energy;
    if (!positive(e)) return null;
    return e <= 10 ? e * 10 : e;
  }
  function meanKnown(list) {
    const known = list.map(trackEnergy).filter((e) => e !== null);
    return known.length ? known.reduce((a, b) => a + b, 0) / known.length : null;
  }

  function infoFromTracks(tracks, extra) {
    const list = (Array.isArray(tracks) ? tracks : []).filter((t) => t && typeof t === 'object');
    const counts = new Map();
    list.forEach((t) => {
      const g = text(t.genre).trim();
      if (g) counts.set(g, (counts.get(g) || 0) + 1);
    });
    // Map keeps first appearance, and the sort is stable: ties stay in set order.
    const ranked = [...counts.entries()].sort((a, b) => b[1] - a[1]).map(([g]) => g);
    let genres = ranked.slice(0, 1);
    if (ranked[1] && counts.get(ranked[1]) * 4 >= list.length) {
      const order = [...counts.keys()];
      genres = order.indexOf(ranked[1]) < order.indexOf(ranked[0]) ? [ranked[1], ranked[0]] : [ranked[0], ranked[1]];
    }
    const seconds = list.reduce((sum, t) => sum + ([t.setPlaySeconds, t.audioDuration, t.duration].find(positive) || 300), 0);
    const info = { genres, minutes: list.length ? seconds / 60 : 0, energyStart: null, energyEnd: null, context: '', mood: '', venue: '', date: '', djs: null };
    if (list.length >= 6) {
      const third = Math.max(1, Math.floor(list.length / 3));
      info.energyStart = meanKnown(list.slice(0, third));
      info.energyEnd = meanKnown(list.slice(list.length - third));
    }
    return Object.assign(info, extra && typeof extra === 'object' ? extra : {});
  }

  function isAutoName(name) {
    const n = text(name).trim();
    return !n || n.startsWith('Quarnel · ') || n === 'Mon set' || n === 'My set';
  }

  const model = { ideas, suggest, infoFromTracks, isAutoName, cleanIdea };
  const doc = root.document;
  if (!doc) {
    root.VexMoraSetNames = Object.freeze(model);
    return;
  }

  // ---- in a page

  const I18n = () => root.VexMoraI18n || null;
  function language() {
    const I = I18n();
    try { if (I && typeof I.getLocale === 'function') return String(I.getLocale()); } catch (e) { /* page language next */ }
    return doc.documentElement.lang || 'fr';
  }
  function keyText(node, key) {
    const I = I18n();
    if (I && typeof I.keyText === 'function') I.keyText(node, key);
    else node.textContent = key;
  }

  function sendTyped(field) {
    field.dispatchEvent(new root.Event('input', { bubbles: true }));
    field.dispatchEvent(new root.Event('change', { bubbles: true }));
  }

  function chips(field, infoOf) {
    const group = doc.createElement('div');
    group.className = 'vm-names';
    group.setAttribute('role', 'group');
    let turn = 0;
    let painting = false;
    const state = { userChosen: false };

    function draw() {
      const label = doc.createElement('span');
      label.className = 'vm-names-label';
      const I = I18n();
      // A caption, not a sentence: no colon, whose spacing differs between languages.
      label.textContent = I && typeof I.t === 'function' ? I.t('look.names.ideas') : 'Idées';
      group.setAttribute('aria-label', label.textContent);
      const current = String(field.value || '').trim();
      const buttons = suggest(infoOf(), language(), turn).map((idea) => {
        const button = doc.createElement('button');
        button.type = 'button';
        button.className = 'vm-names-idea';
        button.setAttribute('data-i18n-ignore', '');
        button.textContent = idea;
        const chosen = idea === current;
        button.classList.toggle('chosen', chosen);
        button.setAttribute('aria-pressed', chosen ? 'true' : 'false');
        button.addEventListener('click', () => {
          field.value = idea;
          state.userChosen = true;
          painting = true;
          try { sendTyped(field); } finally { painting = false; }
          draw();
        });
        return button;
      });
      const more = doc.createElement('button');
      more.type = 'button';
      more.className = 'vm-names-more';
      const moreText = doc.createElement('span');
      keyText(moreText, 'look.names.more');
      more.append('↻ ', moreText);
      more.addEventListener('click', () => { turn += 1; draw(); });
      group.replaceChildren(label, ...buttons, more);
    }

    field.addEventListener('input', () => {
      if (painting) return;
      state.userChosen = true;
      const current = String(field.value || '').trim();
      for (const b of group.querySelectorAll('.vm-names-idea')) {
        const on = b.textContent === current;
        b.classList.toggle('chosen', on);
        b.setAttribute('aria-pressed', on ? 'true' : 'false');
      }
    });
    group.vmNames = {
      state,
      redraw(reset) { if (reset) turn = 0; draw(); },
    };
    draw();
    return group;
  }

  const REFRESH_MS = 120;
  function createInfo() {
    const S = root.VexMoraBridge?.state || {};
    const studio = S.studio && typeof S.studio === 'object' ? S.studio : {};
    const event = S.event && typeof S.event === 'object' ? S.event : {};
    const djs = studio.b2b === true && text(studio.dj1).trim() && text(studio.dj2).trim() ? [studio.dj1, studio.dj2] : null;
    return infoFromTracks(S.generated, { context: text(studio.context), mood: text(studio.mood), venue: text(event.venue), date: text(event.date), djs });
  }

  function mountCreate(head) {
    const field = head && head.querySelector ? head.querySelector('#playlistName') : null;
    if (!field || field.hasAttribute('data-vm-names')) return undefined;
    field.setAttribute('data-vm-names', '1');
    field.maxLength = 160;
    const I = I18n();
    if (I && typeof I.keyAttr === 'function') I.keyAttr(field, 'placeholder', 'look.names.placeholder');
    const group = chips(field, createInfo);
    field.after(group);
    let timer = 0;
    let previous = '';
    let autoIdea = '';
    function refresh(force) {
      const info = createInfo();
      const current = String(field.value || '').trim();
      // The name is part of it: an automatic name written over the same tracks' facts is replaced too.
      const signature = JSON.stringify(info) + '\u0000' + current;
      if (!force && signature === previous) return;
      previous = signature;
      const mayReplace = !group.vmNames.state.userChosen && (isAutoName(current) || (autoIdea && current === autoIdea));
      if ((info.genres.length || lengthPart(info.minutes, WORDS.fr)) && mayReplace) {
        const first = suggest(info, language(), 0)[0];
        if (first) {
          field.value = first;
          autoIdea = first;
        }
      }
      group.vmNames.redraw(true);
    }
    const schedule = (force) => {
      root.clearTimeout(timer);
      timer = root.setTimeout(() => refresh(force === true), REFRESH_MS);
    };
    root.addEventListener('vexmora:set-rendered', () => schedule(false));
    root.addEventListener('vexmora:language-changed', () => schedule(true));
    schedule(false);
    return group;
  }

  root.VexMoraSetNames = Object.freeze({ ...model, chips, mountCreate, browser: Object.freeze({ chips, mountCreate }) });
})(typeof window !== 'undefined' ? window : globalThis);
