#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::records {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence starting at `at`, or 0 when the bytes
// there are not one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// For an ill-formed sequence at `at`: how many bytes one U+FFFD replaces (the
// longest prefix that could have begun a sequence, at least 1).
std::size_t utf8_replaced_length(std::string_view text, std::size_t at);

// Decodes the well-formed sequence at `at` (its length known from utf8_sequence_length).
char32_t utf8_decode(std::string_view text, std::size_t at, std::size_t length);

void append_utf8(std::string& out, char32_t code_point);

// The text with every ill-formed byte replaced by U+FFFD; never fails.
std::string lossy_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

}  // namespace quarnel::records
