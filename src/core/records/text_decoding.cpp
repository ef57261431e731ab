/*
 * Checks stored bytes and turns them into UTF-8 text, refusing malformed input instead of
 * repairing it. decode_xml_text picks the path: a two-byte mark sends the rest through
 * decode_utf16_strict, while other input must pass utf8_error before its leading marks are cut.
 * The rules for what counts as a sequence come from the utf8.h helpers, so the lengths and indexes
 * in the error texts follow them.
 */
#include "core/records/text_decoding.h"

#include <cstdint>
#include <cstring>

#include "core/records/utf8.h"

namespace quarnel::records {

namespace {

// The copy allows any alignment of `at`, and the mask gives the same answer in either byte order.
// The caller must guarantee eight readable bytes.
bool is_ascii_word(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

bool can_lead(unsigned char byte) { return byte >= 0xC2 && byte <= 0xF4; }

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> utf8_error(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // Collections are mostly ASCII: skip it a word at a time.
    while (at + sizeof(std::uint64_t) <= bytes.size() && is_ascii_word(bytes.data() + at)) at += sizeof(std::uint64_t);
    if (at >= bytes.size()) break;
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = utf8_sequence_length(bytes, at);
    if (length) {
      at += length;
      continue;
    }
    // E2 82 at the very end gives bad = 2, reaches the end and is incomplete; E2 41 gives bad = 1
    // and is invalid. A final FF also reaches the end, but can_lead keeps it invalid.
    const std::size_t bad = utf8_replaced_length(bytes, at);
    // A valid beginning cut off by the end of the data is incomplete, not invalid.
    if (at + bad == bytes.size() && can_lead(static_cast<unsigned char>(bytes[at])))
      return "incomplete utf-8 byte sequence from index " + std::to_string(at);
    return "invalid utf-8 sequence of " + std::to_string(bad) + " bytes from index " + std::to_string(at);
  }
  return std::nullopt;
}

Result<std::string> decode_utf16_strict(std::string_view bytes, bool big_endian) {
  auto unit_at = [&](std::size_t at) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return big_endian ? static_cast<char32_t>(first << 8 | second) : static_cast<char32_t>(second << 8 | first);
  };
  std::string out;
  // A two-byte unit becomes at most three UTF-8 bytes and a four-byte pair becomes four, so one
  // and a half times the input is enough.
  out.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const char32_t unit = unit_at(at);
    if (is_low_surrogate(unit)) return failure("invalid utf-16: lone surrogate found");
    if (!is_high_surrogate(unit)) {
      append_utf8(out, unit);
      continue;
    }
    if (at + 3 >= bytes.size()) return failure("invalid utf-16: lone surrogate found");
    const char32_t low = unit_at(at + 2);
    if (!is_low_surrogate(low)) return failure("invalid utf-16: lone surrogate found");
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step below skips the low half,
    // which would otherwise be refused as a lone surrogate on the next turn.
    append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    at += 2;
  }
  return out;
}

Result<std::string> decode_xml_text(std::string bytes) {
  const bool little = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool big = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (little || big) {
    // The decoding loop would silently drop a last single byte, so an odd length has to be refused
    // first.
    if (bytes.size() % 2 != 0) return failure("INVALID_UTF16_XML");
    return decode_utf16_strict(std::string_view(bytes).substr(2), big);
  }
  if (auto error = utf8_error(bytes)) return failure(std::move(*error));
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  std::size_t start = 0;
  while (bytes.compare(start, kMark.size(), kMark) == 0) start += kMark.size();
  if (start) bytes.erase(0, start);
  return bytes;
}

}  // namespace quarnel::records
