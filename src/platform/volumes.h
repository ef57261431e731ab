#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quarnel::platform {

// True when the folder is the top of another mounted volume than its parent's.
// Windows reports a mounted volume as a name-surrogate reparse point instead, so
// there this answers false.
bool is_mount_point(const std::filesystem::path& folder);

// The mounted file systems in the "/proc/self/mounts" form; none where the system
// keeps no such table (Windows) or it cannot be read.
std::optional<std::string> read_mount_table();

// Whether a drive root ("X:\") is a network drive; systems without drive letters have none.
bool is_remote_drive(const std::string& drive_root);

}  // namespace quarnel::platform
