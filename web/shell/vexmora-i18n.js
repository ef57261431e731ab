// Text runtime of every page: shows each interface text in the active locale,
// by key or by recognising a French (or other catalogue) text written literally,
// and remembers what it wrote so that a change of locale re-renders the page.
(function () {
  'use strict';

  const LOCALES = ['fr', 'en', 'es', 'it', 'zh-CN'];
  const DISPLAY_NAMES = { fr: 'Français', en: 'English', es: 'Español', it: 'Italiano', 'zh-CN': '中文简体' };
  const STORAGE_KEY = 'vexmora:language';
  const UNAVAILABLE = 'Text unavailable';
  const RAW_OPEN = '\uE000';
  const RAW_CLOSE = '\uE001';
  const TOKEN_OPEN = '\uE100';
  const TOKEN_CLOSE = '\uE101';
  const MARKERS = /[\uE000\uE001\uE100\uE101]/g;
  const RAW_SEGMENT = /\uE000([\s\S]*?)\uE001/g;
  const TOKEN = /\uE100(\d+)\uE101/g;
  const PLACEHOLDER = /\{(\w+)\}/g;
  const HAS_PLACEHOLDER = /\{\w+\}/;
  const LATIN = /[A-Za-zÀ-ÿ]/;
  const NUMERIC_VAR = /^(n\d*|total|count|percent|decade)$/;
  const TRANSLATED_VARS = new Set(['help', 'style', 'status', 'direction', 'method', 'action']);
  const CAPITALS_ONLY = /^[\p{Lu}\d \/·:\-‐‑‒–—―]+$/u;
  const HAS_CAPITAL = /\p{Lu}/u;
  const ICON_PREFIX = /^([^\p{L}\p{N}\uE100]*[^\p{L}\p{N}\s\uE100][^\p{L}\p{N}\uE100]*)(?=\p{L})/u;
  const SEPARATORS = /(\s*·\s*|\r?\n|\s\|\s|\s→\s)/;
  const FRENCH_HINT = /[àâçéèêëîïôùûüœ]|\b(aucun|aucune|choisis|choisir|charger|ouvrir|fermer|morceaux?|titres?|pistes?|mesures|joignable|enregistrer|supprimer)\b/i;
  const TRANSLATABLE_ATTRS = ['title', 'placeholder', 'aria-label', 'alt'];
  const SKIPPED = [
    'script', 'style', 'noscript', 'textarea', '[data-i18n-ignore]',
    '.vm60-brand-logo', '.head .brand', '.vm59-rail-brand', '.identity .brand-copy',
    '#libraryList tr[data-library-row] td:first-child b', '.vm37-track-label strong', '.vm37-track-label small',
    '#vm36PreviewTracks td:nth-child(6)', '#libraryList tr[data-library-row] td:nth-child(3)',
    '#libraryList tr[data-library-row] td:nth-child(4)', '.manualSub pre code',
  ].join(', ');
  const PRUNE_EVERY = 2000;
  // Answers remembered per locale; a page shows the same texts again and again.
  const MEMO_LIMIT = 20000;
  // Patterns are indexed by the first characters of their leading literal.
  const INDEX_PREFIX = 3;
  const STARTS_NUMERIC = /^[\d\uE100]/;

  const hasOwn = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
  const hasDocument = () => typeof document !== 'undefined' && !!document.documentElement;

  let catalogue = null;
  let keyAliases = {};
  let sourceAliases = {};
  let aliases = new Map();
  let folded = new Map();
  let patterns = { byPrefix: new Map(), numericLead: [], textLead: [], candidates: new Map() };
  const memo = new Map();
  let collecting = null;
  let active = false;
  let created = 0;
  const unresolved = new Set();
  const textBindings = new WeakMap();
  const attrBindings = new WeakMap();
  const live = new Set();

  function readStoredLocale() {
    let stored = null;
    try { stored = window.localStorage.getItem(STORAGE_KEY); } catch (error) { stored = null; }
    if (stored === null || stored === undefined) return 'fr';
    return LOCALES.includes(stored) ? stored : 'en';
  }

  let locale = readStoredLocale();

  // ---- text helpers -------------------------------------------------------

  function norm(value) {
    return String(value ?? '').normalize('NFC').replace(/\s+/g, ' ').trim();
  }

  function fold(value) {
    return norm(value).toLocaleLowerCase('fr').normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  }

  function strip(value) {
    return String(value ?? '').replace(MARKERS, '');
  }

  function fill(text, params) {
    return String(text).replace(PLACEHOLDER, (whole, name) => {
      const value = params ? params[name] : undefined;
      return value === undefined || value === null ? '' : String(value);
    });
  }

  function isRef(value) {
    return !!value && typeof value === 'object' && value.isVexMoraText === true;
  }

  function entryOf(key, data) {
    const table = data || catalogue;
    if (!table) return null;
    if (hasOwn(table, key)) return table[key];
    const alias = hasOwn(keyAliases, key) ? keyAliases[key] : null;
    return alias && hasOwn(table, alias) ? table[alias] : null;
  }

  function resolve(key, lang, data) {
    const entry = entryOf(key, data);
    if (!entry) return UNAVAILABLE;
    const wanted = lang || locale;
    if (typeof entry[wanted] === 'string') return entry[wanted];
    if (typeof entry.en === 'string') return entry.en;
    return UNAVAILABLE;
  }

  function t(key, params) {
    return strip(fill(resolve(key, locale), params));
  }

  function ref(key, params) {
    return { isVexMoraText: true, key, params, toString() { return t(key, params); } };
  }

  function raw(value) {
    return RAW_OPEN + strip(value) + RAW_CLOSE;
  }

  // ---- installation -------------------------------------------------------

  function escapeRegExp(text) {
    return text.replace(/[.*+?^${}()|[\]\\\/]/g, '\\$&');
  }

  function buildPattern(key, text) {
    const vars = [];
    let source = '';
    let last = 0;
    text.replace(PLACEHOLDER, (whole, name, at) => {
      source += escapeRegExp(text.slice(last, at));
      source += NUMERIC_VAR.test(name) ? '(\\uE100\\d+\\uE101|\\d+(?:[.,]\\d+)?)' : '([\\s\\S]+?)';
      vars.push(name);
      last = at + whole.length;
      return whole;
    });
    source += escapeRegExp(text.slice(last));
    const firstPlaceholder = text.search(HAS_PLACEHOLDER);
    const lead = text.slice(0, firstPlaceholder).toLowerCase();
    const leadsWithNumber = !lead && NUMERIC_VAR.test(vars[0]);
    // The longest literal part: a text without it cannot match, whatever the placeholders hold.
    const needle = text.split(PLACEHOLDER).filter((part, i) => i % 2 === 0)
      .reduce((longest, part) => (part.length > longest.length ? part : longest), '').toLowerCase();
    return { key, vars, lead, leadsWithNumber, needle, re: new RegExp('^' + source + '$', 'iu') };
  }

  function indexPatterns(sorted) {
    const index = { byPrefix: new Map(), numericLead: [], textLead: [], candidates: new Map() };
    sorted.forEach((pattern, order) => {
      pattern.order = order;
      let bucket;
      if (pattern.lead) {
        const prefix = pattern.lead.slice(0, INDEX_PREFIX);
        if (!index.byPrefix.has(prefix)) index.byPrefix.set(prefix, []);
        bucket = index.byPrefix.get(prefix);
      } else {
        bucket = pattern.leadsWithNumber ? index.numericLead : index.textLead;
      }
      bucket.push(pattern);
    });
    return index;
  }

  // The patterns whose leading literal fits the first characters of a text, in
  // their global order; the same for every text that starts alike.
  function candidatePatterns(lower) {
    const numeric = STARTS_NUMERIC.test(lower);
    const start = lower.slice(0, INDEX_PREFIX);
    const cacheKey = (numeric ? '#' : '') + start;
    const cached = patterns.candidates.get(cacheKey);
    if (cached) return cached;
    const lists = [patterns.textLead];
    if (numeric) lists.push(patterns.numericLead);
    for (let length = 1; length <= start.length; length += 1) {
      const bucket = patterns.byPrefix.get(start.slice(0, length));
      if (bucket) lists.push(bucket);
    }
    const found = lists.length === 1 ? lists[0] : [].concat(...lists).sort((a, b) => a.order - b.order);
    if (patterns.candidates.size >= MEMO_LIMIT) patterns.candidates.clear();
    patterns.candidates.set(cacheKey, found);
    return found;
  }

  function install(nextCatalogue, nextKeyAliases, nextSourceAliases) {
    catalogue = nextCatalogue || {};
    keyAliases = nextKeyAliases || {};
    sourceAliases = nextSourceAliases || {};
    aliases = new Map();
    folded = new Map();
    memo.clear();
    const built = [];
    for (const key of Object.keys(catalogue)) {
      const entry = catalogue[key];
      if (!entry || typeof entry.en !== 'string') continue;
      const frenchLength = norm(entry.fr).length;
      const frenchHasLetters = LATIN.test(String(entry.fr ?? '').replace(PLACEHOLDER, ''));
      for (const lang of LOCALES) {
        const text = norm(entry[lang]);
        if (!text) continue;
        if (!HAS_PLACEHOLDER.test(text)) {
          if (!aliases.has(text)) aliases.set(text, key);
          const f = fold(text);
          if (!folded.has(f)) folded.set(f, key);
        } else if (frenchHasLetters) {
          built.push({ ...buildPattern(key, text), frenchLength });
        }
      }
    }
    for (const key of Object.keys(sourceAliases)) {
      const text = norm(sourceAliases[key]);
      if (!text || HAS_PLACEHOLDER.test(text)) continue;
      aliases.set(text, key);
      folded.set(fold(text), key);
    }
    patterns = indexPatterns(built.sort((a, b) => b.frenchLength - a.frenchLength));
    if (active) refresh();
  }

  // ---- reverse lookup -----------------------------------------------------

  function keyFor(text) {
    if (aliases.has(text)) return aliases.get(text);
    const f = fold(text);
    return folded.has(f) ? folded.get(f) : null;
  }

  function matchPattern(text) {
    const lower = text.toLowerCase();
    for (const pattern of candidatePatterns(lower)) {
      if (!lower.startsWith(pattern.lead) || !lower.includes(pattern.needle)) continue;
      const match = pattern.re.exec(text);
      // A value holding a separator means the pattern swallowed neighbouring texts: the split translates them.
      if (!match || match.slice(1).some((value) => SEPARATORS.test(value))) continue;
      const params = {};
      pattern.vars.forEach((name, i) => {
        params[name] = TRANSLATED_VARS.has(name) ? translate(match[i + 1]) : match[i + 1];
      });
      return fill(resolve(pattern.key, locale), params);
    }
    return null;
  }

  function translate(text) {
    const source = String(text ?? '');
    if (locale === 'fr' || !catalogue) return source;
    const memoKey = locale + '\u0000' + source;
    const known = memo.get(memoKey);
    if (known) {
      known.unresolved.forEach(noteUnresolved);
      return known.value;
    }
    const outer = collecting;
    collecting = [];
    const answer = { value: lookUp(source), unresolved: collecting };
    collecting = outer;
    answer.unresolved.forEach(noteUnresolved);
    // Emptied whole when full: dropping the oldest one by one makes each insertion walk the deleted slots.
    if (memo.size >= MEMO_LIMIT) memo.clear();
    memo.set(memoKey, answer);
    return answer.value;
  }

  function noteUnresolved(normalised) {
    unresolved.add(normalised);
    if (collecting) collecting.push(normalised);
  }

  function lookUp(source) {
    const normalised = norm(source);
    if (!normalised) return source;
    const lead = source.match(/^\s*/)[0];
    const trail = source.slice(lead.length).match(/\s*$/)[0];
    const key = keyFor(normalised);
    let value = key ? resolve(key, locale) : null;
    if (value === null && !LATIN.test(normalised)) return source;
    if (value === null) value = matchPattern(normalised);
    if (value !== null) {
      if (locale !== 'zh-CN' && CAPITALS_ONLY.test(normalised) && HAS_CAPITAL.test(normalised)) {
        value = value.toLocaleUpperCase(locale);
      }
      return lead + value + trail;
    }
    const icon = ICON_PREFIX.exec(normalised);
    if (icon) {
      const rest = normalised.slice(icon[1].length);
      const translated = translate(rest);
      if (translated !== rest) return lead + icon[1] + translated + trail;
    }
    const body = source.slice(lead.length, source.length - trail.length);
    const parts = body.split(SEPARATORS);
    if (parts.length > 1) return lead + translateParts(parts) + trail;
    if (FRENCH_HINT.test(normalised)) noteUnresolved(normalised);
    return source;
  }

  // Texts at the even places, separators between them. A catalogue text may hold
  // a separator itself ("Harmonique · ma sélection"): the longest known run wins.
  function translateParts(parts) {
    const pieces = [];
    for (let i = 0; i < parts.length; ) {
      let end = i;
      for (let j = parts.length - 1; j > i; j -= 2) {
        if (keyFor(norm(parts.slice(i, j + 1).join('')))) { end = j; break; }
      }
      pieces.push(translate(parts.slice(i, end + 1).join('')));
      if (end + 1 < parts.length) pieces.push(parts[end + 1]);
      i = end + 2;
    }
    return pieces.join('');
  }

  // The shown form of a written text: raw values masked while translating, then put back.
  function display(source) {
    const text = String(source ?? '');
    if (!text.includes(RAW_OPEN)) return strip(translate(text));
    const values = [];
    const masked = text.replace(RAW_SEGMENT, (whole, value) => TOKEN_OPEN + (values.push(value) - 1) + TOKEN_CLOSE);
    return strip(translate(masked).replace(TOKEN, (whole, i) => values[Number(i)] ?? ''));
  }

  function message(value) {
    if (isRef(value)) return String(value);
    return display(value === undefined || value === null ? '' : value);
  }

  // ---- bindings -----------------------------------------------------------

  function isElement(value) {
    return !!value && value.nodeType === 1 && typeof value.setAttribute === 'function';
  }

  function skippedText(node) {
    const parent = node.nodeType === 1 ? node : node.parentElement;
    return !!parent && !!parent.closest(SKIPPED);
  }

  function skippedAttr(el) {
    if (el.tagName === 'TEXTAREA') return !!el.parentElement && !!el.parentElement.closest(SKIPPED);
    return !!el.closest(SKIPPED);
  }

  function noteCreated() {
    created += 1;
    if (created % PRUNE_EVERY === 0) prune();
  }

  function prune() {
    for (const binding of live) {
      if (binding.node.isConnected) continue;
      live.delete(binding);
      if (binding.type === 'text') textBindings.delete(binding.node);
      else attrBindings.get(binding.node)?.delete(binding.name);
    }
  }

  function textBinding(node, source, key, params) {
    let binding = textBindings.get(node);
    if (!binding) {
      binding = { node, type: 'text' };
      textBindings.set(node, binding);
      live.add(binding);
      noteCreated();
    }
    Object.assign(binding, { source, key: key || null, params: key ? params : undefined });
    return binding;
  }

  function attrBinding(el, name, source, key, params) {
    let byName = attrBindings.get(el);
    if (!byName) attrBindings.set(el, (byName = new Map()));
    let binding = byName.get(name);
    if (!binding) {
      binding = { node: el, type: 'attr', name };
      byName.set(name, binding);
      live.add(binding);
      noteCreated();
    }
    Object.assign(binding, { source, key: key || null, params: key ? params : undefined });
    return binding;
  }

  function shownValue(binding) {
    if (binding.key) return t(binding.key, binding.params);
    const skipped = binding.type === 'text' ? skippedText(binding.node) : skippedAttr(binding.node);
    return skipped ? strip(binding.source) : display(binding.source);
  }

  function render(binding) {
    const value = shownValue(binding);
    if (binding.type === 'text') {
      if (binding.node.nodeValue !== value) binding.node.nodeValue = value;
    } else if (binding.node.getAttribute(binding.name) !== value) {
      binding.node.setAttribute(binding.name, value);
    }
  }

  function keySource(key, params) {
    const source = hasOwn(sourceAliases, key) ? sourceAliases[key] : entryOf(key)?.fr;
    return fill(source ?? '', params);
  }

  function singleTextNode(el) {
    return el.childNodes.length === 1 && el.firstChild.nodeType === 3 ? el.firstChild : null;
  }

  function keyNodeText(node, key, params) {
    if (!node) return;
    render(textBinding(node, keySource(key, params), key, params));
  }

  function keyText(el, key, params) {
    if (!el) return;
    if (!singleTextNode(el)) el.textContent = '';
    if (!el.firstChild) el.appendChild(el.ownerDocument.createTextNode(''));
    keyNodeText(el.firstChild, key, params);
    if (el.hasAttribute('data-i18n') && el.getAttribute('data-i18n') !== key) el.setAttribute('data-i18n', key);
  }

  function keyAttr(el, name, key, params) {
    if (!isElement(el)) return;
    render(attrBinding(el, name, keySource(key, params), key, params));
    const marker = 'data-i18n-' + name;
    if (el.hasAttribute(marker) && el.getAttribute(marker) !== key) el.setAttribute(marker, key);
  }

  function text(el, value) {
    if (!el) return;
    if (isRef(value)) { keyText(el, value.key, value.params); return; }
    el.removeAttribute('data-i18n');
    const source = value === undefined || value === null ? '' : String(value);
    const only = singleTextNode(el);
    const bound = only && textBindings.get(only);
    if (bound && !bound.key && bound.source === source) return;
    if (!source && !el.childNodes.length) return;
    el.textContent = strip(source);
    if (!el.firstChild || skippedText(el)) return;
    render(textBinding(el.firstChild, source));
  }

  function attr(el, name, value) {
    if (isRef(value)) { keyAttr(el, name, value.key, value.params); return; }
    if (!isElement(el)) { if (el) el[name] = message(value); return; }
    el.removeAttribute('data-i18n-' + name);
    render(attrBinding(el, name, value === undefined || value === null ? '' : String(value)));
  }

  function within(root, selector) {
    const found = Array.from(root.querySelectorAll(selector));
    if (root.matches && root.matches(selector)) found.unshift(root);
    return found;
  }

  function textNodes(root) {
    const nodes = [];
    const walker = root.ownerDocument.createTreeWalker(root, 4);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
    return nodes;
  }

  function rawMarkedAttributes(root) {
    for (const el of within(root, '*')) {
      for (const { name, value } of Array.from(el.attributes)) {
        if (!value.includes(RAW_OPEN)) continue;
        if (TRANSLATABLE_ATTRS.includes(name)) attr(el, name, value);
        else el.setAttribute(name, strip(value));
      }
    }
  }

  function keyedMarkup(root) {
    for (const el of within(root, '[data-i18n]')) {
      const key = el.getAttribute('data-i18n');
      if (!key) continue;
      const previous = singleTextNode(el) && textBindings.get(el.firstChild);
      keyText(el, key, previous && previous.key === key ? previous.params : undefined);
    }
    for (const name of TRANSLATABLE_ATTRS) {
      for (const el of within(root, `[data-i18n-${name}]`)) {
        const key = el.getAttribute('data-i18n-' + name);
        if (!key) continue;
        const previous = attrBindings.get(el)?.get(name);
        keyAttr(el, name, key, previous && previous.key === key ? previous.params : undefined);
      }
    }
  }

  function bind(root) {
    if (!root || !root.querySelectorAll) return;
    rawMarkedAttributes(root);
    keyedMarkup(root);
    for (const node of textNodes(root)) {
      const binding = textBindings.get(node);
      if (skippedText(node)) {
        const plain = strip(binding ? binding.source : node.nodeValue);
        if (node.nodeValue !== plain) node.nodeValue = plain;
      } else if (!node.nodeValue.trim()) {
        continue;
      } else if (binding) {
        render(binding);
      } else {
        render(textBinding(node, node.nodeValue));
      }
    }
    const attrSelector = TRANSLATABLE_ATTRS.map((name) => `[${name}]`).join(',');
    for (const el of within(root, attrSelector)) {
      if (skippedAttr(el)) continue;
      for (const name of TRANSLATABLE_ATTRS) {
        if (!el.hasAttribute(name)) continue;
        const binding = attrBindings.get(el)?.get(name);
        const current = el.getAttribute(name);
        if (binding && (binding.key || current === shownValue(binding))) render(binding);
        else render(attrBinding(el, name, current));
      }
    }
  }

  function markupBeforeStart(root) {
    rawMarkedAttributes(root);
    keyedMarkup(root);
    for (const node of textNodes(root)) {
      if (node.nodeValue.includes(RAW_OPEN) && !textBindings.has(node)) {
        if (skippedText(node)) node.nodeValue = strip(node.nodeValue);
        else render(textBinding(node, node.nodeValue));
      }
    }
  }

  function html(el, markup) {
    if (!el) return;
    el.innerHTML = markup === undefined || markup === null ? '' : String(markup);
    if (active) bind(el);
    else markupBeforeStart(el);
  }

  function insert(el, position, markup) {
    if (!el) return;
    el.insertAdjacentHTML(position, String(markup ?? ''));
    const outer = position === 'beforebegin' || position === 'afterend';
    bind(outer && el.parentElement ? el.parentElement : el);
  }

  function original(el) {
    if (!el) return '';
    const first = Array.from(el.childNodes).find((node) => node.nodeType === 3);
    const binding = first && textBindings.get(first);
    return binding ? binding.source : el.textContent;
  }

  // ---- locale ---------------------------------------------------------------

  function refresh() {
    unresolved.clear();
    prune();
    for (const binding of live) render(binding);
    if (!hasDocument()) return;
    document.documentElement.lang = locale;
    const select = document.getElementById('vm60Language');
    if (select) select.value = locale;
    const status = document.getElementById('vm60LanguageStatus');
    if (status) keyText(status, 'settings.language.saved');
  }

  function setLocale(next, persist) {
    locale = LOCALES.includes(next) ? next : 'en';
    if (persist !== false) {
      try { window.localStorage.setItem(STORAGE_KEY, locale); } catch (error) { /* storage refused: the choice lasts for this page */ }
    }
    refresh();
    try {
      window.dispatchEvent(new CustomEvent('vexmora:language-changed', { detail: { locale } }));
    } catch (error) { /* no DOM events here */ }
    return locale;
  }

  function addLanguageCard() {
    const grid = document.querySelector('#settings41 .vm41-settings-grid');
    if (!grid || document.getElementById('vm60Language')) return;
    const card = document.createElement('article');
    card.className = 'vm41-feature-card vm60-language-card';
    const heading = document.createElement('h3');
    const description = document.createElement('p');
    const label = document.createElement('label');
    const select = document.createElement('select');
    const status = document.createElement('p');
    select.id = 'vm60Language';
    select.setAttribute('data-i18n-ignore', '');
    label.htmlFor = 'vm60Language';
    for (const code of LOCALES) {
      const option = document.createElement('option');
      option.value = code;
      option.textContent = DISPLAY_NAMES[code];
      select.appendChild(option);
    }
    select.value = locale;
    select.addEventListener('change', () => setLocale(select.value));
    status.id = 'vm60LanguageStatus';
    status.setAttribute('role', 'status');
    status.setAttribute('aria-live', 'polite');
    card.append(heading, description, label, select, status);
    grid.appendChild(card);
    keyText(heading, 'settings.language.title');
    keyText(description, 'settings.language.description');
    keyText(label, 'settings.language.label');
    keyText(status, 'settings.language.saved');
  }

  function start() {
    if (active) return;
    active = true;
    if (!hasDocument()) return;
    if (document.body) bind(document.body);
    addLanguageCard();
    refresh();
  }

  function diagnostics() {
    let keyed = 0;
    for (const binding of live) if (binding.key) keyed += 1;
    return {
      locale,
      keys: catalogue ? Object.keys(catalogue).length : 0,
      bindings: live.size,
      keyedBindings: keyed,
      unresolved: Array.from(unresolved),
    };
  }

  if (hasDocument()) document.documentElement.lang = locale;
  window.addEventListener('storage', (event) => {
    if (event.key !== STORAGE_KEY) return;
    if (event.storageArea && event.storageArea !== window.localStorage) return;
    setLocale(event.newValue, false);
  });

  window.VexMoraI18n = {
    t, ref, resolve, raw, text, html, attr, insert, message, original,
    keyText, keyNodeText, keyAttr, bind, start, install, setLocale,
    getLocale: () => locale,
    supported: () => LOCALES.slice(),
    diagnostics,
  };
})();
