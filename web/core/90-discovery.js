// Discovery around the library: platform searches, forgotten tracks of the
// collection, a set presentation draft, and the wishlist of titles to look
// for later (saved with the library, at most 3,000 entries).

const WISH_LIMIT = 3000;
const WISH_IMPORT_BYTES = 5 * 1024 * 1024;
const WISH_IMPORT_ITEMS = 1000;
const REDISCOVER_PAGE = 6;
const FALLBACK_GENRES = ['House', 'Tech House', 'Afro House', 'Techno'];
const DISCOVER_PAGE = { page: 0, searched: '' };

function cutText(value, size) {
  return typeof value === 'string' ? value.slice(0, size) : value === undefined || value === null ? '' : String(value).slice(0, size);
}

function cleanDiscoveryTrack(t) {
  const v = t && typeof t === 'object' ? t : {};
  const bpm = Number(v.bpm);
  const sourceUrl = safeHTTP(v.sourceUrl);
  return {
    id: typeof v.id === 'string' && v.id ? v.id : uid(),
    name: cutText(v.name, 300),
    artist: cutText(v.artist, 300),
    genre: cutText(v.genre, 200),
    bpm: Number.isFinite(bpm) ? Math.min(300, Math.max(0, bpm)) : 0,
    key: normalizeKey(cutText(v.key, 20)),
    sourceUrl,
    previewUrl: safeHTTP(v.previewUrl),
    catalogUrl: safeHTTP(v.catalogUrl) || sourceUrl,
    sourceName: cutText(v.sourceName, 200) || 'Saisie personnelle',
    checkedAt: typeof v.checkedAt === 'string' && v.checkedAt ? v.checkedAt.slice(0, 40) : new Date().toISOString(),
    note: cutText(v.note, 2000),
    wanted: v.wanted !== false,
  };
}

// The stored wishlist of a snapshot: cleaned, one entry per signature, at most 3,000.
function normalizeSuite(s) {
  const v = isPlainObject(s) ? s : {};
  const list = (x) => (Array.isArray(x) ? structuredClone(x.filter(isPlainObject)) : []);
  const seen = new Set();
  const wishlist = [];
  for (const item of Array.isArray(v.wishlist) ? v.wishlist : []) {
    if (wishlist.length >= WISH_LIMIT) break;
    if (!isPlainObject(item)) continue;
    const entry = cleanDiscoveryTrack(item);
    if (!entry.name || seen.has(sig(entry))) continue;
    seen.add(sig(entry));
    wishlist.push(entry);
  }
  return { ...v, crates: list(v.crates), links: list(v.links), wishlist };
}

function wishlist() {
  if (!Array.isArray(S.suite.wishlist)) S.suite.wishlist = [];
  return S.suite.wishlist;
}

function wishSaved() {
  save();
  renderWishlist();
}

function addWish(track) {
  const entry = cleanDiscoveryTrack(track);
  const list = wishlist();
  if (!entry.name.trim()) { showToast('Renseigne un titre.', 'bad'); return false; }
  if (list.some((w) => sig(w) === sig(entry))) { showToast('Ce titre est déjà dans tes envies.', 'warn'); return false; }
  if (list.length >= WISH_LIMIT) { showToast('La liste contient déjà 3 000 titres. Exporte-la avant de la réduire.', 'bad'); return false; }
  list.push(entry);
  wishSaved();
  showToast('Ajouté à la liste d’envies.', 'good');
  return true;
}

// Entries of an import text appended to the list; throws the refusal's text.
function importWishes(text, bytes) {
  if (bytes > WISH_IMPORT_BYTES) throw new Error('Maximum 5 Mo.');
  let data;
  try {
    data = JSON.parse(text);
  } catch (error) {
    throw new Error('Liste JSON attendue.');
  }
  if (!Array.isArray(data)) throw new Error('Liste JSON attendue.');
  const list = wishlist();
  const seen = new Set(list.map(sig));
  let added = 0;
  for (const item of data.slice(0, WISH_IMPORT_ITEMS)) {
    if (list.length >= WISH_LIMIT) break;
    if (!isPlainObject(item) || typeof item.name !== 'string') continue;
    const entry = cleanDiscoveryTrack(item);
    if (seen.has(sig(entry))) continue;
    seen.add(sig(entry));
    list.push(entry);
    added += 1;
  }
  wishSaved();
  return added;
}

