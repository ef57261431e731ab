/*
 * Recognises, decodes and writes UTF-8 sequences. The byte-range rules sit in matched_prefix
 * alone; utf8_sequence_length and utf8_replaced_length are two readings of its result, and the
 * validating and lossy walks advance by them. Positions must lie inside the text, because the lead
 * byte is read without a bounds check.
 */
#include "core/records/utf8.h"

#include <cstring>

namespace quarnel::records {

namespace {

// How many bytes from `at` match the UTF-8 pattern its lead byte starts; `complete`
// tells whether they form a whole sequence. An unusable lead byte matches 0 bytes.
std::size_t matched_prefix(std::string_view text, std::size_t at, bool& complete) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  complete = false;
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    complete = true;
    return 1;
  }
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 followed by less than A0 would spell a value under U+0800, which has a shorter form. F0
    // has the same limit at 90 for values under U+10000, and F4 stops at 8F so that nothing
    // exceeds U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  std::size_t matched = 1;
  // Stops at the end of the text or at the first byte that does not fit, without counting it: E2
  // 82 41 matches 2, and 41 is then read as a character of its own.
  for (; matched < length && at + matched < text.size(); ++matched) {
    const unsigned char b = byte(at + matched);
    const bool ok = matched == 1 ? (b >= low && b <= high) : (b & 0xC0) == 0x80;
    if (!ok) break;
  }
  complete = matched == length;
  return matched;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  bool complete;
  const std::size_t matched = matched_prefix(text, at, complete);
  return complete ? matched : 0;
}

std::size_t utf8_replaced_length(std::string_view text, std::size_t at) {
  bool complete;
  const std::size_t matched = matched_prefix(text, at, complete);
  // An unusable lead byte still counts as one, so a loop advancing by this result always moves
  // forward.
  return matched == 0 ? 1 : matched;
}

// Nothing is checked here: a length other than 1, 2 or 3 reads four bytes. E2 82 AC with length 3
// gives 0x2000 | 0x80 | 0x2C = U+20AC.
char32_t utf8_decode(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + i])); };
  switch (length) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Writes the shortest form, for example U+00E9 as C3 A9. Surrogates and values above U+10FFFF are
// not refused, so callers must pass real characters; decode_utf16_strict joins its pairs first for
// this reason.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Plain ASCII eight bytes at a time.
    std::uint64_t word;
    // The size test must come first, since the copy reads eight bytes. Shorter tails and words
    // with a non-ASCII byte fall through to the single steps below.
    if (i + 8 <= bytes.size() && (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080ull) == 0)) {
      i += 8;
      continue;
    }
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, i);
    if (length) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      // One mark stands for a whole broken prefix: E2 82 followed by z gives one mark and z, while
      // FF FF gives two marks. A single bad byte grows to three, so the reserved size is only a
      // starting point.
      out += kReplacementCharacter;
      i += utf8_replaced_length(bytes, i);
    }
  }
  return out;
}

}  // namespace quarnel::records
