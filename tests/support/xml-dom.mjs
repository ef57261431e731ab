// A DOMParser for node:vm contexts that reports XML errors as browsers do:
// the returned document carries a <parsererror> element instead of throwing.
import { DOMParser as XmlDomParser } from '@xmldom/xmldom';

// The one browser method the reader uses that xmldom lacks.
const elementProto = Object.getPrototypeOf(new XmlDomParser().parseFromString('<a/>', 'application/xml').documentElement);
if (!elementProto.getAttributeNames) {
  elementProto.getAttributeNames = function getAttributeNames() { return Array.from(this.attributes, (attr) => attr.name); };
}

export class DOMParser {
  parseFromString(text, type) {
    const errors = [];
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
