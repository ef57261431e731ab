// The main page's LIVE desk against a fake host in chromium: the host settings of
// a 4.1 bridge and the bridge commands, answered by the page's `window.__bridge`
// ({ read(route) } written by the test's init script).
//
//   const tab = await site.page('index.html', { host: deskHost(), init, routes: DESK_ROUTES });
export const DESK_ROUTES = {
  'vexmora-host-settings.js': `'use strict';
var VexMoraHostSettings = Object.freeze({ bridge: { port: 47831, version: '4.1', serviceIdentity: 'svc-v', captureProtocol: 'tag-1', olderFamilies: [] }, links: {} });`,
};

// The ping that bridge answers.
export const PING = "{ ok: true, version: '4.1', service: 'svc-v4.1', performance: { captureSafety: { protocol: 'tag-1' } } }";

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
