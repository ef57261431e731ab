// A long text kept as the pieces it was decoded in. Joining a 40 MB file into
// one string is itself a copy that holds the page, and the XML reader only
// ever looks for short marks and cuts out pieces, so it reads this as it
// reads a string: `length`, `charAt`, `charCodeAt`, `startsWith`, `indexOf`,
// `slice`; `String()` gives the whole text when it is needed after all.
class TextInPieces {
  constructor(parts) {
    this.parts = parts.filter((part) => part.length);
    this.starts = [];
    let length = 0;
    for (const part of this.parts) {
      this.starts.push(length);
      length += part.length;
    }
    this.length = length;
  }

  // The index of the piece that holds `at` (0 <= at < length).
  pieceAt(at) {
    let low = 0;
    let high = this.parts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle] <= at) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  charAt(at) {
    if (!(at >= 0 && at < this.length)) return '';
    const k = this.pieceAt(at);
    return this.parts[k].charAt(at - this.starts[k]);
  }

  charCodeAt(at) {
    if (!(at >= 0 && at < this.length)) return NaN;
    const k = this.pieceAt(at);
    return this.parts[k].charCodeAt(at - this.starts[k]);
  }

  slice(from = 0, to = this.length) {
    const begin = Math.max(0, Math.min(this.length, from));
    const end = Math.max(begin, Math.min(this.length, to));
    if (begin === end) return '';
    const out = [];
    for (let k = this.pieceAt(begin); k < this.parts.length && this.starts[k] < end; k += 1) {
      const start = this.starts[k];
      out.push(this.parts[k].slice(Math.max(0, begin - start), end - start));
    }
    return out.join('');
  }

  startsWith(text, at = 0) {
    return this.slice(at, at + text.length) === text;
  }

  // Each piece is searched on its own, and the seam after it for a mark that
  // starts in it and ends in a later one.
  indexOf(text, from = 0) {
    const begin = Math.max(0, from);
    if (!text.length) return Math.min(begin, this.length);
    if (begin >= this.length) return -1;
    for (let k = this.pieceAt(begin); k < this.parts.length; k += 1) {
      const start = this.starts[k];
      const found = this.parts[k].indexOf(text, Math.max(0, begin - start));
      if (found >= 0) return start + found;
      const seam = start + this.parts[k].length;
      if (seam >= this.length) break;
      const windowFrom = Math.max(begin, seam - text.length + 1);
      const across = this.slice(windowFrom, seam + text.length - 1).indexOf(text);
      if (across >= 0 && windowFrom + across < seam) return windowFrom + across;
    }
    return -1;
  }

  toString() {
    return this.parts.join('');
  }
}
