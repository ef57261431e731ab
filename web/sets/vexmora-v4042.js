/* DJ-style set rows: each row the set view paints gets a heading with its
   cover, fact tags, audio bars, key figures, a details fold, a visible action
   strip and a "⋯" menu, and a transition strip before the next row. Controls
   are moved, never rebuilt, so the set view's listeners and locks still hold. */
(function (root) {
  'use strict';
  if (typeof document === 'undefined' || root.__vmSetRowsInstalled) return;
  root.__vmSetRowsInstalled = true;
  const doc = document;

  const WORDS = {
    fr: {
      bpm: 'BPM', key: 'TONALITÉ', energy: 'ÉNERGIE', duration: 'DURÉE', source: 'SOURCE', transitionTo: 'TRANSITION VERS',
      up: 'Monter le morceau', down: 'Descendre le morceau', more: 'Autres actions du morceau', details: 'Détails DJ et durée prévue',
      noEnergy: 'Énergie non analysée', drag: 'Glisser pour déplacer si non verrouillé', noArtist: 'Artiste non renseigné',
      noBpm: 'BPM inconnu', noKey: 'Tonalité inconnue', noSource: 'Source inconnue', stage: 'Étape', energyWord: 'Énergie',
      noMeta: 'Métadonnées de transition indisponibles', waveform: 'Forme d’onde issue de l’analyse audio locale',
      sections: 'Profil d’énergie des sections audio', noWave: 'Forme d’onde indisponible · analyse audio non effectuée',
      listTitle: 'Liste des morceaux', listSub: 'Pochettes, transitions et commandes DJ · glisser pour réordonner',
      listLegend: 'Score /100 · à confirmer à l’écoute', scoreTip: 'Score de transition estimé : écoute le passage avant validation.',
    },
    en: {
      bpm: 'BPM', key: 'KEY', energy: 'ENERGY', duration: 'LENGTH', source: 'SOURCE', transitionTo: 'TRANSITION TO',
      up: 'Move track up', down: 'Move track down', more: 'More track actions', details: 'DJ details and planned time',
      noEnergy: 'Energy not analysed', drag: 'Drag to move unless locked', noArtist: 'Artist not set',
      noBpm: 'Unknown BPM', noKey: 'Unknown key', noSource: 'Unknown source', stage: 'Stage', energyWord: 'Energy',
      noMeta: 'Transition metadata unavailable', waveform: 'Waveform from the local audio analysis',
      sections: 'Energy profile of the audio sections', noWave: 'Waveform unavailable · audio analysis not run',
      listTitle: 'Track list', listSub: 'Covers, transitions and DJ controls · drag to reorder',
      listLegend: 'Score /100 · confirm by listening', scoreTip: 'Estimated transition score: listen to the passage before relying on it.',
    },
    es: {
      bpm: 'BPM', key: 'TONALIDAD', energy: 'ENERGÍA', duration: 'DURACIÓN', source: 'FUENTE', transitionTo: 'TRANSICIÓN A',
      up: 'Subir el tema', down: 'Bajar el tema', more: 'Otras acciones del tema', details: 'Detalles DJ y duración prevista',
      noEnergy: 'Energía no analizada', drag: 'Arrastra para mover si no está bloqueado', noArtist: 'Artista sin indicar',
      noBpm: 'BPM desconocido', noKey: 'Tonalidad desconocida', noSource: 'Fuente desconocida', stage: 'Etapa', energyWord: 'Energía',
      noMeta: 'Metadatos de transición no disponibles', waveform: 'Forma de onda del análisis de audio local',
      sections: 'Perfil de energía de las secciones de audio', noWave: 'Forma de onda no disponible · análisis de audio no realizado',
      listTitle: 'Lista de temas', listSub: 'Portadas, transiciones y controles DJ · arrastra para reordenar',
      listLegend: 'Puntuación /100 · confirmar escuchando', scoreTip: 'Puntuación de transición estimada: escucha el paso antes de validarlo.',
    },
    it: {
      bpm: 'BPM', key: 'TONALITÀ', energy: 'ENERGIA', duration: 'DURATA', source: 'FONTE', transitionTo: 'TRANSIZIONE VERSO',
      up: 'Sposta su il brano', down: 'Sposta giù il brano', more: 'Altre azioni del brano', details: 'Dettagli DJ e durata prevista',
      noEnergy: 'Energia non analizzata', drag: 'Trascina per spostare se non bloccato', noArtist: 'Artista non indicato',
      noBpm: 'BPM sconosciuto', noKey: 'Tonalità sconosciuta', noSource: 'Fonte sconosciuta', stage: 'Fase', energyWord: 'Energia',
      noMeta: 'Metadati di transizione non disponibili', waveform: 'Forma d’onda dall’analisi audio locale',
      sections: 'Profilo energetico delle sezioni audio', noWave: 'Forma d’onda non disponibile · analisi audio non eseguita',
      listTitle: 'Elenco dei brani', listSub: 'Copertine, transizioni e comandi DJ · trascina per riordinare',
      listLegend: 'Punteggio /100 · da confermare all’ascolto', scoreTip: 'Punteggio di transizione stimato: ascolta il passaggio prima di confermarlo.',
    },
    zh: {
      bpm: 'BPM', key: '调性', energy: '能量', duration: '时长', source: '来源', transitionTo: '过渡到',
      up: '上移曲目', down: '下移曲目', more: '更多曲目操作', details: 'DJ 详情与计划时长',
      noEnergy: '能量未分析', drag: '未锁定时可拖动', noArtist: '未填写艺人',
      noBpm: 'BPM 未知', noKey: '调性未知', noSource: '来源未知', stage: '阶段', energyWord: '能量',
      noMeta: '无过渡元数据', waveform: '来自本地音频分析的波形',
      sections: '音频段落的能量曲线', noWave: '波形不可用 · 未进行音频分析',
      listTitle: '曲目列表', listSub: '封面、过渡与 DJ 控制 · 拖动以重新排序',
      listLegend: '评分 /100 · 请试听确认', scoreTip: '估计的过渡评分：确认前请试听该过渡。',
    },
  };
  const BARS = 32;

  const B = () => root.VexMoraBridge || null;
  const state = () => B()?.state || { generated: [], locks: {} };
  function words() {
    const locale = String(root.VexMoraI18n?.getLocale?.() || 'fr').toLowerCase();
    return WORDS[locale.slice(0, 2)] || WORDS.fr;
  }
  function make(tag, className, text) {
    const el = doc.createElement(tag);
    if (className) el.className = className;
    if (text !== undefined) el.textContent = text;
    return el;
  }
  const positive = (v) => { const n = Number(v); return Number.isFinite(n) && n > 0 ? n : 0; };
  const locked = (i) => !!state().locks?.[i];
  const soft = (fn) => { try { return fn(); } catch (e) { return undefined; } };

  // One pass reads each track's energy and source once.
  let memo = null;
  function remembered(kind, t, read) {
    if (!memo) return read(t);
    const key = kind + (t && t.id !== undefined ? String(t.id) : '');
    if (!memo.has(key)) memo.set(key, read(t));
    return memo.get(key);
  }

  function energyOf(t) {
    return remembered('e:', t, readEnergy);
  }
  function readEnergy(t) {
    const live = root.VexMoraProductLive;
    const value = live && typeof live.energy === 'function' ? Number(soft(() => live.energy(t))) : NaN;
    // No analysis gives no energy rather than a measured zero.
    return Number.isFinite(value) && value > 0 ? Math.min(100, value) : null;
  }
  function sourceText(t, w) {
    const info = remembered('s:', t, (x) => soft(() => B().trackSource(x)) || {});
    return String(info.label || info.type || '').trim() || w.noSource;
  }
  function bpmText(t) {
    const bpm = positive(t.bpm);
    if (!bpm) return '';
    return Number.isInteger(bpm) ? String(bpm) : String(Math.round(bpm * 10) / 10);
  }
  function clock(t) {
    const seconds = positive(t.setPlaySeconds) || positive(t.audioDuration) || positive(t.duration);
    if (!seconds) return '—';
    const whole = Math.floor(seconds);
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  }
  function scoreOf(row) {
    const badge = row.querySelector('.setScore');
    const m = /(\d{1,3})\s*\/\s*100/.exec(badge ? badge.textContent : '');
    return m && Number(m[1]) <= 100 ? Number(m[1]) : null;
  }
  const scoreClass = (score) => (score === null ? 'unknown' : score >= 85 ? 'good' : score >= 70 ? 'medium' : 'attention');

  // The cover goes through the style property as a quoted, escaped URL, so
  // no address can close the url() and add declarations.
  function coverStyle(url) {
    return `url("${String(url).replace(/[\\"\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}")`;
  }

  function heading(t, title, w) {
    const head = make('div', 'vm13-track-head');
    const cover = make('span', 'vm13-cover');
    const url = root.VexMoraCoverAddress.safe(t.artworkUrl);
    if (url) cover.style.backgroundImage = coverStyle(url);
    else cover.textContent = '♫';
    const names = make('div', 'vm13-names');
    names.append(title, make('span', 'vm13-artist', String(t.artist || '').trim() || w.noArtist));
    head.append(cover, names);
    return head;
  }

  function tags(t, w) {
    const box = make('div', 'vm13-tags');
    const bpm = bpmText(t);
    box.append(make('span', 'vm13-tag', bpm ? `${bpm} BPM` : w.noBpm), make('span', 'vm13-tag', String(t.key || '').trim() || w.noKey),
      make('span', 'vm13-tag', sourceText(t, w)));
    if ([1, 2, 3].includes(Number(t.setJourneyStage))) box.appendChild(make('span', 'vm13-tag', `${w.stage} ${Number(t.setJourneyStage)}`));
    return box;
  }

  function bars(t, w) {
    const wave = Array.isArray(t.waveform) && t.waveform.length ? t.waveform : null;
    const values = (wave || (Array.isArray(t.audioSections) ? t.audioSections : [])).map(Number).filter(Number.isFinite);
    const box = make('div', 'vm13-bars');
    if (!values.length) {
      box.classList.add('vm13-bars-empty');
      box.textContent = w.noWave;
      return box;
    }
    box.setAttribute('role', 'img');
    box.setAttribute('aria-label', wave ? w.waveform : w.sections);
    const highest = Math.max(0.0001, ...values);
    for (const value of values.slice(0, BARS)) {
      const bar = make('span', 'vm13-bar');
      bar.style.height = `${Math.round(15 + 75 * Math.min(1, Math.max(0, value / highest)))}%`;
      box.appendChild(bar);
    }
    return box;
  }

  function figure(caption, value, extra) {
    const box = make('div', 'vm13-figure');
    box.append(make('span', 'vm13-figure-caption', caption), make('span', 'vm13-figure-value', value));
    if (extra) box.appendChild(extra);
    return box;
  }

  function figures(t, w) {
    const row = make('div', 'vm13-figures');
    const e = energyOf(t);
    const gauge = make('span', 'vm13-gauge');
    const fill = make('span', 'vm13-gauge-fill');
    fill.style.width = `${e === null ? 0 : Math.round(e)}%`;
    gauge.appendChild(fill);
    const energy = figure(w.energy, e === null ? '—' : `${Math.round(e)}/100`, gauge);
    if (e === null) energy.title = w.noEnergy;
    row.append(figure(w.bpm, bpmText(t) || '—'), figure(w.key, String(t.key || '').trim() || '—'), energy, figure(w.duration, clock(t)),
      figure(w.source, sourceText(t, w)));
    return row;
  }

  function reorderGroup(row, i, w) {
    const group = make('div', 'vm13-reorder');
    const last = state().generated.length - 1;
    for (const button of row.querySelectorAll('[data-move]')) {
      const dir = Number(button.getAttribute('data-move'));
      const label = `${dir < 0 ? w.up : w.down} ${i + 1}`;
      button.setAttribute('aria-label', label);
      button.title = label;
      const neighbour = i + dir;
      if (locked(i) || locked(neighbour) || neighbour < 0 || neighbour > last) button.disabled = true;
      group.appendChild(button);
    }
    return group;
  }

  function transitionStrip(row, i, t, next, w) {
    const strip = make('div', 'vm13-transition');
    strip.setAttribute('data-vm13-transition', String(i));
    const score = scoreOf(row);
    const scoreEl = make('span', `vm13-transition-score ${scoreClass(score)}`, score === null ? '—' : `${score}/100`);
    const changes = [];
    const a = positive(t.bpm);
    const b = positive(next.bpm);
    if (a && b) {
      const gap = Math.round((b - a) * 10) / 10;
      changes.push(`Δ BPM ${gap >= 0 ? '+' : ''}${gap}`);
    }
    if (String(t.key || '').trim() && String(next.key || '').trim()) changes.push(`${String(t.key).trim()} → ${String(next.key).trim()}`);
    const ea = energyOf(t);
    const eb = energyOf(next);
    if (ea !== null && eb !== null) changes.push(`${w.energyWord} ${Math.round(ea)} → ${Math.round(eb)}`);
    strip.append(make('span', 'vm13-transition-label', `${w.transitionTo} ${i + 2}`), scoreEl,
      make('span', 'vm13-transition-changes', changes.length ? changes.join('   ·   ') : w.noMeta));
    return strip;
  }

  function decorateRow(row, w) {
    const i = Number(row.getAttribute('data-set-row'));
    const set = state().generated || [];
    const t = set[i];
    const info = row.querySelector('.trackBody');
    const title = info && info.querySelector('.trackTitle > strong');
    if (!t || !info || !title) return false;
    row.setAttribute('data-vm13-row', '1');
    const listen = info.querySelector('.everyAudio');
    const head = heading(t, title, w);
    info.prepend(head);
    const actions = row.querySelector('.setActions');
    const lock = row.querySelector('[data-lock]');
    const replace = row.querySelector('[data-replace]');
    if (lock && replace) lock.after(replace);
    const badge = row.querySelector('.setScore');
    if (badge) badge.title = w.scoreTip;
    const num = row.querySelector('.trackNum');
    if (num) num.title = w.drag;
    if (!actions) {
      head.after(tags(t, w), bars(t, w));
      return true;
    }
    // The compact row: figures, then the action strip; the rest one click away.
    actions.classList.add('vm13-actions');
    // Tags and audio bars are drawn when the fold first opens: a long set paints fast.
    const fold = make('details', 'vm13-track-edit');
    fold.appendChild(make('summary', '', w.details));
    const facts = make('div', 'vm13-facts');
    fold.appendChild(facts);
    fold.addEventListener('toggle', () => { if (fold.open && !facts.firstChild) facts.append(tags(t, w), bars(t, w)); });
    const quick = listen && Array.from(listen.querySelectorAll('button, a')).find((el) => !el.disabled && !el.hasAttribute('disabled'));
    for (const child of Array.from(info.children)) if (child !== head && child !== actions) fold.appendChild(child);
    if (listen) fold.appendChild(listen);
    actions.before(figures(t, w));
    info.appendChild(fold);
    const menu = make('details', 'vm13-track-menu');
    const summary = make('summary', 'btn', '⋯');
    summary.title = w.more;
    summary.setAttribute('aria-label', w.more);
    const items = make('div', 'vm13-track-menu-items');
    menu.append(summary, items);
    const keep = new Set([lock, replace].filter(Boolean));
    const group = reorderGroup(row, i, w);
    const oldFold = actions.querySelector('.setActionFold');
    for (const el of Array.from(oldFold ? oldFold.querySelectorAll(':scope > .row > *') : [])) if (!keep.has(el)) items.appendChild(el);
    if (oldFold) oldFold.remove();
    actions.prepend(group);
    if (quick) group.after(quick);
    actions.appendChild(menu);
    if (set[i + 1]) row.after(transitionStrip(row, i, t, set[i + 1], w));
    return true;
  }

  function listHeading(list, first, w) {
    const head = make('div', 'vm13-list-head');
    const count = list.querySelectorAll(':scope > [data-set-row]').length;
    head.append(make('h3', 'vm13-list-title', `${w.listTitle} (${count})`), make('p', 'small vm13-list-sub', w.listSub),
      make('p', 'small vm13-list-legend', w.listLegend));
    first.before(head);
  }

  let observer = null;
  const WATCHED = { childList: true, subtree: true };
  function decorate() {
    const list = doc.getElementById('setList');
    if (!list) return;
    const w = words();
    memo = new Map();
    // Our own insertions are not changes to react to.
    if (observer) observer.disconnect();
    try {
      for (const row of list.querySelectorAll(':scope > [data-set-row]:not([data-vm13-row])')) decorateRow(row, w);
    } finally {
      memo = null;
    }
    const decorated = list.querySelector(':scope > [data-vm13-row]');
    if (decorated && !list.querySelector(':scope > .vm13-list-head')) listHeading(list, decorated, w);
    if (observer) observer.observe(list, WATCHED);
  }

  function relabel() {
    const list = doc.getElementById('setList');
    if (!list) return;
    const w = words();
    list.querySelectorAll(':scope > [data-vm13-row]').forEach((row) => {
      const i = Number(row.getAttribute('data-set-row'));
      row.querySelectorAll('.vm13-reorder [data-move]').forEach((button) => {
        const label = `${Number(button.getAttribute('data-move')) < 0 ? w.up : w.down} ${i + 1}`;
        button.setAttribute('aria-label', label);
        button.title = label;
      });
    });
  }

  function install() {
    const list = doc.getElementById('setList');
    if (!list) return;
    observer = new root.MutationObserver((changes) => {
      if (changes.some((c) => c.addedNodes.length || c.removedNodes.length)) decorate();
    });
    observer.observe(list, WATCHED);
    // The arrows at once; the other words with a repaint of a decorated list.
    root.addEventListener('vexmora:language-changed', () => {
      relabel();
      if (list.querySelector(':scope > [data-vm13-row]')) soft(() => B().renderSet());
    });
    decorate();
  }

  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', install, { once: true });
  else install();
})(typeof window !== 'undefined' ? window : globalThis);
