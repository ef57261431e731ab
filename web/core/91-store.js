// The outside store workspace: a store search handed to the browser, the
// Scout (its catalogue sources are withdrawn), a pack scanner that compares a
// pasted list with the library, and the wishlist in a second tab. Nothing here
// talks to the store: the host opens the address in the system browser.

const STORE_QUERY_CHARS = 240;
const PACK_LINE_LIMIT = 500;
const SCOUT_TERMS = 3;
const SCOUT_PAUSE_MS = 80;
const STORE = { missing: [] };
const STORE_VERSION_WORDS = /\b(?:extended|original|radio|club|mix|remix|edit|rework|version)\b/g;

// A title without the store's own marks, such as "[Zove Clan]".
function cleanZove(value) {
  const text = String(value ?? '');
  return /zove/i.test(text) ? text.replace(/\s*[[(][^\])]*zove[^\])]*[\])]/gi, '').trim() : text.trim();
}

// Lower-case words of plain letters and digits fold to themselves.
const PLAIN_WORDS = /^[a-z0-9]+(?: [a-z0-9]+)*$/;

function storeText(value) {
  const lower = typeof value === 'string' ? value.toLowerCase() : '';
  if (PLAIN_WORDS.test(lower) && !lower.includes('featuring')) return lower;
  const text = normText(cleanZove(value));
  return text.includes('featuring') ? text.replace(/\bfeaturing\b/g, 'feat').replace(/\s+/g, ' ').trim() : text;
}

function storeKeys(artist, title, artists) {
  const a = artists ? artists.get(artist) ?? artists.set(artist, storeText(artist)).get(artist) : storeText(artist);
  const t = storeText(title);
  return { artist: a, exact: `${a}|${t}`, base: `${a}|${t.replace(STORE_VERSION_WORDS, ' ').replace(/\s+/g, ' ').trim()}` };
}

function storeQuery(query) {
  return String(query ?? '').trim().slice(0, STORE_QUERY_CHARS);
}

function storeAddress(query) {
  const q = storeQuery(query);
  const host = String(globalThis.VexMoraHostSettings?.links?.store ?? '');
  return `https://${host}/music${q ? `?query=${encodeURIComponent(q)}` : ''}`;
}

async function openZoveCompanion(query) {
  const q = storeQuery(query);
  if (globalThis.VEXMORA_DESKTOP) {
    const invoke = hostInvoke();
    if (!invoke) {
      showToast('Ouverture Zove impossible : le pont Windows est indisponible. Réessaie après redémarrage.', 'bad', 7500);
      return false;
    }
    showToast('Ouverture de Zove Clan dans ton navigateur Windows…', 'good', 2500);
    try {
      await invoke('native_open_zove', { query: q });
    } catch (error) {
      showToast(`Zove Clan ne s’ouvre pas : ${rawText(failureText(error).slice(0, 160))}`, 'bad', 8000);
      return false;
    }
    showToast(q ? `Recherche Zove transmise au navigateur : ${rawText(q)}` : 'Ouverture Zove transmise au navigateur Windows.', 'good', 4500);
    return true;
  }
  const link = document.createElement('a');
  link.href = storeAddress(q);
  link.target = '_blank';
  link.rel = 'noopener noreferrer';
  link.click();
  showToast('Demande d’ouverture Zove envoyée au navigateur.', 'good');
  return true;
}

// ---- pack scanner ---------------------------------------------------------------

const PACK_BULLET = /^[*•·-]\s*/;
const PACK_NUMBER = /^\d+\s*[.)-]\s*/;
const PACK_DASH = /\s[-–—]\s/;

function parsePack(text) {
  const tracks = [];
  const seen = new Set();
  for (const raw of String(text ?? '').split('\n')) {
    if (tracks.length >= PACK_LINE_LIMIT) break;
    const line = raw.replace(/\r$/, '').trim().replace(PACK_BULLET, '').replace(PACK_NUMBER, '');
    const dash = PACK_DASH.exec(line);
    if (!dash) continue;
    const artist = line.slice(0, dash.index).trim();
    const name = line.slice(dash.index + dash[0].length).split(PACK_DASH).join(' - ').split('|')[0].trim();
    if (!artist || !name) continue;
    const key = storeKeys(artist, name).exact;
    if (seen.has(key)) continue;
    seen.add(key);
    tracks.push({ artist, name, sourceName: 'Zove Clan', genre: '', bpm: 0, key: '' });
  }
  return tracks;
}

