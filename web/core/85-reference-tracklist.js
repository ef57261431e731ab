// The discovery page's quick tools: a pasted tracklist matched against the
// library, a harmonic route inspired by it, and a five-track mini-set of
// rarely played tracks. Metadata only; a preview replaces nothing until the
// DJ accepts it.

const REFERENCE_LINE_LIMIT = 150;
const REFERENCE_CHOICES = 5;
const PREVIEW_WIDTH = 24;
const PREVIEW_EXTENSIONS = 8;
// Candidate evaluations between two pauses inside one step: the set search's own slice.
const PREVIEW_SLICE = EVALUATION_SLICE;

const DISCOVER_TEXTS = {
  heading: ['discover.heading', 'Découverte'],
  searchLabel: ['discover.search.label', 'Chercher dans ma collection'],
  searchHolder: ['discover.search.placeholder', 'Titre, artiste ou genre'],
  searchNone: ['discover.search.none', 'Aucun morceau ne correspond.'],
  foldTitle: ['discover.reference.fold', 'Préparer un set à partir d’une tracklist'],
  nameHolder: ['discover.reference.name', 'Nom du set de référence'],
  textHolder: ['discover.reference.text', 'Artiste - Titre | 126 | 8A | House'],
  match: ['discover.reference.match', 'Chercher les équivalents dans ma collection'],
  badFormat: ['discover.reference.format', 'Format : Artiste - Titre | BPM | Tonalité | Genre, une ligne par titre.'],
  unknownGenre: ['discover.reference.unknownGenre', 'Genre inconnu'],
  pickNone: ['discover.reference.pickNone', 'À choisir / ignorer'],
  exact: ['discover.reference.exact', ' · correspondance exacte'],
  check: ['discover.reference.check', ' · proposition à vérifier'],
  matchNote: ['discover.reference.note', 'Vérifie les propositions. Les titres sans BPM, tonalité ou genre ne permettent pas de reproduire précisément une progression. Créer ce set remplacera le brouillon actuel.'],
  create: ['discover.reference.create', 'Créer le set depuis mes choix'],
  noPick: ['discover.reference.noPick', 'Choisis au moins un morceau.'],
  twice: ['discover.reference.twice', 'Un même titre est choisi plusieurs fois. Corrige tes choix.'],
  defaultName: ['discover.reference.defaultName', 'Set inspiré de ma référence'],
  report: ['discover.reference.report', '{n} choix validés sur {m} titres de référence.'],
  profile: ['discover.profile.title', 'Profil de la référence'],
  start: ['discover.profile.start', 'Début'],
  middle: ['discover.profile.middle', 'Milieu'],
  end: ['discover.profile.end', 'Fin'],
  tempoUnknown: ['discover.profile.tempoUnknown', 'tempo inconnu'],
  noGenres: ['discover.profile.noGenres', 'Genres non renseignés'],
  known: ['discover.profile.known', '{known}/{n} tempos connus. La progression est déduite des métadonnées ; aucun audio du DJ n’est analysé.'],
  inspired: ['discover.profile.inspired', 'Proposer un parcours harmonique inspiré'],
  digSummary: ['discover.dig.summary', 'Ressors mes pépites · mini-set de 5 titres'],
  digNote: ['discover.dig.note', 'Compteurs XML ≤ 1 ; si inconnus, titres absents des sets sauvegardés. Sources et exclusions du studio conservées.'],
  digButton: ['discover.dig.button', 'Trouver cinq morceaux compatibles'],
  searching: ['discover.preview.searching', 'Recherche des enchaînements…'],
  noTarget: ['discover.preview.noTarget', 'Ajoute une tracklist.'],
  inspiredName: ['discover.preview.inspiredName', 'Inspiré de ma référence'],
  digName: ['discover.preview.digName', 'Mes pépites'],
  failed: ['discover.preview.failed', 'Recherche interrompue : {message}'],
  found: ['discover.preview.found', '{rows}/{target} morceaux compatibles trouvés. Le set actuel reste en place jusqu’à validation. Les ancres du générateur ne sont pas appliquées à cet outil indépendant.'],
  accept: ['discover.preview.accept', 'Utiliser ce mini-set / parcours'],
  none: ['discover.preview.none', 'Aucun parcours trouvé. Vérifie les genres, BPM, tonalités et exclusions.'],
  changed: ['discover.preview.changed', 'La bibliothèque a changé. Relance cet aperçu.'],
  acceptReport: ['discover.preview.report', 'Parcours harmonique proposé depuis les métadonnées ; à vérifier à l’écoute.'],
};
const discoverText = textTable(DISCOVER_TEXTS);

