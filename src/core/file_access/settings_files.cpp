/*
 * Writes JSON files by way of a temporary sibling and reads files whole, with failures answered as
 * text. The write goes through fixed steps, and the optional hook is called after each one that
 * was carried out; the first failure ends it.
 */
#include "core/file_access/settings_files.h"

#include "platform/files.h"

namespace quarnel {

std::filesystem::path with_json_extension(const std::filesystem::path& target, std::string_view extension) {
  std::filesystem::path sibling = target;
  // Only the last extension is replaced, so the new one has to repeat "json": "settings.json" with
  // "json.tmp" gives "settings.json.tmp".
  sibling.replace_extension(std::string(".") + std::string(extension));
  return sibling;
}

std::optional<std::string> write_json_with_backup(const std::filesystem::path& target, std::string_view text,
                                                  const WriteStepHook& after_step) {
  auto step_done = [&](WriteStep step) {
    if (after_step) after_step(step);
  };
  const auto tmp = with_json_extension(target, "json.tmp");
  const auto previous = with_json_extension(target, "json.previous");

  if (auto error = platform::write_file_synced(tmp, text)) return platform::os_error_text(*error);
  step_done(WriteStep::TemporaryWritten);

  // A first write finds no target, so it keeps no copy and never reports PreviousKept. If the
  // look-up itself fails, the write stops rather than replace a file it could not keep.
  auto exists = file_exists(target);
  if (!exists) return exists.take_error();
  if (*exists) {
    // Must come before the replacement, after which the old text is no longer at the target.
    if (auto error = platform::keep_copy(target, previous)) return platform::os_error_text(*error);
    step_done(WriteStep::PreviousKept);
  }

  if (auto error = platform::replace_file_write_through(tmp, target)) return platform::os_error_text(*error);
  step_done(WriteStep::Replaced);
  return std::nullopt;
}

Result<bool> file_exists(const std::filesystem::path& path) {
  platform::FileMetadata metadata;
  const auto error = platform::file_metadata(path, true, metadata);
  // Any successful look-up counts, a folder's included.
  if (!error) return true;
  if (platform::os_error_kind(*error) == "NotFound") return false;
  return failure(platform::os_error_text(*error));
}

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  platform::ReadFile file;
  if (auto error = platform::ReadFile::open(path, file)) return failure(platform::os_error_text(*error));
  std::string bytes;
  platform::FileMetadata metadata;
  // The size only saves reallocations. If the metadata cannot be had, the loop below still reads
  // everything, since it stops at a read of 0 bytes and not at a size.
  if (!file.metadata(metadata)) bytes.reserve(metadata.size);
  char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    if (auto error = file.read(buffer, sizeof buffer, got)) return failure(platform::os_error_text(*error));
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

}  // namespace quarnel