const foldCache = () => ({ artists: new Map(), tracks: new WeakMap() });

// Folded library spellings, filled only as scans need them: artists repeat
// across a library and are folded once each, a title only when it may match a
// line of its artist.
const libraryFolds = memoOnLibrary(foldCache);

// A title can fold to a wanted one only if its lower case holds every word of
// the wanted one's base, unless it has what folding rewrites (accents and other
// characters past ASCII, "&", the store's marks).
const FOLD_REWRITES = /[^\x00-\x7f]|&|zove/i;
const baseWords = (keys) => keys.base.slice(keys.artist.length + 1).split(' ').filter(Boolean);

function packStates(pack, tracks) {
  const folds = tracks === S.tracks ? libraryFolds() : foldCache();
  const wanted = pack.map((track) => storeKeys(track.artist, track.name));
  const wordsByArtist = new Map();
  for (const keys of wanted) {
    if (!wordsByArtist.has(keys.artist)) wordsByArtist.set(keys.artist, []);
    wordsByArtist.get(keys.artist).push(baseWords(keys));
  }
  const exact = new Set();
  const base = new Set();
  for (const t of tracks) {
    if (!t) continue;
    const artist = folds.artists.get(t.artist) ?? folds.artists.set(t.artist, storeText(t.artist)).get(t.artist);
    const lines = wordsByArtist.get(artist);
    if (!lines) continue;
    let keys = folds.tracks.get(t);
    if (!keys) {
      const title = typeof t.name === 'string' ? t.name : String(t.name ?? '');
      const lower = title.toLowerCase();
      if (!FOLD_REWRITES.test(title) && !lines.some((words) => words.every((w) => lower.includes(w)))) continue;
      folds.tracks.set(t, (keys = storeKeys(t.artist, t.name, folds.artists)));
    }
    exact.add(keys.exact);
    base.add(keys.base);
  }
  return pack.map((track, i) => {
    const keys = wanted[i];
    const state = exact.has(keys.exact) ? 'exact' : base.has(keys.base) ? 'related' : 'absent';
    return { track, state };
  });
}

const PACK_STATE_TEXT = {
  exact: ['Déjà présent dans la bibliothèque', 'Déjà local'],
  related: ['Version proche détectée, mais pas cette version exacte'],
  absent: ['Absent de la bibliothèque'],
};

function scanPack() {
  const rows = packStates(parsePack(byId('packText')?.value), S.tracks);
  const box = byId('packResults');
  STORE.missing = rows.filter((r) => r.state !== 'exact').map((r) => r.track);
  byId('packAddMissing').disabled = !STORE.missing.length;
  if (!rows.length) {
    writeText(byId('packStatus'), '');
    box.replaceChildren(vmElement('p', 'Aucune ligne reconnue. Utilise une ligne « Artiste - Titre » par morceau.', { className: 'small' }));
    return rows;
  }
  const present = rows.length - STORE.missing.length;
  writeText(byId('packStatus'), `${rows.length} titre(s) lus · ${present} déjà présent(s) exactement · ${STORE.missing.length} manquant(s) / version(s) différente(s).`);
  box.replaceChildren(...rows.map(({ track, state }) => {
    const row = vmElement('div', null, { className: `packRow pack-${state}` });
    row.append(dataNode('strong', `${track.artist} — ${track.name}`), vmElement('small', PACK_STATE_TEXT[state][0]));
    if (PACK_STATE_TEXT[state][1]) row.append(vmElement('span', PACK_STATE_TEXT[state][1], { className: 'badge' }));
    if (state !== 'exact') {
      const search = vmElement('button', 'Chercher sur Zove', { type: 'button', className: 'btn small' });
      search.onclick = () => openZoveCompanion(`${track.artist} - ${track.name}`);
      row.append(search);
    }
    return row;
  }));
  return rows;
}

