/*
 * Looks at the path itself before deleting it, and answers nothing on success or a text on
 * failure.
 */
#include "core/file_access/owned_files.h"

#include <cstdio>

#include "platform/files.h"

namespace quarnel {

std::optional<std::string> remove_owned_file(const std::filesystem::path& path) {
  platform::FileMetadata metadata;
  if (auto error = platform::file_metadata(path, false, metadata)) {
    if (platform::os_error_kind(*error) == "NotFound") return std::nullopt;
    return platform::os_error_text(*error);
  }
  // A folder that is a name surrogate is a link to a folder, so it passes this test and only the
  // link is removed.
  if (metadata.is_directory && !metadata.is_name_surrogate) return "OWNED_PATH_NOT_A_FILE";
  std::error_code error;
  // A file that vanishes after the look-up is no error here either: remove then returns false and
  // leaves the code clear.
  std::filesystem::remove(path, error);  // removes a link itself
  if (error) return platform::os_error_text(error.value());
  return std::nullopt;
}

}  // namespace quarnel
