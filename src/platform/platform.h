#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quarnel::platform {

enum class PathRules { Windows, Posix };

// The path rules of the system the program runs on.
PathRules native_path_rules();

}  // namespace quarnel::platform