// The transient tool state: the parsed rows and their matches.
const X = { reference: [], clone: [] };
let PROPREVIEW = null;

function resetSuiteTransient() {
  X.reference = [];
  X.clone = [];
  byId('referenceResults')?.replaceChildren();
}

// ---- parsing and matching ---------------------------------------------------

const REFERENCE_NUMBERING = /^\s*\d+[.)]\s+/;
const REFERENCE_DASH = /\s[-–—]\s/;

function parseReference(text) {
  const lines = String(text ?? '').split(/\r?\n/).filter((line) => line.trim()).slice(0, REFERENCE_LINE_LIMIT);
  const rows = [];
  for (const line of lines) {
    const fields = line.replace(REFERENCE_NUMBERING, '').split('|').map((f) => f.trim());
    const pieces = fields[0].split(REFERENCE_DASH).map((p) => p.trim());
    if (pieces.length < 2) continue;
    const bpm = Number(fields[1]);
    rows.push({
      artist: pieces[0], name: pieces.slice(1).join(' - '),
      bpm: fields[1] && Number.isFinite(bpm) ? bpm : 0,
      key: normalizeKey(fields[2] || ''), genre: fields[3] || '',
    });
  }
  return rows;
}

function titleWords(text) {
  return normText(text).split(' ').filter(Boolean);
}

function referenceScore(row, t, rowSig, rowWords) {
  let score = sig(t) === rowSig ? 10000 : 0;
  if (Number(row.bpm) > 0 && Number(t.bpm) > 0) score += Math.max(-50, 30 - 4 * Math.abs(Number(t.bpm) - Number(row.bpm)));
  if (row.key && t.key) score += validHarmony(row, t) ? 30 : -15;
  if (row.genre && genericGenre(row.genre) === genericGenre(t.genre)) score += 20;
  if (normText(row.artist) === normText(t.artist)) score += 20;
  for (const word of titleWords(t.name)) if (rowWords.has(word)) score += 3;
  return score;
}

function referenceCandidates(row, used) {
  const rowSig = sig(row);
  const rowWords = new Set(titleWords(row.name));
  const scored = [];
  for (const t of S.tracks) {
    if (!t || used.has(sig(t)) || t.djExcluded || contentBlocked(t) || !vmTrackAllowedInSet(t)) continue;
    scored.push({ track: t, score: referenceScore(row, t, rowSig, rowWords), exact: sig(t) === rowSig });
  }
  return scored.sort((a, b) => b.score - a.score).slice(0, REFERENCE_CHOICES);
}

function referenceMatches(rows) {
  const used = new Set();
  return rows.map((reference) => {
    const choices = referenceCandidates(reference, used);
    const pick = choices[0]?.exact ? choices[0].track : null;
    if (pick) used.add(sig(pick));
    return { reference, choices, pick };
  });
}

// ---- drawing ----------------------------------------------------------------

function dataNode(tag, text, className) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  el.textContent = text;
  return el;
}

function listenNode(t) {
  const holder = document.createElement('span');
  holder.insertAdjacentHTML('beforeend', listenAnywhere(t));
  return holder;
}

function libraryTwin(row) {
  const wanted = sig(row);
  return S.tracks.find((t) => t && sig(t) === wanted) || row;
}

function referenceProfile(rows) {
  const list = rows.map(libraryTwin);
  const n = list.length;
  const thirds = [discoverText('start'), discoverText('middle'), discoverText('end')].map((label, k) => {
    const part = list.slice(Math.floor((k * n) / 3), Math.floor(((k + 1) * n) / 3)).filter((t) => Number(t.bpm) > 0);
    const value = part.length ? `${(part.reduce((s, t) => s + Number(t.bpm), 0) / part.length).toFixed(1)} BPM` : plainText(discoverText('tempoUnknown'));
    return `${plainText(label)}: ${value}`;
  });
  const genres = [...new Set(list.map((t) => String(t.genre || '').trim()).filter(Boolean))];
  const known = list.filter((t) => Number(t.bpm) > 0).length;
  const panel = vmElement('div', null, { className: 'panel referenceProfile' });
  panel.append(
    vmElement('h3', discoverText('profile')),
    dataNode('p', thirds.join(' → ')),
    genres.length ? dataNode('p', genres.join(' · ')) : vmElement('p', discoverText('noGenres')),
    vmElement('p', discoverText('known', { known, n }), { className: 'small' }),
    vmElement('button', discoverText('inspired'), { type: 'button', id: 'referenceInspired', className: 'btn' }),
    vmElement('div', null, { id: 'referenceInspiredResult', className: 'proPreview' }),
  );
  return panel;
}

