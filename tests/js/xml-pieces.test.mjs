import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT } from '../support/web-vm.mjs';
import { DOMParser } from '../support/xml-dom.mjs';
import { generateCollection } from '../../bench/gen-collection.mjs';
import { libraryContext, trackXml, collectionXml } from './library-support.mjs';

let parses = 0;
class CountingParser extends DOMParser {
  parseFromString(text, type) { parses += 1; return super.parseFromString(text, type); }
}
const { get } = libraryContext({ DOMParser: CountingParser });
const parseXML = get('parseXML');
const readXMLInPieces = get('readXMLInPieces');
const TextInPieces = get('TextInPieces');
// The text cut every `size` characters, as a file read a slice at a time gives it.
const cutEvery = (text, size) => new TextInPieces(Array.from({ length: Math.ceil(text.length / size) }, (_, i) => text.slice(i * size, (i + 1) * size)));
const plain = (value) => JSON.parse(JSON.stringify(value));
const quirks = fs.readFileSync(path.join(ROOT, 'tests/data/library-quirks.xml'), 'utf8');
const generated = generateCollection(300, 3);
const inCollection = (text, extra) => text.replace('</COLLECTION>', `${extra}</COLLECTION>`);

async function piecewise(text, size, decodedIn = 0) {
  parses = 0;
  const progress = [];
  const source = decodedIn ? cutEvery(text, decodedIn) : text;
  const tracks = await readXMLInPieces(source, 'lib.xml', (done, total) => progress.push([done, total]), size);
  return { tracks: plain(tracks), progress, parses };
}

test('reading in pieces gives what one whole parse gives, with the same progress', async () => {
  const cases = [
    // [name, text, whether it can be cut]
    ['hand-made quirks', quirks, true],
    ['generated collection with playlists', generated, true],
    ['nested track across a cut', collectionXml([trackXml({ Name: 'a' }, trackXml({ Name: 'b' })), trackXml({ Name: 'c' })]), true],
    ['CDATA in the collection', inCollection(quirks, '<TRACK Name="x"><![CDATA[<TRACK Name="hidden"/>]]></TRACK>'), false],
    ['comment in the collection', inCollection(quirks, '<!-- <TRACK Name="hidden"/> -->'), false],
    ['instruction in the collection', inCollection(quirks, '<?pi <TRACK Name="hidden"/>?>'), false],
    ['collection tag inside a prolog comment', collectionXml([trackXml({ Name: 'a' })]).replace('?>', '?><!-- <COLLECTION> -->'), false],
  ];
  for (const [name, text, cuttable] of cases) {
    const whole = plain(parseXML(text, 'lib.xml'));
    // Playlist references are TRACK elements too; progress counts the collection's own.
    const elements = [...new CountingParser().parseFromString(text, 'application/xml').getElementsByTagName('TRACK')];
    const inCollectionSoFar = (end) => elements.slice(0, end).filter((el) => /<COLLECTION/.test(ancestry(el))).length;
    const collectionCount = inCollectionSoFar(elements.length);
    const expectedProgress = [];
    for (let i = 400; i < elements.length; i += 400) expectedProgress.push([inCollectionSoFar(i), collectionCount]);
    // [tracks per piece, characters per decoded slice (0: one string)]
    for (const [size, decodedIn] of [[1, 0], [2, 0], [800, 0], [2, 1], [2, 5], [800, 64]]) {
      const run = await piecewise(text, size, decodedIn);
      const label = `${name}, ${size} per piece, decoded in ${decodedIn || 'one'}`;
      assert.deepEqual(run.tracks, whole, label);
      assert.deepEqual(run.progress, expectedProgress, `${label}: progress`);
      if (cuttable && size === 2 && name !== 'nested track across a cut') assert.ok(run.parses > 2, `${label}: was cut`);
      if (!cuttable) assert.equal(run.parses, 1, `${label}: read whole`);
    }
  }
  assert.equal(parseXML(generated, 'lib.xml').length, 300);
  const { progress } = await piecewise(generated, 800);
  assert.ok(progress.length && progress.every(([done, total]) => total === 300 && done <= 300), JSON.stringify(progress));
});

function ancestry(element) {
  let names = '';
  for (let node = element.parentNode; node; node = node.parentNode) names += '<' + node.nodeName;
  return names;
}