function addMissingToWishlist() {
  const list = wishlist();
  const seen = new Set(list.map(sig));
  let added = 0;
  for (const track of STORE.missing) {
    const entry = cleanDiscoveryTrack(track);
    if (list.length >= WISH_LIMIT || seen.has(sig(entry))) continue;
    seen.add(sig(entry));
    list.push(entry);
    added += 1;
  }
  wishSaved();
  showToast(`${added} manquant(s) ajouté(s) aux envies.`, 'good');
  return added;
}

// ---- Scout --------------------------------------------------------------------

function scoutTerms(keywords, genre) {
  const k = String(keywords ?? '').trim();
  const g = String(genre ?? '').trim();
  const terms = [];
  for (const term of [k && g ? `${k} ${g}` : '', k, g]) {
    if (term && !terms.some((t) => normText(t) === normText(term)) && terms.length < SCOUT_TERMS) terms.push(term);
  }
  return terms;
}

function mostFrequentGenre(list) {
  const counts = new Map();
  for (const t of list) {
    const g = String(t?.genre ?? '').trim();
    if (g) counts.set(g, (counts.get(g) || 0) + 1);
  }
  let best = '';
  for (const [g, n] of counts) if (n > (counts.get(best) || 0)) best = g;
  return best;
}

const SCOUT_SOURCES = [['Apple', 'Apple retiré de Quarnel'], ['Deezer', 'Deezer retiré de Quarnel']];

async function runScout() {
  const genre = byId('scoutGenre').value.trim();
  const keywords = byId('scoutKeywords').value.trim();
  if (!genre && !keywords) { showToast('Indique au moins un genre ou un mot-clé.', 'warn'); return []; }
  const button = byId('scoutRun');
  const status = byId('scoutStatus');
  button.disabled = true;
  writeText(button, 'Recherche…');
  try {
    showActivity('Zove Scout', 'Recherche Apple Music et Deezer ; comparaison avec ta bibliothèque…', 3);
    writeText(status, `Zove Scout interroge plusieurs catalogues et compare avec ${S.tracks.length} morceaux de ta bibliothèque…`);
    const terms = scoutTerms(keywords, genre);
    for (let i = 0; i < terms.length; i += 1) {
      setActivity('Zove Scout', `Recherche ${i + 1} / ${terms.length} · « ${rawText(terms[i])} »…`, Math.round(8 + (58 * i) / terms.length));
      writeText(status, `Recherche catalogues : « ${rawText(terms[i])} » · Apple + Deezer…`);
      writeText(status, `« ${rawText(terms[i])} » · Apple 0 · Deezer 0 · 0 candidat(s)…`);
      setActivity('Zove Scout', `Catalogue ${i + 1} / ${terms.length} · 0 candidats`, Math.round(8 + (60 * (i + 1)) / terms.length));
      await new Promise((resolve) => setTimeout(resolve, SCOUT_PAUSE_MS));
    }
    const errors = SCOUT_SOURCES.map(([name, error]) => `${name}: ${error}`);
    writeText(status, `Aucun résultat reçu. ${errors.join(' · ')} Si les deux sources sont bloquées, utilise Scanner un pack Zove ou ouvre Zove directement.`);
    byId('scoutResults').replaceChildren(vmElement('p', 'Aucun candidat après recherche progressive. Quarnel a déjà essayé la combinaison précise puis des recherches plus larges. Essaie Toutes périodes ou retire le sous-style.', { className: 'small' }));
    byId('scoutAdd').disabled = true;
    finishActivity('Recherche terminée · aucun candidat · voir le diagnostic Zove', 'bad', 1600);
    showToast('Zove Scout n’a reçu aucun candidat. Le statut indique maintenant la source bloquée.', 'warn', 7500);
    return terms;
  } catch (error) {
    writeText(status, `Recherche impossible : ${rawText(failureText(error))}`);
    byId('scoutResults').replaceChildren();
    finishActivity(`Zove Scout : ${failureText(error)}`, 'bad', 1600);
    return [];
  } finally {
    button.disabled = false;
    writeText(button, 'Me proposer des morceaux absents');
  }
}