function matchRow(match, index) {
  const { reference: r } = match;
  const row = vmElement('div', null, { className: 'referenceMatch' });
  row.append(dataNode('strong', `${index + 1}. ${r.artist} — ${r.name}`),
    dataNode('p', `${r.bpm > 0 ? r.bpm : '?'} BPM · ${r.key || '?'} · ${r.genre || plainText(discoverText('unknownGenre'))}`, 'small'));
  const select = vmElement('select', null, { className: 'input referencePick' });
  select.append(vmElement('option', discoverText('pickNone'), { value: '' }));
  match.choices.forEach((c, i) => {
    const option = dataNode('option', `${trackLabel(c.track)} · ${trackSource(c.track).label}${plainText(discoverText(c.exact ? 'exact' : 'check'))}`);
    option.value = String(i);
    option.selected = match.pick === c.track;
    select.append(option);
  });
  select.addEventListener('change', () => { match.pick = select.value === '' ? null : match.choices[Number(select.value)].track; });
  const listen = vmElement('div', null, { className: 'referenceListen' });
  for (const c of match.choices) listen.append(listenNode(c.track));
  row.append(select, listen);
  return row;
}

function matchReference() {
  const area = byId('referenceResults');
  const rows = parseReference(byId('referenceText')?.value);
  if (!rows.length) { showToast(discoverText('badFormat'), 'bad'); return; }
  X.reference = rows;
  X.clone = referenceMatches(rows);
  if (!area) return;
  const create = vmCoreButton('createReferenceSet', discoverText('create'), createReferenceSet);
  create.classList.add('primary');
  area.replaceChildren(referenceProfile(rows), ...X.clone.map(matchRow), vmElement('p', discoverText('matchNote'), { className: 'small' }), create);
}

function installReferenceSet(tracks, name, report) {
  S.generated = structuredClone(tracks);
  S.locks = {};
  S.lastRecipe = null;
  coreService('resetSetDraft')?.();
  setGenControl('playlistName', name);
  const render = coreService('renderGenerationReport');
  if (render) render(report);
  else S.generationReport = report;
  save();
  coreService('renderSet')?.();
  go('set');
}

function createReferenceSet() {
  const picks = X.clone.map((m) => m.pick).filter(Boolean);
  if (!picks.length) { showToast(discoverText('noPick'), 'bad'); return; }
  if (new Set(picks.map(sig)).size !== picks.length) { showToast(discoverText('twice'), 'bad'); return; }
  const name = String(byId('referenceName')?.value ?? '').trim() || plainText(discoverText('defaultName'));
  installReferenceSet(picks, name, plainText(discoverText('report', { n: picks.length, m: X.clone.length })));
}

// ---- previews ---------------------------------------------------------------

function timerTurn() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function previewPlayCount(t) {
  return readPlayCount(t?.playCount) ?? 0;
}

// Keeps the best `limit` of a state's extensions, best first; on equal scores
// the one earlier in the pool comes first, whatever order they were met in.
function keepBest(best, item, limit) {
  const after = (a, b) => a.score < b.score || (a.score === b.score && a.at > b.at);
  if (best.length >= limit && !after(best[best.length - 1], item)) return;
  let at = best.length;
  while (at > 0 && after(best[at - 1], item)) at -= 1;
  best.splice(at, 0, item);
  if (best.length > limit) best.pop();
}

// Pool positions grouped by key text: a coherent pair needs a compatible key,
// so a state only walks the groups its last track can reach.
function keyGroups(usable) {
  const groups = new Map();
  usable.forEach((t, i) => {
    const key = String(t.key);
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(i);
  });
  return groups;
}

