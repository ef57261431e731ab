// The main page's LIVE desk against a fake host in chromium: the host settings of
// a 4.1 bridge and the bridge commands, answered by the page's `window.__bridge`
// (written by the test's init script, most simply with `bridgeInit`).
//
//   const init = bridgeInit(`capture: () => ({ ok: true, decks: [...] }),`);
//   const tab = await site.page('index.html', { host: deskHost(), init, routes: DESK_ROUTES });

// The host settings script, with the older bridge families the desk still accepts.
export function deskRoutes({ olderFamilies = [] } = {}) {
  return {
    'vexmora-host-settings.js': `'use strict';
var VexMoraHostSettings = Object.freeze({ bridge: { port: 47831, version: '4.1', serviceIdentity: 'svc-v', captureProtocol: 'tag-1', olderFamilies: ${JSON.stringify(olderFamilies)} }, links: {} });`,
  };
}
export const DESK_ROUTES = deskRoutes();

// The ping that bridge answers.
export const PING = "{ ok: true, version: '4.1', service: 'svc-v4.1', performance: { captureSafety: { protocol: 'tag-1' } } }";

// An init script line making `window.__bridge`: it answers `ping` to the ping and
// any other read with `capture()`, or fails with `fail` while the test sets one.
// `members` (object literal members, as text) add to it or replace these.
export function bridgeInit(members) {
  return `
window.__bridge = Object.assign({
  ping: ${PING},
  fail: null,
  read(route) {
    if (route === 'ping') return { ok: true, data: this.ping };
    if (this.fail) return Promise.reject(this.fail);
    return { ok: true, data: this.capture() };
  },
}, {
${members}
});`;
}

// The main window's host: the bridge commands, with `commands` beside or in their place.
export function deskHost(commands = {}) {
  return {
    label: 'main',
    commands: {
      native_bridge_bundle_status: () => ({ bundled: true, enabled: true, starting: false }),
      native_bridge_lifecycle: (args) => ({ enabled: args.enabled }),
      native_bridge_read: (args) => window.__bridge.read(args.route),
      native_bridge_ensure: () => null,
      native_ensure_live_service: () => null,
      native_detect_serato: () => ({ detected: false }),
      ...commands,
    },
  };
}
