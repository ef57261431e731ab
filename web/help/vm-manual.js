/* The built-in user manual: interface texts and search (model half, usable
   without a page) and the page "manual" with its chip bar, filter and
   enlarged screenshots (browser half, mounted when the document is loaded). */
(function (root) {
  'use strict';
  if (root.VexMoraManual) return;

  const UI = Object.freeze({
    fr: Object.freeze({
      eyebrow: 'Aide · Manuel',
      lead: 'L’appli DJ pour Windows, compatible Rekordbox. Tout ce qu’il faut savoir, écran par écran.',
      search: 'Chercher dans le manuel',
      placeholder: 'Ex. : XML, doublons, pochettes, LIVE…',
      none: 'Aucun chapitre ne parle de « {q} ».',
      found: '{n} chapitre(s) sur {t}',
      all: '{t} chapitres',
      zoom: 'Agrandir l’image',
      chapters: 'Chapitres',
    }),
    en: Object.freeze({
      eyebrow: 'Help · Manual',
      lead: 'The DJ app for Windows, compatible with Rekordbox. Everything you need to know, screen by screen.',
      search: 'Search the manual',
      placeholder: 'E.g. XML, duplicates, covers, LIVE…',
      none: 'No chapter mentions “{q}”.',
      found: '{n} of {t} chapters',
      all: '{t} chapters',
      zoom: 'Enlarge image',
      chapters: 'Chapters',
    }),
  });

  // ---------------------------------------------------------------- model half

  function lang(locale) {
    if (locale === undefined || locale === null || locale === '') return 'fr';
    return String(locale).toLowerCase().startsWith('fr') ? 'fr' : 'en';
  }

  function content(locale) {
    const data = root.VexMoraManualContent;
    if (!data) return null;
    return data[lang(locale)] || data.fr || null;
  }

  function fill(text, vars) {
    const values = vars || {};
    return String(text).replace(/\{(\w+)\}/g, (_, name) => {
      const value = Object.prototype.hasOwnProperty.call(values, name) ? values[name] : undefined;
      return value === undefined || value === null ? '' : String(value);
    });
  }

  function plain(html) {
    return String(html || '')
      .replace(/<[^>]*>/g, ' ')
      // One pass over the entities, so a written "&amp;lt;" stays "&lt;".
      .replace(/&[#\w]+;/g, (entity) => (entity === '&amp;' ? '&' : ' '))
      .replace(/\s+/g, ' ')
      .trim();
  }

  const fold = (text) => String(text).toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');

  // The folded haystack of each chapter, kept per chapter object (the content is never changed).
  const haystacks = new WeakMap();
  function haystack(chapter) {
    let text = haystacks.get(chapter);
    if (text === undefined) {
      text = `${fold(chapter.title || '')} ${fold(plain(chapter.html))}`;
      haystacks.set(chapter, text);
    }
    return text;
  }

  function search(chapters, query) {
    const list = Array.isArray(chapters) ? chapters : [];
    const words = fold(query || '').split(/\s+/).filter(Boolean);
    if (!words.length) return list.slice();
    return list.filter((chapter) => {
      const text = haystack(chapter);
      return words.every((word) => text.includes(word));
    });
  }

  const api = { UI, lang, fill, plain, search, content };

  // ---------------------------------------------------------------- browser half

  const doc = root.document;
  if (doc && typeof doc.createElement === 'function') {
    const el = (tag, className, text) => {
      const node = doc.createElement(tag);
      if (className) node.className = className;
      if (text !== undefined) node.textContent = text;
      return node;
    };

    const currentLocale = () => (root.VexMoraI18n && typeof root.VexMoraI18n.getLocale === 'function' ? root.VexMoraI18n.getLocale() : null);

    function zoom(img) {
      let dialog = doc.getElementById('vmManualZoom');
      if (!dialog) {
        dialog = el('dialog', 'vm-manual-zoom');
        dialog.id = 'vmManualZoom';
        dialog.addEventListener('click', () => dialog.close());
        doc.body.appendChild(dialog);
      }
      const big = el('img');
      big.src = img.getAttribute('src');
      big.alt = img.getAttribute('alt') || '';
      Array.from(dialog.children).forEach((child) => {
        // The look layer's cross stays; only the previous picture goes.
        if (child.tagName === 'IMG') child.remove();
      });
      dialog.prepend(big);
      if (!dialog.open) dialog.showModal();
    }

    function hero(data, ui) {
      const head = el('header', 'vm-manual-hero');
      head.appendChild(el('p', 'vm-manual-eyebrow', ui.eyebrow));
      const title = el('h2', 'vm-manual-title', data.title);
      title.id = 'vmManualTitle';
      head.appendChild(title);
      head.appendChild(el('p', 'vm-manual-lead', ui.lead));
      const field = el('div', 'vm-manual-search');
      const label = el('label', '', ui.search);
      label.htmlFor = 'vmManualSearch';
      const input = el('input');
      input.type = 'search';
      input.id = 'vmManualSearch';
      input.placeholder = ui.placeholder;
      input.autocomplete = 'off';
      field.append(label, input);
      const status = el('p', 'vm-manual-status');
      status.setAttribute('role', 'status');
      head.append(field, status);
      return { head, input, status };
    }

    // The window's header folds once the page scrolls, which moves the chapter
    // while the smooth scroll runs: once the scroll rests, aim again (twice at most).
    const AIM_CHECK_MS = 120;
    function goTo(target) {
      let aims = 0;
      let last = null;
      const aim = () => target.scrollIntoView({ behavior: 'smooth', block: 'start' });
      const check = () => {
        const y = root.scrollY;
        if (y !== last) {
          last = y;
          root.setTimeout(check, AIM_CHECK_MS);
          return;
        }
        const margin = parseFloat(root.getComputedStyle(target).scrollMarginTop) || 0;
        if (Math.abs(target.getBoundingClientRect().top - margin) > 2 && aims < 2) {
          aims += 1;
          last = null;
          aim();
          root.setTimeout(check, AIM_CHECK_MS);
        }
      };
      aim();
      root.setTimeout(check, AIM_CHECK_MS);
    }

    function chipBar(chapters, ui, host) {
      const nav = el('nav', 'vm-manual-nav');
      nav.setAttribute('aria-label', ui.chapters);
      // Chapter titles come in the manual's own languages, not from the catalogue.
      nav.setAttribute('data-i18n-ignore', '');
      const chips = new Map();
      chapters.forEach((chapter) => {
        const chip = el('button', 'vm-manual-chip', chapter.title);
        chip.type = 'button';
        chip.dataset.vmManualGo = chapter.id;
        chip.addEventListener('click', () => {
          const target = host.querySelector(`[data-vm-manual-chapter="${chapter.id}"]`);
          if (target) goTo(target);
        });
        chips.set(chapter.id, chip);
        nav.appendChild(chip);
      });
      return { nav, chips };
    }

    function body(data, ui) {
      const box = el('div', 'vm-manual-body');
      box.setAttribute('data-i18n-ignore', '');
      const intro = el('div', 'vm-manual-intro');
      // The manual's own built-in HTML, never outside text.
      intro.innerHTML = data.intro;
      box.appendChild(intro);
      const articles = new Map();
      data.chapters.forEach((chapter) => {
        const article = el('article', 'vm-manual-chapter');
        article.id = `vmManual-${chapter.id}`;
        article.dataset.vmManualChapter = chapter.id;
        article.appendChild(el('h3', '', chapter.title));
        const text = el('div', 'vm-manual-text');
        text.innerHTML = chapter.html;
        article.appendChild(text);
        articles.set(chapter.id, article);
        box.appendChild(article);
      });
      box.querySelectorAll('figure img').forEach((img) => { img.title = ui.zoom; });
      box.addEventListener('click', (event) => {
        const img = event.target && event.target.closest ? event.target.closest('img') : null;
        if (img && img.closest('figure') && box.contains(img)) zoom(img);
      });
      return { box, intro, articles };
    }

    function render(section) {
      const locale = currentLocale();
      const data = content(locale);
      if (!data) return;
      const language = root.VexMoraManualContent[lang(locale)] ? lang(locale) : 'fr';
      const ui = UI[language];
      let host = doc.getElementById('vmManual');
      if (!host) {
        host = el('div', 'vm-manual');
        host.id = 'vmManual';
        section.prepend(host);
      } else {
        host.replaceChildren();
      }
      host.lang = language;
      const head = hero(data, ui);
      const bar = chipBar(data.chapters, ui, host);
      const main = body(data, ui);
      host.append(head.head, bar.nav, main.box);

      const filter = () => {
        const query = head.input.value.trim();
        const hits = new Set(search(data.chapters, query).map((chapter) => chapter.id));
        data.chapters.forEach((chapter) => {
          const shown = hits.has(chapter.id);
          main.articles.get(chapter.id).hidden = !shown;
          bar.chips.get(chapter.id).hidden = !shown;
        });
        main.intro.hidden = query !== '';
        const t = data.chapters.length;
        if (!query) head.status.textContent = fill(ui.all, { t });
        else if (hits.size) head.status.textContent = fill(ui.found, { n: hits.size, t });
        else head.status.textContent = fill(ui.none, { q: query });
      };
      head.input.addEventListener('input', filter);
      filter();
    }

    let installed = false;
    function install() {
      const section = doc.getElementById('manual');
      if (!section || installed) return;
      installed = true;
      section.classList.add('vm-manual-on');
      section.setAttribute('aria-labelledby', 'vmManualTitle');
      render(section);
      root.addEventListener('vexmora:language-changed', () => render(section));
    }

    api.browser = { install };
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', install, { once: true });
    else install();
  }

  root.VexMoraManual = Object.freeze(api);
})(typeof window !== 'undefined' ? window : globalThis);
