// Key texts from rekordbox and hand-typed tracklists, read as Camelot codes.

const KEY_NAME = /^([A-G])([#b]?)\s*(maj|major|min|minor|m)?$/i;

// Root as written → [minor code, major code]. Black keys under both names.
const CAMELOT_ROOTS = [
  [['C'], '5A', '8B'], [['C#', 'Db'], '12A', '3B'], [['D'], '7A', '10B'],
  [['D#', 'Eb'], '2A', '5B'], [['E'], '9A', '12B'], [['F'], '4A', '7B'],
  [['F#', 'Gb'], '11A', '2B'], [['G'], '6A', '9B'], [['G#', 'Ab'], '1A', '4B'],
  [['A'], '8A', '11B'], [['A#', 'Bb'], '3A', '6B'], [['B'], '10A', '1B'],
];

const Camelot = (() => {
  const table = Object.create(null);
  for (const [roots, minor, major] of CAMELOT_ROOTS) {
    for (const root of roots) {
      table[root + ' minor'] = minor;
      table[root + ' major'] = major;
    }
  }
  return Object.freeze(table);
})();

// A wheel position 1–12 with its letter, or null, from the reader every window
// shares: "08A" is position 8; "13A" is none.
const camelotParts = (text) => VexMoraCamelot.parts(text);

function normalizeKey(raw) {
  const text = String(raw || '').trim();
  if (!text) return '';
  const code = camelotParts(text);
  if (code) return code.num + code.letter;
  const cleaned = text.replace(/♭/g, 'b').replace(/♯/g, '#').replace(/\s+/g, ' ');
  const match = KEY_NAME.exec(cleaned);
  if (!match) return cleaned;
  const word = match[3] || '';
  const minor = word === 'm' || word === 'M' || word.toLowerCase().startsWith('min');
  return Camelot[match[1].toUpperCase() + match[2] + (minor ? ' minor' : ' major')] || cleaned;
}
