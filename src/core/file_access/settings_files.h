#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/result.h"

namespace quarnel {

// Where a write stands, for callers (and tests) that watch its progress.
enum class WriteStep { TemporaryWritten, PreviousKept, Replaced };
using WriteStepHook = std::function<void(WriteStep)>;

// Replaces a settings or journal file: the new text goes to "<name>.json.tmp",
// flushed to disk; the current file is kept as "<name>.json.previous"; then the
// temporary file is moved over the target in one step. The target itself is never
// missing, so a crash at any point leaves the old or the new text in place.
// Answers nothing, or the operating system's error text.
std::optional<std::string> write_json_with_backup(const std::filesystem::path& target, std::string_view text,
                                                  const WriteStepHook& after_step = {});

// The sibling of a ".json" file with the extension replaced ("json.tmp", "json.previous").
std::filesystem::path with_json_extension(const std::filesystem::path& target, std::string_view extension);

// Whether a file is there (links followed): false only when the system says it is
// not found; any other failure of the look-up is answered as its text.
Result<bool> file_exists(const std::filesystem::path& path);

// The whole content of a file, or the operating system's error text.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace quarnel
