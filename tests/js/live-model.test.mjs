import test from 'node:test';
import assert from 'node:assert/strict';
import { createContext, loadServed } from '../support/web-vm.mjs';

const ctx = loadServed(createContext(), 'live-model.js');
const M = ctx.VexMoraLiveModel;
const plain = (v) => JSON.parse(JSON.stringify(v));

test('parseDecks keeps at most four numbered decks, sorted, with cut and split fields', () => {
  const decks = M.parseDecks({
    decks: [
      { deck: 2, title: 'First Two', artist: 'A', bpm: '124', elapsedSeconds: '30', remainingSeconds: -5 },
      { deck: 2, title: 'Second Two', artist: 'B' },
      { deck: 5, title: 'Five' },
      { deck: 0, title: 'Zero' },
      { deck: '1', rawTitle: 'Kiko Lane - Midnight - Extended Mix', bpm: 300, elapsedSeconds: NaN, remainingSeconds: 90000 },
      { number: 3, title: 'not loaded.', artist: 'X' },
      { id: 4, track: { title: 'Nested', artist: 'Inner' }, loaded: false },
    ],
  });
  assert.deepEqual(plain(decks.map((d) => [d.deck, d.loaded, d.artist, d.title, d.bpm, d.elapsedSeconds, d.remainingSeconds])), [
    [1, true, 'Kiko Lane', 'Midnight - Extended Mix', 0, 0, 0],
    [2, true, 'A', 'First Two', 124, 30, 0],
    [3, false, '', '', 0, null, null],
    [4, false, '', '', 0, null, null],
  ]);
  assert.deepEqual(plain(M.parseDecks({ decks: [{ deck: 1, title: 'x', elapsedSeconds: 12 }] }))[0].remainingSeconds, null);
});

test('a verified master needs the explicit identity and the verified flag; otherwise only the candidate', () => {
  const entries = () => [{ deck: 1, title: 'One' }, { deck: 2, title: 'Two' }];
  const masters = (extra) => M.parseDecks({ decks: entries(), ...extra })
    .map((d) => (d.syncMaster ? 'M' : d.syncMasterCandidate ? 'c' : '-')).join('');
  const cases = [
    [{ syncMasterDeck: 1, syncMasterIdentityVerified: true, syncMasterDetection: 'uia-deck-bound', syncMasterVerified: true }, 'M-'],
    [{ syncMasterDeck: 1, syncMasterIdentityVerified: true, syncMasterDetection: 'uia-deck-bound' }, '--'],
    [{ syncMasterDeck: 1, syncMasterDetection: 'uia-deck-bound', syncMasterVerified: true }, '--'],
    [{ syncMasterCandidateDeck: 2, syncMasterDetection: 'uia-known-deck-unverified' }, '-c'],
    [{ syncMasterCandidateDeck: 2, syncMasterDetection: 'uia-known-deck-unverified', performance: { stale: true } }, '--'],
    [{ syncMasterDeck: 2, syncMasterIdentityVerified: true, syncMasterDetection: 'visual-calibrated', syncMasterVerified: true, performance: { stale: true } }, '--'],
  ];
  for (const [extra, want] of cases) assert.equal(masters(extra), want, JSON.stringify(extra));
  // A deck's own flag counts only with an explicit identity and a verified source.
  const own = (source, verified) => M.parseDecks({
    syncMasterIdentityVerified: verified, syncMasterDetection: 'uia-deck-bound', syncMasterVerified: true,
    decks: [{ deck: 1, title: 'One' }, { deck: 2, title: 'Two', syncMaster: true, syncMasterSource: source }],
  }).map((d) => d.syncMaster);
  assert.deepEqual(plain(own('uia-deck-bound', true)), [false, true]);
  assert.deepEqual(plain(own('geometry', true)), [false, false]);
  assert.deepEqual(plain(own('uia-deck-bound', false)), [false, false]);
});

test('the older single-track form', () => {
  const cases = [
    [{ confirmed: false, title: 'x' }, 'unconfirmed', null],
    [{ data: { state: 'IDLE' } }, 'stopped', null],
    [{ playing: false }, 'stopped', null],
    [{ nowPlaying: { title: 'Kiko Lane – Midnight', bpm: '128', deck: 2 } }, 'playing', ['Kiko Lane', 'Midnight', '2', 128]],
    [{ data: { current: { name: 'A - B - C' }, artist: 'Parent' } }, 'playing', ['Parent', 'A - B - C', '', 0]],
    [{ track: { title: 'T', status: 'candidate' } }, 'unconfirmed', null],
    [{ activeDeck: 2, decks: [{ deck: 1, title: 'One' }, { deck: 2, track: { title: 'Two', artist: 'B' } }], current: { title: 'Ignored' } }, 'playing', ['B', 'Two', '2', 0]],
    [{ decks: [{ deck: 1, title: 'No' }, { deck: 3, title: 'Yes', status: 'confirmed' }] }, 'playing', ['', 'Yes', '3', 0]],
    [{ something: 1 }, 'no-track', null],
  ];
  for (const [payload, status, track] of cases) {
    const got = M.parseBridge(payload);
    assert.equal(got.status, status, JSON.stringify(payload));
    if (track) assert.deepEqual([got.track.artist, got.track.title, got.track.deck, got.track.bpm], track);
  }
  const long = M.parseBridge({ title: 'T'.repeat(900), artist: 'A'.repeat(900), key: 'K'.repeat(90), deck: 'D'.repeat(90) }).track;
  assert.deepEqual([long.title.length, long.artist.length, long.key.length, long.deck.length], [500, 300, 50, 32]);
});

test('norm and identity', () => {
  assert.equal(M.norm('  Beyoncé & Jay-Z featuring ft.Kanye  '), 'beyonce and jay z feat feat kanye');
  assert.equal(M.identity({ artist: 'Él', title: 'Ça va', identifier: 'id9' }), 'el|ca va|id9');
});

test('prepared deck: the one changed deck, else the deck still holding it, else the only loaded one', () => {
  const d = (deck, title, loaded = true) => ({ deck, title, artist: 'A', loaded });
  const before = [d(1, 'One'), d(2, 'Two')];
  assert.equal(M.resolvePrepared([d(1, 'One'), d(2, 'New')], before, null).title, 'New');
  assert.equal(M.resolvePrepared([d(1, 'One'), d(2, 'Two')], before, d(2, 'Two')).deck, 2);
  assert.equal(M.resolvePrepared([d(1, 'X'), d(2, 'Y')], before, d(2, 'Two')), null);
  assert.equal(M.resolvePrepared([d(1, 'One'), d(2, '', false)], [d(1, 'One')], null).deck, 1);
});

test('library match: exact, ambiguous, none, by artist and title or by title alone', () => {
  const tracks = [
    { id: 'a', name: 'Midnight Drive', artist: 'Kiko Lane' },
    { id: 'b', title: 'Midnight Drive', artist: 'Other' },
    { id: 'c', name: 'Solo', artist: '' },
    { id: 'd', name: '  ', artist: 'Nobody' },
  ];
  const index = M.buildIndex(tracks);
  assert.deepEqual(plain(M.match(index, { artist: 'KIKO  lane', title: 'Midnight drive' })), { kind: 'exact', track: tracks[0], count: 1 });
  assert.deepEqual(plain(M.match(index, { artist: '', title: 'Midnight Drive' })), { kind: 'ambiguous', track: null, count: 2 });
  assert.equal(M.match(index, { artist: 'Someone', title: 'Solo' }).kind, 'none');
  assert.equal(M.match(index, { title: 'Solo' }).track.id, 'c');
});
