/*
 * Keeps a mutex-guarded list of resolved folders and answers a file's real path when one of them
 * holds it. Links are resolved on both sides before the comparison, which then looks at path parts
 * alone.
 */
#include "shell/schemes/local_file_scope.h"

#include <algorithm>

namespace quarnel {

namespace {

// Compares whole parts, not characters: /music holds /music/a.wav but not /music2/a.wav, and a
// folder is not inside itself.
bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return folderEnd == folder.end() && fileAt != file.end();
}

}  // namespace

void LocalFileScope::allowDirectory(const std::filesystem::path& folder) {
  std::error_code error;
  auto real = std::filesystem::weakly_canonical(folder, error);
  if (error || !real.is_absolute()) return;
  // A trailing separator would leave an empty last part that no file path shares.
  if (!real.has_filename()) real = real.parent_path();
  std::lock_guard lock(mutex_);
  if (std::find(folders_.begin(), folders_.end(), real) == folders_.end()) folders_.push_back(std::move(real));
}

std::optional<std::filesystem::path> LocalFileScope::resolve(const std::filesystem::path& path) const {
  if (!path.is_absolute()) return std::nullopt;
  std::error_code error;
  auto real = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(real, error) || error) return std::nullopt;
  // Locked only after the disk work, so a slow drive does not hold up other callers.
  std::lock_guard lock(mutex_);
  for (const auto& folder : folders_) {
    if (isInside(real, folder)) return real;
  }
  return std::nullopt;
}

}  // namespace quarnel
