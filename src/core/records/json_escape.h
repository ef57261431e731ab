#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarnel::records {

// What stopped the decoding of one escape of a JSON string.
enum class EscapeFault {
  None,
  EndOfText,      // the text ends inside the escape
  Invalid,        // an unknown escape letter or a bad hex digit
  LoneSurrogate,  // a trailing surrogate first, or a leading one not followed by a trailing one
  PairCut,        // a leading surrogate followed by something other than "\u"
};

struct EscapeDecoding {
  EscapeFault fault = EscapeFault::None;
  // After the escape; on a fault, just after the byte that showed it (the end of the text for EndOfText).
  std::size_t end = 0;
};

// Decodes the escape whose letter is at `at` (just after the backslash) and appends
// its UTF-8 to `out`. A surrogate pair is read as its two escapes.
EscapeDecoding decode_json_escape(std::string_view text, std::size_t at, std::string& out);

}  // namespace quarnel::records
