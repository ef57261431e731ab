// The listening controls of tracks and saved sets. Playback belongs to the
// player: a click goes to VexMoraListen when it is there, else it says why not.

const SITE_ADDRESS = /^https?:\/\//i;
const LISTEN_ATTRIBUTES = ['data-every-audio', 'data-listen-site'];

// Where each provider's own addresses live and where its search is; the hosts
// are the host's settings, the search paths ours.
const LINK_SITES = {
  soundcloud: { hosts: () => [hostLinks().soundcloud], search: (q) => `https://${hostLinks().soundcloud}/search/sounds?q=${q}` },
  spotify: { hosts: () => [siteHost(0)], search: (q) => `https://open.${siteHost(0)}/search/${q}` },
  tidal: { hosts: () => [siteHost(1)], search: (q) => `https://listen.${siteHost(1)}/search?q=${q}` },
  beatport: { hosts: () => [siteHost(2)], search: (q) => `https://www.${siteHost(2)}/search?q=${q}` },
  applemusic: { hosts: () => [siteHost(3)], search: (q) => `https://${siteHost(3)}/search?term=${q}` },
  beatsource: { hosts: () => [siteHost(4)], search: (q) => `https://www.${siteHost(4)}/search?q=${q}` },
  deezer: { hosts: () => [siteHost(5)], search: (q) => `https://www.${siteHost(5)}/search/${q}` },
  amazonmusic: { hosts: () => [6, 7, 8, 9].map(siteHost), search: (q) => `https://${siteHost(6)}/search/${q}` },
};

function hostLinks() {
  return globalThis.VexMoraHostSettings?.links ?? { listeningSites: [], soundcloud: '' };
}

function siteHost(i) {
  return String(hostLinks().listeningSites[i] ?? '');
}

function onHost(address, hosts) {
  let host;
  try {
    const url = new URL(address);
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return false;
    host = url.hostname.toLowerCase();
  } catch (error) {
    return false;
  }
  return hosts.some((h) => !!h && (host === h || host.endsWith('.' + h)));
}

// A streaming track's link: its own address on its provider, else a search there.
function listenLink(t) {
  const source = trackSource(t);
  const site = source.type === 'streaming' ? LINK_SITES[source.provider] : null;
  if (!site) return null;
  const platform = String(source.label).replace(/^Streaming · /, '');
  const location = String(t?.location ?? '').trim();
  if (onHost(location, site.hosts())) return { url: new URL(location).href, label: `Ouvrir sur ${platform}` };
  const query = encodeURIComponent(`${String(t?.artist ?? '').trim()} ${String(t?.name ?? t?.title ?? '').trim()}`.trim());
  return { url: site.search(query), label: `Rechercher sur ${platform}` };
}

function listenData(t) {
  return esc(JSON.stringify([String(t.id ?? ''), String(t.name ?? ''), String(t.artist ?? ''), String(t.location ?? ''), String(t.previewUrl ?? '')]));
}

function fileLength(t) {
  const seconds = positiveSeconds(t?.audioDuration) || positiveSeconds(t?.duration);
  return `<small class="listenLength">${esc(plainText(seconds ? `Fichier : ${clock(seconds)}` : 'Durée inconnue'))}</small>`;
}

function siteLink(t) {
  const link = listenLink(t);
  return link ? ` <a class="listenSite" data-listen-site href="${esc(link.url)}" target="_blank" rel="noopener noreferrer">${esc(plainText(link.label))} ↗</a>` : '';
}

// Where a track can be heard, in order: its site, a file of the page, the host's
// music index, the XML path, a catalogue extract; else nowhere.
function listenRoute(t) {
  const source = trackSource(t);
  if (source.type === 'streaming') return listenLink(t) ? { attribute: 'data-listen-site', label: '▶ Écouter · sur le site' } : null;
  if (source.type === 'local') {
    if (localAudioMatch(t)) return { attribute: 'data-every-audio', label: '▶ Écouter · fichier local' };
    if (nativeAudioMatch(t)) return { attribute: 'data-every-audio', label: '▶ Écouter · dossier Windows' };
    return { attribute: 'data-every-audio', label: '▶ Écouter · chemin XML' };
  }
  if (SITE_ADDRESS.test(String(t?.previewUrl ?? ''))) return { attribute: 'data-every-audio', label: '▶ Écouter · extrait' };
  return null;
}

