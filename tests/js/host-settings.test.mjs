import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { hostSettingsScript } from '../../tools/web/stage.mjs';
import { ROOT } from '../support/web-vm.mjs';

test('the pages get the bridge identity and link hosts that the host compiles in', () => {
  const file = path.join(ROOT, 'config/app.json');
  const { bridge, links } = JSON.parse(fs.readFileSync(file, 'utf8'));
  const context = vm.createContext({});
  vm.runInContext(hostSettingsScript(file), context);
  const settings = vm.runInContext('VexMoraHostSettings', context);
  assert.equal(settings.bridge.version, bridge.version);
  assert.equal(settings.bridge.serviceIdentity.length, 26);
  assert.equal(settings.bridge.captureProtocol.length, 9);
  assert.deepEqual([...settings.bridge.olderFamilies], bridge.olderFamilies);
  assert.equal(settings.links.listeningSites.length, 10);
  assert.deepEqual([...settings.links.listeningSites], links.listeningSites);
  assert.equal(settings.links.store, links.store);
  assert.ok(Object.isFrozen(settings));
});