async function coherentPreview(pool, targets, pause = nextTask, slice = PREVIEW_SLICE) {
  const c = { ...normalizeStudio(S.studio), direction: 'coherent' };
  const jump = constructionJump(c);
  let evaluations = 0;
  const usable = [];
  for (const t of pool) {
    evaluations += 1;
    if (evaluations % slice === 0) await pause();
    if (Number(t?.bpm) > 0 && knownKey(t)) usable.push(t);
  }
  const everyone = [usable.map((t, i) => i)];
  const groups = keyGroups(usable);
  const reachable = new Map();
  const groupsAfter = (prev) => {
    const key = String(prev.key);
    if (!reachable.has(key)) reachable.set(key, [...groups].filter(([k]) => COMPATIBLE_RELATIONS.has(keyRel(key, k))).map(([, list]) => list));
    return reachable.get(key);
  };
  let states = [{ route: [], sigs: new Set(), score: 0 }];
  for (const r of targets) {
    await timerTurn();
    const tempo = Number(r?.bpm) > 0 ? Number(r.bpm) : 0;
    const genre = String(r?.genre || '');
    const aim = new Map();
    const aimOf = (i, t) => {
      if (!aim.has(i)) aim.set(i, -(tempo ? 5 * Math.abs(Number(t.bpm) - tempo) : 0) + (genre ? 25 * genreSim(t.genre, genre) : 0) - 0.01 * previewPlayCount(t));
      return aim.get(i);
    };
    const extended = [];
    for (const state of states) {
      const prev = state.route[state.route.length - 1];
      const best = [];
      for (const list of prev ? groupsAfter(prev) : everyone) {
        for (const i of list) {
          evaluations += 1;
          if (evaluations % slice === 0) await pause();
          const t = usable[i];
          if (prev && bpmDist(prev.bpm, t.bpm) > jump) continue;
          if (state.sigs.has(sig(t)) || (prev && !constructionPair(prev, t, c))) continue;
          keepBest(best, { t, at: i, score: (prev ? transition(prev, t) : 80) + aimOf(i, t) }, PREVIEW_EXTENSIONS);
        }
      }
      for (const { t, score } of best) extended.push({ route: [...state.route, t], sigs: new Set(state.sigs).add(sig(t)), score: state.score + score });
    }
    if (!extended.length) break;
    states = extended.sort((a, b) => b.score - a.score).slice(0, PREVIEW_WIDTH);
  }
  return states[0].route;
}

function previewPool(kind) {
  const c = normalizeStudio(S.studio);
  let pool = studioPool(S.tracks, c).filter((t) => constructionTrack(t, c, 0, 999));
  if (kind === 'dig') {
    const saved = new Set();
    for (const set of S.saved || []) for (const t of set?.tracks || []) saved.add(sig(t));
    pool = pool.filter((t) => {
      const plays = readPlayCount(t.playCount);
      return plays === null ? !saved.has(sig(t)) : plays <= 1;
    });
  }
  return pool;
}

function previewTargets(kind) {
  if (kind === 'dig') return [{}, {}, {}, {}, {}];
  return parseReference(byId('referenceText')?.value).map(libraryTwin);
}

async function prepareProPreview(kind) {
  const area = byId(kind === 'dig' ? 'digPreview' : 'referenceInspiredResult');
  if (!area || area.dataset.busy === '1') return;
  area.dataset.busy = '1';
  area.replaceChildren(vmElement('p', discoverText('searching'), { className: 'small' }));
  try {
    await new Promise((resolve) => setTimeout(resolve, 30));
    const targets = previewTargets(kind);
    if (!targets.length) { area.replaceChildren(vmElement('p', discoverText('noTarget'), { className: 'small' })); return; }
    const rows = await coherentPreview(previewPool(kind), targets);
    showProPreview(area, rows, plainText(discoverText(kind === 'dig' ? 'digName' : 'inspiredName')), targets.length);
  } catch (error) {
    area.replaceChildren(vmElement('p', discoverText('failed', { message: String(error?.message || error) }), { className: 'small' }));
  } finally {
    delete area.dataset.busy;
  }
}

function showProPreview(area, rows, name, target) {
  area.vmPreview = { rows: structuredClone(rows), name };
  if (!rows.length) { area.replaceChildren(vmElement('p', discoverText('none'), { className: 'small' })); return; }
  const list = vmElement('ol', null, { className: 'proPreviewList' });
  for (const t of rows) {
    const item = dataNode('li', `${trackLabel(t)} · ${t.bpm} BPM · ${t.key || '?'} `);
    item.insertAdjacentHTML('beforeend', sourceBadge(t));
    item.append(' ', listenNode(t));
    list.append(item);
  }
  const accept = vmElement('button', discoverText('accept'), { type: 'button', className: 'btn primary' });
  accept.setAttribute('data-pro-preview-accept', '');
  area.replaceChildren(vmElement('p', discoverText('found', { rows: rows.length, target }), { className: 'small' }), list, accept);
}

