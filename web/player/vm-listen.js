// The single entry of every play button and listening link: a streaming track
// opens on its site through the host's checked commands, anything else goes to
// the preview player, which never opens a site itself.
(function (root) {
  'use strict';

  const NOTICE_MS = 6500;

  function links() {
    const settings = root.VexMoraHostSettings && root.VexMoraHostSettings.links;
    return settings || { listeningSites: [], soundcloud: '' };
  }

  function within(host, domain) {
    const d = String(domain || '').toLowerCase();
    return !!d && (host === d || host.endsWith('.' + d));
  }

  function parsed(address) {
    try {
      const url = new URL(String(address ?? '').trim());
      return url.protocol === 'http:' || url.protocol === 'https:' ? url : null;
    } catch (error) {
      return null;
    }
  }

  function bridge() {
    return root.VexMoraBridge || null;
  }

  function sourceOf(track, b) {
    return b && typeof b.trackSource === 'function' ? b.trackSource(track) : { type: 'unknown', provider: '' };
  }

  // How to open a streaming track's site, or null for any other track.
  function siteRequest(track, given) {
    const b = given || bridge();
    if (!track || !b) return null;
    const source = sourceOf(track, b);
    if (source.type !== 'streaming') return null;
    const link = typeof b.listeningLink === 'function' ? b.listeningLink(track) : null;
    if (!link || !link.url) return null;
    if (source.provider === 'soundcloud') {
      const title = track.name || track.title || '';
      return { url: link.url, command: 'native_open_soundcloud', args: { artist: String(track.artist || ''), title: String(title), url: link.url } };
    }
    return { url: link.url, command: 'native_open_listening_link', args: { url: link.url } };
  }

  function hostCore() {
    const host = root.__QUARNEL__;
    return root.VEXMORA_DESKTOP && host && host.core && typeof host.core.invoke === 'function' ? host.core : null;
  }

  function notice(error) {
    const b = bridge();
    const text = String((error && error.message) || error || '');
    const i18n = root.VexMoraI18n;
    const message = i18n && typeof i18n.t === 'function' ? i18n.t('wx.error', { error: text }) : `Impossible de terminer : ${text}`;
    if (b && typeof b.showToast === 'function') b.showToast(message, 'bad', NOTICE_MS);
  }

  function openSite(site) {
    if (!site) return Promise.resolve(false);
    const core = hostCore();
    if (core) {
      return Promise.resolve()
        .then(() => core.invoke(site.command, site.args))
        .then(() => true, (error) => { notice(error); return false; });
    }
    const opened = root.open ? root.open(site.url, '_blank', 'noopener,noreferrer') : null;
    if (opened) opened.opener = null;
    return Promise.resolve(true);
  }

  // A link written in a page that the host may open, or null to leave the click alone.
  function linkRequest(address) {
    const url = parsed(address);
    if (!url) return null;
    const host = url.hostname.toLowerCase();
    const settings = links();
    if (url.protocol === 'https:' && within(host, settings.soundcloud)) {
      return { url: url.href, command: 'native_open_soundcloud', args: { artist: '', title: '', url: url.href } };
    }
    if (settings.listeningSites.some((site) => within(host, site))) {
      return { url: url.href, command: 'native_open_listening_link', args: { url: url.href } };
    }
    return null;
  }

  function listen(queue, position) {
    const list = Array.isArray(queue) ? queue : [];
    const site = siteRequest(list[position]);
    if (site) {
      openSite(site);
      return 'site';
    }
    const b = bridge();
    if (b && typeof b.startListening === 'function') b.startListening(list, position);
    return 'player';
  }

  // The nearest entry from position + step on, in step's direction, that is not streaming.
  function nextForPlayer(queue, position, step, source) {
    const list = Array.isArray(queue) ? queue : [];
    const direction = step < 0 ? -1 : 1;
    const sourceFn = typeof source === 'function' ? source : (t) => sourceOf(t, bridge());
    for (let i = Number(position) + direction; i >= 0 && i < list.length; i += direction) {
      if (sourceFn(list[i]).type !== 'streaming') return i;
    }
    return -1;
  }

  root.VexMoraListen = {
    get LISTENING_SITES() { return links().listeningSites.slice(); },
    siteRequest,
    openSite,
    linkRequest,
    listen,
    nextForPlayer,
  };
})(typeof window !== 'undefined' ? window : globalThis);
