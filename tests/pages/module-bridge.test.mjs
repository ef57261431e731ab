// The core's published object as later modules use it: the prepared set for
// the LIVE desk, routing, late-bound members and the set alternatives.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, waitForCoreReady } from '../support/pages.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

async function corePage() {
  const tab = await site.page('core-unwrapped.html');
  await waitForCoreReady(tab);
  return tab;
}

test('getSceneSnapshot lists the first 150 tracks of a 200-track set; sceneAlternatives answers transitions', async () => {
  const tab = await corePage();
  const result = await tab.evaluate(() => {
    const t = (i) => ({ id: `t${i}`, name: `Song ${i}`, artist: `Artist ${i}`, bpm: 120 + (i % 8), key: '8A', genre: 'House', duration: 300 });
    S.tracks = Array.from({ length: 220 }, (_, i) => t(i));
    S.generated = S.tracks.slice(0, 200);
    const scene = VexMoraBridge.getSceneSnapshot();
    const alternatives = VexMoraBridge.sceneAlternatives(3);
    return {
      head: [scene.active, scene.source, scene.index, scene.list.length],
      first: scene.list[0], last: scene.list[149].id,
      alternatives: alternatives.map((row) => [Object.keys(row).sort().join(','), row.transition === transition(S.generated[3], row.track)]),
    };
  });
  assert.deepEqual(result.head, [false, 'Set préparé', 0, 150]);
  assert.deepEqual(Object.keys(result.first).sort(), ['artist', 'bpm', 'energy', 'genre', 'id', 'key', 'name']);
  assert.equal(result.last, 't149');
  assert.ok(result.alternatives.length > 0);
  for (const [keys, same] of result.alternatives) assert.deepEqual([keys, same], ['track,transition', true]);
});

test('navigate gives the same page and events as a page button; a member reaches the repaint a later layer put in place', async () => {
  const tab = await corePage();
  const routed = await tab.evaluate(() => {
    const seen = [];
    window.addEventListener('vexmora:navigation', (e) => seen.push(e.detail.id));
    VexMoraBridge.navigate('saved');
    const afterBridge = S.view;
    go('home');
    const button = document.createElement('button');
    button.dataset.go = 'saved';
    document.body.append(button);
    button.click();
    return { afterBridge, afterButton: S.view, seen };
  });
  // Once the create-a-set screen has mounted, "saved" opens on it: either way both routes agree.
  assert.ok(['saved', 'generator'].includes(routed.afterBridge), routed.afterBridge);
  assert.deepEqual(routed, { afterBridge: routed.afterBridge, afterButton: routed.afterBridge, seen: [routed.afterBridge, 'home', routed.afterBridge] });
  const reached = await tab.evaluate(() => {
    const calls = [];
    const first = renderQuality;
    window.renderQuality = () => { calls.push('later'); return first(); };
    const plan = cleanupPlan;
    window.cleanupPlan = () => { calls.push('plan'); return plan(); };
    VexMoraBridge.renderQuality();
    VexMoraBridge.cleanupPlan();
    return calls;
  });
  assert.deepEqual(reached, ['later', 'plan']);
});
