/*
 * Checks how decode_xml_text turns raw bytes into UTF-8: a leading mark selects UTF-16, anything
 * else must be strict UTF-8, and bad input gives an error instead of replacement characters.
 */
#include "core/records/text_decoding.h"

#include <gtest/gtest.h>

namespace quarnel::records {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string expected;  // the text, or "error: " and the failure text
};

// Puts text and failure into one string so that both kinds of case fit the same table.
std::string decoded(const std::string& bytes) {
  auto text = decode_xml_text(bytes);
  return text ? *text : "error: " + text.error();
}

TEST(XmlTextDecoding, DecodesStrictlyWithTheMarkRules) {
  using namespace std::string_literals;
  // Indexes count bytes, so the bad byte after a two-byte é is at index 2. Leading UTF-8 marks are
  // all dropped, but only the first UTF-16 mark is. The pair D83C DF00 gives U+1F300, four bytes
  // in UTF-8. Inputs with zero bytes need the s suffix, since construction from a plain literal
  // would stop at the first zero.
  const DecodeCase cases[] = {
      {"plain utf-8", "<a>é</a>", "<a>é</a>"},
      {"one byte", "<", "<"},
      {"empty", "", ""},
      {"leading marks dropped", "\xEF\xBB\xBF\xEF\xBB\xBF<a/>", "<a/>"},
      {"inner mark kept", "<a/>\xEF\xBB\xBF", "<a/>\xEF\xBB\xBF"},
      {"latin-1 byte", "<a>caf\xE9</a>", "error: invalid utf-8 sequence of 1 bytes from index 6"},
      {"half utf-8 half latin-1", "é\xE9t\xE9", "error: invalid utf-8 sequence of 1 bytes from index 2"},
      {"overlong", "a\xC0\xAF", "error: invalid utf-8 sequence of 1 bytes from index 1"},
      {"surrogate", "\xED\xA0\x80z", "error: invalid utf-8 sequence of 1 bytes from index 0"},
      {"cut three-byte form before ascii", "\xE2\x82z", "error: invalid utf-8 sequence of 2 bytes from index 0"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "error: invalid utf-8 sequence of 1 bytes from index 0"},
      {"truncated at the end", "ab\xF0\x9F\x8E", "error: incomplete utf-8 byte sequence from index 2"},
      {"lone lead at the end", "ab\xC3", "error: incomplete utf-8 byte sequence from index 2"},
      {"utf-16 le", "\xFF\xFE<\0a\0/\0>\0"s, "<a/>"},
      {"utf-16 be", "\xFE\xFF\0<\0a\0/\0>"s, "<a/>"},
      {"utf-16 pair", "\xFF\xFE\x3C\xD8\x00\xDF"s, "\xF0\x9F\x8C\x80"},
      {"utf-16 second mark kept", "\xFF\xFE\xFF\xFEx\0"s, "\xEF\xBB\xBFx"},
      {"utf-16 odd length", "\xFF\xFE<\0a"s, "error: INVALID_UTF16_XML"},
      {"utf-16 lone high", "\xFF\xFE\x3C\xD8x\0"s, "error: invalid utf-16: lone surrogate found"},
      {"utf-16 high at the end", "\xFF\xFEx\0\x3C\xD8"s, "error: invalid utf-16: lone surrogate found"},
      {"utf-16 lone low", "\xFF\xFE\x00\xDC"s, "error: invalid utf-16: lone surrogate found"},
      {"utf-16 without mark read as utf-8", "<\0a\0"s, "<\0a\0"s},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decoded(c.bytes), c.expected) << c.name;
}

}  // namespace
}  // namespace quarnel::records