async function importWishFile(file) {
  if (!file) return;
  try {
    if (file.size > WISH_IMPORT_BYTES) throw new Error('Maximum 5 Mo.');
    importWishes(await file.text(), file.size);
  } catch (error) {
    showToast(failureText(error), 'bad', 6500);
  }
}

function exportWishes() {
  return download('VexMora_Envies.json', JSON.stringify(wishlist(), null, 2), 'application/json');
}

function setAllWanted(wanted) {
  for (const entry of wishlist()) entry.wanted = wanted;
  wishSaved();
}

async function removeUnwanted() {
  const gone = wishlist().filter((w) => w.wanted === false).length;
  if (!gone) { showToast('Aucun titre décoché.', 'warn'); return 0; }
  const question = gone > 1 ? `Supprimer ${gone} titres décochés de la liste d’envies ?` : 'Supprimer 1 titre décoché de la liste d’envies ?';
  if (!window.confirm(plainText(question))) return 0;
  showActivity('Nettoyage des envies', 'Suppression des titres décochés…', 30);
  S.suite.wishlist = wishlist().filter((w) => w.wanted !== false);
  setActivity('Nettoyage des envies', 'Enregistrement de la liste…', 80);
  wishSaved();
  finishActivity('', 'done', 300);
  showToast(gone === 1 ? '1 titre supprimé.' : `${gone} titres supprimés.`, 'good');
  return gone;
}

// ---- outside searches ---------------------------------------------------------

function linkHost(i) {
  return String(globalThis.VexMoraHostSettings?.links?.listeningSites?.[i] ?? '');
}

function soundcloudHost() {
  return String(globalThis.VexMoraHostSettings?.links?.soundcloud ?? '');
}

function discoveryLinks(t) {
  const q = encodeURIComponent(`${String(t?.artist ?? '').trim()} ${String(t?.name ?? '').trim()}`.trim());
  return [
    { label: 'SoundCloud', url: `https://${soundcloudHost()}/search?q=${q}` },
    { label: 'Spotify', url: `https://open.${linkHost(0)}/search/${q}` },
    { label: 'Beatport', url: `https://www.${linkHost(2)}/search?q=${q}` },
  ];
}

function discoveryLinksNode(t) {
  const box = vmElement('span', null, { className: 'discoveryLinks' });
  box.setAttribute('data-i18n-ignore', '');
  for (const link of discoveryLinks(t)) {
    box.append(vmElement('a', link.label, { href: link.url, target: '_blank', rel: 'noopener noreferrer', className: 'btn small' }));
  }
  const store = vmElement('button', 'Zove Clan', { type: 'button', className: 'btn small' });
  store.onclick = () => coreService('openZoveCompanion')?.(`${t.artist ?? ''} - ${t.name ?? ''}`);
  box.append(store);
  return box;
}

function platformCards(query) {
  const q = encodeURIComponent(query);
  const on = (withQuery, without) => (query ? withQuery : without);
  return [
    ['SoundCloud', on(`https://${soundcloudHost()}/search/sounds?q=${q}`, `https://${soundcloudHost()}/discover`)],
    ['Beatport', on(`https://www.${linkHost(2)}/search?q=${q}`, `https://www.${linkHost(2)}/`)],
    ['Spotify', on(`https://open.${linkHost(0)}/search/${q}`, `https://open.${linkHost(0)}/search`)],
    ['TIDAL', on(`https://listen.${linkHost(1)}/search?q=${q}`, `https://${linkHost(1)}/`)],
    ['Apple Music', on(`https://${linkHost(3)}/search?term=${q}`, `https://${linkHost(3)}/`)],
    ['1001Tracklists', 'https://www.1001tracklists.com/', 'Explorer les tracklists DJ'],
  ].map(([name, url, note]) => ({ name, url, note: note || (query ? 'Rechercher sur la plateforme' : 'Explorer la plateforme') }));
}

