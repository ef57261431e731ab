#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quarnel {

// Reads the JSON texts pages send as command arguments several times faster than
// the JSON library (a text of tens of megabytes costs the library a third of a
// second). The library stays the judge: anything this reader is not sure to read
// the same way (every error, a byte-order mark) answers nothing, and the caller
// asks the library, which then answers or explains.
std::optional<nlohmann::json> quick_json_parse(std::string_view text);

}  // namespace quarnel
