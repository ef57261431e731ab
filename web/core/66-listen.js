// The listening controls of tracks and saved sets. Playback belongs to the
// player: a click goes to VexMoraListen when it is there, else it says why not.

const SITE_ADDRESS = /^https?:\/\//i;
const LISTEN_ATTRIBUTES = ['data-every-audio', 'data-listen-site'];

function listenData(t) {
  return esc(JSON.stringify([String(t.id ?? ''), String(t.name ?? ''), String(t.artist ?? ''), String(t.location ?? ''), String(t.previewUrl ?? '')]));
}

function siteAddress(t) {
  const location = String(t?.location ?? '').trim();
  return SITE_ADDRESS.test(location) ? location : '';
}

function fileLength(t) {
  const seconds = positiveSeconds(t?.audioDuration) || positiveSeconds(t?.duration);
  return `<small class="listenLength">${esc(plainText(seconds ? `Fichier : ${clock(seconds)}` : 'Durée inconnue'))}</small>`;
}

function siteLink(t) {
  const site = siteAddress(t);
  return site ? ` <a class="listenSite" href="${esc(site)}" target="_blank" rel="noopener noreferrer">↗</a>` : '';
}

// Where a track can be heard: its site, its local file, its preview, or nowhere.
function listenRoute(t) {
  const source = trackSource(t);
  if (source.type === 'streaming' && siteAddress(t)) return { attribute: 'data-listen-site', label: '▶ Écouter · sur le site' };
  if (source.type === 'local') return { attribute: 'data-every-audio', label: '▶ Écouter · fichier local' };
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
  return `<span class="everyAudio noPrint">${button} ${fileLength(t)}${siteLink(t)}</span>`;
}

function listenAnywhere(t) {
  if (!t) return '';
  const route = listenRoute(t);
  const button = route
    ? `<button type="button" class="btn small" ${route.attribute}="${listenData(t)}" data-vm-safe-managed>${esc(plainText('▶ Écouter'))}</button>`
    : `<button type="button" class="btn small" disabled data-vm-safe-managed>${esc(plainText('Sans audio'))}</button>`;
  return `<span class="everyAudio noPrint">${button}${siteLink(t)} ${fileLength(t)}</span>`;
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
  return playQueue(copyTracks(tracks), 0);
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