function takeSetGenre() {
  const genre = mostFrequentGenre(S.generated || []) || discoveryQuery().trim();
  if (!genre) { showToast('Aucun genre disponible dans le set actuel.', 'warn'); return; }
  byId('scoutGenre').value = genre;
  showToast(`Genre repris : ${rawText(genre)}`, 'good');
}

// ---- the page ---------------------------------------------------------------------

function storeField(id, label, input) {
  const box = vmElement('div', null, { className: 'storeField' });
  input.id = id;
  box.append(vmElement('label', label, { htmlFor: id }), input);
  return box;
}

function storeSelect(options, value) {
  const select = vmElement('select', null, { className: 'input' });
  for (const [v, label] of options) select.append(vmElement('option', label, { value: v, selected: v === value }));
  return select;
}

function buildScout() {
  const scout = vmElement('section', null, { className: 'panel storeScout' });
  const number = () => vmElement('input', null, { type: 'number', min: 50, max: 220, className: 'input' });
  const grid = vmElement('div', null, { className: 'storeScoutGrid' });
  grid.append(
    storeField('scoutGenre', 'Genre', vmElement('input', null, { type: 'text', className: 'input' })),
    storeField('scoutKeywords', 'Mots-clés', vmElement('input', null, { type: 'text', className: 'input' })),
    storeField('scoutRole', 'Rôle', storeSelect([['free', 'Libre'], ['warmup', 'Warm-up'], ['groove', 'Groove'], ['build', 'Montée / Build'], ['peak', 'Peak time'], ['closing', 'Final / Closing']], 'free')),
    storeField('scoutPeriod', 'Période', storeSelect([['recent', 'Récent'], ['any', 'Toutes périodes'], ['classic', 'Classiques / catalogue']], 'recent')),
    storeField('scoutCount', 'Nombre', storeSelect([['5', '5'], ['10', '10'], ['15', '15'], ['20', '20']], '10')),
    storeField('scoutBpmMin', 'BPM minimum', number()), storeField('scoutBpmMax', 'BPM maximum', number()),
    storeField('scoutKey', 'Tonalité', vmElement('input', null, { type: 'text', className: 'input', maxLength: 3 })));
  const add = vmCoreButton('scoutAdd', 'Ajouter les propositions aux envies', () => {});
  add.disabled = true;
  scout.append(vmElement('h3', 'Que manque-t-il à ma bibliothèque ?'), grid,
    vmCoreButton('scoutGenreFromSet', 'Reprendre le genre de mon set', takeSetGenre), vmCoreButton('scoutRun', 'Me proposer des morceaux absents', runScout), add,
    vmElement('p', 'Zove Scout prêt · indique un genre ou un mot-clé puis lance la recherche.', { id: 'scoutStatus', className: 'small', role: 'status' }),
    vmElement('div', null, { id: 'scoutResults', className: 'storeResults' }));
  scout.addEventListener('input', (event) => { if (event.target.id === 'scoutKey') event.target.value = event.target.value.toUpperCase(); });
  return scout;
}

function buildCompanion() {
  const box = vmElement('section', null, { className: 'panel storeCompanion' });
  const field = vmElement('input', null, { id: 'zoveQuery', className: 'input', type: 'search', maxLength: STORE_QUERY_CHARS });
  field.setAttribute('data-i18n-ignore', '');
  const open = vmCoreButton('zoveOpen', 'Ouvrir et chercher sur Zove Clan', () => {
    const q = field.value.trim() || discoveryQuery().trim();
    writeText(byId('zoveStatus'), q ? `Ouverture directe de Zove Clan · recherche : ${rawText(q)}` : 'Ouverture de Zove Clan Music…');
    openZoveCompanion(q);
  });
  field.addEventListener('keydown', (event) => { if (event.key === 'Enter') open.click(); });
  field.addEventListener('input', () => {
    const discovery = byId('simpleDiscoveryQuery');
    if (discovery) { discovery.value = field.value; onDiscoveryQuery(); }
  });
  field.value = discoveryQuery();
  const title = vmElement('h3', null, { textContent: 'Zove Companion' });
  title.setAttribute('data-i18n-ignore', '');
  box.append(title, field, open, vmElement('p', null, { id: 'zoveStatus', className: 'small', role: 'status' }));
  return box;
}

