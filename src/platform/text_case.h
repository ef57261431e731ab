#pragma once

namespace quarnel::platform {

// The one-to-one lower-case mapping of a code point by the system's Unicode tables
// (the code point itself when it has none).
char32_t lower_case(char32_t code_point);

}  // namespace quarnel::platform
