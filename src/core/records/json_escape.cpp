/*
 * Decodes one JSON string escape at a time. decode_json_escape() handles the single-letter escapes
 * itself and passes "u" to unicode(), which reads four hex digits through hex4() and, after a
 * leading surrogate, a second escape as well. Output is appended after the whole escape has proved
 * valid, so a fault leaves the caller's text unchanged.
 */
#include "core/records/json_escape.h"

#include "core/records/utf8.h"

namespace quarnel::records {

namespace {

// Four hex digits at `at`; `at` moves past them (to the end when fewer remain).
EscapeFault hex4(std::string_view text, std::size_t& at, unsigned& unit) {
  if (at + 4 > text.size()) {
    at = text.size();
    return EscapeFault::EndOfText;
  }
  const std::string_view digits = text.substr(at, 4);
  at += 4;
  unit = 0;
  for (const char c : digits) {
    // Each digit shifts the earlier ones up by four bits: "00e9" goes 0, 0, 0xE, 0xE9.
    unit <<= 4;
    if (c >= '0' && c <= '9') unit |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') unit |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') unit |= static_cast<unsigned>(c - 'A' + 10);
    else return EscapeFault::Invalid;
  }
  return EscapeFault::None;
}

constexpr bool leading(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool trailing(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

EscapeDecoding unicode(std::string_view text, std::size_t at, std::string& out) {
  unsigned first = 0;
  if (auto fault = hex4(text, at, first); fault != EscapeFault::None) return {fault, at};
  // A trailing half cannot start a character, so it is refused before anything is read after it.
  if (trailing(first)) return {EscapeFault::LoneSurrogate, at};
  if (!leading(first)) {
    append_utf8(out, first);
    return {EscapeFault::None, at};
  }
  // Checked byte by byte, so that text ending between the halves reports EndOfText while a
  // different byte reports PairCut.
  for (const char expected : std::string_view("\\u")) {
    if (at >= text.size()) return {EscapeFault::EndOfText, at};
    if (text[at++] != expected) return {EscapeFault::PairCut, at};
  }
  unsigned second = 0;
  if (auto fault = hex4(text, at, second); fault != EscapeFault::None) return {fault, at};
  if (!trailing(second)) return {EscapeFault::LoneSurrogate, at};
  // Each half carries ten bits above 0x10000. For D83D and DE00, 0x3D << 10 is 0xF400 and the low
  // part is 0x200, giving 0x1F600.
  append_utf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
  return {EscapeFault::None, at};
}

}  // namespace

EscapeDecoding decode_json_escape(std::string_view text, std::size_t at, std::string& out) {
  if (at >= text.size()) return {EscapeFault::EndOfText, text.size()};
  // From here `at` is past the letter, where unicode() expects the first hex digit.
  const char letter = text[at++];
  switch (letter) {
    case '"': out += '"'; break;
    case '\\': out += '\\'; break;
    case '/': out += '/'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'u': return unicode(text, at, out);
    default: return {EscapeFault::Invalid, at};
  }
  return {EscapeFault::None, at};
}

}  // namespace quarnel::records
