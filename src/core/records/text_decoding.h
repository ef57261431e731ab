#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/result.h"

namespace quarnel::records {

// Strict UTF-8: nothing when valid, else "invalid utf-8 sequence of {n} bytes from index {i}"
// (n: the maximal ill-formed subpart) or "incomplete utf-8 byte sequence from index {i}".
std::optional<std::string> utf8_error(std::string_view bytes);

// Strict UTF-16 of an even number of bytes, to UTF-8; a lone surrogate answers
// "invalid utf-16: lone surrogate found".
Result<std::string> decode_utf16_strict(std::string_view bytes, bool big_endian);

// The text of an XML file: UTF-16 after an FF FE or FE FF mark (that one mark
// dropped), otherwise UTF-8 without its leading marks; "INVALID_UTF16_XML" for
// marked UTF-16 of an odd length.
Result<std::string> decode_xml_text(std::string bytes);

}  // namespace quarnel::records
