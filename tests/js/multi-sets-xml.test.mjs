// Several saved sets in one rekordbox XML: shared tracks written once, keys in
// first-use order, the single-set writer's track details, read back by xmllint.
import test from 'node:test';
import assert from 'node:assert/strict';
import { evaluate } from '../support/web-vm.mjs';
import { exportCore, xmllint } from '../support/xml-exports.mjs';

const track = (n, extra = {}) => ({
  id: `a.xml::${n}`, name: `Title ${n}`, artist: `Artist ${n}`, album: '', genre: 'House', bpm: 124, key: '8A', duration: 300, year: 2024,
  location: `file://localhost/Music/${n}.mp3`, comments: '', xmlSourceFields: {}, cuePoints: [], beatGrid: [], ...extra,
});

const FIXTURE = () => {
  const shared = track(1, { cuePoints: [{ start: 1.5, name: 'Drop', type: 0, num: 0 }], beatGrid: [{ start: 0.1, bpm: 124, meter: '4/4', beat: 1 }], playCount: 3 });
  return [
    { id: 's1', name: 'Fête "A" & <B>', tracks: [shared, track(2), { ...shared }] },
    { id: 's2', name: 'Second', tracks: [track(3), { ...shared }, track(2, { comments: 'edited' })] },
    { id: 's3', name: 'Empty', tracks: [] },
  ];
};

test('shared tracks are written once and referenced by key from every playlist', () => {
  const ctx = exportCore();
  const xml = ctx.buildMultiXML(FIXTURE());
  assert.equal(xml.split('\n').length, 2, 'only the declaration ends with a line break');
  assert.ok(xml.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<DJ_PLAYLISTS Version="1.0.0"><COLLECTION Entries="4">'));
  xmllint(xml);
  assert.equal(xmllint(xml, 'string(//COLLECTION/@Entries)'), '4');
  assert.equal(xmllint(xml, 'count(//COLLECTION/TRACK)'), '4');
  assert.match(xml, /<NODE Name="Fête &quot;A&quot; &amp; &lt;B&gt;" Type="1" KeyType="0" Entries="3"><TRACK Key="1"\/><TRACK Key="2"\/><TRACK Key="1"\/><\/NODE>/);
  assert.match(xml, /<NODE Name="Second" Type="1" KeyType="0" Entries="3"><TRACK Key="3"\/><TRACK Key="1"\/><TRACK Key="4"\/><\/NODE>/);
  assert.match(xml, /<NODE Name="Empty" Type="1" KeyType="0" Entries="0"><\/NODE>/);
  assert.match(xml, /<NODE Name="ROOT" Type="0" Count="3">/);
  assert.equal(xmllint(xml, 'string(//COLLECTION/TRACK[@TrackID="4"]/@Comments)'), 'edited', 'a copy differing in one field has its own entry');
  const first = /<TRACK TrackID="1"[^>]*>.*?<\/TRACK>/.exec(xml)[0];
  assert.equal(first, '<TRACK TrackID="1" Name="Title 1" Artist="Artist 1" Album="" Genre="House" AverageBpm="124" Tonality="8A" TotalTime="300" Year="2024" '
    + 'Location="file://localhost/Music/1.mp3" Comments="" PlayCount="3"><POSITION_MARK Name="Drop" Type="0" Num="0" Start="1.5"/>'
    + '<TEMPO Inizio="0.1" Bpm="124" Metro="4/4" Battito="1"/></TRACK>');
});

test('hostile fields stay well formed: quotes, angle brackets, control characters and long comments', () => {
  const ctx = exportCore();
  const comment = `${'x'.repeat(995)}\u0001<&>"`;
  const xml = ctx.buildMultiXML([{ name: 'N\u0007ame', tracks: [track(1, { name: "It's \"<b>\" & \u0000co", artist: 'A\u001Fb', comments: comment, xmlSourceFields: { Label: 'L\u0002&' }, album: 'x\uD83D', genre: 'Deep \uD83D\uDE00' })] }]);
  xmllint(xml);
  assert.match(xml, /Album="x" Genre="Deep \uD83D\uDE00"/, 'a lone surrogate goes, a pair stays');
  assert.equal(xmllint(xml, 'string(//COLLECTION/TRACK/@Name)'), 'It\'s "<b>" & co');
  assert.equal(xmllint(xml, 'string(//COLLECTION/TRACK/@Comments)'), `${'x'.repeat(995)}<&>"`);
  assert.equal(xmllint(xml, 'string(//COLLECTION/TRACK/@Label)'), 'L&');
  assert.equal(xmllint(xml, 'string(//PLAYLISTS/NODE/NODE/@Name)'), 'Name');
});

test('the ticked sets go to one file in the saved order; none ticked writes nothing', async () => {
  const ctx = exportCore();
  const boxes = [['s2', true], ['s1', true], ['s3', false]].map(([id, checked]) => ({ checked, getAttribute: () => id }));
  ctx.document = { querySelectorAll: () => boxes };
  ctx.fixture = FIXTURE();
  evaluate(ctx, 'S.saved = fixture');
  await ctx.exportSelectedSets();
  assert.equal(ctx.saves.length, 1);
  assert.deepEqual([ctx.saves[0].name, ctx.saves[0].type], ['VexMora_Mes_Sets.xml', 'application/xml']);
  assert.equal(xmllint(ctx.saves[0].text, 'string(//NODE[@Name="ROOT"]/@Count)'), '2');
  assert.ok(ctx.saves[0].text.indexOf('Name="Fête') < ctx.saves[0].text.indexOf('Name="Second"'), 'the saved list decides the order');
  for (const box of boxes) box.checked = false;
  assert.equal(ctx.exportSelectedSets(), undefined);
  assert.equal(ctx.saves.length, 1);
  assert.deepEqual([...ctx.toasts.at(-1)], ['Coche au moins un set.', 'bad']);
});