function buildPackScanner() {
  const box = vmElement('section', null, { className: 'panel storePack' });
  const text = vmElement('textarea', null, { id: 'packText', className: 'input', rows: 8 });
  text.setAttribute('data-i18n-ignore', '');
  text.placeholder = plainText('Artiste - Titre, une ligne par morceau');
  const add = vmCoreButton('packAddMissing', 'Ajouter les manquants aux envies', addMissingToWishlist);
  add.disabled = true;
  box.append(vmElement('h3', 'Scanner un Pack / une Playlist Zove et garder seulement ce qui me manque'), text, vmCoreButton('packScan', 'Scanner', scanPack), add,
    vmElement('p', null, { id: 'packStatus', className: 'small', role: 'status' }), vmElement('div', null, { id: 'packResults', className: 'storeResults' }));
  return box;
}

function showStoreTab(name) {
  for (const tab of document.querySelectorAll('#zove [data-store-tab]')) tab.setAttribute('aria-selected', String(tab.dataset.storeTab === name));
  byId('storeSearchPane').hidden = name !== 'search';
  byId('storeWishPane').hidden = name !== 'wishlist';
  if (name === 'wishlist') renderWishlist();
}

function buildStore() {
  const page = byId('zove');
  if (!page || byId('storeTabs')) return;
  const tabs = vmElement('div', null, { id: 'storeTabs', className: 'storeTabs', role: 'tablist' });
  const searchTab = vmElement('button', 'Recherche & Scout', { type: 'button', className: 'btn storeTab', role: 'tab' });
  searchTab.dataset.storeTab = 'search';
  const wishTab = vmElement('button', null, { type: 'button', className: 'btn storeTab', role: 'tab' });
  wishTab.dataset.storeTab = 'wishlist';
  wishTab.append(vmElement('span', 'Ma liste d’envies'), ' ', vmElement('span', null, { id: 'wishCount', className: 'badge' }));
  tabs.append(searchTab, wishTab);
  tabs.addEventListener('click', (event) => {
    const tab = event.target.closest?.('[data-store-tab]');
    if (tab) showStoreTab(tab.dataset.storeTab);
  });
  const searchPane = vmElement('div', null, { id: 'storeSearchPane', className: 'storePane' });
  searchPane.append(buildCompanion(), buildScout(), buildPackScanner());
  const wishPane = vmElement('div', null, { id: 'storeWishPane', className: 'storePane' });
  buildWishPane(wishPane);
  const workspace = vmElement('div', null, { id: 'storeWorkspace', className: 'storeWorkspace' });
  workspace.append(vmElement('h2', 'Zove · Scout & envies'), tabs, searchPane, wishPane);
  page.append(workspace);
  showStoreTab('search');
  window.addEventListener('vexmora:discovery-query', (event) => {
    const field = byId('zoveQuery');
    if (field && document.activeElement !== field) field.value = event.detail.query;
    const genre = byId('scoutGenre');
    if (genre && !genre.value.trim()) genre.value = event.detail.query;
  });
}

// Where the new look shows the library's wish view in place of this page, the
// workspace follows the discovery page instead.
function placeStoreWorkspace(target) {
  const workspace = byId('storeWorkspace');
  if (!workspace) return;
  if (target === 'discover' && lookReplaces('library-legacy-pages')) byId('discover').append(workspace);
  else if (target === 'zove') byId('zove').append(workspace);
}

onCore('bind', buildStore);
onCore('navigated', placeStoreWorkspace);

provideCore('openZoveCompanion', openZoveCompanion);

if (typeof VexMoraBridge !== 'undefined') {
  Object.assign(VexMoraBridge, { openZoveCompanion: (query) => openZoveCompanion(query), cleanZove: (value) => cleanZove(value) });
}