// ---- rediscovery ----------------------------------------------------------------

function savedUses() {
  const uses = new Map();
  for (const set of Array.isArray(S.saved) ? S.saved : []) {
    for (const t of savedTracks(set)) uses.set(sig(t), (uses.get(sig(t)) || 0) + 1);
  }
  return uses;
}

const TITLE_ORDER = new Intl.Collator();
const byRediscovery = (a, b) => a.uses - b.uses || TITLE_ORDER.compare(a.name, b.name);
const byTitleThenPlace = (a, b) => TITLE_ORDER.compare(a.name, b.name) || a.at - b.at;
// A selection past this share of the library sorts it whole rather than selecting.
const SORT_WHOLE_SHARE = 8;

// What the current set and the saved sets say about the library, and the ordered
// view of the last query, kept while the library and both stay the same.
const REDISCOVERY = { mark: null, inSet: null, uses: null, query: null, view: null };

function rediscoveryMark() {
  return [...libraryMark(), S.generated, (S.generated || []).length, S.saved, (S.saved || []).length];
}

function rediscoverySets() {
  const mark = rediscoveryMark();
  if (!REDISCOVERY.mark || !mark.every((m, i) => m === REDISCOVERY.mark[i])) {
    Object.assign(REDISCOVERY, { mark, inSet: new Set((S.generated || []).map(sig)), uses: savedUses(), query: null, view: null });
  }
  return REDISCOVERY;
}

const lowerText = (value) => (typeof value === 'string' ? value : String(value ?? '')).toLowerCase();

// For each of the entries' signatures, the place of the first library track up to
// `last` that has it, among the tracks a rediscovery may show. Only tracks whose
// title could sign as one of theirs are signed.
function firstPlaces(entries, last) {
  const wanted = new Set(entries.map((e) => e.key));
  const titles = new Set(entries.map((e) => sigPart(e.track.name)));
  const places = new Map();
  const tracks = S.tracks;
  for (let at = 0; at <= last && at < tracks.length; at += 1) {
    const t = tracks[at];
    if (!t || t.djExcluded) continue;
    const title = lowerText(t.name);
    if (!titles.has(title) && !IRREGULAR_SPACE.test(title)) continue;
    const key = sig(t);
    if (wanted.has(key) && !places.has(key)) places.set(key, at);
  }
  return places;
}

// The first `count` library tracks a query keeps, by title then library place,
// taking every track as a candidate; with `exhausted` when no other track is left.
function leadingTracks(query, count) {
  const tracks = S.tracks;
  const kept = (t) => t && !t.djExcluded && (!query || `${t.artist ?? ''} ${t.name ?? ''} ${t.genre ?? ''}`.toLowerCase().includes(query));
  const entry = (t, at) => ({ track: t, name: String(t.name ?? ''), at });
  if (count * SORT_WHOLE_SHARE >= tracks.length) {
    const all = [];
    for (let at = 0; at < tracks.length; at += 1) if (kept(tracks[at])) all.push(entry(tracks[at], at));
    all.sort(byTitleThenPlace);
    return { lead: all.slice(0, count), exhausted: all.length <= count };
  }
  const lead = [];
  let seen = 0;
  for (let at = 0; at < tracks.length; at += 1) {
    const t = tracks[at];
    if (!kept(t)) continue;
    seen += 1;
    const name = String(t.name ?? '');
    if (lead.length === count && TITLE_ORDER.compare(name, lead[count - 1].name) >= 0) continue;
    const e = entry(t, at);
    let low = 0;
    let high = lead.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (byTitleThenPlace(lead[mid], e) <= 0) low = mid + 1;
      else high = mid;
    }
    lead.splice(low, 0, e);
    if (lead.length > count) lead.pop();
  }
  return { lead, exhausted: seen <= count };
}

