// A DOMParser for node:vm contexts that reports XML errors as browsers do:
// the returned document carries a <parsererror> element instead of throwing.
import { DOMParser as XmlDomParser } from '@xmldom/xmldom';

// The one browser method the reader uses that xmldom lacks.
const elementProto = Object.getPrototypeOf(new XmlDomParser().parseFromString('<a/>', 'application/xml').documentElement);
if (!elementProto.getAttributeNames) {
  elementProto.getAttributeNames = function getAttributeNames() { return Array.from(this.attributes, (attr) => attr.name); };
}

// xmldom lets through characters that XML forbids; the browsers' parser refuses them.
const FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/;

export class DOMParser {
  parseFromString(text, type) {
    const errors = FORBIDDEN.test(text) ? ['invalid character'] : [];
    const parser = new XmlDomParser({ onError: (level, message) => { if (level !== 'warning') errors.push(message); } });
    let doc = null;
    try {
      doc = parser.parseFromString(text, type);
    } catch (error) {
      errors.push(String(error?.message || error));
    }
    if (!errors.length && doc) return doc;
    return new XmlDomParser().parseFromString(`<parsererror>${errors.length}</parsererror>`, 'application/xml');
  }
}
