#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quarnel::records {

// How JSON readers name a value they did not expect, in their type failures
// ("invalid type: {found}, expected {wanted}").

// A text as a debug print shows it: in quotes, with '"', '\\' and control characters escaped.
std::string debug_quoted(std::string_view text);

// A floating-point number written out in full and always with a fraction
// (1e20 shows as 100000000000000000000.0).
std::string float_text(double value);

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"",
// "sequence" or "map".
std::string found_value_text(const nlohmann::json& value);

}  // namespace quarnel::records