// The candidates of a query in rediscovery order (least used, then by title, ties
// in library order), one per signature, none of the current set. Unused tracks
// come first in title order, so the list is read from the leading titles of the
// library, checked one by one: only as much is worked out as is read.
function rediscoveryView(query) {
  const sets = rediscoverySets();
  let unused = [];
  let whole = null;
  let asked = 0;
  const grow = (want) => {
    while (!whole && unused.length < want) {
      asked = Math.max(want * 2, asked * 2, 32);
      const { lead, exhausted } = leadingTracks(query, asked);
      const outside = lead.filter((e) => !sets.inSet.has((e.key = sig(e.track))));
      const first = firstPlaces(outside, outside.reduce((m, e) => Math.max(m, e.at), -1));
      const shown = outside.filter((e) => first.get(e.key) === e.at).map((e) => ({ track: e.track, uses: sets.uses.get(e.key) || 0, name: e.name }));
      unused = shown.filter((e) => !e.uses);
      if (exhausted) whole = shown.sort(byRediscovery);
    }
  };
  return {
    get length() {
      grow(Infinity);
      return whole.length;
    },
    // Whether the list holds at least `count` candidates.
    has(count) {
      grow(count);
      return (whole || unused).length >= count;
    },
    slice(start, end) {
      grow(end === undefined ? Infinity : end);
      return (whole || unused).slice(start, end);
    },
  };
}

function rediscoveryCandidates(query) {
  const q = String(query ?? '').trim().toLowerCase();
  const sets = rediscoverySets();
  if (!sets.view || sets.query !== q) Object.assign(sets, { query: q, view: rediscoveryView(q) });
  return sets.view;
}

// The six candidates of a page; a page past the last wraps to the first.
function rediscoveryPage(candidates, page) {
  const from = page * REDISCOVER_PAGE;
  const at = page >= 0 && candidates.has(from + 1) ? page : (() => {
    const pages = Math.max(1, Math.ceil(candidates.length / REDISCOVER_PAGE));
    return ((page % pages) + pages) % pages;
  })();
  return { page: at, shown: candidates.slice(at * REDISCOVER_PAGE, at * REDISCOVER_PAGE + REDISCOVER_PAGE), more: candidates.has(REDISCOVER_PAGE + 1) };
}

// ---- social draft -------------------------------------------------------------

function socialDraftText() {
  const list = S.generated || [];
  if (!list.length) return null;
  const genres = [...new Set(list.map((t) => String(t.genre ?? '').trim()).filter(Boolean))].join(' / ');
  const venue = String(cleanEvent(S.event).venue ?? '').trim();
  const lines = [String(byId('playlistName')?.value || 'Mon set'), '', `${Math.round(estimatedSetSec(list) / 60)} minutes · ${genres}`];
  if (venue) lines.push(`Préparé pour ${venue}.`);
  lines.push('', 'Au programme :', ...list.slice(0, 6).map((t) => `• ${t.artist ?? ''} — ${t.name ?? ''}`), '', '#DJSet #Mix');
  return lines.join('\n');
}

function generateSocialDraft() {
  const text = socialDraftText();
  if (text === null) { showToast('Prépare un set pour rédiger sa présentation.', 'warn'); return; }
  const area = byId('socialDraft');
  if (area) area.value = text;
}

// ---- the discovery page -------------------------------------------------------

function discoveryQuery() {
  return String(byId('simpleDiscoveryQuery')?.value ?? '');
}

function chipGenres() {
  const genres = [];
  for (const t of S.tracks) {
    const g = String(t?.genre ?? '').trim();
    if (g && !genres.includes(g)) genres.push(g);
    if (genres.length === 5) break;
  }
  return genres.length ? genres : FALLBACK_GENRES;
}

function paintChips() {
  const box = byId('discoverChips');
  if (!box) return;
  box.replaceChildren(...chipGenres().map((genre) => {
    const chip = dataNode('button', genre, 'btn small discoverChip');
    chip.type = 'button';
    chip.setAttribute('data-i18n-ignore', '');
    chip.onclick = () => {
      byId('simpleDiscoveryQuery').value = genre;
      onDiscoveryQuery();
    };
    return chip;
  }));
}

function paintPlatforms() {
  const box = byId('discoverPlatforms');
  if (!box) return;
  box.replaceChildren(...platformCards(discoveryQuery().trim()).map((card) => {
    const a = vmElement('a', null, { href: card.url, target: '_blank', rel: 'noopener noreferrer', className: 'discoverPlatform' });
    const name = dataNode('strong', card.name);
    name.setAttribute('data-i18n-ignore', '');
    a.append(name, vmElement('small', card.note));
    return a;
  }));
}

