#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quarnel {

using platform::PathRules;

inline constexpr const char* kRootNotAbsolute = "ORGANIZE_ROOT_NOT_ABSOLUTE";
inline constexpr const char* kRootMissing = "ORGANIZE_ROOT_MISSING";
inline constexpr const char* kRootSystem = "ORGANIZE_ROOT_SYSTEM";

// Whether a folder may receive sorted files: nothing, or one of the three root codes.
// `home` is the user's home folder, whose settings and caches are refused on Linux.
std::optional<std::string> validate_organize_root(const std::filesystem::path& root, const std::filesystem::path& home);

// Whether a root text names a system location by the rules of a platform, without
// touching the disk (the folder's canonical form is tested by the caller as well).
bool is_system_organize_root(std::string_view text, std::string_view home, PathRules rules);

// The local file a library location names (a path or a file URL), or nothing for
// streaming entries, relative paths, other hosts and texts that are no file URL.
std::optional<std::string> resolve_track_location(std::string_view location,
                                                  PathRules rules = platform::native_path_rules());

// The file location written into the library for a sorted file: "file://localhost"
// and the percent-encoded path (a network path keeps "file://server").
std::string file_location_for_path(std::string_view path_text, PathRules rules = platform::native_path_rules());

// The organiser's own audio extensions, without case.
bool is_organizable_audio(const std::filesystem::path& path);

// The sub-folder name made of a wanted genre folder: no separator or control
// character, white space folded, no outer dots or spaces, at most 80 characters.
std::string organize_folder_name(std::string_view wanted);

// Both paths exist and name the same object once every link is resolved.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The canonical form of `path` lies at or below one of the canonical `roots`.
bool inside_music_roots(const std::vector<std::filesystem::path>& roots, const std::filesystem::path& path);

}  // namespace quarnel