function listenButtons(t, context, position) {
  if (!t) return '';
  const route = listenRoute(t);
  const at = context === 'set' && Number.isInteger(position) ? ` data-set-pos="${position}"` : '';
  const button = route
    ? `<button type="button" class="btn small" ${route.attribute}="${listenData(t)}"${at} data-vm-safe-managed>${esc(plainText(route.label))}</button>`
    : `<button type="button" class="btn small" disabled data-vm-safe-managed>${esc(plainText('Écoute indisponible'))}</button>`;
  return `<span class="everyAudio noPrint" data-listen-for="${esc(String(t.id ?? ''))}"${at}>${button} ${fileLength(t)}${siteLink(t)}</span>`;
}

function listenAnywhere(t) {
  if (!t) return '';
  const route = listenRoute(t);
  const button = route
    ? `<button type="button" class="btn small" ${route.attribute}="${listenData(t)}" data-vm-safe-managed>${esc(plainText('▶ Écouter'))}</button>`
    : `<button type="button" class="btn small" disabled data-vm-safe-managed>${esc(plainText('Sans audio'))}</button>`;
  return `<span class="everyAudio noPrint" data-listen-any="${esc(String(t.id ?? ''))}">${button}${siteLink(t)} ${fileLength(t)}</span>`;
}

// Redraws the drawn play buttons after the reachable files changed.
function updateListenButtons() {
  if (typeof document === 'undefined') return;
  for (const span of document.querySelectorAll('span.everyAudio[data-listen-for], span.everyAudio[data-listen-any]')) {
    const any = span.hasAttribute('data-listen-any');
    const track = findTrack(span.getAttribute(any ? 'data-listen-any' : 'data-listen-for'));
    if (!track) continue;
    const raw = span.getAttribute('data-set-pos');
    const position = raw === null ? NaN : Number(raw);
    span.outerHTML = any ? listenAnywhere(track) : listenButtons(track, Number.isInteger(position) ? 'set' : '', position);
  }
}

function listenService() {
  const service = globalThis.VexMoraListen;
  return service && typeof service.listen === 'function' ? service : null;
}

function playQueue(queue, position) {
  const service = listenService();
  if (!service) {
    showToast('Lecteur indisponible : l’écoute n’est pas encore chargée.', 'bad');
    return '';
  }
  return service.listen(queue, position);
}

function listenSaved(id) {
  const set = findSaved(id);
  const tracks = savedTracks(set);
  if (!tracks.length) return '';
  const routed = playQueue(copyTracks(tracks), 0);
  const chain = byId('playerAuto');
  if (routed === 'player' && chain) chain.checked = true;
  return routed;
}

function queueFor(button, entry) {
  const position = Number(button.getAttribute('data-set-pos'));
  const inSet = Number.isInteger(position) && S.generated[position] && String(S.generated[position].id) === entry[0];
  if (inSet) return [S.generated, position];
  const track = findTrack(entry[0]) || { id: entry[0], name: entry[1], artist: entry[2], location: entry[3], previewUrl: entry[4] };
  return [[track], 0];
}

function onListenClick(event) {
  const button = event.target.closest ? event.target.closest('button') : null;
  const attribute = button && LISTEN_ATTRIBUTES.find((name) => button.hasAttribute(name));
  if (!attribute || button.disabled) return;
  let entry;
  try {
    entry = JSON.parse(button.getAttribute(attribute));
  } catch (error) {
    return;
  }
  if (!Array.isArray(entry)) return;
  event.preventDefault();
  const [queue, position] = queueFor(button, entry.map((v) => String(v ?? '')));
  playQueue(queue, position);
}

function bindListenControls() {
  if (typeof document !== 'undefined') document.addEventListener('click', onListenClick);
}

onCore('bind', bindListenControls);
provideCore('listenAnywhere', listenAnywhere);
provideCore('updateListenButtons', updateListenButtons);
