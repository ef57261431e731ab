// The printed road map: a branded header on top of the preparation page and
// page-margin rules written just before the main page prints, so the paper
// carries Quarnel's own header and footer instead of the browser's.
(function () {
  'use strict';

  const FONT = 'Inter, "Segoe UI", Arial, "Liberation Sans", sans-serif';
  const WEB_ADDRESS = 'quarnel.app';
  const STRING_LIMIT = 120;
  const SVG_NS = 'http://www.w3.org/2000/svg';
  // One open stroke through the five points of the mark.
  const MARK_PATH = 'M3.6 16.8 L7.4 7.2 L12 14.6 L16.6 7.2 L20.4 16.8';

  function asText(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // A form feed ends a CSS string like a line break does, so it goes too.
  function cssString(value) {
    let text = asText(value).replace(/[\r\n\t\f]+/g, ' ');
    text = text.replace(/\\/g, '\\\\').replace(/"/g, '\\"');
    text = Array.from(text).slice(0, STRING_LIMIT).join('');
    const trailing = /\\+$/.exec(text);
    if (trailing && trailing[0].length % 2 === 1) text = text.slice(0, -1);
    return `"${text}"`;
  }

  function box(content, weight) {
    return `content: ${content}; font-family: ${FONT}; font-size: 8pt; color: #8a8a8a;${weight ? ' font-weight: 600;' : ''}`;
  }

  function pageCss(options) {
    const kind = asText(options && options.kind) || 'Feuille de route';
    const setName = asText(options && options.setName);
    const page = asText(options && options.page) || 'Page';
    return '@media print {\n'
      + '@page { size: A4; margin: 16mm 14mm 16mm 14mm;\n'
      + `  @top-left { ${box(cssString(`Quarnel · ${kind}`), true)} }\n`
      + `  @top-right { ${box(cssString(setName), true)} }\n`
      + `  @bottom-left { ${box(cssString(WEB_ADDRESS), false)} }\n`
      + `  @bottom-right { ${box(`${cssString(`${page} `)} counter(page) " / " counter(pages)`, false)} }\n`
      + '}\n'
      + '@page :first { @top-left { content: ""; } @top-right { content: ""; } }\n'
      + '}\n';
  }

  function cleaned(value) {
    return asText(value).replace(/\s+/g, ' ').trim();
  }

  function headerModel(fields) {
    const f = fields || {};
    return {
      title: cleaned(f.title) || cleaned(f.fallbackTitle),
      when: cleaned(f.when),
      total: cleaned(f.total),
      hasNotes: cleaned(f.notes) !== '',
    };
  }

  // A catalogue text, or the French fallback when the text system has none.
  function keyText(key, fallback) {
    const runtime = globalThis.VexMoraI18n;
    const text = runtime && typeof runtime.t === 'function' ? runtime.t(key) : '';
    return typeof text === 'string' && text && text !== key && text !== 'Text unavailable' ? text : fallback;
  }

  function markSvg(doc, className) {
    const svg = doc.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('class', className);
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    const path = doc.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', MARK_PATH);
    svg.appendChild(path);
    return svg;
  }

  const model = { cssString, pageCss, headerModel, keyText, markSvg, MARK_PATH, WEB_ADDRESS };

  function browserPart() {
    // Page rules live in a constructed sheet: the page policy refuses <style> elements.
    let pageSheet = null;

    function writeRules(css) {
      if (!pageSheet) pageSheet = new CSSStyleSheet();
      pageSheet.replaceSync(css);
      if (!document.adoptedStyleSheets.includes(pageSheet)) {
        document.adoptedStyleSheets = [...document.adoptedStyleSheets, pageSheet];
      }
    }

    function removeRules() {
      if (!pageSheet) return;
      document.adoptedStyleSheets = document.adoptedStyleSheets.filter((sheet) => sheet !== pageSheet);
    }

    function line(className, text, tag) {
      const el = document.createElement(tag || 'div');
      el.className = className;
      el.textContent = text;
      return el;
    }

    function fillHeader(page, head, kind) {
      let el = document.getElementById('vmRoadmapHead');
      if (!el) {
        el = document.createElement('div');
        el.id = 'vmRoadmapHead';
        el.className = 'vm-roadmap-head';
        el.setAttribute('data-i18n-ignore', '');
        page.insertBefore(el, page.firstChild);
      }
      el.replaceChildren();
      const brand = line('vm-roadmap-brand', '');
      const mark = document.createElement('span');
      mark.className = 'vm-roadmap-mark';
      mark.appendChild(markSvg(document, 'vm-roadmap-mark-drawing'));
      brand.append(mark, line('vm-roadmap-name', 'Quarnel', 'b'), line('vm-roadmap-kind', kind, 'span'));
      el.append(brand, line('vm-roadmap-title', head.title, 'h1'));
      if (head.when) el.appendChild(line('vm-roadmap-when', head.when));
      if (head.total) el.appendChild(line('vm-roadmap-total', head.total));
    }

    function textOf(id) {
      const el = document.getElementById(id);
      return el ? el.textContent : '';
    }

    function prepare() {
      const page = document.getElementById('prep');
      const shown = !!page && page.getClientRects().length > 0;
      document.documentElement.classList.toggle('vm-roadmap-printing', shown);
      if (!shown) {
        removeRules();
        return false;
      }
      const bridge = globalThis.VexMoraBridge;
      const event = (bridge && bridge.state && bridge.state.event) || {};
      const head = headerModel({
        title: textOf('prepTitle'),
        fallbackTitle: keyText('look.gen.detailTitle', 'Mon set'),
        when: textOf('prepEvent'),
        total: textOf('prepTotal'),
        notes: event.notes,
      });
      const kind = keyText('look.gen.roadmap', 'Feuille de route');
      fillHeader(page, head, kind);
      const notes = document.getElementById('prepNotes');
      if (notes) notes.classList.toggle('vm-roadmap-nonotes', !head.hasNotes);
      writeRules(pageCss({ kind, setName: head.title, page: keyText('look.roadmap.page', 'Page') }));
      return true;
    }

    window.addEventListener('beforeprint', prepare);
    return { prepare };
  }

  const api = Object.assign({}, model);
  if (typeof window !== 'undefined' && typeof document !== 'undefined') api.browser = browserPart();
  globalThis.VexMoraRoadmapPrint = Object.freeze(api);
})();
