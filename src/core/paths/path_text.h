#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/command_records.h"
#include "platform/platform.h"

namespace quarnel {

using platform::PathRules;

// The display text of a path: lossy UTF-8, and on Windows without the verbatim
// prefix ("\\?\D:\Music" shows as "D:\Music", "\\?\UNC\srv\share" as "\\srv\share").
// Case and separators are kept.
std::string path_to_string(const std::filesystem::path& path);
// path_to_string into a buffer the caller reuses.
void assign_path_text(std::string& out, const std::filesystem::path& path);
// The path a UTF-8 text names (on Windows the text is not read in the ANSI code
// page); ill-formed bytes become U+FFFD there.
std::filesystem::path path_from_text(std::string_view text);
// The path as the file system names it, as text: its bytes here, UTF-8 of its
// UTF-16 on Windows (verbatim prefix kept).
std::string native_path_text(const std::filesystem::path& path);
// The same steps over a text that is already UTF-8.
std::string display_text(std::string_view text, PathRules rules = platform::native_path_rules());

// The key two folder texts are compared by. Windows: "\" as "/", trailing "/"
// removed, full Unicode lower case. Linux file systems tell case apart, so there
// the key only drops the trailing "/".
std::string path_key(std::string_view text, PathRules rules = platform::native_path_rules());

// The key of the file gate's locks, its diagnostics and the index file names: the
// display text, on Windows with "\" as "/" and lower-cased; nothing trimmed.
std::string file_gate_key(std::string display, PathRules rules = platform::native_path_rules());

// True when a component of the path (trailing dots and spaces dropped, ASCII case
// ignored) names one of Windows' system folders, such as "$RECYCLE.BIN".
bool is_system_directory_path(std::string_view text, PathRules rules = platform::native_path_rules());

// False when the text holds a character no file name can hold (NUL everywhere; on
// Windows also control characters, <>"|?* and a ':' other than the drive's), so that
// a path is refused whole rather than cut where the system stops reading it.
bool is_nameable_path_text(std::string_view text, PathRules rules = platform::native_path_rules());

// The audio-file test by extension, without case.
bool is_audio_extension(std::string_view path_text, PathRules rules = platform::native_path_rules());

// `paths` without every entry whose path_key equals that of `removed`, order kept.
std::vector<std::string> retain_other_paths(const std::vector<std::string>& paths, std::string_view removed,
                                            PathRules rules = platform::native_path_rules());

// Whether `path` is `folder` or lies below it, component by component.
bool lies_at_or_below(std::string_view path, std::string_view folder, PathRules rules = platform::native_path_rules());

// The components of `path` below `folder`, joined by "/", when `path` lies at or
// below it (component-wise); an empty text for the folder itself.
std::optional<std::string> relative_text_below(std::string_view path, std::string_view folder,
                                               PathRules rules = platform::native_path_rules());

// The diagnostics whose path lies at or below `folder`, in their order.
std::vector<FileAccessIssue> issues_below(const std::vector<FileAccessIssue>& issues, std::string_view folder,
                                          PathRules rules = platform::native_path_rules());

// The full Unicode lower-case mapping of a UTF-8 text.
std::string unicode_lower(std::string_view text);

}  // namespace quarnel