// The genre fallback stays a translated text, so a later language change reaches it; the rest is data.
function rediscoveryFacts(t) {
  const facts = vmElement('small');
  facts.append(t.genre ? dataNode('span', t.genre) : vmElement('span', 'Genre inconnu'),
    dataNode('span', ` · ${Number(t.bpm) > 0 ? t.bpm : '?'} BPM · ${t.key || '?'}`));
  return facts;
}

function rediscoveryCard(c, queue) {
  const t = c.track;
  const card = vmElement('div', null, { className: 'rediscoverCard' });
  card.append(dataNode('strong', t.name ?? ''), dataNode('span', t.artist ?? ''),
    rediscoveryFacts(t));
  card.insertAdjacentHTML('beforeend', sourceBadge(t));
  card.append(vmElement('small', `${c.uses} utilisation(s) dans tes sets sauvegardés`));
  const listen = vmElement('button', '▶ Écouter', { type: 'button', className: 'btn small' });
  listen.onclick = () => globalThis.VexMoraListen?.listen(queue, queue.indexOf(t));
  const add = vmElement('button', 'Ajouter au set', { type: 'button', className: 'btn small' });
  add.onclick = () => { appendToSet([t]); paintRediscovery(); };
  const keep = vmElement('button', 'Garder pour plus tard', { type: 'button', className: 'btn small' });
  keep.onclick = () => addWish(t);
  card.append(listen, add, keep);
  return card;
}

function paintRediscovery() {
  const box = byId('rediscoverList');
  if (!box) return;
  const view = rediscoveryPage(rediscoveryCandidates(discoveryQuery()), DISCOVER_PAGE.page);
  DISCOVER_PAGE.page = view.page;
  byId('rediscoverMore').disabled = !view.more;
  if (!view.shown.length) {
    box.replaceChildren(vmElement('p', S.tracks.length
      ? 'Aucun autre morceau de ta collection pour cette recherche. Explore les plateformes au-dessus.'
      : 'Importe ton XML pour retrouver ici des idées issues de ta collection. Les plateformes restent accessibles au-dessus.', { className: 'small' }));
    return;
  }
  const queue = view.shown.map((c) => c.track);
  box.replaceChildren(...view.shown.map((c) => rediscoveryCard(c, queue)));
}

function paintCatalogueStatus() {
  const status = byId('catalogueStatus');
  if (!status) return;
  writeText(status, DISCOVER_PAGE.searched
    ? `0 résultat(s) affiché(s) sur 0 pour « ${rawText(DISCOVER_PAGE.searched)} » · catalogue iTunes France. Correspondances dans ta collection estimées par artiste et titre. Aucun résultat avec ces critères. Essaie un artiste précis, retire un filtre ou utilise les plateformes ci-dessous.`
    : 'Lance une recherche pour afficher les résultats.');
}

// The online catalogue is withdrawn: a search only says so.
function searchCatalogue() {
  const query = discoveryQuery().trim().slice(0, 200);
  const status = byId('catalogueStatus');
  if (query.length < 2) { writeText(status, 'Saisis au moins deux caractères : un artiste ou un titre.'); return; }
  const button = byId('catalogueSearch');
  writeText(button, 'Recherche en cours…');
  DISCOVER_PAGE.searched = query;
  writeText(status, `Recherche « ${rawText(query)} » · Catalogue en ligne retiré de Quarnel.`);
  writeText(button, 'Rechercher des morceaux');
}

function searchSetArtist() {
  const first = (S.generated || [])[0];
  if (!first) { showToast('Génère un set pour rechercher son premier artiste.', 'warn'); return; }
  byId('simpleDiscoveryQuery').value = String(first.artist ?? '');
  onDiscoveryQuery();
  searchCatalogue();
}

function renderDiscovery() {
  paintChips();
  paintPlatforms();
  paintRediscovery();
}

function onDiscoveryQuery() {
  DISCOVER_PAGE.page = 0;
  renderDiscovery();
  announce('vexmora:discovery-query', { query: discoveryQuery() });
}