function acceptProPreview(area) {
  PROPREVIEW = area?.vmPreview || null;
  if (!PROPREVIEW?.rows?.length) return;
  const ids = new Set(S.tracks.map((t) => String(t?.id)));
  if (PROPREVIEW.rows.some((t) => !ids.has(String(t.id)))) { showToast(discoverText('changed'), 'bad'); return; }
  installReferenceSet(PROPREVIEW.rows, PROPREVIEW.name, plainText(discoverText('acceptReport')));
}

// ---- the page ---------------------------------------------------------------

const DISCOVER_SEARCH_LIMIT = 20;

function paintDiscoverySearch() {
  const box = byId('simpleDiscoveryResults');
  if (!box) return;
  const words = titleWords(byId('simpleDiscoveryQuery')?.value);
  if (!words.length) { box.replaceChildren(); return; }
  const found = [];
  for (const t of S.tracks) {
    const text = normText(`${t.artist} ${t.name} ${t.genre}`);
    if (words.every((w) => text.includes(w))) found.push(t);
    if (found.length >= DISCOVER_SEARCH_LIMIT) break;
  }
  if (!found.length) { box.replaceChildren(vmElement('p', discoverText('searchNone'), { className: 'small' })); return; }
  box.replaceChildren(...found.map((t) => {
    const row = dataNode('div', `${trackLabel(t)} · ${Number(t.bpm) > 0 ? t.bpm : '?'} BPM · ${t.key || '?'} · ${t.genre || ''} `, 'discoverHit');
    row.append(listenNode(t));
    return row;
  }));
}

function buildDiscoverPage() {
  const page = byId('discover');
  if (!page || byId('simpleDiscoveryQuery')) return;
  const search = vmElement('div', null, { className: 'panel discoverSearch' });
  const label = vmElement('label', discoverText('searchLabel'), { htmlFor: 'simpleDiscoveryQuery' });
  const field = vmElement('input', null, { id: 'simpleDiscoveryQuery', className: 'input', type: 'search' });
  field.placeholder = plainText(discoverText('searchHolder'));
  field.addEventListener('input', paintDiscoverySearch);
  search.append(vmElement('h2', discoverText('heading')), label, field, vmElement('div', null, { id: 'simpleDiscoveryResults' }));
  const fold = vmElement('details', null, { className: 'disclosure panel referenceFold' });
  const name = vmElement('input', null, { id: 'referenceName', className: 'input', type: 'text' });
  name.placeholder = plainText(discoverText('nameHolder'));
  const text = vmElement('textarea', null, { id: 'referenceText', className: 'input', rows: 7 });
  text.placeholder = plainText(discoverText('textHolder'));
  fold.append(vmElement('summary', discoverText('foldTitle')), name, text,
    vmCoreButton('matchReference', discoverText('match'), matchReference), vmElement('div', null, { id: 'referenceResults' }));
  const pane = vmElement('div', null, { id: 'rediscoverPane', className: 'panel' });
  const dig = vmElement('details', null, { className: 'disclosure digFold' });
  dig.append(vmElement('summary', discoverText('digSummary')), vmElement('p', discoverText('digNote'), { className: 'small' }),
    vmElement('button', discoverText('digButton'), { type: 'button', id: 'digFive', className: 'btn' }),
    vmElement('div', null, { id: 'digPreview', className: 'proPreview' }));
  pane.append(dig);
  page.append(search, fold, pane);
}

function routeDiscoveryClick(event) {
  const button = event.target?.closest?.('button');
  if (!button) return;
  if (button.id === 'digFive') prepareProPreview('dig');
  else if (button.id === 'referenceInspired') prepareProPreview('reference');
  else if (button.id === 'bridgeDiscover') {
    go('discover');
    byId('simpleDiscoveryQuery')?.focus();
  } else if (button.hasAttribute('data-pro-preview-accept')) acceptProPreview(button.closest('.proPreview'));
}

if (typeof onCore === 'function') {
  onCore('bind', () => {
    buildDiscoverPage();
    document.addEventListener('click', routeDiscoveryClick);
  });
  onCore('reset-transient', resetSuiteTransient);
}
