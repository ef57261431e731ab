// The background task list: tokens, run ids, waiting state and notices.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

function model(overlay = false) {
  const ctx = loadServed(createContext(), 'action-feedback.js');
  const env = {
    clock: 100000, events: [], overlay,
    now: () => env.clock,
    dispatch: (name, detail) => env.events.push([name, { ...detail }]),
    overlayVisible: () => env.overlay,
    locale: () => 'fr',
    message: (t) => String(t),
    setInterval: () => 1, clearInterval: () => {},
  };
  return { fb: ctx.VexMoraFeedback.createModel(env), env };
}

test('one task per key; stale tokens and run ids are ignored', () => {
  const { fb } = model();
  const a = fb.begin('scan', 'Scan', 'start');
  assert.equal(fb.begin('scan', 'Scan again'), a);
  assert.equal(fb.tasks().length, 1);
  fb.progress('scan', 'old', 50, { token: a + 99 });
  assert.equal(fb.tasks()[0].detail, 'start');
  fb.progress('scan', 'half', 150, { token: a });
  assert.deepEqual([fb.tasks()[0].detail, fb.tasks()[0].percent], ['half', 100]);
  const b = fb.begin('scan', 'Run 2', '', { runId: 'r2' });
  assert.notEqual(b, a);
  fb.progress('scan', 'late', 10, { runId: 'r1' });
  assert.equal(fb.tasks()[0].detail, '');
  fb.begin('audio', 'Audio');
  fb.progress('audio', 'x', 40);
  assert.equal(fb.tasks().find((t) => t.key === 'audio').percent, null);
});

test('a quiet task shows as waiting and comes back with progress', () => {
  const { fb, env } = model();
  fb.begin('k', 'T');
  env.clock += 61000;
  assert.equal(fb.tasks()[0].state, 'waiting');
  assert.match(fb.activityText(env.clock - 61000), /^En attente · Dernière activité il y a 61 s$/);
  fb.progress('k', 'moving');
  assert.equal(fb.tasks()[0].state, 'running');
  fb.progress('k', 'moving', null, { lastActivityAt: env.clock + 5000 });
  assert.equal(fb.tasks()[0].lastActivityAt, env.clock);
});

test('finishing removes the task and sends a notice, dropped while the overlay shows', () => {
  const { fb, env } = model();
  fb.begin('a', 'A');
  fb.begin('b', 'B');
  fb.finish('b', '', 'bad');
  assert.equal(fb.current().key, 'a');
  assert.deepEqual(env.events.at(-1), ['vexmora:task-notice', { text: 'Erreur', bad: true, duration: 4500 }]);
  env.overlay = true;
  const count = env.events.length;
  fb.finish('a', 'done');
  assert.equal(fb.current(), null);
  assert.equal(env.events.slice(count).some(([name]) => name === 'vexmora:task-notice'), false);
});

test('stop calls the cancel once; a throwing cancel finishes the task as an error', () => {
  const { fb, env } = model();
  let calls = 0;
  fb.begin('x', 'X', '', { cancel: () => { calls++; } });
  fb.stop('x');
  fb.stop('x');
  assert.equal(calls, 1);
  assert.equal(fb.tasks()[0].state, 'stopping');
  fb.begin('y', 'Y', '', { cancel: () => { throw new Error('Arrêt indisponible'); } });
  fb.stop('y');
  assert.equal(fb.tasks().some((t) => t.key === 'y'), false);
  assert.deepEqual(env.events.at(-1)[1], { text: 'Arrêt indisponible', bad: true, duration: 4500 });
});

test('artwork texts are composed from the word list', () => {
  const { fb } = model();
  assert.equal(fb.display('Analyse des pochettes arrêtée'), 'Analyse des pochettes · Annulée');
  assert.equal(fb.artworkDetail({ scannedTracks: 3, totalTracks: 9, found: 2 }),
    '3 / 9 Pistes inspectées · 0 / 0 Fichiers locaux traités · 2 Pochettes trouvées');
});