function discoveryBlock(id, title) {
  const block = vmElement('section', null, { id, className: 'panel discoverBlock' });
  block.append(vmElement('h3', title));
  return block;
}

function buildDiscovery() {
  const page = byId('discover');
  const field = byId('simpleDiscoveryQuery');
  if (!page || !field || byId('discoverChips')) return;
  const search = field.closest('.discoverSearch');
  const heading = search?.querySelector('h2');
  if (heading) writeText(heading, 'Trouve ton prochain morceau');
  const intro = vmElement('p', 'Recherche un artiste ou un titre dans le catalogue iTunes, puis écoute un extrait et garde tes découvertes.', { className: 'small' });
  heading?.after(intro);
  field.placeholder = plainText('Un artiste ou un titre, par exemple « Nora Vale »');
  field.addEventListener('input', onDiscoveryQuery);
  field.addEventListener('keydown', (event) => { if (event.key === 'Enter') searchCatalogue(); });
  const chips = vmElement('div', null, { id: 'discoverChips', className: 'discoverChips' });
  const fold = vmElement('details', null, { className: 'disclosure discoverPlatformsFold' });
  fold.append(vmElement('summary', 'Continuer sur SoundCloud, Beatport, Spotify…'), vmElement('div', null, { id: 'discoverPlatforms', className: 'discoverPlatforms' }));
  field.after(chips);
  search.append(fold);

  const catalogue = discoveryBlock('discoverCatalogue', 'Catalogue en ligne');
  const hideOwned = vmElement('label', null, { className: 'checkLine' });
  hideOwned.append(vmElement('input', null, { type: 'checkbox', id: 'catalogueHideOwned' }), vmElement('span', 'Masquer ceux de ma bibliothèque'));
  const withPreview = vmElement('label', null, { className: 'checkLine' });
  withPreview.append(vmElement('input', null, { type: 'checkbox', id: 'catalogueWithPreview' }), vmElement('span', 'Avec extrait'));
  catalogue.append(vmCoreButton('catalogueSearch', 'Rechercher des morceaux', searchCatalogue), vmCoreButton('catalogueSetArtist', 'Artiste de mon set', searchSetArtist),
    hideOwned, withPreview, vmElement('p', 'Le catalogue en ligne n’est plus interrogé par Quarnel ; les plateformes restent accessibles.', { className: 'small' }),
    vmElement('p', null, { id: 'catalogueStatus', className: 'small', role: 'status' }));
  catalogue.addEventListener('change', paintCatalogueStatus);

  const rediscover = discoveryBlock('discoverRediscover', 'Redécouvre tes morceaux');
  const more = vmCoreButton('rediscoverMore', 'D’autres idées', () => { DISCOVER_PAGE.page += 1; paintRediscovery(); });
  rediscover.append(vmElement('div', null, { id: 'rediscoverList', className: 'rediscoverList' }), more);

  const social = discoveryBlock('discoverSocial', 'Préparer le texte de présentation de mon set');
  const area = vmElement('textarea', null, { id: 'socialDraft', className: 'input', rows: 10 });
  area.setAttribute('data-i18n-ignore', '');
  social.append(vmCoreButton('socialDraftMake', 'Rédiger la présentation', generateSocialDraft), area,
    vmCoreButton('socialDraftExport', 'Exporter le texte', () => download('VexMora_Presentation.txt', area.value, 'text/plain')));
  search.after(catalogue, rediscover, social);
  paintCatalogueStatus();
}

// ---- the wishlist pane -------------------------------------------------------------

