// The audition lab as a three-step workshop: choose A and B, read candidate B
// tracks ranked by the transition score, then audition and keep the pair.
(function (root) {
  'use strict';

  // Workshop texts, one row per entry: fr, en, es, it, zh.
  const TEXTS = [
    ['Atelier de transitions', 'Transition workshop', 'Taller de transiciones', 'Laboratorio di transizioni', '过渡工作坊'],
    ['Choisissez A, comparez un candidat B, écoutez puis ajoutez la paire à votre set.', 'Choose A, compare a candidate B, audition and add the pair to your set.', 'Elige A, compara un candidato B, escucha y añade el par a tu set.', 'Scegli A, confronta un candidato B, ascolta e aggiungi la coppia al tuo set.', '选择 A，比较候选 B，试听后将这一对加入你的 set。'],
    ['1 · Choisir les morceaux', '1 · Choose tracks', '1 · Elegir los temas', '1 · Scegli i brani', '1 · 选择曲目'],
    ['Depuis le lecteur', 'From player', 'Desde el reproductor', 'Dal lettore', '来自播放器'],
    ['Écouter A', 'Listen A', 'Escuchar A', 'Ascolta A', '试听 A'],
    ['Écouter B', 'Listen B', 'Escuchar B', 'Ascolta B', '试听 B'],
    ['2 · Candidats de votre bibliothèque', '2 · Candidates from your library', '2 · Candidatos de tu biblioteca', '2 · Candidati dalla tua libreria', '2 · 你的曲库中的候选'],
    ['Choisissez A pour proposer des morceaux B à partir des métadonnées réelles.', 'Choose A to suggest B tracks using real metadata.', 'Elige A para proponer temas B a partir de metadatos reales.', 'Scegli A per proporre brani B dai metadati reali.', '选择 A，以根据真实元数据推荐 B 曲目。'],
    ['3 · Tester et conserver', '3 · Test and keep', '3 · Probar y conservar', '3 · Prova e conserva', '3 · 测试并保留'],
    ['Ajouter A → B à mon set', 'Add A → B to my set', 'Añadir A → B a mi set', 'Aggiungi A → B al mio set', '将 A → B 加入我的 set'],
    ['Ouvrir mon set', 'Open my set', 'Abrir mi set', 'Apri il mio set', '打开我的 set'],
    ['Aucun candidat avec BPM et tonalité renseignés.', 'No candidate with BPM and key available.', 'Ningún candidato con BPM y tonalidad.', 'Nessun candidato con BPM e tonalità indicati.', '没有同时具备 BPM 和调性的候选。'],
    ['Compatibilité des tags', 'Tag compatibility', 'Compatibilidad de etiquetas', 'Compatibilità dei tag', '标签兼容性'],
    ['Écart BPM', 'BPM difference', 'Diferencia de BPM', 'Differenza BPM', 'BPM 差'],
    ['Tonalités', 'Keys', 'Tonalidades', 'Tonalità', '调性'],
    ['Métadonnées incomplètes', 'Incomplete metadata', 'Metadatos incompletos', 'Metadati incompleti', '元数据不完整'],
    ['Une comparaison de tags ne garantit pas le calage rythmique. La préécoute simultanée reste manuelle.', 'Tag comparison does not guarantee beat alignment. Simultaneous audition remains manual.', 'Una comparación de etiquetas no garantiza la sincronización rítmica. La preescucha simultánea sigue siendo manual.', 'Un confronto dei tag non garantisce l’allineamento ritmico. Il preascolto simultaneo resta manuale.', '标签比较不能保证节拍对齐。同时试听仍为手动。'],
    ['Deux morceaux distincts sont nécessaires.', 'Two different tracks are required.', 'Se necesitan dos temas distintos.', 'Servono due brani diversi.', '需要两首不同的曲目。'],
    ['Paire ajoutée au set en cours.', 'Pair added to the current set.', 'Par añadido al set actual.', 'Coppia aggiunta al set in corso.', '已将这一对加入当前 set。'],
    ['Choisir B', 'Choose B', 'Elegir B', 'Scegli B', '选为 B'],
    ['Lecture simultanée manuelle', 'Manual simultaneous audition', 'Escucha simultánea manual', 'Ascolto simultaneo manuale', '手动同时试听'],
    ['Morceau A · départ', 'Track A · outgoing', 'Tema A · salida', 'Brano A · in uscita', '曲目 A · 淡出'],
    ['Morceau B · arrivée', 'Track B · incoming', 'Tema B · entrada', 'Brano B · in entrata', '曲目 B · 进入'],
  ];
  const LOCALES = ['fr', 'en', 'es', 'it', 'zh'];
  const CANDIDATES = 6;
  const CAMELOT = /^(?:[1-9]|1[0-2])[AB]$/;

  function localeIndex(locale) {
    const at = LOCALES.indexOf(String(locale || 'fr').slice(0, 2).toLowerCase());
    return at < 0 ? 0 : at;
  }

  function text(n, locale) {
    return TEXTS[n][localeIndex(locale)];
  }

  // The six best B tracks for A, by transition score (ties keep library order).
  function candidates(a, tracks, isLocal, score) {
    if (!a) return { state: 'noA', list: [] };
    if (!(Number(a.bpm) > 0) || !CAMELOT.test(String(a.key || '').trim().toUpperCase())) return { state: 'incomplete', list: [] };
    const list = (tracks || [])
      .filter((t) => t && t !== a && String(t.id) !== String(a.id) && isLocal(t) && Number(t.bpm) > 0 && CAMELOT.test(String(t.key || '').trim().toUpperCase()))
      .map((track, order) => ({ track, order, score: Math.round(score(a, track)) }))
      .sort((x, y) => y.score - x.score || x.order - y.order)
      .slice(0, CANDIDATES);
    return { state: list.length ? 'ok' : 'none', list };
  }

  const model = { TEXTS, text, candidates };
  if (!root.document) {
    root.VexMoraLabWorkflow = model;
    return;
  }

  const doc = root.document;
  const st = { installed: false, framed: false, cacheFor: undefined, cache: null, nodes: {} };
  const byId = (id) => doc.getElementById(id);
  const bridge = () => root.VexMoraBridge;
  const locale = () => (root.VexMoraI18n && typeof root.VexMoraI18n.getLocale === 'function' ? root.VexMoraI18n.getLocale() : 'fr');
  const t = (n) => text(n, locale());

  function el(tag, cls, label) {
    const node = doc.createElement(tag);
    if (cls) node.className = cls;
    node.setAttribute('data-i18n-ignore', '');
    if (label !== undefined) node.textContent = label;
    return node;
  }

  function labelled(node, n) {
    node.dataset.labText = String(n);
    return node;
  }

  function button(n, onClick, cls) {
    const b = labelled(el('button', cls || 'btn small'), n);
    b.type = 'button';
    b.addEventListener('click', onClick);
    return b;
  }

  function playerTrack() {
    const snapshot = bridge().playerSnapshot ? bridge().playerSnapshot() : null;
    return snapshot ? snapshot.track : null;
  }

  function layout(panel) {
    const lab = bridge().lab;
    const head = el('div', 'labWorkHead');
    head.append(labelled(el('h3'), 0), labelled(el('p', 'small'), 1));
    const bar = el('div', 'labWorkToolbar');
    bar.append(labelled(el('strong'), 2), st.nodes.fromPlayer = button(3, () => {
      const track = playerTrack();
      if (track) lab.choose('A', track.id);
    }));
    const slots = panel.querySelector('.labSlots');
    slots.before(head, bar);
    const listen = el('div', 'labWorkListen');
    listen.append(st.nodes.listenA = button(4, () => lab.audition('A')), st.nodes.listenB = button(5, () => lab.audition('B')));
    slots.after(listen);
    const found = el('section', 'panel labWorkCandidates');
    found.append(labelled(el('h3'), 6), st.nodes.candidates = el('div', 'labCandidateList'));
    listen.after(found);
    const keep = el('section', 'panel labWorkKeep');
    st.nodes.metrics = el('div', 'labMetrics');
    st.nodes.add = button(9, () => {
      const added = lab.appendPair();
      if (added) {
        bridge().showToast(t(18), 'good');
        schedule();
      } else if (added === false) bridge().showToast(t(17), 'bad');
    }, 'btn primary');
    keep.append(labelled(el('h3'), 8), st.nodes.metrics, labelled(el('p', 'small'), 16), st.nodes.add, button(10, () => bridge().navigate('set')));
    const compat = byId('labCompat');
    compat.before(keep);
    labelled(byId('labStart'), 20).setAttribute('data-i18n-ignore', '');
    for (const [slot, n] of [['A', 21], ['B', 22]]) {
      const title = panel.querySelector(`[data-lab-slot="${slot}"] .labSlotTitle`);
      if (title) labelled(title, n).setAttribute('data-i18n-ignore', '');
    }
  }

  function metric(n, value) {
    const box = el('div', 'labMetric');
    box.append(labelled(el('span', 'small'), n), el('strong', '', value));
    return box;
  }

  function candidateList(a) {
    if (st.cacheFor !== a) {
      const b = bridge();
      st.cache = candidates(a, b.state.tracks, b.lab.isLocal, b.transitionScore);
      st.cacheFor = a;
    }
    return st.cache;
  }

  function paintCandidates(a) {
    const box = st.nodes.candidates;
    const found = candidateList(a);
    box.textContent = '';
    if (found.state !== 'ok') {
      box.append(labelled(el('p', 'small'), { noA: 7, incomplete: 15, none: 11 }[found.state]));
      return;
    }
    for (const { track, score } of found.list) {
      const row = el('div', 'labCandidate');
      const pick = button(19, () => bridge().lab.choose('B', track.id));
      row.append(el('strong', '', String(track.name || '')), el('span', 'small', String(track.artist || '')),
        el('span', 'small', `${Math.round(Number(track.bpm))} BPM · ${track.key} · ${score}/100`), pick);
      box.append(row);
    }
  }

  function paint() {
    st.framed = false;
    const lab = bridge().lab;
    const snap = lab.snapshot();
    const compat = lab.compatibility();
    const keyOf = (track) => (track && track.key ? String(track.key) : '—');
    st.nodes.fromPlayer.disabled = !lab.isLocal(playerTrack());
    st.nodes.listenA.disabled = !snap.sourceA;
    st.nodes.listenB.disabled = !snap.sourceB;
    st.nodes.add.disabled = !snap.a || !snap.b || String(snap.a.id) === String(snap.b.id);
    st.nodes.metrics.replaceChildren(
      metric(12, compat && compat.score !== null ? `${Math.round(compat.score)}/100` : '—'),
      metric(13, compat && compat.bpm !== null ? compat.bpm.toFixed(1) : '—'),
      metric(14, snap.a && snap.b ? `${keyOf(snap.a)} → ${keyOf(snap.b)}` : '—'));
    paintCandidates(snap.a);
    for (const node of doc.querySelectorAll('#labPanel [data-lab-text]')) node.textContent = t(Number(node.dataset.labText));
  }

  function schedule() {
    if (st.framed || !st.installed) return;
    st.framed = true;
    (root.requestAnimationFrame || ((fn) => root.setTimeout(fn, 16)))(paint);
  }

  function install() {
    const panel = byId('labPanel');
    if (st.installed || !panel || !bridge() || !bridge().lab) return false;
    st.installed = true;
    layout(panel);
    root.addEventListener('vexmora:lab-updated', schedule);
    root.addEventListener('vexmora:library-updated', () => { st.cacheFor = undefined; schedule(); });
    for (const name of ['vexmora:language-changed', 'vexmora:navigation']) root.addEventListener(name, schedule);
    panel.addEventListener('change', schedule);
    paint();
    return true;
  }

  root.VexMoraLabWorkflow = Object.assign({}, model, { refresh: schedule, install });
  if (!install()) {
    let tries = 0;
    const retry = () => { if (!install() && (tries += 1) < 100) root.setTimeout(retry, 100); };
    root.setTimeout(retry, 100);
  }
})(typeof window !== 'undefined' ? window : globalThis);
