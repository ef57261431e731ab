#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace quarnel {

// The next value of the process-wide export counter (0 first), shared by the
// temporary file names and the receipts.
std::uint64_t next_export_number();

// ".vexmora-export-{pid}-{n}.tmp" beside the target.
std::filesystem::path export_temporary_path(const std::filesystem::path& target, std::uint64_t number);

// The file operations an export write goes through; tests put faults in them.
struct ExportFileOps {
  std::function<std::optional<platform::OsErrorCode>(const std::filesystem::path&, std::string_view)> create_new =
      platform::create_new_file_synced;
  std::function<std::optional<platform::OsErrorCode>(const std::filesystem::path&, platform::FileMetadata&)> measure =
      [](const std::filesystem::path& path, platform::FileMetadata& out) {
        return platform::file_metadata(path, false, out);
      };
  std::function<std::optional<platform::OsErrorCode>(const std::filesystem::path&, const std::filesystem::path&)>
      move_new = platform::rename_no_replace;
  std::function<std::optional<platform::OsErrorCode>(const std::filesystem::path&, const std::filesystem::path&)>
      replace = platform::replace_file_write_through;
};

// Whether something (a file, a folder, a link) stands at the path, links not followed.
bool export_target_exists(const std::filesystem::path& path);

// Writes the text to the target through a temporary file of the same folder that
// is flushed, measured, then moved onto the target in one step; an existing target
// is replaced only when `replace_allowed`. Until the move the target keeps its
// content, and no temporary file outlives a failure. Nothing, or the error text.
std::optional<std::string> export_write_atomic(const std::filesystem::path& target, std::string_view text,
                                               bool replace_allowed, const ExportFileOps& ops = {});

}  // namespace quarnel
