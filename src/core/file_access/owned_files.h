#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quarnel {

// Deletes a file the program owns. A missing file is no error; a real folder is
// refused with "OWNED_PATH_NOT_A_FILE"; a link is removed itself, never followed.
std::optional<std::string> remove_owned_file(const std::filesystem::path& path);

}  // namespace quarnel
