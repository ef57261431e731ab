/*
 * Writes a text beside its target first and moves it into place last, so both names share one
 * folder. export_write_atomic makes the early checks and picks the temporary name, write_and_move
 * runs the file operations, and a failure in any of them comes back to a single cleanup. Those
 * operations are passed in, so their order can be exercised with substitutes.
 */
#include "core/exports/export_write.h"

#include <atomic>

#include "core/exports/export_names.h"
#include "platform/process_id.h"

namespace quarnel {

namespace {

// Starts at 0 in each run; the process id in the temporary name keeps two running instances apart.
std::atomic<std::uint64_t> export_counter{0};

// The platform calls answer nothing on success, so an empty code passes through as no failure.
std::optional<std::string> os_failure(std::optional<platform::OsErrorCode> code) {
  if (!code) return std::nullopt;
  return platform::os_error_text(*code);
}

std::optional<std::string> write_and_move(const std::filesystem::path& temporary, const std::filesystem::path& target,
                                          std::string_view text, bool replace_allowed, const ExportFileOps& ops) {
  if (auto error = ops.create_new(temporary, text)) return platform::os_error_text(*error);
  // Measured before the move, so that a short write never costs the previous file.
  platform::FileMetadata written;
  if (auto error = ops.measure(temporary, written)) return platform::os_error_text(*error);
  if (written.size != text.size()) return "EXPORT_SIZE_MISMATCH";
  if (!replace_allowed) {
    if (export_target_exists(target)) return "OVERWRITE_NOT_CONFIRMED";
    // The move itself refuses a target that appears after the check.
    if (auto error = ops.move_new(temporary, target)) {
      // Looking again tells the causes apart: a target that is there now means it must be
      // confirmed, anything else is reported in the system's words.
      return export_target_exists(target) ? "OVERWRITE_NOT_CONFIRMED" : platform::os_error_text(*error);
    }
    return std::nullopt;
  }
  // Permission covers whatever stands at the target, so its presence is not tested on this branch.
  return os_failure(ops.replace(temporary, target));
}

}  // namespace

std::uint64_t next_export_number() { return export_counter.fetch_add(1); }

std::filesystem::path export_temporary_path(const std::filesystem::path& target, std::uint64_t number) {
  return target.parent_path() /
         (".vexmora-export-" + std::to_string(platform::current_process_id()) + "-" + std::to_string(number) + ".tmp");
}

// Metadata that cannot be read counts as absence. Callers use this for an early answer, and the
// no-replace move remains the deciding step.
bool export_target_exists(const std::filesystem::path& path) {
  platform::FileMetadata metadata;
  return !platform::file_metadata(path, false, metadata);
}

std::optional<std::string> export_write_atomic(const std::filesystem::path& target, std::string_view text,
                                               bool replace_allowed, const ExportFileOps& ops) {
  if (text.size() > export_text_limit) return "EXPORT_TOO_LARGE";
  // Refuses before a temporary file is created; write_and_move repeats the test because the target
  // may appear during the write.
  if (!replace_allowed && export_target_exists(target)) return "OVERWRITE_NOT_CONFIRMED";
  platform::FileMetadata folder;
  if (platform::file_metadata(target.parent_path(), true, folder) || !folder.is_directory)
    return "EXPORT_DIRECTORY_UNAVAILABLE";
  const auto temporary = export_temporary_path(target, next_export_number());
  auto failure_text = write_and_move(temporary, target, text, replace_allowed, ops);
  if (failure_text) {
    std::error_code ignored;
    // The error-code form does not throw when the file was never created, and a cleanup problem
    // does not hide the failure text being returned.
    std::filesystem::remove(temporary, ignored);
  }
  return failure_text;
}

}  // namespace quarnel
