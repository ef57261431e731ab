import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-model.js', 'live-direction.js', 'live-drag.js');
const Drag = ctx.VexMoraLiveDrag;
const T = Drag.TEXT;

const local = () => ({ type: 'local' });
const found = (absolutePath) => () => ({ status: 'found', known: true, entry: { absolutePath } });

test('the drag check follows the source, the local file rule, the path and the extension', () => {
  const track = { id: 't', location: 'file://localhost/music/t.mp3' };
  const cases = [
    ['no track', null, local, found('/music/t.mp3'), {}, T.noTrack],
    ['streaming', track, () => ({ type: 'streaming' }), found('/music/t.mp3'), {}, T.streaming],
    ['unknown source', track, () => ({ type: 'unknown' }), found('/music/t.mp3'), {}, T.notLocal],
    ['ambiguous', track, local, () => ({ status: 'ambiguous' }), {}, T.ambiguous],
    ['missing', track, local, () => ({ status: 'missing' }), {}, T.missing],
    ['not connected', track, local, () => ({ status: 'unconnected' }), {}, T.unverified],
    ['unchecked and unknown to the index', track, local, () => ({ status: 'unchecked', known: false, entry: { absolutePath: '/music/t.mp3' } }), {}, T.unverified],
    ['matched by file name only', track, local, found('t.mp3'), {}, T.path],
    ['a URL', track, local, found('file:///music/t.mp3'), {}, T.path],
    ['a catalogue pseudo-file', track, local, found('catalog://tracks/12'), {}, T.path],
    ['a share', track, local, found('//nas/music/t.mp3'), {}, T.path],
    ['a Windows share', track, local, found('\\\\nas\\music\\t.mp3'), { windows: true }, T.path],
    ['a POSIX path on Windows', track, local, found('/music/t.mp3'), { windows: true }, T.path],
    ['a drive path off Windows', track, local, found('C:\\Music\\t.mp3'), { windows: false }, T.path],
    ['a text file', track, local, found('/music/notes.txt'), {}, T.format],
    ['no extension', track, local, found('/music/track'), {}, T.format],
  ];
  for (const [what, t, source, file, options, reason] of cases) {
    assert.deepEqual({ ...Drag.status(t, source, file, { windows: false, ...options }) }, { ok: false, reason }, what);
  }
  for (const [path, windows] of [['/music/t.opus', false], ['/music/T.FLAC', false], ['C:\\Music\\t.aiff', true], ['d:/Music/t.m4a', true]]) {
    assert.deepEqual({ ...Drag.status(track, local, found(path), { windows }) }, { ok: true, path, reason: T.ok }, path);
  }
  const known = () => ({ status: 'unchecked', known: true, entry: { absolutePath: '/music/t.wav' } });
  assert.equal(Drag.status(track, local, known, { windows: false }).ok, true, 'unchecked but known to the index');
});

test('the native drag needs the desktop command interface and passes the path', async () => {
  await assert.rejects(Drag.startNative(null, '/music/t.mp3'), { message: T.desktopOnly });
  await assert.rejects(Drag.startNative({}, '/music/t.mp3'), { message: T.desktopOnly });
  const calls = [];
  const core = { invoke: (name, args) => { calls.push([name, args]); return Promise.resolve(null); } };
  assert.equal(await Drag.startNative(core, '/music/t.mp3'), null);
  assert.deepEqual(JSON.parse(JSON.stringify(calls)), [['native_drag_local_track', { absolutePath: '/music/t.mp3' }]]);
  await assert.rejects(Drag.startNative({ invoke: () => { throw new Error('gone'); } }, '/x.mp3'), { message: 'gone' });
});

function fakeHandle() {
  const marks = new Set();
  const seen = [];
  return { seen, classList: { add: (c) => { marks.add(c); seen.push('+' + c); }, remove: (c) => { marks.delete(c); seen.push('-' + c); }, contains: (c) => marks.has(c) } };
}

test('one drag at a time, the mark removed whatever the host answers, and its notices', async () => {
  const track = { id: 't' };
  const notices = [];
  let release;
  const deps = (answer) => ({
    sourceOf: local, fileStatus: found('/music/t.mp3'),
    core: { invoke: () => answer() },
    notice: (text, tone) => notices.push([text, tone]),
  });
  const first = fakeHandle();
  const cancelled = [];
  const event = { preventDefault: () => cancelled.push(true) };
  const running = Drag.begin(event, first, track, deps(() => new Promise((resolve) => { release = resolve; })));
  assert.equal(Drag.busy, true);
  assert.equal(await Drag.begin(event, fakeHandle(), track, deps(() => null)), false, 'a second drag meanwhile does nothing');
  release(null);
  assert.equal(await running, true);
  assert.deepEqual(cancelled, [true, true], 'the web view drag is cancelled each time');
  assert.deepEqual(first.seen, ['+dragging', '-dragging']);
  assert.deepEqual(notices, [[T.started, 'info'], [T.ended, 'good']]);

  notices.length = 0;
  const refused = fakeHandle();
  assert.equal(await Drag.begin(event, refused, track, deps(() => Promise.reject(new Error('Un fichier est déjà en cours de glissement.')))), false);
  assert.deepEqual(refused.seen, ['+dragging', '-dragging']);
  assert.equal(notices[1][1], 'warn');
  assert.match(notices[1][0], /^Glisser-déposer natif impossible : .*Un fichier est déjà en cours de glissement\..*\. Utilise Copier pour Rekordbox\.$/);
  assert.equal(Drag.busy, false);

  notices.length = 0;
  const gone = fakeHandle();
  assert.equal(await Drag.begin(event, gone, track, { ...deps(() => null), fileStatus: () => ({ status: 'missing' }) }), false);
  assert.deepEqual([gone.seen, notices], [[], [[T.missing, 'warn']]], 'a file gone since the handle was drawn is checked again');
});