function wishRow(entry, owned) {
  const row = vmElement('div', null, { className: 'wishRow' });
  const keep = vmElement('input', null, { type: 'checkbox', checked: entry.wanted !== false });
  keep.onchange = () => { entry.wanted = keep.checked; wishSaved(); };
  const keepLabel = vmElement('label', null, { className: 'checkLine' });
  keepLabel.append(keep, vmElement('span', 'Garder'));
  const remove = vmElement('button', 'Retirer', { type: 'button', className: 'btn small' });
  remove.onclick = () => { S.suite.wishlist = wishlist().filter((w) => w !== entry); wishSaved(); };
  const line = vmElement('div', null, { className: 'wishLine' });
  line.append(keepLabel, dataNode('strong', `${entry.artist} — ${entry.name}`), listenNode(entry), remove);
  const info = [entry.sourceName, /itunes/i.test(entry.sourceName) ? '· Extrait fourni par iTunes' : '', String(entry.checkedAt).slice(0, 10),
    owned.has(sig(entry)) ? '· présent dans ta bibliothèque' : '· absent de ta bibliothèque', entry.wanted === false ? '· non retenu' : '']
    .filter(Boolean).join(' ');
  row.append(line, dataNode('small', info), discoveryLinksNode(entry));
  if (entry.sourceUrl) row.append(vmElement('a', 'Source', { href: entry.sourceUrl, target: '_blank', rel: 'noopener noreferrer', className: 'btn small' }));
  return row;
}

function wishStatusText(list) {
  const unchecked = list.filter((w) => w.wanted === false).length;
  const kept = list.length - unchecked;
  return `${kept} gardé${kept > 1 ? 's' : ''} · ${unchecked} décoché${unchecked > 1 ? 's' : ''}`;
}

function renderWishlist() {
  const box = byId('wishList');
  const list = wishlist();
  const count = byId('wishCount');
  if (count) count.textContent = String(list.length);
  if (!box) return;
  writeText(byId('wishStatus'), wishStatusText(list));
  byId('wishRemoveUnchecked').disabled = !list.some((w) => w.wanted === false);
  if (!list.length) {
    box.replaceChildren(vmElement('p', 'Aucun titre à rechercher pour le moment.', { className: 'small' }));
    return;
  }
  const owned = new Set(S.tracks.map(sig));
  box.replaceChildren(...list.map((entry) => wishRow(entry, owned)));
}

function buildWishPane(pane) {
  const artist = vmElement('input', null, { id: 'wishArtist', className: 'input', type: 'text', maxLength: 300 });
  const title = vmElement('input', null, { id: 'wishTitle', className: 'input', type: 'text', maxLength: 300 });
  artist.placeholder = plainText('Artiste');
  title.placeholder = plainText('Titre');
  const add = vmCoreButton('wishAdd', 'Ajouter', () => {
    if (addWish({ artist: artist.value, name: title.value })) { artist.value = ''; title.value = ''; }
  });
  const file = vmElement('input', null, { type: 'file', id: 'wishImportFile', accept: '.json,application/json', hidden: true });
  file.onchange = () => { importWishFile(file.files?.[0]); file.value = ''; };
  const actions = vmElement('div', null, { className: 'wishActions' });
  actions.append(vmCoreButton('wishExport', 'Exporter les envies JSON', exportWishes), vmCoreButton('wishImport', 'Importer une liste JSON', () => file.click()), file,
    vmCoreButton('wishKeepAll', 'Tout garder', () => setAllWanted(true)), vmCoreButton('wishUncheckAll', 'Tout décocher', () => setAllWanted(false)),
    vmCoreButton('wishRemoveUnchecked', 'Supprimer les décochés', removeUnwanted));
  const entry = vmElement('div', null, { className: 'wishEntry' });
  entry.append(artist, title, add);
  pane.append(vmElement('h3', 'Ma liste d’envies'), entry, actions, vmElement('p', null, { id: 'wishStatus', className: 'small', role: 'status' }),
    vmElement('div', null, { id: 'wishList', className: 'wishList' }));
  renderWishlist();
}

onCore('bind', buildDiscovery);
onCore('render:discover', renderDiscovery);
onCore('restore', () => renderWishlist());
onCore('reset-transient', () => { DISCOVER_PAGE.page = 0; DISCOVER_PAGE.searched = ''; });

provideCore('normalizeSuite', normalizeSuite);
provideCore('buildWishPane', buildWishPane);
provideCore('renderWishlist', renderWishlist);
provideCore('addWish', addWish);

if (typeof VexMoraBridge !== 'undefined') Object.assign(VexMoraBridge, { addWish: (track) => addWish(track) });
