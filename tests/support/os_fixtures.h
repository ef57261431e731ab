#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quarnel::testing_support {

// Fixtures each system makes its own way. Each answers nothing when it made the
// fixture, or why it cannot be made here (a test then skips with that text).

// A symbolic link at `link` naming `target` (which need not exist).
std::optional<std::string> make_symlink(const std::filesystem::path& target, const std::filesystem::path& link,
                                        bool to_directory);

// A named pipe, whose opening would block a plain reader.
std::optional<std::string> make_fifo(const std::filesystem::path& path);

// Takes every permission from `folder` (the owner keeps `keep_owner_search`), so
// that listing it is refused.
std::optional<std::string> lock_folder(const std::filesystem::path& folder, bool keep_owner_search);

}  // namespace quarnel::testing_support
