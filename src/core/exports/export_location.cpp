/*
 * Keeps one folder path between runs as a single JSON string, written after an export and read
 * back to suggest where the next dialog opens. A missing file, malformed JSON and a vanished
 * folder all end the same way for the reader: no suggestion.
 */
#include "core/exports/export_location.h"

#include <nlohmann/json.hpp>

#include "core/file_access/settings_files.h"
#include "core/paths/path_text.h"
#include "platform/files.h"

namespace quarnel {

std::filesystem::path export_location_file(const std::filesystem::path& app_data) {
  return app_data / "manual-export-location.json";
}

std::optional<std::filesystem::path> remembered_export_folder(const std::filesystem::path& app_data) {
  auto bytes = read_file_bytes(export_location_file(app_data));
  if (!bytes) return std::nullopt;
  // The last argument turns exceptions off: malformed text gives a discarded value, which is not a
  // string and ends at the next test.
  const auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
  if (!parsed.is_string()) return std::nullopt;
  std::filesystem::path folder = std::filesystem::u8path(parsed.get<std::string>());
  platform::FileMetadata metadata;
  // file_metadata answers an error code, so a set result means failure. Links are followed, so a
  // link to a folder is accepted.
  if (folder.empty() || platform::file_metadata(folder, true, metadata) || !metadata.is_directory) return std::nullopt;
  return folder;
}

void remember_export_folder(const std::filesystem::path& app_data, const std::filesystem::path& folder) {
  const std::string text = nlohmann::json(path_to_string(folder)).dump();
  std::error_code ignored;
  std::filesystem::create_directories(app_data, ignored);
  (void)platform::write_file_synced(export_location_file(app_data), text);
}

}  // namespace quarnel