test('malformed text anywhere is refused whatever the cut', async () => {
  const tracks = Array.from({ length: 6 }, (_, i) => trackXml({ Name: 'T' + i }));
  const broken = [
    ['unclosed track in a late piece', collectionXml([...tracks.slice(0, 5), '<TRACK Name="x">', tracks[5]])],
    ['bad attribute in a late piece', collectionXml([...tracks, '<TRACK Name="a" Name="b"/>'])],
    ['undefined entity in a piece', collectionXml([...tracks, '<TRACK Name="&nope;"/>'])],
    ['broken playlists after the collection', collectionXml(tracks).replace('</DJ_PLAYLISTS>', '<PLAYLISTS><NODE></PLAYLISTS></DJ_PLAYLISTS>')],
    ['broken prolog', collectionXml(tracks).replace('<DJ_PLAYLISTS', '<PRODUCT Name="a"><DJ_PLAYLISTS')],
    ['text after the root', `${collectionXml(tracks)}<extra/>`],
    ['entity declarations', `<!DOCTYPE DJ_PLAYLISTS [<!ENTITY e "e">]>${collectionXml(tracks).replace(/^<\?xml[^>]*>/, '')}`],
  ];
  for (const [name, text] of broken) {
    for (const source of [text, cutEvery(text, 3)]) {
      for (const size of [1, 4]) {
        await assert.rejects(readXMLInPieces(source, 'lib.xml', null, size), { message: 'XML invalide ou mal formé' }, name);
      }
    }
  }
});

test('a big collection is laid out across pauses, as in one go', () => {
  const text = generateCollection(2100, 5);
  const whole = plain(get('collectionLayout')(text));
  assert.equal(whole.tracks.length, 2100);
  const steps = get('collectionLayoutSteps')(text);
  let pauses = 0;
  let step = steps.next();
  for (; !step.done; step = steps.next()) pauses += 1;
  assert.ok(pauses >= 4, `${pauses} pauses`);
  assert.deepEqual(plain(step.value), whole);
});

test('a file read a slice at a time gives the text one read gives, characters cut by a slice end included', async () => {
  const readFileText = get('readFileText');
  const bytes = (...parts) => Buffer.concat(parts.map((p) => (typeof p === 'string' ? Buffer.from(p) : Buffer.from(p))));
  const cases = [
    // [name, bytes, slice size]
    ['plain text', bytes('<TRACK Name="a"/>'.repeat(20)), 7],
    ['accents, CJK and an emoji across every cut', bytes('Café 東京 🎧 Ñandú '.repeat(30)), 5],
    ['a leading byte order mark', bytes([0xef, 0xbb, 0xbf], 'bom'.repeat(10)), 2],
    ['bad bytes and a character left open at the end', bytes('ok', [0xff, 0xfe], 'é'.repeat(9), [0xe6, 0x9d]), 3],
    ['no bigger than one slice', bytes('Café'), 64],
  ];
  for (const [name, data, size] of cases) {
    const blob = new Blob([data]);
    assert.equal(String(await readFileText(blob, size)), await blob.text(), name);
  }
});

test('a text in pieces answers as the joined string does, marks across seams included', () => {
  const text = '<TRACK a="1"/><TRACK/>é<COLLECTION></COLLECTION><TRACK';
  const marks = ['<TRACK', '</COLLECTION', '<', 'é<C', 'missing', ''];
  for (const size of [1, 2, 3, 7, 100]) {
    const pieces = cutEvery(text, size);
    assert.equal(pieces.length, text.length);
    assert.equal(String(pieces), text);
    for (let at = -1; at <= text.length + 1; at += 1) {
      const where = `cut every ${size}, at ${at}`;
      assert.equal(pieces.charAt(at), text.charAt(at), where);
      assert.equal(String(pieces.charCodeAt(at)), String(text.charCodeAt(at)), where);
      for (const mark of marks) {
        assert.equal(pieces.indexOf(mark, at), text.indexOf(mark, at), `${where}, ${mark}`);
        assert.equal(pieces.startsWith(mark, Math.max(0, at)), text.startsWith(mark, Math.max(0, at)), `${where}, ${mark}`);
      }
      for (const to of [at + 1, at + 9, text.length + 3]) assert.equal(pieces.slice(at, to), text.slice(Math.max(0, at), to), `${where} to ${to}`);
    }
  }
});
